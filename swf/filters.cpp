// Filters drawn on a layer that holds one placed object: blur, drop shadow,
// glow and colour matrix. The layer is premultiplied RGBA; what a filter
// spreads past the layer's edges is lost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/renderer.h"

namespace swf {
namespace {

inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// A blur's box, centred on the pixel it is for: `reach` whole pixels each
// side, and the next pixel each side weighted `edge` / 256 when the width is
// not an odd whole number.
struct Box {
  long reach = 0;
  long edge = 0;
  long Total() const { return 256 * (2 * reach + 1) + 2 * edge; }
  bool Blurs() const { return reach > 0 || edge > 0; }
};

// A blur amount is the width of its box in stage pixels.
Box BoxOf(double amount, double scale) {
  const double half = (std::clamp(amount * scale, 1.0, static_cast<double>(kMaxPictureSide)) - 1) / 2;
  Box box;
  box.reach = static_cast<long>(half);
  box.edge = std::lround((half - box.reach) * 256);
  return box;
}

// One box pass along `count` values `stride` apart, outside counting as
// zero. `line` is scratch.
void BoxLine(uint8_t* values, size_t count, size_t stride, const Box& box, std::vector<uint8_t>& line) {
  line.resize(count);
  for (size_t i = 0; i < count; ++i) line[i] = values[i * stride];
  const long n = static_cast<long>(count), total = box.Total();
  const auto at = [&](long i) -> long { return i >= 0 && i < n ? line[i] : 0; };
  long inner = 0;  // the whole pixels of the window
  for (long i = 0; i < box.reach && i < n; ++i) inner += line[i];
  for (long i = 0; i < n; ++i) {
    inner += at(i + box.reach) - at(i - box.reach - 1);
    const long edges = at(i - box.reach - 1) + at(i + box.reach + 1);
    values[i * stride] = static_cast<uint8_t>((256 * inner + box.edge * edges + total / 2) / total);
  }
}

// Box blurs of every channel (`channels` 4 on RGBA, 1 on an alpha plane):
// the rows, then the columns, `passes` times.
void BoxBlur(uint8_t* pixels, int width, int height, int channels, const Filter& f, double scale) {
  const Box across = BoxOf(f.blurX, scale), down = BoxOf(f.blurY, scale);
  std::vector<uint8_t> line;
  for (int pass = 0; pass < f.passes; ++pass) {
    if (across.Blurs())
      for (int y = 0; y < height; ++y)
        for (int c = 0; c < channels; ++c)
          BoxLine(pixels + static_cast<size_t>(y) * width * channels + c, width, channels, across, line);
    if (down.Blurs())
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < channels; ++c)
          BoxLine(pixels + static_cast<size_t>(x) * channels + c, height, static_cast<size_t>(width) * channels, down,
                  line);
  }
}

// Drop shadow and glow (a shadow at no distance): the object's alpha, moved
// and blurred, in the filter's colour, under the object (outer) or inside it
// (inner), or alone where the object is knocked out or hidden.
void Shadow(Image& layer, const Filter& f, double scale) {
  const int w = layer.width, h = layer.height;
  const double distance = f.kind == 0 ? f.distance * scale : 0;
  const int dx = static_cast<int>(std::lround(distance * std::cos(f.angle)));
  const int dy = static_cast<int>(std::lround(distance * std::sin(f.angle)));
  // The shadow's alpha plane: the object's alpha (its inverse for an inner
  // shadow, where the outside casts onto the inside), moved, then blurred.
  std::vector<uint8_t> shade(static_cast<size_t>(w) * h, f.inner ? 255 : 0);
  for (int y = 0; y < h; ++y) {
    const int sy = y - dy;
    if (sy < 0 || sy >= h) continue;
    for (int x = 0; x < w; ++x) {
      const int sx = x - dx;
      if (sx < 0 || sx >= w) continue;
      const uint8_t a = layer.rgba[(static_cast<size_t>(sy) * w + sx) * 4 + 3];
      shade[static_cast<size_t>(y) * w + x] = f.inner ? 255 - a : a;
    }
  }
  BoxBlur(shade.data(), w, h, 1, f, scale);
  const int colour[4] = {f.colour.r, f.colour.g, f.colour.b, f.colour.a};
  for (size_t i = 0; i < shade.size(); ++i) {
    uint8_t* p = &layer.rgba[i * 4];
    const int objectAlpha = p[3];
    int s = std::min(255, static_cast<int>(shade[i] * f.strength + 0.5));
    if (f.inner) s = Div255(s * objectAlpha);
    const int shadowAlpha = Div255(colour[3] * s);
    for (int c = 0; c < 4; ++c) {
      const int shadow = Div255((c == 3 ? 255 : colour[c]) * shadowAlpha);
      int out;
      if (f.inner)
        out = f.knockout ? shadow : shadow + Div255(p[c] * (255 - shadowAlpha));  // on top, inside the object
      else if (f.knockout)
        out = Div255(shadow * (255 - objectAlpha));  // only where the object is not
      else if (f.hideObject)
        out = shadow;
      else
        out = p[c] + Div255(shadow * (255 - objectAlpha));  // under the object
      p[c] = static_cast<uint8_t>(std::min(out, 255));
    }
  }
}

// A 4 x 5 matrix on straight (not premultiplied) colour, the fifth column
// an offset in 0..255.
void ColourMatrix(Image& layer, const Filter& f) {
  for (size_t i = 0; i < layer.rgba.size(); i += 4) {
    uint8_t* p = &layer.rgba[i];
    double in[4] = {0, 0, 0, static_cast<double>(p[3])};
    if (p[3] > 0)
      for (int c = 0; c < 3; ++c) in[c] = p[c] * 255.0 / p[3];
    double out[4];
    for (int row = 0; row < 4; ++row) {
      const float* m = &f.matrix[row * 5];
      out[row] = std::clamp(m[0] * in[0] + m[1] * in[1] + m[2] * in[2] + m[3] * in[3] + m[4], 0.0, 255.0);
    }
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(out[c] * out[3] / 255));
    p[3] = static_cast<uint8_t>(std::lround(out[3]));
  }
}

}  // namespace

void ApplyFilter(Image& layer, const Filter& filter, double scale) {
  if (layer.width <= 0 || layer.height <= 0) return;
  switch (filter.kind) {
    case 0: case 2: Shadow(layer, filter, scale); break;
    case 1: BoxBlur(layer.rgba.data(), layer.width, layer.height, 4, filter, scale); break;
    case 6: ColourMatrix(layer, filter); break;
    default: break;  // bevels, convolution and gradient filters are not drawn
  }
}

}  // namespace swf
