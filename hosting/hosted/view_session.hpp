// `versus` and `watch`: the loop of a session that shows the match
// server's views. It draws each view as it comes, and after a resize or a
// continue; it sends the player's keys on at once. Nothing ticks here: the
// server runs the games.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>

#include "hub_link.hpp"
#include "idle_limit.hpp"
#include "session_end.hpp"
#include "tui/terminal/console_session.hpp"
#include "tui/terminal/event_source.hpp"
#include "tui/terminal/signals.hpp"
#include "view_screen.hpp"

namespace hosted {

// Runs until the player leaves, an ending signal comes, the idle limit (if
// any) ends the player, the server goes away or breaks the protocol, or the
// terminal fails. Before returning it closes the terminal object, then the
// event source.
asio::awaitable<SessionResult> show_views(tui::EventSource& events, tui::ConsoleSession& console,
                                          tui::Signals& signals, HubLink& link, ViewScreen& screen,
                                          std::optional<IdleLimit> idle);

}  // namespace hosted
