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

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

#include "swf/displayList.h"
#include "swf/paint.h"
#include "swf/shapeDrawer.h"
#include "swf/swfDocument.h"
#include "swf/video.h"

namespace swf {

class TextField;

enum class Quality { Low, High };  // Low: no anti-aliasing, no bitmap smoothing

inline constexpr int kMaxNesting = 24;
inline constexpr size_t kMaxBitmapPixels = 16u << 20;
inline constexpr int kMaxClipLayers = 16;
inline constexpr int kMaxLayers = 4;
inline constexpr int kMaxPictureSide = 8192;

// Decodes a bitmap character into premultiplied RGBA; false when it cannot
// (damaged data, a format not drawn, larger than `maxPixels`).
bool DecodeBitmap(const BitmapData& data, Image& out, size_t maxPixels);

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
  void DrawLayer(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                 const uint8_t* mask, int level);
  void DrawContent(const DisplayObject& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                   const uint8_t* mask, int level);
  void DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx, const uint8_t* mask,
                 const Rgba* colourOverride, ShapeCache* cache = nullptr);
  struct Box {  // device pixels
    double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
    bool Empty() const { return x0 > x1 || y0 > y1; }
    void Add(Point p) { Add(Box{p.x, p.y, p.x, p.y}); }
    void Add(const Box& b) {
      if (b.Empty()) return;
      if (Empty()) {
        *this = b;
        return;
      }
      x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    }
  };
  Box Bounds(const DisplayObject& inst, const Matrix& m, int level) const;
  void FillBounds(const DisplayObject& inst, const Matrix& m, Rgba colour, Context& ctx, const uint8_t* mask,
                  int level);
  static ShapeTarget TargetOf(const Context& ctx, const uint8_t* mask);
  const Image* Bitmap(uint16_t id);
  const Image* VideoFrame(uint16_t id, const VideoStream& video, int frame);
  const Shape& Morph(uint16_t id, const MorphShape& morph, uint16_t ratio);
  TextField& Field(uint16_t id, const EditTextBox& definition);

  std::shared_ptr<const Document> doc_;
  std::unordered_map<uint16_t, std::unique_ptr<Image>> bitmaps_;
  size_t bitmapPixels_ = 0;
  std::map<std::pair<uint16_t, uint16_t>, Shape> morphs_;  // by character and ratio
  std::unordered_map<uint16_t, std::unique_ptr<TextField>> fields_;  // by character
  std::unordered_map<uint16_t, std::unique_ptr<VideoDecoder>> videos_;
  ShapeDrawer shapes_;
  GlyphCache glyphs_;  // of the movie's own fonts
  ShapeCache stillShapes_;  // of the movie's shape characters, which never change
};

}  // namespace swf
