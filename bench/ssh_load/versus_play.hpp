// The players of matches in the load benchmark: who plays whom, the
// rematch each asks for when a match ends (so that every match goes on for
// the whole run), and the time from a key that one player sends to the
// frame that shows it on the opponent's client.
//
// The opponent's paddle is the right one on a player's screen, and in a
// match nothing but its player's keys moves it; so a player's key is seen
// on the opponent's screen in the first frame whose right paddle stands on
// other rows. Keys alternate up and down, so that every press moves the
// paddle and it never meets a wall.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "screen_reading.hpp"
#include "ssh_clients.hpp"

namespace bench {

class VersusPlay {
 public:
  // The players are clients of `clients` that keep a screen.
  VersusPlay(SshClients& clients, const std::vector<std::size_t>& players);

  // What pump is told of each whole frame of a player.
  SshClients::FrameSeen frame_seen();

  // Finds who plays whom, one player at a time: it presses a key, and the
  // one player whose opponent's paddle moved is its opponent (found twice
  // over, as the key after confirms it). Until every player in a match
  // has an opponent, or `until`. Gives the matches found.
  std::size_t pair_up(Clock::time_point until);

  // Plays until `until`: in each match found, a key every `every`, the
  // two players in turn, one key of a match waiting to be seen at a time.
  void play(Clock::time_point until, std::chrono::milliseconds every);

  struct KeyFigures {
    std::vector<double> ms;  // key to the opponent's frame, of each key seen
    int sent = 0;
    int unseen = 0;  // not seen within a second
    int at_end = 0;  // the match ended before the key was seen: not counted
  };
  const KeyFigures& keys() const { return keys_; }

 private:
  struct Seat {
    std::optional<std::size_t> match;
    PaddleRows right;
    bool in_play = false;  // the screen shows a match being played
    bool asked_rematch = false;
    bool next_up = true;
  };
  struct Pending {
    std::size_t receiver;
    Clock::time_point sent;
    PaddleRows before;
  };
  struct Match {
    std::array<std::size_t, 2> players;
    std::size_t next_sender = 0;  // of players
    Clock::time_point next_at;
    std::optional<Pending> pending;
  };

  void seen(std::size_t client, Clock::time_point at);
  // Presses the player's next key; when it was sent.
  Clock::time_point press(std::size_t player);
  // The one player other than `sender`, with no opponent yet, whose right
  // paddle left the rows in `before` (by player, -1 rows for those not
  // looked at) within `limit`; none when none or several did.
  std::optional<std::size_t> mover(std::size_t sender, const std::vector<PaddleRows>& before,
                                   std::chrono::milliseconds limit);
  std::vector<PaddleRows> paddles_now() const;
  void send_due(Clock::time_point now, std::chrono::milliseconds every);

  SshClients& clients_;
  std::vector<std::size_t> players_;
  std::vector<Seat> seats_;  // by client index
  std::vector<Match> matches_;
  KeyFigures keys_;
};

}  // namespace bench
