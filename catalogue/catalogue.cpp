/*
 * Maps categories, flash items and options onto three tables of one encrypted tabledb file. Each
 * record type has a row struct that binds its columns by name, reads through an accessor so one
 * mapping serves both the cursor and bulk reads, and writes through PostRow, which drops the row
 * on any failure. TCatalogue opens all three tables in its constructor, first creating the file
 * with default categories and options when it is missing. Every lookup positions a table's cursor,
 * which the following read, edit or delete then uses. Integers are checked against the signed
 * 32-bit range on the way in and out.
 */
#include "catalogue/catalogue.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/failureLog.h"

using tabledb::Field;
using tabledb::FieldDef;
using tabledb::FieldType;
using tabledb::Table;

namespace {

constexpr const char* kCategoryTable = "category";
constexpr const char* kFlashItemTable = "flash_item";
constexpr const char* kOptionsTable = "options";
constexpr const char* kIdIndex = "ById";
constexpr const char* kUrlIndex = "ByUrl";
// Matches the url column's width; FindByUrl cuts keys to it so lookups compare like with like.
constexpr size_t kUrlSize = 255;

// ---- Schema ---------------------------------------------------------------

FieldDef Text(const char* name, uint16_t size) { return {name, FieldType::String, size}; }
// Largeint columns hold 64-bit values, but RequireInt32 limits what is written and read to 32
// bits.
FieldDef Integer(const char* name) { return {name, FieldType::Largeint, 0}; }
FieldDef Boolean(const char* name) { return {name, FieldType::Boolean, 0}; }

// Reserved columns come in numbered runs: ext_str_1 .. ext_str_4 and so on.
void AddRun(std::vector<FieldDef>& fields, const std::string& stem, int count, FieldDef kind) {
  // Example: stem "ext_int_" with count 4 adds ext_int_1 to ext_int_4, each a copy of kind with
  // only the name changed.
  for (int n = 1; n <= count; ++n) {
    kind.name = stem + std::to_string(n);
    fields.push_back(kind);
  }
}

// Column order fixes the table layout at creation; rows are then read and written by column name.
std::vector<FieldDef> MakeCategoryColumns() {
  std::vector<FieldDef> f = {Integer("id"),      Integer("parent_id"), Integer("level"),
                             Text("name", TCategoryObject::kNameMax), Text("path", TCategoryObject::kPathMax),     Text("comment", 64)};
  // These reserved columns exist in the file but CategoryRow neither reads nor writes them.
  AddRun(f, "ext_str_", 4, Text("", 50));
  AddRun(f, "ext_int_", 4, Integer(""));
  AddRun(f, "ext_bool_", 4, Boolean(""));
  return f;
}

std::vector<FieldDef> MakeFlashItemColumns() {
  std::vector<FieldDef> f = {Integer("id"),
                             Integer("category_id"),
                             Text("down_state", 1),
                             Text("down_class", 32),
                             Text("url", kUrlSize),
                             Text("category_name", 255),
                             Text("savepath", 255),
                             Text("savefilename", TFlashItemObject::kSaveFileNameMax),
                             Text("startmode", 1),
                             Text("comment", 300),
                             Boolean("down_immediate_flag")};
  // Of these reserved columns only ext_int_1 is carried, by FlashItemRow.
  AddRun(f, "ext_str_", 4, Text("", 50));
  AddRun(f, "ext_int_", 4, Integer(""));
  AddRun(f, "ext_bool_", 4, Boolean(""));
  return f;
}

std::vector<FieldDef> MakeOptionsColumns() {
  // The version column is written once at creation and is left out of OptionsRow, so SaveOptions
  // never changes it.
  std::vector<FieldDef> f = {
      Boolean("b_downok_remind"),   Boolean("b_start_minimize"),    Boolean("b_pause_movie"),
      Boolean("b_auto_start"),      Boolean("b_pop_task_added"),    Boolean("b_pop_task_finished"),
      Boolean("b_pop_task_failed"), Boolean("b_xpstyle"),           Boolean("b_show_stashbar"),
      Boolean("b_show_miniwin"),    Boolean("b_preview"),           Boolean("b_reelviewPath"),
      Text("str_reelviewPath", 255), Text("version", 20)};
  AddRun(f, "ext_str_", 4, Text("", 50));
  AddRun(f, "ext_int_", 4, Integer(""));
  // Ten reserved booleans here against four in the other tables; of all the reserved columns only
  // ext_int_1 and ext_int_2 are carried.
  AddRun(f, "ext_bool_", 10, Boolean(""));
  return f;
}

// ---- Rules shared by every table ------------------------------------------

// The one range check of the store: integers travel as signed 32-bit values.
int32_t RequireInt32(int64_t value, const char* what) {
  // Example: 2147483647 passes; 2147483648 with what "id" throws "id 2147483648 is outside the
  // signed 32-bit range".
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    throw std::out_of_range(std::string(what) + " " + std::to_string(value) +
                            " is outside the signed 32-bit range");
  return static_cast<int32_t>(value);
}

// The column's own name labels the error, so a stored value out of range names its column.
int32_t ReadInt32(const tabledb::StoredField& field) { return RequireInt32(field.AsInteger(), field.Name().c_str()); }

// How a record is read: at(field) gives the field's value in the row read,
// from the table's cursor or from a row handed out by ReadRows.
const auto kAtCursor = [](const Field& field) { return field.Stored(); };

// One-character columns: '\0' is stored as an empty text and read back so.
std::string CharText(char c) { return c ? std::string(1, c) : std::string(); }
char FirstChar(const std::string& text) { return text.empty() ? '\0' : text[0]; }

bool FindById(Table& table, int64_t id) {
  // An id outside the 32-bit range throws before any search instead of giving false.
  return table.FindKey(kIdIndex, static_cast<int64_t>(RequireInt32(id, "id")));
}

// The stored url is cut to its column, so the key is cut the same way.
bool FindByUrl(Table& table, const std::string& url) {
  // A 300-character address finds the row stored under its first 255 characters, and two addresses
  // that share those characters find the same row.
  return table.FindKey(kUrlIndex, url.substr(0, kUrlSize));
}

enum class RowChange { Append, Edit };

// Starts a new or changed row, fills it and posts it. A failure drops the
// unfinished row so that the cursor stays usable.
template <class Fill>
void PostRow(Table& table, RowChange change, Fill fill) {
  if (change == RowChange::Append)
    table.Append();
  else
    table.Edit();
  // Catches errors from fill and from Post alike; rethrowing hands the original error to the
  // caller after the row is dropped.
  try {
    fill();
    table.Post();
  } catch (...) {
    table.Cancel();
    throw;
  }
}

// ---- Record <-> row mapping, one struct per table --------------------------

struct CategoryRow {
  // Binds each column once by name; the handles stay tied to table t for the struct's life.
  explicit CategoryRow(Table& t)
      : id(t.FieldByName("id")), parent_id(t.FieldByName("parent_id")),
        level(t.FieldByName("level")), name(t.FieldByName("name")),
        path(t.FieldByName("path")), comment(t.FieldByName("comment")) {}

  static void CheckRange(const TCategoryObject& c) {
    // Checked before a row is started, so a bad value throws with the table untouched; level is
    // not checked.
    RequireInt32(c.id, "category id");
    RequireInt32(c.parent_id, "parent_id");
  }

  // Takes the accessor so kAtCursor and ReadAll's row lookup share this one mapping; a stored id,
  // parent or level outside 32 bits throws here.
  template <class At>
  std::unique_ptr<TCategoryObject> Read(At at) const {
    auto c = std::make_unique<TCategoryObject>();
    c->id = ReadInt32(at(id));
    c->parent_id = ReadInt32(at(parent_id));
    c->level = ReadInt32(at(level));
    c->name = at(name).AsString();
    c->path = at(path).AsString();
    c->comment = at(comment).AsString();
    return c;
  }

  void Write(const TCategoryObject& c) {
    id.SetInteger(c.id);
    parent_id.SetInteger(c.parent_id);
    level.SetInteger(c.level);
    name.SetString(c.name);
    path.SetString(c.path);
    comment.SetString(c.comment);
  }

  Field id, parent_id, level, name, path, comment;
};

struct FlashItemRow {
  // ext_int_1 is the only reserved column bound.
  explicit FlashItemRow(Table& t)
      : id(t.FieldByName("id")), category_id(t.FieldByName("category_id")),
        down_state(t.FieldByName("down_state")), down_class(t.FieldByName("down_class")),
        url(t.FieldByName("url")), category_name(t.FieldByName("category_name")),
        savepath(t.FieldByName("savepath")), savefilename(t.FieldByName("savefilename")),
        startmode(t.FieldByName("startmode")), comment(t.FieldByName("comment")),
        down_immediate_flag(t.FieldByName("down_immediate_flag")),
        ext_int_1(t.FieldByName("ext_int_1")) {}

  static void CheckRange(const TFlashItemObject& f) {
    RequireInt32(f.id, "flash item id");
    RequireInt32(f.category_id, "category_id");
  }

  // startmode is written but never read back.
  template <class At>
  std::unique_ptr<TFlashItemObject> Read(At at) const {
    auto f = std::make_unique<TFlashItemObject>();
    f->id = ReadInt32(at(id));
    f->category_id = ReadInt32(at(category_id));
    // Only the first character of the stored text is kept; an empty column reads back as '\0'.
    f->down_state = FirstChar(at(down_state).AsString());
    f->down_class = at(down_class).AsString();
    f->url = at(url).AsString();
    f->category_name = at(category_name).AsString();
    f->savepath = at(savepath).AsString();
    f->savefilename = at(savefilename).AsString();
    f->comment = at(comment).AsString();
    f->down_immediate_flag = at(down_immediate_flag).AsBoolean();
    // Read with the same 32-bit check as the ids, so an out-of-range stored value throws.
    f->ext_int_1 = ReadInt32(at(ext_int_1));
    return f;
  }

  // The id is written only when the row is new.
  enum class Id { Write, Keep };
  void Write(const TFlashItemObject& f, Id withId) {
    // AddItem passes Id::Write; UpdateItem passes Id::Keep so an edited row's id is not rewritten.
    if (withId == Id::Write) id.SetInteger(f.id);
    category_id.SetInteger(f.category_id);
    down_state.SetString(CharText(f.down_state));
    down_class.SetString(f.down_class);
    url.SetString(f.url);
    category_name.SetString(f.category_name);
    savepath.SetString(f.savepath);
    savefilename.SetString(f.savefilename);
    startmode.SetString(CharText(f.startmode));
    comment.SetString(f.comment);
    down_immediate_flag.SetBoolean(f.down_immediate_flag);
    ext_int_1.SetInteger(f.ext_int_1);
  }

  Field id, category_id, down_state, down_class, url, category_name, savepath, savefilename,
      startmode, comment, down_immediate_flag, ext_int_1;
};

// The options columns the store fills and saves; the rest keep their values.
struct OptionsRow {
  // Holds the table rather than field handles, so each column is looked up by name on every Get
  // and Set.
  explicit OptionsRow(Table& t) : table(t) {}

  static void CheckRange(const TOptionsObject& o) {
    RequireInt32(o.ext_int_1, "options ext_int_1");
    RequireInt32(o.ext_int_2, "options ext_int_2");
  }

  // Visits each carried column with its member, so reading and writing list
  // them once.
  template <class Options, class Visit>
  static void EachColumn(Options& o, Visit visit) {
    // Options is deduced const for Write and non-const for Read, so this one list serves both
    // directions; every name here must be a column of MakeOptionsColumns for FieldByName to find
    // it.
    visit("b_downok_remind", o.b_downok_remind);
    visit("b_start_minimize", o.b_start_minimize);
    visit("b_pause_movie", o.b_pause_movie);
    visit("b_auto_start", o.b_auto_start);
    visit("b_pop_task_added", o.b_pop_task_added);
    visit("b_pop_task_finished", o.b_pop_task_finished);
    visit("b_pop_task_failed", o.b_pop_task_failed);
    visit("b_xpstyle", o.b_xpstyle);
    visit("b_show_stashbar", o.b_show_stashbar);
    visit("b_show_miniwin", o.b_show_miniwin);
    visit("b_preview", o.b_preview);
    visit("b_reelviewPath", o.b_reelviewPath);
    visit("str_reelviewPath", o.str_reelviewPath);
    visit("ext_int_1", o.ext_int_1);
    visit("ext_int_2", o.ext_int_2);
  }

  std::unique_ptr<TOptionsObject> Read() const {
    auto o = std::make_unique<TOptionsObject>();
    EachColumn(*o, [this](const char* name, auto& member) { Get(table.FieldByName(name), member); });
    return o;
  }

  void Write(const TOptionsObject& o) const {
    EachColumn(o, [this](const char* name, const auto& member) { Set(table.FieldByName(name), member); });
  }

  static void Get(const Field& f, bool& member) { member = f.AsBoolean(); }
  // Integer members are stored as Largeint but must fit 32 bits when read back, or ReadInt32
  // throws.
  static void Get(const Field& f, int64_t& member) { member = ReadInt32(f.Stored()); }
  // The only text carried is the player path, a short text.
  static void Get(const Field& f, std::string& member) {
    // Cut on both read and write, so a longer stored path reads back shortened to
    // kReelviewPathMax.
    member = f.AsString().substr(0, TOptionsObject::kReelviewPathMax);
  }
  static void Set(Field f, bool member) { f.SetBoolean(member); }
  static void Set(Field f, int64_t member) { f.SetInteger(member); }
  static void Set(Field f, const std::string& member) {
    f.SetString(member.substr(0, TOptionsObject::kReelviewPathMax));
  }

  Table& table;
};

// ---- Creation --------------------------------------------------------------

// Plain C file calls: they take the program's 8-bit path text as it is.
bool IsRegularFile(const std::string& fileName) {
  // A directory or a missing path gives false.
  struct stat info;
  return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The store's message names the failing call, its error and the path.
void LogCreationFailure(const std::exception& error, const std::string& fileName) {
  // Errors that are not tabledb errors are logged with code 0.
  const auto* stored = dynamic_cast<const tabledb::Error*>(&error);
  LogFailureWithText("catalogue creation", stored ? static_cast<unsigned long>(stored->code()) : 0, error.what(),
                     fileName);
}

void RemoveHalfMadeFile(const std::string& fileName) {
  // The result of remove is ignored; a path that is not a regular file is left alone.
  if (IsRegularFile(fileName)) std::remove(fileName.c_str());
}

// Files are encrypted with the given password and carry CRC32 checks; blobs are not compressed.
tabledb::CreateSettings CatalogueSettings(const std::string& password) {
  tabledb::CreateSettings settings;
  settings.compressBlobs = false;
  settings.compressionLevel = tabledb::CompressionLevel::Normal;
  settings.compressionAlgorithm = "ZIP";
  settings.encrypt = true;
  settings.encryptionAlgorithm = "Blowfish";
  settings.password = password;
  settings.crc32 = true;
  return settings;
}

std::vector<TCategoryObject> DefaultCategories() {
  auto category = [](int64_t id, const char* name, const char* path) {
    TCategoryObject c;
    c.id = id;
    c.name = name;
    c.path = path;
    return c;
  };
  // Ids 1 to 6 in this order. Id 2, "Downloaded", is the row kFallbackCategoryId refers to, and
  // the first three names are those IsSystemCategoryName protects from deletion.
  return {category(1, "Downloading", ""),
          category(2, "Downloaded", "c:\\my flashes\\"),
          category(3, "Deleted", ""),
          category(4, "Mtv", "c:\\my flashes\\Mtv\\"),
          category(5, "Game", "c:\\my flashes\\Game\\"),
          category(6, "Fun", "c:\\my flashes\\Fun\\")};
}

TOptionsObject DefaultOptions() {
  // Flags not set here keep the record's defaults.
  TOptionsObject o;
  o.b_downok_remind = true;
  o.b_pause_movie = true;
  o.b_xpstyle = true;
  o.b_show_stashbar = true;
  o.b_show_miniwin = true;
  o.b_preview = true;
  return o;
}

constexpr const char* kOptionsVersion = "5.0";

// Opens a table of the file; categories and items take their ids from the
// store as they are appended, so two programs adding at once never share one.
void OpenTable(Table& table, const std::string& fileName, const char* name, const std::string& password) {
  // Closing first lets the same Table object be reopened, as RereadCategories does.
  table.Close();
  table.SetDatabaseName(fileName);
  table.SetTableName(name);
  table.SetPassword(password);
  // The options table holds one row, so it gets no numbered id.
  if (std::string_view(name) != kOptionsTable) table.SetNumberedField("id");
  table.Open();
}

// The tables and their default rows; every handle on the file is let go on
// return, thrown or not, so that a failed creation can remove the file.
void CreateTablesAndRows(const std::string& fileName, const std::string& password) {
  // Each table is created and indexed before it is opened for its default rows.
  tabledb::Database db;
  db.SetFileName(fileName);
  db.SetPassword(password);
  db.CreateTable(kCategoryTable, CategoryColumns());
  db.CreateIndex(kCategoryTable, kIdIndex, "id");

  Table category;
  OpenTable(category, fileName, kCategoryTable, password);
  for (const TCategoryObject& c : DefaultCategories())
    PostRow(category, RowChange::Append, [&] { CategoryRow(category).Write(c); });
  category.Close();

  db.SetPassword(password);
  db.CreateTable(kFlashItemTable, FlashItemColumns());
  db.CreateIndex(kFlashItemTable, kIdIndex, "id");
  // ByUrl backs FindByUrl, used by ItemByUrl and by AddItem's duplicate check.
  db.CreateIndex(kFlashItemTable, kUrlIndex, "url");

  db.SetPassword(password);
  db.CreateTable(kOptionsTable, OptionsColumns());
  Table options;
  OpenTable(options, fileName, kOptionsTable, password);
  // The version text goes into the same posted row as the defaults, so a failure drops both.
  PostRow(options, RowChange::Append, [&] {
    OptionsRow(options).Write(DefaultOptions());
    options.FieldByName("version").SetString(kOptionsVersion);
  });
  options.Close();
  db.Disconnect();
}

// 0 for an empty table.
int64_t LargestId(Table& table) { return table.NextNumber() - 1; }

// The id the store gave the row just appended (the cursor is on it).
int64_t AppendedId(Table& table) { return table.FieldByName("id").AsInteger(); }

template <class Row, class Record>
std::vector<std::unique_ptr<Record>> ReadAll(Table& table) {
  // One row struct binds the fields once; the accessor maps each bound field to its index in the
  // row ReadRows hands over.
  const Row row(table);
  table.First();
  // Sized from RecordCount and filled by the row number n, so entries keep table order.
  std::vector<std::unique_ptr<Record>> list(table.RecordCount());
  table.ReadRows([&](size_t n, const tabledb::RowFields& fields) {
    list[n] = row.Read([&](const Field& field) { return fields.At(field.Index()); });
  });
  return list;
}

}  // namespace

// ---- Free functions ----------------------------------------------------------

const std::vector<FieldDef>& CategoryColumns() {
  // Built on the first call and shared by table creation after that.
  static const std::vector<FieldDef> columns = MakeCategoryColumns();
  return columns;
}

const std::vector<FieldDef>& FlashItemColumns() {
  static const std::vector<FieldDef> columns = MakeFlashItemColumns();
  return columns;
}

const std::vector<FieldDef>& OptionsColumns() {
  static const std::vector<FieldDef> columns = MakeOptionsColumns();
  return columns;
}

std::string CataloguePassword() {
  const char* fromEnvironment = std::getenv("REELKEEP_CATALOGUE_PASSWORD");
  // An unset or empty variable falls back to the build's default.
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  return REELKEEP_CATALOGUE_PASSWORD_DEFAULT;
}

// Plain concatenation: an install path "c:\app\" gives "c:\app\reelkeep.dat".
std::string InstalledCatalogueFileName() { return ReadInstallPath() + "reelkeep.dat"; }

bool IsSystemCategoryName(const std::string& name) {
  // Blanks and control characters count as space, as the name editors trim them.
  size_t first = 0, last = name.size();
  while (first < last && static_cast<unsigned char>(name[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(name[last - 1]) <= ' ') --last;
  // The three names are plain ASCII, so ASCII lower-casing decides the match.
  std::string key;
  // Example: "  Deleted\t" trims to "Deleted", lower-cases to "deleted" and matches; "Deleted
  // items" does not. Bytes outside A-Z are kept unchanged.
  for (size_t i = first; i < last; ++i) {
    char c = name[i];
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key == "downloading" || key == "downloaded" || key == "deleted";
}

// ---- Opening and creation ------------------------------------------------------

TCatalogue::TCatalogue(std::string fileName, std::string password)
    : fileName_(std::move(fileName)), password_(std::move(password)) {
  // Another process may make the file between our look and our creation.
  if (!IsRegularFile(fileName_) && !Create(fileName_, password_) && !IsRegularFile(fileName_))
    throw tabledb::Error(tabledb::ErrorCode::Io, "the catalogue cannot be created: " + fileName_);
  // The tables open only once the file is known to exist; a failure to open one throws out of the
  // constructor.
  OpenTable(categories_, kCategoryTable);
  OpenTable(items_, kFlashItemTable);
  OpenTable(options_, kOptionsTable);
}

TCatalogue::~TCatalogue() {
  for (Table* table : {&categories_, &items_, &options_}) {
    try {
      // Each table is closed on its own and its errors swallowed, since a destructor must not
      // throw and one failed close should not leave the others open.
      table->Close();
    } catch (...) {
    }
  }
}

void TCatalogue::OpenTable(Table& table, const char* name) { ::OpenTable(table, fileName_, name, password_); }

bool TCatalogue::Create(const std::string& fileName, const std::string& password) {
  try {
    // Two stages: the empty encrypted file, then its tables and default rows; true only when both
    // finish.
    tabledb::Database::CreateDatabase(fileName, CatalogueSettings(password));
  } catch (const tabledb::Error& error) {
    // A file that was there already (another process may have just made it)
    // is not ours to remove.
    if (error.code() == tabledb::ErrorCode::AlreadyExists) return false;
    LogCreationFailure(error, fileName);
    RemoveHalfMadeFile(fileName);
    return false;
  } catch (const std::exception& error) {
    LogCreationFailure(error, fileName);
    RemoveHalfMadeFile(fileName);
    return false;
  }
  try {
    // A failure here removes the file the first stage made, so the next open creates it anew.
    CreateTablesAndRows(fileName, password);
  } catch (const std::exception& error) {
    LogCreationFailure(error, fileName);
    RemoveHalfMadeFile(fileName);
    return false;
  }
  return true;
}

// ---- Categories -----------------------------------------------------------------

std::unique_ptr<TCategoryObject> TCatalogue::Category(int64_t id) {
  // Null when the id is not found; otherwise the read takes the row the cursor now stands on.
  if (!FindById(categories_, id)) return nullptr;
  return CategoryRow(categories_).Read(kAtCursor);
}

std::vector<std::unique_ptr<TCategoryObject>> TCatalogue::Categories() {
  return ReadAll<CategoryRow, TCategoryObject>(categories_);
}

int64_t TCatalogue::LargestCategoryId() { return LargestId(categories_); }

std::unique_ptr<TCategoryObject> TCatalogue::NewCategory(int64_t parentId) {
  auto category = std::make_unique<TCategoryObject>();
  // Example: with the six default rows this gives 7. Nothing is reserved, so the id AddCategory
  // later returns may differ.
  category->id = LargestCategoryId() + 1;
  category->parent_id = parentId;
  return category;
}

int64_t TCatalogue::AddCategory(const TCategoryObject& category) {
  CategoryRow::CheckRange(category);
  PostRow(categories_, RowChange::Append, [&] { CategoryRow(categories_).Write(category); });
  // The id comes from the posted row, not from category.id.
  return AppendedId(categories_);
}

void TCatalogue::UpdateCategory(const TCategoryObject& category) {
  CategoryRow::CheckRange(category);
  // An id that is not in the table is ignored without error.
  if (FindById(categories_, category.id))
    PostRow(categories_, RowChange::Edit, [&] { CategoryRow(categories_).Write(category); });
}

void TCatalogue::DeleteCategory(int64_t id) {
  // Protection follows the stored name, not the id; an unknown id is ignored.
  if (FindById(categories_, id) && !IsSystemCategoryName(categories_.FieldByName("name").AsString()))
    categories_.Delete();
}

// Reopening rebuilds the table's cursor and field state from the file.
void TCatalogue::RereadCategories() { OpenTable(categories_, kCategoryTable); }

// ---- Movies ---------------------------------------------------------------------

std::unique_ptr<TFlashItemObject> TCatalogue::Item(int64_t id) {
  if (!FindById(items_, id)) return nullptr;
  return FlashItemRow(items_).Read(kAtCursor);
}

std::unique_ptr<TFlashItemObject> TCatalogue::ItemByUrl(const std::string& url) {
  if (!FindByUrl(items_, url)) return nullptr;
  return FlashItemRow(items_).Read(kAtCursor);
}

std::vector<std::unique_ptr<TFlashItemObject>> TCatalogue::Items() {
  return ReadAll<FlashItemRow, TFlashItemObject>(items_);
}

int64_t TCatalogue::LargestItemId() { return LargestId(items_); }

std::unique_ptr<TFlashItemObject> TCatalogue::NewItem() {
  auto item = std::make_unique<TFlashItemObject>();
  item->id = LargestItemId() + 1;
  return item;
}

int64_t TCatalogue::AddItem(const TFlashItemObject& item, Stored stored) {
  FlashItemRow::CheckRange(item);
  // With Stored::Keep an address already present gives 0 and writes nothing; with Stored::Replace
  // the older row is deleted and the new one appended.
  if (FindByUrl(items_, item.url)) {
    if (stored == Stored::Keep) return 0;
    // The cursor is on the older row: delete that very row, not the first
    // row that happens to share its id.
    items_.Delete();
  }
  // The new row gets item.id written; the returned id is whatever the posted row holds.
  PostRow(items_, RowChange::Append, [&] { FlashItemRow(items_).Write(item, FlashItemRow::Id::Write); });
  return AppendedId(items_);
}

void TCatalogue::UpdateItem(const TFlashItemObject& item) {
  FlashItemRow::CheckRange(item);
  // An unknown id is ignored; Id::Keep leaves the found row's id as it is.
  if (FindById(items_, item.id))
    PostRow(items_, RowChange::Edit, [&] { FlashItemRow(items_).Write(item, FlashItemRow::Id::Keep); });
}

void TCatalogue::DeleteItem(int64_t id) {
  // An unknown id is ignored; a found row is deleted whatever its state.
  if (FindById(items_, id)) items_.Delete();
}

// ---- Options --------------------------------------------------------------------

std::unique_ptr<TOptionsObject> TCatalogue::LoadOptions() {
  options_.First();
  // Only the first row is read; an empty table gives null.
  if (options_.Eof()) return nullptr;
  return OptionsRow(options_).Read();
}

void TCatalogue::SaveOptions(const TOptionsObject& options) {
  OptionsRow::CheckRange(options);
  options_.First();
  // With no options row nothing is saved and no row is added.
  if (!options_.Eof()) PostRow(options_, RowChange::Edit, [&] { OptionsRow(options_).Write(options); });
}
