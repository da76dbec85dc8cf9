// What the server is told on its command line, beside the socket's path.
#pragma once

#include <chrono>
#include <cstddef>

#include "roles.hpp"
#include "tick_schedule.hpp"

namespace hub {

struct ServerOptions {
  RoleUids roles;
  // Connections over this are closed as soon as they are accepted.
  std::size_t max_connections = 1000;
  // How long a new connection has to say Hello.
  std::chrono::milliseconds hello_deadline{5000};
  // The matches' tick: the game's, except where a test plays faster.
  std::chrono::milliseconds tick_period = TICK_PERIOD;
};

}  // namespace hub
