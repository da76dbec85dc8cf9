// Two people play each other over SSH, end to end: scripts/serve-ssh on
// the loopback address, each player a real ssh client of the versus account
// on a pseudo-terminal of its own. How players are paired, what each one
// sees of a match from their own side, pausing, a match played to its end
// and a rematch, the ways a player leaves, and the match server gone,
// killed or attacked. It makes accounts and runs sshd: root only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "hub_codec.hpp"
#include "support/hub_peer.hpp"
#include "support/process_probe.hpp"
#include "support/ssh_player.hpp"
#include "support/ssh_suite.hpp"
#include "support/untouched_game.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using case_printing::PrintTo;
using testing_support::account_name;
using testing_support::expect_ended_with;
using testing_support::expect_quits;
using testing_support::HubPeer;
using testing_support::match_server_back;
using testing_support::Role;
using testing_support::score_in;
using testing_support::ServerSettings;
using testing_support::SharedServer;
using testing_support::SshPlayer;
using testing_support::SshServer;
using testing_support::TerminalSize;
using testing_support::the_match_server;
using testing_support::ticks_shown;
using testing_support::ticks_within;
using testing_support::Untouched;
using testing_support::wait_until;
using tui::Color;

constexpr TerminalSize SIZE{80, 24};
constexpr double LEAST_FRAME_RATE = 15;
// Four players at once from one address, and a few to spare.
const ServerSettings SHARED{.max_players = 6, .max_per_address = 6};

const std::string PLAYING = "┌Rallix | ";
const std::string WAITING = "Waiting for an opponent...";
const std::string OPPONENT_LEFT = "Your opponent left";
const std::string FIND_NEW_OPPONENT = "Esc finds a new opponent, q quits";
const std::string UNAVAILABLE = "Rallix is not available right now, try again later";
const std::string STOPPED = "The game server stopped";

SshServer& server() {
  return SharedServer::get();
}

std::unique_ptr<SshPlayer> versus_player(TerminalSize size = SIZE,
                                         const SshServer& host = server()) {
  return testing_support::client_of(Role::Versus, size, host);
}

// A `w` from `mover` moves its own paddle, on the left of its screen, and
// the right one on its opponent's.
void expect_key_shows_on_both(SshPlayer& mover, SshPlayer& opponent) {
  const tui::Position own = mover.paddle(Color::Green);
  const tui::Position seen = opponent.paddle(Color::Red);
  EXPECT_EQ(own.x, 1) << "one's own paddle at the left wall";
  EXPECT_GT(seen.x, opponent.size().width / 2) << "the opponent's on the right";
  const int opponents_own = opponent.paddle_top(Color::Green);
  ASSERT_TRUE(mover.type("w"));
  EXPECT_TRUE(mover.wait_until([&](SshPlayer& p) { return p.paddle_top(Color::Green) < own.y; }))
      << "the mover's own paddle did not climb from row " << own.y;
  EXPECT_TRUE(opponent.wait_until([&](SshPlayer& p) { return p.paddle_top(Color::Red) < seen.y; }))
      << "the mover's paddle did not climb on the opponent's screen";
  EXPECT_EQ(opponent.paddle_top(Color::Green), opponents_own) << "the opponent's own paddle moved";
}

std::string seen_from_the_other_side(const std::string& score) {
  const std::size_t dash = score.find(" - ");
  return score.substr(dash + 3) + " - " + score.substr(0, dash);
}

// Holds a process still (SIGSTOP) until it goes out of scope.
class HeldStill {
 public:
  explicit HeldStill(pid_t pid) : pid_(pid) { ::kill(pid_, SIGSTOP); }
  ~HeldStill() { ::kill(pid_, SIGCONT); }
  HeldStill(const HeldStill&) = delete;
  HeldStill& operator=(const HeldStill&) = delete;

 private:
  pid_t pid_;
};

class Versus : public testing_support::OnSharedServer {
 protected:
  // A waits alone, then B is paired with A: both see the match.
  void pair(TerminalSize b_size = SIZE, const SshServer& host = server()) {
    a = versus_player(SIZE, host);
    ASSERT_TRUE(a->sees_game()) << a->output();
    b = versus_player(b_size, host);
    ASSERT_TRUE(a->waits_for(PLAYING)) << a->output();
    ASSERT_TRUE(b->waits_for(PLAYING)) << b->output();
  }

  std::unique_ptr<SshPlayer> a;
  std::unique_ptr<SshPlayer> b;
};

// ---- Pairing and what each player sees ---------------------------------------

TEST_F(Versus, TheFirstTwoPlayEachOtherAndTheThirdWaitsForAFourth) {
  a = versus_player();
  ASSERT_TRUE(a->sees_game()) << a->output();
  EXPECT_TRUE(a->shows("q quits"));
  b = versus_player();
  ASSERT_TRUE(a->waits_for(PLAYING));
  ASSERT_TRUE(b->waits_for(PLAYING));
  const auto c = versus_player();
  ASSERT_TRUE(c->sees_game()) << c->output();
  testing_support::drain_all({a.get(), b.get(), c.get()}, 500ms);
  EXPECT_TRUE(c->shows(WAITING)) << "the third player is waiting still";
  expect_key_shows_on_both(*a, *b);

  const auto d = versus_player();
  EXPECT_TRUE(c->waits_for(PLAYING));
  EXPECT_TRUE(d->waits_for(PLAYING));
  expect_key_shows_on_both(*c, *d);
  for (SshPlayer* player : {a.get(), b.get(), c.get(), d.get()}) {
    expect_quits(*player);
  }
}

TEST_F(Versus, EachSeesThemselvesOnTheLeftAndTheScoreFromTheirSide) {
  ASSERT_NO_FATAL_FAILURE(pair());
  expect_key_shows_on_both(*a, *b);
  expect_key_shows_on_both(*b, *a);
  ASSERT_TRUE(a->wait_until([](SshPlayer& p) { return score_in(p.title()) != "0 - 0"; }, 30s))
      << "no point was scored";
  const std::string score = score_in(a->title());
  EXPECT_TRUE(b->waits_for("┌Rallix | " + seen_from_the_other_side(score)))
      << "A reads " << score << ", B reads " << b->title();
  expect_quits(*a);
  expect_quits(*b);
}

// An untouched match plays the same ticks on every run: each screen, at its
// own window size, is the game's picture of one of them from its player's
// side, and both show the same moment within a second. The moment must
// tell the sides apart: while the ball hides behind a paddle or crosses the
// net, both sides' pictures are the same.
TEST_F(Versus, TwoWindowSizesEachShowAWholePictureOfTheSameMatch) {
  constexpr TerminalSize LARGER{123, 41};
  ASSERT_NO_FATAL_FAILURE(pair(LARGER));
  std::vector<int> a_ticks;
  std::vector<int> b_ticks;
  const bool same_moment = wait_until(
      [&] {
        testing_support::drain_all({a.get(), b.get()}, 50ms);
        a_ticks = ticks_shown(a->screen(), Untouched::Match, Side::Left);
        b_ticks = ticks_shown(b->screen(), Untouched::Match, Side::Right);
        const std::vector<int> b_as_a = ticks_shown(b->screen(), Untouched::Match, Side::Left);
        return ticks_within(a_ticks, b_ticks, 20) && !ticks_within(a_ticks, b_as_a, 20);
      },
      10s, 1ms);
  EXPECT_TRUE(same_moment) << "A at 80 x 24 shows ticks " << testing::PrintToString(a_ticks)
                           << ", B at 123 x 41 " << testing::PrintToString(b_ticks) << "\nA:\n"
                           << testing::PrintToString(a->rows()) << "\nB:\n"
                           << testing::PrintToString(b->rows());
  expect_quits(*a);
  expect_quits(*b);
}

// ---- Pause, the end of a match, a rematch ---------------------------------------

TEST_F(Versus, EitherPausesAndResumesAMatchPlayedToItsEndAndThenARematch) {
  ASSERT_NO_FATAL_FAILURE(pair());
  struct Turn {
    SshPlayer& pauses;
    SshPlayer& resumes;
  };
  for (const Turn turn : {Turn{*a, *b}, Turn{*b, *a}}) {
    ASSERT_TRUE(turn.pauses.type("\x1b"));
    ASSERT_TRUE(a->waits_for("Paused"));
    ASSERT_TRUE(b->waits_for("Paused"));
    ASSERT_TRUE(a->type("www"));
    ASSERT_TRUE(b->type("sss"));
    testing_support::drain_all({a.get(), b.get()}, 300ms);
    EXPECT_TRUE(a->shows("Paused") && b->shows("Paused"));
    ASSERT_TRUE(turn.resumes.type("\x1b"));
    ASSERT_TRUE(a->waits_for(PLAYING));
    ASSERT_TRUE(b->waits_for(PLAYING));
    // No key moved a paddle: both stand level, where the match started them.
    for (SshPlayer* player : {a.get(), b.get()}) {
      EXPECT_EQ(player->paddle(Color::Green).x, 1);
      EXPECT_EQ(player->paddle_top(Color::Green), player->paddle_top(Color::Red));
    }
  }

  // Untouched, the match ends 0 - 5 within half a minute.
  ASSERT_TRUE(
      a->wait_until([](SshPlayer& p) { return p.shows("You win!") || p.shows("You lose!"); }, 60s))
      << a->title();
  const bool a_won = a->shows("You win!");
  SshPlayer& winner = a_won ? *a : *b;
  SshPlayer& loser = a_won ? *b : *a;
  EXPECT_TRUE(winner.waits_for("You win!"));
  EXPECT_TRUE(loser.waits_for("You lose!"));

  ASSERT_TRUE(loser.type("\x1b"));
  ASSERT_TRUE(loser.waits_for("Waiting for your opponent..."));
  winner.client().drain_for(300ms);
  EXPECT_TRUE(winner.shows("You win!")) << "one Esc is no rematch";
  ASSERT_TRUE(winner.type("\x1b"));
  EXPECT_TRUE(a->waits_for("┌Rallix | 0 - 0"));
  EXPECT_TRUE(b->waits_for("┌Rallix | 0 - 0"));
  expect_key_shows_on_both(*a, *b);
  expect_key_shows_on_both(*b, *a);
  expect_quits(*a);
  expect_quits(*b);
}

// ---- Leaving ------------------------------------------------------------------

enum class How { Quits, ClientKilled, GoesIdle };

struct LeaveCase {
  const char* name;
  How how;
};

class Leaving : public Versus, public testing::WithParamInterface<LeaveCase> {};

// Keys from `player` every half second, so that the idle limit spares it,
// until `done` holds. The first comes half a second on, so that it does
// not join an Esc just typed into an Alt key.
bool busy_until(SshPlayer& player, const std::function<bool()>& done) {
  const auto give_up = Clock::now() + 20s;
  bool up = true;
  for (;;) {
    player.client().drain_for(500ms);
    if (done() || Clock::now() > give_up) {
      return done();
    }
    player.type(up ? "w" : "s");
    up = !up;
  }
}

// However B leaves, A is told at once, and Esc finds A a new opponent.
TEST_P(Leaving, TheOtherIsToldAndFindsANewOpponent) {
  const How how = GetParam().how;
  // The idle limit of a few seconds, on a server of its own.
  std::unique_ptr<SshServer> own;
  if (how == How::GoesIdle) {
    own = std::make_unique<SshServer>(account_name("i"));
    own->start({.max_idle_minutes = "0.05"});
  }
  const SshServer& host = own ? *own : server();
  ASSERT_NO_FATAL_FAILURE(pair(SIZE, host));
  switch (how) {
    case How::Quits:
      expect_quits(*b);
      break;
    case How::ClientKilled:
      ASSERT_EQ(::kill(b->client().pid(), SIGKILL), 0);
      break;
    case How::GoesIdle:
      ASSERT_TRUE(busy_until(*a, [&] { return b->client().try_wait().has_value(); }))
          << "the idle player still plays";
      expect_ended_with(*b, "Ended after 0.05 minutes without a key");
      break;
  }
  ASSERT_TRUE(busy_until(*a, [&] { return a->shows(OPPONENT_LEFT); })) << a->output();
  EXPECT_TRUE(a->shows(FIND_NEW_OPPONENT));
  ASSERT_TRUE(a->type("\x1b"));
  ASSERT_TRUE(busy_until(*a, [&] { return a->shows(WAITING); }));
  const auto c = versus_player(SIZE, host);
  EXPECT_TRUE(busy_until(*a, [&] { return a->shows(PLAYING); }));
  EXPECT_TRUE(c->waits_for(PLAYING));
  expect_key_shows_on_both(*a, *c);
  expect_quits(*a);
  expect_quits(*c);
}

INSTANTIATE_TEST_SUITE_P(Ways, Leaving,
                         testing::Values(LeaveCase{"by_q", How::Quits},
                                         LeaveCase{"by_a_killed_client", How::ClientKilled},
                                         LeaveCase{"by_the_idle_limit", How::GoesIdle}),
                         case_name<LeaveCase>);

// ---- The match server gone, killed, attacked ---------------------------------------

// serve-ssh starts a match server that ended again within a second: its
// supervisor, held still, cannot, so that a player meets none.
TEST_F(Versus, WithoutAMatchServerAPlayerReadsOneLineAndStatus1) {
  const pid_t hub = the_match_server(server());
  ASSERT_GT(hub, 0);
  const pid_t supervisor = testing_support::process_stat(hub)->parent;
  ASSERT_EQ(testing_support::process_stat(supervisor)->parent, server().pid())
      << "the match server's parent is serve-ssh's supervisor";
  {
    const HeldStill held(supervisor);
    ASSERT_EQ(::kill(hub, SIGKILL), 0);
    ASSERT_TRUE(testing_support::wait_process_gone(hub, 5s));
    const auto player = versus_player();
    EXPECT_EQ(player->exit_status(), 1);
    EXPECT_EQ(player->output(), UNAVAILABLE + "\r\n");
  }
  ASSERT_TRUE(match_server_back(hub, server())) << server().log();
  ASSERT_NO_FATAL_FAILURE(pair());
  expect_key_shows_on_both(*a, *b);
  expect_quits(*a);
  expect_quits(*b);
}

TEST_F(Versus, AMatchServerKilledMidMatchEndsBothSessionsAndItsSuccessorPairsAgain) {
  ASSERT_NO_FATAL_FAILURE(pair());
  const pid_t hub = the_match_server(server());
  ASSERT_GT(hub, 0);
  ASSERT_EQ(::kill(hub, SIGKILL), 0);
  expect_ended_with(*a, STOPPED);
  expect_ended_with(*b, STOPPED);

  ASSERT_TRUE(match_server_back(hub, server())) << server().log();
  ASSERT_NO_FATAL_FAILURE(pair());
  expect_key_shows_on_both(*a, *b);
  expect_quits(*a);
  expect_quits(*b);
}

using Bytes = std::vector<std::uint8_t>;

Bytes packet(const protocol::Message& message) {
  const protocol::Packet encoded = protocol::encode(message);
  return Bytes(encoded.view().begin(), encoded.view().end());
}

const Bytes HELLO = packet(protocol::Hello{});

// A peer that breaks the protocol: the packets it sends as its account.
struct Attack {
  const char* name;
  Role role;
  std::vector<Bytes> packets;
};

std::vector<Bytes> burst_of_keys(std::size_t keys) {
  std::vector<Bytes> packets{HELLO};
  packets.insert(packets.end(), keys, packet(protocol::Key{protocol::KeyPress::Up}));
  return packets;
}

// Every field of a Publish at its largest: the ball 8191 units out.
Bytes publish_of_huge_fields() {
  Bytes bytes = packet(protocol::Publish{.game_id = 1, .snapshot = {}});
  std::fill(bytes.begin() + 1, bytes.end(), 0xff);
  for (std::size_t field = 5; field < 13; field += 2) {
    bytes[field + 1] = 0x7f;
  }
  return bytes;
}

const Attack ATTACKS[] = {
    {"garbage", Role::Versus, {{0xde, 0xad, 0xbe, 0xef, 0x00}}},
    {"garbage_after_hello", Role::Versus, {HELLO, Bytes(14, 0x42)}},
    {"an_empty_packet", Role::Watch, {Bytes{}}},
    {"one_byte_over_the_bound", Role::Watch, {HELLO, Bytes(protocol::MAX_PACKET + 1, 0x04)}},
    {"sixty_thousand_bytes", Role::Versus, {HELLO, Bytes(60'000, 0x02)}},
    {"huge_fields", Role::Play, {HELLO, publish_of_huge_fields()}},
    {"a_hello_of_a_huge_version", Role::Versus, {{0x01, 0xff, 0xff}}},
    {"a_burst_of_keys", Role::Versus, burst_of_keys(200)},
};

// Each attack loses its own connection; many watchers that never read wait
// for nothing; and the match beside them keeps its frames and its keys.
TEST_F(Versus, AHostileClientOnTheSocketLeavesTheMatchBesideItPlaying) {
  ASSERT_NO_FATAL_FAILURE(pair());
  for (const Attack& attack : ATTACKS) {
    auto socket = testing_support::connect_as(server().account(attack.role), server().hub_socket());
    ASSERT_TRUE(socket) << attack.name << ": errno " << socket.error();
    HubPeer hostile(std::move(*socket));
    for (const Bytes& bytes : attack.packets) {
      hostile.send_bytes(bytes);
    }
    EXPECT_TRUE(hostile.closed_by_server()) << attack.name << ": the connection stayed";
  }

  constexpr int NEVER_READ = 16;
  std::vector<HubPeer> frozen;
  for (int i = 0; i < NEVER_READ; ++i) {
    auto socket = testing_support::connect_as(server().account(Role::Watch), server().hub_socket());
    ASSERT_TRUE(socket) << "errno " << socket.error();
    frozen.emplace_back(std::move(*socket));
    frozen.back().send(protocol::Hello{});
  }
  EXPECT_TRUE(a->waits_for("| " + std::to_string(NEVER_READ) + " watching"))
      << "they watch the match: " << a->title();
  const std::vector<double> rates = testing_support::frame_rates({a.get(), b.get()}, 2s);
  for (const double rate : rates) {
    EXPECT_GE(rate, LEAST_FRAME_RATE) << "frames per second beside them";
  }
  expect_key_shows_on_both(*a, *b);
  expect_key_shows_on_both(*b, *a);
  EXPECT_FALSE(a->shows(OPPONENT_LEFT) || b->shows(OPPONENT_LEFT));
  frozen.clear();
  EXPECT_TRUE(
      a->wait_until([](SshPlayer& p) { return p.title().find("watching") == std::string::npos; }));
  expect_quits(*a);
  expect_quits(*b);
}

}  // namespace

int main(int argc, char** argv) {
  if (::geteuid() != 0) {
    std::cerr << "ssh_versus_test needs root: it makes accounts and runs sshd; run it as root or "
                 "through sudo\n";
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new SharedServer("vs", SHARED));
  return RUN_ALL_TESTS();
}
