// The rules of a match between two people, on the game's own record and
// tick. A match is fair: both paddles play by the user's rules, the right
// one as their mirror image, and both move only by their player's keys.
//
// The record is a GameState read by side: the left paddle is the player
// paddle, the right one the computer paddle, the left score player_score,
// and phase Won means the left side won, Lost that the right side did.
#pragma once

#include <cstdint>

#include "game.hpp"

enum class Side : std::uint8_t { Left, Right };

enum class PaddleMove : std::uint8_t { Up, Down };

// The user's paddle rules seen in a mirror. The left paddle returns the
// ball up to its face at PADDLE_WIDTH from its x, so the right one from its
// own x; the left serves PLAYER_SERVE_OFFSET from its x, which is that less
// PADDLE_WIDTH in front of its face, and so does the right.
inline constexpr RightPaddleRules MIRRORED_PLAYER_RULES{
    .hit_reach = 0.0,
    .serve_offset = PLAYER_SERVE_OFFSET - PADDLE_WIDTH,
    .steps_by_itself = false,
};

Side other_side(Side side);

// One tick of a match; does nothing outside Playing.
void update_match(GameState& match);

// A key press's move of one side's paddle, by the user's move rule. Allowed
// while playing and after the end, as in the game; never while paused.
void move_paddle(GameState& match, Side side, PaddleMove move);

// The match seen in a mirror: the ball at 50 - x moving the other way, the
// paddles and scores swapped, and the winner too. Mirroring twice gives the
// record back.
GameState mirror_image(const GameState& match);

// The match as `side` sees it, in the game's own terms: its paddle is the
// player paddle on the left, its score the player score, and Won means it
// won. The game's picture of that record is that player's picture.
GameState view_from(const GameState& match, Side side);
