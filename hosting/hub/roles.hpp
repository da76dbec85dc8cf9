// Who a peer is: the role of a session comes from its account, told by the
// kernel (SO_PEERCRED), never from what the session says.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

#include "hub_messages.hpp"
#include "session_roles.hpp"

namespace hub {

using protocol::Role;

// The account of each role; a role without one has no sessions.
struct RoleUids {
  std::optional<uid_t> play;
  std::optional<uid_t> versus;
  std::optional<uid_t> watch;
};

std::optional<Role> role_of(const RoleUids& uids, uid_t uid);

// What a session of `role` may send once it has said Hello: play sessions
// publish their game, versus players press keys, watchers switch games.
bool may_send(Role role, const protocol::Message& message);

}  // namespace hub
