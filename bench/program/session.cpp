/*
 * Builds the scripted session of ticks and keys and plays it against the real program on a
 * pseudo-terminal, timing every frame. make_script lays out the steps, and play_session starts the
 * program, then lets SessionDriver::play type each key step when its send time comes while reading
 * the output. Each frame end that FrameEnds reports moves the script on by one step, so frames,
 * not the clock, decide which step is current. After the last step, quit types the quit key and
 * reads until the terminal closes; the child is then reaped and its status and usage stored in the
 * SessionResult the driver fills.
 */
#include "session.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>
#include <string_view>

#include "frame_ends.hpp"

namespace bench {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// Far longer than any frame may take; past it the program has stopped drawing.
constexpr milliseconds FRAME_TIMEOUT{2000};
// The bound on quit's whole read loop, measured from the quit key, for the program to close its
// terminal.
constexpr milliseconds EXIT_TIMEOUT{5000};

void add_ticks(std::vector<Step>& steps, int count, FrameKind kind) {
  for (int i = 0; i < count; ++i) {
    steps.push_back({Action::Tick, 0, kind, Sample::None});
  }
}

void add_key(std::vector<Step>& steps, char key, FrameKind kind) {
  steps.push_back({Action::Key, key, kind, Sample::None});
}

void add_presses(std::vector<Step>& steps, const ScriptShape& shape) {
  for (int i = 0; i < shape.presses; ++i) {
    // A tick goes in before every presses_per_tick-th press but the first: with 4 per tick and 240
    // presses, before presses 4, 8, up to 236 (59 ticks), plus the one after the last press.
    if (i > 0 && i % shape.presses_per_tick == 0) {
      add_ticks(steps, 1, FrameKind::Play);
    }
    // Alternating keeps every press a real move: the paddle never reaches a wall.
    add_key(steps, i % 2 == 0 ? 'w' : 's', FrameKind::Move);
  }
  add_ticks(steps, 1, FrameKind::Play);
}

// When a key step is typed, counted from the frame of the last tick: keys go
// out spread over the first part of a tick period, each after the frame of
// the one before, so that the last one's frame is back well before the next
// tick is due (30 ms of room) and the order of frames stays fixed.
std::chrono::microseconds key_offset(int keys_since_tick) {
  // With four keys a tick they go out 2, 8, 14 and 20 ms after the tick's frame.
  return std::chrono::microseconds(2000 + 6000 * keys_since_tick);
}

std::vector<std::string> with_arguments(const std::string& binary,
                                        const std::vector<std::string>& arguments) {
  // The binary is argv[0], followed by the extra arguments in order.
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Drives the script from what the program draws: next_ is the step whose frame is awaited, and
// key_sent_ keeps a key step from being typed twice before its frame arrives.
class SessionDriver {
 public:
  SessionDriver(const ProgramOnTerminal& child, const std::vector<Step>& steps,
                SessionResult& result, pid_t floor)
      : child_(child), steps_(steps), result_(result), floor_(floor) {}

  void play() {
    // Either types a due key and loops without reading, or reads until the key's send time or the
    // frame timeout.
    while (next_ < steps_.size()) {
      if (key_due_now()) {
        sent_at_ = Clock::now();
        type(steps_[next_].key);
        key_sent_ = true;
        continue;
      }
      if (!read_output(wait_limit())) {
        throw std::runtime_error("the program ended or stopped drawing at step " +
                                 std::to_string(next_));
      }
    }
  }

  void quit() {
    type(QUIT_KEY);
    const Clock::time_point limit = Clock::now() + EXIT_TIMEOUT;
    // Past the limit ppoll gets a zero timeout and returns at once, so the loop ends; closed_
    // tells a closed terminal from a timeout.
    while (read_output(limit)) {
    }
    if (!closed_) {
      throw std::runtime_error("the program did not end after the quit key");
    }
  }

 private:
  // Nothing is typed before the program's first frame, nor once the current key has been sent.
  bool waiting_to_type() const {
    return seen_first_ && next_ < steps_.size() && steps_[next_].action == Action::Key &&
           !key_sent_;
  }

  // Counted from the arrival of the last tick's frame, keys_since_tick_ being the key frames
  // since.
  Clock::time_point send_time() const { return last_tick_at_ + key_offset(keys_since_tick_); }

  bool key_due_now() const { return waiting_to_type() && Clock::now() >= send_time(); }

  Clock::time_point wait_limit() const {
    return waiting_to_type() ? send_time() : Clock::now() + FRAME_TIMEOUT;
  }

  void type(char key) const {
    while (::write(child_.master(), &key, 1) != 1) {
      if (errno != EINTR) {
        throw std::runtime_error("typing into the pseudo-terminal failed");
      }
    }
  }

  // Reads what is there by `limit`; false when nothing came by a limit that
  // was not a send time, or the program closed its terminal.
  bool read_output(Clock::time_point limit) {
    // Taken before reading, since on_frame may move the script on; a timeout while a key waits
    // returns true so play types it instead of failing.
    const bool timed_send = waiting_to_type();
    const nanoseconds left = std::max(nanoseconds(0), limit - Clock::now());
    // For example 1.5 s left gives {1, 500000000}.
    const timespec timeout{static_cast<time_t>(left.count() / 1'000'000'000),
                           static_cast<long>(left.count() % 1'000'000'000)};
    pollfd entry{child_.master(), POLLIN, 0};
    const int ready = ::ppoll(&entry, 1, &timeout, nullptr);
    // An interrupted wait counts as a timeout.
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      return timed_send;
    }
    const ssize_t n = ::read(child_.master(), chunk_.data(), chunk_.size());
    if (n <= 0) {
      if (n < 0 && errno == EINTR) {
        return true;
      }
      closed_ = true;  // EIO: every descriptor of the slave side is closed
      return false;
    }
    // Every frame ending in this chunk gets the same arrival time.
    const Clock::time_point at = Clock::now();
    const std::string_view more(chunk_.data(), static_cast<std::size_t>(n));
    result_.output.append(more);
    for (const std::size_t end : ends_.feed(more)) {
      on_frame(end, at);
    }
    return true;
  }

  void on_frame(std::size_t end, Clock::time_point at) {
    // The first frame is no step; it starts the tick clock for the first key's send time.
    if (!seen_first_) {
      seen_first_ = true;
      result_.frames.push_back({end, at, FrameKind::First, std::nullopt});
      last_tick_at_ = at;
      return;
    }
    if (next_ >= steps_.size()) {
      return;  // after the script: nothing more is expected before the quit
    }
    const Step& step = steps_[next_];
    // A frame while the key is still untyped cannot be the key's: it is counted as an extra tick
    // of the last tick's kind and put in played so a replay draws it too, next_ stays, and the
    // key's send time restarts from this frame.
    if (waiting_to_type()) {
      ++result_.out_of_script;
      result_.frames.push_back({end, at, last_tick_kind_, std::nullopt});
      result_.played.push_back({Action::Tick, 0, last_tick_kind_, Sample::None});
      last_tick_at_ = at;
      keys_since_tick_ = 0;
      return;
    }
    std::optional<Clock::duration> latency;
    // A key frame's latency runs from writing the byte to reading the frame's end; a tick frame
    // restarts the tick clock and sets the kind used for extra ticks.
    if (step.action == Action::Key) {
      latency = at - sent_at_;
      ++keys_since_tick_;
    } else {
      last_tick_at_ = at;
      last_tick_kind_ = step.kind;
      keys_since_tick_ = 0;
    }
    result_.frames.push_back({end, at, step.kind, latency});
    result_.played.push_back(step);
    if (step.sample != Sample::None) {
      const std::size_t frame = result_.frames.size() - 1;
      result_.samples[step.sample] = {testing_support::probe_process(child_.pid()), at, frame};
      // The default floor of -1 means no floor process is sampled.
      if (floor_ > 0) {
        result_.floor_samples[step.sample] = {testing_support::probe_process(floor_), at, frame};
      }
    }
    key_sent_ = false;
    ++next_;
  }

  const ProgramOnTerminal& child_;
  const std::vector<Step>& steps_;
  SessionResult& result_;
  pid_t floor_;
  FrameEnds ends_;
  std::array<char, 1 << 16> chunk_{};
  std::size_t next_ = 0;
  bool seen_first_ = false;
  bool key_sent_ = false;
  bool closed_ = false;
  int keys_since_tick_ = 0;
  Clock::time_point sent_at_;
  Clock::time_point last_tick_at_;
  // The kind given to an extra frame that comes before any tick step.
  FrameKind last_tick_kind_ = FrameKind::Play;
};

}  // namespace

SessionResult play_session(const std::string& binary, tui::Size size,
                           const std::vector<Step>& steps, pid_t floor) {
  SessionResult result;
  ProgramOnTerminal child(binary, size);
  result.exec_at = child.exec_at();
  SessionDriver driver(child, steps, result, floor);
  driver.play();
  // Read after the last step's frame, before the quit key.
  result.before_quit = testing_support::probe_process(child.pid());
  driver.quit();
  const testing_support::ChildEnd end = child.wait();
  result.exit_at = Clock::now();
  result.exit_status = end.status;
  result.usage = end.usage;
  return result;
}

ProgramOnTerminal::ProgramOnTerminal(const std::string& binary, tui::Size size,
                                     const std::vector<std::string>& arguments)
    : pty_(size),
      program_({
          .argv = with_arguments(binary, arguments),
          .environment =
              testing_support::environment_with({"TERM=xterm-256color"}, {"LINES", "COLUMNS"}),
          .terminal = &pty_,
      }) {
  // Only the child then holds the slave side, so when it exits reads on the master fail, which
  // quit takes as the end.
  testing_support::close_fd(pty_.slave);
  program_.wait_for_exec();
  exec_at_ = Clock::now();
}

// With the default shape this makes 859 steps: 400 idle ticks, 240 presses with 60 ticks, 104 for
// the long pause and 45 for the short ones, then 10 tail ticks.
std::vector<Step> make_script(const ScriptShape& shape) {
  std::vector<Step> steps;
  add_ticks(steps, shape.idle_ticks, FrameKind::Play);
  steps.front().sample = Sample::PlayStart;
  steps.back().sample = Sample::PlayEnd;
  add_presses(steps, shape);

  // Samples mark the pausing Esc and the last paused tick.
  add_key(steps, ESC_KEY, FrameKind::Pause);
  steps.back().sample = Sample::PauseStart;
  add_ticks(steps, shape.paused_ticks, FrameKind::Paused);
  steps.back().sample = Sample::PauseEnd;
  add_key(steps, ESC_KEY, FrameKind::Resume);
  add_ticks(steps, 2, FrameKind::Play);

  // Each short pause adds five steps: Esc, one paused tick, Esc, two play ticks.
  for (int i = 0; i < shape.short_pauses; ++i) {
    add_key(steps, ESC_KEY, FrameKind::Pause);
    add_ticks(steps, 1, FrameKind::Paused);
    add_key(steps, ESC_KEY, FrameKind::Resume);
    add_ticks(steps, 2, FrameKind::Play);
  }
  add_ticks(steps, shape.tail_ticks, FrameKind::Play);
  return steps;
}

}  // namespace bench
