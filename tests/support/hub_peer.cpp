/*
 * Obtains a seq-packet connection to the match server made under another account's identity. A
 * forked child takes that account's user, group and supplementary groups, connects, and passes the
 * descriptor back over a datagram socket pair as SCM_RIGHTS, and the parent waits for the child
 * before receiving it. HubPeer then owns the descriptor and sends and reads single packets with
 * deadlines. Both reading loops are built on poll through readable and remaining_ms.
 */
#include "hub_peer.hpp"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "hub_codec.hpp"

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// Waits up to `limit` for something to read (or the end); whether it came.
bool readable(int fd, std::chrono::milliseconds limit) {
  pollfd watch{fd, POLLIN, 0};
  // poll also reports a hang-up as ready, so a closed connection counts as something to read and
  // the following recv sees it.
  return ::poll(&watch, 1, static_cast<int>(limit.count())) > 0;
}

int remaining_ms(Clock::time_point end) {
  // Clamped at zero so that a passed deadline makes poll return at once rather than wait.
  return static_cast<int>(std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()));
}

}  // namespace

std::expected<UniqueFd, int> connect_as(const std::string& account,
                                        const std::string& socket_path) {
  const passwd* entry = ::getpwnam(account.c_str());
  if (entry == nullptr) {
    return std::unexpected(-1);
  }
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  std::vector<gid_t> groups(64);
  int count = static_cast<int>(groups.size());
  // getgrouplist fails when the account is in more than 64 groups, which gives -1 here.
  if (::getgrouplist(account.c_str(), gid, groups.data(), &count) < 0) {
    return std::unexpected(-1);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // At most sizeof sun_path - 1 bytes are copied, so the zeroed last byte keeps the path
  // terminated.
  socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
  int channel[2];
  // Datagrams keep the one marker byte and its descriptor together as a single message.
  if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, channel) != 0) {
    return std::unexpected(errno);
  }
  const UniqueFd ours(channel[0]);
  const UniqueFd theirs(channel[1]);

  // Everything the child sends is laid out before the fork.
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  char mark = 'x';
  iovec payload{&mark, 1};
  msghdr message{};
  message.msg_iov = &payload;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof(int));

  const pid_t child = ::fork();
  if (child == 0) {
    // The order matters: once setuid gives up privilege, setgroups and setgid would be refused.
    if (::setgroups(static_cast<std::size_t>(count), groups.data()) != 0 || ::setgid(gid) != 0 ||
        ::setuid(uid) != 0) {
      ::_exit(255);
    }
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    // The child's exit status carries its result: 255 when it could not take the account, the
    // connect errno, or 254 when the descriptor was not sent.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::_exit(errno);
    }
    std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
    ::_exit(::sendmsg(theirs.get(), &message, 0) == 1 ? 0 : 254);
  }
  if (child < 0) {
    return std::unexpected(errno);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal yields -1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  msghdr received{};
  std::array<char, CMSG_SPACE(sizeof(int))> received_control{};
  char received_mark = 0;
  iovec received_payload{&received_mark, 1};
  received.msg_iov = &received_payload;
  received.msg_iovlen = 1;
  received.msg_control = received_control.data();
  received.msg_controllen = received_control.size();
  // The child has exited after sending, so the datagram is already queued and this read does not
  // wait.
  if (::recvmsg(ours.get(), &received, MSG_CMSG_CLOEXEC) != 1) {
    return std::unexpected(errno);
  }
  const cmsghdr* got = CMSG_FIRSTHDR(&received);
  if (got == nullptr || got->cmsg_type != SCM_RIGHTS) {
    return std::unexpected(-1);
  }
  int fd = -1;
  std::memcpy(&fd, CMSG_DATA(got), sizeof fd);
  return UniqueFd(fd);
}

bool HubPeer::send_bytes(std::span<const std::uint8_t> bytes) {
  return ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(bytes.size());
}

bool HubPeer::send(const protocol::Message& message) {
  return send_bytes(protocol::encode(message).view());
}

std::optional<protocol::Message> HubPeer::receive(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  std::array<std::uint8_t, protocol::MAX_PACKET> packet{};
  while (readable(socket_.get(), std::chrono::milliseconds(remaining_ms(end)))) {
    const ssize_t size = ::recv(socket_.get(), packet.data(), packet.size(), MSG_DONTWAIT);
    // A zero-byte read is the end of the connection.
    if (size <= 0) {
      return std::nullopt;
    }
    const protocol::Decoded decoded =
        protocol::decode(std::span(packet.data(), static_cast<std::size_t>(size)));
    // Packets that fail to decode are skipped while time remains.
    if (const auto* message = std::get_if<protocol::Message>(&decoded)) {
      return *message;
    }
  }
  return std::nullopt;
}

bool HubPeer::closed_by_server(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  std::array<std::uint8_t, protocol::MAX_PACKET> packet{};
  while (readable(socket_.get(), std::chrono::milliseconds(remaining_ms(end)))) {
    const ssize_t size = ::recv(socket_.get(), packet.data(), packet.size(), MSG_DONTWAIT);
    // EAGAIN and EINTR loop back to poll, and data packets are read and dropped.
    if (size == 0 || (size < 0 && errno != EAGAIN && errno != EINTR)) {
      return true;
    }
  }
  return false;
}

}  // namespace testing_support
