#include "discovery/myfunclib.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <cstdint>

#include "common/ansiText.h"
#include "discovery/pageReferences.h"
#include "discovery/textHelpers.h"
#include "discovery/urlResolver.h"

namespace {

constexpr size_t npos = std::string::npos;

// Sorts as a stable sort would; linear when only the last entry is out of
// place, which is how addSortedUnique leaves a list.
void sortCaseBlind(std::vector<std::string>& list) {
  const TAnsiTextLess less;
  const auto sortedEnd = std::is_sorted_until(list.begin(), list.end(), less);
  if (sortedEnd == list.end()) return;
  if (sortedEnd + 1 == list.end()) {
    const auto place = std::upper_bound(list.begin(), list.end() - 1, list.back(), less);
    std::rotate(place, list.end() - 1, list.end());
    return;
  }
  std::stable_sort(list.begin(), list.end(), less);
}

// The indices of `keys` in the order of the keys' bytes, equal keys in order
// of index. Each key's first bytes after the prefix every key shares are
// held as numbers beside its index, so most comparisons stay in the array
// being sorted.
std::vector<uint32_t> orderOfKeys(const std::vector<std::string>& keys) {
  size_t shared = keys.empty() ? 0 : keys[0].size();
  for (const std::string& key : keys) {
    if (key.size() >= shared && std::memcmp(key.data(), keys[0].data(), shared) == 0) continue;
    size_t same = 0;
    while (same < shared && same < key.size() && key[same] == keys[0][same]) ++same;
    shared = same;
  }
  constexpr size_t kHeads = 3, kHeadBytes = 8;
  struct TEntry {
    uint64_t head[kHeads];  // big-endian, so that they compare as the bytes do
    uint32_t index;
  };
  std::vector<TEntry> entries(keys.size());
  for (uint32_t i = 0; i < entries.size(); ++i) {
    unsigned char bytes[kHeads * kHeadBytes] = {};
    const std::string& key = keys[i];
    std::memcpy(bytes, key.data() + shared, std::min(key.size() - shared, sizeof bytes));
    entries[i].index = i;
    for (size_t h = 0; h < kHeads; ++h) {
      uint64_t head;
      std::memcpy(&head, bytes + h * kHeadBytes, kHeadBytes);
      entries[i].head[h] = __builtin_bswap64(head);  // the machine is little-endian
    }
  }
  std::sort(entries.begin(), entries.end(), [&](const TEntry& a, const TEntry& b) {
    for (size_t h = 0; h < kHeads; ++h)
      if (a.head[h] != b.head[h]) return a.head[h] < b.head[h];
    const std::string_view restA = std::string_view(keys[a.index]).substr(shared);
    const int order = restA.compare(std::string_view(keys[b.index]).substr(shared));
    return order != 0 ? order < 0 : a.index < b.index;
  });
  std::vector<uint32_t> order(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) order[i] = entries[i].index;
  return order;
}

// Many addSortedUnique calls on one list, done with one sort at the end. The
// list ends exactly as the calls one by one leave it:
// - a value is added when nothing added or present before compares equal to
//   it, so of equal values the first one stays;
// - every call re-sorts the list first (stably), so only whether the last
//   call added its value decides whether the final entry stays at the end.
class TSortedUniqueBatch {
 public:
  TSortedUniqueBatch(std::vector<std::string>& list, size_t expected) : list_(list) { values_.reserve(expected); }

  void add(std::string value) { values_.push_back(std::move(value)); }

  void finish() {
    if (values_.empty()) return;
    const TAnsiTextLess less;
    std::vector<std::string> present = std::move(list_);
    std::stable_sort(present.begin(), present.end(), less);

    // Candidates in order of value, equal ones in order of arrival: sorted
    // by their keys, each made once, rather than by comparing the texts.
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const std::string& value : values_) keys.push_back(ansiSortKey(value));
    const std::vector<uint32_t> order = orderOfKeys(keys);
    std::vector<uint32_t> kept;  // in value order
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string& value = values_[order[i]];
      const bool repeat = i > 0 && keys[order[i - 1]] == keys[order[i]];
      if (!repeat && !std::binary_search(present.begin(), present.end(), value, less)) kept.push_back(order[i]);
    }
    const uint32_t last = static_cast<uint32_t>(values_.size() - 1);
    const bool lastAdded = std::find(kept.begin(), kept.end(), last) != kept.end();
    if (lastAdded) kept.erase(std::find(kept.begin(), kept.end(), last));

    // Present entries come first among equals, as a stable sort of the whole list puts them.
    list_.clear();
    list_.reserve(present.size() + kept.size() + 1);
    auto from = present.begin();
    for (uint32_t index : kept) {
      while (from != present.end() && !less(values_[index], *from)) list_.push_back(std::move(*from++));
      list_.push_back(std::move(values_[index]));
    }
    list_.insert(list_.end(), std::make_move_iterator(from), std::make_move_iterator(present.end()));
    if (lastAdded) list_.push_back(std::move(values_[last]));
  }

 private:
  std::vector<std::string>& list_;
  std::vector<std::string> values_;
};

// The base every reference of a page resolves against: the page's own
// address, or its <base href> read against that address.
std::string documentBase(const TPageReferences& references, const std::string& pageUrl) {
  const std::string base = pageBaseAddress(pageUrl);
  return references.base ? resolveReference(base, *references.base) : base;
}

// Each reference as the address a browser fetches: resolved, without its
// fragment, and only when it is a web address at all ("javascript:..." and
// "about:blank" are not).
void addFetchAddresses(const std::vector<std::string_view>& references, const std::string& base,
                       std::vector<std::string>& list) {
  TSortedUniqueBatch batch(list, references.size());
  TReferenceResolver resolver(base);
  // The references lie spread over the page, long out of the cache: each
  // is asked for a few references ahead.
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < references.size(); ++i) {
    if (i + kAhead < references.size()) {
      const std::string_view ahead = references[i + kAhead];
      __builtin_prefetch(ahead.data());
      __builtin_prefetch(ahead.data() + ahead.size() - 1);
    }
    std::string address = resolver.resolve(references[i], false);
    if (isWebAddress(address)) batch.add(std::move(address));
  }
  batch.finish();
}

// A page address that is itself a movie is listed as it is.
bool isMovieAddress(const std::string& pageUrl) { return TrimText(pageUrl).ends_with("swf"); }

}  // namespace

void addSortedUnique(std::vector<std::string>& list, const std::string& value) {
  sortCaseBlind(list);
  if (!std::binary_search(list.begin(), list.end(), value, TAnsiTextLess())) list.push_back(value);
}

void extractMovieUrls(std::string_view pageText, const std::string& pageUrl, std::vector<std::string>& movies) {
  if (isMovieAddress(pageUrl)) {
    movies.push_back(pageUrl);
    return;
  }
  const TPageReferences references = findPageReferences(pageText);
  addFetchAddresses(references.movies, documentBase(references, pageUrl), movies);
}

std::vector<std::string> extractFrameUrls(std::string_view pageText, const std::string& pageUrl) {
  const TPageReferences references = findPageReferences(pageText);
  std::vector<std::string> frames;
  addFetchAddresses(references.frames, documentBase(references, pageUrl), frames);
  return frames;
}

std::vector<std::string> extractPageUrls(std::string_view pageText, const std::string& pageUrl,
                                         std::vector<std::string>& movies) {
  const TPageReferences references = findPageReferences(pageText);
  const std::string base = documentBase(references, pageUrl);
  if (isMovieAddress(pageUrl))
    movies.push_back(pageUrl);
  else
    addFetchAddresses(references.movies, base, movies);
  std::vector<std::string> frames;
  addFetchAddresses(references.frames, base, frames);
  return frames;
}

std::string buildPageText(const std::string& roundBuffer) {
  std::string text;
  text.reserve(roundBuffer.size() + roundBuffer.size() / 32 + 2);
  const char* data = roundBuffer.data();
  const size_t size = roundBuffer.size();
  size_t at = 0;
  while (at < size) {
    const size_t lineStart = at;
    while (at < size && data[at] != '\r' && data[at] != '\n') ++at;
    const void* nul = std::memchr(data + lineStart, '\0', at - lineStart);
    const size_t lineEnd = nul ? static_cast<const char*>(nul) - data : at;
    text.append(data + lineStart, lineEnd - lineStart);
    text += "\r\n";
    if (at < size && data[at] == '\r') ++at;
    if (at < size && data[at] == '\n') ++at;
  }
  return text;
}

bool parseProxyServer(const std::string& value, std::string& host, std::string& port) {
  std::string server = value;
  if (value.find('=') != npos) {
    // One proxy per scheme: the page client speaks http only.
    server.clear();
    size_t at = 0;
    while (at <= value.size()) {
      size_t end = value.find(';', at);
      if (end == npos) end = value.size();
      const std::string entry = TrimText(value.substr(at, end - at));
      const size_t equals = entry.find('=');
      if (equals != npos && ansiCompareText(TrimText(entry.substr(0, equals)), "http") == 0) {
        server = TrimText(entry.substr(equals + 1));
        break;
      }
      at = end + 1;
    }
  }
  if (server.empty()) return false;
  const int colon = lastCharPos(":", server);
  host = server.substr(0, colon == 0 ? 0 : colon - 1);
  port = server.substr(colon);
  return true;
}
