// A WinInet handle closed when it goes out of scope; used by every HTTP
// client of the program (downloads, page scanner, movie loader).
#pragma once

#include <windows.h>
#include <wininet.h>

#include <initializer_list>

// How long an HTTP client of the program waits for a connection, or for the
// next byte of a reply, before it gives up: a stalled server ends the request
// as failed instead of holding its caller.
inline constexpr DWORD kReceiveTimeoutMs = 60000;

// Sets the connect, send and receive waits of a WinInet handle; handles made
// from it later take them over.
inline void SetInternetTimeouts(HINTERNET handle, DWORD milliseconds) {
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    InternetSetOptionA(handle, option, &milliseconds, sizeof milliseconds);
}

class TInternetHandle {
 public:
  explicit TInternetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~TInternetHandle() {
    if (handle_) InternetCloseHandle(handle_);
  }
  TInternetHandle(const TInternetHandle&) = delete;
  TInternetHandle& operator=(const TInternetHandle&) = delete;
  HINTERNET get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};
