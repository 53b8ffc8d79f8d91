// Script objects: own properties in creation order, a prototype, and the
// kinds the interpreter treats specially (functions, arrays, boxed values).
// Host objects (movie clips, text fields) derive from Object and serve
// properties of their own through GetNative/SetNative.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "avm1/value.h"

namespace avm1 {

class Vm;

enum PropFlag : uint16_t {
  kDontEnum = 1,
  kDontDelete = 2,
  kReadOnly = 4,
  // Set through ASSetPropFlags: the property is hidden from movies of the
  // versions named (Flash Player's own globals carry them).
  kHiddenBelow6 = 0x80,
  kHiddenIn6 = 0x100,
  kHiddenBelow7 = 0x400,
  kHiddenBelow8 = 0x1000,
  kHiddenBelow9 = 0x2000,
  kHiddenBelow10 = 0x4000,
};

// Whether flags hide a property from a movie of `swfVersion`.
inline bool HiddenFrom(uint16_t flags, int swfVersion) {
  return ((flags & kHiddenBelow6) && swfVersion < 6) || ((flags & kHiddenIn6) && swfVersion == 6) ||
         ((flags & kHiddenBelow7) && swfVersion < 7) || ((flags & kHiddenBelow8) && swfVersion < 8) ||
         ((flags & kHiddenBelow9) && swfVersion < 9) || ((flags & kHiddenBelow10) && swfVersion < 10);
}

struct Property {
  Str* name;  // as first written (enumeration shows it)
  Str* key;   // interned lookup name
  Value value;
  Object* getter = nullptr;  // addProperty: a virtual property
  Object* setter = nullptr;
  uint16_t flags = 0;
  bool IsVirtual() const { return getter != nullptr; }
};

// What a native class keeps on its instances (an XML node's place in its
// tree). Its constructor sets it on the object `new` made, so instances of
// a script class extending it keep it too.
struct NativeState {
  virtual ~NativeState() = default;
  virtual void Trace(Marker&) {}
  virtual size_t Bytes() const = 0;
};

enum class Kind : uint8_t { Plain, Function, Array, Boolean, Number, String, Date, Error, Super, Host };

class Object : public Cell {
 public:
  explicit Object(Object* prototype = nullptr, Kind k = Kind::Plain) : proto(prototype), kind(k) {}

  Object* proto;  // __proto__
  Kind kind;
  Value internal;  // a Boolean, Number or String object's primitive; a Date's time

  Property* FindOwn(Str* key);
  // Adds a property known to be absent.
  Property& AddOwn(Str* name, Str* key, const Value& v, uint16_t flags = 0);
  bool RemoveOwn(Str* key);
  // Makes a property virtual (addProperty). An object that never held one
  // lets a write skip it on the prototype chain.
  void SetAccessors(Property& p, Object* getter, Object* setter);
  bool MayHaveAccessors() const { return hadAccessors_; }
  const std::vector<Property>& Props() const { return props_; }
  std::vector<Property>& Props() { return props_; }

  // Properties a host object computes (a clip's _x, its children by name).
  // Asked after the own properties and before the prototype.
  virtual bool GetNative(Vm&, Str* /*key*/, Value& /*out*/) { return false; }
  // Asked first on a write; true when the host took the value.
  virtual bool SetNative(Vm&, Str* /*key*/, const Value& /*v*/) { return false; }
  // Enumerable names the host serves (a clip's children).
  virtual void NativeKeys(Vm&, std::vector<Str*>& /*out*/) {}
  virtual const char* TypeOf() const { return "object"; }
  // A fixed string form that wins over toString() (a clip's target path).
  virtual bool StringForm(Vm&, std::string& /*out*/) { return false; }

  void Trace(Marker& m) override;
  size_t Bytes() const override;

  // Watchers set by Object.prototype.watch, by key.
  struct Watch {
    Object* callback;
    Value userData;
  };
  std::unique_ptr<std::unordered_map<Str*, Watch>> watches;
  std::unique_ptr<NativeState> state;

 private:
  void Reindex();
  std::vector<Property> props_;
  bool hadAccessors_ = false;
  std::unique_ptr<std::unordered_map<Str*, uint32_t>> index_;  // once there are many
};

class Args;
using NativeFn = std::function<Value(Vm&, const Value& self, const Args&)>;

// A chain of objects names are looked up in, innermost first.
enum class ScopeKind : uint8_t { Global, Target, Local, With };
struct Scope final : Cell {
  Scope(Scope* p, Object* o, ScopeKind k) : parent(p), object(o), kind(k) {}
  Scope* parent;
  Object* object;
  ScopeKind kind;
  void Trace(Marker& m) override;
  size_t Bytes() const override { return sizeof(Scope); }
};

// The body of a DefineFunction or DefineFunction2. `code` views the movie's
// bytes, which outlive the VM.
struct FunctionCode {
  std::string_view code;
  std::string name;
  struct Param {
    uint8_t reg;  // 0: a local variable
    Str* name;
  };
  std::vector<Param> params;
  uint16_t registers = 4;
  uint16_t flags = 0;  // DefineFunction2's preload and suppress bits
  bool isFunction2 = false;
};
using ConstantPool = std::vector<Value>;

class Function final : public Object {
 public:
  Function(Object* prototype) : Object(prototype, Kind::Function) {}
  NativeFn native;
  std::shared_ptr<const FunctionCode> code;
  std::shared_ptr<const ConstantPool> pool;
  Scope* scope = nullptr;   // where it was defined
  Object* target = nullptr; // the timeline it was defined on
  const char* TypeOf() const override { return "function"; }
  void Trace(Marker& m) override;
  size_t Bytes() const override { return sizeof(Function) + Object::Bytes(); }
};

// Elements live densely; named properties as on any object.
class ArrayObject final : public Object {
 public:
  explicit ArrayObject(Object* prototype) : Object(prototype, Kind::Array) {}
  std::vector<Value> items;
  bool GetNative(Vm& vm, Str* key, Value& out) override;
  bool SetNative(Vm& vm, Str* key, const Value& v) override;
  void NativeKeys(Vm& vm, std::vector<Str*>& out) override;
  void Trace(Marker& m) override;
  size_t Bytes() const override { return Object::Bytes() + items.capacity() * sizeof(Value); }
  // Makes every hole an element holding undefined (what moving elements does).
  void FillHoles();
  // delete a[i]: leaves a hole; false when there was no element.
  bool DeleteElement(Str* key);
};

// `super` inside a method: looks names up above `base`, calls with `self`.
class SuperObject final : public Object {
 public:
  SuperObject(Object* b, Value s) : Object(nullptr, Kind::Super), base(b), self(s) {}
  Object* base;
  Value self;
  void Trace(Marker& m) override;
};

// Index of a property key that names an array element, or -1.
int64_t ArrayIndex(const Str* key);

inline bool IsCallable(const Value& v) { return v.IsObject() && v.AsObject()->kind == Kind::Function; }
inline Function* AsFunction(const Value& v) {
  return IsCallable(v) ? static_cast<Function*>(v.AsObject()) : nullptr;
}

}  // namespace avm1
