/*
 * Keeps the watchable games in a vector sorted by id, each with its watchers, and a map from each
 * watcher to the id of the game it sees. Adding or removing a game moves watchers and sends every
 * watcher a new view, since the count of games changed. An update only stores a game's picture and
 * marks it; relay sends it out. Each change to a game's list of watchers is reported through
 * count_changed_ so that the game's players can be told.
 */
#include "watching.hpp"

#include <algorithm>
#include <utility>

namespace hub {

namespace {

// In watched_ this means the watcher sees no game, so no game in games_ may have this id.
constexpr GameId NO_GAME = 0;

}  // namespace

Watching::Watching(Outbox& out, CountChanged count_changed)
    : out_(out), count_changed_(std::move(count_changed)) {}

namespace {

// The games are in the order of their ids.
template <class Games>
auto find_in(Games& games, GameId game) {
  // The binary search holds only because add_game appends ids above every earlier one and erase
  // keeps the order; when lower_bound stops on a larger id, the game is treated as absent.
  const auto it = std::lower_bound(games.begin(), games.end(), game,
                                   [](const auto& g, GameId id) { return g.id < id; });
  return it != games.end() && it->id == game ? it : games.end();
}

}  // namespace

std::vector<Watching::Game>::iterator Watching::find(GameId game) {
  return find_in(games_, game);
}

void Watching::add_game(GameId game, const protocol::Snapshot& snapshot) {
  // Watchers with no game exist only while games_ was empty, so every one of them lands on this
  // new game, at index size - 1.
  games_.push_back(Game{game, snapshot, {}});
  for (auto& [watcher, watched] : watched_) {
    if (watched == NO_GAME) {
      watch(watcher, games_.size() - 1);
    }
  }
  // The count is told once after all the watchers have moved, and not at all when none moved.
  if (!games_.back().watchers.empty()) {
    tell_count(games_.back());
  }
  send_every_view();  // every watcher's count of games changed
}

void Watching::update_game(GameId game, const protocol::Snapshot& snapshot) {
  const auto it = find(game);
  if (it == games_.end()) {
    return;
  }
  // An earlier differing update in the same tick keeps the flag set: A, then B, then A again still
  // relays A, while a picture equal to the stored one marks nothing.
  it->changed = it->changed || it->snapshot != snapshot;
  it->snapshot = snapshot;
}

void Watching::relay() {
  for (std::size_t index = 0; index < games_.size(); ++index) {
    Game& game = games_[index];
    // Clearing the flag here sends each picture once; one view is built per game and shared by its
    // watchers.
    if (std::exchange(game.changed, false)) {
      const protocol::WatchView view = view_at(index);
      for (const PeerId watcher : game.watchers) {
        out_.send(watcher, view);
      }
    }
  }
}

bool Watching::relaying() const {
  return std::any_of(games_.begin(), games_.end(),
                     [](const Game& game) { return !game.watchers.empty(); });
}

void Watching::remove_game(GameId game) {
  const auto it = find(game);
  if (it == games_.end()) {
    return;
  }
  // The watchers are taken out before erase invalidates `it`; `next` is the index the following
  // game now holds, and the modulo wraps it: removing id 8 from ids [3,5,8] sends its watchers to
  // id 3.
  const std::vector<PeerId> moving = std::move(it->watchers);
  const auto next = static_cast<std::size_t>(games_.erase(it) - games_.begin());
  for (const PeerId watcher : moving) {
    // watch expects a watcher without a game; when no games remain the watcher stays at NO_GAME
    // and send_every_view sends it NoGames.
    watched_[watcher] = NO_GAME;
    if (!games_.empty()) {
      watch(watcher, next % games_.size());
    }
  }
  // Every moved watcher landed on the same game, so a single count covers them.
  if (!moving.empty() && !games_.empty()) {
    tell_count(games_[next % games_.size()]);
  }
  send_every_view();
}

std::uint16_t Watching::watchers_of(GameId game) const {
  const auto it = find_in(games_, game);
  return it == games_.end() ? 0 : static_cast<std::uint16_t>(it->watchers.size());
}

// A new watcher starts on the oldest game.
void Watching::add_watcher(PeerId watcher) {
  watched_[watcher] = NO_GAME;
  if (!games_.empty()) {
    watch(watcher, 0);
    tell_count(games_.front());
  }
  send_view(watcher);
}

void Watching::switch_game(PeerId watcher, protocol::Direction direction) {
  const GameId current = watched_.at(watcher);
  if (current == NO_GAME || games_.size() < 2) {
    return;
  }
  const auto at = static_cast<std::size_t>(find(current) - games_.begin());
  // A step of size - 1 goes back one place: from index 0 of 3 it lands on (0 + 2) % 3 = 2, the
  // last game.
  const std::size_t step = direction == protocol::Direction::Next ? 1 : games_.size() - 1;
  // unwatch tells the count of the game being left; the count of the new game is told after watch.
  unwatch(watcher);
  const std::size_t to = (at + step) % games_.size();
  watch(watcher, to);
  tell_count(games_[to]);
  send_view(watcher);
}

void Watching::remove_watcher(PeerId watcher) {
  unwatch(watcher);
  watched_.erase(watcher);
}

void Watching::watch(PeerId watcher, std::size_t index) {
  Game& game = games_[index];
  game.watchers.push_back(watcher);
  watched_[watcher] = game.id;
}

// Does nothing for an unknown watcher or one without a game.
void Watching::unwatch(PeerId watcher) {
  const auto watched = watched_.find(watcher);
  if (watched == watched_.end() || watched->second == NO_GAME) {
    return;
  }
  const auto game = find(watched->second);
  watched->second = NO_GAME;
  std::erase(game->watchers, watcher);
  tell_count(*game);
}

void Watching::tell_count(const Game& game) {
  count_changed_(game.id, static_cast<std::uint16_t>(game.watchers.size()));
}

void Watching::send_view(PeerId watcher) {
  const GameId watched = watched_.at(watcher);
  if (watched == NO_GAME) {
    out_.send(watcher, protocol::NoGames{});
    return;
  }
  out_.send(watcher, view_at(static_cast<std::size_t>(find(watched) - games_.begin())));
}

protocol::WatchView Watching::view_at(std::size_t index) const {
  return protocol::WatchView{
      .index = static_cast<std::uint16_t>(index),
      .count = static_cast<std::uint16_t>(games_.size()),
      .snapshot = games_[index].snapshot,
  };
}

void Watching::send_every_view() {
  for (const auto& [watcher, watched] : watched_) {
    send_view(watcher);
  }
}

}  // namespace hub
