// A match server on a real io_context, run in short slices by the test's
// thread, and sessions on real seq-packet socket pairs handed to it with
// the roles the test gives them. Between slices each session reads what the
// server sent it, unless the test stopped it reading.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "hub_codec.hpp"
#include "server.hpp"

namespace hub_testing {

using namespace std::chrono_literals;

template <class M, std::size_t I = 0>
constexpr std::size_t variant_index() {
  if constexpr (std::is_same_v<std::variant_alternative_t<I, protocol::Message>, M>) {
    return I;
  } else {
    return variant_index<M, I + 1>();
  }
}

class Session {
 public:
  explicit Session(int fd) : fd_(fd) {}
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void send(const protocol::Message& message);
  // A packet of any bytes, well formed or not.
  void send_bytes(std::span<const std::uint8_t> bytes);
  // Takes every packet waiting; a packet that does not decode fails the test.
  void read();
  // Leaves, as a session that quits or is killed does.
  void close();

  const std::vector<protocol::Message>& inbox() const { return inbox_; }
  bool closed() const { return closed_; }
  bool reading = true;
  // How far the test has looked through the messages of each type.
  std::array<std::size_t, std::variant_size_v<protocol::Message>> looked_at{};

  // The messages of type M received so far, oldest first.
  template <class M>
  std::vector<M> all() const {
    std::vector<M> found;
    for (const protocol::Message& message : inbox_) {
      if (const auto* m = std::get_if<M>(&message)) {
        found.push_back(*m);
      }
    }
    return found;
  }

  template <class M>
  M last() const {
    const std::vector<M> found = all<M>();
    return found.empty() ? M{} : found.back();
  }

 private:
  int fd_;
  std::vector<protocol::Message> inbox_;
  bool closed_ = false;
};

class HubTest : public testing::Test {
 public:
  explicit HubTest(hub::ServerOptions options = {});

  // A session of `role` handed to the server, which says Hello when asked.
  // The label names it in the server's log. A send buffer, when given, is
  // set on the server's end, so that a session that stops reading fills it
  // within a few packets.
  Session& connect(hub::Role role, bool hello = true, const std::string& label = "a session",
                   int server_send_buffer = 0);

  // Runs the server in slices, the sessions reading between them, until
  // `done` holds; false if it does not within the limit.
  bool serve_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s);
  void serve_for(std::chrono::milliseconds time);

  protocol::MatchView next_view(Session& session,
                                const std::function<bool(const protocol::MatchView&)>& wanted);
  protocol::WatchView next_watch_view(
      Session& session, const std::function<bool(const protocol::WatchView&)>& wanted);

  // Serves until `session` has a message of type View that `wanted`
  // accepts among those the test has not looked through yet, and returns
  // it: a test reads each session's views in the order they came. After
  // the limit, a default one with a failure.
  template <class View>
  View next(Session& session, const std::function<bool(const View&)>& wanted) {
    std::size_t& looked_at = session.looked_at[variant_index<View>()];
    View found{};
    const bool arrived = serve_until([&] {
      const std::vector<View> views = session.all<View>();
      for (; looked_at < views.size(); ++looked_at) {
        if (wanted(views[looked_at])) {
          found = views[looked_at++];
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(arrived) << "the view looked for did not come";
    return found;
  }

  // Two versus players paired into a match (the first on the left), past
  // their first views.
  std::pair<Session*, Session*> match_two(const std::string& left = "left player",
                                          const std::string& right = "right player");

  asio::io_context io;
  std::vector<std::string> log;
  hub::Server server;
  std::deque<Session> sessions;
};

// The screens a view shows, for conditions.
bool shows(const protocol::MatchView& view, protocol::Screen screen);

}  // namespace hub_testing

// How a failing check prints the messages.
namespace protocol {
void PrintTo(const Snapshot& snapshot, std::ostream* out);
void PrintTo(const MatchView& view, std::ostream* out);
void PrintTo(const WatchView& view, std::ostream* out);
}  // namespace protocol
