// A browser-like window tree made of real windows: a top-level window of the
// browser's class holding WorkerW > ReBarWindow32 > ComboBoxEx32 > ComboBox >
// Edit, with the address in the edit window. Hidden; same thread as the test.
// On demand it also holds a page: Shell DocObject View > Internet
// Explorer_Server, whose child windows stand for windowed controls (movies)
// and which answers WM_HTML_GETOBJECT with a document the test gives.
#pragma once

#include <windows.h>
#include <unknwn.h>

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
  // Shows the window and makes it the foreground window.
  void showInFront() const;

  // The page window (made at the first call), 780 x 480 at 0, 60 of the frame.
  HWND page();
  // A child window of the page at client place of the page; the class stands
  // for the control's own (a Flash movie's by default).
  HWND addMovieWindow(int left, int top, int width, int height,
                      const char* className = "MacromediaFlashPlayerActiveX");
  // The document the page window hands out (an IHTMLDocument2); the page keeps
  // a reference until it is replaced or the browser goes. nullptr: none.
  void setDocument(IUnknown* document);

 private:
  HWND frame_ = nullptr;
  HWND edit_ = nullptr;
  HWND page_ = nullptr;
  IUnknown* document_ = nullptr;
};

}  // namespace discoverytest
