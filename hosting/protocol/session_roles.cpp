/*
 * Maps each role to its account name and back; role_named tries each of the three roles against
 * role_name, so the two directions always agree, and a name like "unknown" never parses.
 */
#include "session_roles.hpp"

namespace protocol {

const char* role_name(Role role) {
  switch (role) {
    case Role::Play:
      return "play";
    case Role::Versus:
      return "versus";
    case Role::Watch:
      return "watch";
  }
  return "unknown";
}

std::optional<Role> role_named(std::string_view name) {
  for (const Role role : {Role::Play, Role::Versus, Role::Watch}) {
    if (name == role_name(role)) {
      return role;
    }
  }
  return std::nullopt;
}

}  // namespace protocol
