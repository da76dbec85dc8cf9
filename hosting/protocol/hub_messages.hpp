// The messages between the match server (rallix-hub) and the hosted
// sessions: `play` (a game against the computer, which others may watch),
// `versus` (one side of a match between two people) and `watch`.
//
// Transport: a Unix SOCK_SEQPACKET socket, one message a packet. A packet
// is at most MAX_PACKET bytes; each message has one fixed size, so an
// empty, truncated or overlong packet is malformed. Fields are
// little-endian; the first byte is the message type. Positions travel in
// quarter units of the field (every position in the game is a multiple of
// 0.25) as signed 16-bit integers.
//
// Wire sizes, type byte included:
//   client -> server                 server -> client
//   0x01 Hello     3                 0x81 Welcome    7
//   0x02 Key       2                 0x82 MatchView 15
//   0x03 Publish  16                 0x83 Watchers   3
//   0x04 Switch    2                 0x84 WatchView 16
//                                    0x85 NoGames    1
// A Snapshot is 11 bytes: left paddle y, right paddle y, ball x, ball y
// (int16 each), left score, right score, phase (uint8 each).
//
// The conversation:
// - The session connects and sends Hello, once, as its first message. Its
//   role is not in it: the server takes the role from the peer's uid.
// - The server answers Welcome with its own protocol version and, to a play
//   session, the id of that session's game (else 0). When the versions
//   differ the server closes the connection after its Welcome; the session
//   then tells its player that Rallix is being updated.
// - Then, by role:
//   play:   the server sends Watchers whenever the count of people watching
//           this game changes (none is sent while it stays 0); the session
//           sends Publish with its game's state, and only while the count
//           is above 0. A Publish that comes just after the count fell to 0
//           is taken and shown to no one.
//   versus: the session sends Key for Up, Down and Esc; the server sends
//           MatchView after every change of the match or of the player's
//           screen: the match as this player sees it, own paddle on the left.
//   watch:  the session sends Switch; the server sends WatchView (game i of
//           n, from the left player's side) after every change of the
//           watched game, or NoGames while there is none.
// - A session leaves by closing its connection (q, Ctrl+C, or any end).
//   Everything the server sends after Welcome is a state, and the newest
//   replaces one not yet sent: a session that reads slowly gets the latest
//   state, never a backlog.
//
// The server closes a connection, and only that one, when its peer's uid
// has no role, when the server is full, when no Hello came in time, and on
// any message that is malformed, unknown, out of order (a second Hello),
// not allowed for the role, over the rate a person can reach, or a Publish
// for another game than the session's own. A closed connection is how a
// session learns that the server stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>

namespace protocol {

// Changed whenever a message changes in any way.
inline constexpr std::uint16_t VERSION = 1;

inline constexpr std::size_t MAX_PACKET = 64;

// The bound on every count and index: games, watchers.
inline constexpr std::uint16_t MAX_COUNT = 10'000;

// Field bounds in quarter units. The ball may stand a quarter past the top
// or bottom wall, where the game turns it back without correcting it; a
// paddle's bottom edge stays between the floor and the highest the user's
// paddle reaches, half a unit of its top past the top wall.
inline constexpr std::int16_t QUARTERS = 4;
inline constexpr std::int16_t MAX_BALL_X = 50 * QUARTERS;
inline constexpr std::int16_t MIN_BALL_Y = -1;
inline constexpr std::int16_t MAX_BALL_Y = 15 * QUARTERS + 1;
inline constexpr std::int16_t MAX_PADDLE_Y = 46;  // 11.5
inline constexpr std::uint8_t MAX_SCORE = 5;

// The game's phase, from the left side: Won means the left side won.
enum class Phase : std::uint8_t { Playing = 0, Paused = 1, Won = 2, Lost = 3 };

struct Snapshot {
  std::int16_t left_paddle_y = 0;  // quarter units
  std::int16_t right_paddle_y = 0;
  std::int16_t ball_x = 0;
  std::int16_t ball_y = 0;
  std::uint8_t left_score = 0;
  std::uint8_t right_score = 0;
  Phase phase = Phase::Playing;

  bool operator==(const Snapshot&) const = default;
};

enum class KeyPress : std::uint8_t { Up = 0, Down = 1, Esc = 2 };

enum class Direction : std::uint8_t { Previous = 0, Next = 1 };

// What a versus player's session shows.
enum class Screen : std::uint8_t {
  WaitingForOpponent = 0,  // in the waiting line
  Playing = 1,
  Paused = 2,
  Won = 3,
  Lost = 4,
  WaitingForRematch = 5,  // this player asked for another match
  OpponentLeft = 6,
};

// client -> server

struct Hello {
  std::uint16_t version = VERSION;
  bool operator==(const Hello&) const = default;
};

struct Key {
  KeyPress key = KeyPress::Up;
  bool operator==(const Key&) const = default;
};

struct Publish {
  std::uint32_t game_id = 0;  // never 0
  Snapshot snapshot;
  bool operator==(const Publish&) const = default;
};

struct Switch {
  Direction direction = Direction::Next;
  bool operator==(const Switch&) const = default;
};

// server -> client

struct Welcome {
  std::uint16_t version = VERSION;
  std::uint32_t game_id = 0;
  bool operator==(const Welcome&) const = default;
};

// The screens that show a match (Playing, Paused, Won, Lost) agree with the
// snapshot's phase; WaitingForRematch comes only after the end. The
// snapshot is from the receiver's side.
struct MatchView {
  Screen screen = Screen::WaitingForOpponent;
  Snapshot snapshot;
  std::uint16_t watchers = 0;
  bool operator==(const MatchView&) const = default;
};

struct Watchers {
  std::uint16_t count = 0;
  bool operator==(const Watchers&) const = default;
};

// Game index + 1 of count, counted from 0: index < count.
struct WatchView {
  std::uint16_t index = 0;
  std::uint16_t count = 1;
  Snapshot snapshot;
  bool operator==(const WatchView&) const = default;
};

struct NoGames {
  bool operator==(const NoGames&) const = default;
};

using Message =
    std::variant<Hello, Key, Publish, Switch, Welcome, MatchView, Watchers, WatchView, NoGames>;

}  // namespace protocol
