/*
 * Maps a peer's uid to its role and limits each role to exactly one kind of message.
 */
#include "roles.hpp"

#include <variant>

namespace hub {

// The roles are tried in order play, versus, watch, so a uid shared by two roles gets the first. A
// role with no uid never matches.
std::optional<Role> role_of(const RoleUids& uids, uid_t uid) {
  if (uids.play == uid) {
    return Role::Play;
  }
  if (uids.versus == uid) {
    return Role::Versus;
  }
  if (uids.watch == uid) {
    return Role::Watch;
  }
  return std::nullopt;
}

bool may_send(Role role, const protocol::Message& message) {
  switch (role) {
    case Role::Play:
      return std::holds_alternative<protocol::Publish>(message);
    case Role::Versus:
      return std::holds_alternative<protocol::Key>(message);
    case Role::Watch:
      return std::holds_alternative<protocol::Switch>(message);
  }
  // Reached only for a `role` outside the enum, which then may send nothing.
  return false;
}

}  // namespace hub
