/*
 * Reads what the server side costs at one moment, from /proc and from ss. sample_server_cpu ties
 * each live descendant of `root` to the connection it serves below the listening sshd, names that
 * connection by the account one of its processes runs as, and records processor time under
 * "GROUP/NAME". The other readers use a CpuSample's pids: cpu_between subtracts two samples pid by
 * pid, while pss_kib_of and voluntary_switches read those pids again now.
 */
#include "server_sample.hpp"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <stdexcept>

#include "support/process_probe.hpp"

namespace bench {
namespace {

std::int64_t cpu_ns(pid_t pid) {
  // A process that process_cpu gives nothing for, such as one that has ended, reads as 0 ns.
  return testing_support::process_cpu(pid).value_or(std::chrono::nanoseconds(0)).count();
}

// The account a process runs as: the owner of its /proc entry.
uid_t process_owner(pid_t pid) {
  struct stat entry {};
  const std::string path = "/proc/" + std::to_string(pid);
  // When stat fails, as for a process that has ended, this gives (uid_t)-1, which finds a role
  // only if by_uid holds that value.
  return ::stat(path.c_str(), &entry) == 0 ? entry.st_uid : static_cast<uid_t>(-1);
}

}  // namespace

CpuSample sample_server_cpu(pid_t root, const ServerRoles& roles) {
  std::map<pid_t, testing_support::ProcessStat> table;
  for (const pid_t pid : testing_support::process_ids()) {
    // Zombies are left out: they have ended and spend no more time.
    if (auto stat = testing_support::process_stat(pid); stat && stat->state != 'Z') {
      table.emplace(pid, std::move(*stat));
    }
  }
  // Each descendant of `root` with the process just under the listening
  // sshd that it descends from: the connection it serves, if any.
  std::map<pid_t, pid_t> connection_of;
  // Climbs toward `root` with `below` one step behind `up`. For root → sshd 100 → sshd 200 → 300,
  // the climb from 300 meets up=100, a child of root named sshd, while below=200, so 300 serves
  // connection 200; sshd 100 itself gets connection 0. The climb stops at pid 1, at `root`, or at
  // a parent not in the table.
  for (const auto& [pid, process] : table) {
    pid_t below = pid;
    pid_t connection = 0;
    for (pid_t up = process.parent; up > 1 && up != root && table.contains(up);
         below = up, up = table.at(up).parent) {
      if (table.at(up).parent == root && table.at(up).name == "sshd") {
        connection = below;
      }
    }
    // Only a climb that ended just below `root` makes the process a descendant; chains that
    // stopped at pid 1 or a missing parent are left out.
    if (table.contains(below) && table.at(below).parent == root) {
      connection_of[pid] = connection;
    }
  }
  std::map<pid_t, std::string> role_of_connection;
  for (const auto& [pid, connection] : connection_of) {
    // A connection whose processes map to different roles keeps the highest pid's, as the map is
    // walked in pid order; one with no game account's process has none.
    if (const auto role = roles.by_uid.find(process_owner(pid)); role != roles.by_uid.end()) {
      role_of_connection[connection] = role->second;
    }
  }
  CpuSample sample;
  for (const auto& [pid, connection] : connection_of) {
    const auto role = role_of_connection.find(connection);
    // Connection 0 serves no one, so it is "server" even if it got a role.
    const std::string group = connection == 0                    ? "server"
                              : role != role_of_connection.end() ? role->second
                                                                 : "login";
    sample.by_kind[group + "/" + table.at(pid).name][pid] = cpu_ns(pid);
  }
  return sample;
}

CpuSample sample_cpu(const std::vector<pid_t>& pids, const std::string& kind) {
  CpuSample sample;
  for (const pid_t pid : pids) {
    sample.by_kind[kind][pid] = cpu_ns(pid);
  }
  return sample;
}

std::int64_t cpu_between(const CpuSample& from, const CpuSample& to, const std::string& kind) {
  const auto before = from.by_kind.find(kind);
  const auto after = to.by_kind.find(kind);
  if (before == from.by_kind.end() || after == to.by_kind.end()) {
    return 0;
  }
  // With `from` {5: 100} and `to` {5: 250, 6: 40}, the total is 150: pid 6 started between the
  // samples and adds nothing.
  std::int64_t total = 0;
  for (const auto& [pid, ns] : after->second) {
    if (const auto was = before->second.find(pid); was != before->second.end()) {
      total += ns - was->second;
    }
  }
  return total;
}

std::size_t count_of(const CpuSample& sample, const std::string& kind) {
  const auto found = sample.by_kind.find(kind);
  return found == sample.by_kind.end() ? 0 : found->second.size();
}

std::int64_t pss_kib_of(const CpuSample& sample, const std::string& kind) {
  const auto found = sample.by_kind.find(kind);
  if (found == sample.by_kind.end()) {
    return 0;
  }
  // The pids come from the sample, but their Pss is read now, so one that has since ended adds 0.
  std::vector<pid_t> pids;
  for (const auto& [pid, ns] : found->second) {
    pids.push_back(pid);
  }
  return pss_kib(pids);
}

std::map<pid_t, long long> voluntary_switches(const CpuSample& sample, const std::string& kind) {
  std::map<pid_t, long long> switches;
  const auto found = sample.by_kind.find(kind);
  if (found == sample.by_kind.end()) {
    return switches;
  }
  for (const auto& [pid, ns] : found->second) {
    try {
      switches[pid] = testing_support::probe_process(pid).voluntary_switches;
    } catch (const std::runtime_error&) {
      // It ended meanwhile: it has no wake-ups to count.
    }
  }
  return switches;
}

std::int64_t pss_kib(const std::vector<pid_t>& pids) {
  std::int64_t total = 0;
  for (const pid_t pid : pids) {
    total += testing_support::proportional_memory_kib(pid).value_or(0);
  }
  return total;
}

std::int64_t memory_in_use_kib() {
  std::map<std::string, std::int64_t> fields;
  std::ifstream in("/proc/meminfo");
  std::string key;
  std::int64_t value = 0;
  std::string unit;
  // Each line reads as a key with its colon, a number and a unit; a key the file lacks reads as 0
  // below.
  while (in >> key >> value >> unit) {
    fields[key] = value;
  }
  return fields["MemTotal:"] - fields["MemFree:"] - fields["Buffers:"] - fields["Cached:"] -
         fields["SReclaimable:"];
}

std::map<int, std::uint64_t> tcp_bytes_sent(int port) {
  // -t TCP, -i the details that hold bytes_sent, -n numeric ports, -H no header; only established
  // connections from `port`.
  const std::string command =
      "ss -tinH state established '( sport = :" + std::to_string(port) + " )' 2>/dev/null";
  // pclose is the deleter, so ss is waited for on every return.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  std::map<int, std::uint64_t> sent;
  if (!pipe) {
    return sent;
  }
  // ss prints each connection's addresses on one line and its details on
  // the next; a detail line has no peer, so the peer of the line before counts.
  static const std::regex peer(R"(^\s*\d+\s+\d+\s+\S+:\d+\s+\S+:(\d+))");
  static const std::regex bytes(R"(bytes_sent:(\d+))");
  std::array<char, 4096> line{};
  int peer_port = -1;
  while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
    const std::string text(line.data());
    std::smatch match;
    // The captured port is the fifth column's, the peer's; a detail line that follows is filed
    // under it.
    if (std::regex_search(text, match, peer)) {
      peer_port = std::stoi(match[1]);
    }
    if (std::regex_search(text, match, bytes) && peer_port >= 0) {
      sent[peer_port] = std::stoull(match[1]);
    }
  }
  return sent;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace bench
