// Short notices near the task bar: a small window with a title and a text,
// shown without taking the focus, gone after the time-out. Several notices
// stack upwards from the bottom-right corner of the work area; one that finds
// no room is dropped. A text too long for the window scrolls.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace ui {

class NoticePopup {
 public:
  NoticePopup() = default;
  ~NoticePopup();  // closes the notices still shown
  NoticePopup(const NoticePopup&) = delete;
  NoticePopup& operator=(const NoticePopup&) = delete;

  unsigned timeoutMs = 10000;
  int width = 300, height = 80;
  bool cascade = true;  // false: a new notice replaces the shown one

  void Show(const std::string& title, const std::string& text);
  // The notice windows shown now, oldest first.
  std::vector<HWND> Live() const;
  void CloseAll();

 private:
  friend class NoticeWindow;
  void Forget(HWND window);
  std::vector<HWND> live_;
};

}  // namespace ui
