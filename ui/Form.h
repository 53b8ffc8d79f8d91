// Forms: top-level windows whose controls are declared in a table taken
// straight from the design, looked up by name, with the VCL-style events
// (show, close, close-query, destroy, resize) and modal showing.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/Window.h"

namespace ui {

class MainMenu;
class Action;

// The kinds of control a form table can declare.
enum class Kind {
  Label,
  Button,
  Edit,        // single line; kMultiLine makes it a memo
  CheckBox,
  RadioButton,
  ComboBox,    // drop-down list; kSimple for a simple (edit) combo
  GroupBox,    // container
  Panel,       // container with a bevel
  Splitter,    // docked beside the control it resizes
  PageList,    // container of Page children, tabs hidden, page chosen in code
  Page,        // one page of a PageList or PageControl (its parent)
  PageControl, // container of Page children with a real tab per page
  TreeView,
  ListView,    // report view
  InfoGrid,    // two-column name/value grid
  ToolBar,     // docks to the top
  StatusBar,   // docks to the bottom
  TrackBar,    // the slider, range 0-100
  Image,       // a picture, clickable
  FlatButton,  // class "TFlatButton": picture + caption, flat
  HoverImage,  // picture that changes under the mouse
  TreeCombo,   // drop-down category tree
  FolderTree,  // folders of the file system
  FileList,    // files of a folder matching a mask
  ProgressBar, // how far a long task has come, range 0-100
};

// Settings bits of a table row; each kind reads those that apply to it.
enum Setting : unsigned {
  kHidden = 1u << 0,
  kDisabled = 1u << 1,
  kReadOnly = 1u << 2,
  kMultiLine = 1u << 3,     // edit: memo with scroll bars
  kBold = 1u << 4,          // label, check box, button: bold font
  kDefault = 1u << 5,       // button: Enter presses it
  kCancel = 1u << 6,        // button: Escape presses it
  kMultiSelect = 1u << 7,   // list view
  kRowSelect = 1u << 8,     // list view: whole-row selection
  kGridLines = 1u << 9,     // list view
  kNoHeader = 1u << 10,     // list view
  kCheckBoxes = 1u << 11,   // list view
  kShowSelAlways = 1u << 12,  // tree and list views
  kChecked = 1u << 13,      // check box, radio button
  kPassword = 1u << 14,     // edit
  kSimple = 1u << 15,       // combo box: simple style
  kBevelNone = 1u << 16,    // panel
  kBevelLowered = 1u << 17, // panel (raised by default)
  kDragSource = 1u << 18,   // list view: rows can be dragged
  kAnchorRight = 1u << 19,  // keeps its distance to the right edge
  kAnchorBottom = 1u << 20, // keeps its distance to the bottom edge
  kTransparent = 1u << 21,  // label: parent's background
  kBorder = 1u << 22,       // label, image, panel: thin border
};

// One row of a form's control table. Positions are in the client
// coordinates of the parent (the form, or the named container).
struct ControlDesign {
  const char* name;
  Kind kind;
  int left = 0, top = 0, width = 0, height = 0;
  const char* caption = "";
  unsigned settings = 0;
  const char* parent = "";  // name of an earlier container row; "" = the form
  Align align = Align::None;
};

// Modal results, with the values of the system's dialog ids.
enum ModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum class Border { Sizeable, Dialog, Single, ToolWindow, SizeableToolWindow, None };
enum class Position { Designed, ScreenCenter, OwnerCenter };
enum class CloseAction { None, Hide, Free, Minimize };

struct FormArgs {
  std::string className;   // registered exactly, e.g. "TReelkeepMain"
  std::string caption;
  int left = 0, top = 0;   // with Position::Designed
  int width = 400, height = 300;  // outer size
  Border border = Border::Sizeable;
  Position position = Position::ScreenCenter;
  bool stayOnTop = false;
  bool minimizeBox = true, maximizeBox = true;
  bool showHints = true;
  bool appWindow = false;  // own task-bar button (the main form has one)
  HWND owner = nullptr;    // nullptr: the main form (or nothing for the main form)
  HICON icon = nullptr;    // nullptr: the application's icon
  COLORREF color = CLR_INVALID;  // client background; CLR_INVALID: button face

  // A dialog: fixed border, centred on the screen, no minimize or maximize box.
  static FormArgs Dialog(std::string className, std::string caption, int width = 400, int height = 300) {
    FormArgs args;
    args.className = std::move(className);
    args.caption = std::move(caption);
    args.width = width;
    args.height = height;
    args.border = Border::Dialog;
    args.minimizeBox = args.maximizeBox = false;
    return args;
  }
};

class Form : public Window {
 public:
  Form() = default;
  ~Form() override;

  static Form* FromHandle(HWND hwnd);

  // Creates the window, hidden. Call once, then CreateControls.
  void Create(const FormArgs& args);
  // Creates the controls of a design table, in order.
  void CreateControls(std::span<const ControlDesign> table);
  // Creates one more control (as a table row would).
  Control& Add(const ControlDesign& design);

  // The control of that design name; throws std::out_of_range when missing
  // or of another type.
  Control& Find(const std::string& name) const;
  Control* TryFind(const std::string& name) const;
  template <class T>
  T& Get(const std::string& name) const;

  void Show();  // runs onShow when the form was hidden
  void ShowMaximized();
  void Hide();
  // Asks onCloseQuery, then runs onClose; a modal form ends its loop with
  // mrCancel unless a result was set; closing the main form ends the program.
  void Close();
  // Shows the form modally: the other windows of the program are disabled and
  // a nested loop runs until ModalResult becomes non-zero or the form closes.
  int ShowModal();
  bool Modal() const { return modal_; }
  int modalResult() const { return modalResult_; }
  void SetModalResult(int result);

  void SetMenu(MainMenu* menu);
  MainMenu* Menu() const { return menu_; }
  // Keyboard shortcuts (e.g. Ctrl+F, F3) of the form's actions and menus.
  void AddShortcut(UINT virtualKey, bool ctrl, bool shift, bool alt, std::function<void()> run);
  void AddShortcut(Action& action);  // uses the action's shortcut
  // Called by the message loop for key presses inside this form: shortcuts,
  // then Enter for the default (or focused) button and Esc for Cancel.
  bool HandleShortcut(UINT virtualKey);

  // The enabled tab stops in the order of the layout: rows from top to
  // bottom, each from left to right; a container's stops where it stands.
  std::vector<HWND> TabOrder() const;
  // The stop after (or before) `from`, or a child holding `from`; wraps round.
  HWND NextTabStop(HWND from, bool backward) const;
  // Where the focus goes when the form opens: its first input that is not a
  // push button, else its default button, else its first stop.
  HWND FirstInput() const;

  void SetStayOnTop(bool on);
  void CenterOnScreen();
  void CenterOn(HWND other);
  const FormArgs& Args() const { return args_; }
  // Lays the docked and anchored children out again.
  void Realign();

  std::function<void()> onShow;       // before each showing
  std::function<void(bool& canClose)> onCloseQuery;
  std::function<void(CloseAction& action)> onClose;
  std::function<void()> onDestroy;    // before the window goes
  std::function<void()> onResize;
  std::function<void()> onActivate;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Forgets the controls once their windows are gone with the form's (a
  // parent in another program was closed), so that Create can make it again.
  void ForgetControls();

 private:
  Control& Place(std::unique_ptr<Control> control, const ControlDesign& design);
  // Gives the focus back to the control that had it, or to the first input.
  void RestoreFocus();

  FormArgs args_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<std::string, Control*> byName_;
  MainMenu* menu_ = nullptr;
  struct Shortcut { UINT key; bool ctrl, shift, alt; std::function<void()> run; };
  std::vector<Shortcut> shortcuts_;
  Control* defaultButton_ = nullptr;
  Control* cancelButton_ = nullptr;
  HWND lastFocus_ = nullptr;  // kept while the form is inactive
  bool shown_ = false;
  bool modal_ = false;
  int modalResult_ = mrNone;
  bool closing_ = false;
};

template <class T>
T& Form::Get(const std::string& name) const {
  T* control = dynamic_cast<T*>(&Find(name));
  if (!control) throw std::out_of_range("control " + name + " has another type");
  return *control;
}

// Called with every form shown by ShowModal once it is visible and before its
// loop runs; tests set fields, click and close it from here. nullptr: none.
void SetModalHook(std::function<void(Form&)> hook);

// Lays out the docked (Align) and anchored children of a container window.
void LayoutChildren(HWND container);

}  // namespace ui
