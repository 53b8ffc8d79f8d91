/*
 * Keeps one database file's journal mirrored in memory and appends to it. Store::Get hands out one
 * shared Store per path from a process-wide registry. Loading replays every record through Apply
 * into TableData tables, whose rows point into an arena of the bytes read. Each write goes through
 * Append: take the file's append lock, catch up on records other processes added, build a payload
 * from that state, frame it, write and sync it, then apply it like a read record. TableData keeps
 * rows in id order at fixed positions, with lazily filled hash indexes and cached largest integers
 * that each put and delete update. Compact rewrites the live records into a fresh file and
 * reloads.
 */
#include "tabledb/store.h"

#include <algorithm>
#include <mutex>

#include "tabledb/reader.h"

namespace tabledb {

using journal::Op;
using journal::PayloadReader;
using journal::PayloadWriter;
using journal::Value;

namespace {

// Compaction at open pays off once most records are dead.
constexpr size_t kCompactAfterDeadRecords = 1000;

// Marked noreturn, so Apply and CatchUpLocked can call it where a value or a fall-through would
// otherwise be needed.
[[noreturn]] void Damaged(const std::string& what) { throw Error(ErrorCode::Damaged, what); }

// Used only for the in-memory KeyIndex, which is refilled from rows on first lookup, so the hash
// only has to agree with itself within this process.
uint64_t HashOf(std::string_view key) { return std::hash<std::string_view>()(key); }

// The payloads of the records the store writes, in one place for the live
// appends and for compaction.
PayloadWriter CreateTableRecord(const std::string& name, const std::vector<FieldDef>& fields) {
  // The field layout must match what Apply's CreateTable case reads: name, a 16-bit count, then
  // name, type byte and 16-bit size per field.
  PayloadWriter out(Op::CreateTable);
  out.Text(name).U16(static_cast<uint16_t>(fields.size()));
  for (const FieldDef& field : fields) out.Text(field.name).U8(static_cast<uint8_t>(field.type)).U16(field.size);
  return out;
}

PayloadWriter CreateIndexRecord(const std::string& table, const std::string& index, const std::string& field) {
  PayloadWriter out(Op::CreateIndex);
  out.Text(table).Text(index).Text(field).U8(0);
  return out;
}

PayloadWriter PutRowRecord(const TableData& table, uint64_t rowId, std::string_view data) {
  PayloadWriter out(Op::PutRow);
  // Apply's PutRow case checks the 16-bit field count against the table and treats everything
  // after it as the encoded row.
  out.Text(table.name).U64(rowId).U16(static_cast<uint16_t>(table.fields.size())).Raw(data);
  return out;
}

// The open stores of this process by path. Never destroyed: a store held by
// a global object of a program or DLL may end after static destruction has
// begun, and its destructor still looks itself up here.
struct OpenStores {
  std::mutex lock;
  // Weak pointers let the registry find a store without keeping it open; ~Store removes the entry
  // once it has expired.
  std::map<std::string, std::weak_ptr<Store>> byPath;
};
OpenStores& Registry() {
  static OpenStores* stores = new OpenStores;
  return *stores;
}

}  // namespace

const IndexData& TableData::Index(const std::string& indexName) const {
  for (const IndexData& index : indexes)
    if (index.name == indexName) return index;
  throw Error(ErrorCode::NoSuchIndex, "no index " + indexName + " on table " + name);
}

size_t TableData::Column(const std::string& fieldName) const {
  auto found = columns.find(fieldName);
  if (found == columns.end()) throw Error(ErrorCode::NoSuchField, "no field " + fieldName + " in table " + name);
  return found->second;
}

// Rebuilds once live plus erased slots would pass half the table, so every probe chain in Insert,
// Erase and FirstWhere reaches an empty slot and stops. The first insert sees 0 slots, since
// (0+1)*2 > 0, and gets 16. With 16 slots and 8 used, the ninth insert gives (8+1)*2 = 18 > 16, so
// with 8 live it rebuilds to 64 slots.
void KeyIndex::Insert(uint64_t hash, uint32_t position) {
  // Grows fourfold: an index is mostly built in one go when a file is opened.
  if ((used_ + 1) * 2 > slots_.size()) Rebuild(std::max<size_t>(16, live_ * 8));
  // Linear probing stops at the first empty or erased slot, so tombstones are reused; used_ grows
  // only when an empty slot is taken.
  size_t at = hash & mask();
  while (slots_[at].position != kEmpty && slots_[at].position != kErased) at = (at + 1) & mask();
  if (slots_[at].position == kEmpty) ++used_;
  slots_[at] = {hash, position};
  ++live_;
}

// Both hash and position must match, since several rows may share a hash. The slot becomes a
// tombstone rather than empty so probe chains running through it stay unbroken. A pair that is not
// present is ignored.
void KeyIndex::Erase(uint64_t hash, uint32_t position) {
  if (slots_.empty()) return;
  for (size_t at = hash & mask(); slots_[at].position != kEmpty; at = (at + 1) & mask()) {
    if (slots_[at].hash == hash && slots_[at].position == position) {
      slots_[at].position = kErased;
      --live_;
      return;
    }
  }
}

// Rounds up to a power of two so that mask() works, for example 40 becomes 64. Only live entries
// are reinserted, which drops the tombstones and recounts live_ and used_. From Insert it gets at
// least eight slots per live entry, so these reinserts never trigger another rebuild.
void KeyIndex::Rebuild(size_t capacity) {
  size_t size = 16;
  while (size < capacity) size *= 2;
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(size, Slot{0, kEmpty});
  live_ = used_ = 0;
  for (const Slot& slot : old)
    if (slot.position != kEmpty && slot.position != kErased) Insert(slot.hash, slot.position);
}

uint32_t TableData::PositionOf(uint64_t rowId) const {
  // Binary search relies on rows being in ascending id order; deleted rows are still found here
  // but rejected as not live.
  auto at = std::lower_bound(rows.begin(), rows.end(), rowId, [](const Row& row, uint64_t id) { return row.id < id; });
  if (at == rows.end() || at->id != rowId || !at->live) return kNone;
  return static_cast<uint32_t>(at - rows.begin());
}

uint32_t TableData::Find(const IndexData& index, std::string_view key) const {
  // A const lookup fills the mutable index from the live rows on first use. FirstWhere then
  // compares real key bytes, so hash collisions are rejected and the smallest position wins.
  if (!index.filled) {
    for (uint32_t at = 0; at < rows.size(); ++at)
      if (rows[at].live) AddToIndex(index, at);
    index.filled = true;
  }
  return index.keys.FirstWhere(
      HashOf(key), [&](uint32_t at) { return journal::KeyBytes(fields, rows[at].data, index.column) == key; });
}

void TableData::AddToIndex(const IndexData& index, uint32_t position) const {
  // The hash comes from the same KeyBytes encoding that lookups compare against, so a searched key
  // must be built with KeyBytes of the field's type.
  index.keys.Insert(HashOf(journal::KeyBytes(fields, rows[position].data, index.column)), position);
}

namespace {
int64_t IntegerAt(const std::vector<FieldDef>& fields, std::string_view row, size_t column) {
  return journal::DecodeField(fields, row, column).integer;
}
}  // namespace

// The key is encoded as a Largeint value. The first index on the column is used if there is one;
// otherwise every live row is decoded and compared.
bool TableData::Holds(size_t column, int64_t value) const {
  Value key;
  key.present = true;
  key.integer = value;
  for (const IndexData& index : indexes)
    if (index.column == column) return Find(index, journal::KeyBytes(FieldType::Largeint, key)) != kNone;
  for (const Row& row : rows)
    if (row.live && IntegerAt(fields, row.data, column) == value) return true;
  return false;
}

int64_t TableData::NextNumber(size_t column) {
  if (fields.at(column).type != FieldType::Largeint)
    throw Error(ErrorCode::BadState, "field " + fields[column].name + " of " + name + " is not a number");
  // try_emplace inserts 0 only when the column is first asked for, and only then are the live rows
  // walked. Live values 3, 7 and 5 give 8; no live rows, or only values of 0 or less, give 1.
  auto [largest, fresh] = largest_.try_emplace(column, 0);
  if (fresh)
    for (const Row& row : rows)
      if (row.live) largest->second = std::max(largest->second, IntegerAt(fields, row.data, column));
  return largest->second + 1;
}

void TableData::KeepNumbers(std::string_view before, std::string_view after) {
  for (auto largest = largest_.begin(); largest != largest_.end();) {
    // A delete passes an empty `after`, so INT64_MIN never raises the cached value.
    const int64_t now = after.empty() ? INT64_MIN : IntegerAt(fields, after, largest->first);
    // Only losing the largest value itself calls for a new walk.
    if (!before.empty() && now < largest->second && IntegerAt(fields, before, largest->first) == largest->second) {
      // If the cache was 7 and the row holding 7 is changed to 4, the true largest is unknown, so
      // the entry is dropped and the next NextNumber walks again. A change from 3 to 9 instead
      // raises the cache to 9.
      largest = largest_.erase(largest);
      continue;
    }
    largest->second = std::max(largest->second, now);
    ++largest;
  }
}

void TableData::IndexRow(uint32_t position) {
  for (IndexData& index : indexes)
    if (index.filled) AddToIndex(index, position);
}

// Must run while rows[position] still holds the old data, because the hash to erase is recomputed
// from it. Unfilled indexes are skipped in both directions and are built from the rows on first
// Find.
void TableData::UnindexRow(uint32_t position) {
  for (IndexData& index : indexes)
    if (index.filled) index.keys.Erase(HashOf(journal::KeyBytes(fields, rows[position].data, index.column)), position);
}

std::shared_ptr<Store> Store::Get(const std::string& path, const std::string& password) {
  OpenStores& open = Registry();
  // The lock is held through construction, so two threads opening one path get a single store,
  // loaded once.
  std::lock_guard<std::mutex> guard(open.lock);
  std::weak_ptr<Store>& slot = open.byPath[path];
  if (auto store = slot.lock()) {
    // The cipher derived here is thrown away; it only checks the other password, and the store
    // keeps the one it was opened with.
    if (password != store->password_) journal::OpenCipher(store->header_, password);  // raises if wrong
    return store;
  }
  // Constructed with new because the constructor is private to make_shared.
  std::shared_ptr<Store> store(new Store(path, password));
  slot = store;
  return store;
}

Store::Store(std::string path, std::string password) : path_(std::move(path)), password_(std::move(password)) {
  Load();
  // With 1500 dead and 1200 live records this compacts; with 900 dead it does not, however few are
  // live.
  if (deadRecords_ >= kCompactAfterDeadRecords && deadRecords_ > liveRecords_) {
    try {
      Compact();
    } catch (const Error&) {
      // Housekeeping only: the file as it stands is sound.
    }
  }
}

Store::~Store() {
  OpenStores& open = Registry();
  std::lock_guard<std::mutex> guard(open.lock);
  auto found = open.byPath.find(path_);
  // By now the last shared pointer is gone, so a live entry for this path belongs to a newer store
  // and is left alone.
  if (found != open.byPath.end() && found->second.expired()) open.byPath.erase(found);
}

void Store::Load() {
  for (;;) {
    // Another process's compaction may replace the file between opening it and taking the shared
    // presence lock, so this retries until the held file is still the one at the path.
    file_ = OsFile::Open(path_, OsFile::Mode::OpenExisting);
    file_->HoldPresenceShared();
    if (file_->StillAtPath()) break;  // else it was replaced while we waited
  }
  tables_.clear();
  lastTable_ = nullptr;
  arena_.clear();
  liveRecords_ = deadRecords_ = 0;
  // Table cursors compare this counter to find out that row positions and the arena they pointed
  // into are gone.
  ++generation_;

  // The header and journal are read under the append lock, so no other writer can add records
  // partway through.
  AppendLock lock(*file_);
  const uint64_t size = file_->Size();
  if (size < journal::kHeaderSize) throw Error(ErrorCode::NotADatabase, "not a catalogue database: " + path_);
  uint8_t headerBytes[journal::kHeaderSize];
  file_->ReadAt(0, headerBytes, sizeof headerBytes);
  header_ = journal::DecodeHeader(headerBytes, sizeof headerBytes);
  cipher_.reset();
  keyed_ = false;
  end_ = journal::kHeaderSize;
  CatchUpLocked();  // derives the key while it reads
  Cipher();         // a file without records is still opened only with its password
}

// The size is checked without the lock as a cheap early exit; CatchUpLocked checks again under the
// lock.
void Store::CatchUp() {
  if (file_->Size() == end_) return;
  AppendLock lock(*file_);
  CatchUpLocked();
}

// Needs the append lock to be held by the caller.
void Store::CatchUpLocked() {
  const uint64_t size = file_->Size();
  if (size == end_) return;
  if (size < end_) Damaged("catalogue file shrank under us: " + path_);
  // Everything is checked first: a damaged file must change nothing, in
  // memory or on disk.
  JournalTail tail = ReadJournalTail(*file_, end_, size, header_, [this] { return Cipher(); });
  if (tail.scanned.stop == journal::Stop::Damaged)
    Damaged("catalogue file damaged at byte " + std::to_string(tail.scanned.end) + ": " + path_);
  // The tail's block goes into the arena so that rows can keep pointing into its bytes.
  char* bytes = arena_.emplace_back(std::move(tail.bytes)).get();
  for (size_t i = 0; i < tail.records.size(); ++i) {
    const journal::RecordSpan& record = tail.records[i];
    // The last argument counts the records still to come: with 5 records, the first gets 4 and the
    // last 0.
    Apply(std::string_view(bytes + record.payload(), record.length), tail.records.size() - i - 1);
  }
  // A table given room for a run of rows that did not come gives it back.
  for (auto& entry : tables_) {
    std::vector<Row>& rows = entry.second->rows;
    // 100 rows in room for 300 exceeds 216 and is shrunk; room for 200 is kept.
    if (rows.capacity() > 2 * rows.size() + 16) rows.shrink_to_fit();
  }
  if (tail.scanned.stop == journal::Stop::Torn) {
    // We hold the append lock, so nobody is writing: this is a write that never finished.
    file_->Truncate(tail.scanned.end);
    file_->Sync();
  }
  // Advances only past the good records, so a torn record's place is where the next append writes.
  end_ = tail.scanned.end;
}

const RecordCipher* Store::Cipher() {
  // If OpenCipher throws, keyed_ stays false and the next call tries again. cipher_ may be null
  // even when keyed_ is set, for a file that is not enciphered.
  if (!keyed_) {
    cipher_ = journal::OpenCipher(header_, password_);
    keyed_ = true;
  }
  return cipher_.get();
}

std::string_view Store::Keep(std::string_view bytes) {
  // Copies the payload into its own arena block so rows can point at it after the caller's string
  // is gone.
  char* kept = arena_.emplace_back(NewBlock(bytes.size())).get();
  std::copy(bytes.begin(), bytes.end(), kept);
  return std::string_view(kept, bytes.size());
}

void Store::Apply(std::string_view payload, size_t recordsToCome) {
  PayloadReader in(payload);
  const auto op = static_cast<Op>(in.U8());
  switch (op) {
    case Op::CreateTable: {
      auto table = std::make_unique<TableData>();
      table->name = in.Text();
      const uint16_t count = in.U16();
      for (uint16_t i = 0; i < count; ++i) {
        FieldDef field;
        field.name = in.Text();
        field.type = static_cast<FieldType>(in.U8());
        field.size = in.U16();
        if (field.type != FieldType::String && field.type != FieldType::Largeint && field.type != FieldType::Boolean)
          Damaged("unknown field type in " + path_);
        // Of two fields with the same name, the column map keeps the first.
        table->columns.emplace(field.name, table->fields.size());
        table->fields.push_back(std::move(field));
      }
      if (tables_.count(table->name)) Damaged("table created twice in " + path_);
      tables_.emplace(table->name, std::move(table));
      ++liveRecords_;
      return;
    }
    case Op::CreateIndex: {
      // An index naming a missing table or field raises NoSuchTable or NoSuchField. A new index
      // starts unfilled.
      TableData& table = Table(std::string(in.Text()));
      IndexData index;
      index.name = in.Text();
      index.column = table.Column(std::string(in.Text()));
      table.indexes.push_back(std::move(index));
      ++liveRecords_;
      return;
    }
    case Op::PutRow: {
      const std::string_view name = in.Text();
      // TableData lives behind a unique_ptr, so its address is stable while tables_ is not
      // cleared; Load resets this pointer when it clears them.
      if (!lastTable_ || lastTable_->name != name) lastTable_ = &Table(std::string(name));
      TableData& table = *lastTable_;
      const uint64_t rowId = in.U64();
      if (in.U16() != table.fields.size()) Damaged("row of the wrong shape in " + path_);
      ApplyPut(table, rowId, in.Rest(), recordsToCome);
      return;
    }
    case Op::DeleteRow: {
      TableData& table = Table(std::string(in.Text()));
      // Deleting an id that is missing or already deleted changes nothing.
      ApplyDelete(table, in.U64());
      return;
    }
  }
  Damaged("unknown record in " + path_);
}

void Store::ApplyPut(TableData& table, uint64_t rowId, std::string_view data, size_t recordsToCome) {
  // The row is checked before anything changes. If nextRowId is 5 and a put names deleted id 3,
  // PositionOf gives kNone and 3 < 5, so the file is reported damaged.
  journal::CheckRow(table.fields, data);
  // Ids only grow, so a row past the last id is new without a search.
  const uint32_t existing = rowId < table.nextRowId ? table.PositionOf(rowId) : TableData::kNone;
  if (existing != TableData::kNone) {
    table.UnindexRow(existing);
    table.KeepNumbers(table.rows[existing].data, data);
    table.rows[existing].data = data;
    table.IndexRow(existing);
    ++deadRecords_;  // the put it replaces
    return;
  }
  // New rows get ids above every id so far, which keeps rows in id order.
  if (rowId < table.nextRowId) Damaged("row id out of order in " + path_);
  const auto at = static_cast<uint32_t>(table.rows.size());
  table.KeepNumbers({}, data);
  // The rows of a file mostly come in one long run: room for all that may
  // follow at once, rather than growing step by step through copies.
  const size_t held = table.rows.size();
  // Reading 1000 rows into an empty table reserves 1000 at once. A live append, with 0 to come,
  // doubles the room, for example from 8 to 16.
  if (held == table.rows.capacity()) table.rows.reserve(std::max(2 * held, held + 1 + recordsToCome));
  table.rows.push_back(Row{rowId, true, data});
  table.nextRowId = rowId + 1;
  ++table.liveRows;
  ++liveRecords_;
  // Indexed only after push_back, so the position is valid.
  table.IndexRow(at);
}

void Store::ApplyDelete(TableData& table, uint64_t rowId) {
  const uint32_t at = table.PositionOf(rowId);
  if (at == TableData::kNone) return;
  table.UnindexRow(at);
  table.KeepNumbers(table.rows[at].data, {});
  table.rows[at].live = false;
  // The slot stays with no data, so later positions do not move and Table cursors stay valid.
  table.rows[at].data = {};
  --table.liveRows;
  --liveRecords_;
  deadRecords_ += 2;  // the row's put and this delete
}

TableData& Store::Table(const std::string& name) {
  auto found = tables_.find(name);
  if (found == tables_.end()) throw Error(ErrorCode::NoSuchTable, "no table " + name + " in " + path_);
  return *found->second;
}

template <class Build>
void Store::Append(Build build) {
  // Order matters: build runs after catching up, so its checks see other processes' records. It
  // may throw before anything is written. Memory changes only after the record is synced.
  AppendLock lock(*file_);
  CatchUpLocked();
  const std::string payload = build();
  if (payload.size() > journal::kMaxRecordPayload) throw Error(ErrorCode::BadState, "row too large");
  // Each record is framed with its own file offset, end_.
  const std::string record = journal::Frame(payload, end_, header_, cipher_.get());
  try {
    file_->WriteAt(end_, record.data(), record.size());
    file_->Sync();
  } catch (...) {
    // The caller hears of a failure, so the record must not turn up later:
    // one that may have reached the disk whole, only its sync failing, is
    // cut off again. Should the cut fail too, the next append overwrites it.
    try {
      file_->Truncate(end_);
      file_->Sync();
    } catch (...) {
    }
    throw;
  }
  end_ += record.size();
  Apply(Keep(payload));
}

// The existence check runs inside build, after catching up, so a table another process just
// created is seen.
void Store::CreateTable(const std::string& name, const std::vector<FieldDef>& fields) {
  Append([&] {
    if (tables_.count(name)) throw Error(ErrorCode::AlreadyExists, "table " + name + " exists");
    return CreateTableRecord(name, fields).Bytes();
  });
}

void Store::CreateIndex(const std::string& table, const std::string& index, const std::string& field) {
  Append([&] {
    TableData& data = Table(table);
    // Called only for its NoSuchField error.
    data.Column(field);
    for (const IndexData& existing : data.indexes)
      if (existing.name == index) throw Error(ErrorCode::AlreadyExists, "index " + index + " exists");
    return CreateIndexRecord(table, index, field).Bytes();
  });
}

uint32_t Store::PutRow(const std::string& table, std::optional<uint64_t> rowId, std::vector<Value>& values,
                       std::optional<size_t> numbered) {
  uint64_t id = 0;
  Append([&] {
    TableData& data = Table(table);
    // Editing a row that another writer deleted meanwhile fails rather than writing it back.
    if (rowId && data.PositionOf(*rowId) == TableData::kNone)
      throw Error(ErrorCode::AtEof, "the row was deleted meanwhile");
    id = rowId ? *rowId : data.nextRowId;
    if (numbered && !rowId) {
      Value& number = values.at(*numbered);
      // A number is kept if present, positive and not held by a live row. For example 0, or 12
      // when another row holds 12, is replaced by NextNumber. values is changed in place, so the
      // caller sees the number used.
      if (!number.present || number.integer <= 0 || data.Holds(*numbered, number.integer)) {
        number.present = true;
        number.integer = data.NextNumber(*numbered);
      }
    }
    return PutRowRecord(data, id, journal::EncodeRow(data.fields, values)).Bytes();
  });
  // The row was just applied, so this lookup finds the new or replaced row's position.
  return Table(table).PositionOf(id);
}

void Store::DeleteRow(const std::string& table, uint64_t rowId) {
  // Nothing is checked here; a delete of a missing row is still written, and ApplyDelete then
  // ignores it.
  Append([&] { return PayloadWriter(Op::DeleteRow).Text(table).U64(rowId).Bytes(); });
}

// The live state as records of a fresh file starting at `base`.
std::string Store::Snapshot(uint64_t base, const journal::Header& header, const RecordCipher* cipher) const {
  std::string out;
  // Each record is framed at its offset in the new file, base plus what has already been written.
  // Tables follow name order, and each one's create record comes before its indexes and rows.
  auto add = [&](const PayloadWriter& payload) { out += journal::Frame(payload.Bytes(), base + out.size(), header, cipher); };
  for (const auto& [name, table] : tables_) {
    add(CreateTableRecord(name, table->fields));
    for (const IndexData& index : table->indexes)
      add(CreateIndexRecord(name, index.name, table->fields[index.column].name));
    for (const Row& row : table->rows)
      if (row.live) add(PutRowRecord(*table, row.id, row.data));
  }
  return out;
}

bool Store::Compact() {
  // Locked by hand, not by a scope guard, because the lock must be released on several separate
  // paths, and ReplaceOpenFile takes file_ away.
  file_->LockAppend();
  bool sole = false;
  try {
    CatchUpLocked();
    // Fails, and the method returns false, while other handles hold the file present.
    sole = file_->TryPresenceExclusive();
  } catch (...) {
    file_->UnlockAppend();
    throw;
  }
  if (!sole) {
    file_->UnlockAppend();
    return false;
  }

  const std::string temporary = path_ + ".compact";
  bool replaced = false;
  try {
    RemoveFile(temporary);
    // The new file gets a renewed header and its own cipher, derived with the store's password.
    const journal::Header fresh = journal::RenewHeader(header_, password_);
    const auto cipher = journal::OpenCipher(fresh, password_);
    const auto headerBytes = journal::EncodeHeader(fresh);
    const std::string records = Snapshot(journal::kHeaderSize, fresh, cipher.get());
    {
      auto out = OsFile::Open(temporary, OsFile::Mode::CreateNew);
      out->WriteAt(0, headerBytes.data(), headerBytes.size());
      out->WriteAt(headerBytes.size(), records.data(), records.size());
      out->Sync();
    }
    replaced = ReplaceOpenFile(std::move(file_), temporary);
  } catch (...) {
    // file_ is null if ReplaceOpenFile had already taken it before throwing.
    if (file_) {
      file_->ReturnPresenceShared();
      file_->UnlockAppend();
    }
    RemoveFile(temporary);
    throw;
  }
  if (!replaced) RemoveFile(temporary);
  // Reopens the path, the new file if it was replaced, rebuilding all tables and bumping the
  // generation.
  Load();
  return replaced;
}

}  // namespace tabledb
