#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "console/game_mode.hpp"
#include "console/posix/reply_drain.hpp"
#include "console/sequences.hpp"
#include "system/io.hpp"

namespace tui::detail {
namespace {

// All that giving the console back needs, as plain data that is filled in
// before anyone could need it. A handler of fatal signals may read it too, so
// it holds nothing that takes a lock or allocates.
struct SavedState {
  std::atomic<int> terminal{-1};  // standard input if it is a terminal, else /dev/tty
  termios saved{};                // the mode before the game first took the console
  std::atomic<bool> has_saved{false};
  // The terminal answered the keyboard protocol query, and whether our
  // flags are on its stack now. The stack belongs to the alternate screen,
  // so the flags are pushed on entering it and popped before leaving it.
  std::atomic<bool> keyboard_protocol{false};
  std::atomic<bool> keyboard_flags_pushed{false};
  std::atomic<bool> on_alternate_screen{false};
  // The start-up queries went out at this time (CLOCK_MONOTONIC, in
  // nanoseconds), and the answer that ends their answers is not read yet.
  std::atomic<std::int64_t> queries_sent_at{0};
  std::atomic<bool> answers_due{false};
};

constinit SavedState saved;

IoResult<int> controlling_terminal() {
  if (const int known = saved.terminal.load(); known >= 0) {
    return known;
  }
  int fd = STDIN_FILENO;
  if (::isatty(fd) == 0) {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      return std::unexpected(last_error());
    }
  }
  saved.terminal.store(fd);
  return fd;
}

IoResult<> set_mode(int fd, const termios& mode, int when = TCSANOW) {
  if (::tcsetattr(fd, when, &mode) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

IoResult<> push_keyboard_flags() {
  if (IoResult<> written = write_all(STDOUT_FILENO, PUSH_KEYBOARD_FLAGS); !written) {
    return written;
  }
  saved.keyboard_flags_pushed.store(true);
  return {};
}

// Reads away what the terminal still owes for the queries, and drops it,
// while the input is still raw: given back first, the console would echo
// the answers and hand them to the shell as typed text. Waits until
// REPLY_WAIT after the queries at most, and not at all once their end has
// been read. Async-signal-safe.
void drain_answers() noexcept {
  const int fd = saved.terminal.load();
  if (fd < 0 || !saved.answers_due.load()) {
    return;
  }
  TerminalReplyInput input(fd);
  const std::chrono::nanoseconds deadline =
      std::chrono::nanoseconds(saved.queries_sent_at.load()) + REPLY_WAIT;
  if (drain_until_reply(input, deadline)) {
    saved.answers_due.store(false);
  }
}

}  // namespace

IoResult<> enable_raw_mode() {
  const IoResult<int> fd = controlling_terminal();
  if (!fd) {
    return std::unexpected(fd.error());
  }
  termios mode{};
  if (::tcgetattr(*fd, &mode) != 0) {
    return std::unexpected(last_error());
  }
  // Entering again after a suspend must not take the game's own mode for
  // the one to give back.
  if (!saved.has_saved.load()) {
    saved.saved = mode;
    saved.has_saved.store(true);
  }
  mode.c_iflag &= ~(IXON | ICRNL);
  mode.c_oflag &= ~OPOST;
  mode.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  // Keys typed before the game took the console (during a build, over a
  // slow link, while it was stopped) were meant for someone else: they go.
  return set_mode(*fd, mode, TCSAFLUSH);
}

// Answers still on their way are read first, while the input is raw.
IoResult<> disable_raw_mode() {
  drain_answers();
  const IoResult<int> fd = controlling_terminal();
  if (!fd) {
    return std::unexpected(fd.error());
  }
  termios mode = saved.saved;
  if (!saved.has_saved.load() && ::tcgetattr(*fd, &mode) != 0) {
    return std::unexpected(last_error());
  }
  // A console that came to us without line input, echo or Ctrl+C gets them all the same.
  mode.c_lflag |= ICANON | ECHO | ISIG;
  return set_mode(*fd, mode);
}

IoResult<> show_cursor() {
  return write_all(STDOUT_FILENO, SHOW_CURSOR);
}

// Entering while already there does nothing: a continue can come after a
// suspend already took the console back, and a second push of the keyboard
// flags would outlive the one pop.
IoResult<> enter_alternate_screen() {
  if (saved.on_alternate_screen.load()) {
    return {};
  }
  if (IoResult<> written = write_all(STDOUT_FILENO, ENTER_ALTERNATE_SCREEN); !written) {
    return written;
  }
  saved.on_alternate_screen.store(true);
  return saved.keyboard_protocol.load() ? push_keyboard_flags() : IoResult<>{};
}

// Erases the game's screen, if that is where the game is, and pops the
// keyboard flags, if pushed, before leaving. All goes out in one write, so
// that nothing can come between. Async-signal-safe.
IoResult<> leave_alternate_screen() {
  const bool erase = saved.on_alternate_screen.exchange(false);
  const bool pop = saved.keyboard_flags_pushed.exchange(false);
  std::array<char,
             ERASE_AND_HOME.size() + POP_KEYBOARD_FLAGS.size() + LEAVE_ALTERNATE_SCREEN.size()>
      bytes{};
  std::size_t length = 0;
  const auto add = [&](std::string_view part) {
    length += part.copy(bytes.data() + length, part.size());
  };
  if (erase) {
    add(ERASE_AND_HOME);
  }
  if (pop) {
    add(POP_KEYBOARD_FLAGS);
  }
  add(LEAVE_ALTERNATE_SCREEN);
  return write_all(STDOUT_FILENO, {bytes.data(), length});
}

ConsoleHandles console_handles() {
  const int terminal = saved.terminal.load();
  return {.input = terminal, .output = STDOUT_FILENO, .screen = terminal};
}

// Output post-processing is off in raw mode.
bool line_feed_keeps_column() {
  return true;
}

// A terminal that does not know the keyboard protocol answers only the
// device attributes request, which every terminal answers.
void send_queries() {
  saved.queries_sent_at.store(monotonic_now().count());
  saved.answers_due.store(write_all(STDOUT_FILENO, QUERIES).has_value());
}

void keyboard_protocol_answered() {
  if (saved.keyboard_protocol.exchange(true) || saved.keyboard_flags_pushed.load() ||
      !saved.on_alternate_screen.load()) {
    return;
  }
  static_cast<void>(push_keyboard_flags());
}

void answers_read() noexcept {
  saved.answers_due.store(false);
}

}  // namespace tui::detail
