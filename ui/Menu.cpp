/*
 * Keeps a tree of MenuItem objects in step with Win32 menus: each item with children owns a popup
 * HMENU, and each visible item has one entry in its parent's HMENU at its visible position.
 * Actions push their changes to attached items, and each item then rewrites its own entry. Two
 * process-wide registries are shared by every item: command id to item, used to route chosen
 * commands, and the set of live items, used to check pointers read back from menu data. When the
 * XP look is on, entries below the bar are owner-drawn, and MeasureMenuItem and DrawMenuItem paint
 * them.
 */
#include "ui/Menu.h"

#include <algorithm>
#include <map>
#include <set>

#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/Internal.h"

namespace ui {

namespace {

// Entries are added in the MenuItem constructor and erased in its destructor. The function-local
// static exists before any item registers itself.
std::map<UINT, MenuItem*>& Commands() {
  static std::map<UINT, MenuItem*> commands;
  return commands;
}

// Holds every live MenuItem and Menu. ItemOf and ActionChanged check membership, so a pointer from
// menu data or from a destroyed item is never followed.
std::set<MenuItem*>& AllItems() {
  static std::set<MenuItem*> items;
  return items;
}

// Read by Insert and Refresh when each entry is described; changed only through SetXpMenus, which
// re-describes all items.
bool xpMenus = false;

// Both fonts are built on the first call from the system menu font and then kept for the process;
// the bold one draws default items.
HFONT MenuFont(bool bold) {
  static HFONT plain = nullptr, heavy = nullptr;
  if (!plain) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    plain = CreateFontIndirectA(&metrics.lfMenuFont);
    metrics.lfMenuFont.lfWeight = FW_BOLD;
    heavy = CreateFontIndirectA(&metrics.lfMenuFont);
  }
  return bold ? heavy : plain;
}

// The XP look: white menu, a grey-blue picture gutter, a blue selection.
constexpr COLORREF kMenuBack = RGB(252, 252, 249);
constexpr COLORREF kGutter = RGB(227, 227, 214);
constexpr COLORREF kSelection = RGB(193, 210, 238);
constexpr COLORREF kSelectionEdge = RGB(49, 106, 197);
constexpr COLORREF kSeparator = RGB(197, 194, 184);
constexpr COLORREF kDisabledText = RGB(167, 166, 170);
// Width in pixels of the picture column; measuring and drawing both place the text past it.
constexpr int kGutterWidth = 26;

// Returns nullptr for item data that is not a registered item, so the callers report the message
// as not handled.
MenuItem* ItemOf(ULONG_PTR data) {
  auto* item = reinterpret_cast<MenuItem*>(data);
  return AllItems().count(item) ? item : nullptr;
}

void FillColor(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

namespace detail {
// Items and menus share this counter, so each call returns a value one higher than the last.
UINT NewCommandId() {
  static UINT next = 0x1000;
  return next++;
}
}  // namespace detail

// ---- Action --------------------------------------------------------------------

Action::Action(std::string caption, std::string hint) : caption_(std::move(caption)), hint_(std::move(hint)) {}

// Only MenuItem clients are told here; the loop runs over a copy, so a client that changes the
// list does not break the iteration.
Action::~Action() {
  std::vector<ActionClient*> clients = clients_;
  for (ActionClient* client : clients) {
    if (auto* item = dynamic_cast<MenuItem*>(client)) item->ActionChanged();
  }
  clients_.clear();
}

void Action::SetCaption(const std::string& caption) { caption_ = caption; Changed(); }
void Action::SetHint(const std::string& hint) { hint_ = hint; Changed(); }
// The flag setters notify only on a real change; the caption, hint, image and shortcut setters
// notify on every call.
void Action::SetEnabled(bool on) { if (enabled_ != on) { enabled_ = on; Changed(); } }
void Action::SetChecked(bool on) { if (checked_ != on) { checked_ = on; Changed(); } }
void Action::SetVisible(bool on) { if (visible_ != on) { visible_ = on; Changed(); } }
void Action::SetImageIndex(int image) { image_ = image; Changed(); }

void Action::SetShortcut(UINT virtualKey, bool ctrl, bool shift, bool alt) {
  key_ = virtualKey;
  ctrl_ = ctrl;
  shift_ = shift;
  alt_ = alt;
  Changed();
}

// Examples: 'F' with ctrl gives "Ctrl+F"; VK_F1+4 gives "F5". A key outside the listed ones yields
// only the modifier prefix, e.g. "Ctrl+".
std::string Action::ShortcutText() const {
  if (!key_) return "";
  std::string text = std::string(ctrl_ ? "Ctrl+" : "") + (shift_ ? "Shift+" : "") + (alt_ ? "Alt+" : "");
  if ((key_ >= 'A' && key_ <= 'Z') || (key_ >= '0' && key_ <= '9'))
    text += static_cast<char>(key_);
  else if (key_ >= VK_F1 && key_ <= VK_F24)
    text += "F" + std::to_string(key_ - VK_F1 + 1);
  else if (key_ == VK_DELETE)
    text += "Del";
  else if (key_ == VK_INSERT)
    text += "Ins";
  else if (key_ == VK_RETURN)
    text += "Enter";
  else if (key_ == VK_ESCAPE)
    text += "Esc";
  return text;
}

bool Action::Execute() {
  if (!enabled_ || !onExecute) return false;
  App().Guard(onExecute);
  return true;
}

// Duplicates are ignored, so a client gets one notification per change.
void Action::Attach(ActionClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void Action::Detach(ActionClient* client) { clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end()); }

// Iterates over a copy, so a client that detaches during its notification cannot invalidate the
// loop.
void Action::Changed() {
  std::vector<ActionClient*> clients = clients_;
  for (ActionClient* client : clients) client->ActionChanged();
}

// ---- MenuItem --------------------------------------------------------------------

MenuItem::MenuItem(MenuItem* parent, std::string caption)
    : parent_(parent), caption_(std::move(caption)), id_(detail::NewCommandId()) {
  // A caption of "-" makes a separator, here and in SetCaption.
  separator_ = caption_ == "-";
  Commands()[id_] = this;
  AllItems().insert(this);
}

// Children are destroyed first, while this item's popup still exists, so each can remove its own
// entry from it. The parent's entry is removed only while this item is visible and the parent's
// HMENU is still a menu.
MenuItem::~MenuItem() {
  items_.clear();
  if (action_) action_->Detach(this);
  Commands().erase(id_);
  AllItems().erase(this);
  if (parent_ && visible_ && parent_->sub_ && IsMenu(parent_->sub_)) RemoveMenu(parent_->sub_, VisiblePosition(), MF_BYPOSITION);
  if (sub_ && IsMenu(sub_)) DestroyMenu(sub_);
}

MenuItem* MenuItem::FromCommand(UINT id) {
  auto found = Commands().find(id);
  return found == Commands().end() ? nullptr : found->second;
}

// The child goes into items_ before Insert, so VisiblePosition places it last. EnsureSubMenu gives
// this item its popup before the child is inserted into it.
MenuItem& MenuItem::Add(const std::string& caption, std::function<void()> onClick) {
  auto item = std::unique_ptr<MenuItem>(new MenuItem(this, caption));
  item->onClick = std::move(onClick);
  MenuItem& added = *item;
  items_.push_back(std::move(item));
  EnsureSubMenu(true);
  added.Insert();
  return added;
}

MenuItem& MenuItem::Add(const std::string& caption, const std::string& name, std::function<void()> onClick) {
  MenuItem& item = Add(caption, std::move(onClick));
  item.name = name;
  return item;
}

// Only the caption is taken here; ActionChanged then copies the enabled, checked, visible and
// image state and refreshes the entry.
MenuItem& MenuItem::Add(Action& action) {
  MenuItem& item = Add(action.Caption());
  item.action_ = &action;
  item.name = action.name;
  action.Attach(&item);
  item.ActionChanged();
  return item;
}

MenuItem& MenuItem::AddSeparator() { return Add("-"); }

// Names are matched depth-first through the whole subtree before any caption; captions are
// compared only among the direct children.
MenuItem* MenuItem::Find(const std::string& key) {
  for (auto& item : items_) {
    if (item->name == key) return item.get();
    if (MenuItem* deeper = item->Find(key)) return deeper;
  }
  for (auto& item : items_)
    if (item->caption_ == key) return item.get();
  return nullptr;
}

// Runs only once per item; the Refresh rewrites this item's entry in its parent so that it now
// points at the new popup.
HMENU MenuItem::EnsureSubMenu(bool) {
  if (!sub_) {
    sub_ = CreatePopupMenu();
    Refresh();
  }
  return sub_;
}

// Hidden items have no HMENU entry, so only visible earlier siblings are counted. For siblings A
// (hidden), B, this item, the position is 1.
int MenuItem::VisiblePosition() const {
  int position = 0;
  for (auto& sibling : parent_->items_) {
    if (sibling.get() == this) break;
    if (sibling->visible_) ++position;
  }
  return position;
}

namespace {

struct ItemInfo {
  MENUITEMINFOA info{};
  std::string text;
};

}  // namespace

// The shortcut follows a tab so that system-drawn menus right-align it. dwItemData carries the
// item pointer that ItemOf reads back. dwTypeData points into out.text, so the ItemInfo must
// outlive the Win32 call, which is why both are kept together.
static void Describe(const MenuItem& item, bool ownerDraw, HMENU sub, ItemInfo& out) {
  out.text = item.Caption();
  if (item.GetAction() && item.GetAction()->ShortcutKey()) out.text += "\t" + item.GetAction()->ShortcutText();
  MENUITEMINFOA& mi = out.info;
  mi.cbSize = sizeof mi;
  mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
  mi.fType = item.IsSeparator() ? MFT_SEPARATOR : 0;
  if (ownerDraw) mi.fType |= MFT_OWNERDRAW;
  mi.fState = (item.Checked() ? MFS_CHECKED : 0) | (item.Enabled() ? 0 : MFS_GRAYED) | (item.IsDefault() ? MFS_DEFAULT : 0);
  mi.wID = item.CommandId();
  mi.hSubMenu = sub;
  mi.dwItemData = reinterpret_cast<ULONG_PTR>(&item);
  mi.dwTypeData = out.text.data();
}

// Nothing happens for a root, a hidden item or a parent without a popup. Entries of a menu bar are
// not owner-drawn: onBar catches a Menu currently set as its window's menu, and barItem_ catches
// direct children of a MainMenu. Every attached ancestor's bar is then redrawn.
void MenuItem::Insert() {
  if (!parent_ || !parent_->sub_ || !visible_) return;
  ItemInfo info;
  bool onBar = dynamic_cast<Menu*>(parent_) && GetMenu(static_cast<Menu*>(parent_)->AttachedWindow()) == parent_->sub_;
  barItem_ = parent_->parent_ == nullptr && dynamic_cast<MainMenu*>(parent_);
  Describe(*this, xpMenus && !barItem_ && !onBar, sub_, info);
  InsertMenuItemA(parent_->sub_, VisiblePosition(), TRUE, &info.info);
  for (MenuItem* root = parent_; root; root = root->parent_)
    if (auto* menu = dynamic_cast<Menu*>(root); menu && menu->AttachedWindow()) DrawMenuBar(menu->AttachedWindow());
}

// Rewrites the entry at the same visible position. The owner-draw choice depends on xpMenus and on
// barItem_ as set by the last Insert.
void MenuItem::Refresh() {
  if (!parent_ || !parent_->sub_ || !visible_) return;
  ItemInfo info;
  Describe(*this, xpMenus && !barItem_, sub_, info);
  SetMenuItemInfoA(parent_->sub_, VisiblePosition(), TRUE, &info.info);
  for (MenuItem* root = parent_; root; root = root->parent_)
    if (auto* menu = dynamic_cast<Menu*>(root); menu && menu->AttachedWindow()) DrawMenuBar(menu->AttachedWindow());
}

std::string MenuItem::Caption() const { return caption_; }
void MenuItem::SetCaption(const std::string& caption) { caption_ = caption; separator_ = caption == "-"; Refresh(); }
bool MenuItem::Checked() const { return checked_; }
void MenuItem::SetChecked(bool on) { checked_ = on; Refresh(); }
bool MenuItem::Enabled() const { return enabled_; }
void MenuItem::SetEnabled(bool on) { enabled_ = on; Refresh(); }
bool MenuItem::Visible() const { return visible_; }
void MenuItem::SetDefault(bool on) { default_ = on; Refresh(); }

// When hiding, the position is taken while the item still counts as visible, then the flag is
// cleared. When showing, the flag is set first, because Insert returns early for hidden items.
void MenuItem::SetVisible(bool on) {
  if (on == visible_) return;
  if (!on) {
    if (parent_ && parent_->sub_) RemoveMenu(parent_->sub_, VisiblePosition(), MF_BYPOSITION);
    visible_ = false;
  } else {
    visible_ = true;
    Insert();
  }
}

void MenuItem::SetImage(ImageList* list, int index) {
  images_ = list;
  image_ = index;
  Refresh();
}

// A disabled item does nothing. An attached action takes precedence over onClick.
void MenuItem::Click() {
  if (!enabled_) return;
  if (action_)
    action_->Execute();
  else if (onClick)
    App().Guard(onClick);
}

// The registry check skips items that no longer exist. The action's image is used only while the
// item has none of its own. SetVisible inserts or removes the entry before the final Refresh.
void MenuItem::ActionChanged() {
  if (!action_) return;
  if (!AllItems().count(this)) return;
  caption_ = action_->Caption();
  enabled_ = action_->Enabled();
  checked_ = action_->Checked();
  if (image_ < 0) image_ = action_->ImageIndex();
  SetVisible(action_->Visible());
  Refresh();
}

// ---- menus -----------------------------------------------------------------------

Menu::Menu(bool bar) : bar_(bar) {
  // The root has no parent, so Insert and Refresh do nothing for it. Its id is not entered in the
  // command map, so FromCommand never returns a menu.
  App().Initialize();
  id_ = detail::NewCommandId();
  sub_ = bar ? CreateMenu() : CreatePopupMenu();
  AllItems().insert(this);
}

MainMenu::MainMenu() : Menu(true) {}

// Removes the bar from the window only while the window still shows it, before the base destructor
// destroys the HMENU.
MainMenu::~MainMenu() {
  if (window_ && IsWindow(window_) && GetMenu(window_) == sub_) SetMenu(window_, nullptr);
}

PopupMenu::PopupMenu() : Menu(false) {}

PopupMenu::~PopupMenu() = default;

// onPopup runs before tracking, so it can still change entries. With TPM_RETURNCMD the choice
// comes back as a return value rather than as WM_COMMAND, and zero means the menu was dismissed.
// The posted WM_NULL makes the owner's queue process the close of the menu.
void PopupMenu::Popup(int screenX, int screenY, HWND owner) {
  if (onPopup) App().Guard(onPopup);
  if (!owner) owner = App().Handle();
  UINT command = TrackPopupMenuEx(sub_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN, screenX, screenY, owner, nullptr);
  PostMessageA(owner, WM_NULL, 0, 0);
  if (command)
    if (MenuItem* item = FromCommand(command)) item->Click();
}

// ---- the XP look ------------------------------------------------------------------

void SetXpMenus(bool on) {
  // Reassigning each caption triggers Refresh, which describes the entry again under the new
  // owner-draw flag.
  if (xpMenus == on) return;
  xpMenus = on;
  std::vector<MenuItem*> items(AllItems().begin(), AllItems().end());
  for (MenuItem* item : items) item->SetCaption(item->Caption());  // re-describes the entry
}

bool XpMenus() { return xpMenus; }

// Separators measure 10 by 5. Otherwise the width is gutter + 8 + text + 16, plus 24 + the
// shortcut width; text 60 and shortcut 30 give 26+8+60+24+30+16 = 164. The height is at least 22.
bool MeasureMenuItem(MEASUREITEMSTRUCT* measure) {
  MenuItem* item = ItemOf(measure->itemData);
  if (!item) return false;
  if (item->IsSeparator()) {
    measure->itemWidth = 10;
    measure->itemHeight = 5;
    return true;
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, MenuFont(item->IsDefault()));
  std::string text = item->Caption();
  std::string shortcut = item->GetAction() ? item->GetAction()->ShortcutText() : "";
  RECT r{};
  DrawTextA(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  int width = r.right - r.left, height = r.bottom - r.top;
  if (!shortcut.empty()) {
    RECT s{};
    DrawTextA(dc, shortcut.c_str(), -1, &s, DT_CALCRECT | DT_SINGLELINE);
    width += 24 + s.right - s.left;
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  measure->itemWidth = kGutterWidth + 8 + width + 16;
  measure->itemHeight = std::max(22, height + 8);
  return true;
}

// Paints the background and the gutter. A separator is a one-pixel line starting 6 pixels past the
// gutter. The selection box is drawn only for enabled entries.
bool DrawMenuItem(const DRAWITEMSTRUCT* draw) {
  MenuItem* item = ItemOf(draw->itemData);
  if (!item) return false;
  HDC dc = draw->hDC;
  RECT r = draw->rcItem;
  RECT gutter{r.left, r.top, r.left + kGutterWidth, r.bottom};
  FillColor(dc, r, kMenuBack);
  FillColor(dc, gutter, kGutter);
  if (item->IsSeparator()) {
    RECT line{r.left + kGutterWidth + 6, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
    FillColor(dc, line, kSeparator);
    return true;
  }
  bool enabled = !(draw->itemState & (ODS_GRAYED | ODS_DISABLED));
  if (draw->itemState & ODS_SELECTED && enabled) {
    RECT box = r;
    InflateRect(&box, -1, 0);
    FillColor(dc, box, kSelection);
    HBRUSH edge = CreateSolidBrush(kSelectionEdge);
    FrameRect(dc, &box, edge);
    DeleteObject(edge);
  }
  // Picture, or a tick for a checked entry.
  ImageList* images = nullptr;
  // Uses the item's own image list, else the nearest ancestor's, such as one set on the root
  // through Menu::SetImages.
  for (const MenuItem* at = item; at && !images; at = at->ParentItem()) images = at->Images();
  int image = item->ImageIndex();
  if (images && image >= 0 && !item->Checked()) {
    images->Draw(image, dc, r.left + (kGutterWidth - images->Width()) / 2, r.top + (r.bottom - r.top - images->Height()) / 2,
                 !enabled);
  }
  if (item->Checked()) {
    RECT box{r.left + 3, r.top + 2, r.left + kGutterWidth - 3, r.bottom - 2};
    FillColor(dc, box, kSelection);
    HBRUSH edge = CreateSolidBrush(kSelectionEdge);
    FrameRect(dc, &box, edge);
    DeleteObject(edge);
    HPEN pen = CreatePen(PS_SOLID, 2, enabled ? RGB(0, 0, 0) : kDisabledText);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The tick runs from 4 left of the box centre down to 1 left and 3 below, then up to 4 right
    // and 3 above.
    int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    POINT tick[3] = {{cx - 4, cy}, {cx - 1, cy + 3}, {cx + 4, cy - 3}};
    Polyline(dc, tick, 3);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ oldFont = SelectObject(dc, MenuFont(item->IsDefault()));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? GetSysColor(COLOR_MENUTEXT) : kDisabledText);
  RECT text{r.left + kGutterWidth + 8, r.top, r.right - 8, r.bottom};
  // DT_HIDEPREFIX hides access-key underlines when the system reports keyboard cues off; the
  // caption and the shortcut share one rectangle, aligned left and right.
  UINT format = DT_SINGLELINE | DT_VCENTER | ((draw->itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0);
  DrawTextA(dc, item->Caption().c_str(), -1, &text, format | DT_LEFT);
  if (item->GetAction() && item->GetAction()->ShortcutKey())
    DrawTextA(dc, item->GetAction()->ShortcutText().c_str(), -1, &text, format | DT_RIGHT);
  SelectObject(dc, oldFont);
  return true;
}

}  // namespace ui
