// A registry store of a test's own, or none: a test never goes on with the user's store.
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

TEST(TempRegistry, PointsTheStoreAtAFreshFolderOrRefuses) {
  const std::string before = std::getenv("KORVANE_REGISTRY_DIR");
  std::string made;
  {
    korvane::ui::testing::TempRegistry registry;
    made = registry.path();
    EXPECT_EQ(std::getenv("KORVANE_REGISTRY_DIR"), made);
    EXPECT_TRUE(std::filesystem::is_empty(made));
  }
  EXPECT_FALSE(std::filesystem::exists(made));
  EXPECT_EQ(std::getenv("KORVANE_REGISTRY_DIR"), before);

  // A folder that cannot be made (nobody can make one under /proc, the superuser included) leaves the store as
  // it was.
  const char* tmp = std::getenv("TMPDIR");
  const std::string savedTmp = tmp ? tmp : "";
  setenv("TMPDIR", "/proc", 1);
  EXPECT_ANY_THROW(korvane::ui::testing::TempRegistry registry);
  if (savedTmp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", savedTmp.c_str(), 1);
  EXPECT_EQ(std::getenv("KORVANE_REGISTRY_DIR"), before);
}
