// rallix-hosted versus, watch and play against a real rallix-hub that the
// test starts on a scratch socket, each session on a pseudo-terminal of its
// own, as a person at a terminal would meet them.
//
// The server takes a session's role from its account and serves no role as
// root. A test run as root starts each session under an account of the
// role's own (uids with no name, kept in root's group so that they reach the
// server's socket); run as anyone else, its own account plays versus, and
// the tests that need a second account are skipped.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "hub_codec.hpp"
#include "support/descriptors.hpp"
#include "support/frame_end.hpp"
#include "support/game_pane.hpp"
#include "support/pty_process.hpp"
#include "support/read_file.hpp"
#include "support/spawn.hpp"
#include "support/temp_dir.hpp"
#include "support/vt_screen.hpp"
#include "support/wait_until.hpp"

namespace {

using case_printing::PrintTo;
using testing_support::expect_terminal_given_back;
using testing_support::frames_in;
using testing_support::PtyProcess;
using testing_support::read_file;
using testing_support::TempDir;
using testing_support::TerminalSize;

using namespace std::chrono_literals;

const std::string HOSTED = RALLIX_HOSTED_BINARY;
const std::string HUB = RALLIX_HUB_BINARY;

constexpr std::string_view WAITING = "Waiting for an opponent...";
constexpr std::string_view PLAYING = "┌Rallix | ";

enum class Role { Play, Versus, Watch };

// Which account each role's sessions run as.
class Accounts {
 public:
  Accounts() : as_root_(::getuid() == 0) {}

  bool can_watch() const { return as_root_; }

  std::optional<uid_t> uid(Role role) const {
    if (as_root_) {
      return 61001 + static_cast<uid_t>(role);
    }
    return role == Role::Versus ? std::optional<uid_t>(::getuid()) : std::nullopt;
  }

  // The command that runs `arguments` as the role's account.
  std::vector<std::string> command(Role role, std::vector<std::string> arguments) const {
    if (!as_root_) {
      return arguments;
    }
    std::vector<std::string> command{"setpriv", "--reuid=" + std::to_string(*uid(role)),
                                     "--regid=0", "--clear-groups"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }

 private:
  bool as_root_;
};

// A rallix-hub process on the scratch folder's socket.
class HubServer {
 public:
  HubServer(const TempDir& dir, const Accounts& accounts)
      : dir_(dir), accounts_(accounts), socket_(dir.path("hub.sock")) {
    // The sessions' accounts reach the socket through root's group.
    ::chmod(dir.path("").c_str(), 0750);
    start();
  }

  const std::string& socket() const { return socket_; }

  void start() {
    const std::string log = dir_.path("hub.log." + std::to_string(starts_++));
    std::vector<std::string> argv{HUB, "--socket", socket_, "--max-connections", "64"};
    const std::pair<Role, const char*> options[] = {
        {Role::Play, "--play-uid"}, {Role::Versus, "--versus-uid"}, {Role::Watch, "--watch-uid"}};
    for (const auto& [role, option] : options) {
      if (const auto uid = accounts_.uid(role)) {
        argv.insert(argv.end(), {option, std::to_string(*uid)});
      }
    }
    const testing_support::UniqueFd log_fd(
        ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    process_ = std::make_unique<testing_support::Spawned>(
        testing_support::SpawnOptions{.argv = argv, .error = log_fd.get(), .own_group = true});
    ASSERT_TRUE(testing_support::wait_until([&] {
      return read_file(log).find("listening at") != std::string::npos;
    })) << read_file(log);
  }

  void kill() {
    process_->kill(SIGKILL);
    process_->wait();
  }

 private:
  const TempDir& dir_;
  const Accounts& accounts_;
  std::string socket_;
  int starts_ = 0;
  std::unique_ptr<testing_support::Spawned> process_;
};

// One session on its own terminal, and what that terminal shows.
class Session {
 public:
  Session(const TempDir& dir, const std::string& name, std::vector<std::string> argv,
          TerminalSize size,
          testing_support::Launch launch = testing_support::Launch::SessionLeader)
      : size_(size),
        stderr_path_(dir.path(name + ".stderr")),
        pty_(argv, size, {.launch = launch, .stderr_path = stderr_path_}) {}

  PtyProcess& pty() { return pty_; }
  std::string_view output() const { return pty_.output(); }
  std::string errors() const { return read_file(stderr_path_); }

  testing_support::VtScreen screen() const {
    testing_support::VtScreen screen({size_.width, size_.height});
    screen.feed(pty_.output());
    return screen;
  }

  std::vector<std::string> rows() const { return screen().screen().lines(); }
  bool shows(std::string_view text) const { return testing_support::shows_text(pty_, size_, text); }
  // Reads the output until the screen shows `text`.
  bool wait_for(std::string_view text) {
    return testing_support::wait_for_screen_text(pty_, size_, text);
  }
  // Reads the output until `done` holds of the screen.
  bool wait_until(const std::function<bool(const Session&)>& done) {
    return pty_.wait_for_output([&](std::string_view) { return done(*this); }, 0, 10s);
  }

  // The top row of the first paddle drawn in `colour`: green is one's own on
  // the left, red the opponent's on the right. -1 when none shows.
  int paddle_top(tui::Color colour) const {
    const testing_support::VtScreen shown = screen();
    for (int y = 1; y + 1 < size_.height; ++y) {
      for (int x = 1; x + 1 < size_.width; ++x) {
        if (shown.screen().at({x, y}).fg == colour && shown.screen().at({x, y}).symbol == U'█') {
          return y;
        }
      }
    }
    return -1;
  }
  // The ball's row, -1 when it is hidden.
  int ball_row() const { return paddle_top(tui::Color::Yellow); }

  bool type(std::string_view keys) { return pty_.write(keys); }

  void resize(TerminalSize size) {
    size_ = size;
    pty_.resize(size);
  }

  std::optional<int> exit_status() {
    const std::optional<int> status = pty_.wait_exit(30s);
    if (!status || !WIFEXITED(*status)) {
      return std::nullopt;
    }
    return WEXITSTATUS(*status);
  }

 private:
  TerminalSize size_;
  std::string stderr_path_;
  PtyProcess pty_;
};

class HostedHub : public testing::Test {
 protected:
  std::vector<std::string> versus_command(const std::string& idle_minutes = "10") const {
    return accounts_.command(Role::Versus, {HOSTED, "versus", "--max-idle-minutes", idle_minutes,
                                            "--hub", hub_.socket()});
  }
  std::vector<std::string> watch_command() const {
    return accounts_.command(Role::Watch, {HOSTED, "watch", "--hub", hub_.socket()});
  }
  std::vector<std::string> play_command() const {
    return accounts_.command(Role::Play,
                             {HOSTED, "play", "--max-idle-minutes", "10", "--hub", hub_.socket()});
  }

  std::unique_ptr<Session> start(const std::string& name, std::vector<std::string> argv,
                                 TerminalSize size = {80, 24}) {
    return std::make_unique<Session>(dir_, name, std::move(argv), size);
  }

  // Two players paired, A on 80 x 24 and B on 100 x 30.
  void pair() {
    a_ = start("a", versus_command());
    ASSERT_TRUE(a_->wait_for(WAITING));
    ASSERT_TRUE(a_->shows("q quits"));
    b_ = start("b", versus_command(), {100, 30});
    ASSERT_TRUE(a_->wait_for(PLAYING));
    ASSERT_TRUE(b_->wait_for(PLAYING));
  }

  void expect_left(Session& session) {
    ASSERT_TRUE(session.type("q"));
    EXPECT_EQ(session.exit_status(), 0);
    expect_terminal_given_back(session.pty());
    EXPECT_EQ(session.errors(), "");
  }

  TempDir dir_;
  Accounts accounts_;
  HubServer hub_{dir_, accounts_};
  std::unique_ptr<Session> a_;
  std::unique_ptr<Session> b_;
};

// --- Versus ------------------------------------------------------------------

// Each sees itself on the left: a key from A moves the green paddle on A's
// screen and the red one on B's, each at its own window size.
TEST_F(HostedHub, PairedPlayersEachSeeThemselvesOnTheLeft) {
  ASSERT_NO_FATAL_FAILURE(pair());
  const int a_own = a_->paddle_top(tui::Color::Green);
  const int b_other = b_->paddle_top(tui::Color::Red);
  ASSERT_TRUE(a_->type("www"));
  EXPECT_TRUE(a_->wait_until([&](const Session& s) {
    return s.paddle_top(tui::Color::Green) < a_own;
  })) << "A's own paddle did not move up";
  EXPECT_TRUE(b_->wait_until([&](const Session& s) {
    return s.paddle_top(tui::Color::Red) < b_other;
  })) << "A's paddle did not move up on B's screen";
  const auto whole_picture = [](const Session& s) {
    const std::vector<std::string> rows = s.rows();
    return rows.front().starts_with("┌Rallix | ") && rows.front().ends_with("┐") &&
           rows.back().starts_with("└") && rows.back().ends_with("┘");
  };
  EXPECT_TRUE(whole_picture(*b_)) << "B's picture fills B's own window";
  // Drawn again at the new size when the window changes.
  b_->resize({70, 20});
  EXPECT_TRUE(b_->wait_until(whole_picture)) << "B's picture after a resize";
  expect_left(*a_);
  expect_left(*b_);
}

// Either player's Esc pauses for both and either's resumes; no paddle moves
// while paused.
TEST_F(HostedHub, EitherPlayerPausesAndResumesAndNothingMovesMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(pair());
  ASSERT_TRUE(a_->type("\x1b"));
  ASSERT_TRUE(a_->wait_for("Paused"));
  ASSERT_TRUE(b_->wait_for("Paused"));
  ASSERT_TRUE(b_->type("wwwsss"));
  ASSERT_TRUE(a_->type("ww"));
  b_->pty().drain_for(300ms);
  EXPECT_TRUE(b_->shows("Paused"));
  ASSERT_TRUE(b_->type("\x1b"));
  ASSERT_TRUE(b_->wait_for(PLAYING));
  ASSERT_TRUE(a_->wait_for(PLAYING));
  // Both paddles stand where the match started them, level with each other.
  EXPECT_EQ(a_->paddle_top(tui::Color::Green), a_->paddle_top(tui::Color::Red));
  EXPECT_EQ(b_->paddle_top(tui::Color::Green), b_->paddle_top(tui::Color::Red));
  expect_left(*a_);
  expect_left(*b_);
}

// Keeps A's paddle away from the ball until the match ends: B wins it 5 - 0.
void lose_the_match(Session& a) {
  const auto give_up = std::chrono::steady_clock::now() + 120s;
  std::optional<bool> at_top;
  while (!a.shows("You lose!") && std::chrono::steady_clock::now() < give_up) {
    const int ball = a.ball_row();
    if (ball >= 0) {
      // A burst of moves takes the paddle to the far side, well within the
      // server's bound on messages a tick.
      const bool go_top = ball > 12;
      if (at_top != go_top) {
        ASSERT_TRUE(a.type(go_top ? "wwwwwwwwwwww" : "ssssssssssss"));
        at_top = go_top;
      }
    }
    a.pty().drain_for(100ms);
  }
  ASSERT_TRUE(a.shows("You lose!")) << "the match did not end";
}

// The end texts from each side, and a rematch once both ask for it; a
// watcher of the match reads the final score.
TEST_F(HostedHub, AMatchPlayedToItsEndAndARematch) {
  ASSERT_NO_FATAL_FAILURE(pair());
  std::unique_ptr<Session> watcher;
  if (accounts_.can_watch()) {
    watcher = start("watcher", watch_command(), {60, 20});
    ASSERT_TRUE(watcher->wait_for("game 1 of 1"));
    ASSERT_TRUE(a_->wait_for("| 1 watching"));
  }
  ASSERT_NO_FATAL_FAILURE(lose_the_match(*a_));
  ASSERT_TRUE(b_->wait_for("You win!"));
  if (watcher) {
    ASSERT_TRUE(watcher->wait_for("Game over"));
    EXPECT_TRUE(watcher->shows("0 - 5") || watcher->shows("5 - 0"));
  }
  ASSERT_TRUE(a_->type("\x1b"));
  ASSERT_TRUE(a_->wait_for("Waiting for your opponent..."));
  b_->pty().drain_for(200ms);
  EXPECT_TRUE(b_->shows("You win!")) << "one Esc is no rematch";
  ASSERT_TRUE(b_->type("\x1b"));
  EXPECT_TRUE(a_->wait_for("┌Rallix | 0 - 0"));
  EXPECT_TRUE(b_->wait_for("┌Rallix | 0 - 0"));
  expect_left(*a_);
  expect_left(*b_);
}

enum class How { Quits, IsKilled, IsTerminated, GoesIdle };

struct LeaveCase {
  std::string name;
  How how;
};

class HostedHubLeaving : public HostedHub, public testing::WithParamInterface<LeaveCase> {};

// However a player leaves, the other is told at once, and Esc finds them a
// new opponent.
TEST_P(HostedHubLeaving, TheOtherIsToldAndFindsANewOpponent) {
  const How how = GetParam().how;
  a_ = start("a", versus_command());
  ASSERT_TRUE(a_->wait_for(WAITING));
  b_ = start("b", versus_command(how == How::GoesIdle ? "0.03" : "10"));
  ASSERT_TRUE(a_->wait_for(PLAYING));
  // Keys typed before B has the terminal are not B's to read.
  ASSERT_TRUE(b_->wait_for(PLAYING));
  switch (how) {
    case How::Quits:
      expect_left(*b_);
      break;
    case How::IsKilled:
      ASSERT_EQ(::kill(b_->pty().pid(), SIGKILL), 0);
      break;
    case How::IsTerminated: {
      // Asked to end, the session gives the terminal back and dies of the signal.
      ASSERT_EQ(::kill(b_->pty().pid(), SIGTERM), 0);
      const std::optional<int> status = b_->pty().wait_exit(30s);
      ASSERT_TRUE(status && WIFSIGNALED(*status));
      EXPECT_EQ(WTERMSIG(*status), SIGTERM);
      expect_terminal_given_back(b_->pty());
      break;
    }
    case How::GoesIdle:
      EXPECT_EQ(b_->exit_status(), 1);
      expect_terminal_given_back(b_->pty());
      EXPECT_EQ(b_->errors(), "Ended after 0.03 minutes without a key\n");
      break;
  }
  ASSERT_TRUE(a_->wait_for("Your opponent left"));
  EXPECT_TRUE(a_->shows("Esc finds a new opponent, q quits"));
  ASSERT_TRUE(a_->type("\x1b"));
  ASSERT_TRUE(a_->wait_for(WAITING));
  const std::unique_ptr<Session> c = start("c", versus_command());
  EXPECT_TRUE(a_->wait_for(PLAYING));
  EXPECT_TRUE(c->wait_for(PLAYING));
  expect_left(*a_);
  expect_left(*c);
}

INSTANTIATE_TEST_SUITE_P(Ways, HostedHubLeaving,
                         testing::Values(LeaveCase{"Quits", How::Quits},
                                         LeaveCase{"IsKilled", How::IsKilled},
                                         LeaveCase{"IsTerminated", How::IsTerminated},
                                         LeaveCase{"GoesIdle", How::GoesIdle}),
                         case_name<LeaveCase>);

TEST_F(HostedHub, TheIdleLimitHoldsWhileWaitingToo) {
  a_ = start("a", versus_command("0.02"));
  ASSERT_TRUE(a_->wait_for(WAITING));
  EXPECT_EQ(a_->exit_status(), 1);
  expect_terminal_given_back(a_->pty());
  EXPECT_EQ(a_->errors(), "Ended after 0.02 minutes without a key\n");
}

// The session has no shell to stop to: Ctrl+Z leaves it playing, even as a
// job that a shell could stop.
TEST_F(HostedHub, CtrlZDoesNothing) {
  Session job(dir_, "job", versus_command(), {80, 24}, testing_support::Launch::Job);
  ASSERT_TRUE(job.wait_for(WAITING));
  ASSERT_TRUE(job.type("\x1a"));
  job.pty().drain_for(300ms);
  EXPECT_TRUE(job.pty().stop_signals().empty()) << "stopped";
  b_ = start("b", versus_command());
  EXPECT_TRUE(job.wait_for(PLAYING)) << "no longer playing";
  expect_left(job);
  expect_left(*b_);
}

TEST_F(HostedHub, WhenTheServerDiesBothPlayersAreToldAndGetTheTerminalBack) {
  ASSERT_NO_FATAL_FAILURE(pair());
  hub_.kill();
  for (Session* player : {a_.get(), b_.get()}) {
    EXPECT_EQ(player->exit_status(), 1);
    expect_terminal_given_back(player->pty());
    EXPECT_EQ(player->errors(), "The game server stopped\n");
  }
}

// --- Watching ----------------------------------------------------------------

class HostedHubWatching : public HostedHub {
 protected:
  void SetUp() override {
    if (!accounts_.can_watch()) {
      GTEST_SKIP() << "watching takes a second account: run as root";
    }
  }
};

// With no game a watcher is told so, and the first game that starts is
// shown by itself, cell for cell as its player sees it at the same size.
TEST_F(HostedHubWatching, NoGamesThenTheFirstGameAsItsPlayerSeesIt) {
  const std::unique_ptr<Session> watcher = start("watcher", watch_command());
  ASSERT_TRUE(watcher->wait_for("No games to watch yet"));
  EXPECT_TRUE(watcher->shows("q quits"));
  const std::unique_ptr<Session> player = start("player", play_command());
  ASSERT_TRUE(watcher->wait_for("┌Rallix | 0 - 0 | game 1 of 1"));
  ASSERT_TRUE(player->wait_for("┌Rallix | 0 - 0 | 1 watching"));
  const auto below_title = [](std::vector<std::string> rows) {
    rows.erase(rows.begin());
    return rows;
  };
  EXPECT_TRUE(watcher->wait_until([&](const Session& w) {
    return below_title(w.rows()) == below_title(player->rows());
  })) << "the watcher never showed the player's cells";

  // A second watcher at another size sees a whole picture; the count follows.
  const std::unique_ptr<Session> second = start("second", watch_command(), {100, 30});
  ASSERT_TRUE(second->wait_for("| game 1 of 1"));
  EXPECT_TRUE(player->wait_for("| 2 watching"));
  EXPECT_TRUE(second->rows().back().starts_with("└"));
  expect_left(*second);
  EXPECT_TRUE(player->wait_for("| 1 watching"));
  expect_left(*player);
  EXPECT_TRUE(watcher->wait_for("No games to watch yet"));
  expect_left(*watcher);
}

// Linked to a server but watched by nobody, a play game draws the game's
// own frames, byte for byte: with no key pressed each follows from the
// ticks alone, so whatever both have written by then is the same.
TEST_F(HostedHubWatching, AnUnwatchedGameDrawsTheGamesOwnFrames) {
  const std::unique_ptr<Session> local = start("local", {RALLIX_BINARY});
  const std::unique_ptr<Session> player = start("player", play_command());
  for (Session* program : {local.get(), player.get()}) {
    ASSERT_TRUE(program->wait_until([](const Session& s) { return frames_in(s.output()) >= 40; }));
  }
  const std::size_t common = std::min(local->output().size(), player->output().size());
  EXPECT_EQ(player->output().substr(0, common), local->output().substr(0, common));
  expect_left(*local);
  expect_left(*player);
}

// Nothing a watcher types reaches the game.
TEST_F(HostedHubWatching, AWatchersKeysChangeNothingInTheGame) {
  const std::unique_ptr<Session> player = start("player", play_command());
  ASSERT_TRUE(player->wait_for(PLAYING));
  const std::unique_ptr<Session> watcher = start("watcher", watch_command());
  ASSERT_TRUE(player->wait_for("| 1 watching"));
  const int paddle = player->paddle_top(tui::Color::Green);
  ASSERT_TRUE(watcher->type("wwss\x1b[A\x1b[B"));
  ASSERT_TRUE(watcher->type("\x1b"));
  ASSERT_TRUE(watcher->type(" x"));
  player->pty().drain_for(500ms);
  EXPECT_FALSE(player->shows("Paused"));
  EXPECT_EQ(player->paddle_top(tui::Color::Green), paddle);
  EXPECT_FALSE(watcher->pty().try_wait()) << "a key ended the watcher";
  expect_left(*watcher);
  expect_left(*player);
}

// Keys faster than any hand (a paste, a key held in a fast terminal) keep
// the game watched: the server hears of it at most once a tick, so it
// never takes the player for a flood.
TEST_F(HostedHubWatching, AFlurryOfKeysKeepsTheGameWatched) {
  const std::unique_ptr<Session> player = start("player", play_command());
  ASSERT_TRUE(player->wait_for(PLAYING));
  const std::unique_ptr<Session> watcher = start("watcher", watch_command());
  ASSERT_TRUE(player->wait_for("| 1 watching"));
  const std::uint64_t before = watcher->pty().output_bytes();
  std::string keys;
  for (int i = 0; i < 20; ++i) {
    keys += "ws";  // each moves the paddle
  }
  ASSERT_TRUE(player->type(keys + "\x1b"));
  ASSERT_TRUE(watcher->wait_for("Paused"));
  EXPECT_EQ(watcher->pty().output_since(before).find("No games to watch yet"), std::string::npos)
      << "the game was dropped";
  EXPECT_TRUE(player->shows("| 1 watching"));
  expect_left(*watcher);
  expect_left(*player);
}

// Games in the order they started, the arrows (and h and l) going round
// them; when the watched game ends the watcher moves on.
TEST_F(HostedHubWatching, SwitchesBetweenGamesInTheOrderTheyStarted) {
  std::vector<std::unique_ptr<Session>> players;
  for (const char* name : {"first", "second", "third"}) {
    players.push_back(start(name, play_command()));
    ASSERT_TRUE(players.back()->wait_for(PLAYING));
  }
  const std::unique_ptr<Session> watcher = start("watcher", watch_command());
  ASSERT_TRUE(watcher->wait_for("| game 1 of 3"));
  ASSERT_TRUE(players[0]->wait_for("| 1 watching"));
  struct Step {
    const char* keys;
    const char* title;
    std::size_t watched;
  };
  // The game left loses its count before the next step: a title that
  // showed the watcher on an earlier visit cannot pass for a later one.
  const auto unwatched = [](const Session& s) {
    return s.rows().front().find("watching") == std::string::npos;
  };
  std::size_t left_behind = 0;
  for (const Step& step : {Step{"\x1b[C", "| game 2 of 3", 1}, Step{"l", "| game 3 of 3", 2},
                           Step{"l", "| game 1 of 3", 0}, Step{"h", "| game 3 of 3", 2},
                           Step{"\x1b[D", "| game 2 of 3", 1}}) {
    ASSERT_TRUE(watcher->type(step.keys));
    ASSERT_TRUE(watcher->wait_for(step.title)) << step.title;
    EXPECT_TRUE(players[left_behind]->wait_until(unwatched)) << "the game left for " << step.title;
    EXPECT_TRUE(players[step.watched]->wait_for("| 1 watching")) << step.title;
    left_behind = step.watched;
  }
  expect_left(*players[1]);
  EXPECT_TRUE(watcher->wait_for("| game 2 of 2")) << "moved on to the next game";
  expect_left(*watcher);
  expect_left(*players[0]);
  expect_left(*players[2]);
}

// A play game plays on when the server dies, and can be watched again once
// a server is back.
TEST_F(HostedHubWatching, APlayGameOutlivesTheServerAndIsWatchableAgain) {
  const std::unique_ptr<Session> player = start("player", play_command());
  ASSERT_TRUE(player->wait_for(PLAYING));
  const std::unique_ptr<Session> watcher = start("watcher", watch_command());
  ASSERT_TRUE(player->wait_for("| 1 watching"));
  hub_.kill();
  EXPECT_EQ(watcher->exit_status(), 1);
  EXPECT_EQ(watcher->errors(), "The game server stopped\n");
  const std::uint64_t frames_from = player->pty().output_bytes();
  player->pty().drain_for(500ms);
  EXPECT_GT(player->pty().output_bytes(), frames_from + 100) << "the game stopped drawing";
  EXPECT_FALSE(player->pty().try_wait());
  EXPECT_TRUE(player->wait_until(
      [](const Session& p) { return p.rows().front().find("watching") == std::string::npos; }));

  ASSERT_NO_FATAL_FAILURE(hub_.start());
  const std::unique_ptr<Session> again = start("again", watch_command());
  EXPECT_TRUE(again->wait_for("| game 1 of 1"));
  EXPECT_TRUE(player->wait_for("| 1 watching"));
  expect_left(*again);
  expect_left(*player);
}

// --- Without a server ----------------------------------------------------------

struct AbsentCase {
  std::string name;
  std::vector<std::string> arguments;
};

class HostedWithoutServer : public testing::TestWithParam<AbsentCase> {};

// One line and status 1, and the terminal never touched: nothing written to
// it, its modes as they were.
TEST_P(HostedWithoutServer, SaysSoBeforeTouchingTheTerminal) {
  const TempDir dir;
  std::vector<std::string> argv{HOSTED};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  argv.insert(argv.end(), {"--hub", dir.path("hub.sock")});
  Session session(dir, "session", argv, {80, 24});
  EXPECT_EQ(session.exit_status(), 1);
  EXPECT_EQ(session.errors(), "Rallix is not available right now, try again later\n");
  EXPECT_EQ(session.pty().output(), "");
  EXPECT_TRUE(testing_support::is_cooked(session.pty().terminal_modes()));
}

INSTANTIATE_TEST_SUITE_P(Modes, HostedWithoutServer,
                         testing::Values(AbsentCase{"Versus",
                                                    {"versus", "--max-idle-minutes", "1"}},
                                         AbsentCase{"Watch", {"watch"}}),
                         case_name<AbsentCase>);

// A server of another version: the session is told Rallix is being
// updated, again before the terminal is touched.
TEST(HostedAgainstAnotherVersion, SaysRallixIsBeingUpdated) {
  const TempDir dir;
  const std::string path = dir.path("hub.sock");
  const testing_support::UniqueFd listener(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  Session session(dir, "session", {HOSTED, "watch", "--hub", path}, {80, 24});
  pollfd waiting{listener.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 10'000), 1) << "the session never connected";
  const testing_support::UniqueFd server(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  std::array<std::uint8_t, protocol::MAX_PACKET> hello{};
  ASSERT_GT(::recv(server.get(), hello.data(), hello.size(), 0), 0);
  const protocol::Packet welcome =
      protocol::encode(protocol::Welcome{.version = protocol::VERSION + 1, .game_id = 0});
  ASSERT_EQ(::send(server.get(), welcome.bytes.data(), welcome.size, 0),
            static_cast<ssize_t>(welcome.size));
  EXPECT_EQ(session.exit_status(), 1);
  EXPECT_EQ(session.errors(), "Rallix is being updated, try again in a minute\n");
  EXPECT_EQ(session.pty().output(), "");
}

}  // namespace
