// Descriptors for tests and benchmarks, closed on scope exit: one owned
// descriptor, a pipe, and a pseudo-terminal.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tui/screen/geometry.hpp"

namespace testing_support {

inline void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// Reads until there is nothing more: the end of a pipe, a non-blocking
// descriptor with nothing waiting, or a pseudo-terminal whose other side has
// gone (EIO).
inline std::string read_all(int fd) {
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return bytes;
    }
  }
}

// Writes all of `bytes`, waiting while `fd` is full; throws
// std::runtime_error naming `what` when a write fails.
inline void write_all(int fd, std::string_view bytes, const char* what = "a write") {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EINTR) {
      throw std::runtime_error(std::string(what) + " failed: " + std::strerror(errno));
    }
  }
}

class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { close_fd(fd_); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      close_fd(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  void reset() { close_fd(fd_); }

 private:
  int fd_;
};

// A pipe whose read end never blocks, for catching what a writer sent.
struct Pipe {
  int read = -1;
  int write = -1;

  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    read = ends[0];
    write = ends[1];
    ::fcntl(read, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    close_fd(read);
    close_fd(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  std::string take() const { return read_all(read); }
};

// Both sides of a new pseudo-terminal, closed on exec: the master side is
// the terminal emulator's, the slave side the program's console.
struct Pty {
  int master = -1;
  int slave = -1;

  explicit Pty(tui::Size size) {
    winsize window{static_cast<unsigned short>(size.height),
                   static_cast<unsigned short>(size.width), 0, 0};
    if (::openpty(&master, &slave, nullptr, nullptr, &window) != 0) {
      throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    }
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~Pty() {
    close_fd(master);
    close_fd(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Raw input and output on the slave side, as the game leaves its console.
  void make_raw() const {
    termios modes{};
    ::tcgetattr(slave, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(slave, TCSANOW, &modes);
  }

  void resize(tui::Size size) const {
    const winsize window{static_cast<unsigned short>(size.height),
                         static_cast<unsigned short>(size.width), 0, 0};
    ::ioctl(master, TIOCSWINSZ, &window);
  }
};

}  // namespace testing_support
