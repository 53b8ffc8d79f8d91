/*
 * Walks the WinInet URL cache through one growable entry buffer, retrying every read that fails
 * with ERROR_INSUFFICIENT_BUFFER. walkEntries owns the find handle and the filtering: it tries the
 * type-filtered Ex walk first and, if that fails for any reason but an empty cache, falls back to
 * the unfiltered walk and tests the types itself. The public walks wrap it: walkUrlCache passes
 * each kept source address, scanCache also drops entries whose stored headers show a failed
 * response, and scanCacheRows turns the movie walk into detect-list rows.
 */
#include "discovery/cacheScanner.h"

#include <wininet.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "common/ansiText.h"
#include "common/failureLog.h"
#include "discovery/detectRows.h"

namespace {

// An entry record with the strings WinInet places behind it.
class TEntryBuffer {
 public:
  INTERNET_CACHE_ENTRY_INFOA* info() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(words_.data()); }
  // Reset to the whole buffer before every call, because a failed call overwrites size_ with the
  // byte count it needs; grow then adds one word past that count, so 4100 needed bytes give 513
  // words, or 4104 bytes.
  DWORD* size() {
    size_ = static_cast<DWORD>(words_.size() * sizeof(uint64_t));
    return &size_;
  }
  // After ERROR_INSUFFICIENT_BUFFER, `size_` holds what is needed.
  void grow() { words_.resize(size_ / sizeof(uint64_t) + 1); }

 private:
  std::vector<uint64_t> words_ = std::vector<uint64_t>(512);  // aligned for the record's pointers
  DWORD size_ = 0;
};

// Calls `read` until the record fits; false when there is no entry to read.
template <class Read>
bool readEntry(TEntryBuffer& buffer, Read read) {
  for (;;) {
    if (read()) return true;
    // Any other failure, ERROR_NO_MORE_ITEMS included, ends the loop; callers read GetLastError
    // again to tell an empty cache from a real failure.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    buffer.grow();
  }
}

// Cookie and history records are not URL entries.
bool isUrlEntry(const char* source) {
  // Only the first 8 characters are lowered and compared; a shorter source is taken whole.
  const std::string prefix = ansiLowerCase(std::string(source).substr(0, 8));
  return !prefix.starts_with("cookie:") && !prefix.starts_with("visited:");
}

bool storedAsSuccess(const INTERNET_CACHE_ENTRY_INFOA& entry) {
  // An entry stored without headers counts as a success.
  if (!entry.lpHeaderInfo) return true;
  return cachedResponseSucceeded(std::string_view(entry.lpHeaderInfo, entry.dwHeaderInfoSize));
}

// Every readable URL entry whose type shares a bit with `typeMask`.
void walkEntries(DWORD typeMask, const std::function<void(const INTERNET_CACHE_ENTRY_INFOA&, bool& cancel)>& onEntry) {
  TEntryBuffer buffer;
  HANDLE find = nullptr;
  bool filterTypes = false;
  readEntry(buffer, [&] {
    find = FindFirstUrlCacheEntryExA(nullptr, 0, typeMask, 0, buffer.info(), buffer.size(), nullptr, nullptr,
                                     nullptr);
    return find != nullptr;
  });
  if (!find) {
    if (GetLastError() == ERROR_NO_MORE_ITEMS) return;
    // Wine stubs the filtered walk: walk everything and filter the types here.
    filterTypes = true;
    readEntry(buffer, [&] {
      find = FindFirstUrlCacheEntryA(nullptr, buffer.info(), buffer.size());
      return find != nullptr;
    });
    if (!find) {
      if (GetLastError() != ERROR_NO_MORE_ITEMS) LogLastFailure("FindFirstUrlCacheEntryA");
      return;
    }
  }
  for (;;) {
    const INTERNET_CACHE_ENTRY_INFOA* entry = buffer.info();
    // Only the fallback walk tests types here; the Ex walk was already given the mask.
    const bool wanted = !filterTypes || (entry->CacheEntryType & typeMask) != 0;
    if (wanted && entry->lpszSourceUrlName && isUrlEntry(entry->lpszSourceUrlName)) {
      bool cancel = false;
      onEntry(*entry, cancel);
      if (cancel) break;
    }
    // The next read reuses the buffer and may reallocate it, so `entry` is not valid past onEntry
    // and handlers must copy what they keep.
    const bool more = readEntry(buffer, [&] {
      return filterTypes ? FindNextUrlCacheEntryA(find, buffer.info(), buffer.size())
                         : FindNextUrlCacheEntryExA(find, buffer.info(), buffer.size(), nullptr, nullptr, nullptr);
    });
    if (!more) break;
  }
  // Reached both on cancel and at the end of entries, so the handle is closed on every path after
  // a successful first read.
  FindCloseUrlCache(find);
}

}  // namespace

void walkUrlCache(DWORD typeMask, const TCacheEntryHandler& onEntry) {
  walkEntries(typeMask, [&](const INTERNET_CACHE_ENTRY_INFOA& entry, bool& cancel) {
    onEntry(entry.lpszSourceUrlName, cancel);
  });
}

void scanCache(const TCacheEntryHandler& onEntry) {
  walkEntries(kMovieCacheEntryTypes, [&](const INTERNET_CACHE_ENTRY_INFOA& entry, bool& cancel) {
    if (storedAsSuccess(entry)) onEntry(entry.lpszSourceUrlName, cancel);
  });
}

void scanCacheRows(const std::string& addressField, bool cachePass,
                   const std::function<bool(const std::string& caption)>& listed,
                   const std::function<void(const TDetectRow& row)>& append) {
  const std::string host = cacheHostOf(addressField);
  // The host is derived once for the whole walk; each entry is then judged by cacheEntryRow
  // against it and against the rows already listed.
  scanCache([&](const std::string& sourceUrl, bool&) {
    TDetectRow row;
    if (cacheEntryRow(sourceUrl, host, cachePass, listed, row)) append(row);
  });
}
