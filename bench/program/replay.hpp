// The session's frames drawn in-process, from the game's own code (the
// rules, the key handler and the drawing, with no clock), by each of the
// ways of putting a frame on a console that the benchmark compares.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session.hpp"
#include "tui/screen/frame.hpp"
#include "tui/screen/geometry.hpp"

namespace bench {

// Paints the game's picture of a moment into a blank frame.
using Paint = std::function<void(tui::Frame&)>;

// One way of putting a frame of cells on a console.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  // Puts the frame that `paint` paints on the console, the whole screen
  // being `paint`'s to fill; throws std::runtime_error when the console fails.
  virtual void write(const Paint& paint) = 0;
};

// The program's own draw cycle: tui::Terminal over tui::AnsiBackend, which
// hands `paint` its blank buffer as the game's frames are drawn.
std::unique_ptr<FrameWriter> make_draw_cycle_writer(int console, tui::Size size);

// Every cell of every frame, colour changes only where a cell's colours
// differ from the cell before, in one write per frame.
std::unique_ptr<FrameWriter> make_full_redraw_writer(int console, tui::Size size);

// ncurses (wide characters): the cells copied into stdscr, then a refresh.
std::unique_ptr<FrameWriter> make_curses_writer(int console, tui::Size size);

using WriterFactory = std::unique_ptr<FrameWriter> (*)(int console, tui::Size size);

// What one writer wrote for the session's frames.
struct WriterRun {
  std::vector<std::string> frames;  // each frame's bytes
  std::vector<FrameKind> kinds;
  // This thread's processor time inside FrameWriter::write, from painting
  // the frame to the kernel's share of its write, summed over the frames.
  std::chrono::nanoseconds cpu{0};
};

// The frames the game draws for `steps`, the first frame included, written
// by the writer `make` makes on a pseudo-terminal of `size`.
WriterRun replay_session(WriterFactory make, const std::vector<Step>& steps, tui::Size size);

}  // namespace bench
