// Paint: what a fill puts on the picture under the coverage the rasteriser
// hands it (a solid colour, a gradient or a bitmap), and how a layer drawn
// on its own is blended onto what lies below it.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/pixel.h"
#include "swf/raster.h"
#include "swf/swfDocument.h"

namespace swf {

// What a fill paints with: a premultiplied colour, a gradient or a bitmap,
// over `target`, through an optional mask (one byte a pixel, 255 = open).
struct Paint {
  FillKind kind = FillKind::Solid;
  uint32_t colour = 0;     // solid: premultiplied
  uint32_t lut[256] = {};  // gradients: premultiplied colours
  const Gradient* gradient = nullptr;
  const Image* image = nullptr;
  bool repeat = true, smooth = true;
  Matrix toPaint;  // device pixel centre into gradient square or bitmap pixels
  const ColorTransform* bitmapColor = nullptr;  // applied to bitmap pixels when set

  void SetColour(Rgba c) { colour = Premultiply(c.r, c.g, c.b, c.a); }
};

// Builds a gradient's colour table, colour transform applied.
void BuildGradientTable(const Gradient& gradient, const ColorTransform& cx, uint32_t lut[256]);

// Paints spans onto a picture; `drawn`, when given, grows to hold every
// pixel painted.
class Painter : public SpanSink {
 public:
  Painter(Image& target, const Paint& paint, const uint8_t* mask, PixelBox* drawn = nullptr)
      : target_(target), paint_(paint), mask_(mask), drawn_(drawn) {}
  void Span(int y, int x0, int x1, const uint8_t* coverage) override;
  void Run(int y, int x0, int x1, uint8_t coverage) override;

 private:
  template <typename CoverageAt>
  void Blend(int y, int x0, int x1, CoverageAt coverageAt);
  void RunOfSolid(uint8_t* pixels, int count, uint8_t coverage) const;
  void Mark(int y, int x0, int x1);
  uint32_t Sample(double x, double y) const;
  uint32_t SampleBitmap(double x, double y) const;
  Image& target_;
  const Paint& paint_;
  const uint8_t* mask_;
  PixelBox* drawn_;
};

// Writes coverage into a mask (max of what is there), for clip layers.
class MaskSink : public SpanSink {
 public:
  MaskSink(std::vector<uint8_t>& mask, int width) : mask_(mask), width_(width) {}
  void Span(int y, int x0, int x1, const uint8_t* coverage) override;
  void Run(int y, int x0, int x1, uint8_t coverage) override;

 private:
  std::vector<uint8_t>& mask_;
  int width_;
};

// A colour transform on every pixel of a picture, on straight colour.
void TransformColours(Image& picture, const ColorTransform& cx);

// The part of `picture` inside `box` (which lies within it).
Image Cropped(const Image& picture, const PixelBox& box);

// Puts the `part` of `layer` onto `below` with a blend mode, through an
// optional mask of `below`'s size; the layer's top left corner lies at `x`,
// `y` of `below`.
void BlendLayer(Image& below, const Image& layer, const PixelBox& part, int x, int y, BlendMode mode,
                const uint8_t* mask);

}  // namespace swf
