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

}  // namespace protocol
