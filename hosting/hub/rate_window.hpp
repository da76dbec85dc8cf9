// The bound on how fast a session may send: far more messages in one tick
// than a hand presses keys, or a game publishes states, ends a connection.
#pragma once

#include <chrono>

namespace hub {

class RateWindow {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int MAX_MESSAGES = 20;
  static constexpr std::chrono::milliseconds WINDOW{50};

  // Counts a message that came at `now`; false once more than MAX_MESSAGES
  // came within one window. A window opens with the first message after
  // the last one closed.
  bool admit(Clock::time_point now) {
    if (count_ == 0 || now - opened_ >= WINDOW) {
      opened_ = now;
      count_ = 0;
    }
    return ++count_ <= MAX_MESSAGES;
  }

 private:
  Clock::time_point opened_{};
  int count_ = 0;
};

}  // namespace hub
