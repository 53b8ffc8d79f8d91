#include "ui/TrayIcon.h"

#include <shellapi.h>

#include "ui/Application.h"
#include "ui/Menu.h"

namespace ui {

namespace {
constexpr UINT kCallback = WM_APP + 0x51;
constexpr UINT kIconId = 1;
}  // namespace

TrayIcon::TrayIcon() {
  CreateOwn({"TTrayIconWindow"}, WS_POPUP, WS_EX_TOOLWINDOW, "", 0, 0, 0, 0, nullptr);
  taskbarCreated_ = RegisterWindowMessageA("TaskbarCreated");
}

TrayIcon::~TrayIcon() {
  Hide();
  Destroy();
}

bool TrayIcon::Notify(DWORD verb) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd_;
  data.uID = kIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallback;
  data.hIcon = icon_ ? icon_ : App().Icon() ? App().Icon() : LoadIcon(nullptr, IDI_APPLICATION);
  lstrcpynA(data.szTip, hint_.c_str(), sizeof data.szTip);
  return Shell_NotifyIconA(verb, &data);
}

void TrayIcon::SetHint(const std::string& hint) {
  hint_ = hint;
  if (shown_) Notify(NIM_MODIFY);
}

void TrayIcon::SetIcon(HICON icon) {
  icon_ = icon;
  if (shown_) Notify(NIM_MODIFY);
}

bool TrayIcon::Show() {
  if (shown_) return Notify(NIM_MODIFY);
  shown_ = Notify(NIM_ADD);
  return shown_;
}

void TrayIcon::Hide() {
  if (shown_ && hwnd_) Notify(NIM_DELETE);
  shown_ = false;
}

LRESULT TrayIcon::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kCallback) {
    switch (LOWORD(lp)) {
      case WM_LBUTTONUP:
        if (onClick) onClick();
        break;
      case WM_LBUTTONDBLCLK:
        if (onDblClick) onDblClick();
        break;
      case WM_RBUTTONUP:
        if (onRightClick) onRightClick();
        if (popupMenu) {
          POINT at;
          GetCursorPos(&at);
          // The menu closes on a click elsewhere only when we are in front.
          SetForegroundWindow(hwnd_);
          popupMenu->Popup(at.x, at.y, hwnd_);
        }
        break;
      default:
        break;
    }
    return 0;
  }
  if (msg == taskbarCreated_ && taskbarCreated_) {
    // The shell restarted: its icons are gone, ours comes back. Taking it
    // away first makes the add succeed even where the old one survived.
    if (shown_) {
      Notify(NIM_DELETE);
      shown_ = Notify(NIM_ADD);
    }
    return 0;
  }
  return Window::WndProc(msg, wp, lp);
}

}  // namespace ui
