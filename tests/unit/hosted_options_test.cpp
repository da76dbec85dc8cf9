// rallix-hosted's command line and the idle limit it is given.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "command_line.hpp"
#include "idle_limit.hpp"

namespace {

using case_printing::PrintTo;
using namespace std::chrono_literals;

// One row of the idle-minutes table: the text as the host would type it and, when that text is
// accepted, the span it must give in milliseconds.
struct MinutesCase {
  std::string name;
  std::string text;
  // Empty means parse_idle_minutes must refuse the text, so the test then expects no limit at all.
  std::optional<std::chrono::milliseconds> span;
};

class IdleMinutes : public testing::TestWithParam<MinutesCase> {};

// The host's number as typed: whole or with a fraction, never zero, never
// anything but digits and one point.
TEST_P(IdleMinutes, ParseAsTheHostTypedThem) {
  const MinutesCase& c = GetParam();
  const std::optional<hosted::IdleLimit> limit = hosted::parse_idle_minutes(c.text);
  // Acceptance must agree before anything else is read, because span is only dereferenced on the
  // accepted side.
  ASSERT_EQ(limit.has_value(), c.span.has_value());
  if (limit) {
    // Rounding to whole milliseconds lets a span held in a finer unit still compare exactly; for
    // "0.05", 0.05 × 60,000 gives 3,000 ms.
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(limit->span), *c.span);
    // The ending line repeats the text exactly as typed, so "007" must read "Ended after 007
    // minutes without a key" and not 7.
    EXPECT_EQ(hosted::idle_ending_line(*limit), "Ended after " + c.text + " minutes without a key");
  }
}

// Each accepted span is the minutes times 60,000 ms, so "10" gives 600,000 and ".5" gives 30,000.
// A point may stand first or last but not alone. One million minutes, or 60,000,000,000 ms, is
// accepted, yet 0.001 more is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleMinutes,
    testing::Values(
        MinutesCase{"Whole", "10", 600'000ms}, MinutesCase{"Fraction", "0.05", 3'000ms},
        MinutesCase{"LeadingZeros", "007", 420'000ms}, MinutesCase{"PointFirst", ".5", 30'000ms},
        MinutesCase{"PointLast", "2.", 120'000ms}, MinutesCase{"Zero", "0", std::nullopt},
        MinutesCase{"ZeroFraction", "0.000", std::nullopt}, MinutesCase{"Empty", "", std::nullopt},
        MinutesCase{"PointAlone", ".", std::nullopt},
        MinutesCase{"TwoPoints", "1.2.3", std::nullopt},
        MinutesCase{"Negative", "-1", std::nullopt}, MinutesCase{"Exponent", "1e3", std::nullopt},
        MinutesCase{"Infinite", "inf", std::nullopt}, MinutesCase{"Spaces", " 1", std::nullopt},
        MinutesCase{"Unit", "10m", std::nullopt},
        MinutesCase{"TheLongest", "1000000", std::chrono::milliseconds(60'000'000'000)},
        MinutesCase{"PastTheLongest", "1000000.001", std::nullopt},
        MinutesCase{"BeyondTheClock", "99999999999999999999", std::nullopt}),
    case_name<MinutesCase>);

// With a 3,000 ms limit the deadline counts from the last key. A press at 2 s moves it to 5 s. At
// 4,999 ms the watch has not expired, and at exactly 5 s it has.
TEST(IdleWatch, AKeyPressMovesTheDeadline) {
  // A default time point is enough here, since only distances from it matter.
  const hosted::Clock::time_point start{};
  hosted::IdleWatch watch(*hosted::parse_idle_minutes("0.05"), start);
  EXPECT_FALSE(watch.expired(start + 2999ms));
  watch.key_pressed(start + 2s);
  EXPECT_FALSE(watch.expired(start + 4999ms));
  EXPECT_TRUE(watch.expired(start + 5s));
}

struct LineCase {
  std::string name;
  // The arguments as handed to the parser, with the mode word first.
  std::vector<const char*> arguments;
  // The mode, the idle text and the socket; or nothing for a refusal.
  std::optional<hosted::Mode> mode;
  // Empty stands for no idle limit, because the test compares an absent limit as an empty text.
  std::string idle_text{};
  // Empty stands for no hub socket, because an absent hub path is compared as an empty string.
  std::string hub{};
};

class CommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, TakesWhatTheModeNeeds) {
  const LineCase& c = GetParam();
  const auto options = hosted::parse_command_line(c.arguments);
  // On a mismatch the message shows the refusal reason, or says that the line was accepted.
  ASSERT_EQ(options.has_value(), c.mode.has_value())
      << (options ? "accepted" : "refused: " + options.error());
  if (!options) {
    // Each refusal in this table must carry a reason that can be shown.
    EXPECT_FALSE(options.error().empty());
    return;
  }
  EXPECT_EQ(options->mode, *c.mode);
  // The limit keeps its minutes as typed, so "0.5" is compared as text and not as a number.
  EXPECT_EQ(options->idle ? options->idle->minutes_text : "", c.idle_text);
  EXPECT_EQ(options->hub_path.value_or(""), c.hub);
}

using hosted::Mode;

// Play needs an idle limit and may take a hub. Versus needs both, in either order. Watch needs a
// hub and refuses an idle limit. An option given twice, a missing value, an empty hub or an
// unknown option refuses the whole line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        LineCase{"PlayAlone", {"play", "--max-idle-minutes", "10"}, Mode::Play, "10"},
        LineCase{"PlayWithAHub",
                 {"play", "--max-idle-minutes", "0.5", "--hub", "/s/hub.sock"},
                 Mode::Play,
                 "0.5",
                 "/s/hub.sock"},
        LineCase{"VersusEitherOrder",
                 {"versus", "--hub", "/s/hub.sock", "--max-idle-minutes", "3"},
                 Mode::Versus,
                 "3",
                 "/s/hub.sock"},
        LineCase{"Watch", {"watch", "--hub", "/s/hub.sock"}, Mode::Watch, "", "/s/hub.sock"},
        LineCase{"NoMode", {}, std::nullopt},
        LineCase{"UnknownMode", {"spectate", "--hub", "/s"}, std::nullopt},
        LineCase{"PlayWithoutIdle", {"play"}, std::nullopt},
        LineCase{"VersusWithoutHub", {"versus", "--max-idle-minutes", "3"}, std::nullopt},
        LineCase{"WatchersHaveNoIdleLimit",
                 {"watch", "--hub", "/s", "--max-idle-minutes", "3"},
                 std::nullopt},
        LineCase{"BadIdle", {"play", "--max-idle-minutes", "0"}, std::nullopt},
        LineCase{"OptionTwice",
                 {"play", "--max-idle-minutes", "1", "--max-idle-minutes", "2"},
                 std::nullopt},
        LineCase{"MissingValue", {"play", "--max-idle-minutes"}, std::nullopt},
        LineCase{"EmptyHub", {"watch", "--hub", ""}, std::nullopt},
        LineCase{
            "UnknownOption", {"play", "--max-idle-minutes", "1", "--fast", "yes"}, std::nullopt}),
    case_name<LineCase>);

}  // namespace
