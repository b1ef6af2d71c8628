// Tables the toolkit tests share: the shipped element file and a temporary folder that cleans up after itself.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "toolkit/core/CElementIO.h"
#include "platform/core/testing/TempFolder.h"

// ASSERT_TRUE returns from this helper only, not from the test that calls it: after a failed read
// the later reads are skipped, but the test runs on unless it checks HasFatalFailure.
inline void LoadShippedTable(CElementIO& table, bool withSuperatoms = true) {
  ASSERT_TRUE(table.ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
  if (withSuperatoms) {
    ASSERT_TRUE(table.ReadSuperatomIni(ZT_ELEMENTS_INI, "Amino Acids"));
    ASSERT_TRUE(table.ReadSuperatomIni(ZT_ELEMENTS_INI, "Carbohydrate"));
  }
}

class TempDir {
 public:
  TempDir() { m_path = korvane::testing::MakeTempFolder("zttest"); }
  ~TempDir() { std::filesystem::remove_all(m_path); }
  std::string File(const std::string& name) const { return (std::filesystem::path(m_path) / name).string(); }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators keep whitespace and line ends byte for byte; a file that cannot be
    // opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string m_path;
};
