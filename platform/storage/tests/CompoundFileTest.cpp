#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/StructuredStorage.h"
#include "platform/storage/tests/StorageTestSupport.h"

using namespace storagetest;

namespace {
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Writes `patch` at `at` of the stream and into its model `v`.
void writePiece(Storage& root, const std::string& name, std::vector<uint8_t>& v, size_t at,
                const std::vector<uint8_t>& patch) {
  std::unique_ptr<Stream> s;
  ASSERT_EQ(root.OpenStream(u(name), kRW, s), STG_OK);
  ULONG n;
  ASSERT_EQ(s->Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr), STG_OK);
  ASSERT_EQ(s->Write(patch.data(), static_cast<ULONG>(patch.size()), &n), STG_OK);
  if (v.size() < at + patch.size()) v.resize(at + patch.size());
  std::copy(patch.begin(), patch.end(), v.begin() + static_cast<long>(at));
}
}  // namespace

TEST(CompoundFile, StreamsOfEverySizeClassSurviveReopenInBothVersions) {
  TempDir dir;
  const std::vector<size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 100000, 1 << 20};
  for (uint16_t version : {3, 4}) {
    std::string path = dir.file("v" + std::to_string(version) + ".cfb");
    {
      std::unique_ptr<Storage> root;
      ASSERT_EQ(StgCreateDocfile(path, kCreate, root, version), STG_OK);
      std::unique_ptr<Storage> sub;
      ASSERT_EQ(root->CreateStorage(u"Data", kCreate, sub), STG_OK);
      for (size_t i = 0; i < sizes.size(); ++i)
        ASSERT_TRUE(writeAll(i % 2 ? *sub : *root, u("s" + std::to_string(sizes[i])), pattern(sizes[i], i)));
    }
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
    EXPECT_EQ(root->SectorSize(), version == 3 ? 512u : 4096u);
    std::unique_ptr<Storage> sub;
    ASSERT_EQ(root->OpenStorage(u"Data", kRO, sub), STG_OK);
    for (size_t i = 0; i < sizes.size(); ++i) {
      bool ok = false;
      EXPECT_EQ(readAll(i % 2 ? *sub : *root, u("s" + std::to_string(sizes[i])), &ok), pattern(sizes[i], i))
          << "version " << version << " size " << sizes[i];
      EXPECT_TRUE(ok);
    }
  }
}

TEST(CompoundFile, StreamsMoveBetweenMiniAndRegularSectorsKeepingTheirBytes) {
  TempDir dir;
  std::string path = dir.file("move.cfb");
  auto data = pattern(10000, 7);
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    std::unique_ptr<Stream> s;
    ASSERT_EQ(root->CreateStream(u"x", kCreate, s), STG_OK);
    ULONG n;
    ASSERT_EQ(s->Write(data.data(), 100, &n), STG_OK);         // mini
    ASSERT_EQ(s->Write(data.data() + 100, 9900, &n), STG_OK);  // grows past the cutoff
    ASSERT_EQ(s->SetSize(3000), STG_OK);                       // back to mini
    ASSERT_TRUE(writeAll(*root, u"y", pattern(200, 8)));       // shares the mini stream
  }
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(path, kRW, root), STG_OK);
  EXPECT_EQ(readAll(*root, u"x"), std::vector<uint8_t>(data.begin(), data.begin() + 3000));
  EXPECT_EQ(readAll(*root, u"y"), pattern(200, 8));
  std::unique_ptr<Stream> s;
  ASSERT_EQ(root->OpenStream(u"x", kRW, s), STG_OK);
  ASSERT_EQ(s->SetSize(5000), STG_OK);  // grown tail reads as zeros
  std::vector<uint8_t> tail(2000, 0xAA);
  ASSERT_EQ(s->Seek(3000, STREAM_SEEK_SET, nullptr), STG_OK);
  ULONG n = 0;
  ASSERT_EQ(s->Read(tail.data(), 2000, &n), STG_OK);
  EXPECT_EQ(n, 2000u);
  EXPECT_EQ(tail, std::vector<uint8_t>(2000, 0));
}

TEST(CompoundFile, NamesAreMatchedCaseInsensitivelyAndOrderedByLengthFirst) {
  TempDir dir;
  std::string path = dir.file("names.cfb");
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
  ASSERT_TRUE(writeAll(*root, u"header", pattern(10, 1)));
  std::unique_ptr<Stream> s;
  EXPECT_EQ(root->CreateStream(u"HEADER", kRW, s), STG_E_FILEALREADYEXISTS);
  ASSERT_TRUE(writeAll(*root, u"Header", pattern(20, 2)));  // replaces "header"
  EXPECT_EQ(listNames(*root), (std::vector<std::string>{"f:Header"}));
  EXPECT_EQ(readAll(*root, u"hEaDeR"), pattern(20, 2));
  // A storage replaces a stream of the same name.
  std::unique_ptr<Storage> sub;
  ASSERT_EQ(root->CreateStorage(u"HEADER", kCreate, sub), STG_OK);
  sub.reset();
  for (auto name : {u"bb", u"A", u"aaa", u"Ab", u"c", u"\u00e9t\u00e9", u"\u00c9T\u00c9x"})
    ASSERT_TRUE(writeAll(*root, name, {1}));
  std::vector<std::string> names = listNames(*root);
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[0], "f:A");
  EXPECT_EQ(names[1], "f:c");
  EXPECT_EQ(names[2], "f:Ab");
  EXPECT_EQ(names[3], "f:bb");
  EXPECT_EQ(names.back(), "d:HEADER");
  EXPECT_EQ(CompoundFile::compareNames(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
  EXPECT_LT(CompoundFile::compareNames(u"Z", u"aa"), 0);
  EXPECT_EQ(root->CreateStream(u"bad/name", kCreate, s), STG_E_INVALIDNAME);
  EXPECT_EQ(root->CreateStream(u(std::string(32, 'n')), kCreate, s), STG_E_INVALIDNAME);
}

// Each letter at the edge of a range the format upper-cases names the same element as its capital, also after
// a reopen; the signs among the Latin-1 letters and a letter without a capital stay names of their own.
TEST(CompoundFile, LettersAtTheEdgesOfEachCaseRangeMatchTheirCapitals) {
  const struct {
    char16_t lower, upper;
  } pairs[] = {
      {0x00E0, 0x00C0}, {0x00FE, 0x00DE}, {0x00FF, 0x0178}, {0x0101, 0x0100}, {0x0137, 0x0136}, {0x013A, 0x0139},
      {0x0148, 0x0147}, {0x014B, 0x014A}, {0x0177, 0x0176}, {0x017A, 0x0179}, {0x017E, 0x017D}, {0x03B1, 0x0391},
      {0x03C2, 0x03A3}, {0x03C9, 0x03A9}, {0x0430, 0x0410}, {0x044F, 0x042F}, {0x0450, 0x0400}, {0x045F, 0x040F},
  };
  TempDir dir;
  std::string path = dir.file("letters.cfb");
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    for (uint8_t i = 0; i < std::size(pairs); ++i)
      ASSERT_TRUE(writeAll(*root, std::u16string(1, pairs[i].lower) + u"x", {i}));
    std::unique_ptr<Stream> s;
    for (const auto& p : pairs) {
      EXPECT_EQ(root->CreateStream(std::u16string(1, p.upper) + u"X", kRW, s), STG_E_FILEALREADYEXISTS)
          << std::hex << int{p.lower};
    }
    // U+00F7 and U+00D7 are signs, and U+0138 has no capital.
    ASSERT_TRUE(writeAll(*root, u"\u00f7", {100}));
    ASSERT_TRUE(writeAll(*root, u"\u00d7", {101}));
    ASSERT_TRUE(writeAll(*root, u"\u0138", {102}));
  }
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  EXPECT_EQ(listNames(*root).size(), std::size(pairs) + 3);
  for (uint8_t i = 0; i < std::size(pairs); ++i) {
    EXPECT_EQ(readAll(*root, std::u16string(1, pairs[i].upper) + u"X"), std::vector<uint8_t>{i})
        << std::hex << int{pairs[i].lower};
  }
  EXPECT_EQ(readAll(*root, u"\u00f7"), std::vector<uint8_t>{100});
  EXPECT_EQ(readAll(*root, u"\u00d7"), std::vector<uint8_t>{101});
  EXPECT_EQ(readAll(*root, u"\u0138"), std::vector<uint8_t>{102});
}

TEST(CompoundFile, OpenElementsAreExclusive) {
  TempDir dir;
  std::string path = dir.file("excl.cfb");
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
  ASSERT_TRUE(writeAll(*root, u"s", pattern(10, 1)));
  std::unique_ptr<Storage> sub, again;
  ASSERT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
  std::unique_ptr<Stream> a, b, inner;
  ASSERT_EQ(root->OpenStream(u"s", kRW, a), STG_OK);
  EXPECT_EQ(root->OpenStream(u"s", kRO, b), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->CreateStream(u"s", kCreate, b), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->RenameElement(u"s", u"t"), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStorage(u"sub", kRW, again), STG_E_ACCESSDENIED);
  ASSERT_EQ(sub->CreateStream(u"in", kCreate, inner), STG_OK);
  sub.reset();
  EXPECT_EQ(root->DestroyElement(u"sub"), STG_E_ACCESSDENIED);  // something inside is open
  inner.reset();
  EXPECT_EQ(root->DestroyElement(u"sub"), STG_OK);
  a.reset();
  EXPECT_EQ(root->OpenStream(u"s", kRO, b), STG_OK);
  // The file itself: a second opener is refused while it is open.
  std::unique_ptr<Storage> second;
  EXPECT_EQ(StgOpenStorage(path, kRO, second), STG_E_SHAREVIOLATION);
  EXPECT_EQ(StgIsStorageFile(path), STG_OK);
  EXPECT_TRUE(StgIsFileInUse(path));
  b.reset();
  root.reset();
  EXPECT_FALSE(StgIsFileInUse(path));
  EXPECT_EQ(StgOpenStorage(path, kRO, second), STG_OK);
  EXPECT_TRUE(StgIsFileInUse(path));  // by a reader too
  second.reset();
  EXPECT_FALSE(StgIsFileInUse(dir.file("missing.cfb")));
  EXPECT_EQ(StgOpenStorage(dir.file("missing.cfb"), kRO, root), STG_E_FILENOTFOUND);
}

TEST(CompoundFile, ReadOnlyFilesRefuseEveryChange) {
  TempDir dir;
  std::string path = dir.file("ro.cfb");
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"s", pattern(10, 1)));
  }
  auto before = readFile(path);
  std::unique_ptr<Storage> root, sub;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  std::unique_ptr<Stream> s;
  EXPECT_EQ(root->CreateStream(u"n", kCreate, s), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->OpenStorage(u"sub", kRW, sub), STG_E_ACCESSDENIED);
  EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
  ASSERT_EQ(root->OpenStream(u"s", kRO, s), STG_OK);
  ULONG n = 0;
  EXPECT_EQ(s->Write("x", 1, &n), STG_E_ACCESSDENIED);
  s.reset();
  root.reset();
  EXPECT_EQ(readFile(path), before);
}

TEST(CompoundFile, FreedSectorsAreReusedAndTheFileShrinks) {
  TempDir dir;
  std::string path = dir.file("reuse.cfb");
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
  ASSERT_TRUE(writeAll(*root, u"keep", pattern(5000, 1)));
  ASSERT_TRUE(writeAll(*root, u"big", pattern(1 << 20, 2)));
  ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
  size_t full = readFile(path).size();
  size_t first = 0;
  for (int round = 0; round < 6; ++round) {
    ASSERT_EQ(root->DestroyElement(u"big"), STG_OK);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"big", pattern(1 << 20, 3 + round)));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
    size_t now = readFile(path).size();
    EXPECT_LE(now, full + 32 * 512) << "round " << round;
    if (round == 0) first = now;
    EXPECT_LE(now, first) << "round " << round;  // no growth from round to round
  }
  ASSERT_EQ(root->DestroyElement(u"big"), STG_OK);
  ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
  EXPECT_LT(readFile(path).size(), 64u * 1024);
  EXPECT_EQ(readAll(*root, u"keep"), pattern(5000, 1));
}

TEST(CompoundFile, RenameStatClassAndTimesPersist) {
  TempDir dir;
  std::string path = dir.file("stat.cfb");
  const CLSID cls{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    ASSERT_EQ(root->CreateStorage(u"old", kCreate, sub), STG_OK);
    ASSERT_EQ(sub->SetClass(cls), STG_OK);
    sub.reset();
    ASSERT_TRUE(writeAll(*root, u"other", {1}));
    EXPECT_EQ(root->RenameElement(u"old", u"OTHER"), STG_E_FILEALREADYEXISTS);
    ASSERT_EQ(root->RenameElement(u"old", u"renamed"), STG_OK);
    EXPECT_EQ(root->RenameElement(u"gone", u"x"), STG_E_FILENOTFOUND);
  }
  std::unique_ptr<Storage> root, sub;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  EXPECT_EQ(listNames(*root), (std::vector<std::string>{"f:other", "d:renamed"}));
  ASSERT_EQ(root->OpenStorage(u"renamed", kRO, sub), STG_OK);
  STATSTG st;
  ASSERT_EQ(sub->Stat(st, STATFLAG_DEFAULT), STG_OK);
  EXPECT_EQ(st.name, u"renamed");
  EXPECT_EQ(st.type, STGTY_STORAGE);
  EXPECT_EQ(st.clsid, cls);
  EXPECT_NE(st.ctime.dwHighDateTime, 0u);
  std::unique_ptr<Stream> s;
  ASSERT_EQ(root->OpenStream(u"other", kRO, s), STG_OK);
  ASSERT_EQ(s->Stat(st, STATFLAG_NONAME), STG_OK);
  EXPECT_TRUE(st.name.empty());
  EXPECT_EQ(st.type, STGTY_STREAM);
  EXPECT_EQ(st.size, 1u);
}

TEST(CompoundFile, DeleteOnReleaseRemovesTheFile) {
  TempDir dir;
  std::string path = dir.file("temp.cfb");
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate | STGM_DELETEONRELEASE, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"s", {1, 2}));
    EXPECT_EQ(StgIsStorageFile(path), STG_OK);
  }
  EXPECT_EQ(StgIsStorageFile(path), STG_E_FILENOTFOUND);
}

TEST(CompoundFile, CreateWithoutTheCreateFlagKeepsAnExistingFile) {
  TempDir dir;
  std::string path = dir.file("keep.txt");
  writeFile(path, {'h', 'i'});
  std::unique_ptr<Storage> root;
  EXPECT_EQ(StgCreateDocfile(path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), STG_E_FILEALREADYEXISTS);
  EXPECT_EQ(readFile(path), (std::vector<uint8_t>{'h', 'i'}));
  EXPECT_EQ(StgIsStorageFile(path), STG_S_FALSE);
}

TEST(CompoundFile, SeekSetSizeAndCopyTo) {
  TempDir dir;
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateDocfile(dir.file("seek.cfb"), kCreate, root), STG_OK);
  std::unique_ptr<Stream> a, b;
  ASSERT_EQ(root->CreateStream(u"a", kCreate, a), STG_OK);
  ASSERT_EQ(root->CreateStream(u"b", kCreate, b), STG_OK);
  auto data = pattern(9000, 4);
  ULONG n;
  ASSERT_EQ(a->Write(data.data(), 9000, &n), STG_OK);
  uint64_t pos = 0;
  EXPECT_EQ(a->Seek(-4, STREAM_SEEK_END, &pos), STG_OK);
  EXPECT_EQ(pos, 8996u);
  EXPECT_EQ(a->Seek(-10000, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(a->Seek(0, 7, &pos), STG_E_INVALIDFUNCTION);
  uint8_t buf[8];
  ASSERT_EQ(a->Read(buf, 8, &n), STG_OK);
  EXPECT_EQ(n, 4u);  // short only at the end
  ASSERT_EQ(a->Seek(100, STREAM_SEEK_SET, nullptr), STG_OK);
  uint64_t r = 0, w = 0;
  ASSERT_EQ(a->CopyTo(*b, 5000, &r, &w), STG_OK);
  EXPECT_EQ(r, 5000u);
  EXPECT_EQ(w, 5000u);
  a.reset();
  b.reset();
  EXPECT_EQ(readAll(*root, u"b"), std::vector<uint8_t>(data.begin() + 100, data.begin() + 5100));
  // Writing past the end leaves a zero gap.
  ASSERT_EQ(root->OpenStream(u"b", kRW, b), STG_OK);
  ASSERT_EQ(b->Seek(6000, STREAM_SEEK_SET, nullptr), STG_OK);
  ASSERT_EQ(b->Write("z", 1, &n), STG_OK);
  b.reset();
  auto got = readAll(*root, u"b");
  ASSERT_EQ(got.size(), 6001u);
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 5000, got.begin() + 6000), std::vector<uint8_t>(1000, 0));
}

TEST(CompoundFile, LargeFilesUseTheDifatAndDirectoryTreesStayRedBlack) {
  TempDir dir;
  std::string path = dir.file("large.cfb");
  auto big = pattern(8 << 20, 9);  // more FAT sectors than the header lists
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"big", big));
    ASSERT_EQ(root->CreateStorage(u"many", kCreate, sub), STG_OK);
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(writeAll(*sub, u("n" + std::to_string(i * 37 % 101)), {uint8_t(i)}));
    for (int i = 0; i < 20; i += 3) ASSERT_EQ(sub->DestroyElement(u("n" + std::to_string(i * 37 % 101))), STG_OK);
  }
  RawFile raw;
  ASSERT_TRUE(readRaw(readFile(path), raw));
  EXPECT_GT(raw.numFat, 109u);
  EXPECT_GE(raw.numDifat, 1u);
  for (uint32_t i = 0; i < raw.entries.size(); ++i) {
    if (raw.entries[i].type != 1 && raw.entries[i].type != 5) continue;
    EXPECT_EQ(checkTree(raw, i), "") << "entry " << i;
  }
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  EXPECT_EQ(readAll(*root, u"big"), big);
}

TEST(CompoundFile, TreesOfEveryShapeAreValid) {
  for (int n : {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 33}) {
    auto data = std::make_shared<SharedBytes>();
    {
      std::unique_ptr<Storage> root;
      ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
      for (int i = 0; i < n; ++i) ASSERT_TRUE(writeAll(*root, u("e" + std::to_string(i)), {1}));
    }
    RawFile raw;
    ASSERT_TRUE(readRaw(data->bytes, raw));
    EXPECT_EQ(checkTree(raw, 0), "") << n << " children";
  }
}

// A model of the tree in memory, checked against the file after random changes, commits and reopens.
TEST(CompoundFile, RandomChangesMatchAModelAfterReopen) {
  auto data = std::make_shared<SharedBytes>();
  std::map<std::string, std::vector<uint8_t>> model;
  std::mt19937 rng(42);
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
  for (int op = 0; op < 400; ++op) {
    std::string name = "s" + std::to_string(rng() % 25);
    switch (rng() % 6) {
      case 0:
      case 1: {
        static const size_t sizes[] = {0, 10, 100, 4000, 4096, 5000, 30000};
        auto v = pattern(sizes[rng() % 7] + rng() % 50, static_cast<uint32_t>(op));
        ASSERT_TRUE(writeAll(*root, u(name), v));
        model[name] = v;
        break;
      }
      case 2:
        if (model.count(name)) {
          ASSERT_EQ(root->DestroyElement(u(name)), STG_OK);
          model.erase(name);
        }
        break;
      case 3:
        if (model.count(name)) {  // overwrite a piece in the middle
          auto& v = model[name];
          size_t at = v.empty() ? 0 : rng() % v.size();
          auto patch = pattern(rng() % 6000, static_cast<uint32_t>(op) + 1000);
          writePiece(*root, name, v, at, patch);
        }
        break;
      case 4:
        ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
        break;
      case 5:
        root.reset();
        ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRW, root), STG_OK);
        break;
    }
  }
  root.reset();
  ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
  std::vector<std::string> expected;
  for (auto& [name, bytes] : model) {
    expected.push_back(name);
    EXPECT_EQ(readAll(*root, u(name)), bytes) << name;
  }
  auto names = listNames(*root);
  EXPECT_EQ(names.size(), expected.size());
}

// A file open for writing reads its streams as runs of sectors until they change: reads between changes, in
// the same open and after reopening, always give the bytes last written.
TEST(CompoundFile, ReadsBetweenChangesSeeTheLastBytesWritten) {
  auto data = std::make_shared<SharedBytes>();
  std::map<std::string, std::vector<uint8_t>> model;
  std::mt19937 rng(7);
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
  for (int op = 0; op < 600; ++op) {
    const std::string name = "s" + std::to_string(rng() % 8);
    const bool known = model.count(name) != 0;
    switch (rng() % 7) {  // reads two times in seven
      case 0: {           // sizes on either side of the mini-stream cutoff
        static const size_t sizes[] = {10, 4000, 5000, 30000, 70000};
        auto v = pattern(sizes[rng() % 5] + rng() % 50, static_cast<uint32_t>(op));
        ASSERT_TRUE(writeAll(*root, u(name), v));
        model[name] = v;
        break;
      }
      case 1:
        if (known) {
          ASSERT_EQ(root->DestroyElement(u(name)), STG_OK);
          model.erase(name);
        }
        break;
      case 2:
        if (known) {  // a piece written in the middle or past the end
          auto& v = model[name];
          const size_t at = rng() % (v.size() + 1);
          writePiece(*root, name, v, at, pattern(rng() % 9000, static_cast<uint32_t>(op) + 1000));
        }
        break;
      case 3:
        if (known) {  // shrunk, sometimes below the cutoff
          std::unique_ptr<Stream> s;
          ASSERT_EQ(root->OpenStream(u(name), kRW, s), STG_OK);
          auto& v = model[name];
          v.resize(v.size() / 2);
          ASSERT_EQ(s->SetSize(v.size()), STG_OK);
        }
        break;
      case 4:  // committed, and every other time opened again
        ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
        if (rng() % 2 == 0) {
          root.reset();
          ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRW, root), STG_OK);
        }
        break;
      default:
        if (known) {
          ASSERT_EQ(readAll(*root, u(name)), model[name]) << name << " at " << op;
        }
        break;
    }
  }
}

// Two streams grown in turns interleave their sectors: opened for reading, their chains are held as runs of
// adjacent sectors, and reads from any position, within a run or across runs, give the written bytes.
TEST(CompoundFile, InterleavedStreamsReadBackFromAnyPositionWhenOpenForReading) {
  auto data = std::make_shared<SharedBytes>();
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
  const std::vector<uint8_t> a = pattern(300000, 1), b = pattern(300000, 2);
  {
    std::unique_ptr<Stream> sa, sb;
    ASSERT_EQ(root->CreateStream(u"a", kCreate, sa), STG_OK);
    ASSERT_EQ(root->CreateStream(u"b", kCreate, sb), STG_OK);
    const size_t pieces[] = {512, 1536, 7000, 4096, 33};
    for (size_t at = 0, k = 0; at < a.size(); ++k) {
      const size_t n = std::min(pieces[k % 5], a.size() - at);
      ULONG put = 0;
      ASSERT_EQ(sa->Write(a.data() + at, static_cast<ULONG>(n), &put), STG_OK);
      ASSERT_EQ(sb->Write(b.data() + at, static_cast<ULONG>(n), &put), STG_OK);
      at += n;
    }
  }
  ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
  root.reset();
  ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
  EXPECT_EQ(readAll(*root, u"a"), a);
  EXPECT_EQ(readAll(*root, u"b"), b);
  std::unique_ptr<Stream> s;
  ASSERT_EQ(root->OpenStream(u"b", kRO, s), STG_OK);
  std::mt19937 rng(9);
  for (int i = 0; i < 200; ++i) {
    const size_t at = rng() % b.size(), n = rng() % 20000;
    std::vector<uint8_t> got(n);
    ULONG read = 0;
    ASSERT_EQ(s->Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr), STG_OK);
    ASSERT_EQ(s->Read(got.data(), static_cast<ULONG>(n), &read), STG_OK);
    const size_t expected = std::min(n, b.size() - at);
    ASSERT_EQ(read, expected);
    got.resize(read);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), b.begin() + static_cast<long>(at))) << at << " " << n;
  }
}

// Every prefix of the writes of a change is a possible failure point: the file must read as the last commit.
namespace {
using Model = std::map<std::string, std::vector<uint8_t>>;  // "name" or "storage/name"

// Two regular streams grown in turns (so each lies in several runs), a mini stream and a stream in a storage:
// more than one sector of FAT.
std::vector<uint8_t> runsFixture(Model& model) {
  model = {{"big", pattern(70000, 1)}, {"other", pattern(40000, 2)}, {"small", pattern(300, 3)},
           {"sub/inner", pattern(5000, 4)}};
  auto data = std::make_shared<SharedBytes>();
  std::unique_ptr<Storage> root, sub;
  EXPECT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(data), 3, root), STG_OK);
  std::unique_ptr<Stream> big, other;
  EXPECT_EQ(root->CreateStream(u"big", kCreate, big), STG_OK);
  EXPECT_EQ(root->CreateStream(u"other", kCreate, other), STG_OK);
  for (size_t at = 0; at < 70000; at += 5000) {
    ULONG put = 0;
    EXPECT_EQ(big->Write(model["big"].data() + at, 5000, &put), STG_OK);
    if (at < 40000) {
      EXPECT_EQ(other->Write(model["other"].data() + at, 5000, &put), STG_OK);
    }
  }
  big.reset();
  other.reset();
  EXPECT_TRUE(writeAll(*root, u"small", model["small"]));
  EXPECT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
  EXPECT_TRUE(writeAll(*sub, u"inner", model["sub/inner"]));
  sub.reset();
  EXPECT_EQ(root->Commit(STGC_DEFAULT), STG_OK);
  return data->bytes;
}

// Opens a copy of the bytes in a store of its own (data).
std::unique_ptr<Storage> openCopy(const std::vector<uint8_t>& bytes, DWORD mode, std::shared_ptr<SharedBytes>& data) {
  data = std::make_shared<SharedBytes>();
  data->bytes = bytes;
  std::unique_ptr<Storage> root;
  EXPECT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), mode, root), STG_OK);
  return root;
}

// Compares every stream of the model and the number of elements at the root.
void expectModel(Storage& root, const Model& model, const std::string& context) {
  size_t atRoot = 0;
  bool sub = false;
  for (const auto& [name, bytes] : model) {
    const size_t slash = name.find('/');
    if (slash == std::string::npos) {
      ++atRoot;
      EXPECT_EQ(readAll(root, u(name)), bytes) << name << ", " << context;
      continue;
    }
    sub = true;
    std::unique_ptr<Storage> storage;
    ASSERT_EQ(root.OpenStorage(u(name.substr(0, slash)), kRW & ~STGM_READWRITE, storage), STG_OK) << context;
    EXPECT_EQ(readAll(*storage, u(name.substr(slash + 1))), bytes) << name << ", " << context;
  }
  EXPECT_EQ(listNames(root).size(), atRoot + (sub ? 1 : 0)) << context;
}
}  // namespace

// A file open for writing reads its streams without its sector table, which it reads back at the first change;
// whatever that change is, the file afterwards holds exactly the changed content.
TEST(CompoundFile, AWritableOpenReadsWithoutItsSectorTableAndChangesAfterReadingItBack) {
  Model original;
  const std::vector<uint8_t> fixture = runsFixture(original);
  RawFile raw;
  ASSERT_TRUE(readRaw(fixture, raw));
  ASSERT_GE(raw.numFat, 2u);
  struct Change {
    const char* what;
    std::function<void(Storage&, Model&)> apply;
  };
  const Change changes[] = {
      {"write inside a regular stream",
       [](Storage& r, Model& m) { writePiece(r, "big", m["big"], 1000, pattern(3000, 10)); }},
      {"write inside a mini stream", [](Storage& r, Model& m) { writePiece(r, "small", m["small"], 10, pattern(100, 11)); }},
      {"extend a stream", [](Storage& r, Model& m) { writePiece(r, "other", m["other"], 40000, pattern(20000, 12)); }},
      {"shrink a stream below the cutoff",
       [](Storage& r, Model& m) {
         std::unique_ptr<Stream> s;
         ASSERT_EQ(r.OpenStream(u"big", kRW, s), STG_OK);
         ASSERT_EQ(s->SetSize(100), STG_OK);
         m["big"].resize(100);
       }},
      {"create a stream", [](Storage& r, Model& m) { ASSERT_TRUE(writeAll(r, u"new", m["new"] = pattern(9000, 13))); }},
      {"replace a stream", [](Storage& r, Model& m) { ASSERT_TRUE(writeAll(r, u"other", m["other"] = pattern(500, 14))); }},
      {"delete a stream",
       [](Storage& r, Model& m) {
         ASSERT_EQ(r.DestroyElement(u"big"), STG_OK);
         m.erase("big");
       }},
      {"delete a storage",
       [](Storage& r, Model& m) {
         ASSERT_EQ(r.DestroyElement(u"sub"), STG_OK);
         m.erase("sub/inner");
       }},
      {"rename a stream",
       [](Storage& r, Model& m) {
         ASSERT_EQ(r.RenameElement(u"big", u"large"), STG_OK);
         m["large"] = m["big"];
         m.erase("big");
       }},
  };
  for (const Change& change : changes) {
    std::shared_ptr<SharedBytes> data;
    Model model = original;
    std::unique_ptr<Storage> root = openCopy(fixture, kRW, data);
    ASSERT_TRUE(root);
    data->logReads = true;
    expectModel(*root, model, change.what);
    for (const auto& [off, n] : data->reads)
      for (uint64_t s = off / 512; off >= 512 && s <= (off + n - 1) / 512; ++s)
        ASSERT_NE(raw.fat[s - 1], 0xFFFFFFFDu) << "read a table sector before " << change.what;
    change.apply(*root, model);
    ASSERT_EQ(root->Commit(STGC_DEFAULT), STG_OK) << change.what;
    expectModel(*root, model, std::string(change.what) + ", same open");
    root.reset();
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK) << change.what;
    expectModel(*root, model, std::string(change.what) + ", reopened");
  }
}

// When the sector table cannot be read back, the change that needed it fails and the file keeps its bytes; once
// reads work again, the same open makes the change.
TEST(CompoundFile, AChangeThatCannotReadTheSectorTableBackFailsAndLeavesTheFile) {
  Model model;
  const std::vector<uint8_t> fixture = runsFixture(model);
  struct Attempt {
    const char* what;
    std::function<HRESULT(Storage&)> run;
  };
  const auto writeTo = [](const char16_t* name, size_t at, size_t n) {
    return [=](Storage& r) {
      std::unique_ptr<Stream> s;
      HRESULT hr = r.OpenStream(name, kRW, s);
      if (SUCCEEDED(hr)) hr = s->Seek(static_cast<int64_t>(at), STREAM_SEEK_SET, nullptr);
      const std::vector<uint8_t> bytes = pattern(n, 20);
      ULONG put = 0;
      return SUCCEEDED(hr) ? s->Write(bytes.data(), static_cast<ULONG>(n), &put) : hr;
    };
  };
  const Attempt attempts[] = {
      {"write inside a regular stream", writeTo(u"big", 100, 1000)},
      {"write inside a mini stream", writeTo(u"small", 0, 10)},
      {"extend a stream", writeTo(u"other", 40000, 1000)},
      {"set a size",
       [](Storage& r) {
         std::unique_ptr<Stream> s;
         HRESULT hr = r.OpenStream(u"other", kRW, s);
         return SUCCEEDED(hr) ? s->SetSize(10) : hr;
       }},
      {"replace a stream",
       [](Storage& r) {
         std::unique_ptr<Stream> s;
         return r.CreateStream(u"big", kCreate, s);
       }},
      {"delete a storage", [](Storage& r) { return r.DestroyElement(u"sub"); }},
      {"commit a new stream",
       [](Storage& r) {
         std::unique_ptr<Stream> s;
         HRESULT hr = r.CreateStream(u"new", kCreate, s);
         return SUCCEEDED(hr) ? r.Commit(STGC_DEFAULT) : hr;
       }},
  };
  for (const Attempt& attempt : attempts) {
    std::shared_ptr<SharedBytes> data;
    std::unique_ptr<Storage> root = openCopy(fixture, kRW, data);
    ASSERT_TRUE(root);
    data->failReads = true;
    EXPECT_TRUE(FAILED(attempt.run(*root))) << attempt.what;
    root.reset();
    EXPECT_EQ(data->bytes, fixture) << attempt.what;
    data->failReads = false;
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK) << attempt.what;
    expectModel(*root, model, attempt.what);
  }

  std::shared_ptr<SharedBytes> data;
  std::unique_ptr<Storage> root = openCopy(fixture, kRW, data);
  ASSERT_TRUE(root);
  data->failReads = true;
  {
    std::unique_ptr<Stream> s;
    ASSERT_EQ(root->OpenStream(u"big", kRW, s), STG_OK);
    ULONG put = 0;
    EXPECT_TRUE(FAILED(s->Write("x", 1, &put)));
  }
  data->failReads = false;
  writePiece(*root, "big", model["big"], 69990, pattern(3000, 21));
  root.reset();
  ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
  expectModel(*root, model, "after a failed reload");
}

// A file open for reading becomes writable in place, unless its bytes changed since they were loaded: then it
// stays open for reading, and the caller opens it anew.
TEST(CompoundFile, AFileOpenForReadingBecomesWritableUnlessItChangedSinceTheOpen) {
  Model original;
  const std::vector<uint8_t> fixture = runsFixture(original);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> meanwhile;
    HRESULT expected;
  };
  const Case cases[] = {
      {"unchanged", [](std::vector<uint8_t>&) {}, STG_OK},
      {"header changed", [](std::vector<uint8_t>& b) { b[0x50] ^= 1; }, STG_E_REVERTED},
      {"length changed", [](std::vector<uint8_t>& b) { b.resize(b.size() + 512); }, STG_E_REVERTED},
  };
  for (const Case& c : cases) {
    std::shared_ptr<SharedBytes> data;
    Model model = original;
    std::unique_ptr<Storage> root = openCopy(fixture, kRO, data);
    ASSERT_TRUE(root);
    expectModel(*root, model, c.what);
    c.meanwhile(data->bytes);
    const std::vector<uint8_t> before = data->bytes;
    ASSERT_EQ(root->ReopenForWriting(kRW), c.expected) << c.what;
    if (c.expected != STG_OK) {
      std::unique_ptr<Stream> s;
      EXPECT_EQ(root->CreateStream(u"new", kCreate, s), STG_E_ACCESSDENIED) << c.what;
      root.reset();
      EXPECT_EQ(data->bytes, before) << c.what;
      continue;
    }
    writePiece(*root, "big", model["big"], 60000, pattern(20000, 30));
    ASSERT_TRUE(writeAll(*root, u"new", model["new"] = pattern(100, 31)));
    root.reset();
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK);
    expectModel(*root, model, c.what);
  }
}

// On disk, the file made writable is locked as one opened for writing; a file replaced under its path since the
// open is not taken for it. A file held on a writable handle from the open keeps that handle.
TEST(CompoundFile, AFileOnDiskMadeWritableIsLockedAndAReplacedOneIsRefused) {
  for (const bool writableHandle : {false, true}) {
    SCOPED_TRACE(writableHandle ? "writable handle" : "read-only handle");
    TempDir dir;
    const std::string path = dir.file("run.dat"), other = dir.file("other.dat");
    Model model;
    writeFile(path, runsFixture(model));
    writeFile(other, readFile(path));
    {
      std::unique_ptr<Storage> root, second;
      ASSERT_EQ(StgOpenStorage(path, kRO, root, writableHandle), STG_OK);
      EXPECT_EQ(StgOpenStorage(path, kRO, second), STG_E_SHAREVIOLATION);
      std::unique_ptr<Stream> s;
      EXPECT_EQ(root->CreateStream(u"early", kCreate, s), STG_E_ACCESSDENIED);
      ASSERT_EQ(root->ReopenForWriting(kRW), STG_OK);
      EXPECT_EQ(StgOpenStorage(path, kRO, second), STG_E_SHAREVIOLATION);
      ASSERT_TRUE(writeAll(*root, u"small", model["small"] = pattern(2000, 40)));
    }
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgOpenStorage(path, kRO, root, writableHandle), STG_OK);
    expectModel(*root, model, "after the reopen");
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_EQ(root->ReopenForWriting(kRW), STG_E_REVERTED);
  }
}

// On disk, a file whose header or length changed in place since the open is not taken for the one loaded, small
// enough to be read whole or not, on either kind of handle.
TEST(CompoundFile, AFileOnDiskChangedInPlaceIsNotMadeWritable) {
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"header", [](std::vector<uint8_t>& b) { b[8] ^= 0xFF; }},
      {"length", [](std::vector<uint8_t>& b) { b.resize(b.size() + 512, 0); }},
  };
  for (const bool large : {false, true})
    for (const bool writableHandle : {false, true})
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (large ? ", large" : ", small") + (writableHandle ? ", writable" : ""));
        TempDir dir;
        const std::string path = dir.file("run.dat");
        Model model;
        {
          std::unique_ptr<Storage> root;
          ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
          ASSERT_TRUE(writeAll(*root, u"big", model["big"] = pattern(large ? 200000 : 20000, 3)));
        }
        std::unique_ptr<Storage> root;
        ASSERT_EQ(StgOpenStorage(path, kRO, root, writableHandle), STG_OK);
        std::vector<uint8_t> bytes = readFile(path);
        c.change(bytes);
        writeFile(path, bytes);
        EXPECT_EQ(root->ReopenForWriting(kRW), STG_E_REVERTED);
      }
}

// Records read a few bytes at a time come from blocks kept by the file; each write reaches the blocks it covers, so
// a record read, changed and read again, across commits and a reopen, always shows its latest bytes.
TEST(CompoundFile, SmallReadsOnDiskSeeEveryWrite) {
  TempDir dir;
  const std::string path = dir.file("records.dat");
  std::map<std::string, std::vector<uint8_t>> model{{"mini", pattern(3000, 1)}, {"large", pattern(9000, 2)}};
  std::mt19937 rng(7);
  const auto expectRecord = [&](Storage& root, const std::string& name, size_t at, size_t n, const std::string& what) {
    const std::vector<uint8_t>& bytes = model[name];
    n = std::min(n, bytes.size() - at);
    std::unique_ptr<Stream> s;
    ASSERT_EQ(root.OpenStream(u(name), kRO, s), STG_OK) << what;
    std::vector<uint8_t> got(n);
    ULONG read = 0;
    ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, nullptr), STG_OK);
    ASSERT_EQ(s->Read(got.data(), static_cast<ULONG>(n), &read), STG_OK);
    ASSERT_EQ(read, n) << what;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
        << what << ": " << name << " at " << at;
  };
  const auto changeAndCheck = [&](Storage& root, int round) {
    const std::string name = round % 2 ? "large" : "mini";
    const std::string what = "round " + std::to_string(round);
    const size_t at = rng() % (model[name].size() - 64);
    expectRecord(root, name, at, 64, what + " before");
    writePiece(root, name, model[name], at + 8, pattern(1 + rng() % 40, static_cast<uint32_t>(round) + 10));
    expectRecord(root, name, at, 64, what + " after");
  };
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    for (auto& [name, bytes] : model) ASSERT_TRUE(writeAll(*root, u(name), bytes));
    for (int round = 0; round < 40; ++round) {
      changeAndCheck(*root, round);
      if (round % 5 == 4) {
        ASSERT_EQ(root->Commit(0), STG_OK);
      }
    }
  }
  std::unique_ptr<Storage> root;
  ASSERT_EQ(StgOpenStorage(path, kRO, root, true), STG_OK);
  for (auto& [name, bytes] : model)
    for (size_t at = 0; at + 64 <= bytes.size(); at += 200) expectRecord(*root, name, at, 64, "opened again");
  ASSERT_EQ(root->ReopenForWriting(kRW), STG_OK);
  for (int round = 40; round < 60; ++round) changeAndCheck(*root, round);
}

TEST(CompoundFile, AWriteFailingMidwayLeavesTheCommittedContentIntact) {
  auto original = std::make_shared<SharedBytes>();
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateOnDevice(std::make_unique<MemoryDevice>(original), 3, root), STG_OK);
    ASSERT_TRUE(writeAll(*root, u"small", pattern(300, 1)));
    ASSERT_TRUE(writeAll(*root, u"large", pattern(70000, 2)));
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
    ASSERT_TRUE(writeAll(*sub, u"inner", pattern(5000, 3)));
  }
  auto change = [](Storage& root) {
    bool ok = writeAll(root, u"small", pattern(250, 11));  // replace a mini stream
    std::unique_ptr<Stream> s;
    ok = ok && SUCCEEDED(root.OpenStream(u"large", kRW, s));  // overwrite in place
    ULONG n;
    auto patch = pattern(20000, 12);
    ok = ok && SUCCEEDED(s->Seek(1000, STREAM_SEEK_SET, nullptr)) && SUCCEEDED(s->Write(patch.data(), 20000, &n));
    s.reset();
    ok = ok && SUCCEEDED(root.DestroyElement(u"sub"));
    ok = ok && writeAll(root, u"new", pattern(3 << 20, 13));  // grows the FAT
    return ok && SUCCEEDED(root.Commit(STGC_DEFAULT));
  };
  // Measure how much the full change writes.
  auto probe = std::make_shared<SharedBytes>(*original);
  {
    std::unique_ptr<Storage> root;
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(probe), kRW, root), STG_OK);
    ASSERT_TRUE(change(*root));
  }
  const size_t steps = 40;
  size_t total = 3 << 20;
  int failures = 0;
  for (size_t i = 0; i <= steps; ++i) {
    auto data = std::make_shared<SharedBytes>(*original);
    data->writeBudget = static_cast<long long>(total / steps * i + (i % 7) * 131);
    {
      std::unique_ptr<Storage> root;
      ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRW, root), STG_OK);
      if (!change(*root)) ++failures;
      data->writeBudget = 0;  // the device stays dead for the final release as well
    }
    data->writeBudget = -1;
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgOpenOnDevice(std::make_unique<MemoryDevice>(data), kRO, root), STG_OK) << "budget step " << i;
    EXPECT_EQ(readAll(*root, u"small"), pattern(300, 1)) << i;
    EXPECT_EQ(readAll(*root, u"large"), pattern(70000, 2)) << i;
    ASSERT_EQ(root->OpenStorage(u"sub", kRO, sub), STG_OK) << i;
    EXPECT_EQ(readAll(*sub, u"inner"), pattern(5000, 3)) << i;
  }
  EXPECT_EQ(failures, static_cast<int>(steps) + 1);
}

// A version-3 file that outgrows its size limit becomes a version-4 file, with its handles still working.
TEST(CompoundFile, AVersion3FileOutgrowingItsLimitBecomesVersion4) {
  struct Limit {
    Limit() { CompoundFile::setVersion3LimitForTesting(1 << 20); }
    ~Limit() { CompoundFile::setVersion3LimitForTesting(0x80000000ull); }
  } limit;
  TempDir dir;
  std::string path = dir.file("grow.cfb");
  auto big = pattern(3 << 20, 5);
  {
    std::unique_ptr<Storage> root, sub;
    ASSERT_EQ(StgCreateDocfile(path, kCreate, root), STG_OK);
    ASSERT_EQ(root->SectorSize(), 512u);
    ASSERT_TRUE(writeAll(*root, u"small", pattern(100, 1)));
    ASSERT_EQ(root->CreateStorage(u"sub", kCreate, sub), STG_OK);
    ASSERT_TRUE(writeAll(*sub, u"inner", pattern(5000, 2)));
    std::unique_ptr<Stream> s;
    ASSERT_EQ(root->CreateStream(u"big", kCreate, s), STG_OK);
    for (size_t at = 0; at < big.size(); at += 65536) {
      ULONG n = 0;
      ASSERT_EQ(s->Write(big.data() + at, 65536, &n), STG_OK) << at;
    }
    EXPECT_EQ(root->SectorSize(), 4096u);
    ASSERT_TRUE(writeAll(*sub, u"after", pattern(50, 3)));  // the open sub-storage carries on
    std::vector<uint8_t> back(100);
    ULONG n = 0;
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), STG_OK);
    ASSERT_EQ(s->Read(back.data(), 100, &n), STG_OK);
    EXPECT_EQ(back, std::vector<uint8_t>(big.begin(), big.begin() + 100));
    std::unique_ptr<Storage> second;
    EXPECT_EQ(StgOpenStorage(path, kRO, second), STG_E_SHAREVIOLATION);  // still locked
  }
  std::unique_ptr<Storage> root, sub;
  ASSERT_EQ(StgOpenStorage(path, kRO, root), STG_OK);
  EXPECT_EQ(root->SectorSize(), 4096u);
  EXPECT_EQ(readAll(*root, u"big"), big);
  EXPECT_EQ(readAll(*root, u"small"), pattern(100, 1));
  ASSERT_EQ(root->OpenStorage(u"sub", kRO, sub), STG_OK);
  EXPECT_EQ(readAll(*sub, u"inner"), pattern(5000, 2));
  EXPECT_EQ(readAll(*sub, u"after"), pattern(50, 3));
  EXPECT_EQ(listNames(*root), (std::vector<std::string>{"f:big", "d:sub", "f:small"}));
}
