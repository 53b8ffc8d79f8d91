// The page scan: fetch a page, list its movies, then fetch the frames it
// names round by round. User-interface thread only: every request blocks it,
// and waiting window messages are handled between addresses.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "discovery/httpPageClient.h"

// The browser's proxy from the current user's Internet Settings: true, with
// `host` and `port` set, when it is switched on and names an http proxy.
// A missing or non-DWORD "ProxyEnable" counts as switched off.
bool readProxySettings(std::string& host, std::string& port);

// Receives each round's movie list, in round order.
using TRoundHandler = std::function<void(const std::vector<std::string>& movies)>;

// Frame rounds after the page's own round; pages whose frames name each
// other would otherwise never end the scan.
constexpr int kMaxFrameRounds = 8;

// Tells a scan, between its fetches, to end early.
using TStopCheck = std::function<bool()>;

// Scans `pageUrl` and its frames with `client`; each page's movies and frames
// resolve against that page. No address is fetched twice in one scan, and a
// movie handed over in one round is not handed over again. A fetch that fails with
// THttpError shows the failure notice and the round goes on; any other
// error ends the scan and reaches the caller. When `stopRequested` answers
// true after the messages waiting between two fetches, the scan ends there
// without handing over the round in progress.
void scanPage(const std::string& pageUrl, THttpPageClient& client, const TRoundHandler& onRound,
              const TStopCheck& stopRequested = {});

// The notice a failed fetch shows: "Failed: " + status + " " + reason.
std::string pageFailureText(const THttpError& error);
