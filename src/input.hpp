// The key handler: turns one input item into a change of the game record.
#pragma once

#include <cstdint>
#include <optional>

#include "game.hpp"
#include "tui/input/events.hpp"

// What a key means in the game, wherever it is played: the moves (Up arrow,
// w, k; Down arrow, s, j), Esc, and the quit keys (q, Ctrl+C).
enum class GameKey : std::uint8_t { Up, Down, Esc, Quit };

// The key press an input item holds, if it holds one: the only kind of item
// that acts (releases, the mouse, focus and resizes do not).
const tui::KeyEvent* key_press(const tui::InputItem& item);

// The game's meaning of a key press; nothing for every other item (releases
// among them) and for keys without a binding.
std::optional<GameKey> game_key(const tui::InputItem& item);

// Acts on key presses only; every other item, and every key without a
// binding, leaves `state` as it was. It never waits and never fails.
void handle_input_item(GameState& state, const tui::InputItem& item);
