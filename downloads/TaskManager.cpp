/*
 * Runs the download queue on the main thread and each download on its own task thread. StartNext
 * copies the first queued item into a TTask. The task's detached thread makes the folder, runs a
 * THTTPGetFileThread and waits on its done event, then passes the result through the main-thread
 * caller to TaskEnded. TaskEnded leaves a stopped item alone, or runs Finish or Fail. busy_ and
 * task_ together allow one task at a time: StopTask clears busy_ at once, but task_ stays set
 * until the stopped task has ended.
 */
#include "downloads/TaskManager.h"

#include <chrono>
#include <thread>
#include <utility>

#include "catalogue/delegate.h"
#include "common/failureLog.h"
#include "downloads/downloadRules.h"
#include "ui/Dialogs.h"
#include "ui/ListView.h"

// Written by the task thread in Download and read on the main thread by the progress handler and
// SaveDownloadPosition, hence atomic; an id of 0 means no download has started.
std::atomic<int64_t> CurrentDownloadId{0};
std::atomic<int32_t> CurrentDownloadPos{0};
std::unique_ptr<TTaskManager> TheTaskManager;

namespace {

constexpr const char* kSaveComplete = " save complete!";
constexpr const char* kDownloadFailed = " download failed!";
constexpr const char* kConfirmCaption = "Confirm";
constexpr const char* kQuitQuestion = "Some jobs are running, quit anyway?";
constexpr const char* kDeleteQuestion = "The flash item is downloading, delete it anyway?";
// How long closing waits for a stopped download to let go.
constexpr auto kEndingWait = std::chrono::seconds(2);

void Notice(bool wanted, const std::string& text) {
  if (wanted && EventLogger) EventLogger->LogEvent(text);
}

}  // namespace

// Trailing separators go first, then parents are made before the folder itself: "c:\a\b\" becomes
// "c:\a\b" and recurses to "c:\a", whose parent follows a ':', so the recursion stops there. A
// file of that name gives false.
bool ForceDirectories(const std::string& folder) {
  std::string path = folder;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const size_t parent = path.find_last_of("\\/");
  // "c:" and "\\server\share" are roots: they exist or nothing can be made.
  if (parent != std::string::npos && parent > 0 && path[parent - 1] != ':' && path[parent - 1] != '\\' &&
      !ForceDirectories(path.substr(0, parent)))
    return false;
  if (CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  LogLastFailure("CreateDirectoryA", path);
  return false;
}

// ---- Task -----------------------------------------------------------------------

TTask::TTask(TTaskManager& manager, const TFlashItemObject& item)
    : Manager(&manager),
      Downloader({manager.hooks_.progressWindow, manager.mainThread_, manager.hooks_.showStatus,
                  manager.hooks_.receiveTimeoutMs}),
      mainThread_(manager.mainThread_) {
  Item.CopyFrom(item);
}

void TTask::Start() {
  // Detached: from here the thread owns the task and deletes it at the end of Run, so the
  // manager's task_ is valid only until TaskEnded clears it.
  std::thread([this] { Run(); }).detach();
}

void TTask::Stop() {
  // Set before the downloader is stopped, so TaskEnded ignores even a download that completed just
  // before the stop reached it.
  stopAsked_ = true;
  Downloader.Stop();
}

void TTask::Run() {
  const std::string target = Item.FilePath();
  TDownloadResult result;
  if (ForceDirectories(Item.savepath)) {
    result = Download(target);
  } else {
    // endedEarly stays false, so Fail keeps the item's resume position as it was.
    result.outcome = TDownloadOutcome::Failed;
    result.position = Item.ResumePosition();
  }
  // Dropped when the queue has gone (the program is closing).
  try {
    mainThread_->Call([&] { Manager->TaskEnded(*this, result, target); });
  } catch (...) {
    // The end step runs inside the main thread's own handlers; nothing of it
    // may keep this thread from ending.
  }
  delete this;
}

TDownloadResult TTask::Download(const std::string& target) {
  // Set before the start, so progress rows and timer saves already point at this item, with its
  // position starting at the resume point rather than 0.
  CurrentDownloadId = Item.id;
  CurrentDownloadPos = Item.ResumePosition();
  TDownloadInfo info;
  info.URL = Item.url;
  info.FileName = target;
  info.UseCache = true;
  info.BlockCount = 1;
  info.StartPos = Item.ResumePosition();
  // A named event: a second task started while a stopped one still runs would open this same
  // event, which is why StartNext also waits for task_ to clear.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, kDownloadDoneEventName);
  if (!done) return {TDownloadOutcome::Failed, Item.ResumePosition(), false};
  Downloader.DoneEvent = done;
  Downloader.Start(info);
  WaitForSingleObject(done, INFINITE);
  CloseHandle(done);
  return Downloader.Result();
}

void TTask::Finish(const std::string& url, const std::string& target) {
  if (FlashItemList) {
    for (const auto& record : *FlashItemList) {
      if (record->url != url) continue;
      record->down_state = FlashState::Downloaded;
      FlashItemDelegate->UpdateFlashItem(*record);
      // Reloading may refill the list being walked, so the loop stops at the first record with
      // this url.
      Manager->ReloadItems();
      break;
    }
  }
  Notice(AppOptions && AppOptions->b_pop_task_finished, target + kSaveComplete);
  Manager->EndRunning(*this);
}

void TTask::Fail(const TDownloadResult& result) {
  // Looked up again in the catalogue rather than using Item, so the stored record is the one that
  // gets the resume position and the failed state.
  if (auto item = FlashItemDelegate->GetFlashItemByUrl(Item.url)) {
    // A body cut short resumes from where it stopped.
    if (result.endedEarly) item->SetResumePosition(result.position);
    Manager->SetItemState(*item, FlashState::Failed);
  }
  Manager->ReloadItems();
  Notice(AppOptions && AppOptions->b_pop_task_failed, Item.url + kDownloadFailed);
  Manager->EndRunning(*this);
}

// ---- Queue ----------------------------------------------------------------------

TTaskManager::TTaskManager(TQueueHooks hooks)
    : hooks_(std::move(hooks)), mainThread_(std::make_shared<TMainThreadCaller>()) {}

TTaskManager::~TTaskManager() {
  if (task_) task_->Stop();
  // task_ is cleared only by TaskEnded, which arrives through mainThread_, so the loop pumps
  // messages while it waits. Close then makes a task that ends later drop its call.
  const auto deadline = std::chrono::steady_clock::now() + kEndingWait;
  while (task_ && std::chrono::steady_clock::now() < deadline) PumpSentMessages(20);
  mainThread_->Close();
}

TFlashItemObject* TTaskManager::FindNextTask() const {
  if (!FlashItemList) return nullptr;
  for (const auto& record : *FlashItemList)
    if (record->down_state == FlashState::Queued) return record.get();
  return nullptr;
}

void TTaskManager::StartNext() {
  // task_ stays set after StopTask until the stopped task ends, so a new task never overlaps one
  // that is still stopping.
  if (busy_ || task_) return;
  TFlashItemObject* next = FindNextTask();
  if (!next) return;
  task_ = new TTask(*this, *next);
  busy_ = true;
  task_->Start();
}

void TTaskManager::StopTask() {
  if (!busy_) return;
  if (task_) task_->Stop();
  busy_ = false;
}

void TTaskManager::TaskEnded(TTask& task, const TDownloadResult& result, const std::string& target) {
  const bool current = task_ == &task;
  // task_ is cleared here, but busy_ stays true until Finish or Fail call EndRunning, so StartNext
  // still refuses while the end step runs.
  if (current) task_ = nullptr;
  // A stopped task leaves the item to whoever stopped it, even when its
  // download got to the end before it noticed.
  if (!current || task.stopAsked_ || result.outcome == TDownloadOutcome::Stopped) return;
  if (result.outcome == TDownloadOutcome::Completed)
    task.Finish(task.Item.url, target);
  else
    task.Fail(result);
}

void TTaskManager::EndRunning(TTask& task) {
  // If a newer task already holds task_, its busy flag is left alone.
  if (task_ == nullptr || task_ == &task) busy_ = false;
}

void TTaskManager::ReloadItems() const {
  if (hooks_.reloadItems)
    hooks_.reloadItems();
  else
    FlashItemList = &FlashItemDelegate->GetFlashItemList();
}

void TTaskManager::SetItemState(TFlashItemObject& item, char state) const {
  if (hooks_.setItemState) {
    hooks_.setItemState(item, state);
    return;
  }
  item.down_state = state;
  FlashItemDelegate->UpdateFlashItem(item);
}

// ---- Main window --------------------------------------------------------------

void SaveDownloadPosition() {
  if (CurrentDownloadId == 0) return;
  if (auto item = FlashItemDelegate->GetFlashItem(CurrentDownloadId)) {
    item->SetResumePosition(CurrentDownloadPos);
    FlashItemDelegate->UpdateFlashItem(*item);
  }
}

void QueueTimerTick(int& tickCounter) {
  if (TheTaskManager) TheTaskManager->StartNext();
  if (ProgressSaveDue(tickCounter)) SaveDownloadPosition();
}

void ShowDownloadProgress(ui::ListView& list, int processColumn, WPARAM wParam, LPARAM lParam) {
  const int64_t position = static_cast<int64_t>(wParam), total = static_cast<int64_t>(lParam);
  const std::string text = ProgressText(position, total);
  for (int row = 0; row < list.Count(); ++row)
    if (list.Data(row) == CurrentDownloadId) list.SetText(row, processColumn, text);
  // The connecting notice is no position: the resume position stays.
  if (position != 0) CurrentDownloadPos = static_cast<int32_t>(position);
}

bool ConfirmQuitWhileDownloading() {
  if (!TheTaskManager || !TheTaskManager->Busy()) return true;
  if (!ui::GetDialogs().AskYesNo(kQuitQuestion, kConfirmCaption)) return false;
  TheTaskManager->StopTask();
  // The next start resumes from here, however long the stopped download
  // still takes to let go.
  SaveDownloadPosition();
  return true;
}

bool ConfirmDeleteWhileDownloading(int64_t itemId) {
  // Unlike quitting, no resume position is saved here.
  if (!TheTaskManager || !TheTaskManager->Busy() || itemId != CurrentDownloadId) return true;
  if (!ui::GetDialogs().AskYesNo(kDeleteQuestion, kConfirmCaption)) return false;
  TheTaskManager->StopTask();
  return true;
}
