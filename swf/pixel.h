// Pictures and the arithmetic on their pixels. A picture is premultiplied
// RGBA, 8 bits a channel, rows top to bottom; a pixel read as a word has red
// lowest and alpha highest.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace swf {

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;

  size_t Pixels() const { return static_cast<size_t>(width) * height; }
};

// A box of whole pixels, x1 and y1 past its last column and row.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool Empty() const { return x0 >= x1 || y0 >= y1; }
  int Width() const { return x1 - x0; }
  int Height() const { return y1 - y0; }
  void Add(const PixelBox& b) {
    if (b.Empty()) return;
    if (Empty()) {
      *this = b;
      return;
    }
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
  }
  // Grown by `across` and `down` each side, kept within a w x h picture.
  PixelBox Grown(int across, int down, int w, int h) const {
    return {std::max(0, x0 - across), std::max(0, y0 - down), std::min(w, x1 + across), std::min(h, y1 + down)};
  }
};

static_assert(std::endian::native == std::endian::little);

// v / 255, rounded, for v in 0 .. 255 * 255.
inline int Div255(int v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

inline uint32_t Pack(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
         static_cast<uint32_t>(a) << 24;
}

// A straight colour premultiplied by its alpha.
inline uint32_t Premultiply(int r, int g, int b, int a) {
  return Pack(Div255(r * a), Div255(g * a), Div255(b * a), a);
}

// A premultiplied channel back to straight colour, rounded.
inline uint8_t Unpremultiply(int channel, int alpha) {
  return alpha == 0 ? 0 : static_cast<uint8_t>(std::min(255, (channel * 255 + alpha / 2) / alpha));
}

// A pixel's four bytes each times k / 255, rounded as Div255 does: two
// channels at a time, one in each 16-bit half of a word.
inline uint32_t Scale(uint32_t pixel, uint32_t k) {
  uint32_t even = (pixel & 0x00ff00ffu) * k + 0x00800080u;
  uint32_t odd = (pixel >> 8 & 0x00ff00ffu) * k + 0x00800080u;
  even = (even + (even >> 8 & 0x00ff00ffu)) >> 8 & 0x00ff00ffu;
  odd = (odd + (odd >> 8 & 0x00ff00ffu)) & 0xff00ff00u;
  return even | odd;
}

// A premultiplied source over the pixel at d, each byte wrapping on its own.
inline void Over(uint8_t* d, uint32_t source) {
  uint32_t pixel;
  std::memcpy(&pixel, d, 4);
  const uint32_t under = Scale(pixel, 255u - (source >> 24));
  const uint32_t even = ((source & 0x00ff00ffu) + (under & 0x00ff00ffu)) & 0x00ff00ffu;
  const uint32_t odd = ((source >> 8 & 0x00ff00ffu) + (under >> 8 & 0x00ff00ffu)) & 0x00ff00ffu;
  pixel = even | odd << 8;
  std::memcpy(d, &pixel, 4);
}

inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Whether the four pixels from `p` are all clear.
inline bool ClearQuad(const uint8_t* p) {
  uint64_t a, b;
  std::memcpy(&a, p, 8);
  std::memcpy(&b, p + 8, 8);
  return (a | b) == 0;
}

inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace swf
