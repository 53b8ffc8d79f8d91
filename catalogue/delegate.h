// The facades through which the whole program reaches the catalogue, one per
// table, and the notifier that shows short notices near the task bar.
//
// One instance of each lives from StartDelegates to StopDelegates, on the
// catalogue the program's entry opened and handed over. The
// facades keep the current category and item lists: a list handed out by
// GetCategoryList or GetFlashItemList is the facade's own, refilled in place
// by the next listing (and, for categories, by every category change), so no
// record of it may be kept across those calls; take a copy (CopyFrom) instead.
// Filing an item keeps the item list in step without a new listing: the new
// record goes to its end, and a record it replaces leaves it.
// Errors of the store pass through unchanged. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/valueObject.h"

using TCategoryList = std::vector<std::unique_ptr<TCategoryObject>>;
using TFlashItemList = std::vector<std::unique_ptr<TFlashItemObject>>;

// Category paths end with a backslash: one is appended when missing. An
// empty path is refused with std::out_of_range.
void ApplyCategoryPathRule(std::string& path);

class TCategoryDelegate {
 public:
  explicit TCategoryDelegate(TCatalogue& catalogue) : catalogue_(catalogue) {}
  // System categories stay; the own list is refilled and becomes CategoryList.
  bool DeleteCategory(int64_t id);
  // A new record or nullptr; the caller owns it.
  std::unique_ptr<TCategoryObject> GetCategory(int64_t id);
  // Refills the own list from the table and returns it.
  TCategoryList& GetCategoryList();
  // A new unsaved record under the parent; the caller owns it.
  std::unique_ptr<TCategoryObject> NewCategory(int64_t parentId);
  // Rereads the table so that categories another process wrote show up.
  void RefreshCategories();
  // Path rule, store, refill, set CategoryList. The caller's record takes the
  // path and the id it was stored with.
  bool AddCategory(TCategoryObject& category);
  bool UpdateCategory(TCategoryObject& category);

 private:
  void RefillAndPublish();

  TCatalogue& catalogue_;
  TCategoryList list_;
};

class TFlashItemDelegate {
 public:
  explicit TFlashItemDelegate(TCatalogue& catalogue) : catalogue_(catalogue) {}
  void DeleteFlashItem(int64_t id);
  std::unique_ptr<TFlashItemObject> GetFlashItem(int64_t id);
  std::unique_ptr<TFlashItemObject> GetFlashItemByUrl(const std::string& url);
  TFlashItemList& GetFlashItemList();
  std::unique_ptr<TFlashItemObject> NewFlashItem();
  // Asks before storing an address the catalogue holds already; true whatever
  // the answer.
  bool AddFlashItem(const TFlashItemObject& item);
  // Asks nobody. The record as stored, now the last of the item list; nullptr
  // when the address is stored already and kept.
  const TFlashItemObject* AddFlashItem(const TFlashItemObject& item, TCatalogue::Stored stored);
  bool UpdateFlashItem(const TFlashItemObject& item);

 private:
  TCatalogue& catalogue_;
  TFlashItemList list_;
};

class TOptionsDelegate {
 public:
  explicit TOptionsDelegate(TCatalogue& catalogue) : catalogue_(catalogue) {}
  // The options record, or nullptr when the table holds no row; caller owns it.
  std::unique_ptr<TOptionsObject> LoadOptions();
  bool SaveOptions(const TOptionsObject& options);

 private:
  TCatalogue& catalogue_;
};

// Asks the user whether addresses the catalogue holds already are to be
// downloaded again; one question however many addresses.
bool AskDownloadAgain(size_t addresses);

// Shows every notice of the program under one title. The showing itself is a
// seam: on Windows the notice popup of the window toolkit (10 s, 300 x 80,
// stacking), in the native build nothing; tests put a recorder in its place.
class TEventLogger {
 public:
  using ShowNotice = std::function<void(const std::string& title, const std::string& text)>;
  static constexpr const char* kTitle = "Information (Reelkeep)";

  explicit TEventLogger(ShowNotice show);

  void LogEvent(const std::string& text);
  // Replaces the way notices are shown; an empty function drops them.
  void SetShowNotice(ShowNotice show);

 private:
  ShowNotice show_;
};

// The platform's own way of showing a notice (the toolkit's popup on Windows).
TEventLogger::ShowNotice DefaultShowNotice();

// The four singletons, alive between StartDelegates and StopDelegates.
extern std::unique_ptr<TCategoryDelegate> CategoryDelegate;
extern std::unique_ptr<TFlashItemDelegate> FlashItemDelegate;
extern std::unique_ptr<TOptionsDelegate> OptionsDelegate;
extern std::unique_ptr<TEventLogger> EventLogger;

// The facades' own lists (not copies); nullptr until first listed.
extern TCategoryList* CategoryList;
extern TFlashItemList* FlashItemList;

// The options record of the process: loaded when the main window is made,
// saved on exit and whenever the user changes an option or a dialog size.
extern std::unique_ptr<TOptionsObject> AppOptions;

// Start-up: the three facades on the given catalogue and the logger, before
// any window exists; the catalogue outlives them. The logger shows notices
// the platform's way unless told otherwise.
void StartDelegates(TCatalogue& catalogue, TEventLogger::ShowNotice show = DefaultShowNotice());
// The same on the catalogue of DatabaseFileName, opened (and created when
// missing) through the older access layer (catalogue/appDao.h).
void StartDelegates(TEventLogger::ShowNotice show = DefaultShowNotice());
// Shut-down frees the facades and the logger, and closes the catalogue the
// older layer opened, if it did.
void StopDelegates();
