// The players of the load benchmark: real ssh clients, each on a
// pseudo-terminal of its own, all read by this one process.
#pragma once

#include <sys/epoll.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_ends.hpp"
#include "support/spawn.hpp"
#include "support/vt_screen.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

// Every client's window.
inline constexpr tui::Size CLIENT_WINDOW{80, 24};

struct SshClient {
  std::unique_ptr<testing_support::Pty> terminal;
  std::unique_ptr<testing_support::Spawned> process;
  bool closed = false;  // its terminal hung up: the client ended
  FrameEnds ends;
  std::vector<Clock::time_point> frames;  // when each frame's end arrived
  std::uint64_t bytes = 0;
  // For a client whose screen is looked at: what a console shows after its
  // latest whole frame, and the bytes of the frame still coming.
  std::unique_ptr<testing_support::VtScreen> screen;
  std::string unframed;
};

class SshClients {
 public:
  // Called with a client's index after each whole frame that a client
  // with a screen has shown, and when that frame's end came.
  using FrameSeen = std::function<void(std::size_t, Clock::time_point)>;

  // Starts one more client running `argv`, the whole ssh command line, on
  // a window of CLIENT_WINDOW, with a screen model when `screen` is set;
  // gives its index. Throws std::runtime_error when it cannot.
  std::size_t start(const std::vector<std::string>& argv, bool screen);
  // Reads what has come from every client until `until`; with `seen`, tells
  // it of every whole frame of a client with a screen.
  void pump(Clock::time_point until, const FrameSeen& seen = {});
  // Types `keys` at a client's terminal; false when it took none of them.
  bool type(std::size_t index, std::string_view keys);
  // Hangs every client up and reaps them, waiting at most a few seconds.
  void stop();

  const std::vector<SshClient>& clients() const { return clients_; }
  const SshClient& operator[](std::size_t index) const { return clients_[index]; }
  // The client processes of `indices` that still run, for their CPU and
  // memory; all of them when none are given.
  std::vector<pid_t> running(const std::vector<std::size_t>& indices = {}) const;

 private:
  void read_from(std::size_t index, const FrameSeen& seen);

  // Every client's terminal that has not hung up, by its index: one wait
  // on hundreds of terminals, which poll would walk each time.
  testing_support::UniqueFd readable_{::epoll_create1(EPOLL_CLOEXEC)};
  std::vector<SshClient> clients_;
};

}  // namespace bench
