// Array: the constructor and every Array.prototype method, sort and sortOn
// with their option flags.
#include <algorithm>
#include <cmath>

#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

// Bit flags that are ORed together in one int, so DESCENDING | NUMERIC arrives as 18. The same
// values are published as the Array constants below.
enum SortFlag : int { kCaseInsensitive = 1, kDescending = 2, kUniqueSort = 4, kReturnIndexedArray = 8, kNumeric = 16 };

// Unlike Moving, Self leaves holes as they are. The methods that use it only read elements or
// touch the end of the array.
ArrayObject* Self(const Value& self) { return AsArray(self); }

// The array, for a method that moves its elements: holes become elements.
ArrayObject* Moving(const Value& self) {
  ArrayObject* a = AsArray(self);
  if (a) a->FillHoles();
  return a;
}

// A count from a number, at most `most` (NaN and negatives are 0).
size_t Count(double n, size_t most) { return n > 0 ? static_cast<size_t>(std::min(n, static_cast<double>(most))) : 0; }

// A relative index (negative counts from the end), clamped to [0, size].
size_t Clamp(Vm& vm, const Value& v, size_t size, size_t fallback) {
  // An undefined argument takes the fallback, so slice(2) runs to `size` and not to 0.
  if (v.IsUndefined()) return fallback;
  double d = std::trunc(vm.ToNumber(v));
  if (std::isnan(d)) d = 0;
  // With size 5, -2 becomes 3, while -9 becomes -4 and is clamped to 0. A value past the end is
  // clamped to 5.
  if (d < 0) d += static_cast<double>(size);
  return static_cast<size_t>(std::clamp(d, 0.0, static_cast<double>(size)));
}

// Another object reaches join through its prototype: it has a length but
// none of an array's elements, so each reads as undefined.
std::string Join(Vm& vm, const Value& self, const std::string& separator) {
  ArrayObject* a = AsArray(self);
  // An array uses its own element count. Any other object's "length" member is read and converted
  // to a number.
  const double length = a ? static_cast<double>(a->items.size()) : vm.ToNumber(vm.GetMember(self, "length"));
  // The count is capped at vm.limits().maxStack, so a huge or infinite length cannot run the loop
  // without end.
  const size_t n = Count(length, vm.limits().maxStack);
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    if (i) out += separator;
    out += vm.ToString(a ? a->items[i] : Value());
  }
  return out;
}

// The case-sensitive path returns std::string::compare, which gives a sign in byte order and not
// always -1, 0 or 1. The case-insensitive path lowercases each byte and puts the shorter string
// first on a shared prefix, so "ab" vs "ABC" gives -1.
int CompareStrings(const std::string& a, const std::string& b, bool caseInsensitive) {
  if (!caseInsensitive) return a.compare(b);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Compares by the sort flags: numbers numerically with NUMERIC, otherwise as strings.
int CompareByFlags(Vm& vm, const Value& a, const Value& b, int flags) {
  // The numeric order applies only when both values are numbers. Under NUMERIC, 10 vs 9 gives 1,
  // while the string order of "10" vs "9" gives -1.
  if (flags & kNumeric && a.IsNumber() && b.IsNumber()) {
    const double x = a.AsNumber(), y = b.AsNumber();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Undefined goes after every defined value. Two undefined values fall through to the string
  // compare and come out equal.
  if (a.IsUndefined() != b.IsUndefined()) return a.IsUndefined() ? 1 : -1;  // undefined sorts last
  return CompareStrings(vm.ToString(a), vm.ToString(b), flags & kCaseInsensitive);
}

// Sorts `a` with `compare` (a three-way order) and applies the flags.
Value SortWith(Vm& vm, ArrayObject* a, int flags, const std::function<int(const Value&, const Value&)>& compare) {
  // Indices are sorted rather than values, so RETURNINDEXEDARRAY can report original positions and
  // stable_sort keeps equal items in their first order.
  std::vector<size_t> order(a->items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The comparator reads this copy, so a script comparator that changes the array cannot change
  // the values being ordered.
  const std::vector<Value> items = a->items;
  bool tie = false;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    int c = compare(items[x], items[y]);
    // A tie is recorded before DESCENDING flips the sign, and any equal pair of distinct slots
    // counts as one.
    if (c == 0 && x != y) tie = true;
    if (flags & kDescending) c = -c;
    return c < 0;
  });
  // With UNIQUESORT and any tie, the result is 0 and the array is left in its first order.
  if (flags & kUniqueSort && tie) return Value::Number(0);
  // The array itself is not reordered on this path. For example, [30, 10, 20] sorted with NUMERIC
  // | RETURNINDEXEDARRAY gives [1, 2, 0].
  if (flags & kReturnIndexedArray) {
    std::vector<Value> indices;
    for (size_t i : order) indices.push_back(Value::Number(static_cast<double>(i)));
    return Value::Obj(vm.NewArray(std::move(indices)));
  }
  // The array is written back from the copy only at the end, so `items` stays in its first order
  // until the sort has finished.
  for (size_t i = 0; i < order.size(); ++i) a->items[i] = items[order[i]];
  return Value::Obj(a);
}

Value Sort(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* a = Moving(self);
  if (!a) return Value();
  // A callable first argument is the comparator and the flags come from the second argument.
  // Otherwise the first argument holds the flags, as in sort(Array.NUMERIC).
  const Value fn = IsCallable(args[0]) ? args[0] : Value();
  const int flags = vm.ToInt32(fn.IsUndefined() ? args[0] : args[1]);
  if (fn.IsUndefined())
    return SortWith(vm, a, flags, [&](const Value& x, const Value& y) { return CompareByFlags(vm, x, y, flags); });
  return SortWith(vm, a, flags, [&](const Value& x, const Value& y) {
    const Value pair[] = {x, y};
    // The comparator is called with undefined as `this`, and only the sign of its result counts. A
    // NaN result fails both tests and counts as equal.
    const double r = vm.ToNumber(vm.Call(fn, Value(), Args(pair, 2)));
    return r < 0 ? -1 : r > 0 ? 1 : 0;
  });
}

Value SortOn(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* a = Moving(self);
  if (!a) return Value();
  // Field names come from an array of names or from a single name.
  std::vector<Str*> fields;
  std::vector<int> fieldFlags;
  if (ArrayObject* names = AsArray(args[0])) {
    for (const Value& v : names->items) fields.push_back(vm.ToStr(v));
  } else {
    fields.push_back(vm.ToStr(args[0]));
  }
  int flags = 0;
  // An options array gives each field its own flags and leaves the shared `flags` at 0. A plain
  // number is used as `flags`.
  if (ArrayObject* options = AsArray(args[1])) {
    for (const Value& v : options->items) fieldFlags.push_back(vm.ToInt32(v));
  } else {
    flags = vm.ToInt32(args[1]);
  }
  // Fields without an entry take `flags`. Names ["a", "b"] with options [16] give fieldFlags [16,
  // 0].
  fieldFlags.resize(fields.size(), flags);
  return SortWith(vm, a, flags, [&](const Value& x, const Value& y) {
    for (size_t i = 0; i < fields.size(); ++i) {
      int c = CompareByFlags(vm, vm.GetMember(x, fields[i]), vm.GetMember(y, fields[i]), fieldFlags[i]);
      // Only fields after the first negate their own comparison here. The first field's result
      // goes to SortWith unchanged, where the shared `flags` decide its direction.
      if (i > 0 && fieldFlags[i] & kDescending) c = -c;
      if (c) return c;
    }
    return 0;
  });
}

Value Splice(Vm& vm, const Value& self, const Args& args) {
  ArrayObject* a = Moving(self);
  // An undefined start, or an undefined or negative count, does nothing.
  if (!a || args.size() == 0 || args[0].IsUndefined()) return Value();
  auto& items = a->items;
  // The start is relative. On a 5-element array, splice(-2) starts at 3 and, with no count given,
  // removes the last two elements.
  const size_t start = Clamp(vm, args[0], items.size(), 0);
  size_t count = items.size() - start;
  if (args.size() > 1) {
    const double n = vm.ToNumber(args[1]);
    // This return comes after Moving has already turned holes into elements.
    if (args[1].IsUndefined() || n < 0) return Value();
    // A fractional count is truncated (2.7 removes 2) and is capped at the elements left after
    // `start`.
    count = n > 0 ? std::min(static_cast<size_t>(n), count) : 0;
  }
  // The removed elements are copied out before the erase, since they become the return value.
  std::vector<Value> removed(items.begin() + static_cast<ptrdiff_t>(start),
                             items.begin() + static_cast<ptrdiff_t>(start + count));
  items.erase(items.begin() + static_cast<ptrdiff_t>(start), items.begin() + static_cast<ptrdiff_t>(start + count));
  if (args.size() > 2) {
    // The inserted values are charged to the heap before the vector grows.
    vm.heap().Charge((args.size() - 2) * sizeof(Value));
    items.insert(items.begin() + static_cast<ptrdiff_t>(start), args.begin() + 2, args.end());
  }
  return Value::Obj(vm.NewArray(std::move(removed)));
}

}  // namespace

void InstallArray(Vm& vm) {
  Object* proto = vm.ArrayPrototype();
  Function* ctor = vm.DefineClass("Array", [](Vm& vm, const Value&, const Args& args) {
    // Only a single numeric argument is read as a length. new Array("3") takes the string path and
    // gives ["3"].
    if (args.size() == 1 && args[0].IsNumber()) {
      const double n = args[0].AsNumber();
      ArrayObject* a = vm.NewArray();
      // A length that is negative, fractional or above 1e7 gives an empty array. new Array(2.5) is
      // empty and does not hold 2.5.
      if (n >= 0 && n <= 1e7 && n == std::trunc(n)) {
        vm.heap().Charge(static_cast<size_t>(n) * sizeof(Value));
        a->items.resize(static_cast<size_t>(n), Value::Hole());
      }
      return Value::Obj(a);
    }
    return Value::Obj(vm.NewArray(std::vector<Value>(args.begin(), args.end())));
  }, proto);
  const struct { const char* name; int value; } kFlags[] = {
      {"CASEINSENSITIVE", kCaseInsensitive}, {"DESCENDING", kDescending}, {"UNIQUESORT", kUniqueSort},
      {"RETURNINDEXEDARRAY", kReturnIndexedArray}, {"NUMERIC", kNumeric}};
  // The flag constants on the constructor are read-only, hidden from enumeration and cannot be
  // deleted.
  for (const auto& flag : kFlags) vm.DefineValue(ctor, flag.name, Value::Number(flag.value), kDontEnum | kDontDelete | kReadOnly);

  vm.DefineMethod(proto, "push", [](Vm& vm, const Value& self, const Args& args) {
    ArrayObject* a = Self(self);
    if (!a) return Value();
    // The pushed values are charged before insertion, and the result is the new length.
    vm.heap().Charge(args.size() * sizeof(Value));
    a->items.insert(a->items.end(), args.begin(), args.end());
    return Value::Number(static_cast<double>(a->items.size()));
  });
  vm.DefineMethod(proto, "pop", [](Vm&, const Value& self, const Args&) {
    ArrayObject* a = Self(self);
    if (!a || a->items.empty()) return Value();
    // Only the last slot is removed, so Self is used instead of Moving.
    const Value v = a->items.back().Present();
    a->items.pop_back();
    return v;
  });
  vm.DefineMethod(proto, "shift", [](Vm&, const Value& self, const Args&) {
    // Every element shifts down, so holes are filled first by Moving.
    ArrayObject* a = Moving(self);
    if (!a || a->items.empty()) return Value();
    const Value v = a->items.front();
    a->items.erase(a->items.begin());
    return v;
  });
  vm.DefineMethod(proto, "unshift", [](Vm& vm, const Value& self, const Args& args) {
    ArrayObject* a = Moving(self);
    if (!a) return Value();
    vm.heap().Charge(args.size() * sizeof(Value));
    a->items.insert(a->items.begin(), args.begin(), args.end());
    return Value::Number(static_cast<double>(a->items.size()));
  });
  vm.DefineMethod(proto, "slice", [](Vm& vm, const Value& self, const Args& args) {
    ArrayObject* a = Self(self);
    if (!a) return Value();
    const size_t size = a->items.size();
    // From defaults to 0 and to defaults to the length. On 5 elements, slice(-3, -1) copies
    // indices 2 and 3.
    const size_t from = Clamp(vm, args[0], size, 0), to = Clamp(vm, args[1], size, size);
    std::vector<Value> out;
    // If from is not below to, the result is an empty array.
    if (from < to) out.assign(a->items.begin() + static_cast<ptrdiff_t>(from), a->items.begin() + static_cast<ptrdiff_t>(to));
    return Value::Obj(vm.NewArray(std::move(out)));
  });
  vm.DefineMethod(proto, "splice", Splice);
  vm.DefineMethod(proto, "concat", [](Vm& vm, const Value& self, const Args& args) {
    ArrayObject* a = Self(self);
    std::vector<Value> out;
    // A non-array `this` adds nothing of its own, and only the arguments make up the result.
    if (a) out = a->items;
    for (const Value& v : args) {
      // Array arguments are flattened one level. Any other value, including an array-like object,
      // is appended as one element.
      if (ArrayObject* other = AsArray(v)) out.insert(out.end(), other->items.begin(), other->items.end());
      else out.push_back(v);
    }
    return Value::Obj(vm.NewArray(std::move(out)));
  });
  vm.DefineMethod(proto, "join", [](Vm& vm, const Value& self, const Args& args) {
    // A non-object `this` gives undefined instead of a string.
    if (!self.IsObject()) return Value();
    return vm.NewString(Join(vm, self, args[0].IsUndefined() ? "," : vm.ToString(args[0])));
  });
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) {
    return self.IsObject() ? vm.NewString(Join(vm, self, ",")) : vm.NewString("[object Object]");
  });
  vm.DefineMethod(proto, "reverse", [](Vm&, const Value& self, const Args&) {
    ArrayObject* a = Moving(self);
    if (a) std::reverse(a->items.begin(), a->items.end());
    // `this` is returned in every case, even when it is not an array and nothing was reversed.
    return self;
  });
  vm.DefineMethod(proto, "sort", Sort);
  vm.DefineMethod(proto, "sortOn", SortOn);
}

}  // namespace avm1
