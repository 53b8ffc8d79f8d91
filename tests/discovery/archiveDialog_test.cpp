// The web-archive dialog on a private catalogue: opened from the main
// window's command through the file dialog, reading on its worker, filing the
// checked movies straight from the archive, and a damaged or cancelled read.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "discovery/detectFromArchiveUnit.h"
#include "mainwindow/mainUnit.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/PumpUntil.h"

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;
using Strings = std::vector<std::string>;

namespace {

std::string warcResponse(const std::string& uri, const std::string& contentType, const std::string& body) {
  const std::string block = "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return "WARC/1.0\r\nWARC-Type: response\r\nWARC-Target-URI: " + uri +
         "\r\nContent-Length: " + std::to_string(block.size()) + "\r\n\r\n" + block + "\r\n\r\n";
}

// The file dialog answers with the archive; errors are recorded.
class ArchiveDialogs : public RecordingDialogs {
 public:
  bool OpenFile(std::string& path, const std::string& filter, const std::string&) override {
    filters.push_back(filter);
    path = archive;
    return !archive.empty();
  }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::string archive;
  Strings filters, errors;
};

class ArchiveDialog : public DelegatesTest {
 protected:
  void SetUp() override {
    DelegatesTest::SetUp();
    ui::SetDialogs(&archiveDialogs);
    TCategoryObject games;
    games.name = "Games";
    games.parent_id = 2;
    games.path = dir.file("games") + "\\";
    CategoryDelegate->AddCategory(games);
    gamesId = games.id;
  }
  void TearDown() override {
    ui::SetModalHook(nullptr);
    DelegatesTest::TearDown();
  }

  static Strings Rows(const TDetectFromArchive& dialog) {
    Strings rows;
    const ui::ListView& list = dialog.lvMovies();
    for (int row = 0; row < list.Count(); ++row) rows.push_back(list.Text(row) + " | " + list.Text(row, 1));
    return rows;
  }
  static bool WaitIdle(const TDetectFromArchive& dialog) {
    return testsupport::PumpUntil([&] { return !dialog.Busy(); });
  }

  testsupport::FakeAppServices app;
  ArchiveDialogs archiveDialogs;
  int64_t gamesId = 0;
};

TEST_F(ArchiveDialog, FilesTheCheckedMoviesStraightFromTheArchiveAsDownloaded) {
  const std::string intro(1500, 'i'), loop = "CWS" + std::string(700, 'l');
  const std::string archive = dir.file("site.warc");
  WriteFileBytes(archive, warcResponse("http://h/d/page.html", "text/html", "<embed src=Intro.swf>") +
                              warcResponse("http://h/d/Intro.swf", "application/x-shockwave-flash", "FWS" + intro) +
                              warcResponse("http://h/cdn/loop?v=2", "application/octet-stream", loop) +
                              warcResponse("http://h/other/Intro.swf", "application/x-shockwave-flash", "FWS!"));
  archiveDialogs.archive = archive;
  TMainForm form(true);
  ui::SetModalHook([&](ui::Form& form) {
    auto& dialog = dynamic_cast<TDetectFromArchive&>(form);
    EXPECT_EQ(dialog.edtArchive().Text(), archive);
    ASSERT_TRUE(WaitIdle(dialog));
    EXPECT_EQ(Rows(dialog), (Strings{"http://h/d/Intro.swf | 1503 bytes", "http://h/cdn/loop?v=2 | 703 bytes",
                                     "http://h/other/Intro.swf | 4 bytes"}));
    EXPECT_EQ(dialog.lblStatus().Text(), "3 movies in the archive.");
    EXPECT_TRUE(dialog.btnSave().Enabled());
    EXPECT_FALSE(dialog.btnCancel().Enabled());

    // Nothing checked: a word, and the dialog stays.
    dialog.btnSave().Click();
    EXPECT_EQ(dialog.modalResult(), ui::mrNone);
    for (int row : {0, 1, 2}) dialog.lvMovies().SetChecked(row, true);
    ui::TreeView& tree = dialog.tvwclass().Tree();
    tree.Select(tree.Find([](ui::TreeNode node) { return node.Text() == "Games"; }));
    dialog.btnSave().Click();
    ASSERT_TRUE(WaitIdle(dialog));
    EXPECT_EQ(dialog.modalResult(), ui::mrOk);
  });
  form.actions().DetectFlashfromArchive.Execute();
  ASSERT_EQ(archiveDialogs.filters.size(), 1u);
  EXPECT_EQ(archiveDialogs.filters[0], TDetectFromArchive::kFilter);
  EXPECT_TRUE(archiveDialogs.errors.empty());
  EXPECT_TRUE(ModalFormList.empty());

  const std::string folder = dir.file("games") + "\\";
  const struct {
    const char* url;
    const char* file;
    std::string bytes;
  } filed[] = {{"http://h/d/Intro.swf", "Intro.swf", "FWS" + intro},
               {"http://h/cdn/loop?v=2", "loop_v=2", loop},
               {"http://h/other/Intro.swf", "Intro (2).swf", "FWS!"}};
  for (const auto& f : filed) {
    auto item = FlashItemDelegate->GetFlashItemByUrl(f.url);
    ASSERT_NE(item, nullptr) << f.url;
    EXPECT_EQ(item->down_state, FlashState::Downloaded);
    EXPECT_EQ(item->category_id, gamesId);
    EXPECT_EQ(item->savepath, folder);
    EXPECT_EQ(item->savefilename, f.file);
    EXPECT_EQ(ReadFileBytes(folder + f.file), f.bytes) << f.file;
  }
  // Only the movies were written, and nothing half-done stays.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "games")) ++files, (void)entry;
  EXPECT_EQ(files, 3);
}

TEST_F(ArchiveDialog, ADamagedArchiveListsWhatCameBeforeAndSaysWhere) {
  const std::string good = warcResponse("http://h/a.swf", "application/x-shockwave-flash", "FWS123");
  const std::string cut = warcResponse("http://h/b.swf", "application/x-shockwave-flash", "FWS456789");
  const std::string archive = dir.file("cut.warc");
  WriteFileBytes(archive, good + cut.substr(0, cut.size() - 8));
  TDetectFromArchive dialog(app, archive);
  dialog.Show();
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_EQ(Rows(dialog), Strings{"http://h/a.swf | 6 bytes"});
  EXPECT_EQ(dialog.lblStatus().Text(), "1 movie in the archive, read up to the damage.");
  ASSERT_EQ(archiveDialogs.errors.size(), 1u);
  EXPECT_NE(archiveDialogs.errors[0].find("record 2 (http://h/b.swf): the file ends inside the record"),
            std::string::npos)
      << archiveDialogs.errors[0];
}

TEST_F(ArchiveDialog, CancelStopsTheReadingAndTheWindowAnswersMeanwhile) {
  // A record of 1 GiB, written sparse: reading it takes far longer than
  // showing the window, so Cancel comes while the worker reads.
  const std::string archive = dir.file("large.warc");
  const std::string head =
      "WARC/1.0\r\nWARC-Type: resource\r\nWARC-Target-URI: http://h/big.bin\r\nContent-Length: 1073741824\r\n\r\n";
  FILE* file = std::fopen(archive.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(head.data(), 1, head.size(), file);
  _fseeki64(file, static_cast<int64_t>(head.size()) + (int64_t{1} << 30) - 1, SEEK_SET);
  std::fputc(0, file);
  std::fclose(file);
  TDetectFromArchive dialog(app, archive);
  dialog.Show();
  EXPECT_TRUE(dialog.Busy());
  EXPECT_TRUE(dialog.btnCancel().Enabled());
  // The window answers while the worker reads.
  DWORD_PTR answer = 0;
  EXPECT_NE(SendMessageTimeoutA(dialog.hwnd(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0);
  dialog.btnCancel().Click();
  ASSERT_TRUE(WaitIdle(dialog));
  EXPECT_EQ(dialog.lblStatus().Text(), "Reading was cancelled.");
  EXPECT_TRUE(Rows(dialog).empty());
  EXPECT_TRUE(archiveDialogs.errors.empty());
}

TEST_F(ArchiveDialog, TheTrayMenuOpensItAndNoFileChosenOpensNothing) {
  TMainForm form(true);
  int shown = 0;
  ui::SetModalHook([&](ui::Form&) { ++shown; });
  ui::MenuItem* entry = form.TrayMenu().Find("Detect from a Web Archive...");
  ASSERT_NE(entry, nullptr);
  archiveDialogs.archive.clear();
  entry->onClick();
  EXPECT_EQ(archiveDialogs.filters.size(), 1u);
  EXPECT_EQ(shown, 0);
}

}  // namespace
