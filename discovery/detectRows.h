// The rows the detect dialog lists, and which browser-cache entries become
// rows. Pure rules; the dialog owns the list itself.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct TDetectRow {
  std::string caption;       // the movie address
  std::string saveAs;        // its last path part
  std::string categoryName;  // a slot handed back with each checked row; stays empty
};

// A row for `address`: "Save as" is the text after its last "/", or all of it.
TDetectRow detectRowFor(const std::string& address);

// The host that a page pass matches cached addresses against: the address
// field without a leading "http://" (exact case) and from its first "/" on.
std::string cacheHostOf(const std::string& addressField);

// Whether a cache entry's stored response headers say its body is the
// resource itself: a 2xx status, or no status line (an entry written by other
// means). A cached error page is no movie.
bool cachedResponseSucceeded(std::string_view headers);

// Whether the cache entry `sourceUrl` adds a row, and which. A page pass
// (`cachePass` false) keeps only addresses containing `host`; every pass keeps
// only addresses whose query-less form ends in ".swf" (exact case) and that
// `listed` does not report as a caption already present.
bool cacheEntryRow(const std::string& sourceUrl, const std::string& host, bool cachePass,
                   const std::function<bool(const std::string& caption)>& listed, TDetectRow& row);
