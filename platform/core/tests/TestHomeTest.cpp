// Every test program runs against a registry store and XDG folders of its own, so what a user registered or
// configured (./run.sh registers the component servers) never changes a test's outcome.
#include "platform/core/Registry.h"
#include "platform/core/testing/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(TestHome, TheProcessWritesItsSettingsIntoAFolderOfItsOwn) {
  const char* store = std::getenv("KORVANE_REGISTRY_DIR");
  ASSERT_NE(store, nullptr);
  const std::filesystem::path root = std::filesystem::path(store).parent_path();
  for (const char* variable :
       {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    const char* folder = std::getenv(variable);
    ASSERT_NE(folder, nullptr) << variable;
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), root) << variable;
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << variable;
  }

  RegistryResetCache();
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\KorvaneTestHome", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExA(key, "Written", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one),
            ERROR_SUCCESS);
  RegCloseKey(key);
  RegFlushKey(HKEY_CURRENT_USER);
  bool inStore = false;
  for (const auto& entry : std::filesystem::directory_iterator(store)) inStore |= entry.is_regular_file();
  EXPECT_TRUE(inStore) << "nothing written under " << store;
}

// A home whose folder cannot be made stops the program (its main makes one first) instead of leaving the
// environment pointing at the user's own store and settings.
TEST(TestHome, AFolderThatCannotBeMadeStopsInsteadOfUsingTheUsersOwn) {
  const std::string tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  const std::string store = std::getenv("KORVANE_REGISTRY_DIR");
  // A folder nobody can make anything in, the superuser included.
  setenv("TMPDIR", "/proc", 1);
  EXPECT_ANY_THROW(korvane::testing::TestHome home);
  if (tmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", tmp.c_str(), 1);
  EXPECT_EQ(std::getenv("KORVANE_REGISTRY_DIR"), store);
}
