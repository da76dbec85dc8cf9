// How the tests and the benchmarks start a real ssh client.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The options every scripted client starts with: no configuration file, no
// known hosts, no keys, no agent, no questions; and how many seconds it may
// take to connect.
std::vector<std::string> ssh_client_options(int connect_timeout_seconds = 10);

}  // namespace testing_support
