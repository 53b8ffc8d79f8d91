// The category tree and the item list of the main window: filling them and
// following their selection.
#include <windows.h>

#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "forms/categoryTreeView.h"
#include "mainwindow/itemView.h"
#include "mainwindow/mainUnit.h"

using namespace ui;

void TMainForm::RefreshItemList() {
  // FlashItemList points at the delegate's own list rather than a copy, and FillItemList reads it
  // through that pointer.
  FlashItemList = &FlashItemDelegate->GetFlashItemList();
  FillItemList();
}

void TMainForm::RefreshCategoryTree() {
  // The categories are refreshed first, so the pointer taken next refers to the current list.
  CategoryDelegate->RefreshCategories();
  CategoryList = &CategoryDelegate->GetCategoryList();
  ::FillCategoryTree(tvwclass(), *CategoryList);
}

namespace {

void AddItemRow(ListView& list, const TFlashItemObject& item) {
  const auto texts = ItemRowTexts(item);
  // The first text is the caption, shown with the state picture, and the item id is kept as row
  // data; SelectedItem later looks the item up by that id.
  const int row = list.AddItem(texts[0], ItemStatePicture(item.down_state), static_cast<int32_t>(item.id));
  for (int column = 1; column < static_cast<int>(texts.size()); ++column) list.SetText(row, column, texts[column]);
}

}  // namespace

void TMainForm::FillItemList() {
  const TreeNode node = tvwclass().Selected();
  // With no selected node, or before RefreshItemList has set the list, the rows are left as they
  // are.
  if (!node || !FlashItemList) return;
  ListView& list = lvFlashItemsList();
  list.BeginUpdate();
  list.Clear();
  for (const TFlashItemObject* item : ItemsForNode(*FlashItemList, node.Text(), static_cast<int32_t>(node.Data())))
    AddItemRow(list, *item);
  list.EndUpdate();
  // The first row is selected when there are rows; UpdateSelectionView then clears the info grid
  // and preview when nothing ends up selected.
  if (list.Count() > 0) list.Select(0);
  UpdateSelectionView();
}

// Appends, without clearing, only those items that show under the selected node.
void TMainForm::AddItemRows(const std::vector<TFlashItemObject>& items) {
  const TreeNode node = tvwclass().Selected();
  if (!node) return;
  ListView& list = lvFlashItemsList();
  const bool wasEmpty = list.Count() == 0;
  for (const TFlashItemObject& item : items)
    if (ItemShowsUnderNode(item, node.Text(), static_cast<int32_t>(node.Data()))) AddItemRow(list, item);
  // A list that had no rows selects its first, as a refill does.
  if (wasEmpty && list.Count() > 0) {
    list.Select(0);
    UpdateSelectionView();
  }
}

void TMainForm::ShowItemInfo(const TFlashItemObject& item) {
  InfoGrid& grid = lvItemInfo();
  grid.BeginUpdate();
  grid.Clear();
  for (const auto& [name, value] : ItemInfoRows(item)) grid.AddRow(name, value);
  grid.EndUpdate();
}

void TMainForm::UpdateSelectionView() {
  UpdateActions();
  if (lvFlashItemsList().SelCount() == 0) {
    lvItemInfo().Clear();
    ClearPreview();
  }
}

void TMainForm::UpdateActions() {
  Actions& a = actions_;
  // Every action starts disabled except PlayStandAlone. A selected row enables delete, property
  // and explore; under "Downloading" it also enables starting the download and disables playing.
  // With no row selected, playing is disabled as well.
  a.StartDownAction.SetEnabled(false);
  a.DeleteFlashItemAction.SetEnabled(false);
  a.UpdateItemProperty.SetEnabled(false);
  a.ExploreItem.SetEnabled(false);
  a.PlayStandAlone.SetEnabled(true);
  if (lvFlashItemsList().Selected() >= 0) {
    a.DeleteFlashItemAction.SetEnabled(true);
    a.UpdateItemProperty.SetEnabled(true);
    a.ExploreItem.SetEnabled(true);
    const TreeNode node = tvwclass().Selected();
    if (node && node.Text() == "Downloading") {
      a.PlayStandAlone.SetEnabled(false);
      a.StartDownAction.SetEnabled(true);
    }
  } else {
    a.PlayStandAlone.SetEnabled(false);
  }
  SyncLinkedItems();
}

// ---- Handlers -------------------------------------------------------------------

void TMainForm::tvwclassChange() { FillItemList(); }

void TMainForm::tvwclassMouseDown(MouseButton, int x, int y) {
  // A press of any button selects the node under the pointer if it is not selected already.
  const TreeNode node = tvwclass().HitTest(x, y);
  if (node && !node.Selected()) tvwclass().Select(node);
}

std::unique_ptr<TFlashItemObject> TMainForm::SelectedItem() const {
  const ListView& list = lvFlashItemsList();
  const int row = list.Selected();
  // Returns null when no row is selected; otherwise the delegate looks the item up by the id
  // stored in the row.
  return row < 0 ? nullptr : FlashItemDelegate->GetFlashItem(list.Data(row));
}

void TMainForm::lvFlashItemsListSelectItem(int, bool selected) {
  ListView& list = lvFlashItemsList();
  // Deselect events and events arriving while no row is selected are ignored.
  if (!selected || list.Selected() < 0) return;
  // The topmost selected row, whichever row the event is about.
  const std::string url = list.Text(list.Selected(), kSourceUrlColumn);
  auto item = SelectedItem();
  if (!item) return;
  ShowItemInfo(*item);
  ShowItemPreview(*item, url);
}

void TMainForm::lvFlashItemsListClick() { UpdateSelectionView(); }

void TMainForm::lvFlashItemsListDblClick() {
  const TreeNode node = tvwclass().Selected();
  if (!node) return;
  const std::string text = node.Text();
  // A double-click opens the properties under "Downloading" and plays the file under "Downloaded";
  // under any other node it does nothing.
  if (text == "Downloading")
    actions_.UpdateItemProperty.Execute();
  else if (text == "Downloaded")
    actions_.PlayStandAlone.Execute();
}

bool TMainForm::lvFlashItemsListKeyDown(int virtualKey) {
  // Returns true only for Delete, marking the key as handled.
  if (virtualKey != VK_DELETE) return false;
  actions_.DeleteFlashItemAction.Execute();
  return true;
}

void TMainForm::PageListChange() {
  const bool categories = PageList().ActivePage() == 0;
  lvFlashItemsList().SetVisible(categories);
  sysFileListView().SetVisible(!categories);
  // Page 0 shows the catalogue list and any other page shows the file list; the folder tree is
  // filled while the file list has no folder yet.
  if (!categories && sysFileListView().Folder().empty()) sysFolderTree().Fill();
}

void TMainForm::sysFileListViewClick() {
  const std::string path = sysFileListView().SelectedPath();
  if (!path.empty()) ShowFilePreview(path);
}

// The toolbar keeps its position and height but is stretched to the form's width.
void TMainForm::pnlinfosResize() { ToolBar1().SetBounds(ToolBar1().Left(), ToolBar1().Top(), Width(), ToolBar1().Height()); }
