// What the load benchmark reads off a client's screen: the texts that say
// where a session is, the opponent's paddle, and the game a watcher shows.
#pragma once

#include <optional>
#include <string>

#include "tui/screen/buffer.hpp"

namespace bench {

// Where a versus player's screen says the player is, read in one pass.
struct MatchScreen {
  bool titled = false;         // the title of a match: "Rallix | ..."
  bool ended = false;          // "You win!" or "You lose!"
  bool waiting = false;        // for an opponent, or for the opponent's rematch
  bool opponent_left = false;  // "Your opponent left"
  // A match being played (or paused), which a key moves a paddle in.
  bool in_play() const { return titled && !ended && !waiting && !opponent_left; }
};
MatchScreen read_match_screen(const tui::Buffer& screen);

// The rows the opponent's paddle covers, the right paddle as each player
// sees a match: the topmost and bottommost row of a red block at the
// right edge, where it plays. The only red blocks are that paddle's;
// {-1, -1} when none shows.
struct PaddleRows {
  int top = -1;
  int bottom = -1;
  bool operator==(const PaddleRows&) const = default;
};
PaddleRows right_paddle(const tui::Buffer& screen);

// The title row as text.
std::string title(const tui::Buffer& screen);

// The game a watcher's title names, "game I of N": I and N.
struct GameOfGames {
  int index = 0;  // from 1
  int count = 0;
};
std::optional<GameOfGames> game_of_games(const tui::Buffer& screen);

}  // namespace bench
