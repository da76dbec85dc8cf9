// How the server's game logic reaches the sessions: it names a peer and a
// message, and the connection layer sends it, or keeps it as that peer's
// newest unsent state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hub_messages.hpp"

namespace hub {

using PeerId = std::uint64_t;
using GameId = std::uint32_t;

class Outbox {
 public:
  virtual ~Outbox() = default;
  virtual void send(PeerId peer, const protocol::Message& message) = 0;
  // A play session whose game someone watches publishes a state every
  // tick: the connection layer then reads it once a tick rather than wake
  // for every packet, and wakes for it again once nobody watches.
  virtual void publishing(PeerId peer, bool every_tick) = 0;
};

// Where the one line per match goes (standard error, in the server).
using MatchLog = std::function<void(const std::string& line)>;

}  // namespace hub
