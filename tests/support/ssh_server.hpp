// The hosting server for end-to-end tests: scripts/serve-ssh on the
// loopback address at a free port, with a state directory and accounts of
// its own (the three game accounts and the match server's) that go away
// with it, groups included, and the real ssh clients that play on it, each
// on a pseudo-terminal of its own.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "read_file.hpp"
#include "session_roles.hpp"
#include "spawn.hpp"
#include "ssh_client_options.hpp"
#include "temp_dir.hpp"

namespace testing_support {

struct ServerSettings {
  unsigned max_players = 4;
  unsigned max_per_address = 3;
  std::string max_minutes = "60";
  std::string max_idle_minutes = "10";
  unsigned max_watchers = 3;
  unsigned max_watchers_per_address = 2;
  bool watching = true;
};

// The game accounts' roles, as serve-ssh's session settings name them.
using protocol::Role;
using protocol::role_name;

// The accounts of one server: made by its first start, removed with it.
struct Accounts {
  std::string play;
  std::string versus;
  std::string watch;
  std::string hub;  // the match server's, whose group the game accounts join

  // STEM, STEM-v, STEM-w and STEM-h.
  static Accounts named(const std::string& stem);
  const std::string& of(Role role) const;
};

// The comments serve-ssh gives the accounts it makes.
inline constexpr const char* GAME_ACCOUNT_MARK = "Rallix player (made by serve-ssh)";
inline constexpr const char* HUB_ACCOUNT_MARK = "Rallix match server (made by serve-ssh)";
// Where serve-ssh installs the programs.
inline constexpr const char* INSTALL_DIR = "/usr/local/lib/rallix-ssh";

class SshServer {
 public:
  // Makes the state directory; the accounts are named after `stem`.
  explicit SshServer(const std::string& stem);
  // Stops a server still running and removes the accounts that serve-ssh
  // made, game accounts first so that the match server's group goes with
  // its account, and any group of their names left behind.
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Starts serve-ssh and waits until sshd answers; throws with its log if it
  // ends first or does not answer within `limit`.
  void start(const ServerSettings& settings = {},
             std::chrono::milliseconds limit = std::chrono::minutes(3));
  // Sends SIGTERM and waits for serve-ssh to end: its raw wait status, or
  // nothing when it is still running after `limit`.
  std::optional<int> stop(std::chrono::milliseconds limit = std::chrono::seconds(20));

  int port() const { return port_; }
  const Accounts& accounts() const { return accounts_; }
  // The play account.
  const std::string& account() const { return accounts_.play; }
  const std::string& account(Role role) const { return accounts_.of(role); }
  uid_t account_uid(Role role = Role::Play) const;
  uid_t hub_uid() const;
  std::string state_dir() const { return dir_.path("state"); }
  std::string hub_socket() const { return state_dir() + "/hub/hub.sock"; }
  // serve-ssh's own process while it runs, else -1.
  pid_t pid() const;
  // What serve-ssh and its sshd wrote.
  std::string log() const { return read_file(dir_.path("log")); }

 private:
  TempDir dir_;
  Accounts accounts_;
  int port_ = 0;
  std::optional<Spawned> server_;  // serve-ssh
};

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
int free_port();

// The command line of a real ssh client for `account` on `server`, run by
// env with `environment` (TERM=xterm-256color unless given), with the
// client options above; `arguments` come before the destination and
// `command` after it.
std::vector<std::string> ssh_command_as(const std::string& account, const SshServer& server,
                                        const std::vector<std::string>& arguments = {"-t"},
                                        const std::vector<std::string>& command = {},
                                        const std::vector<std::string>& environment = {});
std::vector<std::string> ssh_command(const SshServer& server,
                                     const std::vector<std::string>& arguments = {"-t"},
                                     const std::vector<std::string>& command = {});

// The live processes named `name` that run as `uid`.
std::vector<pid_t> processes_named(const std::string& name, uid_t uid);
// The process's command line, one entry per argument.
std::vector<std::string> process_command_line(pid_t pid);
// The fields of /proc/PID/status, each as "Name:\tvalue".
std::vector<std::string> process_status(pid_t pid);
// The process's environment, one "NAME=value" per entry.
std::vector<std::string> process_environment(pid_t pid);
// Whether the account with that name exists; the group likewise.
bool account_exists(const std::string& name);
bool group_exists(const std::string& name);

// Polls `find` until it gives a process that `before` does not list; -1
// when none comes within `limit`.
pid_t wait_for_new_process(const std::function<std::vector<pid_t>()>& find,
                           const std::vector<pid_t>& before,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));
// Whether the process ended (a zombie counts as ended) within `limit`.
bool wait_process_gone(pid_t pid, std::chrono::milliseconds limit);

}  // namespace testing_support
