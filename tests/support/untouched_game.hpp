// Games that nobody touches: a play game whose player presses no key, and a
// match whose players press none, play the same ticks on every run, since
// the rules leave nothing to chance. Every screen of such a game is the
// game's own picture of one of its ticks, and these say which.
#pragma once

#include <string_view>
#include <vector>

#include "game.hpp"
#include "match.hpp"
#include "tui/screen/buffer.hpp"
#include "vt_screen.hpp"

namespace testing_support {

enum class Untouched { PlayGame, Match };

// The game's picture of `state` on a window of `size`, with `note` after
// the score in the title as the hosted sessions write it ("1 watching",
// "game 2 of 3"), or none.
tui::Buffer game_picture(const GameState& state, tui::Size size, std::string_view note = {});

// The ticks of the untouched game, from its start up to `last` (a minute
// of play) or its end,
// whose picture from `side` with `note` is the screen, cell for cell.
std::vector<int> ticks_shown(const VtScreen& screen, Untouched game, Side side,
                             std::string_view note = {}, int last = 1200);

// Whether two lists of ticks hold ticks at most `apart` from each other.
bool ticks_within(const std::vector<int>& one, const std::vector<int>& other, int apart);

}  // namespace testing_support
