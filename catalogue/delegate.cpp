/*
 * Forwards each table's calls to the TCatalogue handed to StartDelegates, keeping each facade's
 * own list in step with the store. Every category change refills the category list and publishes
 * it through CategoryList. Filing an item patches the item list in place instead of relisting.
 * Adding an item first tries Keep, and only when that stores nothing and the user agrees does it
 * store again with Replace. StopDelegates clears the published pointers before freeing the facades
 * that own the lists.
 */
#include "catalogue/delegate.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "catalogue/appDao.h"
#include "ui/Dialogs.h"

std::unique_ptr<TCategoryDelegate> CategoryDelegate;
std::unique_ptr<TFlashItemDelegate> FlashItemDelegate;
std::unique_ptr<TOptionsDelegate> OptionsDelegate;
std::unique_ptr<TEventLogger> EventLogger;

TCategoryList* CategoryList = nullptr;
TFlashItemList* FlashItemList = nullptr;
std::unique_ptr<TOptionsObject> AppOptions;

// "C:\Movies" becomes "C:\Movies\", while "C:\Movies\" stays as it is. Callers run this before
// storing, so an empty path leaves the table untouched.
void ApplyCategoryPathRule(std::string& path) {
  if (path.empty()) throw std::out_of_range("a category needs a folder path");
  if (path.back() != '\\') path += '\\';
}

// ---- TCategoryDelegate -------------------------------------------------------

void TCategoryDelegate::RefillAndPublish() {
  // list_ is a member assigned in place, so the published pointer stays valid as long as this
  // facade lives.
  GetCategoryList();
  CategoryList = &list_;
}

bool TCategoryDelegate::DeleteCategory(int64_t id) {
  // The catalogue skips system categories and missing ids itself, so true comes back either way.
  catalogue_.DeleteCategory(id);
  RefillAndPublish();
  return true;
}

std::unique_ptr<TCategoryObject> TCategoryDelegate::GetCategory(int64_t id) {
  return catalogue_.Category(id);
}

TCategoryList& TCategoryDelegate::GetCategoryList() {
  list_ = catalogue_.Categories();
  return list_;
}

std::unique_ptr<TCategoryObject> TCategoryDelegate::NewCategory(int64_t parentId) {
  return catalogue_.NewCategory(parentId);
}

void TCategoryDelegate::RefreshCategories() { catalogue_.RereadCategories(); }

bool TCategoryDelegate::AddCategory(TCategoryObject& category) {
  ApplyCategoryPathRule(category.path);
  // The stored id can differ from the record's when another row took it meanwhile, so the caller's
  // record is given the one actually used.
  category.id = catalogue_.AddCategory(category);
  RefillAndPublish();
  return true;
}

bool TCategoryDelegate::UpdateCategory(TCategoryObject& category) {
  ApplyCategoryPathRule(category.path);
  catalogue_.UpdateCategory(category);
  RefillAndPublish();
  return true;
}

// ---- TFlashItemDelegate ------------------------------------------------------

void TFlashItemDelegate::DeleteFlashItem(int64_t id) { catalogue_.DeleteItem(id); }

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::GetFlashItem(int64_t id) {
  return catalogue_.Item(id);
}

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::GetFlashItemByUrl(const std::string& url) {
  return catalogue_.ItemByUrl(url);
}

TFlashItemList& TFlashItemDelegate::GetFlashItemList() {
  list_ = catalogue_.Items();
  return list_;
}

std::unique_ptr<TFlashItemObject> TFlashItemDelegate::NewFlashItem() { return catalogue_.NewItem(); }

bool TFlashItemDelegate::AddFlashItem(const TFlashItemObject& item) {
  // The Keep call yields nullptr only when the url is stored already, and only then is the user
  // asked. The answer never changes the result.
  if (!AddFlashItem(item, TCatalogue::Stored::Keep) && AskDownloadAgain(1))
    AddFlashItem(item, TCatalogue::Stored::Replace);
  return true;
}

const TFlashItemObject* TFlashItemDelegate::AddFlashItem(const TFlashItemObject& item, TCatalogue::Stored stored) {
  std::unique_ptr<TFlashItemObject> older;
  // The older row is found before AddItem replaces it, so its id is at hand for dropping its
  // record from list_.
  if (stored == TCatalogue::Stored::Replace) older = catalogue_.ItemByUrl(item.url);
  const int64_t id = catalogue_.AddItem(item, stored);
  // A result of 0 means the url was stored already and kept; list_ stays as it was.
  if (id == 0) return nullptr;
  if (older)
    list_.erase(std::remove_if(list_.begin(), list_.end(), [&](const auto& record) { return record->id == older->id; }),
                list_.end());
  // Read back, so the list holds what was stored (texts cut to their columns).
  auto record = catalogue_.Item(id);
  if (!record) throw std::logic_error("the item just stored cannot be read back");
  list_.push_back(std::move(record));
  // The pointer lasts until GetFlashItemList refills the list or a later Replace drops this
  // record.
  return list_.back().get();
}

bool TFlashItemDelegate::UpdateFlashItem(const TFlashItemObject& item) {
  catalogue_.UpdateItem(item);
  return true;
}

// ---- TOptionsDelegate --------------------------------------------------------

std::unique_ptr<TOptionsObject> TOptionsDelegate::LoadOptions() { return catalogue_.LoadOptions(); }

bool TOptionsDelegate::SaveOptions(const TOptionsObject& options) {
  catalogue_.SaveOptions(options);
  return true;
}

bool AskDownloadAgain(size_t addresses) {
  // One address gives the singular wording; 3 gives "3 of the URLs have been in the download list,
  // ...".
  const std::string question =
      addresses == 1 ? "The URL has been in the download list, download it again?"
                     : std::to_string(addresses) + " of the URLs have been in the download list, download them again?";
  return ui::GetDialogs().AskYesNo(question, "Confirm");
}

// ---- TEventLogger ------------------------------------------------------------

TEventLogger::TEventLogger(ShowNotice show) : show_(std::move(show)) {}

void TEventLogger::LogEvent(const std::string& text) {
  // An empty function, as DefaultShowNotice returns off Windows, drops the notice silently.
  if (show_) show_(kTitle, text);
}

void TEventLogger::SetShowNotice(ShowNotice show) { show_ = std::move(show); }

// ---- Start-up and shut-down --------------------------------------------------

void StartDelegates(TCatalogue& catalogue, TEventLogger::ShowNotice show) {
  CategoryDelegate = std::make_unique<TCategoryDelegate>(catalogue);
  FlashItemDelegate = std::make_unique<TFlashItemDelegate>(catalogue);
  OptionsDelegate = std::make_unique<TOptionsDelegate>(catalogue);
  EventLogger = std::make_unique<TEventLogger>(std::move(show));
}

void StartDelegates(TEventLogger::ShowNotice show) {
  TAppDao::OpenDatabase();
  StartDelegates(TAppDao::Opened(), std::move(show));
}

void StopDelegates() {
  // The published lists belong to the facades freed here.
  CategoryList = nullptr;
  FlashItemList = nullptr;
  CategoryDelegate.reset();
  FlashItemDelegate.reset();
  OptionsDelegate.reset();
  EventLogger.reset();
  AppOptions.reset();
  // Closing comes last because the facades just freed held references to this catalogue.
  TAppDao::CloseDatabase();
}
