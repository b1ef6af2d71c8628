// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include "platform/core/testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Owns one folder on disk for its lifetime; copying is disabled because two owners would both
// delete it.
class TempDir {
 public:
  TempDir() { path_ = korvane::testing::MakeTempFolder("korvane-core"); }
  ~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadBytes(const std::string& path) {
  // A file that can't be opened gives an empty string, the same as an empty file.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are written out before
  // the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}
