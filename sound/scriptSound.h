// What the script Sound object does, over one movie's sound: attachSound
// picks a sound by its exported name; start plays it (from an offset in
// seconds, so many times); stop ends it; the volume and the pan or
// transform hold for the object's playing and later instances; position and
// duration are in milliseconds; onSoundComplete is called (from
// MovieSound::DeliverFinished, on the host's thread) when an instance
// started here plays to its end.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sound/movieSound.h"

namespace sound {

class ScriptSound {
 public:
  explicit ScriptSound(MovieSound& movie);
  ~ScriptSound();
  ScriptSound(const ScriptSound&) = delete;
  ScriptSound& operator=(const ScriptSound&) = delete;

  // False when the movie exports no decodable sound by that name.
  bool AttachSound(const std::string& name);
  void Start(double secondOffset = 0, int loops = 1);
  // Stops what this object started; with a name, the instances of that sound
  // the timelines started and this object's.
  void Stop();
  void Stop(const std::string& name);

  void SetVolume(double volume);
  double GetVolume() const { return volume_; }
  void SetPan(double pan);
  double GetPan() const { return TransformPan(transform_); }
  void SetTransform(const Transform& transform);
  const Transform& GetTransform() const { return transform_; }

  double PositionMs() const;  // of the instance started last; 0 when none plays
  double DurationMs() const;  // of the attached sound; 0 when none

  std::function<void()> onSoundComplete;

 private:
  void Apply();

  MovieSound& movie_;
  uint32_t owner_;
  uint16_t soundId_ = 0;
  std::shared_ptr<const Pcm> pcm_;
  std::vector<VoiceId> voices_;
  double volume_ = 100;
  Transform transform_;
  // Calls still pending when this object goes check it first.
  std::shared_ptr<ScriptSound*> self_;
};

}  // namespace sound
