/*
 * Stores object properties in an insertion-ordered vector, scanned linearly until it holds more
 * than kIndexFrom entries; after that, a key-to-position hash map is kept alongside it. Trace
 * methods mark each heap reference an object holds for the collector. Array objects keep elements
 * in a dense vector with holes, mapping canonical decimal keys and length onto it.
 */
#include "avm1/object.h"

#include "avm1/heap.h"
#include "avm1/names.h"
#include "avm1/vm.h"

namespace avm1 {

namespace {
constexpr size_t kIndexFrom = 8;  // below this, a linear scan beats hashing
}

// Keys are compared by pointer, so equal text must share one Str.
Property* Object::FindOwn(Str* key) {
  if (index_) {
    auto it = index_->find(key);
    return it == index_->end() ? nullptr : &props_[it->second];
  }
  for (Property& p : props_)
    if (p.key == key) return &p;
  return nullptr;
}

// Appending keeps every earlier position valid, so the map only gains one entry; it is first built
// when the ninth property arrives.
Property& Object::AddOwn(Str* name, Str* key, const Value& v, uint16_t flags) {
  if (props_.empty()) props_.reserve(4);  // objects seldom stop at one property: grow once
  props_.push_back(Property{name, key, v, nullptr, nullptr, flags});
  if (index_) index_->emplace(key, static_cast<uint32_t>(props_.size() - 1));
  else if (props_.size() > kIndexFrom) Reindex();
  return props_.back();
}

// Erasing shifts later positions down, so the whole map is rebuilt; it is kept even if the count
// falls back below kIndexFrom.
bool Object::RemoveOwn(Str* key) {
  for (size_t i = 0; i < props_.size(); ++i) {
    if (props_[i].key != key) continue;
    props_.erase(props_.begin() + static_cast<ptrdiff_t>(i));
    if (index_) Reindex();
    return true;
  }
  return false;
}

void Object::SetAccessors(Property& p, Object* getter, Object* setter) {
  p.value = Value();
  p.getter = getter;
  p.setter = setter;
  // Nothing here ever clears this flag.
  hadAccessors_ = true;
}

void Object::Reindex() {
  if (!index_) index_ = std::make_unique<std::unordered_map<Str*, uint32_t>>();
  index_->clear();
  for (size_t i = 0; i < props_.size(); ++i) index_->emplace(props_[i].key, static_cast<uint32_t>(i));
}

void Object::Trace(Marker& m) {
  m.Mark(proto);
  m.Mark(internal);
  for (Property& p : props_) {
    m.Mark(p.name);
    m.Mark(p.key);
    m.Mark(p.value);
    m.Mark(p.getter);
    m.Mark(p.setter);
  }
  if (watches)
    for (auto& [key, w] : *watches) {
      m.Mark(key);
      m.Mark(w.callback);
      m.Mark(w.userData);
    }
  if (state) state->Trace(m);
}

size_t Object::Bytes() const {
  // Reserved but unused slots count, and each map entry is charged a flat 32 bytes.
  return sizeof(Object) + props_.capacity() * sizeof(Property) +
         (index_ ? index_->size() * 32 : 0) + (state ? state->Bytes() : 0);
}

void Scope::Trace(Marker& m) {
  m.Mark(parent);
  m.Mark(object);
}

// Parameter names and constant-pool values are also marked.
void Function::Trace(Marker& m) {
  Object::Trace(m);
  m.Mark(scope);
  m.Mark(target);
  if (code)
    for (const FunctionCode::Param& p : code->params) m.Mark(p.name);
  if (pool)
    for (const Value& v : *pool) m.Mark(v);
}

void ArrayObject::Trace(Marker& m) {
  Object::Trace(m);
  for (const Value& v : items) m.Mark(v);
}

void SuperObject::Trace(Marker& m) {
  Object::Trace(m);
  m.Mark(base);
  m.Mark(self);
}

// Accepts only canonical decimals below 2^31: "42" gives 42, while "007", "" and "2147483648" give
// -1.
int64_t ArrayIndex(const Str* key) {
  const std::string& t = key->text;
  if (t.empty() || t.size() > 10 || (t.size() > 1 && t[0] == '0')) return -1;
  int64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n < (int64_t{1} << 31) ? n : -1;
}

bool ArrayObject::GetNative(Vm& vm, Str* key, Value& out) {
  if (key == vm.names().length) {
    out = Value::Number(static_cast<double>(items.size()));
    return true;
  }
  const int64_t i = ArrayIndex(key);
  // Holes and out-of-range or non-index keys return false without touching out.
  if (i < 0 || static_cast<size_t>(i) >= items.size() || items[static_cast<size_t>(i)].IsHole()) return false;
  out = items[static_cast<size_t>(i)];
  return true;
}

void ArrayObject::FillHoles() {
  for (Value& v : items) v = v.Present();
}

bool ArrayObject::DeleteElement(Str* key) {
  const int64_t i = ArrayIndex(key);
  if (i < 0 || static_cast<size_t>(i) >= items.size() || items[static_cast<size_t>(i)].IsHole()) return false;
  // Leaves a hole rather than shrinking, so length is unchanged.
  items[static_cast<size_t>(i)] = Value::Hole();
  return true;
}

bool ArrayObject::SetNative(Vm& vm, Str* key, const Value& v) {
  if (key == vm.names().length) {
    const double n = vm.ToNumber(v);
    // NaN fails the first test; returning true still reports the key as handled.
    if (!(n >= 0) || n > 1e7) return true;  // a length no array can have: ignored
    // Truncates fractions, so 3.7 gives 3; shrinking is not credited back to the heap.
    const size_t size = static_cast<size_t>(n);
    if (size > items.size()) vm.heap().Charge((size - items.size()) * sizeof(Value));
    items.resize(size, Value::Hole());
    return true;
  }
  const int64_t i = ArrayIndex(key);
  if (i < 0) return false;
  const size_t at = static_cast<size_t>(i);
  if (at >= items.size()) {
    if (at > 1e7) return false;  // far out: an ordinary named property
    // Writing index 5 into an empty array charges six Values and leaves indices 0 to 4 as holes.
    vm.heap().Charge((at + 1 - items.size()) * sizeof(Value));
    items.resize(at + 1, Value::Hole());
  }
  items[at] = v.Present();
  return true;
}

void ArrayObject::NativeKeys(Vm& vm, std::vector<Str*>& out) {
  // Keys come out in ascending index order, skipping holes.
  for (size_t i = 0; i < items.size(); ++i)
    if (!items[i].IsHole()) out.push_back(vm.Key(std::to_string(i)));
}

}  // namespace avm1
