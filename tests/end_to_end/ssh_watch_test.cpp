// Watching live games over SSH, end to end: scripts/serve-ssh on the
// loopback address, players and watchers real ssh clients on
// pseudo-terminals of their own. What a watcher sees of a game at its own
// window size, how it goes from game to game, how players learn they are
// watched, and that watchers, a frozen client, the match server's death
// and a lying game all leave the games as they were. (The watchers' caps,
// --no-watch and the refusals for the watch account are in ssh_test.) It
// makes accounts and runs sshd: root only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "support/hub_peer.hpp"
#include "support/ssh_player.hpp"
#include "support/ssh_suite.hpp"
#include "support/untouched_game.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using case_printing::PrintTo;
using testing_support::client_of;
using testing_support::expect_ended_with;
using testing_support::expect_quits;
using testing_support::HubPeer;
using testing_support::Role;
using testing_support::same_below_title;
using testing_support::score_in;
using testing_support::ServerSettings;
using testing_support::SharedServer;
using testing_support::SshPlayer;
using testing_support::SshServer;
using testing_support::TerminalSize;
using testing_support::ticks_shown;
using testing_support::ticks_within;
using testing_support::Untouched;
using testing_support::wait_until;

constexpr TerminalSize SIZE{80, 24};
constexpr double LEAST_FRAME_RATE = 15;
// Two play games and a match at once from one address, and watchers enough.
const ServerSettings SHARED{
    .max_players = 6, .max_per_address = 6, .max_watchers = 4, .max_watchers_per_address = 4};

const std::string NO_GAMES = "No games to watch yet";
const std::string PLAYING = "┌Rallix | ";

SshServer& server() {
  return SharedServer::get();
}

std::string watching(int count) {
  return "| " + std::to_string(count) + " watching";
}

std::string game_of(int index, int count) {
  return "| game " + std::to_string(index) + " of " + std::to_string(count);
}

bool watched(SshPlayer& player) {
  return player.title().find("watching") != std::string::npos;
}

// Whether the player's title row is the game's own at that size: the
// score, and nothing after it.
bool shows_the_games_own_title(SshPlayer& player) {
  const std::string title = player.title();
  GameState state;
  if (std::sscanf(title.c_str(), "┌Rallix | %d - %d", &state.player_score, &state.computer_score) !=
      2) {
    return false;
  }
  const TerminalSize size = player.size();
  return title == testing_support::game_picture(state, {size.width, size.height}).lines().front();
}

// Reads both in turn until they show the same cells below the title, up to `limit`.
bool same_cells_within(SshPlayer& player, SshPlayer& watcher, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  do {
    testing_support::drain_all({&player, &watcher}, 5ms);
    if (same_below_title(player.screen(), watcher.screen())) {
      return true;
    }
  } while (Clock::now() < end);
  return false;
}

// Two versus players paired: a match.
struct Match {
  std::unique_ptr<SshPlayer> left = client_of(Role::Versus);
  std::unique_ptr<SshPlayer> right;

  bool starts() {
    if (!left->sees_game()) {
      return false;
    }
    right = client_of(Role::Versus);
    return left->waits_for(PLAYING) && right->waits_for(PLAYING);
  }
};

using Watching = testing_support::OnSharedServer;

// ---- What a watcher sees ------------------------------------------------------

TEST_F(Watching, AtThePlayersSizeThePlayersCellsAndAtAnotherAWholePictureOfTheGame) {
  const auto player = client_of(Role::Play);
  ASSERT_TRUE(player->sees_game());
  const auto same_size = client_of(Role::Watch);
  ASSERT_TRUE(same_size->waits_for(game_of(1, 1))) << same_size->output();
  ASSERT_TRUE(player->waits_for(watching(1)));
  EXPECT_TRUE(same_cells_within(*player, *same_size, 1s))
      << "the player:\n"
      << testing::PrintToString(player->rows()) << "\nthe watcher:\n"
      << testing::PrintToString(same_size->rows());

  // Untouched, the game plays the same ticks on every run: the other
  // watcher's screen is the game's picture of one of them at its size.
  const auto other_size = client_of(Role::Watch, {117, 37});
  ASSERT_TRUE(other_size->waits_for(game_of(1, 1)));
  ASSERT_TRUE(player->waits_for(watching(2)));
  std::vector<int> player_ticks;
  std::vector<int> watcher_ticks;
  EXPECT_TRUE(wait_until(
      [&] {
        testing_support::drain_all({player.get(), other_size.get()}, 50ms);
        player_ticks = ticks_shown(player->screen(), Untouched::PlayGame, Side::Left, "2 watching");
        watcher_ticks =
            ticks_shown(other_size->screen(), Untouched::PlayGame, Side::Left, "game 1 of 1");
        return !watcher_ticks.empty() && ticks_within(player_ticks, watcher_ticks, 20);
      },
      10s, 1ms))
      << "the player shows " << player_ticks.size() << " ticks, the watcher at 117 x 37 "
      << watcher_ticks.size() << ":\n"
      << testing::PrintToString(other_size->rows());
  for (SshPlayer* each : {other_size.get(), same_size.get(), player.get()}) {
    expect_quits(*each);
  }
}

// Untouched, a match ends 0 - 5 within half a minute: its watcher reads
// the final score from the left player's side.
TEST_F(Watching, GameOverAndTheFinalScoreWhenTheGameEnds) {
  Match match;
  ASSERT_TRUE(match.starts());
  const auto watcher = client_of(Role::Watch);
  ASSERT_TRUE(watcher->waits_for(game_of(1, 1)));
  ASSERT_TRUE(match.left->waits_for(watching(1)));
  ASSERT_TRUE(watcher->waits_for("Game over", 60s)) << testing::PrintToString(watcher->rows());
  EXPECT_TRUE(watcher->shows("0 - 5"));
  EXPECT_TRUE(match.left->waits_for("You lose!"));
  EXPECT_TRUE(match.right->waits_for("You win!"));
  for (SshPlayer* each : {watcher.get(), match.left.get(), match.right.get()}) {
    expect_quits(*each);
  }
}

// ---- Going from game to game ----------------------------------------------------

TEST_F(Watching, GoesFromGameToGameInTheOrderTheyStartAndEnd) {
  const auto watcher = client_of(Role::Watch);
  ASSERT_TRUE(watcher->sees_game());
  EXPECT_TRUE(watcher->shows("q quits"));
  const auto first = client_of(Role::Play);
  ASSERT_TRUE(first->sees_game());
  EXPECT_TRUE(watcher->waits_for(game_of(1, 1))) << "the first game, shown by itself";
  EXPECT_TRUE(first->waits_for(watching(1)));
  Match second;
  ASSERT_TRUE(second.starts());
  const auto third = client_of(Role::Play);
  ASSERT_TRUE(third->sees_game());
  EXPECT_TRUE(watcher->waits_for(game_of(1, 3))) << "it stays on its game";

  // The players of each game; the watcher starts on the first.
  const std::vector<SshPlayer*> game_1{first.get()};
  const std::vector<SshPlayer*> game_2{second.left.get(), second.right.get()};
  const std::vector<SshPlayer*> game_3{third.get()};
  struct Step {
    const char* keys;
    int index;
    const std::vector<SshPlayer*>& players;
  };
  // The game left loses its count before the next step: a title that
  // showed the watcher on an earlier visit cannot pass for a later one.
  const std::vector<SshPlayer*>* left_behind = &game_1;
  for (const Step& step : {Step{"\x1b[C", 2, game_2}, Step{"l", 3, game_3}, Step{"l", 1, game_1},
                           Step{"h", 3, game_3}, Step{"\x1b[D", 2, game_2}}) {
    ASSERT_TRUE(watcher->type(step.keys));
    ASSERT_TRUE(watcher->waits_for(game_of(step.index, 3))) << step.keys;
    for (SshPlayer* player : *left_behind) {
      EXPECT_TRUE(player->wait_until([](SshPlayer& p) { return !watched(p); }))
          << "the game left for game " << step.index;
    }
    for (SshPlayer* player : step.players) {
      EXPECT_TRUE(player->waits_for(watching(1))) << "game " << step.index;
    }
    left_behind = &step.players;
  }

  // The match ends: its watcher moves on to the next game.
  expect_quits(*second.left);
  EXPECT_TRUE(watcher->waits_for(game_of(2, 2)));
  EXPECT_TRUE(third->waits_for(watching(1)));
  // A game that starts now comes last.
  const auto fourth = client_of(Role::Play);
  ASSERT_TRUE(fourth->sees_game());
  EXPECT_TRUE(watcher->waits_for(game_of(2, 3)));
  ASSERT_TRUE(watcher->type("l"));
  EXPECT_TRUE(watcher->waits_for(game_of(3, 3)));
  EXPECT_TRUE(fourth->waits_for(watching(1)));
  for (SshPlayer* each :
       {watcher.get(), first.get(), second.right.get(), third.get(), fourth.get()}) {
    expect_quits(*each);
  }
}

// ---- What players see of their watchers ---------------------------------------------

TEST_F(Watching, PlayersSeeHowManyWatchAsTheyComeAndGoAndTheGamesOwnTitleWithNone) {
  Match match;
  ASSERT_TRUE(match.starts());
  const auto player = client_of(Role::Play);
  ASSERT_TRUE(player->sees_game());
  EXPECT_TRUE(shows_the_games_own_title(*player)) << player->title();

  const auto one = client_of(Role::Watch);
  ASSERT_TRUE(one->waits_for(game_of(1, 2)));
  EXPECT_TRUE(match.left->waits_for(watching(1)));
  EXPECT_TRUE(match.right->waits_for(watching(1)));
  ASSERT_TRUE(one->type("l"));
  EXPECT_TRUE(player->waits_for(watching(1)));
  EXPECT_TRUE(match.left->wait_until([](SshPlayer& p) { return !watched(p); }));
  const auto two = client_of(Role::Watch);
  ASSERT_TRUE(two->waits_for(game_of(1, 2)));
  ASSERT_TRUE(two->type("l"));
  EXPECT_TRUE(player->waits_for(watching(2)));

  expect_quits(*one);
  EXPECT_TRUE(player->waits_for(watching(1)));
  expect_quits(*two);
  EXPECT_TRUE(player->wait_until(shows_the_games_own_title)) << player->title();
  for (SshPlayer* each : {player.get(), match.left.get(), match.right.get()}) {
    expect_quits(*each);
  }
}

// ---- Watchers cannot hurt games -------------------------------------------------------

struct GameCase {
  const char* name;
  Untouched game;
};

class AWatchersKeys : public Watching, public testing::WithParamInterface<GameCase> {};

// Every key but q, Ctrl+C and the arrows that switch games: the game plays
// on untouched, every frame of it the game's own picture of one of its
// ticks, and the watcher watches on.
TEST_P(AWatchersKeys, ChangeNothingInTheGame) {
  const bool match_game = GetParam().game == Untouched::Match;
  Match match;
  std::unique_ptr<SshPlayer> play;
  if (match_game) {
    ASSERT_TRUE(match.starts());
  } else {
    play = client_of(Role::Play);
    ASSERT_TRUE(play->sees_game());
  }
  SshPlayer& player = match_game ? *match.left : *play;
  const auto watcher = client_of(Role::Watch);
  ASSERT_TRUE(watcher->waits_for(game_of(1, 1)));
  ASSERT_TRUE(player.waits_for(watching(1)));
  ASSERT_TRUE(watcher->type("wsjk\x1b[A\x1b[B\x1b \r\x1a\x1b[1;5Ax"));
  ASSERT_TRUE(watcher->type("\x1b"));
  int frames = 0;
  int untouched = 0;
  player.read_frames_for(1s, [&](const testing_support::VtScreen& screen) {
    ++frames;
    untouched += ticks_shown(screen, GetParam().game, Side::Left, "1 watching").empty() ? 0 : 1;
  });
  EXPECT_GT(frames, 0);
  EXPECT_EQ(untouched, frames) << "frames of the untouched game";
  EXPECT_FALSE(watcher->client().try_wait()) << "a key ended the watcher";
  EXPECT_TRUE(watcher->shows(game_of(1, 1)));
  for (SshPlayer* each : {watcher.get(), match.left.get(), match.right.get(), play.get()}) {
    if (each != nullptr) {
      expect_quits(*each);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Games, AWatchersKeys,
                         testing::Values(GameCase{"of_a_play_game", Untouched::PlayGame},
                                         GameCase{"of_a_match", Untouched::Match}),
                         case_name<GameCase>);

// A watcher's client stopped (SIGSTOP) for a few seconds: the player and
// another watcher get every frame meanwhile, and once it goes on, the
// stopped one shows the game as it is now.
TEST_F(Watching, AStoppedWatchersClientDelaysNobodyAndThenShowsTheGameAsItIs) {
  const auto player = client_of(Role::Play);
  ASSERT_TRUE(player->sees_game());
  const auto stopped = client_of(Role::Watch);
  const auto other = client_of(Role::Watch);
  ASSERT_TRUE(stopped->waits_for(game_of(1, 1)));
  ASSERT_TRUE(other->waits_for(game_of(1, 1)));
  ASSERT_TRUE(player->waits_for(watching(2)));

  ASSERT_EQ(::kill(stopped->client().pid(), SIGSTOP), 0);
  const std::vector<double> rates = testing_support::frame_rates({player.get(), other.get()}, 4s);
  ASSERT_EQ(::kill(stopped->client().pid(), SIGCONT), 0);
  EXPECT_GE(rates[0], LEAST_FRAME_RATE) << "the player's frames per second";
  EXPECT_GE(rates[1], LEAST_FRAME_RATE) << "the other watcher's frames per second";
  EXPECT_TRUE(same_cells_within(*player, *stopped, 5s))
      << "the player:\n"
      << testing::PrintToString(player->rows()) << "\nthe watcher:\n"
      << testing::PrintToString(stopped->rows());
  for (SshPlayer* each : {stopped.get(), other.get(), player.get()}) {
    expect_quits(*each);
  }
}

// The match server killed: its watcher is told, the play game plays on as
// if never watched, and once serve-ssh has started the server again the
// game can be watched again.
TEST_F(Watching, APlayGameOutlivesTheMatchServerAndIsWatchedAgainOnceItIsBack) {
  const auto player = client_of(Role::Play);
  ASSERT_TRUE(player->sees_game());
  const auto watcher = client_of(Role::Watch);
  ASSERT_TRUE(player->waits_for(watching(1)));
  const pid_t hub = testing_support::the_match_server(server());
  ASSERT_GT(hub, 0);
  ASSERT_EQ(::kill(hub, SIGKILL), 0);
  expect_ended_with(*watcher, "The game server stopped");
  EXPECT_GE(testing_support::frame_rates({player.get()}, 1s)[0], LEAST_FRAME_RATE);
  EXPECT_TRUE(player->wait_until([](SshPlayer& p) { return !watched(p); }));
  EXPECT_FALSE(player->client().try_wait()) << "the game ended";

  ASSERT_TRUE(testing_support::match_server_back(hub, server())) << server().log();
  const auto again = client_of(Role::Watch);
  EXPECT_TRUE(again->waits_for(game_of(1, 1))) << again->output();
  EXPECT_TRUE(player->waits_for(watching(1)));
  expect_quits(*again);
  expect_quits(*player);
}

// ---- A game that lies ---------------------------------------------------------------

// A play session's state as a raw peer publishes it: a distinctive score,
// so that a watcher who was shown it would read it in the title.
protocol::Snapshot lying_snapshot() {
  return {.left_paddle_y = 30,
          .right_paddle_y = 30,
          .ball_x = 100,
          .ball_y = 30,
          .left_score = 3,
          .right_score = 3};
}

struct LieCase {
  const char* name;
  // The game the peer publishes for, given its own and the real player's.
  std::uint32_t (*game)(std::uint32_t own, std::uint32_t players);
  protocol::Snapshot snapshot;
  // Where the watcher looks: the peer's own game (2 of 2) or the player's.
  bool watch_the_peers_game;
};

protocol::Snapshot ball_outside_the_field() {
  protocol::Snapshot snapshot = lying_snapshot();
  snapshot.ball_x = protocol::MAX_BALL_X + 1;
  return snapshot;
}

class ALyingPlayConnection : public Watching, public testing::WithParamInterface<LieCase> {};

// A raw peer as the play account, beside a real play game and its watcher:
// its Publish ends its connection, and no frame of the watcher shows it.
TEST_P(ALyingPlayConnection, IsEndedAndShownToNobody) {
  const LieCase& lie = GetParam();
  const auto player = client_of(Role::Play);
  ASSERT_TRUE(player->sees_game());
  const auto watcher = client_of(Role::Watch);
  ASSERT_TRUE(watcher->waits_for(game_of(1, 1)));

  auto socket = testing_support::connect_as(server().account(Role::Play), server().hub_socket());
  ASSERT_TRUE(socket) << "errno " << socket.error();
  HubPeer peer(std::move(*socket));
  ASSERT_TRUE(peer.send(protocol::Hello{}));
  const std::optional<protocol::Message> welcome = peer.receive();
  ASSERT_TRUE(welcome && std::holds_alternative<protocol::Welcome>(*welcome));
  const std::uint32_t own = std::get<protocol::Welcome>(*welcome).game_id;
  // The games' ids only grow: the player's game started just before.
  const std::uint32_t players = own - 1;
  ASSERT_TRUE(watcher->waits_for(game_of(1, 2)));
  if (lie.watch_the_peers_game) {
    ASSERT_TRUE(watcher->type("l"));
    ASSERT_TRUE(watcher->waits_for(game_of(2, 2)));
    const std::optional<protocol::Message> count = peer.receive();
    ASSERT_TRUE(count && std::holds_alternative<protocol::Watchers>(*count));
  }

  watcher->screen();  // the frames before the lie
  ASSERT_TRUE(
      peer.send(protocol::Publish{.game_id = lie.game(own, players), .snapshot = lie.snapshot}));
  EXPECT_TRUE(peer.closed_by_server()) << "the connection stayed";
  std::vector<std::string> lies_shown;
  watcher->read_frames_for(1s, [&](const testing_support::VtScreen& screen) {
    const std::string title = screen.screen().lines().front();
    if (score_in(title) == "3 - 3") {
      lies_shown.push_back(title);
    }
  });
  EXPECT_EQ(lies_shown, std::vector<std::string>{});
  EXPECT_TRUE(watcher->waits_for(game_of(1, 1))) << "the peer's game is gone";
  EXPECT_TRUE(player->waits_for(watching(1)));
  expect_quits(*watcher);
  expect_quits(*player);
}

INSTANTIATE_TEST_SUITE_P(
    Lies, ALyingPlayConnection,
    testing::Values(LieCase{"its_own_game_with_the_ball_outside_the_field",
                            [](std::uint32_t own, std::uint32_t) { return own; },
                            ball_outside_the_field(), true},
                    LieCase{"the_real_players_game",
                            [](std::uint32_t, std::uint32_t players) { return players; },
                            lying_snapshot(), false}),
    case_name<LieCase>);

}  // namespace

int main(int argc, char** argv) {
  if (::geteuid() != 0) {
    std::cerr << "ssh_watch_test needs root: it makes accounts and runs sshd; run it as root or "
                 "through sudo\n";
    return 1;
  }
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new SharedServer("wt", SHARED));
  return RUN_ALL_TESTS();
}
