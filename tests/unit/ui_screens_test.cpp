// The pictures that the game's ui offers beyond its own screens: the
// playfield with a note in its title, and lines of text on a blank screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "picture.hpp"
#include "ui.hpp"

namespace {

using case_printing::PrintTo;
using picture::rows;
using picture::symbols;

// Builds an otherwise default-constructed GameState that differs only in the two scores, so each
// case sets just the numbers its title row shows.
GameState scored(int player_score, int computer_score) {
  GameState state;
  state.player_score = player_score;
  state.computer_score = computer_score;
  return state;
}

// Renders the whole screen for a state into a fresh buffer covering columns 0 to width-1 and rows
// 0 to height-1, then returns that buffer for the checks. An empty note is how the tests draw the
// plain, un-noted picture.
tui::Buffer draw(const GameState& state, tui::Size size, std::string_view note) {
  tui::Buffer buffer(tui::Rect{0, 0, size.width, size.height});
  tui::Frame frame(buffer);
  draw_screen(state, frame, note);
  return buffer;
}

// Same as draw but for the text screen. The lines are moved into the call because draw_text_screen
// takes them by value.
tui::Buffer draw_text(std::vector<tui::TextLine> lines, tui::Size size) {
  tui::Buffer buffer(tui::Rect{0, 0, size.width, size.height});
  tui::Frame frame(buffer);
  draw_text_screen(frame, std::move(lines));
  return buffer;
}

// Everything except row 0, for example rows 1 to 23 on a 24-row screen, so title and body can be
// compared separately.
tui::Rect below_title(tui::Size size) {
  return tui::Rect{0, 1, size.width, size.height - 1};
}

// --- The title note ----------------------------------------------------------

struct TitleCase {
  // Read by case_name to name each instantiated test.
  std::string name;
  GameState state;
  tui::Size size;
  std::string note;
  // Expected symbols of row 0 only, corners included, as one string of exactly size.width cells.
  std::string title_row;
};

// Parameterised fixture; each TitleCase becomes one run of the test below.
class TitleNote : public testing::TestWithParam<TitleCase> {};

// The note goes after the score, cut before the corner like the title, and
// changes no other cell: below the title row the picture is the game's own.
TEST_P(TitleNote, FollowsTheScoreAndChangesNothingElse) {
  const TitleCase& c = GetParam();
  const tui::Buffer noted = draw(c.state, c.size, c.note);
  // The same state and size drawn without a note is the reference picture, so the test never needs
  // the game's full screen spelled out.
  const tui::Buffer plain = draw(c.state, c.size, "");
  EXPECT_EQ(symbols(noted, tui::Rect{0, 0, c.size.width, 1}), c.title_row);
  // The note takes the colours the plain title already had in those cells, so only the characters
  // of row 0 may differ.
  EXPECT_EQ(picture::foreground(noted, tui::Rect{0, 0, c.size.width, 1}),
            picture::foreground(plain, tui::Rect{0, 0, c.size.width, 1}));
  EXPECT_EQ(symbols(noted, below_title(c.size)), symbols(plain, below_title(c.size)));
  // Foreground and background are compared over the whole buffer, so a note that spilled colour
  // anywhere, the title row included, would fail here.
  EXPECT_EQ(picture::foreground(noted), picture::foreground(plain));
  EXPECT_EQ(picture::background(noted), picture::background(plain));
}

// In the first case at 80 columns, ┌ plus 27 note-bearing characters plus 51 dashes plus ┐ gives
// 80. At 20 columns only 18 characters fit between the corners, so the note is cut to "3". At 29
// columns the dot sits at column 14, replacing the computer's score.
INSTANTIATE_TEST_SUITE_P(
    Cases, TitleNote,
    testing::Values(
        TitleCase{
            "WatchersAt80x24",
            scored(1, 2),
            {80, 24},
            "3 watching",
            "┌Rallix | 1 - 2 | 3 watching───────────────────────────────────────────────────┐"},
        TitleCase{"GameOfGamesAt60x20",
                  scored(4, 0),
                  {60, 20},
                  "game 2 of 5",
                  "┌Rallix | 4 - 0 | game 2 of 5──────────────────────────────┐"},
        TitleCase{
            "CutBeforeTheCorner", scored(1, 2), {20, 24}, "3 watching", "┌Rallix | 1 - 2 | 3┐"},
        // On 15 rows the net's top dot lands in the title, over the note too.
        TitleCase{"UnderTheNetsTopDot",
                  GameState{},
                  {29, 15},
                  "game 2 of 5",
                  "┌Rallix | 0 - • | game 2 of ┐"}),
    case_name<TitleCase>);

// Only the playfield has a title: the texts of the other phases stay the game's.
TEST(TitleNote, LeavesThePauseAndEndTextsAlone) {
  // Each of the three non-playing phases is drawn with and without a note, and the two pictures
  // must match exactly.
  for (const GamePhase phase : {GamePhase::Paused, GamePhase::Won, GamePhase::Lost}) {
    GameState state = scored(3, 4);
    state.phase = phase;
    const tui::Buffer noted = draw(state, {80, 24}, "3 watching");
    const tui::Buffer plain = draw(state, {80, 24}, "");
    // The phase is streamed as a number so a failure names which phase broke.
    EXPECT_EQ(symbols(noted), symbols(plain)) << static_cast<int>(phase);
    EXPECT_EQ(picture::foreground(noted), picture::foreground(plain)) << static_cast<int>(phase);
  }
}

// --- Text screens ------------------------------------------------------------

struct TextCase {
  // Read by case_name to name each instantiated test.
  std::string name;
  std::vector<std::string> lines;
  tui::Size size;
  // The full expected picture, built with rows() from one string per screen row.
  std::string expected;
};

// Parameterised fixture; each TextCase becomes one run of the centring test.
class TextScreen : public testing::TestWithParam<TextCase> {};

// Each line centred on its own row of the overlay area, from its top row,
// as the pause text is; lines past its last row and columns past its right
// edge are cut; every other cell is blank in the default colours.
TEST_P(TextScreen, CentresTheLinesInTheOverlayArea) {
  const TextCase& c = GetParam();
  std::vector<tui::TextLine> lines;
  for (const std::string& line : c.lines) {
    // Brace-initialises a TextLine with only its text, so every line here has the default style.
    lines.push_back({line});
  }
  const tui::Buffer buffer = draw_text(lines, c.size);
  EXPECT_EQ(symbols(buffer), c.expected);
  // In picture's colour maps '.' marks a cell in the default colour, as the styled-line test below
  // shows by contrast with 'G'. Every cell of both maps must stay default here.
  EXPECT_EQ(picture::foreground(buffer), picture::filled(c.size.width, c.size.height, '.'));
  EXPECT_EQ(picture::background(buffer), picture::filled(c.size.width, c.size.height, '.'));
}

// Worked placement at 40 columns: the cut line keeps 24 characters from column 8, so the overlay
// spans columns 8 to 31. "Your opponent left" (18 wide) then starts at 8 + (24-18)/2 = 11. At
// height 5 the overlay holds one row (row 2), and at height 4 it has none.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextScreen,
    testing::Values(TextCase{"TwoLines",
                             {"Waiting for an opponent...", "q quits"},
                             {50, 10},
                             rows({
                                 "                                                  ",
                                 "                                                  ",
                                 "                                                  ",
                                 "                                                  ",
                                 "            Waiting for an opponent...            ",
                                 "                      q quits                     ",
                                 "                                                  ",
                                 "                                                  ",
                                 "                                                  ",
                                 "                                                  ",
                             })},
                    TextCase{"OneLine",
                             {"Waiting for your opponent..."},
                             {50, 5},
                             rows({
                                 "                                                  ",
                                 "                                                  ",
                                 "           Waiting for your opponent...           ",
                                 "                                                  ",
                                 "                                                  ",
                             })},
                    // Wider than the overlay: from its left column, cut at its right edge.
                    TextCase{"LineWiderThanTheOverlay",
                             {"Your opponent left", "Esc finds a new opponent, q quits"},
                             {40, 10},
                             rows({
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "           Your opponent left           ",
                                 "        Esc finds a new opponent        ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                             })},
                    TextCase{"OneRowShowsTheFirstLine",
                             {"Game over", "2 - 5"},
                             {20, 5},
                             rows({
                                 "                    ",
                                 "                    ",
                                 "      Game over     ",
                                 "                    ",
                                 "                    ",
                             })},
                    TextCase{"NoRowsShowsNothing",
                             {"No games to watch yet", "q quits"},
                             {20, 4},
                             rows({
                                 "                    ",
                                 "                    ",
                                 "                    ",
                                 "                    ",
                             })}),
    case_name<TextCase>);

// A line's style colours its characters only.
TEST(TextScreen, ColoursOnlyTheCharactersOfAStyledLine) {
  // The first line is green, the second unstyled. At 20 by 10 they land on rows 4 and 5.
  const tui::Buffer buffer =
      draw_text({{"You win!", tui::Style::foreground(tui::Color::Green)}, {"5 - 3"}}, {20, 10});
  // Only the two overlay rows are checked for symbols. The blank rest of the screen is not the
  // point of this test.
  EXPECT_EQ(symbols(buffer, tui::Rect{0, 4, 20, 2}), rows({
                                                         "      You win!      ",
                                                         "        5 - 3       ",
                                                     }));
  // Only columns 6 to 13 of row 4, the eight characters of "You win!", are green. The padding
  // spaces on that row and the unstyled "5 - 3" stay in the default colour.
  EXPECT_EQ(picture::foreground(buffer), rows({
                                             "....................",
                                             "....................",
                                             "....................",
                                             "....................",
                                             "......GGGGGGGG......",
                                             "....................",
                                             "....................",
                                             "....................",
                                             "....................",
                                             "....................",
                                         }));
}

}  // namespace
