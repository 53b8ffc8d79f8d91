// The arithmetic of a download that needs no platform: splitting an address,
// the byte range of a block, the "Process" text of the item list and the
// rhythm of the resume-position save.
#pragma once

#include <cstdint>
#include <string>

// An address taken apart for the connection. Only http and https are known;
// an address without a scheme is taken as http.
struct TUrlParts {
  std::string host;  // without the port
  int port = 80;     // the explicit one, else 80 (http) or 443 (https)
  std::string path;  // starts with "/" ("/" when the address has none)
  bool secure = false;
  bool valid = false;  // false: no host, an unknown scheme or a bad port
};

TUrlParts SplitUrl(const std::string& url);

// Bytes [start, end) of one block. A size below 0 is unknown: the range
// then has no end (end = -1) and the block runs until the server stops.
struct TBlockRange {
  int64_t start = 0;
  int64_t end = 0;
};

// Blocks share the size in whole kilobytes; the last one is cut at the size.
// A resume position other than 0 replaces the block's computed start.
TBlockRange BlockRange(int64_t fileSize, int32_t blockCount, int32_t blockIndex, int64_t startPos);

// The item list's "Process" text for a progress report: position 0 is the
// connecting notice; otherwise percent and total size in KB. A total of 0 or
// less is unknown: the text then says how much has arrived.
std::string ProgressText(int64_t position, int64_t total);

// The queue timer's counter: true on the 4th tick and every 3rd after, when
// the resume position is saved. Advances the counter.
bool ProgressSaveDue(int& tickCounter);
