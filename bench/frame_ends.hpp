// Where the game's frames end in its output: each frame ends with the one
// cursor-hide request that the draw cycle writes at its end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
// A large frame is wrapped in synchronized output, whose end comes after the
// cursor request and still belongs to that frame.
inline constexpr std::string_view END_SYNC = "\x1b[?2026l";

// Finds the ends of frames as output arrives, a request split across reads
// included.
class FrameEnds {
 public:
  // The ends in `more`, the output that came after what was fed before,
  // each one past its cursor request and counted from the first byte fed.
  std::vector<std::size_t> feed(std::string_view more);

 private:
  std::string tail_;  // the last bytes fed, which may begin a request
  std::size_t fed_ = 0;
};

// The frames themselves, given their ends; what came before the first end
// (entering game mode) counts to the first frame, and what follows the last
// (giving the console back) to none.
std::vector<std::string_view> split_frames(std::string_view output,
                                           const std::vector<std::size_t>& ends);

}  // namespace bench
