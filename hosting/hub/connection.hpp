// All that the server holds for one session's connection, and the bounds on
// what it may cost: its socket, its role, whether it said Hello and by when
// it must, its message rate, and one slot for its newest unsent state.
#pragma once

#include <unistd.h>
#include <asio/io_context.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <optional>
#include <string>
#include <utility>

#include "hub_codec.hpp"
#include "rate_window.hpp"
#include "roles.hpp"

namespace hub {

struct Connection {
  // Takes ownership of `fd`.
  Connection(asio::io_context& io, int fd, Role peer_role, std::string peer_label)
      : socket(io, fd), hello_deadline(io), role(peer_role), label(std::move(peer_label)) {}
  ~Connection() {
    if (parked >= 0) {
      ::close(parked);
    }
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  int fd() { return socket.is_open() ? socket.native_handle() : parked; }

  // Takes the socket out of the reactor, which wakes for every packet of a
  // socket it knows, waited for or not; its pending waits end. A parked
  // connection is read, and written when it was full, on the tick.
  void park() {
    parked = socket.release();
    waiting_to_read = false;
  }
  void unpark() { socket.assign(std::exchange(parked, -1)); }
  bool is_parked() const { return parked >= 0; }

  asio::posix::stream_descriptor socket;
  int parked = -1;
  asio::steady_timer hello_deadline;
  const Role role;
  const std::string label;  // names the session in the log
  bool greeted = false;
  // A wait for its next packet is pending.
  bool waiting_to_read = false;
  RateWindow rate;
  // The newest state the socket had no room for: a later one replaces it,
  // so a session that reads slowly gets the latest state, never a backlog.
  std::optional<protocol::Packet> unsent;
  // A send failed: the connection is being ended and takes nothing more.
  bool failed = false;
};

}  // namespace hub
