/*
 * Turns ending signals, outside stops and continues into state and wake-ups for the main loop. Two
 * Asio signal sets catch the ending signals and SIGTSTP. A SIGCONT handler writes a byte into a
 * non-blocking self-pipe, which is watched on the reactor. A shared State holds all of this and is
 * kept alive by each pending handler through shared_from_this. Setting closed stops the handlers
 * from re-arming, and a Notifier ends any wait().
 */
#include "tui/terminal/signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/signal_set.hpp>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "console/job_control.hpp"
#include "system/notifier.hpp"

namespace tui {

struct Signals::State : std::enable_shared_from_this<State> {
  State(const asio::any_io_executor& executor, ConsoleOwner* console_owner)
      : ending(executor, SIGTERM, SIGHUP, SIGINT),
        stops(executor),
        continue_pipe(executor),
        owner(console_owner),
        wakeup(executor) {
    // An asio::signal_set constructor takes at most three signals, so the fourth is added here.
    ending.add(SIGQUIT);
    if (owner != nullptr) {
      stops.add(SIGTSTP);
    }
    count_continues();
  }

  asio::signal_set ending;
  asio::signal_set stops;
  asio::posix::stream_descriptor continue_pipe;  // its read end
  int continue_writer = -1;
  ConsoleOwner* owner;
  detail::Notifier wakeup;
  std::optional<int> termination;
  bool closed = false;

  // Without a pipe the reactor still wakes for the next tick, and the
  // count is all the loop looks at.
  void count_continues() {
    std::array<int, 2> ends{-1, -1};
    // If pipe2 fails, continue_writer stays -1, so the handler only counts.
    if (::pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) == 0) {
      continue_pipe.assign(ends[0]);
      continue_writer = ends[1];
    }
    detail::count_continues(continue_writer);
  }

  void watch_continues() {
    if (!continue_pipe.is_open()) {
      return;
    }
    continue_pipe.async_wait(asio::posix::stream_descriptor::wait_read,
                             [self = shared_from_this()](std::error_code error) {
                               // A handler can still complete after stop(); closed makes it drop
                               // the event instead of re-arming.
                               if (!error && !self->closed) {
                                 self->on_continued();
                               }
                             });
  }

  // Empties the pipe (several continues may have written to it), wakes the
  // loop and watches for the next one.
  void on_continued() {
    std::array<char, 64> bytes{};
    // The read end is non-blocking, so this loop ends once the pipe is empty and read returns -1.
    while (::read(continue_pipe.native_handle(), bytes.data(), bytes.size()) > 0) {
    }
    wakeup.notify();
    watch_continues();
  }

  void watch_ending() {
    ending.async_wait([self = shared_from_this()](std::error_code error, int signal) {
      if (error || self->closed) {
        return;
      }
      // Only the first ending signal is kept; later ones just wake the loop again.
      if (!self->termination) {
        self->termination = signal;
      }
      self->wakeup.notify();
      self->watch_ending();
    });
  }

  void watch_stops() {
    if (owner == nullptr) {
      return;
    }
    stops.async_wait([self = shared_from_this()](std::error_code error, int) {
      if (error || self->closed) {
        return;
      }
      // The owner gives the console back and stops, and this returns once the process continues;
      // only then is the next stop awaited.
      self->owner->suspend();
      self->watch_stops();
    });
  }

  void stop() {
    closed = true;
    std::error_code ignored;
    ending.cancel(ignored);
    stops.cancel(ignored);
    ending.clear(ignored);
    stops.clear(ignored);
    detail::stop_counting_continues();
    continue_pipe.close(ignored);
    if (continue_writer >= 0) {
      ::close(continue_writer);
      continue_writer = -1;
    }
    // Wakes any pending wait() so it ends on close.
    wakeup.notify();
  }
};

Signals::Signals(const asio::any_io_executor& executor)
    : state_(std::make_shared<State>(executor, nullptr)) {
  // The watches start only after make_shared, because shared_from_this needs an owning shared_ptr.
  state_->watch_ending();
  state_->watch_continues();
}

Signals::Signals(const asio::any_io_executor& executor, ConsoleOwner& owner)
    : state_(std::make_shared<State>(executor, &owner)) {
  state_->watch_ending();
  state_->watch_stops();
  state_->watch_continues();
}

Signals::~Signals() {
  close();
}

std::optional<int> Signals::termination() const {
  return state_ ? state_->termination : std::nullopt;
}

WakeUp Signals::wait() {
  return state_->wakeup.wait();
}

void Signals::close() {
  if (state_ && !state_->closed) {
    state_->stop();
  }
}

void end_as_signal(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t only{};
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // If the signal did not end the process, it exits with the shell's status instead; for SIGTERM
  // (15) that is 128 + 15 = 143.
  std::raise(signal);
  std::_Exit(128 + signal);
}

}  // namespace tui
