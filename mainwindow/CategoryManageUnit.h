// The category dialog: a category's name and folder, for a new category under
// a tree node ("Add") or an existing one ("Modify"). It edits the record
// handed in through the dialog host and hands it back after a successful OK;
// storing it is the caller's business. The page extension opens it too.
#pragma once

#include <string>

#include "catalogue/valueObject.h"
#include "ui/Form.h"

namespace ui {
class Edit;
class Label;
class Button;
}  // namespace ui

inline constexpr const char* kBrowseCategoryFolderTitle = "Select a directory for this Category";

class TCategoryManage : public ui::Form {
 public:
  // Reads the record and the mode from WindowUtil.
  TCategoryManage();
  ~TCategoryManage() override;

  ui::Edit& edtcatname() const;
  ui::Edit& edtcatpath() const;
  ui::Label& lblCatHint() const;
  ui::Button& BitBtn1() const;
  ui::Button& btnOk() const;
  ui::Button& btnCancel() const;

  void edtcatnameChange();
  void BitBtn1Click();
  void btnOkClick();
  void btnCancelClick();

 private:
  void FormCreate();

  TCategoryObject* category_ = nullptr;
  std::string mode_;
  // The parent's folder: the path follows it plus the name while adding.
  std::string baseFolder_;
  // Where a relative path goes: the folder of the built-in "Downloaded"
  // category, whatever folder the program was started from.
  std::string libraryFolder_;
};
