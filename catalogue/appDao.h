// The catalogue as the three access objects of earlier releases reach it:
// a thin layer over one TCatalogue of DatabaseFileName, kept for one release
// for the tests and tools written against it. Programs open a TCatalogue
// themselves and hand it to the facades (catalogue/delegate.h).
//
// The process keeps one catalogue object, used from one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/valueObject.h"

// Full path of the catalogue file: the install folder followed directly by
// "reelkeep.dat" (the folder is expected to end with a backslash).
extern std::string DatabaseFileName;

class TAppDao {
 public:
  TAppDao() = delete;

  // Opens DatabaseFileName as the process's catalogue, creating the file
  // with its default rows first when there is none. Throws tabledb::Error
  // when the file cannot be opened (wrong password, damaged, creation failed).
  static void OpenDatabase();

  // Creates DatabaseFileName with its tables, indexes and default rows. On
  // failure removes the half-made file and returns false.
  static bool CreateDatabase(const std::string& password);

  static std::string ReadInstallPath() { return ::ReadInstallPath(); }

  // Closes the catalogue OpenDatabase opened, if any.
  static void CloseDatabase();

  // The catalogue OpenDatabase opened; std::logic_error when none is.
  static TCatalogue& Opened();
};

class TCategoryDao {
 public:
  void Refresh();
  void DeleteById(int64_t id);
  std::unique_ptr<TCategoryObject> GetById(int64_t id);
  int64_t GetMaxId();  // 0 for an empty table
  // A record under the given parent, with the id it would get if it were
  // added now; nothing is written.
  std::unique_ptr<TCategoryObject> NewCategory(int64_t parentId);
  bool GetAll(std::vector<std::unique_ptr<TCategoryObject>>& list);
  int64_t Add(const TCategoryObject& category);
  bool Insert(const TCategoryObject& category) { return Add(category) != 0; }
  bool Update(const TCategoryObject& category);
};

class TFlashItemDao {
 public:
  void DeleteById(int64_t id);
  std::unique_ptr<TFlashItemObject> GetById(int64_t id);
  std::unique_ptr<TFlashItemObject> GetByUrl(const std::string& url);
  int64_t GetMaxId();
  std::unique_ptr<TFlashItemObject> NewFlashItem();
  bool GetAll(std::vector<std::unique_ptr<TFlashItemObject>>& list);
  using Stored = TCatalogue::Stored;
  bool Add(const TFlashItemObject& item, Stored stored);
  // Add that keeps an address stored already: false then ("already stored"),
  // and the caller asks the user.
  bool Insert(const TFlashItemObject& item) { return Add(item, Stored::Keep); }
  bool Update(const TFlashItemObject& item);
};

class TOptionsDao {
 public:
  std::unique_ptr<TOptionsObject> Load();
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
