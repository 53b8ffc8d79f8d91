/*
 * Text rules on addresses with 1-based positions, 0 meaning absent; directoryOf builds on
 * lastCharPos and firstPos, and baseUrlOf cuts off the query before calling directoryOf.
 */
#include "discovery/textHelpers.h"

int lastCharPos(const std::string& ch, const std::string& s) {
  if (ch.size() != 1 || s.size() < 2) return 0;
  const size_t at = s.rfind(ch[0]);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

int countOccurrences(const std::string& sub, const std::string& s) {
  if (sub.empty()) return 0;
  int count = 0;
  // Each search resumes after the last match, so "aa" in "aaaa" counts 2.
  for (size_t at = s.find(sub); at != std::string::npos; at = s.find(sub, at + sub.size())) ++count;
  return count;
}

int firstPos(const std::string& sub, const std::string& s) {
  const size_t at = s.find(sub);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

void getSiteRoot(const std::string& url, std::string& root) {
  static const std::string kHttp = "http://";
  std::string rest = url.starts_with(kHttp) ? url.substr(kHttp.size()) : url;
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) rest.resize(slash + 1);
  root = kHttp + rest;
}

std::string directoryOf(const std::string& address) {
  const int slash = lastCharPos("/", address);
  if (slash != 0 && slash != firstPos("http://", address) + 6) return address.substr(0, slash);
  return address + "/";
}

std::string baseUrlOf(const std::string& address) {
  std::string base = address.substr(0, address.find('?'));
  if (base.empty() || base == "about:blank") return base;
  return directoryOf(base);
}
