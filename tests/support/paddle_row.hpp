// Where the user's paddle stands on a screen read as rows of text.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// The top row of the user's paddle: the first row with a block in column 1
// (at the top wall the paddle stands half a unit into the border); -1 when
// no row has one.
inline int paddle_top_row(const std::vector<std::string>& rows) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row].starts_with("│█") || rows[row].starts_with("┌█")) {
      return static_cast<int>(row);
    }
  }
  return -1;
}

}  // namespace testing_support
