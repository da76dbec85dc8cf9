// The session every figure is measured on, and the real game playing it.
//
// The script says which ticks and keys come in which order, and what kind of
// frame each of them makes the game draw. The real program plays it on a
// pseudo-terminal, and the in-process replay (replay.hpp) feeds the same
// steps to the game's own code, so both draw the same frames.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/process_probe.hpp"
#include "support/spawn.hpp"
#include "tui/screen/geometry.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

enum class Action { Tick, Key };

// What a step's frame shows, so that figures can pick the frames they are about.
enum class FrameKind {
  First,   // drawn at start-up, before any step
  Play,    // a tick while playing
  Move,    // a paddle key while playing
  Pause,   // the Esc that pauses: the overlay replaces the playfield
  Paused,  // a tick while paused: nothing on the screen changes
  Resume,  // the Esc that resumes: the playfield comes back
};

// Moments at which the session reads the game's counters, taken once the
// step's frame has arrived.
enum class Sample { None, PlayStart, PlayEnd, PauseStart, PauseEnd };

struct Step {
  Action action = Action::Tick;
  char key = 0;  // the byte typed for a key step
  FrameKind kind = FrameKind::Play;
  Sample sample = Sample::None;
};

inline constexpr char ESC_KEY = '\x1b';
inline constexpr char QUIT_KEY = 'q';

// How long the parts of the session last. A whole idle game runs 855 ticks
// before the computer's fifth point ends it (about 43 s); 400 idle ticks keep
// the game going and the two sizes together at about a minute.
struct ScriptShape {
  int idle_ticks = 400;
  int presses = 240;  // w and s in turn
  int presses_per_tick = 4;
  int paused_ticks = 100;  // 5 s paused
  int short_pauses = 9;    // quick pause and resume pairs for more Esc samples
  int tail_ticks = 10;     // after the last resume, before q
};

// The first frame is drawn before any step and is not one of them. A quit
// key, sent after the last step, ends the session without a frame.
std::vector<Step> make_script(const ScriptShape& shape);

struct FrameRecord {
  std::size_t end = 0;   // one past its cursor request in the output
  Clock::time_point at;  // when that request was read
  FrameKind kind = FrameKind::First;
  // For a key's frame: from writing the key byte to reading the whole frame.
  std::optional<Clock::duration> latency;
};

struct TimedSample {
  testing_support::ProcessSample process;
  Clock::time_point at;
  std::size_t frame = 0;  // the frame whose arrival it was taken at, the first being 0
};

struct SessionResult {
  std::string output;  // every byte the program wrote
  std::vector<FrameRecord> frames;
  // The steps as they happened: the script, with a tick put in wherever one
  // came early (see out_of_script), so that a replay draws the same frames.
  std::vector<Step> played;
  std::map<Sample, TimedSample> samples;
  // The floor program's counters, read at the same moments as the game's.
  std::map<Sample, TimedSample> floor_samples;
  testing_support::ProcessSample before_quit;
  Clock::time_point exec_at;
  Clock::time_point exit_at;
  int exit_status = 0;  // as wait4 reports it
  rusage usage{};       // from exec to exit
  // Frames that came while a key was still to be typed: a tick came earlier
  // than the script allows for, and the frames no longer line up with it.
  int out_of_script = 0;
};

// Plays `steps` with the program `binary` on a pseudo-terminal of `size`.
// Throws std::runtime_error when the program does not start, stops drawing
// or does not end after the quit key. A `floor` process, when given, runs
// beside it and is sampled with it.
SessionResult play_session(const std::string& binary, tui::Size size,
                           const std::vector<Step>& steps, pid_t floor = -1);

// A program started on a pseudo-terminal of its own, as a terminal emulator
// starts it: TERM=xterm-256color, and no LINES or COLUMNS to override the
// window's size. Killed and reaped if it still runs at the end.
class ProgramOnTerminal {
 public:
  // Throws std::runtime_error when the program cannot be started.
  ProgramOnTerminal(const std::string& binary, tui::Size size,
                    const std::vector<std::string>& arguments = {});

  int master() const { return pty_.master; }
  pid_t pid() const { return program_.pid(); }
  Clock::time_point exec_at() const { return exec_at_; }
  testing_support::ChildEnd wait() { return program_.wait(); }

 private:
  testing_support::Pty pty_;
  testing_support::Spawned program_;
  Clock::time_point exec_at_;
};

}  // namespace bench
