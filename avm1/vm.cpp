/*
 * Runs the interpreter's object model and its entry points: it builds the core prototypes and
 * built-in classes, reads and writes properties along prototype chains, dispatches calls to native
 * or script code, runs timers and gives the collector its roots. A read goes through GetMember,
 * then Lookup (on each link: own property, then host-served value, then a String object's length),
 * then FindResolve. A write goes through SetMember, which asks the host, then own properties, then
 * inherited setters, and wraps all of this in a watcher call when one is set. Host callbacks enter
 * through RunTopLevel, which refills the action budget on the outermost entry and cuts the stack,
 * registers, frames and temporary roots back to their sizes at entry. MarkRoots lists what scripts
 * can reach from outside the heap.
 */
#include "avm1/vm.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"
#include "avm1/frame.h"
#include "avm1/names.h"
#include "avm1/text.h"

namespace avm1 {

namespace {
// Shared by Lookup, FindResolve, HasProperty, SetMember and InstanceOf. Each counts links against
// it.
constexpr int kMaxProtoDepth = 256;  // a __proto__ loop stops here
}

// A pending timer made by AddTimer, due at `dueMs` on the host clock. A repeating one is
// rescheduled when it fires; any other is removed before its callback runs.
struct Timer {
  int id;
  Value fn;
  Value self;
  Str* method;  // setInterval(obj, "name", ...): looked up at each call
  double intervalMs;
  double dueMs;
  std::vector<Value> args;
  bool repeat;
};

// The order matters. Names are interned and pinned before anything builds keys. objectProto_
// exists before the prototypes that chain to it. The function and array prototypes exist before
// InstallBuiltins, because NewNative and NewArray use them. The primitive prototypes are read back
// from classes_ only after the built-in classes have registered there.
Vm::Vm(int swfVersion, Host& host, Limits limits)
    : version_(swfVersion), host_(host), limits_(limits), heap_(limits.heapBytes),
      names_(std::make_unique<Names>()) {
// The macro expands once per entry of the name list, making each field the case-folded lookup key.
#define AVM1_NAME_INIT(field, text) names_->field = heap_.Key(heap_.Intern(text), CaseInsensitive());
  AVM1_NAMES(AVM1_NAME_INIT)
#undef AVM1_NAME_INIT
#define AVM1_NAME_PIN(field, text) heap_.Pin(names_->field);
  AVM1_NAMES(AVM1_NAME_PIN)
#undef AVM1_NAME_PIN
  objectProto_ = heap_.New<Object>(nullptr);
  functionProto_ = heap_.New<Object>(objectProto_);
  global_ = heap_.New<Object>(nullptr);  // bare: no valueOf, no toString
  // The array prototype is itself an ArrayObject.
  arrayProto_ = heap_.New<ArrayObject>(objectProto_);
  InstallBuiltins(*this);
  // Null if the builtins defined no such class; GetMember then reads undefined for that primitive
  // type.
  stringProto_ = Prototype("String");
  numberProto_ = Prototype("Number");
  booleanProto_ = Prototype("Boolean");
}

Vm::~Vm() = default;

Object* Vm::Prototype(std::string_view className) {
  auto it = classes_.find(std::string(className));
  return it == classes_.end() ? nullptr : it->second;
}

// A xorshift step with shifts 13, 17 and 5; the new state is also the number returned.
uint32_t Vm::NextRandom() {
  uint32_t x = randomState_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return randomState_ = x;
}

// ---- Creating objects

Str* Vm::Key(std::string_view name) { return heap_.Key(heap_.Intern(name), CaseInsensitive()); }

// A null proto means Object.prototype, so objects without a prototype (like global_) must come
// straight from the heap.
Object* Vm::NewObject(Object* proto) { return heap_.New<Object>(proto ? proto : objectProto_); }

// The element storage is charged to the heap before the object is made.
ArrayObject* Vm::NewArray(std::vector<Value> items) {
  heap_.Charge(items.size() * sizeof(Value));
  ArrayObject* a = heap_.New<ArrayObject>(arrayProto_);
  a->items = std::move(items);
  a->FillHoles();  // copies of elements are elements
  return a;
}

// `prototype` is DontEnum and DontDelete; the `constructor` set on the prototype is enumerable.
Function* Vm::NewNative(NativeFn fn, Object* prototypeProperty) {
  Function* f = heap_.New<Function>(functionProto_);
  f->native = std::move(fn);
  if (prototypeProperty) {
    DefineValue(f, "prototype", Value::Obj(prototypeProperty), kDontEnum | kDontDelete);
    DefineValue(prototypeProperty, "constructor", Value::Obj(f));
  }
  return f;
}

// Redefining keeps the slot, so creation order holds; it drops any accessors and replaces the
// flags. Only a new slot is charged, stored under the name as written and the case-folded key.
void Vm::DefineValue(Object* on, std::string_view name, const Value& v, uint16_t flags) {
  Str* key = Key(name);
  if (Property* p = on->FindOwn(key)) {
    p->value = v;
    p->getter = p->setter = nullptr;
    p->flags = flags;
    return;
  }
  heap_.Charge(sizeof(Property));
  on->AddOwn(heap_.Intern(name), key, v, flags);
}

Function* Vm::DefineMethod(Object* on, std::string_view name, NativeFn fn, uint16_t flags) {
  Function* f = NewNative(std::move(fn));
  DefineValue(on, name, Value::Obj(f), flags);
  return f;
}

// A null `set` gives a property whose writes SetMember drops.
void Vm::DefineAccessor(Object* on, std::string_view name, NativeFn get, NativeFn set, uint16_t flags) {
  Function* getter = NewNative(std::move(get));
  Function* setter = set ? NewNative(std::move(set)) : nullptr;
  DefineValue(on, name, Value(), flags);
  // Cannot fail: DefineValue has just made or reused the slot.
  on->SetAccessors(*on->FindOwn(Key(name)), getter, setter);
}

// Records the prototype under the class name; a later class with the same name replaces it in
// Prototype()'s map.
Function* Vm::DefineClass(std::string_view name, NativeFn ctor, Object* prototype) {
  Function* f = NewNative(std::move(ctor), prototype);
  DefineValue(global_, name, Value::Obj(f));
  classes_[std::string(name)] = prototype;
  return f;
}

// ---- Properties

bool Vm::Lookup(Object* obj, Str* key, const Value& self, Value& out, int depth) {
  // `depth` lets a caller start partway into the link budget. A property hidden from this movie's
  // version counts as absent on its link, and the search goes on.
  for (Object* o = obj; o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
    if (Property* p = o->FindOwn(key); p && !HiddenFrom(p->flags, version_)) {
      if (!p->IsVirtual()) {
        out = p->value;
        return true;
      }
      // Guards on script frames, because a getter that reads its own property recurses through
      // Call.
      if (frames_.size() >= static_cast<size_t>(limits_.maxCallDepth)) Abort("getter recursion");
      // The getter runs with the original `self` and with its owner as the super base.
      out = Call(Value::Obj(p->getter), self, Args(nullptr, 0), o);
      return true;
    }
    if (o->GetNative(*this, key, out)) return true;
    // A String object's length comes from its primitive; see StringLength.
    if (o->kind == Kind::String && key == names_->length && o->internal.IsString()) {
      out = Value::Number(static_cast<double>(StringLength(o->internal.AsStr()->text)));
      return true;
    }
  }
  return false;
}

// "héllo" is 5 long from SWF 6 and 6 long before that, where é counts as its two bytes.
size_t Vm::StringLength(std::string_view s) const { return version_ >= 6 ? Utf16Length(s) : s.size(); }

Value Vm::GetMember(const Value& target, Str* name) {
  Str* key = Key(name);
  Object* obj;
  Value self = target;
  // Primitives look up in their class's prototype while keeping themselves as `self`. A super
  // object redirects the search to above its base but calls with the method's `self`.
  switch (target.type()) {
    case Type::Undefined:
    case Type::Null: return Value();
    case Type::String:
      if (key == names_->length) return Value::Number(static_cast<double>(StringLength(target.AsStr()->text)));
      obj = stringProto_;
      break;
    case Type::Number: obj = numberProto_; break;
    case Type::Boolean: obj = booleanProto_; break;
    case Type::Object:
      obj = target.AsObject();
      if (obj->kind == Kind::Super) {
        auto* super = static_cast<SuperObject*>(obj);
        self = super->self;
        // A super without a base reads every name as undefined.
        obj = super->base ? super->base->proto : nullptr;
      }
      break;
    default: return Value();
  }
  if (!obj) return Value();
  // __proto__ bypasses Lookup, so a host or getter cannot serve it.
  if (key == names_->proto) {
    // A primitive's is its class's prototype; super's that of the
    // superclass's prototype, which it stands for.
    if (!target.IsObject()) return Value::Obj(obj);
    if (Property* p = obj->FindOwn(key)) return p->value;     // set to something no prototype can be
    return obj->proto ? Value::Obj(obj->proto) : Value();      // none reads as undefined
  }
  Value out;
  if (Lookup(obj, key, self, out)) return out;
  // A missing __resolve is not itself passed to __resolve.
  if (key == names_->resolve) return Value();
  const Value resolve = FindResolve(obj);
  if (!IsCallable(resolve)) return Value();
  const Value nameValue = Value::String(key);
  // The handler receives the lookup key, not the name as written.
  return Call(resolve, self, Args(&nameValue, 1));
}

// The __resolve a missing name goes to: the nearest one holding a script
// object. One holding a primitive or a clip is passed over; one served by
// a getter ends the search.
Value Vm::FindResolve(Object* obj) {
  // Hidden properties and values that are not objects are passed over.
  int depth = 0;
  for (Object* o = obj; o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
    Property* p = o->FindOwn(names_->resolve);
    if (!p || HiddenFrom(p->flags, version_)) continue;
    if (p->IsVirtual()) return Value();
    Object* fn = p->value.ObjectOrNull();
    if (fn && std::string_view(fn->TypeOf()) != "movieclip") return p->value;
  }
  return Value();
}

// Lists names innermost object first. On each link the host's names come before own properties,
// and own properties come in creation order. Each key is listed at most once, at its first
// sighting.
void Vm::EnumerableNames(Object* obj, std::vector<Str*>& out) {
  std::vector<Object*> chain;
  // The chain is cut at 256 links.
  for (Object* o = obj; o && chain.size() < 256; o = o->proto) chain.push_back(o);
  std::unordered_set<Str*> seenKeys;
  std::vector<std::vector<Str*>> levels(chain.size());
  for (size_t i = 0; i < chain.size(); ++i) {
    Object* o = chain[i];
    std::vector<Str*> native;
    o->NativeKeys(*this, native);
    for (Str* n : native) levels[i].push_back(n);
    for (const Property& p : o->Props())
      if (!(p.flags & kDontEnum)) levels[i].push_back(p.name);
  }
  for (size_t i = 0; i < chain.size(); ++i) {
    for (Str* name : levels[i]) {
      Str* key = Key(name);
      bool shadowed = false;
      // Any own property on a nearer link hides the name, DontEnum or not. A DontEnum x on the
      // object keeps an enumerable inherited x out of the list.
      for (size_t j = 0; j < i && !shadowed; ++j)
        if (chain[j]->FindOwn(key)) shadowed = true;
      if (shadowed || !seenKeys.insert(key).second) continue;
      out.push_back(name);
    }
  }
}

// Counts own slots (hidden or virtual) and host-served names. GetNative is actually called and its
// value thrown away.
bool Vm::HasProperty(Object* obj, Str* name) {
  Str* key = Key(name);
  int depth = 0;
  Value ignored;
  for (Object* o = obj; o && depth < kMaxProtoDepth; o = o->proto, ++depth)
    if (o->FindOwn(key) || o->GetNative(*this, key, ignored)) return true;
  return false;
}

// Writes to non-objects do nothing. A write through super lands on the method's `self`.
void Vm::SetMember(const Value& target, Str* name, const Value& value) {
  Str* key = Key(name);
  Object* obj = target.ObjectOrNull();
  if (!obj) return;
  if (obj->kind == Kind::Super) obj = static_cast<SuperObject*>(obj)->self.ObjectOrNull();
  if (!obj) return;
  // Order inside store: __proto__, then the host, then an own slot (setter call, or value unless
  // ReadOnly), then the nearest inherited virtual property, and otherwise a new own slot.
  // Inherited ordinary or ReadOnly properties do not block the write.
  const auto store = [&](const Value& v) {
    if (key == names_->proto) return SetPrototype(obj, v);
    if (obj->SetNative(*this, key, v)) return;
    if (Property* p = obj->FindOwn(key)) {
      if (p->IsVirtual()) {
        // A virtual property without a setter swallows the write.
        if (p->setter) Call(Value::Obj(p->setter), Value::Obj(obj), Args(&v, 1), obj);
      } else if (!(p->flags & kReadOnly)) {
        p->value = v;
      }
      return;
    }
    int depth = 0;
    for (Object* o = obj->proto; o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
      // Objects that never held an accessor are skipped without a lookup.
      if (!o->MayHaveAccessors()) continue;
      if (Property* p = o->FindOwn(key); p && p->IsVirtual()) {
        if (p->setter) Call(Value::Obj(p->setter), Value::Obj(obj), Args(&v, 1), o);
        return;
      }
    }
    heap_.Charge(sizeof(Property));
    // The new slot keeps this write's spelling, which enumeration then shows.
    obj->AddOwn(name, key, v);
  };
  const auto watch = obj->watches ? obj->watches->find(key) : std::unordered_map<Str*, Object::Watch>::iterator();
  if (!obj->watches || watch == obj->watches->end()) return store(value);
  // The watcher's result is stored; a watcher that throws leaves undefined.
  // Its own writes are not watched again.
  const Object::Watch w = watch->second;
  // A getter-served property leaves `old` undefined; its getter is not called.
  Value old;  // what the name reads now, the prototype's value included
  int depth = 0;
  for (Object* o = obj; o && depth < kMaxProtoDepth; o = o->proto, ++depth)
    if (Property* p = o->FindOwn(key)) {
      if (!p->IsVirtual()) old = p->value;
      break;
    }
  const Value args[] = {Value::String(name), old, value, w.userData};
  // The map entry is erased below, so callback and user data are rooted here for the call.
  TempRoots keep(*this, {value, w.userData, Value::Obj(w.callback)});
  // Taken out so that writes the watcher makes to this key go straight to store.
  obj->watches->erase(key);
  Value v;
  std::optional<ScriptThrow> thrown;
  try {
    v = Call(Value::Obj(w.callback), target, Args(args, 4));
  } catch (const ScriptThrow& t) {
    thrown = t;
  }
  // The callback may have removed the whole map. emplace keeps a watch the callback set on this
  // key itself; otherwise the saved one comes back.
  if (!obj->watches) obj->watches = std::make_unique<std::unordered_map<Str*, Object::Watch>>();
  obj->watches->emplace(key, w);
  // The value is stored before any throw is passed on, so a throwing watcher still writes
  // undefined.
  store(v);
  if (thrown) throw *thrown;
}

// __proto__ is a property like any other: any value can be stored, and the
// chain follows it while it is an object.
void Vm::SetPrototype(Object* obj, const Value& v) {
  // If the new prototype's chain reaches obj, the whole write is ignored: after a.__proto__ = b,
  // b.__proto__ = a changes nothing.
  Object* proto = v.ObjectOrNull();
  for (Object* o = proto; o; o = o->proto)
    if (o == obj) return;  // no prototype cycles
  obj->proto = proto;
  Property* own = obj->FindOwn(names_->proto);
  // An object or undefined needs no own slot. Null or a primitive leaves the chain empty and is
  // kept in a DontEnum slot that GetMember returns.
  if (proto || v.IsUndefined()) {
    if (own) obj->RemoveOwn(names_->proto);
  } else if (own) {
    own->value = v;
  } else {
    heap_.Charge(sizeof(Property));
    obj->AddOwn(names_->proto, names_->proto, v, kDontEnum);
  }
}

// Deleting __proto__ without an own slot cuts the chain; it reports false when there was none.
bool Vm::DeleteMember(Object* obj, Str* name) {
  Str* key = Key(name);
  if (key == names_->proto && !obj->FindOwn(key)) {
    if (!obj->proto) return false;
    obj->proto = nullptr;
    return true;
  }
  Property* p = obj->FindOwn(key);
  // Array elements are not own properties, so they go to DeleteElement.
  if (!p && obj->kind == Kind::Array) return static_cast<ArrayObject*>(obj)->DeleteElement(key);
  if (!p || (p->flags & kDontDelete)) return false;
  return obj->RemoveOwn(key);
}

// The walk starts at obj's prototype, not obj. On each link it also checks the interfaces listed
// in that link's implements array, comparing only each interface's own prototype.
bool Vm::InstanceOf(Object* obj, Object* ctor) {
  const Value proto = GetMember(Value::Obj(ctor), names_->prototype);
  Object* p = proto.ObjectOrNull();
  if (!p) return false;
  int depth = 0;
  for (Object* o = obj->proto; o && depth < kMaxProtoDepth; o = o->proto, ++depth) {
    if (o == p) return true;
    // Interfaces an AS2 class declares with implements.
    const Property* declared = o->FindOwn(Key(kImplements));
    Object* list = declared ? declared->value.ObjectOrNull() : nullptr;
    if (list && list->kind == Kind::Array) {
      for (const Value& i : static_cast<ArrayObject*>(list)->items)
        if (i.IsObject() && GetMember(i, names_->prototype).ObjectOrNull() == p) return true;
    }
  }
  return false;
}

// ---- Calls

Value Vm::Call(const Value& fnValue, const Value& self, const Args& args, Object* superBase) {
  // A value that is not a function gives undefined.
  Function* fn = AsFunction(fnValue);
  if (!fn) return Value();
  if (fn->native) {
    // Natives that call back into natives (a cyclic array's join) count too.
    if (nativeDepth_ >= limits_.maxCallDepth) Abort("256 levels of recursion were exceeded");
    ++nativeDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{nativeDepth_};
    return fn->native(*this, self, args);
  }
  return ExecuteFunction(fn, self, args, superBase);
}

// The new object's prototype is the constructor's `prototype`, or Object.prototype when that is
// not an object. Before SWF 7 the object also gets `constructor` alongside the constructor2 name.
// constructing_ is restored on throw too.
Value Vm::Construct(const Value& ctorValue, const Args& args) {
  Function* ctor = AsFunction(ctorValue);
  if (!ctor) return Value();
  const Value protoValue = GetMember(ctorValue, names_->prototype);
  Object* obj = NewObject(protoValue.IsObject() ? protoValue.AsObject() : objectProto_);
  TempRoots keep(*this, {Value::Obj(obj)});
  obj->AddOwn(names_->constructor2, names_->constructor2, ctorValue, kDontEnum);
  if (version_ < 7) obj->AddOwn(names_->constructor, names_->constructor, ctorValue, kDontEnum);
  Object* const outer = std::exchange(constructing_, obj);
  Value r;
  try {
    // The new object's prototype is the super base, so super inside the constructor reaches the
    // superclass.
    r = Call(ctorValue, Value::Obj(obj), args, obj->proto);
  } catch (...) {
    constructing_ = outer;
    throw;
  }
  constructing_ = outer;
  // Only a native constructor can replace the new object with one it returns.
  if (ctor->native && r.IsObject()) return r;
  return Value::Obj(obj);
}

void Vm::Abort(const std::string& why) { throw ScriptAbort(why); }

void Vm::TraceUncaught(const Value& v) {
  host_.Trace("Warning: Uncaught exception, " + ToString(v));
}

void Vm::TraceValue(const Value& v) {
  std::string line = v.IsUndefined() ? "undefined" : ToString(v);
  // Up to SWF 5 strings are bytes of the system's code page (Latin-1 here).
  if (version_ <= 5 && !IsValidUtf8(line)) {
    std::string utf8;
    for (const char c : line) AppendUtf8(utf8, static_cast<uint8_t>(c));
    line = std::move(utf8);
  }
  host_.Trace(line);
}

// Nested runs share the outermost run's action budget. A script throw is traced and ends with
// `*ok` false at any level. An abort is rethrown out of nested runs and stops at the outermost,
// whose trimming cleans up.
Value Vm::RunTopLevel(const std::function<Value()>& body, bool* ok) {
  const bool outermost = runDepth_ == 0;
  if (outermost) actionsLeft_ = limits_.actionsPerRun;
  const size_t stack = stack_.size(), registers = registers_.size(), frames = frames_.size();
  const size_t temps = temps_.size();
  ++runDepth_;
  Value result;
  *ok = true;
  try {
    result = body();
  } catch (const ScriptThrow& t) {
    *ok = false;
    try {
      // Turning the value into text can run script that throws again; that is dropped.
      TraceUncaught(t.value);
    } catch (...) {
    }
  } catch (const ScriptAbort&) {
    *ok = false;
    if (!outermost) {
      --runDepth_;
      throw;
    }
  }
  --runDepth_;
  stack_.resize(stack);
  registers_.resize(registers);
  frames_.resize(frames);
  temps_.resize(temps);
  return result;
}

// A missing method calls nothing and gives undefined.
Value Vm::CallMethod(Object* obj, std::string_view name, std::initializer_list<Value> args) {
  if (!obj) return Value();
  bool ok;
  return RunTopLevel([&] {
    const Value self = Value::Obj(obj);
    const Value fn = GetMember(self, Key(name));
    return Call(fn, self, Args(args.begin(), args.size()));
  }, &ok);
}

Value Vm::CallFunction(const Value& fn, const Value& self, const std::vector<Value>& args) {
  bool ok;
  return RunTopLevel([&] { return Call(fn, self, Args(args.data(), args.size())); }, &ok);
}

// ---- Timers

int Vm::AddTimer(const Value& fn, const Value& self, Str* method, double intervalMs,
                 std::vector<Value> args, bool repeat) {
  auto t = std::make_unique<Timer>();
  t->id = nextTimerId_++;
  t->fn = fn;
  t->self = self;
  t->method = method;
  // Intervals are at least 1 ms, so an interval of 0 falls due 1 ms after creation.
  t->intervalMs = std::max(intervalMs, 1.0);
  t->dueMs = host_.NowMs() + t->intervalMs;
  t->args = std::move(args);
  t->repeat = repeat;
  timers_.push_back(std::move(t));
  return timers_.back()->id;
}

// The slot is emptied, not erased, so indexes RunTimers holds stay valid while callbacks clear
// timers; RunTimers removes empty slots at its end.
void Vm::ClearTimer(int id) {
  for (auto& t : timers_)
    if (t && t->id == id) t.reset();
}

void Vm::RunTimers() {
  const double now = host_.NowMs();
  // Timers added while these run wait for the next tick.
  const size_t count = timers_.size();
  // Timer fields are copied before the call, because the callback may clear this timer and free
  // it.
  for (size_t i = 0; i < count; ++i) {
    if (!timers_[i] || timers_[i]->dueMs > now) continue;
    Timer& t = *timers_[i];
    // A method timer looks its method up again on each run.
    const Value fn = t.method ? GetMember(t.self, t.method) : t.fn;
    const Value self = t.self;
    const std::vector<Value> args = t.args;
    // Not earlier than now: a late repeating timer runs at most once per tick instead of catching
    // up. With interval 10, due 100 and now 135, it next falls due at 135.
    if (t.repeat) t.dueMs = std::max(t.dueMs + t.intervalMs, now);
    else timers_[i].reset();
    // A one-shot timer is already gone from timers_, so nothing else keeps its function and self
    // alive during the call.
    TempRoots keep(*this, {fn, self});
    CallFunction(fn, self, args);
  }
  timers_.erase(std::remove(timers_.begin(), timers_.end(), nullptr), timers_.end());
}

Value Vm::RegisteredClass(const std::string& symbol) const {
  auto it = registeredClasses_.find(symbol);
  return it == registeredClasses_.end() ? Value() : it->second;
}

void Vm::RegisterClass(const std::string& symbol, const Value& ctor) {
  // Null or undefined unregisters the symbol.
  if (ctor.IsNullish()) registeredClasses_.erase(symbol);
  else registeredClasses_[symbol] = ctor;
}

// ---- Collection

void Vm::MarkRoots(Marker& m) {
  m.Mark(global_);
  m.Mark(objectProto_);
  m.Mark(functionProto_);
  m.Mark(arrayProto_);
  // The String, Number and Boolean prototype fields are not marked on their own; they were read
  // from classes_, which is marked here.
  for (auto& [name, proto] : classes_) m.Mark(proto);
  for (const Value& v : stack_) m.Mark(v);
  for (const Value& v : registers_) m.Mark(v);
  for (const Value& v : temps_) m.Mark(v);
  for (auto& [symbol, ctor] : registeredClasses_) m.Mark(ctor);
  for (Frame* f : frames_) {
    m.Mark(f->scope);
    m.Mark(f->baseScope);
    m.Mark(f->target);
    m.Mark(f->baseTarget);
    m.Mark(f->self);
    m.Mark(f->callee);
    m.Mark(f->superBase);
    m.Mark(f->activation);
    m.Mark(f->arguments);
    m.Mark(f->result);
    // The constant pool of each running frame holds values too.
    if (f->pool)
      for (const Value& v : *f->pool) m.Mark(v);
  }
  for (auto& t : timers_) {
    if (!t) continue;
    m.Mark(t->fn);
    m.Mark(t->self);
    m.Mark(t->method);
    for (const Value& v : t->args) m.Mark(v);
  }
  host_.MarkRoots(m);
}

// The heap runs the marking; this supplies the roots through MarkRoots.
void Vm::Collect() {
  heap_.Collect([this](Marker& m) { MarkRoots(m); });
}

}  // namespace avm1
