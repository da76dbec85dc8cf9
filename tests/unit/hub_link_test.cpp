// The session's link to the match server, over a real listening seq-packet
// socket in a scratch folder: the test plays the server's side.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <asio/io_context.hpp>

#include <array>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "hub_codec.hpp"
#include "hub_link.hpp"
#include "support/descriptors.hpp"
#include "support/temp_dir.hpp"

namespace {

using case_printing::PrintTo;
using hosted::HubLink;
using hosted::LinkEnd;
using testing_support::UniqueFd;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

using Received = std::expected<std::optional<protocol::Message>, LinkEnd>;

// An empty optional inside the expected value: the link is still up, but no packet is waiting. A
// LinkEnd in the error alternative means the link has ended instead.
const Received NOTHING_YET{std::optional<protocol::Message>()};

// Wraps a message as a successful receive, so it compares directly with what HubLink::receive
// returns.
Received got(const protocol::Message& message) {
  return Received(message);
}

sockaddr_un address_of(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than sun_path holds, so the zeroed struct keeps its terminating
  // NUL; a longer path is silently cut short here.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

int listening_socket(const std::string& path) {
  // Seq-packet keeps message boundaries: each send is one packet, and each recv returns one whole
  // packet. The tests rely on this to expect one message per packet.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const sockaddr_un address = address_of(path);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 4) != 0) {
    // Throwing makes a fixture that cannot bind fail before any test body runs, instead of handing
    // out -1.
    throw std::runtime_error("no listening socket at " + path);
  }
  return fd;
}

// The server's side of one connection.
class ServerEnd {
 public:
  // Takes the connection the link already made, so the link's connect must come first; until then
  // it waits in the listen backlog of 4. Non-blocking, so take's recv loop ends with -1 when
  // nothing is left instead of hanging.
  explicit ServerEnd(int listener) : fd_(::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) {}

  void send(const Bytes& packet) const {
    // The whole packet must go out in one call; gtest's ASSERT is allowed here because the method
    // returns void.
    ASSERT_EQ(::send(fd_.get(), packet.data(), packet.size(), 0),
              static_cast<ssize_t>(packet.size()));
  }
  void send(const protocol::Message& message) const {
    const protocol::Packet packet = protocol::encode(message);
    // Encodes, then reuses the raw-bytes overload so both paths send the same way.
    send(Bytes(packet.view().begin(), packet.view().end()));
  }

  // Every packet waiting, decoded.
  std::vector<protocol::Message> take() const {
    std::vector<protocol::Message> messages;
    std::array<std::uint8_t, protocol::MAX_PACKET> bytes{};
    ssize_t n = 0;
    // Stops on 0 (closed) or -1 (nothing waiting on the non-blocking socket). A packet larger than
    // MAX_PACKET would arrive cut short.
    while ((n = ::recv(fd_.get(), bytes.data(), bytes.size(), 0)) > 0) {
      // std::get throws if the server's side receives something that does not decode, which fails
      // the test.
      messages.push_back(std::get<protocol::Message>(
          protocol::decode({bytes.data(), static_cast<std::size_t>(n)})));
    }
    return messages;
  }

  // Releasing the descriptor closes the connection; the link then reads the end of the connection.
  void close() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

class HubLinkTest : public testing::Test {
 protected:
  HubLink connect() {
    auto link = HubLink::connect(io_.get_executor(), path_);
    if (!link) {
      throw std::runtime_error("connect: " + link.error().message());
    }
    // Unwraps the expected value; failures above surface as an exception carrying the error's
    // message.
    return std::move(*link);
  }

  // Declaration order is initialisation order: path_ needs dir_, and listener_ needs path_, so
  // these three must stay in this order.
  testing_support::TempDir dir_;
  std::string path_ = dir_.path("hub.sock");
  UniqueFd listener_{listening_socket(path_)};
  asio::io_context io_;
};

TEST(HubLinkConnect, FailsAtOnceWithoutAServer) {
  asio::io_context io;
  testing_support::TempDir dir;
  const auto nothing = HubLink::connect(io.get_executor(), dir.path("hub.sock"));
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), std::errc::no_such_file_or_directory);
  // A socket whose server has gone, as after a crash.
  UniqueFd(listening_socket(dir.path("stale.sock"))).reset();
  const auto stale = HubLink::connect(io.get_executor(), dir.path("stale.sock"));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), std::errc::connection_refused);
  // A 201-byte path exceeds sun_path, so connect must refuse it with filename_too_long rather than
  // cut it short the way address_of does.
  const auto too_long = HubLink::connect(io.get_executor(), "/" + std::string(200, 'x'));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), std::errc::filename_too_long);
}

TEST_F(HubLinkTest, SendsAndReceivesOneMessageAPacket) {
  HubLink link = connect();
  const ServerEnd server(listener_.get());
  // io_ is never run before take below, so these sends reach the socket straight away while it has
  // room.
  link.send(protocol::Hello{});
  link.send(protocol::Key{protocol::KeyPress::Esc});
  EXPECT_EQ(server.take(), (std::vector<protocol::Message>{
                               protocol::Hello{}, protocol::Key{protocol::KeyPress::Esc}}));

  EXPECT_EQ(link.receive(), NOTHING_YET) << "nothing sent yet";
  // The Paused screen is paired with a Paused phase; the decoder refuses a screen and phase that
  // disagree, which would end the link.
  const protocol::MatchView view{protocol::Screen::Paused, {.phase = protocol::Phase::Paused}, 2};
  server.send(protocol::Welcome{protocol::VERSION, 0});
  server.send(view);
  EXPECT_EQ(link.receive(), got(protocol::Welcome{protocol::VERSION, 0}));
  EXPECT_EQ(link.receive(), got(view));
  EXPECT_EQ(link.receive(), NOTHING_YET);
}

struct EndCase {
  std::string name;
  std::optional<Bytes> packet;  // none: the server closes the connection
  LinkEnd end;
};

class HubLinkEnds : public HubLinkTest, public testing::WithParamInterface<EndCase> {};

// What a server must never send ends the link, and it stays ended: no
// message after it is taken, and nothing more is sent.
TEST_P(HubLinkEnds, OnWhatAServerMayNotSend) {
  const EndCase& c = GetParam();
  HubLink link = connect();
  ServerEnd server(listener_.get());
  if (c.packet) {
    server.send(*c.packet);
    // A valid message after the bad packet shows that nothing past the end is delivered.
    server.send(protocol::Watchers{1});
  } else {
    server.close();
  }
  // The second receive checks that the end is sticky rather than reported once.
  EXPECT_EQ(link.receive(), Received(std::unexpect, c.end));
  EXPECT_EQ(link.receive(), Received(std::unexpect, c.end));
  link.send(protocol::Key{});
  if (c.packet) {
    // Only checked when the server still holds its end; after a close there is nothing to read
    // from.
    EXPECT_TRUE(server.take().empty());
  }
}

// ASessionsMessage is Hello's exact encoding: well formed, but a message only sessions send, so
// the link counts it as malformed.
INSTANTIATE_TEST_SUITE_P(
    Packets, HubLinkEnds,
    testing::Values(EndCase{"ServerClosed", std::nullopt, LinkEnd::Closed},
                    // An empty packet reads as the end of the connection.
                    EndCase{"EmptyPacket", Bytes{}, LinkEnd::Closed},
                    EndCase{"UnknownType", Bytes{0x7f}, LinkEnd::Malformed},
                    EndCase{"TruncatedWelcome", Bytes{0x81, 0x01, 0x00}, LinkEnd::Malformed},
                    EndCase{"Overlong", Bytes(protocol::MAX_PACKET + 1, 0x85), LinkEnd::Malformed},
                    EndCase{"PhaseOutOfRange",
                            Bytes{0x82, 0x01, 30, 0, 30, 0, 100, 0, 40, 0, 0, 0, 9, 0, 0},
                            LinkEnd::Malformed},
                    EndCase{"ASessionsMessage", Bytes{0x01, 0x01, 0x00}, LinkEnd::Malformed}),
    case_name<EndCase>);

// A server that does not read gets what filled its socket, then only the
// latest message once it reads again: never a backlog.
TEST_F(HubLinkTest, ASlowServerGetsTheLatestMessageNotABacklog) {
  HubLink link = connect();
  const ServerEnd server(listener_.get());
  // Enough packets to fill the socket's buffer, so that later sends cannot be written at once.
  constexpr std::uint32_t SENT = 2000;
  for (std::uint32_t id = 1; id <= SENT; ++id) {
    link.send(protocol::Publish{id, {}});
  }
  std::vector<protocol::Message> received = server.take();
  ASSERT_LT(received.size(), SENT) << "the socket never filled";
  // Running io_ lets the link finish its pending write; only the message for the last id, 2000, is
  // left to send, because later messages replace earlier ones in a single slot.
  io_.run_for(200ms);  // room again: the slot's message goes
  const std::vector<protocol::Message> after = server.take();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], protocol::Message(protocol::Publish{SENT, {}}));
  // What got through before the socket filled arrives in order with no gaps: ids 1 to
  // received.size().
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i],
              protocol::Message(protocol::Publish{static_cast<std::uint32_t>(i + 1), {}}));
  }
}

// The wait ends when a packet comes, and when the server goes.
TEST_F(HubLinkTest, WaitingEndsOnAPacketAndOnTheEnd) {
  HubLink link = connect();
  ServerEnd server(listener_.get());
  // First pass wakes on a NoGames packet, second on the server closing, using the same link both
  // times.
  for (const bool close : {false, true}) {
    bool woke = false;
    // wait_readable returns an initiation that starts the wait once it is given this handler; the
    // handler only records the wake.
    link.wait_readable()([&woke](std::error_code) { woke = true; });
    io_.run_for(50ms);
    EXPECT_FALSE(woke) << "woke with nothing to read";
    if (close) {
      server.close();
    } else {
      server.send(protocol::NoGames{});
    }
    // An io_context that ran out of work is stopped and runs nothing more until restart.
    io_.restart();
    io_.run_for(1s);
    ASSERT_TRUE(woke);
    io_.restart();
    // A close makes receive return a LinkEnd; the packet makes it return a message.
    EXPECT_TRUE(close ? !link.receive().has_value() : link.receive()->has_value());
  }
}

}  // namespace
