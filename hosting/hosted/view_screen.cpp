/*
 * Decides what a versus or watch screen shows and what its keys do. take keeps a message as the
 * one shown view only if it suits the role, draw picks the picture by which view is kept, and
 * key_action turns an input item into Leave, a message for the server, or nothing, through
 * versus_action for players and watch_action for watchers.
 */
#include "view_screen.hpp"

#include "input.hpp"
#include "view_pictures.hpp"

namespace hosted {
namespace {

KeyAction versus_action(GameKey key) {
  switch (key) {
    case GameKey::Up:
      return protocol::Key{protocol::KeyPress::Up};
    case GameKey::Down:
      return protocol::Key{protocol::KeyPress::Down};
    case GameKey::Esc:
      return protocol::Key{protocol::KeyPress::Esc};
    case GameKey::Quit:
      return Leave{};
  }
  // Reached only when the key matches none of the cases; the empty variant means the key does
  // nothing.
  return {};
}

bool is(const tui::KeyCode& code, tui::Key key, char32_t ch) {
  // True for the named key or its letter, so Left and h both match, as do Right and l.
  return code.key == key || (code.key == tui::Key::Char && code.ch == ch);
}

KeyAction watch_action(const tui::InputItem& item) {
  // Quit is tested before any key press, so the leave keys win over switching.
  if (game_key(item) == GameKey::Quit) {
    return Leave{};
  }
  const tui::KeyEvent* key = key_press(item);
  if (key == nullptr) {
    return {};
  }
  if (is(key->code, tui::Key::Left, U'h')) {
    return protocol::Switch{protocol::Direction::Previous};
  }
  if (is(key->code, tui::Key::Right, U'l')) {
    return protocol::Switch{protocol::Direction::Next};
  }
  return {};
}

}  // namespace

bool ViewScreen::take(const protocol::Message& message) {
  if (role_ == ViewRole::Versus) {
    if (const auto* view = std::get_if<protocol::MatchView>(&message)) {
      shown_ = *view;
      return true;
    }
    return false;
  }
  if (const auto* view = std::get_if<protocol::WatchView>(&message)) {
    shown_ = *view;
    return true;
  }
  // NoGames carries nothing the screen needs, so a fresh one replaces whatever view was kept.
  if (std::holds_alternative<protocol::NoGames>(message)) {
    shown_ = protocol::NoGames{};
    return true;
  }
  return false;
}

void ViewScreen::draw(tui::Frame& frame) const {
  if (const auto* match = std::get_if<protocol::MatchView>(&shown_)) {
    draw_match_view(*match, frame);
  } else if (const auto* game = std::get_if<protocol::WatchView>(&shown_)) {
    draw_watch_view(*game, frame);
  } else if (std::holds_alternative<protocol::NoGames>(shown_)) {
    draw_no_games(frame);
  }
}

KeyAction ViewScreen::key_action(const tui::InputItem& item) const {
  if (role_ == ViewRole::Watch) {
    return watch_action(item);
  }
  const std::optional<GameKey> key = game_key(item);
  return key ? versus_action(*key) : KeyAction{};
}

}  // namespace hosted
