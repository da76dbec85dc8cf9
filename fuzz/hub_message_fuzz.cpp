// Feeds the match server's message decoder arbitrary packets and checks
// what must hold for any of them: a packet it accepts encodes back to the
// same bytes, every value of an accepted message is within its bounds, and
// a refusal gives the reason that fits the packet.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <utility>
#include <variant>

#include "hub_codec.hpp"

namespace {

using namespace protocol;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "hub message invariant broken: %s\n", what);
    std::abort();
  }
}

void check(const Snapshot& s) {
  require(s.left_paddle_y >= 0 && s.left_paddle_y <= MAX_PADDLE_Y, "left paddle in the field");
  require(s.right_paddle_y >= 0 && s.right_paddle_y <= MAX_PADDLE_Y, "right paddle in the field");
  require(s.ball_x >= 0 && s.ball_x <= MAX_BALL_X, "ball x in the field");
  require(s.ball_y >= MIN_BALL_Y && s.ball_y <= MAX_BALL_Y, "ball y in the field");
  require(s.left_score <= MAX_SCORE && s.right_score <= MAX_SCORE, "scores up to five");
  require(static_cast<int>(s.phase) <= 3, "a phase");
  require((s.phase == Phase::Won) == (s.left_score == MAX_SCORE), "left wins at five");
  require((s.phase == Phase::Lost) == (s.right_score == MAX_SCORE), "right wins at five");
}

struct Checker {
  void operator()(const Hello&) const {}
  void operator()(const Key& m) const { require(static_cast<int>(m.key) <= 2, "a key"); }
  void operator()(const Publish& m) const {
    require(m.game_id != 0, "a game id");
    check(m.snapshot);
  }
  void operator()(const Switch& m) const {
    require(static_cast<int>(m.direction) <= 1, "a direction");
  }
  void operator()(const Welcome&) const {}
  void operator()(const MatchView& m) const {
    require(static_cast<int>(m.screen) <= 6, "a screen");
    require(m.watchers <= MAX_COUNT, "watchers bounded");
    check(m.snapshot);
  }
  void operator()(const Watchers& m) const { require(m.count <= MAX_COUNT, "watchers bounded"); }
  void operator()(const WatchView& m) const {
    require(m.count >= 1 && m.count <= MAX_COUNT && m.index < m.count, "game i of n");
    check(m.snapshot);
  }
  void operator()(const NoGames&) const {}
};

// The size of each message type's packet by its type byte; 0 for a byte
// that names no message. Read off the encoder, one message of each type.
std::array<std::size_t, 256> packet_sizes() {
  std::array<std::size_t, 256> sizes{};
  [&sizes]<std::size_t... Type>(std::index_sequence<Type...>) {
    const auto note = [&sizes](const Packet& packet) { sizes[packet.bytes[0]] = packet.size; };
    (note(encode(Message(std::in_place_index<Type>))), ...);
  }
  (std::make_index_sequence<std::variant_size_v<Message>>{});
  return sizes;
}

DecodeError expected_refusal(std::span<const std::uint8_t> packet) {
  static const std::array<std::size_t, 256> sizes = packet_sizes();
  if (packet.empty()) {
    return DecodeError::Empty;
  }
  const std::size_t size = sizes[packet[0]];
  if (size == 0) {
    return DecodeError::UnknownType;
  }
  return size == packet.size() ? DecodeError::OutOfRange : DecodeError::WrongSize;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> packet(data, size);
  const Decoded decoded = decode(packet);
  if (const auto* error = std::get_if<DecodeError>(&decoded)) {
    require(*error == expected_refusal(packet), "the reason that fits the packet");
    return 0;
  }
  require(size <= MAX_PACKET, "nothing past the size bound");
  const Message& message = std::get<Message>(decoded);
  std::visit(Checker{}, message);
  const Packet again = encode(message);
  require(again.size == size, "re-encodes to the same size");
  for (std::size_t i = 0; i < size; ++i) {
    require(again.bytes[i] == data[i], "re-encodes to the same bytes");
  }
  return 0;
}
