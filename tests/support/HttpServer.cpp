/*
 * Runs a loopback HTTP/1.1 server for tests. The constructor binds a free port, listens, and
 * starts an acceptor thread. That thread polls the listener every 50 ms and starts one thread per
 * accepted connection. Each connection thread reads until the blank line that ends the request
 * head, or until the head timeout passes. It then records the parsed request, takes a reply from
 * the handler or the target table, sends it shaped by its Ending, and closes. The stop flag,
 * release flag, table, handler, request log and connection list all sit under one mutex. One
 * condition variable wakes both paused replies and stop-aware waits.
 */
#include "tests/support/HttpServer.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace testsupport {

namespace {

#ifdef _WIN32
using Socket = SOCKET;
// The value socket and accept return on failure on this platform.
const Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
// Winsock sends take no flags; a send to a peer that has gone away simply fails.
constexpr int kSendFlags = 0;
constexpr int kShutSend = SD_SEND;

// Winsock must be started before any socket call; the function-local static in StartSockets starts
// it once, on first use, and cleans up at program exit.
struct WinsockSession {
  WinsockSession() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
  }
  ~WinsockSession() { WSACleanup(); }
};
void StartSockets() { static WinsockSession session; }
#else
using Socket = int;
const Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
// MSG_NOSIGNAL makes a send to a peer that hung up return an error instead of raising SIGPIPE,
// which would end the test process.
constexpr int kSendFlags = MSG_NOSIGNAL;
constexpr int kShutSend = SHUT_WR;
void StartSockets() {}
#endif

// The class keeps sockets as std::intptr_t; this turns one back into the platform socket type.
Socket ToSocket(std::intptr_t value) { return static_cast<Socket>(value); }

// Waits up to `milliseconds` for `s` to become readable.
bool WaitReadable(Socket s, int milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(s, &readable);
  // Splits milliseconds into seconds and microseconds: 50 gives {0, 50000}, 1500 gives {1,
  // 500000}.
  timeval timeout{milliseconds / 1000, (milliseconds % 1000) * 1000};
  // select takes one more than the highest descriptor; it returns 0 on timeout and -1 on error,
  // and both read as false.
  return select(static_cast<int>(s) + 1, &readable, nullptr, nullptr, &timeout) > 0;
}

Socket BoundLoopbackSocket() {
  StartSockets();
  Socket s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == kNoSocket) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; PortOf reads back which one.
  address.sin_port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    CloseSocket(s);
    throw std::runtime_error("bind failed");
  }
  return s;
}

int PortOf(Socket s) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // getsockname fills in the port the system chose at bind; ntohs turns it from network to host
  // byte order.
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool SendAll(Socket s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // At most 1 MiB (1 << 20) goes per call, so the length fits send's int; a 3 MiB body takes at
    // least three calls, more when send takes less.
    const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20));
    const int done = send(s, bytes.data() + sent, chunk, kSendFlags);
    // A zero or negative result (peer gone or error) ends the send with false; the Ending cases
    // use this to skip their later stages.
    if (done <= 0) return false;
    sent += static_cast<size_t>(done);
  }
  return true;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return text;
}

// Request line and headers of a request head (without the blank line).
HttpRequest ParseHead(const std::string& head) {
  HttpRequest request;
  // With no \r\n at all, lineEnd is npos, so the whole head is the request line and the header
  // loop never runs.
  size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const size_t space = first.find(' ');
  request.method = first.substr(0, space);
  // "GET /a.html HTTP/1.1" yields method "GET" and target "/a.html"; a line with no space becomes
  // the method alone, with an empty target.
  if (space != std::string::npos) {
    const size_t second = first.find(' ', space + 1);
    request.target = first.substr(space + 1, second == std::string::npos ? std::string::npos : second - space - 1);
  }
  while (lineEnd != std::string::npos) {
    // Skips the two bytes of \r\n to reach the next line.
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    // Lines without a colon are skipped. A value drops leading spaces but keeps trailing ones:
    // "Host:  x " gives ("Host", "x ").
    if (colon == std::string::npos) continue;
    const size_t value = line.find_first_not_of(' ', colon + 1);
    request.headers.emplace_back(line.substr(0, colon), value == std::string::npos ? "" : line.substr(value));
  }
  return request;
}

std::string HeadOf(const HttpReply& reply) {
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  // Content-Length counts the whole body, even for endings that send only part of it, so the
  // client sees a body shorter than announced.
  if (reply.sendContentLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers)
    if (Lower(key) == Lower(name)) return value;
  return {};
}

HttpReply HttpReply::Page(std::string body, std::string contentType) {
  HttpReply reply;
  reply.body = std::move(body);
  reply.headers.emplace_back("Content-Type", std::move(contentType));
  return reply;
}

HttpReply HttpReply::Status(int status, std::string reason) {
  HttpReply reply;
  reply.status = status;
  reply.reason = reason;
  // For example, Status(404, "Not Found") gets the body "<html><body>404 Not Found</body></html>".
  reply.body = "<html><body>" + std::to_string(status) + " " + reason + "</body></html>";
  reply.headers.emplace_back("Content-Type", "text/html");
  return reply;
}

HttpServer::HttpServer() {
  Socket listener = BoundLoopbackSocket();
  // A backlog of 16 pending connections.
  if (listen(listener, 16) != 0) {
    CloseSocket(listener);
    throw std::runtime_error("listen failed");
  }
  listener_ = static_cast<std::intptr_t>(listener);
  port_ = PortOf(listener);
  // The acceptor starts last, once listener_ and port_ are set, because it reads listener_
  // straight away.
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, because every loop reads stopping_ under it. notify_all wakes
    // WaitForRelease and PauseUnlessStopping; socket waits notice within their 50 ms polls.
    stopping_ = true;
  }
  stopped_.notify_all();
  acceptor_.join();
  // No new connection threads start once the acceptor has ended.
  for (Connection& connection : connections_) connection.thread.join();
  // Closed only after the acceptor has joined, so accept never runs on a closed listener.
  CloseSocket(ToSocket(listener_));
}

std::string HttpServer::HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

std::string HttpServer::Url(const std::string& path) const { return "http://" + HostPort() + path; }

void HttpServer::Serve(const std::string& target, HttpReply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A later Serve for the same target replaces the earlier reply; the table is not consulted while
  // a handler is set.
  replies_[target] = std::move(reply);
}

void HttpServer::SetHandler(std::function<HttpReply(const HttpRequest&)> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  handler_ = std::move(handler);
}

std::vector<HttpRequest> HttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so callers can read it while connection threads keep appending.
  return requests_;
}

int HttpServer::RequestCount(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(std::count_if(requests_.begin(), requests_.end(),
                                        [&](const HttpRequest& request) { return request.target == target; }));
}

void HttpServer::AcceptLoop() {
  const Socket listener = ToSocket(listener_);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    // The 50 ms wait bounds how long a stop waits for the acceptor; a failed accept is skipped and
    // the loop goes on.
    if (!WaitReadable(listener, 50)) continue;
    const Socket client = accept(listener, nullptr, nullptr);
    if (client == kNoSocket) continue;
    std::lock_guard<std::mutex> lock(mutex_);
    // Joins and drops threads whose ended flag is set, under the lock, before adding the new one,
    // so only live connections stay in the list.
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (!it->ended->load()) {
        ++it;
        continue;
      }
      it->thread.join();
      it = connections_.erase(it);
    }
    // The flag is shared between the list entry and the thread, which sets it after
    // HandleConnection returns.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    connections_.push_back({std::thread([this, client, ended] {
                              HandleConnection(static_cast<std::intptr_t>(client));
                              *ended = true;
                            }),
                            ended});
  }
}

void HttpServer::HandleConnection(std::intptr_t handle) {
  const Socket client = ToSocket(handle);
  std::string received;
  std::chrono::milliseconds headTimeout;
  {
    // The timeout is copied once per connection, so SetHeadTimeout only affects connections read
    // after it.
    std::lock_guard<std::mutex> lock(mutex_);
    headTimeout = headTimeout_;
  }
  const auto deadline = std::chrono::steady_clock::now() + headTimeout;
  size_t headEnd = std::string::npos;
  // Stops at the first blank line, or at timeout, stop, peer close or a receive error; the whole
  // buffer is searched again after each 4096-byte read.
  while (headEnd == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    if (!WaitReadable(client, 50)) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) break;
      continue;
    }
    char chunk[4096];
    const int got = recv(client, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    received.append(chunk, static_cast<size_t>(got));
    headEnd = received.find("\r\n\r\n");
  }
  // Without a complete head, nothing is recorded and no reply is sent; the connection is just
  // closed below.
  if (headEnd != std::string::npos) {
    // Bytes after the blank line, such as a request body, stay in received and are not used.
    const HttpRequest request = ParseHead(received.substr(0, headEnd));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Recorded before the reply is sent, so RequestCount already counts a request whose reply is
      // stalled or paused.
      requests_.push_back(request);
    }
    const HttpReply reply = ReplyFor(request);
    std::string bytes = HeadOf(reply);
    switch (reply.ending) {
      case HttpReply::Ending::Complete:
        SendAll(client, bytes + reply.body);
        break;
      case HttpReply::Ending::CloseEarly:
        // Integer half: a 5-byte body sends 2 bytes, a 1-byte body none.
        SendAll(client, bytes + reply.body.substr(0, reply.body.size() / 2));
        break;
      case HttpReply::Ending::PauseHalfway: {
        const size_t half = reply.body.size() / 2;
        // The rest goes only when the first half was sent and ReleasePaused came before a stop.
        if (SendAll(client, bytes + reply.body.substr(0, half)) && WaitForRelease())
          SendAll(client, reply.body.substr(half));
        break;
      }
      case HttpReply::Ending::Stall:
        // substr clamps cutAt to the body length, so a cutAt past the end sends the whole body
        // before the silence.
        if (SendAll(client, bytes + reply.body.substr(0, reply.cutAt))) WaitForStopOrHangUp(handle);
        break;
      case HttpReply::Ending::Silent:
        WaitForStopOrHangUp(handle);
        break;
      case HttpReply::Ending::Reset:
        // Returns right after the close, so the orderly shutdown at the end cannot run on this
        // socket.
        if (SendAll(client, bytes + reply.body.substr(0, reply.cutAt))) {
          // A zero linger time makes the close send a reset.
          linger abort{};
          abort.l_onoff = 1;
          abort.l_linger = 0;
          // The char pointer cast matches the Windows signature of setsockopt.
          setsockopt(client, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
          CloseSocket(client);
          return;
        }
        break;
      case HttpReply::Ending::Slow: {
        bool going = SendAll(client, bytes);
        // A 2500-byte body in 1024-byte pieces goes out as 1024, 1024 and 452 bytes, each after
        // slowPause; a stop or a failed send ends it.
        for (size_t at = 0; going && at < reply.body.size(); at += reply.slowPiece)
          going = PauseUnlessStopping(reply.slowPause) && SendAll(client, reply.body.substr(at, reply.slowPiece));
        break;
      }
    }
  }
  // Shutting the send side first lets the client see an orderly end of stream after the last byte.
  shutdown(client, kShutSend);
  CloseSocket(client);
}

HttpReply HttpServer::ReplyFor(const HttpRequest& request) {
  std::function<HttpReply(const HttpRequest&)> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler is copied and called after the lock is released, so it may call server methods
    // that take the mutex. Without a handler, the table lookup uses the exact target and falls
    // back to 404.
    handler = handler_;
    if (!handler) {
      const auto found = replies_.find(request.target);
      return found != replies_.end() ? found->second : HttpReply::Status(404, "Not Found");
    }
  }
  return handler(request);
}

void HttpServer::ReleasePaused() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // released_ is never reset, so PauseHalfway replies that start later do not pause at all.
    released_ = true;
  }
  stopped_.notify_all();
}

void HttpServer::SetHeadTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard<std::mutex> lock(mutex_);
  headTimeout_ = timeout;
}

bool HttpServer::WaitForRelease() {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate also covers spurious wakeups. A stop returns false even when a release came too.
  stopped_.wait(lock, [this] { return stopping_ || released_; });
  return !stopping_;
}

void HttpServer::WaitForStopOrHangUp(std::intptr_t handle) {
  const Socket client = ToSocket(handle);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    if (!WaitReadable(client, 50)) continue;
    char chunk[256];
    // Any further bytes from the client are read and dropped; only end of stream or an error ends
    // the wait.
    if (recv(client, chunk, sizeof chunk, 0) <= 0) return;  // the client hung up
  }
}

bool HttpServer::PauseUnlessStopping(std::chrono::milliseconds pause) {
  std::unique_lock<std::mutex> lock(mutex_);
  // wait_for returns the predicate, which is true when a stop cut the pause short, so the result
  // is true only after the full pause.
  return !stopped_.wait_for(lock, pause, [this] { return stopping_; });
}

int ClosedLoopbackPort() {
  const Socket s = BoundLoopbackSocket();
  // The port was free when bound; once closed, nothing listens on it.
  const int port = PortOf(s);
  CloseSocket(s);
  return port;
}

}  // namespace testsupport
