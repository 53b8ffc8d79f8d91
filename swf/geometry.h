// Points, affine matrices and the ends and corners of lines: the words every
// drawing stage and the movie model share.
#pragma once

#include <cmath>
#include <cstdint>

namespace swf {

struct Point {
  double x, y;
};

// x' = a*x + c*y + tx; y' = b*x + d*y + ty
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  bool operator==(const Matrix&) const = default;

  Point Map(Point p) const { return Point{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Point Map(double x, double y) const { return Map(Point{x, y}); }

  // This first, then `outer`.
  Matrix Then(const Matrix& o) const {
    return Matrix{o.a * a + o.c * b, o.b * a + o.d * b, o.a * c + o.c * d,
                  o.b * c + o.d * d, o.a * tx + o.c * ty + o.tx, o.b * tx + o.d * ty + o.ty};
  }

  // A degenerate matrix has none: every point maps to the origin.
  Matrix Inverse() const {
    const double det = a * d - b * c;
    if (std::fabs(det) < 1e-12) return Matrix{0, 0, 0, 0, 0, 0};
    Matrix r{d / det, -b / det, -c / det, a / det, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
  }

  // The square root of the determinant's size: how much lengths grow.
  double ScaleFactor() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

enum class Cap : uint8_t { Round, None, Square };
enum class Join : uint8_t { Round, Bevel, Miter };

}  // namespace swf
