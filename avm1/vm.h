// The ActionScript 1/2 virtual machine of one movie.
//
// The player owns one Vm per movie, built with the movie's SWF version and
// a Host. It runs action blocks (RunActions), calls handlers (CallMethod),
// runs timers each tick (RunTimers) and collects between frames (Collect).
// Scripts are bounded: an action budget per top-level run, a call depth of
// 256, a stack bound and a heap bound (Limits); a run that passes one is
// stopped, the host is told through a trace line, and the movie goes on.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "avm1/heap.h"
#include "avm1/host.h"
#include "avm1/object.h"
#include "avm1/value.h"

namespace avm1 {

struct Limits {
  uint64_t actionsPerRun = 5'000'000;  // one top-level run (a frame script, a handler)
  int maxCallDepth = 256;
  size_t maxStack = 1u << 16;          // values on the operand stack
  size_t heapBytes = 64u << 20;        // one movie's script memory
};

// The arguments of a native call; reading past the end gives undefined.
class Args {
 public:
  Args(const Value* v, size_t n) : v_(v), n_(n) {}
  size_t size() const { return n_; }
  Value operator[](size_t i) const { return i < n_ ? v_[i] : Value(); }
  const Value* begin() const { return v_; }
  const Value* end() const { return v_ + n_; }

 private:
  const Value* v_;
  size_t n_;
};

// A value thrown by a script (throw, or a native raising a script error).
struct ScriptThrow {
  Value value;
};

// The hidden property ImplementsOp keeps a class's interfaces in.
inline constexpr std::string_view kImplements = "__implements__";

struct Frame;
struct Names;
struct Timer;

class Vm {
 public:
  Vm(int swfVersion, Host& host, Limits limits = {});
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  int Version() const { return version_; }
  bool CaseInsensitive() const { return version_ <= 6; }
  Host& host() { return host_; }
  Heap& heap() { return heap_; }
  const Limits& limits() const { return limits_; }

  // ---- Running code
  // Runs an action block (DoAction, DoInitAction, a clip event, a button
  // action) with `clip` as `this` and as the timeline names resolve on.
  // `code` must outlive the Vm: functions defined in it point into it.
  // False when the run was stopped (uncaught exception or a bound).
  bool RunActions(std::string_view code, Object* clip);
  // obj[name](args) with obj as this; undefined when it is no function.
  Value CallMethod(Object* obj, std::string_view name, std::initializer_list<Value> args = {});
  // Calls a function value from outside any script (handlers, timers).
  Value CallFunction(const Value& fn, const Value& self, const std::vector<Value>& args);
  // Runs every setInterval/setTimeout callback due at host().NowMs().
  void RunTimers();
  // Marks from the VM's and the host's roots and frees the rest.
  void Collect();

  // ---- Objects, strings, names
  Object* Global() const { return global_; }
  Object* ObjectPrototype() const { return objectProto_; }
  Object* FunctionPrototype() const { return functionProto_; }
  Object* ArrayPrototype() const { return arrayProto_; }
  // Any other built-in prototype by its class name ("MovieClip" too, once
  // the host registered it), or null.
  Object* Prototype(std::string_view className);

  Object* NewObject(Object* proto = nullptr);  // null: Object.prototype
  ArrayObject* NewArray(std::vector<Value> items = {});
  Function* NewNative(NativeFn fn, Object* prototypeProperty = nullptr);
  Value NewString(std::string text) { return Value::String(heap_.NewString(std::move(text))); }
  // The string of two primitive values joined, as `+` and `add` make it.
  Value Concat(const Value& a, const Value& b);
  // The interned key for a name (case-folded up to SWF 6).
  Str* Key(std::string_view name);
  Str* Key(Str* name) { return heap_.Key(name, CaseInsensitive()); }

  // Defines a native method on `on` (not enumerable), returns it.
  Function* DefineMethod(Object* on, std::string_view name, NativeFn fn, uint16_t flags = kDontEnum);
  // A global constructor `name` with its prototype (whose __proto__ is
  // `parentProto`, Object.prototype when null). Returns the constructor.
  Function* DefineClass(std::string_view name, NativeFn ctor, Object* prototype);
  // A property served by native functions, as addProperty makes it; a null
  // setter leaves it read-only.
  void DefineAccessor(Object* on, std::string_view name, NativeFn get, NativeFn set = nullptr,
                      uint16_t flags = kDontEnum);
  // Sets a plain property, bypassing setters and watchers.
  void DefineValue(Object* on, std::string_view name, const Value& v, uint16_t flags = kDontEnum);

  // ---- Properties with the full rules (getters, __resolve, watchers, host).
  // A name is any string; it is looked up by its key.
  Value GetMember(const Value& obj, Str* name);
  Value GetMember(const Value& obj, std::string_view name) { return GetMember(obj, heap_.Intern(name)); }
  void SetMember(const Value& obj, Str* name, const Value& v);
  void SetMember(const Value& obj, std::string_view name, const Value& v) { SetMember(obj, heap_.Intern(name), v); }
  bool HasProperty(Object* obj, Str* name);
  // The names for..in visits, last first: own enumerable names before the
  // prototype's, each once.
  void EnumerableNames(Object* obj, std::vector<Str*>& out);
  bool DeleteMember(Object* obj, Str* name);
  // Calls fn with self and args; raises ScriptThrow on a script throw.
  Value Call(const Value& fn, const Value& self, const Args& args, Object* superBase = nullptr);
  Value Construct(const Value& ctor, const Args& args);
  // Whether a native was called by `new` with `self` as the object made for it.
  bool Constructing(const Value& self) const { return self.IsObject() && self.AsObject() == constructing_; }
  // Whether the innermost script function runs under `new`.
  bool InConstructor() const;

  // ---- Conversions by the movie's version
  double ToNumber(const Value& v);
  std::string ToString(const Value& v);
  Str* ToStr(const Value& v);
  bool ToBoolean(const Value& v) const;
  enum class Hint { Default, Number, String };
  // Default means Number, except for a Date (String), as `+` treats them.
  Value ToPrimitive(const Value& v, Hint hint = Hint::Default);
  int32_t ToInt32(const Value& v);
  Object* ToObject(const Value& v);  // boxes primitives; null for undefined/null
  const char* TypeOf(const Value& v) const;
  // A string's length as scripts see it: bytes before SWF 6, UTF-16 units after.
  size_t StringLength(std::string_view s) const;
  // An object's valueOf() (undefined when it has none); other values as they are.
  Value ValueOf(const Value& v);
  bool LooseEquals(const Value& a, const Value& b);
  bool StrictEquals(const Value& a, const Value& b) const;
  // a < b by the movie's rules: true, false, or undefined (NaN involved).
  Value LessThan(const Value& a, const Value& b);
  bool InstanceOf(Object* obj, Object* ctor);

  // A trace() line, as Flash Player writes the value.
  void TraceValue(const Value& v);

  // ---- Errors raised by natives
  [[noreturn]] void Throw(const Value& v) { throw ScriptThrow{v}; }
  [[noreturn]] void Abort(const std::string& why);

  // ---- Timers (used by the timer built-ins)
  int AddTimer(const Value& fn, const Value& self, Str* method, double intervalMs,
               std::vector<Value> args, bool repeat);
  void ClearTimer(int id);

  // Object.registerClass: the class a library symbol's instances are made
  // of (undefined when none).
  Value RegisteredClass(const std::string& symbol) const;
  void RegisterClass(const std::string& symbol, const Value& ctor);

  // Interned names the interpreter uses often.
  const Names& names() const { return *names_; }

  // The clip the running code targets (for host-side natives); may be null.
  Object* CurrentTarget() const;
  // Resolves a target path ("/a/b", "_root.a", "../b", "_level0") from `from`.
  Object* ResolveTarget(Object* from, std::string_view path);
  // A clip's slash path form for TargetPath: "_level0.a.b" (host StringForm).
  std::string TargetPathOf(Object* clip);

 private:
  friend struct Interpreter;
  void MarkRoots(Marker& m);
  Value RunTopLevel(const std::function<Value()>& body, bool* ok);
  Value ExecuteFunction(Function* fn, const Value& self, const Args& args, Object* superBase);
  // `owner`, when given, learns the object a call by this name acts on: the
  // with-block's object or the path's end the name was found on.
  Value GetVariable(Frame& f, Str* name, Object** owner = nullptr);
  void SetVariable(Frame& f, Str* name, const Value& v);
  Object* DotPath(Frame& f, std::string_view path);
  void NeedLocals(Frame& f);
  bool Lookup(Object* obj, Str* key, const Value& self, Value& out, int depth = 0);
  Object* PathStep(Object* cur, std::string_view segment);
  void TraceUncaught(const Value& v);
  void SetPrototype(Object* obj, const Value& v);
  Value FindResolve(Object* obj);

  int version_;
  Host& host_;
  Limits limits_;
  Heap heap_;
  std::unique_ptr<Names> names_;
  Object* global_ = nullptr;
  Object* objectProto_ = nullptr;
  Object* functionProto_ = nullptr;
  Object* arrayProto_ = nullptr;
  Object* stringProto_ = nullptr;
  Object* numberProto_ = nullptr;
  Object* booleanProto_ = nullptr;
  std::unordered_map<std::string, Object*> classes_;  // prototypes by class name
  std::unordered_map<std::string, Value> registeredClasses_;
  std::vector<Value> temps_;  // operands held across a call back into scripts
  Object* constructing_ = nullptr;  // the object `new` made for the native it calls

  // Execution state: one operand stack and register file shared by frames.
  std::vector<Value> stack_;
  std::vector<Value> registers_;
  std::vector<Frame*> frames_;
  uint64_t actionsLeft_ = 0;
  int runDepth_ = 0;      // nested top-level runs (handlers called from natives)
  int nativeDepth_ = 0;   // natives on the C++ stack: no collection meanwhile

  // Strings interned from the code, by their place in it (see Interpreter::Intern).
  struct CodeString {
    const char* at = nullptr;
    Str* str = nullptr;
  };
  std::array<CodeString, 512> codeStrings_{};

  std::vector<std::unique_ptr<Timer>> timers_;
  int nextTimerId_ = 1;
  uint32_t randomState_ = 0x2545F491u;

 public:
  uint32_t NextRandom();
  // Keeps values alive while the code holding them calls back into scripts.
  class TempRoots {
   public:
    TempRoots(Vm& vm, std::initializer_list<Value> values) : vm_(vm), size_(vm.temps_.size()) {
      vm.temps_.insert(vm.temps_.end(), values);
    }
    ~TempRoots() { vm_.temps_.resize(size_); }

   private:
    Vm& vm_;
    size_t size_;
  };
};

}  // namespace avm1
