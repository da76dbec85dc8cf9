/*
 * Checks the soft limit on open files against the connection cap plus a fixed margin, and raises
 * it toward the hard limit when it falls short.
 */
#include "descriptor_limit.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <system_error>

#include "error_text/error_text.hpp"

namespace hub {
namespace {

std::string last_error() {
  return error_text::describe(std::error_code(errno, std::system_category()));
}

}  // namespace

std::expected<void, std::string> fit_descriptor_limit(std::size_t connections) {
  const rlim_t needed = connections + DESCRIPTORS_BESIDE_CONNECTIONS;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return std::unexpected("cannot read the limit on open files: " + last_error());
  }
  // The soft limit is never lowered: 1024 against the 516 that 500 connections need returns at
  // once.
  if (limit.rlim_cur >= needed) {
    return {};
  }
  // An infinite hard limit allows any soft value; otherwise 2000 connections need 2016 and fail
  // under a hard limit of 1024.
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
    return std::unexpected("the limit on open files, " + std::to_string(limit.rlim_max) +
                           ", is below the " + std::to_string(needed) + " that " +
                           std::to_string(connections) + " connections need");
  }
  limit.rlim_cur = needed;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return std::unexpected("cannot raise the limit on open files: " + last_error());
  }
  return {};
}

}  // namespace hub
