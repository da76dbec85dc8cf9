/*
 * Formats a `MatchEnd` as one log line with the match number, both labels and scores, the result,
 * the reason, the start time in UTC to the second, and the duration. For example, it could read
 * "match 3: a (left) 5 - 2 b (right), left won: played to five; started ...Z, lasted 1m15s".
 */
#include "match_log.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace hub {

namespace {

// `Unfinished`, or any value outside the enum, gives "unfinished".
const char* result_text(MatchEnd::Result result) {
  switch (result) {
    case MatchEnd::Result::LeftWon:
      return "left won";
    case MatchEnd::Result::RightWon:
      return "right won";
    case MatchEnd::Result::Unfinished:
      break;
  }
  return "unfinished";
}

std::string duration_text(std::chrono::system_clock::duration duration) {
  // Truncates to whole seconds. For example, 3725 s gives "1h02m05s", 75 s gives "1m15s" and 9 s
  // gives "9s".
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  if (seconds >= 3600) {
    return fmt::format("{}h{:02}m{:02}s", seconds / 3600, seconds / 60 % 60, seconds % 60);
  }
  if (seconds >= 60) {
    return fmt::format("{}m{:02}s", seconds / 60, seconds % 60);
  }
  return fmt::format("{}s", seconds);
}

}  // namespace

std::string match_log_line(const MatchEnd& end) {
  // Dropping fractions of a second before `to_time_t` and `gmtime` gives the UTC time that the
  // trailing Z in the format claims.
  const auto started = std::chrono::time_point_cast<std::chrono::seconds>(end.started);
  return fmt::format(
      "match {}: {} (left) {} - {} {} (right), {}: {}; started {:%Y-%m-%dT%H:%M:%SZ}, lasted {}",
      end.number, end.left, end.left_score, end.right_score, end.right, result_text(end.result),
      end.why, fmt::gmtime(std::chrono::system_clock::to_time_t(started)),
      duration_text(end.ended - end.started));
}

}  // namespace hub
