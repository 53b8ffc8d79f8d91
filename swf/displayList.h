// The display list: the objects a timeline has placed, depth by depth, as the
// player keeps them and the renderer draws them.
//
// Depths are the file's: the timeline places at 1..16383; a script's depth D
// is kept at D + kScriptDepthBase, so every object has one place in one order.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avm1/conversions.h"
#include "swf/editText.h"
#include "swf/swfDocument.h"

namespace swf {

struct Clip;
class ClipObject;

inline constexpr int kScriptDepthBase = 16384;
inline constexpr int kMaxScriptDepth = 2130690045;  // scripts place below this
inline constexpr int kMaxRemovableDepth = 2130690032;  // and remove only below this

// How loud a clip's sounds play, as the script Sound object sets and reads
// it: the volume and how much of each source channel goes to each speaker
// (ll left to left, lr left to right, rr right to right, rl right to left),
// in percent. Scripts may store any 32-bit value; the mixer gets sane ones.
struct SoundLevels {
  int32_t volume = 100;
  int32_t ll = 100, lr = 0, rr = 100, rl = 0;
};

// One placed object: a character and where and how it shows.
struct DisplayObject {
  const Character* ch = nullptr;  // none for the root and for clips a script made
  uint16_t id = 0;
  Matrix matrix;
  ColorTransform color;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;  // a clip layer masks the depths above it up to this one
  BlendMode blend = BlendMode::Normal;
  std::vector<Filter> filters;
  bool visible = true;
  bool cacheAsBitmap = false;
  bool hasBackground = false;
  Rgba background;  // filled over the object's box under it
  std::unique_ptr<Clip> clip;      // the children of sprites, buttons and script-made clips
  std::shared_ptr<Shape> drawing;  // what a script drew into the clip, below its children
  std::unique_ptr<TextField> field;  // an edit text's own text, which scripts change
  const DisplayObject* mask = nullptr;  // setMask: shows only where this one covers
  SoundLevels sound;  // of the sounds scripts play on this clip

  // Identity, for scripts.
  std::string name;
  int depth = 0;
  DisplayObject* parent = nullptr;
  uint64_t serial = 0;           // creation order; the execution order is newest first
  ClipObject* object = nullptr;  // the script object of a clip or a button
  const std::vector<ClipAction>* clipActions = nullptr;
  int placedFrame = -1;          // the parent frame the timeline placed it on; -1 for a script's
  bool scripted = false;         // a script set its place: the timeline no longer moves it
  // The parts of `matrix` as scripts last set them (kept apart so that
  // setting one does not round the others).
  double xscale = 100, yscale = 100, rotation = 0;
};

// A timeline's place in its frames and what it shows, by depth.
struct Clip {
  const Timeline* timeline = nullptr;  // none for a button and a script-made clip
  int frame = -1;                      // 0-based; -1 before the first
  int level = 0;                       // nesting below the root
  bool playing = true;
  uint8_t buttonState = 0;             // a button's shown state (a ButtonState bit)
  std::map<int, DisplayObject> list;
};

// A movie clip: a sprite, the root or a clip a script made (no character).
inline bool IsMovieClip(const Character* ch) { return !ch || ch->kind == CharacterKind::Sprite; }

// A script's 1-based frame number as a 0-based index; -1 for none. The
// number wraps to 32 bits first, as Flash Player's integers do.
inline int FrameIndex(double n) {
  const int32_t index = static_cast<int32_t>(static_cast<uint32_t>(avm1::DoubleToInt32(n)) - 1u);
  return index < 0 ? -1 : index;
}

// Sets an object's matrix and the scale and rotation scripts read from it.
void SetMatrix(DisplayObject& obj, const Matrix& m);
// Rebuilds the matrix from the scale and rotation a script set, keeping the place.
void ComposeMatrix(DisplayObject& obj);

}  // namespace swf
