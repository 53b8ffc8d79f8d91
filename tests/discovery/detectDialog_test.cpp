// The detect dialog on a private catalogue, against a loopback web server and
// the WinInet cache filled by real fetches, with a browser-like window tree
// for the address it reads.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/detectFlashfromUrlUnit.h"
#include "mainwindow/mainUnit.h"
#include "tests/catalogue/CatalogueFixture.h"
#include "tests/discovery/BrowserCache.h"
#include "tests/discovery/FakeBrowser.h"
#include "tests/support/FakeAppServices.h"
#include "tests/support/HttpServer.h"

using testsupport::HttpReply;
using testsupport::HttpServer;
using Strings = std::vector<std::string>;

namespace {

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(data));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

class DetectDialog : public DelegatesTest {
 protected:
  void SetUp() override {
    DelegatesTest::SetUp();
    ForgetCachedHost(server.HostPort());
    // A page naming one movie itself and one frame that names it again,
    // beside two others.
    server.Serve("/site/page.html",
                 HttpReply::Page("<embed src=\"anim/a.swf\"><iframe src='frame.html'></iframe>"));
    server.Serve("/site/frame.html", HttpReply::Page("<embed src=\"anim/a.swf\"> <embed src=\"anim/a.swf?loop=1\"> "
                                                     "<param value=\"b.swf\">"));
    server.Serve("/site/anim/a.swf", HttpReply::Page("FWS", "application/x-shockwave-flash"));
    server.Serve("/site/c.swf?v=2", HttpReply::Page("FWS", "application/x-shockwave-flash"));
    server.Serve("/site/D.SWF", HttpReply::Page("FWS", "application/x-shockwave-flash"));
  }
  void TearDown() override {
    ui::SetModalHook(nullptr);
    DelegatesTest::TearDown();
  }

  static Strings Captions(const TDetectFlashFromUrl& dialog) {
    Strings rows;
    const ui::ListView& list = dialog.lvflashitemslist();
    for (int row = 0; row < list.Count(); ++row) rows.push_back(list.Text(row));
    return rows;
  }
  static Strings Checked(const TDetectFlashFromUrl& dialog) {
    Strings rows;
    const ui::ListView& list = dialog.lvflashitemslist();
    for (int row = 0; row < list.Count(); ++row) rows.push_back(list.Checked(row) ? "x" : "-");
    return rows;
  }
  static void Detect(TDetectFlashFromUrl& dialog, const std::string& address) {
    dialog.edtUrl().SetText(address);
    dialog.btnDetect().Click();
  }
  static void Key(TDetectFlashFromUrl& dialog, int key) {
    SendMessageA(dialog.lvflashitemslist().hwnd(), WM_KEYDOWN, key, 0);
  }

  HttpServer server;
};

TEST_F(DetectDialog, OpensInPageModeWithTheBrowserAddressAndSwitchesModes) {
  {
    discoverytest::FakeBrowser browser("about:blank");
    browser.bringToFront();
    TDetectFlashFromUrl dialog;
    dialog.Show();
    EXPECT_EQ(dialog.Text(), "Detect from Webpage");
    EXPECT_EQ(dialog.edtUrl().Text(), "");
    EXPECT_EQ(dialog.Height(), TDetectFlashFromUrl::kSimpleHeight);
    EXPECT_FALSE(dialog.grpAdvanceMode().Visible());
    dialog.btnCheckUrl().Click();
    EXPECT_EQ(dialog.edtUrl().Text(), "about:blank");

    dialog.Button1().Click();
    EXPECT_EQ(dialog.Height(), TDetectFlashFromUrl::kAdvancedHeight);
    EXPECT_EQ(dialog.Button1().Text(), "Advanced Mode <<");
    EXPECT_TRUE(dialog.grpAdvanceMode().Visible());
    EXPECT_EQ(dialog.tvwclass().ShownText(), "Downloaded");

    const int right = dialog.edtUrl().Bounds().right;
    dialog.Img_url().onClick();
    EXPECT_EQ(dialog.Text(), "Detect from cache");
    EXPECT_EQ(dialog.edtUrl().Text(), " << Local Cache >>");
    EXPECT_FALSE(dialog.edtUrl().Enabled());
    EXPECT_FALSE(dialog.btnCheckUrl().Visible());
    EXPECT_TRUE(dialog.Img_cache().Visible());
    EXPECT_EQ(dialog.edtUrl().Left(), 8);
    EXPECT_EQ(dialog.edtUrl().Bounds().right, right);
    dialog.Img_cache().onClick();
    EXPECT_EQ(dialog.Text(), "Detect from Webpage");
    EXPECT_TRUE(dialog.edtUrl().Enabled());
    EXPECT_EQ(dialog.edtUrl().Left(), 96);
  }
  discoverytest::FakeBrowser browser(server.Url("/site/page.html"));
  browser.bringToFront();
  TDetectFlashFromUrl dialog;
  dialog.Show();
  EXPECT_EQ(dialog.edtUrl().Text(), server.Url("/site/page.html"));
}

TEST_F(DetectDialog, ALocalPathDoesNothingAndAMovieAddressIsItsOwnRow) {
  TDetectFlashFromUrl dialog;
  dialog.Show();
  Detect(dialog, "C:\\pages\\a.html");
  EXPECT_TRUE(Captions(dialog).empty());
  EXPECT_EQ(dialog.statubar().Text(), "");

  Detect(dialog, "  " + server.Url("/site/Intro.swf") + " ");
  EXPECT_EQ(Captions(dialog), Strings{server.Url("/site/Intro.swf")});
  EXPECT_EQ(dialog.lvflashitemslist().Text(0, 1), "Intro.swf");
  EXPECT_EQ(dialog.edtUrl().Text(), server.Url("/site/Intro.swf"));
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DetectDialog, APageScanListsEachRoundThenCachedMoviesOfTheSameHost) {
  FetchIntoCache(server.Url("/site/anim/a.swf"));
  FetchIntoCache(server.Url("/site/c.swf?v=2"));
  FetchIntoCache(server.Url("/site/D.SWF"));
  TDetectFlashFromUrl dialog;
  dialog.Show();
  Detect(dialog, server.Url("/site/page.html"));
  // The movie named by the page and by its frame once, its cached copy not
  // again; a cached movie named nowhere is found in the cache.
  EXPECT_EQ(Captions(dialog), (Strings{server.Url("/site/anim/a.swf"), server.Url("/site/anim/a.swf?loop=1"),
                                       server.Url("/site/b.swf"), server.Url("/site/c.swf")}));
  EXPECT_EQ(dialog.lvflashitemslist().Text(3, 1), "c.swf");
  EXPECT_EQ(dialog.statubar().Text(), "Finished");
  EXPECT_TRUE(dialog.btnDetect().Enabled());

  // A page that cannot be fetched: a notice, and the dialog is usable again.
  Detect(dialog, server.Url("/site/missing.html"));
  EXPECT_EQ(notices, Strings{"Failed: 404 Not Found"});
  EXPECT_EQ(dialog.statubar().Text(), "Finished");
  EXPECT_TRUE(dialog.btnDetect().Enabled());
}

TEST_F(DetectDialog, CacheModeListsEveryCachedMovieOnce) {
  FetchIntoCache(server.Url("/site/c.swf?v=2"));
  FetchIntoCache(server.Url("/site/D.SWF"));
  TDetectFlashFromUrl dialog;
  dialog.cacheMode = true;
  dialog.Show();
  dialog.btnDetect().Click();
  const Strings rows = Captions(dialog);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), server.Url("/site/c.swf")), 1);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), server.Url("/site/D.SWF")), 0);
  EXPECT_EQ(dialog.statubar().Text(), "Finished");
  EXPECT_TRUE(dialog.btnDetect().Enabled());
  EXPECT_FALSE(dialog.cachePass);
}

TEST_F(DetectDialog, TheListKeysCheckReverseCopyAndSearch) {
  FetchIntoCache(server.Url("/site/c.swf?v=2"));
  TDetectFlashFromUrl dialog;
  dialog.Show();
  Detect(dialog, server.Url("/site/page.html"));
  ASSERT_EQ(Captions(dialog).size(), 4u);
  ui::ListView& list = dialog.lvflashitemslist();
  list.ClearSelection();
  list.Select(1);
  list.Select(2);

  Key(dialog, VK_F4);
  EXPECT_EQ(Checked(dialog), (Strings{"-", "x", "x", "-"}));
  Key(dialog, VK_F4);
  EXPECT_EQ(Checked(dialog), (Strings{"-", "-", "-", "-"}));
  list.SetChecked(1, true);
  Key(dialog, VK_F5);
  EXPECT_EQ(Checked(dialog), (Strings{"-", "-", "x", "-"}));
  Key(dialog, VK_F6);
  EXPECT_EQ(Checked(dialog), (Strings{"x", "x", "-", "x"}));
  dialog.lvflashitemslistDblClick();  // the first selected row
  EXPECT_EQ(Checked(dialog), (Strings{"x", "-", "-", "x"}));

  dialog.lvflashitemslistClick();
  EXPECT_EQ(dialog.edtSaveas().Text(), "a.swf?loop=1");
  EXPECT_EQ(Captions(dialog).size(), 4u);
  dialog.Poplv().Find("CopyUrl")->Click();
  EXPECT_EQ(ClipboardText(), server.Url("/site/anim/a.swf?loop=1"));
  list.ClearSelection();
  dialog.edtSaveas().SetText("");
  dialog.lvflashitemslistClick();  // no row: nothing happens
  EXPECT_EQ(dialog.edtSaveas().Text(), "");

  const int height = dialog.Height();
  Key(dialog, VK_F3);
  EXPECT_TRUE(dialog.pnlSearch().Visible());
  EXPECT_EQ(dialog.Height(), height + 30);
  EXPECT_EQ(dialog.pnlSearch().Width(), dialog.Width());
  EXPECT_TRUE(dialog.edtSearch().Focused());
  dialog.edtSearch().SetText("anim/");
  SendMessageA(dialog.edtSearch().hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Captions(dialog), (Strings{server.Url("/site/anim/a.swf"), server.Url("/site/anim/a.swf?loop=1")}));
  dialog.edtSearch().SetText("");
  SendMessageA(dialog.edtSearch().hwnd(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_TRUE(Captions(dialog).empty());
  dialog.Find("imgClose").onClick();
  EXPECT_FALSE(dialog.pnlSearch().Visible());
}

TEST_F(DetectDialog, SaveHandsBackTheCheckedRowsAndTheCategoryAndKeepsTheSize) {
  FetchIntoCache(server.Url("/site/c.swf?v=2"));
  ui::SetModalHook([&](ui::Form& form) {
    auto& dialog = dynamic_cast<TDetectFlashFromUrl&>(form);
    EXPECT_EQ(dialog.Text(), "Detect from Webpage");
    EXPECT_NE(std::find(ModalFormList.begin(), ModalFormList.end(), dialog.hwnd()), ModalFormList.end());
    Detect(dialog, server.Url("/site/page.html"));
    // Nothing checked and the answer No: the dialog stays with its rows.
    dialogs.answerYes = false;
    dialog.BitBtn1().Click();
    EXPECT_EQ(dialog.modalResult(), ui::mrNone);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "no item has been checked, give up?");
    EXPECT_EQ(dialogs.asked[0].caption, "confirm");
    EXPECT_EQ(Captions(dialog).size(), 4u);

    dialog.lvflashitemslist().SetChecked(2, true);
    dialog.lvflashitemslist().SetChecked(3, true);
    ui::TreeView& tree = dialog.tvwclass().Tree();
    tree.Select(tree.Find([](ui::TreeNode node) { return node.Text() == "Game"; }));
    dialog.SetBounds(dialog.Left(), dialog.Top(), 520, dialog.Height());
    dialog.BitBtn1().Click();
  });
  TMainForm form(true);
  form.DetectAndQueue(false);
  EXPECT_TRUE(ModalFormList.empty());
  for (const char* path : {"/site/b.swf", "/site/c.swf"}) {
    auto item = FlashItemDelegate->GetFlashItemByUrl(server.Url(path));
    ASSERT_NE(item, nullptr) << path;
    EXPECT_EQ(item->down_state, 'N');
    EXPECT_EQ(item->category_id, 5);
  }
  EXPECT_EQ(FlashItemDelegate->GetFlashItemByUrl(server.Url("/site/anim/a.swf")), nullptr);
  EXPECT_EQ(OptionsDelegate->LoadOptions()->ext_int_1, 520);
  EXPECT_EQ(OptionsDelegate->LoadOptions()->ext_int_2, TDetectFlashFromUrl::kSimpleHeight);

  // The next opening has the width kept.
  ui::SetModalHook([&](ui::Form& form) {
    EXPECT_EQ(form.Width(), 520);
    dialogs.answerYes = true;
    dynamic_cast<TDetectFlashFromUrl&>(form).BitBtn1().Click();  // nothing checked, Yes: closes
  });
  Strings urls{"stale"}, names;
  int32_t category = -7;
  testsupport::FakeAppServices app;
  EXPECT_TRUE(showDetectDialog(app, true, urls, names, category));
  EXPECT_TRUE(app.openModals.empty());
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(category, 2);
}

TEST_F(DetectDialog, ClosingTheDialogEndsARunningScan) {
  HWND shown = nullptr;
  server.SetHandler([&](const testsupport::HttpRequest& request) {
    if (request.target == "/many/page.html")
      return HttpReply::Page("<iframe src=\"f1.html\"></iframe><iframe src=\"f2.html\"></iframe>");
    if (request.target == "/many/f1.html") PostMessageA(shown, WM_CLOSE, 0, 0);
    return HttpReply::Page("<embed src=\"x.swf\">");
  });
  ui::SetModalHook([&](ui::Form& form) {
    auto& dialog = dynamic_cast<TDetectFlashFromUrl&>(form);
    shown = dialog.hwnd();
    Detect(dialog, server.Url("/many/page.html"));
    EXPECT_TRUE(dialog.btnDetect().Enabled());
  });
  Strings urls, names;
  int32_t category = 0;
  testsupport::FakeAppServices app;
  EXPECT_FALSE(showDetectDialog(app, false, urls, names, category));
  EXPECT_EQ(server.RequestCount("/many/f1.html"), 1);
  EXPECT_EQ(server.RequestCount("/many/f2.html"), 0);
}

TEST_F(DetectDialog, TheMainWindowCommandsOpenEachMode) {
  TMainForm form(true);
  Strings captions;
  ui::SetModalHook([&](ui::Form& dialog) {
    captions.push_back(dialog.Text());
    dialog.Close();
  });
  form.actions().DetectFlashfromUrl.Execute();
  form.actions().DetectFlashfromCache.Execute();
  EXPECT_EQ(captions, (Strings{"Detect from Webpage", "Detect from cache"}));
}

}  // namespace

