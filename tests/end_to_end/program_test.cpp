// The real program, played in tmux as a person would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/descriptors.hpp"
#include "support/paddle_row.hpp"
#include "support/read_file.hpp"
#include "support/shell_command.hpp"
#include "support/spawn.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"
#include "support/wait_until.hpp"

namespace {

using testing_support::read_file;
using testing_support::shell_quote;
using testing_support::Spawned;
using testing_support::TempDir;
using testing_support::TmuxSession;
using testing_support::UniqueFd;
using testing_support::wait_until;

const std::string binary = RALLIX_BINARY;

// The pane runs the game, then records how it ended and the terminal's
// modes, and stays open so the screen can still be read.
std::string game_then_record(const TempDir& dir) {
  // The status is written straight after the game, while $? is still the game's, and stty runs
  // only after that, so a non-empty stty file means both files are there. The sleep keeps the
  // pane, and so the screen tmux reads, alive after the game has ended.
  return shell_quote(binary) + " 2>" + dir.path("stderr") + "; echo $? >" + dir.path("status") +
         "; stty -a >" + dir.path("stty") + "; sleep 600";
}

int paddle_top_row(const TmuxSession& tmux) {
  return testing_support::paddle_top_row(tmux.screen());
}

// Matches the mode only as a whole word between spaces or newlines, so the "-icanon" stty prints
// for a mode turned off does not count as "icanon": " -icanon " never contains " icanon ".
bool has_mode(const std::string& stty, const std::string& mode) {
  return stty.find(" " + mode + " ") != std::string::npos ||
         stty.find(" " + mode + "\n") != std::string::npos ||
         stty.find("\n" + mode + " ") != std::string::npos;
}

void expect_terminal_given_back(const TmuxSession& tmux, const TempDir& dir) {
  // Polls until the pane has written the stty file, which happens only after the game ended, so
  // every check below sees the terminal as the game left it.
  ASSERT_TRUE(wait_until([&] { return !read_file(dir.path("stty")).empty(); }));
  EXPECT_EQ(tmux.display("#{alternate_on}"), "0") << "back on the normal screen";
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "1") << "cursor visible";
  const std::string stty = read_file(dir.path("stty"));
  for (const char* mode : {"icanon", "echo", "isig"}) {
    EXPECT_TRUE(has_mode(stty, mode)) << mode << " in:\n" << stty;
  }
}

class QuitKey : public testing::TestWithParam<const char*> {};

TEST_P(QuitKey, PlaysAndQuitsCleanly) {
  const TempDir dir;
  const TmuxSession tmux(game_then_record(dir), 80, 24);
  ASSERT_TRUE(tmux.wait_for_text("┌Rallix | 0 - 0─"));
  EXPECT_EQ(tmux.display("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.display("#{cursor_flag}"), "0");

  // Read before the key, so that a climb of exactly one row can be checked against it.
  const int top = paddle_top_row(tmux);
  tmux.send_keys("w");
  EXPECT_TRUE(wait_until([&] { return paddle_top_row(tmux) == top - 1; }))
      << "the paddle climbs one unit, from row " << top;

  // The first Escape pauses and shows the score, the second returns to play; the quit key goes
  // only once the title is back.
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for_text("Paused"));
  EXPECT_TRUE(tmux.wait_for_text("Score: 0 - 0"));
  tmux.send_keys("Escape");
  ASSERT_TRUE(tmux.wait_for_text("┌Rallix |"));

  tmux.send_keys(GetParam());
  expect_terminal_given_back(tmux, dir);
  EXPECT_EQ(read_file(dir.path("status")), "0\n");
  EXPECT_EQ(read_file(dir.path("stderr")), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, QuitKey, testing::Values("q", "C-c"),
                         [](const testing::TestParamInfo<const char*>& key) {
                           // Test names may hold only letters, digits and underscores, so the tmux
                           // key name C-c becomes ctrl_c.
                           return std::string(key.param) == "q" ? "q" : "ctrl_c";
                         });

TEST(Program, WithoutATerminalPanicsBeforeTouchingAnything) {
  const TempDir dir;
  const UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const UniqueFd errors(
      ::open(dir.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  // setsid runs in the child just before exec, and input and output go to /dev/null, so the game
  // starts with no terminal anywhere; the test expects exit status 101 and the report on stderr.
  Spawned game({
      .argv = {binary},
      .input = null.get(),
      .output = null.get(),
      .error = errors.get(),
      // A session of its own has no controlling terminal.
      .before_exec = [](char* const*, char* const*) { ::setsid(); },
  });
  const int status = game.wait().status;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  const std::string stderr_text = read_file(dir.path("stderr"));
  EXPECT_NE(stderr_text.find("The application panicked (crashed)."), std::string::npos)
      << stderr_text;
  EXPECT_NE(stderr_text.find("failed to initialize terminal"), std::string::npos) << stderr_text;
}

TEST(Program, AFailedFrameIsReportedAfterTheTerminalIsGivenBack) {
  const TempDir dir;
  // The reader of standard output goes away while the game runs.
  const std::string command =
      "bash -c " +
      shell_quote(shell_quote(binary) + " 2>" + dir.path("stderr") +
                  " | head -c 4096 >/dev/null; echo ${PIPESTATUS[0]} >" + dir.path("status") +
                  "; stty -a >" + dir.path("stty") + "; sleep 600");
  // head exits after 4096 bytes and closes the pipe, so a later frame fails to write.
  // PIPESTATUS[0] records the game's status rather than head's, which is why the script runs under
  // bash -c and is quoted a second time as a whole.
  const TmuxSession tmux(command, 80, 24);
  expect_terminal_given_back(tmux, dir);
  EXPECT_EQ(read_file(dir.path("status")), "1\n");
  const std::string report = read_file(dir.path("stderr"));
  EXPECT_NE(report.find("Error:"), std::string::npos) << report;
  EXPECT_NE(report.find("0: Broken pipe"), std::string::npos) << report;
  EXPECT_NE(report.find("src/main_loop.cpp:"), std::string::npos) << report;
}

}  // namespace
