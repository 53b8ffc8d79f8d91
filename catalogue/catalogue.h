// The catalogue: one encrypted file holding the categories, the movies and the
// options. Each program opens one TCatalogue at its start and hands it to
// whatever reads or files movies; nothing here asks the user anything.
//
// The object keeps one cursor per table, so it is used from one thread at a
// time. Integers are 64-bit in the file and in the records, but the catalogue
// keeps them to the signed 32-bit range: a value outside it is refused with
// std::out_of_range before anything is written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/valueObject.h"
#include "tabledb/tabledb.h"

// The columns of each table, in file order.
const std::vector<tabledb::FieldDef>& CategoryColumns();
const std::vector<tabledb::FieldDef>& FlashItemColumns();
const std::vector<tabledb::FieldDef>& OptionsColumns();

// The password of the catalogue file: the environment variable
// REELKEEP_CATALOGUE_PASSWORD when set and not empty, else the build setting.
// Never logged or shown.
std::string CataloguePassword();

// The "installpath" value of HKCU\SoftWare\reelkeep\; empty when absent
// (and always off Windows).
std::string ReadInstallPath();

// Where the installed programs keep their catalogue: the install folder
// followed directly by "reelkeep.dat" (the folder ends with a backslash).
std::string InstalledCatalogueFileName();

// "Downloading", "Downloaded" and "Deleted" are the system categories; they
// are known by name, trimmed and compared without letter case.
bool IsSystemCategoryName(const std::string& name);

class TCatalogue {
 public:
  // Opens the file, creating it with its default rows first when there is
  // none. Throws tabledb::Error when it cannot be opened (wrong password,
  // damaged, creation failed).
  TCatalogue(std::string fileName, std::string password);
  ~TCatalogue();
  TCatalogue(const TCatalogue&) = delete;
  TCatalogue& operator=(const TCatalogue&) = delete;

  // Creates the file with its tables, indexes and default rows. On failure
  // logs why, removes the half-made file and returns false; false too when
  // the file exists already (another program may have just made it).
  static bool Create(const std::string& fileName, const std::string& password);

  const std::string& FileName() const { return fileName_; }

  // ---- Categories
  std::unique_ptr<TCategoryObject> Category(int64_t id);
  std::vector<std::unique_ptr<TCategoryObject>> Categories();
  int64_t LargestCategoryId();  // 0 for an empty table
  // A record under the given parent, with the id it would get if it were
  // added now; nothing is written.
  std::unique_ptr<TCategoryObject> NewCategory(int64_t parentId);
  // Adds the category and returns the id it was stored with: its own when
  // free, else (another row or another program took it meanwhile) the next
  // free one, given under the file's lock.
  int64_t AddCategory(const TCategoryObject& category);
  // Rewrites the row with the record's id; a missing id changes nothing.
  void UpdateCategory(const TCategoryObject& category);
  // Deletes the category unless it is a system category; a missing id is ignored.
  void DeleteCategory(int64_t id);
  // Rereads the category table so that rows another program wrote show up.
  void RereadCategories();

  // ---- Movies
  std::unique_ptr<TFlashItemObject> Item(int64_t id);
  // The first item whose url equals the text exactly (letter case counts).
  std::unique_ptr<TFlashItemObject> ItemByUrl(const std::string& url);
  std::vector<std::unique_ptr<TFlashItemObject>> Items();
  int64_t LargestItemId();  // 0 for an empty table
  // A record with the id it would get if it were added now; nothing is written.
  std::unique_ptr<TFlashItemObject> NewItem();
  // What to do when the catalogue holds the item's url already.
  enum class Stored { Keep, Replace };
  // Adds the item at the end of the table and returns the id it was stored
  // with, kept unique as for categories. An address stored already is kept
  // (0: "already stored", nothing written) or its older row replaced.
  int64_t AddItem(const TFlashItemObject& item, Stored stored);
  // Rewrites the row with the record's id; a missing id changes nothing.
  void UpdateItem(const TFlashItemObject& item);
  void DeleteItem(int64_t id);

  // ---- Options
  // The options row, or nullptr when the table is empty.
  std::unique_ptr<TOptionsObject> LoadOptions();
  // Writes the twelve flags, the player path and the two dialog sizes.
  void SaveOptions(const TOptionsObject& options);

 private:
  void OpenTable(tabledb::Table& table, const char* name);

  std::string fileName_;
  std::string password_;
  tabledb::Table categories_;
  tabledb::Table items_;
  tabledb::Table options_;
};
