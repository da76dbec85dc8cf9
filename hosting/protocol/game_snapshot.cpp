/*
 * Converts between the game's record, in field units as doubles, and the snapshot's whole quarter
 * units, both ways, field by field.
 */
#include "game_snapshot.hpp"

#include <cmath>

namespace protocol {

namespace {

// Rounds to the nearest quarter: 11.5 gives 46 and 2.3 gives 9, which reads back as 2.25.
std::int16_t to_quarters(double position) {
  return static_cast<std::int16_t>(std::lround(position * QUARTERS));
}

double from_quarters(std::int16_t quarters) {
  return static_cast<double>(quarters) / QUARTERS;
}

}  // namespace

Snapshot snapshot_of(const GameState& state) {
  return Snapshot{
      .left_paddle_y = to_quarters(state.player_paddle_y),
      .right_paddle_y = to_quarters(state.computer_paddle_y),
      .ball_x = to_quarters(state.ball_x),
      .ball_y = to_quarters(state.ball_y),
      .left_score = static_cast<std::uint8_t>(state.player_score),
      .right_score = static_cast<std::uint8_t>(state.computer_score),
      .phase = static_cast<Phase>(state.phase),
  };
}

// The snapshot has no ball direction, so the record's other fields keep the values a default
// GameState has; the phase is converted by its number.
GameState game_state_of(const Snapshot& snapshot) {
  GameState state;
  state.player_paddle_y = from_quarters(snapshot.left_paddle_y);
  state.computer_paddle_y = from_quarters(snapshot.right_paddle_y);
  state.ball_x = from_quarters(snapshot.ball_x);
  state.ball_y = from_quarters(snapshot.ball_y);
  state.player_score = snapshot.left_score;
  state.computer_score = snapshot.right_score;
  state.phase = static_cast<GamePhase>(snapshot.phase);
  return state;
}

}  // namespace protocol
