// The search dialog: the text to find and the fields to find it in.
#pragma once

#include "mainwindow/commandRules.h"
#include "ui/Form.h"

namespace ui {
class Edit;
class CheckBox;
class Button;
}  // namespace ui

class TFrmSearch : public ui::Form {
 public:
  TFrmSearch();
  ~TFrmSearch() override;

  ui::Edit& edt_for_search() const;
  ui::CheckBox& chk_search_in_filename() const;
  ui::CheckBox& chk_search_in_url() const;
  ui::CheckBox& chk_search_in_comment() const;
  ui::Button& btnOk() const;
  ui::Button& btnCancel() const;

  // The criteria into the fields, and the fields back into the criteria.
  void Load(const TSearchCriteria& criteria);
  void Store(TSearchCriteria& criteria) const;
};
