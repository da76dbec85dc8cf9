/*
 * Scans arriving output for the cursor-hide request and reports each frame end as an offset
 * counted over everything fed so far. split_frames then cuts the whole output at those offsets,
 * and a synchronized-output end that follows an offset goes with that frame.
 */
#include "frame_ends.hpp"

#include <algorithm>

namespace bench {

std::vector<std::size_t> FrameEnds::feed(std::string_view more) {
  // tail_ holds the last bytes fed, so this is the offset of its first byte; e.g. with 100 fed and
  // 5 kept, 95.
  const std::size_t tail_at = fed_ - tail_.size();
  tail_.append(more);
  fed_ += more.size();
  std::vector<std::size_t> ends;
  std::size_t scanned = 0;
  for (std::size_t at = 0; (at = tail_.find(HIDE_CURSOR, scanned)) != std::string::npos;) {
    scanned = at + HIDE_CURSOR.size();
    ends.push_back(tail_at + scanned);
  }
  // Keep no more than could begin a request that the next bytes complete.
  const std::size_t keep = std::min(tail_.size() - scanned, HIDE_CURSOR.size() - 1);
  tail_.erase(0, tail_.size() - keep);
  return ends;
}

std::vector<std::string_view> split_frames(std::string_view output,
                                           const std::vector<std::size_t>& ends) {
  std::vector<std::string_view> frames;
  std::size_t begin = 0;
  for (std::size_t end : ends) {
    if (output.substr(end).starts_with(END_SYNC)) {
      end += END_SYNC.size();
    }
    frames.push_back(output.substr(begin, end - begin));
    begin = end;
  }
  return frames;
}

}  // namespace bench
