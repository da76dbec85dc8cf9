// The event source on a real pseudo-terminal: bytes typed on the master side
// come out as input items, in order, on the reactor's thread.
#include "tui/terminal/event_source.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "event_builders.hpp"
#include "event_printers.hpp"
#include "panic/panic.hpp"
#include "support/descriptors.hpp"

namespace tui {
namespace {

using namespace std::chrono_literals;
using testing_support::Pty;

using event_builders::press;

void type(const Pty& pty, const std::string& bytes) {
  ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Each test gets its own 40 by 12 pseudo-terminal and an event source reading its slave side on
// the context's executor; the members are built in declared order, so the source is destroyed
// before the context and the terminal.
class EventSourceTest : public ::testing::Test {
 protected:
  EventSourceTest() : pty({40, 12}) {
    // Raw before opening, so typed bytes such as 0x03 reach the source unchanged instead of being
    // held for a line or taken as a signal.
    pty.make_raw();
    events.emplace(EventSource::open(context.get_executor(), pty.slave));
  }

  // Runs the reactor until `count` items have come, or a generous limit
  // passes (the limit only keeps a broken source from hanging the suite).
  std::vector<InputItem> take(std::size_t count) {
    std::vector<InputItem> items;
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (items.size() < count && std::chrono::steady_clock::now() < limit) {
      // Items only come out of try_next once the reactor has run; 10 ms slices let the loop notice
      // when enough have come.
      context.run_for(10ms);
      while (auto item = events->try_next()) {
        items.push_back(std::move(*item));
      }
    }
    return items;
  }

  Pty pty;
  asio::io_context context;
  // Optional, because the source can only be opened after the terminal is made raw.
  std::optional<EventSource> events;
};

TEST_F(EventSourceTest, TypedBytesBecomeItemsInOrder) {
  // The two writes may arrive in one read or two; either way the four keys must come out in the
  // order typed.
  type(pty, "w\x1b[A\x03");
  type(pty, "q");
  EXPECT_EQ(take(4), (std::vector<InputItem>{
                         Event{press(KeyCode::character(U'w'))},
                         Event{press(KeyCode::named(Key::Up))},
                         Event{press(KeyCode::character(U'c'), Modifiers::CONTROL)},
                         Event{press(KeyCode::character(U'q'))},
                     }));
}

TEST_F(EventSourceTest, LoneEscapeIsTheEscKeyOnceNothingFollows) {
  // Nothing follows the escape byte, so the source has to decide on its own that it is the Esc key
  // rather than the start of a sequence.
  type(pty, "\x1b");
  EXPECT_EQ(take(1), (std::vector<InputItem>{Event{press(KeyCode::named(Key::Esc))}}));
}

TEST_F(EventSourceTest, SequenceWrittenInTwoPartsIsOneKey) {
  type(pty, "\x1b[1;");
  type(pty, "5A");
  EXPECT_EQ(take(1),
            (std::vector<InputItem>{Event{press(KeyCode::named(Key::Up), Modifiers::CONTROL)}}));
}

TEST_F(EventSourceTest, WindowSizeChangeIsAResizeEvent) {
  // The new size is set before the signal, so the source reads 100 by 30 when the signal arrives.
  pty.resize({100, 30});
  ::raise(SIGWINCH);
  EXPECT_EQ(take(1), (std::vector<InputItem>{Event{Resize{100, 30}}}));
}

TEST_F(EventSourceTest, AnswersToQueriesAreTheConsolesNotTheGames) {
  // The keyboard protocol answer and the device attributes answer are taken by the source; only
  // the typed 'w' reaches the game.
  type(pty,
       "\x1b[?0u\x1b[?62;22c"
       "w");
  EXPECT_EQ(take(1), (std::vector<InputItem>{Event{press(KeyCode::character(U'w'))}}));
}

TEST_F(EventSourceTest, AFloodWaitsInTheTerminalNotInTheQueue) {
  const std::size_t count = EventSource::MAX_QUEUED * 3;
  const std::string flood(count, 'x');
  std::size_t taken = 0;
  std::size_t written = 0;
  const auto limit = std::chrono::steady_clock::now() + 20s;
  ::fcntl(pty.master, F_SETFL, O_NONBLOCK);
  while (taken < count && std::chrono::steady_clock::now() < limit) {
    if (written < count) {
      const ssize_t n = ::write(pty.master, flood.data() + written, count - written);
      // A failed write (-1) adds nothing and is tried again on the next pass.
      written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    context.run_for(5ms);
    std::size_t queued = 0;
    while (events->ready()) {
      events->try_next();
      ++queued;
    }
    // Reading should stop once the queue is full, so one pass never drains more than a full queue
    // plus one sequence.
    EXPECT_LE(queued, EventSource::MAX_QUEUED + InputDecoder::MAX_SEQUENCE);
    taken += queued;
  }
  EXPECT_EQ(taken, count) << "nothing is lost on the way";
}

TEST_F(EventSourceTest, HangupEndsTheStreamOnceAndNeverWakesAgain) {
  type(pty, "w");
  // The 'w' is read first, because a hangup discards input not yet read.
  take(1);  // a hangup discards input not yet read
  testing_support::close_fd(pty.master);
  EXPECT_EQ(take(1), std::vector<InputItem>{EndOfInput{}});

  bool woken = false;
  // After the end, a waiter must stay asleep; otherwise a reader would spin on a stream that has
  // ended.
  asio::co_spawn(
      context,
      [&]() -> asio::awaitable<void> {
        co_await events->wait_ready()(asio::use_awaitable);
        woken = true;
      },
      asio::detached);
  context.run_for(200ms);
  EXPECT_FALSE(woken);
  EXPECT_FALSE(events->ready());
  events->close();
  context.run_for(10ms);
  EXPECT_TRUE(context.stopped()) << "closing leaves nothing waiting";
}

TEST_F(EventSourceTest, ReadingLeavesTheTerminalBlockingAndOpen) {
  type(pty, "w");
  take(1);
  // The source must not switch the shared open file to non-blocking.
  EXPECT_EQ(::fcntl(pty.slave, F_GETFL) & O_NONBLOCK, 0)
      << "the terminal's open file is shared with standard output and the shell";
  events->close();
  EXPECT_NE(::fcntl(pty.slave, F_GETFD), -1) << "the terminal stays open after closing";
  EXPECT_FALSE(events->ready());
}

TEST(EventSourceOpen, WithoutInputPanics) {
  asio::io_context context;
  // A silent hook keeps the default panic report out of the test output; the default hook is put
  // back afterwards.
  panic::set_hook([](const panic::PanicInfo&) {});
  try {
    EventSource::open(context.get_executor(), -1);
    ADD_FAILURE() << "opened without input";
  } catch (const panic::Panic& raised) {
    EXPECT_STREQ(raised.what(), "reader source not set");
  }
  panic::set_hook(panic::default_hook);
}

}  // namespace
}  // namespace tui
