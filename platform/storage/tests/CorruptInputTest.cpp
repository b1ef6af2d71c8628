#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <random>

#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::vector<uint8_t> sampleFile() {
  auto data = std::make_shared<SharedBytes>();
  {
    std::unique_ptr<Storage> root, sub;
    StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root);
    writeAll(*root, u"mini", pattern(700, 1));
    writeAll(*root, u"regular", pattern(9000, 2));
    root->CreateStorage(u"sub", kCreate, sub);
    writeAll(*sub, u"a", pattern(100, 3));
    writeAll(*sub, u"b", pattern(5000, 4));
  }
  return data->bytes;
}

// Opens the bytes and reads everything; returns whether that worked. Must never crash or hang.
bool openAndWalk(const std::vector<uint8_t>& bytes) {
  auto data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  if (FAILED(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root))) return false;
  return walkAll(*root);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Byte offset of directory entry i (the directory's first sector only) and of FAT entry s.
size_t dirEntry(const std::vector<uint8_t>& b, uint32_t i) { return (get32(b, 48) + 1) * 512 + 128 * i; }
size_t fatEntry(const std::vector<uint8_t>& b, uint32_t s) { return (get32(b, 76) + 1) * 512 + 4 * s; }
uint32_t findEntry(const std::vector<uint8_t>& b, const std::string& name) {
  for (uint32_t i = 0; i < 4; ++i) {
    size_t e = dirEntry(b, i);
    std::string n;
    for (size_t k = 0; k < name.size(); ++k) n += static_cast<char>(b[e + 2 * k]);
    if (n == name && b[e + 2 * name.size()] == 0) return i;
  }
  return 0;
}
}  // namespace

TEST(CorruptInput, TheSampleIsReadable) { EXPECT_TRUE(openAndWalk(sampleFile())); }

TEST(CorruptInput, EveryTruncationFailsCleanly) {
  auto good = sampleFile();
  for (size_t len = 0; len < good.size(); len += 97) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(len));
    EXPECT_FALSE(openAndWalk(cut)) << "length " << len;
  }
}

TEST(CorruptInput, DamagedStructuresAreRefused) {
  auto good = sampleFile();
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  const std::vector<Case> cases = {
      {"bad signature", [](auto& b) { b[0] = 0; }},
      {"bad sector shift", [](auto& b) { b[30] = 10; }},
      {"absurd FAT count", [](auto& b) { put32(b, 44, 0x10000000); }},
      {"FAT sector out of range", [](auto& b) { put32(b, 76, 0x00FFFFFF); }},
      {"directory start out of range", [](auto& b) { put32(b, 48, 0x7FFFFFFF); }},
      {"cyclic directory chain", [](auto& b) { put32(b, fatEntry(b, get32(b, 48)), get32(b, 48)); }},
      {"cyclic stream chain",
       [](auto& b) {
         uint32_t e = findEntry(b, "regular");
         uint32_t start = get32(b, dirEntry(b, e) + 116);
         put32(b, fatEntry(b, start + 1), start);
       }},
      {"stream larger than its chain", [](auto& b) { put32(b, dirEntry(b, findEntry(b, "regular")) + 120, 0x7FFFFFF0); }},
      {"mini stream beyond the mini stream",
       [](auto& b) { put32(b, dirEntry(b, findEntry(b, "mini")) + 116, 0x00FFFFFF); }},
      {"directory loop", [](auto& b) { put32(b, dirEntry(b, findEntry(b, "sub")) + 76, 0); }},
      {"sibling out of range", [](auto& b) { put32(b, dirEntry(b, findEntry(b, "sub")) + 68, 0x00ABCDEF); }},
      {"odd name length", [](auto& b) { b[dirEntry(b, findEntry(b, "mini")) + 64] = 7; }},
  };
  for (const auto& c : cases) {
    auto bad = good;
    c.damage(bad);
    EXPECT_FALSE(openAndWalk(bad)) << c.what;
  }
}

// Bounded mutation fuzzing of the reader: random byte changes over a valid file, within a time budget.
TEST(CorruptInput, RandomMutationsNeverCrashOrHang) {
  auto good = sampleFile();
  std::mt19937 rng(1234);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline && runs < 20000) {
    auto bad = good;
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
      size_t at = rng() % (rng() % 2 ? 512 : bad.size());  // the header often
      switch (rng() % 3) {
        case 0: bad[at] = static_cast<uint8_t>(rng()); break;
        case 1: bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
        case 2:
          if (at + 4 <= bad.size()) put32(bad, at, rng() % 2 ? 0xFFFFFFFEu : rng() % 64);
          break;
      }
    }
    openAndWalk(bad);
    ++runs;
  }
  EXPECT_GT(runs, 100);
}
