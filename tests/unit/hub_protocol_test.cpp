// The match server's messages: the wire format pinned by literal packets,
// the round trip, the malformed packets the decoder refuses, and the game's
// own states fitting the snapshot's bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "game_snapshot.hpp"
#include "hub_codec.hpp"
#include "match.hpp"
#include "session_roles.hpp"

namespace {

using namespace protocol;
using case_printing::PrintTo;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const Packet& packet) {
  return Bytes(packet.view().begin(), packet.view().end());
}

// Left paddle 7.5, right 2.0, ball (48.5, -0.25), 3 - 4, playing.
constexpr Snapshot SAMPLE{30, 8, 194, -1, 3, 4, Phase::Playing};
// The snapshot's 11 bytes: four 16-bit positions, two score bytes and a phase byte, in the order
// given by the Publish offsets below.
const Bytes SAMPLE_BYTES{0x1e, 0x00, 0x08, 0x00, 0xc2, 0x00, 0xff, 0xff, 0x03, 0x04, 0x00};

// Lays out header, snapshot, then trailer, because in a MatchView the snapshot sits before the
// 16-bit watcher count.
Bytes with_sample(Bytes head, Bytes tail = {}) {
  head.insert(head.end(), SAMPLE_BYTES.begin(), SAMPLE_BYTES.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

struct WireCase {
  std::string name;
  Message message;
  Bytes packet;
};

class Wire : public testing::TestWithParam<WireCase> {};

TEST_P(Wire, EncodesToItsPacketAndDecodesBack) {
  const WireCase& c = GetParam();
  // Both directions are pinned: encoding gives exactly these bytes, and decoding them gives back
  // an equal message.
  EXPECT_EQ(bytes_of(encode(c.message)), c.packet);
  const Decoded decoded = decode(c.packet);
  ASSERT_TRUE(std::holds_alternative<Message>(decoded));
  EXPECT_EQ(std::get<Message>(decoded), c.message);
}

// Multi-byte fields go low byte first: Hello{0x1234} is 0x34 0x12, and game id 0x01020304 is 0x04
// 0x03 0x02 0x01. Session types run from 0x01 to 0x04 and the server's from 0x81 to 0x85. A
// MatchView's 300 watchers are 0x2c 0x01.
INSTANTIATE_TEST_SUITE_P(
    Messages, Wire,
    testing::Values(
        WireCase{"hello", Hello{}, {0x01, 0x01, 0x00}},
        WireCase{"hello_of_another_version", Hello{0x1234}, {0x01, 0x34, 0x12}},
        WireCase{"key_up", Key{KeyPress::Up}, {0x02, 0x00}},
        WireCase{"key_esc", Key{KeyPress::Esc}, {0x02, 0x02}},
        WireCase{"publish", Publish{0x01020304, SAMPLE},
                 with_sample({0x03, 0x04, 0x03, 0x02, 0x01})},
        WireCase{"switch_previous", Switch{Direction::Previous}, {0x04, 0x00}},
        WireCase{"switch_next", Switch{Direction::Next}, {0x04, 0x01}},
        WireCase{"welcome_play", Welcome{1, 7}, {0x81, 0x01, 0x00, 0x07, 0x00, 0x00, 0x00}},
        WireCase{"match_view", MatchView{Screen::Playing, SAMPLE, 300},
                 with_sample({0x82, 0x01}, {0x2c, 0x01})},
        WireCase{"match_view_rematch",
                 MatchView{Screen::WaitingForRematch, {0, 46, 200, 61, 5, 2, Phase::Won}, 0},
                 {0x82, 0x05, 0x00, 0x00, 0x2e, 0x00, 0xc8, 0x00, 0x3d, 0x00, 0x05, 0x02, 0x02,
                  0x00, 0x00}},
        WireCase{"match_view_opponent_left", MatchView{Screen::OpponentLeft, SAMPLE, 0},
                 with_sample({0x82, 0x06}, {0x00, 0x00})},
        WireCase{"watchers", Watchers{MAX_COUNT}, {0x83, 0x10, 0x27}},
        WireCase{"watch_view", WatchView{2, 3, SAMPLE},
                 with_sample({0x84, 0x02, 0x00, 0x03, 0x00})},
        WireCase{"no_games", NoGames{}, {0x85}}),
    case_name<WireCase>);

struct MalformedCase {
  std::string name;
  Bytes packet;
  DecodeError expected;
};

class Malformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsRefusedWithItsReason) {
  const MalformedCase& c = GetParam();
  const Decoded decoded = decode(c.packet);
  ASSERT_TRUE(std::holds_alternative<DecodeError>(decoded));
  // describe turns a mismatching reason into readable text in the failure message.
  EXPECT_EQ(std::get<DecodeError>(decoded), c.expected) << describe(std::get<DecodeError>(decoded));
}

// Overwrites bytes of a valid 16-byte Publish (game 1) from offset `at`. std::copy checks no
// bounds, so at plus the replacement's size must stay at most 16.
Bytes publish_with(std::size_t at, Bytes replacement) {
  Bytes packet = with_sample({0x03, 0x01, 0x00, 0x00, 0x00});
  std::copy(replacement.begin(), replacement.end(), packet.begin() + static_cast<long>(at));
  return packet;
}

// Offsets in a Publish: game id 1, left paddle 5, right paddle 7, ball x 9,
// ball y 11, left score 13, right score 14, phase 15.
INSTANTIATE_TEST_SUITE_P(
    Packets, Malformed,
    testing::Values(
        MalformedCase{"empty", {}, DecodeError::Empty},
        MalformedCase{"type_zero", {0x00}, DecodeError::UnknownType},
        MalformedCase{"type_after_the_sessions", {0x05, 0x00}, DecodeError::UnknownType},
        MalformedCase{"type_before_the_servers", {0x80}, DecodeError::UnknownType},
        MalformedCase{"type_ff", Bytes(64, 0xff), DecodeError::UnknownType},
        MalformedCase{"hello_truncated", {0x01, 0x01}, DecodeError::WrongSize},
        MalformedCase{"hello_overlong", {0x01, 0x01, 0x00, 0x00}, DecodeError::WrongSize},
        MalformedCase{"no_games_with_a_byte", {0x85, 0x00}, DecodeError::WrongSize},
        MalformedCase{"key_alone", {0x02}, DecodeError::WrongSize},
        MalformedCase{"publish_padded_to_the_bound",
                      [] {
                        Bytes b = with_sample({0x03, 0x01, 0x00, 0x00, 0x00});
                        // Zero bytes after a valid Publish fill the packet up to the largest
                        // allowed size.
                        b.resize(MAX_PACKET);
                        return b;
                      }(),
                      DecodeError::WrongSize},
        MalformedCase{"key_past_esc", {0x02, 0x03}, DecodeError::OutOfRange},
        MalformedCase{"key_ff", {0x02, 0xff}, DecodeError::OutOfRange},
        MalformedCase{"switch_past_next", {0x04, 0x02}, DecodeError::OutOfRange},
        MalformedCase{"publish_game_zero", publish_with(1, {0, 0, 0, 0}), DecodeError::OutOfRange},
        MalformedCase{"paddle_below_the_floor", publish_with(5, {0xff, 0xff}),
                      DecodeError::OutOfRange},
        MalformedCase{"paddle_above_its_reach", publish_with(7, {47, 0}), DecodeError::OutOfRange},
        MalformedCase{"paddle_huge", publish_with(5, {0xff, 0x7f}), DecodeError::OutOfRange},
        MalformedCase{"ball_past_the_right_wall", publish_with(9, {201, 0}),
                      DecodeError::OutOfRange},
        MalformedCase{"ball_left_of_the_wall", publish_with(9, {0xff, 0xff}),
                      DecodeError::OutOfRange},
        MalformedCase{"ball_most_negative", publish_with(9, {0x00, 0x80}), DecodeError::OutOfRange},
        MalformedCase{"ball_two_quarters_below", publish_with(11, {0xfe, 0xff}),
                      DecodeError::OutOfRange},
        MalformedCase{"ball_two_quarters_above", publish_with(11, {62, 0}),
                      DecodeError::OutOfRange},
        MalformedCase{"score_six", publish_with(13, {6}), DecodeError::OutOfRange},
        MalformedCase{"phase_four", publish_with(15, {4}), DecodeError::OutOfRange},
        MalformedCase{"fifth_point_still_playing", publish_with(13, {5}), DecodeError::OutOfRange},
        MalformedCase{"won_without_five", publish_with(15, {2}), DecodeError::OutOfRange},
        MalformedCase{"both_sides_at_five", publish_with(13, {5, 5, 2}), DecodeError::OutOfRange},
        MalformedCase{"screen_past_the_last", with_sample({0x82, 0x07}, {0, 0}),
                      DecodeError::OutOfRange},
        MalformedCase{"playing_screen_paused_phase",
                      [] {
                        Bytes b = with_sample({0x82, 0x01}, {0, 0});
                        // In a MatchView, the snapshot starts at offset 2, so its phase byte is at
                        // 2 + 10 = 12.
                        b[12] = 1;
                        return b;
                      }(),
                      DecodeError::OutOfRange},
        MalformedCase{"rematch_asked_while_playing", with_sample({0x82, 0x05}, {0, 0}),
                      DecodeError::OutOfRange},
        MalformedCase{"watchers_past_the_bound", with_sample({0x82, 0x01}, {0x11, 0x27}),
                      DecodeError::OutOfRange},
        MalformedCase{
            "watchers_message_past_the_bound", {0x83, 0x11, 0x27}, DecodeError::OutOfRange},
        MalformedCase{"watch_view_of_no_games", with_sample({0x84, 0x00, 0x00, 0x00, 0x00}),
                      DecodeError::OutOfRange},
        MalformedCase{"watch_view_index_at_count", with_sample({0x84, 0x03, 0x00, 0x03, 0x00}),
                      DecodeError::OutOfRange},
        MalformedCase{"watch_view_count_past_the_bound",
                      with_sample({0x84, 0x00, 0x00, 0x11, 0x27}), DecodeError::OutOfRange}),
    case_name<MalformedCase>);

TEST(Protocol, TellsWhichSideSendsEachMessage) {
  for (const Message& m :
       {Message{Hello{}}, Message{Key{}}, Message{Publish{}}, Message{Switch{}}}) {
    // Printing the variant index on failure shows which message went wrong.
    EXPECT_TRUE(sent_by_session(m)) << m.index();
  }
  for (const Message& m : {Message{Welcome{}}, Message{MatchView{}}, Message{Watchers{}},
                           Message{WatchView{}}, Message{NoGames{}}}) {
    EXPECT_FALSE(sent_by_session(m)) << m.index();
  }
}

// The accounts' roles go by name through the settings and the hosted
// game's command line: each name reads back as its role, and nothing else
// names one.
TEST(Protocol, NamesEachRoleOnce) {
  for (const Role role : {Role::Play, Role::Versus, Role::Watch}) {
    // Each name must read back as the same role it was made from.
    EXPECT_EQ(role_named(role_name(role)), role) << role_name(role);
  }
  EXPECT_EQ(role_named("play"), Role::Play);
  EXPECT_EQ(role_named("versus"), Role::Versus);
  EXPECT_EQ(role_named("watch"), Role::Watch);
  // Matching is exact and case-sensitive: a different case, a trailing space or another word names
  // no role.
  for (const char* name : {"", "Play", "play ", "watcher", "unknown"}) {
    EXPECT_EQ(role_named(name), std::nullopt) << '"' << name << '"';
  }
}

// What the snapshot carries of a record, and what a picture needs.
void expect_same_picture(const GameState& drawn, const GameState& state) {
  EXPECT_EQ(drawn.player_paddle_x, state.player_paddle_x);
  EXPECT_EQ(drawn.player_paddle_y, state.player_paddle_y);
  EXPECT_EQ(drawn.computer_paddle_x, state.computer_paddle_x);
  EXPECT_EQ(drawn.computer_paddle_y, state.computer_paddle_y);
  EXPECT_EQ(drawn.ball_x, state.ball_x);
  EXPECT_EQ(drawn.ball_y, state.ball_y);
  EXPECT_EQ(drawn.player_score, state.player_score);
  EXPECT_EQ(drawn.computer_score, state.computer_score);
  EXPECT_EQ(drawn.phase, state.phase);
}

// Every state that seeded play reaches, against the computer and in a
// match, from both sides, travels in a Publish and comes back whole.
TEST(Protocol, CarriesEveryStateOfPlay) {
  // A fixed seed makes the 300,000 ticks repeat exactly, so a failing tick can be found again.
  std::mt19937 random(20261212);
  GameState game;
  GameState match;
  for (int tick = 0; tick < 300'000; ++tick) {
    // Up and down each take one draw in eight; the rest leave the paddles alone, so the ball can
    // score and games reach their end.
    const unsigned draw = random() % 8;
    const Side side = random() % 2 == 0 ? Side::Left : Side::Right;
    if (draw == 0) {
      game.move_player_paddle_up();
      move_paddle(match, side, PaddleMove::Up);
    } else if (draw == 1) {
      game.move_player_paddle_down();
      move_paddle(match, side, PaddleMove::Down);
    }
    game.update();
    update_match(match);
    // Checks the game against the computer, the match, and the match as the right side sees it.
    for (const GameState& state : {game, match, view_from(match, Side::Right)}) {
      const Packet packet = encode(Publish{1, snapshot_of(state)});
      const Decoded decoded = decode(packet.view());
      ASSERT_TRUE(std::holds_alternative<Message>(decoded)) << "at tick " << tick;
      const auto& publish = std::get<Publish>(std::get<Message>(decoded));
      expect_same_picture(game_state_of(publish.snapshot), state);
      // Stops at the first tick that differs instead of reporting every later tick.
      if (testing::Test::HasFailure()) {
        FAIL() << "at tick " << tick;
      }
    }
    for (GameState* state : {&game, &match}) {
      // Finished games are reset so that play runs through many games, not one.
      if (state->phase == GamePhase::Won || state->phase == GamePhase::Lost) {
        state->reset();
      }
    }
  }
}

}  // namespace
