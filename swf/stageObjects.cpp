// The player's own objects for scripts: Key and Mouse (their state and
// listeners), Selection (the focus and a text field's selection), Stage,
// Color and System.capabilities with fixed values.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "avm1/vm.h"
#include "swf/player.h"
#include "swf/scriptClip.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

namespace {

// The VM's host is the Player; every native here reaches input, focus and listener state through
// it.
Player& PlayerOf(Vm& vm) { return static_cast<Player&>(vm.host()); }

// addListener / removeListener on the list the player broadcasts from.
void DefineListeners(Vm& vm, avm1::Object* on, const char* owner) {
  vm.DefineMethod(on, "addListener", [owner](Vm& vm, const Value&, const Args& args) {
    auto* list = static_cast<avm1::ArrayObject*>(PlayerOf(vm).Listeners(owner));
    avm1::Object* listener = args[0].ObjectOrNull();
    // A non-object is refused; an object already listed answers true without a second entry, so
    // each object appears once.
    if (!listener) return Value::Bool(false);
    for (const Value& v : list->items)
      if (v.ObjectOrNull() == listener) return Value::Bool(true);
    list->items.push_back(args[0]);
    return Value::Bool(true);
  });
  vm.DefineMethod(on, "removeListener", [owner](Vm& vm, const Value&, const Args& args) {
    auto* list = static_cast<avm1::ArrayObject*>(PlayerOf(vm).Listeners(owner));
    auto& items = list->items;
    // Matched by object identity; only the first match goes, and the answer is false when there is
    // none.
    auto it = std::find_if(items.begin(), items.end(), [&](const Value& v) { return v.ObjectOrNull() == args[0].ObjectOrNull(); });
    if (it == items.end()) return Value::Bool(false);
    items.erase(it);
    return Value::Bool(true);
  });
}

void InstallKey(Vm& vm) {
  avm1::Object* key = vm.NewObject();
  static const std::pair<const char*, int> kCodes[] = {
      {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
      {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 34},
      {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38}};
  // The key codes are constants: not enumerable, deletable or writable.
  for (const auto& [name, code] : kCodes) vm.DefineValue(key, name, Value::Number(code), avm1::kDontEnum | avm1::kDontDelete | avm1::kReadOnly);
  vm.DefineMethod(key, "isDown", [](Vm& vm, const Value&, const Args& args) {
    // The argument goes through ToInt32 first; for example, Key.isDown(Key.LEFT) asks the player
    // about 37.
    return Value::Bool(PlayerOf(vm).KeyIsDown(vm.ToInt32(args[0])));
  });
  // No toggle state is kept, so every key reads as not toggled.
  vm.DefineMethod(key, "isToggled", [](Vm&, const Value&, const Args&) { return Value::Bool(false); });
  // getCode and getAscii read the last key the player recorded.
  vm.DefineMethod(key, "getCode", [](Vm& vm, const Value&, const Args&) { return Value::Number(PlayerOf(vm).LastKey()); });
  vm.DefineMethod(key, "getAscii", [](Vm& vm, const Value&, const Args&) { return Value::Number(PlayerOf(vm).LastAscii()); });
  DefineListeners(vm, key, "Key");
  vm.DefineValue(vm.Global(), "Key", Value::Obj(key));
}

void InstallMouse(Vm& vm) {
  avm1::Object* mouse = vm.NewObject();
  // show and hide both answer 1 and change nothing here.
  vm.DefineMethod(mouse, "show", [](Vm&, const Value&, const Args&) { return Value::Number(1); });
  vm.DefineMethod(mouse, "hide", [](Vm&, const Value&, const Args&) { return Value::Number(1); });
  DefineListeners(vm, mouse, "Mouse");
  vm.DefineValue(vm.Global(), "Mouse", Value::Obj(mouse));
}

// What can take the focus: text fields, buttons, and clips that ask for it
// (focusEnabled) or act as buttons; nothing hidden.
bool Focusable(Vm& vm, ClipObject& object) {
  const DisplayObject* obj = object.display();
  // A hidden object never takes the focus, whatever handlers it has.
  if (!obj || !obj->visible) return false;
  if (obj->field || (obj->ch && obj->ch->kind == CharacterKind::Button)) return true;
  const Value self = Value::Obj(&object);
  // focusEnabled counts when truthy; otherwise any callable button handler makes a clip focusable.
  if (vm.ToBoolean(vm.GetMember(self, "focusEnabled"))) return true;
  for (const char* handler : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
    if (avm1::IsCallable(vm.GetMember(self, handler))) return true;
  return false;
}

// The focused text field's script object, or null.
ClipObject* FocusedField(Vm& vm) {
  ClipObject* focus = PlayerOf(vm).Focus();
  // A focus that is not a text field counts as no field, so the selection getters answer -1.
  return focus && focus->display() && focus->display()->field ? focus : nullptr;
}

void InstallSelection(Vm& vm) {
  avm1::Object* selection = vm.NewObject();
  vm.DefineMethod(selection, "getFocus", [](Vm& vm, const Value&, const Args&) {
    ClipObject* focus = PlayerOf(vm).Focus();
    // The focus is reported as its target path string, or null when there is none.
    return focus && focus->display() ? vm.NewString(TargetPath(*focus->display())) : Value::Null();
  });
  vm.DefineMethod(selection, "setFocus", [](Vm& vm, const Value&, const Args& args) {
    Player& player = PlayerOf(vm);
    // Undefined or null clears the focus and counts as success.
    if (args[0].IsUndefined() || args[0].IsNull()) {
      player.SetFocus(nullptr);
      return Value::Bool(true);
    }
    // A string is resolved as a target path from the current target; anything else must itself be
    // the clip's object.
    avm1::Object* target = args[0].IsString() ? vm.ResolveTarget(vm.CurrentTarget(), args[0].AsStr()->text)
                                              : args[0].ObjectOrNull();
    auto* object = dynamic_cast<ClipObject*>(target);
    // An object that is not a clip, or cannot take the focus, leaves the focus as it was.
    if (!object || !Focusable(vm, *object)) return Value::Bool(false);
    if (TextField* field = object->display()->field.get()) {  // a field takes the focus with all its text selected
      object->selectionBegin = 0;
      // Counted in characters of the decoded text, not bytes: a field holding héllo gets 0 to 5.
      object->selectionEnd = DecodeText(field->Text(), true).size();
    }
    player.SetFocus(object);
    return Value::Bool(true);
  });
  // Builds a getter for one selection member; getCaretIndex shares the end index, since no
  // separate caret is kept.
  const auto index = [](size_t ClipObject::*which) {
    return [which](Vm& vm, const Value&, const Args&) {
      ClipObject* field = FocusedField(vm);
      return Value::Number(field ? static_cast<double>(field->*which) : -1);
    };
  };
  vm.DefineMethod(selection, "getBeginIndex", index(&ClipObject::selectionBegin));
  vm.DefineMethod(selection, "getEndIndex", index(&ClipObject::selectionEnd));
  vm.DefineMethod(selection, "getCaretIndex", index(&ClipObject::selectionEnd));
  vm.DefineMethod(selection, "setSelection", [](Vm& vm, const Value&, const Args& args) {
    ClipObject* field = FocusedField(vm);
    // Without a focused text field nothing changes.
    if (!field) return Value();
    const double length = static_cast<double>(DecodeText(field->display()->field->Text(), true).size());
    // Both ends go through ToInt32 and are clamped into the text; for a 5-character text,
    // setSelection(-3, 9) gives 0 to 5.
    const auto at = [&](const Value& v) { return static_cast<size_t>(std::clamp<double>(vm.ToInt32(v), 0, length)); };
    field->selectionBegin = at(args[0]);
    // An end before the begin is raised to it: in a 5-character text, setSelection(4, 2) gives an
    // empty selection at 4.
    field->selectionEnd = std::max(field->selectionBegin, at(args[1]));
    return Value();
  });
  DefineListeners(vm, selection, "Selection");
  vm.DefineValue(vm.Global(), "Selection", Value::Obj(selection));
}

// TextField.replaceSel: the selection becomes the text given, the caret after it.
void InstallTextSelection(Vm& vm, avm1::Object* textPrototype) {
  vm.DefineMethod(textPrototype, "replaceSel", [](Vm& vm, const Value& self, const Args& args) {
    auto* object = dynamic_cast<ClipObject*>(self.ObjectOrNull());
    // Without an argument, or on an object without a text field, nothing changes.
    if (!object || !object->display() || !object->display()->field || args.size() == 0) return Value();
    TextField& field = *object->display()->field;
    std::u32string text = DecodeText(field.Text(), true);
    // The stored selection is clamped to the text as it is now, which may have changed since the
    // selection was set.
    const size_t begin = std::min(object->selectionBegin, text.size());
    const size_t end = std::clamp(object->selectionEnd, begin, text.size());
    const std::u32string with = DecodeText(vm.ToString(args[0]), true);
    // For abcdef with 2 to 4 selected and XY given, cd becomes XY, giving abXYef with the caret at
    // 4.
    text.replace(begin, end - begin, with);
    field.SetText(EncodeUtf8(text));
    object->selectionBegin = object->selectionEnd = begin + with.size();
    return Value();
  });
}

// Stage: the movie's size, and how a script asks it to be placed. align
// keeps the edges it names (L, T, R, B in any case and order, other letters
// ignored); scaleMode one of four modes, showAll for anything else.
class StageObject final : public avm1::Object {
 public:
  // Keeps a reference to the document, which must outlive the object.
  StageObject(avm1::Object* prototype, const Document& doc) : Object(prototype, avm1::Kind::Host), doc_(doc) {}

  bool GetNative(Vm& vm, avm1::Str* key, Value& out) override {
    // The frame size is kept in twentieths of a pixel: 11000 gives 550.
    if (key == vm.Key("width")) out = Value::Number(doc_.header.frameSize.Width() / 20.0);
    else if (key == vm.Key("height")) out = Value::Number(doc_.header.frameSize.Height() / 20.0);
    else if (key == vm.Key("align")) out = vm.NewString(align_);
    else if (key == vm.Key("scaleMode")) out = vm.NewString(scaleMode_);
    else return false;
    return true;
  }

  bool SetNative(Vm& vm, avm1::Str* key, const Value& v) override {
    // Writes to the size are accepted and ignored.
    if (key == vm.Key("width") || key == vm.Key("height")) return true;  // read-only
    if (key == vm.Key("align")) {
      const std::string asked = vm.ToString(v);
      align_.clear();
      // The kept edges always come out in L, T, R, B order: br and RB both give RB, and xyz gives
      // an empty align.
      for (char edge : {'L', 'T', 'R', 'B'})
        if (asked.find(edge) != std::string::npos || asked.find(static_cast<char>(std::tolower(edge))) != std::string::npos)
          align_ += edge;
      return true;
    }
    if (key == vm.Key("scaleMode")) {
      const std::string asked = vm.ToString(v);
      // Matched without regard to case and kept in its own spelling, so NOSCALE reads back as
      // noScale; an unknown mode falls back to showAll.
      scaleMode_ = "showAll";
      for (const char* mode : {"showAll", "exactFit", "noBorder", "noScale"})
        if (SameLetters(asked, mode)) scaleMode_ = mode;
      return true;
    }
    return false;
  }

 private:
  static bool SameLetters(const std::string& a, const std::string& b) {
    // Compares ASCII letters without regard to case; strings of different lengths never match.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  }

  const Document& doc_;
  std::string align_;
  std::string scaleMode_ = "showAll";
};

void InstallStage(Vm& vm, const Document& doc) {
  // Stage is an object of the Object prototype whose width, height, align and scaleMode are
  // answered by GetNative and SetNative.
  avm1::Object* stage = vm.heap().New<StageObject>(vm.ObjectPrototype(), doc);
  vm.DefineValue(stage, "showMenu", Value::Bool(true));
  DefineListeners(vm, stage, "Stage");
  vm.DefineValue(vm.Global(), "Stage", Value::Obj(stage));
}

// What this player says it is: a Windows stand-alone player of version 8,
// playing a local file.
void InstallCapabilities(Vm& vm) {
  // An existing global System is reused, so the members it already holds stay.
  avm1::Object* system = vm.GetMember(Value::Obj(vm.Global()), "System").ObjectOrNull();
  if (!system) {
    system = vm.NewObject();
    vm.DefineValue(vm.Global(), "System", Value::Obj(system));
  }
  avm1::Object* caps = vm.NewObject();
  const std::pair<const char*, const char*> strings[] = {
      {"version", "WIN 8,0,0,0"}, {"os", "Windows XP"}, {"manufacturer", "Adobe Windows"},
      {"playerType", "StandAlone"}, {"language", "en"}};
  // Defined with no attribute flags, unlike sandboxType below.
  for (const auto& [name, value] : strings) vm.DefineValue(caps, name, vm.NewString(value), 0);
  const std::pair<const char*, double> numbers[] = {
      {"screenResolutionX", 1280}, {"screenResolutionY", 1024}, {"screenDPI", 72}, {"pixelAspectRatio", 1}};
  for (const auto& [name, value] : numbers) vm.DefineValue(caps, name, Value::Number(value), 0);
  const std::pair<const char*, bool> flags[] = {
      {"hasAudio", true},        {"hasMP3", true},          {"hasAudioEncoder", false}, {"hasVideoEncoder", false},
      {"hasEmbeddedVideo", true}, {"hasPrinting", false},   {"hasScreenBroadcast", false},
      {"hasScreenPlayback", false}, {"hasStreamingAudio", true}, {"hasStreamingVideo", false},
      {"isDebugger", false},     {"localFileReadDisable", true}, {"avHardwareDisable", true},
      {"hasAccessibility", false}, {"hasIME", false}};
  for (const auto& [name, value] : flags) vm.DefineValue(caps, name, Value::Bool(value), 0);
  vm.DefineValue(system, "capabilities", Value::Obj(caps));
  // A movie played from a file that reaches nothing outside it.
  avm1::Object* security = vm.NewObject();
  // sandboxType is read-only and hidden from enumeration.
  vm.DefineValue(security, "sandboxType", vm.NewString("localWithFile"), avm1::kDontEnum | avm1::kReadOnly);
  // The three security methods do nothing and answer undefined.
  for (const char* name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"})
    vm.DefineMethod(security, name, [](Vm&, const Value&, const Args&) { return Value(); });
  vm.DefineValue(system, "security", Value::Obj(security));
}

// Color(target): colour transforms of a clip, found again by its path each call.
DisplayObject* ColorTarget(Vm& vm, const Value& self) {
  // __target is read on each call: a clip object is used directly, and a path string is resolved
  // again from the current target. Anything else finds no clip, and the call does nothing.
  const Value target = vm.GetMember(self, "__target");
  auto* clip = dynamic_cast<ClipObject*>(target.ObjectOrNull());
  if (clip) return clip->display();
  if (target.IsString()) {
    auto* found = dynamic_cast<ClipObject*>(vm.ResolveTarget(vm.CurrentTarget(), target.AsStr()->text));
    return found ? found->display() : nullptr;
  }
  return nullptr;
}

void InstallColor(Vm& vm) {
  avm1::Object* proto = vm.NewObject();
  vm.DefineMethod(proto, "setRGB", [](Vm& vm, const Value& self, const Args& args) {
    DisplayObject* obj = ColorTarget(vm, self);
    if (!obj) return Value();
    // The colour as 0xRRGGBB; each channel's multiplier becomes 0 and its offset the channel, so
    // 0xFF8000 gives offsets 255, 128, 0. Alpha keeps its transform.
    const uint32_t rgb = static_cast<uint32_t>(vm.ToInt32(args[0]));
    obj->scripted = true;  // the timeline no longer moves or tints it
    for (int i = 0; i < 3; ++i) {
      obj->color.mult[i] = 0;
      obj->color.add[i] = rgb >> (16 - 8 * i) & 255;
    }
    return Value();
  });
  vm.DefineMethod(proto, "getRGB", [](Vm& vm, const Value& self, const Args&) {
    DisplayObject* obj = ColorTarget(vm, self);
    if (!obj) return Value();
    int rgb = 0;
    // Rebuilt from the offsets alone, each masked to 8 bits, with multipliers ignored: offsets
    // 255, 128, 0 give 16744448.
    for (int i = 0; i < 3; ++i) rgb = rgb << 8 | (static_cast<int>(obj->color.add[i]) & 255);
    return Value::Number(rgb);
  });
  // Percent multipliers for red, green, blue and alpha, then the four offsets.
  static const char* const kKeys[] = {"ra", "ga", "ba", "aa", "rb", "gb", "bb", "ab"};
  vm.DefineMethod(proto, "setTransform", [](Vm& vm, const Value& self, const Args& args) {
    DisplayObject* obj = ColorTarget(vm, self);
    if (!obj || !args[0].IsObject()) return Value();
    obj->scripted = true;
    for (int i = 0; i < 8; ++i) {
      const Value v = vm.GetMember(args[0], kKeys[i]);
      // A key that is missing, or not a finite number, leaves its part of the transform as it was.
      if (v.IsUndefined()) continue;
      const double n = vm.ToNumber(v);
      if (!std::isfinite(n)) continue;
      // Percentages become multipliers out of 256: 100 gives 256, and 50 gives 128.
      if (i < 4) obj->color.mult[i] = n * 256 / 100;
      else obj->color.add[i - 4] = n;
    }
    return Value();
  });
  vm.DefineMethod(proto, "getTransform", [](Vm& vm, const Value& self, const Args&) {
    DisplayObject* obj = ColorTarget(vm, self);
    if (!obj) return Value();
    avm1::Object* out = vm.NewObject();
    for (int i = 0; i < 8; ++i)
      vm.SetMember(Value::Obj(out), kKeys[i],
                   Value::Number(i < 4 ? obj->color.mult[i] * 100 / 256 : obj->color.add[i - 4]));
    return Value::Obj(out);
  });
  vm.DefineClass("Color", [](Vm& vm, const Value& self, const Args& args) {
    // The target is stored unconverted, as a clip or a path string, for ColorTarget to find on
    // each call.
    if (avm1::Object* obj = self.ObjectOrNull()) vm.DefineValue(obj, "__target", args[0]);
    return Value();
  }, proto);
}

}  // namespace

void InstallStageObjects(Player& player, avm1::Object* textPrototype) {
  // Each installer defines its globals on the player's VM; replaceSel is added to the text field
  // prototype given.
  Vm& vm = player.vm();
  InstallKey(vm);
  InstallSelection(vm);
  InstallTextSelection(vm, textPrototype);
  InstallMouse(vm);
  InstallStage(vm, player.document());
  InstallCapabilities(vm);
  InstallColor(vm);
}

}  // namespace swf
