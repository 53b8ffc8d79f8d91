/*
 * Mixes any number of playing sounds into 44.1 kHz stereo 16-bit output. Start turns a sound's in
 * and out points, loops and offset into a Voice, whose position moves in 32.32 fixed-point source
 * frames. Mix, called with a buffer, sums every voice with cubic interpolation, envelope,
 * transform and volume into 32-bit scratch, then clamps. Voices that end are removed and their ids
 * queued for TakeFinished. Every public call takes lock_, so mixing and control calls can come
 * from different threads.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sound {
namespace {

// The top 32 bits are the whole source frame; the low 32 bits are the fraction between it and the
// next.
constexpr int kFractionBits = 32;  // voice positions are 32.32 fixed point in source frames
// Ids beyond this many untaken ones are dropped.
constexpr size_t kMaxFinished = 256;

// The envelope's levels (0 to 32768 each side) at `at` 44.1 kHz frames:
// straight lines between the points, the end points' levels beyond them.
void EnvelopeAt(const std::vector<EnvelopePoint>& envelope, double at, double& left, double& right) {
  // With no envelope, both sides get full level, 1.
  if (envelope.empty()) {
    left = right = 1;
    return;
  }
  auto next = std::find_if(envelope.begin(), envelope.end(), [&](const EnvelopePoint& p) { return p.position > at; });
  // When `at` lies before the first point or at or after the last, that end point's level holds.
  if (next == envelope.begin() || next == envelope.end()) {
    const EnvelopePoint& p = next == envelope.end() ? envelope.back() : envelope.front();
    left = p.left / 32768.0;
    right = p.right / 32768.0;
    return;
  }
  const EnvelopePoint& a = *(next - 1);
  // Example: points at 0 with level 32768 and at 44100 with level 0; at 11025, t is 0.25 and the
  // level is 0.75.
  const double t = (at - a.position) / (next->position - a.position);
  left = (a.left + (next->left - a.left) * t) / 32768.0;
  right = (a.right + (next->right - a.right) * t) / 32768.0;
}

// Catmull-Rom through four samples around a point `t` of the way from p1 to
// p2: flatter than a straight line up to a quarter of the source's rate, so
// a low-rate sound keeps its highs.
double Cubic(double p0, double p1, double p2, double p3, double t) {
  // At t 0 this gives p1, at t 1 it gives p2, so the curve passes through the samples themselves.
  return p1 + 0.5 * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
}

}  // namespace

Transform PanTransform(double pan) {
  pan = std::clamp(pan, -100.0, 100.0);
  Transform t;
  // Pan 30 lowers the left side's own share to 70, and pan -30 lowers the right's to 70.
  // TransformPan gives back 100 - 70 = 30 in the first case; when ll is not below 100, it gives 70
  // - 100 = -30 in the second.
  if (pan > 0) t.ll = 100 - pan;
  if (pan < 0) t.rr = 100 + pan;
  return t;
}

double TransformPan(const Transform& t) { return t.ll < 100 ? 100 - t.ll : t.rr < 100 ? t.rr - 100 : 0; }

struct Mixer::Voice {
  VoiceId id = 0;
  uint32_t owner = 0;
  std::shared_ptr<const Pcm> pcm;
  std::vector<EnvelopePoint> envelope;
  uint64_t start = 0, end = 0;  // source frames, 32.32
  uint64_t position = 0;        // source frames, 32.32
  uint64_t step = 0;            // source frames a 44.1 kHz frame, 32.32
  int loopsLeft = 1;
  double volume = 100;
  Transform transform;

  // Converts a fixed-point source position to frames at 44.1 kHz; a source frame of a 22050 Hz
  // sound counts as 2.
  double To44(uint64_t fixed) const { return std::ldexp(static_cast<double>(fixed), -kFractionBits) * kOutputRate / pcm->rate; }

  // Adds up to `frames` frames into `acc`; false once the voice has ended.
  bool MixInto(int32_t* acc, size_t frames) {
    const size_t count = pcm->Frames();
    const double base = volume / 100;
    for (size_t i = 0; i < frames; ++i) {
      if (position >= end) {
        // Each pass through the end uses up one loop. A repeat restarts at the in point, not at
        // frame 0.
        if (--loopsLeft <= 0) return false;
        position = start;
      }
      const size_t at = static_cast<size_t>(position >> kFractionBits);
      // Neighbours are clamped at the edges, so the first and last frames stand in for the samples
      // beyond them.
      const size_t before = at > 0 ? at - 1 : 0, next = std::min(at + 1, count - 1), after = std::min(at + 2, count - 1);
      const double frac = std::ldexp(static_cast<double>(position & 0xffffffffu), -kFractionBits);
      const auto side = [&](int c) {
        return Cubic(pcm->At(before, c), pcm->At(at, c), pcm->At(next, c), pcm->At(after, c), frac);
      };
      const double l = side(0), r = side(1);
      double el = 1, er = 1;
      // Envelope positions count 44.1 kHz frames from the sound's first frame, not from its in
      // point.
      if (!envelope.empty()) EnvelopeAt(envelope, To44(position), el, er);
      // ll and rr weigh a side's own channel and rl and lr the other's, each in hundredths, before
      // envelope and volume.
      acc[2 * i] += static_cast<int32_t>((l * transform.ll + r * transform.rl) / 100 * el * base);
      acc[2 * i + 1] += static_cast<int32_t>((r * transform.rr + l * transform.lr) / 100 * er * base);
      position += step;
    }
    return true;
  }
};

Mixer::Mixer() = default;
Mixer::~Mixer() = default;

VoiceId Mixer::Start(std::shared_ptr<const Pcm> pcm, const SoundInfo& info, uint32_t owner, uint64_t offsetFrames) {
  if (!pcm || pcm->Frames() == 0 || pcm->rate <= 0) return 0;
  Voice v;
  v.owner = owner;
  // Source frames per output frame; a 22050 Hz sound steps by half a frame, 2^31.
  v.step = static_cast<uint64_t>(std::llround(std::ldexp(pcm->rate / kOutputRate, kFractionBits)));
  const auto fromOutput = [&](uint64_t frames44) {
    return static_cast<uint64_t>(std::ldexp(frames44 * pcm->rate / kOutputRate, kFractionBits));
  };
  const uint64_t length = static_cast<uint64_t>(pcm->Frames()) << kFractionBits;
  // Points come in 44.1 kHz frames and are clamped to the sound's length. The out point is never
  // before the in point.
  v.start = std::min(fromOutput(info.inPoint.value_or(0)), length);
  v.end = info.outPoint ? std::clamp(fromOutput(*info.outPoint), v.start, length) : length;
  // An in point at or past the end leaves nothing to play, and the start is refused with id 0.
  if (v.start >= v.end) return 0;
  v.position = v.start + std::min(fromOutput(offsetFrames), v.end - v.start);
  v.loopsLeft = std::max<int>(1, info.loops);
  v.envelope = info.envelope;
  v.pcm = std::move(pcm);
  std::lock_guard<std::mutex> guard(lock_);
  if (voices_.size() >= kMaxVoices) return 0;
  v.id = nextId_++;
  // Id 0 means no voice, so the counter skips it when it wraps.
  if (nextId_ == 0) nextId_ = 1;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

Mixer::Voice* Mixer::Find(VoiceId voice) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.id == voice; });
  return it == voices_.end() ? nullptr : &*it;
}

// Like the other Find, it expects the caller to hold lock_.
const Mixer::Voice* Mixer::Find(VoiceId voice) const { return const_cast<Mixer*>(this)->Find(voice); }

void Mixer::Stop(VoiceId voice) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void Mixer::StopOwner(uint32_t owner) {
  std::lock_guard<std::mutex> guard(lock_);
  std::erase_if(voices_, [&](const Voice& v) { return v.owner == owner; });
}

void Mixer::StopAll() {
  std::lock_guard<std::mutex> guard(lock_);
  voices_.clear();
}

bool Mixer::Playing(VoiceId voice) const {
  std::lock_guard<std::mutex> guard(lock_);
  return Find(voice) != nullptr;
}

bool Mixer::OwnerPlaying(uint32_t owner) const {
  std::lock_guard<std::mutex> guard(lock_);
  return std::any_of(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.owner == owner; });
}

void Mixer::SetVolume(VoiceId voice, double volume) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Voice* v = Find(voice)) v->volume = std::max(0.0, volume);
}

void Mixer::SetTransform(VoiceId voice, const Transform& transform) {
  std::lock_guard<std::mutex> guard(lock_);
  if (Voice* v = Find(voice)) v->transform = transform;
}

std::optional<uint64_t> Mixer::Position(VoiceId voice) const {
  std::lock_guard<std::mutex> guard(lock_);
  const Voice* v = Find(voice);
  if (!v) return std::nullopt;
  // Frames at 44.1 kHz from the sound's first frame, rounded down.
  return static_cast<uint64_t>(v->To44(v->position));
}

std::vector<VoiceId> Mixer::TakeFinished() {
  std::lock_guard<std::mutex> guard(lock_);
  return std::exchange(finished_, {});
}

void Mixer::SetMuted(bool muted) {
  std::lock_guard<std::mutex> guard(lock_);
  muted_ = muted;
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard<std::mutex> guard(lock_);
  paused_ = paused;
}

bool Mixer::Muted() const {
  std::lock_guard<std::mutex> guard(lock_);
  return muted_;
}

void Mixer::Mix(int16_t* out, size_t frames) {
  std::lock_guard<std::mutex> guard(lock_);
  // While paused, voices keep their positions and the output is silence.
  if (paused_) {
    std::fill(out, out + 2 * frames, int16_t{0});
    return;
  }
  // Sums are gathered in 32 bits so that several loud voices do not wrap before the final clamp.
  scratch_.assign(2 * frames, 0);
  std::vector<VoiceId> ended;
  for (Voice& v : voices_)
    if (!v.MixInto(scratch_.data(), frames)) ended.push_back(v.id);
  std::erase_if(voices_, [&](const Voice& v) { return std::find(ended.begin(), ended.end(), v.id) != ended.end(); });
  for (VoiceId id : ended)
    if (finished_.size() < kMaxFinished) finished_.push_back(id);
  for (size_t i = 0; i < 2 * frames; ++i)
    out[i] = muted_ ? int16_t{0} : static_cast<int16_t>(std::clamp(scratch_[i], -32768, 32767));
}

}  // namespace sound
