// Timers of the user-interface thread (window timers of the application
// window). Tests drive them with Tick.
#pragma once

#include <functional>

namespace ui {

class Timer {
 public:
  explicit Timer(unsigned intervalMs = 1000, bool enabled = false);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  std::function<void()> onTimer;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);

  // One tick now, as the system would (inside the exception funnel).
  void Tick();

 private:
  void Arm();
  unsigned interval_;
  bool enabled_;
  unsigned id_;
};

}  // namespace ui
