// Filling the WinInet cache the way the browser does, for the tests that walk it.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/cacheScanner.h"

// Fetches `url` as the browser would, leaving it in the cache.
inline void FetchIntoCache(const std::string& url) {
  HINTERNET session = InternetOpenA("Mozilla/4.0 (compatible)", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(session, nullptr);
  HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0);
  EXPECT_NE(request, nullptr) << url << ": error " << GetLastError();
  if (request) {
    char buffer[4096];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
}

// Removes what earlier tests left in the cache for `hostPort`: the prefix's
// cache outlives every test, and a new test server may get an old one's port.
inline void ForgetCachedHost(const std::string& hostPort) {
  std::vector<std::string> stale;
  walkUrlCache(kMovieCacheEntryTypes, [&](const std::string& url, bool&) {
    if (url.find("//" + hostPort + "/") != std::string::npos) stale.push_back(url);
  });
  for (const std::string& url : stale) DeleteUrlCacheEntryA(url.c_str());
}
