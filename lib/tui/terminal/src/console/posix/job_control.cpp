#include "console/job_control.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>

namespace tui::detail {
namespace {

// The parent of `pid` as /proc tells it, or -1 where it cannot.
pid_t parent_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return -1;
  }
  // "pid (name) state ppid ...", where the name may hold anything.
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || name_end + 4 >= line.size()) {
    return -1;
  }
  try {
    return static_cast<pid_t>(std::stol(line.substr(name_end + 4)));
  } catch (...) {
    return -1;
  }
}

// What the handler of SIGCONT reaches. It may interrupt anything, so it
// counts, writes its byte and does nothing else.
struct Continues {
  std::atomic<std::uint32_t> count{0};
  std::atomic<int> wake{-1};
  struct sigaction previous {};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

constinit Continues continues;

extern "C" void count_continue(int) {
  const int saved_errno = errno;
  continues.count.fetch_add(1);
  if (const int fd = continues.wake.load(); fd >= 0) {
    static_cast<void>(::write(fd, "c", 1));
  }
  errno = saved_errno;
}

}  // namespace

// Walks up through the ancestors in our process group (a pipeline's shell,
// say) to the first one outside it.
bool shell_can_continue() {
  const pid_t group = ::getpgrp();
  const pid_t session = ::getsid(0);
  pid_t parent = ::getppid();
  for (int depth = 0; depth < 64 && parent > 0; ++depth) {
    if (::getpgid(parent) != group) {
      return ::getsid(parent) == session;
    }
    parent = parent_of(parent);
  }
  return false;
}

// Whoever catches SIGTSTP (the signals, on the reactor) gets its handler
// back once the process continues.
void stop_as_job() {
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction caught {};
  ::sigaction(SIGTSTP, &stop, &caught);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &caught, nullptr);
}

std::uint32_t continue_count() noexcept {
  return continues.count.load();
}

void count_continues(int wake) {
  continues.wake.store(wake);
  struct sigaction counting {};
  counting.sa_handler = count_continue;
  counting.sa_flags = SA_RESTART;
  sigemptyset(&counting.sa_mask);
  ::sigaction(SIGCONT, &counting, &continues.previous);
}

void stop_counting_continues() {
  ::sigaction(SIGCONT, &continues.previous, nullptr);
  continues.wake.store(-1);
}

}  // namespace tui::detail
