/*
 * Holds the single process-wide Dialogs object and the application title. SetDialogs swaps an
 * atomic pointer that GetDialogs reads on every call, falling back to a function-local default
 * instance when it is null. The title sits behind a mutex, and ApplicationTitle returns a copy of
 * it.
 */
#include "ui/Dialogs.h"

#include <atomic>
#include <mutex>

namespace ui {

namespace {

std::atomic<Dialogs*> installed{nullptr};

std::mutex titleLock;
std::string& title() {
  static std::string value = "Reelkeep";
  return value;
}

}  // namespace

Dialogs::~Dialogs() = default;

void SetDialogs(Dialogs* dialogs) { installed.store(dialogs); }

Dialogs& GetDialogs() {
  static Dialogs standard;
  Dialogs* current = installed.load();
  return current ? *current : standard;
}

void SetApplicationTitle(const std::string& value) {
  std::lock_guard<std::mutex> hold(titleLock);
  title() = value;
}

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> hold(titleLock);
  return title();
}

}  // namespace ui
