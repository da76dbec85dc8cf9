// The main loop's turns, driven in process: a terminal object over the
// in-memory console, and an event source reading keys that the test types
// into a pseudo-terminal (or sends to a socket, for a read that fails).
//
// Ticks come from the real clock, so their number is not fixed in advance;
// it is read back from the game afterwards (the play is deterministic), and
// every rule is checked against it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "case_name.hpp"
#include "game.hpp"
#include "main_loop.hpp"
#include "support/descriptors.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/memory_backend.hpp"
#include "tui/terminal/signals.hpp"
#include "tui/terminal/terminal.hpp"

namespace {

using namespace std::chrono_literals;
using Call = tui::MemoryBackend::Call;
using case_printing::PrintTo;
using main_loop::RunResult;
using testing_support::UniqueFd;

constexpr tui::Size SCREEN{80, 24};

// How many ticks of play from a fresh game give `state`; none when no
// number within a long game does (the loop played something else).
std::optional<int> ticks_played(GameState state) {
  state.running = true;  // what the quit key changed
  GameState replay;
  for (int ticks = 0; ticks <= 100'000; ++ticks) {
    if (replay == state) {
      return ticks;
    }
    replay.update();
  }
  return std::nullopt;
}

struct Turns {
  int frames = 0;
  std::optional<int> ticks;
  bool succeeded = false;
};

// What reaches the loop after the case's delay.
enum class Then {
  Keys,               // the keys are typed
  KeysThenHangUp,     // then the terminal goes away
  ReadErrorThenKeys,  // a read fails first
};

struct Case {
  const char* name;
  Then then;
  std::string keys;
  // Items that end a turn before the loop ends: keys that change nothing,
  // and failed reads.
  int items_before_end;
  std::chrono::milliseconds delay;
};

// Keys typed at a pseudo-terminal in raw mode, as the game's console is.
class TerminalLine {
 public:
  TerminalLine() : pty_(SCREEN) { pty_.make_raw(); }

  int input() const { return pty_.slave; }

  void type(const std::string& keys) const {
    EXPECT_EQ(::write(pty_.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // As when the terminal's window closes: every later read fails at once.
  void hang_up() { testing_support::close_fd(pty_.master); }

 private:
  testing_support::Pty pty_;
};

// Keys as datagrams to a UDP socket on the loopback address, which stands
// in for the terminal because one of its reads can be made to fail and the
// reads after it still work: connected to a port nobody listens on, the
// socket's own datagram is refused, and the refusal fails its next read
// with ECONNREFUSED.
class SocketLine {
 public:
  SocketLine() { connect_to(port_of(UniqueFd(bound_socket()).get())); }

  int input() const { return ours_.get(); }

  void fail_a_read() const { EXPECT_EQ(::send(ours_.get(), "?", 1, 0), 1); }

  void type(const std::string& keys) const {
    connect_to(port_of(keys_.get()));
    const sockaddr_in to = loopback(port_of(ours_.get()));
    EXPECT_EQ(::sendto(keys_.get(), keys.data(), keys.size(), 0,
                       reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(keys.size()));
  }

 private:
  static sockaddr_in loopback(in_port_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = port;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
  }

  static int bound_socket() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in any_port = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&any_port), sizeof any_port) != 0) {
      throw std::runtime_error("no UDP socket on the loopback address");
    }
    return fd;
  }

  static in_port_t port_of(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    return address.sin_port;
  }

  void connect_to(in_port_t port) const {
    const sockaddr_in to = loopback(port);
    if (::connect(ours_.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
      throw std::runtime_error("connect failed");
    }
  }

  UniqueFd ours_{bound_socket()};  // the line the event source reads
  UniqueFd keys_{bound_socket()};  // where the keys come from
};

// What the line does after the case's delay, on the loop's own reactor.
void act(TerminalLine& line, const Case& c, asio::io_context&) {
  line.type(c.keys);
  if (c.then == Then::KeysThenHangUp) {
    line.hang_up();
  }
}

void act(SocketLine& line, const Case& c, asio::io_context& context) {
  line.fail_a_read();
  // The refusal is read before the keys come.
  auto later = std::make_shared<asio::steady_timer>(context, 100ms);
  later->async_wait([&line, &c, later](std::error_code) { line.type(c.keys); });
}

// Runs the loop until it returns, reading `line`.
template <class Line>
Turns play(const Case& c) {
  asio::io_context context;
  Line line;
  auto owned = std::make_unique<tui::MemoryBackend>(SCREEN);
  const tui::MemoryBackend& console = *owned;
  tui::ConsoleSession session(tui::Terminal(std::move(owned), SCREEN));
  tui::EventSource events = tui::EventSource::open(context.get_executor(), line.input());
  tui::Signals signals(context.get_executor());
  GameState state;

  asio::steady_timer delay(context, c.delay);
  delay.async_wait([&](std::error_code) { act(line, c, context); });
  std::optional<RunResult> result;
  asio::co_spawn(context, main_loop::run(events, state, session, signals),
                 [&](std::exception_ptr error, RunResult ended) {
                   if (error) {
                     std::rethrow_exception(error);
                   }
                   result = std::move(ended);
                   signals.close();
                 });
  // Only a loop that never ends runs this long.
  context.run_for(20s);

  const auto& calls = console.calls();
  return Turns{.frames = static_cast<int>(std::ranges::count(calls, Call::Size)),
               .ticks = ticks_played(state),
               .succeeded = result.has_value() && result->has_value()};
}

Turns play(const Case& c) {
  return c.then == Then::ReadErrorThenKeys ? play<SocketLine>(c) : play<TerminalLine>(c);
}

class MainLoopTurns : public testing::TestWithParam<Case> {};

// A frame before the first wait, one after every tick and every item, and
// none once a quit key has ended the game or the terminal has gone (which
// ends it with an error). A failed read is an item that changes nothing.
TEST_P(MainLoopTurns, DrawOneFramePerTickAndItemAndNoneAfterTheEnd) {
  const Case& c = GetParam();
  const Turns turns = play(c);
  EXPECT_EQ(turns.succeeded, c.then != Then::KeysThenHangUp);
  ASSERT_TRUE(turns.ticks.has_value()) << "the game was not left as ticks alone leave it";
  EXPECT_EQ(turns.frames, 1 + *turns.ticks + c.items_before_end);
}

INSTANTIATE_TEST_SUITE_P(Keys, MainLoopTurns,
                         testing::Values(Case{"QuitAtOnce", Then::Keys, "q", 0, 0ms},
                                         Case{"QuitAfterTicks", Then::Keys, "q", 0, 300ms},
                                         Case{"UnboundKeysThenQuit", Then::Keys, "xQ1 q", 4, 100ms},
                                         Case{"CtrlC", Then::Keys, "\x03", 0, 100ms},
                                         Case{"HangUp", Then::KeysThenHangUp, "", 0, 200ms},
                                         Case{"ReadErrorThenQuit", Then::ReadErrorThenKeys, "q", 1,
                                              100ms}),
                         case_name<Case>);

}  // namespace
