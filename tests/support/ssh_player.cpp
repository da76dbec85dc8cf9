/*
 * Drives one ssh client on its own pseudo-terminal and reads its screen. The constructor records
 * the account's hosted games before the client starts, so joins can pick out the new one. Output
 * collects in the PtyProcess. next_frame feeds a VtScreen only up to the last frame marker and
 * counts the bytes consumed in fed_, so screen, read_frames_for, paddle and resize all see whole
 * frames. The wait helpers test a predicate each time the client's wait_for_output calls it. The
 * free functions find hosted processes by name and owner, and measure frame rates across several
 * players.
 */
#include "ssh_player.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "game_pane.hpp"
#include "paddle_row.hpp"

namespace testing_support {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The process name that hosted_games looks for; sessions and match servers are looked up by names
// of their own.
const std::string HOSTED = "rallix-hosted";

}  // namespace

std::vector<pid_t> hosted_games(const SshServer& host, Role role) {
  return processes_named(HOSTED, host.account_uid(role));
}

std::vector<pid_t> hosted_sessions(const SshServer& host, Role role) {
  return processes_named("rallix-session", host.account_uid(role));
}

std::vector<pid_t> match_servers(const SshServer& host) {
  return processes_named("rallix-hub", host.hub_uid());
}

// Static locals, so the returned references stay valid for the whole run; any role other than Play
// and Versus gets the watcher's text.
const std::string& first_text(Role role) {
  static const std::string title = "┌Rallix | 0 - 0";
  static const std::string waiting = "Waiting for an opponent...";
  static const std::string no_games = "No games to watch yet";
  return role == Role::Play ? title : role == Role::Versus ? waiting : no_games;
}

// Members initialise in declaration order, and before_ is declared ahead of client_, so the
// snapshot of running games is taken before this client connects and never contains its own game.
SshPlayer::SshPlayer(const std::vector<std::string>& command, TerminalSize size,
                     const SshServer& host, Role role)
    : size_(size),
      host_(host),
      role_(role),
      before_(hosted_games(host, role)),
      client_(command, size) {}

bool SshPlayer::sees_game(std::chrono::milliseconds limit) {
  return wait_for_screen_text(client_, size_, first_text(role_), 0, limit);
}

// On timeout it records a failure with the output so far and gives -1; otherwise it waits for a
// hosted game missing from before_.
pid_t SshPlayer::joins() {
  if (!sees_game()) {
    ADD_FAILURE() << "no " << role_name(role_) << " session came:\n" << output();
    return -1;
  }
  return wait_for_new_process([&] { return hosted_games(host_, role_); }, before_);
}

int SshPlayer::paddle_top() const {
  return paddle_top_row(screen_rows(client_.output(), size_));
}

// The output argument is ignored: every call re-renders the whole output through paddle_top, so
// the test runs on the latest rows, for at most five seconds.
bool SshPlayer::paddle_goes(const std::function<bool(int)>& where) {
  return client_.wait_for_output([&](std::string_view) { return where(paddle_top()); }, 0, 5s);
}

// Creates the screen on first use at the current size, then searches only the output after fed_; a
// frame still incomplete stays unfed, so the screen never holds half a frame.
bool SshPlayer::next_frame() {
  if (!screen_) {
    screen_.emplace(tui::Size{size_.width, size_.height});
  }
  const std::string_view unread = client_.output_since(fed_);
  const std::size_t end = unread.find(FRAME_END);
  if (end == std::string_view::npos) {
    return false;
  }
  const std::size_t frame = end + FRAME_END.size();
  screen_->feed(unread.substr(0, frame));
  // Example: fed_ 100, output_bytes 150, so unread is 50 bytes; if the marker ends at offset 30,
  // frame is 30 and fed_ becomes 150 - (50 - 30) = 130, leaving 20 bytes for later.
  fed_ = client_.output_bytes() - (unread.size() - frame);
  return true;
}

// Feeds every complete frame already received; a trailing partial frame waits for a later call.
const VtScreen& SshPlayer::screen() {
  while (next_frame()) {
  }
  return *screen_;
}

bool SshPlayer::shows(std::string_view text) {
  return shows_text(rows(), std::string(text));
}

bool SshPlayer::waits_for(std::string_view text, std::chrono::milliseconds limit) {
  return wait_until([&](SshPlayer& player) { return player.shows(text); }, limit);
}

// done gets the player itself, so calling screen() or shows() inside it feeds newly arrived frames
// before testing them.
bool SshPlayer::wait_until(const std::function<bool(SshPlayer&)>& done,
                           std::chrono::milliseconds limit) {
  return client_.wait_for_output([&](std::string_view) { return done(*this); }, 0, limit);
}

void SshPlayer::read_frames_for(std::chrono::milliseconds duration,
                                const std::function<void(const VtScreen&)>& each) {
  const auto end = Clock::now() + duration;
  // do-while, so even a zero duration drains once; each frame is passed to each in order, with the
  // screen as that frame left it.
  do {
    client_.drain_for(5ms);
    while (next_frame()) {
      each(*screen_);
    }
  } while (Clock::now() < end);
}

tui::Position SshPlayer::paddle(tui::Color colour) {
  const tui::Buffer& shown = screen().screen();
  const tui::Rect area = shown.area();
  // Row by row, left to right: the cell found is the topmost block of that colour, and the
  // leftmost within its row.
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      if (shown.at({x, y}).fg == colour && shown.at({x, y}).symbol == U'█') {
        return {x, y};
      }
    }
  }
  return {-1, -1};
}

void SshPlayer::resize(TerminalSize size) {
  // screen() also creates screen_ when missing, so the dereference below holds.
  screen();  // the frames at the old size, before the new one's
  size_ = size;
  // The screen is resized before the terminal, so output drawn for the new size never reaches a
  // screen of the old one.
  screen_->resize({size.width, size.height});
  client_.resize(size);
}

std::optional<int> SshPlayer::quits() {
  client_.write("q");
  return exit_status();
}

std::optional<int> SshPlayer::exit_status(std::chrono::milliseconds limit) {
  const std::optional<int> status = client_.wait_exit(limit);
  if (!status) {
    return std::nullopt;
  }
  // Normal exit gives the exit code; death by a signal gives 128 plus its number, so SIGKILL (9)
  // gives 137.
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// Each player is read for 5 ms in turn; a round started just before the deadline still runs to its
// end, so the total can overshoot by up to one round.
void drain_all(const std::vector<SshPlayer*>& players, std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  while (Clock::now() < end) {
    for (SshPlayer* player : players) {
      player->client().drain_for(5ms);
    }
  }
}

std::vector<double> frame_rates(const std::vector<SshPlayer*>& players,
                                std::chrono::milliseconds window,
                                const std::function<bool()>& until) {
  // The offsets are taken after this drain, and frames are counted only in output after them.
  drain_all(players, 500ms);  // what came before the window is not counted
  std::vector<std::uint64_t> starts;
  for (SshPlayer* player : players) {
    starts.push_back(player->client().output_bytes());
  }
  const auto begin = Clock::now();
  // until can only lengthen the window, never shorten it.
  while (Clock::now() - begin < window || (until && !until())) {
    drain_all(players, 20ms);
  }
  // The measured time is used rather than window, since draining overshoots and until may extend
  // it; 300 frames over 10.0 s gives 30.
  const std::chrono::duration<double> took = Clock::now() - begin;
  std::vector<double> rates;
  for (std::size_t i = 0; i < players.size(); ++i) {
    rates.push_back(double(frames_in(players[i]->client().output_since(starts[i]))) / took.count());
  }
  return rates;
}

// Different areas never match. Row 0 is skipped, and a space's foreground is ignored, since a
// space draws only its background.
bool same_below_title(const VtScreen& one, const VtScreen& other) {
  const tui::Buffer& a = one.screen();
  const tui::Buffer& b = other.screen();
  if (a.area() != b.area()) {
    return false;
  }
  for (int y = 1; y < a.area().height; ++y) {
    for (int x = 0; x < a.area().width; ++x) {
      const tui::Cell& left = a.at({x, y});
      const tui::Cell& right = b.at({x, y});
      if (left.symbol != right.symbol || left.bg != right.bg ||
          (left.symbol != U' ' && left.fg != right.fg)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace testing_support
