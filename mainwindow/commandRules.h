// Rules of the library's commands that need no window: the search match, the
// names users type for files and category folders, the folder a new category
// proposes, and what a drop onto a tree node makes of an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "catalogue/valueObject.h"

// ---- Search --------------------------------------------------------------------

inline constexpr size_t kSearchTextMax = 100;

struct TSearchCriteria {
  std::string text;  // at most kSearchTextMax characters
  bool inFileName = true;
  bool inUrl = true;
  bool inComment = true;
  int32_t matches = 0;  // counted while the results are listed
};

// The criteria's text cut to kSearchTextMax characters, trimmed and
// lower-cased: what the fields are searched for.
std::string SearchNeedle(const TSearchCriteria& criteria);

// Whether a switched-on field, trimmed and lower-cased, contains the needle.
// An empty needle is in nothing.
bool ItemMatchesSearch(const TFlashItemObject& item, const std::string& needle, const TSearchCriteria& criteria);


// ---- Categories ---------------------------------------------------------------------

// The folder a category dialog proposes while the name is typed: the base
// folder followed by the name.
std::string CategoryPathFor(const std::string& baseFolder, const std::string& name);

// True for a path that names its drive or share ("c:\x", "\\server\x"); a
// relative path would depend on the folder the program was started from.
bool IsAbsolutePath(const std::string& path);

// A relative path resolved against `base` (a folder, trailing "\" optional);
// an absolute one comes back as it is.
std::string ResolveAgainst(const std::string& path, const std::string& base);

// A folder with one trailing backslash (empty stays empty).
std::string WithTrailingBackslash(const std::string& folder);

// ---- Drop onto a tree node -------------------------------------------------------------

// The state an item dropped onto a node takes: deleted onto the node whose
// trimmed text is exactly "Deleted", downloaded onto any other.
char DroppedItemState(const std::string& nodeText);
