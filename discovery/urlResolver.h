// Turning the addresses a page names into the addresses a browser fetches:
// reference resolution as RFC 3986 section 5 defines it. Letter case is kept
// everywhere; only dot segments are removed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The address `reference` names when read in a document whose base address
// is `base` (an absolute address). A reference that is itself absolute only
// loses its dot segments.
std::string resolveReference(const std::string& base, const std::string& reference);

// The five components of RFC 3986 section 3, as views into an address; an
// absent component differs from an empty one ("http://h/?" has an empty
// query, "http://h/" none).
struct TAddressParts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// resolveReference for many references against one base, split once.
class TReferenceResolver {
 public:
  explicit TReferenceResolver(std::string base);
  TReferenceResolver(const TReferenceResolver&) = delete;
  TReferenceResolver& operator=(const TReferenceResolver&) = delete;

  // The fragment ("#..."), which the address fetched leaves out, is kept
  // when `withFragment` says so.
  std::string resolve(std::string_view reference, bool withFragment = true);
  // The same address appended to `target`, which keeps what it held: many
  // addresses written one after another into one buffer.
  void appendResolved(std::string_view reference, bool withFragment, std::string& target);

 private:
  const std::string base_;
  const TAddressParts baseParts_;  // views into base_
  std::string origin_;             // the base's scheme and authority, written out
  std::string directory_;          // origin_ and the base's directory
  bool plainDirectory_ = false;    // whether that directory holds no dot segment
  std::string merged_;             // room for merging paths, made once
};

// The base address of a page as the user or the browser gave it: blanks
// around are dropped, and an address without "://" is taken as http.
std::string pageBaseAddress(const std::string& pageUrl);

// True for an http or https address (any letter case): what the page client
// and the downloads fetch.
bool isWebAddress(std::string_view address);

// An attribute value as the browser reads it: character references such as
// "&amp;", "&#39;" and "&#x2F;" decoded, unknown or unfinished ones kept.
std::string decodeCharacterReferences(std::string_view value);

// An attribute value as an address: decoded, ASCII blanks around dropped.
std::string attributeAddress(std::string_view value);
