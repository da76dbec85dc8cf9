/*
 * Helpers that the SSH test programs share. One server lives in a file-level pointer:
 * SharedServer::SetUp makes it with an account stem of its own and starts it, TearDown destroys
 * it, and rows reach it through SharedServer::get. OnSharedServer rows first poll until no role of
 * that server has a hosted game or session left. The remaining helpers build clients for a role's
 * account, judge how a client ended from its captured output, read a score from a title row, and
 * wait for a match server to be replaced.
 */
#include "ssh_suite.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "hub_peer.hpp"
#include "wait_until.hpp"

namespace testing_support {
namespace {

// Set in SharedServer::SetUp and reset in TearDown; get dereferences it, so it may only be called
// between the two.
std::unique_ptr<SshServer> shared;

}  // namespace

std::string account_name(const char* use) {
  // The process id keeps concurrent test programs apart: use "ssh" in process 4242 gives
  // "rallixssh-4242".
  return std::string("rallix") + use + "-" + std::to_string(::getpid());
}

bool anything_runs(const SshServer& host) {
  return std::ranges::any_of(
      std::initializer_list<Role>{Role::Play, Role::Versus, Role::Watch}, [&](Role role) {
        // Any hosted game or session under any of the three roles counts as running.
        return !hosted_games(host, role).empty() || !hosted_sessions(host, role).empty();
      });
}

void SharedServer::SetUp() {
  shared = std::make_unique<SshServer>(account_name(use_));
  shared->start(settings_);
}

void SharedServer::TearDown() {
  shared.reset();
}

SshServer& SharedServer::get() {
  return *shared;
}

void OnSharedServer::SetUp() {
  ASSERT_TRUE(wait_until([] { return !anything_runs(SharedServer::get()); },
                         std::chrono::seconds(10), std::chrono::milliseconds(50)))
      << "a session of an earlier test still runs";
}

std::unique_ptr<SshPlayer> client_of(Role role, TerminalSize size) {
  return client_of(role, size, SharedServer::get());
}

std::unique_ptr<SshPlayer> client_of(Role role, TerminalSize size, const SshServer& host) {
  return std::make_unique<SshPlayer>(ssh_command_as(host.account(role), host), size, host, role);
}

void expect_quits(SshPlayer& player) {
  EXPECT_EQ(player.quits(), 0) << player.output();
  EXPECT_EQ(last_console_state(player.output()).alternate_screen, false) << "terminal given back";
  EXPECT_EQ(last_console_state(player.output()).cursor_visible, true);
}

void expect_ended_with(SshPlayer& player, const std::string& line) {
  EXPECT_EQ(player.exit_status(), 1);
  const std::string_view output = player.output();
  // rfind takes the last switch back from the alternate screen, so `line` is searched for only in
  // what was written after it.
  const std::size_t given_back = output.rfind("\x1b[?1049l");
  ASSERT_NE(given_back, std::string_view::npos) << output;
  EXPECT_NE(output.find(line, given_back), std::string_view::npos)
      << "the line after the terminal is given back:\n"
      << output.substr(given_back);
  EXPECT_EQ(last_console_state(output).cursor_visible, true);
}

std::string score_in(const std::string& title) {
  int left = -1;
  int right = -1;
  // Both numbers must be read: "┌Rallix | 3 - 1..." gives "3 - 1", and any other row gives "".
  if (std::sscanf(title.c_str(), "┌Rallix | %d - %d", &left, &right) != 2) {
    return "";
  }
  return std::to_string(left) + " - " + std::to_string(right);
}

pid_t the_match_server(const SshServer& host) {
  const std::vector<pid_t> running = match_servers(host);
  return running.size() == 1 ? running.front() : -1;
}

bool match_server_back(pid_t old, const SshServer& host) {
  return wait_until(
      [&] {
        // the_match_server is -1 unless exactly one runs, so the wait ends only once a single new
        // one exists and also accepts a watcher's connection.
        const pid_t now = the_match_server(host);
        return now > 0 && now != old &&
               connect_as(host.account(Role::Watch), host.hub_socket()).has_value();
      },
      std::chrono::seconds(10), std::chrono::milliseconds(50));
}

}  // namespace testing_support
