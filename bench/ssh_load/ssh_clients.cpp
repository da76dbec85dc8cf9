/*
 * Runs many ssh clients, each on its own pseudo-terminal, and reads them all through one epoll set
 * whose entries carry the client's index. pump waits on that set and drains each ready terminal;
 * read_from counts the bytes, stamps each frame end that FrameEnds finds, and feeds a client with
 * a screen whole frames only, so its screen never shows half a frame. Indices stay valid because
 * clients_ only grows until stop clears it.
 */
#include "ssh_clients.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>

#include "support/wait_until.hpp"

namespace bench {
namespace {

// Feeds the client's screen each whole frame among the bytes that came,
// `more`, whose first byte is byte `first` of the client's output, given
// where frames end; calls `shown` after each.
void show_frames(SshClient& client, std::string_view more, std::uint64_t first,
                 const std::vector<std::size_t>& ends, const std::function<void()>& shown) {
  // `unframed` holds what came after the last frame end, so its first byte is at offset first
  // minus its size. With 10 bytes held and first=100, it starts at 90; a frame ending at 130 feeds
  // its 40 bytes up to offset 130.
  const std::uint64_t unframed_from = first - client.unframed.size();
  client.unframed.append(more);
  std::size_t fed = 0;
  for (const std::size_t end : ends) {
    const auto upto = static_cast<std::size_t>(end - unframed_from);
    client.screen->feed(std::string_view(client.unframed).substr(fed, upto - fed));
    fed = upto;
    shown();
  }
  // What follows the last end waits for the rest of its frame.
  client.unframed.erase(0, fed);
}

}  // namespace

std::size_t SshClients::start(const std::vector<std::string>& argv, bool screen) {
  SshClient client;
  try {
    client.terminal = std::make_unique<testing_support::Pty>(CLIENT_WINDOW);
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string(error.what()) + ": too many clients for this machine?");
  }
  client.process = std::make_unique<testing_support::Spawned>(testing_support::SpawnOptions{
      .argv = argv,
      .environment = testing_support::environment_with({"TERM=xterm-256color"}),
      .terminal = client.terminal.get(),
  });
  // With the slave closed here, a read on the master fails once the client has ended, which
  // read_from takes as the hang-up.
  testing_support::close_fd(client.terminal->slave);
  client.process->wait_for_exec();
  const int master = client.terminal->master;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (screen) {
    client.screen = std::make_unique<testing_support::VtScreen>(CLIENT_WINDOW);
  }
  epoll_event event{};
  event.events = EPOLLIN;
  // The index this client will have once pushed below.
  event.data.u64 = clients_.size();
  if (::epoll_ctl(readable_.get(), EPOLL_CTL_ADD, master, &event) != 0) {
    throw std::runtime_error("epoll_ctl failed");
  }
  clients_.push_back(std::move(client));
  return clients_.size() - 1;
}

void SshClients::read_from(std::size_t index, const FrameSeen& seen) {
  SshClient& client = clients_[index];
  std::array<char, 1 << 14> chunk{};
  for (;;) {
    const ssize_t n = ::read(client.terminal->master, chunk.data(), chunk.size());
    if (n > 0) {
      const Clock::time_point at = Clock::now();
      const std::string_view more(chunk.data(), static_cast<std::size_t>(n));
      const std::uint64_t first = client.bytes;  // the count of the first byte of `more`
      client.bytes += more.size();
      const std::vector<std::size_t> ends = client.ends.feed(more);
      // Every frame end in one read gets that read's time.
      client.frames.insert(client.frames.end(), ends.size(), at);
      if (client.screen) {
        show_frames(client, more, first, ends, [&] {
          if (seen) {
            seen(index, at);
          }
        });
      }
      continue;
    }
    // Nothing more to read for now; the terminal stays in the set and epoll_wait reports it again
    // when bytes come.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    client.closed = true;  // EIO: the client has ended and its terminal hung up
    ::epoll_ctl(readable_.get(), EPOLL_CTL_DEL, client.terminal->master, nullptr);
    return;
  }
}

void SshClients::pump(Clock::time_point until, const FrameSeen& seen) {
  std::array<epoll_event, 64> ready{};
  for (;;) {
    // Under a millisecond left truncates to 0 and ends the pump.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) {
      return;
    }
    // At most 64 terminals per wait; those still readable are reported on the next one.
    const int count = ::epoll_wait(readable_.get(), ready.data(), static_cast<int>(ready.size()),
                                   static_cast<int>(left));
    if (count < 0 && errno != EINTR) {
      throw std::runtime_error("epoll_wait failed");
    }
    for (int i = 0; i < count; ++i) {
      read_from(static_cast<std::size_t>(ready[static_cast<std::size_t>(i)].data.u64), seen);
    }
  }
}

bool SshClients::type(std::size_t index, std::string_view keys) {
  const SshClient& client = clients_[index];
  if (client.closed) {
    return false;
  }
  // A partial write still counts as taken.
  const ssize_t n = ::write(client.terminal->master, keys.data(), keys.size());
  return n > 0;
}

std::vector<pid_t> SshClients::running(const std::vector<std::size_t>& indices) const {
  std::vector<pid_t> pids;
  const auto add = [&](const SshClient& client) {
    if (!client.closed) {
      pids.push_back(client.process->pid());
    }
  };
  if (indices.empty()) {
    std::ranges::for_each(clients_, add);
  }
  for (const std::size_t index : indices) {
    add(clients_[index]);
  }
  return pids;
}

void SshClients::stop() {
  for (const SshClient& client : clients_) {
    client.process->kill(SIGTERM);
  }
  // Polls every 10 ms, for at most 5 s, until each client is reaped.
  testing_support::wait_until(
      [this] {
        for (const SshClient& client : clients_) {
          if (!client.process->try_wait()) {
            return false;
          }
        }
        return true;
      },
      std::chrono::seconds(5), std::chrono::milliseconds(10));
  clients_.clear();  // kills what is left, reaps every client and closes its terminal
}

}  // namespace bench
