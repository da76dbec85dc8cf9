/*
 * Reads and checks a game account's session.conf. read_settings opens the file without following a
 * link, requires a regular, root-owned file that group and others cannot write, and reads at most
 * LARGEST_FILE bytes. parse_settings walks the text line by line, finds each name in FIELDS and
 * lets that field's reader check and store the value into one Settings. Every name but role must
 * appear exactly once. An error is one line that names the path and the line number.
 */
#include "settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <set>

#include "idle_minutes.hpp"

namespace session {
namespace {

// Far above what one host serves; keeps the arithmetic on it plain.
constexpr unsigned long long LARGEST_VALUE = 1'000'000;
// The file is a few lines; anything longer is not ours.
constexpr std::size_t LARGEST_FILE = 4096;
// Room for a week of minutes with a fraction finer than a second.
constexpr std::size_t LONGEST_MINUTES = 16;
// What useradd takes, and what serve-ssh checks its names against.
constexpr std::size_t LONGEST_ACCOUNT = 31;
// The terminating NUL of a socket address needs its byte.
constexpr std::size_t LONGEST_SOCKET = sizeof(sockaddr_un{}.sun_path) - 1;

constexpr std::string_view ROLE = "role";

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// Only text made wholly of digits, from 1 to LARGEST_VALUE, is accepted. from_chars refuses a sign
// or empty text, trailing bytes such as "5s" leave end short, and "0" fails the zero check.
bool read_whole(std::string_view text, unsigned& into) {
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value == 0 ||
      value > LARGEST_VALUE) {
    return false;
  }
  into = static_cast<unsigned>(value);
  return true;
}

// Digits, then at most one '.' with digits after it: a number of minutes
// that the hosted game takes too, or every game would end as it starts.
bool read_minutes(std::string_view text, std::string& into) {
  const std::size_t point = text.find('.');
  // With no '.', point is npos, and npos + 1 wraps to 0, so this holds for any non-empty text.
  // "5." and ".5" fail it.
  const bool digits_around_point = point != 0 && point + 1 != text.size();
  if (text.size() > LONGEST_MINUTES || !digits_around_point || !limits::idle_minutes(text)) {
    return false;
  }
  into = text;
  return true;
}

bool read_socket(std::string_view text, std::string& into) {
  const bool plain = std::ranges::all_of(text, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '.' || c == '_' ||
           c == '/' || c == '+' || c == '-';
  });
  // The path must begin with '/', must not end with one, and is at most LONGEST_SOCKET bytes,
  // which leaves room for the NUL.
  if (!plain || !text.starts_with('/') || text.ends_with('/') || text.size() > LONGEST_SOCKET) {
    return false;
  }
  into = text;
  return true;
}

bool read_switch(std::string_view text, bool& into) {
  if (text != "on" && text != "off") {
    return false;
  }
  into = text == "on";
  return true;
}

bool account_name(std::string_view name) {
  const auto allowed = [](char c) { return (c >= 'a' && c <= 'z') || digit(c) || c == '_'; };
  // Lowercase letters, digits, '_' and '-' are allowed, at most LONGEST_ACCOUNT of them, with
  // neither a digit nor '-' first.
  return !name.empty() && name.size() <= LONGEST_ACCOUNT && !digit(name.front()) &&
         name.front() != '-' &&
         std::ranges::all_of(name, [&](char c) { return allowed(c) || c == '-'; });
}

std::string_view trim(std::string_view text) {
  // Text of only blanks, tabs and carriage returns trims to empty, which parse_settings skips as a
  // blank line.
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "ACCOUNT ROLE", each account once.
bool read_role(std::string_view text, Settings& into) {
  // The account ends at the first blank or tab. The rest, trimmed, must be a role name, so "bob
  // versus" gives "bob" and versus.
  const std::size_t gap = text.find_first_of(" \t");
  if (gap == std::string_view::npos) {
    return false;
  }
  const std::string_view account = text.substr(0, gap);
  const std::optional<Role> role = protocol::role_named(trim(text.substr(gap)));
  // An account named twice is refused, so a later line can never override an earlier one.
  if (!account_name(account) || !role || into.roles.contains(account)) {
    return false;
  }
  into.roles.emplace(account, *role);
  return true;
}

// One setting: its name, what its value must be, and how it is read.
struct Field {
  std::string_view name;
  std::string_view expected;
  bool (*read)(std::string_view value, Settings& into);
};

constexpr std::string_view WHOLE = "a positive whole number";

constexpr std::array FIELDS{
    Field{"max-players", WHOLE, [](auto v, Settings& s) { return read_whole(v, s.max_players); }},
    Field{"max-per-address", WHOLE,
          [](auto v, Settings& s) { return read_whole(v, s.max_per_address); }},
    Field{"max-seconds", WHOLE,
          [](auto v, Settings& s) {
            // The seconds are stored even when reading fails. parse_settings then returns an
            // error, so that value is never used.
            unsigned seconds = 0;
            const bool read = read_whole(v, seconds);
            s.max_play_time = std::chrono::seconds(seconds);
            return read;
          }},
    Field{"max-idle-minutes", "a number of minutes above zero (digits, at most one '.')",
          [](auto v, Settings& s) { return read_minutes(v, s.max_idle_minutes); }},
    Field{"max-watchers", WHOLE, [](auto v, Settings& s) { return read_whole(v, s.max_watchers); }},
    Field{"max-watchers-per-address", WHOLE,
          [](auto v, Settings& s) { return read_whole(v, s.max_watchers_per_address); }},
    Field{"hub-socket", "an absolute path of letters, digits and ._/+- that fits a socket address",
          [](auto v, Settings& s) { return read_socket(v, s.hub_socket); }},
    Field{"watching", "on or off", [](auto v, Settings& s) { return read_switch(v, s.watching); }},
    Field{ROLE, "an account name and play, versus or watch, once for each account", read_role},
};

std::string os_error(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::expected<Settings, std::string> parse_settings(std::string_view text) {
  Settings settings;
  std::set<std::string_view> given;
  // number counts every line, blank and comment lines included, so an error names the line as it
  // stands in the file.
  for (int number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    const std::string_view line = trim(text.substr(0, end));
    // When the last line has no newline, the whole rest is consumed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const std::string where = "line " + std::to_string(number);
    const std::size_t gap = line.find_first_of(" \t");
    if (gap == std::string_view::npos) {
      return std::unexpected(where + ": a name without a value");
    }
    const std::string_view name = line.substr(0, gap);
    const auto field = std::ranges::find(FIELDS, name, &Field::name);
    if (field == FIELDS.end()) {
      return std::unexpected(where + ": unknown setting " + std::string(name));
    }
    // role may come many times; read_role keeps its own rule of one line per account.
    if (name != ROLE && !given.insert(field->name).second) {
      return std::unexpected(where + ": " + std::string(name) + " is given twice");
    }
    // The value is everything after the first blank or tab, trimmed, so it may hold blanks itself,
    // as role's does.
    if (!field->read(trim(line.substr(gap)), settings)) {
      return std::unexpected(where + ": " + std::string(name) + " takes " +
                             std::string(field->expected));
    }
  }
  // role is never required: a file without it parses, and every account then lacks a role when the
  // launch is planned.
  for (const Field& field : FIELDS) {
    if (field.name != ROLE && !given.contains(field.name)) {
      return std::unexpected(std::string(field.name) + " is missing");
    }
  }
  return settings;
}

std::expected<Settings, std::string> read_settings(const std::string& path) {
  // O_NOFOLLOW refuses a symbolic link as the last part of the path, so the fstat below checks the
  // file itself.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    return std::unexpected(os_error("opening " + path));
  }
  struct stat info {};
  std::string text;
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = os_error("reading " + path);
  } else if (!S_ISREG(info.st_mode) || info.st_uid != 0 || (info.st_mode & (S_IWGRP | S_IWOTH))) {
    problem = path + " must be a file that only root may change";
  } else {
    // A single read into LARGEST_FILE + 1 bytes: filling the buffer means the file is over the
    // limit, and a shorter read is taken as the whole file.
    std::array<char, LARGEST_FILE + 1> chunk{};
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      problem = os_error("reading " + path);
    } else if (static_cast<std::size_t>(n) > LARGEST_FILE) {
      problem = path + " is too long";
    } else {
      text.assign(chunk.data(), static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  // The descriptor is already closed on every path, so returning here leaks nothing.
  if (!problem.empty()) {
    return std::unexpected(problem);
  }
  auto settings = parse_settings(text);
  if (!settings) {
    return std::unexpected(path + ", " + settings.error());
  }
  return settings;
}

std::optional<Role> role_of(const Settings& settings, std::string_view account) {
  // roles compares with std::less<>, so the string_view is looked up without building a
  // std::string.
  const auto found = settings.roles.find(account);
  return found == settings.roles.end() ? std::nullopt : std::optional<Role>(found->second);
}

}  // namespace session
