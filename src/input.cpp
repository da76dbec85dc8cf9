#include "input.hpp"

#include <variant>

namespace {

bool is_char(const tui::KeyCode& code, char32_t ch) {
  return code.key == tui::Key::Char && code.ch == ch;
}

bool moves_up(const tui::KeyCode& code) {
  return code.key == tui::Key::Up || is_char(code, U'w') || is_char(code, U'k');
}

bool moves_down(const tui::KeyCode& code) {
  return code.key == tui::Key::Down || is_char(code, U's') || is_char(code, U'j');
}

bool quits(const tui::KeyEvent& key) {
  // Ctrl+C arrives as a key because raw mode keeps the terminal from turning
  // it into a signal. With Shift or Alt added it stays unbound.
  return is_char(key.code, U'q') ||
         (is_char(key.code, U'c') && key.modifiers == tui::Modifiers::CONTROL);
}

std::optional<GameKey> key_binding(const tui::KeyEvent& key) {
  if (moves_up(key.code)) {
    return GameKey::Up;
  }
  if (moves_down(key.code)) {
    return GameKey::Down;
  }
  if (key.code.key == tui::Key::Esc) {
    return GameKey::Esc;
  }
  if (quits(key)) {
    return GameKey::Quit;
  }
  return std::nullopt;
}

void pause_resume_or_restart(GameState& state) {
  if (state.phase == GamePhase::Won || state.phase == GamePhase::Lost) {
    state.reset();
  } else {
    state.toggle_pause();
  }
}

}  // namespace

const tui::KeyEvent* key_press(const tui::InputItem& item) {
  // Read errors and the end of input change nothing. Only presses act:
  // acting on the release too would make one physical press count twice.
  // Auto-repeat that arrives as presses still counts.
  const auto* event = std::get_if<tui::Event>(&item);
  const auto* key = event != nullptr ? std::get_if<tui::KeyEvent>(event) : nullptr;
  return key != nullptr && key->kind == tui::KeyEventKind::Press ? key : nullptr;
}

std::optional<GameKey> game_key(const tui::InputItem& item) {
  const tui::KeyEvent* key = key_press(item);
  if (key == nullptr) {
    return std::nullopt;
  }
  return key_binding(*key);
}

void handle_input_item(GameState& state, const tui::InputItem& item) {
  const std::optional<GameKey> key = game_key(item);
  if (!key) {
    return;
  }
  switch (*key) {
    case GameKey::Up:
      state.move_player_paddle_up();
      break;
    case GameKey::Down:
      state.move_player_paddle_down();
      break;
    case GameKey::Esc:
      pause_resume_or_restart(state);
      break;
    case GameKey::Quit:
      state.running = false;
      break;
  }
}
