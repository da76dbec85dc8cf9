// A session's connection to the match server: a non-blocking Unix
// seq-packet socket on the session's own Asio reactor, one message a packet.
//
// Nothing here ever blocks. A message goes out at once, or, while the
// socket is full, waits in one slot until the socket takes it; a newer
// message takes the slot over, so a slow server gets the latest state and
// never a backlog. Messages come in as the server's packets, each decoded
// by the protocol's own decoder.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "hub_messages.hpp"

namespace hosted {

namespace detail {
struct LinkState;
}

// Why the link ended: the server closed it (or went away), or sent what a
// server may not send.
enum class LinkEnd : std::uint8_t { Closed, Malformed };

class HubLink {
 public:
  // An Asio operation, not yet started, that ends when a packet may be
  // waiting or the link has closed; it promises nothing, so the waiter looks
  // with receive(). It can be cancelled.
  using ReadableWait = decltype(std::declval<asio::posix::stream_descriptor&>().async_wait(
      asio::posix::descriptor_base::wait_read, asio::experimental::deferred));

  // Connects to the server's socket at `path` without waiting: a server that
  // is not there, or that has more connections queued than it takes, is an
  // error at once.
  static std::expected<HubLink, std::error_code> connect(const asio::any_io_executor& executor,
                                                         const std::string& path);

  HubLink(HubLink&&) noexcept = default;
  HubLink& operator=(HubLink&&) noexcept = default;
  HubLink(const HubLink&) = delete;
  HubLink& operator=(const HubLink&) = delete;
  // Closes the socket.
  ~HubLink();

  // Sends `message` now, or as soon as the socket takes it, in place of
  // anything still waiting to go. A link that has ended drops it.
  void send(const protocol::Message& message);

  // The next message from the server, without waiting: nothing while none
  // is waiting, and the end once the link has ended. Whatever is malformed,
  // or is a message only a session sends, ends the link.
  std::expected<std::optional<protocol::Message>, LinkEnd> receive();

  ReadableWait wait_readable();

 private:
  explicit HubLink(std::shared_ptr<detail::LinkState> state);
  std::shared_ptr<detail::LinkState> state_;
};

}  // namespace hosted
