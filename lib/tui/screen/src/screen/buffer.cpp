/*
 * Keeps the cells row by row together with a bitmap, per row, of the segments written since the
 * buffer was last blank, and confines every pass that can skip blank cells (reset, blank, a style
 * that keeps blanks, diff) to the segments that bitmap marks. for_each_written is the walk they
 * share: it merges one or two buffers' bitmaps, turns each run of set bits into a range of cell
 * indices cut to a column window, and joins ranges that touch. Any write that can make a blank
 * cell non-blank notes its segment first, through the mutable at() or note_written, so the bitmap
 * covers every non-blank segment until reset clears both together.
 */
#include "tui/screen/buffer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "tui/screen/utf8.hpp"

namespace tui {

namespace {

// Rounds up twice: a width of 130 makes 33 segments and so one word per row; a width of 0 or less
// makes no words at all.
std::size_t words_per_row(int width, int segment_width, int word_bits) {
  const int segments = (std::max(width, 0) + segment_width - 1) / segment_width;
  return static_cast<std::size_t>((segments + word_bits - 1) / word_bits);
}

}  // namespace

// The bitmap starts all zero to match cells that all start blank; a negative height counts as no
// rows.
Buffer::Buffer(Rect area)
    : area_(area),
      cells_(cell_count(area.size())),
      words_per_row_(words_per_row(area.width, SEGMENT_WIDTH, WORD_BITS)),
      written_(static_cast<std::size_t>(std::max(area.height, 0)) * words_per_row_) {}

// Neighbouring written segments are handed over as one run.
template <class Visit>
void Buffer::for_each_written(int y, int left, int right, const Buffer* other, Visit visit) const {
  // from and to are column offsets into the row; run_from and run_to hold the joined range not yet
  // handed to visit.
  const std::size_t row = static_cast<std::size_t>(y - area_.y);
  const std::size_t row_start = row * static_cast<std::size_t>(area_.width);
  const int from = left - area_.x;
  const int to = right - area_.x;
  int run_from = 0;
  int run_to = 0;
  const auto flush = [&] {
    if (run_from < run_to) {
      visit(row_start + static_cast<std::size_t>(run_from),
            row_start + static_cast<std::size_t>(run_to));
    }
  };
  for (std::size_t w = 0; w < words_per_row_; ++w) {
    const std::size_t word = row * words_per_row_ + w;
    Word bits = written_[word] | (other != nullptr ? other->written_[word] : Word{0});
    int bit = 0;
    while (bits != 0) {
      // With bits 0b0110 at bit 0: skipped is 1, ones is 2, first is 1, so segments 1 and 2 give
      // columns 4 to 11. A word of all ones is zeroed instead of shifted by 64, which the language
      // leaves undefined.
      const int skipped = std::countr_zero(bits);
      bits >>= skipped;
      const int ones = std::countr_one(bits);
      bits = ones < WORD_BITS ? bits >> ones : 0;
      const int first = static_cast<int>(w) * WORD_BITS + bit + skipped;
      bit += skipped + ones;
      // A run wholly outside the window leaves begin at or past end and is skipped.
      const int begin = std::max(first * SEGMENT_WIDTH, from);
      const int end = std::min((first + ones) * SEGMENT_WIDTH, to);
      if (begin >= end) {
        continue;
      }
      // A range that starts where the last one ended, even across a word boundary, extends the run
      // instead of being handed over alone.
      if (begin != run_to) {
        flush();
        run_from = begin;
      }
      run_to = end;
    }
  }
  // The row's last run, still pending after the final word.
  flush();
}

// Every line is decoded before the buffer exists, since its width is the longest line's code point
// count; shorter rows keep blanks at their end.
Buffer Buffer::with_lines(const std::vector<std::string_view>& lines) {
  std::vector<std::vector<char32_t>> rows;
  int width = 0;
  for (std::string_view line : lines) {
    std::vector<char32_t>& row = rows.emplace_back();
    while (!line.empty()) {
      row.push_back(pop_code_point(line));
    }
    width = std::max(width, static_cast<int>(row.size()));
  }
  Buffer buffer(Rect{0, 0, width, static_cast<int>(rows.size())});
  for (int y = 0; y < static_cast<int>(rows.size()); ++y) {
    const std::vector<char32_t>& row = rows[static_cast<std::size_t>(y)];
    for (int x = 0; x < static_cast<int>(row.size()); ++x) {
      buffer.at({x, y}).symbol = row[static_cast<std::size_t>(x)];
    }
  }
  return buffer;
}

// Cells go first: the walk reads the bitmap to find them, so clearing the bitmap earlier would
// blank nothing.
void Buffer::reset() {
  for (int y = area_.top(); y < area_.bottom(); ++y) {
    for_each_written(y, area_.left(), area_.right(), nullptr,
                     [this](std::size_t from, std::size_t to) {
                       std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(from),
                                 cells_.begin() + static_cast<std::ptrdiff_t>(to), BLANK_CELL);
                     });
  }
  std::fill(written_.begin(), written_.end(), Word{0});
}

void Buffer::resize(Rect area) {
  *this = Buffer(area);
}

int Buffer::set_string(Position start, std::string_view text, const Style& style, int max_width) {
  int x = start.x;
  // A negative max_width writes nothing. Columns left of the area still use up a code point, so
  // text starting at x = -2 shows from its third code point.
  const int end = std::min(area_.right(), start.x + std::max(max_width, 0));
  if (start.y < area_.top() || start.y >= area_.bottom()) {
    return x;
  }
  while (!text.empty() && x < end) {
    const char32_t symbol = pop_code_point(text);
    if (x >= area_.left()) {
      at({x, start.y}).symbol = symbol;
      at({x, start.y}).set_style(style);
    }
    ++x;
  }
  return x;
}

void Buffer::set_style(Rect area, const Style& style) {
  const Rect clipped = area.intersection(area_);
  if (clipped.is_empty()) {
    return;
  }
  // If the style would mark a blank cell, each clipped row is noted whole so the walk reaches
  // every cell; otherwise unnoted segments are blank and stay blank, so they are skipped.
  const bool keeps_blanks = Cell{BLANK_CELL}.set_style(style) == BLANK_CELL;
  const auto apply = [this, &style](std::size_t from, std::size_t to) {
    const auto begin = cells_.begin() + static_cast<std::ptrdiff_t>(from);
    const auto end = cells_.begin() + static_cast<std::ptrdiff_t>(to);
    if (style.fg) {
      std::for_each(begin, end, [fg = *style.fg](Cell& cell) { cell.fg = fg; });
    }
    if (style.bg) {
      std::for_each(begin, end, [bg = *style.bg](Cell& cell) { cell.bg = bg; });
    }
  };
  for (int y = clipped.top(); y < clipped.bottom(); ++y) {
    if (!keeps_blanks) {
      note_written(y, clipped.left(), clipped.right());
    }
    for_each_written(y, clipped.left(), clipped.right(), nullptr, apply);
  }
}

// Bits are left set, so a later diff still compares these cells and reports ones that were blanked
// since the previous frame.
void Buffer::blank(Rect area) {
  const Rect clipped = area.intersection(area_);
  for (int y = clipped.top(); y < clipped.bottom(); ++y) {
    for_each_written(y, clipped.left(), clipped.right(), nullptr,
                     [this](std::size_t from, std::size_t to) {
                       std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(from),
                                 cells_.begin() + static_cast<std::ptrdiff_t>(to), BLANK_CELL);
                     });
  }
}

// A changed segment is first compared as bytes, which cells allow (see
// Cell), and only then cell by cell.
void Buffer::diff(const Buffer& previous, std::vector<CellUpdate>& updates) const {
  updates.clear();
  const auto add = [this, &updates](std::size_t i) {
    const Position offset = cell_position(i, area_.width);
    updates.push_back({{area_.x + offset.x, area_.y + offset.y}, cells_[i]});
  };
  // Positions of different areas do not match cell for cell, so every cell is reported.
  if (previous.area_ != area_) {
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      add(i);
    }
    return;
  }
  const auto compare = [&](std::size_t from, std::size_t to) {
    if (std::memcmp(&cells_[from], &previous.cells_[from], (to - from) * sizeof(Cell)) == 0) {
      return;
    }
    for (std::size_t i = from; i < to; ++i) {
      if (cells_[i] != previous.cells_[i]) {
        add(i);
      }
    }
  };
  for (int y = area_.top(); y < area_.bottom(); ++y) {
    // Passing previous merges its bitmap in, so a cell written last frame and blank now is still
    // compared.
    for_each_written(y, area_.left(), area_.right(), &previous, compare);
  }
}

void Buffer::note_written(int y, int left, int right) {
  const std::size_t row = static_cast<std::size_t>(y - area_.y) * words_per_row_;
  // Left 5 and right 13 in an area starting at x 0 note segments 1 to 3; callers pass a non-empty
  // range inside the area.
  const int last = (right - 1 - area_.x) / SEGMENT_WIDTH;
  for (int segment = (left - area_.x) / SEGMENT_WIDTH; segment <= last; ++segment) {
    written_[row + static_cast<std::size_t>(segment / WORD_BITS)] |= Word{1}
                                                                     << (segment % WORD_BITS);
  }
}

std::vector<std::string> Buffer::lines() const {
  std::vector<std::string> rows;
  for (int y = area_.top(); y < area_.bottom(); ++y) {
    std::string& row = rows.emplace_back();
    for (int x = area_.left(); x < area_.right(); ++x) {
      // The const at() is used, so listing the rows notes nothing as written.
      append_utf8(row, at({x, y}).symbol);
    }
  }
  return rows;
}

}  // namespace tui
