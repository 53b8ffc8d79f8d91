/*
 * Builds the rename dialog from a fixed layout and passes the name through WindowUtil->Text.
 * RenameDialog writes the name there, onShow copies it into the edit and selects it, OK copies the
 * edit back, and RenameDialog returns it only when the dialog closed with mrOk. Without WindowUtil
 * it returns an empty text and shows nothing.
 */
#include "mainwindow/renameUnit.h"

#include "catalogue/valueObject.h"
#include "forms/windowUtil.h"
#include "ui/Controls.h"

using namespace ui;

namespace {

const ControlDesign kLayout[] = {
    {"edtName", Kind::Edit, 16, 24, 345, 21},
    {"Button1", Kind::Button, 240, 64, 59, 25, "&OK", kDefault},
    {"Button2", Kind::Button, 312, 64, 51, 25, "&Cancel", kCancel},
};

}  // namespace

TRenameForm::TRenameForm() {
  FormArgs args = FormArgs::Dialog("TRenameForm", "rename", 387, 127);
  args.position = Position::Designed;
  args.left = 320;
  args.top = 240;
  Create(args);
  CreateControls(kLayout);
  // Typing is limited to kSaveFileNameMax characters, the longest name an item may be saved under.
  edtName().Send(EM_LIMITTEXT, TFlashItemObject::kSaveFileNameMax);
  Button1().modalResult = mrOk;
  Button2().modalResult = mrCancel;
  onShow = [this] {
    if (WindowUtil) edtName().SetText(WindowUtil->Text);
    edtName().Focus();
    edtName().SelectAll();
  };
  Button1().onClick = [this] {
    if (WindowUtil) WindowUtil->Text = edtName().Text();
  };
}

TRenameForm::~TRenameForm() { Destroy(); }

Edit& TRenameForm::edtName() const { return Get<Edit>("edtName"); }
Button& TRenameForm::Button1() const { return Get<Button>("Button1"); }
Button& TRenameForm::Button2() const { return Get<Button>("Button2"); }

std::string RenameDialog(const std::string& fileName) {
  if (!WindowUtil) return "";
  WindowUtil->Text = fileName;
  TRenameForm form;
  return form.ShowModal() == mrOk ? WindowUtil->Text : std::string();
}
