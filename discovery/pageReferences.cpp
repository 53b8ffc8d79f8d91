#include "discovery/pageReferences.h"

#include <algorithm>
#include <cstring>

#include "discovery/urlResolver.h"

namespace {

constexpr size_t npos = std::string_view::npos;

constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string lowerAscii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = lowerAscii(c);
  return lowered;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isQuote(char c) { return c == '"' || c == '\'' || c == '`'; }
bool isLetter(char c) { return lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z'; }
bool isNameChar(char c) { return isLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Roughly how often a byte turns up in page text, rarest first; bytes not
// named are the commonest.
constexpr size_t commonness(char c) {
  constexpr std::string_view kRarestFirst = "jqxz_kvb.wfygpmuc";
  return std::min(kRarestFirst.find(lowerAscii(c)), kRarestFirst.size());
}

// A lower-case ASCII word looked for in any letter case, with the place of
// its rarest byte, which the search looks for first.
struct TNeedle {
  constexpr explicit TNeedle(std::string_view word) : text(word) {
    for (size_t i = 1; i < word.size(); ++i)
      if (commonness(word[i]) < commonness(word[anchor])) anchor = i;
  }
  std::string_view text;
  size_t anchor = 0;
};

constexpr TNeedle kSwfName(".swf");
constexpr TNeedle kSwfObject("swfobject");
constexpr TNeedle kEmbedSwf("embedswf");
constexpr TNeedle kRunContent("ac_fl_runcontent");

// Finds a needle in a text at positions that only move on. It looks for the
// needle's rarest byte (each of its cases with one memchr) and remembers
// where each comes next, so no stretch of text is searched twice however
// often it is asked.
class TCaselessFinder {
 public:
  TCaselessFinder(std::string_view text, const TNeedle& needle) : text_(text), needle_(needle.text), anchor_(needle.anchor) {
    cases_[0] = needle_[anchor_];
    cases_[1] = upperAscii(needle_[anchor_]);
  }

  size_t size() const { return needle_.size(); }

  // The first hit at or after `from`, else npos.
  size_t find(size_t from) {
    while (from + needle_.size() <= text_.size()) {
      const size_t at = from + anchor_;
      const size_t anchor = cases_[0] == cases_[1] ? next(0, at) : std::min(next(0, at), next(1, at));
      if (anchor == npos) return npos;
      const size_t hit = anchor - anchor_;
      if (hit + needle_.size() > text_.size()) return npos;
      size_t k = 0;
      while (k < needle_.size() && lowerAscii(text_[hit + k]) == needle_[k]) ++k;
      if (k == needle_.size()) return hit;
      from = hit + 1;
    }
    return npos;
  }

 private:
  size_t next(int which, size_t from) {
    size_t& at = found_[which];
    if (at == kUnsearched || (at != npos && at < from)) {
      const void* hit = std::memchr(text_.data() + from, cases_[which], text_.size() - from);
      at = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_.data()) : npos;
    }
    return at;
  }

  static constexpr size_t kUnsearched = npos - 1;
  std::string_view text_;
  std::string_view needle_;
  size_t anchor_;
  char cases_[2];
  size_t found_[2] = {kUnsearched, kUnsearched};
};

bool startsCaseless(std::string_view text, size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (lowerAscii(text[at + k]) != word[k]) return false;
  return true;
}

// False when `text` surely holds none of the needles above: each of them has
// "swf" or "_". Short texts are looked at byte by byte; the finders serve
// longer ones better.
bool mayHoldNeedle(std::string_view text) {
  constexpr size_t kShortestNeedle = 4, kLookedAtWhole = 64;
  if (text.size() < kShortestNeedle) return false;
  if (text.size() > kLookedAtWhole) return true;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '_' || startsCaseless(text, i, "swf")) return true;
  return false;
}

// The last quote of each kind among the bytes the byte filter has looked at,
// npos while it has seen none: whether a passed-over stretch holds one is
// then known without reading it again.
struct TQuotesSeen {
  size_t lastDouble = npos;
  size_t lastSingle = npos;

  // Notes the quotes of a block starting at `base`, given as bit masks.
  void note(size_t base, unsigned doubles, unsigned singles) {
    if (doubles) lastDouble = base + 31 - __builtin_clz(doubles);
    if (singles) lastSingle = base + 31 - __builtin_clz(singles);
  }
  void note(size_t at, char c) { note(at, c == '"', c == '\''); }
};

#if defined(__GNUC__) && defined(__x86_64__)
#define REELKEEP_BYTE_VECTORS 1
// Byte vectors of the compiler: the same filter is built for 16 bytes (SSE2,
// on every x86-64) and for 32 (AVX2, where the processor has it).
typedef char TBytes16 __attribute__((vector_size(16)));
typedef char TBytes32 __attribute__((vector_size(32)));

// Nonzero bytes at the positions from `p` where a hit may start: "?wf" (a
// needle's "swf"), "<" and a fourth byte that one of the tags that count has
// there, "&", "??_" (AC_FL_RunContent); and where the quotes stand. It reads
// sizeof(V) + 3 bytes.
template <typename V>
[[gnu::always_inline]] inline void markCandidates(const char* p, V& marks, V& doubles, V& singles) {
  V first, second, third, fourth;
  std::memcpy(&first, p, sizeof first);
  std::memcpy(&second, p + 1, sizeof second);
  std::memcpy(&third, p + 2, sizeof third);
  std::memcpy(&fourth, p + 3, sizeof fourth);
  const char caseBit = 0x20;
  second |= caseBit;
  fourth |= caseBit;
  const V swf = (second == 'w') & ((third | caseBit) == 'f');
  // base, frame, iframe, embed, object, param, script
  const V tag = (first == '<') & ((fourth == 's') | (fourth == 'a') | (fourth == 'r') | (fourth == 'b') | (fourth == 'j'));
  marks = swf | tag | (first == '&') | (third == '_');
  doubles = first == '"';
  singles = first == '\'';
}

// The mask of the bits up to and including the lowest one set in `found`.
inline unsigned upToFirst(unsigned found) { return found ^ (found - 1); }

// The first position from `at` on where a hit may start, looking at 16 (or
// 32) bytes at a time while they and the three after them lie in the text;
// else where the text grows too short for that. No hit starts before it.
// The quotes up to that position are noted.
size_t nextCandidate16(std::string_view text, size_t at, TQuotesSeen& quotes) {
  for (; at + sizeof(TBytes16) + 3 <= text.size(); at += sizeof(TBytes16)) {
    TBytes16 marks, doubles, singles;
    markCandidates(text.data() + at, marks, doubles, singles);
    const unsigned found = static_cast<unsigned>(__builtin_ia32_pmovmskb128(marks));
    const unsigned seen = found ? upToFirst(found) : ~0u;
    quotes.note(at, static_cast<unsigned>(__builtin_ia32_pmovmskb128(doubles)) & seen,
                static_cast<unsigned>(__builtin_ia32_pmovmskb128(singles)) & seen);
    if (found) return at + __builtin_ctz(found);
  }
  return at;
}

__attribute__((target("avx2"))) size_t nextCandidate32(std::string_view text, size_t at, TQuotesSeen& quotes) {
  for (; at + sizeof(TBytes32) + 3 <= text.size(); at += sizeof(TBytes32)) {
    TBytes32 marks, doubles, singles;
    markCandidates(text.data() + at, marks, doubles, singles);
    const unsigned found = static_cast<unsigned>(__builtin_ia32_pmovmskb256(marks));
    const unsigned seen = found ? upToFirst(found) : ~0u;
    quotes.note(at, static_cast<unsigned>(__builtin_ia32_pmovmskb256(doubles)) & seen,
                static_cast<unsigned>(__builtin_ia32_pmovmskb256(singles)) & seen);
    if (found) return at + __builtin_ctz(found);
  }
  return at;
}

// Asked once: whether the processor runs AVX2.
bool hasAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// The last `c` in text[from, to), else npos.
size_t findLast(std::string_view text, char c, size_t from, size_t to) {
#if REELKEEP_BYTE_VECTORS
  while (to - from >= sizeof(TBytes16)) {
    TBytes16 block;
    std::memcpy(&block, text.data() + to - sizeof block, sizeof block);
    const unsigned found = static_cast<unsigned>(__builtin_ia32_pmovmskb128(block == c));
    if (found != 0) return to - sizeof block + (31 - __builtin_clz(found));
    to -= sizeof block;
  }
#endif
  while (to > from)
    if (text[--to] == c) return to;
  return npos;
}

// A stretch of the page that may name something: it holds a needle, a
// character reference (decoding one may make a needle) or the start of a tag
// that names something or holds script. Needles start from `first` on; the
// last starts at or before `last`.
struct THit {
  size_t first = npos;
  size_t last = npos;
};

// The tags whose name makes them count however their attributes read.
constexpr std::string_view kTagsThatCount[] = {"base", "frame", "iframe", "embed", "object", "param", "script"};

// Finds hits by their bytes alone, before anyone knows whether they stand in
// text, in a tag or in a script: the scanner reads the markup only around
// them. Bytes are looked at many at a time where the machine allows; it is
// asked with `from` that never moves back, so the page is gone through once.
class THitFinder {
 public:
  explicit THitFinder(std::string_view text) : text_(text) {}

  // The first hit whose `last` is at or after `from`; `last` is npos when
  // there is none.
  THit next(size_t from) {
    if (found_.last != npos && found_.last >= from) return found_;
    if (from > scanned_) {
      // The bytes in between go unseen: what was noted of quotes before them no longer counts.
      lookedFrom_ = from;
      quotes_ = {};
    }
    for (size_t at = std::max(from, scanned_); at < text_.size(); ++at) {
#if REELKEEP_BYTE_VECTORS
      at = hasAvx2() ? nextCandidate32(text_, at, quotes_) : nextCandidate16(text_, at, quotes_);
      if (at >= text_.size()) break;
#endif
      if (hitAt(at)) return found_;
    }
    scanned_ = text_.size();
    return found_ = {};
  }

  // The last `quote` (a double or single one) in text[from, to) as far as
  // the filter saw it: npos when there is none, kUnknown when the filter did
  // not look at all of it or saw one after it.
  static constexpr size_t kUnknown = npos - 1;
  size_t lastQuote(char quote, size_t from, size_t to) const {
    if (from < lookedFrom_ || to > scanned_) return kUnknown;
    const size_t last = quote == '"' ? quotes_.lastDouble : quotes_.lastSingle;
    if (last == npos || last < from) return npos;
    return last < to ? last : kUnknown;
  }

 private:
  // Whether a hit starts at `at`; it becomes found_ when it does.
  bool hitAt(size_t at) {
    scanned_ = at + 1;
    const char c = text_[at];
    quotes_.note(at, c);
    bool hit = c == '&' || startsCaseless(text_, at, kRunContent.text);
    if (c == '<')
      for (std::string_view name : kTagsThatCount) hit = hit || startsCaseless(text_, at + 1, name);
    size_t first = at;
    if (startsCaseless(text_, at, "swf")) {
      if (at >= 1 && text_[at - 1] == '.') first = at - 1, hit = true;
      if (at >= 5 && startsCaseless(text_, at - 5, kEmbedSwf.text)) first = at - 5, hit = true;
      hit = hit || startsCaseless(text_, at, kSwfObject.text);
    }
    if (hit) found_ = {first, at};
    return hit;
  }

  std::string_view text_;
  THit found_;
  size_t scanned_ = 0;     // every hit starting before this is known
  size_t lookedFrom_ = 0;  // the filter looked at every byte from here to scanned_
  TQuotesSeen quotes_;     // of those bytes
};

// A ".swf" address written in running text ends at one of these; before the
// name these also end it, and so do the separators of script and of
// "name=value" lists.
bool endsAddressForward(char c) { return isBlank(c) || isQuote(c) || c == '<' || c == '>'; }
bool endsAddressBackward(char c) {
  return endsAddressForward(c) || c == '(' || c == ')' || c == ',' || c == ';' || c == '=';
}

// Script text writes "/" as "\/" in escaped strings.
std::string unescapeSlashes(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/')) plain += text[i];
  return plain;
}

// One argument of a script call: the text of a lone string literal, or
// nothing for any other expression.
using TScriptArgument = std::optional<std::string>;

// Reads a string literal starting at its quote; returns the position after
// it, or npos when the line or the text ends first.
size_t readScriptString(std::string_view text, size_t at, std::string& value) {
  const char quote = text[at];
  for (size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == quote) return i + 1;
    if (c == '\n' || c == '\r') return npos;
    // An escaped character stands for itself: a backslash and "/" is "/".
    value += c == '\\' && i + 1 < text.size() ? text[++i] : c;
  }
  return npos;
}

// The arguments of a call whose "(" is at `open`; `end` is set to the
// position after the ")" or to where reading stopped.
std::vector<TScriptArgument> readScriptArguments(std::string_view text, size_t open, size_t& end) {
  std::vector<TScriptArgument> arguments;
  size_t at = open + 1;
  for (;;) {
    while (at < text.size() && isBlank(text[at])) ++at;
    if (at >= text.size()) break;
    if (text[at] == ')' && arguments.empty()) {
      ++at;
      break;
    }
    // One expression up to "," or ")" at its own depth; it is a literal only
    // when nothing but one string makes it up.
    std::string literal;
    int strings = 0, others = 0, depth = 0;
    bool closed = false, broken = false;
    while (at < text.size()) {
      const char c = text[at];
      if (isQuote(c)) {
        std::string value;
        const size_t after = readScriptString(text, at, value);
        if (after == npos) {
          broken = true;
          break;
        }
        literal = std::move(value);
        ++strings;
        at = after;
        continue;
      }
      if (depth == 0 && (c == ',' || c == ')')) {
        closed = c == ')';
        break;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (!isBlank(c)) ++others;
      ++at;
    }
    if (broken || at >= text.size()) break;
    arguments.push_back(strings == 1 && others == 0 ? TScriptArgument(std::move(literal)) : std::nullopt);
    ++at;
    if (closed) break;
  }
  end = at;
  return arguments;
}

// AC_FL_RunContent adds ".swf" to the movie it is given, before any query.
std::string completeSwfName(const std::string& movie) {
  if (namesSwfFile(movie)) return movie;
  std::string completed = movie;
  completed.insert(std::min(completed.find_first_of("?#"), completed.size()), ".swf");
  return completed;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// An attribute value read as an address (attributeAddress): the page's own
// bytes when it holds no character reference, else its decoded copy.
class TAttributeAddress {
 public:
  explicit TAttributeAddress(std::string_view value) {
    if (value.find('&') == npos) {
      text_ = trimBlanks(value);
    } else {
      decoded_ = attributeAddress(value);
      text_ = decoded_;
    }
  }
  TAttributeAddress(const TAttributeAddress&) = delete;
  TAttributeAddress& operator=(const TAttributeAddress&) = delete;

  std::string_view text() const { return text_; }
  bool isDecoded() const { return text_.data() == decoded_.data(); }
  std::string takeDecoded() { return std::move(decoded_); }

 private:
  std::string decoded_;
  std::string_view text_;
};

// True when `text` equals the lower-case ASCII `word` in any letter case.
bool isCaseless(std::string_view text, std::string_view word) {
  return text.size() == word.size() && startsCaseless(text, 0, word);
}

// A tag as the page writes it: names in their own letter case, compared
// through isCaseless.
struct TTag {
  std::string_view name;
  struct Attribute {
    std::string_view name;
    std::string_view value;
    bool used = false;
  };
  std::vector<Attribute> attributes;

  bool is(std::string_view word) const { return isCaseless(name, word); }
  Attribute* find(std::string_view attribute) {
    for (Attribute& a : attributes)
      if (isCaseless(a.name, attribute)) return &a;
    return nullptr;
  }
  std::string value(std::string_view attribute) {
    const Attribute* a = find(attribute);
    return a ? attributeAddress(a->value) : std::string();
  }
};

class TReferenceScanner {
 public:
  explicit TReferenceScanner(std::string_view text) : text_(text), hits_(text) {}

  // Reads only around the hits: a stretch without one names nothing, so it
  // is passed over whenever where the markup stands after it is sure.
  TPageReferences readAroundHits() {
    size_t at = 0;
    while (at < text_.size()) {
      const THit hit = hits_.next(at);
      if (hit.last == npos) break;
      at = passOver(at, std::max(at, hit.first));
      while (at <= hit.last && at < text_.size()) at = readOn(at);
    }
    return std::move(found_);
  }

  TPageReferences readTagByTag() {
    for (size_t at = 0; at < text_.size();) at = readOn(at);
    return std::move(found_);
  }

 private:
  // Reads on from `at`, outside any tag: the text up to the next "<", or
  // the markup that "<" starts. Returns where reading goes on, or npos when
  // the text ends inside a tag.
  size_t readOn(size_t at) {
    if (text_[at] != '<') {
      const size_t open = text_.find('<', at);
      scanText(text_.substr(at, open == npos ? npos : open - at), true);
      return open == npos ? text_.size() : open;
    }
    // End tags, comments and a lone "<": their text is read on.
    if (at + 1 >= text_.size() || !isLetter(text_[at + 1])) return at + 1;
    at = readTag(at, tag_);
    if (at == npos) return npos;  // the browser drops a tag the text ends inside
    takeTag(tag_);
    if (!tag_.is("script")) return at;
    // A script's text is no markup: its "<" starts no tag.
    const size_t close = scriptEnds_.find(at);
    scanText(text_.substr(at, close == npos ? npos : close - at), true);
    return close == npos ? text_.size() : close;
  }

  // Where reading may go on, outside any tag, once the text from `at`
  // (outside any tag) up to `until` is passed over unread: after the last
  // ">" before `until` when that ">" surely ends a tag or stands in text,
  // else `at` itself. It does unless it stands in a quoted value, and no
  // value is open when the last quote of each kind before it opens none: the
  // tags that hold script start with a hit, so none is passed over.
  size_t passOver(size_t at, size_t until) const {
    const size_t close = findLast(text_, '>', at, until);
    if (close == npos || mayOpenValue('"', at, close) || mayOpenValue('\'', at, close)) return at;
    return close + 1;
  }

  // Whether the last `quote` in [at, end) has "=" before it, blanks aside:
  // only such a quote can open an attribute value.
  bool mayOpenValue(char quote, size_t at, size_t end) const {
    // The byte filter has mostly seen the stretch and its last quote; else a
    // quote kind the stretch lacks, as it mostly lacks one, is ruled out by
    // one quick search forward.
    size_t before = hits_.lastQuote(quote, at, end);
    if (before == THitFinder::kUnknown) {
      if (!std::memchr(text_.data() + at, quote, end - at)) return false;
      before = findLast(text_, quote, at, end);
    }
    if (before == npos) return false;
    while (before > at && isBlank(text_[before - 1])) --before;
    return before > at && text_[before - 1] == '=';
  }

  // Reads the tag at `open` (a "<" and a letter); returns the position after
  // its ">", or npos when the text ends first.
  size_t readTag(size_t open, TTag& tag) {
    size_t at = open + 1;
    while (at < text_.size() && !isBlank(text_[at]) && text_[at] != '/' && text_[at] != '>') ++at;
    tag.name = text_.substr(open + 1, at - open - 1);
    tag.attributes.clear();
    for (;;) {
      while (at < text_.size() && (isBlank(text_[at]) || text_[at] == '/')) ++at;
      if (at >= text_.size()) return npos;
      if (text_[at] == '>') return at + 1;
      const size_t nameStart = at++;
      while (at < text_.size() && !isBlank(text_[at]) && text_[at] != '/' && text_[at] != '>' && text_[at] != '=')
        ++at;
      TTag::Attribute attribute{text_.substr(nameStart, at - nameStart), {}};
      size_t next = at;
      while (next < text_.size() && isBlank(text_[next])) ++next;
      if (next < text_.size() && text_[next] == '=') {
        at = next + 1;
        while (at < text_.size() && isBlank(text_[at])) ++at;
        if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
          const size_t close = text_.find(text_[at], at + 1);
          const size_t end = close == npos ? text_.size() : close;
          attribute.value = text_.substr(at + 1, end - at - 1);
          at = close == npos ? end : end + 1;
        } else {
          const size_t start = at;
          while (at < text_.size() && !isBlank(text_[at]) && text_[at] != '>') ++at;
          attribute.value = text_.substr(start, at - start);
        }
      }
      tag.attributes.push_back(std::move(attribute));
    }
  }

  void takeTag(TTag& tag) {
    if (tag.is("base")) {
      if (!found_.base && tag.find("href")) found_.base = tag.value("href");
    } else if (tag.is("frame") || tag.is("iframe")) {
      if (TTag::Attribute* src = tag.find("src")) {
        src->used = true;
        TAttributeAddress address(src->value);
        addAddress(found_.frames, address);
      }
    } else if (tag.is("embed") || tag.is("object")) {
      const auto flash = [&] {
        return lowerAscii(tag.value("type")).find("shockwave-flash") != npos ||
               lowerAscii(tag.value("classid")).find("d27cdb6e-ae6d-11cf-96b8-444553540000") != npos;
      };
      if (TTag::Attribute* source = tag.find(tag.is("embed") ? "src" : "data")) {
        TAttributeAddress address(source->value);
        if (namesSwfFile(address.text()) || flash()) {
          source->used = true;
          addAddress(found_.movies, address);
        }
      }
    } else if (tag.is("param")) {
      TTag::Attribute* value = tag.find("value");
      if (value && lowerAscii(tag.value("name")) == "movie") {
        value->used = true;
        TAttributeAddress address(value->value);
        addAddress(found_.movies, address);
      }
    }
    for (TTag::Attribute& attribute : tag.attributes) {
      if (attribute.used) continue;
      // Naming a movie takes ".swf" or a script call, or a reference that
      // decodes to one.
      if (attribute.value.find('&') == npos && !mayHoldNeedle(attribute.value)) continue;
      if (isAddressAttribute(attribute.name)) {
        TAttributeAddress address(attribute.value);
        if (namesSwfFile(address.text())) {
          addAddress(found_.movies, address);
          continue;
        }
      }
      // Without "&" there is nothing to decode: the value is read in place.
      if (attribute.value.find('&') == npos)
        scanText(attribute.value, true);
      else
        scanText(decodeCharacterReferences(attribute.value), false);
    }
  }

  static bool isAddressAttribute(std::string_view name) {
    return isCaseless(name, "src") || isCaseless(name, "href") || isCaseless(name, "data") || isCaseless(name, "value");
  }

  // A reference of the page's own bytes is listed in place; any other is
  // kept among the decoded ones first.
  void addPageAddress(std::vector<std::string_view>& list, std::string_view address) {
    if (!address.empty()) list.push_back(address);
  }
  void addAddress(std::vector<std::string_view>& list, std::string address) {
    if (address.empty()) return;
    found_.decoded.push_back(std::move(address));
    list.push_back(found_.decoded.back());
  }
  void addAddress(std::vector<std::string_view>& list, TAttributeAddress& address) {
    if (address.isDecoded())
      addAddress(list, address.takeDecoded());
    else
      addPageAddress(list, address.text());
  }

  // The words scanText looks for, each found by one finder over a text.
  struct TNeedles {
    explicit TNeedles(std::string_view text)
        : swf(text, kSwfName), swfObject(text, kSwfObject), embedSwf(text, kEmbedSwf), runContent(text, kRunContent) {}
    TCaselessFinder swf, swfObject, embedSwf, runContent;
  };

  // Text outside tags, script text and attribute values that are no address;
  // `inPage` when the text is the page's own bytes, not a decoded copy.
  void scanText(std::string_view text, bool inPage) {
    if (!mayHoldNeedle(text)) return;
    TNeedles needles(text);
    findSwfAddresses(text, inPage, needles.swf);
    const auto takeFirst = [&](const std::vector<TScriptArgument>& arguments) {
      if (!arguments.empty() && arguments[0]) addAddress(found_.movies, *arguments[0]);
    };
    findScriptCalls(text, needles.swfObject, takeFirst);
    findScriptCalls(text, needles.embedSwf, takeFirst);
    findScriptCalls(text, needles.runContent, [&](const std::vector<TScriptArgument>& arguments) {
      for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        if (!arguments[i] || !arguments[i + 1] || arguments[i + 1]->empty()) continue;
        const std::string key = lowerAscii(*arguments[i]);
        if (key == "movie" || key == "src") addAddress(found_.movies, completeSwfName(*arguments[i + 1]));
      }
    });
  }

  // Every "name.swf", with its query or fragment, between the separators
  // around it. No text is passed over twice: a name starts at the earliest
  // after the end of the one before.
  void findSwfAddresses(std::string_view text, bool inPage, TCaselessFinder& names) {
    size_t start = 0;
    for (size_t p = names.find(0); p != npos; p = names.find(start)) {
      size_t end = p + 4;
      if (end < text.size() && isNameChar(text[end])) {
        start = end;
        continue;
      }
      if (end < text.size() && (text[end] == '?' || text[end] == '#'))
        while (end < text.size() && !endsAddressForward(text[end])) ++end;
      size_t from = p;
      while (from > start && !endsAddressBackward(text[from - 1])) --from;
      const std::string_view name = text.substr(from, p - from);
      if (!name.empty() && name.back() != '/') {
        const std::string_view address = text.substr(from, end - from);
        if (inPage && address.find('&') == npos && address.find('\\') == npos)
          addPageAddress(found_.movies, address);
        else
          addAddress(found_.movies, unescapeSlashes(decodeCharacterReferences(address)));
      }
      start = end;
    }
  }

  // Each call of the function `calls` finds (any letter case) followed by
  // "(": its arguments go to `take`. Reading goes on after the call's end.
  template <typename Take>
  void findScriptCalls(std::string_view text, TCaselessFinder& calls, const Take& take) {
    size_t at = 0;
    for (size_t hit = calls.find(0); hit != npos; hit = calls.find(at)) {
      at = hit + calls.size();
      if (hit > 0 && isNameChar(text[hit - 1])) continue;
      size_t open = at;
      while (open < text.size() && isBlank(text[open])) ++open;
      if (open >= text.size() || text[open] != '(') continue;
      take(readScriptArguments(text, open, at));
    }
  }

  static constexpr TNeedle kScriptEnd{"</script"};

  std::string_view text_;
  THitFinder hits_;
  TCaselessFinder scriptEnds_{text_, kScriptEnd};
  TTag tag_;  // one for all tags, so its room is made once
  TPageReferences found_;
};

}  // namespace

bool namesSwfFile(std::string_view reference) {
  size_t pathEnd = 0;
  while (pathEnd < reference.size() && reference[pathEnd] != '?' && reference[pathEnd] != '#') ++pathEnd;
  return pathEnd >= 4 && startsCaseless(reference, pathEnd - 4, kSwfName.text);
}

TPageReferences findPageReferences(std::string_view pageText) { return TReferenceScanner(pageText).readAroundHits(); }

TPageReferences findPageReferencesTagByTag(std::string_view pageText) {
  return TReferenceScanner(pageText).readTagByTag();
}
