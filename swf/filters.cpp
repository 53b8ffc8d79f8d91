// Filters drawn on a layer that holds one placed object: blur, drop shadow,
// glow, bevel, their gradient forms, convolution and colour matrix. The layer is premultiplied RGBA; what a filter
// spreads past the layer's edges is lost.
#include <algorithm>
#include <cmath>
#include <vector>

#include "swf/filters.h"
#include "swf/paint.h"

namespace swf {
namespace {

// No blur reaches further than this many pixels.
constexpr double kMaxBlur = 8192;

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
  const double half = (std::clamp(amount * scale, 1.0, kMaxBlur) - 1) / 2;
  Box box;
  box.reach = static_cast<long>(half);
  box.edge = std::lround((half - box.reach) * 256);
  return box;
}

// One box pass along `count` values `stride` apart, outside counting as
// zero. `line` is scratch: the values with zeros either side, as far as the
// window looks past the ends.
void BoxLine(uint8_t* values, size_t count, size_t stride, const Box& box, std::vector<uint8_t>& line) {
  const long n = static_cast<long>(count), pad = box.reach + 2, total = box.Total();
  line.assign(count + 2 * pad, 0);
  uint8_t* const in = line.data() + pad;
  for (long i = 0; i < n; ++i) in[i] = values[i * stride];
  long inner = 0;  // the whole pixels of the window
  for (long i = 0; i < box.reach && i < n; ++i) inner += in[i];
  for (long i = 0; i < n; ++i) {
    const long ahead = i + box.reach, behind = i - box.reach - 1;
    inner += in[ahead] - in[behind];
    const long edges = in[behind] + in[ahead + 1];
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

// An alpha plane, one byte a pixel.
using Plane = std::vector<uint8_t>;

// The object's alpha moved by dx, dy, or its inverse (the outside, which
// casts onto the inside for inner shadows); what comes from past the edges
// is outside the object.
Plane MovedAlpha(const Image& layer, int dx, int dy, bool inverse) {
  const int w = layer.width, h = layer.height;
  Plane plane(layer.Pixels(), inverse ? 255 : 0);
  for (int y = std::max(0, dy); y < std::min(h, h + dy); ++y) {
    const uint8_t* from = &layer.rgba[(static_cast<size_t>(y - dy) * w) * 4 + 3];
    uint8_t* to = &plane[static_cast<size_t>(y) * w];
    for (int x = std::max(0, dx); x < std::min(w, w + dx); ++x) to[x] = inverse ? 255 - from[(x - dx) * 4] : from[(x - dx) * 4];
  }
  return plane;
}

// The filter's offset in whole device pixels.
void Offset(const Filter& f, double scale, int& dx, int& dy) {
  const double distance = std::clamp(f.distance * scale, -kMaxBlur, kMaxBlur);
  dx = static_cast<int>(std::lround(distance * std::cos(f.angle)));
  dy = static_cast<int>(std::lround(distance * std::sin(f.angle)));
}

int Strengthen(int amount, double strength) {
  return std::clamp(static_cast<int>(amount * strength + 0.5), 0, 255);
}

// Where an effect goes with the object: inside it, on top (inner shadows
// and bevels); outside it, under it (outer ones); or over all of it (a
// bevel on top). Knockout leaves the effect alone where the object was.
enum class Placement { Inner, Outer, Full };

Placement PlacementOf(const Filter& f) {
  if (f.onTop) return Placement::Full;
  return f.inner ? Placement::Inner : Placement::Outer;
}

// Puts `effect` (premultiplied, one word a pixel) with the object; an
// outer effect with the object hidden is the whole effect alone.
void Compose(Image& layer, const std::vector<uint32_t>& effect, const Filter& f, Placement where) {
  // The choice is made once; the loop runs a plain step.
  const auto each = [&](auto step) {
    for (size_t i = 0; i < effect.size(); ++i) step(&layer.rgba[i * 4], effect[i]);
  };
  switch (where) {
    case Placement::Inner:
      if (f.knockout) each([](uint8_t* p, uint32_t e) { Store(p, Scale(e, p[3])); });
      else each([](uint8_t* p, uint32_t e) { Over(p, Scale(e, p[3])); });
      break;
    case Placement::Outer:
      if (f.knockout) each([](uint8_t* p, uint32_t e) { Store(p, Scale(e, 255 - p[3])); });
      else if (f.hideObject) each([](uint8_t* p, uint32_t e) { Store(p, e); });
      else
        each([](uint8_t* p, uint32_t e) {
          const uint32_t object = Load(p);
          Store(p, e);
          Over(p, object);
        });
      break;
    case Placement::Full:
      if (f.knockout) each([](uint8_t* p, uint32_t e) { Store(p, e); });
      else each([](uint8_t* p, uint32_t e) { Over(p, e); });
      break;
  }
}

// Drop shadow and glow (a shadow at no distance): the object's alpha, moved
// and blurred, in the filter's colour.
void Shadow(Image& layer, const Filter& f, double scale) {
  int dx = 0, dy = 0;
  if (f.kind == FilterKind::DropShadow) Offset(f, scale, dx, dy);
  Plane shade = MovedAlpha(layer, dx, dy, f.inner);
  BoxBlur(shade.data(), layer.width, layer.height, 1, f, scale);
  const uint32_t colour = Premultiply(f.colour.r, f.colour.g, f.colour.b, f.colour.a);
  std::vector<uint32_t> effect(shade.size());
  for (size_t i = 0; i < shade.size(); ++i) effect[i] = Scale(colour, Strengthen(shade[i], f.strength));
  Compose(layer, effect, f, f.inner ? Placement::Inner : Placement::Outer);
}

// A gradient glow: the glow's amount picks its colour from the gradient.
void GradientGlow(Image& layer, const Filter& f, double scale) {
  int dx = 0, dy = 0;
  Offset(f, scale, dx, dy);
  Plane shade = MovedAlpha(layer, dx, dy, f.inner);
  BoxBlur(shade.data(), layer.width, layer.height, 1, f, scale);
  uint32_t lut[256];
  BuildGradientTable(Gradient{0, 0, 0, f.gradient}, ColorTransform{}, lut);
  std::vector<uint32_t> effect(shade.size());
  for (size_t i = 0; i < shade.size(); ++i) effect[i] = lut[Strengthen(shade[i], f.strength)];
  Compose(layer, effect, f, PlacementOf(f));
}

// Bevels: the blurred alpha seen from the light (moved towards it) against
// seen from the shadow side (moved away); where the light side is more
// inside, the edge faces the light and is highlighted, else shaded. A
// plain bevel takes its two colours, a gradient bevel a colour from its
// gradient: 0 full highlight, 128 flat, 255 full shadow.
void Bevel(Image& layer, const Filter& f, double scale) {
  int dx = 0, dy = 0;
  Offset(f, scale, dx, dy);
  Plane lit = MovedAlpha(layer, -dx, -dy, false), shaded = MovedAlpha(layer, dx, dy, false);
  BoxBlur(lit.data(), layer.width, layer.height, 1, f, scale);
  BoxBlur(shaded.data(), layer.width, layer.height, 1, f, scale);
  uint32_t lut[256];
  if (f.kind == FilterKind::GradientBevel) BuildGradientTable(Gradient{0, 0, 0, f.gradient}, ColorTransform{}, lut);
  const uint32_t highlight = Premultiply(f.highlight.r, f.highlight.g, f.highlight.b, f.highlight.a);
  const uint32_t shadow = Premultiply(f.colour.r, f.colour.g, f.colour.b, f.colour.a);
  std::vector<uint32_t> effect(lit.size());
  for (size_t i = 0; i < lit.size(); ++i) {
    const int towardsShadow = static_cast<int>(shaded[i]) - lit[i];
    const int amount = std::clamp(static_cast<int>(std::lround(towardsShadow * f.strength)), -255, 255);
    if (f.kind == FilterKind::GradientBevel) effect[i] = lut[((amount + 255) * 255 + 255) / 510];
    else effect[i] = amount < 0 ? Scale(highlight, -amount) : Scale(shadow, amount);
  }
  Compose(layer, effect, f, PlacementOf(f));
}

// A kernel of up to kMaxKernelSide a side: the sum of the pixels around,
// weighted, divided and biased, on premultiplied colour so that the edges
// of an object keep their colour. Outside the picture is the nearest edge
// pixel when clamped, else the filter's colour.
constexpr int kMaxKernelSide = 15;

void Convolution(Image& layer, const Filter& f) {
  if (f.columns <= 0 || f.rows <= 0 || f.columns > kMaxKernelSide || f.rows > kMaxKernelSide) return;
  if (f.kernel.size() != static_cast<size_t>(f.columns) * f.rows) return;
  const int w = layer.width, h = layer.height;
  const Image source = layer;
  uint8_t outside[4];
  Store(outside, Premultiply(f.colour.r, f.colour.g, f.colour.b, f.colour.a));
  const float divisor = f.divisor == 0 ? 1 : f.divisor;
  const int cx = f.columns / 2, cy = f.rows / 2;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < f.rows; ++j)
        for (int i = 0; i < f.columns; ++i) {
          int sx = x + i - cx, sy = y + j - cy;
          const uint8_t* from = outside;
          if (f.clamp || (sx >= 0 && sx < w && sy >= 0 && sy < h)) {
            sx = std::clamp(sx, 0, w - 1);
            sy = std::clamp(sy, 0, h - 1);
            from = &source.rgba[(static_cast<size_t>(sy) * w + sx) * 4];
          }
          const float k = f.kernel[static_cast<size_t>(j) * f.columns + i];
          for (int c = 0; c < 4; ++c) sum[c] += k * from[c];
        }
      uint8_t* p = &layer.rgba[(static_cast<size_t>(y) * w + x) * 4];
      const int alpha = f.preserveAlpha ? p[3] : std::clamp(static_cast<int>(std::lround(sum[3] / divisor + f.bias)), 0, 255);
      for (int c = 0; c < 3; ++c)
        p[c] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(sum[c] / divisor + f.bias)), 0, alpha));
      p[3] = static_cast<uint8_t>(alpha);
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

// The pixels a blur spreads a value each side, over all its passes.
int BlurReach(double amount, double scale, int passes) {
  const Box box = BoxOf(amount, scale);
  return static_cast<int>(std::min<long>((box.reach + (box.edge > 0)) * std::max(passes, 0), 1 << 20));
}

// The colour a gradient filter gives where its amount is `amount` (0 for a
// glow far from the object, 128 for a flat bevel).
uint32_t GradientAt(const Filter& f, int amount) {
  uint32_t lut[256];
  BuildGradientTable(Gradient{0, 0, 0, f.gradient}, ColorTransform{}, lut);
  return lut[amount];
}

}  // namespace

bool FilterReach(const Filter& f, double scale, int& across, int& down) {
  across = down = 0;
  int dx = 0, dy = 0;
  switch (f.kind) {
    case FilterKind::ColourMatrix:
      return f.matrix[19] < 0.5f;  // no alpha added to clear pixels
    case FilterKind::Convolution:
      // Clear pixels stay clear when what lies past the edges is clear too
      // and the bias adds no alpha.
      if (!(f.clamp || f.colour.a == 0) || !(f.preserveAlpha || f.bias < 0.5f)) return false;
      across = std::clamp(f.columns, 0, kMaxKernelSide) / 2;
      down = std::clamp(f.rows, 0, kMaxKernelSide) / 2;
      return true;
    case FilterKind::GradientGlow:
      if (PlacementOf(f) != Placement::Inner && GradientAt(f, 0) >> 24 != 0) return false;
      break;
    case FilterKind::GradientBevel:
      if (PlacementOf(f) != Placement::Inner && GradientAt(f, 128) >> 24 != 0) return false;
      break;
    default:
      break;
  }
  if (f.kind != FilterKind::Glow && f.kind != FilterKind::Blur) Offset(f, scale, dx, dy);
  across = std::abs(dx) + BlurReach(f.blurX, scale, f.passes);
  down = std::abs(dy) + BlurReach(f.blurY, scale, f.passes);
  return true;
}

void ApplyFilter(Image& layer, const Filter& filter, double scale) {
  if (layer.width <= 0 || layer.height <= 0) return;
  switch (filter.kind) {
    case FilterKind::DropShadow: case FilterKind::Glow: Shadow(layer, filter, scale); break;
    case FilterKind::Blur: BoxBlur(layer.rgba.data(), layer.width, layer.height, 4, filter, scale); break;
    case FilterKind::ColourMatrix: ColourMatrix(layer, filter); break;
    case FilterKind::GradientGlow: GradientGlow(layer, filter, scale); break;
    case FilterKind::Bevel: case FilterKind::GradientBevel: Bevel(layer, filter, scale); break;
    case FilterKind::Convolution: Convolution(layer, filter); break;
  }
}

}  // namespace swf
