// A raw connection to the match server as one of the game accounts, for
// the peers the hosted programs never are: the server takes a peer's role
// from its account (SO_PEERCRED), so a child process running as that
// account, with its groups, connects the socket and hands it back, and the
// test then sends whatever it likes on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>

#include "descriptors.hpp"
#include "hub_messages.hpp"

namespace testing_support {

// A seq-packet socket connected to `socket_path` as `account`, or the
// errno of the failure (-1 when the account is unknown).
std::expected<UniqueFd, int> connect_as(const std::string& account, const std::string& socket_path);

class HubPeer {
 public:
  explicit HubPeer(UniqueFd socket) : socket_(std::move(socket)) {}

  // One packet of these bytes; false when the connection took none.
  bool send_bytes(std::span<const std::uint8_t> bytes);
  bool send(const protocol::Message& message);
  // The next message the server sends within `limit`; nothing when none
  // came, or when the connection ended.
  std::optional<protocol::Message> receive(
      std::chrono::milliseconds limit = std::chrono::seconds(5));
  // Reads (and drops) what comes until the server closes the connection;
  // whether it did within `limit`.
  bool closed_by_server(std::chrono::milliseconds limit = std::chrono::seconds(5));

 private:
  UniqueFd socket_;
};

}  // namespace testing_support
