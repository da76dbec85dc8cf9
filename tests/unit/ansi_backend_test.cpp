/*
 * Tests of the ANSI back end. PipedTerminal joins a Terminal to a pipe for output and a
 * pseudo-terminal for its size, feeds every byte written into a VtScreen, and checks that the
 * model shows the drawn picture without errors. The draw-cycle tests cover the first frame's
 * single erase, minimal updates, resizes and when the cursor is shown again. Parameterised cases
 * cover write errors, the exact bytes chosen for moves and colours, and 400 random frames under
 * both line-feed behaviours. One test pushes a big frame through a small non-blocking pipe.
 */
#include "tui/terminal/ansi_backend.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "case_name.hpp"
#include "support/descriptors.hpp"
#include "support/vt_screen.hpp"
#include "tui/terminal/terminal.hpp"

namespace tui {
namespace {

using testing_support::Pipe;
using testing_support::Pty;
using testing_support::VtScreen;

// The bytes the tests expect at the end of a terminal draw: a colour reset, then the cursor
// hidden. An identical second frame writes only these.
constexpr std::string_view TRAILER = "\x1b[m\x1b[?25l";

Buffer picture(const std::vector<std::string_view>& lines) {
  Buffer buffer = Buffer::with_lines(lines);
  for (int y = 0; y < buffer.area().height; ++y) {
    for (int x = 0; x < buffer.area().width; ++x) {
      Cell& cell = buffer.at({x, y});
      // Colours follow symbol and column: on SMALL, 12 wide, a block at x 1 is green and one at x
      // 10 is red, dots are white, and all else is Reset.
      cell.fg = cell.symbol == U'•'                                  ? Color::White
                : cell.symbol == U'█' && x < buffer.area().width / 2 ? Color::Green
                : cell.symbol == U'█'                                ? Color::Red
                                                                     : Color::Reset;
    }
  }
  return buffer;
}

// SMALL is 12 x 4 and LARGER 14 x 5; the resize test draws one before and the other after.
const Buffer SMALL = picture({
    "┌Rallix 1-2┐",
    "│█   •    █│",
    "│█   •     │",
    "└──────────┘",
});

const Buffer LARGER = picture({
    "┌Rallix 1-2──┐",
    "│     •      │",
    "│█    •     █│",
    "│█    •     █│",
    "└────────────┘",
});

int count(std::string_view text, std::string_view part) {
  int n = 0;
  // Searching again from one past each hit counts overlapping occurrences too.
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// A terminal object that writes into a pipe and takes its size from a
// pseudo-terminal, with a model console fed everything it writes.
struct PipedTerminal {
  // Members are built in declaration order (pipe, pty, terminal, console), so pipe.write and
  // pty.slave exist when the back end is given them.
  explicit PipedTerminal(Size size, LineFeeds line_feeds = LineFeeds::KeepColumn)
      : pty(size),
        terminal(
            *Terminal::create(std::make_unique<AnsiBackend>(pipe.write, pty.slave, line_feeds))),
        console(size) {
    // The model must get the same line-feed behaviour as the back end, or a \n the back end relies
    // on would land in another column.
    if (line_feeds == LineFeeds::ReturnCarriage) {
      console.return_carriage_on_line_feed();
    }
  }

  std::string draw(const Buffer& shown) {
    const IoResult<> drawn = terminal.draw([&shown](Frame& frame) {
      // Only the overlap of frame and picture is copied, so a picture of another size is never
      // indexed out of range.
      const Rect area = frame.area().intersection(shown.area());
      for (int y = area.top(); y < area.bottom(); ++y) {
        for (int x = area.left(); x < area.right(); ++x) {
          frame.buffer().at({x, y}) = shown.at({x, y});
        }
      }
    });
    EXPECT_TRUE(drawn) << drawn.error().message();
    std::string bytes = pipe.take();
    console.feed(bytes);
    // An empty error list means the bytes used no unknown sequence, scroll or wrap off the last
    // row.
    EXPECT_EQ(console.errors(), std::vector<std::string>{});
    return bytes;
  }

  Pipe pipe;
  Pty pty;
  Terminal terminal;
  VtScreen console;
};

// A console without an alternate screen (or with it switched off) still
// shows the shell's text when the game starts.
TEST(AnsiDrawCycle, FirstFrameErasesTheOldTextOnceAndAnIdenticalOneWritesOnlyTheTrailer) {
  PipedTerminal t({12, 4});
  // The shell text repeats over all 48 cells; the first frame must replace it with a single erase.
  t.console.fill("$ make run ");
  const std::string first = t.draw(SMALL);
  EXPECT_EQ(t.console.mismatch(SMALL), "");
  EXPECT_EQ(t.console.erases(), 1);
  EXPECT_FALSE(t.console.cursor_visible());
  EXPECT_TRUE(first.ends_with(TRAILER));

  EXPECT_EQ(t.draw(SMALL), TRAILER);
}

TEST(AnsiDrawCycle, ChangingOneCellWritesOneMoveAndThatCell) {
  PipedTerminal t({12, 4});
  t.draw(SMALL);
  Buffer changed = SMALL;
  // Cell (6, 2) is row 3, column 7 in the one-based CUP sequence, and yellow is SGR 33.
  changed.at({6, 2}) = Cell{U'█', Color::Yellow};
  // The last cell written was the bottom-right corner, after which the cursor could be anywhere.
  EXPECT_EQ(t.draw(changed), "\x1b[3;7H\x1b[33m█" + std::string(TRAILER));
  EXPECT_EQ(t.console.mismatch(changed), "");
}

TEST(AnsiDrawCycle, SizeChangeErasesOnceAndRewritesTheWholePicture) {
  PipedTerminal t({12, 4});
  t.draw(SMALL);
  // The back end reads its size from the pseudo-terminal, so both it and the model are resized.
  t.pty.resize({14, 5});
  t.console.resize({14, 5});
  // The model console filled itself with junk on the resize, as a reflow would.
  const std::string bytes = t.draw(LARGER);
  EXPECT_EQ(count(bytes, "\x1b[2J"), 1);
  EXPECT_EQ(t.console.mismatch(LARGER), "");
  EXPECT_EQ(t.draw(LARGER), TRAILER);
}

TEST(AnsiDrawCycle, ClosingShowsTheCursorOnlyAfterAFrameHidIt) {
  {
    PipedTerminal t({12, 4});
    t.terminal.close();
    // With no frame drawn, the cursor was never hidden, so closing writes nothing.
    EXPECT_EQ(t.pipe.take(), "");
  }
  PipedTerminal t({12, 4});
  t.draw(SMALL);
  t.terminal.close();
  EXPECT_EQ(t.pipe.take(), "\x1b[?25h");
  // A second close must not show the cursor again.
  t.terminal.close();
  EXPECT_EQ(t.pipe.take(), "");
}

TEST(AnsiDrawCycle, ReleasingTheTerminalObjectShowsTheCursorOnce) {
  Pipe pipe;
  const Pty pty({12, 4});
  {
    Terminal terminal = *Terminal::create(std::make_unique<AnsiBackend>(pipe.write, pty.slave));
    ASSERT_TRUE(terminal.draw([](Frame&) {}));
    // The moved-from object and the moved-to one both go out of scope here, yet the expected bytes
    // show the cursor only once.
    const Terminal moved = std::move(terminal);
  }
  // Even an empty draw writes the first frame's reset and erase, then the trailer; the final
  // \x1b[?25h comes from releasing the object.
  EXPECT_EQ(pipe.take(), "\x1b[m\x1b[2J" + std::string(TRAILER) + "\x1b[?25h");
}

struct WriteFailure {
  std::string name;
  int expected;
  std::string line;  // what closing the terminal object prints then
};

using case_printing::PrintTo;

class AnsiWriteFailure : public ::testing::TestWithParam<WriteFailure> {};

TEST_P(AnsiWriteFailure, ComesBackFromTheDrawWithTheSystemsCodeAndMessage) {
  // With SIGPIPE ignored, a write to a pipe with no reader fails with EPIPE instead of ending the
  // test process.
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  Pty pty({12, 4});
  const Pty sizer({12, 4});
  // EPIPE cases write to the pipe after closing its read end; the other case writes to the pty
  // slave after closing its master, which gives EIO. The size comes from a separate pty, so only
  // the writes fail.
  const bool through_pipe = GetParam().expected == EPIPE;
  const int output = through_pipe ? pipe.write : pty.slave;
  testing_support::close_fd(through_pipe ? pipe.read : pty.master);

  Terminal terminal = *Terminal::create(std::make_unique<AnsiBackend>(output, sizer.slave));
  const IoResult<> drawn = terminal.draw([](Frame& frame) {
    frame.buffer().set_string({0, 0}, "x", {}, 1);
  });
  ASSERT_FALSE(drawn);
  // The error carries the errno in the system category, and its message is strerror's text.
  EXPECT_EQ(drawn.error(), std::error_code(GetParam().expected, std::system_category()));
  EXPECT_EQ(drawn.error().message(), std::strerror(GetParam().expected));

  ::testing::internal::CaptureStderr();
  terminal.close();
  // close tries to show the cursor, that write fails too, and the failure is reported on stderr as
  // the case's line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Output, AnsiWriteFailure,
                         ::testing::Values(WriteFailure{"PipeWhoseReaderIsGone", EPIPE,
                                                        "Failed to show the cursor: Broken pipe "
                                                        "(os error 32)\n"},
                                           WriteFailure{"TerminalWhoseOtherSideIsGone", EIO,
                                                        "Failed to show the cursor: Input/output "
                                                        "error (os error 5)\n"}),
                         case_name<WriteFailure>);

// The output shares a non-blocking open file description with the input, and
// the console reads more slowly than the program writes.
TEST(AnsiBackend, BigFrameIsSynchronizedAndWaitsOutAFullNonBlockingOutput) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
  std::string received;
  // The reader stops at end of file, which comes only after the write end is closed below.
  std::thread reader([&] { received = testing_support::read_all(ends[0]); });

  const Size size{200, 60};
  Pty pty(size);
  Buffer big(Rect{0, 0, size.width, size.height});
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Symbols alternate cell by cell and every third column is red, so neighbouring cells differ
      // and little can be skipped.
      big.at({x, y}) =
          Cell{(x + y) % 2 == 0 ? U'█' : U'x', (x % 3 == 0) ? Color::Red : Color::Reset};
    }
  }
  {
    Terminal terminal = *Terminal::create(std::make_unique<AnsiBackend>(ends[1], pty.slave));
    const auto paint = [&big](Frame& frame) { frame.buffer() = big; };
    ASSERT_TRUE(terminal.draw(paint));
    ASSERT_TRUE(terminal.draw(paint));
    terminal.close();
  }
  ::close(ends[1]);
  // Joined only after the write end is closed, since the reader is still waiting for end of file
  // until then.
  reader.join();
  ::close(ends[0]);

  const std::string begin = "\x1b[?2026h";
  const std::string end = "\x1b[?2026l";
  // The second, identical frame writes just the trailer and close shows the cursor, so the only
  // synchronized-update brackets are those of the first frame.
  const std::string small_frames = std::string(TRAILER) + "\x1b[?25h";
  ASSERT_TRUE(received.starts_with(begin));
  ASSERT_TRUE(received.ends_with(end + small_frames));
  VtScreen console(size);
  console.feed(received);
  EXPECT_EQ(console.errors(), std::vector<std::string>{});
  // The model starts with its own odd cursor and colours; the bytes alone must bring it to the big
  // picture.
  EXPECT_EQ(console.mismatch(big), "");
}

struct LineFeedCase {
  std::string name;
  LineFeeds line_feeds;  // what the console's line feed does, and the back end is told
};

class AnsiRandomFrames : public ::testing::TestWithParam<LineFeedCase> {};

// Random pictures, changed a little or a lot from frame to frame and now and
// then resized, must always leave the console showing the last one, however
// the writer chose to get from cell to cell, whether or not a line feed
// returns the carriage there.
TEST_P(AnsiRandomFrames, AlwaysLeaveTheConsoleShowingTheLastPicture) {
  // A fixed seed makes every run draw the same 400 frames, so a failing frame number repeats.
  std::mt19937 random(20260101);
  // Uniform over 0 to n - 1.
  const auto pick = [&random](int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random);
  };
  // Blanks are three of the seven symbols and Reset two of the five colours, so gaps a writer
  // could write over or skip come up often.
  constexpr char32_t SYMBOLS[] = {U' ', U' ', U' ', U'a', U'█', U'•', U'─'};
  constexpr Color COLOURS[] = {Color::Reset, Color::Reset, Color::Red, Color::White, Color::Blue};

  Size size{17, 6};
  PipedTerminal t(size, GetParam().line_feeds);
  Buffer shown(Rect{0, 0, size.width, size.height});
  for (int frame = 0; frame < 400; ++frame) {
    // About one frame in 40 picks a new size of 5 to 24 columns and 2 to 9 rows, and resizes the
    // pty, the model and the expected picture together.
    if (pick(40) == 0) {
      size = {5 + pick(20), 2 + pick(8)};
      t.pty.resize(size);
      t.console.resize(size);
      shown.resize(Rect{0, 0, size.width, size.height});
    }
    // One frame in four sets width x height random cells, so most of the picture changes; the
    // others change 0 to 5 cells.
    const int changes = pick(4) == 0 ? size.width * size.height : pick(6);
    for (int i = 0; i < changes; ++i) {
      shown.at({pick(size.width), pick(size.height)}) =
          Cell{SYMBOLS[pick(7)], COLOURS[pick(5)], pick(4) == 0 ? COLOURS[pick(5)] : Color::Reset};
    }
    t.draw(shown);
    ASSERT_EQ(t.console.mismatch(shown), "") << "frame " << frame;
  }
}

// How the writer gets from one cell to the next. Each case draws `before`
// on a screen it knows (after an erase) or not, and then `after`; the bytes
// of the second draw are compared, less the colour reset at their end.
struct Move {
  std::string name;
  // Whether clear ran first, so the back end knows the cells are blank rather than unknown.
  bool erased;
  std::vector<CellUpdate> before;
  std::vector<CellUpdate> after;
  std::string expected;
};

class AnsiMoves : public ::testing::TestWithParam<Move> {};

// Defaults to the symbol 'b' on default colours, the form most of the after lists use.
CellUpdate at(int x, int y, char32_t symbol = U'b', Color fg = Color::Reset,
              Color bg = Color::Reset) {
  return {{x, y}, Cell{symbol, fg, bg}};
}

TEST_P(AnsiMoves, TakeTheShortestWayTheConsoleIsSureToFollow) {
  const Move& move = GetParam();
  Pipe pipe;
  Pty pty({80, 24});
  // Drives the back end without a Terminal, so no erase or trailer is added; size and then resize
  // tell it the screen is 80 x 24.
  AnsiBackend backend(pipe.write, pty.slave);
  const IoResult<Size> size = backend.size();
  ASSERT_TRUE(size);
  backend.resize(*size);
  if (move.erased) {
    ASSERT_TRUE(backend.clear());
  }
  if (!move.before.empty()) {
    ASSERT_TRUE(backend.draw(move.before));
    ASSERT_TRUE(backend.flush());
    // The bytes of `before` are thrown away, so only the way to the `after` cells is compared.
    pipe.take();
  }

  ASSERT_TRUE(backend.draw(move.after));
  ASSERT_TRUE(backend.flush());
  const std::string bytes = pipe.take();
  ASSERT_TRUE(bytes.ends_with("\x1b[m"));
  // Each flush ends with the three bytes \x1b[m, which are cut off before comparing.
  EXPECT_EQ(bytes.substr(0, bytes.size() - 3), move.expected);
}

// Cells are 0-based and sequences 1-based. After 'a' at x 5 the cursor stands at x 6, so x 8 is
// reached by writing two known blanks or by \x1b[9G. From x 51, going back to 48 takes three
// backspaces and going to 45 takes \x1b[6D. After the last column, x 79, only an absolute move
// such as \x1b[5H is used.
INSTANTIATE_TEST_SUITE_P(
    CursorAndColours, AnsiMoves,
    ::testing::Values(
        Move{"TheNextCellNeedsNoMove", true, {at(5, 3, 'a')}, {at(6, 3)}, "b"},
        Move{"AShortGapOfKnownBlanksIsWrittenOver", true, {at(5, 3, 'a')}, {at(8, 3)}, "  b"},
        Move{"AGapOfUnknownCellsIsMovedOver", false, {at(5, 3, 'a')}, {at(8, 3)}, "\x1b[9Gb"},
        Move{"AGapHoldingAnotherColourIsMovedOver",
             true,
             {at(7, 3, 'x', Color::Red), at(5, 3, 'a')},
             {at(8, 3)},
             "\x1b[9Gb"},
        Move{"AGapOfLikeColouredTextIsWrittenOver",
             true,
             {at(7, 3, 'x', Color::Red)},
             {at(5, 3, 'a', Color::Red), at(8, 3, 'b', Color::Red)},
             "\b\b\b\x1b[31ma xb"},
        Move{"ALongGapOnTheRowMovesForward", true, {at(50, 3, 'a')}, {at(60, 3)}, "\x1b[9Cb"},
        Move{"AFewCellsBackAreBackspaces", true, {at(50, 3, 'a')}, {at(48, 3)}, "\b\b\bb"},
        Move{"MoreCellsBackAreOneCount", true, {at(50, 3, 'a')}, {at(45, 3)}, "\x1b[6Db"},
        Move{"TheRowsStartIsACarriageReturn", true, {at(50, 3, 'a')}, {at(0, 3)}, "\rb"},
        Move{"NearTheRowsStartIsAReturnAndBlanks", true, {at(50, 3, 'a')}, {at(2, 3)}, "\r  b"},
        Move{"TheNextRowsStartIsALineFeedAndAReturn", true, {at(50, 3, 'a')}, {at(0, 4)}, "\n\rb"},
        Move{"StraightDownIsLineFeeds", true, {at(10, 3, 'a')}, {at(11, 5)}, "\n\nb"},
        Move{"FarDownIsOneCount", true, {at(10, 3, 'a')}, {at(11, 20)}, "\x1b[17Bb"},
        Move{"StraightUpIsOneCount", true, {at(10, 5, 'a')}, {at(11, 3)}, "\x1b[2Ab"},
        Move{"FarAwayIsAbsolute", true, {at(70, 20, 'a')}, {at(3, 2)}, "\x1b[3;4Hb"},
        Move{"AfterTheLastColumnOnlyAbsoluteMovesAreSafe",
             true,
             {at(79, 3, 'a')},
             {at(0, 4)},
             "\x1b[5Hb"},
        Move{
            "TheHomeCellHasTheShortestAbsoluteForm", true, {at(79, 3, 'a')}, {at(0, 0)}, "\x1b[Hb"},
        Move{"FromAnUnknownCursorTheMoveIsAbsolute", false, {}, {at(6, 1)}, "\x1b[2;7H\x1b[mb"},
        Move{"ForegroundAndBackgroundChangeInOneSequence",
             true,
             {at(5, 3, 'a')},
             {at(6, 3, 'b', Color::Red, Color::Blue)},
             "\x1b[31;44mb"},
        Move{"ABlankOnTheDefaultBackgroundKeepsTheColours",
             true,
             {at(5, 3, 'a')},
             {at(6, 3, 'b', Color::Green), at(7, 3, ' ')},
             "\x1b[32mb "},
        Move{"BackToTheDefaultsIsAReset",
             true,
             {at(5, 3, 'a')},
             {at(6, 3, 'b', Color::Green, Color::Red), at(7, 3, 'c')},
             "\x1b[32;41mb\x1b[mc"},
        Move{"OnlyTheColourThatChangesIsSent",
             true,
             {at(5, 3, 'a')},
             {at(6, 3, 'b', Color::White, Color::Blue), at(7, 3, 'c', Color::Yellow, Color::Blue)},
             "\x1b[97;44mb\x1b[33mc"}),
    case_name<Move>);

// Each case sets the same line-feed behaviour on the back end and on the model console.
INSTANTIATE_TEST_SUITE_P(
    Consoles, AnsiRandomFrames,
    ::testing::Values(LineFeedCase{"LineFeedKeepsTheColumn", LineFeeds::KeepColumn},
                      LineFeedCase{"LineFeedReturnsTheCarriage", LineFeeds::ReturnCarriage}),
    case_name<LineFeedCase>);

}  // namespace
}  // namespace tui
