// The match server's views as pictures, drawn by the game's own ui at the
// window's size: a versus player's match from their side, a watcher's game
// from its left player's side, and the screens that show no game.
#pragma once

#include "hub_messages.hpp"
#include "tui/screen/frame.hpp"

namespace hosted {

// The match with the player's own paddle on the left and their score first,
// "| k watching" in the title while anyone watches, the pause text and
// "You win!" or "You lose!" as the game shows them; or the text of a
// screen without a match: waiting for an opponent, for a rematch, or the
// opponent gone.
void draw_match_view(const protocol::MatchView& view, tui::Frame& frame);

// The game with "| game i of n" in its title, the pause text while paused,
// and "Game over" over the final score once it has ended.
void draw_watch_view(const protocol::WatchView& view, tui::Frame& frame);

void draw_no_games(tui::Frame& frame);

}  // namespace hosted
