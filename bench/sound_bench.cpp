// Decoding a movie's 60 s MP3 stream, against Debian's mpg123 command
// decoding the same MP3 frames to /dev/null. Ours is the whole path: the
// tags read from the movie's body, every block decoded into one track.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sound/movieSound.h"
#include "tests/sound/soundFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// A 60 s stereo sweep, made by sox and lame once for the whole run.
struct Stream {
  Stream() {
    const std::string wav = dir.file("sweep.wav");
    mp3Path = dir.file("sweep.mp3");
    const std::string make = "sox -n -r 44100 -c 2 -b 16 '" + wav +
                             "' synth 60 sine 300-2000 sine 375-2500 vol 0.5 && lame --quiet -t -b 128 '" + wav +
                             "' '" + mp3Path + "'";
    if (std::system(make.c_str()) != 0) return;
    const std::string mp3 = testsupport::ReadFileBytes(mp3Path);
    const soundtest::Samples shape{44100, 2, std::vector<int16_t>(60 * 44100 * 2)};
    movie = swf::LoadDocument(soundtest::StreamMovie(2, shape, 20, 60 * 20, mp3));
    ok = movie->header.ok();
  }

  testsupport::TempDir dir;
  std::string mp3Path;
  std::shared_ptr<const swf::Document> movie;
  bool ok = false;
};

const Stream& SixtySeconds() {
  static const Stream stream;
  return stream;
}

void Mp3DecodeOurs(benchmark::State& state) {
  const Stream& stream = SixtySeconds();
  if (!stream.ok) return state.SkipWithError("sox or lame failed");
  const std::string_view body = stream.movie->body.bytes;
  for (auto _ : state) {
    const sound::SoundTags tags = sound::ReadSoundTags(body.substr(stream.movie->body.tagsAt));
    const sound::StreamTrack track = sound::DecodeStream(tags, stream.movie->header.FramesPerSecond());
    benchmark::DoNotOptimize(track.pcm->samples.data());
  }
}

void Mp3DecodeMpg123(benchmark::State& state) {
  const Stream& stream = SixtySeconds();
  if (!stream.ok) return state.SkipWithError("sox or lame failed");
  const std::string command = "mpg123 -q -s '" + stream.mp3Path + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) return state.SkipWithError("mpg123 failed");
}

}  // namespace

BENCHMARK(Mp3DecodeOurs)->Name("mp3_decode_vs_mpg123/ours")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Mp3DecodeMpg123)->Name("mp3_decode_vs_mpg123/peer")->Unit(benchmark::kMillisecond)->MinTime(2.0);
