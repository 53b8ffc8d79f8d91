/*
 * Builds the search dialog from a fixed layout, with its three check boxes placed inside
 * GroupBox1. Load copies the criteria into the controls before the dialog is shown, and Store
 * copies them back afterwards. Both cut the text to kSearchTextMax, so a longer text never reaches
 * the edit or the criteria. OK and Cancel close the modal dialog with mrOk and mrCancel.
 */
#include "mainwindow/searchUnit.h"

#include <windows.h>

#include "catalogue/delegate.h"
#include "ui/Controls.h"
#include "ui/Menu.h"

using namespace ui;

namespace {

const ControlDesign kLayout[] = {
    {"Label1", Kind::Label, 32, 30, 60, 17, "Text to find "},
    {"edt_for_search", Kind::Edit, 96, 24, 217, 21},
    {"GroupBox1", Kind::GroupBox, 32, 64, 281, 57, "  Search in  "},
    {"chk_search_in_filename", Kind::CheckBox, 8, 24, 65, 17, "Filename", 0, "GroupBox1"},
    {"chk_search_in_url", Kind::CheckBox, 88, 24, 81, 17, "Source URL", 0, "GroupBox1"},
    {"chk_search_in_comment", Kind::CheckBox, 192, 24, 73, 17, "Comment", 0, "GroupBox1"},
    {"btnOk", Kind::Button, 163, 137, 75, 25, "OK", kDefault},
    {"btnCancel", Kind::Button, 238, 137, 75, 25, "Cancel", kCancel},
};

}  // namespace

TFrmSearch::TFrmSearch() {
  Create(FormArgs::Dialog("TFrmSearch", "Search", 351, 203));
  CreateControls(kLayout);
  // The edit's typing limit is the same kSearchTextMax that Load and Store cut to.
  edt_for_search().Send(EM_LIMITTEXT, kSearchTextMax);
  btnOk().modalResult = mrOk;
  btnCancel().modalResult = mrCancel;
  // The menu style follows the xpstyle option only once the options exist.
  if (AppOptions) SetXpMenus(AppOptions->b_xpstyle);
}

TFrmSearch::~TFrmSearch() { Destroy(); }

Edit& TFrmSearch::edt_for_search() const { return Get<Edit>("edt_for_search"); }
CheckBox& TFrmSearch::chk_search_in_filename() const { return Get<CheckBox>("chk_search_in_filename"); }
CheckBox& TFrmSearch::chk_search_in_url() const { return Get<CheckBox>("chk_search_in_url"); }
CheckBox& TFrmSearch::chk_search_in_comment() const { return Get<CheckBox>("chk_search_in_comment"); }
Button& TFrmSearch::btnOk() const { return Get<Button>("btnOk"); }
Button& TFrmSearch::btnCancel() const { return Get<Button>("btnCancel"); }

void TFrmSearch::Load(const TSearchCriteria& criteria) {
  edt_for_search().SetText(criteria.text.substr(0, kSearchTextMax));
  chk_search_in_filename().SetChecked(criteria.inFileName);
  chk_search_in_url().SetChecked(criteria.inUrl);
  chk_search_in_comment().SetChecked(criteria.inComment);
}

void TFrmSearch::Store(TSearchCriteria& criteria) const {
  // Cutting here also bounds text put into the edit by means other than typing.
  criteria.text = edt_for_search().Text().substr(0, kSearchTextMax);
  criteria.inFileName = chk_search_in_filename().Checked();
  criteria.inUrl = chk_search_in_url().Checked();
  criteria.inComment = chk_search_in_comment().Checked();
}
