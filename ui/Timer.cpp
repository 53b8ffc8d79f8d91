/*
 * Registers each Timer in a static map under a fresh id, so detail::TickTimer can route a timer
 * message to its object; destruction kills the system timer and removes the entry.
 */
#include "ui/Timer.h"

#include <map>

#include "ui/Application.h"
#include "ui/Internal.h"

namespace ui {

namespace {
std::map<UINT, Timer*>& Timers() {
  static std::map<UINT, Timer*> timers;
  return timers;
}
UINT nextTimerId = 1;
}  // namespace

namespace detail {
void TickTimer(UINT id) {
  auto found = Timers().find(id);
  if (found != Timers().end()) found->second->Tick();
}
}  // namespace detail

Timer::Timer(unsigned intervalMs, bool enabled) : interval_(intervalMs), enabled_(enabled), id_(nextTimerId++) {
  Timers()[id_] = this;
  Arm();
}

Timer::~Timer() {
  if (App().Handle()) KillTimer(App().Handle(), id_);
  Timers().erase(id_);
}

void Timer::SetInterval(unsigned ms) {
  interval_ = ms;
  Arm();
}

void Timer::SetEnabled(bool on) {
  enabled_ = on;
  Arm();
}

void Timer::Tick() {
  if (onTimer) App().Guard(onTimer);
}

void Timer::Arm() {
  App().Initialize();
  KillTimer(App().Handle(), id_);
  // Killing first makes every re-arm restart the countdown; a disabled timer or an interval of 0
  // stays killed.
  if (enabled_ && interval_ > 0) SetTimer(App().Handle(), id_, interval_, nullptr);
}

}  // namespace ui
