#include "idle_limit.hpp"

#include <algorithm>
#include <charconv>

namespace hosted {
namespace {

bool is_plain_decimal(std::string_view text) {
  const auto digits = std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; });
  const auto points = std::ranges::count(text, '.');
  return digits > 0 && points <= 1 && static_cast<std::size_t>(digits + points) == text.size();
}

}  // namespace

std::optional<IdleLimit> parse_idle_minutes(std::string_view text) {
  if (!is_plain_decimal(text)) {
    return std::nullopt;
  }
  double minutes = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
  // Years, far beyond any session's time: the bound only keeps the clock's
  // arithmetic from overflowing.
  constexpr double LONGEST = 1'000'000.0;
  if (error != std::errc() || end != text.data() + text.size() || !(minutes > 0.0) ||
      minutes > LONGEST) {
    return std::nullopt;
  }
  const std::chrono::duration<double, std::ratio<60>> span(minutes);
  return IdleLimit{std::string(text), std::chrono::duration_cast<Clock::duration>(span)};
}

std::string idle_ending_line(const IdleLimit& limit) {
  return "Ended after " + limit.minutes_text + " minutes without a key";
}

}  // namespace hosted
