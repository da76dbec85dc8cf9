// Ctrl+C and Ctrl+Break that come as console control events rather than as
// keys: sent by another process, or Ctrl+Break typed (raw input makes only
// Ctrl+C a key). The signals' control handler hands them on here, and the
// open event source, which has said where they go, takes them as the Ctrl+C
// key, so that they end the game the way the key does.
//
// Windows runs control handlers on a thread of its own, so the route is
// process-wide and handed over under a lock; the delivery itself is posted
// to the event source's executor and runs on the reactor's thread.
#pragma once

#include <asio/any_io_executor.hpp>
#include <functional>

namespace tui::detail {

// From now on a break runs `deliver` on `executor`. `route` names the
// route, so that only its owner can end it.
void route_breaks_to(const asio::any_io_executor& executor, std::function<void()> deliver,
                     const void* route);

// Ends the route named `route`, if it is the current one.
void stop_routing_breaks(const void* route);

// Posts the current route's delivery; false when there is none.
bool route_break();

}  // namespace tui::detail
