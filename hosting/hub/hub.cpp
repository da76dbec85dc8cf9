/*
 * Routes each session's join, messages and departure to the part serving its role: Versus for
 * matches, Watching for watched games and their watchers. Play sessions are mapped both ways, peer
 * to game and game to peer, so a Publish can be checked against the peer's own game and a watcher
 * count can reach the play session that owns the game.
 */
#include "hub.hpp"

#include <utility>
#include <variant>

#include "game_snapshot.hpp"

namespace hub {

Hub::Hub(Outbox& out, MatchLog log)
    : out_(out),
      watching_(out, [this](GameId game, std::uint16_t count) { count_changed(game, count); }),
      versus_(out, watching_, std::move(log), [this] { return next_game_id(); }) {}

void Hub::join(PeerId peer, Role role, std::string label) {
  switch (role) {
    case Role::Play: {
      // Play games and versus matches draw ids from one counter, so the first game of either kind
      // gets 1.
      const GameId game = next_game_id();
      play_games_[peer] = game;
      play_sessions_[game] = peer;
      out_.send(peer, protocol::Welcome{.game_id = game});
      // Nothing of the game is known until it publishes, which it does
      // once someone watches: until then it shows as a new game does.
      watching_.add_game(game, protocol::snapshot_of(GameState{}));
      return;
    }
    case Role::Versus:
      out_.send(peer, protocol::Welcome{});
      versus_.join(peer, std::move(label));
      return;
    case Role::Watch:
      out_.send(peer, protocol::Welcome{});
      watching_.add_watcher(peer);
      return;
  }
}

bool Hub::receive(PeerId peer, const protocol::Message& message) {
  if (const auto* key = std::get_if<protocol::Key>(&message)) {
    versus_.key(peer, key->key);
    return true;
  }
  if (const auto* to = std::get_if<protocol::Switch>(&message)) {
    watching_.switch_game(peer, to->direction);
    return true;
  }
  const auto* publish = std::get_if<protocol::Publish>(&message);
  const auto game = play_games_.find(peer);
  // A Publish counts only from a play session and only for the id it was welcomed with; any other
  // message reaching here ends the connection.
  if (publish == nullptr || game == play_games_.end() || publish->game_id != game->second) {
    return false;
  }
  watching_.update_game(game->second, publish->snapshot);
  return true;
}

void Hub::leave(PeerId peer, Role role, const std::string& why) {
  switch (role) {
    case Role::Play: {
      const auto game = play_games_.find(peer);
      if (game != play_games_.end()) {
        play_sessions_.erase(game->second);
        watching_.remove_game(game->second);
        play_games_.erase(game);
      }
      return;
    }
    case Role::Versus:
      versus_.leave(peer, why);
      return;
    case Role::Watch:
      watching_.remove_watcher(peer);
      return;
  }
}

void Hub::count_changed(GameId game, std::uint16_t count) {
  const auto session = play_sessions_.find(game);
  if (session != play_sessions_.end()) {
    out_.send(session->second, protocol::Watchers{.count = count});
    out_.publishing(session->second, count > 0);
  } else {
    versus_.watchers_changed(game);
  }
}

}  // namespace hub
