/*
 * Builds each toolkit control from its ControlDesign (position, size, caption and settings bits),
 * either as a system window class or as one of the toolkit's own classes painted here.
 * Notifications such as BN_CLICKED, EN_CHANGE and track-bar scrolls become onClick and onChange
 * callbacks. Buttons set their form's modal result before their handler runs. CaptionWidth reports
 * the width a caption needs in the control's own font, or 0 when the caption is empty or may wrap.
 * Group boxes, panels and images fill their own background. Flat buttons and hover images keep hot
 * and pressed flags, updated by the mouse messages, and repaint on every change.
 */
#include "ui/Controls.h"

#include <algorithm>

#include "ui/Application.h"
#include "ui/ImageList.h"

namespace ui {

namespace {

// Every control is a visible child that does not draw over its siblings.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;

// Used by the programmatic Click methods; an empty handler does nothing.
void RunGuarded(const std::function<void()>& handler) {
  if (handler) App().Guard(handler);
}

// mrNone leaves the form's result untouched, and a control outside any form changes nothing.
void SetFormResult(Control& control, int result) {
  if (result == mrNone) return;
  if (Form* form = control.OwnerForm()) form->SetModalResult(result);
}

// The caption's size in the font the control draws it with.
SIZE CaptionExtent(const Control& control) {
  const std::string caption = control.Text();
  SIZE size{};
  HDC dc = GetDC(control.hwnd());
  // A control that reports no font draws in DefaultFont, so the measure uses that one too.
  auto font = reinterpret_cast<HFONT>(control.Send(WM_GETFONT));
  HGDIOBJ old = SelectObject(dc, font ? font : DefaultFont());
  GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(control.hwnd(), dc);
  return size;
}

// Room around a caption: a push button's edges, a check box's box and gap.
constexpr int kButtonMargins = 16;
constexpr int kCheckGap = 8;
constexpr int kFlatGap = 4;  // between a flat button's picture and its caption

}  // namespace

// ---- Label -------------------------------------------------------------------

void Label::Create(HWND parent, const ControlDesign& design) {
  // SS_NOPREFIX shows an ampersand literally, and SS_NOTIFY lets the label report clicks.
  DWORD style = kChild | SS_NOTIFY | SS_LEFT | SS_NOPREFIX | (design.settings & kBorder ? WS_BORDER : 0);
  CreateSystem("STATIC", style, 0, design.caption, design.left, design.top, design.width, design.height, parent);
}

int Label::CaptionWidth() const {
  const SIZE text = CaptionExtent(*this);
  const RECT client = ClientRect();
  // For example, text 13 px high in a client area 20 px high has no room for a second line, so its
  // width is measured.
  if (Text().empty() || client.bottom >= 2 * text.cy) return 0;  // room for a second line: it wraps
  // Adds the border, which is the window width minus the client width: text 60 px wide with a 2 px
  // border gives 62.
  return text.cx + (Width() - client.right);
}

// ---- Button ------------------------------------------------------------------

void Button::Create(HWND parent, const ControlDesign& design) {
  DWORD style = kChild | WS_TABSTOP | (design.settings & kDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
  CreateSystem("BUTTON", style, 0, design.caption, design.left, design.top, design.width, design.height, parent);
  // A kDefault button's modalResult becomes mrNone, so pressing it does not end a modal form
  // unless a result is set later.
  if (design.settings & kDefault) modalResult = mrNone;
}

// For example, a caption 50 px wide needs 66 px.
int Button::CaptionWidth() const { return Text().empty() ? 0 : CaptionExtent(*this).cx + kButtonMargins; }

void Button::Click() {
  if (!Enabled()) return;
  // The result is set before onClick, so the handler can still change it.
  SetFormResult(*this, modalResult);
  RunGuarded(onClick);
}

bool Button::OnCommand(WORD code, WORD, LRESULT&) {
  // Other notification codes return false so they can be handled elsewhere.
  if (code != BN_CLICKED) return false;
  SetFormResult(*this, modalResult);
  if (onClick) onClick();
  return true;
}

// ---- Edit --------------------------------------------------------------------

void Edit::Create(HWND parent, const ControlDesign& design) {
  DWORD style = kChild | WS_TABSTOP | ES_AUTOHSCROLL;
  // A multi-line edit drops horizontal auto-scroll, scrolls vertically, and lets Enter insert a
  // line break.
  if (design.settings & kMultiLine)
    style = (style & ~ES_AUTOHSCROLL) | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL;
  if (design.settings & kReadOnly) style |= ES_READONLY;
  if (design.settings & kPassword) style |= ES_PASSWORD;
  CreateSystem("EDIT", style, WS_EX_CLIENTEDGE, design.caption, design.left, design.top, design.width, design.height, parent);
}

void Edit::SetReadOnly(bool on) { Send(EM_SETREADONLY, on); }

// Selection from 0 to -1 covers the whole text.
void Edit::SelectAll() { Send(EM_SETSEL, 0, -1); }

bool Edit::OnCommand(WORD code, WORD, LRESULT&) {
  if (code != EN_CHANGE) return false;
  if (onChange) onChange();
  return true;
}

// ---- CheckBox, RadioButton -----------------------------------------------------

void CheckBox::Create(HWND parent, const ControlDesign& design) {
  CreateSystem("BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 0, design.caption, design.left, design.top, design.width,
               design.height, parent);
  // The kChecked bit is converted to bool before setting the state.
  SetChecked(design.settings & kChecked);
}

int CheckBox::CaptionWidth() const {
  // Caption, check-box size and gap: 40 + 13 + 8 = 61 px when the box is 13 px.
  return Text().empty() ? 0 : CaptionExtent(*this).cx + GetSystemMetrics(SM_CXMENUCHECK) + kCheckGap;
}

// The indeterminate state counts as unchecked.
bool CheckBox::Checked() const { return Send(BM_GETCHECK) == BST_CHECKED; }

void CheckBox::SetChecked(bool on) { Send(BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED); }

void CheckBox::Click() {
  if (!Enabled()) return;
  Send(BM_CLICK);  // toggles and raises BN_CLICKED like the mouse
}

bool CheckBox::OnCommand(WORD code, WORD, LRESULT&) {
  if (code != BN_CLICKED) return false;
  if (onClick) onClick();
  return true;
}

void RadioButton::Create(HWND parent, const ControlDesign& design) {
  // Auto radio buttons are unchecked by the system when another button in their group is chosen.
  CreateSystem("BUTTON", kChild | WS_TABSTOP | BS_AUTORADIOBUTTON, 0, design.caption, design.left, design.top,
               design.width, design.height, parent);
  SetChecked(design.settings & kChecked);
}

// ---- ComboBox ----------------------------------------------------------------

void ComboBox::Create(HWND parent, const ControlDesign& design) {
  bool simple = design.settings & kSimple;
  // kSimple gives an always-open list with an editable field; otherwise it is a drop-down list
  // with no editing.
  DWORD style = kChild | WS_TABSTOP | WS_VSCROLL | (simple ? CBS_SIMPLE | CBS_AUTOHSCROLL : CBS_DROPDOWNLIST);
  // A drop-down's window height includes its list.
  int height = simple ? design.height : design.height + 200;
  CreateSystem("COMBOBOX", style, 0, "", design.left, design.top, design.width, height, parent);
  // Only the simple style has a field that can show the caption.
  if (simple && *design.caption) SetText(design.caption);
}

int ComboBox::Add(const std::string& text) {
  // Returns the new item's index, or a negative error code.
  return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

void ComboBox::Clear() { Send(CB_RESETCONTENT); }

int ComboBox::Count() const { return static_cast<int>(Send(CB_GETCOUNT)); }

int ComboBox::ItemIndex() const { return static_cast<int>(Send(CB_GETCURSEL)); }

void ComboBox::SetItemIndex(int index) { Send(CB_SETCURSEL, index); }

std::string ComboBox::ItemText(int index) const {
  // Asks for the length first; an invalid index yields CB_ERR and an empty string.
  LRESULT length = Send(CB_GETLBTEXTLEN, index);
  if (length == CB_ERR) return "";
  // One extra byte holds the terminator written by CB_GETLBTEXT, and it is cut off afterwards.
  std::string text(length + 1, '\0');
  Send(CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

bool ComboBox::OnCommand(WORD code, WORD, LRESULT&) {
  // CBN_EDITCHANGE comes only from the simple, editable style.
  if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return false;
  if (onChange) onChange();
  return true;
}

// ---- GroupBox ----------------------------------------------------------------

void GroupBox::Create(HWND parent, const ControlDesign& design) {
  CreateSystem("BUTTON", kChild | BS_GROUPBOX, WS_EX_CONTROLPARENT, design.caption, design.left, design.top, design.width,
               design.height, parent);
}

LRESULT GroupBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    // A container, not a button: what its children raise goes on to the form,
    // which hands it back to them (the button class would answer colours
    // itself and paint them on black).
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
      // Sent synchronously, so the parent's answer (a brush, or a notify result) goes back to the
      // child.
      return SendMessageA(GetParent(hwnd_), msg, wp, lp);
    case WM_ERASEBKGND: {
      // The button class leaves its inside unpainted.
      RECT r = ClientRect();
      // A brush inherited from a coloured container, else the face colour.
      HBRUSH brush = InheritedBackground();
      FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    default:
      return Control::WndProc(msg, wp, lp);
  }
}

// ---- Panel -------------------------------------------------------------------

void Panel::Create(HWND parent, const ControlDesign& design) {
  // kBevelNone wins over kBevelLowered; with neither bit set the bevel is raised.
  bevel_ = design.settings & kBevelNone ? Bevel::None : design.settings & kBevelLowered ? Bevel::Lowered : Bevel::Raised;
  // WS_CLIPCHILDREN keeps the panel's erase and paint from drawing over its children.
  CreateOwn({"TPanel"}, kChild | WS_CLIPCHILDREN | (design.settings & kBorder ? WS_BORDER : 0), WS_EX_CONTROLPARENT,
            design.caption, design.left, design.top, design.width, design.height, parent);
}

void Panel::SetBevel(Bevel bevel) {
  bevel_ = bevel;
  Invalidate();
}

LRESULT Panel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) {
    RECT r = ClientRect();
    // A panel uses its own brush, not an inherited one.
    FillRect(reinterpret_cast<HDC>(wp), &r, backgroundBrush_ ? backgroundBrush_ : GetSysColorBrush(COLOR_BTNFACE));
    return 1;
  }
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT r = ClientRect();
    if (bevel_ != Bevel::None) DrawEdge(dc, &r, bevel_ == Bevel::Raised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    std::string caption = Text();
    if (!caption.empty()) {
      HGDIOBJ old = SelectObject(dc, font_ ? font_ : DefaultFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, textColor_ == CLR_INVALID ? GetSysColor(COLOR_BTNTEXT) : textColor_);
      DrawTextA(dc, caption.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
    }
    EndPaint(hwnd_, &ps);
    return 0;
  }
  // Invalidating on resize redraws the edge and the centred caption for the new size.
  if (msg == WM_SIZE) Invalidate();
  return Control::WndProc(msg, wp, lp);
}

void Page::Create(HWND parent, const ControlDesign& design) {
  // The caption is kept in the field and then cleared from the window, and the page fills its
  // parent without a bevel.
  caption = design.caption;
  ControlDesign page = design;
  page.settings |= kBevelNone;
  Panel::Create(parent, page);
  align = Align::Client;
  SetText("");  // the caption names the page; a page shows no text
}

// ---- PageList ------------------------------------------------------------------

void PageList::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TPageList"}, kChild | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, "", design.left, design.top, design.width,
            design.height, parent);
}

void PageList::AddPage(Page& page) {
  // Only the address is stored. The first page added becomes active and visible; later pages start
  // hidden.
  pages_.push_back(&page);
  if (active_ < 0) {
    active_ = 0;
    page.SetVisible(true);
  } else {
    page.SetVisible(false);
  }
}

void PageList::SetActivePage(int index) {
  // An index out of range or equal to the active page changes nothing and raises no onChange.
  if (index < 0 || index >= PageCount() || index == active_) return;
  active_ = index;
  for (int i = 0; i < PageCount(); ++i) pages_[i]->SetVisible(i == index);
  // Relaying out gives the newly shown page its client-filling bounds.
  LayoutChildren(hwnd_);
  if (onChange) onChange();
}

LRESULT PageList::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_ERASEBKGND) return 1;  // the pages cover it
  return Control::WndProc(msg, wp, lp);
}

// ---- Splitter ----------------------------------------------------------------

void Splitter::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TSplitter"}, kChild, 0, "", design.left, design.top, design.width, design.height, parent);
}

// The target is the visible sibling with the same alignment that was created last before the
// splitter; with panels created third and fifth and the splitter sixth, the fifth is chosen.
Control* Splitter::Target() const {
  Control* best = nullptr;
  for (HWND child = GetWindow(GetParent(hwnd_), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    auto* control = dynamic_cast<Control*>(Window::FromHandle(child));
    if (!control || control == this || control->align != align || !(control->Style() & WS_VISIBLE)) continue;
    if (control->creationOrder > creationOrder) continue;
    if (!best || control->creationOrder > best->creationOrder) best = control;
  }
  return best;
}

LRESULT Splitter::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Left- and right-aligned splitters resize widths; the others resize heights.
  bool vertical = align == Align::Left || align == Align::Right;
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
      return TRUE;
    case WM_LBUTTONDOWN: {
      Control* target = Target();
      if (!target) break;
      POINT p;
      GetCursorPos(&p);
      // Screen coordinates from GetCursorPos stay steady while the target, and so the splitter,
      // move.
      dragStart_ = vertical ? p.x : p.y;
      startSize_ = vertical ? target->Width() : target->Height();
      SetCapture(hwnd_);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (dragStart_ >= 0 && GetCapture() == hwnd_) {
        Control* target = Target();
        if (!target) break;
        POINT p;
        GetCursorPos(&p);
        int delta = (vertical ? p.x : p.y) - dragStart_;
        // A right or bottom target lies beyond the splitter, so the sign flips: a 200 px right
        // target dragged from x=500 to 480 gives 20 and grows to 220.
        if (align == Align::Right || align == Align::Bottom) delta = -delta;
        // The target never shrinks below minSize.
        int size = std::max(minSize, startSize_ + delta);
        RECT r = target->Bounds();
        if (vertical)
          target->SetBounds(r.left, r.top, size, r.bottom - r.top);
        else
          target->SetBounds(r.left, r.top, r.right - r.left, size);
        LayoutChildren(GetParent(hwnd_));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      // dragStart_ of -1 means no drag is under way; onMoved is raised once, when the drag ends.
      if (dragStart_ >= 0) {
        dragStart_ = -1;
        ReleaseCapture();
        if (onMoved) onMoved();
        return 0;
      }
      break;
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

// ---- ProgressBar -------------------------------------------------------------

void ProgressBar::Create(HWND parent, const ControlDesign& design) {
  CreateSystem(PROGRESS_CLASSA, kChild, 0, "", design.left, design.top, design.width, design.height, parent);
  // A range of 0 to 100 makes the position a percentage.
  Send(PBM_SETRANGE32, 0, 100);
}

int ProgressBar::Position() const { return static_cast<int>(Send(PBM_GETPOS)); }

void ProgressBar::SetPosition(int percent) { Send(PBM_SETPOS, percent); }

// ---- TrackBar ----------------------------------------------------------------

void TrackBar::Create(HWND parent, const ControlDesign& design) {
  CreateSystem(TRACKBAR_CLASSA, kChild | WS_TABSTOP | TBS_HORZ | TBS_AUTOTICKS | TBS_BOTH, 0, "", design.left,
               design.top, design.width, design.height, parent);
  SetRange(0, 100);
  Send(TBM_SETTICFREQ, 10);
  // The arrow keys move the thumb one step at a time.
  Send(TBM_SETLINESIZE, 0, 1);
}

int TrackBar::Position() const { return static_cast<int>(Send(TBM_GETPOS)); }

void TrackBar::SetPosition(int value) { Send(TBM_SETPOS, TRUE, value); }

void TrackBar::SetRange(int low, int high) {
  Send(TBM_SETRANGEMIN, FALSE, low);
  // Only the second call redraws, so the range change is painted once.
  Send(TBM_SETRANGEMAX, TRUE, high);
}

int TrackBar::Max() const { return static_cast<int>(Send(TBM_GETRANGEMAX)); }

bool TrackBar::OnScroll(WORD code, LRESULT&) {
  // Releasing the thumb raises onClick; every other scroll code raises onChange, and each code
  // counts as handled.
  if (code == TB_ENDTRACK) {
    if (onClick) onClick();
  } else if (onChange) {
    onChange();
  }
  return true;
}

// ---- Image -------------------------------------------------------------------

void Image::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TImage"}, kChild | (design.settings & kBorder ? WS_BORDER : 0), 0, design.caption, design.left, design.top,
            design.width, design.height, parent);
}

void Image::SetBitmap(HBITMAP bitmap) {
  bitmap_ = bitmap;
  Invalidate();
}

void Image::SetIcon(HICON icon) {
  icon_ = icon;
  Invalidate();
}

void Image::SetPicture(ImageList* list, int index) {
  list_ = list;
  index_ = index;
  Invalidate();
}

void Image::Paint(HDC dc, const RECT& client) {
  // A bitmap comes first, then an icon, then the list picture. The bitmap is drawn unscaled at the
  // top-left and clipped to the client area.
  if (bitmap_) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap_);
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    BitBlt(dc, 0, 0, std::min<int>(info.bmWidth, client.right), std::min<int>(info.bmHeight, client.bottom), memory, 0,
           0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else if (icon_) {
    // Width and height of 0 draw the icon at its own size.
    DrawIconEx(dc, 0, 0, icon_, 0, 0, 0, nullptr, DI_NORMAL);
  } else if (list_ && index_ >= 0) {
    // The last argument passes whether the control is disabled.
    list_->Draw(index_, dc, 0, 0, !Enabled());
  }
}

LRESULT Image::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r = ClientRect();
      HBRUSH brush = InheritedBackground();
      FillRect(reinterpret_cast<HDC>(wp), &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc, ClientRect());
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:  // PrintWindow, and pictures of the window taken for snapshots
      Paint(reinterpret_cast<HDC>(wp), ClientRect());
      return 0;
    case WM_LBUTTONUP:
      if (onClick) onClick();
      return 0;
    case WM_LBUTTONDBLCLK:
      if (onDblClick) onDblClick();
      return 0;
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

// ---- FlatButton ----------------------------------------------------------------

void FlatButton::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TFlatButton"}, kChild | WS_TABSTOP, 0, design.caption, design.left, design.top, design.width, design.height,
            parent);
}

// Only a list picture is counted here: picture 16 px, gap 4, caption 40 and margins 16 give 76 px.
int FlatButton::CaptionWidth() const {
  if (Text().empty()) return 0;
  int picture = 0;
  if (list_ && index_ >= 0) picture = list_->Width() + kFlatGap;
  return picture + CaptionExtent(*this).cx + kButtonMargins;
}

void FlatButton::Click() {
  if (!Enabled()) return;
  SetFormResult(*this, modalResult);
  RunGuarded(onClick);
}

// Picture and caption are centred as one block. When the mouse is over a pressed button, the block
// moves 1 px right and down.
void FlatButton::Paint(HDC dc, const RECT& client) {
  RECT r = client;
  if (pressed_ && hot_)
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (hot_ && Enabled())
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  std::string caption = Text();
  int pictureWidth = 0, pictureHeight = 0;
  if (list_ && index_ >= 0) {
    pictureWidth = list_->Width();
    pictureHeight = list_->Height();
  } else if (bitmap_) {
    BITMAP info{};
    GetObjectA(bitmap_, sizeof info, &info);
    pictureWidth = info.bmWidth;
    pictureHeight = info.bmHeight;
  } else if (icon_) {
    // An icon is always drawn at 16×16.
    pictureWidth = pictureHeight = 16;
  }
  HGDIOBJ oldFont = SelectObject(dc, font_ ? font_ : DefaultFont());
  SIZE text{};
  if (!caption.empty()) GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  int gap = pictureWidth && text.cx ? kFlatGap : 0;
  int total = pictureWidth + gap + text.cx;
  // For example, client 80 px wide, picture 16, gap 4 and caption 40 give a total of 60, so x=10
  // and the caption starts at 30.
  int x = (client.right - total) / 2 + (pressed_ && hot_ ? 1 : 0);
  int y = (pressed_ && hot_ ? 1 : 0);
  if (pictureWidth) {
    int py = (client.bottom - pictureHeight) / 2 + y;
    if (list_ && index_ >= 0) {
      list_->Draw(index_, dc, x, py, !Enabled());
    } else if (bitmap_) {
      HDC memory = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(memory, bitmap_);
      TransparentBlt(dc, x, py, pictureWidth, pictureHeight, memory, 0, 0, pictureWidth, pictureHeight,
                     GetPixel(memory, 0, 0));
      SelectObject(memory, old);
      DeleteDC(memory);
    } else {
      DrawIconEx(dc, x, py, icon_, 16, 16, 0, nullptr, DI_NORMAL);
    }
  }
  if (!caption.empty()) {
    // The text rectangle keeps the full height shifted by y, so DT_VCENTER still centres the
    // caption.
    RECT t{x + pictureWidth + gap, y, client.right, client.bottom + y};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextA(dc, caption.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, oldFont);
}

LRESULT FlatButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // The first move sets the hot flag and asks for WM_MOUSELEAVE, which clears it.
      if (!hot_) {
        hot_ = true;
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd_;
        TrackMouseEvent(&track);
        Invalidate();
      }
      break;
    case WM_MOUSELEAVE:
      hot_ = false;
      Invalidate();
      return 0;
    case WM_LBUTTONDOWN:
      pressed_ = true;
      // Capture makes a release outside the button still arrive here, so pressed_ is always reset.
      SetCapture(hwnd_);
      Invalidate();
      break;
    case WM_LBUTTONUP: {
      bool wasPressed = pressed_;
      pressed_ = false;
      if (GetCapture() == hwnd_) ReleaseCapture();
      Invalidate();
      // The coordinates are signed, since a captured release can lie left of or above the button.
      POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      RECT r = ClientRect();
      // A click counts only when the press began here and the release lands inside the client
      // area.
      if (wasPressed && PtInRect(&r, p)) {
        SetFormResult(*this, modalResult);
        if (onClick) onClick();
      }
      // Returning here keeps Image::WndProc from raising onClick a second time.
      return 0;
    }
    case WM_ENABLE:
      Invalidate();
      break;
    default:
      break;
  }
  return Image::WndProc(msg, wp, lp);
}

// ---- HoverImage ----------------------------------------------------------------

void HoverImage::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TMouseEffectImage"}, kChild, 0, design.caption, design.left, design.top, design.width, design.height, parent);
}

void HoverImage::SetHoverPicture(ImageList* list, int index) {
  list_ = list;
  hoverIndex_ = index;
  Invalidate();
}

void HoverImage::SetPressedPicture(ImageList* list, int index) {
  list_ = list;
  pressedIndex_ = index;
  Invalidate();
}

void HoverImage::Paint(HDC dc, const RECT& client) {
  // Both picture setters replace list_, so the hover and pressed pictures come from whichever list
  // was given last.
  if (pressed_ && hot_ && list_ && pressedIndex_ >= 0)
    list_->Draw(pressedIndex_, dc, 0, 0);
  else if (hot_ && list_ && hoverIndex_ >= 0)
    list_->Draw(hoverIndex_, dc, 0, 0);
  else
    Image::Paint(dc, client);
}

LRESULT HoverImage::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSEMOVE && !hot_) {
    hot_ = true;
    TRACKMOUSEEVENT track{};
        track.cbSize = sizeof track;
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = hwnd_;
    TrackMouseEvent(&track);
    Invalidate();
  } else if (msg == WM_MOUSELEAVE) {
    // Leaving clears the pressed flag too, so coming back with the button still held shows the
    // hover picture.
    hot_ = pressed_ = false;
    Invalidate();
    return 0;
  } else if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
    // Pressed follows the button with no capture, and the release still goes on to Image::WndProc,
    // which raises onClick.
    pressed_ = msg == WM_LBUTTONDOWN;
    Invalidate();
  }
  return Image::WndProc(msg, wp, lp);
}

}  // namespace ui
