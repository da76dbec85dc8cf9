#include "packet_io.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace protocol {

ReadResult read_packet(int fd, std::span<std::uint8_t, MAX_PACKET> buffer) {
  for (;;) {
    // MSG_TRUNC makes recv return the packet's whole length, so a packet
    // longer than the buffer shows as such instead of as a cut one.
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC);
    if (n > static_cast<ssize_t>(buffer.size())) {
      return {ReadStatus::Oversized};
    }
    if (n > 0) {
      return {ReadStatus::Packet, static_cast<std::size_t>(n)};
    }
    if (n == 0) {
      return {ReadStatus::Closed};
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return {ReadStatus::WouldBlock};
    }
    // A peer that closes with packets of ours unread resets the connection.
    return {errno == ECONNRESET ? ReadStatus::Closed : ReadStatus::Failed};
  }
}

SendStatus send_packet(int fd, std::span<const std::uint8_t> packet) {
  for (;;) {
    // A seq-packet socket sends a packet whole or not at all.
    const ssize_t n = ::send(fd, packet.data(), packet.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      return SendStatus::Sent;
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      return SendStatus::WouldBlock;
    }
    return errno == EPIPE || errno == ECONNRESET ? SendStatus::Closed : SendStatus::Failed;
  }
}

}  // namespace protocol
