/*
 * Turns a host's text into an idle limit in minutes, accepting only plain decimals from above zero
 * up to LONGEST_IDLE_MINUTES.
 */
#include "idle_minutes.hpp"

#include <algorithm>
#include <charconv>

namespace limits {
namespace {

bool is_plain_decimal(std::string_view text) {
  const auto digits = std::ranges::count_if(text, [](char c) { return c >= '0' && c <= '9'; });
  // Signs, exponents, spaces, "inf" and "nan" fail here, though from_chars alone would accept some
  // of them.
  const auto points = std::ranges::count(text, '.');
  return digits > 0 && points <= 1 && static_cast<std::size_t>(digits + points) == text.size();
}

}  // namespace

std::optional<Minutes> idle_minutes(std::string_view text) {
  if (!is_plain_decimal(text)) {
    return std::nullopt;
  }
  double minutes = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minutes);
  // The negated comparison also rejects zero: "0.0" passes the digit check but gives nothing.
  if (error != std::errc() || end != text.data() + text.size() || !(minutes > 0.0) ||
      minutes > LONGEST_IDLE_MINUTES) {
    return std::nullopt;
  }
  return Minutes(minutes);
}

}  // namespace limits
