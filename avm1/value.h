// Script values: a small tagged struct, and the cells the collector owns
// (strings and objects). A Value never owns what it points to; the heap does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace avm1 {

class Object;
class Marker;

// Every collected thing is a cell on the heap's list.
struct Cell {
  Cell* nextCell = nullptr;
  bool marked = false;
  bool pinned = false;  // never collected (Heap::Pin)
  bool interned = false;  // a string the heap's table of names points at
  virtual ~Cell() = default;
  virtual void Trace(Marker&) {}
  virtual size_t Bytes() const = 0;
};

// An immutable string. `key` caches the interned form used to look the
// string up as a property name (lower-cased where names ignore case).
struct Str final : Cell {
  explicit Str(std::string t) : text(std::move(t)) {}
  std::string text;
  Str* key = nullptr;
  void Trace(Marker& m) override;
  size_t Bytes() const override { return sizeof(Str) + text.capacity(); }
};

enum class Type : uint8_t { Undefined, Null, Boolean, Number, String, Object };

class Value {
 public:
  Value() : type_(Type::Undefined), num_(0) {}
  static Value Null() { Value v; v.type_ = Type::Null; return v; }
  static Value Bool(bool b) { Value v; v.type_ = Type::Boolean; v.bool_ = b; return v; }
  static Value Number(double d) { Value v; v.type_ = Type::Number; v.num_ = d; return v; }
  static Value String(Str* s) { Value v; v.type_ = Type::String; v.str_ = s; return v; }
  static Value Obj(Object* o);  // null pointer gives Null
  // An array element never written (new Array(3), a write past the end, a
  // delete): it reads as undefined and is no own property. Only arrays
  // hold holes; what they hand out is Present().
  static Value Hole() { Value v; v.num_ = 1; return v; }
  bool IsHole() const { return type_ == Type::Undefined && num_ == 1; }
  Value Present() const { return IsHole() ? Value() : *this; }

  Type type() const { return type_; }
  bool IsUndefined() const { return type_ == Type::Undefined; }
  bool IsNull() const { return type_ == Type::Null; }
  bool IsNullish() const { return type_ <= Type::Null; }
  bool IsBool() const { return type_ == Type::Boolean; }
  bool IsNumber() const { return type_ == Type::Number; }
  bool IsString() const { return type_ == Type::String; }
  bool IsObject() const { return type_ == Type::Object; }

  bool AsBool() const { return bool_; }
  double AsNumber() const { return num_; }
  Str* AsStr() const { return str_; }
  Object* AsObject() const { return obj_; }
  // The object, or null for any other type.
  Object* ObjectOrNull() const { return type_ == Type::Object ? obj_ : nullptr; }

 private:
  Type type_;
  union {
    bool bool_;
    double num_;
    Str* str_;
    Object* obj_;
  };
};

inline Value Value::Obj(Object* o) {
  if (!o) return Null();
  Value v;
  v.type_ = Type::Object;
  v.obj_ = o;
  return v;
}

}  // namespace avm1
