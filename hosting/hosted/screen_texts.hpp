// What the hosted screens say, beyond the game's own texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hosted {

inline constexpr std::string_view WAITING_FOR_OPPONENT = "Waiting for an opponent...";
inline constexpr std::string_view WAITING_FOR_YOUR_OPPONENT = "Waiting for your opponent...";
inline constexpr std::string_view OPPONENT_LEFT = "Your opponent left";
inline constexpr std::string_view FIND_NEW_OPPONENT = "Esc finds a new opponent, q quits";
inline constexpr std::string_view NO_GAMES = "No games to watch yet";
inline constexpr std::string_view Q_QUITS = "q quits";
inline constexpr std::string_view GAME_OVER = "Game over";

// The lines the session prints once the terminal is given back.
inline constexpr std::string_view SERVER_UNAVAILABLE =
    "Rallix is not available right now, try again later";
inline constexpr std::string_view SERVER_UPDATING =
    "Rallix is being updated, try again in a minute";
inline constexpr std::string_view SERVER_STOPPED = "The game server stopped";

// The title note of a watched game's players, "3 watching"; none while
// nobody watches, so that the title is the game's own.
std::string watching_note(std::uint16_t watchers);

// A watcher's title note: "game 2 of 5" for the second of five.
std::string game_of_games_note(std::uint16_t index, std::uint16_t count);

// The score line under "Game over": "{left} - {right}".
std::string final_score(int left, int right);

}  // namespace hosted
