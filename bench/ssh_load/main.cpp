// The hosted load benchmark's clients and its figures: real ssh clients,
// at nice 19, connect at a steady rate to a server that scripts/bench
// --ssh started, play for a fixed time, and are hung up; then one table of
// figures is printed. The clients play the computer; or, with --versus,
// each other in pairs, pressing keys whose way to the opponent's screen is
// timed; or, with --watchers M, M more clients watch their games. It
// measures; it tests nothing. scripts/bench --ssh N runs it.
//
//   ssh_load --port P --server-pid PID --play-user NAME --versus-user NAME
//            --watch-user NAME --players N [--versus | --watchers M]
//            [--rate PER_SECOND] [--play-seconds S] [--cipher NAME]
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "load.hpp"
#include "load_figures.hpp"
#include "load_options.hpp"
#include "load_rows.hpp"
#include "server_sample.hpp"
#include "ssh_clients.hpp"
#include "support/process_probe.hpp"
#include "table.hpp"
#include "tick_probe.hpp"
#include "versus_play.hpp"
#include "watcher_tour.hpp"

namespace {

using namespace bench;
using namespace std::chrono_literals;
using std::chrono::duration;

// What a server on a 2-core machine should hold with its players elsewhere.
constexpr double P99_BUDGET_MS = 75.0;
constexpr double SERVER_CPU_BUDGET_PERCENT = 0.25;
constexpr double MEMORY_BUDGET_MIB = 6.0;
constexpr double KEY_MEDIAN_BUDGET_MS = 5.0;
constexpr double MATCH_SERVER_BUDGET_PERCENT = 2.0;

// Time for the watchers' last switches to show before play is measured.
constexpr auto SETTLE = 3s;
// Time to find the matches, and to take the watchers to their games.
constexpr auto PAIRING_LIMIT = 30s;
constexpr auto STEERING_LIMIT = 30s;
// Each match's players press a key in turn, each one every second.
constexpr auto KEY_EVERY = 500ms;

void append(std::vector<Row>& rows, const std::vector<Row>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
}

// What the clients and the server had done when play ended.
struct Outcome {
  Window window;
  std::size_t matches = 0;               // found among the versus players
  std::size_t watchers_there = 0;        // on a game of their own share
  std::int64_t memory_before = 0;        // in use before anyone connected, KiB
  std::int64_t memory_with_players = 0;  // before the watchers connected
  std::int64_t memory_during = 0;        // during play, everyone connected
  std::int64_t player_clients_kib = 0;   // the players' ssh clients' Pss
  std::int64_t watcher_clients_kib = 0;
  double own_percent = 0.0;  // this program's CPU, in percent of a core
  std::string load_before;
  VersusPlay::KeyFigures keys;
  std::vector<double> tick_late_ms;  // of a 50 ms tick in this program
  // The server side's processes' Pss at the end of play, KiB: by group
  // ("play", "versus", "watch"), and the match server's ("hub").
  std::map<std::string, std::int64_t> server_pss_kib;
  GroupFrames players;
  GroupFrames watchers;
};

// Connects the players, and finds the matches among them; then the
// watchers, and takes them to their games.
void connect_everyone(const LoadOptions& options, Load& load, VersusPlay* versus,
                      Outcome& outcome) {
  std::cerr << fmt::format("connecting {} players, {:g} a second\n", options.players, options.rate);
  load.connect(options.versus ? options.versus_user : options.play_user, options.players,
               options.versus, false);
  if (versus != nullptr) {
    std::cerr << "finding who plays whom\n";
    outcome.matches = versus->pair_up(Clock::now() + PAIRING_LIMIT);
  }
  outcome.memory_with_players = memory_in_use_kib();
  if (options.watchers > 0) {
    std::cerr << fmt::format("connecting {} watchers\n", options.watchers);
    auto tour = std::make_unique<WatcherTour>(
        load.clients(), next_indices(load.players().size(), options.watchers));
    WatcherTour& steering = *tour;
    load.drive_watchers(std::move(tour));
    load.connect(options.watch_user, options.watchers, true, true);
    outcome.watchers_there = steering.steer(Clock::now() + STEERING_LIMIT);
    load.clients().pump(Clock::now() + SETTLE, load.seen());
  }
}

// Plays for the options' time, and notes what the window saw.
void measure(const LoadOptions& options, Load& load, VersusPlay* versus, Outcome& outcome) {
  std::cerr << fmt::format("playing {:g} s\n", options.play_seconds);
  const auto own_cpu = [] { return testing_support::process_cpu(::getpid()).value_or(0ns); };
  const std::chrono::nanoseconds own_before = own_cpu();
  const Moment from = load.moment();
  TickProbe ticks;
  const Clock::time_point until =
      from.at + duration_cast<Clock::duration>(duration<double>(options.play_seconds));
  if (versus != nullptr) {
    versus->play(until, KEY_EVERY);
  } else {
    load.clients().pump(until, load.seen());
  }
  outcome.tick_late_ms = ticks.stop();
  outcome.window = Window{from, load.moment()};
  outcome.memory_during = memory_in_use_kib();
  outcome.player_clients_kib = pss_kib(load.clients().running(load.players()));
  outcome.watcher_clients_kib = pss_kib(load.clients().running(load.watchers()));
  for (const char* group : {"play", "versus", "watch"}) {
    outcome.server_pss_kib[group] = group_pss_kib(outcome.window.to.server, group);
  }
  outcome.server_pss_kib["hub"] = pss_kib_of(outcome.window.to.server, "server/rallix-hub");
  outcome.own_percent =
      100.0 * duration<double>(own_cpu() - own_before).count() / outcome.window.seconds();
  outcome.players = frames_of(load.clients(), load.players(), outcome.window);
  outcome.watchers = frames_of(load.clients(), load.watchers(), outcome.window);
  if (versus != nullptr) {
    outcome.keys = versus->keys();
  }
}

Outcome play(const LoadOptions& options) {
  Load load(options);
  Outcome outcome;
  outcome.memory_before = memory_in_use_kib();
  outcome.load_before = load_average();
  VersusPlay* versus = nullptr;
  if (options.versus) {
    // It reads the players' every frame, from their first.
    auto driver = std::make_unique<VersusPlay>(load.clients(), next_indices(0, options.players));
    versus = driver.get();
    load.drive_versus(std::move(driver));
  }
  connect_everyone(options, load, versus, outcome);
  measure(options, load, versus, outcome);
  load.clients().stop();
  return outcome;
}

double mib(std::int64_t kib) {
  return static_cast<double>(kib) / 1024.0;
}

std::vector<Row> watcher_rows(const LoadOptions& options, const Outcome& outcome,
                              const Costs& player, const Memory& player_memory) {
  const Window& window = outcome.window;
  const auto watched = static_cast<double>(outcome.watchers.served.size());
  const std::int64_t hub_kib = outcome.server_pss_kib.at("hub");
  // The match server serves the watchers: the players' games only send it
  // their states while someone watches them.
  const Costs costs = costs_of(window, "watch", "watchers", watched, false, true);
  const Memory memory{
      .rise_mib = static_cast<double>(outcome.memory_during - outcome.memory_with_players) /
                  1024.0 / watched,
      .clients_mib = mib(outcome.watcher_clients_kib) / watched,
      .pss_mib = (mib(outcome.server_pss_kib.at("watch")) + mib(hub_kib)) / watched,
  };
  std::vector<Row> rows{
      {"With the watchers", {}},
      {"watchers served / asked for",
       {plain(count_of_asked(outcome.watchers.served.size(),
                             static_cast<std::size_t>(options.watchers)))}},
      {"watchers on a game of their own share",
       {plain(count_of_asked(outcome.watchers_there, static_cast<std::size_t>(options.watchers)))}},
  };
  append(rows, frame_rows("watcher", outcome.watchers, std::nullopt));
  append(rows, cpu_rows("watcher", costs, true, player.all(), "a player's"));
  append(rows, memory_rows("watcher", memory, std::nullopt, player_memory.pss_mib, "a player's"));
  rows.push_back(
      {"match server: CPU in all, % of one core",
       {at_most(window.cpu_percent("server/rallix-hub"), MATCH_SERVER_BUDGET_PERCENT, "{:.2f}")}});
  const double wakeups = static_cast<double>(window.hub_wakeups());
  const double hub_seconds = window.cpu_percent("server/rallix-hub") / 100.0 * window.seconds();
  rows.push_back({"match server: wake-ups a second / CPU per wake-up, us",
                  {plain(wakeups > 0 ? fmt::format("{:.0f} / {:.1f}", wakeups / window.seconds(),
                                                   hub_seconds / wakeups * 1e6)
                                     : "0 / -")}});
  rows.push_back({"match server: memory (Pss), MiB", {plain(fmt::format("{:.2f}", mib(hub_kib)))}});
  return rows;
}

int run(const LoadOptions& options) {
  const Outcome outcome = play(options);
  if (outcome.players.served.empty()) {
    throw std::runtime_error("no player got a frame: is the server up?");
  }
  const Window& window = outcome.window;
  const bool watching = options.watchers > 0;
  const std::string group = options.versus ? "versus" : "play";
  const auto served = static_cast<double>(outcome.players.served.size());
  // The match server runs the matches, or serves the watchers (counted
  // with them); with neither, it only lists the games for watchers to come.
  const Costs costs = costs_of(window, group, "players", served, true, !watching);
  const std::int64_t hub_kib = watching ? 0 : outcome.server_pss_kib.at("hub");
  const std::int64_t rise_kib =
      (watching ? outcome.memory_with_players : outcome.memory_during) - outcome.memory_before;
  const Memory memory{
      .rise_mib = static_cast<double>(rise_kib) / 1024.0 / served,
      .clients_mib = mib(outcome.player_clients_kib) / served,
      .pss_mib = (mib(outcome.server_pss_kib.at(group)) + mib(hub_kib)) / served,
  };

  std::vector<Row> rows{
      {"players served / asked for",
       {plain(count_of_asked(outcome.players.served.size(),
                             static_cast<std::size_t>(options.players)))}},
      {"connections refused or never drawn",
       {plain(fmt::format("{}", outcome.players.never_drawn))}},
  };
  append(rows, frame_rows("player", outcome.players, P99_BUDGET_MS));
  append(rows, cpu_rows("player", costs, !watching, SERVER_CPU_BUDGET_PERCENT));
  append(rows, memory_rows("player", memory, MEMORY_BUDGET_MIB, std::nullopt));
  const double connections = served + static_cast<double>(outcome.watchers.served.size());
  rows.push_back({fmt::format("bytes/s per {}, TCP payload from the server",
                              watching ? "connection, players and watchers" : "player"),
                  {plain(fmt::format("{:.0f}", static_cast<double>(window.bytes_sent()) /
                                                   window.seconds() / connections))}});
  if (options.versus) {
    rows.push_back({"With the players in matches against each other", {}});
    append(rows, key_rows(outcome.keys, outcome.matches,
                          static_cast<std::size_t>(options.players / 2), KEY_MEDIAN_BUDGET_MS));
  }
  if (watching && !outcome.watchers.served.empty()) {
    append(rows, watcher_rows(options, outcome, costs, memory));
  }
  const Summary late = summarize(outcome.tick_late_ms);
  append(rows,
         {
             {"The run", {}},
             {"a 50 ms tick in the load program: lateness median / p99 / worst ms",
              {plain(fmt::format("{:.2f} / {:.2f} / {:.2f}", late.median, late.p99, late.worst))}},
             {"the load program's own CPU, % of a core (at nice 0)",
              {plain(fmt::format("{:.2f}", outcome.own_percent))}},
             {"play time measured, s", {plain(fmt::format("{:.1f}", window.seconds()))}},
             {"load average: before / start / end of play",
              {plain(fmt::format("{} / {} / {}", outcome.load_before, window.from.load,
                                 window.to.load))}},
         });
  const std::string column =
      options.versus ? fmt::format("{} players, {} matches", options.players, options.players / 2)
      : watching     ? fmt::format("{} players, {} watchers", options.players, options.watchers)
                     : fmt::format("{} players", options.players);
  print_table(std::cout, {column}, rows);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(parse_load_options(argc, argv));
  } catch (const std::exception& error) {
    std::cerr << "ssh_load: " << error.what() << '\n';
    return 1;
  }
}
