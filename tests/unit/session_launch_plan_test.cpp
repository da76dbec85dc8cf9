// What a session does for each account: the places it competes for, their
// caps, and the hosted game's command line, from the settings serve-ssh writes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "launch_plan.hpp"

namespace {

using session::Role;
using Arguments = std::vector<std::string>;

// HOME is the folder that the plan's slot paths are joined under: the test expects plan->slots to
// be HOME, then a slash, then the row's relative folder.
const std::string HOME = "/var/lib/rallix-ssh";
// The same path is the hub_socket setting and the value expected after --hub, so the test checks
// that the plan passes it through unchanged.
const std::string SOCKET = "/var/lib/rallix-ssh/hub/hub.sock";

// Every case gets the same settings except for watching. The player caps (200, 4) differ from the
// watcher caps (150, 3), so each row shows which pair the plan chose. Each role's account is named
// after the role.
session::Settings settings(bool watching) {
  session::Settings made;
  made.max_players = 200;
  made.max_per_address = 4;
  made.max_play_time = std::chrono::seconds(3600);
  // The idle limit is a string, and the expected arguments carry the same text "0.5", so the plan
  // must hand it on exactly as typed.
  made.max_idle_minutes = "0.5";
  made.max_watchers = 150;
  made.max_watchers_per_address = 3;
  made.hub_socket = SOCKET;
  made.watching = watching;
  made.roles = {{"play", Role::Play}, {"versus", Role::Versus}, {"watch", Role::Watch}};
  return made;
}

// One row per account: slots is the expected folder relative to HOME, limits holds the two
// expected caps, and arguments is the exact command line, order included.
struct Case {
  const char* name;
  const char* account;
  bool watching;
  const char* slots;  // under HOME
  session::SlotLimits limits;
  Arguments arguments;
};

using case_printing::PrintTo;

class Launch : public testing::TestWithParam<Case> {};

TEST_P(Launch, TakesItsPlaceAndRunsTheHostedGameInItsRole) {
  const Case& row = GetParam();
  const auto plan = session::plan_launch(settings(row.watching), row.account, HOME);
  // The assert stops the test before a failed plan is dereferenced, and it prints the plan's
  // error.
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(plan->slots, HOME + "/" + row.slots);
  // Only the two caps are compared, field by field, not the whole limits struct.
  EXPECT_EQ(plan->limits.max_players, row.limits.max_players);
  EXPECT_EQ(plan->limits.max_per_address, row.limits.max_per_address);
  EXPECT_EQ(plan->arguments, row.arguments);
}

// Trace the rows. Play drops --hub when watching is off, but versus keeps --hub either way. Watch
// alone gets "watch-slots" with caps 150 and 3, and it gets no --max-idle-minutes. case_name<Case>
// names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Accounts, Launch,
    testing::Values(Case{"play_publishes_for_watchers",
                         "play",
                         true,
                         "slots",
                         {200, 4},
                         {"play", "--max-idle-minutes", "0.5", "--hub", SOCKET}},
                    Case{"play_publishes_nothing_without_watching",
                         "play",
                         false,
                         "slots",
                         {200, 4},
                         {"play", "--max-idle-minutes", "0.5"}},
                    Case{"versus_shares_the_players_places",
                         "versus",
                         true,
                         "slots",
                         {200, 4},
                         {"versus", "--max-idle-minutes", "0.5", "--hub", SOCKET}},
                    Case{"versus_plays_without_watching_too",
                         "versus",
                         false,
                         "slots",
                         {200, 4},
                         {"versus", "--max-idle-minutes", "0.5", "--hub", SOCKET}},
                    Case{"watch_has_places_of_its_own_and_no_idle_limit",
                         "watch",
                         true,
                         "watch-slots",
                         {150, 3},
                         {"watch", "--hub", SOCKET}}),
    case_name<Case>);

// line is the exact text the player is shown, and it is compared whole.
struct RefusedCase {
  const char* name;
  const char* account;
  bool watching;
  const char* line;
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WithTheLineThePlayerReads) {
  const auto plan = session::plan_launch(settings(GetParam().watching), GetParam().account, HOME);
  ASSERT_FALSE(plan);
  EXPECT_EQ(plan.error(), GetParam().line);
}

// "playing" is refused even though it starts with "play", because an account's role is looked up
// by its whole name. The watch account with watching off gets its own message, not the no-role
// one.
INSTANTIATE_TEST_SUITE_P(
    Accounts, Refused,
    testing::Values(
        RefusedCase{"an_account_without_a_role", "daemon", true,
                    "Rallix could not start: session.conf gives the account daemon no role"},
        RefusedCase{"a_name_that_is_only_a_role", "playing", true,
                    "Rallix could not start: session.conf gives the account playing no role"},
        RefusedCase{"a_watcher_while_watching_is_off", "watch", false,
                    "Watching is turned off on this server"}),
    case_name<RefusedCase>);

}  // namespace
