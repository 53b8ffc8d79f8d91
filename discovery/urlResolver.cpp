#include "discovery/urlResolver.h"

#include <cctype>
#include <optional>

namespace {

// ASCII only, as the C locale the program runs in classifies bytes.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSchemeChar(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// The first byte from `from` on that ends a component: "/", "?", "#" and,
// when `colon` says so, ":". npos when there is none.
size_t findComponentEnd(std::string_view text, size_t from, bool colon) {
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '/' || c == '?' || c == '#' || (colon && c == ':')) return i;
  }
  return std::string_view::npos;
}

// The regular expression of RFC 3986 appendix B, written out.
TAddressParts splitAddress(std::string_view text) {
  TAddressParts parts;
  const size_t colon = findComponentEnd(text, 0, true);
  if (colon != std::string_view::npos && colon > 0 && text[colon] == ':' && isAsciiLetter(text[0])) {
    bool valid = true;
    for (size_t i = 1; i < colon; ++i) valid = valid && isSchemeChar(text[i]);
    if (valid) {
      parts.scheme = text.substr(0, colon);
      text.remove_prefix(colon + 1);
    }
  }
  if (text.starts_with("//")) {
    const size_t end = findComponentEnd(text, 2, false);
    parts.authority = text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  // The first "#" starts the fragment, the first "?" before it the query:
  // one look at each byte, addresses being short.
  size_t mark = std::string_view::npos, hash = 0;
  while (hash < text.size() && text[hash] != '#') {
    if (text[hash] == '?' && mark == std::string_view::npos) mark = hash;
    ++hash;
  }
  if (hash < text.size()) {
    parts.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  if (mark != std::string_view::npos) {
    parts.query = text.substr(mark + 1);
    text = text.substr(0, mark);
  }
  parts.path = text;
  return parts;
}

// Whether a path may hold a "." or ".." segment.
bool mayHoldDotSegment(std::string_view path) {
  for (size_t i = 0; i < path.size(); ++i)
    if (path[i] == '.' && (i == 0 || path[i - 1] == '/')) return true;
  return false;
}

// RFC 3986 section 5.2.4, done segment by segment, appending to `output`;
// what `output` held before is left alone.
void appendWithoutDotSegments(std::string_view input, std::string& output) {
  if (!mayHoldDotSegment(input)) {
    output.append(input);
    return;
  }
  const size_t start = output.size();
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const size_t slash = output.rfind('/');
      output.resize(slash == std::string::npos || slash < start ? start : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const size_t next = input.find('/', 1);
      const size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
}

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimAsciiBlanks(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The character a reference between "&" and ";" stands for; nothing when it
// names none that fits in one byte.
std::optional<char> characterOf(std::string_view name) {
  static const struct {
    const char* name;
    char value;
  } kNamed[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", '\xA0'}};
  if (name.size() >= 2 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c))
                            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                            : -1;
      if (digit < 0) return std::nullopt;
      value = value * (hex ? 16 : 10) + static_cast<unsigned>(digit);
    }
    if (value == 0 || value > 0xFF) return std::nullopt;
    return static_cast<char>(value);
  }
  for (const auto& entry : kNamed)
    if (name == entry.name) return entry.value;
  return std::nullopt;
}

}  // namespace

TReferenceResolver::TReferenceResolver(std::string base) : base_(std::move(base)), baseParts_(splitAddress(base_)) {
  const TAddressParts& b = baseParts_;
  if (b.scheme) origin_.append(*b.scheme).append(":");
  if (b.authority) origin_.append("//").append(*b.authority);
  // Section 5.2.3: a relative path goes after this directory.
  std::string_view directory;
  if (b.authority && b.path.empty())
    directory = "/";
  else if (const size_t slash = b.path.rfind('/'); slash != std::string_view::npos)
    directory = b.path.substr(0, slash + 1);
  directory_ = origin_ + std::string(directory);
  plainDirectory_ = !mayHoldDotSegment(directory);
}

std::string TReferenceResolver::resolve(std::string_view reference, bool withFragment) {
  std::string target;
  target.reserve(base_.size() + reference.size());
  appendResolved(reference, withFragment, target);
  return target;
}

void TReferenceResolver::appendResolved(std::string_view reference, bool withFragment, std::string& target) {
  const TAddressParts r = splitAddress(reference);
  const TAddressParts& b = baseParts_;
  // The parts of an address joined again give its text: an absolute
  // reference without dot segments is its own text, up to the fragment.
  if (r.scheme && !mayHoldDotSegment(r.path)) {
    const bool cut = r.fragment && !withFragment;
    target.append(reference.data(), cut ? r.fragment->data() - 1 - reference.data() : reference.size());
    return;
  }
  // RFC 3986 section 5.2.2, joined as section 5.3 says.
  const auto appendAuthority = [&](const std::optional<std::string_view>& authority) {
    if (authority) target.append("//").append(*authority);
  };
  std::optional<std::string_view> query = r.query;
  if (r.scheme) {
    target.append(*r.scheme).append(":");
    appendAuthority(r.authority);
    appendWithoutDotSegments(r.path, target);
  } else if (r.authority) {
    if (b.scheme) target.append(*b.scheme).append(":");
    appendAuthority(r.authority);
    appendWithoutDotSegments(r.path, target);
  } else if (r.path.empty()) {
    target.append(origin_).append(b.path);
    if (!r.query) query = b.query;
  } else if (r.path.starts_with('/')) {
    target.append(origin_);
    appendWithoutDotSegments(r.path, target);
  } else if (plainDirectory_ && !mayHoldDotSegment(r.path)) {
    // Nothing to remove from the merged path: it is written as it stands.
    target.append(directory_).append(r.path);
  } else {
    target.append(origin_);
    merged_.assign(directory_, origin_.size());
    merged_.append(r.path);
    appendWithoutDotSegments(merged_, target);
  }
  // A query or fragment is a view just after its "?" or "#": both go at once.
  if (query) target.append(query->data() - 1, query->size() + 1);
  if (withFragment && r.fragment) target.append(r.fragment->data() - 1, r.fragment->size() + 1);
}

std::string resolveReference(const std::string& base, const std::string& reference) {
  return TReferenceResolver(base).resolve(reference);
}

std::string pageBaseAddress(const std::string& pageUrl) {
  const std::string address(trimAsciiBlanks(pageUrl));
  return address.find("://") == std::string::npos ? "http://" + address : address;
}

bool isWebAddress(std::string_view address) {
  // A scheme of http or https with an authority: the address starts so.
  const auto startsWith = [&](std::string_view start) {
    return address.size() >= start.size() && equalsIgnoringCase(address.substr(0, start.size()), start);
  };
  return startsWith("http://") || startsWith("https://");
}

std::string decodeCharacterReferences(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  size_t at = 0;
  while (at < value.size()) {
    const size_t amp = value.find('&', at);
    if (amp == std::string_view::npos) break;
    text.append(value.substr(at, amp - at));
    // Names are short: a ";" further away ends no reference.
    const size_t semicolon = value.substr(amp, 10).find(';');
    const std::optional<char> decoded =
        semicolon == std::string_view::npos ? std::nullopt : characterOf(value.substr(amp + 1, semicolon - 1));
    if (decoded) {
      text += *decoded;
      at = amp + semicolon + 1;
    } else {
      text += '&';
      at = amp + 1;
    }
  }
  text.append(value.substr(std::min(at, value.size())));
  return text;
}

std::string attributeAddress(std::string_view value) {
  // Without "&" nothing is decoded: the value is trimmed in place.
  if (value.find('&') == std::string_view::npos) return std::string(trimAsciiBlanks(value));
  return std::string(trimAsciiBlanks(decodeCharacterReferences(value)));
}
