// What a session of one account does, worked out from the settings before
// anything is taken: which places it competes for, under which caps, and
// the command line of the hosted game it runs.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "settings.hpp"
#include "slots.hpp"

namespace session {

// The hosted game's name, and its first argument on the command line.
inline constexpr std::string_view HOSTED_NAME = "rallix-hosted";

struct LaunchPlan {
  Role role;
  std::string slots;  // the folder of places
  SlotLimits limits;
  std::vector<std::string> arguments;  // after the program's name
};

// The plan for a session of `account`, whose home is `home`: players (play
// and versus) share the places in HOME/slots, watchers have their own in
// HOME/watch-slots. The error is the one line the player reads: the account
// has no role, or it watches while watching is off.
std::expected<LaunchPlan, std::string> plan_launch(const Settings& settings,
                                                   std::string_view account,
                                                   const std::string& home);

}  // namespace session
