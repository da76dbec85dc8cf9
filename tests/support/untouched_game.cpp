/*
 * Replays games that nobody touches from a fresh GameState, drawing each tick's picture and
 * comparing it cell for cell with a model console.
 */
#include "untouched_game.hpp"

#include <cstdlib>

#include "tui/screen/frame.hpp"
#include "ui.hpp"

namespace testing_support {

tui::Buffer game_picture(const GameState& state, tui::Size size, std::string_view note) {
  tui::Buffer buffer(tui::Rect{0, 0, size.width, size.height});
  tui::Frame frame(buffer);
  draw_screen(state, frame, note);
  return buffer;
}

std::vector<int> ticks_shown(const VtScreen& screen, Untouched game, Side side,
                             std::string_view note, int last) {
  const tui::Rect area = screen.screen().area();
  const tui::Size size{area.width, area.height};
  std::vector<int> shown;
  GameState state;
  // Compares before updating, so tick 0 is the starting picture; the loop stops after `last` or
  // once the phase is no longer Playing.
  for (int tick = 0; tick <= last && state.phase == GamePhase::Playing; ++tick) {
    if (screen.mismatch(game_picture(view_from(state, side), size, note)).empty()) {
      shown.push_back(tick);
    }
    if (game == Untouched::PlayGame) {
      state.update();
    } else {
      update_match(state);
    }
  }
  return shown;
}

bool ticks_within(const std::vector<int>& one, const std::vector<int>& other, int apart) {
  for (const int a : one) {
    for (const int b : other) {
      // E.g. {10, 40} against {44} with apart 4: |40 - 44| = 4 counts, so true; an empty list
      // gives false.
      if (std::abs(a - b) <= apart) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace testing_support
