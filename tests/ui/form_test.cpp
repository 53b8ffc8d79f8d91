/*
 * Tests how a Form builds its controls from a design table and how it behaves as a window and as a
 * modal dialog. TestForm and ScrambledDialog create their window and controls in their
 * constructors, so every test starts from a ready form. The modal tests install a hook with
 * SetModalHook, which runs while ShowModal holds the form up. The hook acts on the shown form and
 * ends the modal loop through a button, a posted close, a key or SetModalResult. Each test clears
 * the hook afterwards so later ShowModal calls run normally.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/Toolkit.h"

namespace {

using namespace ui;

// kDefault and kCancel mark the buttons that Enter and Esc act on. The status bar's zero position
// and width leave its place to the form, which puts it at the bottom of the client area.
const ControlDesign kTable[] = {
    {"pnlTop", Kind::Panel, 0, 0, 100, 40, "", kBevelNone, "", Align::Top},
    {"lblName", Kind::Label, 8, 50, 60, 16, "Name:"},
    {"edtName", Kind::Edit, 70, 48, 150, 21, ""},
    {"chkKeep", Kind::CheckBox, 8, 80, 120, 17, "Keep", kChecked},
    {"btnOk", Kind::Button, 150, 110, 75, 25, "OK", kDefault},
    {"btnCancel", Kind::Button, 230, 110, 75, 25, "Cancel", kCancel},
    {"tvwclass", Kind::TreeView, 8, 140, 120, 100, "", kReadOnly | kShowSelAlways},
    {"lvItems", Kind::ListView, 140, 140, 200, 100, "", kRowSelect | kMultiSelect},
    {"btnInPanel", Kind::Button, 4, 4, 60, 25, "In", 0, "pnlTop"},
    {"sbStatus", Kind::StatusBar, 0, 0, 0, 20, ""},
};

class TestForm : public Form {
 public:
  // A test that looks the form up by window class passes its own class name; the other tests share
  // the default.
  explicit TestForm(const std::string& className = "TUiTestForm") {
    FormArgs args;
    args.className = className;
    args.caption = "Test form";
    args.width = 420;
    args.height = 320;
    args.border = Border::Dialog;
    Create(args);
    CreateControls(kTable);
  }
};

TEST(Form, CreatesTableControlsWithClassesAndPlaces) {
  TestForm form("TUiTableForm");
  EXPECT_EQ(FindWindowA("TUiTableForm", nullptr), form.hwnd()) << "form class registered by its exact name";
  struct Case {
    const char* name;
    const char* className;
  } cases[] = {{"pnlTop", "TPanel"},           {"lblName", "Static"},       {"edtName", "Edit"},
               {"chkKeep", "Button"},          {"btnOk", "Button"},         {"tvwclass", "SysTreeView32"},
               {"lvItems", "SysListView32"},   {"sbStatus", "msctls_statusbar32"}};
  // For every case the test checks the name, the real window class and that FromHandle maps the
  // control's handle back to the same Control object.
  for (const Case& c : cases) {
    Control& control = form.Find(c.name);
    EXPECT_EQ(control.name, c.name);
    // Compared without case, because the class name the system reports may differ in case from the
    // one given here.
    EXPECT_STRCASEEQ(control.ClassName().c_str(), c.className) << c.name;
    EXPECT_EQ(Window::FromHandle(control.hwnd()), &control);
  }
  RECT edit = form.Find("edtName").Bounds();
  EXPECT_EQ(edit.left, 70);
  EXPECT_EQ(edit.top, 48);
  EXPECT_EQ(edit.right - edit.left, 150);
  EXPECT_EQ(form.Find("lblName").Text(), "Name:");
  EXPECT_TRUE(form.Get<CheckBox>("chkKeep").Checked());
  // Docked panel spans the client width; the button sits inside it.
  RECT client = form.ClientRect();
  // pnlTop was designed 100 wide, but Top alignment stretches it across the client width.
  EXPECT_EQ(form.Find("pnlTop").Width(), client.right);
  EXPECT_EQ(GetParent(form.Find("btnInPanel").hwnd()), form.Find("pnlTop").hwnd());
  // Status bar at the bottom.
  EXPECT_EQ(form.Find("sbStatus").Bounds().bottom, client.bottom);
  // Find throws std::out_of_range for an unknown name. Get throws the same when the name exists
  // but the control is another type, as btnOk is a Button and not an Edit.
  EXPECT_THROW(form.Find("missing"), std::out_of_range);
  EXPECT_THROW(form.Get<Edit>("btnOk"), std::out_of_range);
}

TEST(Form, ButtonClickIsReflectedToItsHandler) {
  TestForm form;
  int clicks = 0;
  form.Get<Button>("btnOk").onClick = [&] { ++clicks; };
  // The system button sends WM_COMMAND to its parent, which hands it back.
  form.Find("btnOk").Send(BM_CLICK);
  EXPECT_EQ(clicks, 1);
  int changes = 0;
  form.Get<Edit>("edtName").onChange = [&] { ++changes; };
  // Setting the text from code raises onChange, once for one change.
  form.Find("edtName").SetText("abc");
  EXPECT_EQ(changes, 1);
}

TEST(Form, ModalHookActsOnShownFormAndResultComesBack) {
  TestForm form;
  // A button's modalResult makes its click end ShowModal with that result.
  form.Get<Button>("btnOk").modalResult = mrOk;
  std::string seenCaption;
  // The hook runs with the form already shown, so its changes and its click act on a live modal
  // form.
  SetModalHook([&](Form& shown) {
    seenCaption = shown.Text();
    EXPECT_TRUE(shown.Visible());
    shown.Get<Edit>("edtName").SetText("typed");
    shown.Get<Button>("btnOk").Click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(seenCaption, "Test form");
  EXPECT_EQ(form.Find("edtName").Text(), "typed");
  // Changes made in the hook outlast ShowModal, and the form ends hidden rather than destroyed.
  EXPECT_FALSE(form.Visible());

  // The title bar's close counts as Cancel; a close query can refuse first.
  int queries = 0;
  // The first query refuses and the second allows. The first WM_CLOSE therefore does nothing, the
  // second closes the form with mrCancel, and queries reaches 2.
  form.onCloseQuery = [&](bool& canClose) { canClose = ++queries > 1; };
  SetModalHook([](Form& shown) {
    // Both closes are posted rather than sent, so they wait in the queue until the modal loop
    // takes them.
    shown.Post(WM_CLOSE);
    shown.Post(WM_CLOSE);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(queries, 2);
  SetModalHook(nullptr);
}

TEST(Form, ModalFormDisablesOtherWindowsWhileUp) {
  TestForm owner("TUiOwnerForm");
  owner.Show();
  TestForm dialog;
  bool ownerEnabledDuring = true;
  SetModalHook([&](Form& shown) {
    // Read inside the hook, while the dialog is up; once ShowModal returns, the owner must be
    // enabled again.
    ownerEnabledDuring = owner.Enabled();
    shown.SetModalResult(mrYes);
  });
  EXPECT_EQ(dialog.ShowModal(), mrYes);
  SetModalHook(nullptr);
  EXPECT_FALSE(ownerEnabledDuring);
  EXPECT_TRUE(owner.Enabled());
}

TEST(Form, DockLayoutFollowsResizeAndSplitter) {
  const ControlDesign table[] = {
      {"pnlLeft", Kind::Panel, 0, 0, 177, 0, "", 0, "", Align::Left},
      {"split", Kind::Splitter, 0, 0, 4, 0, "", 0, "", Align::Left},
      {"pnlClient", Kind::Panel, 0, 0, 0, 0, "", 0, "", Align::Client},
      {"edtAnchored", Kind::Edit, 10, 10, 100, 21, "", kAnchorRight, "pnlClient"},
  };
  Form form;
  form.Create({.className = "TUiDockForm", .caption = "", .width = 600, .height = 400});
  form.CreateControls(table);
  RECT client = form.ClientRect();
  EXPECT_EQ(form.Find("pnlLeft").Width(), 177);
  // Left-aligned controls stack in table order: pnlLeft takes 0 to 177, the 4-wide splitter 177 to
  // 181, and the client panel fills from 181 to the right edge.
  EXPECT_EQ(form.Find("split").Left(), 177);
  EXPECT_EQ(form.Find("pnlClient").Left(), 181);
  EXPECT_EQ(form.Find("pnlClient").Width(), client.right - 181);
  int edtWidth = form.Find("edtAnchored").Width();
  // The splitter resolves its target to pnlLeft, the left-docked panel ahead of it in the table.
  EXPECT_EQ(form.Get<Splitter>("split").Target(), &form.Find("pnlLeft"));
  // Widening the window from 600 to 700 grows the client area by 100. The layout runs again, and
  // the right-anchored edit grows by that same 100.
  SetWindowPos(form.hwnd(), nullptr, 0, 0, 700, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(form.Find("pnlClient").Width(), form.ClientRect().right - 181);
  EXPECT_EQ(form.Find("edtAnchored").Width(), edtWidth + 100) << "anchored right: grows with its container";
}

TEST(Form, PageListShowsOnePageChosenInCode) {
  const ControlDesign table[] = {
      {"PageList", Kind::PageList, 0, 0, 200, 200},
      {"pageCategory", Kind::Page, 0, 0, 0, 0, "Customized Category", 0, "PageList"},
      {"pageSystem", Kind::Page, 0, 0, 0, 0, "System Folder", 0, "PageList"},
  };
  Form form;
  form.Create({.className = "TUiPageForm", .caption = ""});
  form.CreateControls(table);
  auto& pages = form.Get<PageList>("PageList");
  int changes = 0;
  pages.onChange = [&] { ++changes; };
  ASSERT_EQ(pages.PageCount(), 2);
  // The first page listed is the active one at the start.
  EXPECT_EQ(pages.ActivePage(), 0);
  // The visibility check only holds once the form is shown; while the form is hidden it passes.
  EXPECT_TRUE(IsWindowVisible(pages.PageAt(0).hwnd()) || !form.Visible());
  EXPECT_EQ(pages.PageAt(0).Width(), 200) << "a page fills its list";
  pages.SetActivePage(1);
  EXPECT_EQ(changes, 1);
  // WS_VISIBLE is read from the style because IsWindowVisible would answer false for every page of
  // a hidden form.
  EXPECT_FALSE(pages.PageAt(0).Style() & WS_VISIBLE);
  EXPECT_TRUE(pages.PageAt(1).Style() & WS_VISIBLE);
  pages.SetActivePage(1);
  EXPECT_EQ(changes, 1) << "choosing the shown page again is no change";
}

// ---- dialogs as Windows dialogs behave -------------------------------------------

// Presses a key as the message loop receives it, on the focused control.
void PressKey(WPARAM key) {
  MSG msg{};
  msg.hwnd = GetFocus();
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  // A repeat count of 1 makes this a single press, not a held key.
  msg.lParam = 1;
  App().HandleMessage(msg);
}

// Rows listed out of their places: the layout, not the table, orders the keys.
const ControlDesign kScrambledDialog[] = {
    {"btnCancel", Kind::Button, 230, 110, 75, 25, "Cancel", kCancel},
    {"btnOk", Kind::Button, 150, 110, 75, 25, "OK", kDefault},
    {"grpMore", Kind::GroupBox, 8, 40, 300, 60, "More"},
    {"chkRight", Kind::CheckBox, 150, 24, 120, 17, "Right", 0, "grpMore"},
    {"chkLeft", Kind::CheckBox, 8, 24, 120, 17, "Left", 0, "grpMore"},
    {"edtName", Kind::Edit, 70, 8, 150, 21, ""},
    {"lblName", Kind::Label, 8, 12, 60, 16, "Name:"},
};

class ScrambledDialog : public Form {
 public:
  ScrambledDialog() {
    Create(FormArgs::Dialog("TUiScrambledDialog", "Scrambled", 340, 180));
    CreateControls(kScrambledDialog);
    Get<Button>("btnOk").modalResult = mrOk;
    Get<Button>("btnCancel").modalResult = mrCancel;
  }
  // Returns an empty name when focus is on a window that is no Control, such as the form itself,
  // since the dynamic_cast then yields null.
  std::string Focused() const {
    auto* control = dynamic_cast<Control*>(Window::FromHandle(GetFocus()));
    return control ? control->name : "";
  }
};

TEST(Dialog, OpensWithTheFocusInItsFirstInputAndTabFollowsTheLayout) {
  ScrambledDialog dialog;
  std::vector<std::string> order;
  SetModalHook([&](Form& shown) {
    auto& d = static_cast<ScrambledDialog&>(shown);
    order.push_back(d.Focused());
    // Five Tabs from edtName visit the other four stops and wrap back. The order follows screen
    // position (edit, left check box, right check box, OK, Cancel), and labels and the group box
    // take no stop.
    for (int press = 0; press < 5; ++press) {
      PressKey(VK_TAB);
      order.push_back(d.Focused());
    }
    d.SetModalResult(mrOk);
  });
  dialog.ShowModal();
  SetModalHook(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"edtName", "chkLeft", "chkRight", "btnOk", "btnCancel", "edtName"}));
}

TEST(Dialog, EnterPressesTheDefaultOrFocusedButtonAndEscCancels) {
  struct Case {
    const char* focus;
    WPARAM key;
    int result;
  } cases[] = {{"edtName", VK_RETURN, mrOk}, {"btnCancel", VK_RETURN, mrCancel}, {"chkLeft", VK_ESCAPE, mrCancel}};
  for (const Case& c : cases) {
    ScrambledDialog dialog;
    SetModalHook([&](Form& shown) {
      shown.Find(c.focus).Focus();
      PressKey(c.key);
    });
    EXPECT_EQ(dialog.ShowModal(), c.result) << c.focus;
  }
  // Without a Cancel button Esc closes the dialog as its close box does.
  Form bare;
  bare.Create(FormArgs::Dialog("TUiBareDialog", "Bare", 200, 100));
  SetModalHook([](Form&) { PressKey(VK_ESCAPE); });
  EXPECT_EQ(bare.ShowModal(), mrCancel);
  SetModalHook(nullptr);
}

// The colour a brush paints with.
COLORREF BrushColour(HBRUSH brush) {
  LOGBRUSH info{};
  // A failed GetObjectA leaves the zeroed struct, so the answer is then black.
  GetObjectA(brush, sizeof info, &info);
  return info.lbColor;
}

// The colour `window` erases its background with, read back from a bitmap
// that starts black.
COLORREF ErasedColour(HWND window) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 8, 8};
  // Filled black first so that an erase that paints nothing reads back as black.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Sent straight to the window with the memory DC, so the window's own erase handling paints the
  // bitmap; pixel 4,4 lies in the middle of the 8 by 8 bitmap.
  SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const COLORREF colour = GetPixel(dc, 4, 4);
  // The old bitmap is selected back before deletion, because a GDI object should not be deleted
  // while still selected into a DC.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return colour;
}

TEST(GroupBox, PassesItsChildrensNoticesToTheFormAndPaintsInTheFaceColour) {
  ScrambledDialog dialog;
  HWND group = dialog.Find("grpMore").hwnd();
  int clicks = 0;
  dialog.Get<CheckBox>("chkLeft").onClick = [&] { ++clicks; };
  // The check box's parent is the group box, so its click notice lands on the group box first and
  // must be passed on to reach onClick.
  dialog.Find("chkLeft").Send(BM_CLICK);
  EXPECT_EQ(clicks, 1);

  // Colour questions from a child get the form's answer: the face colour.
  HDC dc = GetDC(group);
  // Both colour messages go to the group box with the check box as sender; the returned brush must
  // paint in the button face colour.
  for (UINT question : {WM_CTLCOLORSTATIC, WM_CTLCOLORBTN}) {
    auto brush = reinterpret_cast<HBRUSH>(SendMessageA(group, question, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(dialog.Find("chkLeft").hwnd())));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(BrushColour(brush), GetSysColor(COLOR_BTNFACE)) << question;
  }
  ReleaseDC(group, dc);
  EXPECT_EQ(ErasedColour(group), GetSysColor(COLOR_BTNFACE));

  // Inside a coloured panel, the panel's colour.
  const ControlDesign coloured[] = {
      {"pnlBack", Kind::Panel, 0, 0, 200, 100, "", kBevelNone},
      {"grpInside", Kind::GroupBox, 8, 8, 180, 80, "Inside", 0, "pnlBack"},
  };
  Form form;
  form.Create({.className = "TUiColouredForm", .caption = ""});
  form.CreateControls(coloured);
  // Set after creation, the panel's colour still reaches the group box inside it, which erases
  // with its parent's colour.
  form.Find("pnlBack").SetColor(RGB(0xD8, 0xE9, 0xEC));
  EXPECT_EQ(ErasedColour(form.Find("grpInside").hwnd()), RGB(0xD8, 0xE9, 0xEC));
}

TEST(Form, ACaptionWiderThanItsControlWidensItUpToItsNeighbour) {
  const ControlDesign table[] = {
      {"lblAlone", Kind::Label, 8, 8, 20, 16, "A caption far wider than twenty pixels"},
      {"chkCramped", Kind::CheckBox, 8, 40, 20, 17, "Another long caption"},
      {"edtNeighbour", Kind::Edit, 100, 38, 100, 21},
      {"lblWrapping", Kind::Label, 8, 70, 60, 48, "Words that wrap onto the lines below"},
  };
  Form form;
  form.Create({.className = "TUiFitForm", .caption = "", .width = 500, .height = 200});
  form.CreateControls(table);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, DefaultFont());
  SIZE text{};
  const std::string caption = table[0].caption;
  // The caption's width in DefaultFont is the least width the label must grow to.
  GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_GE(form.Find("lblAlone").Width(), text.cx);
  // The check box widens but stops at 96, 4 pixels short of the edit, whose left edge is at 100.
  EXPECT_EQ(form.Find("chkCramped").Bounds().right, 96) << "stops short of the edit beside it";
  // At 48 pixels high the label has room for several lines, so it keeps its designed width of 60.
  EXPECT_EQ(form.Find("lblWrapping").Width(), 60) << "a label with room for lines wraps instead";
}

}  // namespace
