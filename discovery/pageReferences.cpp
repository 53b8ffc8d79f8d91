#include "discovery/pageReferences.h"

#include <algorithm>
#include <cstring>
#include <functional>

#include "discovery/urlResolver.h"

namespace {

constexpr size_t npos = std::string_view::npos;

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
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
size_t commonness(char c) {
  static constexpr std::string_view kRarestFirst = "jqxz_kvb.wfygpmuc";
  return std::min(kRarestFirst.find(lowerAscii(c)), kRarestFirst.size());
}

// Finds a lower-case ASCII needle in any letter case, at positions that only
// move on. It looks for the needle's rarest byte (each of its cases with one
// memchr) and remembers where each comes next, so no stretch of text is
// searched twice however often it is asked.
class TCaselessFinder {
 public:
  TCaselessFinder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {
    for (size_t i = 1; i < needle.size(); ++i)
      if (commonness(needle[i]) < commonness(needle[anchor_])) anchor_ = i;
    cases_[0] = needle[anchor_];
    cases_[1] = upperAscii(needle[anchor_]);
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

  // The first hit at or after `from` that ends by `end`, else npos. Asked
  // with `from` that never moves back.
  size_t findWithin(size_t from, size_t end) {
    const size_t hit = find(from);
    return hit != npos && hit + needle_.size() <= end ? hit : npos;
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
  size_t anchor_ = 0;  // the needle's rarest byte
  char cases_[2];
  size_t found_[2] = {kUnsearched, kUnsearched};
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

struct TTag {
  std::string name;  // lower case
  struct Attribute {
    std::string name;  // lower case
    std::string_view value;
    bool used = false;
  };
  std::vector<Attribute> attributes;

  Attribute* find(std::string_view attribute) {
    for (Attribute& a : attributes)
      if (a.name == attribute) return &a;
    return nullptr;
  }
  std::string value(std::string_view attribute) {
    const Attribute* a = find(attribute);
    return a ? attributeAddress(a->value) : std::string();
  }
};

class TReferenceScanner {
 public:
  explicit TReferenceScanner(std::string_view text) : text_(text) {}

  TPageReferences run() {
    size_t at = 0;
    while (at < text_.size()) {
      const size_t open = text_.find('<', at);
      scanText(text_.substr(at, open == npos ? npos : open - at));
      if (open == npos) break;
      if (open + 1 < text_.size() && isLetter(text_[open + 1])) {
        TTag& tag = tag_;
        at = readTag(open, tag);
        if (at == npos) break;  // the browser drops a tag the text ends inside
        takeTag(tag);
        // A script's text is no markup: its "<" starts no tag.
        if (tag.name == "script") {
          const size_t close = scriptEnds_.find(at);
          scanText(text_.substr(at, close == npos ? npos : close - at));
          at = close == npos ? text_.size() : close;
        }
      } else {
        at = open + 1;  // end tags, comments and a lone "<": their text is read on
      }
    }
    return std::move(found_);
  }

 private:
  // Reads the tag at `open` (a "<" and a letter); returns the position after
  // its ">", or npos when the text ends first.
  size_t readTag(size_t open, TTag& tag) {
    size_t at = open + 1;
    while (at < text_.size() && !isBlank(text_[at]) && text_[at] != '/' && text_[at] != '>') ++at;
    tag.name = lowerAscii(text_.substr(open + 1, at - open - 1));
    tag.attributes.clear();
    for (;;) {
      while (at < text_.size() && (isBlank(text_[at]) || text_[at] == '/')) ++at;
      if (at >= text_.size()) return npos;
      if (text_[at] == '>') return at + 1;
      const size_t nameStart = at++;
      while (at < text_.size() && !isBlank(text_[at]) && text_[at] != '/' && text_[at] != '>' && text_[at] != '=')
        ++at;
      TTag::Attribute attribute{lowerAscii(text_.substr(nameStart, at - nameStart)), {}};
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
    if (tag.name == "base") {
      if (!found_.base && tag.find("href")) found_.base = tag.value("href");
    } else if (tag.name == "frame" || tag.name == "iframe") {
      if (TTag::Attribute* src = tag.find("src")) {
        src->used = true;
        addAddress(found_.frames, attributeAddress(src->value));
      }
    } else if (tag.name == "embed" || tag.name == "object") {
      const bool flash = lowerAscii(tag.value("type")).find("shockwave-flash") != npos ||
                         lowerAscii(tag.value("classid")).find("d27cdb6e-ae6d-11cf-96b8-444553540000") != npos;
      if (TTag::Attribute* source = tag.find(tag.name == "embed" ? "src" : "data")) {
        const std::string address = attributeAddress(source->value);
        if (flash || namesSwfFile(address)) {
          source->used = true;
          addAddress(found_.movies, address);
        }
      }
    } else if (tag.name == "param") {
      TTag::Attribute* value = tag.find("value");
      if (value && lowerAscii(tag.value("name")) == "movie") {
        value->used = true;
        addAddress(found_.movies, attributeAddress(value->value));
      }
    }
    for (TTag::Attribute& attribute : tag.attributes) {
      if (attribute.used) continue;
      if (isAddressAttribute(attribute.name)) {
        std::string value = attributeAddress(attribute.value);
        if (namesSwfFile(value)) {
          addAddress(found_.movies, std::move(value));
          continue;
        }
      }
      // Without "&" there is nothing to decode: the value is read in place.
      if (attribute.value.find('&') == npos)
        scanText(attribute.value);
      else
        scanText(decodeCharacterReferences(attribute.value));
    }
  }

  static bool isAddressAttribute(std::string_view name) {
    return name == "src" || name == "href" || name == "data" || name == "value";
  }

  static void addAddress(std::vector<std::string>& list, std::string address) {
    if (!address.empty()) list.push_back(std::move(address));
  }

  // The words scanText looks for, each found by one finder over a text.
  struct TNeedles {
    explicit TNeedles(std::string_view text)
        : swf(text, ".swf"), swfObject(text, "swfobject"), embedSwf(text, "embedswf"), runContent(text, "ac_fl_runcontent") {}
    TCaselessFinder swf, swfObject, embedSwf, runContent;
  };

  // A piece of text to read: its needles and where it starts in their text.
  // The page's own pieces (text between tags, attribute values read in
  // place, script text) come in page order and share the page's finders, so
  // no stretch of the page is searched twice; other text (a decoded value)
  // gets finders of its own.
  struct TPiece {
    std::string_view text;
    TNeedles& needles;
    size_t offset;

    // The next hit of `finder` in the piece at or after `from`, in the
    // piece's positions; npos when none.
    size_t next(TCaselessFinder& finder, size_t from) const {
      const size_t hit = finder.findWithin(offset + from, offset + text.size());
      return hit == npos ? npos : hit - offset;
    }
  };

  // Text outside tags, script text and attribute values that are no address.
  void scanText(std::string_view text) {
    // Pointers into different strings are ordered only through std::less.
    const std::less_equal<const char*> notAfter;
    const bool inPage = notAfter(text_.data(), text.data()) &&
                        notAfter(text.data() + text.size(), text_.data() + text_.size());
    if (inPage) {
      scanPiece({text, pageNeedles_, static_cast<size_t>(text.data() - text_.data())});
    } else {
      TNeedles own(text);
      scanPiece({text, own, 0});
    }
  }

  void scanPiece(const TPiece& piece) {
    findSwfAddresses(piece);
    const auto takeFirst = [&](const std::vector<TScriptArgument>& arguments) {
      if (!arguments.empty() && arguments[0]) addAddress(found_.movies, *arguments[0]);
    };
    findScriptCalls(piece, piece.needles.swfObject, takeFirst);
    findScriptCalls(piece, piece.needles.embedSwf, takeFirst);
    findScriptCalls(piece, piece.needles.runContent, [&](const std::vector<TScriptArgument>& arguments) {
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
  void findSwfAddresses(const TPiece& piece) {
    const std::string_view text = piece.text;
    size_t start = 0;
    for (size_t p = piece.next(piece.needles.swf, 0); p != npos; p = piece.next(piece.needles.swf, start)) {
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
      if (!name.empty() && name.back() != '/')
        addAddress(found_.movies, unescapeSlashes(decodeCharacterReferences(text.substr(from, end - from))));
      start = end;
    }
  }

  // Each call of the function `calls` finds (any letter case) followed by
  // "(": its arguments go to `take`. Reading goes on after the call's end.
  template <typename Take>
  void findScriptCalls(const TPiece& piece, TCaselessFinder& calls, const Take& take) {
    const std::string_view text = piece.text;
    size_t at = 0;
    for (size_t hit = piece.next(calls, 0); hit != npos; hit = piece.next(calls, at)) {
      at = hit + calls.size();
      if (hit > 0 && isNameChar(text[hit - 1])) continue;
      size_t open = at;
      while (open < text.size() && isBlank(text[open])) ++open;
      if (open >= text.size() || text[open] != '(') continue;
      take(readScriptArguments(text, open, at));
    }
  }

  std::string_view text_;
  TCaselessFinder scriptEnds_{text_, "</script"};
  TNeedles pageNeedles_{text_};
  TTag tag_;  // one for all tags, so its room is made once
  TPageReferences found_;
};

}  // namespace

bool namesSwfFile(std::string_view reference) {
  const std::string_view path = reference.substr(0, reference.find_first_of("?#"));
  return path.size() >= 4 && lowerAscii(path.substr(path.size() - 4)) == ".swf";
}

TPageReferences findPageReferences(std::string_view pageText) { return TReferenceScanner(pageText).run(); }
