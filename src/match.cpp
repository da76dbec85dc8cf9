/*
 * Plays a match between two people on the game's own GameState and tick, turning key moves into
 * changes of either paddle's height. A tick runs the game's update with MIRRORED_PLAYER_RULES.
 * mirror_image swaps the two sides, so the right-hand player sees the same record from the left,
 * and view_from picks the plain or mirrored record for a side.
 */
#include "match.hpp"

#include <utility>

Side other_side(Side side) {
  return side == Side::Left ? Side::Right : Side::Left;
}

void update_match(GameState& match) {
  match.update(MIRRORED_PLAYER_RULES);
}

void move_paddle(GameState& match, Side side, PaddleMove move) {
  if (match.phase == GamePhase::Paused) {
    return;
  }
  // The reference writes straight back into the record: Left moves player_paddle_y, Right moves
  // computer_paddle_y.
  double& y = side == Side::Left ? match.player_paddle_y : match.computer_paddle_y;
  y = move == PaddleMove::Up ? paddle_y_after_move_up(y) : paddle_y_after_move_down(y);
}

namespace {

// A paddle spans [x, x + PADDLE_WIDTH]; its mirror image spans the same
// distance from the other wall.
double mirrored_paddle_x(double x) {
  // With FIELD_WIDTH 50, a paddle of width 1 at x 2 maps to 47, and 47 maps back to 2.
  return FIELD_WIDTH - PADDLE_WIDTH - x;
}

GamePhase mirrored_phase(GamePhase phase) {
  switch (phase) {
    case GamePhase::Won:
      return GamePhase::Lost;
    case GamePhase::Lost:
      return GamePhase::Won;
    case GamePhase::Playing:
    case GamePhase::Paused:
      break;
  }
  return phase;
}

}  // namespace

GameState mirror_image(const GameState& match) {
  GameState mirrored = match;
  mirrored.player_paddle_x = mirrored_paddle_x(match.computer_paddle_x);
  mirrored.computer_paddle_x = mirrored_paddle_x(match.player_paddle_x);
  std::swap(mirrored.player_paddle_y, mirrored.computer_paddle_y);
  mirrored.ball_x = FIELD_WIDTH - match.ball_x;
  mirrored.ball_dx = -match.ball_dx;
  std::swap(mirrored.player_score, mirrored.computer_score);
  mirrored.phase = mirrored_phase(match.phase);
  return mirrored;
}

GameState view_from(const GameState& match, Side side) {
  return side == Side::Left ? match : mirror_image(match);
}
