// Shared pieces of the fuzz targets: a private home (registry store, XDG folders, a scratch folder) made once
// per process, the input written to a file where a reader takes a path, and inputs of several files.
#pragma once

#include "platform/core/testing/TestHome.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::fuzz {

// The process's private home; made on first use, before any reader looks at the environment.
inline const std::string& Home() {
  static korvane::testing::TestHome home;
  return home.path();
}

// Writes bytes to `name` in the scratch folder (replacing it) and gives the path.
inline std::string PutFile(const std::string& name, std::string_view bytes) {
  const std::filesystem::path path = std::filesystem::path(Home()) / name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// Removes every file of the scratch folder's top level, so a side file of one input never reaches the next.
inline void ClearScratch() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Home(), ec))
    if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
}

// An input of several files: the parts separated by kPartMark; every part after the first starts with one byte
// that picks its kind. The seed writer joins parts the same way.
inline constexpr std::string_view kPartMark = "\n--KVPART--\n";

inline std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = all.find(kPartMark);
    if (at == std::string_view::npos) break;
    parts.push_back(all.substr(0, at));
    all.remove_prefix(at + kPartMark.size());
  }
  parts.push_back(all);
  return parts;
}

inline std::string JoinParts(const std::vector<std::string>& parts) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += kPartMark;
    out += parts[i];
  }
  return out;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace korvane::fuzz
