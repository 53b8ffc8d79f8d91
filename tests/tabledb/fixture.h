// A small database the table-store tests share: table "item" with an
// integer id, a 20-character url and a flag, indexed on id and url.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tabledb/tabledb.h"

namespace tabledbtest {

inline const std::string kPassword = "secret pass";

inline void CreateItemDatabase(const std::string& path) {
  tabledb::CreateSettings settings;
  settings.password = kPassword;
  tabledb::Database::CreateDatabase(path, settings);
  tabledb::Database db;
  db.SetFileName(path);
  db.SetPassword(kPassword);
  db.CreateTable("item", {{"id", tabledb::FieldType::Largeint},
                          {"url", tabledb::FieldType::String, 20},
                          {"flag", tabledb::FieldType::Boolean}});
  db.CreateIndex("item", "ById", "id");
  db.CreateIndex("item", "ByUrl", "url");
}

inline void OpenItems(tabledb::Table& table, const std::string& path, const std::string& password = kPassword) {
  table.SetDatabaseName(path);
  table.SetTableName("item");
  table.SetPassword(password);
  table.Open();
}

inline void AddItem(tabledb::Table& table, int64_t id, const std::string& url) {
  table.Append();
  table.FieldByName("id").SetInteger(id);
  table.FieldByName("url").SetString(url);
  table.Post();
}

using Rows = std::vector<std::pair<int64_t, std::string>>;

// Every row in table order, read through a table object of its own.
inline Rows ReadItems(const std::string& path) {
  tabledb::Table table;
  OpenItems(table, path);
  Rows rows;
  for (table.First(); !table.Eof(); table.Next())
    rows.emplace_back(table.FieldByName("id").AsInteger(), table.FieldByName("url").AsString());
  return rows;
}

}  // namespace tabledbtest
