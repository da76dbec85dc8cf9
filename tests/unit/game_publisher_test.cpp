// A play game's side of watching, turn by turn on a clock the test sets,
// against a listening socket where the test plays the match server.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <asio/io_context.hpp>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "game_publisher.hpp"
#include "game_snapshot.hpp"
#include "hub_codec.hpp"
#include "support/descriptors.hpp"
#include "support/temp_dir.hpp"

namespace {

using hosted::Clock;
using hosted::GamePublisher;
using testing_support::UniqueFd;
using namespace std::chrono_literals;

constexpr std::uint32_t GAME_ID = 7;

class GamePublisherTest : public testing::Test {
 protected:
  GamePublisherTest() {
    listen();
    publisher_.emplace(io_.get_executor(), path_, now_);
  }

  void listen() {
    listener_ = std::make_unique<UniqueFd>(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    ::unlink(path_.c_str());
    if (::bind(listener_->get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0 ||
        ::listen(listener_->get(), 4) != 0) {
      throw std::runtime_error("no listening socket");
    }
  }

  // The connection the publisher made, if it made one.
  void accept() {
    server_ = std::make_unique<UniqueFd>(
        ::accept4(listener_->get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    ASSERT_GE(server_->get(), 0) << "no connection";
  }

  void say(const protocol::Message& message) const {
    const protocol::Packet packet = protocol::encode(message);
    ASSERT_EQ(::send(server_->get(), packet.bytes.data(), packet.size, 0),
              static_cast<ssize_t>(packet.size));
  }

  // Every message waiting. A session that closed its end with messages
  // unread shows as one ECONNRESET before the packets it sent.
  std::vector<protocol::Message> heard() const {
    std::vector<protocol::Message> messages;
    std::array<std::uint8_t, protocol::MAX_PACKET> bytes{};
    for (;;) {
      const ssize_t n = ::recv(server_->get(), bytes.data(), bytes.size(), 0);
      if (n < 0 && errno == ECONNRESET) {
        continue;
      }
      if (n <= 0) {
        return messages;
      }
      messages.push_back(std::get<protocol::Message>(
          protocol::decode({bytes.data(), static_cast<std::size_t>(n)})));
    }
  }

  // A game that has moved on by `ticks`.
  static GameState after(int ticks) {
    GameState state;
    for (int i = 0; i < ticks; ++i) {
      state.update();
    }
    return state;
  }

  static protocol::Message publish(const GameState& state) {
    return protocol::Publish{GAME_ID, protocol::snapshot_of(state)};
  }

  // Connected as it was made, greeted and welcomed.
  void welcome() {
    ASSERT_NO_FATAL_FAILURE(accept());
    EXPECT_EQ(heard(), std::vector<protocol::Message>{protocol::Hello{}});
    say(protocol::Welcome{protocol::VERSION, GAME_ID});
  }

  testing_support::TempDir dir_;
  std::string path_ = dir_.path("hub.sock");
  std::unique_ptr<UniqueFd> listener_;
  std::unique_ptr<UniqueFd> server_;
  asio::io_context io_;
  Clock::time_point now_{};
  std::optional<GamePublisher> publisher_;
};

using Messages = std::vector<protocol::Message>;

// Only while someone watches, and only what changed; whoever comes to watch
// gets the state at once.
TEST_F(GamePublisherTest, PublishesEveryChangeOnlyWhileWatched) {
  ASSERT_NO_FATAL_FAILURE(welcome());
  publisher_->turn(after(1), now_);
  publisher_->turn(after(2), now_);
  EXPECT_EQ(heard(), Messages{}) << "published with nobody watching";
  EXPECT_EQ(publisher_->watchers(), 0);

  say(protocol::Watchers{2});
  publisher_->turn(after(2), now_);
  EXPECT_EQ(publisher_->watchers(), 2);
  publisher_->turn(after(2), now_);
  publisher_->turn(after(3), now_);
  EXPECT_EQ(heard(), (Messages{publish(after(2)), publish(after(3))}));

  say(protocol::Watchers{0});
  publisher_->turn(after(4), now_);
  EXPECT_EQ(heard(), Messages{});
  say(protocol::Watchers{1});
  publisher_->turn(after(4), now_);
  EXPECT_EQ(heard(), Messages{publish(after(4))}) << "a new watcher waits for a change";
}

// A server that goes away leaves the game unwatched, and is tried again
// RETRY_PERIOD later, never before.
TEST_F(GamePublisherTest, TriesAgainAfterTheServerWentAway) {
  ASSERT_NO_FATAL_FAILURE(welcome());
  say(protocol::Watchers{1});
  publisher_->turn(after(1), now_);
  EXPECT_EQ(publisher_->watchers(), 1);
  server_->reset();
  publisher_->turn(after(2), now_);
  EXPECT_EQ(publisher_->watchers(), 0);

  publisher_->turn(after(3), now_ + hosted::RETRY_PERIOD - 1ms);
  pollfd waiting{listener_->get(), POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 0), 0) << "tried again too soon";
  publisher_->turn(after(3), now_ + hosted::RETRY_PERIOD);
  ASSERT_NO_FATAL_FAILURE(accept());
  EXPECT_EQ(heard(), Messages{protocol::Hello{}});
}

struct RefusalCase {
  std::string name;
  protocol::Message said;
};

class GamePublisherRefusals : public GamePublisherTest,
                              public testing::WithParamInterface<RefusalCase> {};

// A server of another version, or one that sends what a play game never
// gets, is left: nothing is published to it.
TEST_P(GamePublisherRefusals, LeaveTheServer) {
  ASSERT_NO_FATAL_FAILURE(accept());
  say(GetParam().said);
  say(protocol::Watchers{1});
  publisher_->turn(after(1), now_);
  EXPECT_EQ(publisher_->watchers(), 0);
  EXPECT_EQ(heard(), Messages{protocol::Hello{}});
  char byte = 0;
  EXPECT_EQ(::recv(server_->get(), &byte, 1, 0), 0) << "the link is still open";
}

INSTANTIATE_TEST_SUITE_P(
    Messages, GamePublisherRefusals,
    testing::Values(RefusalCase{"AnotherVersion",
                                protocol::Welcome{protocol::VERSION + 1, GAME_ID}},
                    RefusalCase{"NoGameId", protocol::Welcome{protocol::VERSION, 0}},
                    RefusalCase{"AMatchView", protocol::MatchView{}}),
    [](const testing::TestParamInfo<RefusalCase>& row) { return row.param.name; });

// No server at all: every turn returns at once, and the game is unwatched.
TEST(GamePublisher, WithoutAServerTheGameIsUnwatched) {
  asio::io_context io;
  testing_support::TempDir dir;
  const Clock::time_point start{};
  GamePublisher publisher(io.get_executor(), dir.path("hub.sock"), start);
  for (int turn = 0; turn < 100; ++turn) {
    publisher.turn(GameState{}, start + turn * 50ms);
  }
  EXPECT_EQ(publisher.watchers(), 0);
}

}  // namespace
