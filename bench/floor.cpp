// The floor: the least a program on the game's runtime can cost on a
// terminal. One io_context, an anchored 50 ms tick on a steady_timer and a
// stream_descriptor waiting on the terminal, as the game has; what the game
// spends above it is the game's own. The program benchmark runs it beside
// the game and kills it when done.
//
//   floor          reads and writes nothing
//   floor FRAMES   the writing floor: takes the terminal into the game's raw
//                  mode and writes the frames of the file FRAMES (see
//                  floor_frames.hpp) to standard output, the first at once
//                  and one more on each tick, each in one write as the game
//                  writes a frame; silent once they run out. Above it is
//                  what the game spends on making its frames, apart from
//                  what writing them costs.
#include <fcntl.h>
#include <limits.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "floor_frames.hpp"

namespace {

constexpr std::chrono::milliseconds TICK{50};

bool write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      return false;
    }
  }
  return true;
}

class Floor {
 public:
  Floor(asio::io_context& context, int terminal, std::vector<std::string> frames)
      : tty_(context, terminal),
        timer_(context),
        t0_(std::chrono::steady_clock::now()),
        frames_(std::move(frames)) {}

  void start() {
    // A wait that nothing ends: the game's input wait while no key comes.
    tty_.async_wait(asio::posix::stream_descriptor::wait_read, [](std::error_code) {});
    arm();
  }

 private:
  // Tick 0 is due at once: the game's first frame.
  void arm() {
    timer_.expires_at(t0_ + ticks_ * TICK);
    timer_.async_wait([this](std::error_code error) {
      if (error) {
        return;
      }
      if (ticks_ < frames_.size() && !write_all(frames_[ticks_])) {
        std::perror("floor: writing a frame");
        return;
      }
      ++ticks_;
      arm();
    });
  }

  asio::posix::stream_descriptor tty_;
  asio::steady_timer timer_;
  std::chrono::steady_clock::time_point t0_;
  std::vector<std::string> frames_;
  std::size_t ticks_ = 0;
};

// A private open of the terminal, as the game's reader makes.
int open_terminal() {
  std::array<char, PATH_MAX> path{};
  if (::ttyname_r(STDIN_FILENO, path.data(), path.size()) != 0) {
    return -1;
  }
  return ::open(path.data(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
}

// The game's input and output modes: with output post-processing off, the
// frames' bytes reach the terminal as they are.
bool enter_raw_mode() {
  termios mode{};
  if (::tcgetattr(STDIN_FILENO, &mode) != 0) {
    return false;
  }
  mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
}

std::optional<std::vector<std::string>> read_frames(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return bench::parse_frames_file(text);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> frames;
  if (argc > 1) {
    std::optional<std::vector<std::string>> read = read_frames(argv[1]);
    if (!read) {
      std::fprintf(stderr, "floor: %s holds no frames\n", argv[1]);
      return 1;
    }
    frames = std::move(*read);
  }
  const int terminal = open_terminal();
  if (terminal < 0) {
    std::perror("floor: standard input is no terminal");
    return 1;
  }
  if (!frames.empty() && !enter_raw_mode()) {
    std::perror("floor: no raw mode");
    return 1;
  }
  asio::io_context context(1);
  Floor floor(context, terminal, std::move(frames));
  floor.start();
  context.run();
  return 0;
}
