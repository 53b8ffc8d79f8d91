#include "moviecontrol/MovieLoader.h"

#include <windows.h>
#include <wininet.h>

#include <memory>

#include "common/InternetHandle.h"
#include "common/failureLog.h"
#include "swf/swfParser.h"

namespace moviecontrol {
namespace {

constexpr DWORD kTimeoutMs = 30000;

struct FileCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using FileHandle = std::unique_ptr<void, FileCloser>;

// No movie, with the reason in the failure log.
std::nullopt_t Failed(const char* call, const std::string& subject) {
  LogLastFailure(call, subject);
  return std::nullopt;
}

std::optional<std::string> ReadLocalFile(const std::string& path, const std::atomic<bool>& cancelled) {
  HANDLE raw = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (raw == INVALID_HANDLE_VALUE) return Failed("CreateFileA", path);
  FileHandle file(raw);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(raw, &size)) return Failed("GetFileSizeEx", path);
  if (size.QuadPart > swf::kMaxBodyBytes) return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    if (cancelled) return std::nullopt;
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
    if (!ReadFile(raw, bytes.data() + done, want, &got, nullptr)) return Failed("ReadFile", path);
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

std::optional<std::string> Download(const std::string& address, const std::atomic<bool>& cancelled) {
  TInternetHandle session(InternetOpenA("Reelkeep", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return Failed("InternetOpenA", AddressForLog(address));
  DWORD timeout = kTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT})
    InternetSetOptionA(session.get(), option, &timeout, sizeof timeout);
  TInternetHandle request(InternetOpenUrlA(session.get(), address.c_str(), nullptr, 0,
                                          INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES, 0));
  if (!request) return Failed("InternetOpenUrlA", AddressForLog(address));
  DWORD status = 0, length = sizeof status;
  if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
    return Failed("HttpQueryInfoA", AddressForLog(address));
  if (status != 200) {
    LogFailureWithText("HTTP GET", status, "status " + std::to_string(status), AddressForLog(address));
    return std::nullopt;
  }
  std::string bytes;
  char chunk[16384];
  for (;;) {
    if (cancelled) return std::nullopt;
    DWORD got = 0;
    if (!InternetReadFile(request.get(), chunk, sizeof chunk, &got))
      return Failed("InternetReadFile", AddressForLog(address));
    if (got == 0) return bytes;
    if (bytes.size() + got > swf::kMaxBodyBytes) return std::nullopt;
    bytes.append(chunk, got);
  }
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if ((text[i] | 0x20) != prefix[i]) return false;
  return true;
}

}  // namespace

bool IsWebAddress(std::string_view source) {
  return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

std::optional<std::string> FetchMovieBytes(const std::string& source, const std::atomic<bool>& cancelled) {
  return IsWebAddress(source) ? Download(source, cancelled) : ReadLocalFile(source, cancelled);
}

}  // namespace moviecontrol
