// The script Sound object: the levels of a clip's sounds (or of all, for
// `new Sound()`), and a sound of the library it plays through a channel of
// the movie's sound while there is one.
#pragma once

#include <memory>
#include <string>

#include "avm1/object.h"
#include "swf/player.h"

namespace swf {

class SoundObject final : public avm1::Object {
 public:
  // `target` is the owner clip's path as the script gave it; `global` for
  // none. The owner is found again by its path on every call, as Flash
  // Player does: a clip removed or renamed no longer answers.
  SoundObject(avm1::Object* prototype, Player& player, std::string target, bool global);
  ~SoundObject() override;

  // The owner's levels; null when the owner is not on the stage.
  SoundLevels* Levels(avm1::Vm& vm);
  // Sends the owner's levels to what plays.
  void ApplyLevels(avm1::Vm& vm);

  bool Attach(const std::string& name);
  void Start(avm1::Vm& vm, double offsetSeconds, int loops);
  void Stop(const std::string& name);
  // The channel goes with the movie's sound (Player::SetScriptSounds).
  void DropChannel() { channel_.reset(); }

  bool GetNative(avm1::Vm& vm, avm1::Str* key, avm1::Value& out) override;

 private:
  SoundChannel* Channel();

  Player& player_;
  std::string target_;
  bool global_;
  std::string attached_;  // the library name attachSound found, or empty
  std::unique_ptr<SoundChannel> channel_;
};

void InstallSound(Player& player);

}  // namespace swf
