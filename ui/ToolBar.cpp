/*
 * Wraps the system tool bar and status bar controls. Append registers each ToolButton in a static
 * command-id map, which lets the window-level reflection find a button when a tooltip asks for its
 * hint. The bar's buttons_ vector owns the buttons. Enabled and checked state live in the system
 * control and are read back with messages. Buttons built from an action are attached to it, so
 * ActionChanged pushes the action's state into the control. Clicks reach Click through OnCommand,
 * and drop-down arrows reach the button's PopupMenu through OnNotify.
 */
#include "ui/ToolBar.h"

#include <map>

#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/Internal.h"

namespace ui {

namespace {
std::map<UINT, ToolButton*>& Buttons() {
  static std::map<UINT, ToolButton*> buttons;
  return buttons;
}
}  // namespace

namespace detail {
ToolButton* FindToolButton(UINT id) {
  auto found = Buttons().find(id);
  return found == Buttons().end() ? nullptr : found->second;
}
}  // namespace detail

// ---- ToolButton ------------------------------------------------------------------

ToolButton::~ToolButton() {
  // Detaching stops the action from calling ActionChanged on a destroyed button, and erasing the
  // id keeps tooltip lookups from reaching it.
  if (action_) action_->Detach(this);
  Buttons().erase(id_);
}

// Buttons are addressed by command id, not position, so these stay valid as buttons are added.
// bar_ is set only by Append, so the button must have been appended first.
int ToolButton::Index() const { return static_cast<int>(bar_->Send(TB_COMMANDTOINDEX, id_)); }
bool ToolButton::Enabled() const { return bar_->Send(TB_ISBUTTONENABLED, id_) != 0; }
// The state flag travels in the low word of lParam.
void ToolButton::SetEnabled(bool on) { bar_->Send(TB_ENABLEBUTTON, id_, MAKELONG(on, 0)); }
bool ToolButton::Checked() const { return bar_->Send(TB_ISBUTTONCHECKED, id_) != 0; }
void ToolButton::SetChecked(bool on) { bar_->Send(TB_CHECKBUTTON, id_, MAKELONG(on, 0)); }
std::string ToolButton::Hint() const { return action_ ? action_->Hint() : hint; }

RECT ToolButton::Bounds() const {
  RECT r{};
  bar_->Send(TB_GETRECT, id_, reinterpret_cast<LPARAM>(&r));
  return r;
}

void ToolButton::Click() {
  // Separators and disabled buttons ignore clicks. When the button has an action, the action takes
  // precedence over onClick.
  if (separator_ || !Enabled()) return;
  if (action_)
    action_->Execute();
  else if (onClick)
    App().Guard(onClick);
}

void ToolButton::ActionChanged() {
  // Does nothing until the button belongs to a bar whose window exists, because the state messages
  // need a handle.
  if (!action_ || !bar_ || !bar_->hwnd()) return;
  SetEnabled(action_->Enabled());
  SetChecked(action_->Checked());
  // Hidden is the inverse of Visible: a visible action sends 0 in the low word.
  bar_->Send(TB_HIDEBUTTON, id_, MAKELONG(!action_->Visible(), 0));
}

// ---- ToolBar -------------------------------------------------------------------

void ToolBar::Create(HWND parent, const ControlDesign& design) {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                CCS_NORESIZE | CCS_NOPARENTALIGN;
  // CCS_NORESIZE and CCS_NOPARENTALIGN keep the control at the design rectangle instead of letting
  // it size and place itself against the parent.
  CreateSystem(TOOLBARCLASSNAMEA, style, 0, "", design.left, design.top, design.width, design.height, parent);
  // The control must know the TBBUTTON size before any button is added.
  Send(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
  Send(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
  Send(TB_SETBITMAPSIZE, 0, MAKELONG(32, 32));
  // A bar left unaligned in its design defaults to the top.
  if (align == Align::None) align = Align::Top;
}

void ToolBar::SetImageList(ImageList* images) {
  // The bitmap size follows the list's pictures. A null list only clears the image list and leaves
  // the previous size in place.
  if (images) Send(TB_SETBITMAPSIZE, 0, MAKELONG(images->Width(), images->Height()));
  Send(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

void ToolBar::SetButtonSize(int width, int height) { Send(TB_SETBUTTONSIZE, 0, MAKELONG(width, height)); }

void ToolBar::SetShowCaptions(bool on) { captions_ = on; }

ToolButton& ToolBar::Append(std::unique_ptr<ToolButton> button, int image, const std::string& caption) {
  button->bar_ = this;
  // The new command id serves as the control's idCommand, as the key of the static map and as the
  // value FindByCommand matches.
  button->id_ = detail::NewCommandId();
  Buttons()[button->id_] = button.get();
  TBBUTTON tb{};
  tb.iBitmap = button->separator_ ? image : image;
  tb.idCommand = static_cast<int>(button->id_);
  tb.fsState = TBSTATE_ENABLED;
  tb.fsStyle = button->separator_ ? BTNS_SEP : BTNS_BUTTON | (button->dropDown ? BTNS_DROPDOWN : 0);
  // The text stays alive until the send below returns.
  std::string text = caption + '\0';
  // -1 means no caption. Captions follow captions_ only at append time, so SetShowCaptions does
  // not change buttons already added.
  tb.iString = captions_ && !button->separator_ ? reinterpret_cast<INT_PTR>(text.c_str()) : -1;
  Send(TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&tb));
  buttons_.push_back(std::move(button));
  return *buttons_.back();
}

ToolButton& ToolBar::AddButton(Action& action, int image, PopupMenu* dropDown) {
  auto button = std::make_unique<ToolButton>();
  button->action_ = &action;
  button->dropDown = dropDown;
  // The caption comes from the action. Attach and then ActionChanged make the new button mirror
  // the action's enabled, checked and visible states at once.
  ToolButton& added = Append(std::move(button), image, action.Caption());
  action.Attach(&added);
  added.ActionChanged();
  return added;
}

ToolButton& ToolBar::AddButton(const std::string& hint, int image, std::function<void()> onClick, PopupMenu* dropDown) {
  auto button = std::make_unique<ToolButton>();
  button->hint = hint;
  button->onClick = std::move(onClick);
  button->dropDown = dropDown;
  return Append(std::move(button), image, hint);
}

void ToolBar::AddSeparator(int width) {
  auto button = std::make_unique<ToolButton>();
  button->separator_ = true;
  // For a separator the image slot carries its width in pixels.
  Append(std::move(button), width, "");
}

ToolButton* ToolBar::FindByCommand(UINT id) const {
  for (auto& button : buttons_)
    if (button->id_ == id) return button.get();
  return nullptr;
}

// The button height is in the high word, plus 4 pixels of margin; 38-pixel buttons give 42.
int ToolBar::NaturalHeight() const { return HIWORD(Send(TB_GETBUTTONSIZE)) + 4; }

// Only the low word of the id is compared; commands for buttons not in this bar are left
// unhandled.
bool ToolBar::OnCommand(WORD, WORD id, LRESULT&) {
  ToolButton* button = FindByCommand(id);
  if (!button) return false;
  button->Click();
  return true;
}

bool ToolBar::OnNotify(NMHDR* header, LRESULT& result) {
  // Only the drop-down arrow is handled here.
  if (header->code != TBN_DROPDOWN) return false;
  auto* drop = reinterpret_cast<NMTOOLBARA*>(header);
  ToolButton* button = FindByCommand(static_cast<UINT>(drop->iItem));
  if (!button || !button->dropDown) return false;
  RECT r = button->Bounds();
  // Bounds are in the bar's client coordinates. Mapping both corners to the screen opens the menu
  // at the button's lower-left corner.
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&r), 2);
  button->dropDown->Popup(r.left, r.bottom, GetParent(hwnd_));
  result = TBDDRET_DEFAULT;
  return true;
}

// ---- StatusBar -------------------------------------------------------------------

void StatusBar::Create(HWND parent, const ControlDesign& design) {
  CreateSystem(STATUSCLASSNAMEA, WS_CHILD | WS_VISIBLE | CCS_NOPARENTALIGN | CCS_NORESIZE | SBARS_SIZEGRIP, 0, "",
               design.left, design.top, design.width, design.height, parent);
  if (align == Align::None) align = Align::Bottom;
}

// SB_SETPARTS takes right edges, so the widths are accumulated, and a negative width yields -1,
// meaning up to the window's right edge. For example, {100, 150, -1} gives edges {100, 250, -1}.
void StatusBar::SetPanels(const std::vector<int>& widths) {
  widths_ = widths;
  std::vector<int> edges;
  int right = 0;
  for (int width : widths) {
    right = width < 0 ? -1 : right + width;
    edges.push_back(right);
  }
  Send(SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void StatusBar::SetPanelText(int panel, const std::string& text) {
  Send(SB_SETTEXTA, panel, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string StatusBar::PanelText(int panel) const {
  // The length is in the low word. One extra character holds the terminator that SB_GETTEXTA
  // writes, and the string is then trimmed back.
  LRESULT length = LOWORD(Send(SB_GETTEXTLENGTHA, panel));
  std::string text(length + 1, '\0');
  Send(SB_GETTEXTA, panel, reinterpret_cast<LPARAM>(text.data()));
  text.resize(length);
  return text;
}

// The height is the default font's text height plus 8 pixels of padding. The previous font is
// selected back before the DC is released.
int StatusBar::NaturalHeight() const {
  HDC dc = GetDC(hwnd_);
  HGDIOBJ old = SelectObject(dc, DefaultFont());
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(hwnd_, dc);
  return metrics.tmHeight + 8;
}

}  // namespace ui
