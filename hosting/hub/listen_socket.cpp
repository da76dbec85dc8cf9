/*
 * Creates the server's listening Unix seq-packet socket at a filesystem path. `listen_at` first
 * turns the path into a `sockaddr_un`, then removes a socket file left at that path, but only when
 * nothing answers on it. It then makes a non-blocking socket, binds it, sets its mode to 0660,
 * listens, and hands back the raw descriptor. `Socket` owns each descriptor so that every early
 * return closes it, and only a full success gives it up through `release`. Errors come back as
 * text, with the errno described by `failure`.
 */
#include "listen_socket.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "error_text/error_text.hpp"

namespace hub {

namespace {

// Joins a context with the description of `error`, as in "cannot bind <path>: <description>".
std::string failure(const std::string& what, int error) {
  return what + ": " + error_text::describe(std::error_code(error, std::system_category()));
}

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }
  // Setting `fd_` to -1 makes the destructor skip the close, so the caller becomes the owner.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::expected<sockaddr_un, std::string> address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size must be strictly below `sun_path` so the terminating NUL still fits. A path of
  // exactly `sizeof(sun_path)` bytes is rejected.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) {
    return std::unexpected("the socket path must have 1 to " +
                           std::to_string(sizeof(address.sun_path) - 1) + " bytes: " + path);
  }
  // Copies `size() + 1` bytes, so the NUL is included.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// Whether a server answers at the socket `address` names.
bool someone_listens(const sockaddr_un& address) {
  // Any failure, including not getting a socket at all, counts as no listener. The probe is closed
  // when the function returns.
  const Socket probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  return probe.get() >= 0 &&
         ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

std::expected<void, std::string> clear_stale(const std::string& path, const sockaddr_un& address) {
  struct stat status {};
  // `lstat` does not follow a symlink, so a link at the path is reported as "not a socket" instead
  // of being followed.
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) {
      return {};
    }
    return std::unexpected(failure("cannot look at " + path, errno));
  }
  if (!S_ISSOCK(status.st_mode)) {
    return std::unexpected(path + " exists and is not a socket");
  }
  // A socket file that nobody answers on is taken as stale and unlinked.
  if (someone_listens(address)) {
    return std::unexpected("another server listens at " + path);
  }
  if (::unlink(path.c_str()) != 0) {
    return std::unexpected(failure("cannot remove the stale socket " + path, errno));
  }
  return {};
}

}  // namespace

std::expected<int, std::string> listen_at(const std::string& path) {
  const auto address = address_of(path);
  if (!address) {
    return std::unexpected(address.error());
  }
  if (auto cleared = clear_stale(path, *address); !cleared) {
    return std::unexpected(cleared.error());
  }
  Socket socket(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) {
    return std::unexpected(failure("cannot make a socket", errno));
  }
  // A failed bind leaves no file to remove, and `socket` closes the descriptor.
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return std::unexpected(failure("cannot bind " + path, errno));
  }
  // The folder already keeps others out; the socket itself lets the game
  // accounts' group connect, and no one else.
  if (::chmod(path.c_str(), 0660) != 0 || ::listen(socket.get(), SOMAXCONN) != 0) {
    // `errno` is saved first because the `unlink` below may overwrite it. The unlink removes the
    // file that bind created.
    const int error = errno;
    ::unlink(path.c_str());
    return std::unexpected(failure("cannot listen at " + path, error));
  }
  return socket.release();
}

}  // namespace hub
