/*
 * Records how late each of a steady series of 50 ms ticks wakes, on its own thread until stop
 * joins it.
 */
#include "tick_probe.hpp"

#include <chrono>

namespace bench {

TickProbe::TickProbe()
    : thread_([this](std::stop_token stop) {
        using Clock = std::chrono::steady_clock;
        constexpr auto TICK = std::chrono::milliseconds(50);
        // Each due time steps from the last one, not from waking, so lateness never builds up.
        for (Clock::time_point due = Clock::now() + TICK; !stop.stop_requested(); due += TICK) {
          std::this_thread::sleep_until(due);
          late_ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
        }
      }) {}

std::vector<double> TickProbe::stop() {
  thread_.request_stop();
  thread_.join();
  return late_ms_;
}

}  // namespace bench
