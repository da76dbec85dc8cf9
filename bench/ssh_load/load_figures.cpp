/*
 * Turns two Moments of a run and the clients' frame times into the figures the table reports. Each
 * Window method subtracts the earlier moment's counters from the later one's, counting only the
 * peers or processes present at both. frames_of walks a group of client indices, keeps each
 * client's frames that fall inside the window, and pools the intervals of those that drew any.
 * rates() and worst() then read only the clients that frames_of kept in served.
 */
#include "load_figures.hpp"

#include <algorithm>
#include <optional>

namespace bench {
namespace {

using std::chrono::duration;

// Frames on either boundary count, and intervals are taken only between consecutive frames inside
// the window: frames at 0, 50 and 120 ms give intervals of 50 and 70 ms.
ClientFrames frames_between(const SshClient& client, const Window& window) {
  ClientFrames frames;
  std::optional<Clock::time_point> last;
  int count = 0;
  for (const Clock::time_point at : client.frames) {
    if (at < window.from.at || at > window.to.at) {
      continue;
    }
    ++count;
    if (last) {
      frames.intervals_ms.push_back(duration<double, std::milli>(at - *last).count());
    }
    last = at;
  }
  // Divided by the whole window, not by the span from first to last frame: 40 frames in a 20 s
  // window give 2.0.
  frames.fps = count / window.seconds();
  frames.summary = summarize(frames.intervals_ms);
  return frames;
}

}  // namespace

double Window::seconds() const {
  return duration<double>(to.at - from.at).count();
}

double Window::cpu_percent(const std::string& kind) const {
  const CpuSample& before = kind.starts_with("client/") ? from.clients : from.server;
  const CpuSample& after = kind.starts_with("client/") ? to.clients : to.server;
  // A count of 2e9 over a 20 s window gives 100 * 2e9 / 1e9 / 20 = 10 percent of one core.
  return 100.0 * static_cast<double>(cpu_between(before, after, kind)) / 1e9 / seconds();
}

std::uint64_t Window::bytes_sent() const {
  std::uint64_t sent = 0;
  for (const auto& [peer, bytes] : to.sent) {
    // A peer absent from the earlier moment is skipped, so a connection first seen inside the
    // window adds nothing.
    if (const auto was = from.sent.find(peer); was != from.sent.end()) {
      sent += bytes - was->second;
    }
  }
  return sent;
}

long long Window::hub_wakeups() const {
  long long wakeups = 0;
  for (const auto& [pid, sleeps] : to.hub_sleeps) {
    // As with bytes_sent, a process not sampled at the earlier moment adds no wake-ups.
    if (const auto was = from.hub_sleeps.find(pid); was != from.hub_sleeps.end()) {
      wakeups += sleeps - was->second;
    }
  }
  return wakeups;
}

std::vector<double> GroupFrames::rates() const {
  std::vector<double> rates;
  for (const ClientFrames& client : served) {
    rates.push_back(client.fps);
  }
  return rates;
}

const ClientFrames& GroupFrames::worst() const {
  // On equal p99 values, the first such client in served is returned.
  return *std::ranges::max_element(served, [](const ClientFrames& a, const ClientFrames& b) {
    return a.summary.p99 < b.summary.p99;
  });
}

GroupFrames frames_of(const SshClients& clients, const std::vector<std::size_t>& group,
                      const Window& window) {
  GroupFrames frames;
  for (const std::size_t index : group) {
    ClientFrames client = frames_between(clients[index], window);
    // A client with no frame inside the window has fps exactly 0, so it is counted here and left
    // out of served, pooled_ms, rates() and worst().
    if (client.fps == 0.0) {
      ++frames.never_drawn;
      continue;
    }
    frames.pooled_ms.insert(frames.pooled_ms.end(), client.intervals_ms.begin(),
                            client.intervals_ms.end());
    frames.served.push_back(std::move(client));
  }
  return frames;
}

}  // namespace bench
