#include "ssh_clients.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/wait_until.hpp"

namespace bench {
namespace {

// Feeds the client's screen each whole frame among the bytes that came,
// `more`, whose first byte is byte `first` of the client's output, given
// where frames end; calls `shown` after each.
void show_frames(SshClient& client, std::string_view more, std::uint64_t first,
                 const std::vector<std::size_t>& ends, const std::function<void()>& shown) {
  const std::uint64_t unframed_from = first - client.unframed.size();
  client.unframed.append(more);
  std::size_t fed = 0;
  for (const std::size_t end : ends) {
    const auto upto = static_cast<std::size_t>(end - unframed_from);
    client.screen->feed(std::string_view(client.unframed).substr(fed, upto - fed));
    fed = upto;
    shown();
  }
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
  testing_support::close_fd(client.terminal->slave);
  client.process->wait_for_exec();
  const int master = client.terminal->master;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  if (screen) {
    client.screen = std::make_unique<testing_support::VtScreen>(CLIENT_WINDOW);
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
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    client.closed = true;  // EIO: the client has ended and its terminal hung up
    return;
  }
}

void SshClients::pump(Clock::time_point until, const FrameSeen& seen) {
  std::vector<pollfd> entries;
  std::vector<std::size_t> owners;
  for (;;) {
    entries.clear();
    owners.clear();
    for (std::size_t index = 0; index < clients_.size(); ++index) {
      if (!clients_[index].closed) {
        entries.push_back({clients_[index].terminal->master, POLLIN, 0});
        owners.push_back(index);
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    if (left <= 0) {
      return;
    }
    if (entries.empty()) {
      std::this_thread::sleep_until(until);
      return;
    }
    const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(left));
    if (ready < 0 && errno != EINTR) {
      throw std::runtime_error("poll failed");
    }
    for (std::size_t i = 0; ready > 0 && i < entries.size(); ++i) {
      if (entries[i].revents != 0) {
        read_from(owners[i], seen);
      }
    }
  }
}

bool SshClients::type(std::size_t index, std::string_view keys) {
  const SshClient& client = clients_[index];
  if (client.closed) {
    return false;
  }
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
