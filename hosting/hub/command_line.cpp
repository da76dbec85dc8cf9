/*
 * Parses rallix-hub's arguments as option and value pairs into a CommandLine, checking each value
 * as it is set and the whole line once all are read. set_option picks the setter by option name,
 * whole_number accepts only text that is wholly a number of the target type, and roles_apart
 * refuses two roles that share one uid.
 */
#include "command_line.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "hub_messages.hpp"

namespace hub {

namespace {

template <class Number>
std::optional<Number> whole_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Refuses out-of-range values, trailing text such as "12x", and empty text; from_chars takes no
  // leading space or plus sign.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::expected<void, std::string> set_uid(std::optional<uid_t>& role, std::string_view option,
                                         std::string_view value) {
  const auto uid = whole_number<uid_t>(value);
  // -1 is no account; 0 is root, whose sessions never get a role.
  if (!uid || *uid == 0 || *uid == std::numeric_limits<uid_t>::max()) {
    return std::unexpected(std::string(option) +
                           " takes the uid of an account other than root, not " +
                           std::string(value));
  }
  role = *uid;
  return {};
}

std::expected<void, std::string> set_max_connections(ServerOptions& options,
                                                     std::string_view value) {
  const auto count = whole_number<std::size_t>(value);
  if (!count || *count == 0 || *count > protocol::MAX_COUNT) {
    return std::unexpected("--max-connections takes a whole number from 1 to " +
                           std::to_string(protocol::MAX_COUNT) + ", not " + std::string(value));
  }
  options.max_connections = *count;
  return {};
}

std::expected<void, std::string> set_option(CommandLine& line, std::string_view option,
                                            std::string_view value) {
  if (option == "--socket") {
    // A later --socket replaces an earlier one; each repeated option likewise overwrites its
    // value.
    line.socket_path = value;
    return {};
  }
  if (option == "--play-uid") {
    return set_uid(line.server.roles.play, option, value);
  }
  if (option == "--versus-uid") {
    return set_uid(line.server.roles.versus, option, value);
  }
  if (option == "--watch-uid") {
    return set_uid(line.server.roles.watch, option, value);
  }
  if (option == "--max-connections") {
    return set_max_connections(line.server, value);
  }
  return std::unexpected("unknown option " + std::string(option));
}

// One account has one role: the server could not tell its sessions apart.
bool roles_apart(const RoleUids& uids) {
  const auto same = [](const std::optional<uid_t>& a, const std::optional<uid_t>& b) {
    return a && b && *a == *b;
  };
  // A role left out is empty and never clashes, so only two given roles with one uid fail, as with
  // --play-uid 1000 --watch-uid 1000.
  return !same(uids.play, uids.versus) && !same(uids.play, uids.watch) &&
         !same(uids.versus, uids.watch);
}

}  // namespace

std::expected<CommandLine, std::string> parse_command_line(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::size_t at = 0; at < args.size(); ++at) {
    // --help stops parsing at once: nothing after it is checked, and no socket is needed.
    if (args[at] == "--help") {
      line.help = true;
      return line;
    }
    // An option in last place has no value, so a lone "--socket" fails here before set_option sees
    // it.
    if (at + 1 == args.size()) {
      return std::unexpected(std::string(args[at]) + " needs a value");
    }
    if (auto set = set_option(line, args[at], args[at + 1]); !set) {
      return std::unexpected(set.error());
    }
    // Skips the value just consumed, so the loop steps two arguments at a time.
    ++at;
  }
  if (line.socket_path.empty()) {
    return std::unexpected("--socket PATH is needed");
  }
  if (!roles_apart(line.server.roles)) {
    return std::unexpected("each role needs an account of its own");
  }
  return line;
}

}  // namespace hub
