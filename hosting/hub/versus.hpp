// Matches between two people: the waiting line, the matches and their
// rules, pause, rematch, and what each player's screen shows. A key acts at
// once and both players are sent the new picture at once; the matches in
// play advance one tick at a time when the server's schedule says so.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "game.hpp"
#include "hub_messages.hpp"
#include "match.hpp"
#include "outbox.hpp"
#include "watching.hpp"

namespace hub {

class Versus {
 public:
  Versus(Outbox& out, Watching& watching, MatchLog log, std::function<GameId()> next_game_id);

  // A player who said Hello: into the waiting line, paired with the one
  // who has waited longest when there is one. `label` names the player in
  // the log.
  void join(PeerId player, std::string label);
  void key(PeerId player, protocol::KeyPress key);
  // The player is gone, for `why`; its opponent is told at once.
  void leave(PeerId player, const std::string& why);

  // One tick of every match in play.
  void tick();
  // Whether any match is in play, and so needs ticks.
  bool ticking() const;

  // The count of a match's watchers changed: its players see the new one.
  void watchers_changed(GameId game);

  // The server stops: every match not played to its end is logged so.
  void stop();

 private:
  struct Match {
    GameId game = 0;
    std::uint64_t number = 0;
    GameState record;
    std::array<PeerId, 2> players{};  // by Side
    std::array<std::string, 2> labels;
    std::array<bool, 2> rematch_asked{};
    bool logged = false;
    std::chrono::system_clock::time_point started;
  };

  enum class Place : std::uint8_t { Waiting, InMatch, OpponentLeft };

  struct Seat {
    std::string label;
    Place place = Place::Waiting;
    GameId game = 0;
    Side side = Side::Left;
    GameState last;  // the match as this player last saw it
  };

  void queue(PeerId player);
  void pair(PeerId left, PeerId right);
  void rematch(Match& match);
  void begin(Match& match, GameId game, PeerId left, PeerId right);
  void match_key(Match& match, Side side, protocol::KeyPress key);
  void opponent_left(Match match, Side leaving, const std::string& why);
  void log_end(Match& match, const std::string& why);
  void send_views(const Match& match);
  void send_player_views(const Match& match);
  void send_seat_view(PeerId player, const Seat& seat);

  Outbox& out_;
  Watching& watching_;
  MatchLog log_;
  std::function<GameId()> next_game_id_;
  std::uint64_t matches_started_ = 0;
  std::deque<PeerId> line_;
  std::map<GameId, Match> matches_;
  std::unordered_map<PeerId, Seat> seats_;
};

}  // namespace hub
