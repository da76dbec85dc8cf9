#include "ssh_clients.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "support/wait_until.hpp"

namespace bench {

void SshClients::start() {
  SshClient client;
  try {
    client.terminal = std::make_unique<testing_support::Pty>(tui::Size{80, 24});
  } catch (const std::runtime_error& error) {
    throw std::runtime_error(std::string(error.what()) + ": too many clients for this machine?");
  }
  client.process = std::make_unique<testing_support::Spawned>(testing_support::SpawnOptions{
      .argv = argv_,
      .environment = testing_support::environment_with({"TERM=xterm-256color"}),
      .terminal = client.terminal.get(),
  });
  testing_support::close_fd(client.terminal->slave);
  client.process->wait_for_exec();
  const int master = client.terminal->master;
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  clients_.push_back(std::move(client));
}

void SshClients::read_from(SshClient& client) {
  std::array<char, 1 << 14> chunk{};
  for (;;) {
    const ssize_t n = ::read(client.terminal->master, chunk.data(), chunk.size());
    if (n > 0) {
      const Clock::time_point at = Clock::now();
      client.bytes += static_cast<std::uint64_t>(n);
      const std::size_t frames =
          client.ends.feed({chunk.data(), static_cast<std::size_t>(n)}).size();
      client.frames.insert(client.frames.end(), frames, at);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      return;
    }
    client.closed = true;  // EIO: the client has ended and its terminal hung up
    return;
  }
}

void SshClients::pump(Clock::time_point until) {
  std::vector<pollfd> entries;
  std::vector<SshClient*> owners;
  for (;;) {
    entries.clear();
    owners.clear();
    for (SshClient& client : clients_) {
      if (!client.closed) {
        entries.push_back({client.terminal->master, POLLIN, 0});
        owners.push_back(&client);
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
        read_from(*owners[i]);
      }
    }
  }
}

std::vector<pid_t> SshClients::running() const {
  std::vector<pid_t> pids;
  for (const SshClient& client : clients_) {
    if (!client.closed) {
      pids.push_back(client.process->pid());
    }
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
