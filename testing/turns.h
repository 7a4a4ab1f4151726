// Where a turned and mirrored conversion puts each source pixel: the one
// statement of the map that the literal rendering, the kernel tests and the
// benchmarks' checks all use.
#pragma once

namespace frames {

struct position {
  int row, col;
};

// Output width and height of a width x height frame turned by rotation.
inline int turned_width(int rotation, int width, int height) { return rotation == 90 || rotation == 270 ? height : width; }
inline int turned_height(int rotation, int width, int height) { return turned_width(rotation, height, width); }

// Source pixel (row, col) of a width x height frame turned clockwise by
// rotation (0, 90, 180, 270), then, if mirror, flipped left to right.
inline position placed_at(int rotation, bool mirror, int width, int height, int row, int col) {
  position p = {row, col};
  if (rotation == 90) p = {col, height - 1 - row};
  if (rotation == 180) p = {height - 1 - row, width - 1 - col};
  if (rotation == 270) p = {width - 1 - col, row};
  if (mirror) p.col = turned_width(rotation, width, height) - 1 - p.col;
  return p;
}

}  // namespace frames
