// One open database file in memory: its tables, rows and indexes, kept in
// step with the journal. Shared by every Database and Table object of the
// process that names the same file; used from one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tabledb/journal.h"
#include "tabledb/osfile.h"
#include "tabledb/tabledb.h"

namespace tabledb {

struct IndexData {
  std::string name;
  size_t column;
  // Key → positions of live rows with that key, in table order.
  std::unordered_map<std::string, std::vector<uint32_t>> positions;
};

struct Row {
  uint64_t id;
  bool live;
  std::string data;  // encoded as journal::EncodeRow
};

struct TableData {
  std::string name;
  std::vector<FieldDef> fields;
  std::unordered_map<std::string, size_t> columns;
  std::vector<IndexData> indexes;
  std::vector<Row> rows;  // in the order rows were added; deleted ones stay as not live
  std::unordered_map<uint64_t, uint32_t> positionOf;
  uint64_t nextRowId = 1;
  size_t liveRows = 0;

  const IndexData& Index(const std::string& name) const;
  size_t Column(const std::string& name) const;
  std::string KeyOf(size_t column, const journal::Value& value) const;
};

class Store {
 public:
  // The store of `path` for this process, opened on first use.
  static std::shared_ptr<Store> Get(const std::string& path, const std::string& password);
  ~Store();

  TableData& Table(const std::string& name);
  // Brings in what other processes appended since we last looked.
  void CatchUp();
  // Bumped whenever the tables are rebuilt (compaction), which moves rows.
  uint64_t Generation() const { return generation_; }

  void CreateTable(const std::string& name, const std::vector<FieldDef>& fields);
  void CreateIndex(const std::string& table, const std::string& index, const std::string& field);
  // Writes a row; a new one (no id) is added at the end. Returns its position.
  uint32_t PutRow(const std::string& table, std::optional<uint64_t> rowId, const std::vector<journal::Value>& values);
  void DeleteRow(const std::string& table, uint64_t rowId);
  bool Compact();

  size_t DeadRecords() const { return deadRecords_; }

 private:
  Store(std::string path, std::string password);
  void Load();
  void CatchUpLocked();
  void Apply(std::string_view payload);
  // Appends one record under the append lock, after catching up; `build`
  // makes the payload from the caught-up state.
  template <class Build>
  void Append(Build build);
  std::string Snapshot(uint64_t base, const journal::Header& header, const RecordCipher* cipher) const;

  std::string path_;
  std::string password_;
  std::unique_ptr<OsFile> file_;
  journal::Header header_;
  std::unique_ptr<RecordCipher> cipher_;
  uint64_t end_ = 0;
  std::map<std::string, std::unique_ptr<TableData>> tables_;
  size_t liveRecords_ = 0;
  size_t deadRecords_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace tabledb
