// rallix-hosted's command line, as the session program runs it:
//   rallix-hosted play   --max-idle-minutes TEXT [--hub SOCKET]
//   rallix-hosted versus --max-idle-minutes TEXT  --hub SOCKET
//   rallix-hosted watch                           --hub SOCKET
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>

#include "idle_limit.hpp"
#include "session_roles.hpp"

namespace hosted {

// The game's mode is the role of the account that runs it, named alike.
using Mode = protocol::Role;

struct Options {
  Mode mode = Mode::Play;
  std::optional<IdleLimit> idle;        // for play and versus
  std::optional<std::string> hub_path;  // optional for play only
};

// The arguments after the program's name; the error says what is wrong.
std::expected<Options, std::string> parse_command_line(std::span<const char* const> arguments);

}  // namespace hosted
