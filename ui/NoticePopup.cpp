/*
 * Shows stacked notice windows near the task bar. NoticePopup picks a free slot counted upwards
 * from the bottom-right of the work area, opens a heap-allocated NoticeWindow there and records
 * its handle. Each window closes on its timer or on a click, tells its owner to forget its handle,
 * and deletes itself. A second timer scrolls text that is taller than its area.
 */
#include "ui/NoticePopup.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/Window.h"

namespace ui {

namespace {
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT_PTR kScrollTimer = 2;
constexpr int kTitleHeight = 20;
constexpr int kMargin = 6;
}  // namespace

// One notice on screen; it deletes itself when its window goes.
class NoticeWindow : public Window {
 public:
  NoticeWindow(NoticePopup& owner, std::string title, std::string text, int slot)
      : owner_(owner), title_(std::move(title)), text_(std::move(text)), slot_(slot) {}

  int Slot() const { return slot_; }

  // The scroll timer is started only when the wrapped text is taller than the text area. A false
  // return lets Show delete the object when creation fails.
  bool Open(const RECT& place, unsigned timeoutMs) {
    CreateOwn({"TNoticePopup", CS_DROPSHADOW, nullptr}, WS_POPUP | WS_BORDER,
              WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, title_, place.left, place.top,
              place.right - place.left, place.bottom - place.top, nullptr);
    if (!hwnd_) return false;
    SetTimer(hwnd_, kCloseTimer, timeoutMs, nullptr);
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    if (TextHeight() > TextArea().bottom - TextArea().top) SetTimer(hwnd_, kScrollTimer, 60, nullptr);
    return true;
  }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      // Refusing activation keeps a click on the notice from taking the focus from the user's
      // window.
      case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
      case WM_TIMER:
        if (wp == kCloseTimer) {
          DestroyWindow(hwnd_);
        } else if (wp == kScrollTimer) {
          // Long text runs upwards, then starts again from the top.
          int overflow = TextHeight() - (TextArea().bottom - TextArea().top);
          // offset_ runs from -20 up to overflow+20, then restarts at -20. Paint clamps negative
          // values to 0, so the text holds at the top for 20 ticks before each pass. With overflow
          // 30 the shift grows from 0 to 50, one pixel per 60 ms tick.
          offset_ = offset_ >= overflow + 20 ? -20 : offset_ + 1;
          RECT area = TextArea();
          InvalidateRect(hwnd_, &area, TRUE);
        }
        return 0;
      case WM_LBUTTONUP:
        DestroyWindow(hwnd_);
        return 0;
      case WM_ERASEBKGND:
        // Paint covers the whole client area from its off-screen bitmap, so erasing first would
        // only add flicker.
        return 1;
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
      }
      default:
        return Window::WndProc(msg, wp, lp);
    }
  }

  // Uses the handle saved at creation. The self-delete requires a heap object, as Show creates; no
  // member may be touched after it.
  void OnDestroyed() override {
    owner_.Forget(hwndAtCreate_);
    delete this;
  }

 private:
  RECT TextArea() const {
    RECT r{};
    GetClientRect(hwnd_, &r);
    return {r.left + kMargin, r.top + kTitleHeight + 2, r.right - kMargin, r.bottom - kMargin};
  }

  // Measures the wrapped text with the default font at the text area's width.
  int TextHeight() const {
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, DefaultFont());
    RECT r = TextArea();
    DrawTextA(dc, text_.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    return r.bottom - r.top;
  }

  void Paint(HDC window) {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Drawn off screen so that scrolling does not flicker.
    HDC dc = CreateCompatibleDC(window);
    HBITMAP surface = CreateCompatibleBitmap(window, client.right, client.bottom);
    HGDIOBJ oldSurface = SelectObject(dc, surface);
    TRIVERTEX corners[2] = {{0, 0, 0xEF00, 0xF400, 0xFF00, 0}, {client.right, client.bottom, 0xC600, 0xD800, 0xF500, 0}};
    GRADIENT_RECT span{0, 1};
    GradientFill(dc, corners, 2, &span, 1, GRADIENT_FILL_RECT_V);
    RECT bar{0, 0, client.right, kTitleHeight};
    HBRUSH barBrush = CreateSolidBrush(RGB(58, 110, 165));
    FillRect(dc, &bar, barBrush);
    DeleteObject(barBrush);
    SetBkMode(dc, TRANSPARENT);
    LOGFONTA lf{};
    GetObjectA(DefaultFont(), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectA(&lf);
    HGDIOBJ oldFont = SelectObject(dc, bold);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT title{kMargin, 0, client.right - kMargin, kTitleHeight};
    DrawTextA(dc, title_.c_str(), -1, &title, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    SelectObject(dc, DefaultFont());
    DeleteObject(bold);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT area = TextArea();
    HRGN clip = CreateRectRgnIndirect(&area);
    SelectClipRgn(dc, clip);
    RECT text = area;
    OffsetRect(&text, 0, -std::max(offset_, 0));
    // The rectangle is made very tall so that DrawText leaves the cutting to the clip region,
    // which keeps the last lines while scrolled.
    text.bottom += 4000;
    DrawTextA(dc, text_.c_str(), -1, &text, DT_WORDBREAK | DT_NOPREFIX);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    SelectObject(dc, oldFont);
    BitBlt(window, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldSurface);
    DeleteObject(surface);
    DeleteDC(dc);
  }

 public:
  // Set by Show after Open succeeds; OnDestroyed uses it to remove this window from its owner.
  HWND hwndAtCreate_ = nullptr;

 private:
  NoticePopup& owner_;
  std::string title_, text_;
  int slot_;
  int offset_ = -20;
};

NoticePopup::~NoticePopup() { CloseAll(); }

// With cascade off, the shown notices close first. The slot is the lowest one no live notice
// holds, so a gap left by a closed notice is reused. Slot n sits n heights above the bottom: with
// height 80 and a work-area bottom of 1040, slot 1 spans 878 to 958.
void NoticePopup::Show(const std::string& title, const std::string& text) {
  App().Initialize();
  if (!cascade) CloseAll();
  // The lowest free place above the task bar.
  std::vector<int> taken;
  for (HWND hwnd : live_)
    if (auto* notice = dynamic_cast<NoticeWindow*>(Window::FromHandle(hwnd))) taken.push_back(notice->Slot());
  int slot = 0;
  while (std::find(taken.begin(), taken.end(), slot) != taken.end()) ++slot;
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT place{work.right - width - 2, work.bottom - (slot + 1) * height - 2, work.right - 2,
             work.bottom - slot * height - 2};
  // The notice is dropped once its top would pass the top of the work area.
  if (place.top < work.top) return;  // no room: the notice is dropped
  auto* notice = new NoticeWindow(*this, title, text, slot);
  if (!notice->Open(place, timeoutMs)) {
    delete notice;
    return;
  }
  notice->hwndAtCreate_ = notice->hwnd();
  live_.push_back(notice->hwnd());
}

std::vector<HWND> NoticePopup::Live() const { return live_; }

// Iterates over a copy, because each DestroyWindow runs OnDestroyed, which erases that handle from
// live_.
void NoticePopup::CloseAll() {
  std::vector<HWND> windows = live_;
  for (HWND hwnd : windows) DestroyWindow(hwnd);
  live_.clear();
}

void NoticePopup::Forget(HWND window) { live_.erase(std::remove(live_.begin(), live_.end(), window), live_.end()); }

}  // namespace ui
