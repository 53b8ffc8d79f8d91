/*
 * Public database and table API built on the shared Store. Database creates files and lazily
 * fetches the Store for its file name and password. Table is a cursor whose Impl holds the store,
 * a pointer to the table's data, a position and that row's id. It re-finds the row by id whenever
 * the store's generation changes. Edit, Append or Insert fill an edit buffer that Field setters
 * write and Post sends to Store::PutRow. Field reads come from that buffer while editing,
 * otherwise from the current row's fields, decoded once per row.
 */
#include "tabledb/tabledb.h"

#include <cstdlib>

#include "tabledb/journal.h"
#include "tabledb/osfile.h"
#include "tabledb/store.h"

namespace tabledb {

using journal::Value;

const char* ErrorText(ErrorCode code) {
  switch (code) {
    case ErrorCode::Io: return "file operation failed";
    case ErrorCode::NotADatabase: return "not a database file";
    case ErrorCode::WrongPassword: return "wrong password";
    case ErrorCode::Damaged: return "database file damaged";
    case ErrorCode::NoSuchTable: return "no such table";
    case ErrorCode::NoSuchField: return "no such field";
    case ErrorCode::NoSuchIndex: return "no such index";
    case ErrorCode::AlreadyExists: return "already exists";
    case ErrorCode::NotOpen: return "table not open";
    case ErrorCode::BadState: return "operation not allowed in this state";
    case ErrorCode::AtEof: return "no current row";
    case ErrorCode::Unsupported: return "not supported";
  }
  // Any value outside the listed codes gets this text.
  return "unknown error";
}

Error::Error(ErrorCode code, const std::string& message)
    : std::runtime_error(std::string(ErrorText(code)) + ": " + message), code_(code) {}

// ---- Database ----

Database::Database() = default;
Database::~Database() = default;

// Writes only the header. Opening the file later replays no records, but Load still derives the
// cipher, so the password is checked.
void Database::CreateDatabase(const std::string& fileName, const CreateSettings& settings) {
  const journal::Header header = journal::NewHeader(settings);
  const auto bytes = journal::EncodeHeader(header);
  auto file = OsFile::Open(fileName, OsFile::Mode::CreateNew);
  file->WriteAt(0, bytes.data(), bytes.size());
  file->Sync();
}

void Database::SetFileName(const std::string& fileName) {
  // Changing the file name or password drops this object's hold on the store; store() fetches the
  // right one on next use.
  if (fileName != fileName_) store_.reset();
  fileName_ = fileName;
}

void Database::SetPassword(const std::string& password) {
  if (password != password_) store_.reset();
  password_ = password;
}

Store& Database::store() {
  if (!store_) store_ = Store::Get(fileName_, password_);
  return *store_;
}

void Database::CreateTable(const std::string& table, const std::vector<FieldDef>& fields) {
  store().CreateTable(table, fields);
}

void Database::CreateIndex(const std::string& table, const std::string& index, const std::string& field) {
  store().CreateIndex(table, index, field);
}

bool Database::Compact() { return store().Compact(); }

void Database::Disconnect() { store_.reset(); }

// ---- Rows read whole ----

namespace {

FieldValue ValueOf(FieldType type, const journal::RawField& raw) {
  switch (type) {
    case FieldType::String:
      return {raw.present, 0, raw.bytes};
    case FieldType::Largeint:
      return {raw.present, raw.Integer(), {}};
    case FieldType::Boolean:
      break;
  }
  // The bytes are read only when the field is present; an absent Boolean reads as false.
  return {raw.present, raw.present && raw.bytes[0] != 0, {}};
}

void DecodeValues(const std::vector<FieldDef>& fields, std::string_view row, std::vector<FieldValue>& out) {
  // out is cleared and refilled, reusing its capacity; each field's reader consumes its own
  // encoding, in field order.
  out.clear();
  journal::PayloadReader in(row);
  for (const FieldDef& field : fields) out.push_back(ValueOf(field.type, journal::ReadField(in, field.type)));
}

}  // namespace

void RowFields::Decode(std::string_view row) { DecodeValues(fields_, row, values_); }

std::string StoredField::AsString() const {
  if (!value_.present) return {};
  switch (def_->type) {
    case FieldType::String: return std::string(value_.text);
    case FieldType::Boolean: return value_.integer ? "True" : "False";
    case FieldType::Largeint: break;
  }
  return std::to_string(value_.integer);
}

int64_t StoredField::AsInteger() const {
  if (!value_.present) return 0;
  // Parsed in base 10, so "42abc" gives 42 and text that is not a number gives 0.
  if (def_->type == FieldType::String) return std::strtoll(std::string(value_.text).c_str(), nullptr, 10);
  return value_.integer;
}

bool StoredField::AsBoolean() const {
  if (!value_.present) return false;
  // Only the exact texts "True" and "1" count as true.
  if (def_->type == FieldType::String) return value_.text == "True" || value_.text == "1";
  return value_.integer != 0;
}

// ---- Table ----

struct Table::Impl {
  std::shared_ptr<Store> store;
  // Points into the store's tables and is valid only while generation matches the store's.
  TableData* data = nullptr;
  uint64_t generation = 0;
  size_t position = 0;
  uint64_t rowId = 0;  // of the row at `position`, to find it again after compaction
  std::vector<Value> buffer;  // the row being edited or inserted
  // The fields of the current row, decoded once per row.
  std::vector<FieldValue> decoded;
  // The address of the row bytes last decoded. Each edit points a row at newly kept bytes, so a
  // changed address means the row must be decoded again.
  const char* decodedOf = nullptr;

  const FieldValue& Stored(size_t column) {
    const Row& row = data->rows[position];
    if (decodedOf != row.data.data() || decoded.empty()) {
      DecodeValues(data->fields, row.data, decoded);
      decodedOf = row.data.data();
    }
    return decoded[column];
  }

  // Re-resolves the table after the store rebuilt its rows.
  TableData& Data(const std::string& tableName) {
    if (generation != store->Generation()) {
      data = &store->Table(tableName);
      generation = store->Generation();
      decodedOf = nullptr;  // the rows' bytes were freed; new ones may reuse their place
      const uint32_t found = data->PositionOf(rowId);
      // Compaction drops deleted rows, so positions shift; the row is found again by id, or the
      // cursor goes to the end if it is gone.
      position = found != TableData::kNone ? found : data->rows.size();
    }
    return *data;
  }

  void MoveTo(size_t at) {
    while (at < data->rows.size() && !data->rows[at].live) ++at;
    position = at;
    // Row ids start at 1, so 0 marks the end.
    rowId = at < data->rows.size() ? data->rows[at].id : 0;
  }

  bool AtEof() const { return position >= data->rows.size(); }
};

Table::Table() = default;
Table::~Table() = default;

void Table::SetDatabaseName(const std::string& fileName) { fileName_ = fileName; }
void Table::SetTableName(const std::string& table) { tableName_ = table; }
void Table::SetPassword(const std::string& password) { password_ = password; }

void Table::requireActive() const {
  if (state_ == TableState::Inactive) throw Error(ErrorCode::NotOpen, tableName_);
}

// CatchUp brings in other processes' rows; Data then re-finds the table and the row in case this
// process compacted the store meanwhile.
void Table::refresh() {
  requireActive();
  impl_->store->CatchUp();
  impl_->Data(tableName_);
}

void Table::Open() {
  if (Active()) return;
  auto impl = std::make_unique<Impl>();
  impl->store = Store::Get(fileName_, password_);
  impl->data = &impl->store->Table(tableName_);
  impl->generation = impl->store->Generation();
  impl->MoveTo(0);
  // impl_ is set only once the store and table were found, so a failed Open leaves the table
  // inactive.
  impl_ = std::move(impl);
  state_ = TableState::Browse;
}

void Table::Close() {
  impl_.reset();
  state_ = TableState::Inactive;
}

void Table::First() {
  refresh();
  Cancel();
  impl_->MoveTo(0);
}

void Table::Next() {
  requireActive();
  impl_->Data(tableName_);
  Cancel();
  // Does not catch up: rows other processes append appear only after First, FindKey, Edit or
  // Delete.
  if (!impl_->AtEof()) impl_->MoveTo(impl_->position + 1);
}

bool Table::Eof() const {
  requireActive();
  // Data is called only to re-find the row; its result is discarded.
  return impl_->Data(tableName_), impl_->AtEof();
}

size_t Table::RecordCount() const {
  requireActive();
  return impl_->Data(tableName_).liveRows;
}

// Both forms of the key go to findKey, which picks the one matching the field's type: 12 becomes
// text "12", and "12" becomes 12.
bool Table::FindKey(const std::string& index, int64_t key) { return findKey(index, key, std::to_string(key)); }

bool Table::FindKey(const std::string& index, const std::string& key) {
  return findKey(index, std::strtoll(key.c_str(), nullptr, 10), key);
}

bool Table::findKey(const std::string& index, int64_t asInteger, const std::string& asText) {
  refresh();
  Cancel();
  TableData& data = *impl_->data;
  const IndexData& found = data.Index(index);
  const FieldType type = data.fields[found.column].type;
  Value key;
  key.present = true;
  // A Boolean key is reduced to 0 or 1, so 5 searches for true.
  key.integer = type == FieldType::Boolean ? asInteger != 0 : asInteger;
  key.text = asText;
  const uint32_t at = data.Find(found, journal::KeyBytes(type, key));
  // When nothing matches, the cursor goes to the end and Eof turns true.
  impl_->MoveTo(at == TableData::kNone ? data.rows.size() : at);
  return at != TableData::kNone;
}

void Table::Append() {
  requireActive();
  // One absent value per field; nothing is written until Post.
  impl_->buffer.assign(impl_->Data(tableName_).fields.size(), Value{});
  state_ = TableState::Insert;
}

void Table::Insert() { Append(); }

void Table::Edit() {
  // Catches up first, so the edit starts from the row's current data.
  refresh();
  if (impl_->AtEof()) throw Error(ErrorCode::AtEof, "Edit on " + tableName_);
  const TableData& data = *impl_->data;
  impl_->buffer = journal::DecodeRow(data.fields, data.rows[impl_->position].data);
  state_ = TableState::Edit;
}

void Table::Post() {
  requireActive();
  if (state_ != TableState::Edit && state_ != TableState::Insert)
    throw Error(ErrorCode::BadState, "Post without Edit or Insert on " + tableName_);
  const TableData& data = impl_->Data(tableName_);
  std::optional<uint64_t> rowId;
  std::optional<size_t> numbered;
  // An edit rewrites the current row's id; an insert passes the numbered column, if set, for
  // PutRow to fill under the lock.
  if (state_ == TableState::Edit) rowId = impl_->rowId;
  else if (!numberedField_.empty()) numbered = data.Column(numberedField_);
  // If this throws, the state and buffer stay as they were, so the caller can retry or Cancel.
  const uint32_t at = impl_->store->PutRow(tableName_, rowId, impl_->buffer, numbered);
  impl_->Data(tableName_);
  impl_->MoveTo(at);
  Cancel();
}

int64_t Table::NextNumber() {
  requireActive();
  if (numberedField_.empty()) throw Error(ErrorCode::NoSuchField, "no numbered field in " + tableName_);
  impl_->store->CatchUp();
  // The number is not reserved: if another writer takes it first, PutRow finds it held and picks a
  // new one.
  TableData& data = impl_->Data(tableName_);
  return data.NextNumber(data.Column(numberedField_));
}

void Table::Cancel() {
  // Inactive or Browse state is left unchanged.
  if (state_ == TableState::Edit || state_ == TableState::Insert) state_ = TableState::Browse;
  if (impl_) impl_->buffer.clear();
}

void Table::Delete() {
  refresh();
  Cancel();
  if (impl_->AtEof()) throw Error(ErrorCode::AtEof, "Delete on " + tableName_);
  const size_t at = impl_->position;
  impl_->store->DeleteRow(tableName_, impl_->rowId);
  impl_->Data(tableName_);
  // Deleted rows keep their slot, so at+1 is the row that followed, and MoveTo skips on to the
  // next live one.
  impl_->MoveTo(at + 1);
}

Field Table::FieldByName(const std::string& name) {
  requireActive();
  return Field(*this, impl_->Data(tableName_).Column(name));
}

size_t Table::FieldCount() const {
  requireActive();
  return impl_->Data(tableName_).fields.size();
}

void Table::ReadRows(const std::function<void(size_t, const RowFields&)>& visit) const {
  requireActive();
  const TableData& data = impl_->Data(tableName_);
  RowFields fields(data.fields);
  // n counts only live rows, and the same RowFields object is refilled for every row.
  size_t n = 0;
  for (const Row& row : data.rows) {
    if (!row.live) continue;
    fields.Decode(row.data);
    visit(n++, fields);
  }
}

// ---- Field ----

namespace {

bool Editing(TableState state) { return state == TableState::Edit || state == TableState::Insert; }

}  // namespace

const std::string& Field::Name() const { return table_->impl_->data->fields[column_].name; }
FieldType Field::Type() const { return table_->impl_->data->fields[column_].type; }

// The edit buffer while editing, else the current row.
StoredField Field::Stored() const {
  Table::Impl& impl = *table_->impl_;
  // While editing, values come from the buffer and the current row is not re-found.
  if (Editing(table_->state_)) {
    const Value& value = impl.buffer[column_];
    return StoredField(impl.data->fields[column_], {value.present, value.integer, value.text});
  }
  impl.Data(table_->tableName_);
  if (impl.AtEof()) throw Error(ErrorCode::AtEof, "field " + Name() + " read past the last row");
  return StoredField(impl.data->fields[column_], impl.Stored(column_));
}

Value& Field::editable() {
  if (!Editing(table_->state_))
    throw Error(ErrorCode::BadState, "field " + Name() + " written without Edit or Insert");
  Value& value = table_->impl_->buffer[column_];
  // Each write starts from a fresh present value, so setting an integer also clears any text held
  // before.
  value = Value{};
  value.present = true;
  return value;
}

void Field::SetString(const std::string& text) {
  switch (Type()) {
    case FieldType::String: {
      const size_t size = table_->impl_->data->fields[column_].size;
      editable().text = text.substr(0, size);  // texts are cut to the field's size
      return;
    }
    case FieldType::Boolean:
      editable().integer = text == "True" || text == "1";
      return;
    case FieldType::Largeint:
      // Text that is not a number stores 0.
      editable().integer = std::strtoll(text.c_str(), nullptr, 10);
      return;
  }
}

void Field::SetInteger(int64_t value) {
  // Numbers go in as decimal text, cut to the field's size: 12345 in a size-2 field stores "12".
  if (Type() == FieldType::String) return SetString(std::to_string(value));
  editable().integer = Type() == FieldType::Boolean ? value != 0 : value;
}

void Field::SetBoolean(bool value) {
  if (Type() == FieldType::String) return SetString(value ? "True" : "False");
  editable().integer = value;
}

void Field::Clear() {
  // Called for its state check; the value is then reset to absent.
  editable();
  table_->impl_->buffer[column_] = Value{};
}

}  // namespace tabledb
