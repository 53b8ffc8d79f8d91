/*
 * Holds the rules for turning addresses and browser-cache entries into detect rows.
 */
#include "discovery/detectRows.h"

#include <cctype>

#include "discovery/textHelpers.h"

TDetectRow detectRowFor(const std::string& address) {
  return {address, address.substr(lastCharPos("/", address)), ""};
}

std::string cacheHostOf(const std::string& addressField) {
  std::string host = addressField.starts_with("http://") ? addressField.substr(7) : addressField;
  return host.substr(0, host.find('/'));
}

bool cachedResponseSucceeded(std::string_view headers) {
  // "HTTP/1.1 404 Not Found": the status is the second word of the first line.
  if (!headers.starts_with("HTTP/")) return true;
  const size_t blank = headers.find(' ');
  // Three characters must follow the space.
  if (blank == std::string_view::npos || headers.size() < blank + 4) return false;
  const std::string_view status = headers.substr(blank + 1, 3);
  // "HTTP/1.1 204" passes, while "HTTP/1.1 301" and "HTTP/1.1 2x0" do not.
  return status[0] == '2' && std::isdigit(static_cast<unsigned char>(status[1])) &&
         std::isdigit(static_cast<unsigned char>(status[2]));
}

bool cacheEntryRow(const std::string& sourceUrl, const std::string& host, bool cachePass,
                   const std::function<bool(const std::string& caption)>& listed, TDetectRow& row) {
  // An empty host occurs nowhere: a page pass without an address adds nothing.
  if (!cachePass && (host.empty() || sourceUrl.find(host) == std::string::npos)) return false;
  // The query is dropped before the test, so "a.swf?v=2" lists as "a.swf".
  const std::string address = sourceUrl.substr(0, sourceUrl.find('?'));
  if (!address.ends_with(".swf") || listed(address)) return false;
  row = detectRowFor(address);
  return true;
}
