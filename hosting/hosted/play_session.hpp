// `play`: the game against the computer, with its own frames and keys, the
// idle limit, and, given a match server, its state for whoever watches.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>

#include "idle_limit.hpp"
#include "session_end.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"

namespace hosted {

// Plays one game loop on the console until the player quits or the idle
// limit ends them (or a signal, or a failure, as the game ends). With
// `hub_path`, the game can be watched and its title counts its watchers.
asio::awaitable<SessionResult> play(tui::EventSource& events, tui::ConsoleSession& console,
                                    tui::Signals& signals, const IdleLimit& idle,
                                    std::optional<std::string> hub_path);

}  // namespace hosted
