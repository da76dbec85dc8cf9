// What the server side of the load benchmark costs, read from /proc and
// from the kernel's TCP counters at one moment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bench {

// The processes of a server, each in a group: the role of the connection
// it serves ("play", "versus", "watch", named by the account its session
// runs as; "login" while it has none), or "server" for those that serve
// no one connection (the listening sshd, the match server, the scripts).
struct ServerRoles {
  std::map<uid_t, std::string> by_uid;  // the game accounts' roles
};

// Time on a processor by process, for the kinds of process that serve players.
struct CpuSample {
  // pid -> nanoseconds on a processor, for each kind: "GROUP/NAME", such as
  // "play/rallix-hosted", "watch/sshd", "server/rallix-hub"; or, for
  // processes given by pid, the kind given.
  std::map<std::string, std::map<pid_t, std::int64_t>> by_kind;
};

// Every descendant of `root`, by its group and command name.
CpuSample sample_server_cpu(pid_t root, const ServerRoles& roles);
// The same processes given by pid, under one kind.
CpuSample sample_cpu(const std::vector<pid_t>& pids, const std::string& kind);
// Nanoseconds spent between two samples by the processes of `kind` that
// both samples saw.
std::int64_t cpu_between(const CpuSample& from, const CpuSample& to, const std::string& kind);
// How many processes of `kind` a sample saw.
std::size_t count_of(const CpuSample& sample, const std::string& kind);
// The proportional memory (Pss, KiB) of the processes of `kind` in `sample`
// that still run: their share of the pages they use.
std::int64_t pss_kib_of(const CpuSample& sample, const std::string& kind);
// That of the processes given.
std::int64_t pss_kib(const std::vector<pid_t>& pids);

// The voluntary context switches of the processes of `kind` in `sample`
// that still run, by process: the times each went to sleep to wait.
std::map<pid_t, long long> voluntary_switches(const CpuSample& sample, const std::string& kind);

// The memory in use, as free(1) counts it, in KiB: all but what is free
// and the page cache. (MemAvailable counts part of the page cache, which
// the kernel's reclaim may free in the middle of a run.)
std::int64_t memory_in_use_kib();

// TCP payload bytes sent so far from local port `port`, by connection
// (the peer's port): what the server sent each player.
std::map<int, std::uint64_t> tcp_bytes_sent(int port);

// The three load averages.
std::string load_average();

}  // namespace bench
