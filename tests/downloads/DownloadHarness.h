// What the download tests share: a window on the test thread that records
// WM_DOWNLOAD_PROGRESS, waits that keep the test thread's messages flowing
// (the downloads call into it), and one whole download run.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "downloads/DownloadManager.h"
#include "tests/support/PumpUntil.h"

struct Progress {
  int64_t position, end;
  bool operator==(const Progress&) const = default;
};

class ProgressRecorder {
 public:
  ProgressRecorder();
  ~ProgressRecorder();
  HWND Window() const { return window_; }

  std::vector<Progress> messages;
  std::function<void(const Progress&)> onProgress;

 private:
  static LRESULT CALLBACK WindowProc(HWND, UINT, WPARAM, LPARAM);
  HWND window_;
};

using testsupport::PumpPending;
using testsupport::PumpUntil;

struct DownloadRun {
  TDownloadResult result;
  std::vector<Progress> progress;
  std::vector<std::string> statusTexts;
};

// Runs one download to its end. `onProgress` may stop it.
DownloadRun RunDownload(const TDownloadInfo& info,
                        const std::function<void(THTTPGetFileThread&, const Progress&)>& onProgress = {},
                        DWORD receiveTimeoutMs = kReceiveTimeoutMs);

// A request as the queue makes it.
TDownloadInfo Request(const std::string& url, const std::string& fileName, int32_t startPos = 0);

// Bytes that differ at every offset (a misplaced piece shows).
std::string MovieBytes(size_t size);
