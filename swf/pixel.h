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

inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace swf
