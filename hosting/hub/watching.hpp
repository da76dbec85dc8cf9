// The games that can be watched and who watches which. Games are listed in
// the order they started (their ids only grow); a watcher is shown game i
// of n, switches with the arrows (wrapping round), stays on its game while
// it runs and moves on to the next when it ends. A watcher with no game to
// see is shown the first one that starts. A game's new states go out to its
// watchers once a tick, the latest of them (relay), so that games updated at
// their own moments cost a watcher one view a tick.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "hub_messages.hpp"
#include "outbox.hpp"

namespace hub {

class Watching {
 public:
  // Told whenever the count of a game's watchers changes, so that its
  // players can be told.
  using CountChanged = std::function<void(GameId game, std::uint16_t count)>;

  Watching(Outbox& out, CountChanged count_changed);

  // A game started with this picture. Its id is above every earlier one.
  void add_game(GameId game, const protocol::Snapshot& snapshot);
  // A new picture of a running game, sent on to its watchers at the next relay.
  void update_game(GameId game, const protocol::Snapshot& snapshot);
  // Sends each watcher of a game with a new picture its view, once a tick.
  void relay();
  // Whether any game has watchers, who then need the relay every tick.
  bool relaying() const;
  void remove_game(GameId game);
  std::uint16_t watchers_of(GameId game) const;

  void add_watcher(PeerId watcher);
  void switch_game(PeerId watcher, protocol::Direction direction);
  void remove_watcher(PeerId watcher);

 private:
  struct Game {
    GameId id;
    protocol::Snapshot snapshot;
    std::vector<PeerId> watchers;
    bool changed = false;  // since the last relay
  };

  std::vector<Game>::iterator find(GameId game);
  // Moves a watcher without a game onto one; the caller tells the count.
  void watch(PeerId watcher, std::size_t index);
  void unwatch(PeerId watcher);
  void tell_count(const Game& game);
  void send_view(PeerId watcher);
  // What the watchers of the game at `index` in the order of games see.
  protocol::WatchView view_at(std::size_t index) const;
  void send_every_view();

  Outbox& out_;
  CountChanged count_changed_;
  std::vector<Game> games_;
  std::unordered_map<PeerId, GameId> watched_;  // 0 while there is no game
};

}  // namespace hub
