/*
 * Keeps a connected seq-packet socket and its send slot in a LinkState, shared between the HubLink
 * and any pending write wait so the wait's handler still has it. send puts the newest encoded
 * message in the slot and flushes it unless a wait for room is already pending. flush either sends
 * it, arms one write wait through send_when_room, or marks the link ended. receive reads one
 * packet without blocking and ends the link on a close, an oversized packet, a packet that does
 * not decode, or a message a session would send. Once set, ended stays, so later sends are dropped
 * and receives give the same end.
 */
#include "hub_link.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "hub_codec.hpp"
#include "packet_io.hpp"

namespace hosted {

namespace detail {

struct LinkState {
  explicit LinkState(asio::posix::stream_descriptor connected) : socket(std::move(connected)) {}

  asio::posix::stream_descriptor socket;
  // The one message waiting for room in the socket, if any.
  std::optional<protocol::Packet> unsent;
  // Set while a write wait is pending, so at most one is armed at a time.
  bool waiting_for_room = false;
  std::optional<LinkEnd> ended;
};

}  // namespace detail

namespace {

std::error_code last_error() {
  return {errno, std::system_category()};
}

// Waits for room in the socket and sends the message in the slot then,
// unless a newer one has taken its place meanwhile (that one goes instead).
void send_when_room(const std::shared_ptr<detail::LinkState>& state);

void flush(const std::shared_ptr<detail::LinkState>& state) {
  // An ended link or an empty slot has nothing to send.
  if (state->ended || !state->unsent) {
    return;
  }
  switch (protocol::send_packet(state->socket.native_handle(), state->unsent->view())) {
    case protocol::SendStatus::Sent:
      state->unsent.reset();
      return;
    // The message stays in the slot, so a send before the wait ends replaces it instead of
    // queueing behind it.
    case protocol::SendStatus::WouldBlock:
      send_when_room(state);
      return;
    case protocol::SendStatus::Closed:
    case protocol::SendStatus::Failed:
      // A failed send ends the link for good; the slot is emptied so nothing is sent later.
      state->unsent.reset();
      state->ended = LinkEnd::Closed;
      return;
  }
}

void send_when_room(const std::shared_ptr<detail::LinkState>& state) {
  if (state->waiting_for_room) {
    return;
  }
  state->waiting_for_room = true;
  state->socket.async_wait(asio::posix::descriptor_base::wait_write,
                           [state](const std::error_code& error) {
                             // Cleared before flush so that flush can arm a new wait if the socket
                             // is still full; a wait ended by an error, such as the close in the
                             // destructor, sends nothing.
                             state->waiting_for_room = false;
                             if (!error) {
                               flush(state);
                             }
                           });
}

}  // namespace

std::expected<HubLink, std::error_code> HubLink::connect(const asio::any_io_executor& executor,
                                                         const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero inside sun_path, hence >= and not >.
  if (path.size() >= sizeof address.sun_path) {
    return std::unexpected(std::make_error_code(std::errc::filename_too_long));
  }
  // Copies the path together with its terminating zero.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return std::unexpected(last_error());
  }
  // On a Unix socket a connect that cannot be taken at once fails with
  // EAGAIN rather than going on in the background.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::error_code error = last_error();
    ::close(fd);
    return std::unexpected(error);
  }
  return HubLink(std::make_shared<detail::LinkState>(asio::posix::stream_descriptor(executor, fd)));
}

HubLink::HubLink(std::shared_ptr<detail::LinkState> state) : state_(std::move(state)) {}

HubLink::~HubLink() {
  if (state_) {
    std::error_code ignored;
    state_->socket.close(ignored);  // a wait for room ends, cancelled
  }
}

void HubLink::send(const protocol::Message& message) {
  if (state_->ended) {
    return;
  }
  state_->unsent = protocol::encode(message);
  // While a wait is pending the new message only replaces the slot and goes out when the wait
  // ends.
  if (!state_->waiting_for_room) {
    flush(state_);
  }
}

std::expected<std::optional<protocol::Message>, LinkEnd> HubLink::receive() {
  if (state_->ended) {
    return std::unexpected(*state_->ended);
  }
  // The buffer holds MAX_PACKET bytes, the size bound of any packet the decoder accepts.
  std::array<std::uint8_t, protocol::MAX_PACKET> bytes{};
  const protocol::ReadResult read = protocol::read_packet(state_->socket.native_handle(), bytes);
  switch (read.status) {
    case protocol::ReadStatus::WouldBlock:
      return std::nullopt;
    case protocol::ReadStatus::Closed:
    case protocol::ReadStatus::Failed:
      // The server never sends an empty packet: it reads as the server's end.
      state_->ended = LinkEnd::Closed;
      return std::unexpected(*state_->ended);
    case protocol::ReadStatus::Oversized:
      state_->ended = LinkEnd::Malformed;
      return std::unexpected(*state_->ended);
    case protocol::ReadStatus::Packet:
      break;
  }
  const protocol::Decoded decoded =
      protocol::decode(std::span<const std::uint8_t>(bytes.data(), read.size));
  const auto* message = std::get_if<protocol::Message>(&decoded);
  // A message from the session's own set means the peer broke the protocol, which ends the link as
  // malformed.
  if (message == nullptr || protocol::sent_by_session(*message)) {
    state_->ended = LinkEnd::Malformed;
    return std::unexpected(*state_->ended);
  }
  return *message;
}

HubLink::ReadableWait HubLink::wait_readable() {
  return state_->socket.async_wait(asio::posix::descriptor_base::wait_read,
                                   asio::experimental::deferred);
}

}  // namespace hosted
