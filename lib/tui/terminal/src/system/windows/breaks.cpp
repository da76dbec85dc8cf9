/*
 * Holds one process-wide route for console breaks under a mutex. Setting the route replaces any
 * earlier one. Ending it works only for the name that set it. `route_break` reads the executor and
 * posts the delivery under the same lock, so it sees a whole route or none.
 */
#include "system/windows/breaks.hpp"

#include <asio/post.hpp>
#include <mutex>
#include <optional>
#include <utility>

namespace tui::detail {
namespace {

struct Route {
  std::mutex mutex;
  std::optional<asio::any_io_executor> executor;
  std::function<void()> deliver;
  const void* name = nullptr;
};

// Control handlers are process-wide, and so is where they send a break.
Route& route() {
  static Route instance;
  return instance;
}

}  // namespace

void route_breaks_to(const asio::any_io_executor& executor, std::function<void()> deliver,
                     const void* name) {
  Route& r = route();
  const std::lock_guard lock(r.mutex);
  r.executor = executor;
  r.deliver = std::move(deliver);
  r.name = name;
}

void stop_routing_breaks(const void* name) {
  Route& r = route();
  const std::lock_guard lock(r.mutex);
  // Another owner's route has replaced this one, so it stays in place.
  if (r.name == name) {
    r.executor.reset();
    r.deliver = nullptr;
    r.name = nullptr;
  }
}

bool route_break() {
  Route& r = route();
  const std::lock_guard lock(r.mutex);
  if (!r.executor) {
    return false;
  }
  asio::post(*r.executor, r.deliver);
  return true;
}

}  // namespace tui::detail
