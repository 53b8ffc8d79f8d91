#include "discovery/myfunclib.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <cstdint>
#include <string_view>

#include "common/ansiText.h"
#include "discovery/textHelpers.h"

namespace {

constexpr size_t npos = std::string::npos;

bool isQuote(char c) { return c == '\'' || c == '"'; }

bool looksAbsolute(const std::string& address) {
  return address.find("www") != npos || address.find("://") != npos;
}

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

// Many addSortedUnique calls on one list, done with one sort at the end. The
// list ends exactly as the calls one by one leave it:
// - a value is added when nothing added or present before compares equal to
//   it, so of equal values the first one stays;
// - every call re-sorts the list first (stably), so only whether the last
//   call added its value decides whether the final entry stays at the end.
class TSortedUniqueBatch {
 public:
  explicit TSortedUniqueBatch(std::vector<std::string>& list) : list_(list) {}

  void add(std::string value) { values_.push_back(std::move(value)); }

  void finish() {
    if (values_.empty()) return;
    const TAnsiTextLess less;
    std::vector<std::string> present = std::move(list_);
    std::stable_sort(present.begin(), present.end(), less);

    // Candidates in order of value, equal ones in order of arrival.
    std::vector<uint32_t> order(values_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return less(values_[a], values_[b]); });
    std::vector<uint32_t> kept;  // in value order
    for (size_t i = 0; i < order.size(); ++i) {
      const std::string& value = values_[order[i]];
      const bool repeat = i > 0 && !less(values_[order[i - 1]], value);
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

// The page text read as if lower-cased: every byte goes through the lower-case
// table when compared, so a large page is never copied to search it.
class TLoweredText {
 public:
  explicit TLoweredText(const std::string& text) : text_(text), lower_(ansiLowerTable()) {}

  size_t size() const { return text_.size(); }
  char at(size_t i) const { return static_cast<char>(lower_[static_cast<unsigned char>(text_[i])]); }
  std::string copy(size_t from, size_t to) const {
    std::string part = text_.substr(from, to - from);
    for (char& c : part) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
    return part;
  }

  // First `c` (lower case) at or after `from`.
  size_t findChar(char c, size_t from) const {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(text_.data());
    const int raw = onlySource(c);
    if (raw >= 0) {
      if (from >= text_.size()) return npos;
      const void* hit = std::memchr(data + from, raw, text_.size() - from);
      return hit ? static_cast<const unsigned char*>(hit) - data : npos;
    }
    for (size_t i = from; i < text_.size(); ++i)
      if (at(i) == c) return i;
    return npos;
  }

  // First `needle` (lower case) at or after `from`.
  size_t find(std::string_view needle, size_t from) const {
    for (size_t i = findChar(needle[0], from); i != npos; i = findChar(needle[0], i + 1)) {
      if (needle.size() > text_.size() - i) return npos;
      size_t k = 1;
      while (k < needle.size() && at(i + k) == needle[k]) ++k;
      if (k == needle.size()) return i;
    }
    return npos;
  }

  // Last `c` (lower case) in [from, to).
  size_t findLastChar(char c, size_t from, size_t to) const {
    for (size_t i = to; i > from; --i)
      if (at(i - 1) == c) return i - 1;
    return npos;
  }

 private:
  // The one byte that lower-cases to `c`, or -1 when there are several;
  // such a character is searched with memchr.
  static int onlySource(char c) {
    static const std::array<int, 256> sources = [] {
      std::array<int, 256> table;
      table.fill(-2);
      const auto& lower = ansiLowerTable();
      for (int b = 0; b < 256; ++b) table[lower[b]] = table[lower[b]] == -2 ? b : -1;
      return table;
    }();
    return sources[static_cast<unsigned char>(c)];
  }

  const std::string& text_;
  const std::array<unsigned char, 256>& lower_;
};

// Next position of one character at or after a position that only moves on;
// a search that came back empty is not repeated over the same text.
class TForwardFinder {
 public:
  TForwardFinder(const TLoweredText& text, char c) : text_(text), c_(c) {}

  size_t next(size_t at) {
    if (!searched_ || at < from_ || (found_ != npos && found_ < at)) {
      found_ = text_.findChar(c_, at);
      from_ = at;
      searched_ = true;
    }
    return found_;
  }

 private:
  const TLoweredText& text_;
  char c_;
  bool searched_ = false;
  size_t from_ = 0;
  size_t found_ = npos;
};

// Movie addresses keep the letter case of the page address, and a result
// with fewer than two "/" gets the scheme put in front.
class TMovieResolver {
 public:
  explicit TMovieResolver(std::string base) : base_(std::move(base)) {}

  std::string resolve(const std::string& candidate) {
    if (looksAbsolute(candidate)) return candidate + ".swf";
    if (!prepared_) {
      directory_ = directoryOf(base_.substr(0, base_.find('?')));
      directorySlashes_ = std::count(directory_.begin(), directory_.end(), '/');
      prepared_ = true;
    }
    std::string address = directory_ + candidate;
    if (directorySlashes_ + std::count(candidate.begin(), candidate.end(), '/') < 2) address.insert(0, "http://");
    return address + ".swf";
  }

 private:
  std::string base_;
  bool prepared_ = false;
  std::string directory_;
  std::ptrdiff_t directorySlashes_ = 0;
};

// Frame addresses resolve against the lower-cased page address; a page
// without a path (its last "/" ends "://") gets "/" before the frame.
std::string framePrefixOf(const std::string& lowPageUrl) {
  const std::string base = lowPageUrl.substr(0, lowPageUrl.find('?'));
  const int slash = lastCharPos("/", base);
  if (slash == firstPos("://", base) + 2) return base + "/";
  return base.substr(0, slash);
}

std::string trimBlanks(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

}  // namespace

void addSortedUnique(std::vector<std::string>& list, const std::string& value) {
  sortCaseBlind(list);
  if (!std::binary_search(list.begin(), list.end(), value, TAnsiTextLess())) list.push_back(value);
}

// The text is walked with a start position instead of dropping what has been
// searched: `start` is where the remaining text begins.
void extractMovieUrls(const std::string& pageText, const std::string& pageUrl, std::vector<std::string>& movies) {
  const std::string base = trimBlanks(pageUrl);
  if (base.ends_with("swf")) {
    movies.push_back(pageUrl);
    return;
  }
  const TLoweredText low(pageText);
  TMovieResolver resolver(base);
  TSortedUniqueBatch batch(movies);
  size_t start = 0;
  for (size_t p = low.find(".swf", 0); p != npos; p = low.find(".swf", start)) {
    // Blanks between the name and its closing quote are passed over; the
    // remaining text then begins at the first character after them.
    size_t after = p + 4;
    while (after < low.size() && low.at(after) == ' ') ++after;
    if (after < low.size() && isQuote(low.at(after))) {
      // The opening quote is the last one of its kind in the remaining text
      // before the name; a remaining prefix under two characters counts as none.
      size_t from = start;
      if (p - start >= 2) {
        const size_t quote = low.findLastChar(low.at(after), start, p);
        if (quote != npos) from = quote + 1;
      }
      batch.add(resolver.resolve(low.copy(from, p)));
    }
    start = after;
  }
  batch.finish();
}

std::vector<std::string> extractFrameUrls(const std::string& pageText, const std::string& pageUrl) {
  std::vector<std::string> frames;
  const TLoweredText low(pageText);
  const std::string prefix = framePrefixOf(ansiLowerCase(pageUrl));
  TForwardFinder singleQuotes(low, '\''), doubleQuotes(low, '"');
  TSortedUniqueBatch batch(frames);
  const auto skip = [&](size_t at, std::string_view blanks) {
    while (at < low.size() && blanks.find(low.at(at)) != std::string_view::npos) ++at;
    return at;
  };
  // An unquoted value is closed by the quote of an earlier frame.
  char quote = '\'';
  size_t at = 0;
  for (;;) {
    const size_t tag = low.find("<iframe", at);
    if (tag == npos) break;
    // The src need not be inside this tag: the next one in the text counts.
    const size_t src = low.find("src", tag + 7);
    if (src == npos) break;
    at = skip(src + 3, " ");
    if (at < low.size() && low.at(at) == '=') ++at;
    at = skip(at, " \r\n");
    if (at >= low.size()) break;
    if (isQuote(low.at(at))) quote = low.at(at);
    at = skip(at + 1, " ");
    size_t end = (quote == '"' ? doubleQuotes : singleQuotes).next(at);
    if (end == npos) continue;  // no closing quote: this frame is skipped
    while (end > at && (low.at(end - 1) == ' ' || low.at(end - 1) == '\r' || low.at(end - 1) == '\n')) --end;
    const std::string address = low.copy(at, end);
    batch.add(looksAbsolute(address) ? address : prefix + address);
    at = end;
  }
  batch.finish();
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
      const std::string entry = trimBlanks(value.substr(at, end - at));
      const size_t equals = entry.find('=');
      if (equals != npos && ansiCompareText(trimBlanks(entry.substr(0, equals)), "http") == 0) {
        server = trimBlanks(entry.substr(equals + 1));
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
