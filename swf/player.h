// Plays a decoded movie's timeline: keeps the display list of the root and of
// every placed sprite, and draws it through a Renderer.
//
// Frame 1 is the state after the first frame's operations.
//
// Bounds: sprites nest at most kMaxNesting deep and a player holds at most
// kMaxInstances placed objects; what lies beyond is left out.
#pragma once

#include <memory>

#include "swf/displayList.h"
#include "swf/renderer.h"

namespace swf {

inline constexpr size_t kMaxInstances = 100000;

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
  // The main timeline as the object that shows it.
  const DisplayObject& root() const { return root_; }
  int TotalFrames() const;   // the header's frame count, at least 1
  int CurrentFrame() const { return frame_; }  // 1-based; 0 before the first
  // Plays the timeline to `frame` (kept within 1..TotalFrames), from the
  // start again when it lies before the current one.
  void GotoFrame(int frame);
  // The next frame, back to 1 after the last.
  void NextFrame();

  // Draws the current frame into `picture` at its size (allocated by the caller).
  void Render(Image& picture, Quality quality);

  // The listener stays the caller's; nullptr tells no one.
  void SetFrameListener(FrameListener* listener) { listener_ = listener; }

 private:
  void Reset();
  void Tick(Clip& clip, bool loops);
  void Apply(Clip& clip, const std::vector<FrameOp>& ops);
  std::unique_ptr<Clip> MakeClip(const Character& ch, int level);

  std::shared_ptr<const Document> doc_;
  DisplayObject root_;
  int frame_ = 0;
  size_t instances_ = 0;
  FrameListener* listener_ = nullptr;
  Renderer renderer_;
};

// One call for tools and tests: frame `frame` of `movie` drawn at width x height.
bool RenderMovieFrame(const std::shared_ptr<const Document>& movie, int frame, int width, int height,
                      Quality quality, Image& out);

}  // namespace swf
