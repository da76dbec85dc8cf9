// Draws playing frames of the game through the program's draw cycle onto
// /dev/null, one per tick of play as the game draws them, so that callgrind
// can count what one frame costs at a console size. On one command line:
//
//   valgrind --tool=callgrind '--toggle-collect=(anonymous
//     namespace)::draw_playing_frames(tui::Terminal&, GameState&, int)'
//     build/bench/frame_profile 300 100 200
//
// counts the 200 frames after the first (which erases and writes the whole
// screen) and nothing of the set-up. The function is named whole: a pattern
// such as *draw_playing_frames* also matches the lambda inside it, and would
// leave the painting out. The size comes from a pseudo-terminal of that
// size, as a console would tell it.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game.hpp"
#include "tui/terminal/ansi_backend.hpp"
#include "tui/terminal/terminal.hpp"
#include "ui.hpp"

namespace {

// Out of line and not inlined, so that callgrind can count from its entry.
[[gnu::noinline]] bool draw_playing_frames(tui::Terminal& terminal, GameState& state, int frames) {
  for (int i = 0; i < frames; ++i) {
    state.update();
    if (!terminal.draw([&state](tui::Frame& frame) { draw_screen(state, frame); })) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT FRAMES\n", argv[0]);
    return 2;
  }
  const tui::Size size{std::atoi(argv[1]), std::atoi(argv[2])};
  const int frames = std::atoi(argv[3]);
  winsize window{static_cast<unsigned short>(size.height), static_cast<unsigned short>(size.width),
                 0, 0};
  int master = -1;
  int slave = -1;
  if (size.width <= 0 || size.height <= 0 ||
      ::openpty(&master, &slave, nullptr, nullptr, &window) != 0) {
    std::fprintf(stderr, "frame_profile: no pseudo-terminal of that size\n");
    return 1;
  }
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  tui::Terminal terminal(std::make_unique<tui::AnsiBackend>(sink, slave), size);
  GameState state;
  const auto draw = [&state](tui::Frame& frame) { draw_screen(state, frame); };
  const bool drawn = terminal.draw(draw) && draw_playing_frames(terminal, state, frames);
  terminal.close();
  ::close(sink);
  ::close(slave);
  ::close(master);
  return drawn ? 0 : 1;
}
