#include "server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <asio/post.hpp>
#include <cerrno>
#include <utility>
#include <variant>
#include <vector>

#include "listen_socket.hpp"
#include "packet_io.hpp"

namespace hub {

namespace {

// How many packets or connections one turn takes from one socket before
// the others get theirs.
constexpr int PACKETS_PER_TURN = 32;
constexpr int ACCEPTS_PER_TURN = 32;

// Out of descriptors or memory, connections wait in the listen queue; the
// server looks again after this instead of spinning on a ready socket.
constexpr std::chrono::milliseconds ACCEPT_PAUSE{100};

using asio::posix::descriptor_base;

}  // namespace

Server::Server(asio::io_context& io, ServerOptions options, MatchLog log)
    : io_(io), options_(options), hub_(*this, std::move(log)), accept_pause_(io), tick_timer_(io) {}

Server::~Server() {
  stop();
}

std::expected<void, std::string> Server::listen(const std::string& path) {
  const auto fd = listen_at(path);
  if (!fd) {
    return std::unexpected(fd.error());
  }
  listener_.emplace(io_, *fd);
  path_ = path;
  wait_for_connections();
  return {};
}

void Server::stop() {
  if (stopped_) {
    return;
  }
  stopped_ = true;
  hub_.stop();
  connections_.clear();
  if (listener_) {
    listener_.reset();
    ::unlink(path_.c_str());
  }
  accept_pause_.cancel();
  tick_timer_.cancel();
}

void Server::wait_for_connections() {
  listener_->async_wait(descriptor_base::wait_read, [this](std::error_code error) {
    if (!error) {
      accept_some();
    }
  });
}

void Server::accept_some() {
  for (int taken = 0; taken < ACCEPTS_PER_TURN; ++taken) {
    const int fd =
        ::accept4(listener_->native_handle(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      accept_one(fd);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      break;
    } else if (errno != EINTR && errno != ECONNABORTED) {
      accept_pause_.expires_after(ACCEPT_PAUSE);
      accept_pause_.async_wait([this](std::error_code error) {
        if (!error) {
          accept_some();
        }
      });
      return;
    }
  }
  wait_for_connections();
}

void Server::accept_one(int fd) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
    ::close(fd);
    return;
  }
  const std::optional<Role> role = role_of(options_.roles, peer.uid);
  if (!role) {
    ::close(fd);
    return;
  }
  adopt(fd, *role, "pid " + std::to_string(peer.pid));
}

void Server::adopt(int fd, Role role, std::string label) {
  if (stopped_ || connections_.size() >= options_.max_connections) {
    ::close(fd);
    return;
  }
  const PeerId peer = ++last_peer_;
  auto& connection = connections_[peer];
  connection = std::make_unique<Connection>(io_, fd, role, std::move(label));
  connection->hello_deadline.expires_after(options_.hello_deadline);
  connection->hello_deadline.async_wait([this, peer](std::error_code error) {
    const auto it = connections_.find(peer);
    if (!error && it != connections_.end() && !it->second->greeted) {
      end(peer, "no Hello in time");
    }
  });
  wait_readable(peer);
}

// Every handler holds the peer's id rather than its connection: a
// connection ended meanwhile is simply not found.
void Server::wait_readable(PeerId peer) {
  Connection& connection = *connections_.at(peer);
  if (connection.waiting_to_read || connection.is_parked()) {
    return;
  }
  connection.waiting_to_read = true;
  connection.socket.async_wait(descriptor_base::wait_read, [this, peer](std::error_code error) {
    const auto it = connections_.find(peer);
    if (error || it == connections_.end()) {
      return;
    }
    it->second->waiting_to_read = false;
    read_some(peer);
  });
}

void Server::publishing(PeerId peer, bool every_tick) {
  const auto it = connections_.find(peer);
  if (it == connections_.end() || it->second->is_parked() == every_tick) {
    return;
  }
  Connection& connection = *it->second;
  if (every_tick) {
    connection.park();
    parked_.insert(peer);
    start_ticks();
  } else {
    connection.unpark();
    parked_.erase(peer);
    wait_readable(peer);
    flush(peer);
  }
}

// What the parked publishers sent since the last tick, and what they had no
// room for; reading may end some of them.
void Server::serve_parked() {
  const std::vector<PeerId> publishers(parked_.begin(), parked_.end());
  for (const PeerId peer : publishers) {
    read_some(peer);
    flush(peer);
  }
}

void Server::read_some(PeerId peer) {
  for (int taken = 0; taken < PACKETS_PER_TURN; ++taken) {
    const auto it = connections_.find(peer);
    if (it == connections_.end()) {
      return;
    }
    Connection& connection = *it->second;
    std::array<std::uint8_t, protocol::MAX_PACKET> buffer{};
    const protocol::ReadResult read = protocol::read_packet(connection.fd(), buffer);
    switch (read.status) {
      case protocol::ReadStatus::WouldBlock:
        wait_readable(peer);
        return;
      case protocol::ReadStatus::Closed:
        end(peer, "closed");
        return;
      case protocol::ReadStatus::Failed:
        end(peer, "its connection failed");
        return;
      case protocol::ReadStatus::Oversized:
        end(peer, "an oversized packet");
        return;
      case protocol::ReadStatus::Packet:
        break;
    }
    if (!connection.rate.admit(RateWindow::Clock::now())) {
      end(peer, "over the message rate");
      return;
    }
    if (!handle(peer, connection, std::span(buffer.data(), read.size))) {
      return;
    }
  }
  wait_readable(peer);
}

// False when the packet ended the connection.
bool Server::handle(PeerId peer, Connection& connection, std::span<const std::uint8_t> packet) {
  const protocol::Decoded decoded = protocol::decode(packet);
  if (const auto* error = std::get_if<protocol::DecodeError>(&decoded)) {
    end(peer, protocol::describe(*error));
    return false;
  }
  const protocol::Message& message = std::get<protocol::Message>(decoded);
  if (!connection.greeted) {
    return greet(peer, connection, message);
  }
  if (std::holds_alternative<protocol::Hello>(message)) {
    end(peer, "a second Hello");
    return false;
  }
  if (!may_send(connection.role, message)) {
    end(peer, "a message outside its role");
    return false;
  }
  if (!hub_.receive(peer, message)) {
    end(peer, "another game's state");
    return false;
  }
  start_ticks();  // a key may have resumed a match or started a new one
  return true;
}

bool Server::greet(PeerId peer, Connection& connection, const protocol::Message& message) {
  const auto* hello = std::get_if<protocol::Hello>(&message);
  if (hello == nullptr) {
    end(peer, "a message before its Hello");
    return false;
  }
  connection.hello_deadline.cancel();
  if (hello->version != protocol::VERSION) {
    // The session learns the server's version, and then the connection
    // ends: a fresh socket always has room for this one packet.
    send(peer, protocol::Welcome{});
    end(peer, "another protocol version");
    return false;
  }
  connection.greeted = true;
  hub_.join(peer, connection.role, connection.label);
  start_ticks();
  return true;
}

void Server::send(PeerId peer, const protocol::Message& message) {
  const auto it = connections_.find(peer);
  if (it == connections_.end() || it->second->failed) {
    return;
  }
  offer(peer, *it->second, protocol::encode(message));
}

// Sends now when the socket has room, else keeps the packet as the one
// unsent state, replacing any older one, until the socket is writable.
void Server::offer(PeerId peer, Connection& connection, const protocol::Packet& packet) {
  if (connection.unsent) {
    connection.unsent = packet;
    return;
  }
  const protocol::SendStatus status = protocol::send_packet(connection.fd(), packet.view());
  switch (status) {
    case protocol::SendStatus::Sent:
      return;
    case protocol::SendStatus::WouldBlock:
      connection.unsent = packet;
      if (connection.is_parked()) {
        return;  // tried again on the tick
      }
      connection.socket.async_wait(descriptor_base::wait_write,
                                   [this, peer](std::error_code error) {
                                     if (!error) {
                                       flush(peer);
                                     }
                                   });
      return;
    case protocol::SendStatus::Closed:
    case protocol::SendStatus::Failed:
      // The game logic may be in the middle of telling several sessions;
      // the connection ends once it is done.
      connection.failed = true;
      end_later(peer, status == protocol::SendStatus::Closed ? "closed" : "its connection failed");
      return;
  }
}

void Server::flush(PeerId peer) {
  const auto it = connections_.find(peer);
  if (it == connections_.end() || !it->second->unsent) {
    return;
  }
  Connection& connection = *it->second;
  const protocol::Packet packet = *connection.unsent;
  connection.unsent.reset();
  offer(peer, connection, packet);
}

void Server::end(PeerId peer, const std::string& why) {
  const auto it = connections_.find(peer);
  if (it == connections_.end()) {
    return;
  }
  const Role role = it->second->role;
  const bool greeted = it->second->greeted;
  connections_.erase(it);  // closes the socket and cancels its waits
  parked_.erase(peer);
  if (greeted) {
    hub_.leave(peer, role, why);
  }
}

void Server::end_later(PeerId peer, const std::string& why) {
  asio::post(io_, [this, peer, why] { end(peer, why); });
}

// One schedule for every match and every watched game, running only while
// some match is in play or some game is watched.
void Server::start_ticks() {
  if (ticking_ || stopped_ || !hub_.ticking()) {
    return;
  }
  ticking_ = true;
  schedule_.emplace(TickSchedule::Clock::now() + options_.tick_period, options_.tick_period);
  wait_tick();
}

void Server::wait_tick() {
  tick_timer_.expires_at(schedule_->next_due());
  tick_timer_.async_wait([this](std::error_code error) {
    if (!error) {
      take_tick();
    }
  });
}

// Overdue ticks are taken one per turn, as the game takes them, so the
// sessions' packets are read between them.
void Server::take_tick() {
  if (!hub_.ticking()) {
    ticking_ = false;
    return;
  }
  if (schedule_->is_due(TickSchedule::Clock::now())) {
    schedule_->take();
    serve_parked();
    hub_.tick();
  }
  wait_tick();
}

}  // namespace hub
