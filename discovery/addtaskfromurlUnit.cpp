/*
 * Runs the dialog that adds a download item from a typed address or shows an existing item's
 * properties. The constructor builds the controls from kLayout and wires their events, then calls
 * FormCreate. FormCreate takes the item and mode from WindowUtil and fills the fields and the
 * category tree. Typing an address reruns the address rules to enable OK and propose a name.
 * Closing the category drop-down sets the save folder from the category. OK checks the name,
 * writes the fields into the item it was given and hands that item back through CloseDialog.
 */
#include "discovery/addtaskfromurlUnit.h"

#include <windows.h>

#include "catalogue/addFlashUrl.h"
#include "catalogue/delegate.h"
#include "common/programEnvironment.h"
#include "discovery/addTaskRules.h"
#include "forms/categoryTreeView.h"
#include "forms/windowUtil.h"
#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Menu.h"
#include "ui/TreeComboBox.h"

using namespace ui;

namespace {

constexpr COLORREF kTeal = RGB(0, 128, 128);

// OK starts disabled and is enabled only by edtUrlChange; the save folder box is disabled, so its
// text comes only from the code.
const ControlDesign kLayout[] = {
    {"img_new", Kind::Image, 16, 10, 32, 32},
    {"img_property", Kind::Image, 16, 10, 32, 32, "", kHidden},
    {"Label7", Kind::Label, 60, 20, 300, 17, "Download a Flash item Directly", kBold},
    {"GroupBox1", Kind::GroupBox, 10, 50, 400, 292, ""},
    {"lblUrl", Kind::Label, 12, 26, 64, 17, "URL:", 0, "GroupBox1"},
    {"edtUrl", Kind::Edit, 80, 22, 250, 21, "", 0, "GroupBox1"},
    {"Label6", Kind::Label, 336, 26, 56, 17, "(*.swf)", kBold, "GroupBox1"},
    {"lblCategory", Kind::Label, 12, 56, 64, 17, "Category:", 0, "GroupBox1"},
    {"tvwclass", Kind::TreeCombo, 80, 52, 250, 21, "", 0, "GroupBox1"},
    {"lblSavePath", Kind::Label, 12, 86, 64, 17, "Save path:", 0, "GroupBox1"},
    {"cmbSavePath", Kind::ComboBox, 80, 82, 306, 21, "", kSimple | kDisabled, "GroupBox1"},
    {"lblSaveAs", Kind::Label, 12, 116, 64, 17, "Save as:", 0, "GroupBox1"},
    {"edtSaveFileName", Kind::Edit, 80, 112, 306, 21, "", 0, "GroupBox1"},
    {"rdo_start_immediate", Kind::GroupBox, 80, 142, 306, 44, "Start mode", 0, "GroupBox1"},
    {"rdoImmediately", Kind::RadioButton, 12, 18, 120, 18, "immediately", kChecked, "rdo_start_immediate"},
    {"rdoManually", Kind::RadioButton, 150, 18, 120, 18, "manually", 0, "rdo_start_immediate"},
    {"lblComment", Kind::Label, 12, 196, 64, 17, "Comments:", 0, "GroupBox1"},
    {"txtcomment", Kind::Edit, 80, 194, 306, 84, "", kMultiLine, "GroupBox1"},
    {"btnOk", Kind::Button, 250, 352, 75, 25, "OK", kDefault | kDisabled},
    {"btnCancel", Kind::Button, 335, 352, 75, 25, "Cancel", kCancel},
};

}  // namespace

// Trailing slashes are stripped so root + "/?v=" never holds a double slash. A missing or
// all-slash value falls back to the default site.
std::string VideoSiteRoot() {
  std::string root = ReadProgramText("videosite");
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root.empty() ? kDefaultVideoSiteRoot : root;
}

TAddTaskfromUrl::TAddTaskfromUrl() {
  Create(FormArgs::Dialog("TAddTaskfromUrl", "Add a Flash item with its URL", 428, 420));
  CreateControls(kLayout);
  Find("Label6").SetFont(true, kTeal);
  Get<Image>("img_new").SetIcon(App().Icon() ? App().Icon() : LoadIcon(nullptr, IDI_APPLICATION));
  propertyIcon_ = LoadIcon(nullptr, IDI_INFORMATION);
  Get<Image>("img_property").SetIcon(propertyIcon_);

  // The name is limited to the length the catalogue keeps.
  edtSaveFileName().Send(EM_LIMITTEXT, TFlashItemObject::kSaveFileNameMax);
  edtUrl().onChange = [this] { edtUrlChange(); };
  tvwclass().onCloseUp = [this] { tvwclassdropUp(); };
  btnOk().onClick = [this] { btnOkClick(); };
  btnCancel().onClick = [this] { btnCancelClick(); };
  // Runs last, once every control and handler exists.
  FormCreate();
}

TAddTaskfromUrl::~TAddTaskfromUrl() { Destroy(); }

Edit& TAddTaskfromUrl::edtUrl() const { return Get<Edit>("edtUrl"); }
TreeComboBox& TAddTaskfromUrl::tvwclass() const { return Get<TreeComboBox>("tvwclass"); }
ComboBox& TAddTaskfromUrl::cmbSavePath() const { return Get<ComboBox>("cmbSavePath"); }
Edit& TAddTaskfromUrl::edtSaveFileName() const { return Get<Edit>("edtSaveFileName"); }
RadioButton& TAddTaskfromUrl::rdoImmediately() const { return Get<RadioButton>("rdoImmediately"); }
RadioButton& TAddTaskfromUrl::rdoManually() const { return Get<RadioButton>("rdoManually"); }
Edit& TAddTaskfromUrl::txtcomment() const { return Get<Edit>("txtcomment"); }
Button& TAddTaskfromUrl::btnOk() const { return Get<Button>("btnOk"); }
Button& TAddTaskfromUrl::btnCancel() const { return Get<Button>("btnCancel"); }

// Index 0 is "immediately", 1 is "manually"; SetStartMode takes the same numbers.
int TAddTaskfromUrl::StartMode() const { return rdoManually().Checked() ? 1 : 0; }

void TAddTaskfromUrl::SetStartMode(int index) {
  rdoImmediately().SetChecked(index == 0);
  rdoManually().SetChecked(index == 1);
}

void TAddTaskfromUrl::FormCreate() {
  // Without WindowUtil there is no item, and the dialog acts in Add mode.
  item_ = WindowUtil ? WindowUtil->ParamAs<TFlashItemObject>() : nullptr;
  mode_ = WindowUtil ? WindowUtil->Mode : "Add";
  siteRoot_ = VideoSiteRoot();
  // The default folder stands until the item's category replaces it.
  cmbSavePath().SetText(kDefaultSaveFolder);

  if (mode_ == "Modify") {
    Get<Image>("img_property").SetVisible(true);
    Get<Image>("img_new").SetVisible(false);
    SetText("Properties");
    if (item_) {
      txtcomment().SetText(item_->comment);
      edtUrl().SetText(item_->url);
      SetStartMode(item_->down_immediate_flag ? 0 : 1);
      // A downloaded or deleted item keeps its address and start mode: both are locked, and only
      // its file name is shown.
      if (item_->down_state == FlashState::Downloaded || item_->down_state == FlashState::Deleted) {
        edtUrl().SetReadOnly(true);
        rdoImmediately().SetEnabled(false);
        rdoManually().SetEnabled(false);
        edtSaveFileName().SetText(item_->savefilename);
      }
    }
  } else {
    Get<Image>("img_property").SetVisible(false);
    Get<Image>("img_new").SetVisible(true);
    SetText("Add a Flash item with its URL");
  }

  // The drop-down's design holds the one node "Downloaded".
  tvwclass().Tree().Add({}, "Downloaded", 2, 0);
  if (CategoryDelegate) ::FillCategoryCombo(tvwclass(), CategoryDelegate->GetCategoryList());
  if (item_ && CategoryDelegate) {
    // The item's category is shown by name, and its tree node is selected by matching the node's
    // data to category_id.
    if (auto category = CategoryDelegate->GetCategory(item_->category_id)) {
      tvwclass().SetShownText(category->name);
      cmbSavePath().SetText(category->path);
      const auto& tree = tvwclass().Tree();
      if (TreeNode node = tree.Find([&](TreeNode n) { return n.Data() == item_->category_id; }))
        tvwclass().Tree().Select(node);
    }
  }
  if (AppOptions) SetXpMenus(AppOptions->b_xpstyle);
}

void TAddTaskfromUrl::edtUrlChange() {
  const TAddressCheck check = CheckTaskAddress(edtUrl().Text(), siteRoot_);
  btnOk().SetEnabled(check.acceptable);
  // A name taken from an address never leaves the category's folder.
  edtSaveFileName().SetText(check.fileName.empty() ? "" : CleanFileName(check.fileName));
}

void TAddTaskfromUrl::tvwclassdropUp() {
  const TreeNode node = tvwclass().Selected();
  // Without a selected node, for a node with negative data, or without the catalogue, the folder
  // stays as it is.
  if (!node || node.Data() < 0 || !CategoryDelegate) return;
  if (auto category = CategoryDelegate->GetCategory(node.Data())) cmbSavePath().SetText(category->path);
}

void TAddTaskfromUrl::btnOkClick() {
  // Without an item there is nothing to fill, so OK acts as Cancel.
  if (!item_) {
    btnCancelClick();
    return;
  }
  // The name becomes a file in the category's folder: nothing that leaves it.
  const std::string name = edtSaveFileName().Text();
  // RefuseFileName returns a reason, empty when the name is acceptable; on a refusal the dialog
  // stays open with the name focused.
  if (const std::string why = RefuseFileName(name); !why.empty()) {
    GetDialogs().ShowMessage(why);
    edtSaveFileName().Focus();
    return;
  }
  item_->url = edtUrl().Text();
  item_->savefilename = name;
  std::string folder = cmbSavePath().Text();
  // FilePath joins savepath and savefilename directly, so the folder needs its backslash:
  // "C:\Movies" becomes "C:\Movies\".
  if (folder.empty() || folder.back() != '\\') {
    folder += '\\';
    cmbSavePath().SetText(folder);
  }
  item_->savepath = folder;
  item_->comment = txtcomment().Text();
  item_->category_name = tvwclass().ShownText();
  // The category id changes only when a node is selected.
  if (TreeNode node = tvwclass().Selected()) item_->category_id = node.Data();
  const bool immediately = StartMode() == 0;
  item_->down_immediate_flag = immediately;
  // Only a new item gets a state: Queued when started immediately, Manual otherwise. In Modify
  // mode the item's state stays, so a downloaded item stays in the library.
  if (mode_ == "Add") item_->down_state = immediately ? FlashState::Queued : FlashState::Manual;
  // A non-null item_ was taken from WindowUtil, so WindowUtil exists here.
  WindowUtil->CloseDialog(this, item_);
}

void TAddTaskfromUrl::btnCancelClick() {
  // An empty std::any tells the caller no item was made.
  if (WindowUtil) WindowUtil->CloseDialog(this, std::any());
}
