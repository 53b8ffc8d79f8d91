#include "swf/paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace swf {
namespace {

#if defined(__SSE2__)
// Scale() on each 16-bit lane: v * k / 255, rounded.
inline __m128i Scale16(__m128i v, __m128i k) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, k), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// A premultiplied source over two pixels on 16-bit lanes, `keep` being 255
// minus the source's alpha: Over(), each byte wrapping as Over's does.
inline __m128i SourceOver16(__m128i source, __m128i pixels, __m128i keep) {
  return _mm_and_si128(_mm_add_epi16(source, Scale16(pixels, keep)), _mm_set1_epi16(255));
}

// Over() for two pixels on 16-bit lanes, each under its coverage k.
inline __m128i Over16(__m128i pixels, __m128i colour, __m128i k) {
  const __m128i source = Scale16(colour, k);
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(source, 0xff), 0xff);
  return SourceOver16(source, pixels, _mm_sub_epi16(_mm_set1_epi16(255), alpha));
}
#endif

// A premultiplied colour over `count` pixels, each under its coverage:
// Over(Scale(colour, coverage)) on every pixel, four at a time where the
// processor can.
void OverSpan(uint8_t* pixels, const uint8_t* coverage, int count, uint32_t colour) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  for (; i + 4 <= count; i += 4) {
    uint32_t four;
    std::memcpy(&four, coverage + i, 4);
    if (four == 0) continue;
    const __m128i k = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero);
    const __m128i kk = _mm_unpacklo_epi16(k, k);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    const __m128i low = Over16(_mm_unpacklo_epi8(d, zero), colour16, _mm_unpacklo_epi32(kk, kk));
    const __m128i high = Over16(_mm_unpackhi_epi8(d, zero), colour16, _mm_unpackhi_epi32(kk, kk));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) Over(pixels + i * 4, Scale(colour, coverage[i]));
}

// A premultiplied pixel through a colour transform.
uint32_t Transformed(uint32_t v, const ColorTransform& cx) {
  const int a = static_cast<int>(v >> 24);
  const Rgba straight{Unpremultiply(v & 255, a), Unpremultiply(v >> 8 & 255, a), Unpremultiply(v >> 16 & 255, a),
                      static_cast<uint8_t>(a)};
  const Rgba t = cx.Apply(straight);
  return Premultiply(t.r, t.g, t.b, t.a);
}

}  // namespace

void BuildGradientTable(const Gradient& g, const ColorTransform& cx, uint32_t lut[256]) {
  if (g.stops.empty()) {
    std::fill(lut, lut + 256, 0u);
    return;
  }
  std::vector<GradientStop> stops = g.stops;
  for (GradientStop& s : stops) s.colour = cx.Apply(s.colour);
  // Stops at one ratio each take a step of the table of their own, in list
  // order, so that none of their colours is lost.
  for (size_t j = 1; j < stops.size(); ++j)
    if (g.stops[j].ratio == g.stops[j - 1].ratio)
      stops[j].ratio = static_cast<uint8_t>(std::min(255, stops[j - 1].ratio + 1));
  const bool linear = g.interpolation == 1;
  auto toLinear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  auto toSrgb = [](double v) {
    v = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return v * 255;
  };
  for (int i = 0; i < 256; ++i) {
    // Stops are met in list order, even when their ratios are not: position
    // i lies between the first stop at or past it and the stop listed before
    // that one (whose ratio is below i). Past every stop, the last one holds.
    size_t k = 0;
    while (k < stops.size() && stops[k].ratio < i) ++k;
    const GradientStop& b = stops[std::min(k, stops.size() - 1)];
    const GradientStop& a = k > 0 && k < stops.size() ? stops[k - 1] : b;
    const double t = &a == &b ? 0 : static_cast<double>(i - a.ratio) / (b.ratio - a.ratio);
    double c[4];
    const uint8_t av[4] = {a.colour.r, a.colour.g, a.colour.b, a.colour.a};
    const uint8_t bv[4] = {b.colour.r, b.colour.g, b.colour.b, b.colour.a};
    for (int ch = 0; ch < 4; ++ch) {
      if (linear && ch < 3) c[ch] = toSrgb(toLinear(av[ch]) + (toLinear(bv[ch]) - toLinear(av[ch])) * t);
      else c[ch] = av[ch] + (bv[ch] - av[ch]) * t;
    }
    auto byte = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    lut[i] = Premultiply(byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3]));
  }
}

// Bilinear between the four pixels around the point when smoothing, else
// the pixel it falls in; a tiled bitmap wraps, another holds its edges.
uint32_t Painter::SampleBitmap(double gx, double gy) const {
  const Image& img = *paint_.image;
  const int w = img.width, h = img.height;
  auto fetch = [&](long ix, long iy) -> uint32_t {
    if (paint_.repeat) {
      ix %= w;
      iy %= h;
      if (ix < 0) ix += w;
      if (iy < 0) iy += h;
    } else {
      ix = std::clamp<long>(ix, 0, w - 1);
      iy = std::clamp<long>(iy, 0, h - 1);
    }
    return Load(&img.rgba[(static_cast<size_t>(iy) * w + ix) * 4]);
  };
  if (!std::isfinite(gx) || !std::isfinite(gy) || std::fabs(gx) > 1e9 || std::fabs(gy) > 1e9) return 0;
  if (!paint_.smooth) return fetch(static_cast<long>(std::floor(gx)), static_cast<long>(std::floor(gy)));
  const double fx = gx - 0.5, fy = gy - 0.5;
  const long ix = static_cast<long>(std::floor(fx)), iy = static_cast<long>(std::floor(fy));
  const int wx = static_cast<int>((fx - ix) * 256), wy = static_cast<int>((fy - iy) * 256);
  const uint32_t p00 = fetch(ix, iy), p10 = fetch(ix + 1, iy), p01 = fetch(ix, iy + 1), p11 = fetch(ix + 1, iy + 1);
  uint32_t out = 0;
  for (int s = 0; s < 32; s += 8) {
    const int top = static_cast<int>((p00 >> s & 255) * (256 - wx) + (p10 >> s & 255) * wx);
    const int bottom = static_cast<int>((p01 >> s & 255) * (256 - wx) + (p11 >> s & 255) * wx);
    out |= static_cast<uint32_t>((top * (256 - wy) + bottom * wy + 32768) >> 16) << s;
  }
  return out;
}

uint32_t Painter::Sample(double x, double y) const {
  const Matrix& m = paint_.toPaint;
  const double gx = m.a * x + m.c * y + m.tx, gy = m.b * x + m.d * y + m.ty;
  if (paint_.kind == FillKind::Bitmap) return SampleBitmap(gx, gy);
  double t;
  const double px = gx / 16384, py = gy / 16384;
  if (paint_.kind == FillKind::Linear) {
    t = (px + 1) / 2;
  } else if (paint_.kind == FillKind::Radial) {
    t = std::sqrt(px * px + py * py);
  } else {
    const double f = paint_.gradient->focal;
    const double dx = px - f, dy = py;
    const double dd = dx * dx + dy * dy;
    const double fd = f * dx;
    const double root = fd * fd + dd * (1 - f * f);
    const double denom = -fd + std::sqrt(std::max(0.0, root));
    t = dd <= 0 ? 0 : denom > 1e-12 ? dd / denom : 1;
  }
  if (!std::isfinite(t)) t = 0;
  switch (paint_.gradient->spread) {
    case 1: {
      t = std::fmod(std::fabs(t), 2.0);
      if (t > 1) t = 2 - t;
      break;
    }
    case 2:
      t -= std::floor(t);
      break;
    default:
      t = std::clamp(t, 0.0, 1.0);
      break;
  }
  return paint_.lut[std::clamp(static_cast<int>(t * 255 + 0.5), 0, 255)];
}

void Painter::Mark(int y, int x0, int x1) {
  if (drawn_) drawn_->Add(PixelBox{std::max(x0, 0), std::max(y, 0), std::min(x1, target_.width), std::min(y + 1, target_.height)});
}

void Painter::Span(int y, int x0, int x1, const uint8_t* coverage) {
  Mark(y, x0, x1);
  if (paint_.kind != FillKind::Solid || mask_) {
    Blend(y, x0, x1, [coverage, x0](int x) { return coverage[x - x0]; });
    return;
  }
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  uint8_t* pixels = &target_.rgba[static_cast<size_t>(y) * target_.width * 4];
  if (x0 < x1) OverSpan(pixels + x0 * 4, coverage, x1 - x0, paint_.colour);
}

void Painter::Run(int y, int x0, int x1, uint8_t coverage) {
  Mark(y, x0, x1);
  if (paint_.kind != FillKind::Solid || mask_) {
    Blend(y, x0, x1, [coverage](int) { return coverage; });
    return;
  }
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  if (x0 >= x1) return;
  RunOfSolid(&target_.rgba[(static_cast<size_t>(y) * target_.width + x0) * 4], x1 - x0, coverage);
}

// A solid colour over a run is the same source on every pixel: an opaque
// one fully covered is stored as it is, a pixel at a time, which the
// compiler turns into wide stores.
void Painter::RunOfSolid(uint8_t* pixels, int count, uint8_t coverage) const {
  uint32_t colour = paint_.colour;
  if (coverage == 255 && colour >> 24 == 255) {
    for (int i = 0; i < count; ++i) Store(pixels + i * 4, colour);
    return;
  }
  if (coverage != 255) colour = Scale(colour, coverage);
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour)), zero);
  const __m128i keep = _mm_set1_epi16(static_cast<int16_t>(255 - (colour >> 24)));
  for (; i + 4 <= count; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
    const __m128i low = SourceOver16(source, _mm_unpacklo_epi8(d, zero), keep);
    const __m128i high = SourceOver16(source, _mm_unpackhi_epi8(d, zero), keep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; ++i) Over(pixels + i * 4, colour);
}

template <typename CoverageAt>
void Painter::Blend(int y, int x0, int x1, CoverageAt coverageAt) {
  if (y < 0 || y >= target_.height) return;
  x1 = std::min(x1, target_.width);
  uint8_t* row = &target_.rgba[static_cast<size_t>(y) * target_.width * 4];
  const uint8_t* mask = mask_ ? mask_ + static_cast<size_t>(y) * target_.width : nullptr;
  const bool solid = paint_.kind == FillKind::Solid;
  // Most pixels of an opaque colour are fully covered: they take the colour as it is.
  const bool opaqueSolid = solid && paint_.colour >> 24 == 255;
  for (int x = x0; x < x1; ++x) {
    int cov = coverageAt(x);
    if (mask) cov = Div255(cov * mask[x]);
    if (cov == 0) continue;
    if (cov == 255 && opaqueSolid) {
      Store(row + x * 4, paint_.colour);
      continue;
    }
    uint32_t v = paint_.colour;
    if (!solid) {
      v = Sample(x + 0.5, y + 0.5);
      if (paint_.bitmapColor) v = Transformed(v, *paint_.bitmapColor);
    }
    int s[4];
    for (int c = 0; c < 4; ++c) s[c] = static_cast<int>(v >> (8 * c) & 255);
    if (cov != 255)
      for (int c = 0; c < 4; ++c) s[c] = Div255(s[c] * cov);
    uint8_t* d = row + x * 4;
    const int inv = 255 - s[3];
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>(s[c] + Div255(d[c] * inv));
  }
}

void TransformColours(Image& picture, const ColorTransform& cx) {
  for (size_t i = 0; i < picture.rgba.size(); i += 4) Store(&picture.rgba[i], Transformed(Load(&picture.rgba[i]), cx));
}

Image Cropped(const Image& picture, const PixelBox& box) {
  Image part;
  part.width = box.Width();
  part.height = box.Height();
  part.rgba.resize(part.Pixels() * 4);
  const size_t rowBytes = static_cast<size_t>(part.width) * 4;
  for (int y = 0; y < part.height; ++y)
    std::memcpy(&part.rgba[y * rowBytes], &picture.rgba[(static_cast<size_t>(box.y0 + y) * picture.width + box.x0) * 4],
                rowBytes);
  return part;
}

void MaskSink::Run(int y, int x0, int x1, uint8_t coverage) {
  uint8_t* row = &mask_[static_cast<size_t>(y) * width_];
  x1 = std::min(x1, width_);
  for (int x = x0; x < x1; ++x) row[x] = static_cast<uint8_t>(coverage + Div255(row[x] * (255 - coverage)));
}

void MaskSink::Span(int y, int x0, int x1, const uint8_t* coverage) {
  uint8_t* row = &mask_[static_cast<size_t>(y) * width_];
  x1 = std::min(x1, width_);
  for (int x = x0; x < x1; ++x) {
    const int c = coverage[x - x0];
    row[x] = static_cast<uint8_t>(c + Div255(row[x] * (255 - c)));
  }
}

}  // namespace swf
