/*
 * Reads per-process figures from Linux /proc: the process list, the fields of /proc/<pid>/stat,
 * processor time summed over each thread's schedstat, and memory lines from status and
 * smaps_rollup. Each reader takes a pid and reads the files afresh, sharing no state, so a process
 * may end between two calls. When that happens, process_cpu and the memory readers return nullopt,
 * while probe_process throws.
 */
#include "process_probe.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "read_file.hpp"

namespace testing_support {
namespace {

std::filesystem::path proc_entry(pid_t pid) {
  return std::filesystem::path("/proc") / std::to_string(pid);
}

// The number after `key` in a /proc file of "Key: value" lines, if it has that line.
std::optional<long long> field(const std::filesystem::path& file, std::string_view key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The whole key must sit right before the colon, so "Pss" does not match a "Pss_Anon:" line.
    // std::stoll skips the spaces after the colon and stops at the unit, so "VmHWM:    2048 kB"
    // gives 2048. A file that cannot be opened reads as having no lines and gives nullopt.
    if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':') {
      return std::stoll(line.substr(key.size() + 1));
    }
  }
  return std::nullopt;
}

std::chrono::nanoseconds task_cpu(const std::filesystem::path& task) {
  // The first number in schedstat is the thread's time on a processor in nanoseconds; when the
  // file cannot be read, on_cpu stays 0.
  std::ifstream in(task / "schedstat");
  long long on_cpu = 0;
  in >> on_cpu;
  return std::chrono::nanoseconds(on_cpu);
}

}  // namespace

std::vector<pid_t> process_ids() {
  std::vector<pid_t> pids;
  std::error_code error;
  // If /proc cannot be opened, the iterator starts at its end and the list is empty. Only
  // all-digit names are processes, which skips entries such as "self".
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") == std::string::npos) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

std::optional<ProcessStat> process_stat(pid_t pid) {
  const std::string stat = read_file((proc_entry(pid) / "stat").string());
  // The command name is in parentheses and may hold spaces and parentheses itself.
  const std::size_t name_start = stat.find('(');
  const std::size_t name_end = stat.rfind(')');
  if (name_start == std::string::npos || name_end == std::string::npos) {
    return std::nullopt;
  }
  // Splitting after the last ')' puts the state at index 0, so field n of the stat line is
  // after_name[n - 3]. The parent (field 4) is index 1, and utime and stime (fields 14 and 15) are
  // indexes 11 and 12.
  std::istringstream fields(stat.substr(name_end + 1));
  std::vector<std::string> after_name;
  for (std::string field; fields >> field;) {
    after_name.push_back(field);
  }
  // From the state (field 3) on: the parent is field 4, utime and stime are
  // fields 14 and 15.
  if (after_name.size() < 13) {
    return std::nullopt;
  }
  // Dividing the summed ticks by ticks per second gives seconds: 250 ticks at 100 per second is
  // 2.5.
  const double ticks = std::stod(after_name[11]) + std::stod(after_name[12]);
  return ProcessStat{after_name[0][0],
                     std::chrono::duration<double>(ticks / double(::sysconf(_SC_CLK_TCK))),
                     static_cast<pid_t>(std::stoi(after_name[1])),
                     stat.substr(name_start + 1, name_end - name_start - 1)};
}

std::optional<std::chrono::nanoseconds> process_cpu(pid_t pid) {
  std::error_code error;
  // A task directory that cannot be opened means the process is gone; otherwise every thread's
  // schedstat count is added up.
  std::filesystem::directory_iterator tasks(proc_entry(pid) / "task", error);
  if (error) {
    return std::nullopt;
  }
  std::chrono::nanoseconds total{0};
  for (const std::filesystem::directory_entry& task : tasks) {
    total += task_cpu(task.path());
  }
  return total;
}

std::optional<std::uint64_t> peak_memory(pid_t pid) {
  const std::optional<long long> kib = field(proc_entry(pid) / "status", "VmHWM");
  if (!kib) {
    return std::nullopt;
  }
  // VmHWM is given in KiB, so 2048 becomes 2097152 bytes.
  return static_cast<std::uint64_t>(*kib) * 1024;
}

std::optional<std::int64_t> proportional_memory_kib(pid_t pid) {
  return field(proc_entry(pid) / "smaps_rollup", "Pss");
}

ProcessSample probe_process(pid_t pid) {
  const std::filesystem::path root = proc_entry(pid);
  std::error_code error;
  std::filesystem::directory_iterator tasks(root / "task", error);
  if (error) {
    throw std::runtime_error("no /proc entry for process " + std::to_string(pid));
  }
  ProcessSample sample;
  for (const std::filesystem::directory_entry& task : tasks) {
    sample.cpu += task_cpu(task.path());
    // Context switches are counted per thread; a thread whose status has no such line adds 0.
    sample.voluntary_switches +=
        field(task.path() / "status", "voluntary_ctxt_switches").value_or(0);
  }
  sample.peak_rss_kib = field(root / "status", "VmHWM").value_or(0);
  return sample;
}

}  // namespace testing_support
