// The three kinds of session that talk to the match server, one account
// each: a play session (a game against the computer, which others may
// watch), a versus player, and a watcher. The server tells them apart by
// their account, never by what they say.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace protocol {

enum class Role : std::uint8_t { Play, Versus, Watch };

// "play", "versus" or "watch", as the accounts' roles are named.
const char* role_name(Role role);

// The role of that name, if there is one: the names role_name gives.
std::optional<Role> role_named(std::string_view name);

}  // namespace protocol
