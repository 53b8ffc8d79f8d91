/*
 * Holds the window-free string rules: search matching on node keys, folder paths for categories,
 * and the state a drop gives an item.
 */
#include "mainwindow/commandRules.h"

#include <cctype>

#include "common/ansiText.h"

std::string SearchNeedle(const TSearchCriteria& criteria) {
  // The cut comes before trimming, so blanks inside the first 100 characters still get trimmed.
  return NodeKey(criteria.text.substr(0, kSearchTextMax));
}

bool ItemMatchesSearch(const TFlashItemObject& item, const std::string& needle, const TSearchCriteria& criteria) {
  // An empty needle matches nothing rather than everything.
  if (needle.empty()) return false;
  auto holds = [&needle](const std::string& field) { return NodeKey(field).find(needle) != std::string::npos; };
  return (criteria.inFileName && holds(item.savefilename)) || (criteria.inUrl && holds(item.url)) ||
         (criteria.inComment && holds(item.comment));
}

std::string CategoryPathFor(const std::string& baseFolder, const std::string& name) { return baseFolder + name; }

bool IsAbsolutePath(const std::string& path) {
  const bool drive = path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
                     (path[2] == '\\' || path[2] == '/');
  // A leading double backslash marks a share path such as "\\server\x".
  return drive || path.starts_with("\\\\");
}

std::string WithTrailingBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + '\\';
}

std::string ResolveAgainst(const std::string& path, const std::string& base) {
  // "c:name" is relative to that drive's own folder: left alone too.
  if (IsAbsolutePath(path) || base.empty() || (path.size() >= 2 && path[1] == ':')) return path;
  std::string rest = path;
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.erase(0, 1);
  return WithTrailingBackslash(base) + rest;
}

char DroppedItemState(const std::string& nodeText) {
  // The comparison is case-sensitive after trimming, so "deleted" gives Downloaded.
  return TrimText(nodeText) == "Deleted" ? FlashState::Deleted : FlashState::Downloaded;
}
