#include "screen_reading.hpp"

#include <regex>

#include "tui/screen/utf8.hpp"

namespace bench {

bool shows(const tui::Buffer& screen, std::u32string_view text) {
  const tui::Rect area = screen.area();
  const auto width = static_cast<int>(text.size());
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x + width <= area.width; ++x) {
      int matched = 0;
      while (matched < width && screen.at({x + matched, y}).symbol == text[matched]) {
        ++matched;
      }
      if (matched == width) {
        return true;
      }
    }
  }
  return false;
}

PaddleRows right_paddle(const tui::Buffer& screen) {
  const tui::Rect area = screen.area();
  PaddleRows rows;
  for (int y = 0; y < area.height; ++y) {
    for (int x = area.width / 2; x < area.width; ++x) {
      const tui::Cell& cell = screen.at({x, y});
      if (cell.symbol == U'█' && cell.fg == tui::Color::Red) {
        rows.top = rows.top < 0 ? y : rows.top;
        rows.bottom = y;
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
  static const std::regex note(R"(game (\d+) of (\d+))");
  const std::string row = title(screen);
  std::smatch match;
  if (!std::regex_search(row, match, note)) {
    return std::nullopt;
  }
  return GameOfGames{std::stoi(match[1]), std::stoi(match[2])};
}

}  // namespace bench
