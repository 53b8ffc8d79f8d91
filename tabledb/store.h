// One open database file in memory: its tables, rows and indexes, kept in
// step with the journal. Shared by every Database and Table object of the
// process that names the same file; used from one thread at a time.
#pragma once

#include <cstdint>
#include <deque>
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

// An index: (key hash, row position) pairs in an open-addressing table.
// Several rows may share a key, or a hash: a lookup checks each candidate's
// real key and takes the first in table order. Nothing is allocated per row.
class KeyIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  void Insert(uint64_t hash, uint32_t position);
  void Erase(uint64_t hash, uint32_t position);
  // The smallest position with this hash for which `match` holds; kNone if none.
  template <class Match>
  uint32_t FirstWhere(uint64_t hash, Match match) const {
    uint32_t best = kNone;
    if (slots_.empty()) return best;
    for (size_t at = hash & mask(); slots_[at].position != kEmpty; at = (at + 1) & mask()) {
      const Slot& slot = slots_[at];
      if (slot.hash == hash && slot.position != kErased && slot.position < best && match(slot.position))
        best = slot.position;
    }
    return best;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr uint32_t kErased = UINT32_MAX - 1;
  struct Slot {
    uint64_t hash;
    uint32_t position;
  };
  size_t mask() const { return slots_.size() - 1; }
  void Rebuild(size_t capacity);

  std::vector<Slot> slots_;
  size_t live_ = 0;
  size_t used_ = 0;  // live and erased slots
};

// An index is filled on its first lookup, not while the journal is read:
// opening a file and listing its rows never pays for it.
struct IndexData {
  std::string name;
  size_t column;
  mutable KeyIndex keys;
  mutable bool filled = false;
};

struct Row {
  uint64_t id;
  bool live;
  std::string_view data;  // encoded as journal::EncodeRow, kept in the store's arena
};

struct TableData {
  std::string name;
  std::vector<FieldDef> fields;
  std::unordered_map<std::string, size_t> columns;
  std::vector<IndexData> indexes;
  // In the order rows were added, which is also ascending id order; deleted
  // rows stay, not live, so positions never move.
  std::vector<Row> rows;
  uint64_t nextRowId = 1;
  size_t liveRows = 0;

  // One more than the largest value the integer column holds in a live row
  // (1 for none). Worked out by one walk on first use, then kept in step by
  // every put and delete, so numbering a new row costs the same at any size.
  int64_t NextNumber(size_t column);
  bool Holds(size_t column, int64_t value) const;  // by an index on the column when there is one
  // A row's data changed from `before` to `after` (empty: no row).
  void KeepNumbers(std::string_view before, std::string_view after);

  const IndexData& Index(const std::string& name) const;
  size_t Column(const std::string& name) const;
  // The position of the live row with this id; kNone if there is none.
  uint32_t PositionOf(uint64_t rowId) const;
  // The first live row, in table order, whose key in `index` equals `key`.
  uint32_t Find(const IndexData& index, std::string_view key) const;
  static constexpr uint32_t kNone = KeyIndex::kNone;
  // Keep the filled indexes in step with a row put or deleted.
  void IndexRow(uint32_t position);
  void UnindexRow(uint32_t position);
  void AddToIndex(const IndexData& index, uint32_t position) const;

 private:
  std::unordered_map<size_t, int64_t> largest_;  // by column, for the columns numbered so far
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
  // A new row's `numbered` column, when given and holding no number of its
  // own that is free, is set to TableData::NextNumber under the append lock,
  // after other processes' rows are in: two writers never use one number.
  uint32_t PutRow(const std::string& table, std::optional<uint64_t> rowId, std::vector<journal::Value>& values,
                  std::optional<size_t> numbered = std::nullopt);
  void DeleteRow(const std::string& table, uint64_t rowId);
  bool Compact();

 private:
  Store(std::string path, std::string password);
  void Load();
  void CatchUpLocked();
  // The record cipher, the key derived on first use after loading; none
  // for a file that is not enciphered. Raises WrongPassword.
  const RecordCipher* Cipher();
  // `payload` must live in arena_; `recordsToCome` more records follow it
  // in the journal being read.
  void Apply(std::string_view payload, size_t recordsToCome = 0);
  void ApplyPut(TableData& table, uint64_t rowId, std::string_view data, size_t recordsToCome);
  void ApplyDelete(TableData& table, uint64_t rowId);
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
  bool keyed_ = false;  // cipher_ is derived for header_
  uint64_t end_ = 0;
  std::map<std::string, std::unique_ptr<TableData>> tables_;
  // The bytes rows point into: the journal as read (deciphered) and every
  // payload written since. Freed as a few blocks, not row by row.
  std::deque<Block> arena_;
  std::string_view Keep(std::string_view bytes);
  // The table the last record applied named: records mostly come in runs.
  TableData* lastTable_ = nullptr;
  size_t liveRecords_ = 0;
  size_t deadRecords_ = 0;
  uint64_t generation_ = 0;
};

}  // namespace tabledb
