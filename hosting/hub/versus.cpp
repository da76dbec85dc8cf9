/*
 * Runs the versus matches. Waiting players are paired in arrival order, each pair shares one
 * `GameState` advanced on every tick, and each side is sent its own view. `seats_` records each
 * joined player's place (Waiting, InMatch or OpponentLeft), game and side, while `line_` holds the
 * waiting players in order and `matches_` holds the live matches by game id. `join` and `queue`
 * lead to `pair` and `begin`, `key` leads to `match_key`, and `leave` leads to `opponent_left`.
 * `Watching` is told of each game as it is added, updated and removed, and every `MatchView` goes
 * out through the `Outbox`.
 */
#include "versus.hpp"

#include <algorithm>
#include <utility>

#include "game_snapshot.hpp"
#include "match_log.hpp"

namespace hub {

namespace {

using protocol::KeyPress;
using protocol::Screen;

// The order fixes the meaning of index 0 and 1 in `players`, `labels` and `rematch_asked`: left
// then right.
constexpr std::array<Side, 2> SIDES{Side::Left, Side::Right};

std::size_t index_of(Side side) {
  return side == Side::Left ? 0 : 1;
}

const char* side_name(Side side) {
  return side == Side::Left ? "left" : "right";
}

// `Lost`, or any value outside the enum, shows the `Lost` screen.
Screen screen_of(GamePhase phase) {
  switch (phase) {
    case GamePhase::Playing:
      return Screen::Playing;
    case GamePhase::Paused:
      return Screen::Paused;
    case GamePhase::Won:
      return Screen::Won;
    case GamePhase::Lost:
      break;
  }
  return Screen::Lost;
}

bool ended(const GameState& record) {
  return record.phase == GamePhase::Won || record.phase == GamePhase::Lost;
}

}  // namespace

Versus::Versus(Outbox& out, Watching& watching, MatchLog log, std::function<GameId()> next_game_id)
    : out_(out),
      watching_(watching),
      log_(std::move(log)),
      next_game_id_(std::move(next_game_id)) {}

void Versus::join(PeerId player, std::string label) {
  Seat seat;
  seat.label = std::move(label);
  seats_[player] = std::move(seat);
  queue(player);
}

// The first in line plays left. For example, with A waiting, B queues: A goes left, B goes right,
// and the line is empty. The waiting view goes out before pairing, so a paired player receives it
// and then the match view at once.
void Versus::queue(PeerId player) {
  Seat& seat = seats_.at(player);
  seat.place = Place::Waiting;
  line_.push_back(player);
  send_seat_view(player, seat);
  while (line_.size() >= 2) {
    const PeerId left = line_.front();
    line_.pop_front();
    const PeerId right = line_.front();
    line_.pop_front();
    pair(left, right);
  }
}

void Versus::pair(PeerId left, PeerId right) {
  // The match entry is created by `operator[]` and filled in completely by `begin`.
  const GameId game = next_game_id_();
  // Known to the watchers first: a watcher waiting for a game moves to this
  // one, and the players' first views below already count it.
  watching_.add_game(game, protocol::snapshot_of(GameState{}));
  Match& match = matches_[game];
  begin(match, game, left, right);
  send_views(match);
}

// A new match of the same two, from the starting positions, in the same
// game for its watchers. The players change sides, and with them who
// receives the opening ball.
void Versus::rematch(Match& match) {
  // Index 1 becomes the left player, so the two swap sides.
  begin(match, match.game, match.players[1], match.players[0]);
  send_views(match);
}

void Versus::begin(Match& match, GameId game, PeerId left, PeerId right) {
  // The reset clears the record, `rematch_asked` and `logged`. A rematch is therefore logged
  // again, under a new number.
  match = Match{};
  match.game = game;
  match.number = ++matches_started_;
  match.players = {left, right};
  match.started = std::chrono::system_clock::now();
  for (const Side side : SIDES) {
    Seat& seat = seats_.at(match.players[index_of(side)]);
    seat.place = Place::InMatch;
    seat.game = game;
    seat.side = side;
    match.labels[index_of(side)] = seat.label;
  }
}

void Versus::key(PeerId player, KeyPress key) {
  // `at` throws for a player that has not joined, or has already left.
  Seat& seat = seats_.at(player);
  switch (seat.place) {
    case Place::Waiting:
      return;
    case Place::OpponentLeft:
      if (key == KeyPress::Esc) {
        queue(player);
      }
      return;
    case Place::InMatch:
      match_key(matches_.at(seat.game), seat.side, key);
      return;
  }
}

void Versus::match_key(Match& match, Side side, KeyPress key) {
  // Up and Down move the paddle. Any other key toggles pause while the match runs, or asks for a
  // rematch once it has ended. Only when both sides have asked does `rematch` start one, and
  // `rematch` sends the views itself.
  if (key == KeyPress::Up || key == KeyPress::Down) {
    move_paddle(match.record, side, key == KeyPress::Up ? PaddleMove::Up : PaddleMove::Down);
  } else if (!ended(match.record)) {
    match.record.toggle_pause();
  } else {
    match.rematch_asked[index_of(side)] = true;
    if (match.rematch_asked[0] && match.rematch_asked[1]) {
      rematch(match);
      return;
    }
  }
  send_views(match);
}

void Versus::leave(PeerId player, const std::string& why) {
  const auto it = seats_.find(player);
  if (it == seats_.end()) {
    return;
  }
  // The seat is moved out and erased first, while `opponent_left` still looks up the other
  // player's seat. A player in `OpponentLeft` needs nothing beyond the erase.
  const Seat seat = std::move(it->second);
  seats_.erase(it);
  if (seat.place == Place::Waiting) {
    std::erase(line_, player);
  } else if (seat.place == Place::InMatch) {
    // Extracting takes the match out of `matches_`, so `tick`, `ticking` and `stop` no longer see
    // it.
    auto match = matches_.extract(seat.game);
    opponent_left(std::move(match.mapped()), seat.side, why);
  }
}

void Versus::opponent_left(Match match, Side leaving, const std::string& why) {
  // Gives a reason such as "the left player left (closed)".
  log_end(match, std::string("the ") + side_name(leaving) + " player left (" + why + ")");
  const Side staying = other_side(leaving);
  const PeerId other = match.players[index_of(staying)];
  Seat& seat = seats_.at(other);
  seat.place = Place::OpponentLeft;
  // The staying player keeps their last view, which `send_seat_view` shows under the
  // `OpponentLeft` screen until Esc queues them again.
  seat.last = view_from(match.record, staying);
  watching_.remove_game(match.game);
  send_seat_view(other, seat);
}

void Versus::tick() {
  for (auto& [game, match] : matches_) {
    // Paused and ended matches are neither advanced nor sent views on the tick.
    if (match.record.phase != GamePhase::Playing) {
      continue;
    }
    update_match(match.record);
    // Logged once, when an update leaves the match Won or Lost.
    if (ended(match.record)) {
      log_end(match, "played to five");
    }
    send_views(match);
  }
}

// When this is false, no match is in play, and the server's tick may stop for the matches.
bool Versus::ticking() const {
  return std::any_of(matches_.begin(), matches_.end(), [](const auto& entry) {
    return entry.second.record.phase == GamePhase::Playing;
  });
}

void Versus::watchers_changed(GameId game) {
  const auto it = matches_.find(game);
  if (it != matches_.end()) {
    send_player_views(it->second);
  }
}

void Versus::stop() {
  for (auto& [game, match] : matches_) {
    // Matches already played to the end are skipped by the `logged` flag inside `log_end`.
    log_end(match, "the server stopped");
  }
}

// Each match is logged once: when it is played to five, or when it ends
// before that.
void Versus::log_end(Match& match, const std::string& why) {
  if (match.logged) {
    return;
  }
  match.logged = true;
  // The left side's score is `player_score` and the right side's is `computer_score`. Won means
  // the left side won and Lost means the right side won.
  const GameState& record = match.record;
  log_(match_log_line(MatchEnd{
      .number = match.number,
      .left = match.labels[0],
      .right = match.labels[1],
      .left_score = record.player_score,
      .right_score = record.computer_score,
      .result = record.phase == GamePhase::Won    ? MatchEnd::Result::LeftWon
                : record.phase == GamePhase::Lost ? MatchEnd::Result::RightWon
                                                  : MatchEnd::Result::Unfinished,
      .why = why,
      .started = match.started,
      .ended = std::chrono::system_clock::now(),
  }));
}

void Versus::send_views(const Match& match) {
  send_player_views(match);
  watching_.update_game(match.game, protocol::snapshot_of(match.record));
}

void Versus::send_player_views(const Match& match) {
  const std::uint16_t watchers = watching_.watchers_of(match.game);
  for (const Side side : SIDES) {
    const GameState view = view_from(match.record, side);
    // A side that has asked for a rematch sees `WaitingForRematch` instead of the end screen, and
    // both views carry the current watcher count.
    out_.send(match.players[index_of(side)],
              protocol::MatchView{
                  .screen = match.rematch_asked[index_of(side)] ? Screen::WaitingForRematch
                                                                : screen_of(view.phase),
                  .snapshot = protocol::snapshot_of(view),
                  .watchers = watchers,
              });
  }
}

void Versus::send_seat_view(PeerId player, const Seat& seat) {
  const bool left = seat.place == Place::OpponentLeft;
  // A waiting player is shown an empty `GameState`, with no watchers.
  out_.send(player, protocol::MatchView{
                        .screen = left ? Screen::OpponentLeft : Screen::WaitingForOpponent,
                        .snapshot = protocol::snapshot_of(left ? seat.last : GameState{}),
                        .watchers = 0,
                    });
}

}  // namespace hub
