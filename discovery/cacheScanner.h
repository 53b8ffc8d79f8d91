// The browser cache walk: the source address of every URL entry, delivered
// on the calling thread, which it blocks until the walk ends.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "discovery/detectRows.h"

// Normal, sticky, cookie, history and both offline-tracking entry types.
constexpr DWORD kMovieCacheEntryTypes = 0x00300035;

// Called once per entry; setting `cancel` ends the walk.
using TCacheEntryHandler = std::function<void(const std::string& sourceUrl, bool& cancel)>;

// Walks the URL entries of cache group 0 whose type shares a bit with
// `typeMask`. An empty or unreadable cache delivers nothing; the walk ends at
// the first entry that cannot be read.
void walkUrlCache(DWORD typeMask, const TCacheEntryHandler& onEntry);

// The movie walk: every URL entry of the types above, but for cached error
// pages.
void scanCache(const TCacheEntryHandler& onEntry);

// A movie walk for the detect list: appends a row, through `append`, for each
// entry that cacheEntryRow keeps for that address field and pass.
void scanCacheRows(const std::string& addressField, bool cachePass,
                   const std::function<bool(const std::string& caption)>& listed,
                   const std::function<void(const TDetectRow& row)>& append);
