/*
 * Gives each Message alternative a type byte and a fixed wire size. One fields() list per message
 * drives three visitors: Counter works out the sizes at compile time, Reader decodes and Writer
 * encodes, so the sizes and the field order cannot drift apart. decode checks emptiness, then the
 * type byte, then the exact size, then every value; encode writes the type byte and then the
 * fields, little-endian.
 */
#include "hub_codec.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace protocol {

namespace {

// The type byte of each message, in the order of Message's alternatives.
constexpr std::array<std::uint8_t, std::variant_size_v<Message>> TYPE_CODES{
    0x01, 0x02, 0x03, 0x04, 0x81, 0x82, 0x83, 0x84, 0x85};

// Each message's fields in wire order, written once for the reader, the
// writer and the counter alike.
template <class Io>
constexpr void fields(Io& io, Snapshot& s) {
  // Four int16 fields and three one-byte fields make a snapshot's 11 bytes.
  io(s.left_paddle_y);
  io(s.right_paddle_y);
  io(s.ball_x);
  io(s.ball_y);
  io(s.left_score);
  io(s.right_score);
  io(s.phase);
}

template <class Io>
constexpr void fields(Io& io, Hello& m) {
  io(m.version);
}

template <class Io>
constexpr void fields(Io& io, Key& m) {
  io(m.key);
}

template <class Io>
constexpr void fields(Io& io, Publish& m) {
  // Publish is 1 + 4 + 11 = 16 bytes.
  io(m.game_id);
  fields(io, m.snapshot);
}

template <class Io>
constexpr void fields(Io& io, Switch& m) {
  io(m.direction);
}

template <class Io>
constexpr void fields(Io& io, Welcome& m) {
  io(m.version);
  io(m.game_id);
}

template <class Io>
constexpr void fields(Io& io, MatchView& m) {
  // MatchView is 1 + 1 + 11 + 2 = 15 bytes.
  io(m.screen);
  fields(io, m.snapshot);
  io(m.watchers);
}

template <class Io>
constexpr void fields(Io& io, Watchers& m) {
  io(m.count);
}

template <class Io>
constexpr void fields(Io& io, WatchView& m) {
  io(m.index);
  io(m.count);
  fields(io, m.snapshot);
}

// NoGames is its type byte alone, one byte.
template <class Io>
constexpr void fields(Io&, NoGames&) {}

// Fields are shifted as unsigned values of the same width, an enum as its underlying type: an
// int16 of -1 goes out as 0xFFFF and converts back to -1.
template <class T>
using Raw =
    std::make_unsigned_t<typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>,
                                                     std::type_identity<T>>::type>;

struct Counter {
  // Summing sizeof for each field gives the wire size, with no padding counted.
  std::size_t size = 1;  // the type byte
  template <class T>
  constexpr void operator()(T&) {
    size += sizeof(T);
  }
};

template <class M>
constexpr std::size_t wire_size() {
  Counter counter;
  // fields takes a non-const message, so a value-initialized one is counted.
  M message{};
  fields(counter, message);
  return counter.size;
}

template <std::size_t... I>
constexpr auto wire_sizes(std::index_sequence<I...>) {
  return std::array<std::size_t, sizeof...(I)>{
      wire_size<std::variant_alternative_t<I, Message>>()...};
}

constexpr auto WIRE_SIZES = wire_sizes(std::make_index_sequence<std::variant_size_v<Message>>());
// This guarantees that every message fits in a Packet, so the Writer never passes the end of its
// array.
static_assert(*std::max_element(WIRE_SIZES.begin(), WIRE_SIZES.end()) <= MAX_PACKET);

struct Reader {
  std::span<const std::uint8_t> bytes;
  // Starts past the type byte; decode has already matched the size, so every read stays inside the
  // packet.
  std::size_t at = 1;
  template <class T>
  void operator()(T& value) {
    Raw<T> raw = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      // Byte i goes to bits 8i and up: the bytes 0x2E, 0x00 read as 46.
      raw = static_cast<Raw<T>>(raw | static_cast<Raw<T>>(bytes[at + i]) << (8 * i));
    }
    at += sizeof(T);
    // Any byte value becomes an enum here, which is why valid() checks each enum's range.
    value = static_cast<T>(raw);
  }
};

struct Writer {
  Packet& packet;
  template <class T>
  void operator()(const T& value) {
    const auto raw = static_cast<Raw<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      packet.bytes[packet.size++] = static_cast<std::uint8_t>(raw >> (8 * i));
    }
  }
};

bool in_range(int value, int low, int high) {
  return value >= low && value <= high;
}

bool valid(const Snapshot& s) {
  const bool left_won = s.left_score == MAX_SCORE;
  const bool right_won = s.right_score == MAX_SCORE;
  // A ball y from -1 to 61 quarters allows a quarter past either wall.
  return in_range(s.left_paddle_y, 0, MAX_PADDLE_Y) &&
         in_range(s.right_paddle_y, 0, MAX_PADDLE_Y) && in_range(s.ball_x, 0, MAX_BALL_X) &&
         in_range(s.ball_y, MIN_BALL_Y, MAX_BALL_Y) && s.left_score <= MAX_SCORE &&
         s.right_score <= MAX_SCORE && static_cast<int>(s.phase) <= static_cast<int>(Phase::Lost) &&
         // A fifth point ends the game in the tick it is scored.
         left_won == (s.phase == Phase::Won) && right_won == (s.phase == Phase::Lost);
}

bool screen_agrees(Screen screen, Phase phase) {
  switch (screen) {
    case Screen::Playing:
      return phase == Phase::Playing;
    case Screen::Paused:
      return phase == Phase::Paused;
    case Screen::Won:
      return phase == Phase::Won;
    case Screen::Lost:
      return phase == Phase::Lost;
    case Screen::WaitingForRematch:
      // WaitingForRematch with a Playing snapshot is rejected.
      return phase == Phase::Won || phase == Phase::Lost;
    case Screen::WaitingForOpponent:
    case Screen::OpponentLeft:
      return true;
  }
  // Reached for a screen byte outside the enum.
  return false;  // a screen no message may hold
}

bool valid(const Hello&) {
  return true;
}
bool valid(const Key& m) {
  // Compares the enums by number, so any key byte above 2 fails.
  return m.key <= KeyPress::Esc;
}
bool valid(const Publish& m) {
  return m.game_id != 0 && valid(m.snapshot);
}
bool valid(const Switch& m) {
  return m.direction <= Direction::Next;
}
bool valid(const Welcome&) {
  return true;
}
bool valid(const MatchView& m) {
  return valid(m.snapshot) && screen_agrees(m.screen, m.snapshot.phase) && m.watchers <= MAX_COUNT;
}
bool valid(const Watchers& m) {
  return m.count <= MAX_COUNT;
}
bool valid(const WatchView& m) {
  // A count of 0 fails, since the index must be below the count.
  return m.count >= 1 && m.count <= MAX_COUNT && m.index < m.count && valid(m.snapshot);
}
bool valid(const NoGames&) {
  return true;
}

// The compile-time recursion turns the run-time index into a static type, with one branch
// instantiated for each alternative.
template <std::size_t I = 0>
Decoded decode_alternative(std::size_t index, std::span<const std::uint8_t> packet) {
  if constexpr (I < std::variant_size_v<Message>) {
    if (index != I) {
      return decode_alternative<I + 1>(index, packet);
    }
    std::variant_alternative_t<I, Message> message{};
    Reader reader{packet};
    fields(reader, message);
    if (!valid(message)) {
      return DecodeError::OutOfRange;
    }
    return Message{std::move(message)};
  } else {
    return DecodeError::UnknownType;
  }
}

}  // namespace

// Worked case: the bytes {0x02, 0x05} give index 1 (Key), and a size of 2 matches; key 5 lies
// above Esc, so the result is OutOfRange.
Decoded decode(std::span<const std::uint8_t> packet) {
  if (packet.empty()) {
    return DecodeError::Empty;
  }
  const auto* code = std::find(TYPE_CODES.begin(), TYPE_CODES.end(), packet.front());
  if (code == TYPE_CODES.end()) {
    return DecodeError::UnknownType;
  }
  const auto index = static_cast<std::size_t>(code - TYPE_CODES.begin());
  if (packet.size() != WIRE_SIZES[index]) {
    return DecodeError::WrongSize;
  }
  return decode_alternative(index, packet);
}

Packet encode(const Message& message) {
  Packet packet;
  packet.bytes[packet.size++] = TYPE_CODES[message.index()];
  std::visit(
      [&packet](auto m) {
        Writer writer{packet};
        fields(writer, m);
      },
      message);
  return packet;
}

bool sent_by_session(const Message& message) {
  // Session messages use type bytes below 0x80 and server messages bytes at or above it.
  return TYPE_CODES[message.index()] < 0x80;
}

const char* describe(DecodeError error) {
  switch (error) {
    case DecodeError::Empty:
      return "an empty packet";
    case DecodeError::UnknownType:
      return "an unknown message";
    case DecodeError::WrongSize:
      return "a packet of the wrong size";
    case DecodeError::OutOfRange:
      return "a value out of range";
  }
  return "a malformed packet";
}

}  // namespace protocol
