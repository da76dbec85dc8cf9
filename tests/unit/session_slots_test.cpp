// The places of hosted games: a file each, held with flock. Real files in a
// fresh folder, laid out as serve-ssh lays them out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "slots.hpp"
#include "support/temp_dir.hpp"
#include "support/tmux_session.hpp"
#include "support/wait_until.hpp"

namespace {

using session::SlotRefusal;
using session::take_slot;

// SetUp makes an empty "slots" folder inside the temporary dir. make(count) then creates the gate
// file and count empty slot files, using the paths that gate_path and slot_path give.
class Places : public testing::Test {
 protected:
  void make(unsigned count) {
    // The temporary ofstream creates the empty file and closes it at the end of the statement.
    std::ofstream(session::gate_path(folder()));
    for (unsigned index = 0; index < count; ++index) {
      std::ofstream(session::slot_path(folder(), index));
    }
  }
  std::string folder() const { return dir.path("slots"); }
  void SetUp() override { std::filesystem::create_directory(folder()); }

  testing_support::TempDir dir;
};

// The limits {3, 3} mean three places in all and three per address, so three different addresses
// fill the server and a fourth is refused as Full.
TEST_F(Places, GoUpToTheCapThenTheServerIsFull) {
  make(3);
  std::vector<session::Slot> held;
  for (const char* address : {"192.0.2.1", "192.0.2.2", "192.0.2.3"}) {
    auto slot = take_slot(folder(), {3, 3}, address);
    ASSERT_TRUE(slot) << slot.error().detail;
    // Keeping the Slot keeps its place taken, so each one is moved into the vector.
    held.push_back(std::move(*slot));
  }
  const auto fourth = take_slot(folder(), {3, 3}, "192.0.2.4");
  ASSERT_FALSE(fourth);
  EXPECT_EQ(fourth.error().refusal, SlotRefusal::Full);

  // Destroying a Slot frees its place, so the next address gets in.
  held.pop_back();  // a game ends
  EXPECT_TRUE(take_slot(folder(), {3, 3}, "192.0.2.4"));
}

// The limits {4, 2} let one address take two places. Its third is refused as Full while places are
// still free, and another address still gets in.
TEST_F(Places, OneAddressGetsItsShareAndOthersStillGetIn) {
  make(4);
  std::vector<session::Slot> held;
  for (int game = 0; game < 2; ++game) {
    auto slot = take_slot(folder(), {4, 2}, "2001:db8::7");
    ASSERT_TRUE(slot) << slot.error().detail;
    held.push_back(std::move(*slot));
  }
  const auto third = take_slot(folder(), {4, 2}, "2001:db8::7");
  ASSERT_FALSE(third);
  EXPECT_EQ(third.error().refusal, SlotRefusal::Full);
  EXPECT_TRUE(take_slot(folder(), {4, 2}, "2001:db8::8"));
  // An address is counted by what its held places say, not by what freed ones said.
  held.pop_back();
  EXPECT_TRUE(take_slot(folder(), {4, 2}, "2001:db8::7"));
}

// A game inherits its session's place; the place frees only when both are
// gone, however they end.
TEST_F(Places, FreeWhenTheLastHolderIsKilled) {
  // The holder process takes the only place and forks a child. The child inherits the descriptor,
  // sends its pid over the pipe and pauses, then the holder exits with 0. The place must stay
  // taken until the child is killed as well.
  make(1);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto slot = take_slot(folder(), {1, 1}, "local");
    // Only the inner fork's child becomes the game. The holder falls through to _exit, with status
    // 0 only if it got the slot.
    if (slot && ::fork() == 0) {
      // The "game": holds the inherited descriptor while its parent is gone.
      const pid_t self = ::getpid();
      // The result of write is discarded on purpose.
      static_cast<void>(::write(ready[1], &self, sizeof self));
      ::pause();
    }
    ::_exit(slot ? 0 : 1);
  }
  pid_t game = -1;
  // The read blocks until the game has sent its pid, so by then the game holds the inherited
  // descriptor.
  ASSERT_EQ(::read(ready[0], &game, sizeof game), static_cast<ssize_t>(sizeof game));
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(take_slot(folder(), {1, 1}, "local")) << "the game still holds the place";

  ::kill(game, SIGKILL);
  std::optional<session::Slot> taken;
  // A successful take is kept in taken, so the place stays held and the lambda keeps reporting
  // true.
  const auto take = [&] {
    if (auto slot = take_slot(folder(), {1, 1}, "local")) {
      taken.emplace(std::move(*slot));
    }
    return taken.has_value();
  };
  // The test polls every millisecond for up to five seconds, because the lock frees only after the
  // killed process's descriptors are closed.
  EXPECT_TRUE(
      testing_support::wait_until(take, std::chrono::seconds(5), std::chrono::milliseconds(1)))
      << "the killed game's place did not free";
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST_F(Places, AreUnavailableWithoutTheirFolder) {
  const auto slot = take_slot(dir.path("none"), {1, 1}, "local");
  ASSERT_FALSE(slot);
  // With no folder, the refusal is Unavailable rather than Full, and its detail names the gate
  // file.
  EXPECT_EQ(slot.error().refusal, SlotRefusal::Unavailable);
  EXPECT_NE(slot.error().detail.find("gate"), std::string::npos) << slot.error().detail;
}

struct AddressCase {
  const char* name;
  const char* connection;
  const char* address;
};

using case_printing::PrintTo;

class ClientAddress : public testing::TestWithParam<AddressCase> {};

// The connection's first space-separated field comes back in one canonical spelling, so an IPv6
// address written in long form is given in compressed form.
TEST_P(ClientAddress, IsTheFirstFieldInOneSpelling) {
  EXPECT_EQ(session::client_address(GetParam().connection), GetParam().address);
}

// A null connection, an empty one, a host name and an address with junk stuck to it all fall back
// to "local".
INSTANTIATE_TEST_SUITE_P(
    Connections, ClientAddress,
    testing::Values(AddressCase{"ipv4", "203.0.113.5 52144 198.51.100.1 2222", "203.0.113.5"},
                    AddressCase{"ipv6", "2001:db8::1 52144 2001:db8::2 2222", "2001:db8::1"},
                    AddressCase{"ipv6_long_form", "2001:0db8:0000:0000:0000:0000:0000:0001 1 :: 2",
                                "2001:db8::1"},
                    AddressCase{"none", nullptr, "local"}, AddressCase{"empty", "", "local"},
                    AddressCase{"not_an_address", "example.org 1 2 3", "local"},
                    AddressCase{"ipv4_with_junk", "203.0.113.5x 1 2 3", "local"}),
    case_name<AddressCase>);

}  // namespace
