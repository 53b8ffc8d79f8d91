/*
 * Gives scripts the Sound class: a SoundObject names its owner clip by path, or the whole movie
 * when built without an argument, and finds that owner's SoundLevels again on each call. Sounds
 * play through a SoundChannel that is taken from the player's script sounds only when a method
 * first needs one. The library name from attachSound is kept, so a channel made later can attach
 * it again. The level methods change the owner's levels and then push them to the channel, and
 * start pushes them before playing. When a channel finishes, it calls the script's onSoundComplete
 * and then runs the player's queue.
 */
#include "swf/scriptSound.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "avm1/vm.h"
#include "swf/scriptClip.h"

namespace swf {

using avm1::Args;
using avm1::Value;
using avm1::Vm;

// The player keeps the set of live sound objects. The destructor removes this one, so the set
// never points at a freed object.
SoundObject::SoundObject(avm1::Object* prototype, Player& player, std::string target, bool global)
    : Object(prototype, avm1::Kind::Host), player_(player), target_(std::move(target)), global_(global) {
  player_.AddSoundObject(this);
}

SoundObject::~SoundObject() { player_.RemoveSoundObject(this); }

// A global object uses the player's shared levels. Any other object resolves target_ from the
// script's current target on every call, so a relative path is read against whichever timeline is
// running. The result is null when the path finds no clip, or a clip with no display.
SoundLevels* SoundObject::Levels(Vm& vm) {
  if (global_) return &player_.GlobalSound();
  auto* clip = dynamic_cast<ClipObject*>(vm.ResolveTarget(vm.CurrentTarget(), target_));
  return clip && clip->display() ? &clip->display()->sound : nullptr;
}

// The channel is made only while the player has script sounds; otherwise this returns null and
// playback calls do nothing. If a name was attached before, it is attached to the new channel. If
// that fails, attached_ is cleared, so start, duration and position behave as if nothing was
// attached.
SoundChannel* SoundObject::Channel() {
  if (!channel_ && player_.ScriptSounds()) {
    channel_ = player_.ScriptSounds()->NewChannel();
    if (!channel_) return nullptr;
    if (!attached_.empty() && !channel_->Attach(attached_)) attached_.clear();
    // The callback captures this. channel_ is owned by this object, so the channel and its
    // callback go away together with it.
    channel_->completed = [this] {
      player_.vm().CallMethod(this, "onSoundComplete");
      player_.RunQueued();
    };
  }
  return channel_.get();
}

// Does nothing when the owner is gone or there is no channel; the levels stay where they are.
void SoundObject::ApplyLevels(Vm& vm) {
  const SoundLevels* levels = Levels(vm);
  SoundChannel* channel = Channel();
  if (levels && channel) channel->SetLevels(*levels);
}

// attached_ changes only when the channel accepts the name, so a failed attach keeps the sound
// attached before it.
bool SoundObject::Attach(const std::string& name) {
  SoundChannel* channel = Channel();
  if (!channel || !channel->Attach(name)) return false;
  attached_ = name;
  return true;
}

// The levels are sent first, so the sound starts at the owner's current volume and pan rather than
// the channel's old ones.
void SoundObject::Start(Vm& vm, double offsetSeconds, int loops) {
  if (attached_.empty() || !Channel()) return;
  ApplyLevels(vm);
  channel_->Start(offsetSeconds, loops);
}

// The script's stop() with no argument passes an empty name here.
void SoundObject::Stop(const std::string& name) {
  if (SoundChannel* channel = Channel()) channel->Stop(name);
}

// duration and position are worked out on each read, not stored. Both are undefined until a sound
// is attached and a channel exists, and they are rounded to whole milliseconds (1234.6 gives
// 1235). Other keys return false, so ordinary property lookup goes on.
bool SoundObject::GetNative(Vm& vm, avm1::Str* key, Value& out) {
  const bool duration = key == vm.Key("duration"), position = key == vm.Key("position");
  if (!duration && !position) return false;
  out = Value();
  if (!attached_.empty() && Channel())
    out = Value::Number(std::round(duration ? channel_->DurationMs() : channel_->PositionMs()));
  return true;
}

namespace {

// What Flash Player's levels do with numbers that are no 32-bit integer:
// they all become the smallest one.
int32_t ToLevel(double n) {
  // The negated test also catches NaN. Each bound lies one past the int32 range, so truncation
  // still fits: -2147483648.7 gives -2147483648, while 2147483648, Infinity or NaN give INT32_MIN.
  if (!(n > -2147483649.0 && n < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// A call with no argument sets the level to 0.
int32_t LevelArg(Vm& vm, const Args& args) { return args[0].IsUndefined() ? 0 : ToLevel(vm.ToNumber(args[0])); }

// The pan a transform stands for: how far the louder side's partner is turned down.
double PanOf(const SoundLevels& l) {
  // For setPan(30), ll is 70 and rr is 100, so this gives 100-70=30. For setPan(-40), ll is 100
  // and rr is 60, so it gives 60-100=-40.
  if (l.ll != 100) return 100.0 - static_cast<double>(std::llabs(l.ll));
  return static_cast<double>(std::llabs(l.rr)) - 100.0;
}

SoundObject* Self(const Value& self) { return dynamic_cast<SoundObject*>(self.ObjectOrNull()); }

// A method that reads or writes the owner's levels; undefined without an owner.
void DefineLevelMethod(Vm& vm, avm1::Object* proto, const char* name,
                       Value (*body)(Vm&, SoundLevels&, const Args&)) {
  // The levels are pushed to the channel after every call, including the getters.
  vm.DefineMethod(proto, name, [body](Vm& vm, const Value& self, const Args& args) {
    SoundObject* sound = Self(self);
    SoundLevels* levels = sound ? sound->Levels(vm) : nullptr;
    if (!levels) return Value();
    const Value result = body(vm, *levels, args);
    sound->ApplyLevels(vm);
    return result;
  });
}

void DefineLevelMethods(Vm& vm, avm1::Object* proto) {
  DefineLevelMethod(vm, proto, "getVolume", [](Vm&, SoundLevels& l, const Args&) { return Value::Number(l.volume); });
  DefineLevelMethod(vm, proto, "setVolume", [](Vm& vm, SoundLevels& l, const Args& args) {
    l.volume = LevelArg(vm, args);
    return Value();
  });
  DefineLevelMethod(vm, proto, "getPan", [](Vm&, SoundLevels& l, const Args&) { return Value::Number(PanOf(l)); });
  DefineLevelMethod(vm, proto, "setPan", [](Vm& vm, SoundLevels& l, const Args& args) {
    // The value is widened to int64, so 100 - pan and 100 + pan cannot overflow for INT32_MIN
    // before the cast.
    const int64_t pan = LevelArg(vm, args);
    l.ll = static_cast<int32_t>(pan >= 0 ? 100 - pan : 100);
    l.rr = static_cast<int32_t>(pan >= 0 ? 100 : 100 + pan);
    l.lr = l.rl = 0;
    return Value();
  });
  // Member pointers let getTransform and setTransform share one list of names.
  static const std::pair<const char*, int32_t SoundLevels::*> kParts[] = {
      {"ll", &SoundLevels::ll}, {"lr", &SoundLevels::lr}, {"rr", &SoundLevels::rr}, {"rl", &SoundLevels::rl}};
  DefineLevelMethod(vm, proto, "getTransform", [](Vm& vm, SoundLevels& l, const Args&) {
    avm1::Object* out = vm.NewObject();
    for (const auto& [name, part] : kParts) vm.SetMember(Value::Obj(out), name, Value::Number(l.*part));
    return Value::Obj(out);
  });
  DefineLevelMethod(vm, proto, "setTransform", [](Vm& vm, SoundLevels& l, const Args& args) {
    avm1::Object* from = args[0].ObjectOrNull();
    if (!from) return Value();
    // A part the object lacks keeps its value, and a non-object argument changes nothing.
    for (const auto& [name, part] : kParts)  // its own properties only
      if (from->FindOwn(vm.Key(name))) l.*part = vm.ToInt32(vm.GetMember(args[0], name));
    return Value();
  });
}

void DefinePlayMethods(Vm& vm, avm1::Object* proto) {
  vm.DefineMethod(proto, "attachSound", [](Vm& vm, const Value& self, const Args& args) {
    if (SoundObject* sound = Self(self)) sound->Attach(vm.ToString(args[0]));
    return Value();
  });
  vm.DefineMethod(proto, "start", [](Vm& vm, const Value& self, const Args& args) {
    SoundObject* sound = Self(self);
    if (!sound) return Value();
    const double offset = args[0].IsUndefined() ? 0 : vm.ToNumber(args[0]);
    const double loops = args[1].IsUndefined() ? 1 : vm.ToNumber(args[1]);
    // A NaN or infinite offset becomes 0. Loops below 1 or not finite become 1, and larger counts
    // are capped at 65535 and truncated, so 2.7 gives 2.
    sound->Start(vm, std::isfinite(offset) ? offset : 0, std::isfinite(loops) && loops >= 1 ? static_cast<int>(std::min(loops, 65535.0)) : 1);
    return Value();
  });
  vm.DefineMethod(proto, "stop", [](Vm& vm, const Value& self, const Args& args) {
    if (SoundObject* sound = Self(self)) sound->Stop(args[0].IsUndefined() ? "" : vm.ToString(args[0]));
    return Value();
  });
  // Newer players' names for the two properties, and what would load a sound (refused).
  const uint16_t flags = avm1::kDontEnum | avm1::kHiddenBelow6;
  // Both getters read the property through the VM, so they reach GetNative and give the same
  // rounded or undefined result. The setters and loaders do nothing and return undefined.
  vm.DefineMethod(proto, "getDuration", [](Vm& vm, const Value& self, const Args&) {
    return vm.GetMember(self, "duration");
  }, flags);
  vm.DefineMethod(proto, "setDuration", [](Vm&, const Value&, const Args&) { return Value(); }, flags);
  vm.DefineMethod(proto, "getPosition", [](Vm& vm, const Value& self, const Args&) {
    return vm.GetMember(self, "position");
  }, flags);
  vm.DefineMethod(proto, "setPosition", [](Vm&, const Value&, const Args&) { return Value(); }, flags);
  vm.DefineMethod(proto, "loadSound", [](Vm&, const Value&, const Args&) { return Value(); }, flags);
  vm.DefineMethod(proto, "getBytesLoaded", [](Vm&, const Value&, const Args&) { return Value(); }, flags);
  vm.DefineMethod(proto, "getBytesTotal", [](Vm&, const Value&, const Args&) { return Value(); }, flags);
}

}  // namespace

void InstallSound(Player& player) {
  Vm& vm = player.vm();
  avm1::Object* proto = vm.NewObject();
  DefineLevelMethods(vm, proto);
  DefinePlayMethods(vm, proto);
  // The methods are put on proto before the class is registered with it.
  vm.DefineClass("Sound", [&player](Vm& vm, const Value& self, const Args& args) {
    // The owner is kept as a path; a clip given is kept as its own.
    std::string target;
    // Only an undefined argument makes a global object. null or any other non-clip value is turned
    // into a path string.
    const bool global = args[0].IsUndefined();
    // A clip with a display is stored as its TargetPath. Later lookups go by that path, so once
    // the clip is removed they find nothing.
    if (auto* clip = dynamic_cast<ClipObject*>(args[0].ObjectOrNull()); clip && clip->display())
      target = TargetPath(*clip->display());
    else if (!global)
      target = vm.ToString(args[0]);
    // When self is an object, its prototype and any properties already on it are copied to the
    // host SoundObject, which is returned in its place. Without one, Sound's prototype is used.
    avm1::Object* made = self.ObjectOrNull();
    auto* sound = vm.heap().New<SoundObject>(made ? made->proto : vm.Prototype("Sound"), player, target, global);
    if (made)
      for (const avm1::Property& p : made->Props()) sound->AddOwn(p.name, p.key, p.value, p.flags);
    return Value::Obj(sound);
  }, proto);
}

}  // namespace swf
