// A damaged macro project for tests: every module stream after the first claims the first one's sectors and size,
// so each reads back whole while together they add up to far more than the file holds.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vba/ProjectFile.h"

namespace korvane::vba::testing {

// Writes the project to `path` with `modules` modules, the first of `moduleBytes` bytes (at least 4096, so it lies
// in whole sectors); false when the file could not be written or its directory not be followed.
inline bool WriteSharedSectorProject(const std::string& path, size_t modules, size_t moduleBytes) {
  ProjectContents contents;
  contents.name = "Shared";
  for (size_t i = 0; i < modules; ++i)
    contents.modules.emplace_back("Module" + std::to_string(i + 1), i == 0 ? std::string(moduleBytes - 1, '\'') + "\n"
                                                                           : std::string("'\n"));
  if (FAILED(WriteProjectFile(path, contents))) return false;
  std::string b;
  {
    std::ifstream in(path, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto get32 = [&](size_t at) {
    uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  if (b.size() < 512) return false;
  const size_t sector = size_t{1} << (static_cast<uint8_t>(b[0x1E]) | static_cast<uint8_t>(b[0x1F]) << 8);
  std::vector<uint32_t> fat;
  for (size_t k = 0; k < 109; ++k) {
    const uint32_t s = get32(0x4C + 4 * k);
    if (s >= 0xFFFFFFFAu) break;
    for (size_t e = 0; e < sector / 4; ++e) fat.push_back(get32((s + 1) * sector + 4 * e));
  }
  // The directory entries by name ("M1", "M2", ...), offsets into the file.
  std::vector<size_t> entries;
  for (uint32_t s = get32(0x30); s < fat.size() && entries.size() < 100000; s = fat[s])
    for (size_t at = (s + 1) * sector; at < (s + 2) * sector; at += 128) entries.push_back(at);
  const auto find = [&](const std::string& name) -> size_t {
    for (size_t at : entries) {
      const size_t length = static_cast<uint8_t>(b[at + 0x40]) | static_cast<uint8_t>(b[at + 0x41]) << 8;
      if (length != 2 * (name.size() + 1)) continue;
      bool same = true;
      for (size_t c = 0; c < name.size() && same; ++c) same = b[at + 2 * c] == name[c] && b[at + 2 * c + 1] == 0;
      if (same) return at;
    }
    return 0;
  };
  const size_t first = find("M1");
  if (first == 0) return false;
  for (size_t i = 2; i <= modules; ++i) {
    const size_t at = find("M" + std::to_string(i));
    if (at == 0) return false;
    std::memcpy(b.data() + at + 0x74, b.data() + first + 0x74, 12);  // start sector and size
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

}  // namespace korvane::vba::testing
