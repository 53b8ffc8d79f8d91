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

}  // namespace

void BlendLayer(Image& dst, const Image& src, BlendMode mode, const uint8_t* mask) {
  const size_t count = std::min(dst.rgba.size(), src.rgba.size()) / 4;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* sp = &src.rgba[i * 4];
    uint8_t* dp = &dst.rgba[i * 4];
    int s[4] = {sp[0], sp[1], sp[2], sp[3]};
    if (mask) {
      if (mask[i] == 0) continue;
      for (int& v : s) v = Div255(v * mask[i]);
    }
    if (s[3] == 0 && mode != BlendMode::Add && mode != BlendMode::Subtract) continue;
    const int sa = s[3], da = dp[3];
    if (mode == BlendMode::Alpha) {  // keeps what is below where the layer is opaque
      for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * sa));
      continue;
    }
    if (mode == BlendMode::Erase) {  // removes what is below where the layer is opaque
      for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * (255 - sa)));
      continue;
    }
    int out[4];
    for (int c = 0; c < 3; ++c) out[c] = Channel(mode, s[c], dp[c], sa, da);
    out[3] = mode == BlendMode::Add ? std::min(255, sa + da) : mode == BlendMode::Subtract ? da : sa + Div255(da * (255 - sa));
    for (int c = 0; c < 4; ++c) {
      const int limit = c == 3 ? 255 : out[3];
      dp[c] = static_cast<uint8_t>(std::clamp(out[c], 0, limit));
    }
  }
}

}  // namespace swf
