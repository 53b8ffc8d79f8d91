// The hook window: the hidden window mhk.dll notifies on every pointer move,
// and the decision taken on each notification whether the shortcut bar shows
// over a Flash movie of the browser in front, hides, or stays where it is.
#pragma once

#include <windows.h>

#include "ui/Form.h"

struct IHTMLDocument2;
struct IWebBrowser2;

// True while the hook is installed.
extern bool HookInstalled;
// The registered message "WM_TLNOTIFY"; 0 until the hook window exists.
extern UINT TLNotifyMsg;

class THookappForm : public ui::Form {
 public:
  // Registers the message, maps the block and installs the hook when the
  // option says so.
  THookappForm();
  // Removes the hook, installed or not.
  ~THookappForm() override;

  // The show/hide decision for the pointer at a screen point. A failing
  // document or control call raises; the window's message funnel takes it
  // to the crash log.
  void HandleMouseNotify(POINT point);

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool comReady_ = false;
};

// The hook window while it exists.
extern THookappForm* HookappForm;

// Whether the window under the point keeps the bar (the bar itself, a flat
// button, an open menu: point unchanged; a windowed control of a page: the
// point made relative to the page window).
bool ClassifyPointer(POINT& point);

// The document of the foreground browser's first page window, or null. The
// caller releases it.
IHTMLDocument2* GetBrowserDocument();
// The browser object behind a page window ("Internet Explorer_Server"), or
// null; the caller releases it.
IWebBrowser2* GetBrowserFromServer(HWND server);

// InstallHook for the hook window; tells the user when it fails, and when
// the library is missing unless this is the program's start. True when
// installed.
bool InstallMouseHook(bool atStart = false);
// Removes the hook, installed or not.
void RemoveMouseHook();
// The hook as the option wants it: installed when wanted and not installed,
// removed when not wanted and installed.
void SwitchMouseHook(bool wanted);
// The option b_show_stashbar, put into effect and saved.
void SetShortcutBarEnabled(bool on);
