// The idle limit's minutes as the host gives them. The session program
// checks its settings with this, and the hosted game reads its limit with
// it: a number the session takes never ends every game at its start.
#pragma once

#include <chrono>
#include <optional>
#include <ratio>
#include <string_view>

namespace limits {

using Minutes = std::chrono::duration<double, std::ratio<60>>;

// Years, far beyond any session's time: the bound only keeps the clock's
// arithmetic from overflowing.
inline constexpr double LONGEST_IDLE_MINUTES = 1'000'000.0;

// A decimal number of minutes above zero and up to LONGEST_IDLE_MINUTES:
// digits with at most one '.', such as "10" or "0.05". Nothing for
// anything else.
std::optional<Minutes> idle_minutes(std::string_view text);

}  // namespace limits
