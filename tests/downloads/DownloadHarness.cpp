/*
 * Gives the download tests a message-only window on the test thread that collects
 * WM_DOWNLOAD_PROGRESS posts, plus a driver that runs one THTTPGetFileThread to its end.
 * RunDownload hands the thread the recorder's window, a main-thread caller and a sink for status
 * texts. It then pumps messages until the done event is set, so posted progress is delivered while
 * it waits. A last pump picks up posts made just before the event.
 */
#include "tests/downloads/DownloadHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {
constexpr const char* kRecorderClass = "ReelkeepTestProgressRecorder";
}

ProgressRecorder::ProgressRecorder() {
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.lpszClassName = kRecorderClass;
  // A second recorder registers the same class name again; that call fails, but the class from the
  // first registration still serves the window creation below.
  RegisterClassA(&windowClass);
  // HWND_MESSAGE makes a hidden message-only window owned by this thread, so posts to it are only
  // seen while this thread pumps.
  window_ = CreateWindowExA(0, kRecorderClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance,
                            nullptr);
  // Lets the static WindowProc find this recorder; messages that arrive before this step see a
  // null pointer and go to DefWindowProcA.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

ProgressRecorder::~ProgressRecorder() { DestroyWindow(window_); }

LRESULT CALLBACK ProgressRecorder::WindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<ProgressRecorder*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (msg != WM_DOWNLOAD_PROGRESS || !self) return DefWindowProcA(window, msg, wp, lp);
  // wParam carries the position and lParam the end, e.g. {5000, 5000} when a 5000-byte body is
  // complete.
  const Progress progress{static_cast<int64_t>(wp), static_cast<int64_t>(lp)};
  self->messages.push_back(progress);
  if (self->onProgress) self->onProgress(progress);
  return 0;
}

DownloadRun RunDownload(const TDownloadInfo& info,
                        const std::function<void(THTTPGetFileThread&, const Progress&)>& onProgress,
                        DWORD receiveTimeoutMs) {
  DownloadRun run;
  ProgressRecorder recorder;
  auto mainThread = std::make_shared<TMainThreadCaller>();
  THTTPGetFileThread download({recorder.Window(), mainThread,
                               [&](const std::string& text) { run.statusTexts.push_back(text); }, receiveTimeoutMs});
  // Installed only when a callback is given; it receives the download so it can stop it
  // mid-transfer.
  if (onProgress) recorder.onProgress = [&](const Progress& p) { onProgress(download, p); };
  // A manual-reset event, so once set it stays signaled for every zero-timeout poll below.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  download.DoneEvent = done;
  download.Start(info);
  // After 15 seconds the failure is recorded, but the run still collects and returns whatever
  // result the thread has.
  EXPECT_TRUE(PumpUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, std::chrono::seconds(15)))
      << "download hangs";
  CloseHandle(done);
  PumpPending();  // progress posted just before the end
  run.result = download.Result();
  run.progress = recorder.messages;
  return run;
}

TDownloadInfo Request(const std::string& url, const std::string& fileName, int32_t startPos) {
  TDownloadInfo info;
  info.URL = url;
  info.FileName = fileName;
  info.UseCache = true;
  info.BlockCount = 1;
  info.StartPos = startPos;
  return info;
}

std::string MovieBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    // A linear congruential step mod 2^32 through unsigned wraparound; the top byte is kept
    // because the low bits of such a generator repeat with short periods.
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}
