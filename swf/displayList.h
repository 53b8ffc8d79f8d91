// The display list: the objects a timeline has placed, depth by depth, as the
// player keeps them and the renderer draws them.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "swf/swfDocument.h"

namespace swf {

struct Clip;

// One placed object: a character and where and how it shows.
struct DisplayObject {
  const Character* ch = nullptr;
  uint16_t id = 0;
  Matrix matrix;
  ColorTransform color;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;  // a clip layer masks the depths above it up to this one
  uint8_t blend = 0;
  std::vector<Filter> filters;
  bool visible = true;
  std::unique_ptr<Clip> clip;  // the children of sprites and buttons
};

// A timeline's place in its frames and what it shows, by depth.
struct Clip {
  const Timeline* timeline = nullptr;  // none for a button
  int frame = -1;                      // 0-based; -1 before the first
  int level = 0;                       // nesting below the root
  std::map<int, DisplayObject> list;
};

}  // namespace swf
