// The load benchmark's figures, from what its clients saw and what the
// server side spent between two moments of the run.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server_sample.hpp"
#include "ssh_clients.hpp"
#include "table.hpp"

namespace bench {

// What the server side and the clients had spent at one moment.
struct Moment {
  Clock::time_point at;
  CpuSample server;   // by "GROUP/NAME", see sample_server_cpu
  CpuSample clients;  // the ssh clients, by "client/GROUP"
  std::map<int, std::uint64_t> sent;
  std::string load;
  // The match server's sleeps so far, by process: each one a wake-up to come.
  std::map<pid_t, long long> hub_sleeps;
};

// The stretch of the run that is measured.
struct Window {
  Moment from;
  Moment to;
  double seconds() const;
  // The CPU of the processes of `kind` between the two moments, in percent
  // of one core.
  double cpu_percent(const std::string& kind) const;
  // TCP payload bytes sent by the server, in all.
  std::uint64_t bytes_sent() const;
  // The match server's wake-ups between the two moments.
  long long hub_wakeups() const;
};

// The frames of a group of clients in the window.
struct ClientFrames {
  double fps = 0.0;
  std::vector<double> intervals_ms;
  Summary summary;
};
struct GroupFrames {
  std::vector<ClientFrames> served;  // those that drew frames in the window
  std::vector<double> pooled_ms;     // all their frame intervals
  int never_drawn = 0;               // turned away, or never got as far as a frame
  std::vector<double> rates() const;
  // The one whose frame intervals have the highest 99th percentile.
  const ClientFrames& worst() const;
};
GroupFrames frames_of(const SshClients& clients, const std::vector<std::size_t>& group,
                      const Window& window);

}  // namespace bench
