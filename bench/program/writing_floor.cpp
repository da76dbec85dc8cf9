/*
 * Replays the frames a session drew through the floor program and reads the floor's counters at
 * the same frames as the session's PlayStart and PlayEnd samples. run_writing_floor finds those
 * frame numbers, cuts the session's output into frames up to the last one, writes them to a
 * temporary file, and starts FLOOR_BINARY on a terminal of the same size with that file's path.
 * follow then reads the floor's output, counting frame ends the way the session did, and returns
 * once the last frame has come.
 */
#include "writing_floor.hpp"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "floor_frames.hpp"
#include "frame_ends.hpp"
#include "support/temp_dir.hpp"

namespace bench {
namespace {

// Far longer than a tick; past it the floor has stopped writing.
constexpr std::chrono::milliseconds FRAME_TIMEOUT{2000};

const TimedSample& sample_of(const SessionResult& session, Sample which) {
  const auto found = session.samples.find(which);
  // A session whose script lacks this sample has no frame to match, so the run stops here.
  if (found == session.samples.end()) {
    throw std::runtime_error("a counter sample of the session is missing");
  }
  return found->second;
}

// The game's frames up to and with frame `last`, entering game mode included.
std::vector<std::string_view> frames_up_to(const SessionResult& session, std::size_t last) {
  // Frame i of the output ends at frames[i].end, frame 0 being the first one drawn at start-up.
  std::vector<std::size_t> ends;
  for (const FrameRecord& frame : session.frames) {
    ends.push_back(frame.end);
  }
  std::vector<std::string_view> frames = split_frames(session.output, ends);
  if (frames.size() <= last) {
    throw std::runtime_error("the session has fewer frames than its samples name");
  }
  // Keeps frames 0 to last, for example 401 frames when last is 400.
  frames.resize(last + 1);
  return frames;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  // A failure of any earlier write shows up when flushing.
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

// Reads the floor's terminal as the session reads the game's, and takes the
// floor's counters when frames `first` and `last` have come.
WritingFloorRun follow(const ProgramOnTerminal& floor, std::size_t first, std::size_t last) {
  WritingFloorRun run;
  FrameEnds ends;
  std::array<char, 1 << 16> chunk{};
  std::size_t frames = 0;
  while (true) {
    pollfd entry{floor.master(), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(FRAME_TIMEOUT.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    // A poll timeout leaves n at -1, which ends in the throw below, as do end of file and read
    // errors.
    const ssize_t n = ready > 0 ? ::read(floor.master(), chunk.data(), chunk.size()) : -1;
    if (n <= 0) {
      if (n < 0 && errno == EINTR) {
        continue;
      }
      throw std::runtime_error("the writing floor stopped at frame " + std::to_string(frames));
    }
    const Clock::time_point at = Clock::now();
    const std::size_t arrived = ends.feed({chunk.data(), static_cast<std::size_t>(n)}).size();
    // frames counts arrivals from 0, as the session's frame numbers do; any frame after last in
    // the same chunk is ignored.
    for (std::size_t i = 0; i < arrived; ++i, ++frames) {
      if (frames == first || frames == last) {
        TimedSample& sample = frames == first ? run.play_start : run.play_end;
        sample = {testing_support::probe_process(floor.pid()), at, frames};
      }
      if (frames == last) {
        return run;
      }
    }
  }
}

}  // namespace

WritingFloorRun run_writing_floor(const SessionResult& session, tui::Size size) {
  const std::size_t first = sample_of(session, Sample::PlayStart).frame;
  const std::size_t last = sample_of(session, Sample::PlayEnd).frame;
  const testing_support::TempDir directory;
  const std::string path = directory.path("frames");
  write_file(path, frames_file_text(frames_up_to(session, last)));
  // The floor is declared after the directory, so it goes away before the file's directory does.
  const ProgramOnTerminal floor(FLOOR_BINARY, size, {path});
  return follow(floor, first, last);
}

}  // namespace bench
