// What a versus or watch session shows and what its keys do. The server
// decides everything that happens; the session keeps the latest view it
// sent, draws it, and turns key presses into messages for the server.
#pragma once

#include <cstdint>
#include <variant>

#include "hub_messages.hpp"
#include "tui/input/events.hpp"
#include "tui/screen/frame.hpp"

namespace hosted {

enum class ViewRole : std::uint8_t { Versus, Watch };

// The player leaves: q or Ctrl+C.
struct Leave {
  bool operator==(const Leave&) const = default;
};

// What a key press does: nothing, leave, or a message for the server.
using KeyAction = std::variant<std::monostate, Leave, protocol::Message>;

class ViewScreen {
 public:
  explicit ViewScreen(ViewRole role) : role_(role) {}

  // Keeps `message` as the view to draw; false when it is no view for this
  // session's role, which only a broken server sends.
  bool take(const protocol::Message& message);

  // The latest view; a blank screen before the first.
  void draw(tui::Frame& frame) const;

  // A versus player's moves and Esc go to the server as keys; a watcher's
  // Left and Right (h and l) switch games, and nothing of theirs reaches a
  // game. q and Ctrl+C leave; every other item does nothing.
  KeyAction key_action(const tui::InputItem& item) const;

 private:
  ViewRole role_;
  std::variant<std::monostate, protocol::MatchView, protocol::WatchView, protocol::NoGames> shown_;
};

}  // namespace hosted
