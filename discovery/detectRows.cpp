#include "discovery/detectRows.h"

#include "discovery/textHelpers.h"

TDetectRow detectRowFor(const std::string& address) {
  return {address, address.substr(lastCharPos("/", address)), ""};
}

std::string cacheHostOf(const std::string& addressField) {
  std::string host = addressField.starts_with("http://") ? addressField.substr(7) : addressField;
  return host.substr(0, host.find('/'));
}

bool cacheEntryRow(const std::string& sourceUrl, const std::string& host, bool cachePass,
                   const std::function<bool(const std::string& caption)>& listed, TDetectRow& row) {
  // An empty host occurs nowhere: a page pass without an address adds nothing.
  if (!cachePass && (host.empty() || sourceUrl.find(host) == std::string::npos)) return false;
  const std::string address = sourceUrl.substr(0, sourceUrl.find('?'));
  if (!address.ends_with(".swf") || listed(address)) return false;
  row = detectRowFor(address);
  return true;
}
