// The download queue: queued flash items ('N') become files on disk, one at a
// time, in list order. TTaskManager picks the next item and runs it in a
// TTask, whose thread prepares the folder and the request, runs a download
// and waits for it; the end of each task (Finish, or the failure step) runs
// on the main thread in the order the downloads end.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "catalogue/valueObject.h"
#include "downloads/DownloadManager.h"
#include "downloads/mainThreadCall.h"

namespace ui {
class ListView;
}

// The item whose download was started last, and the last position reported
// for it (its resume position until the first piece arrives).
extern std::atomic<int64_t> CurrentDownloadId;
extern std::atomic<int32_t> CurrentDownloadPos;

inline constexpr const char* kDownloadDoneEventName = "downloadfile";

// What the queue needs of the main window. Every function runs on the main
// thread; empty ones take the plain catalogue way.
struct TQueueHooks {
  HWND progressWindow = nullptr;                        // receives WM_DOWNLOAD_PROGRESS
  std::function<void(const std::string&)> showStatus;   // first status-bar panel
  std::function<void()> reloadItems;                    // refills FlashItemList and the item view
  std::function<void(TFlashItemObject&, char)> setItemState;  // store the item in the new state
  // A server that sends nothing for this long fails the download.
  DWORD receiveTimeoutMs = kReceiveTimeoutMs;
};

class TTaskManager;

class TTask {
 public:
  TTask(TTaskManager& manager, const TFlashItemObject& item);

  TTaskManager* const Manager;
  THTTPGetFileThread Downloader;
  TFlashItemObject Item;  // the task's own copy of the queued item

  // Runs the task on its own thread; the task frees itself when it ends.
  void Start();
  // Completion, on the main thread: the item found again by url becomes
  // 'D', the notice, the queue is free.
  void Finish(const std::string& url, const std::string& target);
  // Stops the download; the task then ends without touching the item.
  void Stop();

 private:
  friend class TTaskManager;
  void Run();
  TDownloadResult Download(const std::string& target);
  void Fail(const TDownloadResult& result);

  std::atomic<bool> stopAsked_{false};
  // Kept by the task: the queue may be gone when the task ends.
  std::shared_ptr<TMainThreadCaller> mainThread_;
};

class TTaskManager {
 public:
  // On the main thread, which must pump messages while a task runs.
  explicit TTaskManager(TQueueHooks hooks = {});
  // Stops a running task and lets it end, waiting two seconds at most (a
  // stalled server may hold a read longer); what a task still sends
  // afterwards is dropped.
  ~TTaskManager();
  TTaskManager(const TTaskManager&) = delete;
  TTaskManager& operator=(const TTaskManager&) = delete;

  bool Busy() const { return busy_; }
  // The running task, or one that was stopped and has not ended yet.
  TTask* Task() const { return task_; }

  // The first queued item of FlashItemList, in list order; nullptr if none.
  TFlashItemObject* FindNextTask() const;
  // Starts a task for the next queued item unless one runs or is still
  // ending (its download's named events would be shared).
  void StartNext();
  // Stops the running task; the queue is free at once.
  void StopTask();

 private:
  friend class TTask;
  void TaskEnded(TTask& task, const TDownloadResult& result, const std::string& target);
  void ReloadItems() const;
  void SetItemState(TFlashItemObject& item, char state) const;
  void EndRunning(TTask& task);

  TQueueHooks hooks_;
  std::shared_ptr<TMainThreadCaller> mainThread_;
  bool busy_ = false;
  TTask* task_ = nullptr;
};

// Made with the main window, freed with it.
extern std::unique_ptr<TTaskManager> TheTaskManager;

// The main window's one-second queue timer: kicks the queue, and on the 4th
// tick and every 3rd after stores CurrentDownloadPos as the resume position
// of item CurrentDownloadId. The counter starts at 0.
void QueueTimerTick(int& tickCounter);
void SaveDownloadPosition();

// WM_DOWNLOAD_PROGRESS: writes the "Process" text into every row of `list`
// whose datum is CurrentDownloadId and keeps the position reached.
void ShowDownloadProgress(ui::ListView& list, int processColumn, WPARAM wParam, LPARAM lParam);

// The closing question: true when the window may close (nothing runs, or the
// user agreed, the running download was stopped and the position it reached
// stored as its resume position).
bool ConfirmQuitWhileDownloading();
// The delete command's question for an item: true when it may be deleted
// (it is not downloading, or the user agreed and its download was stopped).
bool ConfirmDeleteWhileDownloading(int64_t itemId);

// Creates a folder with every missing parent; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);
