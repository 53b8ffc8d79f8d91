/*
 * Fetches one page with a blocking WinInet GET and turns every failure into a THttpError. get
 * splits the address with splitUrl, then opens a session (direct or through the proxy), a
 * connection and a request, each held by a TInternetHandle. It then sends the request, checks the
 * status and reads the body in chunks. Failures to reach the host are reported as 404 with a
 * reason taken from the last error.
 */
#include "discovery/httpPageClient.h"

#include <windows.h>
#include <wininet.h>

#include <vector>

#include "common/InternetHandle.h"

namespace {

// The client's own reason for a page it could not reach.
std::string unreachableReason(DWORD error) {
  switch (error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return "Host name not resolved";
    case ERROR_INTERNET_CANNOT_CONNECT:
      return "Connection refused";
    case ERROR_INTERNET_TIMEOUT:
    case WSAETIMEDOUT:  // Wine passes the socket's own error on
      return "Timed out";
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case WSAECONNRESET:
      return "Connection closed";
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME:
    case ERROR_INTERNET_INVALID_URL:
      return "Invalid address";
    default:
      // Any other code keeps its number, for example "Connection failed (error 12157)".
      return "Connection failed (error " + std::to_string(error) + ")";
  }
}

[[noreturn]] void failUnreachable() { throw THttpError(404, unreachableReason(GetLastError())); }

std::string queryText(HINTERNET request, DWORD info) {
  char text[512];
  DWORD size = sizeof text;
  // A failure, including text longer than the 512-byte buffer, gives an empty reason; on success,
  // size holds the length read.
  if (!HttpQueryInfoA(request, info, text, &size, nullptr)) return {};
  return std::string(text, size);
}

struct TTarget {
  bool secure = false;
  std::string host;
  INTERNET_PORT port = 0;
  std::string path;  // with the query
};

TTarget splitUrl(std::string url) {
  if (url.find("://") == std::string::npos) url.insert(0, "http://");
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  URL_COMPONENTSA parts = {};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.dwUrlPathLength = 1;  // point into `url`
  // The extra info, that is the query, is also pointed into url and appended at 459 so that the
  // request keeps it.
  parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) failUnreachable();
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    throw THttpError(404, "Unsupported address");
  TTarget target;
  target.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  target.host.assign(host, parts.dwHostNameLength);
  target.port = parts.nPort;
  if (parts.lpszUrlPath) target.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) target.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.path.empty()) target.path = "/";
  return target;
}

}  // namespace

THttpError::THttpError(int status, const std::string& reason)
    : std::runtime_error(std::to_string(status) + " " + reason), status_(status), reason_(reason) {}

void THttpPageClient::setProxy(const std::string& host, const std::string& port) {
  proxyHost_ = host;
  proxyPort_ = port;
}

void THttpPageClient::get(const std::string& url, std::string& body) {
  const TTarget target = splitUrl(url);
  const bool viaProxy = !proxyHost_.empty();
  // This produces, for example, "proxy:8080", or "proxy:80" when no port was set.
  const std::string proxy = proxyHost_ + ":" + proxyPort_;
  TInternetHandle session(InternetOpenA(kUserAgent, viaProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                                        viaProxy ? proxy.c_str() : nullptr, nullptr, 0));
  if (!session) throw std::runtime_error("InternetOpen failed, error " + std::to_string(GetLastError()));

  TInternetHandle connection(InternetConnectA(session.get(), target.host.c_str(), target.port, nullptr, nullptr,
                                              INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) failUnreachable();
  // WinInet joins the accepted types into the Accept header.
  const char* acceptTypes[] = {"image/gif", "image/x-xbitmap", "image/jpeg", "image/pjpeg", "*/*", nullptr};
  // Pages come from the server every time and stay out of the browser's cache.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES;
  if (target.secure) flags |= INTERNET_FLAG_SECURE;
  TInternetHandle request(
      HttpOpenRequestA(connection.get(), "GET", target.path.c_str(), nullptr, nullptr, acceptTypes, flags, 0));
  if (!request) failUnreachable();
  // Both handles get the timeout, so connecting, sending and each read are all bounded.
  SetInternetTimeouts(session.get(), timeoutMs_);
  SetInternetTimeouts(request.get(), timeoutMs_);
  const DWORD sendStarted = GetTickCount();
  if (!HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) {
    // A server that accepts and never answers ends the wait for its reply;
    // some WinInets report that as an aborted connection.
    if (GetTickCount() - sendStarted >= timeoutMs_) throw THttpError(404, "Timed out");
    failUnreachable();
  }

  DWORD status = 0;
  DWORD size = sizeof status;
  if (!HttpQueryInfoA(request.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    failUnreachable();
  // The reason is the status line's text, for example "404 Not Found" as the exception's message.
  // Statuses below 400 are read as the body.
  if (status >= 400) throw THttpError(static_cast<int>(status), queryText(request.get(), HTTP_QUERY_STATUS_TEXT));

  std::string received;
  std::vector<char> chunk(64 * 1024);
  for (;;) {
    DWORD read = 0;
    // A read that fails partway throws before anything reaches body.
    if (!InternetReadFile(request.get(), chunk.data(), static_cast<DWORD>(chunk.size()), &read)) failUnreachable();
    if (read == 0) break;
    received.append(chunk.data(), read);
  }
  // The page is appended only once it is complete, so a failed fetch leaves body as it was.
  body += received;
}
