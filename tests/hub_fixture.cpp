/*
 * Runs a hub::Server on the fixture's io_context in 1 ms slices on the test's own thread, with
 * each Session holding the test's end of an AF_UNIX seq-packet pair whose other end the server
 * adopts. serve_until is the one loop. It runs a slice, lets every session still reading drain its
 * socket into its inbox, then checks the test's condition, so next and match_two see messages only
 * through it. Each session keeps per-type counts in looked_at, so successive next calls return
 * later views.
 */
#include "hub_fixture.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace hub_testing {

Session::~Session() {
  close();
}

void Session::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void Session::send(const protocol::Message& message) {
  send_bytes(protocol::encode(message).view());
}

void Session::send_bytes(std::span<const std::uint8_t> bytes) {
  // MSG_NOSIGNAL keeps a server-closed peer from raising SIGPIPE. EPIPE and ECONNRESET are then
  // expected, as the server may already have dropped this session, while any other error, EAGAIN
  // included, fails the test.
  const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  if (sent < 0 && errno != EPIPE && errno != ECONNRESET) {
    ADD_FAILURE() << "a session could not send: errno " << errno;
  }
}

void Session::read() {
  while (!closed_ && fd_ >= 0) {
    std::array<std::uint8_t, protocol::MAX_PACKET> buffer{};
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) {
      // EAGAIN only means the queue is empty for now; any other error ends reading for good.
      closed_ = errno != EAGAIN && errno != EWOULDBLOCK;
      return;
    }
    // The server sends no empty packet: a read of nothing is its close.
    if (n == 0) {
      closed_ = true;
      return;
    }
    const protocol::Decoded decoded =
        protocol::decode(std::span(buffer.data(), static_cast<std::size_t>(n)));
    if (const auto* error = std::get_if<protocol::DecodeError>(&decoded)) {
      // Packets still queued behind the bad one are left for the next slice.
      ADD_FAILURE() << "the server sent " << protocol::describe(*error);
      return;
    }
    inbox_.push_back(std::get<protocol::Message>(decoded));
  }
}

HubTest::HubTest(hub::ServerOptions options)
    : server(io, options, [this](const std::string& line) { log.push_back(line); }) {}

Session& HubTest::connect(hub::Role role, bool hello, const std::string& label,
                          int server_send_buffer) {
  std::array<int, 2> ends{};
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    ADD_FAILURE() << "socketpair: errno " << errno;
  }
  if (server_send_buffer > 0 && ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &server_send_buffer,
                                             sizeof(server_send_buffer)) != 0) {
    ADD_FAILURE() << "SO_SNDBUF: errno " << errno;
  }
  server.adopt(ends[0], role, label);
  // A deque keeps the references handed out for earlier sessions valid as this one is added.
  Session& session = sessions.emplace_back(ends[1]);
  if (hello) {
    session.send(protocol::Hello{});
    EXPECT_TRUE(serve_until([&session] { return !session.all<protocol::Welcome>().empty(); }))
        << label << " was not welcomed";
  }
  return session;
}

bool HubTest::serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto give_up = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // run_for leaves the io_context stopped once it runs out of work, and it runs nothing more
    // until restarted.
    io.restart();
    io.run_for(1ms);
    for (Session& session : sessions) {
      if (session.reading) {
        session.read();
      }
    }
    // done is checked before the limit, so a condition met in the last slice still returns true.
    if (done()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
  }
}

void HubTest::serve_for(std::chrono::milliseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  // The extra second lets the clock condition end the loop before serve_until's own limit does.
  serve_until([until] { return std::chrono::steady_clock::now() >= until; }, time + 1s);
}

protocol::MatchView HubTest::next_view(
    Session& session, const std::function<bool(const protocol::MatchView&)>& wanted) {
  return next<protocol::MatchView>(session, wanted);
}

protocol::WatchView HubTest::next_watch_view(
    Session& session, const std::function<bool(const protocol::WatchView&)>& wanted) {
  return next<protocol::WatchView>(session, wanted);
}

std::pair<Session*, Session*> HubTest::match_two(const std::string& left,
                                                 const std::string& right) {
  Session& a = connect(hub::Role::Versus, true, left);
  Session& b = connect(hub::Role::Versus, true, right);
  for (Session* player : {&a, &b}) {
    // Marks each player's first Playing view as looked at, so the test's own next_view calls start
    // after it.
    next_view(*player, [](const auto& view) { return shows(view, protocol::Screen::Playing); });
  }
  return {&a, &b};
}

bool shows(const protocol::MatchView& view, protocol::Screen screen) {
  return view.screen == screen;
}

}  // namespace hub_testing

namespace protocol {

// gtest finds these printers by argument-dependent lookup, which is why they sit in the protocol
// namespace.
void PrintTo(const Snapshot& s, std::ostream* out) {
  *out << "{paddles " << s.left_paddle_y << " " << s.right_paddle_y << ", ball " << s.ball_x << ","
       << s.ball_y << ", " << int{s.left_score} << " - " << int{s.right_score} << ", phase "
       << static_cast<int>(s.phase) << " (quarters)}";
}

void PrintTo(const MatchView& view, std::ostream* out) {
  *out << "{screen " << static_cast<int>(view.screen) << ", ";
  PrintTo(view.snapshot, out);
  *out << ", " << view.watchers << " watching}";
}

void PrintTo(const WatchView& view, std::ostream* out) {
  *out << "{game " << view.index + 1 << " of " << view.count << ", ";
  PrintTo(view.snapshot, out);
  *out << "}";
}

}  // namespace protocol
