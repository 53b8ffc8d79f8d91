// Reading the browser's address from a real window tree.
#include <gtest/gtest.h>


#include "discovery/browserWindow.h"
#include "tests/discovery/FakeBrowser.h"

using discoverytest::FakeBrowser;

namespace {

std::string browserAddress() {
  std::string address = "stale";
  getBrowserAddress(address);
  return address;
}

std::string browserBaseUrl() {
  std::string address;
  getBrowserBaseUrl(address);
  return address;
}

}  // namespace

TEST(BrowserWindow, ReadsTheFrontmostBrowser) {
  FakeBrowser back("http://back.test/page.html");
  FakeBrowser front("http://front.test/dir/page.php?id=1");
  front.bringToFront();
  EXPECT_EQ(findBrowserWindow(), front.frame());
  EXPECT_EQ(browserAddress(), "http://front.test/dir/page.php?id=1");
  EXPECT_EQ(browserBaseUrl(), "http://front.test/dir/");
  back.bringToFront();
  EXPECT_EQ(browserAddress(), "http://back.test/page.html");
}

TEST(BrowserWindow, FallsBackToAShellWindow) {
  EXPECT_EQ(findBrowserWindow(), nullptr);
  EXPECT_EQ(browserAddress(), "");
  FakeBrowser shell("http://shell.test", "CabinetWClass");
  EXPECT_EQ(findBrowserWindow(), shell.frame());
  EXPECT_EQ(browserBaseUrl(), "http://shell.test/");
  {
    FakeBrowser browser("about:blank");
    shell.bringToFront();  // a browser window wins even behind a shell window
    EXPECT_EQ(browserAddress(), "about:blank");
    EXPECT_EQ(browserBaseUrl(), "about:blank");
  }
  EXPECT_EQ(browserAddress(), "http://shell.test");
}

TEST(BrowserWindow, ReadsAtMost255Characters) {
  const std::string longAddress = "http://long.test/" + std::string(283, 'a');
  ASSERT_EQ(longAddress.size(), 300u);
  FakeBrowser browser(longAddress);
  EXPECT_EQ(browserAddress(), longAddress.substr(0, 255));
}

TEST(BrowserWindow, AnotherTreeShapeGivesNoAddress) {
  FakeBrowser browser("http://host/");
  DestroyWindow(FindWindowExA(browser.frame(), nullptr, "WorkerW", nullptr));
  EXPECT_EQ(browserAddress(), "");
  EXPECT_EQ(browserBaseUrl(), "");
}
