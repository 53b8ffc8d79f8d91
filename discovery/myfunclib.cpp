#include "discovery/myfunclib.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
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

// Texts kept one after another in one buffer, each named by its place.
struct TSpan {
  size_t start;
  size_t size;
};

std::string_view spanText(const std::string& buffer, const TSpan& span) {
  return std::string_view(buffer).substr(span.start, span.size);
}

// Of keys that compare equal, the one that came first: in the order of the
// keys' bytes, the index of the first key of each run of equal keys. Each
// key's first bytes after the prefix every key shares are held as numbers
// beside its index, so most of the sorting stays in the array being sorted.
class TKeyOrder {
 public:
  TKeyOrder(const std::string& keyText, const std::vector<TSpan>& keys) : keyText_(keyText), keys_(keys) {
    const std::string_view first = key(0);
    size_t shared = first.size();
    for (size_t i = 1; i < keys.size(); ++i) {
      const std::string_view other = key(i);
      if (other.size() >= shared && std::memcmp(other.data(), first.data(), shared) == 0) continue;
      size_t same = 0;
      while (same < shared && same < other.size() && other[same] == first[same]) ++same;
      shared = same;
    }
    shared_ = shared;
    entries_.resize(keys.size());
    for (uint32_t i = 0; i < entries_.size(); ++i) {
      const std::string_view rest = key(i).substr(shared);
      unsigned char bytes[kHeadBytes] = {};
      std::memcpy(bytes, rest.data(), std::min(rest.size(), sizeof bytes));
      TEntry& entry = entries_[i];
      entry.index = i;
      entry.restSize = static_cast<uint32_t>(std::min(rest.size(), kHeadBytes + 1));
      for (size_t h = 0; h < kHeads; ++h) {
        uint64_t head;
        std::memcpy(&head, bytes + h * sizeof head, sizeof head);
        entry.head[h] = __builtin_bswap64(head);  // the machine is little-endian
      }
    }
  }

  std::vector<uint32_t> firstOfEachKey() {
    const auto scratch = std::make_unique_for_overwrite<TEntry[]>(entries_.size());
    sortFrom(entries_.data(), scratch.get(), entries_.size(), 0);
    std::vector<uint32_t> firsts;
    firsts.reserve(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
      if (i == 0 || compare(entries_[i - 1], entries_[i]) != 0) firsts.push_back(entries_[i].index);
    return firsts;
  }

 private:
  static constexpr size_t kHeads = 3, kHeadBytes = kHeads * 8;
  struct TEntry {
    uint64_t head[kHeads];  // big-endian, so that they compare as the bytes do
    uint32_t index;
    uint32_t restSize;  // the bytes after the shared prefix, counted up to one past the heads
  };

  std::string_view key(size_t i) const { return spanText(keyText_, keys_[i]); }

  static unsigned headByte(const TEntry& entry, size_t byte) {
    return static_cast<unsigned>(entry.head[byte / 8] >> (56 - 8 * (byte % 8))) & 0xFF;
  }

  // Sorts `count` entries whose heads agree before byte `byte` by their
  // keys, equal keys in order of index. Entries go to the bucket of their
  // byte in the order they come (a radix sort from the first byte on), so
  // every level keeps them in order of index among equals; a byte every
  // entry shares moves none, and small or fully read buckets are sorted by
  // comparing.
  void sortFrom(TEntry* entries, TEntry* scratch, size_t count, size_t byte) const {
    constexpr size_t kCompared = 32;
    for (;; ++byte) {
      if (count <= kCompared || byte == kHeadBytes) {
        std::sort(entries, entries + count, [&](const TEntry& a, const TEntry& b) {
          const int order = compare(a, b);
          return order != 0 ? order < 0 : a.index < b.index;
        });
        return;
      }
      size_t starts[257] = {};
      for (size_t i = 0; i < count; ++i) ++starts[headByte(entries[i], byte) + 1];
      if (starts[headByte(entries[0], byte) + 1] == count) continue;
      for (size_t b = 1; b <= 256; ++b) starts[b] += starts[b - 1];
      size_t next[256];
      std::copy(starts, starts + 256, next);
      for (size_t i = 0; i < count; ++i) scratch[next[headByte(entries[i], byte)]++] = entries[i];
      std::copy(scratch, scratch + count, entries);
      for (size_t b = 0; b < 256; ++b)
        if (starts[b + 1] - starts[b] > 1)
          sortFrom(entries + starts[b], scratch + starts[b], starts[b + 1] - starts[b], byte + 1);
      return;
    }
  }

  // The order of two keys' bytes: < 0, 0 or > 0.
  int compare(const TEntry& a, const TEntry& b) const {
    for (size_t h = 0; h < kHeads; ++h)
      if (a.head[h] != b.head[h]) return a.head[h] < b.head[h] ? -1 : 1;
    // Keys that fit in their heads, which are padded with zeros, differ by length alone.
    if (a.restSize <= kHeadBytes && b.restSize <= kHeadBytes)
      return static_cast<int>(a.restSize) - static_cast<int>(b.restSize);
    const std::string_view restA = key(a.index), restB = key(b.index);
    const size_t skip = shared_ + kHeadBytes;
    return restA.substr(std::min(skip, restA.size())).compare(restB.substr(std::min(skip, restB.size())));
  }

  const std::string& keyText_;
  const std::vector<TSpan>& keys_;
  size_t shared_ = 0;
  std::vector<TEntry> entries_;
};

// Many addSortedUnique calls on one list, done with one sort at the end. The
// list ends exactly as the calls one by one leave it:
// - a value is added when nothing added or present before compares equal to
//   it, so of equal values the first one stays;
// - every call re-sorts the list first (stably), so only whether the last
//   call added its value decides whether the final entry stays at the end.
// The values are written one after another into one buffer, their keys into
// another: a page's thousands of addresses cost no allocation each until
// they are listed.
class TSortedUniqueBatch {
 public:
  TSortedUniqueBatch(std::vector<std::string>& list, size_t expected, size_t room) : list_(list) {
    values_.reserve(expected);
    text_.reserve(room);
  }

  // The caller writes the next value at the end of this buffer, then adds
  // it or takes it back.
  std::string& text() { return text_; }
  void addFrom(size_t start) { values_.push_back({start, text_.size() - start}); }
  void dropFrom(size_t start) { text_.resize(start); }

  void finish() {
    if (values_.empty()) return;
    const TAnsiTextLess less;
    std::vector<std::string> present = std::move(list_);
    std::stable_sort(present.begin(), present.end(), less);

    // Candidates in order of value, each the first of the equal ones: sorted
    // by their keys, each made once, rather than by comparing the texts.
    std::string keyText;
    keyText.reserve(text_.size() + values_.size());
    std::vector<TSpan> keys(values_.size());
    for (size_t i = 0; i < values_.size(); ++i) {
      const size_t start = keyText.size();
      appendAnsiSortKey(value(i), keyText);
      keys[i] = {start, keyText.size() - start};
    }
    const uint32_t last = static_cast<uint32_t>(values_.size() - 1);
    bool lastAdded = false;
    std::vector<uint32_t> kept;  // in value order
    for (uint32_t index : TKeyOrder(keyText, keys).firstOfEachKey()) {
      if (!present.empty() && std::binary_search(present.begin(), present.end(), value(index), less)) continue;
      if (index == last)
        lastAdded = true;
      else
        kept.push_back(index);
    }

    // Present entries come first among equals, as a stable sort of the whole list puts them.
    list_.clear();
    list_.reserve(present.size() + kept.size() + 1);
    auto from = present.begin();
    for (uint32_t index : kept) {
      while (from != present.end() && !less(value(index), *from)) list_.push_back(std::move(*from++));
      list_.emplace_back(value(index));
    }
    list_.insert(list_.end(), std::make_move_iterator(from), std::make_move_iterator(present.end()));
    if (lastAdded) list_.emplace_back(value(last));
  }

 private:
  std::string_view value(size_t i) const { return spanText(text_, values_[i]); }

  std::vector<std::string>& list_;
  std::string text_;
  std::vector<TSpan> values_;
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
  // A resolved address is never longer than its base and reference together.
  size_t room = 0;
  for (std::string_view reference : references) room += base.size() + reference.size();
  TSortedUniqueBatch batch(list, references.size(), room);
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
    std::string& text = batch.text();
    const size_t start = text.size();
    resolver.appendResolved(references[i], false, text);
    if (isWebAddress(std::string_view(text).substr(start)))
      batch.addFrom(start);
    else
      batch.dropFrom(start);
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
