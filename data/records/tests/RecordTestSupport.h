// Byte fixtures written out by hand from the record layouts, and a recorder of the data library's messages.
#pragma once

#include "data/records/VXRDataMessages.h"
#include "platform/core/testing/TempFolder.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace recordtest {

// A fresh folder under the temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() { path_ = korvane::testing::MakeTempFolder("korvane-records"); }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// "66 00 00 00 ..." (spaces and line breaks ignored) into bytes.
inline std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline std::vector<uint8_t> Ascii(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A little-endian word, written out as a fixture would spell it.
inline std::vector<uint8_t> W32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}

// A parameter record of the stored layout with all values and flags zero.
inline std::vector<uint8_t> ParamRecord(uint32_t id, uint32_t type, uint32_t kind, const std::string& name = "",
                                        const std::string& units = "") {
  const uint32_t size = static_cast<uint32_t>(92 + name.size() + units.size());
  return Cat({W32(size), W32(size), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(id), W32(type), W32(kind), W32(0),
              std::vector<uint8_t>(48, 0), W32(static_cast<uint32_t>(name.size() + 4)), Ascii(name),
              W32(static_cast<uint32_t>(units.size() + 4)), Ascii(units)});
}

// Records what the data library shows the user while it lives.
class MessageRecorder {
 public:
  MessageRecorder() {
    VXRDataMessages::SetMessageHandler([this](int id, const std::string& text) { messages.emplace_back(id, text); });
  }
  ~MessageRecorder() { VXRDataMessages::SetMessageHandler(nullptr); }
  std::vector<std::pair<int, std::string>> messages;
};

}  // namespace recordtest
