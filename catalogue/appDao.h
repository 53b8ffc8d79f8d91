// The catalogue store: opens (and on first start creates) the catalogue file
// and gives row access to its three tables, category, flash_item and options.
//
// The process keeps one database object and one table object per table, each
// with a single cursor: every operation below moves that cursor, so the store
// is used from one thread at a time (the main thread).
//
// Integers are 64-bit in the file and in the records, but the store keeps them
// to the signed 32-bit range: a value outside it is refused with
// std::out_of_range before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/valueObject.h"
#include "tabledb/tabledb.h"

// Full path of the catalogue file: the install folder followed directly by
// "reelkeep.dat" (the folder is expected to end with a backslash).
extern std::string DatabaseFileName;

// The password of the catalogue file: the environment variable
// REELKEEP_CATALOGUE_PASSWORD when set and not empty, else the build setting.
// Never logged or shown.
std::string CataloguePassword();

// "Downloading", "Downloaded" and "Deleted" are the system categories; they
// are known by name, trimmed and compared without letter case.
bool IsSystemCategoryName(const std::string& name);

// The columns of each table, in file order.
const std::vector<tabledb::FieldDef>& CategoryColumns();
const std::vector<tabledb::FieldDef>& FlashItemColumns();
const std::vector<tabledb::FieldDef>& OptionsColumns();

class TAppDao {
 public:
  TAppDao() = delete;

  // Opens the three tables of DatabaseFileName, creating the file with its
  // default rows first when there is none. Throws tabledb::Error when the
  // file cannot be opened (wrong password, damaged, creation failed).
  static void OpenDatabase();

  // Creates the file with its tables, indexes and default rows. On failure
  // removes the half-made file and returns false.
  static bool CreateDatabase(const std::string& password);

  // The "installpath" value of HKCU\SoftWare\reelkeep\; empty when absent
  // (and always off Windows).
  static std::string ReadInstallPath();

  // Closes the tables and frees the database and table objects; the next
  // OpenDatabase starts afresh.
  static void CloseDatabase();
};

class TCategoryDao {
 public:
  // Reopens the category table so that rows another process wrote show up.
  void Refresh();
  // Deletes the category unless it is a system category; a missing id is ignored.
  void DeleteById(int64_t id);
  std::unique_ptr<TCategoryObject> GetById(int64_t id);
  int64_t GetMaxId();  // 0 for an empty table
  // A record under the given parent, with the id it would get if it were
  // added now; nothing is written.
  std::unique_ptr<TCategoryObject> NewCategory(int64_t parentId);
  bool GetAll(std::vector<std::unique_ptr<TCategoryObject>>& list);
  // Adds the category and returns the id it was stored with: its own when
  // free, else (another row or another program took it meanwhile) the next
  // free one, given under the file's lock.
  int64_t Add(const TCategoryObject& category);
  bool Insert(const TCategoryObject& category) { return Add(category) != 0; }
  // Rewrites the row with the record's id; a missing id changes nothing.
  bool Update(const TCategoryObject& category);
};

class TFlashItemDao {
 public:
  void DeleteById(int64_t id);
  std::unique_ptr<TFlashItemObject> GetById(int64_t id);
  // The first item whose url equals the text exactly (letter case counts).
  std::unique_ptr<TFlashItemObject> GetByUrl(const std::string& url);
  int64_t GetMaxId();
  std::unique_ptr<TFlashItemObject> NewFlashItem();
  bool GetAll(std::vector<std::unique_ptr<TFlashItemObject>>& list);
  // What to do when the catalogue holds the item's url already.
  enum class Stored { Keep, Replace };
  // Adds the item at the end of the table, its id kept unique as for
  // categories. An address stored already is kept (false, nothing written)
  // or its older row replaced. Asks nobody: the caller asks the user.
  bool Add(const TFlashItemObject& item, Stored stored);
  // Add that asks the user whether to download an address stored already
  // again: No writes nothing, Yes replaces the older row. True either way.
  bool Insert(const TFlashItemObject& item);
  bool Update(const TFlashItemObject& item);
};

// Asks the user whether addresses the catalogue holds already are to be
// downloaded again; one question however many addresses.
bool AskDownloadAgain(size_t addresses);

class TOptionsDao {
 public:
  // The options row, or nullptr when the table is empty.
  std::unique_ptr<TOptionsObject> Load();
  // Writes the twelve flags, the player path and the two dialog sizes.
  bool Save(const TOptionsObject& options);
};

// The access objects, alive between store start-up and shut-down.
extern std::unique_ptr<TCategoryDao> CategoryDao;
extern std::unique_ptr<TFlashItemDao> FlashItemDao;
extern std::unique_ptr<TOptionsDao> OptionsDao;

// Start-up: DatabaseFileName from the install folder, then the access
// objects. Shut-down frees them again.
void StartCatalogueStore();
void StopCatalogueStore();
