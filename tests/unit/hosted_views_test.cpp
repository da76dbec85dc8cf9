// What a versus or watch session shows for each view the match server
// sends, drawn by the game's ui, and what each key press there does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.hpp"
#include "event_builders.hpp"
#include "game_snapshot.hpp"
#include "picture.hpp"
#include "ui.hpp"
#include "view_pictures.hpp"
#include "view_screen.hpp"

namespace {

using case_printing::PrintTo;
using picture::rows;
using picture::symbols;
using protocol::MatchView;
using protocol::Phase;
using protocol::Screen;
using protocol::Snapshot;
using protocol::WatchView;

// Own paddle 7.5, the other's 2.0, the ball at (20, 5), 2 - 1.
constexpr Snapshot SAMPLE{30, 8, 80, 20, 2, 1, Phase::Playing};

// Copies SAMPLE and changes only the phase and score, so screens that ignore the paddles and ball
// still get a full snapshot.
Snapshot with(Phase phase, std::uint8_t left, std::uint8_t right) {
  Snapshot snapshot = SAMPLE;
  snapshot.phase = phase;
  snapshot.left_score = left;
  snapshot.right_score = right;
  return snapshot;
}

// Runs any draw callable on a Frame over a fresh buffer of the given size, anchored at the
// top-left corner. It returns the buffer so that its cells can be compared.
template <class Draw>
tui::Buffer drawn(tui::Size size, Draw draw) {
  tui::Buffer buffer(tui::Rect{0, 0, size.width, size.height});
  tui::Frame frame(buffer);
  draw(frame);
  return buffer;
}

// The game's own picture of a snapshot, drawn through game_state_of and draw_screen. The hosted
// views are checked against it cell by cell.
tui::Buffer game_picture(const Snapshot& snapshot, tui::Size size) {
  return drawn(size,
               [&](tui::Frame& frame) { draw_screen(protocol::game_state_of(snapshot), frame); });
}

// --- Match views -------------------------------------------------------------

// The snapshot is the match from this player's side: their paddle is the
// green one on the left and their score comes first.
TEST(MatchViewPicture, PlayingIsTheGamesPictureWithTheWatchersInTheTitle) {
  // At 40 by 17 the whole screen is the bordered field. The title carries the score in the
  // snapshot's order and, because the view counts three watchers, "3 watching".
  const tui::Buffer buffer = drawn({40, 17}, [](tui::Frame& frame) {
    hosted::draw_match_view(MatchView{Screen::Playing, SAMPLE, 3}, frame);
  });
  // Apart from the title, these rows are the same as the watcher's playing screen further down.
  EXPECT_EQ(symbols(buffer), rows({
                                 "┌Rallix | 2 - 1 | 3 watching───────────┐",
                                 "│                   •                  │",
                                 "│                   •                  │",
                                 "│                   •                  │",
                                 "│██                 •                  │",
                                 "│██                 •                  │",
                                 "│██                 •                  │",
                                 "│██                 •                  │",
                                 "│██                 •                  │",
                                 "│                   •                ██│",
                                 "│               █   •                ██│",
                                 "│                   •                ██│",
                                 "│                   •                ██│",
                                 "│                   •                ██│",
                                 "│                   •                  │",
                                 "│                   •                  │",
                                 "└──────────────────────────────────────┘",
                             }));
  // In the colour map the own paddle is G on the left and the other's R on the right. The ball is
  // Y and the middle line W. The border and empty cells keep the default '.'.
  EXPECT_EQ(picture::foreground(buffer), rows({
                                             "........................................",
                                             "....................W...................",
                                             "....................W...................",
                                             "....................W...................",
                                             ".GG.................W...................",
                                             ".GG.................W...................",
                                             ".GG.................W...................",
                                             ".GG.................W...................",
                                             ".GG.................W...................",
                                             "....................W................RR.",
                                             "................Y...W................RR.",
                                             "....................W................RR.",
                                             "....................W................RR.",
                                             "....................W................RR.",
                                             "....................W...................",
                                             "....................W...................",
                                             "........................................",
                                         }));
}

// One screen of the match view: the view the server sends, the size to draw it at, and the whole
// expected text joined by rows.
struct MatchCase {
  std::string name;
  // The watcher count does not show off the playing screen. The Paused, OpponentLeft and Lost rows
  // below all give counts above zero and print none of them.
  MatchView view;
  tui::Size size;
  std::string expected;
};

class MatchViewText : public testing::TestWithParam<MatchCase> {};

// The screens without a match say so on an otherwise blank screen, as the
// pause text stands; the pause and end texts are the game's own.
TEST_P(MatchViewText, ShowsTheScreensText) {
  const MatchCase& c = GetParam();
  // Drawn at the case's own size, so the centring of each text is checked against that width and
  // height.
  const tui::Buffer buffer =
      drawn(c.size, [&](tui::Frame& frame) { hosted::draw_match_view(c.view, frame); });
  EXPECT_EQ(symbols(buffer), c.expected);
}

// These texts are centred with any odd spare column on the left. "You lose!" fills 9 of 20 columns
// and leaves 11, drawn as 6 spaces before it and 5 after. A two-line block in 10 rows takes rows 4
// and 5, and one line in 5 rows takes row 2. The rematch wait shows no score, though its snapshot
// ended 5 - 3.
INSTANTIATE_TEST_SUITE_P(
    Screens, MatchViewText,
    testing::Values(MatchCase{"WaitingForAnOpponent",
                              {Screen::WaitingForOpponent, {}, 0},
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
                    MatchCase{"WaitingForARematch",
                              {Screen::WaitingForRematch, with(Phase::Won, 5, 3), 0},
                              {50, 5},
                              rows({
                                  "                                                  ",
                                  "                                                  ",
                                  "           Waiting for your opponent...           ",
                                  "                                                  ",
                                  "                                                  ",
                              })},
                    MatchCase{"OpponentLeft",
                              {Screen::OpponentLeft, SAMPLE, 2},
                              {60, 10},
                              rows({
                                  "                                                            ",
                                  "                                                            ",
                                  "                                                            ",
                                  "                                                            ",
                                  "                     Your opponent left                     ",
                                  "              Esc finds a new opponent, q quits             ",
                                  "                                                            ",
                                  "                                                            ",
                                  "                                                            ",
                                  "                                                            ",
                              })},
                    MatchCase{"PausedShowsTheScoreFromThisSide",
                              {Screen::Paused, with(Phase::Paused, 1, 4), 3},
                              {20, 10},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "       Paused       ",
                                  "    Score: 1 - 4    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                              })},
                    MatchCase{"Won",
                              {Screen::Won, with(Phase::Won, 5, 2), 0},
                              {20, 5},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "      You win!      ",
                                  "                    ",
                                  "                    ",
                              })},
                    MatchCase{"Lost",
                              {Screen::Lost, with(Phase::Lost, 2, 5), 1},
                              {20, 5},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "      You lose!     ",
                                  "                    ",
                                  "                    ",
                              })}),
    case_name<MatchCase>);

// Nobody watching: the title is the game's own, and so is every cell.
TEST(MatchViewPicture, UnwatchedIsTheGamesOwnPicture) {
  // A watcher count of zero on the playing screen.
  const tui::Buffer buffer = drawn({80, 24}, [](tui::Frame& frame) {
    hosted::draw_match_view(MatchView{Screen::Playing, SAMPLE, 0}, frame);
  });
  // The same snapshot at the same size through the game's own drawing, with no hosted title at
  // all.
  const tui::Buffer game = game_picture(SAMPLE, {80, 24});
  // Symbols, foreground and background must each match, so the hosted view adds nothing, not even
  // colour, when no one watches.
  EXPECT_EQ(symbols(buffer), symbols(game));
  EXPECT_EQ(picture::foreground(buffer), picture::foreground(game));
  EXPECT_EQ(picture::background(buffer), picture::background(game));
}

// --- Watch views -------------------------------------------------------------

struct WatchCase {
  std::string name;
  // The first number is the shown game's index counted from zero and the second is the number of
  // games, so {1, 3, ...} is titled "game 2 of 3".
  WatchView view;
  // The terminal size to draw at. Both the bordered field and the centred texts depend on it.
  tui::Size size;
  std::string expected;
};

class WatchViewPicture : public testing::TestWithParam<WatchCase> {};

// A watcher's playing screen differs from a player's only in the title, which names the game
// instead of counting watchers.
TEST_P(WatchViewPicture, ShowsTheGameOrItsEnd) {
  const WatchCase& c = GetParam();
  const tui::Buffer buffer =
      drawn(c.size, [&](tui::Frame& frame) { hosted::draw_watch_view(c.view, frame); });
  EXPECT_EQ(symbols(buffer), c.expected);
}

// Won and Lost both read "Game over" with the score in the snapshot's order, so 4 - 5 stays 4 - 5.
// The paused screen is the same one a player sees.
INSTANTIATE_TEST_SUITE_P(
    Views, WatchViewPicture,
    testing::Values(WatchCase{"PlayingNamesTheGameOfGames",
                              {1, 3, SAMPLE},
                              {40, 17},
                              rows({
                                  "┌Rallix | 2 - 1 | game 2 of 3──────────┐",
                                  "│                   •                  │",
                                  "│                   •                  │",
                                  "│                   •                  │",
                                  "│██                 •                  │",
                                  "│██                 •                  │",
                                  "│██                 •                  │",
                                  "│██                 •                  │",
                                  "│██                 •                  │",
                                  "│                   •                ██│",
                                  "│               █   •                ██│",
                                  "│                   •                ██│",
                                  "│                   •                ██│",
                                  "│                   •                ██│",
                                  "│                   •                  │",
                                  "│                   •                  │",
                                  "└──────────────────────────────────────┘",
                              })},
                    WatchCase{"Paused",
                              {0, 1, with(Phase::Paused, 3, 0)},
                              {20, 10},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "       Paused       ",
                                  "    Score: 3 - 0    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                              })},
                    // Where the players read who won, a watcher reads the final score.
                    WatchCase{"LeftWon",
                              {0, 2, with(Phase::Won, 5, 2)},
                              {20, 10},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "      Game over     ",
                                  "        5 - 2       ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                              })},
                    WatchCase{"RightWon",
                              {1, 2, with(Phase::Lost, 4, 5)},
                              {20, 10},
                              rows({
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "      Game over     ",
                                  "        4 - 5       ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                                  "                    ",
                              })}),
    case_name<WatchCase>);

// draw_no_games takes only the frame, so it is passed to drawn as the draw callable itself.
TEST(WatchViewPicture, NoGames) {
  // A 40 by 10 screen, wide enough for the message to sit with 10 spaces before it and 9 after.
  const tui::Buffer buffer = drawn({40, 10}, hosted::draw_no_games);
  EXPECT_EQ(symbols(buffer), rows({
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "          No games to watch yet         ",
                                 "                 q quits                ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                                 "                                        ",
                             }));
  // Each cell, the text included, keeps the default foreground.
  EXPECT_EQ(picture::foreground(buffer), picture::filled(40, 10, '.'));
}

// --- The session's screen ----------------------------------------------------

std::string shown(const hosted::ViewScreen& screen, tui::Size size) {
  // Draws whatever the screen holds right now at the given size and returns only the symbols.
  return symbols(drawn(size, [&](tui::Frame& frame) { screen.draw(frame); }));
}

TEST(ViewScreen, IsBlankUntilTheFirstViewThenShowsTheLatest) {
  // A versus screen, so it takes the MatchView messages below.
  hosted::ViewScreen screen(hosted::ViewRole::Versus);
  // Before any view is taken, the screen draws nothing but spaces.
  EXPECT_EQ(shown(screen, {20, 5}), picture::filled(20, 5, ' '));
  // take reports whether the message was accepted. Both views must be accepted for the check below
  // to mean anything.
  ASSERT_TRUE(screen.take(MatchView{Screen::Paused, with(Phase::Paused, 0, 0), 0}));
  ASSERT_TRUE(screen.take(MatchView{Screen::Won, with(Phase::Won, 5, 0), 0}));
  // Only row 2 is compared, through a one-row rectangle across the full width. On a 5-row screen
  // that is where the win text of the later view sits, with no trace of the earlier pause.
  EXPECT_EQ(symbols(drawn({20, 5}, [&](tui::Frame& frame) { screen.draw(frame); }),
                    tui::Rect{0, 2, 20, 1}),
            "      You win!      ");
}

// A message offered to a fresh screen of the given role, and whether take must accept it.
struct TakeCase {
  std::string name;
  hosted::ViewRole role;
  protocol::Message message;
  // False means take must refuse the message.
  bool taken;
};

class ViewScreenTakes : public testing::TestWithParam<TakeCase> {};

// A session takes only the views meant for its role: anything else is a
// server breaking the protocol.
TEST_P(ViewScreenTakes, OnlyTheViewsOfItsRole) {
  const TakeCase& c = GetParam();
  // Each case starts from a fresh screen, so acceptance depends only on the role and the message.
  hosted::ViewScreen screen(c.role);
  EXPECT_EQ(screen.take(c.message), c.taken);
}

// A versus screen takes only MatchView and refuses even Watchers and a second Welcome. A watch
// screen takes WatchView and NoGames but no MatchView.
INSTANTIATE_TEST_SUITE_P(
    Messages, ViewScreenTakes,
    testing::Values(
        TakeCase{"VersusMatchView", hosted::ViewRole::Versus, MatchView{}, true},
        TakeCase{"VersusWatchView", hosted::ViewRole::Versus, WatchView{}, false},
        TakeCase{"VersusNoGames", hosted::ViewRole::Versus, protocol::NoGames{}, false},
        TakeCase{"VersusWatchers", hosted::ViewRole::Versus, protocol::Watchers{2}, false},
        TakeCase{"VersusSecondWelcome", hosted::ViewRole::Versus, protocol::Welcome{}, false},
        TakeCase{"WatchWatchView", hosted::ViewRole::Watch, WatchView{}, true},
        TakeCase{"WatchNoGames", hosted::ViewRole::Watch, protocol::NoGames{}, true},
        TakeCase{"WatchMatchView", hosted::ViewRole::Watch, MatchView{}, false}),
    case_name<TakeCase>);

// --- Keys --------------------------------------------------------------------

using event_builders::key;
using tui::Key;
using tui::KeyEventKind;
using tui::Modifiers;

// An input item given to a screen of some role, and the action it must give: nothing, leaving, or
// a message to send.
struct KeyCase {
  std::string name;
  hosted::ViewRole role;
  // Either a key event, built with a kind and modifiers, or another terminal event such as a
  // resize.
  tui::InputItem item;
  hosted::KeyAction action;
};

class ViewKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ViewKeys, DoWhatTheRoleAllows) {
  const KeyCase& c = GetParam();
  // The screen has taken no view, so these keys must map the same even before the first view
  // arrives.
  EXPECT_EQ(hosted::ViewScreen(c.role).key_action(c.item), c.action);
}

// The default KeyAction, expected for input that does nothing.
const hosted::KeyAction NOTHING{};
// The Leave action, which q and Ctrl+C give in both roles.
const hosted::KeyAction LEAVE{hosted::Leave{}};

// Wraps a message as the KeyAction that sends it, so each table row reads as the message its key
// sends.
hosted::KeyAction send(protocol::Message message) {
  return message;
}

// Short names that keep the table rows brief.
constexpr hosted::ViewRole VERSUS = hosted::ViewRole::Versus;
constexpr hosted::ViewRole WATCH = hosted::ViewRole::Watch;

// Versus maps Up, w and k to Up, Down, s and j to Down, and Esc to Esc. Watch maps Left and h to
// Previous, and Right and l to Next. Both roles leave on q and Ctrl+C. Key releases, resizes,
// unbound keys and the other role's keys do nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewKeys,
    testing::Values(
        KeyCase{"VersusUpArrow", VERSUS, key(Key::Up), send(protocol::Key{protocol::KeyPress::Up})},
        KeyCase{"VersusW", VERSUS, key(U'w'), send(protocol::Key{protocol::KeyPress::Up})},
        KeyCase{"VersusK", VERSUS, key(U'k'), send(protocol::Key{protocol::KeyPress::Up})},
        KeyCase{"VersusDownArrow", VERSUS, key(Key::Down),
                send(protocol::Key{protocol::KeyPress::Down})},
        KeyCase{"VersusS", VERSUS, key(U's'), send(protocol::Key{protocol::KeyPress::Down})},
        KeyCase{"VersusJ", VERSUS, key(U'j'), send(protocol::Key{protocol::KeyPress::Down})},
        KeyCase{"VersusEsc", VERSUS, key(Key::Esc), send(protocol::Key{protocol::KeyPress::Esc})},
        KeyCase{"VersusQ", VERSUS, key(U'q'), LEAVE},
        KeyCase{"VersusCtrlC", VERSUS, key(U'c', Modifiers::CONTROL), LEAVE},
        KeyCase{"VersusReleaseOfW", VERSUS, key(U'w', Modifiers::NONE, KeyEventKind::Release),
                NOTHING},
        KeyCase{"VersusLeftArrow", VERSUS, key(Key::Left), NOTHING},
        KeyCase{"VersusUnbound", VERSUS, key(U'x'), NOTHING},
        KeyCase{"VersusResize", VERSUS, tui::Event{tui::Resize{100, 30}}, NOTHING},
        KeyCase{"WatchLeftArrow", WATCH, key(Key::Left),
                send(protocol::Switch{protocol::Direction::Previous})},
        KeyCase{"WatchH", WATCH, key(U'h'), send(protocol::Switch{protocol::Direction::Previous})},
        KeyCase{"WatchRightArrow", WATCH, key(Key::Right),
                send(protocol::Switch{protocol::Direction::Next})},
        KeyCase{"WatchL", WATCH, key(U'l'), send(protocol::Switch{protocol::Direction::Next})},
        KeyCase{"WatchQ", WATCH, key(U'q'), LEAVE},
        KeyCase{"WatchCtrlC", WATCH, key(U'c', Modifiers::CONTROL), LEAVE},
        // Nothing of a watcher's reaches a game.
        KeyCase{"WatchW", WATCH, key(U'w'), NOTHING},
        KeyCase{"WatchUpArrow", WATCH, key(Key::Up), NOTHING},
        KeyCase{"WatchEsc", WATCH, key(Key::Esc), NOTHING},
        KeyCase{"WatchReleaseOfRight", WATCH,
                key(Key::Right, Modifiers::NONE, KeyEventKind::Release), NOTHING}),
    case_name<KeyCase>);

}  // namespace
