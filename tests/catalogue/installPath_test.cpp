// Store start-up: the catalogue file sits in the install folder the
// installer wrote to the registry.
#include <gtest/gtest.h>

#include "catalogue/appDao.h"

#ifdef _WIN32
#include <windows.h>

namespace {

constexpr const char* kKey = "SoftWare\\reelkeep";

// Sets or (with nullptr) removes the installer's value in the real registry
// of the test prefix.
void SetInstallPath(const char* value) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  if (value)
    RegSetValueExA(key, "installpath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                   static_cast<DWORD>(strlen(value) + 1));
  else
    RegDeleteValueA(key, "installpath");
  RegCloseKey(key);
}

class InstallPath : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = TAppDao::ReadInstallPath(); }
  void TearDown() override {
    SetInstallPath(saved_.empty() ? nullptr : saved_.c_str());
    StopCatalogueStore();
  }
  std::string saved_;
};

TEST_F(InstallPath, StartUpPutsTheCatalogueInTheInstallFolder) {
  SetInstallPath("C:\\Program Files\\Reelkeep\\");
  StartCatalogueStore();
  EXPECT_EQ(DatabaseFileName, "C:\\Program Files\\Reelkeep\\reelkeep.dat");
  EXPECT_NE(CategoryDao, nullptr);
  EXPECT_NE(FlashItemDao, nullptr);
  EXPECT_NE(OptionsDao, nullptr);
  StopCatalogueStore();
  EXPECT_EQ(CategoryDao, nullptr);
}

TEST_F(InstallPath, MissingValueGivesTheBareFileName) {
  SetInstallPath(nullptr);
  EXPECT_EQ(TAppDao::ReadInstallPath(), "");
  StartCatalogueStore();
  EXPECT_EQ(DatabaseFileName, "reelkeep.dat");
}

}  // namespace
#endif
