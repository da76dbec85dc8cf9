// Packets to messages and back. The decoder is a pure function of one
// packet's bytes that checks every value; the encoder writes what it
// accepts, so encode(decode(packet)) gives the packet back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "hub_messages.hpp"

namespace protocol {

enum class DecodeError : std::uint8_t {
  Empty,        // a packet of no bytes
  UnknownType,  // a first byte that names no message
  WrongSize,    // truncated or overlong for its type
  OutOfRange,   // a value no message may hold
};

using Decoded = std::variant<Message, DecodeError>;

Decoded decode(std::span<const std::uint8_t> packet);

// An encoded message, held in place: the server keeps one of these per
// connection as its unsent state.
struct Packet {
  std::array<std::uint8_t, MAX_PACKET> bytes{};
  std::size_t size = 0;

  std::span<const std::uint8_t> view() const { return {bytes.data(), size}; }
};

Packet encode(const Message& message);

// Which side may send a message: sessions send Hello, Key, Publish and
// Switch, the server the rest.
bool sent_by_session(const Message& message);

const char* describe(DecodeError error);

}  // namespace protocol
