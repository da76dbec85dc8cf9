/*
 * Parses the host's idle minutes into a limit that keeps the exact text for the line the player
 * reads at the end.
 */
#include "idle_limit.hpp"

#include "idle_minutes.hpp"

namespace hosted {

std::optional<IdleLimit> parse_idle_minutes(std::string_view text) {
  const std::optional<limits::Minutes> minutes = limits::idle_minutes(text);
  if (!minutes) {
    return std::nullopt;
  }
  // The text is kept as typed, so the ending line repeats the host's words rather than a
  // reformatted number.
  return IdleLimit{std::string(text), std::chrono::duration_cast<Clock::duration>(*minutes)};
}

std::string idle_ending_line(const IdleLimit& limit) {
  return "Ended after " + limit.minutes_text + " minutes without a key";
}

}  // namespace hosted
