/*
 * Fetches a page and then, round by round, the frames it names, handing each round's new movies to
 * the caller. Before each fetch scanPage rereads the proxy through readProxySettings, and after
 * each fetch it lets waiting window messages run and asks whether to stop. Two lower-cased sets
 * last for the whole scan: the addresses already fetched and the movies already handed over.
 */
#include "discovery/pageScanner.h"

#include <windows.h>

#include <set>

#include "catalogue/delegate.h"
#include "common/ansiText.h"
#include "discovery/myfunclib.h"

namespace {

// Asks first for the type and size, then reads into a buffer of that size; a missing value, a type
// other than text, or an empty value each give empty text.
std::string readRegistryText(HKEY key, const char* name) {
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ) || size == 0)
    return {};
  std::string value(size, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
    return {};
  // The second call reports the bytes it wrote; a value that grew between the two calls makes that
  // call fail, and the text comes back empty.
  value.resize(size);
  // The stored text may or may not carry its terminating zero.
  while (!value.empty() && value.back() == '\0') value.pop_back();
  return value;
}

void showPageFailure(const THttpError& error) {
  if (EventLogger) EventLogger->LogEvent(pageFailureText(error));
}

// Lets the window stay responsive between the blocking fetches of a round.
void processPendingMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the main loop still has to see it
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

bool readProxySettings(std::string& host, std::string& port) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", 0,
                      nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  DWORD enabled = 0;
  DWORD type = 0;
  DWORD size = sizeof enabled;
  std::string server;
  if (RegQueryValueExA(key, "ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enabled), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD && enabled != 0)
    server = readRegistryText(key, "ProxyServer");
  RegCloseKey(key);
  // When the proxy is off or ProxyServer is not text, `server` stays empty and parseProxyServer
  // decides the result from that.
  return parseProxyServer(server, host, port);
}

std::string pageFailureText(const THttpError& error) {
  return "Failed: " + std::to_string(error.status()) + " " + error.reason();
}

void scanPage(const std::string& pageUrl, THttpPageClient& client, const TRoundHandler& onRound,
              const TStopCheck& stopRequested) {
  std::vector<std::string> round{pageUrl};
  std::set<std::string> fetched;    // lower-cased, as the lists compare
  std::set<std::string> delivered;  // movies handed over in earlier rounds, lower-cased
  // Round 0 fetches the page itself, so with kMaxFrameRounds at 8 at most 9 rounds run.
  for (int frameRound = 0;; ++frameRound) {
    std::vector<std::string> movies, frames;
    for (const std::string& address : round) {
      if (address.empty()) continue;
      // An address counts as fetched before its fetch, so one whose fetch fails is not asked for
      // again in a later round.
      fetched.insert(ansiLowerCase(address));
      std::string host, port;
      if (readProxySettings(host, port)) client.setProxy(host, port);
      std::string body;
      try {
        client.get(address, body);
      } catch (const THttpError& error) {
        showPageFailure(error);
      }
      // Each page's references resolve against that page's own address.
      const std::string pageText = buildPageText(body);
      for (const std::string& frame : extractPageUrls(pageText, address, movies)) addSortedUnique(frames, frame);
      processPendingMessages();
      if (stopRequested && stopRequested()) return;
    }
    // Only movies handed over in earlier rounds are dropped; repeats inside this round's list
    // stay.
    std::erase_if(movies, [&](const std::string& movie) { return delivered.contains(ansiLowerCase(movie)); });
    for (const std::string& movie : movies) delivered.insert(ansiLowerCase(movie));
    // The handler is called even with an empty list, and before the round limit is checked.
    onRound(movies);
    if (frameRound == kMaxFrameRounds) return;

    round.clear();
    for (std::string& frame : frames)
      if (!fetched.contains(ansiLowerCase(frame))) round.push_back(std::move(frame));
    if (round.empty()) return;
  }
}
