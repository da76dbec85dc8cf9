// Windows has no job control: Ctrl+Z is a key like any other, and nothing
// stops or continues.
#include "console/job_control.hpp"

namespace tui::detail {

bool shell_can_continue() {
  return false;
}

void stop_as_job() {}

std::uint32_t continue_count() noexcept {
  return 0;
}

void count_continues(int) {}

void stop_counting_continues() {}

}  // namespace tui::detail
