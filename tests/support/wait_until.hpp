// Waiting for something a test cannot be told of, by looking again and again.
#pragma once

#include <chrono>
#include <functional>

namespace testing_support {

// Polls `done` every `step` until it holds, up to `limit`; returns whether it
// did. The limit only keeps a broken program from hanging the suite.
bool wait_until(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds step = std::chrono::milliseconds(20));

}  // namespace testing_support
