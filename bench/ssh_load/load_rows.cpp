/*
 * Builds the benchmark table's Row lists from Window, GroupFrames, Costs and Memory values.
 * costs_of turns each kind of process's CPU into a share per served connection, and the *_rows
 * functions format the figures for a player or a watcher. judged decides whether a figure is only
 * shown or is held to a budget through at_most, and how that budget is written.
 */
#include "load_rows.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace bench {
namespace {

// With no budget the value is only formatted. With one, at_most judges it, and a budget_name
// replaces the budget's text with one in the figure's own format, such as "<= 0.412 (a player's)".
Entry judged(double value, std::optional<double> budget, const std::string& budget_name,
             const char* format) {
  if (!budget) {
    return plain(fmt::format(fmt::runtime(format), value));
  }
  Entry entry = at_most(value, *budget, format);
  if (!budget_name.empty()) {
    // A budget measured in the same run: as precise as the figure, and named.
    entry.verdict->budget =
        fmt::format("<= {} ({})", fmt::format(fmt::runtime(format), *budget), budget_name);
  }
  return entry;
}

}  // namespace

Costs costs_of(const Window& window, const std::string& group, const std::string& clients,
               double served, bool listener, bool match_server) {
  // Each figure is per connection: 5 percent of a core among 50 served gives 0.1.
  const auto each = [&](const std::string& kind) { return window.cpu_percent(kind) / served; };
  return {
      .game = each(group + "/rallix-hosted"),
      .sshd = each(group + "/sshd") + (listener ? each("server/sshd") : 0.0),
      .session = each(group + "/rallix-session"),
      .match_server = match_server ? each("server/rallix-hub") : 0.0,
      .client = each("client/" + clients),
  };
}

// The trailing slash keeps "play" from matching a group whose name merely begins with "play"; for
// "play", kinds such as "play/sshd" and "play/rallix-hosted" are summed.
std::int64_t group_pss_kib(const CpuSample& sample, const std::string& group) {
  std::int64_t total = 0;
  for (const auto& [kind, pids] : sample.by_kind) {
    if (kind.starts_with(group + "/")) {
      total += pss_kib_of(sample, kind);
    }
  }
  return total;
}

std::vector<Row> frame_rows(const std::string& who, const GroupFrames& frames,
                            std::optional<double> p99_budget) {
  const std::vector<double> rates = frames.rates();
  const Summary intervals = summarize(frames.pooled_ms);
  // frames needs at least one served client, since both worst() and min_element dereference their
  // result.
  const Summary worst = frames.worst().summary;
  return {
      {fmt::format("frames/s per {}: slowest / median", who),
       {plain(fmt::format("{:.2f} / {:.2f}", *std::ranges::min_element(rates),
                          summarize(rates).median))}},
      {fmt::format("frame interval, pooled{}: median / p99 ms", who == "player" ? "" : " " + who),
       {judged(intervals.p99, p99_budget, "",
               fmt::format("{:.1f} / {{:.1f}}", intervals.median).c_str())}},
      {fmt::format("frame interval, worst {}: median / p99 ms", who),
       {plain(fmt::format("{:.1f} / {:.1f}", worst.median, worst.p99))}},
  };
}

std::vector<Row> cpu_rows(const std::string& who, const Costs& costs, bool match_server_row,
                          std::optional<double> all_budget, const std::string& budget_name) {
  const std::string lead = fmt::format("CPU per {}, % of a core: ", who);
  std::vector<Row> rows{
      {lead + (who == "watcher" ? "its view (hosted program)" : "game"),
       {plain(fmt::format("{:.3f}", costs.game))}},
      {lead + "both sshd", {plain(fmt::format("{:.3f}", costs.sshd))}},
      {lead + "session program", {plain(fmt::format("{:.4f}", costs.session))}},
  };
  if (match_server_row) {
    rows.push_back(
        {lead + "the match server's share", {plain(fmt::format("{:.4f}", costs.match_server))}});
  }
  // costs.all() adds game, sshd, session and match_server but not the client, which gets its own
  // row after this one.
  rows.push_back(
      {lead + "server side, all", {judged(costs.all(), all_budget, budget_name, "{:.3f}")}});
  rows.push_back({lead + "its ssh client", {plain(fmt::format("{:.3f}", costs.client))}});
  return rows;
}

std::vector<Row> memory_rows(const std::string& who, const Memory& memory,
                             std::optional<double> budget, std::optional<double> pss_budget,
                             const std::string& pss_budget_name) {
  // server_side() is the rise in memory in use minus the clients' own Pss, both per connection.
  return {
      {fmt::format("memory in use, rise per {}, MiB (clients too)", who),
       {plain(fmt::format("{:.2f}", memory.rise_mib))}},
      {"of which the ssh clients' own (Pss), MiB",
       {plain(fmt::format("{:.2f}", memory.clients_mib))}},
      {fmt::format("server side per {}, MiB", who),
       {judged(memory.server_side(), budget, "", "{:.2f}")}},
      // Three places: a watcher's and a player's processes differ by a few KiB.
      {fmt::format("server side per {}: its processes' Pss, MiB", who),
       {judged(memory.pss_mib, pss_budget, pss_budget_name, "{:.3f}")}},
  };
}

std::vector<Row> key_rows(const VersusPlay::KeyFigures& keys, std::size_t matches,
                          std::size_t asked, double median_budget) {
  const Summary latency = summarize(keys.ms);
  // The key latencies come from keys.ms alone, so keys never seen add to the counts in the last
  // row but not to the median or p99.
  return {
      {"matches found / asked for", {plain(count_of_asked(matches, asked))}},
      {"key to the opponent's frame, median ms",
       {at_most(latency.median, median_budget, "{:.2f}")}},
      {"key to the opponent's frame, p99 / worst ms",
       {plain(fmt::format("{:.2f} / {:.2f}", latency.p99, latency.worst))}},
      {"keys seen / sent (unseen in 1 s; sent as a match ended)",
       {plain(
           fmt::format("{} / {} ({}; {})", keys.ms.size(), keys.sent, keys.unseen, keys.at_end))}},
  };
}

// Written as "served / asked", such as "48 / 50".
std::string count_of_asked(std::size_t served, std::size_t asked) {
  return fmt::format("{} / {}", served, asked);
}

}  // namespace bench
