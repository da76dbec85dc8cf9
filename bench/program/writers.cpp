// The ways of putting a frame on a console that the benchmark compares.
#include <curses.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <clocale>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "replay.hpp"
#include "support/descriptors.hpp"
#include "tui/screen/utf8.hpp"
#include "tui/terminal/ansi_backend.hpp"
#include "tui/terminal/terminal.hpp"

namespace bench {
namespace {

// The program's own draw cycle.

tui::Terminal open_terminal(int console) {
  tui::IoResult<tui::Terminal> terminal =
      tui::Terminal::create(std::make_unique<tui::AnsiBackend>(console, console));
  if (!terminal) {
    throw std::runtime_error("no terminal size: " + terminal.error().message());
  }
  return std::move(*terminal);
}

class DrawCycleWriter final : public FrameWriter {
 public:
  explicit DrawCycleWriter(int console) : terminal_(open_terminal(console)) {}

  void write(const Paint& paint) override {
    const tui::IoResult<> drawn = terminal_.draw(paint);
    if (!drawn) {
      throw std::runtime_error("draw failed: " + drawn.error().message());
    }
  }

 private:
  tui::Terminal terminal_;
};

// The writers that take a whole frame at once paint it into a blank buffer
// of their own first, as the draw cycle does into its own.
class BufferWriter : public FrameWriter {
 public:
  explicit BufferWriter(tui::Size size) : buffer_(tui::Rect{0, 0, size.width, size.height}) {}

  void write(const Paint& paint) final {
    buffer_.reset();
    tui::Frame frame(buffer_);
    paint(frame);
    write_buffer(buffer_);
  }

 private:
  virtual void write_buffer(const tui::Buffer& frame) = 0;

  tui::Buffer buffer_;
};

// A full redraw of every frame.

// The SGR code of a foreground colour of the 16-colour palette; add 10 for
// the background.
int foreground_code(tui::Color c) {
  const int i = static_cast<int>(c);
  if (c == tui::Color::Reset) {
    return 39;
  }
  return i <= static_cast<int>(tui::Color::Gray) ? 29 + i : 81 + i;
}

void append_code(std::string& out, int code) {
  char digits[4];
  const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
  out.append(digits, end);
}

class FullRedrawWriter final : public BufferWriter {
 public:
  FullRedrawWriter(int console, tui::Size size) : BufferWriter(size), console_(console) {}

 private:
  void write_buffer(const tui::Buffer& frame) override {
    out_.assign("\x1b[H");
    tui::Cell colours;  // every frame starts in the default colours
    const tui::Rect area = frame.area();
    for (int y = area.top(); y < area.bottom(); ++y) {
      if (y > area.top()) {
        out_ += "\r\n";
      }
      for (int x = area.left(); x < area.right(); ++x) {
        const tui::Cell& cell = frame.at({x, y});
        set_colours(colours, cell);
        tui::append_utf8(out_, cell.symbol);
      }
    }
    out_ += "\x1b[m";
    testing_support::write_all(console_, out_, "writing to the console");
  }

  void set_colours(tui::Cell& colours, const tui::Cell& cell) {
    const bool fg = cell.fg != colours.fg;
    const bool bg = cell.bg != colours.bg;
    if (!fg && !bg) {
      return;
    }
    out_ += "\x1b[";
    if (fg) {
      append_code(out_, foreground_code(cell.fg));
    }
    if (fg && bg) {
      out_ += ';';
    }
    if (bg) {
      append_code(out_, foreground_code(cell.bg) + 10);
    }
    out_ += 'm';
    colours.fg = cell.fg;
    colours.bg = cell.bg;
  }

  int console_;
  std::string out_;
};

// ncurses.

// The palette number of a colour, -1 being the terminal's default.
short colour_number(tui::Color c) {
  return static_cast<short>(static_cast<int>(c) - 1);
}

constexpr int COLOURS = static_cast<int>(tui::Color::White) + 1;

FILE* open_stream(int console, const char* mode) {
  FILE* stream = ::fdopen(::dup(console), mode);
  if (stream == nullptr) {
    throw std::runtime_error("fdopen failed");
  }
  return stream;
}

// One ncurses screen on the console, set up as a full-screen game would be.
class CursesScreen {
 public:
  explicit CursesScreen(int console)
      : out_(open_stream(console, "w")), in_(open_stream(console, "r")) {
    // Box drawing and block symbols need ncursesw in a UTF-8 locale.
    std::setlocale(LC_ALL, "C.UTF-8");
    // The size comes from the window, not from LINES and COLUMNS.
    use_env(TRUE);
    use_tioctl(TRUE);
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) {
      close_streams();
      throw std::runtime_error("newterm failed");
    }
    set_term(screen_);
    raw();
    noecho();
    nonl();
    // No pending input may cut a refresh short: every frame is drawn whole.
    typeahead(-1);
    start_color();
    use_default_colors();
    curs_set(0);
    leaveok(stdscr, TRUE);
  }
  // The screen's size as ncurses sees it.
  tui::Size size() const { return {getmaxx(stdscr), getmaxy(stdscr)}; }
  ~CursesScreen() {
    endwin();
    delscreen(screen_);
    close_streams();
  }
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

 private:
  void close_streams() {
    std::fclose(out_);
    std::fclose(in_);
  }

  FILE* out_;
  FILE* in_;
  SCREEN* screen_ = nullptr;
};

class CursesWriter final : public BufferWriter {
 public:
  CursesWriter(int console, tui::Size size) : BufferWriter(size), screen_(console) {
    pairs_.fill(-1);
  }

 private:
  void write_buffer(const tui::Buffer& frame) override {
    const tui::Rect area = frame.area();
    if (screen_.size() != area.size()) {
      throw std::runtime_error("ncurses took the screen for another size");
    }
    row_.resize(static_cast<std::size_t>(area.width));
    for (int y = area.top(); y < area.bottom(); ++y) {
      for (int x = area.left(); x < area.right(); ++x) {
        const tui::Cell& cell = frame.at({x, y});
        const wchar_t text[2] = {static_cast<wchar_t>(cell.symbol), L'\0'};
        setcchar(&row_[static_cast<std::size_t>(x - area.left())], text, A_NORMAL,
                 pair(cell.fg, cell.bg), nullptr);
      }
      wmove(stdscr, y, area.left());
      wadd_wchnstr(stdscr, row_.data(), area.width);
    }
    if (wrefresh(stdscr) == ERR) {
      throw std::runtime_error("refresh failed");
    }
  }

  // The colour pair of a colour combination, made the first time it is used.
  short pair(tui::Color fg, tui::Color bg) {
    if (fg == tui::Color::Reset && bg == tui::Color::Reset) {
      return 0;
    }
    short& number =
        pairs_[static_cast<std::size_t>(static_cast<int>(fg) * COLOURS + static_cast<int>(bg))];
    if (number < 0) {
      number = ++pairs_made_;
      init_pair(number, colour_number(fg), colour_number(bg));
    }
    return number;
  }

  CursesScreen screen_;
  std::vector<cchar_t> row_;
  std::array<short, COLOURS * COLOURS> pairs_{};
  short pairs_made_ = 0;
};

}  // namespace

std::unique_ptr<FrameWriter> make_draw_cycle_writer(int console, tui::Size) {
  return std::make_unique<DrawCycleWriter>(console);
}

std::unique_ptr<FrameWriter> make_full_redraw_writer(int console, tui::Size size) {
  return std::make_unique<FullRedrawWriter>(console, size);
}

std::unique_ptr<FrameWriter> make_curses_writer(int console, tui::Size size) {
  return std::make_unique<CursesWriter>(console, size);
}

}  // namespace bench
