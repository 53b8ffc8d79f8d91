// The collected heap: every string and object a movie's scripts create.
// Mark and sweep. Roots come from the VM (stacks, scopes, globals, timers)
// and from the host (the display list's script objects). Memory is bounded:
// an allocation past the bound raises a script abort instead of growing.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "avm1/value.h"

namespace avm1 {

// Ends the current top-level run (budget, recursion, memory); scripts cannot
// catch it. The movie goes on with its next run.
struct ScriptAbort : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Marker {
 public:
  void Mark(Cell* cell) {
    if (cell && !cell->marked) {
      cell->marked = true;
      gray_.push_back(cell);
    }
  }
  void Mark(const Value& v);

 private:
  friend class Heap;
  std::vector<Cell*> gray_;
};

class Heap {
 public:
  explicit Heap(size_t limitBytes) : limit_(limitBytes) {}
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  template <class T, class... Args>
  T* New(Args&&... args) {
    Charge(sizeof(T));
    T* cell = new T(std::forward<Args>(args)...);
    Link(cell);
    return cell;
  }
  Str* NewString(std::string text);
  // An empty string with room for `size` bytes, to build a new text in:
  // where it can, the buffer of a string a collection freed. Scripts that
  // build long texts piece by piece then reuse their memory instead of
  // handing it back to the system and taking it again.
  std::string Buffer(size_t size);
  // The one string with this text; kept while anything refers to it.
  Str* Intern(std::string_view text);
  // Keeps a cell (and what it refers to) for the heap's whole life.
  void Pin(Cell* cell) {
    if (cell->pinned) return;
    cell->pinned = true;
    pinned_.push_back(cell);
  }
  // The interned name a string is looked up by (lower-cased when `foldCase`).
  Str* Key(Str* s, bool foldCase);

  // Accounts for memory an object grew by; raises ScriptAbort past the bound.
  void Charge(size_t bytes);
  size_t Bytes() const { return bytes_; }
  size_t Limit() const { return limit_; }
  bool WantsCollection() const { return bytes_ >= nextCollection_; }
  size_t Collections() const { return collections_; }

  // Marks from `roots`, frees every unmarked cell, re-measures what lives.
  void Collect(const std::function<void(Marker&)>& roots);

 private:
  void Link(Cell* cell) {
    cell->nextCell = cells_;
    cells_ = cell;
  }
  // Keeps a freed text's buffer for Buffer(), the largest first.
  void Recycle(std::string text);

  Cell* cells_ = nullptr;
  size_t bytes_ = 0;
  size_t limit_;
  size_t nextCollection_ = 4u << 20;
  size_t collections_ = 0;
  std::unordered_map<std::string_view, Str*> interned_;
  std::vector<Cell*> pinned_;  // marked from here: no walk over every cell
  // Buffers of freed texts by capacity; small texts are left to malloc.
  static constexpr size_t kMinSpare = 1024, kMaxSpareBytes = 8u << 20;
  std::multimap<size_t, std::string> spare_;
  size_t spareBytes_ = 0;
};

}  // namespace avm1
