// The rows of the load benchmark's table: what a player or a watcher
// costs the server side, their frames, and the keys of matches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "load_figures.hpp"
#include "table.hpp"
#include "versus_play.hpp"

namespace bench {

// What the server side spends on one connection of a group, and its
// client, in percent of a core.
struct Costs {
  double game = 0.0;  // the hosted program: a game, a match's screen or a watcher's
  double sshd = 0.0;
  double session = 0.0;
  double match_server = 0.0;  // its share, where it is counted with the group
  double client = 0.0;
  double all() const { return game + sshd + session + match_server; }
};

// The costs of one connection of `group` ("play", "versus", "watch") among
// `served`, with their clients of `clients` ("players", "watchers"); with
// `listener`, the listening sshd's share too, and with `match_server` the
// match server's.
Costs costs_of(const Window& window, const std::string& group, const std::string& clients,
               double served, bool listener, bool match_server);

struct Memory {
  double rise_mib = 0.0;     // of the memory in use, per connection
  double clients_mib = 0.0;  // of which the ssh clients' own
  double pss_mib = 0.0;      // the server side's processes, per connection
  double server_side() const { return rise_mib - clients_mib; }
};

// The proportional memory of the server side's processes of `group`, in KiB.
std::int64_t group_pss_kib(const CpuSample& sample, const std::string& group);

// Each of these is for `who`, "player" or "watcher".
std::vector<Row> frame_rows(const std::string& who, const GroupFrames& frames,
                            std::optional<double> p99_budget);
// The server side's row is held to `all_budget`, named by `budget_name`
// if set.
std::vector<Row> cpu_rows(const std::string& who, const Costs& costs, bool match_server_row,
                          std::optional<double> all_budget, const std::string& budget_name = {});
std::vector<Row> memory_rows(const std::string& who, const Memory& memory,
                             std::optional<double> budget, std::optional<double> pss_budget,
                             const std::string& pss_budget_name = {});
std::vector<Row> key_rows(const VersusPlay::KeyFigures& keys, std::size_t matches,
                          std::size_t asked, double median_budget);

std::string count_of_asked(std::size_t served, std::size_t asked);

}  // namespace bench
