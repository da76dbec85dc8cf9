// Shell commands for tests that set a scene the way a user would.
#pragma once

#include <string>

namespace testing_support {

// Quotes `text` for /bin/sh.
std::string shell_quote(const std::string& text);

// Runs a shell command; returns its standard output. Throws on failure.
std::string run_command(const std::string& command);

}  // namespace testing_support
