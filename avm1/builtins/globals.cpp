// The global functions: conversions, timers, escape and the clock.
#include <cmath>
#include <cctype>
#include <cstdlib>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"

namespace avm1 {

namespace {

int DigitValue(char c) {
  const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l >= '0' && l <= '9' ? l - '0' : l >= 'a' && l <= 'z' ? l - 'a' + 10 : 99;
}

// The digits of `radix` from `i` on; `all` asks every character to be one.
// NaN when there is none (or, with `all`, any other character).
double Digits(const std::string& s, size_t i, int radix, bool all) {
  double n = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const int d = DigitValue(s[i]);
    if (d >= radix) {
      if (all) return NAN;
      break;
    }
    n = n * radix + d;
  }
  return digits ? n : NAN;
}

bool HexPrefix(const std::string& s, size_t i) {
  return i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X');
}

// Flash Player's parseInt: "0x" counts only at the very start (blanks and a
// sign may follow it), a leading zero reads octal only when the whole
// string is a signed octal number, and a sign before "0x" makes the rest
// read unsigned and strictly.
Value ParseInt(Vm& vm, const Value&, const Args& args) {
  if (args.size() == 0) return Value();
  int radix = 0;
  if (args.size() > 1) {
    const double r = vm.ToNumber(args[1]);
    if (!(r >= 2 && r < 37)) return Value::Number(NAN);
    radix = static_cast<int>(r);
  }
  const std::string s = vm.ToString(args[0]);
  const bool signedStart = !s.empty() && (s[0] == '+' || s[0] == '-');
  if (signedStart && HexPrefix(s, 1)) return Value::Number(Digits(s, 1, radix ? radix : 10, true));
  size_t i = 0;
  if (HexPrefix(s, 0)) {
    i = 2;
    if (!radix) radix = 16;
  } else if (!radix) {
    const size_t body = signedStart ? 1 : 0;
    const bool octal = s.size() > body + 1 && s[body] == '0' &&
                       s.find_first_not_of("01234567", body) == std::string::npos;
    radix = octal ? 8 : 10;
  }
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const double n = Digits(s, i, radix, false);
  return Value::Number(negative ? -n : n);
}

// Flash Player's parseFloat: digits scaled one by one (its results differ
// from a correctly rounded read in the last bit), points after the first
// skipped, which also ends the number before any exponent, and an exponent
// wrapped to 32 bits.
Value ParseFloat(Vm& vm, const Value&, const Args& args) {
  if (args.size() == 0) return Value();
  const std::string s = vm.ToString(args[0]);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const auto digit = [&](size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; };
  double n = 0, scale = 1;
  size_t digits = 0, points = 0;
  for (;; ++i) {
    if (digit(i)) {
      ++digits;
      if (points == 0) {
        n = n * 10 + (s[i] - '0');
      } else {
        scale /= 10;
        n += (s[i] - '0') * scale;
      }
    } else if (i < s.size() && s[i] == '.') {
      ++points;
    } else {
      break;
    }
  }
  if (digits == 0) return Value::Number(NAN);
  if (points <= 1 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t k = i + 1;
    bool negativeExponent = false;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) negativeExponent = s[k++] == '-';
    uint32_t exponent = 0;
    for (; digit(k); ++k) exponent = exponent * 10 + static_cast<uint32_t>(s[k] - '0');
    const int32_t e = static_cast<int32_t>(exponent);
    const double power = std::pow(10.0, std::abs(static_cast<double>(e)));
    n = (e < 0) != negativeExponent ? n / power : n * power;
  }
  return Value::Number(negative ? -n : n);
}

Value Escape(Vm& vm, const Value&, const Args& args) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : vm.ToString(args[0])) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return vm.NewString(std::move(out));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// '+' is a space; "%hh" a byte. A '%' without two hex digits is dropped
// with the character after it (with both after a hex digit).
Value Unescape(Vm& vm, const Value&, const Args& args) {
  const std::string s = vm.ToString(args[0]);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] != '%') {
      out.push_back(s[i]);
    } else {
      const int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
      const int lo = hi >= 0 && i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
      if (lo >= 0) out.push_back(static_cast<char>(hi << 4 | lo));
      i += hi >= 0 ? 2 : 1;
    }
  }
  return vm.NewString(std::move(out));
}

// setInterval(fn, ms, args...) or setInterval(obj, "method", ms, args...).
Value AddTimer(Vm& vm, const Args& args, bool repeat) {
  size_t at = 0;
  Value fn, self;
  Str* method = nullptr;
  if (IsCallable(args[0])) {
    fn = args[0];
    at = 1;
  } else if (args[0].IsObject() && args.size() >= 3) {
    self = args[0];
    method = vm.ToStr(args[1]);
    at = 2;
  } else {
    return Value();
  }
  if (args[at].IsUndefined()) return Value();  // no interval given: no timer
  const double ms = vm.ToNumber(args[at]);
  std::vector<Value> rest(args.size() > at + 1 ? args.begin() + at + 1 : args.end(), args.end());
  return Value::Number(vm.AddTimer(fn, self, method, std::isfinite(ms) ? ms : 0, std::move(rest), repeat));
}

}  // namespace

void InstallGlobals(Vm& vm) {
  Object* g = vm.Global();
  vm.DefineMethod(g, "parseInt", ParseInt);
  vm.DefineMethod(g, "parseFloat", ParseFloat);
  vm.DefineMethod(g, "escape", Escape);
  vm.DefineMethod(g, "unescape", Unescape);
  // With no argument at all they test NaN, whatever undefined converts to.
  vm.DefineMethod(g, "isNaN", [](Vm& vm, const Value&, const Args& args) {
    return Value::Bool(args.size() == 0 || std::isnan(vm.ToNumber(args[0])));
  });
  vm.DefineMethod(g, "isFinite", [](Vm& vm, const Value&, const Args& args) {
    return Value::Bool(args.size() > 0 && std::isfinite(vm.ToNumber(args[0])));
  });
  vm.DefineMethod(g, "getTimer", [](Vm& vm, const Value&, const Args&) {
    return Value::Number(std::floor(vm.host().NowMs()));
  });
  vm.DefineMethod(g, "setInterval", [](Vm& vm, const Value&, const Args& args) { return AddTimer(vm, args, true); });
  vm.DefineMethod(g, "setTimeout", [](Vm& vm, const Value&, const Args& args) { return AddTimer(vm, args, false); });
  const NativeFn clear = [](Vm& vm, const Value&, const Args& args) {
    vm.ClearTimer(vm.ToInt32(args[0]));
    return Value();
  };
  vm.DefineMethod(g, "clearInterval", clear);
  vm.DefineMethod(g, "clearTimeout", clear);
  vm.DefineMethod(g, "trace", [](Vm& vm, const Value&, const Args& args) {
    vm.TraceValue(args[0]);
    return Value();
  });
  vm.DefineMethod(g, "fscommand", [](Vm& vm, const Value&, const Args& args) {
    vm.host().Fscommand(vm.ToString(args[0]), vm.ToString(args[1]));
    return Value();
  });
  vm.DefineMethod(g, "getVersion", [](Vm& vm, const Value&, const Args&) { return vm.NewString("WIN 8,0,0,0"); });
  vm.DefineMethod(g, "updateAfterEvent", [](Vm&, const Value&, const Args&) { return Value(); });
  vm.DefineValue(g, "NaN", Value::Number(NAN));
  vm.DefineValue(g, "Infinity", Value::Number(INFINITY));
}

}  // namespace avm1
