#include "tui/screen/buffer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "tui/screen/utf8.hpp"

namespace tui {

// "(x,y) 'a' fg/bg" in failure messages, where GoogleTest would show bytes.
void PrintTo(const CellUpdate& update, std::ostream* out) {
  std::string symbol;
  append_utf8(symbol, update.cell.symbol);
  *out << "(" << update.position.x << "," << update.position.y << ") '" << symbol << "' "
       << static_cast<int>(update.cell.fg) << "/" << static_cast<int>(update.cell.bg);
}

namespace {

using Lines = std::vector<std::string>;

TEST(Buffer, SetStringCutsAtWidthAndEdgeAndStylesOnlyItsCells) {
  Buffer buffer(Rect{0, 0, 6, 2});
  EXPECT_EQ(buffer.set_string({1, 0}, "ab•cdef", Style::foreground(Color::Green), 4), 5);
  EXPECT_EQ(buffer.set_string({4, 1}, "xyz", {}, 10), 6);
  EXPECT_EQ(buffer.lines(), (Lines{" ab•c ", "    xy"}));
  EXPECT_EQ(buffer.at({3, 0}).fg, Color::Green);
  EXPECT_EQ(buffer.at({5, 0}).fg, Color::Reset);
}

TEST(Buffer, DiffListsChangedCellsInRowOrderAndEverythingAfterAResize) {
  Buffer previous(Rect{0, 0, 3, 2});
  Buffer next = previous;
  next.at({2, 0}).symbol = U'x';
  next.at({0, 1}).bg = Color::Red;
  std::vector<CellUpdate> updates;
  next.diff(previous, updates);
  EXPECT_EQ(updates, (std::vector<CellUpdate>{{{2, 0}, Cell{U'x'}},
                                              {{0, 1}, Cell{U' ', Color::Reset, Color::Red}}}));

  next.diff(next, updates);
  EXPECT_TRUE(updates.empty());

  const Buffer larger(Rect{0, 0, 4, 2});
  larger.diff(previous, updates);
  EXPECT_EQ(updates.size(), 8u);
}

TEST(Buffer, DiffSkipsUnchangedRowsOfAnAreaAwayFromTheOrigin) {
  const Buffer previous(Rect{2, 1, 4, 3});
  Buffer next = previous;
  next.at({5, 1}).symbol = U'a';
  next.at({2, 3}).fg = Color::Green;
  std::vector<CellUpdate> updates;
  next.diff(previous, updates);
  EXPECT_EQ(updates,
            (std::vector<CellUpdate>{{{5, 1}, Cell{U'a'}}, {{2, 3}, Cell{U' ', Color::Green}}}));
}

// A buffer notes which cells it handed out for writing, so that reset() and
// diff() need not visit the others. A way of writing that the notes miss
// shows as a painted cell that diff() leaves out, or that reset() leaves
// behind. The area lies away from the origin, and its rows are wider than
// one word of notes, so that cells at every kind of edge are tried.
const Rect WIDE{3, 2, 270, 3};

// Cells along the rows: both edges, and either side of where a word of
// notes ends (at 256 columns of segments of 4 or 8).
const std::vector<Position> SPOTS{{3, 2}, {6, 2}, {7, 3}, {258, 4}, {259, 2}, {272, 3}};

struct Painting {
  std::string name;
  std::function<void(Buffer&)> paint;
};

using case_printing::PrintTo;

// Every cell that is not blank, in row-major order.
std::vector<CellUpdate> painted_cells(const Buffer& buffer) {
  std::vector<CellUpdate> cells;
  const Rect area = buffer.area();
  for (int y = area.top(); y < area.bottom(); ++y) {
    for (int x = area.left(); x < area.right(); ++x) {
      if (buffer.at({x, y}) != BLANK_CELL) {
        cells.push_back({{x, y}, buffer.at({x, y})});
      }
    }
  }
  return cells;
}

class BufferNotes : public testing::TestWithParam<Painting> {};

TEST_P(BufferNotes, DiffFindsEveryPaintedCellBothWaysAndResetLeavesNone) {
  const Buffer blank(WIDE);
  Buffer painted(WIDE);
  GetParam().paint(painted);
  const std::vector<CellUpdate> cells = painted_cells(painted);
  ASSERT_FALSE(cells.empty()) << "the painting paints nothing to look for";

  std::vector<CellUpdate> updates;
  painted.diff(blank, updates);
  EXPECT_EQ(updates, cells) << "painted on a blank screen";

  // The frame after: nothing painted, so every cell painted before goes back to blank.
  blank.diff(painted, updates);
  std::vector<CellUpdate> blanked = cells;
  for (CellUpdate& cell : blanked) {
    cell.cell = BLANK_CELL;
  }
  EXPECT_EQ(updates, blanked) << "blanked on the next frame";

  painted.reset();
  EXPECT_EQ(painted_cells(painted), std::vector<CellUpdate>{}) << "left by reset()";
  GetParam().paint(painted);
  painted.diff(blank, updates);
  EXPECT_EQ(updates, cells) << "painted again after reset()";
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOfWriting, BufferNotes,
    testing::Values(
        Painting{"At",
                 [](Buffer& b) {
                   for (Position p : SPOTS) {
                     b.at(p).symbol = U'a';
                   }
                 }},
        Painting{"CellAndNothingOutside",
                 [](Buffer& b) {
                   for (Position p : SPOTS) {
                     b.cell(p)->fg = Color::Red;
                     b.cell(p)->symbol = U'c';
                   }
                   EXPECT_EQ(b.cell({2, 2}), nullptr);
                   EXPECT_EQ(b.cell({273, 4}), nullptr);
                 }},
        Painting{"SetStringAcrossTheEndOfAWord",
                 [](Buffer& b) {
                   b.set_string({250, 3}, "across the word", Style::foreground(Color::Green), 30);
                   b.set_string({268, 4}, "cut at the edge", {}, 30);
                 }},
        // A colour background changes blank cells too, so every cell of the area counts as written.
        Painting{"SetStyleWithAColour",
                 [](Buffer& b) {
                   b.set_style({5, 2, 255, 2}, Style::background(Color::Blue));
                 }},
        Painting{"SetStyleWithTheDefaultsOverPaintedCells",
                 [](Buffer& b) {
                   for (Position p : SPOTS) {
                     b.at(p) = Cell{U'█', Color::Green, Color::Green};
                   }
                   b.set_style(b.area(), Style::background(Color::Reset));
                 }},
        Painting{"BlankOverPaintedCells",
                 [](Buffer& b) {
                   b.set_style(b.area(), Style::background(Color::Red));
                   b.blank({4, 2, 260, 3});
                 }},
        Painting{"CopiedFromAPaintedBuffer",
                 [](Buffer& b) {
                   Buffer other(WIDE);
                   for (Position p : SPOTS) {
                     other.at(p).symbol = U'o';
                   }
                   b = other;
                 }}),
    case_name<Painting>);

TEST(Buffer, EqualityLooksAtCellsNotAtWhatWasWritten) {
  Buffer read(Rect{0, 0, 9, 2});
  EXPECT_EQ(read.at({8, 1}).symbol, U' ');  // the mutable accessor notes the cell
  EXPECT_EQ(read, Buffer(Rect{0, 0, 9, 2}));
  Buffer written = read;
  written.at({8, 1}).symbol = U'x';
  EXPECT_NE(written, read);
}

TEST(Utf8, DecodesValidTextAndReplacesEachBadByte) {
  std::string_view text = "a\xE2\x80\xA2\xFF\xC0\xAF\xE2\x80";
  std::u32string decoded;
  while (!text.empty()) {
    decoded.push_back(pop_code_point(text));
  }
  EXPECT_EQ(decoded, U"a•\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
  std::string round_trip;
  for (char32_t c : std::u32string_view(U"█•┌x\U0001F600")) {
    append_utf8(round_trip, c);
  }
  EXPECT_EQ(round_trip, "█•┌x\U0001F600");
}

}  // namespace
}  // namespace tui
