// Plays a decoded movie's timeline and draws its frames.
//
// The player keeps the display list of the root and of every placed sprite;
// frame 1 is the state after the first frame's operations. Drawing scales the
// stage into the picture with its proportions kept ("show all"), the stage
// colour filling the picture around it.
//
// Bounds: sprites nest at most kMaxNesting deep, a player holds at most
// kMaxInstances placed objects, decoded bitmaps hold at most kMaxBitmapPixels
// together, at most kMaxClipLayers clip layers and kMaxLayers layers of blend
// modes and filters are open at once, and a picture
// is at most kMaxPictureSide pixels a side; what lies beyond is left out,
// never allocated.
#pragma once

#include <map>
#include <memory>
#include <unordered_map>

#include "swf/raster.h"
#include "swf/swfDocument.h"

namespace swf {

enum class Quality { Low, High };  // Low: no anti-aliasing, no bitmap smoothing

inline constexpr int kMaxNesting = 24;
inline constexpr size_t kMaxInstances = 100000;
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

// Told of each frame a timeline enters as the player ticks, the root's and
// every sprite's alike (`frame` 0-based); sounds start from here.
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void FrameEntered(const Timeline& timeline, int frame) = 0;
};

class Player {
 public:
  explicit Player(std::shared_ptr<const Document> document);
  ~Player();

  const Document& document() const { return *doc_; }
  int TotalFrames() const;   // the header's frame count, at least 1
  int CurrentFrame() const { return frame_; }  // 1-based; 0 before the first
  // Plays the timeline to `frame` (kept within 1..TotalFrames), from the
  // start again when it lies before the current one.
  void GotoFrame(int frame);
  // The next frame, back to 1 after the last.
  void NextFrame();

  // The listener stays the caller's; nullptr tells no one.
  void SetFrameListener(FrameListener* listener) { listener_ = listener; }

  // Draws the current frame into `picture` at its size (allocated by the caller).
  void Render(Image& picture, Quality quality);

  struct Clip;
  struct Instance;

 private:
  void Reset();
  void Tick(Clip& clip, bool loops);
  void Apply(Clip& clip, const std::vector<FrameOp>& ops);
  std::unique_ptr<Clip> MakeClip(const Character& ch, int level);

  struct Context;
  void DrawList(const Clip& clip, const Matrix& m, const ColorTransform& cx, Context& ctx, const uint8_t* mask,
                int level);
  void DrawInstance(const Instance& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                    const uint8_t* mask, int level);
  void DrawContent(const Instance& inst, const Matrix& m, const ColorTransform& cx, Context& ctx,
                   const uint8_t* mask, int level);
  void DrawShape(const Shape& shape, const Matrix& m, const ColorTransform& cx, Context& ctx, const uint8_t* mask,
                 const Rgba* colourOverride);
  const Image* Bitmap(uint16_t id);
  const Shape& Morph(uint16_t id, const MorphShape& morph, uint16_t ratio);

  std::shared_ptr<const Document> doc_;
  std::unique_ptr<Clip> root_;
  int frame_ = 0;
  size_t instances_ = 0;
  std::unordered_map<uint16_t, std::unique_ptr<Image>> bitmaps_;
  size_t bitmapPixels_ = 0;
  std::map<std::pair<uint16_t, uint16_t>, Shape> morphs_;  // by character and ratio
  Rasterizer raster_;
  FrameListener* listener_ = nullptr;
};

// One call for tools and tests: frame `frame` of `movie` drawn at width x height.
bool RenderMovieFrame(const std::shared_ptr<const Document>& movie, int frame, int width, int height,
                      Quality quality, Image& out);

}  // namespace swf
