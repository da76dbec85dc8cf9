// What every program of SSH tests shares: account names of its own, one
// server that its rows share, started before the first row and removed
// with its accounts after the last, and rows that start only once the
// sessions of the row before have ended.
#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <memory>
#include <string>

#include "ssh_player.hpp"
#include "ssh_server.hpp"

namespace testing_support {

// Names no other test process uses: serve-ssh makes the accounts STEM,
// STEM-v, STEM-w and STEM-h for the stem "rallix{use}-{pid}".
std::string account_name(const char* use);

// Whether any game account of the server runs a session or a hosted game.
bool anything_runs(const SshServer& host);

// The server the rows of a test program share; registered with
// testing::AddGlobalTestEnvironment before the rows run.
class SharedServer : public testing::Environment {
 public:
  SharedServer(const char* use, ServerSettings settings)
      : use_(use), settings_(std::move(settings)) {}
  void SetUp() override;
  void TearDown() override;

  static SshServer& get();

 private:
  const char* use_;
  ServerSettings settings_;
};

// A row on the shared server: it starts when the sessions of the one
// before it have ended.
class OnSharedServer : public testing::Test {
 protected:
  void SetUp() override;
};

inline constexpr TerminalSize USUAL_SIZE{80, 24};

// A client of the role's account on the host (the shared server unless
// given), on a terminal of `size`.
std::unique_ptr<SshPlayer> client_of(Role role, TerminalSize size = USUAL_SIZE);
std::unique_ptr<SshPlayer> client_of(Role role, TerminalSize size, const SshServer& host);

// The client quits with q and status 0, its terminal given back.
void expect_quits(SshPlayer& player);
// The client ended with status 1, and printed `line` once it had given the
// terminal back.
void expect_ended_with(SshPlayer& player, const std::string& line);

// "l - r" of a title row "┌Rallix | l - r...", or "" for another row.
std::string score_in(const std::string& title);

// The host's match server when exactly one runs, else -1.
pid_t the_match_server(const SshServer& host);
// Waits for a match server other than `old` to take connections.
bool match_server_back(pid_t old, const SshServer& host);

}  // namespace testing_support
