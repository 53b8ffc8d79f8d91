// The sound of one playing movie. It listens to the player: as a timeline
// (the root or a sprite) enters a frame it starts and stops that frame's
// event sounds, and as the root enters a frame it keeps the streaming
// sound at that frame's place. Everything is mixed by its mixer, which the
// output device (or swf2wav) pulls from.
//
// The streaming sound is decoded whole when the movie's sound is made, with
// each root frame's place in it, so the host can ask which frame is being
// heard and move the movie to it: the movie keeps up with its sound, never
// the other way round.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

#include "sound/mixer.h"
#include "sound/soundTags.h"
#include "swf/player.h"

namespace sound {

// A root timeline's streaming sound, decoded: the samples, and where each
// root frame's sound begins in them (source frames). A frame without a block
// of its own starts where the next block would; a gap in the blocks is
// silence, so every block plays at its own frame's time.
struct StreamTrack {
  std::shared_ptr<const Pcm> pcm;
  std::vector<uint64_t> frameStarts;  // for root frames 0 .. the last one with a block

  bool Empty() const { return !pcm || pcm->Frames() == 0; }
  // The root frame whose sound holds source frame `at`.
  int FrameAt(uint64_t at) const;
};

StreamTrack DecodeStream(const SoundTags& tags, double framesPerSecond);

// Owner numbers of the mixer's voices: event sounds use their sound's id.
inline constexpr uint32_t kStreamOwner = 0x10000;
inline constexpr uint32_t kFirstScriptOwner = 0x20000;

class MovieSound : public swf::FrameListener, public swf::SoundChannels {
 public:
  explicit MovieSound(std::shared_ptr<const swf::Document> document);

  Mixer& mixer() { return mixer_; }
  const SoundTags& tags() const { return tags_; }
  const StreamTrack& stream() const { return stream_; }
  // A defined sound decoded (once, then kept); nullptr when it cannot be.
  std::shared_ptr<const Pcm> Sound(uint16_t id);

  void FrameEntered(const swf::Timeline& timeline, int frame) override;
  // A script Sound object's channel: a ScriptSound of this movie's sound.
  std::unique_ptr<swf::SoundChannel> NewChannel() override;

  // Output frames between the mix and the speaker; the stream's place is
  // judged by what is heard.
  void SetLatency(uint64_t frames) { latency_ = frames; }
  // Frames passed between the two calls start no sounds; EndSeek stops
  // every sound and has the stream go on from `rootFrame` (0-based).
  void BeginSeek() { seeking_ = true; }
  void EndSeek(int rootFrame);
  // The 0-based root frame whose streaming sound is heard now; nothing
  // while no stream plays.
  std::optional<int> StreamFrame() const;

  // Runs `done` from DeliverFinished once `voice` has played to its end.
  void WhenFinished(VoiceId voice, std::function<void()> done);
  // Hands out the finished voices' calls; the host calls it on its own thread.
  void DeliverFinished();
  uint32_t NewOwner() { return nextOwner_++; }

 private:
  void StartEvents(const TimelineSounds& sounds, int frame);
  void SyncStream(int frame, bool force);

  std::shared_ptr<const swf::Document> doc_;
  SoundTags tags_;
  StreamTrack stream_;
  std::unordered_map<const swf::Timeline*, const TimelineSounds*> timelines_;
  std::map<uint16_t, std::shared_ptr<const Pcm>> decoded_;
  std::map<VoiceId, std::function<void()>> whenFinished_;
  Mixer mixer_;
  VoiceId streamVoice_ = 0;
  uint64_t latency_ = 0;
  bool seeking_ = false;
  uint32_t nextOwner_ = kFirstScriptOwner;
};

}  // namespace sound
