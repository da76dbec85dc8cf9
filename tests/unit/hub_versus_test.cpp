// Matches between two people through the server, over real seq-packet
// sockets: pairing, keys at once on both screens, pause, rematch, leaving,
// and a player who stops reading.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "hub_fixture.hpp"

namespace {

using namespace hub_testing;
using protocol::Key;
using protocol::KeyPress;
using protocol::MatchView;
using protocol::Screen;
using protocol::Snapshot;

// Positions in the snapshot's quarter units.
constexpr std::int16_t START_PADDLE = 30;      // 7.5
constexpr std::int16_t START_BALL_NEAR = 194;  // 48.5: in front of the right paddle
constexpr std::int16_t START_BALL_FAR = 6;     // 1.5: the same ball seen from the right

bool any(const MatchView&) {
  return true;
}

auto on(Screen screen) {
  return [screen](const MatchView& view) { return view.screen == screen; };
}

Snapshot mirrored(const Snapshot& s) {
  const protocol::Phase phase = s.phase == protocol::Phase::Won    ? protocol::Phase::Lost
                                : s.phase == protocol::Phase::Lost ? protocol::Phase::Won
                                                                   : s.phase;
  return Snapshot{s.right_paddle_y,
                  s.left_paddle_y,
                  static_cast<std::int16_t>(protocol::MAX_BALL_X - s.ball_x),
                  s.ball_y,
                  s.right_score,
                  s.left_score,
                  phase};
}

// The first view that `moved` accepts came straight after the one before
// it, with the ball where it was: the key was applied at once, not folded
// into the next tick.
void expect_applied_at_once(HubTest& test, Session& session,
                            const std::function<bool(const MatchView&)>& moved) {
  test.next_view(session, moved);
  const std::vector<MatchView> views = session.all<MatchView>();
  const auto first = std::find_if(views.begin(), views.end(), moved);
  ASSERT_NE(first, views.begin());
  const MatchView& before = *std::prev(first);
  EXPECT_EQ(first->snapshot.ball_x, before.snapshot.ball_x);
  EXPECT_EQ(first->snapshot.ball_y, before.snapshot.ball_y);
}

TEST_F(HubTest, PairsEachPlayerWithTheOneWhoWaitedLongest) {
  Session& first = connect(hub::Role::Versus, true, "first");
  EXPECT_EQ(next_view(first, any).screen, Screen::WaitingForOpponent);
  Session& second = connect(hub::Role::Versus, true, "second");

  // The first is on the left, with the ball in front of the opponent; the
  // second sees itself on the left, the ball in front of its own paddle.
  EXPECT_EQ(next_view(first, on(Screen::Playing)).snapshot.ball_x, START_BALL_NEAR);
  EXPECT_EQ(next_view(second, on(Screen::Playing)).snapshot.ball_x, START_BALL_FAR);

  Session& third = connect(hub::Role::Versus, true, "third");
  EXPECT_EQ(next_view(third, any).screen, Screen::WaitingForOpponent);
  serve_for(150ms);
  EXPECT_EQ(third.last<MatchView>().screen, Screen::WaitingForOpponent) << "a third waits";

  Session& fourth = connect(hub::Role::Versus, true, "fourth");
  next_view(third, on(Screen::Playing));
  next_view(fourth, on(Screen::Playing));

  // The first two play each other: a key of the first shows on the
  // second's screen, and on neither of the others'.
  first.send(Key{KeyPress::Up});
  next_view(second,
            [](const MatchView& v) { return v.snapshot.right_paddle_y == START_PADDLE + 4; });
  serve_for(100ms);
  for (Session* other : {&third, &fourth}) {
    for (const MatchView& view : other->all<MatchView>()) {
      EXPECT_EQ(view.snapshot.right_paddle_y, START_PADDLE);
    }
  }
}

TEST_F(HubTest, AKeyShowsAtOnceOnBothScreensEachFromItsSide) {
  auto [left, right] = match_two();

  left->send(Key{KeyPress::Up});
  expect_applied_at_once(*this, *left,
                         [](const MatchView& v) { return v.snapshot.left_paddle_y == 34; });
  expect_applied_at_once(*this, *right,
                         [](const MatchView& v) { return v.snapshot.right_paddle_y == 34; });

  right->send(Key{KeyPress::Down});
  expect_applied_at_once(*this, *right,
                         [](const MatchView& v) { return v.snapshot.left_paddle_y == 26; });
  expect_applied_at_once(*this, *left,
                         [](const MatchView& v) { return v.snapshot.right_paddle_y == 26; });
}

TEST_F(HubTest, EitherPlayerPausesAndResumesAndNothingMovesWhilePaused) {
  auto [left, right] = match_two();
  for (Session* pauser : {left, right}) {
    for (Session* resumer : {left, right}) {
      pauser->send(Key{KeyPress::Esc});
      const MatchView paused = next_view(*left, on(Screen::Paused));
      next_view(*right, on(Screen::Paused));

      left->send(Key{KeyPress::Up});
      right->send(Key{KeyPress::Down});
      serve_for(200ms);  // four ticks' time
      for (Session* player : {left, right}) {
        const MatchView now = player->last<MatchView>();
        EXPECT_EQ(now.screen, Screen::Paused);
        EXPECT_EQ(now.snapshot, player == left ? paused.snapshot : mirrored(paused.snapshot));
      }

      resumer->send(Key{KeyPress::Esc});
      next_view(*left, on(Screen::Playing));
      next_view(*right, on(Screen::Playing));
      // The ball moves on.
      next_view(*left,
                [&](const MatchView& v) { return v.snapshot.ball_x != paused.snapshot.ball_x; });
    }
  }
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(HubTest, APlayerWhoLeavesIsReplacedThroughTheWaitingLine) {
  auto [left, right] = match_two("pid 101", "pid 202");
  // Killed with views it never read, as a frozen or killed session is.
  right->reading = false;
  serve_for(150ms);
  right->close();
  next_view(*left, on(Screen::OpponentLeft));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      log[0], std::regex("match 1: pid 101 \\(left\\) 0 - 0 pid 202 \\(right\\), unfinished: the "
                         "right player left \\(closed\\); started "
                         "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ, lasted \\d+s")))
      << log[0];

  // Moves do nothing there; Esc goes back to the end of the waiting line.
  left->send(Key{KeyPress::Up});
  serve_for(100ms);
  EXPECT_EQ(left->last<MatchView>().screen, Screen::OpponentLeft);
  Session& early = connect(hub::Role::Versus, true, "early");
  left->send(Key{KeyPress::Esc});
  // The one who waited already is on the left.
  EXPECT_EQ(next_view(early, on(Screen::Playing)).snapshot.ball_x, START_BALL_NEAR);
  EXPECT_EQ(next_view(*left, on(Screen::Playing)).snapshot.ball_x, START_BALL_FAR);

  // One who leaves the waiting line is no one's opponent.
  Session& gone = connect(hub::Role::Versus, true, "gone");
  gone.close();
  serve_for(50ms);
  Session& next = connect(hub::Role::Versus, true, "next");
  serve_for(100ms);
  EXPECT_EQ(next.last<MatchView>().screen, Screen::WaitingForOpponent);
  EXPECT_EQ(log.size(), 1u) << "leaving the line ends no match";
}

TEST_F(HubTest, StoppingClosesEverySessionAndLogsTheMatchesItCut) {
  auto [left, right] = match_two("pid 101", "pid 202");
  Session& waiting = connect(hub::Role::Versus, true, "waiting");
  server.stop();
  ASSERT_TRUE(serve_until([&] { return left->closed() && right->closed() && waiting.closed(); }));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("match 1: pid 101 (left) 0 - 0 pid 202 (right), unfinished: the server "
                        "stopped"),
            std::string::npos)
      << log[0];
  EXPECT_EQ(server.connections(), 0u);
}

TEST_F(HubTest, ASessionThatStopsReadingGetsTheLatestStateNotABacklog) {
  Session& left = connect(hub::Role::Versus, true, "left");
  // A few packets fill this player's socket.
  Session& right = connect(hub::Role::Versus, true, "right", 1);
  next_view(left, on(Screen::Playing));
  right.read();
  right.reading = false;
  const std::size_t had = right.all<MatchView>().size();
  const std::size_t left_had = left.all<MatchView>().size();

  // Twenty ticks, each a view for both.
  ASSERT_TRUE(serve_until([&] { return left.all<MatchView>().size() - left_had >= 20; }))
      << "the other player is served";
  left.send(Key{KeyPress::Down});
  left.send(Key{KeyPress::Esc});
  const MatchView paused = next_view(left, on(Screen::Paused));
  serve_for(100ms);

  right.reading = true;
  const MatchView latest = next_view(right, on(Screen::Paused));
  EXPECT_EQ(latest.snapshot, mirrored(paused.snapshot));
  EXPECT_EQ(right.all<MatchView>().back(), latest) << "nothing after the latest";
  EXPECT_LT(right.all<MatchView>().size() - had, 10u) << "the views it missed were dropped";
}

// A server whose matches tick every millisecond, so that a match is played
// to its end within a second.
class FastMatches : public HubTest {
 protected:
  FastMatches() : HubTest(fast_ticks()) {}

  static hub::ServerOptions fast_ticks() {
    hub::ServerOptions options;
    options.tick_period = 1ms;
    return options;
  }
};

TEST_F(FastMatches, EscAfterTheEndAsksForARematchThatBothMustWant) {
  auto [first, second] = match_two("pid 101", "pid 202");
  // Untouched, the right side wins.
  next_view(*first, on(Screen::Lost));
  const MatchView won = next_view(*second, on(Screen::Won));
  EXPECT_EQ(won.snapshot.left_score, 5);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("match 1: pid 101 (left) 0 - 5 pid 202 (right), right won: played to five"),
            std::string::npos)
      << log[0];

  first->send(Key{KeyPress::Esc});
  next_view(*first, on(Screen::WaitingForRematch));
  serve_for(50ms);
  EXPECT_EQ(second->last<MatchView>().screen, Screen::Won) << "the other is not asked for";
  second->send(Key{KeyPress::Up});  // moves are allowed after the end
  next_view(*second, [](const MatchView& v) { return v.snapshot.left_paddle_y == 34; });

  second->send(Key{KeyPress::Esc});
  // A new match from the starting positions, the sides changed.
  const MatchView again = next_view(*second, on(Screen::Playing));
  EXPECT_EQ(again.snapshot, (Snapshot{START_PADDLE, START_PADDLE, START_BALL_NEAR, 38, 0, 0,
                                      protocol::Phase::Playing}));
  EXPECT_EQ(next_view(*first, on(Screen::Playing)).snapshot.ball_x, START_BALL_FAR);

  next_view(*first, on(Screen::Won));
  ASSERT_EQ(log.size(), 2u) << "one line a match, none for a key";
  EXPECT_NE(log[1].find("match 2: pid 202 (left) 0 - 5 pid 101 (right), right won"),
            std::string::npos)
      << log[1];

  // Leaving after the end tells the other, and logs nothing more.
  first->close();
  next_view(*second, on(Screen::OpponentLeft));
  EXPECT_EQ(log.size(), 2u);
}

}  // namespace
