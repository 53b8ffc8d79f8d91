// Handles the test thread's window messages until a condition holds: the one
// wait of the Windows tests, always with a deadline.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "ui/Application.h"

namespace testsupport {

// False when `done` still does not hold after `timeout`.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::App().ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

// Handles what is waiting now, without waiting for more.
inline void PumpPending() { ui::App().ProcessMessages(); }

}  // namespace testsupport
