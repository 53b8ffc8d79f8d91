// The rename dialog: one line holding a file name. Its text passes through
// the dialog host's Text.
#pragma once

#include <string>

#include "ui/Form.h"

namespace ui {
class Edit;
class Button;
}  // namespace ui

class TRenameForm : public ui::Form {
 public:
  TRenameForm();
  ~TRenameForm() override;

  ui::Edit& edtName() const;
  ui::Button& Button1() const;  // "&OK"
  ui::Button& Button2() const;  // "&Cancel"
};

// Asks for a new name in place of `fileName`: the typed name, or an empty
// text when the user cancelled.
std::string RenameDialog(const std::string& fileName);
