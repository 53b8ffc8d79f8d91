// Movie clips, buttons and text fields as script objects: the MovieClip,
// Button and TextField classes, the `_` properties, children found by
// instance name.
#pragma once

#include <string>
#include <vector>

#include "avm1/object.h"
#include "swf/displayList.h"

namespace swf {

class Player;

// The script side of a display object. It outlives the object: once the
// object leaves the display list it answers for the clip at its path.
class ClipObject final : public avm1::Object {
 public:
  ClipObject(avm1::Object* prototype, Player& player, DisplayObject& display);

  DisplayObject* display() const { return display_; }
  Player& player() const { return player_; }
  void Detach();
  // This clip, or once it is removed the clip now at its path, as Flash
  // Player's references to clips find them; null when there is none.
  ClipObject* Current();

  bool GetNative(avm1::Vm& vm, avm1::Str* key, avm1::Value& out) override;
  bool SetNative(avm1::Vm& vm, avm1::Str* key, const avm1::Value& v) override;
  void NativeKeys(avm1::Vm& vm, std::vector<avm1::Str*>& out) override;
  const char* TypeOf() const override { return movieClip_ ? "movieclip" : "object"; }
  bool StringForm(avm1::Vm& vm, std::string& out) override;

  // The drawing API's pen: where the next line starts, the open fill and line.
  struct Pen {
    int32_t x = 0, y = 0;
    uint32_t fill = 0, line = 0;  // 1-based styles of the drawing, 0 none
    bool open = false;            // a path of the current fill is open
    int32_t startX = 0, startY = 0;
  } pen;
  // A text field's selection, in characters: [begin, end); the caret is at end.
  size_t selectionBegin = 0, selectionEnd = 0;

 private:
  Player& player_;
  DisplayObject* display_;
  bool movieClip_;  // not a button or a text field
  std::string path_;  // where it was made: where a reference to it looks once it is gone
  std::string name_;  // its last name, once detached
};

ClipObject* NewClipObject(Player& player, DisplayObject& display);
// "_level0.a.b"
std::string TargetPath(const DisplayObject& obj);
// Installs MovieClip, Button and the stage objects (Key, Mouse, Stage, Color,
// System.capabilities) into the player's machine.
void InstallDisplayClasses(Player& player);
void InstallStageObjects(Player& player, avm1::Object* textPrototype);

}  // namespace swf
