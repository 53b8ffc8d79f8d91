// Deterministic fuzzing of the loader: well-framed records whose payloads are
// mangled must be refused with a tabledb::Error, never read out of bounds.
#include <gtest/gtest.h>

#include <random>

#include "tabledb/journal.h"
#include "tests/support/TempDir.h"
#include "tests/tabledb/fixture.h"

using namespace tabledb;
using namespace tabledb::journal;

namespace {

// Builds one well-formed payload for each of four ops (create table, create index, put row, delete
// row) that matches the fixture's item table, so every mangled copy starts from bytes the loader
// would accept. The create payload holds the table name, a field count of 3, then each field's
// name, type byte and size.
std::vector<std::string> SamplePayloads() {
  const std::vector<FieldDef> fields{{"id", FieldType::Largeint}, {"url", FieldType::String, 20}, {"flag", FieldType::Boolean}};
  PayloadWriter create(Op::CreateTable);
  create.Text("item").U16(3);
  for (const FieldDef& field : fields) create.Text(field.name).U8(static_cast<uint8_t>(field.type)).U16(field.size);
  // Only id (7) and url are given values; the third value, for flag, is left as constructed.
  std::vector<Value> values(3);
  values[0] = {true, 7, ""};
  values[1] = {true, 0, "http://a/b.swf"};
  std::vector<std::string> payloads{
      create.Bytes(),
      PayloadWriter(Op::CreateIndex).Text("item").Text("ByUrl").Text("url").U8(0).Bytes(),
      PayloadWriter(Op::PutRow).Text("item").U64(1).U16(3).Raw(EncodeRow(fields, values)).Bytes(),
      PayloadWriter(Op::DeleteRow).Text("item").U64(1).Bytes(),
  };
  return payloads;
}

// Applies 1 to 4 random edits, each one of: overwrite a random byte, cut to a random length,
// append a random byte, or set the first byte to a value from 0 to 5.
std::string Mangle(std::string payload, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits; ++i) {
    switch (random() % 4) {
      case 0:
        if (!payload.empty()) payload[random() % payload.size()] = static_cast<char>(random());
        break;
      case 1:
        // The new length runs from 0 to the current size inclusive, so a 10-byte payload becomes 0
        // to 10 bytes and may end up empty.
        payload.resize(random() % (payload.size() + 1));
        break;
      case 2:
        payload.push_back(static_cast<char>(random()));
        break;
      default:
        if (!payload.empty()) payload[0] = static_cast<char>(random() % 6);
        break;
    }
  }
  // An emptied payload becomes a single byte 3, so Frame is never handed an empty payload.
  return payload.empty() ? std::string(1, '\3') : payload;
}

}  // namespace

TEST(LoaderFuzz, MangledRecordsAreRefusedCleanly) {
  testsupport::TempDir dir;
  CreateSettings settings;
  settings.password = tabledbtest::kPassword;
  Header header = NewHeader(settings);
  // RenewHeader runs after rounds is lowered and before OpenCipher and EncodeHeader, so the cipher
  // and the header bytes both come from the changed header.
  header.rounds = 1;  // keeps each open cheap; the loader is what is under test
  header = RenewHeader(header, settings.password);
  const auto cipher = OpenCipher(header, settings.password);
  const auto headerBytes = EncodeHeader(header);
  const std::vector<std::string> samples = SamplePayloads();

  // A fixed seed makes the 600 files identical on every run, so a failing fuzzN.dat can be
  // rebuilt.
  std::mt19937 random(20261213);
  int opened = 0;
  for (int round = 0; round < 600; ++round) {
    std::string file(headerBytes.begin(), headerBytes.end());
    // Each file gets 1 to 5 records after the header.
    const size_t records = 1 + random() % 5;
    for (size_t i = 0; i < records; ++i) {
      std::string payload = samples[random() % samples.size()];
      // About half of the records stay intact, so some files mix only valid payloads.
      if (random() % 2) payload = Mangle(payload, random);
      // Frame gets file.size(), the offset the record will start at, so each record is framed for
      // its own place directly after the previous one.
      file += Frame(payload, file.size(), header, cipher.get());
    }
    const std::string path = dir.file("fuzz" + std::to_string(round) + ".dat");
    testsupport::WriteFileBytes(path, file);
    // Any tabledb::Error counts as a refusal. Other exception types escape and fail the test, and
    // reading every url makes the loaded strings get touched.
    try {
      tabledb::Table table;
      tabledbtest::OpenItems(table, path);
      for (table.First(); !table.Eof(); table.Next()) table.FieldByName("url").AsString();
      ++opened;
    } catch (const tabledb::Error&) {
    }
  }
  EXPECT_GT(opened, 0);  // the well-formed mixes do open
}
