#include "mainwindow/CategoryManageUnit.h"

#include <windows.h>

#include "catalogue/addFlashUrl.h"
#include "catalogue/delegate.h"
#include "downloads/TaskManager.h"
#include "forms/windowUtil.h"
#include "mainwindow/commandRules.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"

using namespace ui;

namespace {

constexpr int64_t kDownloadedCategoryId = 2;

const ControlDesign kLayout[] = {
    {"Label1", Kind::Label, 24, 32, 84, 17, "Category name:"},
    {"edtcatname", Kind::Edit, 112, 24, 129, 21},
    {"Label2", Kind::Label, 24, 64, 120, 17, "Category path:"},
    {"edtcatpath", Kind::Edit, 24, 80, 217, 21},
    {"BitBtn1", Kind::Button, 248, 80, 25, 25, "..."},
    {"lblCatHint", Kind::Label, 24, 112, 250, 17, ""},
    {"btnOk", Kind::Button, 88, 145, 75, 25, "OK", kDefault | kDisabled},
    {"btnCancel", Kind::Button, 168, 145, 75, 25, "Cancel", kCancel},
};

// Window size for a wanted client size under the form's own frame.
void SetClientSize(Form& form, int width, int height) {
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(form.Style()), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(form.hwnd(), GWL_EXSTYLE)));
  SetWindowPos(form.hwnd(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TCategoryManage::TCategoryManage() {
  Create(FormArgs::Dialog("TCategoryManage", "Add a New Category"));
  SetClientSize(*this, 292, 187);
  CenterOnScreen();
  CreateControls(kLayout);
  edtcatname().Send(EM_LIMITTEXT, TCategoryObject::kNameMax);
  edtcatname().onChange = [this] { edtcatnameChange(); };
  BitBtn1().onClick = [this] { BitBtn1Click(); };
  btnOk().onClick = [this] { btnOkClick(); };
  btnCancel().onClick = [this] { btnCancelClick(); };
  FormCreate();
}

TCategoryManage::~TCategoryManage() { Destroy(); }

Edit& TCategoryManage::edtcatname() const { return Get<Edit>("edtcatname"); }
Edit& TCategoryManage::edtcatpath() const { return Get<Edit>("edtcatpath"); }
Label& TCategoryManage::lblCatHint() const { return Get<Label>("lblCatHint"); }
Button& TCategoryManage::BitBtn1() const { return Get<Button>("BitBtn1"); }
Button& TCategoryManage::btnOk() const { return Get<Button>("btnOk"); }
Button& TCategoryManage::btnCancel() const { return Get<Button>("btnCancel"); }

void TCategoryManage::FormCreate() {
  category_ = WindowUtil ? WindowUtil->ParamAs<TCategoryObject>() : nullptr;
  mode_ = WindowUtil ? WindowUtil->Mode : "Add";
  if (CategoryDelegate)
    if (auto library = CategoryDelegate->GetCategory(kDownloadedCategoryId)) libraryFolder_ = library->path;
  if (!category_) return;

  if (mode_ == "Modify") {
    edtcatname().SetText(category_->name);
    edtcatpath().SetText(category_->path);
    return;
  }
  auto parent = CategoryDelegate ? CategoryDelegate->GetCategory(category_->parent_id) : nullptr;
  if (parent) {
    lblCatHint().SetText("Sub Category of : [" + std::to_string(parent->id) + "," + parent->name + "]");
    baseFolder_ = parent->path;
  } else {
    // A category under the root shows under "Downloaded": its folder too.
    baseFolder_ = libraryFolder_;
  }
  edtcatname().SetText(category_->name);
  edtcatpath().SetText(baseFolder_);
  // Filling the fields is not the user's change.
  btnOk().SetEnabled(false);
}

void TCategoryManage::edtcatnameChange() {
  btnOk().SetEnabled(true);
  if (mode_ == "Add") edtcatpath().SetText(CategoryPathFor(baseFolder_, edtcatname().Text()));
}

void TCategoryManage::BitBtn1Click() {
  std::string folder;
  if (GetDialogs().BrowseFolder(folder, kBrowseCategoryFolderTitle) && !folder.empty())
    edtcatpath().SetText(folder);
}

void TCategoryManage::btnOkClick() {
  // The name becomes a folder name: nothing that leaves the parent's folder.
  const std::string name = edtcatname().Text();
  if (const std::string why = RefuseFileName(name); !why.empty()) {
    GetDialogs().ShowMessage(why);
    edtcatname().Focus();
    return;
  }
  const std::string typed = edtcatpath().Text();
  if (typed.empty()) {
    GetDialogs().ShowMessage("the path is not specified yet");
    WindowUtil->CloseDialog(this, std::any());
    return;
  }
  const std::string path = ResolveAgainst(typed, libraryFolder_);
  // A longer path would be stored cut short, naming another folder.
  if (WithTrailingBackslash(path).size() > TCategoryObject::kPathMax) {
    GetDialogs().ShowMessage("The folder \"" + path + "\" is too long: a category's folder may have at most " +
                             std::to_string(TCategoryObject::kPathMax - 1) + " characters.");
    edtcatpath().Focus();
    return;
  }
  if (!FolderExists(path) && !ForceDirectories(path)) {
    GetDialogs().ShowMessage("The folder \"" + path + "\" cannot be created.");
    WindowUtil->CloseDialog(this, std::any());
    return;
  }
  if (!category_) {
    WindowUtil->CloseDialog(this, std::any());
    return;
  }
  category_->name = name;
  category_->path = path;
  WindowUtil->CloseDialog(this, category_);
}

void TCategoryManage::btnCancelClick() {
  if (WindowUtil) WindowUtil->CloseDialog(this, std::any());
}
