/*
 * Converts AVM1 values between types by rules that change with the movie's SWF version. It formats
 * numbers as text, reads text as numbers, wraps numbers to 32 bits, and defines ToNumber,
 * ToString, ToBoolean, ToPrimitive, ToObject, typeof and the strict, loose and less-than
 * comparisons. The free functions do pure work. The Vm members switch on the value's type and pass
 * version_ down. Some of them call a script's own valueOf or toString, so any of those calls can
 * run script code and allocate, which is why the comparisons hold their partial results in
 * TempRoots.
 */
#include "avm1/conversions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "avm1/names.h"
#include "avm1/vm.h"

namespace avm1 {

// Renders a double as text. Values with an integer part only print exactly; the rest use 15
// significant digits in positional or exponential form.
std::string NumberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0) return "0";
  char buf[40];
  // Whole numbers below 1e15 print as integers: -7 gives "-7". 1e15 itself falls through to the
  // exponential form "1e+15".
  if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<int64_t>(d));
  // 15 significant digits: "-d.dddddddddddddde+XX".
  std::snprintf(buf, sizeof buf, "%.14e", d);
  std::string s = buf;
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  // The mantissa digits without the point. 0.1 prints as "1.00000000000000e-01", which gives
  // digits "1" once zeros are trimmed and exponent -1.
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  // Positional form covers exponents -5 through 14.
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      // For 0.1 (exponent -1) no zeros are added and the result is "0.1"; for 0.00001 (exponent
      // -5) four zeros are added, giving "0.00001".
      out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
      const size_t point = static_cast<size_t>(exponent) + 1;
      // Padding case: 123456789012345.6 rounds to digits "123456789012346" with exponent 14, so
      // point is 15 and the result is "123456789012346".
      if (digits.size() <= point) {
        out += digits + std::string(point - digits.size(), '0');
      } else {
        out += digits.substr(0, point) + "." + digits.substr(point);
      }
    }
    return out;
  }
  // Exponential form: 1.5e20 gives "1.5e+20" and 1e-7 gives "1e-7".
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exponent > 0 ? "e+" : "e-";
  out += std::to_string(std::abs(exponent));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

namespace {

// The longest decimal at the front of `s` from `i` (sign, digits, point,
// exponent); `end` is where it stops. NaN when it has no digit.
double DecimalPrefix(std::string_view s, size_t i, size_t& end) {
  // "12.5px" gives 12.5 with end 4, and "-.5" gives -0.5. An exponent with no digits is not
  // consumed, so "1e" gives 1 with end 1.
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t digits = 0;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
  }
  end = j;
  // A lone "+" or "." is not a number, though end has moved past it.
  if (digits == 0) return std::numeric_limits<double>::quiet_NaN();
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const size_t start = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k != start) end = k;
  }
  return std::strtod(std::string(s.substr(i, end - i)).c_str(), nullptr);
}

// Digits of `base` from `i` to the end, wrapped to 32 bits as Flash Player
// keeps them; false at any other character or none.
bool WholeInBase(std::string_view s, size_t i, int base, double& out) {
  if (i >= s.size()) return false;
  uint64_t n = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    // base is a value no valid digit reaches, so any other character fails the check below.
    int digit = base;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit >= base) return false;
    // Wraps after each digit, so "FFFFFFFF" becomes 0xFFFFFFFF.
    n = (n * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit)) & 0xFFFFFFFFu;
  }
  // Read as signed: "FFFFFFFF" gives -1 and "80000000" gives -2147483648.
  out = static_cast<double>(static_cast<int32_t>(n));
  return true;
}

}  // namespace

double StringToNumber(std::string_view s, int swfVersion) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  size_t end = 0;
  // "12abc" gives 12 and "abc" gives 0.
  if (swfVersion < 5) {  // SWF 4 reads the number at the front and 0 for none
    const double n = DecimalPrefix(s, i, end);
    return std::isnan(n) ? 0 : n;
  }
  // From SWF 5 on, a string that is empty or all blanks is NaN.
  if (i == s.size()) return nan;
  if (swfVersion >= 6) {
    // 0x with an optional sign after it is hexadecimal; a leading 0 with
    // octal digits only is octal, unless blanks come before it.
    const bool negative = s[i] == '-';
    const size_t body = s[i] == '-' || s[i] == '+' ? i + 1 : i;
    double n = 0;
    // Needs something after "0x"; "0x" alone goes to the decimal path, reads "0" with end 1 and
    // gives NaN. A sign before 0x is not accepted here, while "0x-10" gives -16.
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
      const size_t at = i + 2;
      const bool signedHex = at < s.size() && (s[at] == '-' || s[at] == '+');
      if (!WholeInBase(s, signedHex ? at + 1 : at, 16, n)) return nan;
      return signedHex && s[at] == '-' ? -n : n;
    }
    // "010" gives 8 and "-010" gives -8, while " 010" (blank first) gives 10. "09" fails the octal
    // check and reads as decimal 9.
    if (i == 0 && s.size() - body > 1 && s[body] == '0' && WholeInBase(s, body, 8, n)) return negative ? -n : n;
  }
  const double n = DecimalPrefix(s, i, end);
  // The decimal must reach the end of the string.
  return end == s.size() ? n : nan;
}

int32_t DoubleToInt32(double d) {
  // NaN and both infinities give 0.
  if (!std::isfinite(d)) return 0;
  // fmod keeps the sign, and negatives are shifted up by 2^32: -1 gives 4294967295, which casts to
  // -1. 4294967297 gives 1, and 2147483648 gives -2147483648.
  const double m = std::fmod(std::trunc(d), 4294967296.0);
  const uint32_t u = static_cast<uint32_t>(m < 0 ? m + 4294967296.0 : m);
  return static_cast<int32_t>(u);
}

// ---- The VM's conversions: these depend on the movie's version and may
// call the script's own valueOf / toString.

double Vm::ToNumber(const Value& v) {
  switch (v.type()) {
    case Type::Undefined:
    case Type::Null:
      // Before SWF 7 undefined and null count as 0.
      return version_ >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0;
    case Type::Boolean: return v.AsBool() ? 1 : 0;
    case Type::Number: return v.AsNumber();
    case Type::String: return StringToNumber(v.AsStr()->text, version_);
    case Type::Object: {
      const Value p = ToPrimitive(v, Hint::Number);
      // If ToPrimitive still yields an object the result is NaN. With no callable valueOf,
      // ToPrimitive gives undefined, which then converts by the version rule above.
      return p.IsObject() ? std::numeric_limits<double>::quiet_NaN() : ToNumber(p);
    }
  }
  return 0;
}

int32_t Vm::ToInt32(const Value& v) { return DoubleToInt32(ToNumber(v)); }

Str* Vm::ToStr(const Value& v) {
  // A string gives back its own Str; anything else gets a new heap string.
  if (v.IsString()) return v.AsStr();
  return heap_.NewString(ToString(v));
}

Value Vm::Concat(const Value& a, const Value& b) {
  std::string left, right;  // the strings of values that are not strings
  // Each reference binds to the string's own text or to the local copy, so string operands are not
  // copied here.
  const std::string& x = a.IsString() ? a.AsStr()->text : (left = ToString(a));
  const std::string& y = b.IsString() ? b.AsStr()->text : (right = ToString(b));
  std::string text = heap_.Buffer(x.size() + y.size());
  text.append(x).append(y);
  return NewString(std::move(text));
}

std::string Vm::ToString(const Value& v) {
  switch (v.type()) {
    // Before SWF 7 undefined prints as "".
    case Type::Undefined: return version_ >= 7 ? "undefined" : "";
    case Type::Null: return "null";
    case Type::Boolean:  // SWF 4 writes its truth values as numbers
      return version_ < 5 ? (v.AsBool() ? "1" : "0") : v.AsBool() ? "true" : "false";
    case Type::Number: return NumberToString(v.AsNumber());
    case Type::String: return v.AsStr()->text;
    case Type::Object: {
      Object* o = v.AsObject();
      std::string fixed;
      // Objects with a fixed string form answer before any script toString is called.
      if (o->StringForm(*this, fixed)) return fixed;
      const Value method = GetMember(v, names_->toString);
      if (IsCallable(method)) {
        const Value r = Call(method, v, Args(nullptr, 0));
        // If toString returns an object, the type label below is used.
        if (!r.IsObject()) return ToString(r);
      }
      return o->kind == Kind::Function ? "[type Function]" : "[type Object]";
    }
  }
  return "";
}

bool Vm::ToBoolean(const Value& v) const {
  switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return false;
    case Type::Boolean: return v.AsBool();
    case Type::Number: return v.AsNumber() != 0 && !std::isnan(v.AsNumber());
    case Type::String: {
      // From SWF 7 any non-empty string is true. Before that the string's numeric value decides,
      // so "abc" (NaN) and "0" are false and "1" is true.
      if (version_ >= 7) return !v.AsStr()->text.empty();
      const double n = StringToNumber(v.AsStr()->text, version_);
      return n != 0 && !std::isnan(n);
    }
    case Type::Object: return true;
  }
  return false;
}

Value Vm::ToPrimitive(const Value& v, Hint hint) {
  if (!v.IsObject()) return v;
  Object* o = v.AsObject();
  std::string fixed;
  // Objects with a fixed string form skip valueOf and toString entirely.
  if (o->StringForm(*this, fixed)) return NewString(std::move(fixed));
  // One method is asked (toString for a Date): none gives undefined, and an
  // object it returns gives the object's string form.
  const bool stringFirst = hint == Hint::String || (hint == Hint::Default && o->kind == Kind::Date);
  const Value method = GetMember(v, stringFirst ? names_->toString : names_->valueOf);
  if (!IsCallable(method)) return Value();
  const Value r = Call(method, v, Args(nullptr, 0));
  if (!r.IsObject()) return r;
  return NewString(ToString(v));
}

// Null and undefined have no object form. Other primitives are wrapped, with the value kept in
// internal.
Object* Vm::ToObject(const Value& v) {
  switch (v.type()) {
    case Type::Undefined:
    case Type::Null: return nullptr;
    case Type::Object: return v.AsObject();
    case Type::Boolean: {
      Object* o = heap_.New<Object>(Prototype("Boolean"), Kind::Boolean);
      o->internal = v;
      return o;
    }
    case Type::Number: {
      Object* o = heap_.New<Object>(Prototype("Number"), Kind::Number);
      o->internal = v;
      return o;
    }
    case Type::String: {
      Object* o = heap_.New<Object>(Prototype("String"), Kind::String);
      o->internal = v;
      return o;
    }
  }
  return nullptr;
}

const char* Vm::TypeOf(const Value& v) const {
  switch (v.type()) {
    case Type::Undefined: return "undefined";
    case Type::Null: return "null";
    case Type::Boolean: return "boolean";
    case Type::Number: return "number";
    case Type::String: return "string";
    // Objects report their own type string, such as "movieclip", which LessThan tests.
    case Type::Object: return v.AsObject()->TypeOf();
  }
  return "undefined";
}

bool Vm::StrictEquals(const Value& a, const Value& b) const {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Type::Undefined:
    case Type::Null: return true;
    case Type::Boolean: return a.AsBool() == b.AsBool();
    // Flash Player finds NaN strictly equal to NaN, though not loosely.
    case Type::Number: return a.AsNumber() == b.AsNumber() || (std::isnan(a.AsNumber()) && std::isnan(b.AsNumber()));
    // Identical Str pointers are equal without comparing text.
    case Type::String: return a.AsStr() == b.AsStr() || a.AsStr()->text == b.AsStr()->text;
    case Type::Object: return a.AsObject() == b.AsObject();
  }
  return false;
}

Value Vm::ValueOf(const Value& v) {
  if (!v.IsObject()) return v;
  const Value method = GetMember(v, names_->valueOf);
  // With no callable valueOf the result is undefined.
  return IsCallable(method) ? Call(method, v, Args(nullptr, 0)) : Value();
}

bool Vm::LooseEquals(const Value& a, const Value& b) {
  // Objects compare by their valueOf() (undefined for one without it, as
  // _global), two objects too up to SWF 6; NaN equals NaN here as with ===.
  if (a.IsObject() && b.IsObject() && version_ >= 7) return a.AsObject() == b.AsObject();
  if (a.IsObject() || b.IsObject()) {
    const Value pa = ValueOf(a);
    // pa is rooted because the second valueOf can run script and allocate.
    TempRoots keep(*this, {pa});
    const Value pb = ValueOf(b);
    // An object that survives valueOf equals only itself.
    if (pa.IsObject() || pb.IsObject()) return StrictEquals(pa, pb);
    return LooseEquals(pa, pb);
  }
  if (a.type() == b.type()) return StrictEquals(a, b);
  // null == undefined is true; neither equals anything else.
  if (a.IsNullish() && b.IsNullish()) return true;
  if (a.IsNullish() || b.IsNullish()) return false;
  // "1" == 1 is true through ToNumber.
  if (a.IsNumber() && b.IsString()) return a.AsNumber() == ToNumber(b);
  if (a.IsString() && b.IsNumber()) return ToNumber(a) == b.AsNumber();
  // Booleans become 0 or 1 and are compared again, so true == "1" is true.
  if (a.IsBool()) return LooseEquals(Value::Number(a.AsBool() ? 1 : 0), b);
  if (b.IsBool()) return LooseEquals(a, Value::Number(b.AsBool() ? 1 : 0));
  return false;
}

// Objects compare by their valueOf(). One that gives an object makes the
// comparison false at once, a movie clip makes it undefined (as NaN would).
Value Vm::LessThan(const Value& a, const Value& b) {
  const auto primitive = [&](const Value& v, Value& out) {
    out = ValueOf(v);
    if (!out.IsObject()) return true;
    out = std::string_view(TypeOf(v)) == "movieclip" ? Value() : Value::Bool(false);
    return false;
  };
  Value pa, pb;
  if (!primitive(a, pa)) return pa;
  // pa stays rooted while b's valueOf may run script.
  TempRoots keep(*this, {pa});
  if (!primitive(b, pb)) return pb;
  // Two strings compare byte by byte, so "B" < "a".
  if (pa.IsString() && pb.IsString()) return Value::Bool(pa.AsStr()->text < pb.AsStr()->text);
  const double x = ToNumber(pa), y = ToNumber(pb);
  // Either side NaN makes the result undefined.
  if (std::isnan(x) || std::isnan(y)) return Value();
  return Value::Bool(x < y);
}

}  // namespace avm1
