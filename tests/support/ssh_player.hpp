// A person at a real ssh client on a pseudo-terminal of its own, connected
// to an SshServer as one of its game accounts: their keys, the screen their
// terminal shows frame by frame, and how their session ends. Beside it, the
// hosting processes that a test looks for on that server.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_end.hpp"
#include "pty_process.hpp"
#include "ssh_server.hpp"
#include "tui/screen/style.hpp"
#include "vt_screen.hpp"

namespace testing_support {

// The live hosted games and sessions of one account of the server, and its
// match servers.
std::vector<pid_t> hosted_games(const SshServer& host, Role role);
std::vector<pid_t> hosted_sessions(const SshServer& host, Role role);
std::vector<pid_t> match_servers(const SshServer& host);

// What a session of the role shows first, on its own: a play game's title,
// a versus player waiting for an opponent, a watcher with no game to watch.
const std::string& first_text(Role role);

class SshPlayer {
 public:
  // The games running when a player starts tell its own game apart: start
  // players whose game is looked for one after another.
  SshPlayer(const std::vector<std::string>& command, TerminalSize size, const SshServer& host,
            Role role);

  PtyProcess& client() { return client_; }
  std::string_view output() const { return client_.output(); }
  TerminalSize size() const { return size_; }

  // Waits for what the session shows first.
  bool sees_game(std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits for that, and gives the hosted game's process.
  pid_t joins();

  // The top row of the left paddle, read from the screen's text: the first
  // row with a block in column 1.
  int paddle_top() const;
  // Reads the output until the left paddle's top row satisfies `where`.
  bool paddle_goes(const std::function<bool(int)>& where);

  // The screen as the latest whole frame left it.
  const VtScreen& screen();
  std::vector<std::string> rows() { return screen().screen().lines(); }
  std::string title() { return rows().front(); }
  bool shows(std::string_view text);
  // Reads the output until the screen shows `text`.
  bool waits_for(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Reads the output until `done` holds of the player's screen.
  bool wait_until(const std::function<bool(SshPlayer&)>& done,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Reads the output for `duration`, calling `each` with the screen after
  // every whole frame.
  void read_frames_for(std::chrono::milliseconds duration,
                       const std::function<void(const VtScreen&)>& each);

  // The top left cell of the first paddle drawn in `colour` (green is
  // one's own, red the other side's), {-1, -1} when none shows; and its
  // top row alone.
  tui::Position paddle(tui::Color colour);
  int paddle_top(tui::Color colour) { return paddle(colour).y; }

  bool type(std::string_view keys) { return client_.write(keys); }
  void resize(TerminalSize size);

  // Quits with q; the client's exit status.
  std::optional<int> quits();
  // The client's exit status (128 + N for a death by signal N).
  std::optional<int> exit_status(std::chrono::milliseconds limit = std::chrono::seconds(15));

 private:
  // Feeds the screen the next whole frame, if one has come.
  bool next_frame();

  TerminalSize size_;
  const SshServer& host_;
  Role role_;
  std::vector<pid_t> before_;
  PtyProcess client_;
  // Made when first looked at: a player of a huge window may never be.
  std::optional<VtScreen> screen_;
  std::uint64_t fed_ = 0;  // the output bytes the screen has been fed
};

// Reads every player's output in turn for `duration`.
void drain_all(const std::vector<SshPlayer*>& players, std::chrono::milliseconds duration);

// Reads every player's output in turn for `window` and gives each one's
// frames per second over it; with `until`, the window goes on until it holds.
std::vector<double> frame_rates(const std::vector<SshPlayer*>& players,
                                std::chrono::milliseconds window,
                                const std::function<bool()>& until = {});

// Whether two screens show the same cells (symbols and colours) below the
// title row.
bool same_below_title(const VtScreen& one, const VtScreen& other);

}  // namespace testing_support
