// Writes the fuzz targets' seed corpora with the project's own fixture writers: korvane-fuzz-seeds FOLDER.
#include "fuzz/seeds/SeedMain.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/core/testing/TestHome.h"

namespace korvane::fuzz {
std::filesystem::path& SeedRoot() {
  static std::filesystem::path root;
  return root;
}
}  // namespace korvane::fuzz

int main(int argc, char** argv) {
  korvane::testing::TestHome home;
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: korvane-fuzz-seeds FOLDER\n");
    return 2;
  }
  korvane::fuzz::SeedRoot() = argv[1];
  return RUN_ALL_TESTS();
}
