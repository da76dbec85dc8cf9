// Where the game's frames end in what it writes to its terminal.
#pragma once

#include <cstddef>
#include <string_view>

namespace testing_support {

// The last bytes of every frame: the draw cycle hides the cursor once the
// frame's cells are written.
inline constexpr std::string_view FRAME_END = "\x1b[?25l";

// How many frames end in `output`.
inline std::size_t frames_in(std::string_view output) {
  std::size_t count = 0;
  for (std::size_t at = output.find(FRAME_END); at != std::string_view::npos;
       at = output.find(FRAME_END, at + FRAME_END.size())) {
    ++count;
  }
  return count;
}

}  // namespace testing_support
