// The base of the window toolkit: a cheap non-owning handle (Wnd), window
// objects that own their HWND (Window) and the controls placed on forms
// (Control). The object of a window is found from its HWND directly: it is
// attached at creation and kept in GWLP_USERDATA.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class Form;
class PopupMenu;

// A non-owning window handle with one-line helpers; copying it is free.
class Wnd {
 public:
  Wnd(HWND hwnd = nullptr) : hwnd_(hwnd) {}
  HWND hwnd() const { return hwnd_; }
  explicit operator bool() const { return hwnd_ && IsWindow(hwnd_); }

  LRESULT Send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return SendMessageA(hwnd_, msg, wp, lp); }
  bool Post(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return PostMessageA(hwnd_, msg, wp, lp); }
  std::string Text() const;
  void SetText(const std::string& text) const { SetWindowTextA(hwnd_, text.c_str()); }
  std::string ClassName() const;
  Wnd Parent() const { return GetParent(hwnd_); }

  bool Visible() const { return IsWindowVisible(hwnd_); }
  void SetVisible(bool on) const { ShowWindow(hwnd_, on ? SW_SHOW : SW_HIDE); }
  bool Enabled() const { return IsWindowEnabled(hwnd_); }
  void SetEnabled(bool on) const { EnableWindow(hwnd_, on); }
  void Focus() const { SetFocus(hwnd_); }
  bool Focused() const { return GetFocus() == hwnd_; }

  // Place and size in the parent's client coordinates (screen for top-level windows).
  RECT Bounds() const;
  void SetBounds(int left, int top, int width, int height) const {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const { RECT r = Bounds(); return r.right - r.left; }
  int Height() const { RECT r = Bounds(); return r.bottom - r.top; }
  RECT ClientRect() const { RECT r{}; GetClientRect(hwnd_, &r); return r; }

  LONG_PTR Style() const { return GetWindowLongPtrA(hwnd_, GWL_STYLE); }
  void SetStyle(LONG_PTR style) const { SetWindowLongPtrA(hwnd_, GWL_STYLE, style); }
  // Suspends or resumes painting (WM_SETREDRAW); resuming repaints.
  void SetRedraw(bool on) const;
  void Invalidate() const { InvalidateRect(hwnd_, nullptr, TRUE); }

 protected:
  HWND hwnd_;
};

// Which edge of its container a control docks to; the container lays its
// docked children out in creation order whenever it changes size.
enum class Align { None, Top, Bottom, Left, Right, Client };

// A window object owning its HWND: destroying the object destroys the window.
// Messages go to the virtual WndProc; WM_COMMAND, WM_NOTIFY, WM_HSCROLL,
// WM_VSCROLL, WM_CTLCOLOR* and WM_DRAWITEM are handed back to the control
// that raised them. Every message runs inside the application's exception
// funnel: nothing escapes a window procedure.
class Window : public Wnd {
 public:
  Window() = default;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  virtual ~Window();

  // The object of a window made by this toolkit, or nullptr.
  static Window* FromHandle(HWND hwnd);

  // Destroys the window now (the object stays).
  void Destroy();

 protected:
  // Registers `className` once, under exactly that name, and creates a window
  // of it bound to this object (attached at WM_NCCREATE).
  struct ClassArgs {
    std::string className;
    UINT classStyle = CS_DBLCLKS;
    HBRUSH background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    HCURSOR cursor = nullptr;  // nullptr: the arrow
    HICON icon = nullptr;
  };
  HWND CreateOwn(const ClassArgs& cls, DWORD style, DWORD exStyle, const std::string& text,
                 int left, int top, int width, int height, HWND parent, HMENU menuOrId = nullptr);
  // Creates a window of a system class (BUTTON, SysTreeView32, ...) and
  // subclasses it so that its messages reach this object too.
  HWND CreateSystem(const char* className, DWORD style, DWORD exStyle, const std::string& text,
                    int left, int top, int width, int height, HWND parent, int id = 0);

  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  // The class's own procedure: DefWindowProc, or the system control's.
  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

  // Notifications handed back from the parent; return true when handled.
  virtual bool OnCommand(WORD code, WORD id, LRESULT& result);
  virtual bool OnNotify(NMHDR* header, LRESULT& result);
  virtual bool OnScroll(WORD code, LRESULT& result);
  virtual HBRUSH OnCtlColor(HDC dc);
  virtual bool OnDrawItem(DRAWITEMSTRUCT* item);
  // The window is gone (WM_NCDESTROY); hwnd() is null afterwards.
  virtual void OnDestroyed() {}

 private:
  friend struct WindowProcs;
  WNDPROC systemProc_ = nullptr;
};

enum class MouseButton { Left, Right, Middle };

// Anchor bits: a control keeps its distance to these edges of its container
// when the container changes size (left and top are always kept).
enum Anchor : unsigned { AnchorRight = 1, AnchorBottom = 2 };

// A control of a form: a child window with a design name, a hint, a pop-up
// menu, docking and the mouse, key and drag events common to all controls.
class Control : public Window {
 public:
  std::string name;  // design name, e.g. "tvwclass"
  intptr_t tag = 0;
  Align align = Align::None;
  unsigned anchors = 0;        // Anchor bits
  PopupMenu* popupMenu = nullptr;  // shown on right click (WM_CONTEXTMENU)

  std::function<void()> onClick;
  std::function<void()> onDblClick;
  std::function<void(MouseButton button, int x, int y)> onMouseDown;
  // `keys` are the MK_ bits of the buttons held during the move.
  std::function<void(unsigned keys, int x, int y)> onMouseMove;
  // Return true to swallow the key.
  std::function<bool(int virtualKey)> onKeyDown;
  std::function<void()> onResize;
  // Drag and drop between controls: onDragOver says whether a drop from
  // `source` at (x, y) (client coordinates of this control) is accepted.
  std::function<bool(Control& source, int x, int y)> onDragOver;
  std::function<void(Control& source, int x, int y)> onDragDrop;

  void SetHint(const std::string& hint);
  const std::string& Hint() const { return hint_; }
  void SetFont(bool bold, COLORREF color = CLR_INVALID, int pointSize = 0);
  void SetColor(COLORREF background);  // CLR_INVALID: the parent's
  COLORREF TextColor() const { return textColor_; }
  HBRUSH BackgroundBrush() const { return backgroundBrush_; }  // nullptr: the parent's

  // Runs the drop as the mouse would: asks target.onDragOver, then calls
  // target.onDragDrop. Returns whether the drop happened. Tests use it too.
  static bool DropOnto(Control& source, Control& target, int x, int y);

  // The form this control sits on.
  Form* OwnerForm() const;

  // The width that shows the whole caption on one line in the control's own
  // font; 0 for controls without such a caption (or a label that wraps).
  virtual int CaptionWidth() const { return 0; }
  // The brush behind this control: its own colour, else the nearest coloured
  // container's (that colour in `color`); nullptr for the face colour.
  HBRUSH InheritedBackground(COLORREF* color = nullptr) const;

  // Kept by the toolkit for layout: creation order, the design rectangle and
  // the container's client size when the control was made.
  int creationOrder = 0;
  RECT designBounds{};
  SIZE designParent{};

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  HBRUSH OnCtlColor(HDC dc) override;
  // Starts a mouse drag with this control as source (list views call it).
  void BeginDrag();
  // The picture that follows the pointer while this control's content is
  // dragged, and the pointer's place in it; nullptr for none. Owned by the caller.
  virtual HIMAGELIST CreateDragImage(POINT& hotSpot);

  std::string hint_;
  HFONT font_ = nullptr;
  COLORREF textColor_ = CLR_INVALID;
  COLORREF background_ = CLR_INVALID;
  HBRUSH backgroundBrush_ = nullptr;

 public:
  ~Control() override;
};

// The shared dialog font (the system's message font).
HFONT DefaultFont();

}  // namespace ui
