// The queue over a real catalogue and a loopback server: order, manual
// items, the completion and failure steps, the closing question, and a
// download that resumes after the program was closed.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "catalogue/appDao.h"
#include "catalogue/delegate.h"
#include "downloads/TaskManager.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/downloads/DownloadHarness.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TempDir.h"
#include "ui/Toolkit.h"

using testsupport::HttpReply;
using testsupport::HttpServer;
using testsupport::ReadFileBytes;

namespace {

constexpr int kProcessColumn = 2;

// The piece after the first connecting notice: where the next download
// began (a stopped one may still post a late piece before it).
Progress FirstPiece(const std::vector<Progress>& messages) {
  const Progress connecting{0, 1};
  for (size_t i = 0; i + 1 < messages.size(); ++i)
    if (messages[i] == connecting) return messages[i + 1];
  return connecting;
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override {
    StartCatalogueStore();
    DatabaseFileName = dir.file("reelkeep.dat");
    ui::SetDialogs(&dialogs);
    StartDelegates([this](const std::string&, const std::string& text) { notices.push_back(text); });
    AppOptions = std::make_unique<TOptionsObject>();
    AppOptions->b_pop_task_finished = true;
    AppOptions->b_pop_task_failed = true;
    recorder.onProgress = [this](const Progress& p) {
      ShowDownloadProgress(list(), kProcessColumn, static_cast<WPARAM>(p.position), static_cast<LPARAM>(p.end));
    };
    form.Create({.className = "TDownloadsTestForm", .caption = "Queue", .width = 400, .height = 300});
    static const ui::ControlDesign kList[] = {{"lvFlashItemsList", ui::Kind::ListView, 0, 0, 380, 200}};
    form.CreateControls(kList);
    for (int c = 0; c < 4; ++c) list().AddColumn("c" + std::to_string(c), 80);
    StartQueue();
  }
  void TearDown() override {
    server.ReleasePaused();
    TheTaskManager.reset();
    AppOptions.reset();
    StopDelegates();
    StopCatalogueStore();
    ui::SetDialogs(nullptr);
  }

  ui::ListView& list() { return form.Get<ui::ListView>("lvFlashItemsList"); }

  void StartQueue(DWORD receiveTimeoutMs = kReceiveTimeoutMs) {
    TheTaskManager = std::make_unique<TTaskManager>(
        TQueueHooks{recorder.Window(), {}, [this] { Reload(); }, {}, receiveTimeoutMs});
    Reload();
  }

  // The item view: FlashItemList refilled, one row per item with its id.
  void Reload() {
    FlashItemList = &FlashItemDelegate->GetFlashItemList();
    list().Clear();
    for (const auto& item : *FlashItemList) list().AddItem(item->savefilename, -1, static_cast<intptr_t>(item->id));
  }

  // Files a served movie as an item of the "Fun" folder (made on demand).
  void AddItem(const std::string& name, char state, HttpReply reply) {
    FileItem(name, state, std::move(reply));
    Reload();
  }
  void FileItem(const std::string& name, char state, HttpReply reply) {
    server.Serve("/" + name, std::move(reply));
    auto item = FlashItemDelegate->NewFlashItem();
    item->url = server.Url("/" + name);
    item->savepath = folder;
    item->savefilename = name;
    item->down_state = state;
    item->category_id = 2;
    FlashItemDelegate->AddFlashItem(*item);
  }

  std::unique_ptr<TFlashItemObject> Item(const std::string& name) {
    return FlashItemDelegate->GetFlashItemByUrl(server.Url("/" + name));
  }

  // Kicks the queue as the timer does until `done` holds.
  bool RunQueueUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
    return PumpUntil(
        [&] {
          TheTaskManager->StartNext();
          return done();
        },
        limit);
  }

  HttpServer server;
  testsupport::TempDir dir;
  const std::string folder = dir.file("movies\\Fun\\");
  ScriptedDialogs dialogs;
  std::vector<std::string> notices;
  ProgressRecorder recorder;
  ui::Form form;
};

TEST_F(Queue, QueuedItemsDownloadInListOrderAndAManualOneNeverStarts) {
  const std::string a = MovieBytes(3000), b = MovieBytes(5000), c = MovieBytes(100);
  AddItem("p.swf", FlashState::Manual, HttpReply::Page("manual"));
  AddItem("a.swf", FlashState::Queued, HttpReply::Page(a));
  AddItem("b.swf", FlashState::Queued, HttpReply::Page(b));
  AddItem("c.swf", FlashState::Queued, HttpReply::Page(c));

  ASSERT_TRUE(RunQueueUntil([&] { return Item("c.swf")->down_state == FlashState::Downloaded; }));
  PumpUntil([] { return !TheTaskManager->Busy(); });

  std::vector<std::string> order;
  for (const auto& request : server.Requests()) order.push_back(request.target);
  EXPECT_EQ(order, (std::vector<std::string>{"/a.swf", "/b.swf", "/c.swf"}));
  EXPECT_EQ(Item("a.swf")->down_state, FlashState::Downloaded);
  EXPECT_EQ(Item("b.swf")->down_state, FlashState::Downloaded);
  EXPECT_EQ(Item("p.swf")->down_state, FlashState::Manual);
  EXPECT_EQ(ReadFileBytes(folder + "a.swf"), a);
  EXPECT_EQ(ReadFileBytes(folder + "b.swf"), b);
  EXPECT_EQ(ReadFileBytes(folder + "c.swf"), c);
  EXPECT_EQ(notices, (std::vector<std::string>{folder + "a.swf save complete!", folder + "b.swf save complete!",
                                               folder + "c.swf save complete!"}));
}

TEST_F(Queue, FailedItemsBecomeFAndACutShortOneResumesWhenStartedAgain) {
  const std::string body = MovieBytes(10000);
  AddItem("gone.swf", FlashState::Queued, HttpReply::Status(500, "Internal Server Error"));
  HttpReply cut = HttpReply::Page(body);
  cut.ending = HttpReply::Ending::CloseEarly;
  AddItem("cut.swf", FlashState::Queued, cut);

  ASSERT_TRUE(RunQueueUntil([&] { return Item("cut.swf")->down_state == FlashState::Failed; }));
  PumpUntil([] { return !TheTaskManager->Busy(); });
  EXPECT_EQ(Item("gone.swf")->down_state, FlashState::Failed);
  EXPECT_EQ(Item("cut.swf")->ext_int_1, 5000);
  EXPECT_EQ(notices, (std::vector<std::string>{server.Url("/gone.swf") + " download failed!",
                                               server.Url("/cut.swf") + " download failed!"}));
  EXPECT_EQ(GetFileAttributesA((folder + "gone.swf").c_str()), INVALID_FILE_ATTRIBUTES);

  // The "Download" command: queued again, the server whole again. What is
  // on disk is kept: a changed prefix on the server does not reach the file.
  std::string changed = body;
  changed.replace(0, 5000, std::string(5000, 'x'));
  server.Serve("/cut.swf", HttpReply::Page(changed));
  auto again = Item("cut.swf");
  again->down_state = FlashState::Queued;
  FlashItemDelegate->UpdateFlashItem(*again);
  Reload();
  recorder.messages.clear();
  ASSERT_TRUE(RunQueueUntil([&] { return Item("cut.swf")->down_state == FlashState::Downloaded; }));
  EXPECT_TRUE(ReadFileBytes(folder + "cut.swf") == body);
  EXPECT_GT(FirstPiece(recorder.messages).position, 5000);
  EXPECT_EQ(Item("gone.swf")->down_state, FlashState::Failed);     // no automatic retry
}

TEST_F(Queue, ClosingDuringAStallAsksSavesThePositionAndARestartResumesThere) {
  const std::string body = MovieBytes(64 * 1024);
  HttpReply stalled = HttpReply::Page(body);
  stalled.ending = HttpReply::Ending::Stall;
  stalled.cutAt = 4000;
  AddItem("long.swf", FlashState::Queued, stalled);
  AddItem("next.swf", FlashState::Queued, HttpReply::Page("next"));
  const int64_t id = Item("long.swf")->id;

  ASSERT_TRUE(RunQueueUntil([] { return CurrentDownloadPos == 4000; }));
  EXPECT_EQ(CurrentDownloadId, id);
  EXPECT_EQ(list().Text(list().FindData(id), kProcessColumn), "6 %(Total: 64 Kb)");

  dialogs.answerYes = false;
  EXPECT_FALSE(ConfirmQuitWhileDownloading());
  EXPECT_TRUE(TheTaskManager->Busy());
  dialogs.answerYes = true;
  EXPECT_TRUE(ConfirmQuitWhileDownloading());
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].text, "Some jobs are running, quit anyway?");
  EXPECT_EQ(dialogs.asked[0].caption, "Confirm");
  EXPECT_FALSE(TheTaskManager->Busy());
  EXPECT_EQ(Item("long.swf")->ext_int_1, 4000);
  TheTaskManager.reset();  // the program closes while the server still holds the reply
  EXPECT_EQ(Item("long.swf")->down_state, FlashState::Queued);  // a stopped task leaves the item alone
  EXPECT_TRUE(notices.empty());

  // The next start skips what is on disk: a changed prefix on the server
  // does not reach the file.
  std::string changed = body;
  changed.replace(0, 4000, std::string(4000, 'x'));
  server.Serve("/long.swf", HttpReply::Page(changed));
  recorder.messages.clear();
  StartQueue();
  ASSERT_TRUE(RunQueueUntil([&] { return Item("next.swf")->down_state == FlashState::Downloaded; }));
  EXPECT_TRUE(ReadFileBytes(folder + "long.swf") == body);
  EXPECT_EQ(Item("long.swf")->down_state, FlashState::Downloaded);
  EXPECT_TRUE(ConfirmQuitWhileDownloading());  // nothing runs: no question
  EXPECT_EQ(dialogs.asked.size(), 2u);
}

// Open handles of this process: every slot the system answers for.
int OpenHandles() {
  int count = 0;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// The memory committed to this process alone.
size_t CommittedBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PagefileUsage;
}

// Hundreds of queued items against a server that misbehaves at random: each
// item ends in the state its reply calls for, each saved file holds exactly
// the bytes served, and nothing the downloads use is left behind.
TEST_F(Queue, SoakOfRandomFaultsEndsEveryItemRightAndLeaksNothing) {
  enum Fault { Whole, NoSize, CutShort, CutShortNoSize, Reset, NotFound, ServerError, Slow, Stall, Silent, kFaults };
  struct Expected {
    std::string name;
    Fault fault;
    std::string body;
    size_t cutAt = 0;
    bool withLength = true;
  };
  constexpr int kItems = 150, kWarmUp = 25;
  std::mt19937 random(20261213);
  std::vector<Expected> items;
  for (int i = 0; i < kItems; ++i) {
    Expected e;
    e.name = "soak" + std::to_string(i) + ".swf";
    e.fault = static_cast<Fault>(random() % kFaults);
    e.body = MovieBytes(2 + random() % 48000);
    e.body[0] = static_cast<char>(i);  // no two files alike
    HttpReply reply = HttpReply::Page(e.body);
    switch (e.fault) {
      case Whole: break;
      case NoSize: reply.sendContentLength = false; break;
      case CutShort: reply.ending = HttpReply::Ending::CloseEarly; break;
      case CutShortNoSize:
        reply.ending = HttpReply::Ending::CloseEarly;
        reply.sendContentLength = false;
        break;
      case Reset:
        reply.ending = HttpReply::Ending::Reset;
        e.withLength = reply.sendContentLength = random() % 2 == 0;
        e.cutAt = reply.cutAt = random() % e.body.size();
        break;
      case NotFound: reply = HttpReply::Status(404, "Not Found"); break;
      case ServerError: reply = HttpReply::Status(500, "Internal Server Error"); break;
      case Slow:
        reply.ending = HttpReply::Ending::Slow;
        reply.slowPiece = e.body.size() / 3 + 1;
        reply.slowPause = std::chrono::milliseconds(20);
        break;
      case Stall:
        reply.ending = HttpReply::Ending::Stall;
        e.cutAt = reply.cutAt = random() % e.body.size();
        break;
      case Silent: reply.ending = HttpReply::Ending::Silent; break;
      case kFaults: break;
    }
    FileItem(e.name, FlashState::Queued, reply);
    items.push_back(std::move(e));
  }
  AppOptions->b_pop_task_finished = AppOptions->b_pop_task_failed = false;
  // The queue refills FlashItemList after every download; no list view here.
  TheTaskManager = std::make_unique<TTaskManager>(TQueueHooks{recorder.Window(), {}, {}, {}, 400});
  FlashItemList = &FlashItemDelegate->GetFlashItemList();

  const auto ended = [] {
    int done = 0;
    for (const auto& item : *FlashItemList) done += item->down_state != FlashState::Queued;
    return done;
  };
  const auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunQueueUntil([&] { return ended() >= kWarmUp; }, std::chrono::seconds(60))) << ended();
  const int handlesBefore = OpenHandles();
  const size_t bytesBefore = CommittedBytes();
  ASSERT_TRUE(RunQueueUntil([&] { return ended() >= kItems; }, std::chrono::seconds(200))) << ended();
  ASSERT_TRUE(PumpUntil([] { return !TheTaskManager->Busy() && TheTaskManager->Task() == nullptr; }));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  // Threads of the last task may still be on their way out.
  PumpUntil([&] { return OpenHandles() <= handlesBefore; }, std::chrono::seconds(3));
  const int handlesAfter = OpenHandles();
  const size_t bytesAfter = CommittedBytes();

  int counts[2] = {0, 0};  // downloaded, failed
  for (const Expected& e : items) {
    SCOPED_TRACE(e.name + " fault " + std::to_string(e.fault));
    const auto item = Item(e.name);
    const std::string path = folder + e.name;
    const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    switch (e.fault) {
      case Whole:
      case NoSize:
      case Slow:
        EXPECT_EQ(item->down_state, FlashState::Downloaded);
        EXPECT_TRUE(ReadFileBytes(path) == e.body);
        break;
      case CutShortNoSize:  // nothing tells a short body from a whole one
        EXPECT_EQ(item->down_state, FlashState::Downloaded);
        EXPECT_TRUE(ReadFileBytes(path) == e.body.substr(0, e.body.size() / 2));
        break;
      case CutShort:
        EXPECT_EQ(item->down_state, FlashState::Failed);
        EXPECT_EQ(item->ext_int_1, static_cast<int64_t>(e.body.size() / 2));
        EXPECT_TRUE(ReadFileBytes(path).substr(0, e.body.size() / 2) == e.body.substr(0, e.body.size() / 2));
        break;
      case Reset:
        if (e.withLength) {
          EXPECT_EQ(item->down_state, FlashState::Failed);
        } else if (item->down_state == FlashState::Downloaded) {
          // WinInet may take a reset for the end of a body of unknown size.
          const std::string file = ReadFileBytes(path);
          EXPECT_LE(file.size(), e.cutAt);
          EXPECT_TRUE(file == e.body.substr(0, file.size()));
          break;
        }
        EXPECT_LE(item->ext_int_1, static_cast<int64_t>(e.cutAt));
        if (exists) {
          EXPECT_TRUE(ReadFileBytes(path).substr(0, item->ext_int_1) == e.body.substr(0, item->ext_int_1));
        }
        break;
      case Stall:
        EXPECT_EQ(item->down_state, FlashState::Failed);
        EXPECT_LE(item->ext_int_1, static_cast<int64_t>(e.cutAt));
        if (exists) {
          EXPECT_TRUE(ReadFileBytes(path).substr(0, item->ext_int_1) == e.body.substr(0, item->ext_int_1));
        }
        break;
      case NotFound:
      case ServerError:
      case Silent:
        EXPECT_EQ(item->down_state, FlashState::Failed);
        EXPECT_EQ(item->ext_int_1, 0);
        EXPECT_FALSE(exists);
        break;
      case kFaults:
        break;
    }
    ++counts[item->down_state == FlashState::Downloaded ? 0 : 1];
  }
  std::printf("soak: %d items in %lld ms, %d downloaded, %d failed; open handles %d -> %d, committed bytes %zu -> %zu\n",
              kItems, static_cast<long long>(took.count()), counts[0], counts[1], handlesBefore, handlesAfter,
              bytesBefore, bytesAfter);
  EXPECT_LE(handlesAfter, handlesBefore + 4);
  // The catalogue keeps every change it wrote; allow for that, not for a
  // download's buffers.
  EXPECT_LE(bytesAfter, bytesBefore + (8u << 20));
}

}  // namespace
