/*
 * Turns the match server's decoded views into frames. Text-only screens go through
 * draw_text_screen, one entry per line in order, while screens with a game rebuild a GameState
 * from the snapshot and hand it to the game's own draw_screen with a title note. draw_match_view
 * chooses by the server's screen field, draw_watch_view by the snapshot's phase.
 */
#include "view_pictures.hpp"

#include <string>
#include <vector>

#include "game_snapshot.hpp"
#include "screen_texts.hpp"
#include "ui.hpp"

namespace hosted {
namespace {

using protocol::Screen;

void draw_lines(tui::Frame& frame, std::vector<std::string_view> lines) {
  std::vector<tui::TextLine> text;
  for (const std::string_view line : lines) {
    text.push_back({std::string(line)});
  }
  draw_text_screen(frame, std::move(text));
}

// The decoder has checked that the snapshot's phase agrees with the screen.
void draw_match(const protocol::MatchView& view, tui::Frame& frame) {
  // The note is empty when nobody watches, so an unwatched match keeps the game's own title.
  draw_screen(protocol::game_state_of(view.snapshot), frame, watching_note(view.watchers));
}

}  // namespace

void draw_match_view(const protocol::MatchView& view, tui::Frame& frame) {
  switch (view.screen) {
    case Screen::WaitingForOpponent:
      draw_lines(frame, {WAITING_FOR_OPPONENT, Q_QUITS});
      return;
    case Screen::WaitingForRematch:
      draw_lines(frame, {WAITING_FOR_YOUR_OPPONENT});
      return;
    case Screen::OpponentLeft:
      draw_lines(frame, {OPPONENT_LEFT, FIND_NEW_OPPONENT});
      return;
    case Screen::Playing:
    case Screen::Paused:
    case Screen::Won:
    case Screen::Lost:
      draw_match(view, frame);
      return;
  }
}

void draw_watch_view(const protocol::WatchView& view, tui::Frame& frame) {
  const GameState state = protocol::game_state_of(view.snapshot);
  switch (state.phase) {
    case GamePhase::Playing:
    case GamePhase::Paused:
      draw_screen(state, frame, game_of_games_note(view.index, view.count));
      return;
    case GamePhase::Won:
    case GamePhase::Lost: {
      // The player's score goes first and the computer's second, so a finished game at 3 to 5
      // shows "3 - 5" under "Game over".
      const std::string score = final_score(state.player_score, state.computer_score);
      draw_lines(frame, {GAME_OVER, score});
      return;
    }
  }
}

void draw_no_games(tui::Frame& frame) {
  draw_lines(frame, {NO_GAMES, Q_QUITS});
}

}  // namespace hosted
