// Plays a decoded movie: every timeline ticking, the movie's scripts run by an
// ActionScript 1/2 machine, the pointer and keys handed to buttons and
// clips, and the display list drawn through a Renderer.
//
// One tick, as Flash Player orders it: clip by clip, newest first and the
// root last, its enterFrame event is queued and its timeline enters its next
// frame (a frame's scripts queued before the clips it places); then the
// queued scripts run (initialize events first, then construct and unload
// events, then frame scripts and other events in the order they were
// queued), then timers. A clip a script makes is constructed at once.
// The clock moves 1000 / frame rate ms a tick and never reads the wall.
//
// Bounds: sprites nest at most kMaxNesting deep and a player holds at most
// kMaxInstances placed objects; what lies beyond is left out. Scripts run
// within the machine's limits (avm1::Limits).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "avm1/vm.h"
#include "swf/displayList.h"
#include "swf/renderer.h"

namespace swf {

inline constexpr size_t kMaxInstances = 100000;

class SoundObject;

// Told of each frame a timeline enters as the player ticks, the root's and
// every sprite's alike (`frame` 0-based); sounds start from here.
class FrameListener {
 public:
  virtual ~FrameListener() = default;
  virtual void FrameEntered(const Timeline& timeline, int frame) = 0;
};

// One script Sound object's own sounds, played by whatever plays the
// movie's sound (see SoundChannels).
class SoundChannel {
 public:
  virtual ~SoundChannel() = default;
  // False when the movie exports no playable sound by that name.
  virtual bool Attach(const std::string& name) = 0;
  virtual void Start(double offsetSeconds, int loops) = 0;
  // Stops what this channel started; with a name, every instance of that sound.
  virtual void Stop(const std::string& name) = 0;
  virtual void SetLevels(const SoundLevels& levels) = 0;
  virtual double PositionMs() const = 0;  // of the instance started last
  virtual double DurationMs() const = 0;  // of the attached sound
  // Called on the player's thread when an instance it started played to its end.
  std::function<void()> completed;
};

// Makes the channels of script Sound objects: the movie's sound, while it plays.
class SoundChannels {
 public:
  virtual ~SoundChannels() = default;
  virtual std::unique_ptr<SoundChannel> NewChannel() = 0;
};

// What the movie's scripts say to the world outside.
struct PlayerOutput {
  std::function<void(const std::string&)> trace;  // a trace() line
  std::function<void(const std::string& command, const std::string& args)> fscommand;
};

// The pointer shape the movie wants over it.
enum class Cursor { Arrow, Hand };

class Player : public avm1::Host {
 public:
  explicit Player(std::shared_ptr<const Document> document, PlayerOutput output = {});
  ~Player() override;

  const Document& document() const { return *doc_; }
  // The main timeline as the object that shows it.
  const DisplayObject& root() const { return root_; }
  int TotalFrames() const;   // the header's frame count, at least 1
  int CurrentFrame() const;  // the main timeline's, 1-based; 0 before the first tick

  // One frame interval: see the top of this file. The first tick shows frame 1.
  void Tick();
  // Seeks the main timeline to `frame` (kept within 1..TotalFrames) as a
  // script's goto would, ticking once first when nothing played yet.
  void GotoFrame(int frame);
  // One tick; kept for callers that step a movie frame by frame.
  void NextFrame() { Tick(); }
  bool Playing() const;
  void Play();
  void Stop();
  double NowMs() override;  // the movie's clock
  bool QuitRequested() const { return quit_; }

  // The pointer, in stage pixels, and its button; keys as Windows virtual
  // key codes with the character they type (0 for none).
  void MouseMove(double x, double y);
  void MouseButton(bool down);
  void KeyDown(int code, int ascii);
  void KeyUp(int code, int ascii);
  Cursor CursorShape() const { return cursor_; }

  // Draws the current frame into `picture` at its size (allocated by the caller).
  void Render(Image& picture, Quality quality);

  // The listener stays the caller's; nullptr tells no one.
  void SetFrameListener(FrameListener* listener) { listener_ = listener; }
  // Where script Sound objects play (the caller's; nullptr: they stay
  // silent). Set it to nullptr before `sounds` goes.
  void SetScriptSounds(SoundChannels* sounds);

  // ---- For the script objects (swf/scriptClip.cpp and friends).
  avm1::Vm& vm() { return *vm_; }
  // Runs queued scripts now (after a script changed the display list).
  void RunQueued();
  // A new object at `depth` of `parent` (what was there goes); Construct
  // then has its events run (now, for one a script made) or queued, and
  // enters its first frame.
  DisplayObject* Create(DisplayObject& parent, int depth, const Character* ch, uint16_t id, const std::string& name);
  void Construct(DisplayObject& obj, bool byScript = false);
  void Remove(DisplayObject& obj);
  void RemoveByScript(DisplayObject& obj);
  void Goto(DisplayObject& clip, int frame, bool play);
  bool SwapDepths(DisplayObject& obj, int depth);
  DisplayObject* Duplicate(DisplayObject& obj, const std::string& name, int depth);
  // The character of a text field a script makes, its box width x height
  // twips; the player keeps it.
  const Character* NewTextCharacter(int32_t width, int32_t height);
  // Finds a display object's script object, making it on first use.
  ClipObject* ObjectOf(DisplayObject& obj);
  // The pointer in stage twips.
  double MouseX() const { return mouseX_; }
  double MouseY() const { return mouseY_; }
  bool KeyIsDown(int code) const;
  int LastKey() const { return lastKey_; }
  int LastAscii() const { return lastAscii_; }
  // Bounds of `obj` in the space of `space` (its own when null), in twips;
  // false when it shows nothing.
  bool Bounds(const DisplayObject& obj, const DisplayObject* space, SwfRect& out) const;
  // Bounds of `obj` on the stage, where hit tests compare them.
  bool StageBounds(const DisplayObject& obj, SwfRect& out) const;
  // Whether point (x, y) of the root's space, in twips, hits `obj`'s shapes
  // (or its box on the stage).
  bool HitTest(const DisplayObject& obj, double x, double y, bool shapes) const;
  Matrix StageMatrix(const DisplayObject& obj) const;  // its space to the stage's
  void StartDrag(DisplayObject& obj, bool lockCenter, const double* rect);
  void StopDrag() override;
  avm1::Object* Listeners(const char* owner);  // Key and Mouse listener arrays, made lazily
  // The object with the keyboard focus (Selection), or null. SetFocus tells
  // the old and the new one and Selection's listeners; a focused object that
  // leaves the stage or hides loses it.
  ClipObject* Focus() const { return focus_; }
  void SetFocus(ClipObject* object);
  void Hidden(DisplayObject& obj);
  // Script Sound objects: the channels they play through come and go with
  // the movie's sound; the global levels are those of `new Sound()`.
  SoundChannels* ScriptSounds() const { return scriptSounds_; }
  void AddSoundObject(SoundObject* sound) { soundObjects_.insert(sound); }
  void RemoveSoundObject(SoundObject* sound) { soundObjects_.erase(sound); }
  SoundLevels& GlobalSound() { return globalSound_; }

 private:
  bool BoundsThrough(const DisplayObject& obj, const Matrix& m, SwfRect& out) const;
  // A script waiting to run: actions, or an event (clip actions then handler).
  struct Job {
    ClipObject* object = nullptr;
    uint64_t serial = 0;  // an event is dropped once this clip is gone; 0 for unload
    std::string_view code;
    uint32_t event = 0;
    const std::vector<ClipAction>* actions = nullptr;
  };
  enum class Queue { Initialize, Construct, Normal };

  // avm1::Host
  void Trace(const std::string& line) override;
  void Fscommand(const std::string& command, const std::string& args) override;
  avm1::Object* Level(int n) override;
  void GotoFrame(avm1::Object* clip, int frame, bool play) override;
  void GotoLabel(avm1::Object* clip, const std::string& label, bool play) override;
  void NextFrame(avm1::Object* clip) override;
  void PrevFrame(avm1::Object* clip) override;
  void Play(avm1::Object* clip) override;
  void Stop(avm1::Object* clip) override;
  void CallFrame(avm1::Object* clip, const avm1::Value& frame) override;
  void CloneSprite(avm1::Object* clip, const std::string& name, int depth) override;
  void RemoveSprite(avm1::Object* clip) override;
  void StartDrag(avm1::Object* clip, bool lockCenter, const double* rect) override;
  void MarkRoots(avm1::Marker& marker) override;
  bool Alive(avm1::Object* clip) override;

  void Start();
  void Advance(DisplayObject& obj);
  void EnterFrame(DisplayObject& obj, int frame, bool rewind);
  void ApplyOps(DisplayObject& parent, const std::vector<FrameOp>& ops, int frame);
  void Rewind(DisplayObject& obj, int frame);
  void PlaceAt(DisplayObject& parent, const PlaceOp& op, int frame);
  avm1::Value RegisteredClass(ClipObject& object);
  void RunEvent(ClipObject& object, uint32_t event, const std::vector<ClipAction>* actions);
  void SetProperties(DisplayObject& obj, const PlaceOp& op);
  void SetButtonState(DisplayObject& button, uint8_t state);
  void Forget(DisplayObject& obj);
  void QueueEvent(DisplayObject& obj, uint32_t event, Queue queue);
  void QueueCode(DisplayObject& obj, std::string_view code, Queue queue);
  void MarkObjects(const DisplayObject& obj, avm1::Marker& marker);
  std::vector<uint64_t> ExecutionOrder() const;
  DisplayObject* Live(uint64_t serial) const;
  void QueueEverywhere(uint32_t event);
  DisplayObject* Find(avm1::Object* clip);
  bool Contains(const DisplayObject& obj) const;
  void UpdateButtons();
  DisplayObject* InteractiveAt(DisplayObject& obj, const Matrix& toStage, int level);
  DisplayObject* Tracked();
  void PointerEvent(DisplayObject& target, uint32_t event, uint16_t condition);
  void RefreshButtonStates(DisplayObject& obj, const DisplayObject* over, int level);
  void QueueKeyPress(DisplayObject& obj, int key, int level);
  void Broadcast(const char* owner, const char* message, std::initializer_list<avm1::Value> args = {});
  void Drag();

  std::shared_ptr<const Document> doc_;
  PlayerOutput output_;
  // Before the machine, whose objects leave this set as they go.
  std::set<SoundObject*> soundObjects_;
  SoundChannels* scriptSounds_ = nullptr;
  SoundLevels globalSound_;
  std::unique_ptr<avm1::Vm> vm_;
  DisplayObject root_;
  bool started_ = false;
  uint64_t ticks_ = 0;
  uint64_t nextSerial_ = 1;
  int unnamed_ = 0;  // "instanceN" names given so far
  std::deque<Character> madeCharacters_;  // text fields scripts made
  size_t instances_ = 0;
  bool quit_ = false;
  std::map<uint64_t, DisplayObject*> live_;  // clips by serial: the execution list
  std::deque<Job> queues_[3];
  std::vector<uint16_t> initialized_;        // sprites whose DoInitAction ran
  FrameListener* listener_ = nullptr;
  Renderer renderer_;

  // Input.
  double mouseX_ = 0, mouseY_ = 0;  // stage twips
  bool pointerKnown_ = false;       // no pointer has come over the movie yet
  bool mouseDown_ = false;
  std::vector<int> keysDown_;
  int lastKey_ = 0, lastAscii_ = 0;
  uint64_t overSerial_ = 0;    // the button or clip under the pointer, or pressed
  bool pressed_ = false;       // the button went down over it and is still held
  bool pressedInside_ = false;
  Cursor cursor_ = Cursor::Arrow;
  uint64_t dragSerial_ = 0;
  bool dragLock_ = false;
  double dragDx_ = 0, dragDy_ = 0;
  bool dragConstrained_ = false;
  double dragRect_[4] = {};
  std::map<std::string, avm1::Object*> listeners_;
  ClipObject* focus_ = nullptr;
  ClipObject* unloading_ = nullptr;  // whose unload actions run now
};

// One call for tools and tests: frame `frame` of `movie`, the picture after
// that many ticks, drawn at width x height.
bool RenderMovieFrame(const std::shared_ptr<const Document>& movie, int frame, int width, int height,
                      Quality quality, Image& out);

}  // namespace swf
