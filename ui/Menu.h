// Actions, menu items, the main menu and pop-up menus, and the switchable
// XP-look menu drawing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace ui {

class ImageList;

// Anything that shows an action (menu items, tool buttons): told on change.
class ActionClient {
 public:
  virtual ~ActionClient() = default;
  virtual void ActionChanged() = 0;
};

// A command shared by menu items and tool buttons: changing the action
// changes every item and button that shows it.
class Action {
 public:
  explicit Action(std::string caption = "", std::string hint = "");
  ~Action();
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  std::string name;
  std::function<void()> onExecute;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool Checked() const { return checked_; }
  void SetChecked(bool on);
  bool Visible() const { return visible_; }
  void SetVisible(bool on);
  int ImageIndex() const { return image_; }
  void SetImageIndex(int image);
  // Keyboard shortcut, e.g. ('F', ctrl) for Ctrl+F; forms pick it up through
  // Form::AddShortcut(action). Its text shows in menu items.
  void SetShortcut(UINT virtualKey, bool ctrl = false, bool shift = false, bool alt = false);
  UINT ShortcutKey() const { return key_; }
  bool ShortcutCtrl() const { return ctrl_; }
  bool ShortcutShift() const { return shift_; }
  bool ShortcutAlt() const { return alt_; }
  std::string ShortcutText() const;

  // Runs onExecute inside the exception funnel when enabled; false when not run.
  bool Execute();

  void Attach(ActionClient* client);
  void Detach(ActionClient* client);

 private:
  void Changed();
  std::string caption_, hint_;
  bool enabled_ = true, checked_ = false, visible_ = true;
  int image_ = -1;
  UINT key_ = 0;
  bool ctrl_ = false, shift_ = false, alt_ = false;
  std::vector<ActionClient*> clients_;
};

// One entry of a menu: a command (own caption and onClick, or an action), a
// separator, or a sub-menu (it has items). Owned by its parent.
class MenuItem : public ActionClient {
 public:
  ~MenuItem() override;

  std::string name;  // design name, e.g. "ShowWindow1"
  std::function<void()> onClick;

  // Sub-items; each returns the new item.
  MenuItem& Add(const std::string& caption, std::function<void()> onClick = {});
  MenuItem& Add(Action& action);
  MenuItem& AddSeparator();
  MenuItem& Add(const std::string& caption, const std::string& name, std::function<void()> onClick = {});
  int Count() const { return static_cast<int>(items_.size()); }
  MenuItem& Item(int index) const { return *items_.at(index); }
  // Searches the sub-items at any depth by design name, then by caption.
  MenuItem* Find(const std::string& nameOrCaption);

  std::string Caption() const;
  void SetCaption(const std::string& caption);
  bool Checked() const;
  void SetChecked(bool on);
  bool Enabled() const;
  void SetEnabled(bool on);
  bool Visible() const;
  void SetVisible(bool on);
  bool IsDefault() const { return default_; }
  void SetDefault(bool on);  // drawn bold
  bool IsSeparator() const { return separator_; }
  Action* GetAction() const { return action_; }
  void SetImage(ImageList* list, int index);  // drawn in the XP look
  ImageList* Images() const { return images_; }
  int ImageIndex() const { return image_; }
  UINT CommandId() const { return id_; }
  HMENU SubMenu() const { return sub_; }
  MenuItem* ParentItem() const { return parent_; }

  // As the user would: the action's Execute, else onClick, inside the funnel.
  void Click();

  void ActionChanged() override;

  // The command id of a menu or tool button created by this toolkit; used by
  // the forms to route WM_COMMAND. nullptr when unknown.
  static MenuItem* FromCommand(UINT id);

 protected:
  friend class Menu;
  MenuItem() = default;
  MenuItem(MenuItem* parent, std::string caption);
  HMENU EnsureSubMenu(bool popup);
  void Insert();   // into the parent's HMENU at its visible position
  void Refresh();  // the HMENU entry from the fields
  int VisiblePosition() const;

  MenuItem* parent_ = nullptr;
  std::vector<std::unique_ptr<MenuItem>> items_;
  std::string caption_;
  bool checked_ = false, enabled_ = true, visible_ = true, default_ = false, separator_ = false;
  Action* action_ = nullptr;
  ImageList* images_ = nullptr;
  int image_ = -1;
  UINT id_ = 0;
  HMENU sub_ = nullptr;
  bool barItem_ = false;  // a title of the menu bar
};

// The root of a menu tree; its items are the menu's entries.
class Menu : public MenuItem {
 public:
  HMENU Handle() const { return sub_; }
  void SetImages(ImageList* images) { images_ = images; }
  // The window showing this menu bar (set by Form::SetMenu).
  void AttachTo(HWND window) { window_ = window; }
  HWND AttachedWindow() const { return window_; }

 protected:
  explicit Menu(bool bar);
  bool bar_ = false;
  HWND window_ = nullptr;
};

// The menu bar of a form (Form::SetMenu); its items are the titles.
class MainMenu : public Menu {
 public:
  MainMenu();
  ~MainMenu() override;
};

class PopupMenu : public Menu {
 public:
  PopupMenu();
  ~PopupMenu() override;
  std::function<void()> onPopup;  // just before showing
  // Shows the menu at a screen point and runs the chosen entry. `owner`
  // receives the menu messages (nullptr: the application window).
  void Popup(int screenX, int screenY, HWND owner = nullptr);
};

// The XP look for every menu of the program, switched as a whole; plain
// system menus when off.
void SetXpMenus(bool on);
bool XpMenus();

// Owner-drawn menu messages; forms and the application window call these.
bool MeasureMenuItem(MEASUREITEMSTRUCT* item);
bool DrawMenuItem(const DRAWITEMSTRUCT* item);

}  // namespace ui
