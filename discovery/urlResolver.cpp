#include "discovery/urlResolver.h"

#include <cctype>
#include <optional>

namespace {

// The five components of RFC 3986 section 3; an absent component differs
// from an empty one ("http://h/?" has an empty query, "http://h/" none).
struct TAddressParts {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// The regular expression of RFC 3986 appendix B, written out.
TAddressParts splitAddress(std::string_view text) {
  TAddressParts parts;
  const size_t colon = text.find_first_of(":/?#");
  if (colon != std::string_view::npos && colon > 0 && text[colon] == ':' &&
      std::isalpha(static_cast<unsigned char>(text[0]))) {
    bool valid = true;
    for (size_t i = 1; i < colon; ++i) valid = valid && isSchemeChar(text[i]);
    if (valid) {
      parts.scheme = std::string(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.starts_with("//")) {
    const size_t end = text.find_first_of("/?#", 2);
    parts.authority = std::string(text.substr(2, end == std::string_view::npos ? std::string_view::npos : end - 2));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  if (const size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const size_t mark = text.find('?'); mark != std::string_view::npos) {
    parts.query = std::string(text.substr(mark + 1));
    text = text.substr(0, mark);
  }
  parts.path = std::string(text);
  return parts;
}

// RFC 3986 section 5.2.4, done segment by segment on an output buffer.
std::string removeDotSegments(std::string_view input) {
  std::string output;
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
      output.resize(slash == std::string::npos ? 0 : slash);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const size_t next = input.find('/', 1);
      const size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

// RFC 3986 section 5.2.3.
std::string mergePaths(const TAddressParts& base, const std::string& referencePath) {
  if (base.authority && base.path.empty()) return "/" + referencePath;
  const size_t slash = base.path.rfind('/');
  return (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + referencePath;
}

// RFC 3986 section 5.3.
std::string joinAddress(const TAddressParts& parts) {
  std::string text;
  if (parts.scheme) text += *parts.scheme + ":";
  if (parts.authority) text += "//" + *parts.authority;
  text += parts.path;
  if (parts.query) text += "?" + *parts.query;
  if (parts.fragment) text += "#" + *parts.fragment;
  return text;
}

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trimAsciiBlanks(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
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

std::string resolveReference(const std::string& base, const std::string& reference) {
  const TAddressParts r = splitAddress(reference);
  const TAddressParts b = splitAddress(base);
  TAddressParts t;
  t.fragment = r.fragment;
  if (r.scheme) {
    t.scheme = r.scheme;
    t.authority = r.authority;
    t.path = removeDotSegments(r.path);
    t.query = r.query;
    return joinAddress(t);
  }
  t.scheme = b.scheme;
  if (r.authority) {
    t.authority = r.authority;
    t.path = removeDotSegments(r.path);
    t.query = r.query;
    return joinAddress(t);
  }
  t.authority = b.authority;
  if (r.path.empty()) {
    t.path = b.path;
    t.query = r.query ? r.query : b.query;
  } else {
    t.path = removeDotSegments(r.path.starts_with('/') ? r.path : mergePaths(b, r.path));
    t.query = r.query;
  }
  return joinAddress(t);
}

std::string pageBaseAddress(const std::string& pageUrl) {
  const std::string address(trimAsciiBlanks(pageUrl));
  return address.find("://") == std::string::npos ? "http://" + address : address;
}

bool isWebAddress(const std::string& address) {
  const TAddressParts parts = splitAddress(address);
  return parts.scheme && parts.authority && (equalsIgnoringCase(*parts.scheme, "http") ||
                                              equalsIgnoringCase(*parts.scheme, "https"));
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
  return std::string(trimAsciiBlanks(decodeCharacterReferences(value)));
}
