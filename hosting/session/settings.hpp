// What a hosted session runs under: the caps, the limits, the match server
// and each game account's role. serve-ssh writes them into the game
// accounts' home, which only root may change, so that a player (or a local
// user who reaches an account through su) cannot loosen them.
#pragma once

#include <chrono>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "session_roles.hpp"

namespace session {

// What a game account's sessions are: a game against the computer, one
// half of a match between two people, or a watcher of the games.
using protocol::Role;

struct Settings {
  unsigned max_players = 0;  // play and versus sessions together
  unsigned max_per_address = 0;
  std::chrono::seconds max_play_time{0};  // of every session, watchers included
  std::string max_idle_minutes;           // as the host typed it: passed on, never rounded
  unsigned max_watchers = 0;
  unsigned max_watchers_per_address = 0;
  std::string hub_socket;                          // the match server's socket
  bool watching = false;                           // whether games may be watched at all
  std::map<std::string, Role, std::less<>> roles;  // by account name
};

// Reads lines of "name value", each name once but `role`, which comes once
// per account as "role ACCOUNT play|versus|watch":
//   max-players, max-per-address, max-seconds, max-watchers,
//   max-watchers-per-address   a positive whole number
//   max-idle-minutes           digits with at most one '.', above zero and at
//                              most what the hosted game takes (1000000)
//   hub-socket                 an absolute path that fits a Unix socket address
//   watching                   on or off
// Blank lines and lines that start with '#' are skipped. Anything unknown,
// malformed, repeated or missing is refused; the error names the line.
std::expected<Settings, std::string> parse_settings(std::string_view text);

// Reads the settings file at `path`, which must be a regular file owned by
// root and writable by no one else.
std::expected<Settings, std::string> read_settings(const std::string& path);

// The role the settings give `account`, if any.
std::optional<Role> role_of(const Settings& settings, std::string_view account);

}  // namespace session
