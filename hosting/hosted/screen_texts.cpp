/*
 * Formats the hosted screens' variable texts with fmt; a watcher's zero-based index shows
 * one-based, so index 1 of 5 reads "game 2 of 5".
 */
#include "screen_texts.hpp"

#include <fmt/format.h>

namespace hosted {

std::string watching_note(std::uint16_t watchers) {
  return watchers == 0 ? std::string() : fmt::format("{} watching", watchers);
}

std::string game_of_games_note(std::uint16_t index, std::uint16_t count) {
  return fmt::format("game {} of {}", index + 1, count);
}

std::string final_score(int left, int right) {
  return fmt::format("{} - {}", left, right);
}

}  // namespace hosted
