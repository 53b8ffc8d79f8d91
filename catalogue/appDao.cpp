/*
 * Keeps one process-wide TCatalogue in a function-local slot and routes the three access objects
 * through it: each DAO call fetches the open catalogue through TAppDao::Opened and forwards to the
 * matching TCatalogue method. StartCatalogueStore sets the file name and makes the DAOs, and
 * OpenDatabase must run before any DAO call, otherwise Opened throws std::logic_error.
 * StopCatalogueStore frees the DAOs but leaves the catalogue itself open until CloseDatabase.
 */
#include "catalogue/appDao.h"

#include <stdexcept>

// Set at start-up and used as the path by OpenDatabase and CreateDatabase.
std::string DatabaseFileName;

std::unique_ptr<TCategoryDao> CategoryDao;
std::unique_ptr<TFlashItemDao> FlashItemDao;
std::unique_ptr<TOptionsDao> OptionsDao;

namespace {

// A function-local static is built on first use, so the slot exists whichever global is
// initialised first.
std::unique_ptr<TCatalogue>& OpenedSlot() {
  static std::unique_ptr<TCatalogue> catalogue;
  return catalogue;
}

}  // namespace

void StartCatalogueStore() {
  DatabaseFileName = InstalledCatalogueFileName();
  CategoryDao = std::make_unique<TCategoryDao>();
  FlashItemDao = std::make_unique<TFlashItemDao>();
  OptionsDao = std::make_unique<TOptionsDao>();
}

void StopCatalogueStore() {
  // Freed in the reverse order of StartCatalogueStore.
  OptionsDao.reset();
  FlashItemDao.reset();
  CategoryDao.reset();
  DatabaseFileName.clear();
}

// ---- TAppDao ------------------------------------------------------------------

void TAppDao::OpenDatabase() {
  auto& slot = OpenedSlot();
  // Resetting first closes the old catalogue's tables before the new one opens the same file; if
  // the constructor then throws, the slot stays empty and Opened throws.
  slot.reset();
  slot = std::make_unique<TCatalogue>(DatabaseFileName, CataloguePassword());
}

bool TAppDao::CreateDatabase(const std::string& password) { return TCatalogue::Create(DatabaseFileName, password); }

void TAppDao::CloseDatabase() { OpenedSlot().reset(); }

TCatalogue& TAppDao::Opened() {
  auto& slot = OpenedSlot();
  if (!slot) throw std::logic_error("the catalogue is not open");
  return *slot;
}

// ---- TCategoryDao -------------------------------------------------------------

void TCategoryDao::Refresh() { TAppDao::Opened().RereadCategories(); }

// A category whose name is a system name is kept, with no sign to the caller.
void TCategoryDao::DeleteById(int64_t id) { TAppDao::Opened().DeleteCategory(id); }

std::unique_ptr<TCategoryObject> TCategoryDao::GetById(int64_t id) { return TAppDao::Opened().Category(id); }

int64_t TCategoryDao::GetMaxId() { return TAppDao::Opened().LargestCategoryId(); }

std::unique_ptr<TCategoryObject> TCategoryDao::NewCategory(int64_t parentId) {
  return TAppDao::Opened().NewCategory(parentId);
}

// The list is replaced, not appended to; true comes back in every case, and errors arrive only as
// exceptions.
bool TCategoryDao::GetAll(std::vector<std::unique_ptr<TCategoryObject>>& list) {
  list = TAppDao::Opened().Categories();
  return true;
}

int64_t TCategoryDao::Add(const TCategoryObject& category) { return TAppDao::Opened().AddCategory(category); }

// True even when no row has the id, since UpdateCategory then writes nothing.
bool TCategoryDao::Update(const TCategoryObject& category) {
  TAppDao::Opened().UpdateCategory(category);
  return true;
}

// ---- TFlashItemDao --------------------------------------------------------------

void TFlashItemDao::DeleteById(int64_t id) { TAppDao::Opened().DeleteItem(id); }

std::unique_ptr<TFlashItemObject> TFlashItemDao::GetById(int64_t id) { return TAppDao::Opened().Item(id); }

std::unique_ptr<TFlashItemObject> TFlashItemDao::GetByUrl(const std::string& url) {
  return TAppDao::Opened().ItemByUrl(url);
}

int64_t TFlashItemDao::GetMaxId() { return TAppDao::Opened().LargestItemId(); }

std::unique_ptr<TFlashItemObject> TFlashItemDao::NewFlashItem() { return TAppDao::Opened().NewItem(); }

bool TFlashItemDao::GetAll(std::vector<std::unique_ptr<TFlashItemObject>>& list) {
  list = TAppDao::Opened().Items();
  return true;
}

bool TFlashItemDao::Add(const TFlashItemObject& item, Stored stored) {
  // False only when AddItem returned 0, which happens when Stored::Keep meets an address that is
  // already stored.
  return TAppDao::Opened().AddItem(item, stored) != 0;
}

bool TFlashItemDao::Update(const TFlashItemObject& item) {
  TAppDao::Opened().UpdateItem(item);
  return true;
}

// ---- TOptionsDao ------------------------------------------------------------------

std::unique_ptr<TOptionsObject> TOptionsDao::Load() { return TAppDao::Opened().LoadOptions(); }

// With no options row nothing is written, yet true is returned.
bool TOptionsDao::Save(const TOptionsObject& options) {
  TAppDao::Opened().SaveOptions(options);
  return true;
}
