// rallix-hosted play on a pseudo-terminal of its own: the game's own frames
// and keys, and the idle limit that ends a player who presses no key.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "support/frame_end.hpp"
#include "support/game_pane.hpp"
#include "support/paddle_row.hpp"
#include "support/pty_process.hpp"
#include "support/read_file.hpp"
#include "support/temp_dir.hpp"

namespace {

using testing_support::expect_quits_cleanly;
using testing_support::expect_terminal_given_back;
using testing_support::FRAME_END;
using testing_support::frames_in;
using testing_support::PtyProcess;
using testing_support::read_file;
using testing_support::screen_rows;
using testing_support::TempDir;
using testing_support::TerminalSize;
using testing_support::wait_for_screen_text;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string GAME = RALLIX_BINARY;
const std::string HOSTED = RALLIX_HOSTED_BINARY;
constexpr TerminalSize SIZE{80, 24};
constexpr std::string_view TITLE = "┌Rallix | 0 - 0";

std::vector<std::string> play(const std::string& idle_minutes,
                              const std::vector<std::string>& more = {}) {
  std::vector<std::string> argv{HOSTED, "play", "--max-idle-minutes", idle_minutes};
  argv.insert(argv.end(), more.begin(), more.end());
  return argv;
}

bool wait_for_frames(PtyProcess& program, std::size_t frames) {
  return program.wait_for_output(
      [frames](std::string_view output) { return frames_in(output) >= frames; }, 0, 20s);
}

std::string prefix(std::string_view output, std::size_t size) {
  return std::string(output.substr(0, size));
}

struct FramesCase {
  std::string name;
  std::vector<std::string> extra_arguments;
};

using case_printing::PrintTo;

class HostedPlayFrames : public testing::TestWithParam<FramesCase> {};

// With no key pressed, each frame follows from the ticks alone, so whatever
// both programs have written by then is the same bytes: the start-up, the
// first frame and every tick's frame. A match server that is not there
// changes none of them.
TEST_P(HostedPlayFrames, AreTheGamesByteForByte) {
  const TempDir dir;
  std::vector<std::string> more = GetParam().extra_arguments;
  for (std::string& argument : more) {
    if (argument == "ABSENT_HUB") {
      argument = dir.path("hub.sock");
    }
  }
  PtyProcess local(GAME, SIZE, {.stderr_path = dir.path("game.stderr")});
  PtyProcess hosted(play("10", more), SIZE, {.stderr_path = dir.path("hosted.stderr")});
  ASSERT_TRUE(wait_for_frames(local, 40));
  ASSERT_TRUE(wait_for_frames(hosted, 40));
  const std::size_t common = std::min(local.output().size(), hosted.output().size());
  EXPECT_EQ(prefix(hosted.output(), common), prefix(local.output(), common));
  expect_quits_cleanly(local, dir.path("game.stderr"));
  expect_quits_cleanly(hosted, dir.path("hosted.stderr"));
}

INSTANTIATE_TEST_SUITE_P(Hubs, HostedPlayFrames,
                         testing::Values(FramesCase{"WithoutAServer", {}},
                                         FramesCase{"ServerAbsent", {"--hub", "ABSENT_HUB"}}),
                         case_name<FramesCase>);

// The same keys move the paddle the same way as in the game. The Esc at the
// end pauses: keys are handled in order, so once the pause text shows every
// move before it is done (a count of frames is not enough: a tick draws one
// too, and a move within a cell draws none). The pause hides the field, so
// a second Esc resumes, and the paddle is read from the frame that shows it
// again.
TEST(HostedPlay, KeysMoveThePaddleAsInTheGame) {
  const TempDir dir;
  const std::string keys = "ww\x1b[Awj\x1b";  // four up, one down on the way, then pause
  PtyProcess local(GAME, SIZE, {.stderr_path = dir.path("game.stderr")});
  PtyProcess hosted(play("10"), SIZE, {.stderr_path = dir.path("hosted.stderr")});
  std::vector<int> rows;
  for (PtyProcess* program : {&local, &hosted}) {
    ASSERT_TRUE(wait_for_screen_text(*program, SIZE, TITLE));
    ASSERT_TRUE(program->write(keys));
    ASSERT_TRUE(wait_for_screen_text(*program, SIZE, "Paused"));
    const std::uint64_t paused = program->output_bytes();
    ASSERT_TRUE(program->write("\x1b"));
    ASSERT_TRUE(program->wait_for_output(
        [](std::string_view since) {
          const std::size_t title = since.find("Rallix | ");
          return title != std::string_view::npos &&
                 since.find(FRAME_END, title) != std::string_view::npos;
        },
        paused, 10s));
    rows.push_back(testing_support::paddle_top_row(screen_rows(program->output(), SIZE)));
  }
  ASSERT_GE(rows[0], 1) << "no paddle on the screen";
  EXPECT_EQ(rows[1], rows[0]);
  EXPECT_LT(rows[0], 6) << "the keys moved the paddle up from its start";
  expect_quits_cleanly(local, dir.path("game.stderr"));
  expect_quits_cleanly(hosted, dir.path("hosted.stderr"));
}

void expect_ended_idle(PtyProcess& hosted, const std::string& stderr_path,
                       const std::string& minutes) {
  const std::optional<int> status = hosted.wait_exit(30s);
  ASSERT_TRUE(status) << "still running";
  ASSERT_TRUE(WIFEXITED(*status)) << "killed by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  expect_terminal_given_back(hosted);
  EXPECT_EQ(read_file(stderr_path), "Ended after " + minutes + " minutes without a key\n");
}

// 0.02 minutes: 1.2 seconds.
constexpr auto SHORT_LIMIT = 1200ms;

TEST(HostedPlayIdle, EndsThePlayerAfterTheLimitWithoutAKey) {
  const TempDir dir;
  const auto started = Clock::now();
  PtyProcess hosted(play("0.02"), SIZE, {.stderr_path = dir.path("stderr")});
  ASSERT_TRUE(wait_for_screen_text(hosted, SIZE, TITLE));
  expect_ended_idle(hosted, dir.path("stderr"), "0.02");
  EXPECT_GE(Clock::now() - started, SHORT_LIMIT) << "ended before its time";
}

// Every key press starts the count again, bound to a move or not; so does
// one typed while paused.
TEST(HostedPlayIdle, AnyKeyPressStartsTheCountAgain) {
  const TempDir dir;
  PtyProcess hosted(play("0.02"), SIZE, {.stderr_path = dir.path("stderr")});
  ASSERT_TRUE(wait_for_screen_text(hosted, SIZE, TITLE));
  const auto until = Clock::now() + 3 * SHORT_LIMIT;
  const std::string keys[] = {"x", "w", "\x1b", "1", "\x1b"};
  for (std::size_t i = 0; Clock::now() < until; ++i) {
    ASSERT_TRUE(hosted.write(keys[i % std::size(keys)]));
    hosted.drain_for(200ms);
    ASSERT_FALSE(hosted.try_wait()) << "ended while keys were pressed";
  }
  const auto last_key = Clock::now();
  expect_ended_idle(hosted, dir.path("stderr"), "0.02");
  EXPECT_GE(Clock::now() - last_key, SHORT_LIMIT - 200ms) << "ended before its time";
}

// A resize is no key: a player whose window changes but who presses
// nothing is ended all the same.
TEST(HostedPlayIdle, ResizesDoNotCount) {
  const TempDir dir;
  PtyProcess hosted(play("0.02"), SIZE, {.stderr_path = dir.path("stderr")});
  ASSERT_TRUE(wait_for_screen_text(hosted, SIZE, TITLE));
  const auto give_up = Clock::now() + 20s;
  for (int i = 0; !hosted.try_wait() && Clock::now() < give_up; ++i) {
    hosted.resize({static_cast<unsigned short>(60 + i % 20), 24});
    hosted.drain_for(100ms);
  }
  expect_ended_idle(hosted, dir.path("stderr"), "0.02");
}

}  // namespace
