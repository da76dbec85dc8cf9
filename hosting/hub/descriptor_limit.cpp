#include "descriptor_limit.hpp"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace hub {

std::expected<void, std::string> fit_descriptor_limit(std::size_t connections) {
  const rlim_t needed = connections + DESCRIPTORS_BESIDE_CONNECTIONS;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return std::unexpected(std::string("cannot read the limit on open files: ") +
                           std::strerror(errno));
  }
  if (limit.rlim_cur >= needed) {
    return {};
  }
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
    return std::unexpected("the limit on open files, " + std::to_string(limit.rlim_max) +
                           ", is below the " + std::to_string(needed) + " that " +
                           std::to_string(connections) + " connections need");
  }
  limit.rlim_cur = needed;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
    return std::unexpected(std::string("cannot raise the limit on open files: ") +
                           std::strerror(errno));
  }
  return {};
}

}  // namespace hub
