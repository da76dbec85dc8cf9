// rallix-hub's command line:
//   rallix-hub --socket PATH [--play-uid N] [--versus-uid N] [--watch-uid N]
//              [--max-connections N]
// Each role's account is given by its numeric uid (serve-ssh knows them),
// so the server looks no name up; a role left out has no sessions.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "server_options.hpp"

namespace hub {

struct CommandLine {
  std::string socket_path;
  ServerOptions server;
  bool help = false;
};

inline constexpr std::string_view USAGE =
    "Usage: rallix-hub --socket PATH [--play-uid N] [--versus-uid N] [--watch-uid N]\n"
    "                  [--max-connections N]\n"
    "Runs Rallix's matches and relays its games to watchers, for the sessions that\n"
    "connect at PATH from the accounts given by uid. Stops on SIGTERM or SIGINT.\n";

// The arguments after the program's name. The error says what is wrong.
std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args);

}  // namespace hub
