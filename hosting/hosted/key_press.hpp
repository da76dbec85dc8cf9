// The key press an input item holds, if it holds one: the only kind of item
// that acts in a hosted session, and the only one that shows the player is
// there (releases, the mouse, focus and resizes do not).
#pragma once

#include <variant>

#include "tui/input/events.hpp"

namespace hosted {

inline const tui::KeyEvent* key_press(const tui::InputItem& item) {
  const auto* event = std::get_if<tui::Event>(&item);
  const auto* key = event != nullptr ? std::get_if<tui::KeyEvent>(event) : nullptr;
  return key != nullptr && key->kind == tui::KeyEventKind::Press ? key : nullptr;
}

}  // namespace hosted
