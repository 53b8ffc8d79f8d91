// The table store under failing writes and syncs, put between it and the
// system through its file seam: at every write and sync of a run of inserts,
// updates and deletes, one fault. Each fault must reach the caller as an
// error, the file must open again afterwards, and it must hold exactly the
// changes that were reported as done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "tabledb/osfile.h"
#include "tests/support/TempDir.h"
#include "tests/tabledb/fixture.h"

using namespace tabledb;
using namespace tabledbtest;

namespace {

enum class Fault { WriteFails, ShortWrite, SyncFails, DiskFull };

const char* Name(Fault fault) {
  switch (fault) {
    case Fault::WriteFails: return "failing write";
    case Fault::ShortWrite: return "short write";
    case Fault::SyncFails: return "failing flush";
    case Fault::DiskFull: return "full disk";
  }
  return "";
}

// Counts the writes and the syncs of every wrapped file; the write (for a
// sync fault: the sync) numbered `failAt` fails the planned way. A full disk
// stays full: from then on the file cannot grow past where that write ended.
struct FaultPlan {
  FaultPlan(Fault f, int at) : fault(f), failAt(at) {}
  Fault fault;
  int failAt;
  int writes = 0, syncs = 0;
  bool struck = false;
  std::optional<uint64_t> capacity;

  bool Due(bool sync) {
    if ((sync ? ++syncs : ++writes) != failAt || sync != (fault == Fault::SyncFails)) return false;
    struck = true;
    return true;
  }
};

[[noreturn]] void Refuse(const char* call, const std::string& path) {
  throw Error(ErrorCode::Io, std::string(call) + " failed (injected): " + path);
}

class FaultyFile final : public OsFile {
 public:
  FaultyFile(std::unique_ptr<OsFile> inner, FaultPlan& plan) : OsFile(inner->Path()), inner_(std::move(inner)), plan_(plan) {}

  uint64_t Size() override { return inner_->Size(); }
  void ReadAt(uint64_t offset, void* buffer, size_t length) override { inner_->ReadAt(offset, buffer, length); }
  void WriteAt(uint64_t offset, const void* buffer, size_t length) override {
    if (plan_.Due(false)) {
      switch (plan_.fault) {
        case Fault::WriteFails:
          Refuse("write", Path());
        case Fault::ShortWrite:
          inner_->WriteAt(offset, buffer, length / 2);
          Refuse("write (short)", Path());
        case Fault::SyncFails:
          break;
        case Fault::DiskFull:
          plan_.capacity = std::max(inner_->Size(), offset + length / 3);
          break;
      }
    }
    if (plan_.capacity && offset + length > *plan_.capacity) {
      if (offset < *plan_.capacity) inner_->WriteAt(offset, buffer, *plan_.capacity - offset);
      Refuse("write (disk full)", Path());
    }
    inner_->WriteAt(offset, buffer, length);
  }
  void Truncate(uint64_t size) override { inner_->Truncate(size); }
  void Sync() override {
    if (plan_.Due(true)) Refuse("sync", Path());
    inner_->Sync();
  }
  void LockAppend() override { inner_->LockAppend(); }
  void UnlockAppend() override { inner_->UnlockAppend(); }
  void HoldPresenceShared() override { inner_->HoldPresenceShared(); }
  bool TryPresenceExclusive() override { return inner_->TryPresenceExclusive(); }
  void ReturnPresenceShared() override { inner_->ReturnPresenceShared(); }
  bool StillAtPath() override { return inner_->StillAtPath(); }

 private:
  std::unique_ptr<OsFile> inner_;
  FaultPlan& plan_;
};

class Faults : public ::testing::Test {
 protected:
  void TearDown() override { OsFile::SetWrapper({}); }

  // One run of changes against a copy of the base file; the model keeps the
  // changes that were reported as done.
  struct Outcome {
    int reported = 0;  // changes that raised an error
    Rows model;
  };
  Outcome Run(const std::string& path, FaultPlan* plan) {
    if (plan) OsFile::SetWrapper([plan](std::unique_ptr<OsFile> file) -> std::unique_ptr<OsFile> {
      return std::make_unique<FaultyFile>(std::move(file), *plan);
    });
    Outcome outcome;
    Rows& model = outcome.model;
    {
      Table table;
      OpenItems(table, path);
      const auto attempt = [&](auto change, auto onDone) {
        try {
          change();
          onDone();
        } catch (const Error& error) {
          EXPECT_EQ(error.code(), ErrorCode::Io) << error.what();
          table.Cancel();
          ++outcome.reported;
        }
      };
      const auto find = [&](int64_t id) {
        return std::find_if(model.begin(), model.end(), [&](const auto& row) { return row.first == id; });
      };
      for (int64_t id = 1; id <= 12; ++id)
        attempt([&] { AddItem(table, id, "u" + std::to_string(id)); },
                [&] { model.emplace_back(id, "u" + std::to_string(id)); });
      for (int64_t id : {3, 7, 12, 1, 7}) {
        if (find(id) == model.end()) continue;
        const std::string url = "v" + std::to_string(id * 10);
        attempt(
            [&] {
              ASSERT_TRUE(table.FindKey("ById", id));
              table.Edit();
              table.FieldByName("url").SetString(url);
              table.Post();
            },
            [&] { find(id)->second = url; });
      }
      for (int64_t id : {2, 7, 11, 5}) {
        if (find(id) == model.end()) continue;
        attempt(
            [&] {
              ASSERT_TRUE(table.FindKey("ById", id));
              table.Delete();
            },
            [&] { model.erase(find(id)); });
      }
      attempt([&] { AddItem(table, 13, "u13"); }, [&] { model.emplace_back(13, "u13"); });
    }
    OsFile::SetWrapper({});
    return outcome;
  }

  testsupport::TempDir dir;
};

TEST_F(Faults, EveryFailedWriteOrFlushIsReportedAndTheFileHoldsExactlyWhatWasReportedDone) {
  const std::string base = dir.file("base.dat"), path = dir.file("run.dat");
  CreateItemDatabase(base);
  // How many writes and syncs a run makes when nothing fails.
  std::filesystem::copy_file(base, path);
  FaultPlan counting{Fault::WriteFails, 0};  // never due
  const Outcome clean = Run(path, &counting);
  ASSERT_EQ(clean.reported, 0);
  ASSERT_EQ(ReadItems(path), clean.model);
  ASSERT_GT(counting.writes, 20);
  ASSERT_EQ(counting.syncs, counting.writes);

  for (Fault fault : {Fault::WriteFails, Fault::ShortWrite, Fault::SyncFails, Fault::DiskFull}) {
    int injected = 0, reported = 0, reopened = 0;
    for (int failAt = 1; failAt <= counting.writes; ++failAt) {
      SCOPED_TRACE(std::string(Name(fault)) + " at event " + std::to_string(failAt));
      std::filesystem::remove(path);
      std::filesystem::copy_file(base, path);
      FaultPlan plan{fault, failAt};
      const Outcome outcome = Run(path, &plan);
      if (!plan.struck) continue;
      ++injected;
      EXPECT_GE(outcome.reported, 1);
      reported += outcome.reported > 0;
      Rows onDisk;
      ASSERT_NO_THROW(onDisk = ReadItems(path));
      ++reopened;
      EXPECT_EQ(onDisk, outcome.model);
    }
    std::printf("table store faults: %s: %d injected, %d reported to the caller, %d files reopened with exactly the "
                "changes reported done\n",
                Name(fault), injected, reported, reopened);
    EXPECT_EQ(reported, injected);
  }
}

}  // namespace
