#include "downloads/DownloadManager.h"

#include <wininet.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "common/InternetHandle.h"
#include "common/failureLog.h"
#include "downloads/downloadRules.h"

namespace {

constexpr const char* kBlockEventPrefix = "getblock";
constexpr const char* kHttpVersion = "HTTP/1.0";
constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";
constexpr DWORD kHeaderBufferSize = 1024;
// WinInet keeps about this much ahead of its reader: finding this much
// waiting means the data flows faster than it is drained.
constexpr DWORD kFlowingBytes = 8192;

class TFileHandle {
 public:
  explicit TFileHandle(HANDLE handle) : handle_(handle) {}
  ~TFileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

const char* NoneIfEmpty(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A response header as text; false when the response has none.
bool QueryHeader(HINTERNET request, DWORD what, std::string& value) {
  char buffer[kHeaderBufferSize];
  DWORD size = sizeof buffer;
  DWORD index = 0;
  if (!HttpQueryInfoA(request, what, buffer, &size, &index)) return false;
  value.assign(buffer, size);
  return true;
}

// Decimal digits only, at most INT32_MAX; -1 otherwise.
int64_t ParseLength(const std::string& text) {
  if (text.empty() || text.size() > 10) return -1;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value <= INT32_MAX ? value : -1;
}

bool SeekFile(HANDLE file, int64_t position) {
  LARGE_INTEGER to;
  to.QuadPart = position;
  return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// Moves the response's read position to `start`. WinInet can only move
// within what it has cached; elsewhere the bytes are read and dropped.
bool SkipTo(HINTERNET request, int64_t start) {
  if (start == 0) return true;
  if (InternetSetFilePointer(request, static_cast<LONG>(start), nullptr, FILE_BEGIN, 0) ==
      static_cast<DWORD>(start))
    return true;
  std::vector<char> buffer(THTTPGetFileBlockThread::kReadSize);
  for (int64_t skipped = 0; skipped < start;) {
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(buffer.size(), start - skipped));
    DWORD got = 0;
    if (!InternetReadFile(request, buffer.data(), want, &got) || got == 0) return false;
    skipped += got;
  }
  return true;
}

TDownloadResult Ended(TDownloadOutcome outcome, int64_t position = 0) {
  return {outcome, static_cast<int32_t>(position), false};
}

}  // namespace

// ---- Block thread ---------------------------------------------------------------

THTTPGetFileBlockThread::THTTPGetFileBlockThread(const TDownloadInfo& info, HANDLE blockEvent,
                                                 const TDownloadReporting& reporting,
                                                 std::shared_ptr<TDownloadShared> shared)
    : info_(info), blockEvent_(blockEvent), reporting_(reporting), shared_(std::move(shared)) {}

void THTTPGetFileBlockThread::Start(const TDownloadInfo& info, HANDLE blockEvent,
                                    const TDownloadReporting& reporting, std::shared_ptr<TDownloadShared> shared) {
  ResetEvent(blockEvent);
  std::unique_ptr<THTTPGetFileBlockThread> block(
      new THTTPGetFileBlockThread(info, blockEvent, reporting, std::move(shared)));
  std::thread([block = std::move(block)] { block->Run(); }).detach();
}

void THTTPGetFileBlockThread::Run() {
  TDownloadResult result;
  try {
    result = Fetch();
  } catch (...) {
    result = Ended(TDownloadOutcome::Failed, info_.StartPos);
  }
  // Once the download thread has given up on this block, nobody waits for
  // its event any more: the handle may be closed.
  if (shared_->Decide(result)) SetEvent(blockEvent_);
}

void THTTPGetFileBlockThread::PostProgress(int64_t position, int64_t end) const {
  // A stopped download's window may show another download by now.
  if (StopAsked()) return;
  if (reporting_.progressWindow)
    PostMessageA(reporting_.progressWindow, WM_DOWNLOAD_PROGRESS, static_cast<WPARAM>(position),
                 static_cast<LPARAM>(end));
}

bool THTTPGetFileBlockThread::CreateTargetFile(int64_t size) const {
  bool made = false;
  auto create = [&] {
    TFileHandle file(CreateFileA(info_.FileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return LogLastFailure("CreateFileA", info_.FileName);
    // A known size is allocated up front; an unknown one grows as it arrives.
    made = size <= 0 || (SeekFile(file.get(), size) && SetEndOfFile(file.get()));
    if (!made) LogLastFailure("SetEndOfFile", info_.FileName);
  };
  if (reporting_.mainThread) {
    if (!reporting_.mainThread->Call(create)) return false;
  } else {
    create();
  }
  return made;
}

TDownloadResult THTTPGetFileBlockThread::Fetch() {
  const TDownloadOutcome failed = TDownloadOutcome::Failed, stopped = TDownloadOutcome::Stopped;
  const std::string address = AddressForLog(info_.URL);
  // The call that failed goes to the failure log with its error and subject.
  const auto failedIn = [&](const char* call, const std::string& subject, int64_t position) {
    LogLastFailure(call, subject);
    return Ended(failed, position);
  };
  PostProgress(0, 1);
  StatusText = kStatusText;
  if (reporting_.mainThread && reporting_.showStatus)
    reporting_.mainThread->Call([this] { reporting_.showStatus(StatusText); });

  const TUrlParts url = SplitUrl(info_.URL);
  if (StopAsked()) return Ended(stopped, info_.StartPos);
  if (!url.valid) return Ended(failed, info_.StartPos);

  TInternetHandle internet(InternetOpenA(NoneIfEmpty(info_.Agent), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return failedIn("InternetOpenA", address, info_.StartPos);
  SetInternetTimeouts(internet.get(), reporting_.receiveTimeoutMs);
  TInternetHandle connection(InternetConnectA(internet.get(), url.host.c_str(), static_cast<INTERNET_PORT>(url.port),
                                              NoneIfEmpty(info_.UserName), NoneIfEmpty(info_.Password),
                                              INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return failedIn("InternetConnectA", address, info_.StartPos);

  const bool post = !info_.PostData.empty();
  const char* acceptTypes[] = {info_.AcceptTypes.c_str(), nullptr};
  // The movie goes to its own file: a second copy in the WinInet cache would
  // cost as much writing again and fill the user's cache.
  DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | (info_.UseCache ? 0 : INTERNET_FLAG_RELOAD);
  if (url.secure) flags |= INTERNET_FLAG_SECURE;
  TInternetHandle request(HttpOpenRequestA(connection.get(), post ? "POST" : "GET", url.path.c_str(), kHttpVersion,
                                           NoneIfEmpty(info_.Referer),
                                           info_.AcceptTypes.empty() ? nullptr : acceptTypes, flags, 0));
  if (!request) return failedIn("HttpOpenRequestA", address, info_.StartPos);
  SetInternetTimeouts(request.get(), reporting_.receiveTimeoutMs);
  const BOOL sent = post ? HttpSendRequestA(request.get(), kFormHeader, static_cast<DWORD>(strlen(kFormHeader)),
                                            const_cast<char*>(info_.PostData.data()),
                                            static_cast<DWORD>(info_.PostData.size()))
                         : HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
  if (StopAsked()) return Ended(stopped, info_.StartPos);
  // Unreachable servers and error pages are failures, never saved as movies.
  if (!sent) return failedIn("HttpSendRequestA", address, info_.StartPos);
  std::string status;
  if (!QueryHeader(request.get(), HTTP_QUERY_STATUS_CODE, status))
    return failedIn("HttpQueryInfoA", address, info_.StartPos);
  if (const int code = std::atoi(status.c_str()); code >= 400) {
    LogFailureWithText("HTTP GET", code, "status " + status, address);
    return Ended(failed, info_.StartPos);
  }

  std::string length;
  int64_t size = -1;  // unknown: read until the server ends the body
  if (QueryHeader(request.get(), HTTP_QUERY_CONTENT_LENGTH, length)) {
    size = ParseLength(length);
    if (size < 0) return Ended(failed, info_.StartPos);
    info_.FileSize = static_cast<int32_t>(size);
  }
  if (StopAsked()) return Ended(stopped, info_.StartPos);

  const TBlockRange range = BlockRange(size, info_.BlockCount, info_.BlockIndex, info_.StartPos);
  const int64_t start = range.start, end = range.end;
  const auto endedEarly = [&](int64_t position) { return TDownloadResult{failed, static_cast<int32_t>(position), true}; };
  // A resume position at or past the end reads nothing and completes.
  const bool toRead = end < 0 || start < end;
  if (toRead && !SkipTo(request.get(), start)) {
    LogLastFailure("InternetReadFile", address);
    return size >= 0 ? endedEarly(info_.StartPos) : Ended(failed, info_.StartPos);
  }

  if (GetFileAttributesA(info_.FileName.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateTargetFile(size))
    return Ended(failed, info_.StartPos);
  // Shared for writing too: a stopped block still waiting on its server must
  // not keep the next download of the same file out.
  TFileHandle file(CreateFileA(info_.FileName.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (!file.valid()) return failedIn("CreateFileA", info_.FileName, info_.StartPos);
  if (!SeekFile(file.get(), start)) return failedIn("SetFilePointerEx", info_.FileName, info_.StartPos);

  const TDownloadResult result =
      toRead ? Transfer(request.get(), file.get(), start, end) : Ended(TDownloadOutcome::Completed, start);
  if (result.outcome != TDownloadOutcome::Completed) return result;
  // Without a size the file ends where the body ended (an older, longer
  // file at the same name keeps no stale tail).
  if (end < 0 && !SetEndOfFile(file.get())) return failedIn("SetEndOfFile", info_.FileName, result.position);
  return result;
}

TDownloadResult THTTPGetFileBlockThread::Transfer(HINTERNET request, HANDLE file, int64_t start, int64_t end) {
  std::vector<char> piece(kReadSize);
  int64_t received = 0, reported = 0;
  DWORD lastReport = GetTickCount() - kProgressIntervalMs;
  // Every message names bytes already written; the last piece is always told.
  const auto report = [&](bool last) {
    const DWORD now = GetTickCount();
    if (received == reported || (!last && now - lastReport < kProgressIntervalMs)) return;
    PostProgress(start + received, end < 0 ? 0 : end);
    reported = received;
    lastReport = now;
  };
  const auto ended = [&](TDownloadOutcome outcome, bool early = false) {
    report(true);
    return TDownloadResult{outcome, static_cast<int32_t>(start + received), early};
  };
  // A body that stops before its announced size may be resumed where it stopped.
  const auto broken = [&](const char* call) {
    LogLastFailure(call, AddressForLog(info_.URL));
    return ended(TDownloadOutcome::Failed, end >= 0);
  };

  // Bytes that flow are read in whole pieces, each read waiting until its
  // piece is full; bytes that trickle are read as they come, so their
  // progress shows as it happens. Either wait ends at the receive timeout.
  bool flowing = false;
  while (end < 0 || received < end - start) {
    if (StopAsked()) return ended(TDownloadOutcome::Stopped);
    DWORD want = static_cast<DWORD>(end < 0 ? kReadSize : std::min<int64_t>(kReadSize, end - start - received));
    if (!flowing) {
      DWORD waiting = 0;
      if (!InternetQueryDataAvailable(request, &waiting, 0, 0)) return broken("InternetQueryDataAvailable");
      if (waiting == 0) break;  // the server ended the body
      flowing = waiting >= kFlowingBytes;
      if (!flowing) want = std::min(want, waiting);
    }
    const DWORD asked = GetTickCount();
    DWORD got = 0;
    if (!InternetReadFile(request, piece.data(), want, &got)) return broken("InternetReadFile");
    if (got == 0) break;
    // A download stopped meanwhile has ended already: its file is left alone.
    if (StopAsked()) return ended(TDownloadOutcome::Stopped);
    DWORD written = 0;
    if (!WriteFile(file, piece.data(), got, &written, nullptr) || written != got) {
      LogLastFailure("WriteFile", info_.FileName);
      return ended(TDownloadOutcome::Failed);
    }
    received += got;
    // Positions travel as 32-bit values: a body without a size may not pass them.
    if (start + received > INT32_MAX) return Ended(TDownloadOutcome::Failed, start);
    shared_->written = static_cast<int32_t>(start + received);
    report(false);
    if (flowing && GetTickCount() - asked > kProgressIntervalMs) flowing = false;
  }
  if (StopAsked()) return ended(TDownloadOutcome::Stopped);
  if (end >= 0 && start + received < end) {
    LogFailureWithText("InternetReadFile", 0, "the body ended before its announced size", AddressForLog(info_.URL));
    return ended(TDownloadOutcome::Failed, true);
  }
  return ended(TDownloadOutcome::Completed);
}

// ---- What the threads share ----------------------------------------------------

TDownloadShared::TDownloadShared() : stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TDownloadShared::~TDownloadShared() {
  if (stopEvent) CloseHandle(stopEvent);
}

bool TDownloadShared::Decide(const TDownloadResult& outcome) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (decided_) return false;
  decided_ = true;
  result_ = outcome;
  return true;
}

TDownloadResult TDownloadShared::Result() {
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

// ---- Download thread ------------------------------------------------------------

THTTPGetFileThread::THTTPGetFileThread(TDownloadReporting reporting)
    : reporting_(std::move(reporting)), shared_(std::make_shared<TDownloadShared>()) {}

void THTTPGetFileThread::Start(const TDownloadInfo& info) {
  shared_->written = info.StartPos;
  std::thread(Run, info, DoneEvent, reporting_, shared_).detach();
}

void THTTPGetFileThread::Stop() {
  shared_->stopAsked = true;
  if (shared_->stopEvent) SetEvent(shared_->stopEvent);
}

void THTTPGetFileThread::Run(TDownloadInfo info, HANDLE doneEvent, TDownloadReporting reporting,
                             std::shared_ptr<TDownloadShared> shared) {
  ResetEvent(doneEvent);
  try {
    if (info.FileName.empty()) throw THttpException("Target file name not specified.");
    if (info.BlockCount == 0) info.BlockCount = 1;
    if (info.BlockCount != 1) throw THttpException("Only one block per download is supported.");
    info.BlockIndex = 1;
    const std::string eventName = kBlockEventPrefix + std::to_string(info.BlockIndex);
    HANDLE blockEvent = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    if (!blockEvent) {
      LogLastFailure("CreateEventA", eventName);
      throw THttpException("The block event cannot be made.");
    }
    THTTPGetFileBlockThread::Start(info, blockEvent, reporting, shared);
    // A stop ends the download at once; a block held up by a silent server
    // ends on its own later (its receive timeout), writing nothing more.
    const HANDLE ends[] = {blockEvent, shared->stopEvent};
    if (WaitForMultipleObjects(shared->stopEvent ? 2 : 1, ends, FALSE, INFINITE) != WAIT_OBJECT_0 &&
        !shared->Decide(Ended(TDownloadOutcome::Stopped, shared->written)))
      WaitForSingleObject(blockEvent, INFINITE);  // the block ended just now and is signalling
    CloseHandle(blockEvent);
  } catch (...) {
    shared->Decide(Ended(TDownloadOutcome::Failed, info.StartPos));
  }
  SetEvent(doneEvent);
}
