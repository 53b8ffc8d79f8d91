/*
 * Platform-free helpers for the download and the queue; each works on plain values with no shared
 * state, except ProgressSaveDue, which advances the caller's counter.
 */
#include "downloads/downloadRules.h"

#include <cstdio>

namespace {

// Only the text is lowered, so the prefix must already be lowercase; a text shorter than the
// prefix never matches.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (i >= text.size()) return false;
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

// "80" -> 80; anything but 1 to 65535 in decimal digits -> 0.
int ParsePort(const std::string& text) {
  // At most five digits keeps port inside int before the range check; "0" gives 0, which SplitUrl
  // counts as invalid.
  if (text.empty() || text.size() > 5) return 0;
  int port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    port = port * 10 + (c - '0');
  }
  return port <= 65535 ? port : 0;
}

}  // namespace

TUrlParts SplitUrl(const std::string& url) {
  TUrlParts parts;
  std::string rest = url;
  // The scheme counts only at the start: "http://" later in an address is
  // part of its path or query.
  if (StartsWithNoCase(rest, "https://")) {
    parts.secure = true;
    parts.port = 443;
    rest.erase(0, 8);
  } else if (StartsWithNoCase(rest, "http://")) {
    rest.erase(0, 7);
  } else if (rest.find("://") != std::string::npos && rest.find("://") < rest.find('/')) {
    return parts;  // ftp:// and the like
  }
  const size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  parts.path = slash == std::string::npos ? "/" : rest.substr(slash);
  const size_t colon = authority.rfind(':');
  if (colon != std::string::npos) {
    parts.port = ParsePort(authority.substr(colon + 1));
    authority.erase(colon);
  }
  parts.host = authority;
  parts.valid = !parts.host.empty() && parts.port != 0;
  return parts;
}

TBlockRange BlockRange(int64_t fileSize, int32_t blockCount, int32_t blockIndex, int64_t startPos) {
  if (blockCount < 1) blockCount = 1;
  TBlockRange range;
  if (fileSize < 0) {
    range.start = startPos;
    range.end = -1;
    return range;
  }
  // 64-bit throughout: per * 1024 overflows 32 bits for sizes near 2 GiB.
  const int64_t kb = fileSize / 1024 + 1;
  // Size 5000 in 1 block: kb 5, per 6, range 0 to 6144, then cut to 5000 below.
  const int64_t per = (kb + 1) / blockCount;
  range.start = (blockIndex - 1) * per * 1024;
  range.end = per * 1024 + range.start;
  if (fileSize < range.end) range.end = fileSize;
  if (startPos != 0) range.start = startPos;
  return range;
}

std::string ProgressText(int64_t position, int64_t total) {
  if (position == 0) return "Connecting to remote server ... ";
  char text[64];
  // Position 512000 of 1024000 gives "50 %(Total: 1000 Kb)"; with the total unknown it gives "500
  // Kb received".
  if (total <= 0)
    std::snprintf(text, sizeof text, "%lld Kb received", static_cast<long long>(position / 1024));
  else
    std::snprintf(text, sizeof text, "%lld %%(Total: %lld Kb)", static_cast<long long>(position * 100 / total),
                  static_cast<long long>(total / 1024));
  return text;
}

bool ProgressSaveDue(int& tickCounter) {
  // Counters 0, 1 and 2 give false; 3 gives true and restarts at 1, so saves fall on ticks 4, 7,
  // 10.
  const bool due = tickCounter > 2;
  if (due) tickCounter = 0;
  ++tickCounter;
  return due;
}
