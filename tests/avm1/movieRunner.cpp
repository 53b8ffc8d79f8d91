/*
 * Plays a movie's main timeline for tests. RunMovie parses the SWF, ReadFrames splits its tags
 * into init and action blocks per frame, and a TimelineHost stands in for the player. Each tick
 * sets the host clock, enters a frame while playing, then runs due timers and a collection. The
 * host records trace lines and keeps the frame, the play state and a pending goto, which the enter
 * step follows after a frame's scripts. Every block runs on one Root object, which reports itself
 * as a movieclip and prints as _level0.
 */
#include "tests/avm1/movieRunner.h"

#include <algorithm>
#include <string_view>

#include "avm1/vm.h"
#include "swf/swfParser.h"
#include "swf/swfReader.h"

namespace avm1test {

namespace {

struct FrameCode {
  std::vector<std::string_view> init;
  std::vector<std::string_view> actions;
};

// The main timeline's frames: their init and frame actions, in file order.
std::vector<FrameCode> ReadFrames(std::string_view tags) {
  // Starts with one entry so tags ahead of the first frame end belong to frame 0; each frame end
  // opens the next entry, so the list usually ends with an empty one.
  std::vector<FrameCode> frames(1);
  swf::Reader r(tags);
  while (r.Remaining() >= 2) {
    uint16_t header = 0;
    r.U16(header);
    // The low six bits hold the length; 0x3f means the real length follows as a 32-bit value.
    uint32_t length = header & 0x3f;
    if (length == 0x3f) r.U32(length);
    const std::string_view body = r.Bytes(length);
    // The upper ten bits are the tag type: type 0 ends the list, 1 opens the next frame's entry,
    // 12 adds an action block, and 59 adds an init block with its first two bytes skipped.
    switch (header >> 6) {
      case 0: return frames;
      case 1: frames.emplace_back(); break;
      case 12: frames.back().actions.push_back(body); break;
      case 59:
        if (body.size() >= 2) frames.back().init.push_back(body.substr(2));
        break;
      default: break;
    }
  }
  return frames;
}

class Root final : public avm1::Object {
 public:
  explicit Root(avm1::Object* proto) : Object(proto, avm1::Kind::Host) {}
  const char* TypeOf() const override { return "movieclip"; }
  bool StringForm(avm1::Vm&, std::string& out) override {
    out = "_level0";
    return true;
  }
};

class TimelineHost final : public avm1::Host {
 public:
  std::vector<std::string> lines;
  double now = 0;
  avm1::Object* root = nullptr;
  int frame = 0, frameCount = 1;
  bool playing = true, quit = false;
  int pendingGoto = -1;

  void Trace(const std::string& line) override {
    size_t start = 0;
    // Splits on \n, \r, and \r\n taken as one break: "a\r\nb" gives two lines, and a trailing
    // newline gives an empty last line.
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == '\n' || line[i] == '\r') {
        lines.push_back(line.substr(start, i - start));
        if (i + 1 < line.size() && line[i] == '\r' && line[i + 1] == '\n') ++i;
        start = i + 1;
      }
    }
  }
  double NowMs() override { return now; }
  void Fscommand(const std::string& command, const std::string&) override {
    if (command == "quit") quit = true;
  }
  avm1::Object* Level(int n) override { return n == 0 ? root : nullptr; }
  void GotoFrame(avm1::Object* clip, int f, bool play) override {
    if (clip != root) return;
    // Clamped, so a goto past either end lands on the first or last frame; NextFrame on the last
    // frame stays there.
    pendingGoto = std::clamp(f, 0, frameCount - 1);
    playing = play;
  }
  void Play(avm1::Object* clip) override { if (clip == root) playing = true; }
  void Stop(avm1::Object* clip) override { if (clip == root) playing = false; }
  void NextFrame(avm1::Object* clip) override { GotoFrame(clip, frame + 1, false); }
  void PrevFrame(avm1::Object* clip) override { GotoFrame(clip, frame - 1, false); }
  void MarkRoots(avm1::Marker& m) override { m.Mark(root); }
};

}  // namespace

MovieRun RunMovie(const std::string& swfBytes, int frames) {
  MovieRun run;
  swf::SwfBody body;
  const swf::SwfMovie movie = swf::ReadSwfBody(swfBytes, body);
  if (!movie.ok()) return run;
  run.loaded = true;
  const std::vector<FrameCode> code = ReadFrames(body.bytes.substr(body.tagsAt));
  TimelineHost host;
  // Drops the trailing entry left by the last frame end when it has no actions: two frames read as
  // three entries, the third empty, give 2.
  host.frameCount = std::max<int>(1, static_cast<int>(code.size()) - (code.back().actions.empty() && code.size() > 1 ? 1 : 0));
  avm1::Vm vm(movie.version, host);
  host.root = vm.heap().New<Root>(vm.ObjectPrototype());
  // At least 1 fps, so a zero rate gives 1000 ms per tick instead of a division by zero; at 12
  // fps, tick 3 starts at 250 ms.
  const double frameMs = 1000.0 / std::max(1.0, movie.FramesPerSecond());
  std::vector<bool> initDone(code.size());
  const auto enter = [&](int f) {
    host.frame = f;
    // Init blocks run only on a frame's first entry; frame actions run on every entry.
    if (!initDone[static_cast<size_t>(f)]) {
      initDone[static_cast<size_t>(f)] = true;
      for (std::string_view block : code[static_cast<size_t>(f)].init) vm.RunActions(block, host.root);
    }
    for (std::string_view block : code[static_cast<size_t>(f)].actions) vm.RunActions(block, host.root);
    // A goto inside a frame's script runs the target frame's script next.
    for (int hops = 0; host.pendingGoto >= 0 && hops < 16; ++hops) {
      // The goto is cleared before the target's scripts run, so a goto they set is followed on the
      // next hop. At most 16 hops run, and targets get their actions but not their init blocks.
      const int target = host.pendingGoto;
      host.pendingGoto = -1;
      host.frame = target;
      for (std::string_view block : code[static_cast<size_t>(target)].actions) vm.RunActions(block, host.root);
    }
  };
  for (int tick = 0; tick < frames && !host.quit; ++tick) {
    host.now = tick * frameMs;
    // The first tick always enters frame 0; later ticks advance only while playing, wrapping from
    // the last frame to 0.
    if (tick == 0) enter(0);
    else if (host.playing) enter((host.frame + 1) % host.frameCount);
    vm.RunTimers();
    vm.Collect();
  }
  run.lines = std::move(host.lines);
  return run;
}

}  // namespace avm1test
