// One packet in or out of a non-blocking seq-packet socket, never waiting:
// the match server and the sessions read and send the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hub_messages.hpp"

namespace protocol {

enum class ReadStatus : std::uint8_t {
  Packet,      // `size` bytes, at most MAX_PACKET
  WouldBlock,  // nothing to read now
  Closed,      // the peer closed (or reset), or sent an empty packet: these read the same
  Oversized,   // a packet longer than MAX_PACKET (its tail is dropped)
  Failed,
};

struct ReadResult {
  ReadStatus status;
  std::size_t size = 0;
};

ReadResult read_packet(int fd, std::span<std::uint8_t, MAX_PACKET> buffer);

enum class SendStatus : std::uint8_t { Sent, WouldBlock, Closed, Failed };

SendStatus send_packet(int fd, std::span<const std::uint8_t> packet);

}  // namespace protocol
