/*
 * Turns addresses found elsewhere into catalogue rows. CleanFileName makes any outside name a
 * usable Windows file name, and FileNameFromUrl and SplitFullFileName build the folder and name
 * from it. MakeQueuedItem fills an item from the address, its category and an optional user-chosen
 * path, and FilingCategory picks that category with a two-step fallback. FileFlashUrls stores a
 * batch through FlashItemDelegate in two passes: first keeping rows already stored, then, after
 * one question, replacing them. CategoryDelegate, FlashItemDelegate and AppOptions are shared
 * globals read on every call.
 */
#include "catalogue/addFlashUrl.h"

#include <array>
#include <cstring>
#include <tuple>

#include "common/ansiText.h"
#include "ui/Dialogs.h"

namespace {

// Returned when cleaning leaves nothing, e.g. for "..." or "   ".
constexpr const char* kFallbackFileName = "movie.swf";

// Bytes 128 and up pass, so non-ASCII names stay as they are; only control bytes and the nine
// listed characters are replaced.
bool ForbiddenInFileName(unsigned char c) {
  return c < 32 || std::strchr("<>:\"|?*\\/", c) != nullptr;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever follows the
// first dot.
bool IsDeviceName(const std::string& name) {
  // Only the part before the first dot counts, lower-cased, so "Com3.backup.swf" has stem "com3"
  // and names a device.
  const std::string stem = ansiLowerCase(name.substr(0, name.find('.')));
  static const std::array<const char*, 4> plain = {"con", "prn", "aux", "nul"};
  for (const char* device : plain)
    if (stem == device) return true;
  // "com0" and "lpt10" are not devices here: the stem must be exactly four characters ending in a
  // digit from 1 to 9.
  return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' &&
         stem[3] <= '9';
}

}  // namespace

std::string CleanFileName(const std::string& name) {
  // Bytes are replaced one for one, so "a:b?.swf" becomes "a_b_.swf" with the same length.
  std::string clean = name;
  for (char& c : clean)
    if (ForbiddenInFileName(static_cast<unsigned char>(c))) c = '_';
  // Windows drops trailing dots and blanks, which would make "..", "." or
  // another name out of what is written here.
  while (!clean.empty() && (clean.back() == '.' || clean.back() == ' ')) clean.pop_back();
  if (clean.empty()) return kFallbackFileName;
  // The prefix turns "nul.swf" into "_nul.swf", whose stem is no longer a device name.
  if (IsDeviceName(clean)) clean.insert(0, "_");
  return clean;
}

std::string RefuseFileName(const std::string& name) {
  // A plain name is one that the cleaning of outside names leaves as it is.
  if (name.empty() || CleanFileName(name) == name) return "";
  return "The name \"" + name +
         "\" cannot be used. A name must not contain \\ / : < > \" | ? *, must not end with a dot or a "
         "blank, and must not name a device such as CON or NUL.";
}

std::string FileNameFromUrl(const std::string& url) {
  const size_t slash = url.rfind('/');
  return CleanFileName(slash == std::string::npos ? url : url.substr(slash + 1));
}

std::pair<std::string, std::string> SplitFullFileName(const std::string& fullFileName) {
  // Cutting at the last backslash or colon handles "d:\x\y.swf" and also "d:y.swf", which gives
  // folder "d:\" and name "y.swf". The chosen name is not passed through CleanFileName.
  const size_t cut = fullFileName.find_last_of("\\:");
  if (cut == std::string::npos) return {"", fullFileName};
  std::string folder = fullFileName.substr(0, cut + 1);
  if (folder.back() != '\\') folder += '\\';
  return {folder, fullFileName.substr(cut + 1)};
}

TFlashItemObject MakeQueuedItem(TFlashItemObject item, const std::string& url, const TCategoryObject& category,
                                const std::string& fullFileName) {
  // The item comes in by value, so whatever id and other fields the caller's record holds are
  // kept; only address, name, state and category are set.
  item.url = url;
  item.savefilename = FileNameFromUrl(url);
  item.down_state = FlashState::Queued;
  item.savepath = category.path;
  item.category_name = category.name;
  item.category_id = category.id;
  // A user-chosen path overrides both the category folder and the name from the address; the
  // category id and name still come from the category.
  if (!fullFileName.empty()) std::tie(item.savepath, item.savefilename) = SplitFullFileName(fullFileName);
  return item;
}

TCategoryObject FilingCategory(int32_t categoryId) {
  // Two lookups: first the requested id, then kFallbackCategoryId. Only when both miss is a record
  // built in memory, with its path left at the default; nothing is written for it.
  auto category = CategoryDelegate->GetCategory(categoryId);
  if (!category) category = CategoryDelegate->GetCategory(kFallbackCategoryId);
  if (category) return *category;
  TCategoryObject fallback;
  fallback.id = kFallbackCategoryId;
  fallback.name = "Downloaded";
  return fallback;
}

void FileDownloadedFile(const std::string& url, int32_t categoryId, const std::string& fullFileName) {
  TFlashItemObject item = MakeQueuedItem(*FlashItemDelegate->NewFlashItem(), url, FilingCategory(categoryId), fullFileName);
  // The Queued state set by MakeQueuedItem is replaced, so the row records a file that is already
  // on disk.
  item.down_state = FlashState::Downloaded;
  FlashItemDelegate->AddFlashItem(item);
}

TFiledItems FileFlashUrls(const std::vector<TAddressToFile>& addresses) {
  using Stored = TCatalogue::Stored;
  TFiledItems filed;
  std::vector<TFlashItemObject> storedAlready;
  for (const TAddressToFile& address : addresses) {
    TFlashItemObject item = MakeQueuedItem(*FlashItemDelegate->NewFlashItem(), address.url,
                                           FilingCategory(address.categoryId), address.fullFileName);
    // Stored::Keep makes a null result mean the address is stored already; that item is held back
    // for the single question below.
    if (const TFlashItemObject* stored = FlashItemDelegate->AddFlashItem(item, Stored::Keep))
      filed.stored.push_back(*stored);
    else
      storedAlready.push_back(std::move(item));
  }
  // One question covers every duplicate, giving their count. Refusing it leaves the older rows
  // untouched and the held items unstored.
  if (!storedAlready.empty() && AskDownloadAgain(storedAlready.size())) {
    for (const TFlashItemObject& item : storedAlready)
      if (const TFlashItemObject* stored = FlashItemDelegate->AddFlashItem(item, Stored::Replace)) {
        filed.stored.push_back(*stored);
        // Set only when a Replace call actually returned a stored row.
        filed.replacedAny = true;
      }
  }
  // One address is confirmed as handed over, whatever the answer about a
  // duplicate; for several the message counts what was stored.
  const size_t added = filed.stored.size();
  // Example: three addresses, one of them a refused duplicate, show "2 URLs added!"; a single
  // refused duplicate still shows its own address.
  if (!addresses.empty() && AppOptions && AppOptions->b_pop_task_added) {
    const std::string what = addresses.size() == 1 ? addresses.front().url
                             : std::to_string(added) + (added == 1 ? " URL" : " URLs");
    ui::GetDialogs().ShowInfo(what + " added!", "Information");
  }
  return filed;
}

void FileFlashUrl(const std::string& url, int32_t categoryId, const std::string& fullFileName) {
  FileFlashUrls({{url, categoryId, fullFileName}});
}
