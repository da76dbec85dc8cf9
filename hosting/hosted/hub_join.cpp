/*
 * Joins the match server once, waiting for its first message under a single WELCOME_WAIT timer.
 * Because the timer is started once, it bounds the whole wait, not each read. A first message
 * other than a Welcome counts as unavailable, and only a version mismatch counts as updating.
 */
#include "hub_join.hpp"

#include <asio/experimental/parallel_group.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <variant>

namespace hosted {
namespace {

// The server's first message, or nothing when it said nothing in time or
// ended the link.
asio::awaitable<std::optional<protocol::Message>> first_message(HubLink& link) {
  asio::steady_timer timer(co_await asio::this_coro::executor, WELCOME_WAIT);
  for (;;) {
    const auto received = link.receive();
    if (!received) {
      co_return std::nullopt;
    }
    // Each pass reads before it waits, so a packet already queued is taken without waiting.
    if (*received) {
      co_return **received;
    }
    const auto [order, timer_error, wait_error] =
        co_await asio::experimental::make_parallel_group(
            timer.async_wait(asio::experimental::deferred), link.wait_readable())
            .async_wait(asio::experimental::wait_for_one(), asio::use_awaitable);
    // The timer finishing first means the server said nothing in time; otherwise the socket may be
    // readable and the loop reads again.
    if (order[0] == 0) {
      co_return std::nullopt;
    }
  }
}

}  // namespace

asio::awaitable<std::expected<HubLink, JoinRefusal>> join_hub(std::string path) {
  auto link = HubLink::connect(co_await asio::this_coro::executor, path);
  if (!link) {
    co_return std::unexpected(JoinRefusal::Unavailable);
  }
  link->send(protocol::Hello{});
  const std::optional<protocol::Message> first = co_await first_message(*link);
  const auto* welcome = first ? std::get_if<protocol::Welcome>(&*first) : nullptr;
  if (welcome == nullptr) {
    co_return std::unexpected(JoinRefusal::Unavailable);
  }
  if (welcome->version != protocol::VERSION) {
    co_return std::unexpected(JoinRefusal::Updating);
  }
  co_return std::move(*link);
}

}  // namespace hosted
