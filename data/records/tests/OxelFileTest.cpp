/*
 * Checks the Oxel file format against images put together byte by byte, so that writer and reader
 * can't agree on a shared mistake. A file is a header followed by a chain of directory entries,
 * each with an object set behind it; a set has its own small directory of records. The helpers at
 * the top build these layers from the inside out, and the tests compare them with what the classes
 * write, read them back and then damage single words. Reading a file loads only the entries, and a
 * set is fetched later through getFileObj, so damage inside a set shows up at that second step.
 */
#include "data/records/COxelFile.h"
#include "data/records/COxelExperimentConditions.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <random>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::Hex;
using recordtest::TempDir;
using recordtest::W32;
using Bytes = std::vector<uint8_t>;

// Low byte first.
Bytes W16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes F64(double v) {
  const uint64_t b = std::bit_cast<uint64_t>(v);
  return Cat({W32(static_cast<uint32_t>(b)), W32(static_cast<uint32_t>(b >> 32))});
}
// The 16 bytes that open each record: total size, type, version and two zero words. The type is at
// offset 4 and the version at 6, which the damage tests rely on.
Bytes ObjHeader(uint32_t size, uint16_t type) { return Cat({W32(size), W16(type), W16(0x0100), W32(0), W32(0)}); }

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector, which then fails the comparison with the
  // expected bytes.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const Bytes& data) {
  // The stream is a temporary, so the file is flushed and closed when the statement ends and can
  // be read at once.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Free text of one string: 16 + 1 + n + 1 bytes.
Bytes TextBytes(const std::string& s) {
  // One zero ends the string and the other ends the list.
  return Cat({ObjHeader(static_cast<uint32_t>(18 + s.size()), 3), Ascii(s), Hex("00 00")});
}

// A set holding one free-text record; the description sits at 32 when there is one.
Bytes SetBytes(const std::string& description, const std::string& text) {
  // The set's only directory entry follows the description: at 32 without one, at 34 behind "s2".
  const uint32_t dir = static_cast<uint32_t>(32 + description.size());
  const Bytes record = TextBytes(text);
  // Fixed part and description, a 32-byte entry, then the record. For "a" without a description
  // this is 32 + 32 + 19 = 83.
  const uint32_t size = dir + 32 + static_cast<uint32_t>(record.size());
  // The entry offset is written twice, as first and last entry, because there is only one. Offsets
  // count from the start of the set, not of the file, so the same bytes fit anywhere in a file.
  return Cat({ObjHeader(size, 10), W32(dir), W32(dir), W32(description.empty() ? 0 : 32),
              W32(static_cast<uint32_t>(description.size())), Ascii(description), ObjHeader(32, 9), W32(0), W32(0),
              W32(dir + 32), W32(static_cast<uint32_t>(record.size())), record});
}

// The value the fixture's clock returns, so both time words of a written header are known in
// advance.
constexpr uint32_t kNow = 1700000000;

// Three entries: sets of 83, 85 and 84 bytes behind a 36-byte header.
Bytes FileBytes() {
  // The sizes differ on purpose, so a wrong offset can't land on the right place by chance.
  const Bytes s1 = SetBytes("", "a"), s2 = SetBytes("s2", "b"), s3 = SetBytes("", "cd");
  EXPECT_EQ(s1.size(), 83u);
  EXPECT_EQ(s2.size(), 85u);
  EXPECT_EQ(s3.size(), 84u);
  // An entry takes 32 bytes plus its set, so the entries start at 36, 36 + 115 = 151 and 151 + 117
  // = 268, and the file ends at 268 + 116 = 384. Behind its header an entry holds the next entry,
  // the previous entry, and the offset and size of its set. Zero ends the chain in either
  // direction.
  return Cat(
      {Ascii("LEXO"),    W32(36),  W16(1),   W16(0x0100), W32(kNow), W32(kNow), W32(36), W32(36 + 115 + 117 + 116),
       W32(36),          W32(0),                                            //
       ObjHeader(32, 9), W32(151), W32(0),   W32(68),     W32(83),   s1,    // at 36
       ObjHeader(32, 9), W32(268), W32(36),  W32(183),    W32(85),   s2,    // at 151
       ObjHeader(32, 9), W32(0),   W32(151), W32(300),    W32(84),   s3});  // at 268
}

// The object counterpart of SetBytes: flattening the result must give the same bytes for the same
// arguments.
std::unique_ptr<COxelObjSet> Set(const std::string& description, const std::string& text) {
  auto set = std::make_unique<COxelObjSet>();
  set->qryDescription() = description;
  auto t = std::make_unique<COxelFreeText>();
  t->addString(text);
  set->addObject(std::move(t));
  return set;
}

class OxelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is static and shared by all headers, so TearDown has to reset it.
    COxelFileHeader::SetClock([] { return kNow; });
  }
  void TearDown() override { COxelFileHeader::SetClock(nullptr); }
  TempDir dir;
};

TEST_F(OxelFile, ThreeEntriesWriteTheFixtureAndReadBackInOrder) {
  COxelFile file;
  file.addFileObject(Set("", "a"));
  file.addFileObject(Set("s2", "b"));
  file.addFileObject(Set("", "cd"));
  const std::string path = dir.file("three.oxl");
  ASSERT_TRUE(file.writeFile(path));
  EXPECT_EQ(ReadAll(path), FileBytes());

  COxelFile back;
  ASSERT_TRUE(back.readFile(path));
  struct Expected {
    uint32_t prev, next;
    const char* description;
    const char* text;
  } expected[] = {{0, 151, "", "a"}, {36, 268, "s2", "b"}, {151, 0, "", "cd"}};
  // getFirstDirEntry starts a walk whose position is kept in the file object. Fetching a set
  // inside the loop must not disturb it.
  COxelDirectoryEntry* e = back.getFirstDirEntry();
  for (const auto& x : expected) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->qryPrevDirEntry(), x.prev);
    EXPECT_EQ(e->qryNextDirEntry(), x.next);
    EXPECT_EQ(e->qryDescription(), x.description);
    EXPECT_EQ(e->qryObject(), nullptr);  // sets load on demand
    COxelObjSet set;
    ASSERT_TRUE(back.getFileObj(e, set));
    EXPECT_EQ(set.qryDescription(), x.description);
    auto* text = dynamic_cast<COxelFreeText*>(set.getFirst());
    ASSERT_NE(text, nullptr);
    std::string s;
    EXPECT_TRUE(text->getString(0, s));
    EXPECT_EQ(s, x.text);
    e = back.getNextDirEntry();
  }
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(back.qryHeader()->qryCreationTime(), kNow);
  // This is the end of the file, 384, and not the start of the last entry, which is 268.
  EXPECT_EQ(back.qryHeader()->qryLastEntryOffset(), 384u);
}

TEST_F(OxelFile, FilesWithoutEntriesReadAsEmpty) {
  COxelFile file;
  // Setting a description is enough to make the file writable without entries.
  file.qryFileDescription() = "run";
  const std::string path = dir.file("empty.oxl");
  ASSERT_TRUE(file.writeFile(path));
  // The header grows by the 3 description bytes to 39. The description starts at 36, and the
  // first-entry word at offset 20 is 0.
  const Bytes expected = Cat({Ascii("LEXO"), W32(39), W16(1), W16(0x0100), W32(kNow), W32(kNow), W32(0), W32(39),
                              W32(36), W32(3), Ascii("run")});
  EXPECT_EQ(ReadAll(path), expected);
  COxelFile back;
  EXPECT_TRUE(back.readFile(path));
  EXPECT_EQ(back.qryFileDescription(), "run");
  EXPECT_EQ(back.getFirstDirEntry(), nullptr);

  // Older files put the header size in the first-entry field.
  Bytes old = expected;
  // One byte is enough, as the other three of the word are already zero. 39 is also the end of the
  // file, so no entry can be there.
  old[20] = 39;
  WriteAll(path, old);
  COxelFile older;
  EXPECT_TRUE(older.readFile(path));
  EXPECT_EQ(older.getFirstDirEntry(), nullptr);

  COxelFile none;
  EXPECT_FALSE(none.writeFile(path));  // no header
  EXPECT_FALSE(none.writeFile(""));
  EXPECT_FALSE(none.readFile(dir.file("missing.oxl")));
}

TEST_F(OxelFile, DamagedFilesEndWithFalse) {
  const Bytes good = FileBytes();
  // Returns a damaged copy and leaves the good image alone, so each case has a single fault.
  auto with = [&](size_t at, const Bytes& word) {
    Bytes b = good;
    std::copy(word.begin(), word.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  struct Case {
    const char* name;
    Bytes data;
    // The offsets address entry fields: 268 + 16 is the next link of the third entry, 151 + 16
    // that of the second and 151 + 6 its version. The cut at 200 leaves the second entry whole
    // (151 to 183) but not its set, so two entries still count.
    size_t entries;  // read before the failure
  } cases[] = {
      {"wrong magic", with(0, Ascii("OXEL")), 0},
      {"header size 0", with(4, W32(0)), 0},
      {"header size past the end", with(4, W32(5000)), 0},
      {"cyclic chain", with(268 + 16, W32(36)), 3},
      {"entry past the end", with(151 + 16, W32(4000)), 2},
      {"entry of an old version", with(151 + 6, W16(0x00FF)), 1},
      {"truncated", Bytes(good.begin(), good.begin() + 200), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("bad.oxl");
    WriteAll(path, c.data);
    COxelFile file;
    EXPECT_FALSE(file.readFile(path));
    // Entries read before the fault stay available although readFile returned false.
    size_t n = 0;
    for (auto* e = file.getFirstDirEntry(); e; e = file.getNextDirEntry()) ++n;
    EXPECT_EQ(n, c.entries);
  }
  // An oversized set is refused on demand.
  const std::string path = dir.file("big.oxl");
  // Offset 68 is the size word of the first set. Its entry still says 83 bytes, and readFile
  // succeeds because it doesn't look into sets.
  WriteAll(path, with(68, W32(0x7FFFFFFF)));
  COxelFile file;
  ASSERT_TRUE(file.readFile(path));
  COxelObjSet set;
  EXPECT_FALSE(file.getFileObj(file.getFirstDirEntry(), set));
  // The damage stays local: the next set loads, even into an object whose last load failed.
  EXPECT_TRUE(file.getFileObj(file.getNextDirEntry(), set));
  EXPECT_FALSE(file.getFileObj(nullptr, set));
}

TEST(OxelRecords, DirectoryAndSetImagesPlaceTheDescription) {
  COxelDirectory dir;
  Bytes image(32);
  ASSERT_NE(dir.flatten(image.data(), image.size()), nullptr);
  // Without a description its offset is 0 and not 32; the offset appears only together with a
  // length.
  EXPECT_EQ(image, Cat({ObjHeader(32, 2), W32(0), W32(0), W32(0), W32(0)}));
  dir.qryDescription() = "xy";
  image.assign(34, 0);
  ASSERT_NE(dir.flatten(image.data(), image.size()), nullptr);
  EXPECT_EQ(image, Cat({ObjHeader(34, 2), W32(0), W32(0), W32(32), W32(2), Ascii("xy")}));

  for (const std::string& description : {std::string(), std::string("s2")}) {
    auto set = Set(description, "a");
    const Bytes expected = SetBytes(description, "a");
    image.assign(set->getSize(), 0);
    ASSERT_NE(set->flatten(image.data(), image.size()), nullptr);
    EXPECT_EQ(image, expected);
    COxelObjSet back;
    // The pointer returned must lie exactly behind the image.
    ASSERT_EQ(back.unflatten(expected.data(), expected.size()), expected.data() + expected.size());
    EXPECT_EQ(back.qryDescription(), description);
    ASSERT_EQ(back.getNumEntries(), 1u);
  }
  COxelObjSet empty;
  image.assign(32, 0);
  ASSERT_NE(empty.flatten(image.data(), image.size()), nullptr);
  COxelObjSet back;
  // A set without records is valid and differs from a failed read, which gives null.
  EXPECT_NE(back.unflatten(image.data(), image.size()), nullptr);
  EXPECT_EQ(back.getNumEntries(), 0u);
}

TEST(OxelRecords, SetsRestoreTheirRecordsByType) {
  COxelObjSet set;
  for (uint16_t type : {3, 3, 11, 3}) {
    if (type == 3) {
      auto t = std::make_unique<COxelFreeText>();
      // The name is the position in the set. The trace takes position 2, so the third text is
      // "t3".
      t->addString("t" + std::to_string(set.getNumEntries()));
      set.addObject(std::move(t));
    } else {
      set.addObject(std::make_unique<COxelTrace>());
    }
  }
  set.addObject(std::make_unique<COxelExperimentConditions>());
  set.addObject(std::make_unique<COxelObjSet>());  // nested: not restored
  Bytes image(set.getSize());
  ASSERT_NE(set.flatten(image.data(), image.size()), nullptr);
  COxelObjSet back;
  ASSERT_NE(back.unflatten(image.data(), image.size()), nullptr);
  std::string s;
  // A missing object or one of another type gives "?", so a failed search shows as a wrong text
  // instead of a crash.
  auto text = [&](COxelFileBaseObj* o) {
    auto* t = dynamic_cast<COxelFreeText*>(o);
    return t && t->getString(0, s) ? s : std::string("?");
  };
  EXPECT_EQ(text(back.findFirst(3)), "t0");
  // findNext goes on from the last hit and passes over the trace between "t1" and "t3".
  EXPECT_EQ(text(back.findNext(3)), "t1");
  EXPECT_EQ(text(back.findNext(3)), "t3");
  // Type 5 can only be the experiment conditions: the other records here are of type 3, 10 and 11.
  EXPECT_NE(back.findFirst(5), nullptr);
  EXPECT_EQ(back.findFirst(10), nullptr);
  int objects = 0;
  for (auto* o = back.getFirst(); o; o = back.getNext()) ++objects;
  // Six records were written. The nested set comes last, so the five before it are all reached;
  // placed earlier, it would end the walk there.
  EXPECT_EQ(objects, 5);  // the walk ends at the entry without an object
}

TEST(OxelRecords, FreeTextKeepsOneZeroPerEmptyString) {
  COxelFreeText t;
  EXPECT_EQ(t.addString("a"), 0);
  EXPECT_EQ(t.addString(""), 0);  // not added
  EXPECT_EQ(t.addString("bc"), 1);
  // The slot stays in the list as an empty string, so the next string gets index 2 and not 1.
  EXPECT_TRUE(t.replaceString(1, ""));
  EXPECT_EQ(t.addString("bc"), 2);
  EXPECT_FALSE(t.replaceString(3, "x"));
  std::string s;
  // An emptied slot and an index past the end answer alike.
  EXPECT_FALSE(t.getString(1, s));
  EXPECT_FALSE(t.getString(3, s));
  ASSERT_EQ(t.getSize(), 23u);
  Bytes image(23);
  ASSERT_EQ(t.flatten(image.data(), image.size()), image.data() + 23);
  // The zero of the empty slot is written behind "bc" and not in its place, where it would end the
  // list early. The size is 16 + 2 + 3 + 1 + 1 = 23.
  EXPECT_EQ(image, Cat({ObjHeader(23, 3), Ascii("a"), Hex("00"), Ascii("bc"), Hex("00 00 00")}));
  COxelFreeText back;
  ASSERT_NE(back.unflatten(image.data(), image.size()), nullptr);
  EXPECT_EQ(back.getNumStrings(), 2);
  // Empty slots don't survive the round trip: "bc" had index 2 and comes back as 1.
  EXPECT_TRUE(back.getString(1, s));
  EXPECT_EQ(s, "bc");
  // Another type reads no strings.
  image[4] = 4;
  COxelFreeText other;
  EXPECT_NE(other.unflatten(image.data(), image.size()), nullptr);
  EXPECT_EQ(other.getNumStrings(), 0);
}

TEST(OxelRecords, TracesStoreTheirPoints) {
  COxelTrace t;
  t.qryNumPoints() = 10;
  t.qryPointType() = 4;
  t.qryXReference() = 1.5;
  t.qryXDelta() = 0.25;
  // Ten points of type 4 take 8 bytes each.
  for (int i = 0; i < 80; ++i) t.qryYData().push_back(static_cast<uint8_t>(i));
  ASSERT_EQ(t.getSize(), 120u);
  Bytes image(120);
  ASSERT_NE(t.flatten(image.data(), image.size()), nullptr);
  // 40 fixed bytes come before the points: the header, the count, the point type and the two
  // doubles.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 40), Cat({ObjHeader(120, 11), W32(10), W32(4), F64(1.5), F64(0.25)}));
  COxelTrace back;
  ASSERT_EQ(back.unflatten(image.data(), image.size()), image.data() + 120);
  EXPECT_EQ(back.qryYData(), t.qryYData());
  // A point count beyond the bytes is refused.
  image[16] = 11;
  EXPECT_EQ(COxelTrace().unflatten(image.data(), image.size()), nullptr);
  // Data of a point type that cannot be read back is not written.
  t.qryPointType() = 7;
  EXPECT_EQ(t.flatten(image.data(), image.size()), nullptr);
  // Without data the unreadable point type no longer matters, and the 40 fixed bytes are written.
  t.qryYData().clear();
  image.assign(40, 0);
  EXPECT_NE(t.flatten(image.data(), image.size()), nullptr);
}

TEST(OxelRecords, ElectrosprayTraceKeepsItsHeaderRangesAndClaimsMoreRoomThanItUses) {
  CEsiTrace t;
  CEsiTrace::SpecHeader h{};
  // Values run from 1 to 251 and skip zero, so header bytes lost on the way can be told from
  // stored ones after reading.
  for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<uint8_t>(i % 251 + 1);
  h[0] = 2, h[1] = h[2] = h[3] = 0;  // two points
  Bytes none(600);
  EXPECT_EQ(t.flatten(none.data(), none.size()), nullptr);  // no header yet
  t.setSpecHeader(h);
  t.setData({{1.5f, 2.5f}, {7, -8}});
  t.qryTraceFlag() = 3;
  ASSERT_EQ(t.getSize(), 560u);
  // Filled with a value other than zero, so the zero words of the record header match only if
  // flatten writes them.
  Bytes image(560, 0xEE);
  // 20 bytes of header and flag, 100 bytes of the spectrum header and 2 * 8 bytes of points make
  // 136, although the size word claims 560.
  ASSERT_EQ(t.flatten(image.data(), image.size()), image.data() + 136);
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 20), Cat({ObjHeader(560, 26), W32(3)}));
  EXPECT_EQ(Bytes(image.begin() + 20, image.begin() + 56), Bytes(h.begin(), h.begin() + 36));
  // The stored ranges aren't in source order: bytes 88 to 103 come before 36 to 83.
  EXPECT_EQ(Bytes(image.begin() + 56, image.begin() + 72), Bytes(h.begin() + 88, h.begin() + 104));
  EXPECT_EQ(Bytes(image.begin() + 72, image.begin() + 120), Bytes(h.begin() + 36, h.begin() + 84));
  CEsiTrace back;
  // The bytes really used are enough; the reader doesn't insist on the 560 claimed. One byte less
  // is refused below.
  ASSERT_EQ(back.unflatten(image.data(), 136), image.data() + 136);
  ASSERT_NE(back.qrySpecHeader(), nullptr);
  const auto& got = *back.qrySpecHeader();
  EXPECT_TRUE(std::equal(h.begin(), h.begin() + 84, got.begin()));
  EXPECT_TRUE(std::equal(h.begin() + 88, h.begin() + 104, got.begin() + 88));
  // Bytes 84 to 87 and those from 104 on aren't stored, so they read back as zero.
  EXPECT_EQ(got[84], 0);
  EXPECT_EQ(got[527], 0);
  EXPECT_EQ(back.qryData().x, (std::vector<float>{1.5f, 2.5f}));
  EXPECT_EQ(back.qryData().y, (std::vector<int32_t>{7, -8}));
  EXPECT_EQ(back.getObjSize(), 560u);
  EXPECT_EQ(CEsiTrace().unflatten(image.data(), 135), nullptr);
}

TEST(OxelRecords, MutatedImagesNeverCrash) {
  COxelObjSet set;
  set.qryDescription() = "mix";
  auto t = std::make_unique<COxelFreeText>();
  t->addString("one");
  t->addString("two");
  set.addObject(std::move(t));
  auto trace = std::make_unique<COxelTrace>();
  trace->qryNumPoints() = 3;
  trace->qryPointType() = 1;
  trace->qryYData().assign(12, 1);
  set.addObject(std::move(trace));
  auto esi = std::make_unique<CEsiTrace>();
  CEsiTrace::SpecHeader h{};
  // The point count in the header has to match the three points set below.
  h[0] = 3;
  esi->setSpecHeader(h);
  esi->setData({{1, 2, 3}, {4, 5, 6}});
  set.addObject(std::move(esi));
  Bytes image(set.getSize());
  ASSERT_NE(set.flatten(image.data(), image.size()), nullptr);
  TempDir dir;
  const std::string path = dir.file("m.oxl");
  std::mt19937 rng(6210);
  const Bytes file = FileBytes();
  for (int round = 0; round < 2000; ++round) {
    // Odd rounds damage a set image held in memory, even rounds a whole file that has to go
    // through the disk.
    Bytes data = (round % 2) ? image : file;
    for (int i = 1 + static_cast<int>(rng() % 3); i > 0 && !data.empty(); --i) {
      const size_t at = rng() % data.size();
      if (rng() % 5 == 0)
        data.resize(at);
      else
        data[at] = static_cast<uint8_t>(rng());
    }
    if (round % 2) {
      COxelObjSet back;
      back.unflatten(data.data(), data.size());
    } else {
      WriteAll(path, data);
      COxelFile f;
      // The result is ignored on purpose: a failed read can leave entries behind, and their sets
      // are fetched as well.
      f.readFile(path);
      for (auto* e = f.getFirstDirEntry(); e; e = f.getNextDirEntry()) {
        COxelObjSet s;
        f.getFileObj(e, s);
      }
    }
  }
}

}  // namespace

TEST(OxelRecords, DirectoryReadEndsBehindItsLastEntryOrDescription) {
  const Bytes entryAt34 = Cat({ObjHeader(32, 9), W32(66), W32(0), W32(0), W32(0)});
  // The second entry follows the first at 34 + 32 = 66, links back to 34 and ends at 98.
  const Bytes entryAt66 = Cat({ObjHeader(32, 9), W32(0), W32(34), W32(0), W32(0)});
  const Bytes tail(10, 0xEE);  // bytes behind the directory that are not its own
  struct Case {
    const char* name;
    Bytes image;
    // Distance from the start of the image to the pointer unflatten must return. With two entries
    // it is 98, although the size word says 34, so the end has to come from the last entry.
    size_t end;
  } cases[] = {
      {"fixed part only", Cat({ObjHeader(32, 2), W32(0), W32(0), W32(0), W32(0), tail}), 32},
      {"description", Cat({ObjHeader(34, 2), W32(0), W32(0), W32(32), W32(2), Ascii("xy"), tail}), 34},
      {"two entries",
       Cat({ObjHeader(34, 2), W32(34), W32(66), W32(32), W32(2), Ascii("xy"), entryAt34, entryAt66, tail}), 98},
  };
  for (const Case& c : cases) {
    COxelDirectory dir;
    EXPECT_EQ(dir.unflatten(c.image.data(), c.image.size()), c.image.data() + c.end) << c.name;
  }
}

TEST_F(OxelFile, AFifoIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = dir.file("pipe.oxl");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  COxelFile file;
  // Runs on its own thread because opening a FIFO for reading normally waits for a writer. The
  // file and path are declared before the future, whose destructor waits for the thread, so they
  // outlive its use of them.
  auto reading = std::async(std::launch::async, [&] { return file.readFile(fifo); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "readFile blocked on a FIFO";
    // Opening the other end releases a reader stuck in open, and closing it gives that reader an
    // end of file. Without this, get() below would hang the test run. O_NONBLOCK makes the call
    // fail at once if nobody is reading.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_FALSE(reading.get());
}
