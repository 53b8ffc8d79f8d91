// tabledb: the single-file table store the catalogue runs on.
//
// A database file is a header followed by an append-only journal. Every
// change (a table or index created, a row put, a row deleted) is one record;
// opening the file replays the journal and builds the tables and their
// indexes in memory. Table order is the order in which rows were first added.
//
// File header (all integers little-endian):
//
//   offset  size  meaning
//   0       8     magic "RKTABLE1"
//   8       4     format version (1)
//   12      4     header size in bytes (88)
//   16      1     compress blob fields (0/1)
//   17      1     compression level (0 maximum, 1 normal, 2 fast, 3 super-fast)
//   18      1     compression algorithm (1 = "ZIP")
//   19      1     encryption (0/1)
//   20      1     encryption algorithm (1 = "Blowfish")
//   21      1     CRC32 check (0/1)
//   22      2     reserved, zero
//   24      4     key derivation rounds (PBKDF2-HMAC-SHA256)
//   28      4     reserved, zero
//   32      16    salt
//   48      8     counter base of the record cipher (random per file)
//   56      16    password check: derived bytes 32..47 of the key derivation
//   72      12    reserved, zero
//   84      4     CRC32 of bytes 0..83
//
// Journal record, from offset 88 on, one after another:
//
//   offset  size  meaning
//   0       4     payload length L (1 .. kMaxRecordPayload)
//   4       4     bitwise NOT of L (tells a damaged length from a torn one)
//   8       4     CRC32 of bytes 0..7 and of the L stored payload bytes
//   12      L     payload, enciphered with Blowfish in counter mode when
//                 encryption is on; block j of the record at file offset o uses
//                 counter (counter base + o + j), so no two blocks share one
//
// Payload (plain): an operation byte, then its fields. Texts are a 16-bit
// length and bytes; row ids are 64-bit.
//   1 create table: name, field count (16-bit), per field: name, type ordinal
//     (8-bit), size (16-bit)
//   2 create index: table name, index name, field name, options (8-bit, 0)
//   3 put row:      table name, row id, field count, per field: present (8-bit),
//                   then the value by type (text; 64-bit integer; 8-bit Boolean)
//   4 delete row:   table name, row id
//
// Rules:
// - A record is appended with one write, under the file's append lock, and
//   synced before the call that wrote it returns.
// - A record that is cut short or fails its CRC at the end of the file is a
//   write that never finished: opening drops it and cuts the file there. The
//   same fault anywhere before the last record is damage: opening fails and
//   changes nothing.
// - Each open handle holds a shared presence lock. Compaction takes it
//   exclusively, so it runs only when no other process has the file open, and
//   it replaces the file by renaming a complete new one over it.
// - A row put for a row id already present replaces that row in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tabledb {

// Field types, with the ordinals the file stores.
enum class FieldType : uint8_t { String = 1, Boolean = 5, Largeint = 25 };

enum class CompressionLevel : uint8_t { Maximum = 0, Normal = 1, Fast = 2, SuperFast = 3 };

enum class ErrorCode {
  Io = 1,           // the operating system refused a file operation
  NotADatabase,     // the file is not a database of this format
  WrongPassword,    // the password does not open this file
  Damaged,          // a record before the end of the file is damaged
  NoSuchTable,
  NoSuchField,
  NoSuchIndex,
  AlreadyExists,    // a table or index of that name exists, or the file exists
  NotOpen,          // the table is not open
  BadState,         // e.g. Post without Edit/Insert, field write while browsing
  AtEof,            // Edit or Delete with the cursor past the last row
  Unsupported,      // an algorithm name this store does not know
};

const char* ErrorText(ErrorCode code);

class Error : public std::runtime_error {
 public:
  Error(ErrorCode code, const std::string& message);
  ErrorCode code() const { return code_; }

 private:
  ErrorCode code_;
};

struct FieldDef {
  std::string name;
  FieldType type;
  uint16_t size = 0;  // maximum characters of a String field; 0 for others
};

// Settings given when a database file is created.
struct CreateSettings {
  bool compressBlobs = false;
  CompressionLevel compressionLevel = CompressionLevel::Normal;
  std::string compressionAlgorithm = "ZIP";
  bool encrypt = true;
  std::string encryptionAlgorithm = "Blowfish";
  std::string password;
  bool crc32 = true;
};

namespace journal {
struct Value;
}
class Store;  // one open file, shared by the Database and Table objects of a process

// The database object: creates the file and its tables and indexes.
class Database {
 public:
  Database();
  ~Database();

  // Creates a new file; fails with AlreadyExists when one is there.
  static void CreateDatabase(const std::string& fileName, const CreateSettings& settings);

  void SetFileName(const std::string& fileName);
  void SetPassword(const std::string& password);
  const std::string& FileName() const { return fileName_; }

  void CreateTable(const std::string& table, const std::vector<FieldDef>& fields);
  void CreateIndex(const std::string& table, const std::string& index, const std::string& field);

  // Rewrites the file without dead records when no other process has it
  // open. Returns false, changing nothing, when another process has it open.
  bool Compact();

  // Drops this object's hold on the file.
  void Disconnect();

 private:
  Store& store();

  std::string fileName_;
  std::string password_;
  std::shared_ptr<Store> store_;
};

class Table;

// A field's value as it is held, and how it reads as each type.
struct FieldValue {
  bool present = false;
  int64_t integer = 0;    // Largeint and Boolean (0/1)
  std::string_view text;  // String
};

// One field's value read without a cursor (see Table::ReadRows).
class StoredField {
 public:
  StoredField(const FieldDef& def, const FieldValue& value) : def_(&def), value_(value) {}
  const std::string& Name() const { return def_->name; }
  std::string AsString() const;  // integers and Booleans as text
  int64_t AsInteger() const;     // unset or non-numeric text reads as 0
  bool AsBoolean() const;        // unset reads as false

 private:
  const FieldDef* def_;
  FieldValue value_;
};

// The fields of one row, decoded at once.
class RowFields {
 public:
  explicit RowFields(const std::vector<FieldDef>& fields) : fields_(fields) {}
  void Decode(std::string_view row);  // `row` as the store keeps it
  StoredField At(size_t column) const { return StoredField(fields_[column], values_[column]); }

 private:
  const std::vector<FieldDef>& fields_;
  std::vector<FieldValue> values_;
};

// A field of the table's current row (or of the row being edited).
class Field {
 public:
  const std::string& Name() const;
  FieldType Type() const;
  size_t Index() const { return column_; }  // its column, as RowFields::At takes it

  std::string AsString() const { return Stored().AsString(); }
  int64_t AsInteger() const { return Stored().AsInteger(); }
  bool AsBoolean() const { return Stored().AsBoolean(); }
  StoredField Stored() const;

  void SetString(const std::string& value);  // cut to the field's size
  void SetInteger(int64_t value);
  void SetBoolean(bool value);
  void Clear();

 private:
  friend class Table;
  Field(Table& table, size_t column) : table_(&table), column_(column) {}
  journal::Value& editable();
  Table* table_;
  size_t column_;
};

enum class TableState { Inactive, Browse, Edit, Insert };

// A table object with one cursor.
class Table {
 public:
  Table();
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  void SetDatabaseName(const std::string& fileName);
  void SetTableName(const std::string& table);
  void SetPassword(const std::string& password);
  // Names an integer field whose values Post keeps unique: an appended row
  // that brings no number (0 or less), or one a live row holds already, gets
  // one more than the largest held, worked out under the file's append lock,
  // so rows two processes append never share a number.
  void SetNumberedField(const std::string& field) { numberedField_ = field; }
  // The number the next appended row would get, were nothing else appended
  // first; rows other processes added are taken into account.
  int64_t NextNumber();

  void Open();   // cursor on the first row
  void Close();  // an unposted edit is dropped
  bool Active() const { return state_ != TableState::Inactive; }
  TableState State() const { return state_; }

  void First();
  void Next();
  bool Eof() const;
  size_t RecordCount() const;

  // Moves to the first row, in table order, whose field of the named index
  // equals the key. Returns false and leaves the cursor at Eof otherwise.
  bool FindKey(const std::string& index, int64_t key);
  bool FindKey(const std::string& index, const std::string& key);

  void Append();  // start a new row (added at the end of the table)
  void Insert();  // the same: rows keep the order in which they were added
  void Edit();    // start changing the current row
  void Post();    // write the new or changed row; on disk when it returns
  void Cancel();
  void Delete();  // delete the current row; the cursor moves to the next

  Field FieldByName(const std::string& name);
  size_t FieldCount() const;

  // Hands every row, in table order, to `visit(n, fields)`, n counting the
  // rows from 0, as the table held them at the last First, FindKey or Post;
  // the cursor stays where it is. Faster than walking the cursor: each row
  // is decoded once, with no cursor state to keep.
  void ReadRows(const std::function<void(size_t, const RowFields&)>& visit) const;

 private:
  friend class Field;
  struct Impl;

  void requireActive() const;
  void refresh();
  bool findKey(const std::string& index, int64_t asInteger, const std::string& asText);

  std::string fileName_;
  std::string tableName_;
  std::string password_;
  std::string numberedField_;
  TableState state_ = TableState::Inactive;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabledb
