// The game record and the snapshot that carries it between the server and
// the sessions. A snapshot holds what the picture shows: the ball's
// direction is not sent, and a record made from a snapshot moves as the
// game's starting ball does.
#pragma once

#include "game.hpp"
#include "hub_messages.hpp"

namespace protocol {

Snapshot snapshot_of(const GameState& state);

GameState game_state_of(const Snapshot& snapshot);

}  // namespace protocol
