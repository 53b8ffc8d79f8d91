/*
 * Reads a movie's tag stream in one pass into SoundTags. The root is walked, and each DefineSprite
 * on it is walked by a recursive call with the same reader, so definitions and names land in one
 * result. Stream tags count only on the root, and kept events and blocks are capped.
 */
#include "sound/soundTags.h"

#include "swf/swfReader.h"

namespace sound {
namespace {

enum : uint16_t {
  kEnd = 0, kShowFrame = 1, kDefineSound = 14, kStartSound = 15, kStreamHead = 18, kStreamBlock = 19,
  kDefineSprite = 39, kStreamHead2 = 45, kExportAssets = 56, kSymbolClass = 76, kStartSound2 = 89,
};

// Each field is read only when its flag is set, in the flags' order. A short tag leaves the
// remaining fields at their defaults and marks the reader failed, which callers check; a partly
// read envelope point is not kept.
SoundInfo ReadInfo(swf::Reader& r) {
  SoundInfo info;
  uint8_t flags = 0;
  r.U8(flags);
  info.stop = flags & 0x20;
  info.noMultiple = flags & 0x10;
  uint32_t value = 0;
  if (flags & 0x01 && r.U32(value)) info.inPoint = value;
  if (flags & 0x02 && r.U32(value)) info.outPoint = value;
  if (flags & 0x04) r.U16(info.loops);
  if (flags & 0x08) {
    uint8_t count = 0;
    r.U8(count);
    for (int i = 0; i < count && !r.Failed(); ++i) {
      EnvelopePoint p;
      r.U32(p.position);
      r.U16(p.left);
      r.U16(p.right);
      if (!r.Failed()) info.envelope.push_back(p);
    }
  }
  return info;
}

class TagReader {
 public:
  explicit TagReader(SoundTags& out) : out_(out) {}

  void Timeline(std::string_view tags, TimelineSounds& timeline, bool root) {
    swf::Reader r(tags);
    int frame = 0;
    uint16_t code = 0;
    std::string_view data;
    // Tags after End are ignored. ShowFrame counts frames, so events before the first ShowFrame go
    // to frame 0.
    while (r.Tag(code, data) && code != kEnd) {
      swf::Reader tag(data);
      switch (code) {
        case kShowFrame: ++frame; break;
        case kDefineSound: DefineSound(tag); break;
        case kStartSound: {
          StartEvent event;
          tag.U16(event.soundId);
          event.info = ReadInfo(tag);
          Add(timeline, frame, std::move(event), tag.Failed());
          break;
        }
        case kStartSound2: {
          const std::string name = tag.String();
          StartEvent event;
          event.info = ReadInfo(tag);
          auto id = out_.names.find(name);
          if (id != out_.names.end()) event.soundId = id->second;
          // Only names read earlier in the stream resolve; an unknown name drops the event.
          Add(timeline, frame, std::move(event), tag.Failed() || id == out_.names.end());
          break;
        }
        case kStreamHead: case kStreamHead2:
          if (root) StreamHeadTag(tag);
          break;
        case kStreamBlock:
          // Blocks before any stream head are dropped, as are those past kMaxStreamBlocks.
          if (root && out_.stream && out_.blocks.size() < kMaxStreamBlocks) StreamBlockTag(data, frame);
          break;
        case kDefineSprite:
          if (root) {
            uint16_t id = 0, frames = 0;
            tag.U16(id);
            tag.U16(frames);
            // A sprite's frames count from 0 again in its own TimelineSounds. The frame count is
            // read only to reach the nested tags.
            if (!tag.Failed()) Timeline(tag.Rest(), out_.sprites[id], false);
          }
          break;
        case kExportAssets: case kSymbolClass: Names(tag); break;
        default: break;
      }
    }
  }

 private:
  void Add(TimelineSounds& timeline, int frame, StartEvent event, bool failed) {
    // The cap counts events over all timelines together, since the recursion shares this one
    // reader's events_.
    if (failed || events_ >= kMaxStartEvents) return;
    ++events_;
    timeline.events[frame].push_back(std::move(event));
  }

  void DefineSound(swf::Reader& r) {
    uint16_t id = 0;
    uint8_t format = 0;
    DefinedSound sound;
    r.U16(id);
    r.U8(format);
    r.U32(sound.sampleCount);
    sound.format = Format::FromByte(format);
    if (sound.format.codec == Codec::Mp3) r.S16(sound.seekSamples);
    if (r.Failed()) return;
    sound.data = r.Rest();
    out_.sounds[id] = sound;
  }

  void StreamHeadTag(swf::Reader& r) {
    uint8_t playback = 0, format = 0;
    StreamHead head;
    r.U8(playback);
    r.U8(format);
    r.U16(head.samplesPerBlock);
    if (r.Failed()) return;
    head.format = Format::FromByte(format);
    out_.stream = head;
  }

  void StreamBlockTag(std::string_view data, int frame) {
    // Skipping the two 16-bit counts leaves the MP3 frames, or an empty view when the block is
    // shorter.
    if (out_.stream->format.codec == Codec::Mp3) data = data.substr(std::min<size_t>(4, data.size()));
    out_.blocks.push_back(StreamBlock{frame, data});
  }

  void Names(swf::Reader& r) {
    swf::ReadNamedIds(r, [&](std::string name, uint16_t id) { out_.names[std::move(name)] = id; });
  }

  SoundTags& out_;
  size_t events_ = 0;
};

}  // namespace

SoundTags ReadSoundTags(std::string_view tags) {
  SoundTags out;
  TagReader(out).Timeline(tags, out.root, true);
  return out;
}

}  // namespace sound
