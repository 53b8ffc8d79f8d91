/*
 * Builds a page container from a plain child window and a tab control that fills it. Pages are
 * separate child windows laid over the tab control's display area. A tab click reaches
 * SetActivePage through WM_NOTIFY, and WM_SIZE lays the tabs and pages out again.
 */
#include "ui/Controls.h"

#include "ui/Window.h"

namespace ui {

void PageControl::Create(HWND parent, const ControlDesign& design) {
  // The tab control inside takes the focus; the container only holds it.
  CreateOwn({"TPageControl"}, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, "",
            design.left, design.top, design.width, design.height, parent);
  RECT client = ClientRect();
  tabs_ = CreateWindowExA(0, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, 0, 0,
                          client.right, client.bottom, hwnd_, nullptr, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(tabs_, WM_SETFONT, reinterpret_cast<WPARAM>(DefaultFont()), FALSE);
}

// TabCtrl_AdjustRect with FALSE shrinks the client rectangle to the tab display area. HWND_TOP
// keeps each page above the tab control.
void PageControl::PlacePages() {
  RECT area = ClientRect();
  MoveWindow(tabs_, 0, 0, area.right, area.bottom, TRUE);
  TabCtrl_AdjustRect(tabs_, FALSE, &area);
  for (int i = 0; i < PageCount(); ++i) {
    Page& page = PageAt(i);
    SetWindowPos(page.hwnd(), HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOACTIVATE);
  }
}

// The tab is inserted at PageCount() before PageList::AddPage, so each tab index equals its page
// index.
void PageControl::AddPage(Page& page) {
  // The tab control places the page; the container's docking leaves it alone.
  page.align = Align::None;
  TCITEMA item = {};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>(page.caption.c_str());
  TabCtrl_InsertItem(tabs_, PageCount(), &item);
  PageList::AddPage(page);
  PlacePages();
}

// The tab selection is changed only when it differs, so calls from code keep the tabs in step.
void PageControl::SetActivePage(int index) {
  PageList::SetActivePage(index);
  if (TabCtrl_GetCurSel(tabs_) != ActivePage()) TabCtrl_SetCurSel(tabs_, ActivePage());
}

LRESULT PageControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
      SetActivePage(TabCtrl_GetCurSel(tabs_));
      return 0;
    }
  }
  // The base class handles the resize first; the pages are then placed in the new client area.
  if (msg == WM_SIZE) {
    const LRESULT result = PageList::WndProc(msg, wp, lp);
    PlacePages();
    return result;
  }
  return PageList::WndProc(msg, wp, lp);
}

}  // namespace ui
