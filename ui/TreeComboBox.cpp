/*
 * Implements a hand-drawn, combo-like box whose drop-down is a top-most pop-up window (DropWindow)
 * holding a TreeView. A click, F4 or Alt+Down in the box calls DropDown, which shows the pop-up
 * below the box and focuses the tree. A click on a node or Enter calls Choose, which selects the
 * node, copies its text, closes up and fires onChange. The pop-up also closes, firing onCloseUp,
 * when it loses activation or Escape is pressed.
 */
#include "ui/TreeComboBox.h"

#include "ui/Application.h"

namespace ui {

// The pop-up holding the tree; it closes when it loses the activation.
class TreeComboBox::DropWindow : public Window {
 public:
  explicit DropWindow(TreeComboBox& box) : box_(box) {
    CreateOwn({"TTreeComboDrop"}, WS_POPUP | WS_BORDER | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "", 0, 0,
              box.dropWidth, box.dropHeight, GetAncestor(box.hwnd(), GA_ROOT));
  }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    // Closing on deactivation lets a click anywhere else dismiss the drop-down; the visibility
    // check limits this to a shown pop-up.
    if (msg == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE && IsWindowVisible(hwnd_)) box_.CloseUp();
    // The tree fills the pop-up's client area whenever the pop-up is sized.
    if (msg == WM_SIZE && box_.tree_.hwnd()) box_.tree_.SetBounds(0, 0, LOWORD(lp), HIWORD(lp));
    return Window::WndProc(msg, wp, lp);
  }

 private:
  TreeComboBox& box_;
};

TreeComboBox::TreeComboBox() = default;

TreeComboBox::~TreeComboBox() {
  // The tree is destroyed before the pop-up that is its parent window is released.
  tree_.Destroy();
  drop_.reset();
}

void TreeComboBox::Create(HWND parent, const ControlDesign& design) {
  CreateOwn({"TAdvTreeComboBox"}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP, WS_EX_CLIENTEDGE, "",
            design.left, design.top, design.width, design.height, parent);
  drop_ = std::make_unique<DropWindow>(*this);
  // The tree is read-only, so labels cannot be edited, and it keeps its selection drawn while
  // unfocused.
  ControlDesign treeDesign{"", Kind::TreeView, 0, 0, dropWidth, dropHeight, "", kReadOnly | kShowSelAlways};
  tree_.name = design.name + std::string(".tree");
  tree_.Create(drop_->hwnd(), treeDesign);
  tree_.onClick = [this] {
    POINT at;
    GetCursorPos(&at);
    ScreenToClient(tree_.hwnd(), &at);
    // The click position comes from the cursor, converted to the tree's client coordinates; a
    // click on no node chooses nothing.
    if (TreeNode node = tree_.HitTest(at.x, at.y)) Choose(node);
  };
  tree_.onKeyDown = [this](int key) {
    if (key == VK_RETURN) {
      if (TreeNode node = tree_.Selected()) Choose(node);
      return true;
    }
    if (key == VK_ESCAPE) {
      CloseUp();
      return true;
    }
    return false;
  };
}

void TreeComboBox::SetShownText(const std::string& text) {
  text_ = text;
  Invalidate();
}

void TreeComboBox::DropDown() {
  if (Dropped() || !Enabled()) return;
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // Places the pop-up's top-left corner at the box's bottom-left screen corner, sized by dropWidth
  // and dropHeight as they are now.
  SetWindowPos(drop_->hwnd(), HWND_TOPMOST, r.left, r.bottom, dropWidth, dropHeight, SWP_SHOWWINDOW);
  if (TreeNode node = tree_.Selected()) TreeView_EnsureVisible(tree_.hwnd(), node.Item());
  tree_.Focus();
}

void TreeComboBox::CloseUp() {
  if (!Dropped()) return;
  ShowWindow(drop_->hwnd(), SW_HIDE);
  if (onCloseUp) App().Guard(onCloseUp);
}

bool TreeComboBox::Dropped() const { return drop_ && drop_->hwnd() && IsWindowVisible(drop_->hwnd()); }

void TreeComboBox::Choose(TreeNode node) {
  if (!node.Selected()) node.Select();
  text_ = node.Text();
  Invalidate();
  CloseUp();
  // onChange runs after the box has closed and shows the new text.
  if (onChange) App().Guard([&] { onChange(node); });
}

LRESULT TreeComboBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      SetFocus(hwnd_);
      if (Dropped())
        CloseUp();
      else
        DropDown();
      break;
    case WM_KEYDOWN:
      // Alt+Down is recognised by the high bit of the Alt key's state.
      if (wp == VK_F4 || (wp == VK_DOWN && (GetKeyState(VK_MENU) & 0x8000))) {
        DropDown();
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // Asking for arrow keys keeps dialog navigation from taking Down, so Alt+Down reaches
      // WM_KEYDOWN.
      return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
      // Focus and the enabled state change the drawing, so the box repaints.
      Invalidate();
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      RECT r = ClientRect();
      FillRect(dc, &r, GetSysColorBrush(Enabled() ? COLOR_WINDOW : COLOR_BTNFACE));
      // The arrow button is as wide as a vertical scroll bar and sits at the right edge. The text
      // takes the rest, with a 3-pixel margin on the left and 2 on the right.
      int button = GetSystemMetrics(SM_CXVSCROLL);
      RECT arrow{r.right - button, r.top, r.right, r.bottom};
      DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (Enabled() ? 0 : DFCS_INACTIVE));
      RECT text{r.left + 3, r.top, r.right - button - 2, r.bottom};
      HGDIOBJ old = SelectObject(dc, DefaultFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
      DrawTextA(dc, text_.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      if (GetFocus() == hwnd_) {
        RECT focus = text;
        // The focus rectangle is 1 pixel wider and 2 pixels shorter at top and bottom than the
        // text area.
        InflateRect(&focus, 1, -2);
        DrawFocusRect(dc, &focus);
      }
      SelectObject(dc, old);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    default:
      break;
  }
  return Control::WndProc(msg, wp, lp);
}

}  // namespace ui
