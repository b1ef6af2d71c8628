/*
 * Tests the ".msm" method format and the classes behind it: VXMsMethod holds segments, a segment
 * holds events, and an event is itself an instrument configuration. The helpers build a file image
 * by hand and the same method through the interface, so writer and reader can be compared byte by
 * byte. Later tests cover editing, the current selection with its snapshot, link queries, time
 * text, ".bic" loading, locking and damaged input. Failures of reading and writing arrive as
 * thrown integers, which CodeOf turns into values to compare.
 */
#include "data/records/VXMsMethod.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <thread>
#include <tuple>
#include <utility>

namespace {

using recordtest::Ascii;
using recordtest::Cat;
using recordtest::Hex;
using recordtest::ParamRecord;
using recordtest::TempDir;
using recordtest::W32;
using Bytes = std::vector<uint8_t>;

// Stores the bit pattern of the float, so the comparison is exact and involves no rounding.
Bytes F32(float v) { return W32(std::bit_cast<uint32_t>(v)); }
Bytes F64(double v) {
  // A double is laid down as two 32-bit words, the low one first.
  const uint64_t b = std::bit_cast<uint64_t>(v);
  return Cat({W32(static_cast<uint32_t>(b)), W32(static_cast<uint32_t>(b >> 32))});
}

Bytes ReadAll(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteAll(const std::string& path, const Bytes& data) {
  // The temporary stream replaces any old content and is closed at the end of the statement, so
  // the next line can read the complete file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// The two-parameter configuration every fixture event carries (208 bytes).
Bytes ConfigBytes() {
  // The size 208 appears twice, followed by 12 flag bytes and the parameter count 2. That makes 24
  // bytes and leaves 184 for the two parameter records.
  return Cat({W32(208), W32(208), Hex("00 00 00 01 00 00 00 00 00 00 00 00"), W32(2), ParamRecord(6001, 17, 4),
              ParamRecord(5002, 2, 2)});
}

void FillConfig(CInstrumentConfig& c) {
  // Must list the same ids, types and kinds as ConfigBytes, or the golden comparison fails.
  for (auto [id, type, kind] : {std::tuple{6001u, 17u, 4u}, std::tuple{5002u, 2u, 2u}}) {
    auto p = std::make_unique<CEsiExprParam>(id, type);
    p->SetLogicalDataType(kind);
    c.AddParameter(std::move(p));
  }
}

Bytes Contacts(std::vector<uint32_t> lines, std::vector<uint32_t> states) {
  // Layout is the count, then the lines, then the states, so six lines take 4 + 48 bytes. The
  // count comes from the lines alone, and both vectors must have the same length.
  Bytes out = W32(static_cast<uint32_t>(lines.size()));
  for (uint32_t v : lines) out = Cat({out, W32(v)});
  for (uint32_t v : states) out = Cat({out, W32(v)});
  return out;
}

// The second reserved block gets a fill of its own (none when the first has none).
uint8_t Other(uint8_t fill) { return fill ? static_cast<uint8_t>(fill ^ 0xFF) : 0; }

// Event 1: switch on mass, a two-row mass table, six contact lines; event 2: unconditional.
Bytes Event1(uint8_t reservedFill) {
  const Bytes config = ConfigBytes();
  // The leading word is the event's full size, itself included: 237 fixed bytes, 5 name
  // characters, 2 mass rows of 24, 6 contact lines of 8 and 208 of configuration make 546. The
  // name field counts its terminating zero, hence 6. The mass table is stored column by column,
  // not row by row.
  Bytes e = Cat({W32(546),
                 W32(1),
                 W32(6),
                 Ascii("a.bic"),
                 Hex("00"),
                 W32(0),
                 W32(0),  // always-branch: event, segment
                 W32(1),
                 W32(2),  // on true: segment, event
                 W32(1),
                 W32(1),  // on false: segment, event
                 Bytes(16, reservedFill),
                 Bytes(128, Other(reservedFill)),
                 W32(5),
                 F64(100.0),
                 F64(50.0),
                 W32(0x01000001),
                 W32(1),
                 W32(2),
                 F64(100.5),
                 F64(200.25),
                 F64(10),
                 F64(20),
                 F64(0.5),
                 F64(0.25),
                 W32(1),
                 W32(1),
                 W32(0),
                 W32(69),
                 W32(1),
                 Contacts({45, 46, 47, 48, 49, 50}, {1, 2, 3, 1, 2, 3}),
                 config});
  EXPECT_EQ(e.size(), 237u + 5 + 24 * 2 + 8 * 6 + config.size());
  return e;
}

Bytes Event2(uint8_t reservedFill) {
  const Bytes config = ConfigBytes();
  // No name and no mass rows: 237 + 48 + 208 = 493. An empty name still stores its terminating
  // zero, so its length field is 1.
  Bytes e = Cat({W32(493),
                 W32(2),
                 W32(1),
                 Hex("00"),
                 W32(1),
                 W32(1),
                 W32(0),
                 W32(0),
                 W32(0),
                 W32(0),
                 Bytes(16, reservedFill),
                 Bytes(128, Other(reservedFill)),
                 W32(1),
                 F64(0),
                 F64(0),
                 W32(0),
                 W32(0),
                 W32(0),
                 W32(0),
                 W32(1),
                 W32(0),
                 W32(69),
                 W32(0),
                 Contacts({45, 46, 47, 48, 49, 50}, {3, 3, 3, 3, 3, 3}),
                 config});
  EXPECT_EQ(e.size(), 237u + 0 + 0 + 8 * 6 + config.size());
  return e;
}

Bytes SegmentBytes(uint8_t reservedFill = 0) {
  // The 28 fixed bytes are seven words: size, number, event count, start, duration, contact switch
  // and contact count. With 48 bytes of contacts and events of 546 and 493 the segment comes to
  // 1115.
  Bytes s = Cat({W32(1115), W32(1), W32(2), F32(0.0f), F32(5.0f), W32(1),
                 Contacts({45, 46, 47, 48, 49, 50}, {2, 2, 3, 3, 1, 1}), Event1(reservedFill), Event2(reservedFill)});
  EXPECT_EQ(s.size(), 28u + 8 * 6 + 546 + 493);
  return s;
}

Bytes MethodImage(uint8_t reservedFill = 0) {
  // Size, name length, six name bytes, the reset flag and the segment count take 22 bytes, and 22
  // + 1115 = 1137.
  Bytes m = Cat({W32(1137), W32(6), Ascii("a.msm"), Hex("00"), W32(1), W32(1), SegmentBytes(reservedFill)});
  EXPECT_EQ(m.size(), 5u + 17 + 1115);
  return m;
}

Bytes MsmFile(uint8_t reservedFill = 0) {
  // The 12 header bytes are the version, a second word and the zero-terminated tag. The size word
  // of the image behind them does not count them.
  return Cat({W32(3), W32(1), Ascii("msm"), Hex("00"), MethodImage(reservedFill)});
}

std::unique_ptr<VXMsEvent> BuildEvent1() {
  // Has to stay in step with Event1, value for value. The reserved blocks cannot be set here, so
  // the result matches the fixture with fill 0.
  auto e = std::make_unique<VXMsEvent>(1);
  e->SetConfigFile("a.bic");
  e->SetOnTrueJumpSegment({1, 2});
  e->SetOnFalseJumpSegment({1, 1});
  e->SetEventSwitchMode(EVENT_SWITCH_MASS);
  e->SetTicValue(100.0);
  e->SetBaseInten(50.0);
  e->SetEventType(0x01000001);
  e->SetEventIntensityMode(EVENT_INTENSITY_PERCENT);
  e->SetMassTable({{100.5, 200.25}, {10, 20}, {0.5, 0.25}});
  e->EnableInstrSettings(TRUE);
  e->EnableEventContact(TRUE);
  e->SetContactOut({{45, 46, 47, 48, 49, 50}, {1, 2, 3, 1, 2, 3}});
  FillConfig(*e);
  return e;
}

// The fixture's method built through the interface.
std::unique_ptr<VXMsMethod> BuildMethod(int lock = 0) {
  auto m = std::make_unique<VXMsMethod>("a.msm", lock);
  auto s = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  s->EnableSegmentContact(TRUE);
  s->SetContactOut({{45, 46, 47, 48, 49, 50}, {2, 2, 3, 3, 1, 1}});
  s->AddEvent(BuildEvent1());
  // No contacts are set on this event. The six lines with state 3 in Event2 are thus the default
  // table, and its branch target is the plain jump because the switch mode is left at its default.
  auto e2 = std::make_unique<VXMsEvent>(2);
  e2->SetJumpSegment({1, 1});
  FillConfig(*e2);
  s->AddEvent(std::move(e2));
  m->AddSegment(std::move(s));
  return m;
}

// The offset of the first difference, or -1 for equal bytes.
long Mismatch(const Bytes& a, const Bytes& b) {
  // When one image is the beginning of the other, the result is the shorter length, so a cut-off
  // tail is reported too.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return static_cast<long>(i);
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

// Returns 0 when nothing is thrown. Only integers are caught; an exception of another type passes
// through and fails the test.
int CodeOf(const std::function<void()>& f) {
  try {
    f();
  } catch (int code) {
    return code;
  }
  return 0;
}

TEST(MsMethodGolden, WriterProducesTheFixtureByteForByte) {
  auto m = BuildMethod();
  EXPECT_EQ(m->getSize(), 1137u);
  EXPECT_EQ(m->GetSegmentAt(0)->getSize(), 1115u);
  EXPECT_EQ(m->GetSegmentAt(0)->GetEventAt(0)->GetSize(), 546u);
  EXPECT_EQ(m->GetSegmentAt(0)->GetEventAt(1)->GetSize(), 493u);
  EXPECT_EQ(Mismatch(m->FileImage(), MsmFile()), -1);

  TempDir dir;
  const std::string path = dir.file("a.msm");
  m->SetMethodName("ignored");
  m->WriteMethod(path);  // the name becomes the path
  EXPECT_EQ(m->GetMethodName(), path);
  const Bytes written = ReadAll(path);
  // The stored name is now the path with its terminating zero, so the total size varies with the
  // temporary folder. The last 1115 bytes, the segment, do not depend on it and are compared
  // exactly.
  ASSERT_EQ(written.size(), 12u + 4 + 4 + path.size() + 1 + 8 + 1115);
  EXPECT_EQ(Mismatch(Bytes(written.end() - 1115, written.end()), SegmentBytes()), -1);
}

TEST(MsMethodGolden, ReaderTakesEveryFieldAndCarriesTheReservedBlocks) {
  TempDir dir;
  const std::string path = dir.file("in.msm");
  // Fill 0xA5 gives the second reserved block 0x5A, so blocks that were swapped or cleared would
  // show up in the comparison.
  WriteAll(path, MsmFile(0xA5));
  VXMsMethod m("other", 0);
  m.ReadMethod(path);
  UINT version = 0, word2 = 0;
  m.GetVersionInfo(version, word2);
  EXPECT_EQ(version, 3u);
  EXPECT_EQ(word2, 1u);
  EXPECT_EQ(m.GetMethodName(), "a.msm");
  EXPECT_TRUE(m.ResetContactOutAtEnd());
  ASSERT_EQ(m.GetNumSegments(), 1u);
  const VXMsSegment* s = m.GetSegmentAt(0);
  EXPECT_EQ(s->GetSegmentNo(), 1u);
  EXPECT_FLOAT_EQ(s->GetDuration(), 5.0f);
  EXPECT_TRUE(s->IsSegmentContactEnabled());
  EXPECT_EQ(s->GetContactOut(), (IOContactTable{{45, 46, 47, 48, 49, 50}, {2, 2, 3, 3, 1, 1}}));
  ASSERT_EQ(s->GetNumEvents(), 2u);
  const VXMsEvent* e = s->GetEventAt(0);
  EXPECT_EQ(e->GetConfigFile(), "a.bic");
  EXPECT_EQ(e->GetOnTrueJumpSegment(), (MsBranchTarget{1, 2}));
  EXPECT_EQ(e->GetEventSwitchMode(), 5u);
  EXPECT_EQ(e->GetEventType(), 0x01000001u);
  MassTable mass;
  e->GetMassTable(mass);
  EXPECT_EQ(mass, (MassTable{{100.5, 200.25}, {10, 20}, {0.5, 0.25}}));
  EXPECT_TRUE(e->IsInstrumentSettingsEnabled());
  // Reading a method brings in the two parameters but does not mark the configuration as built;
  // that mark belongs to loading a ".bic".
  EXPECT_FALSE(e->HsConfigBuild());
  EXPECT_EQ(e->GetCount(), 2u);
  EXPECT_EQ(e->Reserved1(), (std::array<uint8_t, 16>{0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5,
                                                     0xA5, 0xA5, 0xA5, 0xA5, 0xA5}));
  EXPECT_EQ(s->GetEventAt(1)->GetJumpSegment(), (MsBranchTarget{1, 1}));
  EXPECT_NE(e->SetValueDescription(), nullptr);
  // Written again, byte for byte, reserved blocks included.
  EXPECT_EQ(Mismatch(m.FileImage(), MsmFile(0xA5)), -1);
  // The transfer buffer holds the image after the 12 header bytes, and says so.
  const BYTE* raw = nullptr;
  UINT rawSize = 0;
  m.GetXferBuffer(raw, rawSize);
  ASSERT_EQ(rawSize, 1137u);
  EXPECT_EQ(Bytes(raw, raw + rawSize), MethodImage(0xA5));

  VXMsMethod rebuilt;
  // The buffer lacks the file header, yet the image written from it is complete: version 3, second
  // word 1 and the tag come from the new object itself. The pointer belongs to m, which has to
  // stay alive during the call.
  rebuilt.RebuildMethod(raw, rawSize);
  EXPECT_EQ(Mismatch(rebuilt.FileImage(), MsmFile(0xA5)), -1);
}

TEST(MsMethodGolden, EmptyTablesReadBackAsDefaultContactsAndNoMassTable) {
  // A segment and an event storing 0 contact lines and 0 mass rows.
  const Bytes config = ConfigBytes();
  // The 24 zero bytes are the six branch words and the 144 are both reserved blocks, 16 + 128.
  // Without name, rows or contacts the event is 237 + 208 = 445 bytes, the segment 28 + 445 = 473
  // and the method 17 + 5 + 473 = 495.
  const Bytes event = Cat({W32(237 + 208), W32(1), W32(1), Hex("00"), Bytes(24, 0), Bytes(144, 0), W32(5), F64(0),
                           F64(0), W32(0), W32(0), W32(0), W32(0), W32(1), W32(0), W32(69), W32(0), W32(0), config});
  const Bytes segment = Cat({W32(28 + 445), W32(1), W32(1), F32(0), F32(1), W32(0), W32(0), event});
  const Bytes image = Cat({W32(17 + 5 + 473), W32(6), Ascii("b.msm"), Hex("00"), W32(0), W32(1), segment});
  VXMsMethod m;
  m.RebuildMethod(image.data(), static_cast<UINT>(image.size()));
  const VXMsSegment* s = m.GetSegmentAt(0);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(m.ResetContactOutAtEnd());
  EXPECT_EQ(s->GetContactOut(), IOContactTable::Default());
  EXPECT_EQ(s->GetEventAt(0)->GetContactOut(), IOContactTable::Default());
  EXPECT_FALSE(s->GetEventAt(0)->HasMassTable());
  // An event without a mass table leaves the caller's table untouched, so the old content must
  // survive.
  MassTable keep{{1}, {2}, {3}};
  s->GetEventAt(0)->GetMassTable(keep);
  EXPECT_EQ(keep, (MassTable{{1}, {2}, {3}}));
}

TEST(MsMethodPersistence, FailureCodesComeWhereTheyBelong) {
  TempDir dir;
  // Four tag bytes are copied, which for a three-letter tag includes its terminating zero.
  auto header = [](uint32_t version, const char* tag) { return Cat({W32(version), W32(7), Bytes(tag, tag + 4)}); };
  Bytes lyingCount = MethodImage();
  // Skips the size, the name length, the six name bytes and the reset flag to reach the low byte
  // of the segment count at offset 18. The count then claims 255 segments where one follows.
  lyingCount[4 + 4 + 6 + 4] = 0xFF;  // segment count
  Bytes longName = MethodImage();
  // Two bytes of 1 make 0x0101 = 257, one more than the longest name field accepted.
  longName[4] = 0x01;
  longName[5] = 0x01;  // name field 257
  Bytes truncated = MethodImage();
  truncated.pop_back();
  Bytes twiceOne = MsmFile();
  // Event 2 renumbered 1: a duplicate in the segment.
  twiceOne[12 + 22 + 28 + 48 + 546 + 4] = 1;
  struct Case {
    const char* name;
    Bytes data;
    int code;
  } cases[] = {
      {"empty", {}, 6},
      {"under 12 bytes", Cat({W32(3), W32(1)}), 5},
      {"wrong tag", Cat({header(3, "msn"), MethodImage()}), 9},
      {"fourth tag byte not compared", Cat({header(3, "msmX"), MethodImage()}), 0},
      {"version 2", Cat({header(2, "msm"), MethodImage()}), 8},
      {"name field over 256", Cat({header(3, "msm"), longName}), 9},
      {"lying segment count", Cat({header(3, "msm"), lyingCount}), 5},
      {"truncated image", Cat({header(3, "msm"), truncated}), 5},
      {"duplicate event", twiceOne, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("case.msm");
    WriteAll(path, c.data);
    VXMsMethod m;
    EXPECT_EQ(CodeOf([&] { m.ReadMethod(path); }), c.code);
    const BYTE* raw = nullptr;
    // Starts at 99 so that the 0 after a failure proves the call has written it. A failed read
    // leaves neither a buffer nor segments behind.
    UINT size = 99;
    m.GetXferBuffer(raw, size);
    if (c.code != 0) {
      EXPECT_EQ(size, 0u);
      EXPECT_EQ(m.GetNumSegments(), 0u);
    }
  }
  VXMsMethod m;
  EXPECT_EQ(CodeOf([&] { m.ReadMethod(dir.file("missing.msm")); }), 7);

  // Header word 2 is taken before the version is refused.
  WriteAll(dir.file("v2.msm"), Cat({header(2, "msm"), MethodImage()}));
  EXPECT_EQ(CodeOf([&] { m.ReadMethod(dir.file("v2.msm")); }), 8);
  UINT version = 0, word2 = 0;
  m.GetVersionInfo(version, word2);
  EXPECT_EQ(version, 3u);
  EXPECT_EQ(word2, 7u);

  // Any stored name reads back, with or without ".msm".
  VXMsMethod named("stream", 0);
  auto built = BuildMethod();
  built->SetMethodName("no extension");
  const Bytes image = built->FileImage();
  named.RebuildMethod(image.data() + 12, static_cast<UINT>(image.size() - 12));
  EXPECT_EQ(named.GetMethodName(), "no extension");
  EXPECT_EQ(named.GetNumSegments(), 1u);
}

TEST(MsMethodPersistence, AFailedWriteKeepsTheOldFile) {
  TempDir dir;
  // A path too long for the stored name field: nothing is written over the old method.
  std::string folder = dir.file(std::string(120, 'd'));
  // Two folder names of 120 characters push the path over 256 while no single name gets too long
  // for the file system.
  std::filesystem::create_directories(folder + "/" + std::string(120, 'e'));
  const std::string path = folder + "/" + std::string(120, 'e') + "/old.msm";
  ASSERT_GT(path.size(), 256u);
  WriteAll(path, MsmFile());
  auto m = BuildMethod();
  // Makes the new method differ from the file on disk, so an overwritten file could not pass as
  // the old one.
  m->SetResetContactOutAtEnd(FALSE);
  EXPECT_EQ(CodeOf([&] { m->WriteMethod(path); }), 5);
  EXPECT_EQ(ReadAll(path), MsmFile());
  // A missing folder is a failure to open, code 7, in contrast to the 5 for a name that does not
  // fit.
  EXPECT_EQ(CodeOf([&] { m->WriteMethod(dir.file("no/such/folder.msm")); }), 7);
}

// A failure's note goes to standard error; standard output stays the using program's.
TEST(MsMethodPersistence, FailuresAreNotedOnStandardError) {
  TempDir dir;
  auto m = BuildMethod();
  const std::string path = dir.file("no/such/folder.msm");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The code is kept and checked after both captures end, as gtest reports failures on standard
  // output and the capture would swallow them.
  const int code = CodeOf([&] { m->WriteMethod(path); });
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 7);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "Unable to open MsMethod " + path + "\n");

  // A read that cannot open or finds an empty file names the file, as the write does.
  const std::string empty = dir.file("empty.msm");
  WriteAll(empty, {});
  const struct {
    std::string path;
    int code;
    std::string note;
  } reads[] = {{path, 7, "Unable to open MsMethod " + path + "\n"},
               {empty, 6, "MsMethod file " + empty + " is empty.\n"}};
  for (const auto& r : reads) {
    // A fresh reader for each case, so nothing carries over from the previous failure.
    VXMsMethod reader("GenericMsMethod", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CodeOf([&] { reader.ReadMethod(r.path); }), r.code);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), r.note);
  }
}

TEST(MsMethodPersistence, StreamsRoundTripAndRefuseNullAndEmpty) {
  TempDir dir;
  VXStorage storage;
  ASSERT_TRUE(storage.Create(dir.file("a.dat")));
  VXStream* stream = storage.CreateStream("msm");
  ASSERT_NE(stream, nullptr);
  VXMsMethod reader("GenericMsMethod", 1);
  // A stream that exists but holds nothing gives 6, the code of an empty file.
  EXPECT_EQ(CodeOf([&] { reader.ReadMethod(*stream); }), 6);
  auto m = BuildMethod();
  // The cast chooses the stream overload for a null pointer, which is answered with 7, the code of
  // a file that cannot be opened.
  EXPECT_EQ(CodeOf([&] { m->WriteMethod(static_cast<const VXStream*>(nullptr)); }), 7);
  m->WriteMethod(stream);
  EXPECT_EQ(m->GetMethodName(), "a.msm");  // a stream write keeps the name
  reader.ReadMethod(*stream);
  EXPECT_EQ(Mismatch(reader.FileImage(), MsmFile()), -1);
  storage.Close();
}

// The two failures differ in the values they leave: 65535 for a file that is missing or empty,
// 65534 for one shorter than the 12 header bytes. The short file holds both words and is refused
// all the same. The tag is not compared, so the untagged file succeeds with 9 and 4.
TEST(MsMethodPersistence, VersionInfoOfFiles) {
  TempDir dir;
  WriteAll(dir.file("good.msm"), MsmFile());
  WriteAll(dir.file("empty.msm"), {});
  WriteAll(dir.file("short.msm"), Cat({W32(3), W32(1)}));
  WriteAll(dir.file("untagged.msm"), Cat({W32(9), W32(4), W32(0)}));
  struct Case {
    const char* file;
    BOOL result;
    UINT version, word2;
  } cases[] = {{"good.msm", TRUE, 3, 1},
               {"untagged.msm", TRUE, 9, 4},
               {"missing.msm", FALSE, 65535, 65535},
               {"empty.msm", FALSE, 65535, 65535},
               {"short.msm", FALSE, 65534, 65534}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    UINT version = 0, word2 = 0;
    EXPECT_EQ(VXMsMethod::GetVersionInfo(dir.file(c.file), version, word2), c.result);
    EXPECT_EQ(version, c.version);
    EXPECT_EQ(word2, c.word2);
  }
}

// Three segments of two events each, numbered as the editor numbers them.
std::unique_ptr<VXMsMethod> ThreeSegments(int lock = 0) {
  auto m = std::make_unique<VXMsMethod>("x.msm", lock);
  for (UINT s = 1; s <= 3; ++s) {
    // Starts are 0, 1 and 2 minutes with durations of 1.5, so neighbours overlap. Numbers equal
    // position plus one, which other tests rely on.
    auto seg = std::make_unique<VXMsSegment>(static_cast<float>(s - 1), 1.5f, s);
    for (int e = 1; e <= 2; ++e) seg->AddEvent(std::make_unique<VXMsEvent>(e));
    m->AddSegment(std::move(seg));
  }
  return m;
}

std::vector<UINT> Numbers(const VXMsMethod& m) {
  std::vector<UINT> out;
  for (UINT i = 0; i < m.GetNumSegments(); ++i) out.push_back(m.GetSegmentAt(static_cast<int>(i))->GetSegmentNo());
  return out;
}

TEST(MsMethodStructure, DeletingRenumbersOnlyByNumber) {
  auto m = ThreeSegments();
  // Deleting by number closes the gap: the old segment 3 becomes 2 but keeps its start of 2.0.
  EXPECT_TRUE(m->DeleteSegment(2u));
  EXPECT_EQ(Numbers(*m), (std::vector<UINT>{1, 2}));
  EXPECT_FLOAT_EQ(m->GetSegmentAt(1)->GetRetTime(), 2.0f);
  EXPECT_FALSE(m->DeleteSegment(7u));

  m = ThreeSegments();
  // Deleting by start and duration leaves a gap in the numbers. A start of 1.0005 still finds the
  // segment at 1.0, as the times need not match exactly.
  EXPECT_TRUE(m->DeleteSegment(1.0005f, 1.5f));
  EXPECT_EQ(Numbers(*m), (std::vector<UINT>{1, 3}));
  EXPECT_FALSE(m->DeleteSegment(1.0f, 1.6f));

  EXPECT_TRUE(m->DeleteEvent(3u, 2u));
  EXPECT_FALSE(m->DeleteEvent(3u, 2u));
  // Number 2 no longer exists. Deleting an event goes by segment number, unlike the count below,
  // where 2 means the second position and thus segment 3.
  EXPECT_FALSE(m->DeleteEvent(2u, 1u));
  UINT count = 0;
  m->GetNumEvents(2u, count);  // by position
  EXPECT_EQ(count, 1u);
  EXPECT_TRUE(m->ChangeSegmentDuration(3u, 4.0f));
  EXPECT_FALSE(m->ChangeSegmentRetTime(2u, 4.0f));
  float total = 0;
  m->GetTotalTime(total);
  // Total time is the sum of the durations, 1.5 + 4.0, and ignores starts and overlaps. The same
  // 5.5 minutes read 330000 in milliseconds and 000530 as text.
  EXPECT_FLOAT_EQ(total, 5.5f);
  DWORD ms = 0;
  m->GetTotalTime(ms);
  EXPECT_EQ(ms, 330000u);
  std::string text;
  m->GetTotalTime(text);
  EXPECT_EQ(text, "000530");

  // A duplicate event number throws 2 and is not added; the lock is released on the way out.
  m = ThreeSegments(1);
  EXPECT_EQ(CodeOf([&] { m->AddEvent(1u, VXMsEvent(2)); }), 2);
  // Asked from another thread, because a lock still held by this one might let its own thread in
  // again.
  auto other = std::async(std::launch::async, [&] {
    UINT c = 0;
    m->GetNumEvents(1u, c);
    return c;
  });
  EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  m->AddEvent(1u, VXMsEvent(3));
  UINT events = 0;
  m->GetNumEvents(1u, events);
  EXPECT_EQ(events, 3u);
  // The selection belongs to the method and not to a thread, so a switch made elsewhere is seen
  // here.
  std::async(std::launch::async, [&] { m->SwitchSegment(2u); }).wait();
  EXPECT_EQ(m->GetCurrentSegmentNo(), 2u);
}

TEST(MsMethodSelection, SwitchingTakesASnapshot) {
  auto m = ThreeSegments();
  // Nothing selected yet: the getters read the cleared selection.
  UBHID in = 0;
  // Index 0 reads the snapshot taken at the last switch, and a higher index reads the event at
  // that position in the current segment. With no selection the snapshot holds mode 1 and input
  // 69.
  EXPECT_EQ(m->GetEventSwitchMode(in, 0), 1u);
  EXPECT_EQ(in, 69u);
  m->SetEventTicValue(3u, 2u, 42.0);  // segment 3, position 2
  m->SwitchSegment(3u);
  // Switching the segment also selects its first event.
  EXPECT_EQ(m->GetCurrentEventNo(), 1u);
  EXPECT_EQ(m->GetEventTicValue(2), 42.0);
  m->SwitchNextEvent();
  EXPECT_EQ(m->GetCurrentEventNo(), 2u);
  EXPECT_EQ(m->GetEventTicValue(0), 42.0);
  m->SetEventTicValue(7.0);  // the event changes, the snapshot stays
  EXPECT_EQ(m->GetEventTicValue(0), 42.0);
  EXPECT_EQ(m->GetEventTicValue(2), 7.0);
  m->SwitchNextEvent();  // wraps to the first
  EXPECT_EQ(m->GetCurrentEventNo(), 1u);
  EXPECT_TRUE(m->IsLastSegment());
  m->SwitchNextSegment();  // wraps to the first
  EXPECT_EQ(m->GetCurrentSegmentNo(), 1u);

  // Two segments within 0.001 of the time: the later one wins.
  m->ChangeSegmentRetTime(3u, 1.0008f);
  m->SwitchSegment(1.0f);
  EXPECT_EQ(m->GetCurrentSegmentNo(), 3u);
  // No segment starts at 9.0, and the selection stays where it was.
  m->SwitchSegment(9.0f);
  EXPECT_EQ(m->GetCurrentSegmentNo(), 3u);
  m->SwitchEvent(1.0f, 2u);
  EXPECT_EQ(m->GetCurrentEventNo(), 2u);
  float d = 0;
  m->GetDuration(d);
  EXPECT_FLOAT_EQ(d, 1.5f);
  DWORD ms = 0;
  m->GetDuration(ms);
  // 1.5 minutes times 60000.
  EXPECT_EQ(ms, 90000u);

  // A segment without events clears the event part.
  m->AddSegment(std::make_unique<VXMsSegment>(7.0f, 1.0f, 4));
  // Changes event 2 of segment 3, still current at this point. The next switch must show cleared
  // values and not these, and the switch back must find them.
  m->SetEventSwitchMode(EVENT_SWITCH_CONTACT, 22u);
  m->SwitchSegment(4u);
  EXPECT_EQ(m->GetCurrentEvent(), nullptr);
  EXPECT_EQ(m->GetEventSwitchMode(in, 0), 1u);
  EXPECT_EQ(in, 69u);
  m->SwitchNextEvent();  // nothing to switch to
  EXPECT_EQ(m->GetCurrentEvent(), nullptr);
  m->SwitchSegment(3u);
  m->SwitchEvent(2u);
  EXPECT_EQ(m->GetEventSwitchMode(in, 0), 2u);
  EXPECT_EQ(in, 22u);

  // Deleting the current segment leaves no dangling selection.
  EXPECT_TRUE(m->DeleteSegment(3u));
  EXPECT_EQ(m->GetCurrentSegment(), nullptr);
  m->SwitchNextSegment();
  EXPECT_EQ(m->GetCurrentSegmentNo(), 2u);

  VXMsMethod empty;
  // On a method without segments both steps do nothing.
  empty.SwitchNextSegment();
  empty.SwitchNextEvent();
  EXPECT_EQ(empty.GetCurrentSegment(), nullptr);
}

// One setter name covers three ways of addressing: without a number it means the current event,
// with one number a position in the current segment, with two a segment number and a position. A
// target that does not exist is ignored, and getters then give 0 or FALSE.
TEST(MsMethodSelection, SettingFamiliesAddressEventsThreeWays) {
  auto m = ThreeSegments();
  m->SwitchSegment(2u);
  m->SetEventMassTable(MassTable{{1}, {2}, {3}});          // current event
  m->SetEventMassTable(MassTable{});                       // ignored
  m->SetEventMassTable(2u, MassTable{{4}, {5}, {6}});      // position 2 of the current segment
  m->SetEventMassTable(9u, 1u, MassTable{{7}, {8}, {9}});  // no segment 9: nothing
  m->SetJumpSegmentNo(3u, 1u, 2u, 2u);                     // segment 3, position 1
  m->EnableAcquizition(2u, FALSE);
  m->SetEventContactOutTable(1u, IOContactTable{{45}, {1}});
  MassTable t;
  m->GetEventMassTable(t, 1);
  EXPECT_EQ(t, (MassTable{{1}, {2}, {3}}));
  m->GetEventMassTable(t, 2);
  EXPECT_EQ(t, (MassTable{{4}, {5}, {6}}));
  UINT seg = 0, evt = 0;
  // Event 1 of the current segment has no jump target, since the one set above went to segment 3.
  EXPECT_FALSE(m->GetJumpSegmentNo(seg, evt, 1));
  EXPECT_TRUE(m->GetSegmentAt(2)->GetEventAt(0)->GetJumpSegment() == (MsBranchTarget{2, 2}));
  EXPECT_FALSE(m->IsAcquizitionEnabled(2));
  EXPECT_TRUE(m->IsAcquizitionEnabled(1));
  EXPECT_FALSE(m->IsAcquizitionEnabled(9));  // missing: 0
  IOContactTable c;
  m->GetEventContactOutTable(1u, c);
  EXPECT_EQ(c, (IOContactTable{{45}, {1}}));
  m->GetEventContactOutTable(c);  // the snapshot still has the default
  EXPECT_EQ(c, IOContactTable::Default());

  // Goes to the current segment, number 2. The getter at the end sees the change without another
  // switch, whereas the event table above still came from the snapshot.
  m->SetSegmentContactOutTable(IOContactTable{{46}, {2}});
  m->EnableSegmentContact(TRUE, 2u);  // the current segment
  m->EnableSegmentContact(TRUE, 3u);
  EXPECT_TRUE(m->IsSegmentContactEnabled(2u));
  EXPECT_TRUE(m->IsSegmentContactEnabled(3u));
  EXPECT_FALSE(m->IsSegmentContactEnabled(1u));
  EXPECT_FALSE(m->IsSegmentContactEnabled(8u));
  EXPECT_TRUE(m->GetSegmentContactOutTable(c));
  EXPECT_EQ(c, (IOContactTable{{46}, {2}}));
}

TEST(MsMethodValidation, LinkQueriesAndBicChecks) {
  auto m = ThreeSegments();
  // Turns the numbers of segment and event into positions. This works because ThreeSegments
  // numbers both from 1 without gaps.
  auto ev = [&](UINT s, UINT e) {
    return m->GetSegmentAt(static_cast<int>(s) - 1)->GetEventAt(static_cast<int>(e) - 1);
  };
  ev(1, 1)->SetJumpSegment({2, 1});        // mode 1: one link
  ev(1, 1)->SetOnTrueJumpSegment({2, 2});  // stored, not reported
  ev(2, 2)->SetJumpSegment({2, 1});        // inside segment 2
  // In this mode the true and the false branch are links, while the plain jump is the one link of
  // mode 1. Both lead to 2/1, so event 3/1 is listed twice.
  ev(3, 1)->SetEventSwitchMode(EVENT_SWITCH_TIC);
  ev(3, 1)->SetOnTrueJumpSegment({2, 1});
  ev(3, 1)->SetOnFalseJumpSegment({2, 1});  // both count
  ev(2, 1)->SetJumpSegment({2, 1});         // the target itself
  using Table = std::vector<_MsMethodErrorTable>;
  struct Case {
    const char* name;
    UINT seg;
    int event;  // -1: segment links
    Table expected;
  } cases[] = {
      {"segment 2", 2, -1, {{1, 1}, {3, 1}, {3, 1}}},
      // An event numbered like the target in another segment still counts.
      {"event 2/1", 2, 1, {{1, 1}, {2, 2}, {3, 1}, {3, 1}}},
      {"event 2/2", 2, 2, {}},
      {"segment 1", 1, -1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The count and the table start with wrong content, so a query that finds nothing has to clear
    // both.
    UINT count = 99;
    Table table{{9, 9}};
    const BOOL found = c.event < 0 ? m->GetReferenceSegmentLinks(c.seg, count, table)
                                   : m->GetReferenceEventLinks(c.seg, static_cast<UINT>(c.event), count, table);
    EXPECT_EQ(found, c.expected.empty() ? FALSE : TRUE);
    EXPECT_EQ(count, c.expected.size());
    EXPECT_EQ(table, c.expected);
  }

  UINT count = 99;
  Table table;
  EXPECT_TRUE(m->IsValidBicFiles(count, table));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(table.empty());
  ev(1, 2)->EnableInstrSettings(TRUE);
  ev(3, 1)->EnableInstrSettings(TRUE);
  ev(3, 2)->EnableInstrSettings(TRUE);
  ev(3, 2)->SetConfigFile("x.bic");
  EXPECT_FALSE(m->IsValidBicFiles(count, table));
  // Listed are the events with instrument settings enabled but no file name. Event 3/2 passes with
  // a name alone, as this test creates no x.bic.
  EXPECT_EQ(table, (Table{{1, 2}, {3, 1}}));
}

TEST(MsMethodText, ConvertTime) {
  struct Case {
    // Direction 0 turns seconds into six digits. 3723 is 1 h 2 min 3 s, and 59.9 loses its
    // fraction. 363599 is 100 h 59 min 59 s and gives 995959, so the hours stop at 99 while
    // minutes and seconds are kept.
    float seconds;
    const char* text;
  } toText[] = {{363599, "995959"}, {3723, "010203"}, {0, "000000"}, {59.9f, "000059"}};
  for (const auto& c : toText) {
    std::string text;
    float s = c.seconds;
    VXMsMethod::ConvertTime(0, text, s);
    EXPECT_EQ(text, c.text);
  }
  struct Back {
    // Direction 1 reads parts separated by colons from the hours down, and missing parts count as
    // 0: "2" is two hours and "0:5" five minutes.
    const char* text;
    float seconds;
  } toSeconds[] = {{"1:2:3", 3723}, {"2", 7200}, {"0:5", 300}, {"", 0}};
  for (const auto& c : toSeconds) {
    std::string text = c.text;
    // Starts at -1 so that the 0 for an empty text shows the call has written it.
    float s = -1;
    VXMsMethod::ConvertTime(1, text, s);
    EXPECT_EQ(s, c.seconds) << c.text;
  }
}

// A ".bic" file of the two-parameter configuration with known get values.
std::string WriteBic(const TempDir& dir, const std::string& name) {
  CInstrumentConfig c;
  auto tip = std::make_unique<CEsiExprParam>(6001, 17);
  // The get value is marked valid and the set value is not, so a set value found after loading
  // must come from the get value.
  tip->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid);
  tip->StoreFloat(OSPREY_PARAM_CLASS_MIN, -10);
  tip->StoreFloat(OSPREY_PARAM_CLASS_MAX, 5000);
  tip->StoreFloat(OSPREY_PARAM_CLASS_GET, 1234.5);
  c.AddParameter(std::move(tip));
  const std::string path = dir.file(name);
  EXPECT_TRUE(c.SaveConfiguration(path.c_str(), 1));
  return path;
}

TEST(MsMethodConfig, EventsLoadBicFilesWithReadSharing) {
  TempDir dir;
  const std::string bic = WriteBic(dir, "a.bic");
  const uint32_t ids[] = {6001};
  // The list points into the array, which has to live as long as the list is used.
  const OspreyParameterList list{ids, 1};
  VXMsEvent e(1);
  // A last argument of 0 stores the path without opening the file, and 1 loads the file as well.
  EXPECT_TRUE(e.SetConfig(bic, list, 0));  // only the path
  EXPECT_EQ(e.GetCount(), 0u);
  EXPECT_FALSE(e.HsConfigBuild());
  EXPECT_TRUE(e.SetConfig(bic, list, 1));
  CEsiExprParam* p = nullptr;
  ASSERT_TRUE(e.AccessParameter(6001, p));
  double set = 0;
  EXPECT_TRUE(p->SetValueRetrieve(&set));
  EXPECT_EQ(set, 1234.5);
  CInstrumentConfig* config = nullptr;
  e.GetConfig(config);
  // The event is its own configuration, so this pointer is valid as long as the event lives and is
  // not to be deleted.
  EXPECT_EQ(config, &e);
  VXMapIterator::ObjectMap map;
  e.GetConfigMap(&map);
  EXPECT_EQ(map.size(), 1u);

  // Files shorter than the two header words are refused like missing ones; the event counts as built.
  WriteAll(dir.file("short.bic"), Cat({W32(1), Hex("00 01 00")}));
  for (const std::string& bad : {dir.file("short.bic"), dir.file("missing.bic")}) {
    VXMsEvent b(1);
    b.EnableInstrSettings(TRUE);
    EXPECT_FALSE(b.SetConfig(bad, list, 1));
    EXPECT_TRUE(b.HsConfigBuild());
    EXPECT_TRUE(b.ApplySettings(list));
  }

  // SaveMethod reads the ".bic" of enabled, unbuilt events before writing.
  auto m = ThreeSegments();
  m->GetSegmentAt(1)->GetEventAt(0)->EnableInstrSettings(TRUE);
  m->GetSegmentAt(1)->GetEventAt(0)->SetConfigFile(bic);
  // Only the enabled event at segment 2, position 1 gets its file loaded. Read back, it has one
  // parameter and its neighbour none.
  m->SaveMethod(dir.file("saved.msm"), list);
  VXMsMethod back;
  back.ReadMethod(dir.file("saved.msm"));
  EXPECT_EQ(back.GetSegmentAt(1)->GetEventAt(0)->GetCount(), 1u);
  EXPECT_EQ(back.GetSegmentAt(1)->GetEventAt(1)->GetCount(), 0u);
  back.SwitchSegment(2u);
  back.GetInstConfig(config);
  EXPECT_EQ(config, back.GetSegmentAt(1)->GetEventAt(0));
  std::string path;
  EXPECT_TRUE(back.GetInstrumentConfigFile(2u, 1u, path));
  EXPECT_EQ(path, bic);
  EXPECT_FALSE(back.GetInstrumentConfigFile(2u, 5u, path));
}

// Loading a ".bic" into an event makes the instrument's read-back values the set values, except for the
// operation and timing parameters, which keep the values the file sets unless the caller names them.
TEST(MsMethodConfig, LoadingABicKeepsTheSetValuesOfTheExcludedParameters) {
  TempDir dir;
  CInstrumentConfig c;
  // The get and set values differ in both parameters, so the result tells which one was used.
  for (const auto& [id, get, set] : {std::tuple{6001u, 1234.5, 10.0}, std::tuple{8014u, 60.0, 30.0}}) {
    auto p = std::make_unique<CEsiExprParam>(id, 17);
    p->SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet | CEsiExprParam::kGetValid |
                CEsiExprParam::kSetValid);
    p->StoreFloat(OSPREY_PARAM_CLASS_MIN, 0);
    p->StoreFloat(OSPREY_PARAM_CLASS_MAX, 5000);
    p->StoreFloat(OSPREY_PARAM_CLASS_GET, get);
    p->StoreFloat(OSPREY_PARAM_CLASS_SET, set);
    c.AddParameter(std::move(p));
  }
  const std::string bic = dir.file("a.bic");
  ASSERT_TRUE(c.SaveConfiguration(bic.c_str(), 1));

  // Names parameter 8014. Unnamed, it keeps the file's set value 30; named, it takes the read-back
  // 60. Parameter 6001 takes its read-back 1234.5 in both cases.
  const uint32_t maxAcqTime[] = {OSPREY_PARM_MAXIMUM_ACQUISITION_TIME};
  struct Case {
    OspreyParameterList list;
    double tipSet, maxAcqTimeSet;
  };
  const Case cases[] = {{OspreyParameterList{}, 1234.5, 30}, {OspreyParameterList{maxAcqTime, 1}, 1234.5, 60}};
  for (const Case& k : cases) {
    VXMsEvent e(1);
    ASSERT_TRUE(e.SetConfig(bic, k.list, 1));
    for (const auto& [id, expected] : {std::pair{6001u, k.tipSet}, std::pair{8014u, k.maxAcqTimeSet}}) {
      CEsiExprParam* p = nullptr;
      ASSERT_TRUE(e.AccessParameter(id, p));
      double set = 0;
      EXPECT_TRUE(p->SetValueRetrieve(&set));
      EXPECT_EQ(set, expected) << id << " with " << k.list.count << " named";
    }
  }
}

// The configuration an event hands out is the event itself: giving it back, or copying it onto itself, keeps it.
TEST(MsMethodConfig, AnEventsOwnConfigurationGivenBackIsKept) {
  TempDir dir;
  VXMsEvent e(1);
  ASSERT_TRUE(e.SetConfig(WriteBic(dir, "a.bic"), OspreyParameterList{}, 1));
  CInstrumentConfig* config = nullptr;
  e.GetConfig(config);
  ASSERT_EQ(config, &e);
  // Source and target are the same object here. Clearing the target before copying would empty the
  // source too, and the parameter checked below would be lost.
  EXPECT_EQ(config->CopyConfiguration(*config), 1);
  EXPECT_TRUE(e.SetConfig(*config));
  CEsiExprParam* p = nullptr;
  ASSERT_TRUE(e.AccessParameter(6001, p));
  double set = 0;
  EXPECT_TRUE(p->SetValueRetrieve(&set));
  EXPECT_EQ(set, 1234.5);
}

TEST(MsMethodConcurrency, TwoThreadsOnALockingMethodStayConsistent) {
  // The argument 1 switches locking on, which the two threads depend on.
  auto m = ThreeSegments(1);
  std::atomic<bool> stop{false};
  std::atomic<int> badImages{0};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) {
      // Event 10 is added and deleted again in each round, so segment 1 has two or three events at
      // any moment another thread can see.
      m->AddEvent(1u, VXMsEvent(10));
      m->SwitchNextSegment();
      m->SetEventTicValue(static_cast<double>(i));
      m->DeleteEvent(1u, 10u);
    }
    stop = true;
  });
  while (!stop) {
    // The image is taken in one call and rebuilt into a private copy, so a change in the middle of
    // writing would show as a thrown code or a wrong event count.
    const Bytes image = m->FileImage();
    VXMsMethod copy;
    try {
      copy.RebuildMethod(image.data() + 12, static_cast<UINT>(image.size() - 12));
      const UINT events = copy.GetSegmentAt(0)->GetNumEvents();
      if (events != 2 && events != 3) ++badImages;
    } catch (int) {
      // Counted and not asserted on the spot: leaving the function with the thread still running
      // would end the program.
      ++badImages;
    }
    UINT count = 0;
    m->GetNumEvents(1u, count);
    if (count != 2 && count != 3) ++badImages;
  }
  // Joined before the result is checked and before the variables the thread refers to go away.
  writer.join();
  EXPECT_EQ(badImages, 0);
}

TEST(MsMethodMutation, DamagedImagesGiveCodesNeverCrashes) {
  const Bytes file = MsmFile(0x11);
  // A fixed seed repeats the same damage in every run, so a failure can be reproduced.
  std::mt19937 rng(20261213);
  for (int round = 0; round < 3000; ++round) {
    Bytes data = file;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < edits; ++i) {
      const size_t at = rng() % data.size();
      switch (rng() % 4) {
        case 0:
          data[at] = static_cast<uint8_t>(rng());
          break;
        case 1:  // a size or count word made to lie
          // Rounds the offset down to a multiple of four, for example 14 to 12, the first byte of
          // a word in the fields that are still aligned.
          data[at & ~size_t{3}] = 0xFF;
          break;
        case 2:
          data.resize(at);
          break;
        default:
          data[at] ^= 0x80;
      }
      // An empty vector ends the edits, as the next remainder would divide by zero.
      if (data.empty()) break;
    }
    VXMsMethod m;
    const int code = CodeOf([&] {
      // Shorter data is skipped and counts as 0, because size - 12 would wrap around to a huge
      // length.
      if (data.size() >= 12) m.RebuildMethod(data.data() + 12, static_cast<UINT>(data.size() - 12));
    });
    // Damage may go unnoticed (0), repeat an event number (2), contradict the sizes (5) or spoil
    // the name field (9). Any other code is a failure.
    EXPECT_TRUE(code == 0 || code == 2 || code == 5 || code == 9) << code;
    VXMsEvent e;
    // The event gets the data from the file header on, so its size word is really the version. The
    // result does not matter, but a throw would fail the test; the segment may throw and is
    // wrapped for that.
    e.Unflatten(data.data(), data.size());
    VXMsSegment s;
    CodeOf([&] { s.unflatten(data.data(), data.size()); });
  }
}

}  // namespace

TEST(MsMethodPersistence, FifosAreRefusedWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.msm");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each read runs aside; a blocked one is released by opening the other end.
  auto bounded = [&](const char* what, auto read) {
    // Runs on a thread of its own, because opening a FIFO for reading normally waits until someone
    // opens it for writing.
    auto reading = std::async(std::launch::async, read);
    if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << what << " blocked on a FIFO";
      // Opening without blocking fails at once if no reader waits. If one does, opening lets it go
      // on and closing gives it the end of the data, so get() below can return and the test does
      // not hang.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    return reading.get();
  };
  VXMsMethod m;
  // A FIFO counts as a file that cannot be opened: code 7 here, and 65535 with FALSE from
  // GetVersionInfo.
  EXPECT_EQ(bounded("ReadMethod", [&] { return CodeOf([&] { m.ReadMethod(fifo); }); }), 7);
  UINT version = 0, word2 = 0;
  EXPECT_FALSE(bounded("GetVersionInfo", [&] { return VXMsMethod::GetVersionInfo(fifo, version, word2); }));
  EXPECT_EQ(version, 65535u);
  VXMsEvent event(1);
  EXPECT_FALSE(bounded("SetConfig", [&] { return event.SetConfig(fifo, OspreyParameterList{}, 1); }));
}
