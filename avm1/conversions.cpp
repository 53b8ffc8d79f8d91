#include "avm1/conversions.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "avm1/names.h"
#include "avm1/vm.h"

namespace avm1 {

std::string NumberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0) return "0";
  char buf[40];
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  // 15 significant digits: "-d.dddddddddddddde+XX".
  std::snprintf(buf, sizeof buf, "%.14e", d);
  std::string s = buf;
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent < 0) {
      out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
      const size_t point = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= point) {
        out += digits + std::string(point - digits.size(), '0');
      } else {
        out += digits.substr(0, point) + "." + digits.substr(point);
      }
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += exponent > 0 ? "e+" : "e-";
  out += std::to_string(std::abs(exponent));
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

double StringToNumber(std::string_view s, double emptyValue) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i == s.size()) return s.empty() ? emptyValue : nan;
  if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    uint64_t n = 0;
    for (size_t j = i + 2; j < s.size(); ++j) {
      const char c = s[j];
      int digit;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      else return nan;
      n = (n << 4 | static_cast<uint64_t>(digit)) & 0xFFFFFFFFu;
    }
    return static_cast<double>(static_cast<int32_t>(n));
  }
  // Validate the decimal form, then let strtod do the rounding.
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t digits = 0;
  while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
  }
  if (digits == 0) return nan;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const size_t start = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == start) return nan;
    j = k;
  }
  if (j != s.size()) return nan;
  return std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr);
}

int32_t DoubleToInt32(double d) {
  if (!std::isfinite(d)) return 0;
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
      return version_ >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0;
    case Type::Boolean: return v.AsBool() ? 1 : 0;
    case Type::Number: return v.AsNumber();
    case Type::String: return StringToNumber(v.AsStr()->text, version_ >= 5 ? std::nan("") : 0);
    case Type::Object: {
      const Value p = ToPrimitive(v, Hint::Number);
      return p.IsObject() ? std::numeric_limits<double>::quiet_NaN() : ToNumber(p);
    }
  }
  return 0;
}

int32_t Vm::ToInt32(const Value& v) { return DoubleToInt32(ToNumber(v)); }

Str* Vm::ToStr(const Value& v) {
  if (v.IsString()) return v.AsStr();
  return heap_.NewString(ToString(v));
}

std::string Vm::ToString(const Value& v) {
  switch (v.type()) {
    case Type::Undefined: return version_ >= 7 ? "undefined" : "";
    case Type::Null: return "null";
    case Type::Boolean: return v.AsBool() ? "true" : "false";
    case Type::Number: return NumberToString(v.AsNumber());
    case Type::String: return v.AsStr()->text;
    case Type::Object: {
      Object* o = v.AsObject();
      std::string fixed;
      if (o->StringForm(*this, fixed)) return fixed;
      const Value method = GetMember(v, names_->toString);
      if (IsCallable(method)) {
        const Value r = Call(method, v, Args(nullptr, 0));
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
      if (version_ >= 7) return !v.AsStr()->text.empty();
      const double n = StringToNumber(v.AsStr()->text, std::nan(""));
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
  if (o->StringForm(*this, fixed)) return NewString(std::move(fixed));
  if (hint == Hint::String || (hint == Hint::Default && o->kind == Kind::Date)) return NewString(ToString(v));
  const Value method = GetMember(v, names_->valueOf);
  if (IsCallable(method)) {
    const Value r = Call(method, v, Args(nullptr, 0));
    if (!r.IsObject()) return r;
  }
  return NewString(ToString(v));
}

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
    case Type::Number: return a.AsNumber() == b.AsNumber();
    case Type::String: return a.AsStr() == b.AsStr() || a.AsStr()->text == b.AsStr()->text;
    case Type::Object: return a.AsObject() == b.AsObject();
  }
  return false;
}

bool Vm::LooseEquals(const Value& a, const Value& b) {
  if (a.type() == b.type()) return StrictEquals(a, b);
  if (a.IsNullish() && b.IsNullish()) return true;
  if (a.IsNullish() || b.IsNullish()) return false;
  if (a.IsNumber() && b.IsString()) return a.AsNumber() == ToNumber(b);
  if (a.IsString() && b.IsNumber()) return ToNumber(a) == b.AsNumber();
  if (a.IsBool()) return LooseEquals(Value::Number(a.AsBool() ? 1 : 0), b);
  if (b.IsBool()) return LooseEquals(a, Value::Number(b.AsBool() ? 1 : 0));
  if (a.IsObject() && !b.IsObject()) {
    const Value p = ToPrimitive(a);
    return !p.IsObject() && LooseEquals(p, b);
  }
  if (b.IsObject() && !a.IsObject()) {
    const Value p = ToPrimitive(b);
    return !p.IsObject() && LooseEquals(a, p);
  }
  return false;
}

Value Vm::LessThan(const Value& a, const Value& b) {
  const Value pa = ToPrimitive(a, Hint::Number), pb = ToPrimitive(b, Hint::Number);
  if (pa.IsString() && pb.IsString()) return Value::Bool(pa.AsStr()->text < pb.AsStr()->text);
  const double x = ToNumber(pa), y = ToNumber(pb);
  if (std::isnan(x) || std::isnan(y)) return Value();
  return Value::Bool(x < y);
}

}  // namespace avm1
