#include <gtest/gtest.h>

#include "ui/Toolkit.h"

namespace {

using namespace ui;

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
  for (const Case& c : cases) {
    Control& control = form.Find(c.name);
    EXPECT_EQ(control.name, c.name);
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
  EXPECT_EQ(form.Find("pnlTop").Width(), client.right);
  EXPECT_EQ(GetParent(form.Find("btnInPanel").hwnd()), form.Find("pnlTop").hwnd());
  // Status bar at the bottom.
  EXPECT_EQ(form.Find("sbStatus").Bounds().bottom, client.bottom);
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
  form.Find("edtName").SetText("abc");
  EXPECT_EQ(changes, 1);
}

TEST(Form, ModalHookActsOnShownFormAndResultComesBack) {
  TestForm form;
  form.Get<Button>("btnOk").modalResult = mrOk;
  std::string seenCaption;
  SetModalHook([&](Form& shown) {
    seenCaption = shown.Text();
    EXPECT_TRUE(shown.Visible());
    shown.Get<Edit>("edtName").SetText("typed");
    shown.Get<Button>("btnOk").Click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(seenCaption, "Test form");
  EXPECT_EQ(form.Find("edtName").Text(), "typed");
  EXPECT_FALSE(form.Visible());

  // The title bar's close counts as Cancel; a close query can refuse first.
  int queries = 0;
  form.onCloseQuery = [&](bool& canClose) { canClose = ++queries > 1; };
  SetModalHook([](Form& shown) {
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
  EXPECT_EQ(form.Find("split").Left(), 177);
  EXPECT_EQ(form.Find("pnlClient").Left(), 181);
  EXPECT_EQ(form.Find("pnlClient").Width(), client.right - 181);
  int edtWidth = form.Find("edtAnchored").Width();
  EXPECT_EQ(form.Get<Splitter>("split").Target(), &form.Find("pnlLeft"));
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
  EXPECT_EQ(pages.ActivePage(), 0);
  EXPECT_TRUE(IsWindowVisible(pages.PageAt(0).hwnd()) || !form.Visible());
  EXPECT_EQ(pages.PageAt(0).Width(), 200) << "a page fills its list";
  pages.SetActivePage(1);
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(pages.PageAt(0).Style() & WS_VISIBLE);
  EXPECT_TRUE(pages.PageAt(1).Style() & WS_VISIBLE);
  pages.SetActivePage(1);
  EXPECT_EQ(changes, 1) << "choosing the shown page again is no change";
}

}  // namespace
