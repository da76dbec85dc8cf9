// The hosted session's settings file: what it accepts, and what it turns away.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>

#include "case_name.hpp"
#include "settings.hpp"
#include "support/temp_dir.hpp"

namespace {

using session::Role;
using session::Settings;

// What serve-ssh writes.
const std::string GOOD =
    "# Written by scripts/serve-ssh\n"
    "max-players 200\n"
    "max-per-address 4\n"
    "max-seconds 3600\n"
    "max-idle-minutes 10\n"
    "max-watchers 150\n"
    "max-watchers-per-address 3\n"
    "hub-socket /var/lib/rallix-ssh/hub/hub.sock\n"
    "watching on\n"
    "role play play\n"
    "role versus versus\n"
    "role watch watch\n";

// GOOD with the line of `name` given `value` instead, or left out without one.
std::string with(const std::string& name, const char* value) {
  // with() walks GOOD one line at a time. It replaces each line that begins with the name and a
  // space, or drops it when value is null, and keeps every other line with its newline restored.
  // For example, with("role", nullptr) drops all three role lines.
  std::istringstream lines(GOOD);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    // The space after the name keeps "max-watchers" from also matching the
    // "max-watchers-per-address" line.
    if (line.starts_with(name + " ")) {
      if (value != nullptr) {
        text += name + " " + value + "\n";
      }
    } else {
      text += line + "\n";
    }
  }
  // Every line ends in a newline, so text appended to the result starts a line of its own.
  return text;
}

// The counts are compared as unsigned numbers, max-seconds becomes a seconds duration, and
// max-idle-minutes stays as the typed string.
TEST(SettingsText, ReadsEverySettingAsServeSshWritesIt) {
  const auto settings = session::parse_settings(GOOD);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->max_players, 200u);
  EXPECT_EQ(settings->max_per_address, 4u);
  EXPECT_EQ(settings->max_play_time, std::chrono::seconds(3600));
  EXPECT_EQ(settings->max_idle_minutes, "10");
  EXPECT_EQ(settings->max_watchers, 150u);
  EXPECT_EQ(settings->max_watchers_per_address, 3u);
  EXPECT_EQ(settings->hub_socket, "/var/lib/rallix-ssh/hub/hub.sock");
  EXPECT_TRUE(settings->watching);
  // The expected map uses std::less<>, the same transparent comparator as the roles map, so the
  // two types compare equal.
  EXPECT_EQ(settings->roles,
            (std::map<std::string, Role, std::less<>>{
                {"play", Role::Play}, {"versus", Role::Versus}, {"watch", Role::Watch}}));
}

// check runs on the parsed settings, so each row asserts only the field its text changes.
struct Accepted {
  const char* name;
  std::string text;
  std::function<void(const Settings&)> check;
};

using case_printing::PrintTo;

class AcceptedText : public testing::TestWithParam<Accepted> {};

TEST_P(AcceptedText, IsReadAsMeant) {
  const auto settings = session::parse_settings(GetParam().text);
  // The assert stops the test before *settings is read from a failed parse, and it prints the
  // error.
  ASSERT_TRUE(settings) << settings.error();
  GetParam().check(*settings);
}

// The first row shows that leading blank lines and spaces, a tab and a carriage return around the
// value, a trailing comment and trailing blank lines all still give 12. The idle rows keep "0.050"
// with its zeros and accept 1000000.000 as the top. The socket row accepts a slash plus 106
// characters (107 in all), while 108 is refused below.
INSTANTIATE_TEST_SUITE_P(
    Texts, AcceptedText,
    testing::Values(
        Accepted{"comments_blanks_and_spaces",
                 "\n  " + with("max-players", "\t12 \r") + "  # the end\n\n",
                 [](const Settings& s) { EXPECT_EQ(s.max_players, 12u); }},
        Accepted{"idle_minutes_kept_as_typed", with("max-idle-minutes", "0.050"),
                 [](const Settings& s) { EXPECT_EQ(s.max_idle_minutes, "0.050"); }},
        Accepted{"idle_minutes_as_many_as_the_game_takes", with("max-idle-minutes", "1000000.000"),
                 [](const Settings& s) { EXPECT_EQ(s.max_idle_minutes, "1000000.000"); }},
        Accepted{"watching_off", with("watching", "off"),
                 [](const Settings& s) { EXPECT_FALSE(s.watching); }},
        Accepted{"no_role_lines", with("role", nullptr),
                 [](const Settings& s) { EXPECT_TRUE(s.roles.empty()); }},
        Accepted{"the_longest_socket_path",
                 with("hub-socket", ("/" + std::string(106, 'h')).c_str()),
                 [](const Settings& s) { EXPECT_EQ(s.hub_socket.size(), 107u); }},
        Accepted{"roles_by_account_not_by_role",
                 with("role", nullptr) + "role rallix-a play\nrole rallix_b play\nrole w9 watch\n",
                 [](const Settings& s) {
                   // Accounts may use hyphens, underscores and digits after their first letter.
                   EXPECT_EQ(session::role_of(s, "rallix-a"), Role::Play);
                   EXPECT_EQ(session::role_of(s, "rallix_b"), Role::Play);
                   EXPECT_EQ(session::role_of(s, "w9"), Role::Watch);
                   // Once the default role lines are dropped, the account "play" has no role: a
                   // role name is not an account.
                   EXPECT_EQ(session::role_of(s, "play"), std::nullopt);
                 }}),
    case_name<Accepted>);

// error is only part of the message, matched with find, so a row can give just its distinctive
// part.
struct Refused {
  const char* name;
  std::string text;
  const char* error;  // a part of the error
};

class RefusedText : public testing::TestWithParam<Refused> {};

TEST_P(RefusedText, NamesItsFault) {
  const auto settings = session::parse_settings(GetParam().text);
  ASSERT_FALSE(settings);
  EXPECT_NE(settings.error().find(GetParam().error), std::string::npos) << settings.error();
}

// These fragments are shared by the refused rows below.
const char* const WHOLE = "takes a positive whole number";
const char* const MINUTES = "max-idle-minutes takes a number of minutes above zero";
const char* const SOCKET = "hub-socket takes an absolute path";
const char* const ROLE = "role takes an account name and play, versus or watch";

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedText,
    testing::Values(
        Refused{"unknown_name", GOOD + "max-games 4\n", "line 13: unknown setting max-games"},
        Refused{"no_value", GOOD + "max-players\n", "line 13: a name without a value"},
        Refused{"given_twice", GOOD + "max-watchers 3\n", "line 13: max-watchers is given twice"},
        Refused{"zero", with("max-players", "0"), "line 2: max-players takes a positive whole"},
        Refused{"negative", with("max-per-address", "-1"), WHOLE},
        Refused{"not_a_number", with("max-watchers", "many"), WHOLE},
        Refused{"trailing_junk", with("max-watchers-per-address", "20x"), WHOLE},
        Refused{"beyond_any_host", with("max-seconds", "99999999999999999999"), WHOLE},
        Refused{"idle_zero", with("max-idle-minutes", "0"), MINUTES},
        Refused{"idle_zero_with_a_fraction", with("max-idle-minutes", "0.000"), MINUTES},
        Refused{"idle_without_whole_part", with("max-idle-minutes", ".5"), MINUTES},
        Refused{"idle_without_fraction_digits", with("max-idle-minutes", "5."), MINUTES},
        Refused{"idle_two_points", with("max-idle-minutes", "1.2.3"), MINUTES},
        Refused{"idle_negative", with("max-idle-minutes", "-1"), MINUTES},
        Refused{"idle_exponent", with("max-idle-minutes", "1e3"), MINUTES},
        Refused{"idle_comma", with("max-idle-minutes", "1,5"), MINUTES},
        // The game refuses these: every session would end at its start.
        Refused{"idle_past_the_games_limit", with("max-idle-minutes", "2000000"), MINUTES},
        Refused{"idle_a_fraction_past_the_games_limit", with("max-idle-minutes", "1000000.001"),
                MINUTES},
        Refused{"idle_past_any_limit", with("max-idle-minutes", "12345678901234567"), MINUTES},
        Refused{"socket_relative", with("hub-socket", "hub/hub.sock"), SOCKET},
        Refused{"socket_with_a_space", with("hub-socket", "/var/lib/my hub.sock"), SOCKET},
        Refused{"socket_a_folder", with("hub-socket", "/var/lib/rallix-ssh/hub/"), SOCKET},
        Refused{"socket_past_an_address", with("hub-socket", ("/" + std::string(107, 'h')).c_str()),
                SOCKET},
        Refused{"watching_yes", with("watching", "yes"), "watching takes on or off"},
        Refused{"role_unknown", GOOD + "role chess chess\n", ROLE},
        Refused{"role_without_role", GOOD + "role chess\n", ROLE},
        Refused{"role_not_an_account", GOOD + "role Chess play\n", ROLE},
        Refused{"role_from_a_digit", GOOD + "role 9lives play\n", ROLE},
        Refused{"role_given_twice_for_one_account", GOOD + "role play watch\n",
                "line 13: role takes"},
        Refused{"empty", "", "max-players is missing"}),
    case_name<Refused>);

// Each setting but the roles is needed: a file without it is refused.
TEST(SettingsText, RefusesEverySettingLeftOut) {
  // The settings are dropped one at a time, and each must fail with exactly "<name> is missing".
  // Role lines are not in the list because a file may have none.
  for (const char* name : {"max-players", "max-per-address", "max-seconds", "max-idle-minutes",
                           "max-watchers", "max-watchers-per-address", "hub-socket", "watching"}) {
    const auto settings = session::parse_settings(with(name, nullptr));
    ASSERT_FALSE(settings) << name;
    EXPECT_EQ(settings.error(), std::string(name) + " is missing");
  }
}

// The file itself must be one that only root may change.
class SettingsFile : public testing::Test {
 protected:
  // The mode is set with chmod after the file is written, so the process umask cannot mask the
  // bits under test.
  std::string write(const std::string& text, mode_t mode) {
    const std::string path = dir.path("session.conf");
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
    return path;
  }
  testing_support::TempDir dir;
};

// (That it reads root's own file is shown end to end, by every hosted game.)
TEST_F(SettingsFile, IsRefusedWhenOthersMayWriteIt) {
  // 0666 lets both group and others write, 0664 only the group, and 0646 only others. Each one
  // must be refused.
  for (const mode_t mode : {0666, 0664, 0646}) {
    const auto settings = session::read_settings(write(GOOD, mode));
    // std::oct prints the failing mode in octal, as it is written in the list.
    ASSERT_FALSE(settings) << std::oct << mode;
    EXPECT_NE(settings.error().find("only root may change"), std::string::npos) << settings.error();
  }
}

TEST_F(SettingsFile, IsRefusedWhenMissing) {
  const auto settings = session::read_settings(dir.path("missing.conf"));
  ASSERT_FALSE(settings);
  // The error carries the system's text for a missing file, so the reason reaches the reader.
  EXPECT_NE(settings.error().find("No such file"), std::string::npos) << settings.error();
}

}  // namespace
