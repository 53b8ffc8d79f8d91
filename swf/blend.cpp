// Blend modes: a layer drawn on its own is put onto what lies below it.
// Both are premultiplied; the formulas are the usual separable ones with the
// parts outside either picture kept as in normal drawing.
#include <algorithm>

#include "swf/renderer.h"

namespace swf {
namespace {

inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// One colour channel: s and d premultiplied, sa and da their alphas.
int Channel(uint8_t mode, int s, int d, int sa, int da) {
  const int outside = Div255(s * (255 - da)) + Div255(d * (255 - sa));
  switch (mode) {
    case 3: return Div255(s * d) + outside;                                          // multiply
    case 4: return s + d - Div255(s * d);                                            // screen
    case 5: return std::max(Div255(s * da), Div255(d * sa)) + outside;               // lighten
    case 6: return std::min(Div255(s * da), Div255(d * sa)) + outside;               // darken
    case 7: return s + d - 2 * std::min(Div255(s * da), Div255(d * sa));             // difference
    case 8: return std::min(255, s + d);                                             // add
    case 9: return std::max(0, d - s);                                               // subtract
    case 10: return Div255(d * (255 - sa)) + Div255((da - d) * sa);                  // invert
    case 13:                                                                         // overlay
      return (2 * d <= da ? Div255(2 * s * d) : Div255(sa * da) - Div255(2 * (da - d) * (sa - s))) +
             outside;
    case 14:                                                                         // hard light
      return (2 * s <= sa ? Div255(2 * s * d) : Div255(sa * da) - Div255(2 * (da - d) * (sa - s))) +
             outside;
    default: return s + Div255(d * (255 - sa));                                      // normal, layer
  }
}

}  // namespace

void BlendLayer(Image& dst, const Image& src, uint8_t mode, const uint8_t* mask) {
  const size_t count = std::min(dst.rgba.size(), src.rgba.size()) / 4;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* sp = &src.rgba[i * 4];
    uint8_t* dp = &dst.rgba[i * 4];
    int s[4] = {sp[0], sp[1], sp[2], sp[3]};
    if (mask) {
      if (mask[i] == 0) continue;
      for (int& v : s) v = Div255(v * mask[i]);
    }
    if (s[3] == 0 && mode != 8 && mode != 9) continue;
    const int sa = s[3], da = dp[3];
    if (mode == 11) {  // alpha: keeps what is below where the layer is opaque
      for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * sa));
      continue;
    }
    if (mode == 12) {  // erase: removes what is below where the layer is opaque
      for (int c = 0; c < 4; ++c) dp[c] = static_cast<uint8_t>(Div255(dp[c] * (255 - sa)));
      continue;
    }
    int out[4];
    for (int c = 0; c < 3; ++c) out[c] = Channel(mode, s[c], dp[c], sa, da);
    out[3] = mode == 8 ? std::min(255, sa + da) : mode == 9 ? da : sa + Div255(da * (255 - sa));
    for (int c = 0; c < 4; ++c) {
      const int limit = c == 3 ? 255 : out[3];
      dp[c] = static_cast<uint8_t>(std::clamp(out[c], 0, limit));
    }
  }
}

}  // namespace swf
