/*
 * Reads the mode word and then name and value pairs, taking each option at most once and only for
 * the modes that use it. After that it checks that the mode's required options came. take_option
 * refuses a repeated option, or one the mode does not use, with the same unexpected-option
 * message. check_complete keeps the usage the header shows: watch needs only --hub, play needs
 * only --max-idle-minutes, and versus needs both.
 */
#include "command_line.hpp"

#include <string_view>

namespace hosted {
namespace {

std::expected<void, std::string> take_option(Options& options, std::string_view name,
                                             std::string_view value) {
  // A second --max-idle-minutes, or one given to watch, falls through to the unexpected-option
  // error.
  if (name == "--max-idle-minutes" && options.mode != Mode::Watch && !options.idle) {
    options.idle = parse_idle_minutes(value);
    if (!options.idle) {
      return std::unexpected("--max-idle-minutes takes a positive number of minutes, not '" +
                             std::string(value) + "'");
    }
    return {};
  }
  // An empty --hub value is refused as unexpected rather than stored.
  if (name == "--hub" && !options.hub_path && !value.empty()) {
    options.hub_path = std::string(value);
    return {};
  }
  return std::unexpected("unexpected option '" + std::string(name) + "'");
}

std::expected<void, std::string> check_complete(const Options& options) {
  if (options.mode != Mode::Watch && !options.idle) {
    return std::unexpected("--max-idle-minutes is missing");
  }
  if (options.mode != Mode::Play && !options.hub_path) {
    return std::unexpected("--hub is missing");
  }
  return {};
}

}  // namespace

std::expected<Options, std::string> parse_command_line(std::span<const char* const> arguments) {
  if (arguments.empty()) {
    return std::unexpected("no mode: play, versus or watch");
  }
  const std::optional<Mode> mode = protocol::role_named(arguments[0]);
  if (!mode) {
    return std::unexpected("unknown mode '" + std::string(arguments[0]) + "'");
  }
  Options options;
  options.mode = *mode;
  // Options come in pairs, so an option left alone at the end has no value.
  for (std::size_t i = 1; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) {
      return std::unexpected("option '" + std::string(arguments[i]) + "' has no value");
    }
    if (auto taken = take_option(options, arguments[i], arguments[i + 1]); !taken) {
      return std::unexpected(taken.error());
    }
  }
  if (auto complete = check_complete(options); !complete) {
    return std::unexpected(complete.error());
  }
  return options;
}

}  // namespace hosted
