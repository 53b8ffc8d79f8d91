#include "tests/windowaudit/windowAudit.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "tests/support/PumpUntil.h"
#include "ui/Form.h"

namespace audit {

std::string Lines(const Findings& findings) {
  std::string text;
  for (const std::string& line : findings) text += "\n  " + line;
  return text;
}

namespace {

// The visible windows inside `window`, at any depth.
std::vector<HWND> VisibleDescendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM param) -> BOOL {
        if (IsWindowVisible(child)) reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string ClassOf(HWND hwnd) {
  char name[128] = "";
  GetClassNameA(hwnd, name, sizeof name);
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

std::string TextOf(HWND hwnd) {
  char text[512] = "";
  GetWindowTextA(hwnd, text, sizeof text);
  return text;
}

// The controls whose caption the system draws on one face, by how they lay it out.
enum class Shape { Other, Label, PushButton, CheckBox, GroupBox, FlatButton };

Shape ShapeOf(HWND hwnd) {
  const std::string cls = ClassOf(hwnd);
  const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
  if (cls == "static") {
    const LONG_PTR type = style & SS_TYPEMASK;
    const bool text = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
                      type == SS_LEFTNOWORDWRAP;
    return text ? Shape::Label : Shape::Other;
  }
  if (cls == "button") {
    switch (style & BS_TYPEMASK) {
      case BS_GROUPBOX: return Shape::GroupBox;
      case BS_PUSHBUTTON:
      case BS_DEFPUSHBUTTON: return Shape::PushButton;
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
      case BS_3STATE:
      case BS_AUTO3STATE: return Shape::CheckBox;
      default: return Shape::Other;
    }
  }
  if (cls == "tflatbutton") return Shape::FlatButton;
  return Shape::Other;
}

// The caption as drawn: "&" marks the next letter, "&&" is one "&".
std::string Drawn(HWND hwnd, Shape shape) {
  std::string text = TextOf(hwnd);
  const bool prefixes = shape != Shape::Label || !(GetWindowLongPtrA(hwnd, GWL_STYLE) & SS_NOPREFIX);
  if (!prefixes) return text;
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

// Text measured in the control's own font.
class ControlFont {
 public:
  explicit ControlFont(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    old_ = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
  }
  ~ControlFont() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  SIZE Extent(const std::string& text) const {
    SIZE size{};
    GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
  }
  // The height of the text wrapped at `width`.
  int WrappedHeight(const std::string& text, int width) const {
    RECT r{0, 0, width, 0};
    DrawTextA(dc_, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.bottom;
  }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

std::string Pixels(int value) { return std::to_string(value) + " px"; }

// Why the caption does not fit, or "".
std::string CaptionFault(HWND hwnd, Shape shape) {
  const std::string text = Drawn(hwnd, shape);
  if (text.empty()) return "";
  const ControlFont font(hwnd);
  const SIZE extent = font.Extent(text);
  RECT client{};
  GetClientRect(hwnd, &client);
  int room = client.right;
  switch (shape) {
    case Shape::Label:
      if (client.bottom >= 2 * extent.cy) {  // a label with room for more lines wraps
        const int height = font.WrappedHeight(text, client.right);
        return height <= client.bottom ? "" : "needs " + Pixels(height) + " of height, has " + Pixels(client.bottom);
      }
      break;
    case Shape::PushButton: room -= 6; break;  // the raised edges
    case Shape::CheckBox: room -= GetSystemMetrics(SM_CXMENUCHECK) + 3; break;
    case Shape::GroupBox: room -= 16; break;  // the frame's corners beside the caption
    case Shape::FlatButton:
    case Shape::Other: break;
  }
  if (extent.cx <= room) return "";
  return "needs " + Pixels(extent.cx) + " for its caption, has " + Pixels(room);
}

// Outside its container's client area, part of it is never shown.
bool SticksOut(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  RECT own{}, area{};
  GetWindowRect(hwnd, &own);
  GetClientRect(parent, &area);
  MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&area), 2);
  return own.right > area.right || own.bottom > area.bottom;
}

// A window as it paints itself into a bitmap (PrintWindow) that starts black,
// the colour of a screen nobody painted; read in client coordinates.
class Capture {
 public:
  // The window `hwnd` as it prints itself.
  explicit Capture(HWND hwnd) {
    RECT outer{};
    GetWindowRect(hwnd, &outer);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    offset_ = {origin.x - outer.left, origin.y - outer.top};
    Make(outer.right - outer.left, outer.bottom - outer.top);
    PrintWindow(hwnd, dc_, 0);
    GdiFlush();
  }
  // The screen inside `area`, read from its top left corner.
  explicit Capture(const RECT& area) {
    Make(area.right - area.left, area.bottom - area.top);
    HDC screen = GetDC(nullptr);
    BitBlt(dc_, 0, 0, width_, height_, screen, area.left, area.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
  }
  ~Capture() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF At(int x, int y) const {
    x += offset_.x;
    y += offset_.y;
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return CLR_INVALID;
    const uint32_t pixel = bits_[static_cast<size_t>(y) * width_ + x];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
  }

 private:
  void Make(int width, int height) {
    width_ = width;
    height_ = height;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const uint32_t* bits_ = nullptr;
  POINT offset_{};
  int width_ = 0, height_ = 0;
};

std::string ColourText(COLORREF colour) {
  char text[16];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
  return text;
}

// The colour a control's background should have: its container's, which is
// the face colour unless a container of ours was given another.
COLORREF ExpectedBackground(HWND hwnd) {
  COLORREF colour = GetSysColor(COLOR_BTNFACE);
  if (auto* control = dynamic_cast<ui::Control*>(ui::Window::FromHandle(hwnd))) control->InheritedBackground(&colour);
  return colour;
}

// Places inside a label or check box that its caption never covers: the
// bottom row, below the text, and the right edge's middle.
std::vector<POINT> FreePlaces(HWND hwnd) {
  RECT c{};
  GetClientRect(hwnd, &c);
  if (c.right < 4 || c.bottom < 4) return {};
  return {{1, c.bottom - 1}, {c.right / 2, c.bottom - 1}, {c.right - 2, c.bottom - 1}, {c.right - 2, c.bottom / 2}};
}

// Places inside a group box away from its frame, caption and children.
std::vector<POINT> FreePlacesOfGroup(HWND group) {
  RECT c{};
  GetClientRect(group, &c);
  const int top = 20, inset = 6;
  std::vector<POINT> places;
  for (int y : {top, static_cast<int>(c.bottom) / 2, static_cast<int>(c.bottom) - inset})
    for (int x : {inset, static_cast<int>(c.right) / 2, static_cast<int>(c.right) - inset - 1}) {
      POINT p{x, y}, screen = p;
      ClientToScreen(group, &screen);
      bool covered = false;
      for (HWND child = GetWindow(group, GW_CHILD); child && !covered; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        GetWindowRect(child, &r);
        covered = IsWindowVisible(child) && PtInRect(&r, screen);
      }
      if (!covered && y < c.bottom && x < c.right) places.push_back(p);
    }
  return places;
}

std::string WrongBackground(HWND hwnd, const std::vector<POINT>& places) {
  const COLORREF expected = ExpectedBackground(hwnd);
  const Capture picture(hwnd);
  for (POINT p : places) {
    const COLORREF seen = picture.At(p.x, p.y);
    if (seen != expected)
      return "paints " + ColourText(seen) + " behind itself at (" + std::to_string(p.x) + "," + std::to_string(p.y) +
             ") where " + ColourText(expected) + " belongs";
  }
  return "";
}

// Text stands out from its background: far apart in the sum of the channels.
bool StandsOut(COLORREF colour, COLORREF background) {
  return std::abs(GetRValue(colour) - GetRValue(background)) + std::abs(GetGValue(colour) - GetGValue(background)) +
             std::abs(GetBValue(colour) - GetBValue(background)) >
         150;
}

// Some text is drawn: a dot of a letter at least stands out from the background.
template <typename PixelAt>
bool ShowsText(int width, int height, COLORREF background, PixelAt pixelAt) {
  int marks = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) marks += StandsOut(pixelAt(x, y), background) ? 1 : 0;
  return marks >= 4;
}

bool DrawsItsCaption(HWND hwnd) {
  const Capture picture(hwnd);
  RECT c{};
  GetClientRect(hwnd, &c);
  return ShowsText(c.right, c.bottom, ExpectedBackground(hwnd), [&](int x, int y) { return picture.At(x, y); });
}

bool Enabled(HWND hwnd, HWND root) {
  for (HWND at = hwnd; at && at != root; at = GetParent(at))
    if (!IsWindowEnabled(at)) return false;
  return true;
}

// The controls a user can reach with the keyboard: visible, enabled tab stops
// (not the parts inside another stop, such as a combo box's edit).
std::vector<HWND> Inputs(HWND root) {
  std::vector<HWND> inputs;
  for (HWND hwnd : VisibleDescendants(root)) {
    if (!(GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_TABSTOP) || !Enabled(hwnd, root)) continue;
    bool inside = false;
    for (HWND at = GetParent(hwnd); at && at != root && !inside; at = GetParent(at))
      inside = GetWindowLongPtrA(at, GWL_STYLE) & WS_TABSTOP;
    if (!inside) inputs.push_back(hwnd);
  }
  return inputs;
}

// The input holding the focus (the focus may be inside it), or nullptr.
HWND InputWithFocus(const std::vector<HWND>& inputs, HWND root) {
  for (HWND at = GetFocus(); at && at != root; at = GetParent(at))
    if (std::find(inputs.begin(), inputs.end(), at) != inputs.end()) return at;
  return nullptr;
}

}  // namespace

std::string NameOf(HWND control) {
  if (auto* own = dynamic_cast<ui::Control*>(ui::Window::FromHandle(control)); own && !own->name.empty())
    return own->name;
  const std::string text = TextOf(control);
  return ClassOf(control) + (text.empty() ? "" : " \"" + text + "\"");
}

Findings CaptionsFit(HWND window) {
  Findings findings;
  for (HWND hwnd : VisibleDescendants(window)) {
    const Shape shape = ShapeOf(hwnd);
    if (shape == Shape::Other || TextOf(hwnd).empty()) continue;
    const std::string fault = CaptionFault(hwnd, shape);
    if (!fault.empty()) findings.push_back(NameOf(hwnd) + " " + fault);
    if (SticksOut(hwnd)) findings.push_back(NameOf(hwnd) + " reaches past the edge of its container");
  }
  return findings;
}

Findings CaptionsShown(HWND window) {
  Findings findings;
  for (HWND hwnd : VisibleDescendants(window)) {
    const Shape shape = ShapeOf(hwnd);
    if (shape == Shape::Other || Drawn(hwnd, shape).empty()) continue;
    if (!DrawsItsCaption(hwnd)) findings.push_back(NameOf(hwnd) + " shows nothing of its caption");
  }
  return findings;
}

Findings BackgroundsPainted(HWND window) {
  Findings findings;
  for (HWND hwnd : VisibleDescendants(window)) {
    const Shape shape = ShapeOf(hwnd);
    std::string fault;
    if (shape == Shape::Label || shape == Shape::CheckBox) fault = WrongBackground(hwnd, FreePlaces(hwnd));
    if (shape == Shape::GroupBox) fault = WrongBackground(hwnd, FreePlacesOfGroup(hwnd));
    if (!fault.empty()) findings.push_back(NameOf(hwnd) + " " + fault);
  }
  return findings;
}

std::vector<COLORREF> OnScreen(const RECT& area) {
  const Capture screen(area);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x) pixels.push_back(screen.At(x, y));
  return pixels;
}

void PressKey(WPARAM virtualKey) {
  MSG msg{};
  msg.hwnd = GetFocus() ? GetFocus() : GetActiveWindow();
  msg.message = WM_KEYDOWN;
  msg.wParam = virtualKey;
  msg.lParam = 1;
  ui::App().HandleMessage(msg);
  testsupport::PumpPending();
}

Findings FocusAndTabOrder(ui::Form& form) {
  Findings findings;
  const HWND root = form.hwnd();
  const std::vector<HWND> inputs = Inputs(root);
  if (inputs.empty()) return findings;
  const HWND start = InputWithFocus(inputs, root);
  if (!start) {
    const HWND focus = GetFocus();
    findings.push_back(focus == root                     ? "the window itself has the focus, no input"
                       : focus && IsChild(root, focus) ? "the focus is on " + NameOf(focus) + ", which takes no input"
                                                       : "no input has the focus");
  }
  std::set<HWND> reached{start};
  HWND last = start;
  for (size_t press = 0; press <= inputs.size(); ++press) {
    // The window manager may hand the activation to another window in the
    // middle of the walk, as when a program that just ended gives up its
    // own; the walk is about the order of the inputs, so it takes it back.
    if (GetActiveWindow() != root && last) {
      SetForegroundWindow(root);
      SetFocus(last);
      testsupport::PumpPending();
    }
    PressKey(VK_TAB);
    if (const HWND at = InputWithFocus(inputs, root)) reached.insert(last = at);
  }
  for (HWND input : inputs)
    if (!reached.count(input)) findings.push_back("Tab never reaches " + NameOf(input));
  if (start) SetFocus(start);
  return findings;
}

Findings Audit(ui::Form& form) {
  Findings findings = CaptionsFit(form.hwnd());
  for (Findings more : {CaptionsShown(form.hwnd()), BackgroundsPainted(form.hwnd()), FocusAndTabOrder(form)})
    findings.insert(findings.end(), more.begin(), more.end());
  return findings;
}

std::string ScreensMovie() {
  const char* movie = std::getenv("REELKEEP_SCREENS_MOVIE");
  return movie ? movie : "";
}

Findings MenuBarShown(HWND window) {
  POINT client{0, 0};
  ClientToScreen(window, &client);
  RECT area{};
  GetClientRect(window, &area);
  const RECT band{client.x, client.y - GetSystemMetrics(SM_CYMENU), client.x + area.right, client.y};
  const std::vector<COLORREF> titles = OnScreen(band);
  const COLORREF back = titles.empty() ? CLR_INVALID : titles.back();
  // A few titles of text: a hundred pixels and more.
  if (std::count_if(titles.begin(), titles.end(), [&](COLORREF c) { return c != back; }) > 100) return {};
  return {"the menu bar shows as an empty band"};
}

namespace {

// What PopupShown looks for, from a timer that the menu's own loop runs.
struct PopupLook {
  Findings findings;
  int ticks = 0, shownTicks = 0;
  bool done = false;
};
PopupLook* popupLook = nullptr;

void LookAtMenu(HWND menuWindow, PopupLook& look) {
  RECT box{};
  GetWindowRect(menuWindow, &box);
  if (box.left < 0 || box.top < 0 || box.right > GetSystemMetrics(SM_CXSCREEN) ||
      box.bottom > GetSystemMetrics(SM_CYSCREEN))
    look.findings.push_back("the menu reaches past the screen's edge");
  const auto menu = reinterpret_cast<HMENU>(SendMessageA(menuWindow, MN_GETHMENU, 0, 0));
  const int count = menu ? GetMenuItemCount(menu) : 0;
  if (count <= 0) look.findings.push_back("the menu has no entries");
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    RECT entry{};
    if (!GetMenuItemInfoA(menu, i, TRUE, &info) || (info.fType & MFT_SEPARATOR) ||
        !GetMenuItemRect(nullptr, menu, i, &entry))
      continue;
    const Capture picture(entry);
    const COLORREF back = picture.At(picture.Width() - 1, picture.Height() - 1);
    if (!ShowsText(picture.Width(), picture.Height(), back, [&](int x, int y) { return picture.At(x, y); }))
      look.findings.push_back("entry " + std::to_string(i + 1) + " shows nothing of its caption");
  }
}

void CALLBACK PopupTick(HWND, UINT, UINT_PTR timer, DWORD) {
  PopupLook& look = *popupLook;
  constexpr int kGiveUp = 60;  // ticks of 50 ms
  const HWND menuWindow = FindWindowA("#32768", nullptr);
  const bool up = menuWindow && IsWindowVisible(menuWindow);
  // A few ticks after it shows, so that it has painted.
  if (up && ++look.shownTicks == 4) {
    LookAtMenu(menuWindow, look);
    look.done = true;
  }
  if (++look.ticks == kGiveUp && !look.done) {
    look.findings.push_back("no menu showed");
    look.done = true;
  }
  if (look.done) {
    KillTimer(nullptr, timer);
    EndMenu();
  }
}

}  // namespace

Findings PopupShown(const std::function<void()>& open) {
  PopupLook look;
  popupLook = &look;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, PopupTick);
  open();
  // A menu that never showed leaves the timer to finish its count here.
  testsupport::PumpUntil([&] { return look.done; });
  KillTimer(nullptr, timer);
  popupLook = nullptr;
  return look.findings;
}

void Shoot(HWND window, const std::string& name) {
  const char* folder = std::getenv("REELKEEP_SCREENS");
  if (!folder || !*folder) return;
  // On a desktop without a tray, Wine shows its icons in a stand-in window
  // of its own, which would sit in the pictures and keep the windows
  // inactive: it is put out of the way for good.
  if (const HWND tray = FindWindowA(nullptr, "Wine System Tray")) ShowWindow(tray, SW_HIDE);
  // Everything drawn first: pending paints, a movie's next frames.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
  testsupport::PumpUntil([&] { return std::chrono::steady_clock::now() > settled; });
  // The request appears whole (written, then renamed); the script removes it
  // once the picture is taken.
  RECT r{};
  GetWindowRect(window, &r);
  const std::string request = std::string(folder) + "\\shot.request";
  {
    std::ofstream out(request + ".new", std::ios::trunc);
    out << name << ' ' << r.left << ' ' << r.top << ' ' << r.right - r.left << ' ' << r.bottom - r.top << '\n';
  }
  MoveFileExA((request + ".new").c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING);
  testsupport::PumpUntil([&] { return GetFileAttributesA(request.c_str()) == INVALID_FILE_ATTRIBUTES; },
                         std::chrono::seconds(30));
}

Findings EscapeCancels(ui::Form& form) {
  PressKey(VK_ESCAPE);
  // Ended as its Cancel button (or, without one, its close box) ends it.
  if (form.modalResult() != ui::mrNone || !form.Visible()) return {};
  return {"Esc leaves the dialog open"};
}

}  // namespace audit
