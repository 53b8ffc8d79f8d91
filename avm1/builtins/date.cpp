// Date: milliseconds since 1970 UTC; the player's local zone is UTC.
// new Date() reads Host::DateNowMs, so a movie's runs repeat.
#include <cmath>
#include <cstdio>

#include "avm1/builtins/builtins.h"

namespace avm1 {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Days since 1970-01-01 of a civil date (month 0-based, may overflow).
double DaysFromCivil(double year, double month, double day) {
  // Extra months are carried into the year. Month 13 becomes year + 1 and month 1, and month -1
  // becomes year - 1 and month 11.
  year += std::floor(month / 12);
  month = std::fmod(month, 12);
  if (month < 0) month += 12;
  const double y = month < 2 ? year - 1 : year;
  const double era = std::floor(y / 400);
  const double yoe = y - era * 400;
  const double m = month < 2 ? month + 9 : month - 3;
  const double doy = std::floor((153 * m + 2) / 5) + day - 1;
  const double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

struct Fields {
  double year, month, day, hours, minutes, seconds, ms, weekday;
};

Fields Split(double t) {
  Fields f;
  // floor sends negative times to the day before. t = -1 gives days = -1 and a remainder of
  // 86399999, which reads as 23:59:59.999.
  const double days = std::floor(t / kMsPerDay);
  double rest = t - days * kMsPerDay;
  f.hours = std::floor(rest / 3600000);
  rest -= f.hours * 3600000;
  f.minutes = std::floor(rest / 60000);
  rest -= f.minutes * 60000;
  f.seconds = std::floor(rest / 1000);
  f.ms = rest - f.seconds * 1000;
  // Day 0 maps to 4, which is "Thu" in Format's kDays. The fix on the next line keeps the result
  // in 0..6 for days before 1970.
  f.weekday = std::fmod(days + 4, 7);
  if (f.weekday < 0) f.weekday += 7;
  // This is the days-to-civil conversion, where the year starts in March. Tracing t = 0: z =
  // 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, which gives day 1, month 1 and
  // year 1970.
  const double z = days + 719468;
  const double era = std::floor(z / 146097);
  const double doe = z - era * 146097;
  const double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
  const double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
  const double mp = std::floor((5 * doy + 2) / 153);
  f.day = doy - std::floor((153 * mp + 2) / 5) + 1;
  f.month = mp < 10 ? mp + 3 : mp - 9;
  f.year = yoe + era * 400 + (f.month <= 2 ? 1 : 0);
  // The month is made 0-based (January = 0) to match the script-facing fields.
  f.month -= 1;
  return f;
}

// The fields may be out of range. DaysFromCivil normalizes the month, and the other fields simply
// add their milliseconds.
double Join(const Fields& f) {
  return DaysFromCivil(f.year, f.month, f.day) * kMsPerDay + f.hours * 3600000 + f.minutes * 60000 +
         f.seconds * 1000 + f.ms;
}

// Times beyond ±8.64e15 ms (100,000,000 days) become NaN, as do NaN and infinities. Everything
// else is truncated toward zero, so -1.9 becomes -1.
double TimeClip(double t) { return std::isfinite(t) && std::fabs(t) <= 8.64e15 ? std::trunc(t) : NAN; }

// Only objects that the Date constructor has turned to Kind::Date count. Any other value gives
// null.
Object* DateOf(const Value& self) {
  Object* o = self.ObjectOrNull();
  return o && o->kind == Kind::Date ? o : nullptr;
}

// Getters called on a non-Date object therefore give NaN.
double TimeOf(const Value& self) {
  Object* o = DateOf(self);
  return o ? o->internal.AsNumber() : NAN;
}

// Reads year, month, day... from args into the fields from `first` on.
double FromArgs(Vm& vm, const Args& args, Fields f, int first, bool twoDigitYears = false) {
  // Slot order matches the `first` values in kFields, so `first` = 4 makes setMinutes(5, 30) write
  // minutes and seconds.
  double* slots[] = {&f.year, &f.month, &f.day, &f.hours, &f.minutes, &f.seconds, &f.ms};
  // Arguments past milliseconds are ignored.
  for (size_t i = 0; i < args.size() && first + static_cast<int>(i) < 7; ++i)
    *slots[first + static_cast<int>(i)] = vm.ToNumber(args[i]);
  // Only the constructor and Date.UTC pass true, so setFullYear(99) keeps year 99.
  if (twoDigitYears && f.year >= 0 && f.year <= 99) f.year += 1900;
  return TimeClip(Join(f));
}

// The day of the month is not zero-padded. Given the fields 1970, month 0, day 1 and midnight, the
// text is "Thu Jan 1 00:00:00 GMT+0000 1970".
std::string Format(double t) {
  if (std::isnan(t)) return "Invalid Date";
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Fields f = Split(t);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT+0000 %d", kDays[static_cast<int>(f.weekday)],
                kMonths[static_cast<int>(f.month)], static_cast<int>(f.day), static_cast<int>(f.hours),
                static_cast<int>(f.minutes), static_cast<int>(f.seconds), static_cast<int>(f.year));
  return buf;
}

}  // namespace

void InstallDate(Vm& vm) {
  Object* proto = vm.NewObject();
  Function* ctor = vm.DefineClass("Date", [](Vm& vm, const Value& self, const Args& args) {
    double t;
    if (args.size() == 0) t = std::floor(vm.host().DateNowMs());
    else if (args.size() == 1) t = TimeClip(vm.ToNumber(args[0]));
    else t = FromArgs(vm, args, Fields{1970, 0, 1, 0, 0, 0, 0, 0}, 0, true);
    Object* o = self.ObjectOrNull();
    // Without `new`, `this` is not a fresh plain object, so the call ignores its arguments and
    // returns the current time as text.
    if (!o || o->kind != Kind::Plain) return vm.NewString(Format(std::floor(vm.host().DateNowMs())));
    // The plain object becomes a Date in place, and the time in milliseconds is stored in
    // `internal`.
    o->kind = Kind::Date;
    o->internal = Value::Number(t);
    return Value();
  }, proto);
  // Unlike the constructor, UTC reads even a single argument as a year.
  vm.DefineMethod(ctor, "UTC", [](Vm& vm, const Value&, const Args& args) {
    return Value::Number(FromArgs(vm, args, Fields{1970, 0, 1, 0, 0, 0, 0, 0}, 0, true));
  });
  const NativeFn time = [](Vm&, const Value& self, const Args&) { return Value::Number(TimeOf(self)); };
  vm.DefineMethod(proto, "getTime", time);
  vm.DefineMethod(proto, "valueOf", time);
  vm.DefineMethod(proto, "toString", [](Vm& vm, const Value& self, const Args&) { return vm.NewString(Format(TimeOf(self))); });
  vm.DefineMethod(proto, "getTimezoneOffset", [](Vm&, const Value&, const Args&) { return Value::Number(0); });

  // The getters and setters, local and UTC alike (the zone is UTC).
  const struct { const char* name; double Fields::*field; int first; } kFields[] = {
      {"FullYear", &Fields::year, 0}, {"Month", &Fields::month, 1}, {"Date", &Fields::day, 2},
      {"Hours", &Fields::hours, 3}, {"Minutes", &Fields::minutes, 4}, {"Seconds", &Fields::seconds, 5},
      {"Milliseconds", &Fields::ms, 6}};
  // Each of the seven fields gets get, getUTC, set and setUTC, and both spellings share one
  // function since the zone is UTC.
  for (const auto& field : kFields) {
    const auto member = field.field;
    const int first = field.first;
    const NativeFn get = [member](Vm&, const Value& self, const Args&) {
      const double t = TimeOf(self);
      return Value::Number(std::isnan(t) ? NAN : Split(t).*member);
    };
    const NativeFn set = [first](Vm& vm, const Value& self, const Args& args) {
      Object* o = DateOf(self);
      if (!o) return Value::Number(NAN);
      const double t = o->internal.AsNumber();
      // An invalid date is set as if its time were 0. Only the fields from `first` on are
      // replaced, and the clipped result is both stored and returned.
      o->internal = Value::Number(FromArgs(vm, args, Split(std::isnan(t) ? 0 : t), first));
      return o->internal;
    };
    for (const char* prefix : {"get", "getUTC"}) vm.DefineMethod(proto, std::string(prefix) + field.name, get);
    for (const char* prefix : {"set", "setUTC"}) vm.DefineMethod(proto, std::string(prefix) + field.name, set);
  }
  const NativeFn day = [](Vm&, const Value& self, const Args&) {
    const double t = TimeOf(self);
    return Value::Number(std::isnan(t) ? NAN : Split(t).weekday);
  };
  vm.DefineMethod(proto, "getDay", day);
  vm.DefineMethod(proto, "getUTCDay", day);
  // A year of 2000 gives 100.
  vm.DefineMethod(proto, "getYear", [](Vm&, const Value& self, const Args&) {
    const double t = TimeOf(self);
    return Value::Number(std::isnan(t) ? NAN : Split(t).year - 1900);
  });
  vm.DefineMethod(proto, "setTime", [](Vm& vm, const Value& self, const Args& args) {
    Object* o = DateOf(self);
    if (!o) return Value::Number(NAN);
    // The argument is clipped like a constructed time, so an out-of-range value stores NaN.
    o->internal = Value::Number(TimeClip(vm.ToNumber(args[0])));
    return o->internal;
  });
}

}  // namespace avm1
