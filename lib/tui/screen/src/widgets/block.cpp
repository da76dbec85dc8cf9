/*
 * Draws a box's chosen borders and an optional title into a buffer, and works out the area left
 * inside them. Each side is drawn as a full line of the area, the corners then overwrite the line
 * ends, and the title goes over the top row between the side borders. inner mirrors render: a
 * title claims the top row even with no top border.
 */
#include "tui/widgets/block.hpp"

#include <algorithm>

namespace tui {
namespace {

// Buffer::cell is null outside the buffer, so corners off screen are skipped and never noted.
void put(Buffer& buffer, Position p, char32_t symbol) {
  if (Cell* cell = buffer.cell(p)) {
    cell->symbol = symbol;
  }
}

// Lines are cut to the buffer once, not cell by cell.
void draw_column(Buffer& buffer, int x, int top, int bottom, char32_t symbol) {
  // Clipping once keeps every position passed to at() inside the buffer, as at() requires.
  const Rect column = Rect{x, top, 1, bottom - top}.intersection(buffer.area());
  if (column.is_empty()) {
    return;
  }
  for (int y = column.top(); y < column.bottom(); ++y) {
    buffer.at({x, y}).symbol = symbol;
  }
}

void draw_row(Buffer& buffer, int y, int left, int right, char32_t symbol) {
  const Rect row = Rect{left, y, right - left, 1}.intersection(buffer.area());
  if (row.is_empty()) {
    return;
  }
  for (int x = row.left(); x < row.right(); ++x) {
    buffer.at({x, y}).symbol = symbol;
  }
}

}  // namespace

Rect Block::inner(Rect area) const {
  // An area of 10 by 5 at the origin with all borders gives 1, 1, 8, 3; a block one cell wide
  // clamps its inner width to 0.
  const int left = has(borders, Borders::LEFT) ? 1 : 0;
  const int right = has(borders, Borders::RIGHT) ? 1 : 0;
  const int top = has(borders, Borders::TOP) || !title.empty() ? 1 : 0;
  const int bottom = has(borders, Borders::BOTTOM) ? 1 : 0;
  return {area.x + left, area.y + top, std::max(area.width - left - right, 0),
          std::max(area.height - top - bottom, 0)};
}

void Block::render(Rect area, Buffer& buffer) const {
  if (area.is_empty()) {
    return;
  }
  // In a block one cell wide, last_x equals the left column, so the left and right borders share
  // it.
  const int last_x = area.right() - 1;
  const int last_y = area.bottom() - 1;
  if (has(borders, Borders::LEFT)) {
    draw_column(buffer, area.left(), area.top(), area.bottom(), U'│');
  }
  if (has(borders, Borders::TOP)) {
    draw_row(buffer, area.top(), area.left(), area.right(), U'─');
  }
  if (has(borders, Borders::RIGHT)) {
    draw_column(buffer, last_x, area.top(), area.bottom(), U'│');
  }
  if (has(borders, Borders::BOTTOM)) {
    draw_row(buffer, last_y, area.left(), area.right(), U'─');
  }
  // Corners last; in a block one cell wide or high, the top-left one wins.
  if (has(borders, Borders::BOTTOM | Borders::RIGHT)) {
    put(buffer, {last_x, last_y}, U'┘');
  }
  if (has(borders, Borders::TOP | Borders::RIGHT)) {
    put(buffer, {last_x, area.top()}, U'┐');
  }
  if (has(borders, Borders::BOTTOM | Borders::LEFT)) {
    put(buffer, {area.left(), last_y}, U'└');
  }
  if (has(borders, Borders::TOP | Borders::LEFT)) {
    put(buffer, {area.left(), area.top()}, U'┌');
  }

  if (!title.empty()) {
    const int left = has(borders, Borders::LEFT) ? 1 : 0;
    const int right = has(borders, Borders::RIGHT) ? 1 : 0;
    // With both side borders and a width of 2, max_width is 0 and no title is written; set_string
    // also cuts it at the buffer's edge.
    buffer.set_string({area.x + left, area.y}, title, Style{}, area.width - left - right);
  }
}

}  // namespace tui
