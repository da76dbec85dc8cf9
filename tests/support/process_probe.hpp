// What the kernel counts for a process, read from /proc.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Every process there is, a zombie included.
std::vector<pid_t> process_ids();

// A process as /proc shows it, while it exists (a zombie included).
struct ProcessStat {
  char state;                         // R, S, T, Z, ...
  std::chrono::duration<double> cpu;  // user and system time together, in clock ticks
  pid_t parent;
  std::string name;  // the command name, cut to 15 bytes as the kernel keeps it
};
std::optional<ProcessStat> process_stat(pid_t pid);

// Time on a processor, user and system together, over all threads: the
// scheduler's own nanosecond count, where /proc/<pid>/stat rounds to ticks.
std::optional<std::chrono::nanoseconds> process_cpu(pid_t pid);

// The process's peak resident memory (VmHWM), in bytes.
std::optional<std::uint64_t> peak_memory(pid_t pid);

// The process's share of the memory it uses (Pss: each page shared by n
// processes counts 1/n), in KiB.
std::optional<std::int64_t> proportional_memory_kib(pid_t pid);

struct ProcessSample {
  std::chrono::nanoseconds cpu{0};   // as process_cpu
  long long voluntary_switches = 0;  // over all threads
  long long peak_rss_kib = 0;        // VmHWM: of this program image, not of the fork before it
};

// Throws std::runtime_error when the process is gone.
ProcessSample probe_process(pid_t pid);

}  // namespace testing_support
