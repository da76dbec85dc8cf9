// Watching through the server, over real seq-packet sockets: the games in
// the order they started, switching, moving on when a game ends, the
// counts each game is told, and what a play session may publish.
#include <gtest/gtest.h>

#include <deque>

#include "hub_fixture.hpp"

namespace {

using namespace hub_testing;
using protocol::Direction;
using protocol::MatchView;
using protocol::Snapshot;
using protocol::Watchers;
using protocol::WatchView;

auto showing(const Snapshot& snapshot) {
  return [snapshot](const WatchView& v) { return v.snapshot == snapshot; };
}

auto game(std::uint16_t index, std::uint16_t count) {
  return [index, count](const WatchView& v) { return v.index == index && v.count == count; };
}

auto watched_by(std::uint16_t count) {
  return [count](const Watchers& w) { return w.count == count; };
}

auto match_watched_by(std::uint16_t count) {
  return [count](const MatchView& v) { return v.watchers == count; };
}

// A play session's game, far from the start: left 2.0, right 10.0, ball
// (12.25, 3.5), 2 - 1.
constexpr Snapshot PUBLISHED{8, 40, 49, 14, 2, 1, protocol::Phase::Playing};

TEST_F(HubTest, AWatcherWithNoGameIsShownTheFirstThatStarts) {
  Session& watcher = connect(hub::Role::Watch);
  ASSERT_TRUE(serve_until([&] { return !watcher.all<protocol::NoGames>().empty(); }));
  EXPECT_TRUE(watcher.all<WatchView>().empty());

  Session& play = connect(hub::Role::Play);
  const WatchView shown = next_watch_view(watcher, game(0, 1));
  EXPECT_EQ(shown.snapshot, protocol::Snapshot({30, 30, 194, 38, 0, 0, protocol::Phase::Playing}))
      << "a game that has published nothing yet shows as a new game";
  next<Watchers>(play, watched_by(1));

  play.send(protocol::Publish{play.last<protocol::Welcome>().game_id, PUBLISHED});
  next_watch_view(watcher, showing(PUBLISHED));
}

TEST_F(HubTest, GamesAreListedInTheOrderTheyStartedAndSwitchedWithWrapping) {
  Session& first = connect(hub::Role::Play, true, "first");
  auto [left, right] = match_two();
  Session& last = connect(hub::Role::Play, true, "last");
  Session& watcher = connect(hub::Role::Watch);
  next_watch_view(watcher, game(0, 3));
  next<Watchers>(first, watched_by(1));

  // The match's players learn they are watched; the first game that it is
  // not any more.
  watcher.send(protocol::Switch{Direction::Next});
  next_watch_view(watcher, game(1, 3));
  next<Watchers>(first, watched_by(0));
  next_view(*left, match_watched_by(1));
  next_view(*right, match_watched_by(1));
  // A watched match sends each tick to its watcher.
  const std::int16_t ball = watcher.last<WatchView>().snapshot.ball_x;
  next_watch_view(watcher, [ball](const WatchView& v) { return v.snapshot.ball_x != ball; });

  watcher.send(protocol::Switch{Direction::Next});
  next_watch_view(watcher, game(2, 3));
  next<Watchers>(last, watched_by(1));
  next_view(*left, match_watched_by(0));

  watcher.send(protocol::Switch{Direction::Next});
  next_watch_view(watcher, game(0, 3));
  watcher.send(protocol::Switch{Direction::Previous});
  next_watch_view(watcher, game(2, 3));
  next<Watchers>(first, watched_by(0));
  std::vector<std::uint16_t> counts;
  for (const Watchers& w : first.all<Watchers>()) {
    counts.push_back(w.count);
  }
  EXPECT_EQ(counts, (std::vector<std::uint16_t>{1, 0, 1, 0})) << "told once per change";
}

TEST_F(HubTest, AWatcherMovesToTheNextGameWhenItsGameEnds) {
  Session& first = connect(hub::Role::Play, true, "first");
  Session& second = connect(hub::Role::Play, true, "second");
  auto [left, right] = match_two();
  Session& watcher = connect(hub::Role::Watch);
  watcher.send(protocol::Switch{Direction::Next});
  next_watch_view(watcher, game(1, 3));

  second.close();
  next_watch_view(watcher, game(1, 2));  // the match, which was next
  next_view(*left, match_watched_by(1));

  // The last game ends: the watcher goes round to the first.
  right->close();
  next_watch_view(watcher, game(0, 1));
  next<Watchers>(first, watched_by(1));

  first.close();
  ASSERT_TRUE(serve_until([&] { return !watcher.all<protocol::NoGames>().empty(); }));
  Session& again = connect(hub::Role::Play, true, "again");
  next_watch_view(watcher, game(0, 1));
  next<Watchers>(again, watched_by(1));
}

TEST_F(HubTest, EveryGameIsToldHowManyWatchIt) {
  auto [left, right] = match_two();
  Session& one = connect(hub::Role::Watch);
  next_view(*left, match_watched_by(1));
  Session& two = connect(hub::Role::Watch);
  next_view(*left, match_watched_by(2));
  next_view(*right, match_watched_by(2));
  one.close();
  next_view(*right, match_watched_by(1));
  two.close();
  next_view(*right, match_watched_by(0));
}

TEST_F(HubTest, APublishReachesOnlyTheWatchersOfItsGame) {
  Session& first = connect(hub::Role::Play, true, "first");
  Session& second = connect(hub::Role::Play, true, "second");
  Session& of_first = connect(hub::Role::Watch);
  Session& of_second = connect(hub::Role::Watch);
  of_second.send(protocol::Switch{Direction::Next});
  next_watch_view(of_second, game(1, 2));
  next<Watchers>(second, watched_by(1));

  first.send(protocol::Publish{first.last<protocol::Welcome>().game_id, PUBLISHED});
  next_watch_view(of_first, showing(PUBLISHED));
  serve_for(50ms);
  EXPECT_NE(of_second.last<WatchView>().snapshot, PUBLISHED);

  // A Publish that crossed the count falling to 0 is no fault.
  of_first.close();
  next<Watchers>(first, watched_by(0));
  first.send(protocol::Publish{first.last<protocol::Welcome>().game_id, PUBLISHED});
  serve_for(50ms);
  EXPECT_FALSE(first.closed());
}

// A hundred watched games publish at their own moments, 20 times a second
// each: the server reads them and relays their states once a tick, the
// latest of each game, rather than waking for every packet.
TEST_F(HubTest, AWatchedGamesStatesGoOutOnceATickTheLatestOfThem) {
  Session& play = connect(hub::Role::Play);
  Session& watcher = connect(hub::Role::Watch);
  next<Watchers>(play, watched_by(1));
  const std::size_t views_before = watcher.all<WatchView>().size();

  const std::uint32_t id = play.last<protocol::Welcome>().game_id;
  Snapshot state = PUBLISHED;
  for (std::int16_t ball_x = 40; ball_x < 45; ++ball_x) {
    state.ball_x = ball_x;
    play.send(protocol::Publish{id, state});
  }
  next_watch_view(watcher, showing(state));
  serve_for(120ms);
  const std::vector<WatchView> views = watcher.all<WatchView>();
  EXPECT_EQ(views.size() - views_before, 1u) << "one view for the five states";
  EXPECT_EQ(views.back().snapshot, state);
}

// The server reads a watched game's session on the tick; what it has to
// tell that session still reaches it when its socket had no room, the
// latest count last.
TEST_F(HubTest, AWatchedGameThatStopsReadingGetsTheLatestCountWhenItReadsAgain) {
  Session& play = connect(hub::Role::Play, true, "play", 4096);
  Session& first = connect(hub::Role::Watch);
  next<Watchers>(play, watched_by(1));
  play.reading = false;
  std::deque<Session*> watchers;
  for (int i = 0; i < 40; ++i) {
    watchers.push_back(&connect(hub::Role::Watch));
    serve_for(5ms);
  }
  for (int i = 0; i < 25; ++i) {
    watchers.front()->close();
    watchers.pop_front();
    serve_for(5ms);
  }
  play.reading = true;
  ASSERT_TRUE(serve_until([&] { return play.last<Watchers>().count == 16; }));
  serve_for(120ms);
  EXPECT_EQ(play.last<Watchers>().count, 16) << "the first watcher and 15 of the 40";
  EXPECT_FALSE(play.closed());
  EXPECT_FALSE(first.closed());
}

TEST_F(HubTest, APublishOfAnotherGameEndsTheSessionAndIsShownToNoOne) {
  Session& cheat = connect(hub::Role::Play, true, "cheat");
  Session& honest = connect(hub::Role::Play, true, "honest");
  Session& watcher = connect(hub::Role::Watch);
  next_watch_view(watcher, game(0, 2));

  cheat.send(protocol::Publish{honest.last<protocol::Welcome>().game_id, PUBLISHED});
  ASSERT_TRUE(serve_until([&] { return cheat.closed(); }));
  next_watch_view(watcher, game(0, 1));
  for (const WatchView& view : watcher.all<WatchView>()) {
    EXPECT_NE(view.snapshot, PUBLISHED);
  }
  EXPECT_FALSE(honest.closed());
}

}  // namespace
