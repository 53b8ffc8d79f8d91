// Draws a movie's display list.
//
// Drawing scales the stage into the picture with its proportions kept ("show
// all"), the stage colour filling the picture around it.
//
// Bounds: lists nest at most kMaxNesting deep, decoded bitmaps hold at most
// kMaxBitmapPixels together, at most kMaxClipLayers clip layers and
// kMaxLayers layers of blend modes and filters are open at once, and a
// picture is at most kMaxPictureSide pixels a side; what lies beyond is left
// out, never allocated.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "swf/displayList.h"
#include "swf/raster.h"
#include "swf/swfDocument.h"

namespace swf {

enum class Quality { Low, High };  // Low: no anti-aliasing, no bitmap smoothing

inline constexpr int kMaxNesting = 24;
inline constexpr size_t kMaxBitmapPixels = 16u << 20;
inline constexpr int kMaxClipLayers = 16;
inline constexpr int kMaxLayers = 4;
inline constexpr int kMaxPictureSide = 8192;

// Decodes a bitmap character into premultiplied RGBA; false when it cannot
// (damaged data, a format not drawn, larger than `maxPixels`).
bool DecodeBitmap(const BitmapData& data, Image& out, size_t maxPixels);

// Puts `layer` onto `below` with a blend mode (the PlaceObject3 numbers: 3
// multiply, 4 screen, 5 lighten, 6 darken, 7 difference, 8 add, 9 subtract,
// 10 invert, 11 alpha, 12 erase, 13 overlay, 14 hard light; others normal),
// through an optional mask.
void BlendLayer(Image& below, const Image& layer, uint8_t mode, const uint8_t* mask);

// Applies one filter of a placed object to the layer it was drawn into
// alone; `scale` is device pixels per stage pixel (filter sizes are in stage
// pixels). Filters that are not drawn leave the layer as it is.
void ApplyFilter(Image& layer, const Filter& filter, double scale);

// Draws a display list. Keeps what drawing decodes once per movie: bitmaps
// and morph shapes at the ratios in use.
class Renderer {
 public:
  explicit Renderer(std::shared_ptr<const Document> document);
  ~Renderer();

  // Draws the stage showing `root` (the main timeline's object) into
  // `picture` at its size (allocated by the caller).
  void Render(const DisplayObject& root, Image& picture, Quality quality);

 private:
  struct Context;
  void DrawList(const Clip& clip, const Matrix& m, const ColorTransform& cx, Context& ctx, const uint8_t* mask,
                int level);
  void DrawInstance(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                    const uint8_t* mask, int level);
  void DrawContent(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                   const uint8_t* mask, int level);
  void DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx, const uint8_t* mask,
                 const Rgba* colourOverride);
  const Image* Bitmap(uint16_t id);
  const Shape& Morph(uint16_t id, const MorphShape& morph, uint16_t ratio);

  std::shared_ptr<const Document> doc_;
  std::unordered_map<uint16_t, std::unique_ptr<Image>> bitmaps_;
  size_t bitmapPixels_ = 0;
  std::map<std::pair<uint16_t, uint16_t>, Shape> morphs_;  // by character and ratio
  Rasterizer raster_;
};

}  // namespace swf
