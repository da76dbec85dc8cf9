/*
 * Turns a played session into ProgramFigures and the in-process replays into WriterFigures, then
 * lays both out as table rows, one column per console size. program_figures rebuilds the program's
 * frames from their recorded ends with split_frames, sums their bytes by FrameKind, checks them
 * against the draw cycle's frames, and works out CPU shares, switch rates and key latencies from
 * pairs of counter samples. budget_rows builds the rows through RowList, which asks each row's
 * column function once for every SizeResults in order. Rows whose entries carry a Verdict hold a
 * budget; the rest are figures to read.
 */
#include "figures.hpp"

#include <fmt/format.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "frame_ends.hpp"

namespace bench {
namespace {

using Seconds = std::chrono::duration<double>;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Only Play frames count as ticks; Move frames are playing too, but a key made them, and
// is_playing adds them.
bool is_tick(FrameKind kind) {
  return kind == FrameKind::Play;
}

bool is_playing(FrameKind kind) {
  return kind == FrameKind::Play || kind == FrameKind::Move;
}

// frames and kinds are walked by the same index, so kinds must be at least as long as frames; only
// the sizes of frames whose kind pick accepts reach summarize.
template <class Pick>
Summary summarize_bytes(const std::vector<std::string_view>& frames,
                        const std::vector<FrameKind>& kinds, Pick pick) {
  std::vector<double> sizes;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (pick(kinds[i])) {
      sizes.push_back(static_cast<double>(frames[i].size()));
    }
  }
  return summarize(std::move(sizes));
}

// Passing the same kind twice picks a single kind; frames without a recorded latency are left out.
Summary latencies_ms(const std::vector<FrameRecord>& frames, FrameKind a, FrameKind b) {
  std::vector<double> values;
  for (const FrameRecord& frame : frames) {
    if (frame.latency && (frame.kind == a || frame.kind == b)) {
      values.push_back(Milliseconds(*frame.latency).count());
    }
  }
  return summarize(std::move(values));
}

// A missing sample throws, which reaches main's catch and fails the run, rather than turning into
// a share of zero.
const TimedSample& sample(const std::map<Sample, TimedSample>& samples, Sample which) {
  const auto found = samples.find(which);
  if (found == samples.end()) {
    throw std::runtime_error("a counter sample of the session is missing");
  }
  return found->second;
}

// CPU seconds spent between two samples over the wall seconds between them; e.g. 0.15 s of CPU
// over 30 s gives 0.005, half a percent of one core.
double cpu_share(const TimedSample& from, const TimedSample& to) {
  return Seconds(to.process.cpu - from.process.cpu).count() / Seconds(to.at - from.at).count();
}

// Voluntary context switches per wall second between the two samples.
double rate(const TimedSample& from, const TimedSample& to) {
  return static_cast<double>(to.process.voluntary_switches - from.process.voluntary_switches) /
         Seconds(to.at - from.at).count();
}

// User plus system time from the child's rusage, over the wall time from exec to exit; timeval
// microseconds are scaled down by 1e6.
double session_share(const SessionResult& session) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const rusage& usage = session.usage;
  return (seconds(usage.ru_utime) + seconds(usage.ru_stime)) /
         Seconds(session.exit_at - session.exec_at).count();
}

// The first program frame carries the start of game mode ahead of its cells.
void compare_frames(const std::vector<std::string_view>& program, const WriterRun& draw_cycle,
                    ProgramFigures& figures) {
  // Only the frames both sides have are compared, yet frames_compared takes the larger count, so a
  // missing or extra frame keeps frames_equal below it and fails the check in add_checks.
  const std::size_t n = std::min(program.size(), draw_cycle.frames.size());
  for (std::size_t i = 0; i < n; ++i) {
    const bool equal =
        i == 0 ? program[i].ends_with(draw_cycle.frames[i]) : program[i] == draw_cycle.frames[i];
    figures.frames_equal += equal ? 1 : 0;
  }
  figures.frames_compared = std::max(program.size(), draw_cycle.frames.size());
}

void add_frame_bytes(const std::vector<std::string_view>& frames,
                     const std::vector<FrameKind>& kinds, ProgramFigures& figures) {
  figures.frames = frames.size();
  figures.tick_bytes = summarize_bytes(frames, kinds, is_tick);
  figures.key_bytes =
      summarize_bytes(frames, kinds, [](FrameKind k) { return k == FrameKind::Move; });
  figures.playing_bytes = summarize_bytes(frames, kinds, is_playing);
  figures.paused_bytes =
      summarize_bytes(frames, kinds, [](FrameKind k) { return k == FrameKind::Paused; });
  figures.first_frame_bytes = frames.empty() ? 0.0 : static_cast<double>(frames.front().size());
  // Only the mean is kept for the pause and resume frames, one figure per kind.
  figures.pause_frame_bytes =
      summarize_bytes(frames, kinds, [](FrameKind k) { return k == FrameKind::Pause; }).mean;
  figures.resume_frame_bytes =
      summarize_bytes(frames, kinds, [](FrameKind k) { return k == FrameKind::Resume; }).mean;
}

// The budgets; a miss fails the benchmark. Times depend on the machine and
// its load, so they are figures to read, set beside what they are measured
// against, and decide nothing.
constexpr double PAUSED_BYTES = 12.0;
// Peak resident memory must stay below this, at every size.
constexpr double PEAK_RSS_MIB = 6.0;
// The program's mean tick bytes over ncurses' mean must be at most this, checked only where
// against_baselines is set.
constexpr double CURSES_SHARE = 0.52;
// Full redraw must spend at least this many times the program's mean tick bytes, again only where
// against_baselines is set.
constexpr double FULL_REDRAW_FACTOR = 50.0;

// What the game should cost while playing at 80x24, at most, against a
// program that only waits on the same tick and terminal: a goal to read, as
// CPU shares move with the machine's load.
constexpr double PLAYING_FLOOR_GOAL = 1.5;
// And at every size against one that also writes the game's frames: making
// a frame should cost little beside writing it.
constexpr double PLAYING_WRITING_FLOOR_GOAL = 1.25;

// The tick length, which turns a rate per second into one per tick.
constexpr double TICK_MS = 50.0;
constexpr double ESC_GRACE_MS = 20.0;  // how long a lone Esc waits for the rest of a sequence

// Mean with one decimal, then median and worst rounded; e.g. a mean of 12.34, median 12 and worst
// 40 read "12.3 / 12 / 40".
std::string bytes_summary(const Summary& s) {
  return fmt::format("{:.1f} / {:.0f} / {:.0f}", s.mean, s.median, s.worst);
}

// The worst of the key-to-frame times, and how many keys were timed.
Entry worst_of(const Summary& latencies_ms) {
  return plain(fmt::format("{:.3f} ({} presses)", latencies_ms.worst, latencies_ms.count));
}

using Column = std::function<Entry(const SizeResults&)>;

// Collects the table's rows; results is held by reference, so it must outlive the list, and each
// row's entries come in the order of results, matching the columns.
class RowList {
 public:
  explicit RowList(const std::vector<SizeResults>& results) : results_(results) {}

  // A heading is a row with no entries.
  void heading(std::string text) { rows_.push_back({std::move(text), {}}); }

  void add(std::string figure, const Column& column) {
    Row row{std::move(figure), {}};
    for (const SizeResults& result : results_) {
      row.entries.push_back(column(result));
    }
    rows_.push_back(std::move(row));
  }

  // Moves the rows out, so the list is called once, at the end.
  std::vector<Row> take() { return std::move(rows_); }

 private:
  const std::vector<SizeResults>& results_;
  std::vector<Row> rows_;
};

// At every size only the mean tick bytes and the paused bytes are held to budgets; the two ratios
// against baselines gain a verdict only where against_baselines is set.
void add_bytes(RowList& rows) {
  rows.add("frames drawn",
           [](const SizeResults& r) { return plain(fmt::format("{}", r.program.frames)); });
  rows.add("playing, ticks: bytes/frame, mean", [](const SizeResults& r) {
    return at_most(r.program.tick_bytes.mean, r.budgets.playing_mean_bytes, "{:.1f}");
  });
  rows.add("playing, ticks: bytes/frame, 99th percentile", [](const SizeResults& r) {
    return plain(fmt::format("{:.0f}", r.program.tick_bytes.p99));
  });
  rows.add("playing, ticks: mean against ncurses' mean", [](const SizeResults& r) {
    // e.g. 20 bytes against ncurses' 50 gives 0.400x, within the 0.52 budget.
    const double share = r.program.tick_bytes.mean / r.curses.tick_bytes.mean;
    Entry entry = plain(fmt::format("{:.3f}x", share));
    if (r.budgets.against_baselines) {
      entry.verdict = Verdict{fmt::format("<= {:g}x", CURSES_SHARE), share <= CURSES_SHARE};
    }
    return entry;
  });
  rows.add("playing, ticks: times fewer than full redraw", [](const SizeResults& r) {
    // The ratio runs the other way here: full redraw's 4000 bytes over the program's 40 gives
    // 100x, above the needed 50.
    const double factor = r.full_redraw.tick_bytes.mean / r.program.tick_bytes.mean;
    Entry entry = plain(fmt::format("{:.0f}x", factor));
    if (r.budgets.against_baselines) {
      entry.verdict =
          Verdict{fmt::format(">= {:g}x", FULL_REDRAW_FACTOR), factor >= FULL_REDRAW_FACTOR};
    }
    return entry;
  });
  rows.add("playing, paddle keys: bytes/frame, mean / p99", [](const SizeResults& r) {
    return plain(fmt::format("{:.1f} / {:.0f}", r.program.key_bytes.mean, r.program.key_bytes.p99));
  });
  rows.add("playing, ticks and keys: bytes/frame, mean / p99", [](const SizeResults& r) {
    return plain(
        fmt::format("{:.1f} / {:.0f}", r.program.playing_bytes.mean, r.program.playing_bytes.p99));
  });
  rows.add("paused: bytes per unchanged frame", [](const SizeResults& r) {
    return at_most(r.program.paused_bytes.mean, PAUSED_BYTES, "{:.1f}");
  });
  rows.add("first / pause / resume frame bytes", [](const SizeResults& r) {
    return plain(fmt::format("{:.0f} / {:.0f} / {:.0f}", r.program.first_frame_bytes,
                             r.program.pause_frame_bytes, r.program.resume_frame_bytes));
  });
}

// Only peak memory is judged among the costs; the two floor goals appear in the figures' names and
// decide nothing.
void add_costs(RowList& rows) {
  rows.add("CPU while playing, % of one core", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f}", 100.0 * r.program.playing_cpu_share));
  });
  rows.add("CPU while paused, % of one core", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f}", 100.0 * r.program.paused_cpu_share));
  });
  rows.add("floor's CPU: playing / paused stretch, % of one core", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f} / {:.3f}", 100.0 * r.program.floor_playing_cpu_share,
                             100.0 * r.program.floor_paused_cpu_share));
  });
  rows.add(fmt::format("CPU while playing against the floor (goal {:g}x)", PLAYING_FLOOR_GOAL),
           [](const SizeResults& r) {
             return plain(fmt::format(
                 "{:.2f}x", r.program.playing_cpu_share / r.program.floor_playing_cpu_share));
           });
  rows.add("writing floor's CPU while playing, % of one core", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f}", 100.0 * r.program.writing_floor_playing_cpu_share));
  });
  rows.add(fmt::format("CPU while playing against the writing floor (goal {:g}x)",
                       PLAYING_WRITING_FLOOR_GOAL),
           [](const SizeResults& r) {
             return plain(fmt::format("{:.2f}x", r.program.playing_cpu_share /
                                                     r.program.writing_floor_playing_cpu_share));
           });
  rows.add("CPU while paused against the floor", [](const SizeResults& r) {
    return plain(
        fmt::format("{:.2f}x", r.program.paused_cpu_share / r.program.floor_paused_cpu_share));
  });
  rows.add("CPU over the session, % of one core", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f}", 100.0 * r.program.session_cpu_share));
  });
  rows.add("paused: voluntary context switches per tick", [](const SizeResults& r) {
    // e.g. 10 switches per second times 50 ms over 1000 gives 0.50 per tick.
    return plain(fmt::format("{:.2f}", r.program.paused_switches_per_second * TICK_MS / 1000.0));
  });
  rows.add("peak resident memory, MiB", [](const SizeResults& r) {
    return below(r.program.peak_rss_mib, PEAK_RSS_MIB, "{:.2f}");
  });
  rows.add("exec to first complete frame, ms", [](const SizeResults& r) {
    return plain(fmt::format("{:.2f}", r.program.first_frame_ms));
  });
}

// Medians are set beside the tick and the Esc grace period; e.g. a 25 ms move median is 0.500 of a
// tick, and a 22 ms Esc median is 1.100x the grace period.
void add_latencies(RowList& rows) {
  rows.add("w/s key to frame, median ms (share of a tick)", [](const SizeResults& r) {
    const double median = r.program.move_latency_ms.median;
    return plain(fmt::format("{:.3f} ({:.3f})", median, median / TICK_MS));
  });
  rows.add("w/s key to frame, worst ms",
           [](const SizeResults& r) { return worst_of(r.program.move_latency_ms); });
  rows.add("Esc key to frame, median ms (times the grace period)", [](const SizeResults& r) {
    const double median = r.program.esc_latency_ms.median;
    return plain(fmt::format("{:.3f} ({:.3f}x)", median, median / ESC_GRACE_MS));
  });
  rows.add("Esc key to frame, median ms: pause / resume", [](const SizeResults& r) {
    return plain(fmt::format("{:.3f} / {:.3f}", r.program.pause_latency_ms.median,
                             r.program.resume_latency_ms.median));
  });
  rows.add("Esc key to frame, worst ms",
           [](const SizeResults& r) { return worst_of(r.program.esc_latency_ms); });
}

void add_checks(RowList& rows) {
  rows.add("frames equal to the in-process draw cycle", [](const SizeResults& r) {
    // The one check with a verdict: it passes only when every compared frame matched.
    const bool all = r.program.frames_equal == r.program.frames_compared;
    return Entry{fmt::format("{} of {}", r.program.frames_equal, r.program.frames_compared),
                 Verdict{"all", all}};
  });
  rows.add("frames off the script / exit status", [](const SizeResults& r) {
    return plain(fmt::format("{} / {}", r.program.out_of_script, r.program.exit_status));
  });
}

// A pointer to member lets one set of rows serve each of the three writers; r.*writer picks that
// writer's figures out of each size's results.
void add_writer(RowList& rows, const std::string& name, WriterFigures SizeResults::*writer) {
  rows.add(name + ": bytes/frame mean / median / worst",
           [writer](const SizeResults& r) { return plain(bytes_summary((r.*writer).all_bytes)); });
  rows.add(name + ": playing, ticks: bytes/frame, mean", [writer](const SizeResults& r) {
    return plain(fmt::format("{:.1f}", (r.*writer).tick_bytes.mean));
  });
  rows.add(name + ": CPU per frame, us", [writer](const SizeResults& r) {
    return plain(fmt::format("{:.2f}", (r.*writer).cpu_us_per_frame));
  });
}

}  // namespace

ProgramFigures program_figures(const SessionResult& session, const WritingFloorRun& writing_floor,
                               const WriterRun& draw_cycle) {
  // Ends and kinds go into parallel vectors in session order, so the frame at index i from
  // split_frames pairs with kinds[i].
  std::vector<std::size_t> ends;
  std::vector<FrameKind> kinds;
  for (const FrameRecord& frame : session.frames) {
    ends.push_back(frame.end);
    kinds.push_back(frame.kind);
  }
  const std::vector<std::string_view> frames = split_frames(session.output, ends);
  ProgramFigures figures;
  add_frame_bytes(frames, kinds, figures);
  compare_frames(frames, draw_cycle, figures);

  // The game and the floor are sampled at the same named points, so each pair of shares covers the
  // same stretch of the session.
  const auto& game = session.samples;
  const auto& floor = session.floor_samples;
  figures.playing_cpu_share =
      cpu_share(sample(game, Sample::PlayStart), sample(game, Sample::PlayEnd));
  figures.paused_cpu_share =
      cpu_share(sample(game, Sample::PauseStart), sample(game, Sample::PauseEnd));
  figures.floor_playing_cpu_share =
      cpu_share(sample(floor, Sample::PlayStart), sample(floor, Sample::PlayEnd));
  figures.floor_paused_cpu_share =
      cpu_share(sample(floor, Sample::PauseStart), sample(floor, Sample::PauseEnd));
  figures.writing_floor_playing_cpu_share =
      cpu_share(writing_floor.play_start, writing_floor.play_end);
  figures.session_cpu_share = session_share(session);
  figures.paused_switches_per_second =
      rate(sample(game, Sample::PauseStart), sample(game, Sample::PauseEnd));
  // The counter is in KiB; dividing by 1024 gives MiB.
  figures.peak_rss_mib = static_cast<double>(session.before_quit.peak_rss_kib) / 1024.0;
  // With no frame seen, first_frame_ms keeps its zero.
  if (!session.frames.empty()) {
    figures.first_frame_ms = Milliseconds(session.frames.front().at - session.exec_at).count();
  }
  figures.move_latency_ms = latencies_ms(session.frames, FrameKind::Move, FrameKind::Move);
  figures.esc_latency_ms = latencies_ms(session.frames, FrameKind::Pause, FrameKind::Resume);
  figures.pause_latency_ms = latencies_ms(session.frames, FrameKind::Pause, FrameKind::Pause);
  figures.resume_latency_ms = latencies_ms(session.frames, FrameKind::Resume, FrameKind::Resume);
  figures.out_of_script = session.out_of_script;
  // A game ended by a signal has no exit code and reports -1.
  figures.exit_status = WIFEXITED(session.exit_status) ? WEXITSTATUS(session.exit_status) : -1;
  return figures;
}

WriterFigures writer_figures(const WriterRun& run) {
  // Views into the run's frames are enough, as only their sizes are taken.
  const std::vector<std::string_view> frames(run.frames.begin(), run.frames.end());
  WriterFigures figures;
  figures.all_bytes = summarize_bytes(frames, run.kinds, [](FrameKind) { return true; });
  figures.tick_bytes = summarize_bytes(frames, run.kinds, is_tick);
  // An empty run divides by one instead of zero.
  const double count = std::max<double>(1.0, static_cast<double>(run.frames.size()));
  figures.cpu_us_per_frame = std::chrono::duration<double, std::micro>(run.cpu).count() / count;
  return figures;
}

// Rows come in the table's order: the program's figures under one heading, then under another, the
// same three rows for each in-process writer, (a) to (c).
std::vector<Row> budget_rows(const std::vector<SizeResults>& results) {
  RowList rows(results);
  rows.heading("The program on a pseudo-terminal");
  add_bytes(rows);
  add_costs(rows);
  add_latencies(rows);
  add_checks(rows);
  rows.heading("The same frames in-process: (a) draw cycle, (b) full redraw, (c) ncurses");
  add_writer(rows, "(a)", &SizeResults::draw_cycle);
  add_writer(rows, "(b)", &SizeResults::full_redraw);
  add_writer(rows, "(c)", &SizeResults::curses);
  return rows.take();
}

}  // namespace bench
