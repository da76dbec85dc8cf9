// Sessions that break the protocol, flood the server or never read: each
// loses its own connection, and a match beside it keeps being served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "hub_fixture.hpp"

namespace {

using namespace hub_testing;
using case_printing::PrintTo;
using protocol::KeyPress;
using protocol::MatchView;
using Bytes = std::vector<std::uint8_t>;

// Encodes a message and copies out its bytes, so a test can send them raw or alter single bytes
// first.
Bytes packet(const protocol::Message& message) {
  const protocol::Packet p = protocol::encode(message);
  return Bytes(p.view().begin(), p.view().end());
}

// A default Hello, sent first by the rows that get past the greeting.
const Bytes HELLO = packet(protocol::Hello{});
const Bytes KEY_UP = packet(protocol::Key{KeyPress::Up});

// Writes the low byte at index 9 and the high byte at index 10 of an encoded Publish for game 1.
// Every other byte stays as the encoder wrote it.
Bytes publish_with_ball_x(std::uint8_t low, std::uint8_t high) {
  Bytes p = packet(protocol::Publish{1, {}});
  p[9] = low;
  p[10] = high;
  return p;
}

// A server that waits a short time for a Hello, so that a silent session
// is seen to be dropped quickly.
class Hostile : public HubTest {
 public:
  Hostile() : HubTest(options()) {}

  // The cap of 400 is read again by ConnectionsOverTheCapAreClosedAtOnce to know how many sessions
  // fill the server.
  static hub::ServerOptions options() {
    hub::ServerOptions o;
    // Short enough that never_says_hello is dropped within a test's wait.
    o.hello_deadline = 300ms;
    o.max_connections = 400;
    return o;
  }

  // The match goes on: a key of one player shows on the other's screen,
  // and the ticks keep coming.
  void expect_served(Session& left, Session& right) {
    // Views from before the key may still be waiting to be looked at: the
    // move is the first view whose paddle is not where it was.
    const std::int16_t before = left.last<MatchView>().snapshot.left_paddle_y;
    // The key comes from the left player, whose own paddle is left_paddle_y on its own screen.
    left.send(protocol::Key{KeyPress::Up});
    const std::int16_t moved = next_view(left, [before](const MatchView& v) {
                                 return v.snapshot.left_paddle_y != before;
                               }).snapshot.left_paddle_y;
    // Each player sees itself on the left, so the other player's screen must show the moved paddle
    // as right_paddle_y.
    next_view(right, [moved](const MatchView& v) { return v.snapshot.right_paddle_y == moved; });
    const std::int16_t ball = right.last<MatchView>().snapshot.ball_x;
    // A ball that moves after this proves the ticks still come.
    next_view(right, [ball](const MatchView& v) { return v.snapshot.ball_x != ball; });
    EXPECT_TRUE(log.empty()) << "the match was not ended: " << log.front();
  }
};

struct HostileCase {
  std::string name;
  // The role the hostile session connects with.
  hub::Role role;
  // Raw byte strings, sent in order through send_bytes.
  std::vector<Bytes> packets;
};

class HostileSession : public Hostile, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileSession, LosesItsConnectionAndNothingElse) {
  const HostileCase& c = GetParam();
  auto [left, right] = match_two();
  Session& hostile = connect(c.role, false, c.name);
  for (const Bytes& p : c.packets) {
    hostile.send_bytes(p);
  }
  // The hostile connection must be closed by the server within serve_until's wait.
  ASSERT_TRUE(serve_until([&hostile] { return hostile.closed(); })) << "the connection stayed";
  // Only the two players' connections remain.
  EXPECT_EQ(server.connections(), 2u);
  expect_served(*left, *right);
}

// A Hello followed by the given number of Up keys, all sent together.
std::vector<Bytes> burst(std::size_t keys) {
  std::vector<Bytes> packets{HELLO};
  packets.insert(packets.end(), keys, KEY_UP);
  return packets;
}

// Each row breaks one rule: bad, empty or oversized bytes, a broken or extra Hello, a message the
// role may not send, a Publish a session may not send, a key before Hello, or silence past the 300
// ms deadline. A burst of 21 keys closes the connection, while 20 per served window in the next
// test does not.
INSTANTIATE_TEST_SUITE_P(
    Rows, HostileSession,
    testing::Values(
        HostileCase{"garbage_first", hub::Role::Versus, {{0xde, 0xad, 0xbe, 0xef}}},
        HostileCase{"garbage_after_hello", hub::Role::Versus, {HELLO, {0x42, 0x42, 0x42}}},
        HostileCase{"empty_first", hub::Role::Play, {{}}},
        HostileCase{"empty_after_hello", hub::Role::Watch, {HELLO, {}}},
        HostileCase{"one_byte_over_the_bound", hub::Role::Watch, {HELLO, Bytes(65, 0x04)}},
        HostileCase{"far_over_the_bound", hub::Role::Versus, {HELLO, Bytes(60'000, 0x02)}},
        HostileCase{"truncated_hello", hub::Role::Versus, {{0x01, 0x01}}},
        HostileCase{"hello_with_a_tail", hub::Role::Watch, {{0x01, 0x01, 0x00, 0x00}}},
        HostileCase{"huge_field", hub::Role::Play, {HELLO, publish_with_ball_x(0xff, 0x7f)}},
        HostileCase{"negative_field", hub::Role::Play, {HELLO, publish_with_ball_x(0x00, 0x80)}},
        HostileCase{
            "another_games_state", hub::Role::Play, {HELLO, packet(protocol::Publish{1, {}})}},
        HostileCase{"a_game_that_is_none",
                    hub::Role::Play,
                    {HELLO, packet(protocol::Publish{0xffffffff, {}})}},
        HostileCase{"second_hello", hub::Role::Versus, {HELLO, HELLO}},
        HostileCase{"key_before_hello", hub::Role::Versus, {KEY_UP}},
        HostileCase{"key_from_a_watcher", hub::Role::Watch, {HELLO, KEY_UP}},
        HostileCase{"key_from_a_play_session", hub::Role::Play, {HELLO, KEY_UP}},
        HostileCase{"switch_from_a_player", hub::Role::Versus, {HELLO, packet(protocol::Switch{})}},
        HostileCase{
            "publish_from_a_player", hub::Role::Versus, {HELLO, packet(protocol::Publish{1, {}})}},
        HostileCase{"the_servers_message", hub::Role::Watch, {HELLO, packet(protocol::Welcome{})}},
        HostileCase{"a_burst_of_keys", hub::Role::Versus, burst(21)},
        HostileCase{"never_says_hello", hub::Role::Watch, {}}),
    case_name<HostileCase>);

TEST_F(Hostile, KeysAtAPersonsPaceAreNotABurst) {
  Session& waiting = connect(hub::Role::Versus, true, "waiting");
  serve_for(60ms);  // the Hello's window closes
  // Three rounds of 20 keys, each followed by 60 ms of serving; the session must stay open through
  // all of them.
  for (int window = 0; window < 3; ++window) {
    for (int key = 0; key < 20; ++key) {
      waiting.send(protocol::Key{KeyPress::Up});
    }
    serve_for(60ms);
  }
  EXPECT_FALSE(waiting.closed());
  // The session is still counted as a connection.
  EXPECT_EQ(server.connections(), 1u);
}

TEST_F(Hostile, AnotherVersionIsWelcomedThenClosed) {
  Session& old = connect(hub::Role::Versus, false, "old");
  // A Hello one version ahead of the server's.
  old.send(protocol::Hello{protocol::VERSION + 1});
  ASSERT_TRUE(serve_until([&old] { return old.closed(); }));
  // The only reply is a Welcome that carries the server's own version.
  ASSERT_EQ(old.inbox().size(), 1u);
  EXPECT_EQ(std::get<protocol::Welcome>(old.inbox()[0]).version, protocol::VERSION);
  // More serving confirms that the closed connection is no longer counted.
  serve_for(50ms);
  EXPECT_EQ(server.connections(), 0u) << "it never joined the waiting line";
}

// Watchers of the match that never read: each holds one unsent state, and
// the players are served as before.
TEST_F(Hostile, ManySessionsThatNeverReadDelayNoOne) {
  auto [left, right] = match_two();
  // 300 watchers of this match that connect and then stop reading.
  for (int i = 0; i < 300; ++i) {
    Session& frozen = connect(hub::Role::Watch, true, "frozen", 1);
    frozen.reading = false;
  }
  const std::size_t had = left->all<MatchView>().size();
  // At least 18 new views reaching the left player, counted from before the watchers joined, show
  // that the players keep being sent views.
  ASSERT_TRUE(serve_until([&] { return left->all<MatchView>().size() - had >= 18; }))
      << "a view every tick";
  // The frozen watchers are still counted in the players' views.
  EXPECT_EQ(left->last<MatchView>().watchers, 300);
  expect_served(*left, *right);
}

TEST_F(Hostile, ConnectionsOverTheCapAreClosedAtOnce) {
  // Fills each of the 400 slots with watchers.
  for (std::size_t i = 0; i < Hostile::options().max_connections; ++i) {
    connect(hub::Role::Watch, false, "watcher");
  }
  Session& over = connect(hub::Role::Versus, false, "over");
  over.send(protocol::Hello{});
  ASSERT_TRUE(serve_until([&over] { return over.closed(); }));
  // A connection over the cap is closed before it is sent anything, not even a Welcome.
  EXPECT_TRUE(over.inbox().empty());

  // Closing one session frees a slot. The result of serve_until is not checked here; the connect
  // below shows the effect.
  sessions.front().close();
  serve_until([this] { return server.connections() < Hostile::options().max_connections; });
  Session& in = connect(hub::Role::Versus, true, "in");
  // With a slot free, a new session stays open.
  EXPECT_FALSE(in.closed());
}

}  // namespace
