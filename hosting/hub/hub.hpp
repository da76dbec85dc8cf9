// What the match server does with the sessions' messages, apart from any
// socket: each session that said Hello joins by its role (a play session's
// game becomes watchable, a versus player joins the waiting line, a watcher
// is shown a game), and its messages go to the part that serves that role.
#pragma once

#include <string>
#include <unordered_map>

#include "hub_messages.hpp"
#include "outbox.hpp"
#include "roles.hpp"
#include "versus.hpp"
#include "watching.hpp"

namespace hub {

class Hub {
 public:
  Hub(Outbox& out, MatchLog log);

  // Sends the Welcome and the session's first state. `label` names the
  // session in the log.
  void join(PeerId peer, Role role, std::string label);
  // A message the peer's role allows (may_send). False when it still
  // breaks the protocol (a Publish of another game): the connection must
  // end.
  bool receive(PeerId peer, const protocol::Message& message);
  void leave(PeerId peer, Role role, const std::string& why);

  // One tick of every match, then the new states of watched games relayed.
  void tick() {
    versus_.tick();
    watching_.relay();
  }
  // Whether a match is in play or a game is watched: either needs ticks.
  bool ticking() const { return versus_.ticking() || watching_.relaying(); }
  void stop() { versus_.stop(); }

 private:
  GameId next_game_id() { return ++last_game_; }
  void count_changed(GameId game, std::uint16_t count);

  Outbox& out_;
  GameId last_game_ = 0;
  std::unordered_map<PeerId, GameId> play_games_;
  std::unordered_map<GameId, PeerId> play_sessions_;
  Watching watching_;
  Versus versus_;
};

}  // namespace hub
