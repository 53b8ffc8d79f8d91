#include "sound/movieSound.h"

#include <algorithm>
#include <cmath>

#include "sound/decoder.h"

namespace sound {

int StreamTrack::FrameAt(uint64_t at) const {
  auto it = std::upper_bound(frameStarts.begin(), frameStarts.end(), at);
  return static_cast<int>(std::max<ptrdiff_t>(0, it - frameStarts.begin() - 1));
}

StreamTrack DecodeStream(const SoundTags& tags, double framesPerSecond) {
  StreamTrack track;
  if (!tags.stream || tags.blocks.empty() || framesPerSecond <= 0) return track;
  auto pcm = std::make_shared<Pcm>();
  pcm->rate = tags.stream->format.Rate();
  pcm->channels = tags.stream->format.Channels();
  Decoder decoder(tags.stream->format);
  if (!decoder.Supported()) return track;
  const double rate = tags.stream->format.Rate();
  const double perFrame = rate / framesPerSecond;
  for (const StreamBlock& block : tags.blocks) {
    if (block.frame < static_cast<int>(track.frameStarts.size())) {
      decoder.Decode(block.data, *pcm);  // a second block in one frame plays on after the first
      continue;
    }
    // A block more than a frame late (frames without blocks before it) waits for its frame in silence.
    const double due = std::min(block.frame * perFrame, static_cast<double>(kMaxDecodedFrames));
    if (pcm->Frames() + perFrame < due)
      pcm->samples.resize(static_cast<size_t>(due) * pcm->channels, 0);
    // Frames without a block of their own start where their time falls.
    for (int frame = static_cast<int>(track.frameStarts.size()); frame <= block.frame; ++frame)
      track.frameStarts.push_back(std::min(static_cast<uint64_t>(frame * perFrame), uint64_t{pcm->Frames()}));
    decoder.Decode(block.data, *pcm);
  }
  pcm->samples.shrink_to_fit();
  track.pcm = std::move(pcm);
  return track;
}

MovieSound::MovieSound(std::shared_ptr<const swf::Document> document) : doc_(std::move(document)) {
  const std::string_view body = doc_->body.bytes;
  tags_ = ReadSoundTags(body.substr(std::min(doc_->body.tagsAt, body.size())));
  stream_ = DecodeStream(tags_, doc_->header.FramesPerSecond());
  timelines_[&doc_->root] = &tags_.root;
  for (const auto& [id, ch] : doc_->dictionary) {
    auto sounds = tags_.sprites.find(id);
    if (ch.kind == swf::CharacterKind::Sprite && sounds != tags_.sprites.end())
      timelines_[ch.sprite.get()] = &sounds->second;
  }
}

std::shared_ptr<const Pcm> MovieSound::Sound(uint16_t id) {
  auto known = decoded_.find(id);
  if (known != decoded_.end()) return known->second;
  std::shared_ptr<Pcm> pcm;
  if (const DefinedSound* defined = tags_.Find(id)) {
    Decoder decoder(defined->format);
    pcm = std::make_shared<Pcm>();
    decoder.Decode(defined->data, *pcm);
    // An MP3 sound starts after its encoder's delay; the count then cuts
    // off what the codec adds at the end (MP3's last frame, the padding
    // bits of ADPCM's last byte). It only ever shortens.
    const size_t skip = static_cast<size_t>(std::max<int16_t>(defined->seekSamples, 0));
    if (skip < pcm->Frames()) pcm->samples.erase(pcm->samples.begin(), pcm->samples.begin() + skip * pcm->channels);
    if (defined->sampleCount > 0 && defined->sampleCount < pcm->Frames())
      pcm->samples.resize(size_t{defined->sampleCount} * pcm->channels);
    if (pcm->Frames() == 0) pcm.reset();
  }
  decoded_[id] = pcm;
  return pcm;
}

void MovieSound::FrameEntered(const swf::Timeline& timeline, int frame) {
  if (seeking_) return;
  if (&timeline == &doc_->root) SyncStream(frame, false);
  auto sounds = timelines_.find(&timeline);
  if (sounds != timelines_.end()) StartEvents(*sounds->second, frame);
}

void MovieSound::StartEvents(const TimelineSounds& sounds, int frame) {
  auto events = sounds.events.find(frame);
  if (events == sounds.events.end()) return;
  for (const StartEvent& event : events->second) {
    if (event.info.stop) {
      mixer_.StopOwner(event.soundId);
    } else if (!event.info.noMultiple || !mixer_.OwnerPlaying(event.soundId)) {
      mixer_.Start(Sound(event.soundId), event.info, event.soundId);
    }
  }
}

void MovieSound::EndSeek(int rootFrame) {
  seeking_ = false;
  mixer_.StopAll();
  SyncStream(rootFrame, true);
}

std::optional<int> MovieSound::StreamFrame() const {
  const std::optional<uint64_t> heard = streamVoice_ ? mixer_.Position(streamVoice_) : std::nullopt;
  if (!heard) return std::nullopt;
  const uint64_t at = *heard > latency_ ? *heard - latency_ : 0;
  return stream_.FrameAt(static_cast<uint64_t>(at * stream_.pcm->rate / kOutputRate));
}

// The stream is moved only when it is more than a frame away from the root:
// the movie follows the stream, so small differences mend themselves. Past
// its last block a stream that still plays plays on, and one that ended is
// not started again for its last frame.
void MovieSound::SyncStream(int frame, bool force) {
  if (stream_.Empty()) return;
  const int last = static_cast<int>(stream_.frameStarts.size()) - 1;
  const std::optional<int> heard = StreamFrame();
  if (!force && (heard ? std::abs(*heard - frame) <= 1 || frame > last : frame >= last && last > 0)) return;
  mixer_.Stop(streamVoice_);
  streamVoice_ = 0;
  if (frame > last) return;
  const uint64_t from = static_cast<uint64_t>(stream_.frameStarts[frame] * kOutputRate / stream_.pcm->rate);
  streamVoice_ = mixer_.Start(stream_.pcm, SoundInfo{}, kStreamOwner, from + latency_);
}

void MovieSound::WhenFinished(VoiceId voice, std::function<void()> done) {
  if (voice) whenFinished_[voice] = std::move(done);
}

void MovieSound::DeliverFinished() {
  for (VoiceId voice : mixer_.TakeFinished()) {
    auto call = whenFinished_.find(voice);
    if (call == whenFinished_.end()) continue;
    auto done = std::move(call->second);
    whenFinished_.erase(call);
    if (done) done();
  }
  // Voices stopped before their end never finish: forget their calls.
  std::erase_if(whenFinished_, [&](const auto& entry) { return !mixer_.Playing(entry.first); });
}

}  // namespace sound
