// The global functions: conversions, timers, escape and the clock.
#include <cmath>
#include <cctype>
#include <cstdlib>

#include "avm1/builtins/builtins.h"
#include "avm1/conversions.h"

namespace avm1 {

namespace {

Value ParseInt(Vm& vm, const Value&, const Args& args) {
  const std::string s = vm.ToString(args[0]);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int radix = args.size() > 1 ? vm.ToInt32(args[1]) : 0;
  if (args.size() > 1 && !args[1].IsUndefined() && (radix < 2 || radix > 36)) return Value::Number(NAN);
  if ((radix == 0 || radix == 16) && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    radix = 16;
    i += 2;
  } else if (radix == 0 && i + 1 < s.size() && s[i] == '0') {
    // A leading zero reads octal, unless a digit above 7 follows.
    bool octal = true;
    for (size_t j = i; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j)
      if (s[j] > '7') octal = false;
    radix = octal ? 8 : 10;
  }
  if (radix == 0) radix = 10;
  double n = 0;
  size_t digits = 0;
  for (; i < s.size(); ++i, ++digits) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'z' ? c - 'a' + 10 : 99;
    if (d >= radix) break;
    n = n * radix + d;
  }
  if (digits == 0) return Value::Number(NAN);
  return Value::Number(negative ? -n : n);
}

Value ParseFloat(Vm& vm, const Value&, const Args& args) {
  const std::string s = vm.ToString(args[0]);
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // The longest prefix that is a decimal number.
  size_t j = i;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
  size_t digits = 0;
  while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j, ++digits;
  }
  if (digits == 0) return Value::Number(NAN);
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
      while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) ++k;
      j = k;
    }
  }
  return Value::Number(std::strtod(s.substr(i, j - i).c_str(), nullptr));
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

Value Unescape(Vm& vm, const Value&, const Args& args) {
  const std::string s = vm.ToString(args[0]);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      const int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
      const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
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
  vm.DefineMethod(g, "isNaN", [](Vm& vm, const Value&, const Args& args) {
    return Value::Bool(std::isnan(vm.ToNumber(args[0])));
  });
  vm.DefineMethod(g, "isFinite", [](Vm& vm, const Value&, const Args& args) {
    return Value::Bool(std::isfinite(vm.ToNumber(args[0])));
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
    vm.host().Trace(args[0].IsUndefined() ? "undefined" : vm.ToString(args[0]));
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
