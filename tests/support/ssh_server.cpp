/*
 * Runs the serve-ssh script as a child and inspects what it leaves on the machine. start picks a
 * loopback port on first use and spawns the script with its output appended to a log in the
 * temporary directory. It then polls until the port answers with an SSH banner or the child ends.
 * stop and the destructor signal and reap the child; the destructor then deletes the accounts
 * whose comment field carries serve-ssh's mark. The remaining helpers read /proc to find processes
 * by name and owner, read their command lines, environments and status, and wait for processes to
 * appear or vanish.
 */
#include "ssh_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "descriptors.hpp"
#include "process_probe.hpp"
#include "read_file.hpp"
#include "shell_command.hpp"
#include "wait_until.hpp"

namespace testing_support {
namespace {

using namespace std::chrono_literals;

// Port and address go into network byte order; port 0 lets bind choose a port.
sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Whether an SSH server answers on the port with its version line.
bool answers(int port) {
  // A failed connection leaves ssh false. Otherwise it waits up to two seconds for eight bytes,
  // which must equal the version prefix exactly; a short read counts as no answer.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  bool ssh = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    pollfd watch{fd, POLLIN, 0};
    std::array<char, 8> banner{};
    ssh = ::poll(&watch, 1, 2000) > 0 && ::read(fd, banner.data(), banner.size()) == 8 &&
          std::string_view(banner.data(), banner.size()) == "SSH-2.0-";
  }
  ::close(fd);
  return ssh;
}

// Removes the account if serve-ssh made it with `mark`, then a group of
// its name if one is left.
void remove_account(const std::string& name, std::string_view mark) {
  // Only an account whose comment field equals the mark is deleted, so an account of the same name
  // made some other way is kept.
  const passwd* entry = ::getpwnam(name.c_str());
  try {
    if (entry != nullptr && std::string_view(entry->pw_gecos) == mark) {
      run_command("userdel " + shell_quote(name));
    }
    // The group goes only once no account of that name is left.
    if (!account_exists(name) && group_exists(name)) {
      run_command("groupdel " + shell_quote(name));
    }
  } catch (const std::exception&) {
    // Nothing more to do from a destructor; the next run's accounts have other names.
  }
}

// Adjacent separators give an empty part, but a trailing one gives none: "a\0b\0" gives {"a",
// "b"}, the shape of /proc's NUL-ended lists, and empty text gives no parts.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return parts;
}

}  // namespace

Accounts Accounts::named(const std::string& stem) {
  return {stem, stem + "-v", stem + "-w", stem + "-h"};
}

// Any role other than Play and Versus maps to the watch account; the hub account is never returned
// here.
const std::string& Accounts::of(Role role) const {
  return role == Role::Play ? play : role == Role::Versus ? versus : watch;
}

SshServer::SshServer(const std::string& stem) : accounts_(Accounts::named(stem)) {
  // The accounts' home lies inside: every user must be able to reach it.
  ::chmod(dir_.path("").c_str(), 0755);
}

SshServer::~SshServer() {
  if (server_) {
    stop();
  }
  for (const std::string* game : {&accounts_.play, &accounts_.versus, &accounts_.watch}) {
    remove_account(*game, GAME_ACCOUNT_MARK);
  }
  remove_account(accounts_.hub, HUB_ACCOUNT_MARK);
}

// The port is chosen once and kept, so a start after stop serves on the same port that port()
// already reported.
void SshServer::start(const ServerSettings& settings, std::chrono::milliseconds limit) {
  if (port_ == 0) {
    port_ = free_port();
  }
  const std::string script = std::string(RALLIX_SOURCE_DIR) + "/scripts/serve-ssh";
  std::vector<std::string> command{script,
                                   "--listen",
                                   "127.0.0.1",
                                   "--port",
                                   std::to_string(port_),
                                   "--state-dir",
                                   state_dir(),
                                   "--user",
                                   accounts_.play,
                                   "--versus-user",
                                   accounts_.versus,
                                   "--watch-user",
                                   accounts_.watch,
                                   "--hub-user",
                                   accounts_.hub,
                                   "--max-players",
                                   std::to_string(settings.max_players),
                                   "--max-per-address",
                                   std::to_string(settings.max_per_address),
                                   "--max-minutes",
                                   settings.max_minutes,
                                   "--max-idle-minutes",
                                   settings.max_idle_minutes,
                                   "--max-watchers",
                                   std::to_string(settings.max_watchers),
                                   "--max-watchers-per-address",
                                   std::to_string(settings.max_watchers_per_address)};
  if (!settings.watching) {
    command.emplace_back("--no-watch");
  }
  // Opened before the fork: the child may not allocate or open files.
  const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const UniqueFd log_file(
      ::open(dir_.path("log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  server_.emplace(SpawnOptions{
      .argv = command,
      .input = null.get(),
      .output = log_file.get(),
      .error = log_file.get(),
      // A test that dies does not leave the server behind.
      .before_exec = [](char* const*, char* const*) { ::prctl(PR_SET_PDEATHSIG, SIGTERM); },
  });
  // The poll ends when either the child ends or the banner comes, checked every 100 ms. served is
  // true in both cases, so the second try_wait decides which one ended it, and an ended child wins
  // even if the port answered.
  const bool served =
      wait_until([&] { return server_->try_wait() || answers(port_); }, limit, 100ms);
  if (server_->try_wait()) {
    // Reset, so that the destructor does not stop a server that is already gone.
    server_.reset();
    throw std::runtime_error("serve-ssh ended before it served:\n" + log());
  }
  if (!served) {
    throw std::runtime_error("serve-ssh did not answer in time:\n" + log());
  }
}

std::optional<int> SshServer::stop(std::chrono::milliseconds limit) {
  if (!server_) {
    return std::nullopt;
  }
  // Only serve-ssh itself is signalled; on timeout, reset destroys the Spawned, which kills and
  // reaps the child.
  server_->kill(SIGTERM);
  std::optional<int> status;
  if (wait_until([&] { return server_->try_wait().has_value(); }, limit)) {
    // The raw wait status; for a death by SIGTERM, WTERMSIG of it gives 15.
    status = server_->try_wait()->status;
  }
  server_.reset();  // killed and reaped if it is still running
  return status;
}

uid_t SshServer::account_uid(Role role) const {
  // Looked up on every call, since the accounts appear only once serve-ssh has made them; -1 as a
  // uid_t while they do not exist.
  const passwd* entry = ::getpwnam(accounts_.of(role).c_str());
  return entry != nullptr ? entry->pw_uid : static_cast<uid_t>(-1);
}

uid_t SshServer::hub_uid() const {
  const passwd* entry = ::getpwnam(accounts_.hub.c_str());
  return entry != nullptr ? entry->pw_uid : static_cast<uid_t>(-1);
}

pid_t SshServer::pid() const {
  return server_ ? server_->pid() : -1;
}

// Binding to port 0 makes the kernel assign one; getsockname reads it back and ntohs returns it in
// host order after the socket is closed.
int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopback(0);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

std::vector<std::string> ssh_command_as(const std::string& account, const SshServer& server,
                                        const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& command,
                                        const std::vector<std::string>& environment) {
  std::vector<std::string> argv{"/usr/bin/env", "TERM=xterm-256color"};
  argv.insert(argv.end(), environment.begin(), environment.end());
  argv.emplace_back("/usr/bin/ssh");
  const std::vector<std::string> options = ssh_client_options();
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-p", std::to_string(server.port())});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  argv.push_back(account + "@127.0.0.1");
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

std::vector<std::string> ssh_command(const SshServer& server,
                                     const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& command) {
  return ssh_command_as(server.account(), server, arguments, command);
}

std::vector<pid_t> processes_named(const std::string& name, uid_t uid) {
  std::vector<pid_t> found;
  for (const pid_t pid : process_ids()) {
    struct stat info {};
    const std::optional<ProcessStat> stat = process_stat(pid);
    // A process that exits during the scan fails process_stat or stat and is skipped; the owner is
    // taken from the uid of its /proc directory.
    if (stat && stat->state != 'Z' && stat->name == name &&
        ::stat(("/proc/" + std::to_string(pid)).c_str(), &info) == 0 && info.st_uid == uid) {
      found.push_back(pid);
    }
  }
  return found;
}

std::vector<std::string> process_environment(pid_t pid) {
  return split(read_file("/proc/" + std::to_string(pid) + "/environ"), '\0');
}

std::vector<std::string> process_command_line(pid_t pid) {
  return split(read_file("/proc/" + std::to_string(pid) + "/cmdline"), '\0');
}

std::vector<std::string> process_status(pid_t pid) {
  return split(read_file("/proc/" + std::to_string(pid) + "/status"), '\n');
}

bool account_exists(const std::string& name) {
  return ::getpwnam(name.c_str()) != nullptr;
}

bool group_exists(const std::string& name) {
  return ::getgrnam(name.c_str()) != nullptr;
}

pid_t wait_for_new_process(const std::function<std::vector<pid_t>()>& find,
                           const std::vector<pid_t>& before, std::chrono::milliseconds limit) {
  pid_t found = -1;
  wait_until(
      [&] {
        // Every new pid overwrites found, so when several appear in one poll the last one listed
        // wins; once found is positive the wait ends.
        for (const pid_t pid : find()) {
          if (std::ranges::find(before, pid) == before.end()) {
            found = pid;
          }
        }
        return found > 0;
      },
      limit);
  return found;
}

bool wait_process_gone(pid_t pid, std::chrono::milliseconds limit) {
  return wait_until(
      [pid] {
        const std::optional<ProcessStat> stat = process_stat(pid);
        // A process with no readable stat counts as gone, as does a zombie that its parent has not
        // yet reaped.
        return !stat || stat->state == 'Z';
      },
      limit);
}

}  // namespace testing_support
