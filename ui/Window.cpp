/*
 * Underlies every window of the toolkit. Each Window is tied to its handle by its pointer in
 * GWLP_USERDATA plus a window property. Own classes get the tie in WM_NCCREATE from the creation
 * parameter; system controls get it right after creation, when their procedure is replaced. Every
 * message then passes through Dispatch, which runs the virtual WndProc under App().Guard and cuts
 * the tie on WM_NCDESTROY. The base WndProc reflects notifications a parent receives back to the
 * sending control. Control adds mouse, key, menu and font handling, and a drag-and-drop loop kept
 * in one shared DragState.
 */
#include "ui/Window.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "common/failureLog.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Internal.h"
#include "ui/Menu.h"
#include "ui/ToolBar.h"
#include "ui/TreeView.h"

namespace ui {

namespace {
// A window that cannot be made is an error of its maker, never a null handle
// used later.
[[noreturn]] void CannotCreate(const char* call, const std::string& className) {
  // The error code is read first, before logging can overwrite it.
  const DWORD error = GetLastError();
  LogFailure(call, error, className);
  throw std::runtime_error(std::string(call) + " failed for window class " + className + " (error " +
                           std::to_string(error) + ")");
}
}  // namespace

// ---- Wnd -------------------------------------------------------------------

std::string Wnd::Text() const {
  int length = GetWindowTextLengthA(hwnd_);
  // One extra character holds the terminator. The string is trimmed to what was actually copied,
  // or left empty when the call returns 0.
  std::string text(length + 1, '\0');
  int got = GetWindowTextA(hwnd_, text.data(), length + 1);
  text.resize(got > 0 ? got : 0);
  return text;
}

std::string Wnd::ClassName() const {
  char name[256] = "";
  GetClassNameA(hwnd_, name, sizeof name);
  return name;
}

RECT Wnd::Bounds() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  HWND parent = GetParent(hwnd_);
  // Child windows report bounds relative to their parent's client area; top-level and pop-up
  // windows stay in screen coordinates.
  if (parent && (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_CHILD))
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void Wnd::SetRedraw(bool on) const {
  SendMessageA(hwnd_, WM_SETREDRAW, on, 0);
  // Turning redraw back on repaints the window, its frame and its children, because changes made
  // while redraw was off were not drawn.
  if (on) RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// ---- window procedures -----------------------------------------------------

namespace {
// Marks a window whose GWLP_USERDATA holds our object. A mark, not the window
// procedure, tells: a tooltip (a control's hint) or another subclasser puts
// its own procedure in front of ours and still calls ours.
constexpr const char* kOwnedMark = "ReelkeepWindow";

// Both parts are needed: the internal procedures read only the pointer, while FromHandle checks
// the mark before trusting it.
void Attach(HWND hwnd, Window* window) {
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  SetPropA(hwnd, kOwnedMark, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(1)));
}

void Detach(HWND hwnd) {
  RemovePropA(hwnd, kOwnedMark);
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
}
}  // namespace

struct WindowProcs {
  // WndProc runs under App().Guard, the exception funnel. WM_NCDESTROY is the last message a
  // window gets, so the tie is removed and hwnd_ cleared there. OnDestroyed then sees an object
  // that no longer has a window.
  static LRESULT Dispatch(Window* window, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    LRESULT result = 0;
    App().Guard([&] { result = window->WndProc(msg, wp, lp); });
    if (msg == WM_NCDESTROY) {
      Detach(hwnd);
      window->hwnd_ = nullptr;
      App().Guard([&] { window->OnDestroyed(); });
    }
    return result;
  }

  static bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

  static LRESULT CALLBACK Own(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object pointer is the last argument of CreateWindowExA (this, in CreateOwn). Any message
    // arriving earlier finds no pointer and goes to DefWindowProcA.
    if (msg == WM_NCCREATE) {
      auto* window = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
      window->hwnd_ = hwnd;
      Attach(hwnd, window);
    }
    Window* window = Attached(hwnd);
    if (!window) return DefWindowProcA(hwnd, msg, wp, lp);
    return Dispatch(window, hwnd, msg, wp, lp);
  }

  // CreateSystem installs this over a system control's procedure; DefaultProc passes unhandled
  // messages on to the saved original.
  static LRESULT CALLBACK System(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* window = Attached(hwnd);
    if (!window) return DefWindowProcA(hwnd, msg, wp, lp);
    return Dispatch(window, hwnd, msg, wp, lp);
  }

  // Inside our own procedures the window is ours: its pointer is read
  // straight, without asking for the mark (a server call under Wine) on
  // every message.
  static Window* Attached(HWND hwnd) { return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)); }
};

Window::~Window() { Destroy(); }

Window* Window::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  // Only windows we attached carry our pointer in GWLP_USERDATA.
  if (!GetPropA(hwnd, kOwnedMark)) return nullptr;
  return reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void Window::Destroy() {
  // IsWindow skips DestroyWindow when the handle no longer names a window. hwnd_ is cleared either
  // way, and WM_NCDESTROY clears it too during a real destroy.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

HWND Window::CreateOwn(const ClassArgs& cls, DWORD style, DWORD exStyle, const std::string& text,
                       int left, int top, int width, int height, HWND parent, HMENU menuOrId) {
  App().Initialize();
  HINSTANCE module = App().Module();
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  // A class is registered only by the first window that uses its name in this module; later
  // windows reuse it, so a different ClassArgs for an existing name has no effect.
  if (!GetClassInfoExA(module, cls.className.c_str(), &existing)) {
    WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
    wc.style = cls.classStyle;
    wc.lpfnWndProc = &WindowProcs::Own;
    wc.hInstance = module;
    wc.hCursor = cls.cursor ? cls.cursor : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = cls.background;
    wc.hIcon = cls.icon;
    wc.lpszClassName = cls.className.c_str();
    if (!RegisterClassExA(&wc)) CannotCreate("RegisterClassExA", cls.className);
  }
  // this is passed as the creation parameter, which Own picks up on WM_NCCREATE.
  HWND hwnd = CreateWindowExA(exStyle, cls.className.c_str(), text.c_str(), style, left, top, width,
                              height, parent, menuOrId, module, this);
  if (!hwnd) CannotCreate("CreateWindowExA", cls.className);
  // Child windows start with the default font; top-level windows keep the class font.
  if (hwnd && (style & WS_CHILD)) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), 0);
  return hwnd;
}

HWND Window::CreateSystem(const char* className, DWORD style, DWORD exStyle, const std::string& text,
                          int left, int top, int width, int height, HWND parent, int id) {
  App().Initialize();
  // For a system control the id travels in the HMENU slot.
  HWND hwnd = CreateWindowExA(exStyle, className, text.c_str(), style, left, top, width, height, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), App().Module(), nullptr);
  if (!hwnd) CannotCreate("CreateWindowExA", className);
  hwnd_ = hwnd;
  // The pointer is attached before the procedure is replaced, so the first message after the swap
  // finds it. Messages sent during CreateWindowExA reach only the control's own procedure. The
  // replaced procedure is kept for DefaultProc.
  Attach(hwnd, this);
  systemProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcs::System)));
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), 0);
  return hwnd;
}

LRESULT Window::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Subclassed system controls go on to their original procedure; own classes go to
  // DefWindowProcA.
  if (systemProc_) return CallWindowProcA(systemProc_, hwnd_, msg, wp, lp);
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

LRESULT Window::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // A parent first offers the message to the child that sent it. When the child handles it, the
  // child's result is returned and default processing is skipped.
  if (detail::Reflect(msg, wp, lp, result)) return result;
  // Children are laid out for the new size before default processing.
  if (msg == WM_SIZE) detail::LayoutOnSize(hwnd_);
  return DefaultProc(msg, wp, lp);
}

// These default hooks report the message as unhandled, so reflection falls through to default
// processing.
bool Window::OnCommand(WORD, WORD, LRESULT&) { return false; }
bool Window::OnNotify(NMHDR*, LRESULT&) { return false; }
bool Window::OnScroll(WORD, LRESULT&) { return false; }
HBRUSH Window::OnCtlColor(HDC) { return nullptr; }
bool Window::OnDrawItem(DRAWITEMSTRUCT*) { return false; }

// ---- reflection --------------------------------------------------------------

namespace detail {
bool Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return WindowProcs::Reflect(msg, wp, lp, result); }
}  // namespace detail

bool WindowProcs::Reflect(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND: {
      // A non-zero lParam is a control's handle. Zero means a menu item or accelerator, looked up
      // by the command id in the low word.
      if (lp) {
        Window* source = Window::FromHandle(reinterpret_cast<HWND>(lp));
        // The notification code is in the high word and the id in the low word. A command from a
        // window that is not ours stays unhandled.
        return source && source->OnCommand(HIWORD(wp), LOWORD(wp), result);
      }
      if (MenuItem* item = MenuItem::FromCommand(LOWORD(wp))) {
        item->Click();
        return true;
      }
      return false;
    }
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lp);
      // Notifications from our windows go to their OnNotify. Others, such as those from a tool
      // bar's own tooltip, fall through to the hint requests below.
      if (Window* source = Window::FromHandle(header->hwndFrom)) return source->OnNotify(header, result);
      // For a tool bar tooltip, idFrom is the button's command id, which keys the static button
      // map.
      if (header->code == TTN_GETDISPINFOA) {
        // The tool bar's own tooltip asks for a button's hint.
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
        if (ToolButton* button = detail::FindToolButton(static_cast<UINT>(header->idFrom))) {
          // Static storage keeps the text alive after this returns, because the tooltip reads
          // lpszText afterwards; each request overwrites it.
          static std::string text;
          text = button->Hint();
          info->lpszText = text.data();
          return true;
        }
      }
      if (header->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        if (ToolButton* button = detail::FindToolButton(static_cast<UINT>(header->idFrom))) {
          static wchar_t text[256];
          // The hint is converted with the ANSI code page into a static buffer of 256 wide
          // characters that outlives the notification.
          MultiByteToWideChar(CP_ACP, 0, button->Hint().c_str(), -1, text, 256);
          info->lpszText = text;
          return true;
        }
      }
      return false;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // Only scroll bar controls send a handle in lParam. A window's own scroll bars send zero,
      // which finds no source.
      Window* source = Window::FromHandle(reinterpret_cast<HWND>(lp));
      return source && source->OnScroll(LOWORD(wp), result);
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX: {
      Window* source = Window::FromHandle(reinterpret_cast<HWND>(lp));
      HBRUSH brush = source ? source->OnCtlColor(reinterpret_cast<HDC>(wp)) : nullptr;
      // A null brush leaves the colouring to default processing.
      if (!brush) return false;
      result = reinterpret_cast<LRESULT>(brush);
      return true;
    }
    case WM_MEASUREITEM: {
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // The menu code measures and draws menu items; other owner-drawn items go to the control
      // named in hwndItem.
      if (item->CtlType == ODT_MENU && MeasureMenuItem(item)) {
        result = TRUE;
        return true;
      }
      return false;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (item->CtlType == ODT_MENU) {
        if (!DrawMenuItem(item)) return false;
        result = TRUE;
        return true;
      }
      Window* source = Window::FromHandle(item->hwndItem);
      if (!source || !source->OnDrawItem(item)) return false;
      result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

namespace detail {

HWND HintWindow() {
  // One tooltip window, owned by the application window, serves every control hint. It is created
  // again if it has been destroyed.
  static HWND tip = nullptr;
  if (!tip || !IsWindow(tip)) {
    tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                          CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, App().Handle(), nullptr,
                          App().Module(), nullptr);
    // Long hints wrap at 400 pixels.
    SendMessageA(tip, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  return tip;
}

}  // namespace detail

// ---- Control -----------------------------------------------------------------

namespace {

// Only one drag runs at a time. source is the control that called BeginDrag, and highlighted is
// the tree currently showing a drop target.
struct DragState {
  Control* source = nullptr;
  TreeView* highlighted = nullptr;
  HIMAGELIST image = nullptr;  // the picture following the pointer
};
DragState drag;

// Leaves and ends the image-list drag before destroying the list; a second call does nothing
// because image is cleared.
void EndDragImage() {
  if (!drag.image) return;
  ImageList_DragLeave(nullptr);
  ImageList_EndDrag();
  ImageList_Destroy(drag.image);
  drag.image = nullptr;
}

// The nearest control at a screen point that takes drops.
Control* DropTargetAt(POINT screen) {
  // Walks up from the window under the point through its parents. It stops after checking the
  // first non-child window, so no target is looked for beyond the top-level window.
  for (HWND hwnd = WindowFromPoint(screen); hwnd; hwnd = GetParent(hwnd)) {
    auto* control = dynamic_cast<Control*>(Window::FromHandle(hwnd));
    if (control && control->onDragOver) return control;
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

// Changes the highlighted node with the drag picture hidden, so that
// neither paints over the other.
void Highlight(TreeView* tree, TreeNode node) {
  if (drag.image) ImageList_DragShowNolock(FALSE);
  // Only a different previous tree loses its highlight; on the same tree SetDropTarget simply
  // replaces it.
  if (drag.highlighted && drag.highlighted != tree && drag.highlighted->hwnd()) drag.highlighted->SetDropTarget({});
  drag.highlighted = tree;
  if (tree) tree->SetDropTarget(node);
  if (drag.image) ImageList_DragShowNolock(TRUE);
}

void ClearHighlight() { Highlight(nullptr, {}); }

}  // namespace

Control::~Control() {
  // A destroyed source or highlighted tree must not stay in the shared drag state, which later
  // messages would use.
  if (drag.source == this) {
    drag.source = nullptr;
    EndDragImage();
  }
  if (drag.highlighted == this) drag.highlighted = nullptr;
  Destroy();
  // SetFont and SetColor created this font and brush, and this control owns them; they are freed
  // after its window is gone.
  if (font_) DeleteObject(font_);
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
}

void Control::SetHint(const std::string& hint) {
  hint_ = hint;
  if (!hwnd_) return;
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  // With TTF_IDISHWND, uId is the control's handle; TTF_SUBCLASS lets the tooltip watch the
  // control's mouse messages itself.
  info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  info.hwnd = GetParent(hwnd_);
  info.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  info.lpszText = hint_.data();
  HWND tip = detail::HintWindow();
  // Removing the tool first keeps one tool per control when the hint changes; an empty hint only
  // removes it.
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
  if (!hint_.empty()) SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void Control::SetFont(bool bold, COLORREF color, int pointSize) {
  LOGFONTA lf{};
  GetObjectA(DefaultFont(), sizeof lf, &lf);
  if (bold) lf.lfWeight = FW_BOLD;
  if (pointSize > 0) {
    HDC dc = GetDC(nullptr);
    // A negative height asks for character height in pixels. At 96 dpi, 10 points give -MulDiv(10,
    // 96, 72) = -13.
    lf.lfHeight = -MulDiv(pointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(nullptr, dc);
  }
  HFONT font = CreateFontIndirectA(&lf);
  Send(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The old font is freed only after the control has taken the new one.
  if (font_) DeleteObject(font_);
  font_ = font;
  textColor_ = color;
  Invalidate();
}

void Control::SetColor(COLORREF background) {
  background_ = background;
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  // CLR_INVALID clears the colour, so this control and its children fall back to an ancestor's
  // colour or the system's.
  backgroundBrush_ = background == CLR_INVALID ? nullptr : CreateSolidBrush(background);
  Invalidate();
}

HBRUSH Control::InheritedBackground(COLORREF* color) const {
  // Searches from this control up through its child-window ancestors for the nearest Control with
  // a background. When none has one, it reports the button-face colour and returns null.
  for (HWND at = hwnd_; at && (GetWindowLongPtrA(at, GWL_STYLE) & WS_CHILD); at = GetParent(at)) {
    const auto* control = dynamic_cast<const Control*>(Window::FromHandle(at));
    if (control && control->backgroundBrush_) {
      if (color) *color = control->background_;
      return control->backgroundBrush_;
    }
  }
  if (color) *color = GetSysColor(COLOR_BTNFACE);
  return nullptr;
}

HBRUSH Control::OnCtlColor(HDC dc) {
  COLORREF back = CLR_INVALID;
  HBRUSH brush = InheritedBackground(&back);
  // Nothing of our own: the control's class paints as the system does.
  if (!brush && textColor_ == CLR_INVALID) return nullptr;
  if (textColor_ != CLR_INVALID) SetTextColor(dc, textColor_);
  SetBkColor(dc, back);
  // When only a text colour is set, the button-face brush matches the colour InheritedBackground
  // reported.
  return brush ? brush : GetSysColorBrush(COLOR_BTNFACE);
}

Form* Control::OwnerForm() const { return Form::FromHandle(GetAncestor(hwnd_, GA_ROOT)); }

void Control::BeginDrag() {
  // Any picture left from an earlier drag is removed first. Capture routes mouse moves and the
  // release to this control even outside it.
  EndDragImage();
  drag.source = this;
  SetCapture(hwnd_);
  POINT hotSpot{};
  drag.image = CreateDragImage(hotSpot);
  // Without a picture the drag still runs; nothing follows the pointer.
  if (!drag.image) return;
  POINT at{};
  GetCursorPos(&at);
  ImageList_BeginDrag(drag.image, 0, hotSpot.x, hotSpot.y);
  ImageList_DragEnter(nullptr, at.x, at.y);
}

HIMAGELIST Control::CreateDragImage(POINT&) { return nullptr; }

bool Control::DropOnto(Control& source, Control& target, int x, int y) {
  bool accepted = false;
  App().Guard([&] {
    // A drop happens only when onDragOver accepts at the point. The result reports acceptance even
    // when there is no onDragDrop.
    if (!target.onDragOver || !target.onDragOver(source, x, y)) return;
    accepted = true;
    if (target.onDragDrop) target.onDragDrop(source, x, y);
  });
  return accepted;
}

LRESULT Control::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (onMouseDown) {
        MouseButton button = msg == WM_LBUTTONDOWN   ? MouseButton::Left
                             : msg == WM_RBUTTONDOWN ? MouseButton::Right
                                                     : MouseButton::Middle;
        onMouseDown(button, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      }
      break;
    case WM_KEYDOWN:
      // A true result from onKeyDown consumes the key.
      if (onKeyDown && onKeyDown(static_cast<int>(wp))) return 0;
      break;
    case WM_CONTEXTMENU:
      if (popupMenu) {
        POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        // An lParam of -1 comes from the keyboard rather than the mouse; the menu then opens at
        // the centre of the control.
        if (lp == -1) {
          RECT r = ClientRect();
          at = {r.right / 2, r.bottom / 2};
          ClientToScreen(hwnd_, &at);
        }
        popupMenu->Popup(at.x, at.y, hwnd_);
        return 0;
      }
      break;
    case WM_SIZE:
      if (onResize) onResize();
      break;
    case WM_MOUSEMOVE:
      if (onMouseMove) onMouseMove(static_cast<unsigned>(wp), static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      if (drag.source == this && GetCapture() == hwnd_) {
        // Coordinates are signed 16-bit values, so points left of or above the control, seen under
        // capture, stay negative.
        POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd_, &screen);
        Control* target = DropTargetAt(screen);
        bool accept = false;
        if (target) {
          POINT local = screen;
          ScreenToClient(target->hwnd(), &local);
          // onDragOver is set here, because DropTargetAt returns only controls that have it.
          accept = target->onDragOver(*this, local.x, local.y);
          auto* tree = dynamic_cast<TreeView*>(target);
          // Only a tree that accepts gets the node under the point highlighted; any other target
          // clears the highlight.
          Highlight(tree, tree && accept ? tree->HitTest(local.x, local.y) : TreeNode{});
        } else {
          ClearHighlight();
        }
        if (drag.image) ImageList_DragMove(screen.x, screen.y);
        // The cursor shows whether the target under the pointer would accept the drop.
        SetCursor(LoadCursor(nullptr, accept ? IDC_ARROW : IDC_NO));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (drag.source == this && GetCapture() == hwnd_) {
        POINT screen{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ClientToScreen(hwnd_, &screen);
        // Clearing source first makes the WM_CAPTURECHANGED that ReleaseCapture sends do nothing.
        // Drag state is also fully reset before the drop callbacks run.
        drag.source = nullptr;
        ReleaseCapture();
        ClearHighlight();
        EndDragImage();
        if (Control* target = DropTargetAt(screen)) {
          POINT local = screen;
          ScreenToClient(target->hwnd(), &local);
          DropOnto(*this, *target, local.x, local.y);
        }
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      // Losing capture any other way cancels the drag without a drop.
      if (drag.source == this) {
        drag.source = nullptr;
        ClearHighlight();
        EndDragImage();
      }
      break;
    default:
      break;
  }
  return Window::WndProc(msg, wp, lp);
}

HFONT DefaultFont() {
  // The font is made once from the system's message font, falls back to the stock GUI font, and is
  // never freed.
  static HFONT font = [] {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT made = CreateFontIndirectA(&metrics.lfMessageFont);
    return made ? made : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

}  // namespace ui
