// The one catalogue fixture: a fresh catalogue file in a temporary folder for
// each test, with scripted dialogs in place of the message boxes; opened
// through the store (CatalogueTest) or with the process-wide facades started
// on it (DelegatesTest).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "tabledb/tabledb.h"
#include "tests/support/TempDir.h"
#include "ui/Dialogs.h"

// Records every question and gives the answer the test set.
class ScriptedDialogs : public ui::Dialogs {
 public:
  struct Question {
    std::string text;
    std::string caption;
  };

  bool AskYesNo(const std::string& text, const std::string& caption) override {
    asked.push_back({text, caption});
    return answerYes;
  }

  bool answerYes = false;
  std::vector<Question> asked;
};

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseFileName = dir.file("reelkeep.dat");
    ui::SetDialogs(&dialogs);
    TAppDao::OpenDatabase();
  }

  void TearDown() override {
    TAppDao::CloseDatabase();
    ui::SetDialogs(nullptr);
    DatabaseFileName.clear();
  }

  // A second table object on the file, for columns the records do not carry.
  static std::unique_ptr<tabledb::Table> OpenRawTable(const std::string& name) {
    auto table = std::make_unique<tabledb::Table>();
    table->SetDatabaseName(DatabaseFileName);
    table->SetTableName(name);
    table->SetPassword(CataloguePassword());
    table->Open();
    return table;
  }

  // Every row of a table, in table order, as plain records.
  std::vector<TCategoryObject> AllCategories() { return Copies<TCategoryObject>(categories); }
  std::vector<TFlashItemObject> AllItems() { return Copies<TFlashItemObject>(items); }

  template <class Record, class Dao>
  static std::vector<Record> Copies(Dao& dao) {
    std::vector<std::unique_ptr<Record>> list;
    EXPECT_TRUE(dao.GetAll(list));
    std::vector<Record> rows;
    for (const auto& record : list) rows.push_back(*record);
    return rows;
  }

  testsupport::TempDir dir;
  ScriptedDialogs dialogs;
  TCategoryDao categories;
  TFlashItemDao items;
  TOptionsDao options;
};

// Records the messages shown as well as the questions asked.
class RecordingDialogs : public ScriptedDialogs {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  void ShowInfo(const std::string& text, const std::string& caption) override {
    shown.push_back(caption + ": " + text);
  }
  std::vector<std::string> shown;
};

class DelegatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetDialogs(&dialogs);
    StartCatalogue();
  }
  void TearDown() override {
    StopCatalogue();
    ui::SetDialogs(nullptr);
  }

  // The catalogue's objects ended and made again on the same file, as when
  // the program ends and starts again.
  void RestartCatalogue() {
    StopCatalogue();
    StartCatalogue();
  }

  testsupport::TempDir dir;
  RecordingDialogs dialogs;
  std::vector<std::string> notices, noticeTitles;  // the texts, and their titles in the same order

 private:
  void StartCatalogue() {
    StartCatalogueStore();
    DatabaseFileName = dir.file("reelkeep.dat");
    StartDelegates([this](const std::string& title, const std::string& text) {
      noticeTitles.push_back(title);
      notices.push_back(text);
    });
    AppOptions = OptionsDelegate->LoadOptions();
  }
  void StopCatalogue() {
    StopDelegates();
    StopCatalogueStore();
  }
};

// The process environment, the same way on both platforms.
inline void SetEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void ClearEnvironment(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");
#else
  unsetenv(name);
#endif
}

inline void PrintTo(const TCategoryObject& c, std::ostream* out) {
  *out << "{id " << c.id << ", parent " << c.parent_id << ", level " << c.level << ", name \"" << c.name
       << "\", path \"" << c.path << "\", comment \"" << c.comment << "\"}";
}

inline void PrintTo(const TFlashItemObject& f, std::ostream* out) {
  *out << "{id " << f.id << ", category " << f.category_id << ", state " << int(f.down_state) << ", class \""
       << f.down_class << "\", url \"" << f.url << "\", category_name \"" << f.category_name
       << "\", savepath \"" << f.savepath << "\", savefilename \"" << f.savefilename << "\", startmode "
       << int(f.startmode) << ", comment \"" << f.comment << "\", immediate " << f.down_immediate_flag
       << ", resume " << f.ext_int_1 << "}";
}
