/*
 * These tests check the terminal's draw cycle against an in-memory backend that records every call
 * and keeps a screen of cells. They cover the order of backend calls in a frame, and which frames
 * erase the screen: the first one, one after a size change, a forced redraw, and the one after a
 * failure. They also check that writing only the changed cells still leaves exactly the last frame
 * on screen, and how close restores the cursor. Console hands the backend to a Terminal but keeps
 * a reference to it, so each test can read the calls and the screen after drawing. Failures are
 * injected into a single backend call with fail_next.
 */
#include "tui/terminal/terminal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "picture.hpp"
#include "tui/terminal/memory_backend.hpp"
#include "tui/widgets/block.hpp"
#include "tui/widgets/canvas.hpp"
#include "tui/widgets/clear.hpp"
#include "tui/widgets/paragraph.hpp"

namespace tui {
namespace {

using Call = MemoryBackend::Call;
using Calls = std::vector<Call>;
using Lines = std::vector<std::string>;

// This one error is injected into the backend, and the tests expect the very same error back.
const std::error_code BROKEN_PIPE = std::make_error_code(std::errc::broken_pipe);

// A terminal object over an in-memory console that the test keeps looking at.
struct Console {
  explicit Console(Size size) : Console(std::make_unique<MemoryBackend>(size)) {}
  // backend is declared before terminal, so the reference is bound while owned still holds the
  // backend, before the pointer is moved into Terminal::create.
  explicit Console(std::unique_ptr<MemoryBackend> owned)
      : backend(*owned), terminal(*Terminal::create(std::move(owned))) {}

  // Draws a frame with a border around the whole screen and `text` inside it.
  IoResult<> draw(const std::string& text = "hi") {
    // The frame draws a rule along the top and bottom rows, then the text in green from cell (1,
    // 1), clipped to the width less two.
    return terminal.draw([&text](Frame& frame) {
      const Rect area = frame.area();
      for (int x = area.left(); x < area.right(); ++x) {
        frame.buffer().at({x, area.top()}).symbol = U'─';
        frame.buffer().at({x, area.bottom() - 1}).symbol = U'─';
      }
      frame.buffer().set_string({1, 1}, text, Style::foreground(Color::Green), area.width - 2);
    });
  }

  // Forgets the calls so far.
  std::size_t mark() const { return backend.calls().size(); }
  Calls calls_since(std::size_t mark) const {
    // Copies the calls recorded after the mark. Any mark taken from mark() is within range.
    return {backend.calls().begin() + static_cast<std::ptrdiff_t>(mark), backend.calls().end()};
  }

  // This refers to the backend that terminal owns, so it is valid only while terminal lives.
  MemoryBackend& backend;
  Terminal terminal;
};

// The console may show anything before the first frame: a console without
// an alternate screen shows what the shell printed.
TEST(DrawCycle, FirstFrameErasesThenWritesTheFrameHidesTheCursorAndFlushesInThatOrder) {
  Console c({6, 3});
  // Cells are written straight to the backend, bypassing the terminal, to stand for what the shell
  // printed.
  c.backend.draw(std::vector<CellUpdate>{{{3, 1}, Cell{U'$'}}, {{5, 1}, Cell{U'$'}}});
  EXPECT_TRUE(c.backend.cursor_visible());
  const std::size_t mark = c.mark();
  ASSERT_TRUE(c.draw());
  EXPECT_EQ(c.calls_since(mark),
            (Calls{Call::Size, Call::Clear, Call::Draw, Call::HideCursor, Call::Flush}));
  // The "$" cells are gone only because the first frame erases, since the frame never writes those
  // cells itself.
  EXPECT_EQ(c.backend.screen().lines(), (Lines{"──────", " hi   ", "──────"}));
  EXPECT_EQ(c.backend.screen().at({1, 1}).fg, Color::Green);
  EXPECT_FALSE(c.backend.cursor_visible());
  ASSERT_TRUE(c.draw());
  EXPECT_EQ(c.backend.clears(), 1) << "only the first frame erases";
}

// Each frame starts by asking the size, so the new 8 by 4 size is found on the next draw and
// causes one erase.
TEST(DrawCycle, ANewSizeErasesOnceAndRewritesEverythingAtThatSize) {
  Console c({6, 3});
  ASSERT_TRUE(c.draw());
  c.backend.set_size({8, 4});
  const std::size_t mark = c.mark();
  ASSERT_TRUE(c.draw("ho"));
  EXPECT_EQ(c.calls_since(mark),
            (Calls{Call::Size, Call::Clear, Call::Draw, Call::HideCursor, Call::Flush}));
  EXPECT_EQ(c.backend.screen().lines(), (Lines{"────────", " ho     ", "        ", "────────"}));
  EXPECT_EQ(c.terminal.size(), (Size{8, 4}));
  ASSERT_TRUE(c.draw("ho"));
  EXPECT_EQ(c.backend.clears(), 2) << "the first frame's and the new size's";
}

TEST(DrawCycle, AForcedRedrawErasesAndRewritesWhatSomeoneElseDrewOver) {
  Console c({6, 3});
  ASSERT_TRUE(c.draw());
  // Another program drew over part of the screen (the game was suspended).
  c.backend.draw(std::vector<CellUpdate>{{{1, 1}, Cell{U'$'}}, {{2, 2}, Cell{U'$'}}});
  // The buffer is unchanged since the last frame, so without the forced erase the cells drawn over
  // would never be rewritten.
  c.terminal.force_full_redraw();
  ASSERT_TRUE(c.draw());
  EXPECT_EQ(c.backend.clears(), 2) << "the first frame's and the forced one's";
  EXPECT_EQ(c.backend.screen().lines(), (Lines{"──────", " hi   ", "──────"}));
}

// resized makes the failing frame erase, so the Clear step can be reached.
struct Failure {
  std::string name;
  Call failing;
  bool resized;  // the frame follows a size change, so it erases the screen
  Calls calls;   // everything the frame asks of the console, up to the failure
};

using case_printing::PrintTo;

class DrawCycleFailure : public ::testing::TestWithParam<Failure> {};

// For example, the "Erase" row resizes to 7 by 3 and fails at Clear after Size. The next frame
// still erases and gives the 7-wide " ho    ", while the other rows give the 6-wide " ho   ".
TEST_P(DrawCycleFailure, AbortsTheFrameReturnsTheErrorAndTheNextFrameStartsAfresh) {
  const Failure& failure = GetParam();
  Console c({6, 3});
  ASSERT_TRUE(c.draw());
  if (failure.resized) {
    c.backend.set_size({7, 3});
  }
  c.backend.fail_next(BROKEN_PIPE, failure.failing);
  const std::size_t mark = c.mark();
  const IoResult<> drawn = c.draw("ho");
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), BROKEN_PIPE);
  EXPECT_EQ(c.calls_since(mark), failure.calls);

  // Whatever part of the frame reached the screen, the next one repairs it all.
  const int clears = c.backend.clears();
  ASSERT_TRUE(c.draw("ho"));
  EXPECT_EQ(c.backend.clears(), clears + 1);
  EXPECT_EQ(c.backend.screen().lines()[1], failure.resized ? " ho    " : " ho   ");
}

// Each list ends at the failing call, so no later step runs. A frame without a resize asks no
// Clear, which is why the cell-write row goes straight from Size to Draw.
INSTANTIATE_TEST_SUITE_P(
    EachStep, DrawCycleFailure,
    ::testing::Values(
        Failure{"SizeQuery", Call::Size, false, {Call::Size}},
        Failure{"Erase", Call::Clear, true, {Call::Size, Call::Clear}},
        Failure{"CellWrite", Call::Draw, false, {Call::Size, Call::Draw}},
        Failure{"CursorHide", Call::HideCursor, false, {Call::Size, Call::Draw, Call::HideCursor}},
        Failure{
            "Flush", Call::Flush, false, {Call::Size, Call::Draw, Call::HideCursor, Call::Flush}}),
    case_name<Failure>);

// The draw cycle visits only the cells that the frame and the one before it
// wrote; what either frame's widgets drew must still reach the screen, and
// what only the frame before drew must leave it.
struct Repaint {
  std::string name;
  std::vector<std::function<void(Frame&)>> frames;
  // symbols holds the screen's characters, one row after another as picture::rows joins them.
  std::string symbols;      // the screen after the last frame
  std::string backgrounds;  // one letter a cell, as picture::background writes them
};

using Paint = std::function<void(Frame&)>;

// A frame that draws nothing, used as a blank first frame or a blank last one.
const Paint NOTHING = [](Frame&) {};

// A canvas over the whole 12 x 4 screen on which a world unit is a cell:
// column x, row 3 - y.
Canvas unit_canvas(Marker marker, std::function<void(Painter&)> paint) {
  return Canvas{
      .x_bounds = {0.0, 11.0}, .y_bounds = {0.0, 3.0}, .marker = marker, .paint = std::move(paint)};
}

Paint text_at(Rect area, std::string text) {
  return [area, text](Frame& frame) {
    // split_lines breaks the text at newlines into the paragraph's lines, drawn from the area's
    // top-left cell.
    frame.render_widget(Paragraph{.lines = split_lines(text)}, area);
  };
}

Paint paddle_at(double x) {
  return [x](Frame& frame) {
    frame.render_widget(unit_canvas(Marker::Block,
                                    [x](Painter& painter) {
                                      // The green line runs from y 1 to 2, which is rows 1 and 2,
                                      // as in the moving-paddle row's picture.
                                      painter.draw(Line{x, 1, x, 2, Color::Green});
                                    }),
                        frame.area());
  };
}

// The game's two layers: block-marker paddles, then a dotted net over the whole
// screen whose default background takes the paddles' background colour back.
Paint paddles_under_a_net(double left, double right) {
  // The dotted line at x 6 fills column 6 on every row. All backgrounds are expected to be "."
  // because the later, full-screen dot canvas resets the background of the paddle cells.
  return [=](Frame& frame) {
    frame.render_widget(unit_canvas(Marker::Block,
                                    [=](Painter& painter) {
                                      painter.draw(Line{left, 1, left, 2, Color::Green});
                                      painter.draw(Line{right, 1, right, 2, Color::Red});
                                    }),
                        frame.area());
    frame.render_widget(unit_canvas(Marker::Dot,
                                    [](Painter& painter) {
                                      painter.draw(Line{6, 0, 6, 3, Color::White});
                                    }),
                        frame.area());
  };
}

Paint blue_canvas_at(Rect area) {
  // The canvas has no paint, so it only sets the blue background over its area.
  return
      [area](Frame& frame) { frame.render_widget(Canvas{.background_color = Color::Blue}, area); };
}

class DrawCycleRepaint : public ::testing::TestWithParam<Repaint> {};

TEST_P(DrawCycleRepaint, TheScreenShowsTheLastFrameWhateverTheOnesBeforeDrew) {
  Console c({12, 4});
  for (const Paint& paint : GetParam().frames) {
    // Frames are drawn in order on the same terminal, and only the screen after the last one is
    // checked.
    ASSERT_TRUE(c.terminal.draw(paint));
  }
  EXPECT_EQ(picture::symbols(c.backend.screen()), GetParam().symbols);
  EXPECT_EQ(picture::background(c.backend.screen()), GetParam().backgrounds);
}

// One "." per cell, which marks a cell with no background colour.
const std::string NO_BACKGROUND = picture::filled(12, 4, '.');

// In the first row, a bordered, titled block is followed by text alone, and only "hi" is left:
// cells that only the earlier frame wrote are reset. In the Clear row, the rect {3, 0, 5, 2}
// blanks columns 3 to 7 of rows 0 and 1, leaving "abc", five spaces, then "ijkl".
INSTANTIATE_TEST_SUITE_P(
    Widgets, DrawCycleRepaint,
    ::testing::Values(Repaint{"ABlockDrawnOnlyBeforeIsGone",
                              {[](Frame& frame) {
                                 frame.render_widget(
                                     Block{.borders = Borders::ALL, .title = "Rallix"},
                                     frame.area());
                               },
                               text_at({1, 1, 4, 1}, "hi")},
                              picture::rows({
                                  "            ",
                                  " hi         ",
                                  "            ",
                                  "            ",
                              }),
                              NO_BACKGROUND},
                      Repaint{"TextThatMovesLeavesNoTrail",
                              {text_at({5, 1, 7, 1}, "left"), text_at({0, 3, 12, 1}, "down here")},
                              picture::rows({
                                  "            ",
                                  "            ",
                                  "            ",
                                  "down here   ",
                              }),
                              NO_BACKGROUND},
                      Repaint{"APaddleThatMovesLeavesNoTrail",
                              {paddle_at(1), paddle_at(10)},
                              picture::rows({
                                  "            ",
                                  "          █ ",
                                  "          █ ",
                                  "            ",
                              }),
                              picture::rows({
                                  "............",
                                  "..........G.",
                                  "..........G.",
                                  "............",
                              })},
                      Repaint{"TheNetsDefaultBackgroundTakesThePaddlesColourBack",
                              {paddles_under_a_net(1, 10), paddles_under_a_net(2, 9)},
                              picture::rows({
                                  "      •     ",
                                  "  █   •  █  ",
                                  "  █   •  █  ",
                                  "      •     ",
                              }),
                              NO_BACKGROUND},
                      Repaint{"AColouredBackgroundComesOnABlankScreen",
                              {NOTHING, blue_canvas_at({2, 1, 4, 2})},
                              picture::filled(12, 4, ' '),
                              picture::rows({
                                  "............",
                                  "..BBBB......",
                                  "..BBBB......",
                                  "............",
                              })},
                      Repaint{"AColouredBackgroundGoesWithItsCanvas",
                              {blue_canvas_at({2, 1, 4, 2}), NOTHING},
                              picture::filled(12, 4, ' '),
                              NO_BACKGROUND},
                      Repaint{"ClearWipesWhatWasDrawnBeneathIt",
                              {NOTHING,
                               [](Frame& frame) {
                                 // text_at returns a Paint, which is applied at once to this frame
                                 // before Clear is rendered over it.
                                 text_at(frame.area(), "abcdefghijkl\nmnopqrstuvwx\nyz")(frame);
                                 frame.render_widget(Clear{}, {3, 0, 5, 2});
                               }},
                              picture::rows({
                                  "abc     ijkl",
                                  "mno     uvwx",
                                  "yz          ",
                                  "            ",
                              }),
                              NO_BACKGROUND}),
    case_name<Repaint>);

TEST(DrawCycle, AFrameWhoseBuilderThrowsLeavesNothingBehindForTheNext) {
  Console c({6, 3});
  // The builder writes "junk" and then throws. The exception passes out of draw unchanged.
  EXPECT_THROW(c.terminal.draw([](Frame& frame) {
    frame.buffer().set_string({0, 0}, "junk", {}, 4);
    throw std::runtime_error("builder failed");
  }),
               std::runtime_error);
  ASSERT_TRUE(c.terminal.draw([](Frame&) {}));
  // The next, empty frame leaves the screen blank, so none of the aborted frame's cells reached
  // it.
  EXPECT_EQ(c.backend.screen().lines(), (Lines{"      ", "      ", "      "}));
}

TEST(TerminalClose, ShowsTheCursorOnlyIfAFrameHidItAndOnlyOnce) {
  Console untouched({6, 3});
  std::size_t mark = untouched.mark();
  // A terminal that never drew makes no backend call when it is closed.
  untouched.terminal.close();
  EXPECT_EQ(untouched.calls_since(mark), Calls{});

  Console c({6, 3});
  ASSERT_TRUE(c.draw());
  mark = c.mark();
  c.terminal.close();
  c.terminal.close();
  // After a frame hid the cursor, the first close shows it and flushes, and the second close asks
  // nothing more. Drawing after close fails.
  EXPECT_EQ(c.calls_since(mark), (Calls{Call::ShowCursor, Call::Flush}));
  EXPECT_TRUE(c.backend.cursor_visible());
  EXPECT_FALSE(c.draw());
}

TEST(TerminalClose, ReportsAFailureOnStandardErrorAndGoesOn) {
  Console c({6, 3});
  ASSERT_TRUE(c.draw());
  // The Flush that close asks for is made to fail.
  c.backend.fail_next(BROKEN_PIPE, Call::Flush);
  ::testing::internal::CaptureStderr();
  c.terminal.close();
  // close writes the error to standard error, prefixed with what it was doing, instead of
  // returning or throwing it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to show the cursor: Broken pipe (os error 32)\n");
}

}  // namespace
}  // namespace tui
