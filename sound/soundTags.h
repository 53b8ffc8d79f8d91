// The sound tags of a movie, read from its raw tag stream: the sounds it
// defines, the event sounds each timeline starts frame by frame, and the
// root's streaming sound.
//
//   DefineSound (14)      u16 id, u8 format, u32 sample count, data
//                         (MP3: s16 seek samples first)
//   StartSound (15)       u16 id, SOUNDINFO
//   StartSound2 (89)      string class name, SOUNDINFO
//   SoundStreamHead (18)  u8 playback format, u8 stream format,
//   SoundStreamHead2 (45) u16 samples a block (MP3: s16 latency seek)
//   SoundStreamBlock (19) one frame's stream data (MP3: u16 sample count,
//                         s16 seek samples, then MP3 frames)
//   SOUNDINFO             u8 flags: 0x20 stop, 0x10 no multiple,
//                         0x08 envelope, 0x04 loops, 0x02 out, 0x01 in;
//                         then u32 in point, u32 out point, u16 loops,
//                         u8 points + (u32 position, u16 left, u16 right)
//                         each, as the flags say. Points and positions
//                         count 44.1 kHz sample frames; levels 0 to 32768.
//
// Names given by ExportAssets (56) and SymbolClass (76) find sounds for
// attachSound and StartSound2. Reading views the movie's bytes, which must
// outlive the result; a damaged tag is dropped and the rest still read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sound/soundFormat.h"

namespace sound {

struct EnvelopePoint {
  uint32_t position = 0;  // 44.1 kHz frames from the sound's start
  uint16_t left = 32768, right = 32768;
};

struct SoundInfo {
  bool stop = false;        // stop every instance of the sound instead
  bool noMultiple = false;  // do not start it while it already plays
  std::optional<uint32_t> inPoint, outPoint;
  uint16_t loops = 1;
  std::vector<EnvelopePoint> envelope;
};

struct DefinedSound {
  Format format;
  uint32_t sampleCount = 0;  // as the tag claims: trusted to shorten, never for sizes
  int16_t seekSamples = 0;   // MP3: the encoder's delay, skipped at the start
  std::string_view data;     // MP3: the frames, after the seek samples
};

struct StartEvent {
  uint16_t soundId = 0;
  SoundInfo info;
};

struct StreamHead {
  Format format;
  uint16_t samplesPerBlock = 0;
};

struct StreamBlock {
  int frame = 0;          // 0-based frame of the root
  std::string_view data;  // MP3: the frames, after the two counts
};

struct TimelineSounds {
  std::map<int, std::vector<StartEvent>> events;  // by 0-based frame
};

struct SoundTags {
  std::map<uint16_t, DefinedSound> sounds;
  std::map<std::string, uint16_t> names;  // exported and class names
  TimelineSounds root;
  std::map<uint16_t, TimelineSounds> sprites;  // by sprite id
  std::optional<StreamHead> stream;           // the root's
  std::vector<StreamBlock> blocks;

  const DefinedSound* Find(uint16_t id) const {
    auto it = sounds.find(id);
    return it == sounds.end() ? nullptr : &it->second;
  }
};

// Bounds on what a hostile movie can make this keep.
inline constexpr size_t kMaxStartEvents = 1u << 16;
inline constexpr size_t kMaxStreamBlocks = 1u << 18;

// `tags` is the movie's tag stream (the body after the frame rate and count).
SoundTags ReadSoundTags(std::string_view tags);

}  // namespace sound
