/*
 * Builds forms from design tables and runs them. Add turns each row into a control by its kind,
 * parents it to the named container or to the form, records its design rectangle and the
 * container's client size, and lays that container out again; CreateControls then widens captions
 * once every row exists. LayoutChildren docks aligned children in a fixed order of passes and
 * stretches anchored ones by their design margins. ShowModal disables the thread's other windows
 * and pumps messages until a modal result is set and onClose lets it stand. HandleShortcut runs
 * registered keys and maps Enter and Esc to the default and cancel buttons, while tab order
 * follows the controls' screen positions.
 */
#include "ui/Form.h"

#include <algorithm>
#include <stdexcept>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/DialogsWin.h"
#include "ui/FileExplorer.h"
#include "ui/Internal.h"
#include "ui/ListView.h"
#include "ui/Menu.h"
#include "ui/ToolBar.h"
#include "ui/TreeComboBox.h"
#include "ui/TreeView.h"

namespace ui {

namespace {

// The hook lives in a function-local static, so it exists before SetModalHook is first called;
// ShowModal calls it once for each modal form it shows.
std::function<void(Form&)>& ModalHook() {
  static std::function<void(Form&)> hook;
  return hook;
}

// One counter is shared by every form; LayoutChildren docks children in this order, so rows
// created earlier claim the container's edges first.
int nextCreationOrder = 1;

std::unique_ptr<TableControl> MakeControl(Kind kind) {
  switch (kind) {
    case Kind::Label: return std::make_unique<Label>();
    case Kind::Button: return std::make_unique<Button>();
    case Kind::Edit: return std::make_unique<Edit>();
    case Kind::CheckBox: return std::make_unique<CheckBox>();
    case Kind::RadioButton: return std::make_unique<RadioButton>();
    case Kind::ComboBox: return std::make_unique<ComboBox>();
    case Kind::GroupBox: return std::make_unique<GroupBox>();
    case Kind::Panel: return std::make_unique<Panel>();
    case Kind::Splitter: return std::make_unique<Splitter>();
    case Kind::PageList: return std::make_unique<PageList>();
    case Kind::Page: return std::make_unique<Page>();
    case Kind::PageControl: return std::make_unique<PageControl>();
    case Kind::TreeView: return std::make_unique<TreeView>();
    case Kind::ListView: return std::make_unique<ListView>();
    case Kind::InfoGrid: return std::make_unique<InfoGrid>();
    case Kind::ToolBar: return std::make_unique<ToolBar>();
    case Kind::StatusBar: return std::make_unique<StatusBar>();
    case Kind::TrackBar: return std::make_unique<TrackBar>();
    case Kind::Image: return std::make_unique<Image>();
    case Kind::FlatButton: return std::make_unique<FlatButton>();
    case Kind::HoverImage: return std::make_unique<HoverImage>();
    case Kind::TreeCombo: return std::make_unique<TreeComboBox>();
    case Kind::FolderTree: return std::make_unique<FolderTree>();
    case Kind::FileList: return std::make_unique<FileList>();
    case Kind::ProgressBar: return std::make_unique<ProgressBar>();
  }
  // Reached only for a kind value outside the cases listed above.
  throw std::invalid_argument("unknown control kind");
}

struct FrameStyle {
  DWORD style, exStyle;
};

FrameStyle StyleOf(const FormArgs& args) {
  // Each form clips its children when painting, and WS_EX_CONTROLPARENT makes CollectTabStops step
  // into it like any other control parent.
  FrameStyle f{WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
  switch (args.border) {
    case Border::Sizeable: f.style |= WS_OVERLAPPEDWINDOW; break;
    case Border::Dialog: f.style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME; f.exStyle |= WS_EX_DLGMODALFRAME; break;
    case Border::Single: f.style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case Border::ToolWindow: f.style |= WS_POPUP | WS_CAPTION | WS_SYSMENU; f.exStyle |= WS_EX_TOOLWINDOW; break;
    case Border::SizeableToolWindow: f.style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME; f.exStyle |= WS_EX_TOOLWINDOW; break;
    case Border::None: f.style |= WS_POPUP; break;
  }
  // The box flags are removed after the border style is chosen, so they can turn off the boxes
  // that Sizeable or Single would add.
  if (!args.minimizeBox) f.style &= ~WS_MINIMIZEBOX;
  if (!args.maximizeBox) f.style &= ~WS_MAXIMIZEBOX;
  if (args.stayOnTop) f.exStyle |= WS_EX_TOPMOST;
  if (args.appWindow) f.exStyle |= WS_EX_APPWINDOW;
  return f;
}

RECT WorkArea() {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

// A child's rectangle in screen coordinates, for ordering by the layout.
struct Placed {
  HWND hwnd;
  RECT r;
};

// Children in reading order: rows from top to bottom, each left to right. A
// row holds the controls that start above the middle of its first one, so a
// label beside a taller edit shares the edit's row.
std::vector<Placed> InReadingOrder(HWND container) {
  std::vector<Placed> children;
  for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    children.push_back({child, r});
  }
  // Sorting by top and then grouping rows: a label spanning 10-24 beside an edit spanning 8-30
  // sorts after the edit, whose middle is 19; the label's top of 10 is above 19, so both share a
  // row and are then ordered by left.
  std::stable_sort(children.begin(), children.end(), [](const Placed& a, const Placed& b) { return a.r.top < b.r.top; });
  for (size_t first = 0; first < children.size();) {
    const LONG middle = (children[first].r.top + children[first].r.bottom) / 2;
    size_t end = first + 1;
    while (end < children.size() && children[end].r.top < middle) ++end;
    std::stable_sort(children.begin() + first, children.begin() + end,
                     [](const Placed& a, const Placed& b) { return a.r.left < b.r.left; });
    first = end;
  }
  return children;
}

void CollectTabStops(HWND container, std::vector<HWND>& stops) {
  for (const Placed& child : InReadingOrder(container)) {
    // Disabled children are skipped together with everything inside them; a child without
    // WS_TABSTOP that is a control parent is entered, and its stops join the list at that place.
    if (!IsWindowEnabled(child.hwnd)) continue;
    if (GetWindowLongPtrA(child.hwnd, GWL_STYLE) & WS_TABSTOP)
      stops.push_back(child.hwnd);
    else if (GetWindowLongPtrA(child.hwnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT)
      CollectTabStops(child.hwnd, stops);
  }
}

bool IsPushButton(HWND hwnd) {
  auto* control = Window::FromHandle(hwnd);
  return dynamic_cast<Button*>(control) || dynamic_cast<FlatButton*>(control);
}

// Widens a control whose caption, in its own font, is wider than the control,
// as far as its container and its neighbours on the same row allow.
void FitCaption(Control& control) {
  const int needed = control.CaptionWidth();
  const RECT r = control.Bounds();
  // A control whose caption already fits is left alone, so this step only ever widens a control.
  if (needed <= r.right - r.left) return;
  HWND container = GetParent(control.hwnd());
  RECT area{};
  GetClientRect(container, &area);
  constexpr int kGap = 4;  // kept to the container's edge and to a neighbour
  LONG right = area.right - kGap;
  for (HWND other = GetWindow(container, GW_CHILD); other; other = GetWindow(other, GW_HWNDNEXT)) {
    if (other == control.hwnd() || !(GetWindowLongPtrA(other, GWL_STYLE) & WS_VISIBLE)) continue;
    const RECT o = Wnd(other).Bounds();
    // Vertical overlap counts as the same row, and only neighbours that start to the right of this
    // control limit how far it grows.
    const bool sameRow = o.top < r.bottom && o.bottom > r.top;
    if (sameRow && o.left > r.left) right = std::min(right, o.left - kGap);
  }
  // A 60-wide control at left 10 that needs 120, with a neighbour at left 100, gets right = 96 and
  // so width min(120, 86) = 86; the max keeps the old width when a neighbour already sits closer.
  const int width = std::max<int>(r.right - r.left, std::min<int>(needed, right - r.left));
  control.SetBounds(r.left, r.top, width, r.bottom - r.top);
  // Moving the design right edge with the new width keeps later anchoring based on the widened
  // size.
  control.designBounds.right = control.designBounds.left + width;
}

void PlaceCentred(HWND hwnd, const RECT& around) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = around.left + (around.right - around.left - w) / 2;
  int y = around.top + (around.bottom - around.top - h) / 2;
  // Only y is clamped, so a window taller than the area keeps its caption at the top edge; x may
  // still go negative.
  SetWindowPos(hwnd, nullptr, x, std::max<int>(y, around.top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SetModalHook(std::function<void(Form&)> hook) { ModalHook() = std::move(hook); }

Form::~Form() {
  // A dying main form is unregistered first, so the application does not keep a pointer to it.
  if (App().MainForm() == this) App().SetMainForm(nullptr);
  // The menu is detached so that it no longer refers to this window.
  if (menu_) menu_->AttachTo(nullptr);
  // Controls go first: their windows are children of ours.
  controls_.clear();
  Destroy();
}

void Form::ForgetControls() {
  // The button pointers are cleared before the controls they point into are destroyed.
  defaultButton_ = cancelButton_ = nullptr;
  byName_.clear();
  controls_.clear();
}

Form* Form::FromHandle(HWND hwnd) { return dynamic_cast<Form*>(Window::FromHandle(hwnd)); }

void Form::Create(const FormArgs& args) {
  args_ = args;
  FrameStyle frame = StyleOf(args);
  HWND owner = args.owner;
  if (!owner) {
    Form* main = App().MainForm();
    // Without an explicit owner the form belongs to the main form, unless it is the main form
    // itself or has no window yet; otherwise it belongs to the application handle, and an
    // app-window form gets no owner at all.
    owner = main && main != this && main->hwnd() ? main->hwnd() : (args.appWindow ? nullptr : App().Handle());
  }
  ClassArgs cls;
  cls.className = args.className;
  cls.icon = args.icon ? args.icon : App().Icon();
  CreateOwn(cls, frame.style, frame.exStyle, args.caption, args.left, args.top, args.width, args.height, owner);
  // A failed creation is reported by an exception naming the window class.
  if (!hwnd_) throw std::runtime_error("cannot create window " + args.className);
  HICON icon = cls.icon;
  if (icon) {
    // The same icon serves as both the big and the small window icon.
    Send(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    Send(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }
  if (args.position == Position::ScreenCenter)
    CenterOnScreen();
  else if (args.position == Position::OwnerCenter && owner && IsWindowVisible(owner))
    CenterOn(owner);
}

void Form::CenterOnScreen() { PlaceCentred(hwnd_, WorkArea()); }

void Form::CenterOn(HWND other) {
  RECT r{};
  GetWindowRect(other, &r);
  PlaceCentred(hwnd_, r);
}

void Form::CreateControls(std::span<const ControlDesign> table) {
  // Rows are added in table order, so a container's row must come before any row naming it as
  // parent, or Find throws.
  for (const ControlDesign& design : table) Add(design);
  // Once every row stands, each caption knows its neighbours.
  for (const ControlDesign& design : table) FitCaption(Find(design.name));
}

Control& Form::Add(const ControlDesign& design) {
  // A duplicate name throws before anything is created.
  if (byName_.count(design.name)) throw std::invalid_argument(std::string("duplicate control ") + design.name);
  return Place(MakeControl(design.kind), design);
}

Control& Form::Place(std::unique_ptr<Control> owned, const ControlDesign& design) {
  auto* control = static_cast<TableControl*>(owned.get());
  // A null or empty parent name puts the control directly on the form.
  Control* container = design.parent && *design.parent ? &Find(design.parent) : nullptr;
  HWND parent = container ? container->hwnd() : hwnd_;
  control->name = design.name;
  control->align = design.align;
  // Only the right and bottom anchor settings are mapped; a control with neither keeps its size on
  // resize.
  control->anchors = (design.settings & kAnchorRight ? unsigned{AnchorRight} : 0u) | (design.settings & kAnchorBottom ? unsigned{AnchorBottom} : 0u);
  control->creationOrder = nextCreationOrder++;
  control->designBounds = {design.left, design.top, design.left + design.width, design.top + design.height};
  RECT client{};
  GetClientRect(parent, &client);
  // The container's client size at creation is stored, and LayoutChildren later keeps the right
  // and bottom margins measured against it.
  control->designParent = {client.right, client.bottom};
  control->Create(parent, design);
  if (!control->hwnd()) throw std::runtime_error(std::string("cannot create control ") + design.name);
  if (design.settings & kBold) control->SetFont(true);
  if (design.settings & kDisabled) control->SetEnabled(false);
  if (design.settings & kHidden) control->SetVisible(false);
  // A Page row must name a page list or page control as its parent; the page is registered with
  // that list after its window exists.
  if (design.kind == Kind::Page) {
    auto* list = dynamic_cast<PageList*>(container);
    if (!list) throw std::invalid_argument(std::string("page ") + design.name + " outside a page list");
    list->AddPage(static_cast<Page&>(*control));
  }
  if (design.kind == Kind::Button || design.kind == Kind::FlatButton) {
    // A later row with the same flag replaces an earlier default or cancel button.
    if (design.settings & kDefault) defaultButton_ = control;
    if (design.settings & kCancel) cancelButton_ = control;
  }
  byName_[design.name] = control;
  controls_.push_back(std::move(owned));
  // The container is laid out again after each row, so aligned controls settle as rows arrive.
  LayoutChildren(parent);
  return *control;
}

Control* Form::TryFind(const std::string& name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

Control& Form::Find(const std::string& name) const {
  Control* control = TryFind(name);
  if (!control) throw std::out_of_range("no control " + name + " on " + args_.className);
  return *control;
}

void Form::Show() {
  if (!hwnd_) return;
  // onShow and a fresh layout run only on the change from hidden to visible; calling Show on a
  // visible form just shows it again.
  if (!IsWindowVisible(hwnd_)) {
    if (onShow) onShow();
    Realign();
  }
  ShowWindow(hwnd_, SW_SHOW);
  shown_ = true;
}

void Form::ShowMaximized() {
  if (!hwnd_) return;
  // Unlike Show there is no Realign here; the WM_SIZE sent by maximizing lays the form out.
  if (!IsWindowVisible(hwnd_) && onShow) onShow();
  ShowWindow(hwnd_, SW_SHOWMAXIMIZED);
  shown_ = true;
}

void Form::Hide() {
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

void Form::SetModalResult(int result) { modalResult_ = result; }

void Form::Close() {
  // closing_ stops a second close once Free has started destroying the window.
  if (!hwnd_ || closing_) return;
  bool canClose = true;
  if (onCloseQuery) onCloseQuery(canClose);
  if (!canClose) return;
  // A modal form is not hidden here: storing a result, mrCancel if none is set, lets the ShowModal
  // loop end it.
  if (modal_) {
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return;
  }
  // Hide is the default when no onClose handler changes the action.
  CloseAction action = CloseAction::Hide;
  if (onClose) onClose(action);
  switch (action) {
    case CloseAction::None:
      return;
    case CloseAction::Minimize:
      ShowWindow(hwnd_, SW_MINIMIZE);
      return;
    case CloseAction::Hide:
      Hide();
      break;
    case CloseAction::Free:
      closing_ = true;
      Destroy();
      break;
  }
  // Hiding or freeing the main form ends the application; None and Minimize have already returned.
  if (App().MainForm() == this) App().Terminate();
}

int Form::ShowModal() {
  if (!hwnd_) return mrCancel;
  // The window that was active before is activated again once the modal form closes.
  HWND previous = GetActiveWindow();
  // The other windows of the program wait while this one is up.
  struct Disabler {
    HWND keep;
    std::vector<HWND> disabled;
  } disabler{hwnd_, {}};
  // Only visible, enabled top-level windows of this thread are disabled and remembered, so windows
  // that were already disabled stay disabled afterwards.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM param) -> BOOL {
        auto* d = reinterpret_cast<Disabler*>(param);
        if (hwnd != d->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
          EnableWindow(hwnd, FALSE);
          d->disabled.push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&disabler));

  modal_ = true;
  modalResult_ = mrNone;
  Show();
  SetForegroundWindow(hwnd_);
  SetActiveWindow(hwnd_);
  // The hook runs once, inside App().Guard, after the form is shown and activated and before any
  // message is pumped.
  if (ModalHook()) App().Guard([&] { ModalHook()(*this); });

  while (hwnd_) {
    // The result is checked before each message; an onClose that answers None clears the result
    // and keeps the form up.
    if (modalResult_ != mrNone) {
      CloseAction action = CloseAction::Hide;
      if (onClose) App().Guard([&] { onClose(action); });
      if (action != CloseAction::None) break;
      modalResult_ = mrNone;
    }
    MSG msg;
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // GetMessage returns 0 on WM_QUIT and -1 on error, and both end the modal loop.
    if (got <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop ends too
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    App().HandleMessage(msg);
  }
  // Windows destroyed in the meantime are skipped.
  for (HWND hwnd : disabler.disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  // When the window was destroyed during the loop, a result of zero is reported as mrCancel.
  int result = hwnd_ ? modalResult_ : (modalResult_ ? modalResult_ : mrCancel);
  if (hwnd_) Hide();
  modal_ = false;
  if (previous && IsWindow(previous)) SetActiveWindow(previous);
  return result;
}

void Form::SetMenu(MainMenu* menu) {
  if (menu_) menu_->AttachTo(nullptr);
  menu_ = menu;
  ::SetMenu(hwnd_, menu ? menu->Handle() : nullptr);
  if (menu) menu->AttachTo(hwnd_);
  // Layout runs again because attaching or removing a menu bar changes the client height.
  Realign();
}

void Form::AddShortcut(UINT virtualKey, bool ctrl, bool shift, bool alt, std::function<void()> run) {
  shortcuts_.push_back({virtualKey, ctrl, shift, alt, std::move(run)});
}

void Form::AddShortcut(Action& action) {
  if (!action.ShortcutKey()) return;
  // The action is captured by reference, so it must outlive this form's shortcut list.
  AddShortcut(action.ShortcutKey(), action.ShortcutCtrl(), action.ShortcutShift(), action.ShortcutAlt(),
              [&action] { action.Execute(); });
}

bool Form::HandleShortcut(UINT key) {
  // The high bit of GetKeyState is set while the key is down.
  bool ctrl = GetKeyState(VK_CONTROL) & 0x8000, shift = GetKeyState(VK_SHIFT) & 0x8000,
       alt = GetKeyState(VK_MENU) & 0x8000;
  for (const Shortcut& s : shortcuts_) {
    // Modifiers must match exactly, so Ctrl+S does not fire for Ctrl+Shift+S; the first match in
    // registration order wins.
    if (s.key == key && s.ctrl == ctrl && s.shift == shift && s.alt == alt) {
      s.run();
      return true;
    }
  }
  // Past the shortcut table only Enter and Esc without Ctrl or Alt are handled; Shift is not
  // checked.
  if (ctrl || alt || (key != VK_ESCAPE && key != VK_RETURN)) return false;
  HWND focus = GetFocus();
  auto* focused = dynamic_cast<Control*>(Window::FromHandle(focus));
  // A multi-line edit is recognised by its style together with the class name "Edit".
  const bool multiLine = focus && (GetWindowLongPtrA(focus, GWL_STYLE) & ES_MULTILINE) && Wnd(focus).ClassName() == "Edit";
  if (key == VK_RETURN && multiLine) return false;  // a new line
  // A focused control that asks for keys sees Enter and Esc first; it is
  // asked once, here, so the key goes no further.
  if (focused && focused->onKeyDown && focused->onKeyDown(static_cast<int>(key))) return true;
  // asked records that the focused control saw the key and declined it; the key is then reported
  // handled even when nothing below acts on it.
  const bool asked = focused && focused->onKeyDown;
  auto press = [](Control* button) {
    if (auto* push = dynamic_cast<Button*>(button)) push->Click();
    if (auto* flat = dynamic_cast<FlatButton*>(button)) flat->Click();
  };
  // Esc tries the enabled cancel button first, then closes a modal form or a dialog-bordered form.
  if (key == VK_ESCAPE) {
    if (cancelButton_ && cancelButton_->Enabled()) {
      press(cancelButton_);
      return true;
    }
    // A dialog without a Cancel button closes as its close box would.
    if (modal_ || args_.border == Border::Dialog) {
      Close();
      return true;
    }
    return asked;
  }
  // Enter on a focused push button clicks that button instead of the default one.
  if (focused && IsPushButton(focus)) {
    press(focused);
    return true;
  }
  if (defaultButton_ && defaultButton_->Enabled()) {
    press(defaultButton_);
    return true;
  }
  return asked;
}

std::vector<HWND> Form::TabOrder() const {
  std::vector<HWND> stops;
  if (hwnd_) CollectTabStops(hwnd_, stops);
  return stops;
}

HWND Form::NextTabStop(HWND from, bool backward) const {
  const std::vector<HWND> stops = TabOrder();
  if (stops.empty()) return nullptr;
  // The focus may sit inside a stop (the edit of a combo box).
  auto at = stops.end();
  // Walks up from the focus through its parents, stopping at the form, until a window in the list
  // matches.
  for (HWND w = from; w && w != hwnd_ && at == stops.end(); w = GetParent(w)) at = std::find(stops.begin(), stops.end(), w);
  // Focus outside every stop starts at the first stop going forward or the last going backward.
  if (at == stops.end()) return backward ? stops.back() : stops.front();
  const size_t index = static_cast<size_t>(at - stops.begin());
  // The index wraps around: with 3 stops, forward from index 2 gives 0, and backward from 0 gives
  // (0+3-1)%3 = 2.
  return stops[backward ? (index + stops.size() - 1) % stops.size() : (index + 1) % stops.size()];
}

HWND Form::FirstInput() const {
  const std::vector<HWND> stops = TabOrder();
  // The first stop that is not a push button wins; failing that, the enabled and visible default
  // button, then the first stop.
  for (HWND stop : stops)
    if (!IsPushButton(stop)) return stop;
  if (defaultButton_ && defaultButton_->Enabled() && defaultButton_->Visible()) return defaultButton_->hwnd();
  return stops.empty() ? nullptr : stops.front();
}

void Form::RestoreFocus() {
  HWND focus = GetFocus();
  // Focus already on a child of the form is kept as it is.
  if (focus && focus != hwnd_ && IsChild(hwnd_, focus)) return;
  // The child that had focus when the form was deactivated is used again while it is still a
  // visible, enabled child.
  HWND target = lastFocus_ && IsChild(hwnd_, lastFocus_) && IsWindowVisible(lastFocus_) && IsWindowEnabled(lastFocus_)
                    ? lastFocus_
                    : FirstInput();
  SetFocus(target ? target : hwnd_);
}

void Form::SetStayOnTop(bool on) {
  args_.stayOnTop = on;
  // args_ is updated as well, so the stored arguments match the window.
  SetWindowPos(hwnd_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form::Realign() {
  if (hwnd_) LayoutChildren(hwnd_);
}

LRESULT Form::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      // Routing the close box through Close applies onCloseQuery and onClose; returning 0 keeps
      // the default handler from destroying the window.
      Close();
      return 0;
    case WM_DESTROY:
      // onDestroy runs before the base window procedure handles WM_DESTROY.
      if (onDestroy) onDestroy();
      break;
    case WM_SIZE:
      LayoutChildren(hwnd_);
      // A window manager may size the window after it is shown (maximizing
      // it) and leave the menu bar unpainted: repaint the frame. Not with
      // DrawMenuBar: its frame change hands the new size to Wine's X window,
      // which on a display without a window manager then lies over windows
      // brought in front since, and is raised over them when the pointer
      // enters it.
      if (menu_ && IsWindowVisible(hwnd_)) RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      if (onResize) onResize();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Focus is remembered only when it lies inside this form.
        if (focus && IsChild(hwnd_, focus)) lastFocus_ = focus;
        break;
      }
      // As in a dialog: the focus goes back into the form, never to the frame.
      if (!IsIconic(hwnd_)) RestoreFocus();
      if (onActivate) onActivate();
      return 0;
    case WM_SYSCOMMAND:
      if (App().MainForm() == this) {
        // The low four bits of the command value are used by the system, so they are masked off;
        // for the main form, minimize and restore go through the application object instead of the
        // default handling.
        if ((wp & 0xFFF0) == SC_MINIMIZE) {
          App().Minimize();
          return 0;
        }
        if ((wp & 0xFFF0) == SC_RESTORE && App().Minimized()) {
          App().Restore();
          return 0;
        }
      }
      break;
    case WM_ERASEBKGND:
      // With a colour set the background is filled here and 1 tells the system it is erased;
      // CLR_INVALID keeps the default erase.
      if (args_.color != CLR_INVALID) {
        RECT r = ClientRect();
        HBRUSH brush = CreateSolidBrush(args_.color);
        FillRect(reinterpret_cast<HDC>(wp), &r, brush);
        DeleteObject(brush);
        return 1;
      }
      break;
    default:
      break;
  }
  return Window::WndProc(msg, wp, lp);
}

// ---- layout ------------------------------------------------------------------

void LayoutChildren(HWND container) {
  std::vector<Control*> children;
  // Only children that are Control objects take part; any other child window keeps its place.
  for (HWND child = GetWindow(container, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (auto* control = dynamic_cast<Control*>(Window::FromHandle(child))) children.push_back(control);
  if (children.empty()) return;
  std::sort(children.begin(), children.end(),
            [](Control* a, Control* b) { return a->creationOrder < b->creationOrder; });
  RECT area{};
  GetClientRect(container, &area);
  const SIZE now{area.right, area.bottom};
  // Top and bottom controls take the full width first, left and right ones then take the height
  // left between them, and Client takes the rest: in a 400x300 client, a 30-high top bar gets
  // 400x30, a 100-wide left tree 100x270 at (0,30), and a client control 300x270 at (100,30).
  for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
    for (Control* c : children) {
      if (c->align != pass || !(c->Style() & WS_VISIBLE)) continue;
      int w = area.right - area.left, h = area.bottom - area.top;
      int ownHeight = c->Height(), ownWidth = c->Width();
      // A status bar is docked at its natural height rather than its current one.
      if (auto* status = dynamic_cast<StatusBar*>(c)) ownHeight = status->NaturalHeight();
      switch (pass) {
        case Align::Top: c->SetBounds(area.left, area.top, w, ownHeight); area.top += ownHeight; break;
        case Align::Bottom: c->SetBounds(area.left, area.bottom - ownHeight, w, ownHeight); area.bottom -= ownHeight; break;
        case Align::Left: c->SetBounds(area.left, area.top, ownWidth, h); area.left += ownWidth; break;
        case Align::Right: c->SetBounds(area.right - ownWidth, area.top, ownWidth, h); area.right -= ownWidth; break;
        // A client control gets zero size, not a negative one, when the other docks use up the
        // area.
        case Align::Client: c->SetBounds(area.left, area.top, std::max(w, 0), std::max(h, 0)); break;
        case Align::None: break;
      }
    }
  }
  // Anchors apply only to non-aligned controls; the left and top edges stay where they are.
  for (Control* c : children) {
    if (c->align != Align::None || !c->anchors) continue;
    const RECT& d = c->designBounds;
    RECT r = c->Bounds();
    int width = r.right - r.left, height = r.bottom - r.top;
    // Designed 80 from the right of a 400-wide parent (d.right 320), a control at left 20 in a
    // parent now 500 wide gets 500 - 80 - 20 = 400.
    if (c->anchors & AnchorRight) width = now.cx - (c->designParent.cx - d.right) - r.left;
    if (c->anchors & AnchorBottom) height = now.cy - (c->designParent.cy - d.bottom) - r.top;
    c->SetBounds(r.left, r.top, std::max(width, 0), std::max(height, 0));
  }
}

namespace detail {
void LayoutOnSize(HWND container) { LayoutChildren(container); }
}  // namespace detail

}  // namespace ui
