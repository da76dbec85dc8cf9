#include "watcher_tour.hpp"

#include <algorithm>
#include <string>

namespace bench {
namespace {

using namespace std::chrono_literals;

// A few switches in one go, well within the rate that the match server
// allows a session, then a look at where they led.
constexpr int KEYS_AT_ONCE = 8;
constexpr auto BETWEEN_STEPS = 250ms;

}  // namespace

WatcherTour::WatcherTour(SshClients& clients, const std::vector<std::size_t>& watchers)
    : clients_(clients), watchers_(watchers) {
  const std::size_t last = watchers.empty() ? 0 : *std::ranges::max_element(watchers);
  seats_.resize(last + 1);
}

SshClients::FrameSeen WatcherTour::frame_seen() {
  return [this](std::size_t client, Clock::time_point) { seen(client); };
}

// The title is read only while steering: after that nothing here needs it.
void WatcherTour::seen(std::size_t client) {
  if (steering_ && client < seats_.size()) {
    seats_[client].shown = game_of_games(clients_[client].screen->screen());
  }
}

std::size_t WatcherTour::target(std::size_t k, int count) const {
  return k % static_cast<std::size_t>(count) + 1;
}

bool WatcherTour::step(std::size_t k, Clock::time_point now) {
  Seat& seat = seats_[watchers_[k]];
  if (!seat.shown) {
    return false;  // no game shown yet
  }
  const int count = seat.shown->count;
  const auto wanted = static_cast<int>(target(k, count));
  if (seat.shown->index == wanted) {
    return true;
  }
  if (now < seat.next_at) {
    return false;
  }
  // The games go round: the shorter way.
  const int forward = (wanted - seat.shown->index + count) % count;
  const int backward = count - forward;
  const std::string keys =
      forward <= backward
          ? std::string(static_cast<std::size_t>(std::min(forward, KEYS_AT_ONCE)), 'l')
          : std::string(static_cast<std::size_t>(std::min(backward, KEYS_AT_ONCE)), 'h');
  clients_.type(watchers_[k], keys);
  seat.next_at = now + BETWEEN_STEPS;
  return false;
}

std::size_t WatcherTour::steer(Clock::time_point until) {
  steering_ = true;
  std::size_t there = 0;
  for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
    there = 0;
    for (std::size_t k = 0; k < watchers_.size(); ++k) {
      there += step(k, now) ? 1 : 0;
    }
    if (there == watchers_.size()) {
      break;
    }
    clients_.pump(std::min(now + 20ms, until), frame_seen());
  }
  steering_ = false;
  return there;
}

}  // namespace bench
