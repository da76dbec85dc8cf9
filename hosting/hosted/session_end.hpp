// How a hosted session ended, for the process to say and to exit with.
#pragma once

#include <cstdint>
#include <expected>

#include "report/report.hpp"

namespace hosted {

enum class Ending : std::uint8_t {
  Left,               // the player quit: status 0
  Idle,               // the idle limit ended the player
  ServerStopped,      // the match server went away mid-session
  ServerUnavailable,  // no match server to join, before the terminal was touched
  ServerUpdating,     // a match server of another version, likewise
};

using SessionResult = std::expected<Ending, report::Report>;

}  // namespace hosted
