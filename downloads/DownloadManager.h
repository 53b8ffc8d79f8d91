// One http(s) address fetched into one file in the background. A download is
// two threads: THTTPGetFileThread takes the request, starts one
// THTTPGetFileBlockThread for its single block, waits for it and signals its
// DoneEvent; the block thread talks HTTP through WinInet, writes the file and
// posts WM_DOWNLOAD_PROGRESS to the main window. Both threads free themselves.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "common/InternetHandle.h"
#include "downloads/mainThreadCall.h"

// Posted as pieces are written, at most about ten times a second, and once
// for the last piece: wParam = byte position reached in the file (every byte
// before it is written), lParam = the block's end (0 when the server gave no
// size). (0, 1) before connecting.
inline constexpr UINT WM_DOWNLOAD_PROGRESS = WM_USER + 100;

// The request of a download, copied by value into each thread.
struct TDownloadInfo {
  std::string AcceptTypes;  // media types offered; empty = none named
  std::string Agent;        // user agent; empty = none
  std::string URL;
  std::string FileName;  // full path of the target; must not be empty
  std::string UserName;
  std::string Password;
  std::string PostData;  // non-empty turns the request into a POST
  std::string Referer;
  int32_t FileSize = 0;  // overwritten from the response's Content-Length
  bool UseCache = false;  // false: always fetch from the server
  int32_t BlockCount = 0;  // 0 is taken as 1; only 1 is supported
  int32_t BlockIndex = 0;  // 1-based, set by the download thread
  int32_t StartPos = 0;   // resume offset; 0 = the block's computed start
};

class THttpException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TDownloadOutcome { Completed, Failed, Stopped };

struct TDownloadResult {
  TDownloadOutcome outcome = TDownloadOutcome::Failed;
  // The byte position reached in the file.
  int32_t position = 0;
  // The server announced a size and the body ended before it: `position`
  // is where a later download should resume.
  bool endedEarly = false;
};

// What the threads of one download share with whoever started it.
struct TDownloadShared {
  TDownloadShared();
  ~TDownloadShared();
  TDownloadShared(const TDownloadShared&) = delete;
  TDownloadShared& operator=(const TDownloadShared&) = delete;

  std::atomic<bool> stopAsked{false};
  HANDLE stopEvent;  // set with stopAsked, for the download thread's wait
  std::atomic<int32_t> written{0};  // every byte before it is in the file

  // The first outcome decided wins: the block's own, or "stopped" when the
  // download thread stops waiting for a block held up by the network. True
  // when this one counted.
  bool Decide(const TDownloadResult& outcome);
  TDownloadResult Result();

 private:
  std::mutex mutex_;
  bool decided_ = false;
  TDownloadResult result_;
};

// Where a download reports: the window for WM_DOWNLOAD_PROGRESS, the
// user-interface thread for the status text and the file creation.
struct TDownloadReporting {
  HWND progressWindow = nullptr;
  std::shared_ptr<TMainThreadCaller> mainThread;
  std::function<void(const std::string&)> showStatus;  // runs on the main thread
  // A server that sends nothing for this long ends the download as failed.
  DWORD receiveTimeoutMs = kReceiveTimeoutMs;
};

class THTTPGetFileBlockThread {
 public:
  // The largest piece read and written at once. Every read has a fixed cost
  // (under Wine about that of copying 64 KiB), so a fast connection is read
  // in large pieces; a slow one is read as its bytes come.
  static constexpr int kReadSize = 1024 * 1024;
  // The shortest time between two progress messages.
  static constexpr DWORD kProgressIntervalMs = 100;
  static constexpr const char* kStatusText = "Initialize downloading process ...";

  // Starts the block at once; the thread frees itself when its run ends and
  // signals `blockEvent` last.
  static void Start(const TDownloadInfo& info, HANDLE blockEvent, const TDownloadReporting& reporting,
                    std::shared_ptr<TDownloadShared> shared);

  std::string StatusText;

 private:
  THTTPGetFileBlockThread(const TDownloadInfo& info, HANDLE blockEvent, const TDownloadReporting& reporting,
                          std::shared_ptr<TDownloadShared> shared);
  void Run();
  TDownloadResult Fetch();
  TDownloadResult Transfer(HINTERNET request, HANDLE file, int64_t start, int64_t end);
  bool StopAsked() const { return shared_->stopAsked.load(); }
  void PostProgress(int64_t position, int64_t end) const;
  bool CreateTargetFile(int64_t size) const;

  TDownloadInfo info_;
  HANDLE blockEvent_;
  TDownloadReporting reporting_;
  std::shared_ptr<TDownloadShared> shared_;
};

class THTTPGetFileThread {
 public:
  // Nothing runs until Start.
  explicit THTTPGetFileThread(TDownloadReporting reporting);

  // Signalled once when the download has ended, whatever the outcome. Set
  // before Start; the creator owns the handle.
  HANDLE DoneEvent = nullptr;

  // Copies the request and runs the download on its own thread.
  void Start(const TDownloadInfo& info);
  // Asks the block to stop at its next check; does nothing once it has ended.
  // The download ends at once, even while the block still waits on a silent
  // server: that block then ends on its own, writing and posting nothing more.
  void Stop();
  // The outcome; valid once DoneEvent is signalled.
  TDownloadResult Result() const { return shared_->Result(); }

 private:
  static void Run(TDownloadInfo info, HANDLE doneEvent, TDownloadReporting reporting,
                  std::shared_ptr<TDownloadShared> shared);

  TDownloadReporting reporting_;
  std::shared_ptr<TDownloadShared> shared_;
};
