/*
 * Plays a movie: builds display lists of clips from the document's timelines, moves them a frame
 * each Tick, and queues clip events and frame scripts to run through the AVM1 virtual machine, for
 * which it is also the host that goes to frames, duplicates, removes and traces. live_ maps
 * serials to every display object that has a clip; jobs and loops hold serials, not pointers, so
 * an object removed meanwhile is noticed and skipped. RunQueued drains queues_ after each step
 * that can queue work. Nothing is built until Start, which the first Tick, GotoFrame or Render
 * calls.
 */
#include "swf/player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "swf/scriptClip.h"
#include "swf/scriptSound.h"

namespace swf {

namespace {

// The handler a clip event calls after its clip actions, where it has one
// (a clip hears of keys through Key listeners, not by handlers of its own).
const char* HandlerName(uint32_t event) {
  switch (event) {
    case kEventLoad: return "onLoad";
    case kEventEnterFrame: return "onEnterFrame";
    case kEventUnload: return "onUnload";
    case kEventMouseMove: return "onMouseMove";
    case kEventMouseDown: return "onMouseDown";
    case kEventMouseUp: return "onMouseUp";
    case kEventData: return "onData";
    case kEventPress: return "onPress";
    case kEventRelease: return "onRelease";
    case kEventReleaseOutside: return "onReleaseOutside";
    case kEventRollOver: return "onRollOver";
    case kEventRollOut: return "onRollOut";
    case kEventDragOver: return "onDragOver";
    case kEventDragOut: return "onDragOut";
    // Any other event, key events among them, runs only its clip actions.
    default: return nullptr;
  }
}

// What a later PlaceObject that moves an object changes of an earlier one.
void MergeMove(PlaceOp& into, const PlaceOp& move) {
  // Only what the move sets is copied, and each copied field is marked set so a later
  // SetProperties applies it; the rest keeps the earlier value.
  if (move.hasCharacter) {
    into.characterId = move.characterId;
    into.hasCharacter = true;
  }
  if (move.hasMatrix) into.matrix = move.matrix, into.hasMatrix = true;
  if (move.hasColor) into.color = move.color, into.hasColor = true;
  if (move.hasRatio) into.ratio = move.ratio, into.hasRatio = true;
  if (move.hasClip) into.clipDepth = move.clipDepth, into.hasClip = true;
  if (move.hasBlend) into.blend = move.blend, into.hasBlend = true;
  if (move.hasFilters) into.filters = move.filters, into.hasFilters = true;
  if (move.hasVisible) into.visible = move.visible, into.hasVisible = true;
  if (move.hasCache) into.cacheAsBitmap = move.cacheAsBitmap, into.hasCache = true;
  if (move.hasBackground) into.background = move.background, into.hasBackground = true;
}

}  // namespace

Player::Player(std::shared_ptr<const Document> document, PlayerOutput output)
    : doc_(document), output_(std::move(output)), renderer_(std::move(document)) {
  // The VM runs at the header's version, raised to 1 when lower, with this player as its host.
  vm_ = std::make_unique<avm1::Vm>(std::max<int>(doc_->header.version, 1), *this);
  InstallDisplayClasses(*this);
  InstallSound(*this);
}

// live_ holds raw pointers into the tree the root clip owns, so it is emptied before that tree is
// destroyed.
Player::~Player() {
  live_.clear();
  root_.clip.reset();
}

void Player::SetScriptSounds(SoundChannels* sounds) {
  // Each sound object drops its channel before the channel set is replaced, so none keeps one from
  // the old set.
  for (SoundObject* sound : soundObjects_) sound->DropChannel();
  scriptSounds_ = sounds;
}

int Player::TotalFrames() const { return doc_->header.PlayableFrames(); }

// One-based; 0 before Start has made the root clip.
int Player::CurrentFrame() const { return root_.clip ? root_.clip->frame + 1 : 0; }

// True before Start, so an unstarted player counts as playing.
bool Player::Playing() const { return !root_.clip || root_.clip->playing; }

void Player::Play() {
  if (root_.clip) root_.clip->playing = true;
}

void Player::Stop() {
  if (root_.clip) root_.clip->playing = false;
}

double Player::NowMs() {
  // Time from the tick count at the movie's rate, 12 frames a second when the header gives none;
  // 30 ticks at 24 fps is 1250 ms.
  const double fps = doc_->header.FramesPerSecond() > 0 ? doc_->header.FramesPerSecond() : 12;
  return static_cast<double>(ticks_) * 1000.0 / fps;
}

void Player::Start() {
  started_ = true;
  // The root's script object must exist before its first frame is entered: QueueCode and
  // QueueEvent drop jobs for an object without one.
  root_.clip = std::make_unique<Clip>();
  root_.clip->timeline = &doc_->root;
  root_.serial = nextSerial_++;
  live_[root_.serial] = &root_;
  ObjectOf(root_);
  if (!doc_->root.frames.empty()) EnterFrame(root_, 0, false);
  RunQueued();
}

void Player::Tick() {
  if (!started_) {
    // The first tick only starts the movie on frame 1; ticks_ counts the later ones.
    Start();
  } else {
    ++ticks_;
    // Each clip, newest first: its enterFrame, then its next frame. Scripts
    // wait until all have moved; the events of a clip removed meanwhile are dropped.
    for (uint64_t serial : ExecutionOrder()) {
      DisplayObject* obj = Live(serial);
      if (!obj || !IsMovieClip(obj->ch)) continue;
      QueueEvent(*obj, kEventEnterFrame, Queue::Normal);
      Advance(*obj);
    }
    RunQueued();
  }
  // Timers run after the frame's scripts, and each step's queued jobs run before the next step.
  vm_->RunTimers();
  RunQueued();
  Drag();
  UpdateButtons();
  // Collection comes last, once all this tick queued has run.
  if (vm_->heap().WantsCollection()) vm_->Collect();
}

void Player::GotoFrame(int frame) {
  if (!started_) Tick();
  // frame is one-based, clamped to the playable frames; the root keeps its playing state.
  Goto(root_, std::clamp(frame, 1, TotalFrames()) - 1, root_.clip->playing);
  RunQueued();
}

// Newest first; taken as serials, since running a clip may remove others.
std::vector<uint64_t> Player::ExecutionOrder() const {
  std::vector<uint64_t> order;
  order.reserve(live_.size());
  // live_ is ordered by serial and serials only grow, so walking it backwards gives the newest
  // first.
  for (auto it = live_.rbegin(); it != live_.rend(); ++it) order.push_back(it->first);
  return order;
}

DisplayObject* Player::Live(uint64_t serial) const {
  auto it = live_.find(serial);
  return it == live_.end() ? nullptr : it->second;
}

bool Player::Contains(const DisplayObject& obj) const {
  auto it = live_.find(obj.serial);
  // The pointer is checked as well as the serial; only objects with a clip are in live_, so this
  // is false for any other.
  return it != live_.end() && it->second == &obj;
}

// ---- Timelines

void Player::Advance(DisplayObject& obj) {
  Clip& clip = *obj.clip;
  if (!clip.timeline || !clip.playing) return;
  const int frames = static_cast<int>(clip.timeline->frames.size());
  // At the last frame a timeline of more than one frame loops to frame 0 as a rewind; a one-frame
  // clip stays, its scripts not run again.
  if (clip.frame + 1 < frames) EnterFrame(obj, clip.frame + 1, false);
  else if (frames > 1) EnterFrame(obj, 0, true);
}

// Queues the frame's scripts, then builds its display list: a parent's frame
// script runs before the scripts of the children the frame places. Going
// back (`rewind`) builds the frame's list from the start of the timeline.
void Player::EnterFrame(DisplayObject& obj, int frame, bool rewind) {
  Clip& clip = *obj.clip;
  const Timeline& timeline = *clip.timeline;
  clip.frame = frame;
  if (static_cast<size_t>(frame) < timeline.scripts.size()) {
    const FrameScripts& scripts = timeline.scripts[frame];
    for (const InitAction& init : scripts.init) {
      // A sprite's init actions are queued only the first time any frame carrying them is entered;
      // initialized_ remembers its id for the player's life.
      if (std::find(initialized_.begin(), initialized_.end(), init.spriteId) != initialized_.end()) continue;
      initialized_.push_back(init.spriteId);
      QueueCode(obj, init.code, Queue::Initialize);
    }
    for (std::string_view code : scripts.actions) QueueCode(obj, code, Queue::Normal);
  }
  if (rewind) Rewind(obj, frame);
  else if (static_cast<size_t>(frame) < timeline.frames.size()) ApplyOps(obj, timeline.frames[frame], frame);
  if (listener_) listener_->FrameEntered(timeline, frame);
}

void Player::ApplyOps(DisplayObject& parent, const std::vector<FrameOp>& ops, int frame) {
  for (const FrameOp& op : ops) {
    if (!Contains(parent)) return;  // a script of a child removed it
    if (op.remove) {
      auto it = parent.clip->list.find(op.place.depth);
      // Removing an empty depth does nothing.
      if (it != parent.clip->list.end()) Remove(it->second);
    } else {
      PlaceAt(parent, op.place, frame);
    }
  }
}

void Player::PlaceAt(DisplayObject& parent, const PlaceOp& p, int frame) {
  auto& list = parent.clip->list;
  auto it = list.find(p.depth);
  if (!p.move) {
    // A place without a character, or with an id the document lacks, places nothing.
    const Character* ch = p.hasCharacter ? doc_->Find(p.characterId) : nullptr;
    if (!ch) return;
    if (it != list.end()) {  // an occupied depth keeps what it holds, as Flash Player warns
      Trace("Warning: Failed to place object at depth " + std::to_string(p.depth) + ".");
      return;
    }
    DisplayObject* obj = Create(parent, p.depth, ch, p.characterId, p.hasName ? p.name : "");
    if (!obj) return;
    // placedFrame ties the object to the timeline; Rewind keeps it only where the same frame would
    // place it again.
    obj->placedFrame = frame;
    obj->clipActions = &p.clipActions;
    SetProperties(*obj, p);
    Construct(*obj);
    return;
  }
  if (it == list.end() || it->second.placedFrame < 0) return;  // not there, or a script's to move
  DisplayObject& obj = it->second;
  // A move may swap the character of a plain object in place, never of a clip, button or text
  // field; the object and its state stay.
  if (p.hasCharacter && p.characterId != obj.id && !IsMovieClip(obj.ch)) {
    const Character* ch = doc_->Find(p.characterId);
    if (ch && !IsMovieClip(ch) && ch->kind != CharacterKind::Button && ch->kind != CharacterKind::EditText &&
        !obj.field) {
      obj.ch = ch;
      obj.id = p.characterId;
    }
  }
  SetProperties(obj, p);
}

void Player::SetProperties(DisplayObject& obj, const PlaceOp& p) {
  // Once a script has taken an object over, the timeline no longer sets its matrix or colour;
  // every other property still applies.
  if (!obj.scripted) {
    if (p.hasMatrix) SetMatrix(obj, p.matrix);
    if (p.hasColor) obj.color = p.color;
  }
  if (p.hasRatio) obj.ratio = p.ratio;
  if (p.hasClip) obj.clipDepth = p.clipDepth;
  if (p.hasBlend) obj.blend = p.blend;
  if (p.hasFilters) obj.filters = p.filters;
  if (p.hasVisible) obj.visible = p.visible;
  if (p.hasCache) obj.cacheAsBitmap = p.cacheAsBitmap;
  if (p.hasBackground) {
    obj.hasBackground = true;
    obj.background = p.background;
  }
}

// Goes back to `frame` the way Flash Player does: what the timeline would
// show there is worked out from frame 1; objects still placed as they were
// stay (their scripts keep their state), the others go, the missing come.
void Player::Rewind(DisplayObject& obj, int frame) {
  struct Wanted {
    const PlaceOp* origin;
    PlaceOp props;
    int placedFrame;
  };
  const Timeline& timeline = *obj.clip->timeline;
  std::map<int, Wanted> wanted;
  // Replays frames 0 to frame: a remove frees a depth, a place at a free depth starts it, a move
  // merges into what is wanted there; a place on a taken depth is ignored, as PlaceAt does.
  for (int f = 0; f <= frame && f < static_cast<int>(timeline.frames.size()); ++f) {
    for (const FrameOp& op : timeline.frames[f]) {
      const PlaceOp& p = op.place;
      auto it = wanted.find(p.depth);
      if (op.remove) {
        if (it != wanted.end()) wanted.erase(it);
      } else if (!p.move) {
        if (it == wanted.end() && p.hasCharacter) wanted.emplace(p.depth, Wanted{&p, p, f});
      } else if (it != wanted.end()) {
        MergeMove(it->second.props, p);
      }
    }
  }
  auto& list = obj.clip->list;
  // Depths are copied first because Remove erases from the list; each is looked up again, since
  // one removal's handlers may take others.
  std::vector<int> depths;
  for (const auto& [depth, child] : list) depths.push_back(depth);
  for (int depth : depths) {
    auto it = list.find(depth);
    // Objects at script depths (placedFrame below 0) are left alone.
    if (it == list.end() || it->second.placedFrame < 0) continue;
    DisplayObject& child = it->second;
    auto w = wanted.find(depth);
    // A child stays only if the same op would place it: same depth, same frame placed, same
    // character; it then takes the merged properties.
    if (w == wanted.end() || w->second.placedFrame != child.placedFrame || w->second.origin->characterId != child.id) {
      Remove(child);
    } else {
      SetProperties(child, w->second.props);
      wanted.erase(w);
    }
  }
  // What is left is placed afresh as a non-move place with the merged properties, its placedFrame
  // the frame its op ran in.
  for (auto& [depth, w] : wanted) {
    // A depth a script's object holds keeps it.
    if (list.count(depth)) continue;
    PlaceOp place = w.props;
    place.move = false;
    place.hasCharacter = true;
    place.characterId = w.origin->characterId;
    const Character* ch = doc_->Find(place.characterId);
    if (!ch) continue;
    DisplayObject* child = Create(obj, depth, ch, place.characterId, w.origin->hasName ? w.origin->name : "");
    if (!child) continue;
    child->placedFrame = w.placedFrame;
    child->clipActions = &w.origin->clipActions;
    SetProperties(*child, place);
    Construct(*child);
  }
}

void Player::Goto(DisplayObject& obj, int frame, bool play) {
  if (!obj.clip || !obj.clip->timeline) return;
  Clip& clip = *obj.clip;
  const int frames = static_cast<int>(clip.timeline->frames.size());
  if (frames == 0 || frame < 0) return;  // before the first frame: nowhere to go
  clip.playing = play;
  // Frames past the end clamp to the last.
  frame = std::min(frame, frames - 1);
  // Going to the current frame changes only the playing state and runs no script.
  if (frame == clip.frame) return;
  const bool back = frame < clip.frame;
  // Forward, the ops of skipped frames apply without their scripts: from frame 2 to 5, the ops of
  // 3 and 4, then 5 is entered. Backward, f starts past frame, nothing runs here and EnterFrame
  // rewinds.
  for (int f = clip.frame + 1; f < frame; ++f) ApplyOps(obj, clip.timeline->frames[f], f);
  // Handlers run by a skipped op's Remove may have removed obj.
  if (Contains(obj)) EnterFrame(obj, frame, back);
}

// ---- Objects

DisplayObject* Player::Create(DisplayObject& parent, int depth, const Character* ch, uint16_t id,
                              const std::string& name) {
  // Null past kMaxInstances or under a parent with no clip.
  if (!parent.clip || instances_ >= kMaxInstances) return nullptr;
  Clip& pc = *parent.clip;
  auto existing = pc.list.find(depth);
  if (existing != pc.list.end()) {
    // What a script puts in its place: the old one's waiting scripts never run.
    const uint64_t replaced = existing->second.serial;
    for (auto& queue : queues_)
      queue.erase(std::remove_if(queue.begin(), queue.end(), [&](const Job& job) { return job.serial == replaced; }),
                  queue.end());
    // Remove runs after the purge, so the unload event it queues stays.
    Remove(existing->second);
  }
  ++instances_;
  DisplayObject& obj = pc.list[depth];
  obj.ch = ch;
  obj.id = id;
  obj.depth = depth;
  obj.parent = &parent;
  obj.serial = nextSerial_++;
  obj.name = name;
  const bool button = ch && ch->kind == CharacterKind::Button;
  const bool text = ch && ch->kind == CharacterKind::EditText;
  if (text) obj.field = std::make_unique<TextField>(*ch->editText, *doc_);
  // Clips and buttons get a Clip only below kMaxNesting; deeper ones have no list or timeline and
  // never enter live_.
  if ((IsMovieClip(ch) || button) && pc.level + 1 < kMaxNesting) {
    obj.clip = std::make_unique<Clip>();
    obj.clip->level = pc.level + 1;
    // Only a Sprite character gets a timeline.
    if (ch && ch->kind == CharacterKind::Sprite) obj.clip->timeline = ch->sprite.get();
  }
  if (IsMovieClip(ch) || button || text) {
    // Unnamed clips, buttons and text fields become instance1, instance2 and on, counted across
    // the player.
    if (obj.name.empty()) obj.name = "instance" + std::to_string(++unnamed_);
    ObjectOf(obj);
  }
  if (obj.clip) live_[obj.serial] = &obj;
  // A button starts in its up state, which makes its children.
  if (button && obj.clip) SetButtonState(obj, kButtonUp);
  return &obj;
}

// The events of a new clip, then its first frame. A clip a script made is
// initialized and constructed before that script goes on.
void Player::Construct(DisplayObject& obj, bool byScript) {
  // Only movie clips with a script object are constructed.
  if (!obj.object || !IsMovieClip(obj.ch)) return;
  // Each step checks the serial again, since its scripts may remove the clip.
  if (byScript) {
    const uint64_t serial = obj.serial;
    RunEvent(*obj.object, kEventInitialize, obj.clipActions);
    if (Live(serial) == &obj) RunEvent(*obj.object, kEventConstruct, obj.clipActions);
    if (Live(serial) != &obj) return;  // its own scripts removed it
  } else {
    QueueEvent(obj, kEventInitialize, Queue::Initialize);
    QueueEvent(obj, kEventConstruct, Queue::Construct);
  }
  QueueEvent(obj, kEventLoad, Queue::Normal);
  // Load is queued before the first frame is entered, so it stands ahead of that frame's scripts
  // in the Normal queue.
  if (obj.clip && obj.clip->timeline && !obj.clip->timeline->frames.empty()) EnterFrame(obj, 0, false);
}

void Player::Remove(DisplayObject& obj) {
  DisplayObject* parent = obj.parent;
  const int depth = obj.depth;
  if (focus_ && parent) {  // told while it is still on the stage; its handlers may change the list
    const uint64_t serial = obj.serial, parentSerial = parent->serial;
    Hidden(obj);
    parent = Live(parentSerial);
    if (!parent) return;
    auto it = parent->clip->list.find(depth);
    // If the handlers removed it or put another object at that depth, nothing more is done.
    if (it == parent->clip->list.end() || it->second.serial != serial) return;
  }
  // The whole subtree is forgotten before the parent's entry, which owns obj, is erased; obj is
  // gone after this.
  Forget(obj);
  if (parent && parent->clip) parent->clip->list.erase(depth);
}

// Takes `obj` and what it holds off the execution list, children first, and
// queues their unload events ahead of frame scripts; their script objects
// outlive them.
void Player::Forget(DisplayObject& obj) {
  if (obj.clip)
    for (auto& [depth, child] : obj.clip->list) Forget(child);
  if (obj.object) {
    // Unlike QueueEvent, no serial is set here, and both Create's purge and RunQueued's live check
    // go by serial.
    Job job;
    job.object = obj.object;
    job.event = kEventUnload;
    job.actions = obj.clipActions;
    queues_[static_cast<int>(Queue::Construct)].push_back(job);
  }
  live_.erase(obj.serial);
  // Detach cuts the script object from a display object about to go; the script object itself
  // stays for jobs and scripts that hold it.
  if (obj.object) obj.object->Detach();
  if (instances_ > 0) --instances_;
}

void Player::SetButtonState(DisplayObject& button, uint8_t state) {
  Clip& clip = *button.clip;
  // Entering the state it is in does nothing.
  if (clip.buttonState == state) return;
  clip.buttonState = state;
  // All children go, then those of the records whose state bits include state are made afresh.
  std::vector<int> depths;
  for (const auto& [depth, child] : clip.list) depths.push_back(depth);
  for (int depth : depths) {
    auto it = clip.list.find(depth);
    if (it != clip.list.end()) Remove(it->second);
  }
  for (const ButtonRecord& rec : button.ch->button->records) {
    if (!(rec.states & state)) continue;
    const Character* ch = doc_->Find(rec.characterId);
    if (!ch) continue;
    DisplayObject* child = Create(button, rec.depth, ch, rec.characterId, "");
    if (!child) continue;
    SetMatrix(*child, rec.matrix);
    child->color = rec.color;
    child->blend = rec.blend;
    child->filters = rec.filters;
    Construct(*child);
  }
}

DisplayObject* Player::Duplicate(DisplayObject& obj, const std::string& name, int depth) {
  // No copy onto the original's own depth, which Create would replace.
  if (!obj.parent || depth == obj.depth) return nullptr;
  DisplayObject* copy = Create(*obj.parent, depth, obj.ch, obj.id, name);
  if (!copy) return nullptr;
  copy->matrix = obj.matrix;
  copy->xscale = obj.xscale;
  copy->yscale = obj.yscale;
  copy->rotation = obj.rotation;
  copy->color = obj.color;
  copy->ratio = obj.ratio;
  copy->visible = obj.visible;
  copy->blend = obj.blend;
  copy->filters = obj.filters;
  copy->drawing = obj.drawing;
  // Text is copied only when both are text fields.
  if (obj.field && copy->field) copy->field->SetText(obj.field->Text());
  copy->clipActions = obj.clipActions;
  // The copy is script-owned: timeline moves no longer set its matrix or colour.
  copy->scripted = true;
  return copy;
}

bool Player::SwapDepths(DisplayObject& obj, int depth) {
  if (!obj.parent || obj.depth == depth) return false;
  auto& list = obj.parent->clip->list;
  // Both nodes are taken out and put back under each other's depth, so neither object moves and
  // pointers to them stay valid.
  auto mine = list.extract(obj.depth);
  auto theirs = list.extract(depth);
  // Swapping with an empty depth just moves obj there.
  if (!theirs.empty()) {
    theirs.key() = obj.depth;
    theirs.mapped().depth = obj.depth;
    // Once swapped, neither is the timeline's: placedFrame −1 keeps PlaceAt moves and Rewind off
    // it.
    theirs.mapped().placedFrame = -1;
    list.insert(std::move(theirs));
  }
  mine.key() = depth;
  DisplayObject& moved = list.insert(std::move(mine)).position->second;
  moved.depth = depth;
  moved.placedFrame = -1;  // the timeline lets go of it
  return true;
}

const Character* Player::NewTextCharacter(int32_t width, int32_t height) {
  Character& ch = madeCharacters_.emplace_back();
  ch.kind = CharacterKind::EditText;
  ch.editText = std::make_unique<EditTextBox>();
  // A negative width or height becomes 0.
  ch.editText->bounds = SwfRect{0, std::max(width, 0), 0, std::max(height, 0)};
  ch.editText->readOnly = true;
  return &ch;
}

ClipObject* Player::ObjectOf(DisplayObject& obj) {
  if (!obj.object) obj.object = NewClipObject(*this, obj);
  return obj.object;
}

DisplayObject* Player::Find(avm1::Object* clip) {
  auto* object = dynamic_cast<ClipObject*>(clip);
  // Either Current() or display() being null gives null.
  object = object ? object->Current() : nullptr;
  return object ? object->display() : nullptr;
}

// The class a clip's library symbol is registered to, or undefined.
avm1::Value Player::RegisteredClass(ClipObject& object) {
  const DisplayObject* obj = object.display();
  if (!obj || !obj->ch) return avm1::Value();
  // The first export naming this character id gives the class; an unexported character has none.
  for (const auto& [name, id] : doc_->exports)
    if (id == obj->id) return vm_->RegisteredClass(name);
  return avm1::Value();
}

// ---- The queue

void Player::QueueEvent(DisplayObject& obj, uint32_t event, Queue queue) {
  // Objects without a script object get no events.
  if (!obj.object) return;
  Job job;
  job.object = obj.object;
  job.serial = obj.serial;
  job.event = event;
  job.actions = obj.clipActions;
  queues_[static_cast<int>(queue)].push_back(job);
}

void Player::QueueCode(DisplayObject& obj, std::string_view code, Queue queue) {
  if (!obj.object) return;
  Job job;
  job.object = obj.object;
  job.serial = obj.serial;
  job.code = code;
  queues_[static_cast<int>(queue)].push_back(job);
}

void Player::RunQueued() {
  for (;;) {
    // Each pass takes the front job of the first non-empty queue, so a job queued meanwhile to an
    // earlier queue goes ahead of the rest of a later one.
    auto queue = std::find_if(std::begin(queues_), std::end(queues_), [](const auto& q) { return !q.empty(); });
    if (queue == std::end(queues_)) return;
    const Job job = queue->front();
    queue->pop_front();
    if (!job.code.empty()) {  // a frame's script runs though its clip went meanwhile
      vm_->RunActions(job.code, job.object);
      continue;
    }
    if (job.serial && !live_.count(job.serial)) continue;  // an event of a clip gone meanwhile
    RunEvent(*job.object, job.event, job.actions);
  }
}

// An event's clip actions, then its handler. Constructing gives the clip its
// registered class first (so the actions see the class's prototype) and
// calls the class's constructor after them.
void Player::RunEvent(ClipObject& object, uint32_t event, const std::vector<ClipAction>* actions) {
  const avm1::Value cls = event == kEventConstruct ? RegisteredClass(object) : avm1::Value();
  if (cls.IsObject())
    if (avm1::Object* proto = vm_->GetMember(cls, "prototype").ObjectOrNull()) object.proto = proto;
  if (actions) {
    // A clip's unload actions run to their end though the clip is gone.
    ClipObject* const outer = std::exchange(unloading_, event == kEventUnload ? &object : nullptr);
    for (const ClipAction& action : *actions)
      if (action.events & event) vm_->RunActions(action.code, &object);
    // Restored afterwards, so an unload inside another keeps the outer object.
    unloading_ = outer;
  }
  // The class is called with the clip as this and no arguments.
  if (avm1::IsCallable(cls)) vm_->CallFunction(cls, avm1::Value::Obj(&object), {});
  if (const char* handler = HandlerName(event)) vm_->CallMethod(&object, handler);
}

// ---- Host

void Player::Trace(const std::string& line) {
  if (output_.trace) output_.trace(line);
}

void Player::Fscommand(const std::string& command, const std::string& args) {
  // quit is also passed on to the host.
  if (command == "quit") quit_ = true;
  if (output_.fscommand) output_.fscommand(command, args);
}

// Only level 0, the root, exists.
avm1::Object* Player::Level(int n) { return n == 0 ? root_.object : nullptr; }

void Player::GotoFrame(avm1::Object* clip, int frame, bool play) {
  if (DisplayObject* obj = Find(clip)) Goto(*obj, frame, play);
}

void Player::GotoLabel(avm1::Object* clip, const std::string& label, bool play) {
  DisplayObject* obj = Find(clip);
  if (!obj || !obj->clip || !obj->clip->timeline) return;
  const int frame = obj->clip->timeline->FindLabel(label);
  if (frame >= 0) Goto(*obj, frame, play);
}

void Player::NextFrame(avm1::Object* clip) {
  // Stops the clip; at the last frame Goto clamps to it and nothing moves.
  if (DisplayObject* obj = Find(clip); obj && obj->clip) Goto(*obj, obj->clip->frame + 1, false);
}

void Player::PrevFrame(avm1::Object* clip) {
  if (DisplayObject* obj = Find(clip); obj && obj->clip && obj->clip->frame > 0) Goto(*obj, obj->clip->frame - 1, false);
}

void Player::Play(avm1::Object* clip) {
  if (DisplayObject* obj = Find(clip); obj && obj->clip) obj->clip->playing = true;
}

void Player::Stop(avm1::Object* clip) {
  if (DisplayObject* obj = Find(clip); obj && obj->clip) obj->clip->playing = false;
}

// The Call action: a frame's scripts run now, in the clip's context.
void Player::CallFrame(avm1::Object* clip, const avm1::Value& frame) {
  DisplayObject* obj = Find(clip);
  if (!obj || !obj->clip || !obj->clip->timeline) return;
  const Timeline& timeline = *obj->clip->timeline;
  int index = -1;
  // A string is tried as a label first; failing that, any value goes through FrameIndex of its
  // number.
  if (frame.IsString()) index = timeline.FindLabel(frame.AsStr()->text);
  if (index < 0) index = FrameIndex(vm_->ToNumber(frame));
  if (index < 0 || static_cast<size_t>(index) >= timeline.scripts.size()) return;
  // The scripts run now, not queued, in the clip's script object.
  for (std::string_view code : timeline.scripts[index].actions) vm_->RunActions(code, obj->object);
}

void Player::CloneSprite(avm1::Object* clip, const std::string& name, int depth) {
  DisplayObject* obj = Find(clip);
  // The action's depth is already the display list's (compilers add the base).
  if (!obj || depth < 0 || depth >= kMaxScriptDepth + kScriptDepthBase) return;
  // The copy is constructed at once, before the calling script goes on.
  if (DisplayObject* copy = Duplicate(*obj, name, depth)) Construct(*copy, true);
}

void Player::RemoveSprite(avm1::Object* clip) {
  if (DisplayObject* obj = Find(clip)) RemoveByScript(*obj);
}

// Scripts remove only what sits at a script's depths; the timeline's own stay.
void Player::RemoveByScript(DisplayObject& obj) {
  if (obj.parent && obj.depth >= kScriptDepthBase && obj.depth < kScriptDepthBase + kMaxRemovableDepth) Remove(obj);
}

void Player::StartDrag(avm1::Object* clip, bool lockCenter, const double* rect) {
  if (DisplayObject* obj = Find(clip)) StartDrag(*obj, lockCenter, rect);
}

bool Player::Alive(avm1::Object* clip) {
  auto* object = dynamic_cast<ClipObject*>(clip);
  // Anything not a clip counts as alive; a clip is alive while it has a display object or while
  // its own unload actions run.
  return !object || object->display() || object == unloading_;
}

void Player::MarkRoots(avm1::Marker& marker) {
  // Everything reachable from the stage, the queues, listeners and focus is marked, so queued jobs
  // keep their objects.
  MarkObjects(root_, marker);
  for (const auto& queue : queues_)
    for (const Job& job : queue) marker.Mark(job.object);
  for (const auto& [name, list] : listeners_) marker.Mark(list);
  marker.Mark(focus_);
}

void Player::MarkObjects(const DisplayObject& obj, avm1::Marker& marker) {
  if (obj.object) marker.Mark(obj.object);
  if (!obj.clip) return;
  for (const auto& [depth, child] : obj.clip->list) MarkObjects(child, marker);
}

// ---- Drawing

void Player::Render(Image& picture, Quality quality) {
  if (!started_) Tick();
  renderer_.Render(root_, picture, quality);
}

bool RenderMovieFrame(const std::shared_ptr<const Document>& movie, int frame, int width, int height,
                      Quality quality, Image& out) {
  // A bad header or a side outside 1 to kMaxPictureSide renders nothing.
  if (!movie->header.ok() || width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    return false;
  Player player(movie);
  // At least one tick: the first starts the movie on frame 1, each later one advances the playing
  // clips a frame.
  for (int i = 0; i < std::max(frame, 1); ++i) player.Tick();
  out.width = width;
  out.height = height;
  player.Render(out, quality);
  return true;
}

}  // namespace swf
