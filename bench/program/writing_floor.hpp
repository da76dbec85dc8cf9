// The writing floor: the frames the game wrote in a session, from its first
// to the last of the idle play, written back by the floor program
// (bench/floor.cpp) one a tick on a terminal of the same size. What the game
// spends while playing above it is what making its frames costs; writing
// them is the floor's too.
#pragma once

#include "session.hpp"
#include "tui/screen/geometry.hpp"

namespace bench {

// The floor's counters, read when the frames that the game's PlayStart and
// PlayEnd samples were taken at arrive from the floor.
struct WritingFloorRun {
  TimedSample play_start;
  TimedSample play_end;
};

// Throws std::runtime_error when the floor does not start or stops writing.
WritingFloorRun run_writing_floor(const SessionResult& session, tui::Size size);

}  // namespace bench
