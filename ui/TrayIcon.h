// The notification-area icon: hint, picture, click events and a pop-up
// menu; added again when the task bar is re-created ("TaskbarCreated").
#pragma once

#include <functional>
#include <string>

#include "ui/Window.h"

namespace ui {

class PopupMenu;

class TrayIcon : public Window {
 public:
  TrayIcon();
  ~TrayIcon() override;

  std::function<void()> onClick;       // left button
  std::function<void()> onDblClick;    // left button twice
  std::function<void()> onRightClick;  // before the pop-up menu shows
  PopupMenu* popupMenu = nullptr;      // shown on right click

  void SetHint(const std::string& hint);  // at most 127 characters
  const std::string& Hint() const { return hint_; }
  void SetIcon(HICON icon);  // not owned; nullptr: the application's icon
  // Adds the icon; returns whether the shell took it.
  bool Show();
  void Hide();
  bool Shown() const { return shown_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool Notify(DWORD verb);
  std::string hint_;
  HICON icon_ = nullptr;
  bool shown_ = false;
  UINT taskbarCreated_ = 0;
};

}  // namespace ui
