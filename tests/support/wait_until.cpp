/*
 * Polls a condition on a steady clock until it holds or a deadline passes.
 */
#include "wait_until.hpp"

#include <thread>

namespace testing_support {

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds step) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  // done is tried before the deadline check, so it runs at least once even with a zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) {
      return false;
    }
    std::this_thread::sleep_for(step);
  }
  return true;
}

}  // namespace testing_support
