// The blocking HTTP client that fetches pages for a scan. It belongs to its
// caller (the detect dialog keeps one) together with the proxy last set.
#pragma once

#include <stdexcept>
#include <string>

#include "common/InternetHandle.h"

// A reply of 400 or more, or a page that could not be reached at all; the
// latter is reported as 404 with the client's own reason.
class THttpError : public std::runtime_error {
 public:
  THttpError(int status, const std::string& reason);
  int status() const { return status_; }
  const std::string& reason() const { return reason_; }

 private:
  int status_;
  std::string reason_;
};

class THttpPageClient {
 public:
  static constexpr const char* kUserAgent = "Mozilla/3.0 (compatible)";
  static constexpr const char* kAccept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  static constexpr unsigned kDefaultTimeoutMs = kReceiveTimeoutMs;

  // An empty host means a direct connection.
  void setProxy(const std::string& host, const std::string& port);
  const std::string& proxyHost() const { return proxyHost_; }
  const std::string& proxyPort() const { return proxyPort_; }

  // The longest wait for connecting, sending and each read (tests set it short).
  void setTimeout(unsigned milliseconds) { timeoutMs_ = milliseconds; }

  // GET `url` (http is assumed when it names no scheme), blocking until the
  // reply is complete, and append its body to `body`. A failed request adds
  // nothing and raises THttpError.
  void get(const std::string& url, std::string& body);

 private:
  std::string proxyHost_;
  std::string proxyPort_ = "80";
  unsigned timeoutMs_ = kDefaultTimeoutMs;
};
