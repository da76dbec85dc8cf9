// rallix-hosted's command line, as the session program runs it:
//   rallix-hosted play   --max-idle-minutes TEXT [--hub SOCKET]
//   rallix-hosted versus --max-idle-minutes TEXT  --hub SOCKET
//   rallix-hosted watch                           --hub SOCKET
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "idle_limit.hpp"

namespace hosted {

enum class Mode : std::uint8_t { Play, Versus, Watch };

struct Options {
  Mode mode = Mode::Play;
  std::optional<IdleLimit> idle;        // for play and versus
  std::optional<std::string> hub_path;  // optional for play only
};

// The arguments after the program's name; the error says what is wrong.
std::expected<Options, std::string> parse_command_line(std::span<const char* const> arguments);

}  // namespace hosted
