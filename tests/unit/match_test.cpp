/*
 * Checks the match rules on GameState: paddle hits, points and serves, paddle keys, pause, and
 * each side's view. Rows build a state with arriving, scored and in_phase, step it with
 * update_match, and compare the fields afterwards. The symmetry tests step a state and its
 * mirror_image side by side, with each key pressed on the other side in the mirror, and require
 * the two to stay mirror images after every press and every tick. Tallies of returns and points
 * show that each row reaches the situation its name gives.
 */
#include "match.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "case_name.hpp"

namespace {

using case_printing::PrintTo;

// All presses for a tick are applied in table order, so several at one tick move a paddle that
// many steps before the tick is played.
struct Press {
  int tick;  // pressed before this tick is played
  Side side;
  PaddleMove move;
};

// A match with the ball arriving at (x, y) on the first tick, moving by
// (dx, dy): the table reads in the positions the hit tests see.
GameState arriving(double x, double y, double dx, double dy, double left_y, double right_y) {
  // Starts the ball one step back, at (x - dx, y - dy), so the first update_match brings it to (x,
  // y); arriving(49.0, 9.0, 0.5, 0.5, ...) starts it at (48.5, 8.5).
  GameState s;
  s.ball_dx = dx;
  s.ball_dy = dy;
  s.ball_x = x - dx;
  s.ball_y = y - dy;
  s.player_paddle_y = left_y;
  s.computer_paddle_y = right_y;
  return s;
}

// Takes the state by value and changes only the scores; fifth_point_ends_it uses (4, 4) so its one
// point ends the match.
GameState scored(GameState s, int left, int right) {
  s.player_score = left;
  s.computer_score = right;
  return s;
}

// Takes the state by value and changes only the phase, for the Paused and Won rows.
GameState in_phase(GameState s, GamePhase phase) {
  s.phase = phase;
  return s;
}

// ticks is the number of update_match steps played; presses is matched against each tick index,
// and one whose tick is never reached is never applied.
struct SymmetryCase {
  std::string name;
  GameState start;
  int ticks;
  std::vector<Press> presses;
  // What the run must show for the row to test what its name says.
  int returns;  // the ball turned by a paddle
  int left_points, right_points;
};

// Totals gathered over a row's run and compared with the row's returns and points.
struct Played {
  int returns = 0;
  int left_points = 0;
  int right_points = 0;
};

class MatchSymmetry : public testing::TestWithParam<SymmetryCase> {};

// The state and its mirror image, stepped alike with each key pressed on
// the other side in the mirror, stay mirror images after every press and
// every tick.
TEST_P(MatchSymmetry, StaysTheMirrorImageOfItsMirror) {
  const SymmetryCase& c = GetParam();
  GameState match = c.start;
  // The mirror is built once from the start state and then stepped on its own, so a difference
  // shows up as drift rather than being rebuilt away.
  GameState mirrored = mirror_image(c.start);
  Played played;
  for (int tick = 0; tick < c.ticks; ++tick) {
    for (const Press& press : c.presses) {
      if (press.tick == tick) {
        move_paddle(match, press.side, press.move);
        // The same move on the other side, because in the mirror the left paddle is the right one.
        move_paddle(mirrored, other_side(press.side), press.move);
      }
    }
    // Checking before the tick as well separates a press that breaks the symmetry from a tick that
    // does.
    ASSERT_EQ(mirror_image(match), mirrored) << "after the presses before tick " << tick;
    const GameState before = match;
    update_match(match);
    update_match(mirrored);
    ASSERT_EQ(mirror_image(match), mirrored) << "after tick " << tick;
    // Points come from the score difference across the one tick, so a row scoring twice counts
    // two.
    played.left_points += match.player_score - before.player_score;
    played.right_points += match.computer_score - before.computer_score;
    // A tick that scored is left out of the return count, so a serve that changes the ball's
    // direction is not taken for a return.
    const bool point =
        match.player_score + match.computer_score != before.player_score + before.computer_score;
    // Only ball_dx is compared, so bottom_edge_overshoot, whose ball meets an edge but no paddle,
    // expects no return.
    played.returns += !point && match.ball_dx != before.ball_dx;
  }
  EXPECT_EQ(played.returns, c.returns);
  EXPECT_EQ(played.left_points, c.left_points);
  EXPECT_EQ(played.right_points, c.right_points);
}

// The right paddle starts at 7.5 (covering 7.5 to 11.5), the left one at
// 7.5 too unless a row says otherwise.
INSTANTIATE_TEST_SUITE_P(
    Rows, MatchSymmetry,
    testing::Values(
        SymmetryCase{"start_returned_by_the_right_paddle", GameState{}, 20, {}, 1, 0, 0},
        SymmetryCase{"right_face", arriving(49.0, 9.0, 0.5, 0.5, 7.5, 7.5), 3, {}, 1, 0, 0},
        SymmetryCase{"right_short_of_face_then_face",
                     arriving(48.5, 9.0, 0.5, 0.5, 7.5, 7.5),
                     3,
                     {},
                     1,
                     0,
                     0},
        SymmetryCase{"right_top_end", arriving(49.0, 11.5, 0.5, 0.5, 7.5, 7.5), 2, {}, 1, 0, 0},
        SymmetryCase{"right_just_above", arriving(49.0, 12.0, 0.5, 0.5, 7.5, 7.5), 3, {}, 0, 1, 0},
        SymmetryCase{"right_bottom_end", arriving(49.0, 7.5, 0.5, -0.5, 7.5, 7.5), 2, {}, 1, 0, 0},
        SymmetryCase{"left_face", arriving(1.0, 9.0, -0.5, 0.5, 7.5, 7.5), 3, {}, 1, 0, 0},
        SymmetryCase{"left_just_below", arriving(1.0, 5.0, -0.5, -0.5, 7.5, 7.5), 3, {}, 0, 0, 1},
        SymmetryCase{"edge_and_paddle_in_one_tick",
                     arriving(49.0, 15.0, 0.5, 0.5, 7.5, 11.5),
                     2,
                     {},
                     1,
                     0,
                     0},
        SymmetryCase{
            "bottom_edge_overshoot", arriving(25.0, -0.25, 0.5, -0.5, 7.5, 7.5), 4, {}, 0, 0, 0},
        SymmetryCase{"point_to_left_and_its_serve",
                     arriving(49.5, 3.0, 0.5, -0.5, 2.5, 11.0),
                     30,
                     {},
                     0,
                     1,
                     0},
        SymmetryCase{"point_to_right_and_its_serve",
                     arriving(0.5, 3.0, -0.5, -0.5, 11.0, 2.5),
                     30,
                     {},
                     0,
                     0,
                     1},
        SymmetryCase{"fifth_point_ends_it",
                     scored(arriving(0.0, 3.0, -0.5, -0.5, 11.0, 2.5), 4, 4),
                     10,
                     {},
                     0,
                     0,
                     1},
        SymmetryCase{"keys_move_the_right_paddle_into_the_ball",
                     arriving(45.0, 3.0, 0.5, 0.0, 7.5, 7.5),
                     12,
                     {{0, Side::Right, PaddleMove::Down},
                      {1, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {3, Side::Right, PaddleMove::Down},
                      {4, Side::Right, PaddleMove::Down},
                      {5, Side::Left, PaddleMove::Up}},
                     1,
                     0,
                     0},
        SymmetryCase{"keys_to_the_top_limit_and_the_floor",
                     GameState{},
                     30,
                     {{0, Side::Left, PaddleMove::Up},
                      {0, Side::Left, PaddleMove::Up},
                      {0, Side::Left, PaddleMove::Up},
                      {0, Side::Left, PaddleMove::Up},
                      {0, Side::Left, PaddleMove::Up},
                      {1, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down},
                      {2, Side::Right, PaddleMove::Down}},
                     1,
                     0,
                     0},
        SymmetryCase{"paused_keys_move_nothing",
                     in_phase(GameState{}, GamePhase::Paused),
                     5,
                     {{1, Side::Left, PaddleMove::Up}, {2, Side::Right, PaddleMove::Down}},
                     0,
                     0,
                     0},
        SymmetryCase{"ended_keys_still_move",
                     in_phase(scored(GameState{}, 5, 2), GamePhase::Won),
                     5,
                     {{1, Side::Left, PaddleMove::Down}, {2, Side::Right, PaddleMove::Up}},
                     0,
                     0,
                     0}),
    case_name<SymmetryCase>);

// Whole matches of seeded random keys on both sides: every situation the
// rules reach, played on a state and on its mirror image.
TEST(MatchSymmetry, HoldsOverSeededMatchesPlayedToTheEnd) {
  // A fixed seed makes the 200,000 ticks the same on every run, so a failing tick number can be
  // replayed.
  std::mt19937 random(20261211);
  GameState match;
  GameState mirrored = mirror_image(match);
  int matches = 0;
  for (int tick = 0; tick < 200'000; ++tick) {
    // Draws 0 to 3 move a paddle (0 left up, 1 right up, 2 left down, 3 right down).
    const unsigned draw = random() % 16;
    if (draw < 4) {
      const Side side = draw % 2 == 0 ? Side::Left : Side::Right;
      const PaddleMove move = draw < 2 ? PaddleMove::Up : PaddleMove::Down;
      move_paddle(match, side, move);
      move_paddle(mirrored, other_side(side), move);
    } else if (draw == 4 && random() % 32 == 0) {
      match.toggle_pause();
      mirrored.toggle_pause();
    } else if (draw == 5 && match.phase == GamePhase::Paused) {
      match.toggle_pause();
      mirrored.toggle_pause();
    }
    update_match(match);
    update_match(mirrored);
    ASSERT_EQ(mirror_image(match), mirrored) << "at tick " << tick;
    // After a match ends the state is reset and the mirror rebuilt from it, so the next match
    // starts fresh on both sides.
    if (match.phase == GamePhase::Won || match.phase == GamePhase::Lost) {
      ++matches;
      match.reset();
      mirrored = mirror_image(match);
    }
  }
  // Guards the test's own reach: keys that never finished a match would check only the early part
  // of play.
  EXPECT_GT(matches, 20) << "the keys must play matches to their end";
}

// One tick with the ball arriving at (x, y) moving right; the right paddle
// covers 7.5 to 11.5 and nothing moves it.
struct RightHitCase {
  // dy is fixed at 0.5 by the test; expected_dx of -0.5 means the ball was returned, 0.5 that it
  // went past.
  std::string name;
  double x, y, dx;
  double expected_dx;
  int expected_left_score;
};

class RightPaddleHit : public testing::TestWithParam<RightHitCase> {};

// By the rows, the ball is returned at x 49.0 and 49.5 and at y from 7.5 to 11.5 inclusive, but
// not at 48.5, not at 12.0 or 7.0, and x 50.0 scores for the left side.
TEST_P(RightPaddleHit, ReturnsTheBallOnlyFromItsFace) {
  const RightHitCase& c = GetParam();
  GameState s = arriving(c.x, c.y, c.dx, 0.5, 7.5, 7.5);
  update_match(s);
  EXPECT_EQ(s.ball_dx, c.expected_dx);
  EXPECT_EQ(s.player_score, c.expected_left_score);
  // Nothing presses a key here, so a changed computer_paddle_y would mean update_match moved the
  // right paddle itself.
  EXPECT_EQ(s.computer_paddle_y, 7.5) << "the right paddle never moves by itself";
}

// A ball already moving away at 49.0 is not turned back, so the moving_away row keeps dx at -0.5.
INSTANTIATE_TEST_SUITE_P(Zone, RightPaddleHit,
                         testing::Values(RightHitCase{"face", 49.0, 9.5, 0.5, -0.5, 0},
                                         RightHitCase{"behind_face", 49.5, 9.5, 0.5, -0.5, 0},
                                         RightHitCase{"where_the_computer_reaches", 48.5, 9.5, 0.5,
                                                      0.5, 0},
                                         RightHitCase{"goal_line_scores", 50.0, 9.5, 0.5, 0.5, 1},
                                         RightHitCase{"top_end", 49.0, 11.5, 0.5, -0.5, 0},
                                         RightHitCase{"above", 49.0, 12.0, 0.5, 0.5, 0},
                                         RightHitCase{"bottom_end", 49.0, 7.5, 0.5, -0.5, 0},
                                         RightHitCase{"below", 49.0, 7.0, 0.5, 0.5, 0},
                                         RightHitCase{"moving_away", 49.0, 9.5, -0.5, -0.5, 0}),
                         case_name<RightHitCase>);

TEST(Match, RightPointIsServedAtFortyEightFromTheRightPaddle) {
  // The ball starts at (0.5, 3.5) and reaches x 0.0 on the tick; the right side scores and the
  // serve puts the ball at (48.0, 4.5) heading left and down the board with dy 0.5.
  GameState s = arriving(0.0, 3.0, -0.5, -0.5, 11.0, 2.5);
  update_match(s);
  EXPECT_EQ(s.computer_score, 1);
  EXPECT_EQ(s.ball_x, 48.0);
  EXPECT_EQ(s.ball_y, 4.5);
  EXPECT_EQ(s.ball_dx, -0.5);
  EXPECT_EQ(s.ball_dy, 0.5);
}

TEST(Match, LeftPointIsServedAsTheUsersIs) {
  // The mirror of the test above: a left point is served from x 2.0, moving right.
  GameState s = arriving(50.0, 3.0, 0.5, -0.5, 2.5, 11.0);
  update_match(s);
  EXPECT_EQ(s.player_score, 1);
  EXPECT_EQ(s.ball_x, 2.0);
  EXPECT_EQ(s.ball_y, 4.5);
  EXPECT_EQ(s.ball_dx, 0.5);
  EXPECT_EQ(s.ball_dy, 0.5);
}

// The game's start serves a match well: the ball leaves in front of the
// right paddle, which returns it on the first tick from where it stands.
TEST(Match, StartsWithTheRightPaddleReturningTheBall) {
  // From a default state a single tick leaves the ball at x 49.0 moving left, with the right
  // paddle still at 7.5.
  GameState s;
  update_match(s);
  EXPECT_EQ(s.ball_x, 49.0);
  EXPECT_EQ(s.ball_dx, -0.5);
  EXPECT_EQ(s.computer_paddle_y, 7.5);
}

struct MoveCase {
  std::string name;
  Side side;
  PaddleMove move;
  double from, expected;
  GamePhase phase;
};

class MatchMove : public testing::TestWithParam<MoveCase> {};

TEST_P(MatchMove, MovesByTheUsersRuleExceptWhilePaused) {
  const MoveCase& c = GetParam();
  GameState s;
  s.phase = c.phase;
  (c.side == Side::Left ? s.player_paddle_y : s.computer_paddle_y) = c.from;
  const GameState before = s;
  move_paddle(s, c.side, c.move);
  EXPECT_EQ(c.side == Side::Left ? s.player_paddle_y : s.computer_paddle_y, c.expected);
  // The paddle on the other side must be untouched by the move.
  EXPECT_EQ(c.side == Side::Left ? s.computer_paddle_y : s.player_paddle_y,
            c.side == Side::Left ? before.computer_paddle_y : before.player_paddle_y);
}

// By the rows, a move is one unit, Up adds to y and stops at 11.5, Down stops at 0.0 (0.5 gives
// 0.0), Paused leaves the paddle, and an ended match (Won) still lets it move.
INSTANTIATE_TEST_SUITE_P(
    Keys, MatchMove,
    testing::Values(
        MoveCase{"right_up", Side::Right, PaddleMove::Up, 7.5, 8.5, GamePhase::Playing},
        MoveCase{"right_up_to_the_last", Side::Right, PaddleMove::Up, 10.5, 11.5,
                 GamePhase::Playing},
        MoveCase{"right_up_past_the_margin", Side::Right, PaddleMove::Up, 11.5, 11.5,
                 GamePhase::Playing},
        MoveCase{"right_down_to_the_floor", Side::Right, PaddleMove::Down, 0.5, 0.0,
                 GamePhase::Playing},
        MoveCase{"left_down", Side::Left, PaddleMove::Down, 7.5, 6.5, GamePhase::Playing},
        MoveCase{"right_paused", Side::Right, PaddleMove::Up, 7.5, 7.5, GamePhase::Paused},
        MoveCase{"left_paused", Side::Left, PaddleMove::Down, 7.5, 7.5, GamePhase::Paused},
        MoveCase{"right_after_a_loss", Side::Right, PaddleMove::Down, 7.5, 6.5, GamePhase::Won},
        MoveCase{"left_after_a_win", Side::Left, PaddleMove::Up, 7.5, 8.5, GamePhase::Won}),
    case_name<MoveCase>);

// toggle_pause swaps Playing and Paused and leaves an ended phase such as Lost as it was.
TEST(Match, EscPausesAndResumesButLeavesAnEndedMatch) {
  GameState s;
  s.toggle_pause();
  EXPECT_EQ(s.phase, GamePhase::Paused);
  s.toggle_pause();
  EXPECT_EQ(s.phase, GamePhase::Playing);
  s.phase = GamePhase::Lost;
  s.toggle_pause();
  EXPECT_EQ(s.phase, GamePhase::Lost);
}

TEST(Match, EachSideSeesItselfOnTheLeft) {
  GameState s;
  s.player_paddle_y = 2.0;
  s.computer_paddle_y = 9.0;
  s.ball_x = 10.5;
  s.ball_y = 4.25;
  s.ball_dx = -0.5;
  s.player_score = 5;
  s.computer_score = 3;
  s.phase = GamePhase::Won;
  // The left side's view is the state itself.
  EXPECT_EQ(view_from(s, Side::Left), s);

  // The right side's view swaps the paddles' y, the scores and Won for Lost, turns ball_x 10.5
  // into 39.5 and negates dx, while keeping each paddle's x and the ball's y.
  const GameState right = view_from(s, Side::Right);
  EXPECT_EQ(right.player_paddle_x, 0.0);
  EXPECT_EQ(right.computer_paddle_x, 49.0);
  EXPECT_EQ(right.player_paddle_y, 9.0);
  EXPECT_EQ(right.computer_paddle_y, 2.0);
  EXPECT_EQ(right.ball_x, 39.5);
  EXPECT_EQ(right.ball_y, 4.25);
  EXPECT_EQ(right.ball_dx, 0.5);
  EXPECT_EQ(right.player_score, 3);
  EXPECT_EQ(right.computer_score, 5);
  EXPECT_EQ(right.phase, GamePhase::Lost);
  // The right side's view is the mirror image of the state, since mirroring it once more gives the
  // state back.
  EXPECT_EQ(mirror_image(right), s);
}

}  // namespace
