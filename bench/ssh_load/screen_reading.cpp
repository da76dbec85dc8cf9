/*
 * Reads text and positions off a rendered tui::Buffer of a match. read_match_screen looks for the
 * title on row 0 and scans the rows below for the match's fixed messages. right_paddle finds the
 * red block cells in the rightmost eighth of the width. game_of_games turns row 0 into UTF-8
 * through title and parses "game N of M" from it.
 */
#include "screen_reading.hpp"

#include <regex>

#include "tui/screen/utf8.hpp"

namespace bench {

namespace {

// Whether row `y` shows `text` from column `x` on.
bool shows_at(const tui::Buffer& screen, int x, int y, std::u32string_view text) {
  // A text that would run past the right edge is refused before any cell is read, so at() is never
  // asked for a column outside the row.
  if (x + static_cast<int>(text.size()) > screen.area().width) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (screen.at({x + static_cast<int>(i), y}).symbol != text[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

MatchScreen read_match_screen(const tui::Buffer& screen) {
  const tui::Rect area = screen.area();
  MatchScreen read;
  // The scan stops at the first column where the title is found.
  for (int x = 0; x < area.width && !read.titled; ++x) {
    read.titled = shows_at(screen, x, 0, U"Rallix |");
  }
  // Every text below the title begins with Y or W: a look at each cell,
  // and a closer one at those.
  for (int y = 1; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const char32_t symbol = screen.at({x, y}).symbol;
      if (symbol == U'Y') {
        read.ended = read.ended || shows_at(screen, x, y, U"You win!") ||
                     shows_at(screen, x, y, U"You lose!");
        read.opponent_left = read.opponent_left || shows_at(screen, x, y, U"Your opponent left");
      } else if (symbol == U'W') {
        read.waiting = read.waiting || shows_at(screen, x, y, U"Waiting for");
      }
    }
  }
  return read;
}

PaddleRows right_paddle(const tui::Buffer& screen) {
  const tui::Rect area = screen.area();
  PaddleRows rows;
  for (int y = 0; y < area.height; ++y) {
    // Only the rightmost eighth is searched: a width of 80 scans columns 70 to 79.
    for (int x = area.width - area.width / 8; x < area.width; ++x) {
      const tui::Cell& cell = screen.at({x, y});
      if (cell.symbol == U'█' && cell.fg == tui::Color::Red) {
        // top is set only while still negative, so it keeps the first row found, and bottom moves
        // to the last: a paddle over rows 5 to 9 gives 5 and 9.
        rows.top = rows.top < 0 ? y : rows.top;
        rows.bottom = y;
        // One matching cell is enough to count the row.
        break;
      }
    }
  }
  return rows;
}

std::string title(const tui::Buffer& screen) {
  std::string text;
  for (int x = 0; x < screen.area().width; ++x) {
    tui::append_utf8(text, screen.at({x, 0}).symbol);
  }
  return text;
}

std::optional<GameOfGames> game_of_games(const tui::Buffer& screen) {
  // Built once and shared by every call; the first match anywhere in the title row is used.
  static const std::regex note(R"(game (\d+) of (\d+))");
  const std::string row = title(screen);
  std::smatch match;
  if (!std::regex_search(row, match, note)) {
    return std::nullopt;
  }
  return GameOfGames{std::stoi(match[1]), std::stoi(match[2])};
}

}  // namespace bench
