// Rallix hosted over SSH, end to end: scripts/serve-ssh on the loopback
// address, played by real ssh clients on pseudo-terminals of their own.
// What each game account (play, versus, watch) may do, what is refused to
// every one of them (commands, forwarding, file transfer, the client's
// environment) and to other accounts, what keeps one player from hurting
// the others (window sizes, dead and frozen clients, the caps, the time and
// idle limits), and how the accounts and the match server are made, kept
// running and stopped. It makes accounts and runs sshd: root only.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "case_name.hpp"
#include "support/game_pane.hpp"
#include "support/hub_peer.hpp"
#include "support/process_probe.hpp"
#include "support/pty_process.hpp"
#include "support/read_file.hpp"
#include "support/shell_command.hpp"
#include "support/ssh_player.hpp"
#include "support/ssh_server.hpp"
#include "support/ssh_suite.hpp"
#include "support/temp_dir.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::account_name;
using testing_support::Accounts;
using testing_support::drain_all;
using testing_support::frame_rates;
using testing_support::frames_in;
using testing_support::last_console_state;
using testing_support::process_command_line;
using testing_support::process_environment;
using testing_support::process_status;
using testing_support::read_file;
using testing_support::Role;
using testing_support::role_name;
using testing_support::run_command;
using testing_support::ServerSettings;
using testing_support::shell_quote;
using testing_support::ssh_client_options;
using testing_support::ssh_command;
using testing_support::ssh_command_as;
using testing_support::SshPlayer;
using testing_support::SshServer;
using testing_support::TempDir;
using testing_support::TerminalSize;
using testing_support::wait_for_new_process;
using testing_support::wait_process_gone;
using testing_support::wait_until;

constexpr TerminalSize SIZE{80, 24};
// Frames per second each game must reach, as measured by frame_rates, in every test that measures
// them.
constexpr double LEAST_FRAME_RATE = 15;
// sshd closes a connection that opens no session after
// UnusedConnectionTimeout (hosting/sshd_config.in).
constexpr auto UNUSED_CONNECTION = 10s;
// The shared server's caps.
const ServerSettings SHARED{};
// The three game accounts' roles, in the order the parameterised suites and the account checks run
// through them.
constexpr Role ROLES[] = {Role::Play, Role::Versus, Role::Watch};

// The first word of a hosted game's command line, compared as part of the whole line by
// EachAccount and by the watching-off test.
const std::string HOSTED = "rallix-hosted";
// Compared by equality with the whole client output, so any other byte, the carriage return
// included, fails the rows that expect it.
const std::string NEEDS_TERMINAL = "Rallix needs a terminal: connect with ssh -t\r\n";
const std::string FULL = "Rallix is full, try again later";

// The server most tests share.
SshServer& server() {
  // The instance that main registers as a global test environment, which gtest sets up before any
  // test runs.
  return testing_support::SharedServer::get();
}

// The hosted games of one account, and its sessions.
std::vector<pid_t> games(const SshServer& host = server(), Role role = Role::Play) {
  return testing_support::hosted_games(host, role);
}
std::vector<pid_t> sessions(const SshServer& host = server(), Role role = Role::Play) {
  return testing_support::hosted_sessions(host, role);
}
std::vector<pid_t> hubs(const SshServer& host = server()) {
  return testing_support::match_servers(host);
}

// One player (or watcher): a real ssh client on a pseudo-terminal of its
// own, on the shared server unless told otherwise.
class Player : public SshPlayer {
 public:
  // Forwards everything to SshPlayer; the defaults give an 80 by 24 client of the play account on
  // the shared server.
  explicit Player(const std::vector<std::string>& command, TerminalSize size = SIZE,
                  const SshServer& host = server(), Role role = Role::Play)
      : SshPlayer(command, size, host, role) {}
  // A client of `role`'s account with `arguments` (-t unless given).
  static std::vector<std::string> command(Role role, const SshServer& host = server(),
                                          const std::vector<std::string>& arguments = {"-t"}) {
    return ssh_command_as(host.account(role), host, arguments);
  }
};

// Each test starts when the sessions of the one before it have ended.
class Hosted : public testing_support::OnSharedServer {};

// A connection through `port` on 127.0.0.1 that sends `bytes`; false when refused.
bool connect_and_send(int port, std::string_view bytes) {
  // A socket that fails to open makes connect fail as well, so the result is then false.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (connected) {
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE in the test process; the
    // count sent is ignored, since only the listener's side is checked.
    static_cast<void>(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    std::this_thread::sleep_for(300ms);  // time for the client to try the forward
  }
  ::close(fd);
  return connected;
}

// A TCP listener on 127.0.0.1 that the forwards below aim at.
class Listener {
 public:
  // Nonblocking, and bound to port 0 of the zeroed address set to loopback, so the kernel picks a
  // free port, which getsockname then reads back.
  Listener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      // Any of the three steps failing throws, so a Listener that exists always has a real port.
      throw std::runtime_error("no listener");
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int port() const { return port_; }
  // Whether a connection came within `limit`.
  bool reached(std::chrono::milliseconds limit = 1s) const {
    // A listening socket turns readable when a connection waits to be accepted. None is ever
    // accepted, so once one has arrived every later call sees it; poll failing or timing out gives
    // false.
    pollfd watch{fd_, POLLIN, 0};
    return ::poll(&watch, 1, static_cast<int>(limit.count())) > 0;
  }

 private:
  // Owned: the destructor closes it, and copying is deleted so that only one object ever does.
  int fd_;
  int port_ = 0;
};

// ---- A session plays -------------------------------------------------------

struct KeyCase {
  const char* name;
  bool with_key;
};

class PlayingSession : public Hosted, public testing::WithParamInterface<KeyCase> {};

TEST_P(PlayingSession, FramesComeWMovesThePaddleAndQEndsWithStatus0) {
  const TempDir keys;
  std::vector<std::string> arguments{"-t"};
  if (GetParam().with_key) {
    const std::string key = keys.path("id_ed25519");
    // An empty passphrase keeps ssh-keygen from prompting. The key is then offered with
    // IdentityFile, and the session must start all the same.
    run_command("ssh-keygen -q -t ed25519 -N '' -f " + shell_quote(key));
    arguments = {"-t", "-o", "IdentityFile=" + key};
  }
  Player player(ssh_command(server(), arguments));
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  EXPECT_EQ(last_console_state(player.output()).alternate_screen, true);

  // One player measured over 1 s, so rates holds one value.
  const std::vector<double> rates = frame_rates({&player}, 1s);
  EXPECT_GE(rates[0], LEAST_FRAME_RATE);

  const int top = player.paddle_top();
  // A paddle already at row 1 or above leaves the climb check too little room, so the test stops
  // here instead.
  ASSERT_GT(top, 1);
  player.client().write("w");
  EXPECT_TRUE(player.paddle_goes([&](int row) { return row < top; }))
      << "the paddle climbs from row " << top;

  EXPECT_EQ(player.quits(), 0);
  // quits gives the client's status; the game process itself must also be gone within 3 s.
  EXPECT_TRUE(wait_process_gone(game, 3s));
  EXPECT_EQ(last_console_state(player.output()).alternate_screen, false) << "terminal given back";
  EXPECT_EQ(last_console_state(player.output()).cursor_visible, true);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlayingSession,
                         testing::Values(KeyCase{"no_key_at_all", false},
                                         KeyCase{"a_key_the_server_never_needs", true}),
                         case_name<KeyCase>);

// Each account's session runs the hosted game in its role, with the
// command line the hosted game takes: a play game publishes to the match
// server while watching is on.
class EachAccount : public Hosted, public testing::WithParamInterface<Role> {};

TEST_P(EachAccount, RunsTheHostedGameInItsRoleAndQEndsWithStatus0) {
  const Role role = GetParam();
  Player player(Player::command(role), SIZE, server(), role);
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  const std::string socket = server().hub_socket();
  // Play and versus games get the shared idle limit and the match server's socket; a watch game
  // gets only the socket and no idle limit.
  const std::vector<std::string> expected =
      role == Role::Play
          ? std::vector<std::string>{HOSTED,  "play", "--max-idle-minutes", SHARED.max_idle_minutes,
                                     "--hub", socket}
      : role == Role::Versus ? std::vector<std::string>{HOSTED,
                                                        "versus",
                                                        "--max-idle-minutes",
                                                        SHARED.max_idle_minutes,
                                                        "--hub",
                                                        socket}
                             : std::vector<std::string>{HOSTED, "watch", "--hub", socket};
  EXPECT_EQ(process_command_line(game), expected);
  EXPECT_EQ(player.quits(), 0);
  EXPECT_TRUE(wait_process_gone(game, 3s));
  EXPECT_EQ(last_console_state(player.output()).alternate_screen, false) << "terminal given back";
}

std::string role_row_name(const testing::TestParamInfo<Role>& row) {
  return role_name(row.param);
}

INSTANTIATE_TEST_SUITE_P(Roles, EachAccount, testing::ValuesIn(ROLES), role_row_name);

// ---- What is refused -------------------------------------------------------

// Everything a row may need: a listener for the forwards to aim at, files
// to copy, and a second account with an empty password and a real shell,
// which only AllowUsers keeps out.
class Refusals : public Hosted {
 public:
  // Runs once for the suite, before its tests: a system account with no home and /bin/sh as its
  // shell, whose password passwd --delete leaves empty.
  static void SetUpTestSuite() {
    other_account = account_name("o");
    run_command("useradd --system --no-create-home --shell /bin/sh --comment 'rallix test' " +
                other_account + " && passwd --quiet --delete " + other_account);
  }
  static void TearDownTestSuite() {
    run_command("userdel " + other_account);
    // The group is removed only when one of that name is still there after userdel.
    if (testing_support::group_exists(other_account)) {
      run_command("groupdel " + other_account);
    }
  }

  void SetUp() override {
    // Hosted::SetUp runs first, so the previous test's sessions have ended before this test makes
    // its files.
    Hosted::SetUp();
    // Made writable by the game accounts, so that a copy that got through would land.
    ::chmod(files.path("").c_str(), 0755);
    std::filesystem::create_directory(files.path("drop"));
    ::chmod(files.path("drop").c_str(), 0777);
  }

  // A login as `account` is refused before any session: the client says so,
  // and sshd logs why (not in AllowUsers, or a locked account).
  static void expect_login_refused(const std::string& account, const SshServer& host = server()) {
    // The marker names the account, so a command that ran despite the refusal would show in the
    // output.
    const std::string marker = "rallix-marker-" + account;
    Player player(ssh_command_as(account, host, {"-t"}, {"echo", marker}), SIZE, host);
    // ssh exits with 255 when it cannot connect or log in, rather than passing on a remote status.
    EXPECT_EQ(player.exit_status(), 255);
    EXPECT_NE(player.output().find("Permission denied"), std::string_view::npos) << player.output();
    EXPECT_EQ(player.output().find(marker), std::string_view::npos);
    EXPECT_EQ(frames_in(player.output()), 0u);
    // Rereads the log on each try of wait_until, looking for a line that starts with the account
    // and gives a reason for not allowing it.
    const auto logged = [&] {
      std::istringstream lines(host.log());
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("User " + account + " ") &&
            line.find(" not allowed because ") != std::string::npos) {
          return true;
        }
      }
      return false;
    };
    EXPECT_TRUE(wait_until(logged)) << host.log();
  }

  // Empty until SetUpTestSuite names it, which is why LoginCase and TearDownTestSuite read it only
  // at run time.
  static std::string other_account;
  TempDir files;
  Listener listener;
};

std::string Refusals::other_account;

// The refusals that hold for each game account alike: a row is tried as
// play, as versus and as watch.
class RefusalTable;

struct RefusalCase {
  const char* name;
  // Tries what must be refused and checks that it had no effect.
  std::function<void(RefusalTable&)> attempt;
};

using case_printing::PrintTo;

// Each row pairs a refusal with a role; the attempt receives this fixture and uses its helpers,
// its files and its listener.
class RefusalTable : public Refusals,
                     public testing::WithParamInterface<std::tuple<RefusalCase, Role>> {
 public:
  Role role() const { return std::get<1>(GetParam()); }
  const std::string& account() const { return server().account(role()); }

  // A client of this row's account.
  Player client(const std::vector<std::string>& arguments = {"-t"},
                const std::vector<std::string>& command = {},
                const std::vector<std::string>& environment = {}) {
    return Player(ssh_command_as(account(), server(), arguments, command, environment), SIZE,
                  server(), role());
  }

  // The session starts, and nothing else: the marker never shows.
  void expect_only_the_game(Player& player, const std::string& marker) {
    // The rows' command echoes the marker and then runs id, so neither the marker nor id's "uid="
    // may appear.
    EXPECT_TRUE(player.sees_game()) << player.output();
    EXPECT_EQ(player.quits(), 0);
    EXPECT_EQ(player.output().find(marker), std::string_view::npos);
    EXPECT_EQ(player.output().find("uid="), std::string_view::npos);
  }

  // The game of a player who set or sent LD_PRELOAD and PATH has TERM and
  // the session's own PATH, and nothing from the client else; nor has its session.
  void expect_clean_environment(Player& player) {
    const pid_t game = player.joins();
    ASSERT_GT(game, 0);
    // The game's session is found among the sessions of this row's account.
    const pid_t session = wait_for_new_process([&] { return sessions(server(), role()); }, {});
    for (const pid_t pid : {game, session}) {
      const std::vector<std::string> environment = process_environment(pid);
      for (const std::string& entry : environment) {
        // Neither the game nor its session may carry LD_PRELOAD, or any value naming the path the
        // rows set or send.
        EXPECT_FALSE(entry.starts_with("LD_PRELOAD=")) << pid << ": " << entry;
        EXPECT_EQ(entry.find("rallix-evil"), std::string::npos) << pid << ": " << entry;
      }
      if (pid == game) {
        // The game's environment is exactly these two entries in this order, whatever the client
        // set or sent.
        EXPECT_EQ(environment,
                  (std::vector<std::string>{"PATH=/usr/bin:/bin", "TERM=xterm-256color"}));
      }
    }
    EXPECT_EQ(player.quits(), 0);
  }

  // A forward the client asks for: the listener never sees a connection.
  void expect_forward_refused(const std::vector<std::string>& arguments, int through,
                              std::string_view bytes = "hello") {
    // The forward arguments go to a real game session, which must still start. The result of
    // connect_and_send is ignored: a forward may be refused either as a refused connection or as
    // one that never reaches the listener.
    Player player = client(arguments);
    EXPECT_TRUE(player.sees_game()) << player.output();
    connect_and_send(through, bytes);
    EXPECT_FALSE(listener.reached());
    EXPECT_EQ(player.quits(), 0);
  }

  // An SFTP or scp client run to its end: its output and exit status.
  std::pair<std::string, int> transfer(const std::string& tool,
                                       const std::vector<std::string>& arguments) {
    // sftp and scp run from /usr/bin with the same client options as ssh, and with -P, their flag
    // for the port.
    std::vector<std::string> argv{"/usr/bin/" + tool};
    const std::vector<std::string> options = ssh_client_options();
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"-P", std::to_string(server().port())});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Player tool_client(argv);
    const std::optional<int> status = tool_client.exit_status();
    // A client that gave no status counts as -1, which the rows' non-zero status checks treat like
    // any other failure.
    return {std::string(tool_client.output()), status.value_or(-1)};
  }
  // The user@host:path form that scp and sftp take for a remote path.
  std::string remote(const std::string& path) const { return account() + "@127.0.0.1:" + path; }
};

TEST_P(RefusalTable, HasNoEffect) {
  std::get<0>(GetParam()).attempt(*this);
}

const std::string MARKER = "rallix-marker-7731";

// What a SOCKS5 client sends to reach 127.0.0.1:port through ssh -D.
std::string socks_request(int port) {
  // The length is given because the fixed prefix holds NUL bytes, at which a plain string literal
  // would be cut short.
  std::string request("\x05\x01\x00\x05\x01\x00\x01\x7f\x00\x00\x01", 11);
  // The port goes high byte first: port 8080 is sent as 0x1f, then 0x90.
  request.push_back(static_cast<char>(port >> 8));
  request.push_back(static_cast<char>(port & 0xff));
  return request;
}

const RefusalCase REFUSALS[] = {
    {"command_with_a_terminal_gets_the_game",
     [](RefusalTable& t) {
       // With a terminal, the command is ignored and the game runs in its place.
       Player player = t.client({"-t"}, {"echo " + MARKER + "; id"});
       t.expect_only_the_game(player, MARKER);
     }},
    {"command_without_a_terminal_gets_one_line",
     [](RefusalTable& t) {
       // Without a terminal, the command is refused with one line and status 1, and nothing of it
       // runs.
       Player player = t.client({"-T"}, {"echo " + MARKER + "; id"});
       EXPECT_EQ(player.exit_status(), 1);
       EXPECT_EQ(player.output(), NEEDS_TERMINAL);
     }},
    {"no_terminal_gets_one_line",
     [](RefusalTable& t) {
       Player player = t.client({"-T"});
       EXPECT_EQ(player.exit_status(), 1);
       EXPECT_EQ(player.output(), NEEDS_TERMINAL);
       // No game of this row's account may have started.
       EXPECT_TRUE(games(server(), t.role()).empty());
     }},
    {"local_forward",
     [](RefusalTable& t) {
       const int local = testing_support::free_port();
       t.expect_forward_refused(
           {"-t", "-L", std::to_string(local) + ":127.0.0.1:" + std::to_string(t.listener.port())},
           local);
     }},
    {"remote_forward",
     [](RefusalTable& t) {
       // The remote port is on the server, which is this same host, so the test connects to it on
       // loopback.
       const int remote_port = testing_support::free_port();
       t.expect_forward_refused(
           {"-t", "-R",
            std::to_string(remote_port) + ":127.0.0.1:" + std::to_string(t.listener.port())},
           remote_port);
     }},
    {"dynamic_forward",
     [](RefusalTable& t) {
       // The SOCKS request asks the client's own proxy for the listener's port, so an open forward
       // would carry the bytes there.
       const int socks = testing_support::free_port();
       t.expect_forward_refused({"-t", "-D", std::to_string(socks)}, socks,
                                socks_request(t.listener.port()));
     }},
    {"stdio_forward",
     [](RefusalTable& t) {
       // -W asks for a forward in place of any session, so the client ends with 255 and the
       // listener sees nothing.
       Player player = t.client({"-W", "127.0.0.1:" + std::to_string(t.listener.port())});
       EXPECT_EQ(player.exit_status(), 255);
       EXPECT_FALSE(t.listener.reached());
     }},
    {"sftp_lists_nothing",
     [](RefusalTable& t) {
       // The accounts' home is the state directory, where session.conf lies, so seeing it listed
       // would mean sftp got through.
       const std::string batch = t.files.path("batch");
       run_command("echo 'ls -la' > " + batch);
       const auto [output, status] = t.transfer("sftp", {"-b", batch, t.account() + "@127.0.0.1"});
       EXPECT_NE(status, 0);
       EXPECT_EQ(output.find("session.conf"), std::string::npos) << output;
     }},
    {"scp_copies_nothing_out",
     [](RefusalTable& t) {
       const std::string copy = t.files.path("copy");
       const auto [output, status] = t.transfer("scp", {t.remote("/etc/passwd"), copy});
       EXPECT_NE(status, 0);
       EXPECT_FALSE(std::filesystem::exists(copy)) << output;
     }},
    {"legacy_scp_copies_nothing_out",
     [](RefusalTable& t) {
       const std::string copy = t.files.path("copy");
       // -O makes scp use the old scp protocol in place of SFTP, so both ways of copying are
       // tried.
       const auto [output, status] = t.transfer("scp", {"-O", t.remote("/etc/passwd"), copy});
       EXPECT_NE(status, 0);
       EXPECT_FALSE(std::filesystem::exists(copy)) << output;
     }},
    {"scp_copies_nothing_in",
     [](RefusalTable& t) {
       // The drop folder is writable by every account, so a copy that was allowed would land here.
       const std::string landed = t.files.path("drop/landed");
       const auto [output, status] = t.transfer("scp", {"/etc/hostname", t.remote(landed)});
       EXPECT_NE(status, 0);
       EXPECT_FALSE(std::filesystem::exists(landed)) << output;
     }},
    {"legacy_scp_copies_nothing_in",
     [](RefusalTable& t) {
       const std::string landed = t.files.path("drop/landed");
       const auto [output, status] = t.transfer("scp", {"-O", "/etc/hostname", t.remote(landed)});
       EXPECT_NE(status, 0);
       EXPECT_FALSE(std::filesystem::exists(landed)) << output;
     }},
    {"set_env_ld_preload",
     [](RefusalTable& t) {
       Player player = t.client({"-t", "-o", "SetEnv=LD_PRELOAD=/tmp/rallix-evil.so"});
       t.expect_clean_environment(player);
     }},
    {"set_env_path",
     [](RefusalTable& t) {
       Player player = t.client({"-t", "-o", "SetEnv=PATH=/tmp/rallix-evil"});
       t.expect_clean_environment(player);
     }},
    {"send_env_ld_preload",
     [](RefusalTable& t) {
       // A library the client itself loads anyway, so that only the sending is tried.
       Player player = t.client({"-t", "-o", "SendEnv=LD_PRELOAD"}, {}, {"LD_PRELOAD=libc.so.6"});
       t.expect_clean_environment(player);
     }},
    {"send_env_path",
     [](RefusalTable& t) {
       Player player =
           t.client({"-t", "-o", "SendEnv=PATH"}, {}, {"PATH=/tmp/rallix-evil:/usr/bin:/bin"});
       t.expect_clean_environment(player);
     }},
};

std::string refusal_row_name(const testing::TestParamInfo<std::tuple<RefusalCase, Role>>& row) {
  return std::string(std::get<0>(row.param).name) + "_as_" + role_name(std::get<1>(row.param));
}

// 16 refusals times 3 roles make 48 tests, each named after its case, then _as_, then its role.
INSTANTIATE_TEST_SUITE_P(Attempts, RefusalTable,
                         testing::Combine(testing::ValuesIn(REFUSALS), testing::ValuesIn(ROLES)),
                         refusal_row_name);

// Accounts that are no game account: sshd lets none of them in.
struct LoginCase {
  const char* name;
  // A function, not a string: the other account is named in SetUpTestSuite, and the shared
  // server's accounts exist only after global setup, both after the cases are made.
  std::function<std::string()> account;
};

class LoginRefusal : public Refusals, public testing::WithParamInterface<LoginCase> {};

TEST_P(LoginRefusal, IsRefusedBeforeAnySession) {
  expect_login_refused(GetParam().account());
}

INSTANTIATE_TEST_SUITE_P(Accounts, LoginRefusal,
                         testing::Values(LoginCase{"root", [] { return std::string("root"); }},
                                         LoginCase{"another_account_with_an_empty_password",
                                                   [] { return Refusals::other_account; }},
                                         LoginCase{"the_match_servers_account",
                                                   [] { return server().accounts().hub; }}),
                         case_name<LoginCase>);

// ---- One player cannot hurt the others -------------------------------------

struct WindowCase {
  const char* name;
  TerminalSize size;
};

class HugeWindow : public Hosted, public testing::WithParamInterface<WindowCase> {};

TEST_P(HugeWindow, EndsItsOwnGameWhileAnotherPlaysOn) {
  // The other game is already running when the huge window connects, so its frame rate is measured
  // while the huge one starts and ends.
  Player other(ssh_command(server()));
  const pid_t other_game = other.joins();
  ASSERT_GT(other_game, 0);

  Player huge(ssh_command(server()), GetParam().size);
  // The measuring stops early once the huge client has exited.
  const std::vector<double> rates =
      frame_rates({&other, &huge}, 2s, [&] { return huge.client().try_wait().has_value(); });
  EXPECT_GE(rates[0], LEAST_FRAME_RATE) << "the other game's frames per second meanwhile";
  EXPECT_TRUE(huge.exit_status(1s)) << "its game ended and its connection closed";
  // The huge window's game is gone, and the other one is still the same process.
  EXPECT_EQ(games(), std::vector<pid_t>{other_game}) << "only the other game runs";
  EXPECT_EQ(other.quits(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeWindow,
                         testing::Values(WindowCase{"w12000_h12000", {12000, 12000}},
                                         WindowCase{"w65535_h65535", {65535, 65535}}),
                         case_name<WindowCase>);

TEST_F(Hosted, AKilledClientsGameIsGoneWithin3s) {
  Player player(ssh_command(server()));
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  ::kill(player.client().pid(), SIGKILL);
  // The client dies without closing its connection in order; its game must end all the same.
  EXPECT_TRUE(wait_process_gone(game, 3s));
}

TEST_F(Hosted, AConnectionThatOpensNoSessionIsClosed) {
  Player idle(ssh_command(server(), {"-N"}));
  // -N asks for no session at all; the limit is sshd's unused-connection timeout with 3 s of
  // slack.
  EXPECT_TRUE(idle.exit_status(UNUSED_CONNECTION + 3s)) << "ssh -N still connected";
}

// At most 4 players, 3 from one address, play and versus counted
// together; a place frees when its game is killed.
TEST_F(Hosted, TheCapsHoldAndAKilledGamesPlaceFrees) {
  const auto from = [](const char* address, Role role = Role::Play) {
    // -b sets the client's source address. Every 127.x.x.x address is loopback, so each one stands
    // for a different player address on the same host.
    return Player::command(role, server(), {"-t", "-b", address});
  };
  const auto expect_full = [](Player& player) {
    EXPECT_EQ(player.exit_status(), 1);
    EXPECT_NE(player.output().find(FULL), std::string_view::npos) << player.output();
    EXPECT_EQ(frames_in(player.output()), 0u);
  };
  Player first(from("127.0.0.1"));
  const pid_t first_game = first.joins();
  ASSERT_GT(first_game, 0);
  Player second(from("127.0.0.1", Role::Versus), SIZE, server(), Role::Versus);
  ASSERT_TRUE(second.sees_game()) << second.output();
  Player third(from("127.0.0.1"));
  ASSERT_TRUE(third.sees_game());

  Player fourth_from_one(from("127.0.0.1", Role::Versus), SIZE, server(), Role::Versus);
  expect_full(fourth_from_one);
  Player from_two(from("127.0.0.2"));
  ASSERT_TRUE(from_two.sees_game()) << "another address still gets a place";
  Player fifth(from("127.0.0.3", Role::Versus), SIZE, server(), Role::Versus);
  expect_full(fifth);

  ::kill(first_game, SIGKILL);
  EXPECT_TRUE(first.exit_status()) << "the killed game's connection closed";
  Player after_kill(from("127.0.0.3"));
  EXPECT_TRUE(after_kill.sees_game()) << "the killed game's place went to the next player";
}

// Watchers have places of their own: at most 3, 2 from one address, and
// players from the same address are counted apart from them.
TEST_F(Hosted, WatchersHaveCapsOfTheirOwn) {
  const auto from = [](const char* address, Role role) {
    return Player::command(role, server(), {"-t", "-b", address});
  };
  const auto watcher = [&](const char* address) {
    return std::make_unique<Player>(from(address, Role::Watch), SIZE, server(), Role::Watch);
  };
  std::vector<std::unique_ptr<Player>> in;
  for (const char* address : {"127.0.0.1", "127.0.0.1", "127.0.0.2"}) {
    in.push_back(watcher(address));
    ASSERT_TRUE(in.back()->sees_game()) << in.back()->output();
  }
  const auto third_from_one = watcher("127.0.0.1");
  EXPECT_EQ(third_from_one->exit_status(), 1);
  EXPECT_NE(third_from_one->output().find(FULL), std::string_view::npos)
      << third_from_one->output();
  const auto fourth = watcher("127.0.0.3");
  EXPECT_EQ(fourth->exit_status(), 1);
  EXPECT_NE(fourth->output().find(FULL), std::string_view::npos) << fourth->output();

  // The players' own caps, untouched by the watchers of their address.
  std::vector<std::unique_ptr<Player>> players;
  for (unsigned player = 0; player < SHARED.max_per_address; ++player) {
    players.push_back(std::make_unique<Player>(from("127.0.0.1", Role::Play)));
    EXPECT_GT(players.back()->joins(), 0) << "player " << player << " beside three watchers";
  }
  for (const auto& player : players) {
    EXPECT_EQ(player->quits(), 0);
  }
  for (const auto& watching : in) {
    EXPECT_EQ(watching->quits(), 0);
  }
}

// Three players at once: each gets its frames, and each paddle moves on its own keys only.
TEST_F(Hosted, ThreeSessionsEachPlayTheirOwnGame) {
  Player a(ssh_command(server()));
  Player b(ssh_command(server()));
  Player c(ssh_command(server()));
  for (Player* player : {&a, &b, &c}) {
    ASSERT_TRUE(player->sees_game());
  }
  const std::vector<double> rates = frame_rates({&a, &b, &c}, 2s);
  for (const double rate : rates) {
    EXPECT_GE(rate, LEAST_FRAME_RATE);
  }

  // Read before any key, so each later check compares against where that paddle started.
  const int a_top = a.paddle_top();
  const int b_top = b.paddle_top();
  const int c_top = c.paddle_top();
  a.client().write("w");
  ASSERT_TRUE(a.paddle_goes([&](int row) { return row < a_top; }));
  // The drain lets a's move finish before a's position is read again, so a_moved is where a's
  // paddle came to rest.
  drain_all({&a, &b, &c}, 300ms);
  const int a_moved = a.paddle_top();
  EXPECT_EQ(b.paddle_top(), b_top);
  b.client().write("s");
  ASSERT_TRUE(b.paddle_goes([&](int row) { return row > b_top; }));
  drain_all({&a, &b, &c}, 300ms);
  EXPECT_EQ(a.paddle_top(), a_moved) << "b's key moved a's paddle";
  EXPECT_EQ(c.paddle_top(), c_top) << "someone's key moved c's paddle";
  for (Player* player : {&a, &b, &c}) {
    EXPECT_EQ(player->quits(), 0);
  }
}

// ---- The server's life: keys kept, the time and idle limits, stopping -------

std::string host_keys(const SshServer& host) {
  // Sorted, since the answers for the two key types can come in either order; stderr is dropped so
  // that only keys are compared.
  return run_command("ssh-keyscan -p " + std::to_string(host.port()) +
                     " -t ed25519,rsa 127.0.0.1 2>/dev/null | sort");
}

TEST(ServerLife, KeepsItsKeysEndsGamesOnTimeAndOnStop) {
  SshServer host(account_name("l"));
  // A server of its own, stopped and started again within this test.
  host.start({2, 2, "60"});
  const std::string keys = host_keys(host);
  ASSERT_NE(keys.find("ssh-ed25519"), std::string::npos) << keys;

  Player player(ssh_command(host), SIZE, host);
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  const auto stopping = Clock::now();
  // stop gives serve-ssh's exit status, or nothing when there is none.
  const std::optional<int> stopped = host.stop();
  EXPECT_LT(Clock::now() - stopping, 5s) << "every game ended within 5 s";
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(WIFEXITED(*stopped) && WEXITSTATUS(*stopped) == 0) << host.log();
  EXPECT_TRUE(games(host).empty() && sessions(host).empty()) << "no game left running";
  EXPECT_TRUE(player.exit_status(3s)) << "the player's connection closed";
  EXPECT_EQ(last_console_state(player.output()).alternate_screen, false) << "terminal given back";

  // Three seconds of play at most this time. A frozen client (stopped, its
  // connection open) loses its game on time as well.
  host.start({2, 2, "0.05"});
  // The second start reuses the state directory, so the host keys must come back unchanged.
  EXPECT_EQ(host_keys(host), keys) << "players' known_hosts stay valid";
  Player frozen(ssh_command(host), SIZE, host);
  const pid_t frozen_game = frozen.joins();
  ASSERT_GT(frozen_game, 0);
  ::kill(frozen.client().pid(), SIGSTOP);
  // The frozen client, stopped by SIGSTOP above, reads nothing yet keeps its connection; this
  // second player is the one whose time is measured.
  Player timed(ssh_command(host), SIZE, host);
  ASSERT_GT(timed.joins(), 0);
  const auto started = Clock::now();
  EXPECT_TRUE(timed.exit_status(10s)) << "the game ended on its own";
  const auto played = Clock::now() - started;
  // The limit of 0.05 minutes is 3 s. Timing starts only after joins, so part of those 3 s has
  // already passed: more than 2 s is required, and up to 2 s of slack past 3 s.
  EXPECT_GT(played, 2s);
  EXPECT_LT(played, 3s + 2s);
  EXPECT_EQ(last_console_state(timed.output()).alternate_screen, false) << "terminal given back";
  EXPECT_EQ(last_console_state(timed.output()).cursor_visible, true);
  // The frozen client's game must end on time as well; the client itself, still stopped, is killed
  // after this check.
  EXPECT_TRUE(wait_process_gone(frozen_game, 3s)) << "the frozen client's game";
  ::kill(frozen.client().pid(), SIGKILL);
}

// Three seconds without a key end a player; keys keep another one playing,
// and a watcher, who has no idle limit, keeps watching.
TEST(ServerLife, EndsAPlayerAfterTheIdleLimitButNotAWatcher) {
  SshServer host(account_name("i"));
  ServerSettings settings;
  // 0.05 minutes is 3 s without a key.
  settings.max_idle_minutes = "0.05";
  host.start(settings);
  Player watcher(Player::command(Role::Watch, host), SIZE, host, Role::Watch);
  ASSERT_GT(watcher.joins(), 0);
  Player idle(ssh_command(host), SIZE, host);
  ASSERT_GT(idle.joins(), 0);
  Player busy(ssh_command(host), SIZE, host);
  ASSERT_GT(busy.joins(), 0);

  const auto started = Clock::now();
  bool up = true;
  // Seven seconds is more than twice the idle limit. busy sends w and s in turn about every 400
  // ms, so it never goes 3 s without a key, while all three outputs are kept drained.
  while (Clock::now() - started < 7s) {
    busy.client().write(up ? "w" : "s");
    up = !up;
    drain_all({&idle, &busy, &watcher}, 400ms);
  }
  ASSERT_TRUE(idle.exit_status(1s)) << "the idle player still plays";
  // An idle end exits with status 1.
  EXPECT_EQ(idle.exit_status(), 1);
  const std::string_view output = idle.output();
  // The last switch back from the alternate screen; the idle message must come after it, on the
  // normal screen.
  const std::size_t given_back = output.rfind("\x1b[?1049l");
  ASSERT_NE(given_back, std::string_view::npos) << output;
  EXPECT_NE(output.find("Ended after 0.05 minutes without a key", given_back),
            std::string_view::npos)
      << "the line after the terminal is given back:\n"
      << output.substr(given_back);
  // try_wait has no status while the client still runs.
  EXPECT_FALSE(busy.client().try_wait()) << "a player pressing keys was ended";
  EXPECT_FALSE(watcher.client().try_wait()) << "a watcher was ended";
  EXPECT_EQ(busy.quits(), 0);
  EXPECT_EQ(watcher.quits(), 0);
}

// serve-ssh run to its end with `arguments` after the loopback address:
// what it wrote, then "status=N". One that serves instead of refusing is
// stopped after a minute.
std::string serve_ssh_refusing(const std::string& arguments) {
  // timeout stops a run that serves instead, and its status then shows 124, so the checks for
  // status=1 fail. stderr is merged into the captured text, so refusals printed there are found.
  return run_command("timeout 60 " +
                     shell_quote(std::string(RALLIX_SOURCE_DIR) + "/scripts/serve-ssh") +
                     " --listen 127.0.0.1 --port " + std::to_string(testing_support::free_port()) +
                     " " + arguments + " 2>&1; echo status=$?");
}

std::string account_options(const Accounts& accounts) {
  return "--user " + accounts.play + " --versus-user " + accounts.versus + " --watch-user " +
         accounts.watch + " --hub-user " + accounts.hub;
}

TEST_F(Hosted, ASecondServerOfTheSameStateLeavesTheFirstOnesGamesAlone) {
  Player player(ssh_command(server()));
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  // The match server's pids before the second serve-ssh, compared with those after it.
  const std::vector<pid_t> hub = hubs();
  // The same state directory and the same accounts as the shared server: the second must refuse
  // and stop with status 1.
  const std::string output = serve_ssh_refusing("--state-dir " + server().state_dir() + " " +
                                                account_options(server().accounts()));
  EXPECT_NE(output.find("another serve-ssh serves"), std::string::npos) << output;
  EXPECT_NE(output.find("status=1"), std::string::npos) << output;
  EXPECT_EQ(games(), std::vector<pid_t>{game});
  EXPECT_EQ(hubs(), hub) << "the first one's match server";
  EXPECT_EQ(player.quits(), 0);
}

// A value no program it starts would take is refused before anything is
// made: otherwise every session, or the match server, would refuse it.
struct OptionCase {
  const char* name;
  const char* options;
  const char* refusal;
};

class RefusedOption : public Hosted, public testing::WithParamInterface<OptionCase> {};

TEST_P(RefusedOption, StopsServeSshBeforeAnythingIsMade) {
  const TempDir dir;
  ::chmod(dir.path("").c_str(), 0755);
  // The state folder lies inside a fresh directory and the accounts have names never made, so no
  // state folder after the run shows that nothing was made.
  const std::string output = serve_ssh_refusing(
      "--state-dir " + dir.path("state") + " " +
      account_options(Accounts::named(account_name("v"))) + " " + GetParam().options);
  EXPECT_NE(output.find(GetParam().refusal), std::string::npos) << output;
  EXPECT_NE(output.find("status=1"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(dir.path("state"))) << output;
}

// Each value is one past its limit: 2000000 and 1000000.5 against 1000000, 16667 against 16666,
// 1000001 against 1000000, and 9000 plus 985 is 9985, one past 9984; 010 is refused for its
// leading zero.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedOption,
    testing::Values(OptionCase{"idle_minutes_past_the_games_limit", "--max-idle-minutes 2000000",
                               "--max-idle-minutes takes at most 1000000 minutes"},
                    OptionCase{"idle_minutes_a_fraction_past_it", "--max-idle-minutes 1000000.5",
                               "--max-idle-minutes takes at most 1000000 minutes"},
                    OptionCase{"minutes_past_the_sessions_limit", "--max-minutes 16667",
                               "--max-minutes takes at most 16666 minutes"},
                    OptionCase{"per_address_past_the_sessions_limit",
                               "--max-watchers-per-address 1000001",
                               "--max-watchers-per-address takes at most 1000000"},
                    OptionCase{"leading_zeros", "--max-per-address 010",
                               "--max-per-address takes a positive whole number"},
                    OptionCase{"more_than_the_match_server_connects",
                               "--max-players 9000 --max-watchers 985",
                               "--max-players and --max-watchers take at most 9984 together"}),
    case_name<OptionCase>);

// ---- The accounts and the match server ---------------------------------------

std::string the_accounts_database() {
  // Compared as a whole before and after, so any change to an account or group shows.
  return read_file("/etc/passwd") + read_file("/etc/shadow") + read_file("/etc/group") +
         read_file("/etc/gshadow");
}

// An account serve-ssh would have to make already exists, not made by it
// (or not for that use), or a group of its name does: it stops before it
// makes or changes any account.
struct UnmadeCase {
  const char* name;
  const char* option;
  std::function<std::string()> existing;
  const char* refusal;
};

class UnmadeAccount : public Hosted, public testing::WithParamInterface<UnmadeCase> {};

TEST_P(UnmadeAccount, IsLeftAsItWasAndNothingIsMade) {
  const TempDir dir;
  ::chmod(dir.path("").c_str(), 0755);
  Accounts accounts = Accounts::named(account_name("u"));
  const std::string existing = GetParam().existing();
  // The chosen option's field is replaced by the existing name, through a conditional that picks
  // the member to assign; the other three keep their fresh names.
  const std::string option = GetParam().option;
  (option == "--user"          ? accounts.play
   : option == "--versus-user" ? accounts.versus
   : option == "--watch-user"  ? accounts.watch
                               : accounts.hub) = existing;
  // Taken before serve-ssh runs, and it must match byte for byte afterwards.
  const std::string before = the_accounts_database();
  const std::string output =
      serve_ssh_refusing("--state-dir " + dir.path("state") + " " + account_options(accounts));
  // The refusal names the clashing account or group and points to the option to change.
  EXPECT_NE(output.find(std::string(GetParam().refusal) + " " + existing), std::string::npos)
      << output;
  EXPECT_NE(output.find("choose another with " + option), std::string::npos) << output;
  EXPECT_NE(output.find("status=1"), std::string::npos) << output;
  EXPECT_EQ(the_accounts_database(), before);
}

const char* const NOT_MADE = "an account named";

INSTANTIATE_TEST_SUITE_P(
    Accounts, UnmadeAccount,
    testing::Values(
        UnmadeCase{"play_daemon", "--user", [] { return std::string("daemon"); }, NOT_MADE},
        UnmadeCase{"versus_daemon", "--versus-user", [] { return std::string("daemon"); },
                   NOT_MADE},
        UnmadeCase{"watch_daemon", "--watch-user", [] { return std::string("daemon"); }, NOT_MADE},
        UnmadeCase{"hub_daemon", "--hub-user", [] { return std::string("daemon"); }, NOT_MADE},
        UnmadeCase{"hub_a_game_account", "--hub-user", [] { return server().account(); }, NOT_MADE},
        UnmadeCase{"versus_the_match_servers_account", "--versus-user",
                   [] { return server().accounts().hub; }, NOT_MADE},
        UnmadeCase{"watch_a_group_without_an_account", "--watch-user",
                   [] { return std::string("staff"); }, "a group named"}),
    case_name<UnmadeCase>);

// The fields of a line of /etc/passwd, /etc/shadow or /etc/group.
std::vector<std::string> entry_of(const std::string& file, const std::string& name) {
  std::istringstream lines(read_file(file));
  for (std::string line; std::getline(lines, line);) {
    // The name must be followed by a colon, so a name that merely begins another does not match.
    if (line.starts_with(name + ":")) {
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, ':');) {
        fields.push_back(field);
      }
      // getline drops an empty last field, so it is added back: "g:x:1000:" splits into three
      // fields and becomes four, the size the group check expects.
      if (line.ends_with(':')) {
        fields.emplace_back();
      }
      return fields;
    }
  }
  return {};
}

// An empty text gives no parts.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream list(text);
  for (std::string part; std::getline(list, part, ',');) {
    parts.push_back(part);
  }
  return parts;
}

struct FileMode {
  uid_t owner;
  gid_t group;
  mode_t mode;  // type bits included
  bool operator==(const FileMode&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FileMode& file) {
  // The mode is printed in octal with its type bits, as 40750 for a directory with 0750.
  return out << file.owner << ":" << file.group << " " << std::oct << file.mode << std::dec;
}

FileMode mode_of(const std::string& path) {
  // lstat describes a symbolic link itself, not its target. A path that cannot be read gives all
  // zeros, which match none of the expected values, since each carries type bits.
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return {0, 0, 0};
  }
  return {info.st_uid, info.st_gid, info.st_mode};
}

TEST_F(Hosted, MakesTheGameAccountsAndTheMatchServersAccountAsTheyShouldBe) {
  const Accounts& accounts = server().accounts();
  const std::vector<std::string> hub = entry_of("/etc/passwd", accounts.hub);
  ASSERT_EQ(hub.size(), 7u);
  const uid_t hub_uid = server().hub_uid();
  // Field 3 of a passwd line is the primary group id.
  const gid_t hub_gid = static_cast<gid_t>(std::stoul(hub[3]));
  // The match server never runs as root.
  EXPECT_NE(hub_uid, 0u);
  EXPECT_EQ(hub[4], testing_support::HUB_ACCOUNT_MARK);
  EXPECT_EQ(hub[5], server().state_dir() + "/hub");
  EXPECT_EQ(hub[6], "/usr/sbin/nologin");
  const std::vector<std::string> hub_password = entry_of("/etc/shadow", accounts.hub);
  ASSERT_GE(hub_password.size(), 2u);
  // A password field starting with ! or * accepts no password.
  EXPECT_TRUE(hub_password[1].starts_with("!") || hub_password[1].starts_with("*"))
      << "the match server's password is locked: " << hub_password[1];
  // Its own group, named like it, whose other members are the game accounts alone.
  const std::vector<std::string> hub_group = entry_of("/etc/group", accounts.hub);
  ASSERT_EQ(hub_group.size(), 4u);
  EXPECT_EQ(std::stoul(hub_group[2]), hub_gid);
  // Sorted on both sides, so the order of the group's members does not matter.
  std::vector<std::string> members = split_commas(hub_group[3]);
  std::ranges::sort(members);
  std::vector<std::string> games{accounts.play, accounts.versus, accounts.watch};
  std::ranges::sort(games);
  EXPECT_EQ(members, games);
  // id -G prints every group id of the account, so a single one, its own, means no other group.
  EXPECT_EQ(run_command("id -G " + accounts.hub), std::to_string(hub_gid) + "\n")
      << "the match server's account is in no other group";

  const std::string shells = read_file("/etc/shells");
  for (const Role role : ROLES) {
    const std::string& name = server().account(role);
    const std::vector<std::string> entry = entry_of("/etc/passwd", name);
    ASSERT_EQ(entry.size(), 7u) << name;
    // No game account shares the match server's uid.
    EXPECT_NE(server().account_uid(role), hub_uid);
    EXPECT_EQ(entry[4], testing_support::GAME_ACCOUNT_MARK) << name;
    EXPECT_EQ(entry[5], server().state_dir()) << name;
    EXPECT_EQ(entry[6], std::string(testing_support::INSTALL_DIR) + "/rallix-session") << name;
    // The session program must be missing from /etc/shells, so it is no login shell other accounts
    // could choose.
    EXPECT_EQ(shells.find(entry[6]), std::string::npos) << "a login shell for others: " << name;
    // An empty password field: players log in with no password.
    EXPECT_EQ(entry_of("/etc/shadow", name).at(1), "") << "an empty password: " << name;
    // Field 2 of the group line must equal field 3 of the passwd line, so the account's primary
    // group is the one of its own name.
    EXPECT_EQ(entry_of("/etc/group", name).at(2), entry[3]) << "a group of its own: " << name;
  }

  const std::string state = server().state_dir();
  // The match server's folder is its own and its group's, shut to others; its socket lets its
  // owner and group connect.
  EXPECT_EQ(mode_of(state + "/hub"), (FileMode{hub_uid, hub_gid, S_IFDIR | 0750}));
  EXPECT_EQ(mode_of(server().hub_socket()), (FileMode{hub_uid, hub_gid, S_IFSOCK | 0660}));
  EXPECT_EQ(mode_of(state + "/session.conf"), (FileMode{0, 0, S_IFREG | 0644}));
  // Each folder holds one file per place, slot-0 up to one below its count, owned by root and
  // writable by the match server's group.
  for (const auto& [folder, count] :
       {std::pair{"slots", SHARED.max_players}, std::pair{"watch-slots", SHARED.max_watchers}}) {
    EXPECT_EQ(mode_of(state + "/" + folder), (FileMode{0, 0, S_IFDIR | 0755})) << folder;
    for (unsigned index = 0; index < count; ++index) {
      const std::string place = state + "/" + folder + "/slot-" + std::to_string(index);
      EXPECT_EQ(mode_of(place), (FileMode{0, hub_gid, S_IFREG | 0660})) << place;
    }
  }
  const std::string settings = read_file(state + "/session.conf");
  for (const std::string& line :
       {"role " + accounts.play + " play", "role " + accounts.versus + " versus",
        "role " + accounts.watch + " watch", "hub-socket " + server().hub_socket(),
        std::string("watching on")}) {
    // Each line must be whole, ended by a newline.
    EXPECT_NE(settings.find(line + "\n"), std::string::npos) << line << " in\n" << settings;
  }
  // Newlines on both sides make it a whole line naming exactly the three game accounts, in this
  // order.
  EXPECT_NE(read_file(state + "/sshd_config")
                .find("\nAllowUsers " + accounts.play + " " + accounts.versus + " " +
                      accounts.watch + "\n"),
            std::string::npos);
}

// The value of the field `name` of /proc/PID/status.
std::string status_field(pid_t pid, const std::string& name) {
  for (const std::string& line : process_status(pid)) {
    if (line.starts_with(name + ":")) {
      // The value starts after the colon and any spaces or tabs. A field with nothing after them
      // gives an empty string, and a missing field gives "(none)", so the two stay apart.
      const std::size_t value = line.find_first_not_of(" \t", name.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  return "(none)";
}

// The soft limit on open files of a process.
unsigned long open_files_limit(pid_t pid) {
  std::istringstream lines(read_file("/proc/" + std::to_string(pid) + "/limits"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Max open files")) {
      // stoul skips the spaces, reads the soft limit, the first number on the line, and stops
      // before the hard one.
      return std::stoul(line.substr(std::string_view("Max open files").size()));
    }
  }
  // 0 when the line is missing.
  return 0;
}

TEST_F(Hosted, RunsTheMatchServerAsItsOwnAccountWithNothingMore) {
  const std::vector<pid_t> running = hubs();
  ASSERT_EQ(running.size(), 1u);
  const pid_t hub = running.front();
  const std::string uid = std::to_string(server().hub_uid());
  // The primary gid of the match server's account, read from the account database.
  const std::string gid = std::to_string(::getpwnam(server().accounts().hub.c_str())->pw_gid);
  // Four ids per line, real, effective, saved and file system, and all must be the match server's.
  EXPECT_EQ(status_field(hub, "Uid"), uid + "\t" + uid + "\t" + uid + "\t" + uid);
  EXPECT_EQ(status_field(hub, "Gid"), gid + "\t" + gid + "\t" + gid + "\t" + gid);
  const std::string groups = status_field(hub, "Groups");
  // Its supplementary groups are empty, or only its own group.
  EXPECT_TRUE(groups.empty() || groups == gid) << "root's groups kept: " << groups;
  for (const char* capabilities : {"CapInh", "CapPrm", "CapEff", "CapBnd", "CapAmb"}) {
    // Every capability set empty: sixteen hex zeros.
    EXPECT_EQ(status_field(hub, capabilities), "0000000000000000") << capabilities;
  }
  // NoNewPrivs set to 1 means no exec can give the process more privileges.
  EXPECT_EQ(status_field(hub, "NoNewPrivs"), "1");
  EXPECT_EQ(::getsid(hub), hub) << "a session of its own, out of reach of the terminal's signals";
  EXPECT_EQ(process_environment(hub), std::vector<std::string>{"PATH=/usr/bin:/bin"});

  const std::vector<std::string> command = process_command_line(hub);
  // Ten fixed words and the connection count, which is checked apart because only a lower bound is
  // asked of it.
  ASSERT_EQ(command.size(), 11u);
  const std::vector<std::string> expected{std::string(testing_support::INSTALL_DIR) + "/rallix-hub",
                                          "--socket",
                                          server().hub_socket(),
                                          "--play-uid",
                                          std::to_string(server().account_uid(Role::Play)),
                                          "--versus-uid",
                                          std::to_string(server().account_uid(Role::Versus)),
                                          "--watch-uid",
                                          std::to_string(server().account_uid(Role::Watch)),
                                          "--max-connections"};
  EXPECT_EQ(std::vector<std::string>(command.begin(), command.end() - 1), expected);
  const unsigned long connections = std::stoul(command.back());
  EXPECT_GE(connections, SHARED.max_players + SHARED.max_watchers) << "every player and watcher";
  // Each connection holds a descriptor, so the open-files limit must lie above the connection
  // count.
  EXPECT_GT(open_files_limit(hub), connections) << "its descriptor limit fits its connections";
}

// Connects to the match server's socket as `account`, with its groups: 0,
// or the errno of the failure.
int connect_as(const std::string& account, const std::string& socket_path) {
  const auto connected = testing_support::connect_as(account, socket_path);
  // 0 on success, otherwise the errno carried in the error.
  return connected ? 0 : connected.error();
}

TEST_F(Hosted, OnlyTheGameAccountsReachTheMatchServersSocket) {
  for (const Role role : ROLES) {
    EXPECT_EQ(connect_as(server().account(role), server().hub_socket()), 0) << role_name(role);
  }
  // Accounts outside the match server's group are refused by the socket's 0660 mode.
  EXPECT_EQ(connect_as("nobody", server().hub_socket()), EACCES);
  EXPECT_EQ(connect_as("daemon", server().hub_socket()), EACCES);
}

// Killed, the match server is started again at once, and versus players
// get in again.
TEST_F(Hosted, RestartsTheMatchServerAfterKill9) {
  const std::vector<pid_t> before = hubs();
  ASSERT_EQ(before.size(), 1u);
  // Timing starts just before the kill; the figure printed below is how long until a connection to
  // the socket succeeds again.
  const auto killed = Clock::now();
  ::kill(before.front(), SIGKILL);
  // The killed server's socket file stays behind: only a connection tells
  // that a new one listens.
  ASSERT_TRUE(testing_support::match_server_back(before.front(), server())) << server().log();
  // Printed in the style of the test runner's own lines, as a figure for the log; nothing is
  // checked against it.
  std::cout << "[ figure   ] the match server listened again "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count()
            << " ms after kill -9\n";
  EXPECT_NE(server().log().find("the match server ended (killed by signal 9); starting it again"),
            std::string::npos)
      << server().log();
  // A versus player joining shows that the new match server takes players.
  Player player(Player::command(Role::Versus), SIZE, server(), Role::Versus);
  EXPECT_GT(player.joins(), 0);
  EXPECT_EQ(player.quits(), 0);
}

// Stopping ends the sessions while the match server still runs (so no
// versus player reads that the server stopped), then sshd, and the match
// server last.
TEST(ServerLife, StopsTheSessionsFirstAndTheMatchServerLast) {
  SshServer host(account_name("s"));
  host.start();
  Player player(ssh_command(host), SIZE, host);
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  Player versus(Player::command(Role::Versus, host), SIZE, host, Role::Versus);
  const pid_t match = versus.joins();
  ASSERT_GT(match, 0);
  const std::vector<pid_t> hub = hubs(host);
  ASSERT_EQ(hub.size(), 1u);
  // The listening sshd's pid, read from the pid file in the state directory.
  const pid_t listener = std::stoi(read_file(host.state_dir() + "/sshd.pid"));
  // Every process that must be gone no later than the match server: both games, sshd, and all play
  // and versus sessions.
  std::vector<pid_t> before_hub{game, match, listener};
  for (const Role role : {Role::Play, Role::Versus}) {
    for (const pid_t session : sessions(host, role)) {
      before_hub.push_back(session);
    }
  }

  const auto gone = [](pid_t pid) {
    const std::optional<testing_support::ProcessStat> stat = testing_support::process_stat(pid);
    // A zombie has ended and only waits to be reaped, so it counts as gone.
    return !stat || stat->state == 'Z';
  };
  // When each process was first seen gone, one time for each look: those
  // that end between two looks are seen gone together. The match server
  // is looked at first, so that a process seen running in the look that
  // finds it gone did outlive it.
  std::map<pid_t, Clock::time_point> gone_at;
  std::vector<pid_t> watched{hub.front()};
  watched.insert(watched.end(), before_hub.begin(), before_hub.end());
  // SIGTERM to serve-ssh itself starts the stop whose order is watched.
  ASSERT_EQ(::kill(host.pid(), SIGTERM), 0);
  const bool ended = wait_until(
      [&] {
        const Clock::time_point now = Clock::now();
        for (const pid_t pid : watched) {
          if (!gone_at.contains(pid) && gone(pid)) {
            gone_at.emplace(pid, now);
          }
        }
        return gone_at.contains(hub.front());
      },
      15s, 1ms);
  EXPECT_TRUE(ended) << "the match server still runs";
  const auto hub_gone = gone_at.find(hub.front());
  // Each other process must have been seen gone in the same look as the match server or an earlier
  // one; a process never seen gone fails the check.
  const bool hub_last =
      hub_gone != gone_at.end() && std::ranges::all_of(before_hub, [&](pid_t pid) {
        const auto pid_gone = gone_at.find(pid);
        return pid_gone != gone_at.end() && pid_gone->second <= hub_gone->second;
      });
  EXPECT_TRUE(hub_last) << "the match server ended before the sessions and sshd";
  // The stop after SIGTERM only collects serve-ssh's exit status.
  const std::optional<int> stopped = host.stop();
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(WIFEXITED(*stopped) && WEXITSTATUS(*stopped) == 0) << host.log();
  for (Player* client : {&player, &versus}) {
    EXPECT_TRUE(client->exit_status(3s)) << "a connection still open";
    EXPECT_EQ(last_console_state(client->output()).alternate_screen, false)
        << "terminal given back";
  }
  EXPECT_EQ(versus.output().find("The game server stopped"), std::string_view::npos);
  EXPECT_TRUE(hubs(host).empty());
}

// With watching off, sshd lets nobody in as watch, games publish nothing,
// and versus players still play.
TEST(ServerLife, WithoutWatchingTheWatchAccountIsNotAllowedAndGamesPublishNothing) {
  SshServer host(account_name("n"));
  ServerSettings settings;
  settings.watching = false;
  host.start(settings);
  // The watch account exists but is left out of AllowUsers, so its login fails like that of any
  // account not allowed.
  Refusals::expect_login_refused(host.account(Role::Watch), host);
  EXPECT_NE(read_file(host.state_dir() + "/sshd_config")
                .find("\nAllowUsers " + host.account(Role::Play) + " " +
                      host.account(Role::Versus) + "\n"),
            std::string::npos);

  Player player(ssh_command(host), SIZE, host);
  const pid_t game = player.joins();
  ASSERT_GT(game, 0);
  // No --hub: with watching off, a play game is given no match server to publish to.
  EXPECT_EQ(
      process_command_line(game),
      (std::vector<std::string>{HOSTED, "play", "--max-idle-minutes", settings.max_idle_minutes}));
  Player versus(Player::command(Role::Versus, host), SIZE, host, Role::Versus);
  EXPECT_GT(versus.joins(), 0);
  EXPECT_EQ(player.quits(), 0);
  EXPECT_EQ(versus.quits(), 0);
}

TEST(ServerLife, TheUnitVerifies) {
  // The unit names the checkout it runs from: here, this one.
  const TempDir dir;
  const std::string source = RALLIX_SOURCE_DIR;
  const std::string unit = dir.path("rallix-ssh.service");
  // Every /opt/rallix path in the unit is replaced with this checkout's path, so the programs it
  // names exist when it is verified.
  run_command("sed 's|/opt/rallix|" + source + "|g' " + shell_quote(source) +
              "/hosting/rallix-ssh.service > " + shell_quote(unit));
  // verify prints nothing when it finds nothing wrong; 2>&1 makes its warnings part of the
  // compared output.
  EXPECT_EQ(run_command("systemd-analyze verify " + shell_quote(unit) + " 2>&1"), "");
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before gtest starts, so a run without root stops with one line and status 1 instead of
  // failing test after test.
  if (::geteuid() != 0) {
    std::cerr << "ssh_test needs root: it makes accounts and runs sshd; run it as root or through "
                 "sudo\n";
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  // gtest takes ownership of the environment, sets it up before the first test and tears it down
  // after the last.
  testing::AddGlobalTestEnvironment(new testing_support::SharedServer("t", SHARED));
  return RUN_ALL_TESTS();
}
