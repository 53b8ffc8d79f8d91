/*
 * Allocates cells onto one intrusive list, charging each against a byte limit, and frees them in
 * Collect by marking from the caller's roots and the pinned cells, then sweeping the list.
 * Interned strings are found through a map of views into their own text. Buffers of freed strings
 * are kept by capacity for Buffer to hand out again.
 */
#include "avm1/heap.h"

#include <algorithm>
#include <cctype>
#include <typeinfo>

#include "avm1/caseMap.h"
#include "avm1/object.h"
#include "avm1/text.h"

namespace avm1 {

void Marker::Mark(const Value& v) {
  if (v.IsString()) Mark(v.AsStr());
  else if (v.IsObject()) Mark(static_cast<Cell*>(v.AsObject()));
}

// A string keeps its lookup key alive.
void Str::Trace(Marker& m) { m.Mark(key); }

Heap::~Heap() {
  for (Cell* c = cells_; c;) {
    Cell* next = c->nextCell;
    delete c;
    c = next;
  }
}

void Heap::Charge(size_t bytes) {
  bytes_ += bytes;
  if (bytes_ > limit_) {
    // Undone before throwing, so a caught abort leaves the count matching what was actually
    // allocated.
    bytes_ -= bytes;
    throw ScriptAbort("script memory limit reached");
  }
}

Str* Heap::NewString(std::string text) {
  Charge(sizeof(Str) + text.capacity());
  Str* s = new Str(std::move(text));
  Link(s);
  return s;
}

std::string Heap::Buffer(size_t size) {
  std::string text;
  // A buffer much larger than asked for would hold memory the string does not use.
  const auto found = spare_.lower_bound(size);
  // lower_bound finds the smallest spare that fits. E.g. size 2000 takes a spare with capacity
  // from 2000 to 5024 (2 × 2000 + 1024).
  if (found != spare_.end() && found->first <= 2 * size + kMinSpare) {
    spareBytes_ -= found->first;
    text = std::move(found->second);
    spare_.erase(found);
    text.clear();
  } else {
    text.reserve(size);
  }
  return text;
}

void Heap::Recycle(std::string text) {
  const size_t capacity = text.capacity();
  if (capacity < kMinSpare || capacity > kMaxSpareBytes) return;
  spare_.emplace(capacity, std::move(text));
  spareBytes_ += capacity;
  // begin() holds the smallest capacity, so the largest buffers stay.
  while (spareBytes_ > kMaxSpareBytes) {
    spareBytes_ -= spare_.begin()->first;
    spare_.erase(spare_.begin());
  }
}

Str* Heap::Intern(std::string_view text) {
  auto it = interned_.find(text);
  if (it != interned_.end()) return it->second;
  Str* s = NewString(std::string(text));
  s->interned = true;
  // The map's key views s->text; Collect erases the entry before s is freed.
  interned_.emplace(std::string_view(s->text), s);
  return s;
}

namespace {

// Names that ignore case meet at their lower case: Unicode's where the
// name is UTF-8, else (bytes of an SWF 5 movie) ASCII's.
std::string FoldCase(const std::string& text) {
  std::string lower = text;
  bool ascii = true;
  for (char& c : lower) {
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Pure ASCII, or bytes that are not valid UTF-8, keep the bytewise lower case.
  if (ascii || !IsValidUtf8(text)) return lower;
  std::vector<uint16_t> units = ToUtf16(text);
  for (uint16_t& u : units) u = ToLowerUnit(u);
  return FromUtf16(units.data(), units.size());
}

}  // namespace

Str* Heap::Key(Str* s, bool foldCase) {
  if (s->key) return s->key;
  Str* key;
  if (foldCase) {
    key = Intern(FoldCase(s->text));
  } else {
    key = s->interned ? s : Intern(s->text);
  }
  key->key = key;  // a canonical name is its own key
  s->key = key;
  return key;
}

void Heap::Collect(const std::function<void(Marker&)>& roots) {
  Marker m;
  roots(m);
  for (Cell* c : pinned_) m.Mark(c);
  while (!m.gray_.empty()) {
    Cell* c = m.gray_.back();
    m.gray_.pop_back();
    c->Trace(m);
  }
  size_t live = 0;
  Cell** link = &cells_;
  while (Cell* c = *link) {
    if (c->marked) {
      c->marked = false;
      live += c->Bytes();
      link = &c->nextCell;
      continue;
    }
    *link = c->nextCell;
    // Only strings may be interned or carry a buffer worth reusing.
    if (typeid(*c) == typeid(Str)) {
      Str* s = static_cast<Str*>(c);
      if (s->interned) interned_.erase(std::string_view(s->text));
      Recycle(std::move(s->text));
    }
    delete c;
  }
  bytes_ = live;
  // E.g. 1 MiB live sets the next collection at 4 MiB; 3 MiB live sets it at 6 MiB.
  nextCollection_ = std::max<size_t>(live * 2, 4u << 20);
  ++collections_;
}

}  // namespace avm1
