/*
 * Drives the players of versus matches from their screens. seen runs on each whole frame of a
 * player, through frame_seen, and keeps that player's seat: the opponent's paddle rows, whether a
 * match is in play, the rematch asked for, and the match's waiting key, which it settles. pair_up
 * finds opponents before play: a key pressed by one unpaired player must move exactly one other
 * unpaired player's right paddle, twice over. play then sends each match's keys in turn through
 * send_due, pumping until the next key is due or one waits too long.
 */
#include "versus_play.hpp"

#include <algorithm>

namespace bench {
namespace {

using namespace std::chrono_literals;
using std::chrono::duration;

// A key not seen by then is counted as unseen, and the match sends on.
constexpr auto KEY_LIMIT = 1s;
// mover pumps in slices this short so it can look for a move after each.
constexpr auto LOOK_STEP = 5ms;
constexpr auto NOT_IN_PLAY_STEP = 20ms;

// Not {-1, -1}, which a screen with no paddle reads as, so a player with no paddle shown is still
// looked at.
constexpr PaddleRows NOT_LOOKED_AT{-2, -2};

}  // namespace

VersusPlay::VersusPlay(SshClients& clients, const std::vector<std::size_t>& players)
    : clients_(clients), players_(players) {
  const std::size_t last = players.empty() ? 0 : *std::ranges::max_element(players);
  // Seats are indexed by client, so they run to the largest player's index; with no players there
  // is one unused seat.
  seats_.resize(last + 1);
}

SshClients::FrameSeen VersusPlay::frame_seen() {
  return [this](std::size_t client, Clock::time_point at) { seen(client, at); };
}

// A player asks for a rematch once, as soon as a match has ended, so that
// the two play on; and a key waiting to be seen on this screen is seen, or
// no longer counted once the match has ended.
void VersusPlay::seen(std::size_t client, Clock::time_point at) {
  if (client >= seats_.size()) {
    return;
  }
  Seat& seat = seats_[client];
  const tui::Buffer& screen = clients_[client].screen->screen();
  seat.right = right_paddle(screen);
  const MatchScreen read = read_match_screen(screen);
  seat.in_play = read.in_play();
  // Escape is typed once per ended match; the flag clears once the screen shows neither an end nor
  // a wait.
  if (read.ended && !seat.asked_rematch) {
    clients_.type(client, "\x1b");
    seat.asked_rematch = true;
  }
  if (!read.ended && !read.waiting) {
    seat.asked_rematch = false;
  }
  if (!seat.match) {
    return;
  }
  std::optional<Pending>& pending = matches_[*seat.match].pending;
  // Only the frame of the key's receiver can settle it.
  if (!pending || pending->receiver != client) {
    return;
  }
  if (!seat.in_play) {
    ++keys_.at_end;
    pending.reset();
  } else if (seat.right != pending->before) {
    // Any change of rows counts: the delay is from the key's send to the arrival of the frame that
    // shows it.
    keys_.ms.push_back(duration<double, std::milli>(at - pending->sent).count());
    pending.reset();
  }
}

Clock::time_point VersusPlay::press(std::size_t player) {
  Seat& seat = seats_[player];
  const Clock::time_point sent = Clock::now();
  // Up first, then alternately down, so the paddle moves back and forth.
  clients_.type(player, seat.next_up ? "w" : "s");
  seat.next_up = !seat.next_up;
  return sent;
}

std::vector<PaddleRows> VersusPlay::paddles_now() const {
  // Only unpaired players in play are looked at; the rest stay NOT_LOOKED_AT, which mover skips.
  std::vector<PaddleRows> rows(seats_.size(), NOT_LOOKED_AT);
  for (const std::size_t player : players_) {
    if (!seats_[player].match && seats_[player].in_play) {
      rows[player] = seats_[player].right;
    }
  }
  return rows;
}

std::optional<std::size_t> VersusPlay::mover(std::size_t sender,
                                             const std::vector<PaddleRows>& before,
                                             std::chrono::milliseconds limit) {
  const Clock::time_point until = Clock::now() + limit;
  while (Clock::now() < until) {
    clients_.pump(std::min(Clock::now() + LOOK_STEP, until), frame_seen());
    std::vector<std::size_t> moved;
    for (const std::size_t player : players_) {
      if (player != sender && before[player] != NOT_LOOKED_AT &&
          seats_[player].right != before[player]) {
        moved.push_back(player);
      }
    }
    if (!moved.empty()) {
      // Two or more movers at once leave the key unplaceable, so none is given.
      return moved.size() == 1 ? std::optional(moved.front()) : std::nullopt;
    }
  }
  return std::nullopt;
}

std::size_t VersusPlay::pair_up(Clock::time_point until) {
  std::vector<int> tries(seats_.size(), 0);
  while (Clock::now() < until) {
    const auto sender = std::ranges::find_if(players_, [&](std::size_t player) {
      // At most three tries per player, so one whose keys move nobody does not hold the others up.
      return !seats_[player].match && seats_[player].in_play && tries[player] < 3;
    });
    if (sender == players_.end()) {
      // None to try now: the others wait for an opponent or a first frame.
      const bool all_paired = std::ranges::all_of(
          players_, [&](std::size_t player) { return seats_[player].match.has_value(); });
      if (all_paired) {
        break;
      }
      clients_.pump(std::min(Clock::now() + 100ms, until), frame_seen());
      continue;
    }
    ++tries[*sender];
    press(*sender);
    const std::optional<std::size_t> found = mover(*sender, paddles_now(), KEY_LIMIT);
    if (!found) {
      continue;
    }
    // The second key looks at the found player alone, so only that player's move confirms the
    // pair.
    std::vector<PaddleRows> before(seats_.size(), NOT_LOOKED_AT);
    before[*found] = seats_[*found].right;
    press(*sender);
    if (mover(*sender, before, KEY_LIMIT) == found) {
      seats_[*sender].match = seats_[*found].match = matches_.size();
      Match match;
      match.players = {*sender, *found};
      matches_.push_back(match);
    }
  }
  return matches_.size();
}

void VersusPlay::send_due(Clock::time_point now, std::chrono::milliseconds every) {
  for (Match& match : matches_) {
    // A key unseen past KEY_LIMIT is counted as such and stops blocking the match.
    if (match.pending && now - match.pending->sent > KEY_LIMIT) {
      ++keys_.unseen;
      match.pending.reset();
    }
    const std::size_t sender = match.players[match.next_sender];
    const std::size_t receiver = match.players[1 - match.next_sender];
    if (match.pending || now < match.next_at) {
      continue;
    }
    if (!seats_[sender].in_play || !seats_[receiver].in_play) {
      match.next_at = now + NOT_IN_PLAY_STEP;  // a rematch is coming: look again soon
      continue;
    }
    const PaddleRows before = seats_[receiver].right;
    // The receiver's rows are taken before the key goes, so its next frame with other rows is the
    // one that shows it.
    match.pending = Pending{receiver, press(sender), before};
    ++keys_.sent;
    match.next_sender = 1 - match.next_sender;
    // Keys follow the schedule, but a match that fell behind restarts from now: with every 100 ms,
    // next_at 1000 and now 1350, the next key is due at 1350, not three at once.
    match.next_at = std::max(match.next_at + every, now);
  }
}

void VersusPlay::play(Clock::time_point until, std::chrono::milliseconds every) {
  keys_ = {};
  // The matches' keys spread evenly over each interval.
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < matches_.size(); ++i) {
    matches_[i].pending.reset();
    // With 4 matches and every 200 ms, they start 0, 50, 100 and 150 ms in.
    matches_[i].next_at = start + every * static_cast<long>(i) / static_cast<long>(matches_.size());
  }
  for (Clock::time_point now = start; now < until; now = Clock::now()) {
    send_due(now, every);
    Clock::time_point next = until;
    for (const Match& match : matches_) {
      // Wake for the earliest key due or the earliest wait to give up on.
      next = std::min(next, match.pending ? match.pending->sent + KEY_LIMIT : match.next_at);
    }
    clients_.pump(std::min(std::max(next, now + 1ms), until), frame_seen());
  }
}

}  // namespace bench
