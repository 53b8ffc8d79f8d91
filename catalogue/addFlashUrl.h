// Filing an address found elsewhere (detect dialog, shortcut bar, page
// extension) as a queued flash item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/delegate.h"

// Where items go whose category the catalogue does not hold ("Downloaded").
inline constexpr int32_t kFallbackCategoryId = 2;

// A name taken from outside made a plain Windows file name: no drive, colon,
// "\" or "/", none of <>"|?* or control characters (each becomes "_"), no
// trailing dots or blanks, no device name (CON, NUL, COM1, ...), never "." or
// ".." and never empty ("movie.swf" then).
std::string CleanFileName(const std::string& name);

// Why a typed name cannot be a file or folder name inside its folder: it
// holds a path separator, a drive colon or a character Windows forbids, is
// "." or "..", ends with a dot or blank, or names a device (CON, NUL, COM1,
// ...). Empty when the name is fine; an empty name is not checked here.
std::string RefuseFileName(const std::string& name);

// The file name an address gives: the text after its last "/" (the whole
// address when it has none), cleaned.
std::string FileNameFromUrl(const std::string& url);

// A full file name picked in a save dialog split into its folder, ending with
// "\", and its name: d:\x\y.swf gives d:\x\ and y.swf.
std::pair<std::string, std::string> SplitFullFileName(const std::string& fullFileName);

// The queued item for an address in a category; a non-empty full file name
// (the user's own choice) decides the folder and name instead.
TFlashItemObject MakeQueuedItem(TFlashItemObject item, const std::string& url, const TCategoryObject& category,
                                const std::string& fullFileName);

// The category of that id, or "Downloaded" when the catalogue holds none
// (a catalogue without its system rows still gets a "Downloaded" record).
TCategoryObject FilingCategory(int32_t categoryId);

// Adds an item whose file is already in place (state D), under the category
// by id or "Downloaded", through the duplicate question of the store.
void FileDownloadedFile(const std::string& url, int32_t categoryId, const std::string& fullFileName);

// An address to file: its category (unknown: "Downloaded") and the user's
// own full file name, when one was chosen.
struct TAddressToFile {
  std::string url;
  int32_t categoryId = kFallbackCategoryId;
  std::string fullFileName;
};

// Adds queued flash items through the facades: each under its category by
// id, or "Downloaded" when the catalogue holds no such category. Addresses
// the catalogue holds already are asked about once, all together; the
// "added!" message shows once when b_pop_task_added is set. The facade's
// item list is kept in step; refreshing the views and waking the queue is the
// caller's.
struct TFiledItems {
  std::vector<TFlashItemObject> stored;  // as stored, in filing order
  bool replacedAny = false;              // older rows left the catalogue
};
TFiledItems FileFlashUrls(const std::vector<TAddressToFile>& addresses);
void FileFlashUrl(const std::string& url, int32_t categoryId, const std::string& fullFileName);
