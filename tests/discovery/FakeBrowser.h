// A browser-like window tree made of real windows: a top-level window of the
// browser's class holding WorkerW > ReBarWindow32 > ComboBoxEx32 > ComboBox >
// Edit, with the address in the edit window. Hidden; same thread as the test.
#pragma once

#include <windows.h>

#include <string>

namespace discoverytest {

class FakeBrowser {
 public:
  explicit FakeBrowser(const std::string& address, const char* frameClass = "IEFrame");
  ~FakeBrowser();
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;

  HWND frame() const { return frame_; }
  HWND addressEdit() const { return edit_; }
  // Puts the window above every other top-level window.
  void bringToFront() const;

 private:
  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
};

}  // namespace discoverytest
