// A real HTTP server on the loopback interface, inside the test process.
// Each connection gets one reply and is closed. Replies are looked up by the
// request target exactly as sent: a path ("/a.html") for a plain request, a
// whole address ("http://pages.test/a.html") for one sent to a proxy, so the
// same server can stand in for a proxy.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

struct HttpRequest {
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of a header (case-blind name), empty when absent.
  std::string Header(const std::string& name) const;
};

struct HttpReply {
  enum class Ending {
    Complete,      // the whole body, then close
    CloseEarly,    // half of the body, then close
    Stall,         // the head and `cutAt` bytes of the body, then silence
    Silent,        // nothing at all, not even the head: silence
    Reset,         // the head and `cutAt` bytes of the body, then a reset
    Slow,          // the whole body in pieces of `slowPiece` bytes, `slowPause` apart
    PauseHalfway,  // half of the body, then the rest after ReleasePaused
  };
  // Silence lasts until the client hangs up or the server stops.

  int status = 200;
  std::string reason = "OK";
  std::string body;
  bool sendContentLength = true;
  Ending ending = Ending::Complete;
  size_t cutAt = 0;
  size_t slowPiece = 1024;
  std::chrono::milliseconds slowPause{50};
  std::vector<std::pair<std::string, std::string>> headers;

  static HttpReply Page(std::string body, std::string contentType = "text/html");
  static HttpReply Status(int status, std::string reason);
};

class HttpServer {
 public:
  // Listens on 127.0.0.1 at a free port; raises when it cannot.
  HttpServer();
  ~HttpServer();  // stops waiting replies and joins every thread
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int Port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string HostPort() const;
  // "http://127.0.0.1:<port>" + path
  std::string Url(const std::string& path) const;

  // The reply for one request target; unknown targets get 404 Not Found.
  void Serve(const std::string& target, HttpReply reply);
  // Replaces the table: every request is answered by `handler`.
  void SetHandler(std::function<HttpReply(const HttpRequest&)> handler);

  // Lets every PauseHalfway reply, waiting or still to come, send its rest.
  void ReleasePaused();
  // How long a connection may take to send its request head (10 s unless
  // set); a client that sends no HTTP is dropped after it.
  void SetHeadTimeout(std::chrono::milliseconds timeout);

  // Every request received so far, in order.
  std::vector<HttpRequest> Requests() const;
  int RequestCount(const std::string& target) const;

 private:
  void AcceptLoop();
  void HandleConnection(std::intptr_t client);
  HttpReply ReplyFor(const HttpRequest& request);
  // Waits until the server stops or the client hangs up.
  void WaitForStopOrHangUp(std::intptr_t client);
  // Sleeps, ending early when the server stops; false when it stopped.
  bool PauseUnlessStopping(std::chrono::milliseconds pause);
  // Waits for ReleasePaused or the server's stop; true when released.
  bool WaitForRelease();

  std::intptr_t listener_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  bool released_ = false;
  std::chrono::milliseconds headTimeout_{10000};
  std::map<std::string, HttpReply> replies_;
  std::function<HttpReply(const HttpRequest&)> handler_;
  std::vector<HttpRequest> requests_;
  // Connection threads; those that have ended are joined as new ones come,
  // so a server that lives through hundreds of requests holds few threads.
  struct Connection {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::list<Connection> connections_;
  std::thread acceptor_;
};

// A loopback port on which nothing listens: connecting to it is refused.
int ClosedLoopbackPort();

}  // namespace testsupport
