/*
 * Runs the script Sound object over a MovieSound. Each object takes its own owner number, so
 * stopping it stops only the voices it started, and it keeps those voice ids so later volume and
 * transform changes reach them. Finished calls go through a shared pointer the destructor clears.
 * ScriptChannel adapts it to the player's SoundChannel.
 */
#include "sound/scriptSound.h"

#include <algorithm>
#include <cmath>

namespace sound {

ScriptSound::ScriptSound(MovieSound& movie)
    : movie_(movie), owner_(movie.NewOwner()), self_(std::make_shared<ScriptSound*>(this)) {}

ScriptSound::~ScriptSound() { *self_ = nullptr; }

bool ScriptSound::AttachSound(const std::string& name) {
  auto id = movie_.tags().names.find(name);
  if (id == movie_.tags().names.end()) return false;
  auto pcm = movie_.Sound(id->second);
  if (!pcm) return false;
  soundId_ = id->second;
  pcm_ = std::move(pcm);
  return true;
}

void ScriptSound::Start(double secondOffset, int loops) {
  if (!pcm_) return;
  SoundInfo info;
  // Loops below 1 become 1 and above 65535 become 65535, to fit SoundInfo's u16. A negative offset
  // starts at the beginning, and 1.5 seconds is 66150 output frames.
  info.loops = static_cast<uint16_t>(std::clamp(loops, 1, 0xffff));
  const uint64_t offset = static_cast<uint64_t>(std::max(0.0, secondOffset) * kOutputRate);
  const VoiceId voice = movie_.mixer().Start(pcm_, info, owner_, offset);
  if (!voice) return;
  // Ended voices are dropped here, before the new one is added, so voices_ does not grow with
  // every start.
  std::erase_if(voices_, [&](VoiceId v) { return !movie_.mixer().Playing(v); });
  voices_.push_back(voice);
  Apply();
  movie_.WhenFinished(voice, [self = std::weak_ptr<ScriptSound*>(self_)] {
    auto alive = self.lock();
    if (alive && *alive && (*alive)->onSoundComplete) (*alive)->onSoundComplete();
  });
}

void ScriptSound::Stop() {
  movie_.mixer().StopOwner(owner_);
  voices_.clear();
}

void ScriptSound::Stop(const std::string& name) {
  auto id = movie_.tags().names.find(name);
  if (id == movie_.tags().names.end()) return;
  movie_.mixer().StopOwner(id->second);
  // Timelines play a sound under its own id as owner, and this object plays under owner_. A name
  // matching the attached sound therefore needs both stops.
  if (id->second == soundId_) Stop();
}

void ScriptSound::SetVolume(double volume) {
  volume_ = std::max(0.0, volume);
  Apply();
}

void ScriptSound::SetPan(double pan) {
  transform_ = PanTransform(pan);
  Apply();
}

void ScriptSound::SetTransform(const Transform& transform) {
  transform_ = transform;
  Apply();
}

void ScriptSound::Apply() {
  for (VoiceId voice : voices_) {
    movie_.mixer().SetVolume(voice, volume_);
    movie_.mixer().SetTransform(voice, transform_);
  }
}

double ScriptSound::PositionMs() const {
  // The newest voice is tried first, so the position is that of the last-started instance still
  // playing.
  for (auto voice = voices_.rbegin(); voice != voices_.rend(); ++voice)
    if (auto at = movie_.mixer().Position(*voice)) return *at * 1000.0 / kOutputRate;
  return 0;
}

double ScriptSound::DurationMs() const { return pcm_ ? pcm_->Frames() * 1000.0 / pcm_->rate : 0; }

namespace {

// The player's view of a ScriptSound: levels as scripts set them, made sane.
class ScriptChannel final : public swf::SoundChannel {
 public:
  explicit ScriptChannel(MovieSound& movie) : sound_(movie) {
    sound_.onSoundComplete = [this] {
      if (completed) completed();
    };
  }
  bool Attach(const std::string& name) override { return sound_.AttachSound(name); }
  void Start(double offsetSeconds, int loops) override { sound_.Start(offsetSeconds, loops); }
  void Stop(const std::string& name) override { name.empty() ? sound_.Stop() : sound_.Stop(name); }
  void SetLevels(const swf::SoundLevels& l) override {
    // The volume keeps any level above 100, which amplifies; each transform part is held to 0 to
    // 100.
    const auto part = [](int32_t v) { return std::clamp<double>(v, 0, 100); };
    sound_.SetVolume(std::max<double>(l.volume, 0));
    sound_.SetTransform(Transform{part(l.ll), part(l.lr), part(l.rr), part(l.rl)});
  }
  double PositionMs() const override { return sound_.PositionMs(); }
  double DurationMs() const override { return sound_.DurationMs(); }

 private:
  ScriptSound sound_;
};

}  // namespace

std::unique_ptr<swf::SoundChannel> MovieSound::NewChannel() { return std::make_unique<ScriptChannel>(*this); }

}  // namespace sound
