#include <windows.h>

#include <array>
#include <atomic>

#include "console/game_mode.hpp"
#include "console/sequences.hpp"
#include "system/io.hpp"

namespace tui::detail {
namespace {

// All that giving the console back needs, as plain data that is filled in
// before anyone could need it: a console control handler and a crash filter
// run on other threads and read it too.
struct SavedState {
  std::atomic<HANDLE> input{nullptr};   // standard input if it is a console, else CONIN$
  std::atomic<HANDLE> screen{nullptr};  // standard output if it is a console, else CONOUT$
  std::atomic<DWORD> saved_input_mode{0};
  std::atomic<bool> has_saved_input{false};
  std::atomic<DWORD> saved_output_mode{0};
  std::atomic<UINT> saved_code_page{0};
  std::atomic<bool> has_saved_output{false};
  std::atomic<bool> on_alternate_screen{false};
  // The console took DISABLE_NEWLINE_AUTO_RETURN with virtual terminal output.
  std::atomic<bool> line_feed_keeps_column{true};
};

constinit SavedState saved;

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetConsoleMode(handle, &mode) != 0;
}

// Standard input or output if it is the console, else the console itself,
// as /dev/tty stands in for a redirected standard input on POSIX.
IoResult<HANDLE> console_handle(std::atomic<HANDLE>& slot, DWORD standard, const wchar_t* device) {
  if (HANDLE known = slot.load(); known != nullptr) {
    return known;
  }
  HANDLE handle = ::GetStdHandle(standard);
  if (!is_console(handle)) {
    handle = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      return std::unexpected(last_error());
    }
  }
  slot.store(handle);
  return handle;
}

HANDLE standard_output() {
  return ::GetStdHandle(STD_OUTPUT_HANDLE);
}

// A console handle and the mode it is in now.
struct Console {
  HANDLE handle;
  DWORD mode;
};

IoResult<Console> with_mode(const IoResult<HANDLE>& handle) {
  if (!handle) {
    return std::unexpected(handle.error());
  }
  DWORD mode = 0;
  if (::GetConsoleMode(*handle, &mode) == 0) {
    return std::unexpected(last_error());
  }
  return Console{*handle, mode};
}

IoResult<Console> input_console() {
  return with_mode(console_handle(saved.input, STD_INPUT_HANDLE, L"CONIN$"));
}

IoResult<Console> screen_console() {
  return with_mode(console_handle(saved.screen, STD_OUTPUT_HANDLE, L"CONOUT$"));
}

IoResult<> set_mode(HANDLE console, DWORD mode) {
  if (::SetConsoleMode(console, mode) == 0) {
    return std::unexpected(last_error());
  }
  return {};
}

// What ends line input, echo and Ctrl+C as a signal: keys come one record
// at a time. Virtual terminal input goes too, since it would turn keys into
// escape sequences inside the records; window size changes come as records.
constexpr DWORD COOKED_INPUT = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;

// The encoder moves down with line feeds where they keep the column, as on
// a POSIX terminal with output processing off; without this flag a line
// feed also returns the carriage, and the encoder moves down by count.
IoResult<> enable_virtual_terminal(const Console& screen) {
  const DWORD vt = screen.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  const bool keeps_column = ::SetConsoleMode(screen.handle, vt | DISABLE_NEWLINE_AUTO_RETURN) != 0;
  saved.line_feed_keeps_column.store(keeps_column);
  return keeps_column ? IoResult<>{} : set_mode(screen.handle, vt);
}

// Without VT processing on the screen, a sequence would show as text: then
// it is not written.
IoResult<> write_as_vt(const Console& screen, std::string_view bytes) {
  if ((screen.mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) {
    return {};
  }
  return write_all(standard_output(), bytes);
}

}  // namespace

IoResult<> enable_raw_mode() {
  const IoResult<Console> input = input_console();
  if (!input) {
    return std::unexpected(input.error());
  }
  // Entering again must not take the game's own mode for the one to give back.
  if (!saved.has_saved_input.load()) {
    saved.saved_input_mode.store(input->mode);
    saved.has_saved_input.store(true);
  }
  const DWORD raw =
      (input->mode & ~(COOKED_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) | ENABLE_WINDOW_INPUT;
  if (IoResult<> set = set_mode(input->handle, raw); !set) {
    return set;
  }
  // Keys typed before the game took the console were meant for someone else.
  if (::FlushConsoleInputBuffer(input->handle) == 0) {
    return std::unexpected(last_error());
  }
  return {};
}

IoResult<> disable_raw_mode() {
  const IoResult<Console> input = input_console();
  if (!input) {
    return std::unexpected(input.error());
  }
  const DWORD mode = saved.has_saved_input.load() ? saved.saved_input_mode.load() : input->mode;
  // A console that came to us without line input, echo or Ctrl+C gets them all the same.
  return set_mode(input->handle, mode | COOKED_INPUT);
}

// The alternate screen is a VT sequence, so on Windows it comes with the
// output mode that reads VT, and leaves before that mode is given back.
IoResult<> enter_alternate_screen() {
  const IoResult<Console> screen = screen_console();
  if (!screen) {
    return std::unexpected(screen.error());
  }
  if (!saved.has_saved_output.load()) {
    saved.saved_output_mode.store(screen->mode);
    saved.saved_code_page.store(::GetConsoleOutputCP());
    saved.has_saved_output.store(true);
  }
  if (IoResult<> vt = enable_virtual_terminal(*screen); !vt) {
    return vt;
  }
  // Every frame is UTF-8.
  if (::SetConsoleOutputCP(CP_UTF8) == 0) {
    return std::unexpected(last_error());
  }
  if (IoResult<> entered = write_all(standard_output(), ENTER_ALTERNATE_SCREEN); !entered) {
    return entered;
  }
  saved.on_alternate_screen.store(true);
  return {};
}

IoResult<> show_cursor() {
  const IoResult<Console> screen = screen_console();
  if (!screen) {
    return std::unexpected(screen.error());
  }
  return write_as_vt(*screen, SHOW_CURSOR);
}

// Erases the game's screen first, if that is where the game is, then gives
// the output mode and code page back.
IoResult<> leave_alternate_screen() {
  const IoResult<Console> screen = screen_console();
  if (!screen) {
    return std::unexpected(screen.error());
  }
  if (saved.on_alternate_screen.exchange(false)) {
    if (IoResult<> erased = write_as_vt(*screen, ERASE_AND_HOME); !erased) {
      return erased;
    }
  }
  if (IoResult<> left = write_as_vt(*screen, LEAVE_ALTERNATE_SCREEN); !left) {
    return left;
  }
  if (!saved.has_saved_output.load()) {
    return {};
  }
  if (::SetConsoleOutputCP(saved.saved_code_page.load()) == 0) {
    return std::unexpected(last_error());
  }
  return set_mode(screen->handle, saved.saved_output_mode.load());
}

ConsoleHandles console_handles() {
  return {.input = saved.input.load(), .output = standard_output(), .screen = saved.screen.load()};
}

bool line_feed_keeps_column() {
  return saved.line_feed_keeps_column.load();
}

// Nothing is asked of a Windows console, and its input records tell presses
// from releases already.
void send_queries() {}

void keyboard_protocol_answered() {}

void answers_read() noexcept {}

}  // namespace tui::detail
