// The catalogue store beside SQLite on the same rows: a durable insert, a
// lookup by url and opening plus listing a large catalogue. And filing
// addresses into a large catalogue beside a small one, which should cost the
// same.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/sampleItems.h"
#include "catalogue/addFlashUrl.h"
#include "catalogue/catalogue.h"
#include "catalogue/delegate.h"
#include "tests/support/TempDir.h"

namespace {

// Must match the row count of every large catalogue, since the listing benchmarks check it
// exactly.
constexpr int kLargeCatalogue = 100000;
constexpr int kSmallCatalogue = 1000;

// The urls of the large catalogue in an order that jumps around the table.
const std::vector<std::string>& ScatteredUrls() {
  static const std::vector<std::string> urls = [] {
    std::vector<std::string> list;
    // 48271 shares no factor with 100000, so n * 48271 % 100000 + 1 visits each id from 1 to
    // 100000 exactly once. For example, n = 1 gives 48272 and n = 3 gives 44814. int64_t keeps
    // 99999 * 48271 from overflowing.
    for (int64_t n = 0; n < kLargeCatalogue; ++n) list.push_back(SampleItem(n * 48271 % kLargeCatalogue + 1).url);
    return list;
  }();
  return urls;
}

// ---- The peer: the same flash_item table in SQLite ---------------------------

class SqliteCatalogue {
 public:
  explicit SqliteCatalogue(const std::string& fileName) {
    if (sqlite3_open(fileName.c_str(), &db_) != SQLITE_OK) Fail("open");
    // FULL makes every commit wait for a sync, so the peer is as durable as the catalogue's own
    // inserts.
    Exec("PRAGMA synchronous=FULL");
  }
  ~SqliteCatalogue() {
    for (sqlite3_stmt* statement : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  SqliteCatalogue(const SqliteCatalogue&) = delete;
  SqliteCatalogue& operator=(const SqliteCatalogue&) = delete;

  // flash_item with the columns and indexes of the catalogue.
  void CreateTable() {
    std::string sql = "CREATE TABLE flash_item (";
    const char* separator = "";
    // Columns come from the catalogue's own field list: String fields become TEXT and every other
    // type becomes INTEGER.
    for (const tabledb::FieldDef& column : FlashItemColumns()) {
      sql += separator + column.name + (column.type == tabledb::FieldType::String ? " TEXT" : " INTEGER");
      separator = ", ";
    }
    Exec(sql + ")");
    Exec("CREATE INDEX ById ON flash_item (id)");
    Exec("CREATE INDEX ByUrl ON flash_item (url)");
  }

  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql.c_str());
  }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) Fail(sql);
    // Kept so that the destructor can finalize every prepared statement before closing.
    statements_.push_back(statement);
    return statement;
  }

  // Parameter numbers follow the column order of kInsert. Char fields are bound as one-character
  // text, and '\0' is bound as empty text.
  void Insert(sqlite3_stmt* insert, const TFlashItemObject& f) {
    sqlite3_bind_int64(insert, 1, f.id);
    sqlite3_bind_int64(insert, 2, f.category_id);
    BindText(insert, 3, OneCharacter(f.down_state));
    BindText(insert, 4, f.down_class);
    BindText(insert, 5, f.url);
    BindText(insert, 6, f.category_name);
    BindText(insert, 7, f.savepath);
    BindText(insert, 8, f.savefilename);
    BindText(insert, 9, OneCharacter(f.startmode));
    BindText(insert, 10, f.comment);
    sqlite3_bind_int(insert, 11, f.down_immediate_flag);
    sqlite3_bind_int(insert, 12, f.ext_int_1);
    if (sqlite3_step(insert) != SQLITE_DONE) Fail("insert");
    // The reset lets the same statement run again. Every parameter is rebound on the next call, so
    // no value carries over.
    sqlite3_reset(insert);
  }

  // The record from a row of kSelectAll.
  static std::unique_ptr<TFlashItemObject> Read(sqlite3_stmt* row) {
    auto f = std::make_unique<TFlashItemObject>();
    // Column indexes follow kSelectAll, which leaves out startmode, so comment is column 8 here
    // while it is parameter 10 in kInsert.
    f->id = sqlite3_column_int64(row, 0);
    f->category_id = sqlite3_column_int64(row, 1);
    const std::string state = Text(row, 2);
    // The reverse of OneCharacter: empty text reads back as '\0'.
    f->down_state = state.empty() ? '\0' : state[0];
    f->down_class = Text(row, 3);
    f->url = Text(row, 4);
    f->category_name = Text(row, 5);
    f->savepath = Text(row, 6);
    f->savefilename = Text(row, 7);
    f->comment = Text(row, 8);
    f->down_immediate_flag = sqlite3_column_int(row, 9) != 0;
    f->ext_int_1 = sqlite3_column_int(row, 10);
    return f;
  }

  static constexpr const char* kInsert =
      "INSERT INTO flash_item (id, category_id, down_state, down_class, url, category_name, savepath, "
      "savefilename, startmode, comment, down_immediate_flag, ext_int_1) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
  static constexpr const char* kSelectAll =
      "SELECT id, category_id, down_state, down_class, url, category_name, savepath, savefilename, "
      "comment, down_immediate_flag, ext_int_1 FROM flash_item";

 private:
  static std::string OneCharacter(char c) { return c ? std::string(1, c) : std::string(); }
  static void BindText(sqlite3_stmt* statement, int at, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go away before the
    // step.
    sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  static std::string Text(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    // NULL text reads as empty. The length comes from sqlite3_column_bytes rather than a
    // terminator.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column))) : std::string();
  }
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("sqlite: ") + what + ": " + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  std::vector<sqlite3_stmt*> statements_;
};

// ---- The two large catalogues, built once per run ---------------------------

// A catalogue of `count` sample items at `fileName`. Every post is synced, so
// the rows are written on a memory file system when there is one and the
// finished file is copied over.
void BuildCatalogue(const std::string& fileName, int count) {
  namespace fs = std::filesystem;
  const fs::path target(fileName);
  // The scratch directory is named after the target's directory, so two builds into different
  // directories do not share one.
  const fs::path scratch = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") / target.parent_path().filename()
                                                        : target.parent_path() / "scratch";
  fs::create_directories(scratch);
  const fs::path built = scratch / target.filename();
  {
    TCatalogue catalogue(built.string(), CataloguePassword());
    // The catalogue closes at the end of this block, before its file is copied.
    for (int64_t id = 1; id <= count; ++id) catalogue.AddItem(SampleItem(id), TCatalogue::Stored::Keep);
  }
  // copy_file with default options fails if the target already exists, so each target name is
  // built only once.
  fs::copy_file(built, target);
  fs::remove_all(scratch);
}

// ---- The large catalogues, built once per run --------------------------------

struct LargeCatalogues {
  static const LargeCatalogues& Get() {
    // A function-local static: both large catalogues are built on the first Get and shared by
    // every later benchmark in the process.
    static const LargeCatalogues catalogues;
    return catalogues;
  }

  LargeCatalogues() {
    BuildCatalogue(ours, kLargeCatalogue);
    BuildPeer();
  }

  // Members are initialized in declaration order, so the directory exists before the two file
  // names are taken from it.
  testsupport::TempDir dir;  // first: the file names below live in it
  const std::string ours = dir.file("reelkeep.dat");
  const std::string peer = dir.file("peer.sqlite");

  void BuildPeer() {
    SqliteCatalogue db(peer);
    db.CreateTable();
    sqlite3_stmt* insert = db.Prepare(SqliteCatalogue::kInsert);
    // One transaction for the bulk load, so the 100,000 rows are not each synced under
    // synchronous=FULL. The load is not timed.
    db.Exec("BEGIN");
    for (int64_t id = 1; id <= kLargeCatalogue; ++id) db.Insert(insert, SampleItem(id));
    db.Exec("COMMIT");
  }
};

// ---- catalogue_insert_durable -----------------------------------------------

void InsertDurableOurs(benchmark::State& state) {
  // A fresh file per benchmark run. Ids count up from 1, so every insert adds a new row.
  testsupport::TempDir dir;
  TCatalogue catalogue(dir.file("reelkeep.dat"), CataloguePassword());
  int64_t id = 0;
  for (auto _ : state) catalogue.AddItem(SampleItem(++id), TCatalogue::Stored::Keep);
}

void InsertDurablePeer(benchmark::State& state) {
  testsupport::TempDir dir;
  SqliteCatalogue db(dir.file("peer.sqlite"));
  db.CreateTable();
  sqlite3_stmt* insert = db.Prepare(SqliteCatalogue::kInsert);
  int64_t id = 0;
  // No BEGIN is issued, so each step commits on its own.
  for (auto _ : state) db.Insert(insert, SampleItem(++id));  // one transaction each
}

// ---- catalogue_find_by_url_100k ---------------------------------------------

void FindByUrlOurs(benchmark::State& state) {
  // Opened outside the loop, so only the lookups are timed.
  TCatalogue catalogue(LargeCatalogues::Get().ours, CataloguePassword());
  const auto& urls = ScatteredUrls();
  size_t n = 0;
  for (auto _ : state) {
    // Cycles through the scattered order and wraps after 100,000 lookups.
    auto item = catalogue.ItemByUrl(urls[n++ % urls.size()]);
    if (!item) state.SkipWithError("url not found");
    benchmark::DoNotOptimize(item);
  }
}

void FindByUrlPeer(benchmark::State& state) {
  SqliteCatalogue db(LargeCatalogues::Get().peer);
  const std::string byUrl = std::string(SqliteCatalogue::kSelectAll) + " WHERE url = ?1 LIMIT 1";
  sqlite3_stmt* select = db.Prepare(byUrl.c_str());
  const auto& urls = ScatteredUrls();
  size_t n = 0;
  for (auto _ : state) {
    const std::string& url = urls[n++ % urls.size()];
    // SQLITE_STATIC is enough here because the url lives in the static list for the whole run.
    sqlite3_bind_text(select, 1, url.data(), static_cast<int>(url.size()), SQLITE_STATIC);
    std::unique_ptr<TFlashItemObject> item;
    if (sqlite3_step(select) == SQLITE_ROW) item = SqliteCatalogue::Read(select);
    // Resetting releases the statement so that the next iteration can bind and step it again.
    sqlite3_reset(select);
    if (!item) state.SkipWithError("url not found");
    benchmark::DoNotOptimize(item);
  }
}

// ---- catalogue_open_getall_100k ---------------------------------------------

void OpenGetAllOurs(benchmark::State& state) {
  const std::string fileName = LargeCatalogues::Get().ours;
  for (auto _ : state) {
    // Opening is inside the loop, so each iteration times both the open and the full listing.
    TCatalogue catalogue(fileName, CataloguePassword());
    const auto list = catalogue.Items();
    if (list.size() != kLargeCatalogue) state.SkipWithError("rows missing");
  }
}

void OpenGetAllPeer(benchmark::State& state) {
  const std::string fileName = LargeCatalogues::Get().peer;
  for (auto _ : state) {
    SqliteCatalogue db(fileName);
    sqlite3_stmt* select = db.Prepare(SqliteCatalogue::kSelectAll);
    std::vector<std::unique_ptr<TFlashItemObject>> list;
    while (sqlite3_step(select) == SQLITE_ROW) list.push_back(SqliteCatalogue::Read(select));
    if (list.size() != kLargeCatalogue) state.SkipWithError("rows missing");
  }
}

// ---- file_address_100k_vs_1k -------------------------------------------------

// Filing 100 addresses one by one, as the bar and the page extension hand
// them over, into a catalogue of `count` items the main window has listed:
// the main window's own filing code, without its window.
void FileAddresses(benchmark::State& state, int count) {
  testsupport::TempDir dir;
  // Every call builds its own catalogue, so the large and small runs do not share a file.
  BuildCatalogue(dir.file("reelkeep.dat"), count);
  TCatalogue catalogue(dir.file("reelkeep.dat"), CataloguePassword());
  // The delegates must be running before the list is taken from them and before FileFlashUrls is
  // called; StopDelegates below ends them.
  StartDelegates(catalogue, {});
  FlashItemList = &FlashItemDelegate->GetFlashItemList();
  // The store fills its indexes on the first lookup after opening, once per
  // session; what is timed is filing from then on.
  int filed = 0;
  // The warm-up address differs from every timed one, so no timed filing meets an existing entry.
  if (FileFlashUrls({{"http://www.example-movies.com/new/first.swf", 4, ""}}).stored.empty())
    state.SkipWithError("not filed");
  for (auto _ : state) {
    for (int n = 0; n < 100; ++n) {
      // filed keeps counting across iterations, so every one of the 20 × 100 timed urls is new.
      const std::string url = "http://www.example-movies.com/new/" + std::to_string(++filed) + ".swf";
      if (FileFlashUrls({{url, 4, ""}}).stored.empty()) state.SkipWithError("not filed");
    }
  }
  StopDelegates();
}

// The "ours" side of this pair is the large catalogue and the "peer" side is the small one, so a
// printed ratio near 1 means filing cost does not grow with catalogue size.
void FileAddressLarge(benchmark::State& state) { FileAddresses(state, kLargeCatalogue); }
void FileAddressSmall(benchmark::State& state) { FileAddresses(state, kSmallCatalogue); }

}  // namespace

BENCHMARK(FileAddressLarge)->Name("file_address_100k_vs_1k/ours")->Iterations(20)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FileAddressSmall)->Name("file_address_100k_vs_1k/peer")->Iterations(20)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(InsertDurableOurs)->Name("catalogue_insert_durable/ours")->Iterations(1000)->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(InsertDurablePeer)->Name("catalogue_insert_durable/peer")->Iterations(1000)->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
// With no fixed iteration count, the library picks how many lookups to run.
BENCHMARK(FindByUrlOurs)->Name("catalogue_find_by_url_100k/ours")->UseRealTime();
BENCHMARK(FindByUrlPeer)->Name("catalogue_find_by_url_100k/peer")->UseRealTime();
BENCHMARK(OpenGetAllOurs)->Name("catalogue_open_getall_100k/ours")->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGetAllPeer)->Name("catalogue_open_getall_100k/peer")->UseRealTime()
    ->Unit(benchmark::kMillisecond);
