// The add-task dialog: the address of one movie to download, or the
// properties of a stored flash item. It edits the item handed in through the
// dialog host and hands it back on OK; storing it is the caller's business.
#pragma once

#include <string>

#include "catalogue/valueObject.h"
#include "ui/Form.h"

namespace ui {
class Edit;
class ComboBox;
class RadioButton;
class TreeComboBox;
class Button;
class Image;
}  // namespace ui

// The folder shown until a category supplies its own.
inline constexpr const char* kDefaultSaveFolder = "c:\\my flashes\\";

// The video site whose watch pages are rewritten: the value "videosite" under
// HKCU\SoftWare\reelkeep\, or the built-in site when it is missing or empty.
std::string VideoSiteRoot();

class TAddTaskfromUrl : public ui::Form {
 public:
  // Reads the item and the mode ("Add" or "Modify") from WindowUtil.
  TAddTaskfromUrl();
  ~TAddTaskfromUrl() override;

  ui::Edit& edtUrl() const;
  ui::TreeComboBox& tvwclass() const;
  ui::ComboBox& cmbSavePath() const;
  ui::Edit& edtSaveFileName() const;
  ui::RadioButton& rdoImmediately() const;
  ui::RadioButton& rdoManually() const;
  ui::Edit& txtcomment() const;
  ui::Button& btnOk() const;
  ui::Button& btnCancel() const;

  void edtUrlChange();
  void tvwclassdropUp();
  void btnOkClick();
  void btnCancelClick();

 private:
  void FormCreate();
  // "immediately" is index 0, "manually" index 1.
  int StartMode() const;
  void SetStartMode(int index);

  TFlashItemObject* item_ = nullptr;
  std::string mode_;
  std::string siteRoot_;
  HICON propertyIcon_ = nullptr;
};
