// The default dialogs: real message boxes owned by the application window.
#include <windows.h>

#include <atomic>

#include "ui/Dialogs.h"
#include "ui/DialogsWin.h"

namespace ui {

namespace {

std::atomic<HWND> applicationWindow{nullptr};

HWND OwnerWindow() {
  HWND window = applicationWindow.load();
  return window && IsWindow(window) ? window : GetActiveWindow();
}

// A question must not hide behind a minimised or background main window.
HWND BringApplicationToFront() {
  HWND window = OwnerWindow();
  if (window) {
    if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
    SetForegroundWindow(window);
  }
  return window;
}

}  // namespace

void SetApplicationWindow(void* hwnd) { applicationWindow.store(static_cast<HWND>(hwnd)); }

void* ApplicationWindow() { return applicationWindow.load(); }

bool Dialogs::AskYesNo(const std::string& text, const std::string& caption) {
  HWND owner = BringApplicationToFront();
  return MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void Dialogs::ShowMessage(const std::string& text) {
  MessageBoxA(OwnerWindow(), text.c_str(), ApplicationTitle().c_str(), MB_OK | MB_ICONINFORMATION);
}

}  // namespace ui
