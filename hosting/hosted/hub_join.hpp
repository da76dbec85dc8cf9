// Joining the match server before a versus or watch session takes the
// terminal: connect, say Hello, and wait a short while for the Welcome.
#pragma once

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "hub_link.hpp"

namespace hosted {

// How long a server that took the connection has to welcome the session.
inline constexpr std::chrono::seconds WELCOME_WAIT{5};

enum class JoinRefusal : std::uint8_t {
  Unavailable,  // no server, a server that said nothing in time, or closed at once
  Updating,     // a server that speaks another version of the protocol
};

// The link to a server that welcomed this session, with what it said;
// anything it sent after its Welcome stays queued on the link.
asio::awaitable<std::expected<HubLink, JoinRefusal>> join_hub(std::string path);

}  // namespace hosted
