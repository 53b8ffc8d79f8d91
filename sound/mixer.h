// Mixes playing sounds into 44.1 kHz stereo 16-bit frames.
//
// Each playing instance (a voice) keeps its own volume and channel
// transform; a voice plays its sound from an in point to an out point, as
// many times as it loops, its level shaped by an envelope. Voices carry an
// owner number that groups them (the sound's id, a script object's
// number), so "stop every instance of this sound" and "is it playing" are
// one call. The output device's thread calls Mix while the window's thread
// starts and stops voices: every member takes the mixer's lock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "sound/soundFormat.h"
#include "sound/soundTags.h"

namespace sound {

using VoiceId = uint32_t;  // 0 is never a voice

// How much of each source channel goes to each speaker, 0 to 100 (the
// script Sound object's setTransform): ll left to left, lr left to right,
// rr right to right, rl right to left.
struct Transform {
  double ll = 100, lr = 0, rr = 100, rl = 0;
};

// A pan from -100 (left only) to 100 (right only) as a transform.
Transform PanTransform(double pan);
// The pan a transform comes closest to.
double TransformPan(const Transform& transform);

inline constexpr size_t kMaxVoices = 32;

class Mixer {
 public:
  Mixer();
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Starts `pcm` from `info`'s in point (plus `offsetFrames` of 44.1 kHz
  // output). Returns 0 when the sound is empty or kMaxVoices already play.
  VoiceId Start(std::shared_ptr<const Pcm> pcm, const SoundInfo& info, uint32_t owner, uint64_t offsetFrames = 0);
  void Stop(VoiceId voice);
  void StopOwner(uint32_t owner);
  void StopAll();
  bool Playing(VoiceId voice) const;
  bool OwnerPlaying(uint32_t owner) const;

  // Volume 0 to 100 (more amplifies); every voice starts at 100, transform identity.
  void SetVolume(VoiceId voice, double volume);
  void SetTransform(VoiceId voice, const Transform& transform);
  // Where a voice is in its sound, in 44.1 kHz frames from the sound's start.
  std::optional<uint64_t> Position(VoiceId voice) const;
  // Voices that played to their end since the last call, oldest first.
  std::vector<VoiceId> TakeFinished();

  // Muted: voices go on, the output is silence. Paused: nothing moves.
  void SetMuted(bool muted);
  void SetPaused(bool paused);
  bool Muted() const;

  // Fills `frames` stereo frames (2 * frames samples) and moves every voice on.
  void Mix(int16_t* out, size_t frames);

 private:
  struct Voice;
  Voice* Find(VoiceId voice);
  const Voice* Find(VoiceId voice) const;

  mutable std::mutex lock_;
  std::vector<Voice> voices_;
  std::vector<VoiceId> finished_;
  std::vector<int32_t> scratch_;
  VoiceId nextId_ = 1;
  bool muted_ = false, paused_ = false;
};

}  // namespace sound
