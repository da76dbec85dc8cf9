/*
 * Starts ssh clients against a server on the loopback address and samples what the load costs.
 * Load resolves the play, versus and watch accounts to uids once, at construction. connect starts
 * clients spread at options.rate per second, pumping the running clients between starts with the
 * frame callback of versus_ or tour_, then lets them settle. moment reads server and client
 * processor time, bytes sent on the port and the load average together.
 */
#include "load.hpp"

#include <pwd.h>

#include <chrono>
#include <stdexcept>

#include "support/ssh_client_options.hpp"

namespace bench {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;

// Time for the last ones to log in and draw their first frames.
constexpr auto SETTLE = 3s;

std::vector<std::string> ssh_command(const LoadOptions& options, const std::string& user) {
  // The clients yield to the server side, as if they ran elsewhere.
  std::vector<std::string> argv{"nice", "-n", "19", "ssh", "-tt"};
  const std::vector<std::string> client_options = testing_support::ssh_client_options(20);
  argv.insert(argv.end(), client_options.begin(), client_options.end());
  // An empty cipher leaves the choice to ssh.
  if (!options.cipher.empty()) {
    argv.insert(argv.end(), {"-c", options.cipher});
  }
  argv.insert(argv.end(), {"-p", std::to_string(options.port), user + "@127.0.0.1"});
  return argv;
}

uid_t uid_of(const std::string& account) {
  const passwd* entry = ::getpwnam(account.c_str());
  if (entry == nullptr) {
    throw std::runtime_error("no account " + account + ": is the server up?");
  }
  return entry->pw_uid;
}

ServerRoles roles_of(const LoadOptions& options) {
  return {{{uid_of(options.play_user), "play"},
           {uid_of(options.versus_user), "versus"},
           {uid_of(options.watch_user), "watch"}}};
}

}  // namespace

Load::Load(const LoadOptions& options) : options_(options), roles_(roles_of(options)) {}

SshClients::FrameSeen Load::seen() const {
  // versus_ is asked first; with neither set the callback is empty.
  if (versus_) {
    return versus_->frame_seen();
  }
  return tour_ ? tour_->frame_seen() : SshClients::FrameSeen{};
}

void Load::connect(const std::string& account, int count, bool screen, bool watchers) {
  const std::vector<std::string> argv = ssh_command(options_, account);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    // Client i starts i / rate seconds after the first, for example 2 s for client 10 at rate 5;
    // the clients already running are pumped until then.
    clients_.pump(start + duration_cast<Clock::duration>(duration<double>(i / options_.rate)),
                  seen());
    (watchers ? watchers_ : players_).push_back(clients_.start(argv, screen));
  }
  // After the last start, SETTLE counts from now rather than from start.
  clients_.pump(Clock::now() + SETTLE, seen());
}

Moment Load::moment() const {
  Moment moment{.at = Clock::now(),
                .server = sample_server_cpu(options_.server, roles_),
                .clients = sample_cpu(clients_.running(players_), "client/players"),
                .sent = tcp_bytes_sent(options_.port),
                .load = load_average(),
                .hub_sleeps = {}};
  // The watchers' figures are merged into the players' by_kind under their own label.
  moment.clients.by_kind.merge(sample_cpu(clients_.running(watchers_), "client/watchers").by_kind);
  // Taken from the server sample just read, so both belong to the same moment.
  moment.hub_sleeps = voluntary_switches(moment.server, "server/rallix-hub");
  return moment;
}

std::vector<std::size_t> next_indices(std::size_t first, int count) {
  // count consecutive indices from first; none when count is zero or less.
  std::vector<std::size_t> indices;
  for (int i = 0; i < count; ++i) {
    indices.push_back(first + static_cast<std::size_t>(i));
  }
  return indices;
}

}  // namespace bench
