// The grid a canvas paints into: world coordinates in, the cells painted and their colours out.
#pragma once

#include <concepts>
#include <optional>
#include <vector>

#include "tui/screen/geometry.hpp"
#include "tui/screen/style.hpp"

namespace tui {

// The world coordinates a canvas shows along one axis, both ends included.
struct Bounds {
  double min = 0.0;
  double max = 0.0;
};

class Painter;

// Anything that knows how to paint itself into a painter's grid.
template <class S>
concept Shape = requires(const S& shape, Painter& painter) {
  shape.draw(painter);
};

class Painter {
 public:
  // A grid of `size` cells, nothing painted, showing the world `x_bounds` by `y_bounds`.
  Painter(Size size, Bounds x_bounds, Bounds y_bounds);

  void draw(const Shape auto& shape) { shape.draw(*this); }

  // The grid cell (column from the left, row from the top) of a world point, or nothing
  // when the point lies outside the bounds. The column is round((x - x.min) * (width - 1) /
  // (x.max - x.min)) and the row round((y.max - y) * (height - 1) / (y.max - y.min)),
  // halves rounded away from zero. Bounds that enclose no finite span show nothing.
  std::optional<Position> cell_at(double x, double y) const;

  // Paints a cell `color`, over what an earlier shape painted there; cells outside the
  // grid are ignored.
  void paint(Position cell, Color color);

  // Calls `visit(cell, colour)` for every paint, in the order they were
  // made: where shapes meet in a cell, the later one's colour comes last.
  template <std::invocable<Position, Color> Visit>
  void for_each_paint(Visit visit) const {
    for (const Paint& paint : paints_) {
      visit(paint.cell, paint.color);
    }
  }

  Size size() const { return size_; }
  Bounds x_bounds() const { return x_bounds_; }
  Bounds y_bounds() const { return y_bounds_; }

 private:
  // Shapes touch few cells of a large grid, so the painter keeps the paints
  // made, not the grid: a grid would cost its whole area to make and clear
  // for every frame.
  struct Paint {
    Position cell;
    Color color;
  };

  bool in_grid(Position cell) const {
    return cell.x >= 0 && cell.x < size_.width && cell.y >= 0 && cell.y < size_.height;
  }

  Size size_;
  Bounds x_bounds_;
  Bounds y_bounds_;
  std::vector<Paint> paints_;
};

}  // namespace tui
