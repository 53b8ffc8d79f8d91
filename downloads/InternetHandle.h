// A WinInet handle closed when it goes out of scope; used by every HTTP
// client of the program (downloads, page scanner, movie loader).
#pragma once

#include <windows.h>
#include <wininet.h>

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
