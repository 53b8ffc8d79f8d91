// Handles the test thread's window messages until a condition holds.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "ui/Application.h"

namespace testsupport {

// False when `done` still does not hold after ten seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    ui::App().ProcessMessages();
    Sleep(2);
  }
  return true;
}

}  // namespace testsupport
