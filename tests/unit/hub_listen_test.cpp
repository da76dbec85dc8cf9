// The server on a real listening socket in a scratch folder, with this
// test's own account given a role; what it finds at the socket's path; and
// its command line.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "case_name.hpp"
#include "command_line.hpp"
#include "hub_fixture.hpp"
#include "listen_socket.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace hub_testing;
using case_printing::PrintTo;

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Same bounded copy as in the link test: the terminating NUL is always kept.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  return address;
}

// A client socket connected to `path`, or -1.
int dial(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const sockaddr_un address = address_of(path);
  // Returns -1 when nothing listens at the path or the path is missing; otherwise the connected
  // descriptor goes to the caller.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives the test's own uid the named role and distinct other uids to the rest, because the command
// line refuses one account for two roles. Example with uid 1000 and Watch: play 1001, versus 1002,
// watch 1000. With no role, all three get other uids.
hub::ServerOptions with_own_account(std::optional<hub::Role> role) {
  hub::ServerOptions options;
  const uid_t own = ::getuid();
  const uid_t other = own + 1;
  options.roles.play = role == hub::Role::Play ? own : other;
  options.roles.versus = role == hub::Role::Versus ? own : other + 1;
  options.roles.watch = role == hub::Role::Watch ? own : other + 2;
  return options;
}

struct RoleCase {
  std::string name;
  std::optional<hub::Role> role;
};

class Listening : public HubTest, public testing::WithParamInterface<RoleCase> {
 public:
  // The options must exist before HubTest builds its server, so the role parameter is read in the
  // base-class initialiser.
  Listening() : HubTest(with_own_account(GetParam().role)) {}

  testing_support::TempDir dir;
  // Declared after dir, which it needs.
  const std::string path = dir.path("hub.sock");
};

TEST_P(Listening, TakesTheRoleFromThePeersAccount) {
  ASSERT_TRUE(server.listen(path).has_value());
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // Masking with 07777 drops the file-type bits; 0660 lets the owner and group read and write and
  // gives others nothing.
  EXPECT_EQ(status.st_mode & 07777, 0660u);

  const int fd = dial(path);
  ASSERT_GE(fd, 0);
  Session& session = sessions.emplace_back(fd);
  session.send(protocol::Hello{});
  const std::optional<hub::Role> role = GetParam().role;
  // Each role stops waiting on its own first reply: Welcome for Play, a MatchView for Versus,
  // NoGames for Watch (no games are hosted); an account with no role must see the connection
  // close.
  ASSERT_TRUE(serve_until([&] {
    return session.closed() ||
           (role == hub::Role::Play && !session.all<protocol::Welcome>().empty()) ||
           !session.all<protocol::MatchView>().empty() || !session.all<protocol::NoGames>().empty();
  }));
  if (!role) {
    EXPECT_TRUE(session.closed());
    // An account with no role is closed without any message being sent to it.
    EXPECT_TRUE(session.inbox().empty()) << "closed before a Welcome";
  } else if (role == hub::Role::Play) {
    EXPECT_NE(session.last<protocol::Welcome>().game_id, 0u);
  } else if (role == hub::Role::Versus) {
    EXPECT_EQ(session.last<protocol::MatchView>().screen, protocol::Screen::WaitingForOpponent);
  } else {
    EXPECT_EQ(session.all<protocol::NoGames>().size(), 1u);
  }
  // Only connections that got a role are counted.
  EXPECT_EQ(server.connections(), role ? 1u : 0u);

  server.stop();
  // A non-zero access result means the path no longer exists after stop.
  EXPECT_NE(::access(path.c_str(), F_OK), 0) << "the socket is removed on the way out";
}

INSTANTIATE_TEST_SUITE_P(Roles, Listening,
                         testing::Values(RoleCase{"play", hub::Role::Play},
                                         RoleCase{"versus", hub::Role::Versus},
                                         RoleCase{"watch", hub::Role::Watch},
                                         RoleCase{"none", std::nullopt}),
                         case_name<RoleCase>);

TEST(ListenSocket, RemovesAStaleSocketButNothingElse) {
  testing_support::TempDir dir;
  const std::string path = dir.path("hub.sock");

  // A socket nobody listens on any more, as a server that died leaves.
  {
    // Bound but never listening: the file stays after close, and a connect to it is refused.
    // listen_at must treat this as stale and replace it.
    const int stale = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    const sockaddr_un address = address_of(path);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
  }
  const auto listening = hub::listen_at(path);
  ASSERT_TRUE(listening.has_value()) << listening.error();

  const auto second = hub::listen_at(path);
  ASSERT_FALSE(second.has_value());
  // A path with a live listener is not taken over, and the first listener keeps working.
  EXPECT_EQ(second.error(), "another server listens at " + path);
  EXPECT_GE(dial(path), 0) << "the first still listens";
  ::close(*listening);

  const std::string file = dir.path("file");
  std::ofstream(file) << "not a socket";
  const auto on_file = hub::listen_at(file);
  ASSERT_FALSE(on_file.has_value());
  // A regular file at the path is refused and left in place, not unlinked.
  EXPECT_EQ(on_file.error(), file + " exists and is not a socket");
  EXPECT_EQ(::access(file.c_str(), F_OK), 0) << "the file is left alone";

  // 120 characters plus the folder exceed sun_path, so it is refused rather than cut short.
  EXPECT_FALSE(hub::listen_at(dir.path(std::string(120, 'x'))).has_value());
}

struct CommandLineCase {
  std::string name;
  std::vector<std::string_view> args;
  // The test compares this with the parser's message word for word.
  std::string error;  // empty when the line is right
};

class HubCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(HubCommandLine, ParsesOrSaysWhatIsWrong) {
  const CommandLineCase& c = GetParam();
  const auto line = hub::parse_command_line(c.args);
  if (c.error.empty()) {
    // On an unexpected failure, the parser's own message is printed.
    ASSERT_TRUE(line.has_value()) << line.error();
  } else {
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error(), c.error);
  }
}

// A uid of 0 and a non-number share one message; max-connections accepts 1 to 10000 inclusive, so
// both 0 and 10001 fail.
INSTANTIATE_TEST_SUITE_P(
    Lines, HubCommandLine,
    testing::Values(
        CommandLineCase{"socket_alone", {"--socket", "/s"}, ""},
        CommandLineCase{"every_option",
                        {"--socket", "/s", "--play-uid", "101", "--versus-uid", "102",
                         "--watch-uid", "103", "--max-connections", "500"},
                        ""},
        CommandLineCase{"no_socket", {"--play-uid", "101"}, "--socket PATH is needed"},
        CommandLineCase{"value_missing", {"--socket"}, "--socket needs a value"},
        CommandLineCase{"unknown", {"--socket", "/s", "--port", "1"}, "unknown option --port"},
        CommandLineCase{"root_as_a_role",
                        {"--socket", "/s", "--play-uid", "0"},
                        "--play-uid takes the uid of an account other than root, not 0"},
        CommandLineCase{"uid_not_a_number",
                        {"--socket", "/s", "--watch-uid", "play"},
                        "--watch-uid takes the uid of an account other than root, not play"},
        CommandLineCase{"one_account_two_roles",
                        {"--socket", "/s", "--play-uid", "101", "--watch-uid", "101"},
                        "each role needs an account of its own"},
        CommandLineCase{"no_connections",
                        {"--socket", "/s", "--max-connections", "0"},
                        "--max-connections takes a whole number from 1 to 10000, not 0"},
        CommandLineCase{"connections_past_the_bound",
                        {"--socket", "/s", "--max-connections", "10001"},
                        "--max-connections takes a whole number from 1 to 10000, not 10001"}),
    case_name<CommandLineCase>);

TEST(HubCommandLine, TakesTheRolesAndTheCap) {
  const std::vector<std::string_view> args{
      "--socket",    "/run/hub.sock", "--versus-uid",      "102",
      "--watch-uid", "103",           "--max-connections", "450"};
  const auto line = hub::parse_command_line(args);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->socket_path, "/run/hub.sock");
  // An option that is left out keeps its role unset rather than given a default uid.
  EXPECT_FALSE(line->server.roles.play.has_value());
  EXPECT_EQ(line->server.roles.versus, 102u);
  EXPECT_EQ(line->server.roles.watch, 103u);
  EXPECT_EQ(line->server.max_connections, 450u);
}

}  // namespace
