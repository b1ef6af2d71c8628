// Helpers shared by the library's tests: a temporary folder removed at the end, a registry store of the
// test program's own, and console output captured into a string.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "VXUtil/src/VXConsole.h"
#include "platform/core/testing/TempFolder.h"

class TempFolder {
 public:
  TempFolder() { path_ = korvane::testing::MakeTempFolder("vxutil"); }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Points the registry store at a folder of this test program before anything reads it.
class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ::setenv("KORVANE_REGISTRY_DIR", folder_.path().c_str(), 1); }

 private:
  TempFolder folder_;
};

// Console lines of the library go to a temporary file while the object lives.
class ConsoleCapture {
 public:
  ConsoleCapture() : file_(std::tmpfile()) { VXConsole::SetStream(file_); }
  ~ConsoleCapture() {
    VXConsole::SetStream(nullptr);
    std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  std::string Text() {
    flockfile(file_);  // a line written meanwhile waits instead of landing at the rewound position
    std::fflush(file_);
    std::string text;
    std::rewind(file_);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    std::fseek(file_, 0, SEEK_END);
    funlockfile(file_);
    return text;
  }

 private:
  FILE* file_;
};
