// A temporary folder for the files a benchmark program generates, removed when the program ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string BenchFolder() {
  static const struct Folder {
    std::string path;
    Folder() {
      std::string pattern = (std::filesystem::temp_directory_path() / "korvane-analysis-bench-XXXXXX").string();
      path = mkdtemp(pattern.data());
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  } folder;
  return folder.path;
}
