// A rectangle of cells, drawn into by widgets and compared by the draw cycle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tui/screen/cell.hpp"
#include "tui/screen/geometry.hpp"

namespace tui {

// A cell of a buffer that differs from the previous buffer, at its screen position.
struct CellUpdate {
  Position position;
  Cell cell;
  constexpr bool operator==(const CellUpdate&) const = default;
};

// A frame mostly paints few cells of a large screen: lines, outlines and
// some text. So that what a frame costs follows what it paints, not the
// screen's area, a buffer cuts each row into segments of SEGMENT_WIDTH cells
// and notes which segments it has handed out for writing since it was last
// blank. Every cell of a segment that is not noted is blank; reset() blanks
// only the noted segments, and diff() compares only the segments noted in
// either buffer. Every way of writing a cell goes through the mutable
// accessors and operations below, which note what they hand out.
class Buffer {
 public:
  // Narrow, so that a line one cell wide costs little beyond its cells; a
  // row of segments written side by side is visited as one run.
  static constexpr int SEGMENT_WIDTH = 4;

  Buffer() = default;
  // Every cell starts blank.
  explicit Buffer(Rect area);

  // A buffer whose rows are the given UTF-8 lines (one code point per
  // cell), each padded with blanks to the longest; handy for literal pictures.
  static Buffer with_lines(const std::vector<std::string_view>& lines);

  Rect area() const { return area_; }

  // The cell at a screen position; the position must lie inside `area()`.
  // The mutable one notes the cell as written.
  Cell& at(Position p) {
    note_written(p);
    return cells_[index_of(p)];
  }
  const Cell& at(Position p) const { return cells_[index_of(p)]; }
  // The cell at a screen position, noted as written, or nullptr outside the area.
  Cell* cell(Position p) { return area_.contains(p) ? &at(p) : nullptr; }

  // Every cell blank again, at the cost of the segments written since the
  // buffer was last blank.
  void reset();
  // Takes a new area; every cell is blank afterwards.
  void resize(Rect area);

  // Writes UTF-8 `text` from `start`, one code point per cell, cut after
  // `max_width` cells or at the right edge. Returns the column after the last one written.
  int set_string(Position start, std::string_view text, const Style& style, int max_width);
  // Applies `style` to every cell of `area` that lies inside the buffer. A
  // style that leaves a blank cell blank (no colour, or the default ones)
  // only has to visit the segments written so far.
  void set_style(Rect area, const Style& style);
  // Blanks every cell of `area` that lies inside the buffer, visiting only
  // the segments written so far.
  void blank(Rect area);

  // The cells of this buffer that differ from `previous`, in row-major
  // order: of the same area, only among the segments written in either;
  // of another area, every cell. `updates` is cleared first and reused to
  // save allocations.
  void diff(const Buffer& previous, std::vector<CellUpdate>& updates) const;

  // The symbols of each row as UTF-8, for tests and debugging.
  std::vector<std::string> lines() const;

  // Equal areas and cells; which segments were written does not count.
  bool operator==(const Buffer& other) const {
    return area_ == other.area_ && cells_ == other.cells_;
  }

 private:
  // A row's segments are bits of whole words, the first segment in the
  // lowest bit of the row's first word.
  using Word = std::uint64_t;
  static constexpr int WORD_BITS = 64;

  std::size_t index_of(Position p) const {
    return cell_index({p.x - area_.x, p.y - area_.y}, area_.width);
  }
  void note_written(Position p) {
    const auto segment = static_cast<std::size_t>((p.x - area_.x) / SEGMENT_WIDTH);
    written_[static_cast<std::size_t>(p.y - area_.y) * words_per_row_ + segment / WORD_BITS] |=
        Word{1} << (segment % WORD_BITS);
  }
  // Notes the segments of row `y` that hold columns `left` to `right` - 1.
  void note_written(int y, int left, int right);
  // Calls `visit(first, last)` for each written segment of row `y` (in
  // either this buffer or `other`, if given) that overlaps columns `left`
  // to `right` - 1, with the cells it holds there, left to right.
  template <class Visit>
  void for_each_written(int y, int left, int right, const Buffer* other, Visit visit) const;

  Rect area_;
  std::vector<Cell> cells_;
  std::size_t words_per_row_ = 0;
  std::vector<Word> written_;
};

}  // namespace tui
