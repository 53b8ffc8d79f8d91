// The queue over a real catalogue and a loopback server: order, manual
// items, the completion and failure steps, the closing question, and a
// download that resumes after the program was closed.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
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
    static const ui::ControlSpec kList[] = {{"lvFlashItemsList", ui::Kind::ListView, 0, 0, 380, 200}};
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

  void StartQueue() {
    TheTaskManager = std::make_unique<TTaskManager>(TQueueHooks{recorder.Window(), {}, [this] { Reload(); }, {}});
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
    server.Serve("/" + name, std::move(reply));
    auto item = FlashItemDelegate->NewFlashItem();
    item->url = server.Url("/" + name);
    item->savepath = folder;
    item->savefilename = name;
    item->down_state = state;
    item->category_id = 2;
    FlashItemDelegate->AddFlashItem(*item);
    Reload();
  }

  std::unique_ptr<TFlashItemObject> Item(const std::string& name) {
    return FlashItemDelegate->GetFlashItemByUrl(server.Url("/" + name));
  }

  // Kicks the queue as the timer does until `done` holds.
  bool RunQueueUntil(const std::function<bool()>& done) {
    return PumpUntil([&] {
      TheTaskManager->StartNext();
      return done();
    });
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

  // The "Download" command: queued again, the server whole again.
  server.Serve("/cut.swf", HttpReply::Page(body));
  auto again = Item("cut.swf");
  again->down_state = FlashState::Queued;
  FlashItemDelegate->UpdateFlashItem(*again);
  Reload();
  recorder.messages.clear();
  ASSERT_TRUE(RunQueueUntil([&] { return Item("cut.swf")->down_state == FlashState::Downloaded; }));
  EXPECT_EQ(ReadFileBytes(folder + "cut.swf"), body);
  EXPECT_EQ(FirstPiece(recorder.messages), (Progress{5000 + 2048, 10000}));  // from where it stopped
  EXPECT_EQ(Item("gone.swf")->down_state, FlashState::Failed);     // no automatic retry
}

TEST_F(Queue, ClosingAsksAndARestartResumesAtTheSavedPosition) {
  const std::string body = MovieBytes(64 * 1024);
  HttpReply paused = HttpReply::Page(body);
  paused.ending = HttpReply::Ending::PauseHalfway;
  AddItem("long.swf", FlashState::Queued, paused);
  AddItem("next.swf", FlashState::Queued, HttpReply::Page("next"));
  const int64_t id = Item("long.swf")->id;

  ASSERT_TRUE(RunQueueUntil([] { return CurrentDownloadPos >= 32 * 1024; }));
  EXPECT_EQ(CurrentDownloadId, id);
  EXPECT_EQ(list().Text(list().FindData(id), kProcessColumn), "50 %(Total: 64 Kb)");
  int ticks = 0;
  for (int i = 0; i < 4; ++i) QueueTimerTick(ticks);
  EXPECT_EQ(Item("long.swf")->ext_int_1, 32 * 1024);

  dialogs.answerYes = false;
  EXPECT_FALSE(ConfirmQuitWhileDownloading());
  EXPECT_TRUE(TheTaskManager->Busy());
  dialogs.answerYes = true;
  EXPECT_TRUE(ConfirmQuitWhileDownloading());
  ASSERT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked[0].text, "Some jobs are running, quit anyway?");
  EXPECT_EQ(dialogs.asked[0].caption, "Confirm");
  EXPECT_FALSE(TheTaskManager->Busy());
  server.ReleasePaused();
  TheTaskManager.reset();  // the program closes
  EXPECT_EQ(Item("long.swf")->down_state, FlashState::Queued);  // a stopped task leaves the item alone
  EXPECT_TRUE(notices.empty());

  server.Serve("/long.swf", HttpReply::Page(body));
  recorder.messages.clear();
  StartQueue();
  ASSERT_TRUE(RunQueueUntil([&] { return Item("next.swf")->down_state == FlashState::Downloaded; }));
  EXPECT_EQ(ReadFileBytes(folder + "long.swf"), body);
  EXPECT_EQ(FirstPiece(recorder.messages), (Progress{32 * 1024 + 2048, 64 * 1024}));
  EXPECT_TRUE(ConfirmQuitWhileDownloading());  // nothing runs: no question
  EXPECT_EQ(dialogs.asked.size(), 2u);
}

}  // namespace
