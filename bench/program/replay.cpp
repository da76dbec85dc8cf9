#include "replay.hpp"

#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "game.hpp"
#include "input.hpp"
#include "support/descriptors.hpp"
#include "tui/input/events.hpp"
#include "ui.hpp"

namespace bench {
namespace {

// The key the decoder makes of the byte typed.
tui::InputItem key_item(char key) {
  const tui::KeyCode code = key == ESC_KEY ? tui::KeyCode::named(tui::Key::Esc)
                                           : tui::KeyCode::character(static_cast<char32_t>(key));
  return tui::Event{tui::KeyEvent{code}};
}

// Hands over the painting of each frame the game draws for `steps`, the
// first included, in order. The painting is only valid during the call.
void draw_frames(const std::vector<Step>& steps,
                 const std::function<void(const Paint&, FrameKind)>& sink) {
  GameState state;
  const Paint paint = [&state](tui::Frame& frame) { draw_screen(state, frame); };
  sink(paint, FrameKind::First);
  for (const Step& step : steps) {
    if (step.action == Action::Tick) {
      state.update();
    } else {
      handle_input_item(state, key_item(step.key));
    }
    sink(paint, step.kind);
  }
}

// Application program command strings: no writer sends them, and a terminal
// would ignore them.
constexpr std::string_view FRAME_MARK = "\x1b_frame\x1b\\";
constexpr std::string_view STOP_MARK = "\x1b_stop\x1b\\";

// A pseudo-terminal that a writer in this process draws on, read back on a
// thread of its own so that no frame ever waits for a reader.
class FrameSink {
 public:
  // A window of `size`, in raw mode as the game leaves its console.
  explicit FrameSink(tui::Size size) : pty_(size) {
    pty_.make_raw();
    reader_ = std::thread([this] { drain(); });
  }
  ~FrameSink() { stop(); }
  FrameSink(const FrameSink&) = delete;
  FrameSink& operator=(const FrameSink&) = delete;

  // Where the writer draws.
  int console() const { return pty_.slave; }

  // Everything written so far belongs to the frame that ends here. The mark
  // goes through the terminal after the frame's bytes, and the reader cuts
  // the stream there without counting it.
  void end_frame() const { testing_support::write_all(pty_.slave, FRAME_MARK, "a frame mark"); }

  // Stops the reader and hands over each frame's bytes, in order.
  std::vector<std::string> finish() {
    stop();
    return std::move(frames_);
  }

 private:
  void stop() {
    if (reader_.joinable()) {
      testing_support::write_all(pty_.slave, STOP_MARK, "the stop mark");
      reader_.join();
    }
  }

  void drain() {
    std::string pending;
    std::array<char, 1 << 16> chunk{};
    std::size_t scanned = 0;
    for (;;) {
      const ssize_t n = ::read(pty_.master, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return;
      }
      pending.append(chunk.data(), static_cast<std::size_t>(n));
      for (;;) {
        const std::size_t at = pending.find(FRAME_MARK, scanned);
        const std::size_t stop_at = pending.find(STOP_MARK, scanned);
        if (at != std::string::npos && at < stop_at) {
          frames_.push_back(pending.substr(0, at));
          pending.erase(0, at + FRAME_MARK.size());
          scanned = 0;
        } else if (stop_at != std::string::npos) {
          return;
        } else {
          // A mark may be split across reads: look at its length again next time.
          scanned = pending.size() > FRAME_MARK.size() ? pending.size() - FRAME_MARK.size() : 0;
          break;
        }
      }
    }
  }

  testing_support::Pty pty_;
  std::thread reader_;
  std::vector<std::string> frames_;  // the reader's until it is joined
};

std::chrono::nanoseconds thread_cpu() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

WriterRun replay_session(WriterFactory make, const std::vector<Step>& steps, tui::Size size) {
  WriterRun run;
  FrameSink sink(size);
  {
    const std::unique_ptr<FrameWriter> writer = make(sink.console(), size);
    draw_frames(steps, [&](const Paint& paint, FrameKind kind) {
      const std::chrono::nanoseconds before = thread_cpu();
      writer->write(paint);
      run.cpu += thread_cpu() - before;
      sink.end_frame();
      run.kinds.push_back(kind);
    });
  }  // what the writer sends on closing belongs to no frame
  run.frames = sink.finish();
  if (run.frames.size() != run.kinds.size()) {
    throw std::runtime_error("frame marks lost on the pseudo-terminal");
  }
  return run;
}

}  // namespace bench
