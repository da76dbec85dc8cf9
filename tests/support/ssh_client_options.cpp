/*
 * Builds the ssh client's arguments: no configuration file, no saved host keys, no prompts, keys
 * or agent, errors-only logging, and the connect timeout given in seconds.
 */
#include "ssh_client_options.hpp"

namespace testing_support {

std::vector<std::string> ssh_client_options(int connect_timeout_seconds) {
  return {"-F", "/dev/null",
          "-o", "StrictHostKeyChecking=no",
          "-o", "UserKnownHostsFile=/dev/null",
          "-o", "GlobalKnownHostsFile=/dev/null",
          "-o", "LogLevel=ERROR",
          "-o", "BatchMode=yes",
          "-o", "IdentitiesOnly=yes",
          "-o", "IdentityFile=none",
          "-o", "IdentityAgent=none",
          "-o", "ConnectTimeout=" + std::to_string(connect_timeout_seconds)};
}

}  // namespace testing_support
