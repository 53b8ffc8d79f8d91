// The main window's commands on the library: adding, queueing, deleting and
// clearing items, their properties and folder, moving them between
// categories by drag and drop, and the category commands.
//
// Commands keep no records: each reads a fresh one by id or address, changes
// it, stores it and reloads the views. A file on disk is never deleted; it
// moves only with its item, and the record names the new place only once the
// file is there.
#include <windows.h>

#include "catalogue/addFlashUrl.h"
#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "common/failureLog.h"
#include "discovery/addTaskRules.h"
#include "discovery/addtaskfromurlUnit.h"
#include "downloads/DownloadManager.h"
#include "downloads/TaskManager.h"
#include "forms/windowUtil.h"
#include "mainwindow/CategoryManageUnit.h"
#include "mainwindow/commandRules.h"
#include "mainwindow/itemView.h"
#include "mainwindow/mainUnit.h"
#include "mainwindow/renameUnit.h"
#include "mainwindow/searchUnit.h"
#include "ui/Dialogs.h"

using namespace ui;

namespace {

constexpr const char* kDeletedNodeText = "Deleted";
constexpr const char* kIdleStatusText = "No download running.";

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SameFile(const std::string& a, const std::string& b) { return ansiCompareText(a, b) == 0; }

// Moves an item's file to `target` (the target's folder is made when
// missing) and tells the user either way. False when the file stayed.
bool MoveItemFile(const std::string& source, const std::string& target) {
  const size_t cut = target.find_last_of('\\');
  if (cut != std::string::npos) ForceDirectories(target.substr(0, cut + 1));
  if (MoveFileExA(source.c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED)) {
    EventLogger->LogEvent(source + " has been moved to " + target);
    return true;
  }
  const DWORD error = GetLastError();
  EventLogger->LogEvent(source + " could not be moved to " + target + " (error " + std::to_string(error) + ": " +
                        failurelog::SystemErrorText(error) + "); the item keeps its file where it is.");
  return false;
}

// Moves the item's file, when it has one, to `folder` + `name`. The record
// takes the new place when the file moved or there was none yet, and keeps
// the old one otherwise.
void MoveItemTo(TFlashItemObject& item, const std::string& oldFile, const std::string& folder,
                const std::string& name) {
  const std::string newFile = folder + name;
  if (SameFile(oldFile, newFile) || !FileExists(oldFile) || MoveItemFile(oldFile, newFile)) {
    item.savepath = folder;
    item.savefilename = name;
    return;
  }
  const size_t cut = oldFile.find_last_of('\\');
  item.savepath = oldFile.substr(0, cut + 1);
  item.savefilename = oldFile.substr(cut + 1);
}

}  // namespace

void TMainForm::BindCommands() {
  Actions& a = actions_;
  a.AddFlashItemAction.onExecute = [this] { AddFlashItemActionExecute(); };
  a.StartDownAction.onExecute = [this] { StartDownActionExecute(); };
  a.DeleteFlashItemAction.onExecute = [this] { DeleteFlashItemActionExecute(); };
  a.ClearFlashItemAction.onExecute = [this] { ClearFlashItemActionExecute(); };
  a.UpdateItemProperty.onExecute = [this] { UpdateItemPropertyExecute(); };
  a.ExploreItem.onExecute = [this] { ExploreItemExecute(); };
  a.AddCategoryAction.onExecute = [this] { AddCategoryActionExecute(); };
  a.DeleteCategoryAction.onExecute = [this] { DeleteCategoryActionExecute(); };
  a.UpdateCatProperty.onExecute = [this] { UpdateCatPropertyExecute(); };
  a.SearchAction.onExecute = [this] { SearchActionExecute(); };
  a.RenameItem.onExecute = [this] { Rename1Click(); };
  tvwclass().onDragOver = [this](Control& source, int x, int y) { return tvwclassDragOver(source, x, y); };
  tvwclass().onDragDrop = [this](Control& source, int x, int y) { tvwclassDragDrop(source, x, y); };
}

void TMainForm::SetItemState(TFlashItemObject& item, char state) {
  std::unique_lock<std::mutex> hold;
  if (ItemStateLock) hold = std::unique_lock<std::mutex>(*ItemStateLock);
  item.down_state = state;
  FlashItemDelegate->UpdateFlashItem(item);
}

// ---- Items ------------------------------------------------------------------------

void TMainForm::AddFlashItemActionExecute() {
  auto item = FlashItemDelegate->NewFlashItem();
  TFlashItemObject* added = WindowUtil->EditInDialog<TAddTaskfromUrl>(item.get(), "Add");
  if (!added) return;
  added->url = RewriteWatchAddress(added->url, VideoSiteRoot());
  FlashItemDelegate->AddFlashItem(*added);
  if (AppOptions && AppOptions->b_pop_task_added) EventLogger->LogEvent(added->url + " added!");
  RefreshItemList();
  WakeQueue();
}

void TMainForm::StartDownActionExecute() {
  auto item = SelectedItem();
  if (!item) return;
  SetItemState(*item, FlashState::Queued);
  RefreshItemList();
  WakeQueue();
}

namespace {

// Deletes one item by id: into the "Deleted" view, or out of the catalogue
// when it is there already.
void DeleteItem(TMainForm& form, int64_t id, bool inDeletedView) {
  auto item = FlashItemDelegate->GetFlashItem(id);
  if (!item) return;
  if (inDeletedView)
    FlashItemDelegate->DeleteFlashItem(item->id);
  else
    form.SetItemState(*item, FlashState::Deleted);
}

bool InDeletedView(const TreeView& tree) {
  const TreeNode node = tree.Selected();
  return node && node.Text() == kDeletedNodeText;
}

}  // namespace

void TMainForm::DeleteFlashItemActionExecute() {
  ListView& list = lvFlashItemsList();
  std::vector<int64_t> ids;
  for (int row : list.SelectedRows()) ids.push_back(list.Data(row));
  const bool inDeleted = InDeletedView(tvwclass());
  for (int64_t id : ids) {
    // Asks about the running download, and stops it on Yes.
    if (!ConfirmDeleteWhileDownloading(id)) break;
    DeleteItem(*this, id, inDeleted);
  }
  RefreshItemList();
}

void TMainForm::ClearFlashItemActionExecute() {
  ListView& list = lvFlashItemsList();
  std::vector<int64_t> ids;
  for (int row = 0; row < list.Count(); ++row) ids.push_back(list.Data(row));
  const bool inDeleted = InDeletedView(tvwclass());
  for (int64_t id : ids) DeleteItem(*this, id, inDeleted);
  RefreshItemList();
}

void TMainForm::UpdateItemPropertyExecute() {
  auto item = SelectedItem();
  if (!item) return;
  if (!CategoryDelegate->GetCategory(item->category_id)) return;
  // Where the file is now: the record's own place, which may differ from
  // its category's folder once that folder was changed.
  const std::string oldFile = item->FilePath();
  const std::string oldName = item->savefilename;
  TFlashItemObject* edited = WindowUtil->EditInDialog<TAddTaskfromUrl>(item.get(), "Modify");
  if (!edited) return;

  auto category = CategoryDelegate->GetCategory(edited->category_id);
  if (category && !category->path.empty())
    MoveItemTo(*edited, oldFile, WithTrailingBackslash(category->path), edited->savefilename);
  FlashItemDelegate->UpdateFlashItem(*edited);
  RefreshItemList();
}

void TMainForm::ExploreItemExecute() {
  auto item = SelectedItem();
  if (!item || !FolderExists(item->savepath)) return;
  GetDialogs().ShellOpen(item->savepath, "", SW_SHOWNORMAL);
}

// ---- Drag and drop onto the tree -----------------------------------------------------

namespace {

// Nodes an item may be filed under: the categories and "Deleted"; not the
// root and not the queue, where a downloaded item would show nowhere.
bool TakesItems(TreeNode node) { return node && node.Data() != 0 && node.Data() != 1; }

}  // namespace

bool TMainForm::tvwclassDragOver(Control& source, int x, int y) {
  if (!dynamic_cast<ListView*>(&source) && !dynamic_cast<TreeView*>(&source)) return false;
  if (&source != &lvFlashItemsList()) return true;
  return TakesItems(tvwclass().HitTest(x, y));
}

void TMainForm::tvwclassDragDrop(Control& source, int x, int y) {
  if (&source != &lvFlashItemsList()) return;
  const TreeNode node = tvwclass().HitTest(x, y);
  if (!TakesItems(node)) return;
  const std::string target = TrimText(node.Text());
  const int64_t targetId = node.Data();
  ListView& list = lvFlashItemsList();
  std::vector<std::string> urls;
  for (int row : list.SelectedRows()) urls.push_back(list.Text(row, kSourceUrlColumn));

  for (const std::string& url : urls) {
    auto item = FlashItemDelegate->GetFlashItemByUrl(url);
    if (!item) continue;
    auto category = CategoryDelegate->GetCategory(targetId);
    if (!category) break;
    const std::string oldFile = item->FilePath();
    item->category_name = target;
    item->category_id = targetId;
    item->down_state = DroppedItemState(node.Text());
    // A category without a folder ("Deleted") leaves the file where it is.
    if (!category->path.empty())
      MoveItemTo(*item, oldFile, WithTrailingBackslash(category->path), item->savefilename);
    FlashItemDelegate->UpdateFlashItem(*item);
  }
  RefreshItemList();
}

// ---- Categories ----------------------------------------------------------------------

void TMainForm::AddCategoryActionExecute() {
  const TreeNode node = tvwclass().Selected();
  if (!node) return;
  const std::string text = TrimText(node.Text());
  if (text == "Downloading" || text == "Deleted") return;
  auto category = CategoryDelegate->NewCategory(node.Data());
  TCategoryObject* added = WindowUtil->EditInDialog<TCategoryManage>(category.get(), "Add");
  if (!added) return;
  CategoryDelegate->AddCategory(*added);
  RefreshCategoryTree();
  NotifyCategoriesChanged();
}

void TMainForm::DeleteCategoryActionExecute() {
  const TreeNode node = tvwclass().Selected();
  if (!node) return;
  if (node.HasChildren()) {
    GetDialogs().ShowMessage("Warning: you should delele its sub category first");
    return;
  }
  if (!GetDialogs().AskYesNo("Are you sure to delete the category [" + node.Text() + "]?", "confirm")) return;
  CategoryDelegate->DeleteCategory(node.Data());
  RefreshCategoryTree();
  NotifyCategoriesChanged();
}

void TMainForm::UpdateCatPropertyExecute() {
  const TreeNode node = tvwclass().Selected();
  if (!node) return;
  auto category = CategoryDelegate->GetCategory(node.Data());
  if (!category) return;
  TCategoryObject* edited = WindowUtil->EditInDialog<TCategoryManage>(category.get(), "Modify");
  if (!edited) return;
  CategoryDelegate->UpdateCategory(*edited);
  RefreshCategoryTree();
  NotifyCategoriesChanged();
}

// ---- Search and rename -----------------------------------------------------------------

void TMainForm::SearchActionExecute() {
  TSearchCriteria criteria;
  {
    TFrmSearch search;
    search.Load(criteria);
    if (search.ShowModal() != mrOk) return;
    search.Store(criteria);
  }
  FillSearchResults(criteria);
}

void TMainForm::FillSearchResults(TSearchCriteria& criteria) {
  const std::string needle = SearchNeedle(criteria);
  FlashItemList = &FlashItemDelegate->GetFlashItemList();
  ListView& list = lvFlashItemsList();
  list.BeginUpdate();
  for (const auto& item : *FlashItemList) {
    if (!ItemMatchesSearch(*item, needle, criteria)) continue;
    if (criteria.matches == 0) list.Clear();
    const auto texts = ItemRowTexts(*item);
    const int row = list.AddItem(texts[0], ItemStatePicture(item->down_state), static_cast<int32_t>(item->id));
    list.SetText(row, 1, texts[1]);
    list.SetText(row, kProcessColumn, item->comment);
    list.SetText(row, kSourceUrlColumn, texts[kSourceUrlColumn]);
    ++criteria.matches;
  }
  list.EndUpdate();
  if (criteria.matches == 0) EventLogger->LogEvent("no record matched.");
}

void TMainForm::Rename1Click() {
  auto item = SelectedItem();
  if (!item) return;
  const std::string oldFile = item->savepath + item->savefilename;
  const std::string name = RenameDialog(item->savefilename);
  if (!FileExists(oldFile)) {
    EventLogger->LogEvent("The source file \"" + oldFile + "\" is not exists.");
    return;
  }
  if (name.empty() || name == item->savefilename) return;
  // The new name stays a file of the same folder.
  if (const std::string why = RefuseFileName(name); !why.empty()) {
    GetDialogs().ShowMessage(why);
    return;
  }
  if (!MoveFileA(oldFile.c_str(), (item->savepath + name).c_str())) {
    EventLogger->LogEvent("An error occured when renaming the flash file");
    return;
  }
  item->savefilename = name;
  FlashItemDelegate->UpdateFlashItem(*item);
  RefreshItemList();
}

// ---- Status -------------------------------------------------------------------------------

void TMainForm::ShowQueueIdle() {
  if (!TheTaskManager || TheTaskManager->Busy()) return;
  if (StatusBar1().PanelText(0) == THTTPGetFileBlockThread::kStatusText) StatusBar1().SetPanelText(0, kIdleStatusText);
}
