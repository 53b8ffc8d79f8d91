// Blend modes: a layer drawn on its own is put onto what lies below it.
// Both are premultiplied; the formulas are the usual separable ones with the
// parts outside either picture kept as in normal drawing.
#include <algorithm>

#include "swf/paint.h"

namespace swf {
namespace {

// One colour channel: s and d premultiplied, sa and da their alphas.
int Channel(BlendMode mode, int s, int d, int sa, int da) {
  const int outside = Div255(s * (255 - da)) + Div255(d * (255 - sa));
  switch (mode) {
    case BlendMode::Multiply: return Div255(s * d) + outside;
    case BlendMode::Screen: return s + d - Div255(s * d);
    case BlendMode::Lighten: return std::max(Div255(s * da), Div255(d * sa)) + outside;
    case BlendMode::Darken: return std::min(Div255(s * da), Div255(d * sa)) + outside;
    case BlendMode::Difference: return s + d - 2 * std::min(Div255(s * da), Div255(d * sa));
    case BlendMode::Add: return std::min(255, s + d);
    case BlendMode::Subtract: return std::max(0, d - s);
    case BlendMode::Invert: return Div255(d * (255 - sa)) + Div255((da - d) * sa);
    case BlendMode::Overlay:
      return (2 * d <= da ? Div255(2 * s * d) : Div255(sa * da) - Div255(2 * (da - d) * (sa - s))) +
             outside;
    case BlendMode::HardLight:
      return (2 * s <= sa ? Div255(2 * s * d) : Div255(sa * da) - Div255(2 * (da - d) * (sa - s))) +
             outside;
    default: return s + Div255(d * (255 - sa));  // normal, layer
  }
}

// One pixel of a layer onto the pixel below it; the mode is known when
// compiling, so that its choices leave the loop.
template <BlendMode mode>
void BlendPixel(const uint8_t* sp, uint8_t* dp, const uint8_t* mask) {
  if constexpr (mode == BlendMode::Normal || mode == BlendMode::Layer) {
    // Premultiplied over; it never passes the clamps below.
    const uint32_t source = Load(sp);
    if (!mask) Over(dp, source);
    else if (*mask) Over(dp, Scale(source, *mask));
    return;
  }
  int s[4] = {sp[0], sp[1], sp[2], sp[3]};
  if (mask) {
    if (*mask == 0) return;
    for (int& v : s) v = Div255(v * *mask);
  }
  if (s[3] == 0 && mode != BlendMode::Add && mode != BlendMode::Subtract) return;
  const int sa = s[3], da = dp[3];
  if (mode == BlendMode::Alpha) {  // keeps what is below where the layer is opaque
    for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * sa));
    return;
  }
  if (mode == BlendMode::Erase) {  // removes what is below where the layer is opaque
    for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * (255 - sa)));
    return;
  }
  int out[4];
  for (int c = 0; c < 3; ++c) out[c] = Channel(mode, s[c], dp[c], sa, da);
  out[3] = mode == BlendMode::Add ? std::min(255, sa + da) : mode == BlendMode::Subtract ? da : sa + Div255(da * (255 - sa));
  for (int c = 0; c < 4; ++c) {
    const int limit = c == 3 ? 255 : out[3];
    dp[c] = static_cast<uint8_t>(std::clamp(out[c], 0, limit));
  }
}

template <BlendMode mode>
void BlendRows(Image& dst, const Image& src, const PixelBox& part, int x, int y, const uint8_t* mask) {
  const int left = std::max({0, -x, part.x0}), right = std::min({src.width, dst.width - x, part.x1});
  const int top = std::max({0, -y, part.y0}), bottom = std::min({src.height, dst.height - y, part.y1});
  for (int row = top; row < bottom; ++row) {
    const size_t below = static_cast<size_t>(row + y) * dst.width + x;
    const uint8_t* sp = &src.rgba[static_cast<size_t>(row) * src.width * 4];
    uint8_t* dp = &dst.rgba[below * 4];
    const uint8_t* mp = mask ? mask + below : nullptr;
    // A clear pixel changes nothing in any mode: skip them four at a time.
    for (int col = left; col < right;) {
      if (col + 4 <= right && ClearQuad(sp + col * 4)) {
        col += 4;
        continue;
      }
      BlendPixel<mode>(sp + col * 4, dp + col * 4, mp ? mp + col : nullptr);
      ++col;
    }
  }
}

}  // namespace

void BlendLayer(Image& dst, const Image& src, const PixelBox& part, int x, int y, BlendMode mode,
                const uint8_t* mask) {
  switch (mode) {
#define REELKEEP_BLEND(name) \
  case BlendMode::name: return BlendRows<BlendMode::name>(dst, src, part, x, y, mask);
    REELKEEP_BLEND(Normal) REELKEEP_BLEND(Layer) REELKEEP_BLEND(Multiply) REELKEEP_BLEND(Screen)
    REELKEEP_BLEND(Lighten) REELKEEP_BLEND(Darken) REELKEEP_BLEND(Difference) REELKEEP_BLEND(Add)
    REELKEEP_BLEND(Subtract) REELKEEP_BLEND(Invert) REELKEEP_BLEND(Alpha) REELKEEP_BLEND(Erase)
    REELKEEP_BLEND(Overlay) REELKEEP_BLEND(HardLight)
#undef REELKEEP_BLEND
  }
}

}  // namespace swf
