// The idle limit: a player who presses no key for the host's number of
// minutes is ended, so that a forgotten or frozen client frees its place
// long before the session's own time is up.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace hosted {

using Clock = std::chrono::steady_clock;

struct IdleLimit {
  // The minutes as the host typed them, which the player is told back.
  std::string minutes_text;
  Clock::duration span;
};

// A decimal number of minutes above zero, as limits::idle_minutes takes
// it, such as "10" or "0.05". Nothing for anything else.
std::optional<IdleLimit> parse_idle_minutes(std::string_view text);

// What the player reads once the terminal is given back.
std::string idle_ending_line(const IdleLimit& limit);

// When the player last pressed a key, and so when the limit ends them.
class IdleWatch {
 public:
  IdleWatch(const IdleLimit& limit, Clock::time_point start)
      : span_(limit.span), deadline_(start + limit.span) {}

  void key_pressed(Clock::time_point now) { deadline_ = now + span_; }
  Clock::time_point deadline() const { return deadline_; }
  bool expired(Clock::time_point now) const { return now >= deadline_; }

 private:
  Clock::duration span_;
  Clock::time_point deadline_;
};

}  // namespace hosted
