/*
 * Drives the storage classes for one analysis file format through a temporary directory and checks
 * both what they read back and the exact bytes they leave on disk. Most tests write a file with a
 * fixture helper or the class under test, close it, then reopen it with a fresh object. Where a
 * state cannot be reached through the public calls, a test opens the same file as a plain compound
 * file and patches a stream. Files are closed between these steps so that each stage sees what was
 * really stored. The fixture supplies the directory and the list of error messages.
 */
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/StorageElements.h"
#include "data/analysis/tests/ReadingLog.h"
#include "data/analysis/tests/VantorFixture.h"

#include "data/records/VXCodec.h"
#include "platform/serial/ByteReader.h"
#include "platform/storage/StructuredStorage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

using namespace vantortest;

namespace {

// Stores v with its lowest byte first, whatever the byte order of the host, so expected streams
// can be built by hand. The buffer is not grown: at + 3 must already lie inside it. For example,
// 0x401 becomes the bytes 01 04 00 00.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void PutF64(std::vector<uint8_t>& b, size_t at, double v) {
  // The bit pattern is copied into an integer because shifting needs one, and memcpy does this
  // without breaking the aliasing rules.
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(bits >> (8 * k));
}

// Gives the length the codec produces for these values in this mode. The length depends on the
// data, so the golden test asks the codec for it instead of fixing a number. The codec allocates
// the output, and it must be freed here with delete[].
uint32_t CompressedSize(const std::vector<double>& y, DWORD mode) {
  VXCodec codec;
  unsigned char* out = nullptr;
  const DWORD n =
      codec.Compress(&out, reinterpret_cast<const unsigned char*>(y.data()), static_cast<DWORD>(y.size() * 8), mode);
  delete[] out;
  return n;
}

// The golden test expects this moment packed into the headers that get their date from the clock:
// 126 for the year since 1900, 6 for July counted from zero, then day 1, hour 10 and minute 20.
int64_t FixedClock() { return 1782901200; }  // 2026-07-01 10:20:00 UTC

// Collects the standard output of a command until it ends. A command that cannot be started gives
// an empty string, and the exit status is dropped, so callers must judge by the text.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// Reaches a flag that the base class keeps for derived classes, so a failed recalibration write
// can be provoked without damaging the file.
class TestVantor : public VXVantorAnalysis {
 public:
  void FailNextReCalWrite() { m_failReCalWriteForTesting = true; }
};

}  // namespace

// Pins the file layout byte for byte: main header, index, spectrum headers and the concatenated
// text streams. Three spectra are enough to show how offsets add up, including a spectrum without
// data and entries with empty texts.
TEST_F(VantorTest, CreatesTheGoldenLayout) {
  SetSpcClock(FixedClock);
  // A failed ASSERT returns from the test at once, so the clock is put back by a destructor.
  // Without it, later tests in the same process would keep running on the fixed time.
  struct Restore {
    ~Restore() { SetSpcClock(nullptr); }
  } restore;
  VXVantorAnalysis a;
  std::string name;
  ASSERT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "Korvane 1.2.3", dir, "Run", 0, &name, "app", "t", "", "c"), 1);
  EXPECT_EQ(name, dir + "/Run.dat");
  const std::vector<double> y1{1, 2, 3}, y2{4, 5};
  // The header starts out all zero: the expected bytes further down set nothing but the start time
  // and byte 1000 for this entry. This overload stores the header as given, so no date from the
  // clock is put into it.
  _RawSpectrumHeaderStruct h;
  h.SetDouble(h.kStartTime, 20.0);
  h.bytes[1000] = 0xAB;  // bytes without a meaning here pass through
  EXPECT_EQ(a.WriteRawSpectrum(y1.data(), 3, &h, "bic1", "sp1", "cal1", "log1", "x"), 1u);
  EXPECT_EQ(a.WriteRawSpectrum(y2.data(), 2, 12.5, 0.5, RAW_REFLECTOR, "b2", "", "c2", "l2", "x"), 2u);
  // Null data is accepted together with a length of zero. The spectrum still gets a number, an
  // index entry and a header, but adds nothing to the compressed data.
  EXPECT_EQ(a.WriteRawSpectrum(nullptr, 0, 1.0, 2.0, RAW_PSD, "", "s3", "", "", "x"), 3u);
  a.TerminateAnalysis();

  VXStorage file;
  ASSERT_TRUE(file.Open(name, 1));
  // The main header has 136 bytes: type 5 at offset 0, version 1 at offset 4, then the software
  // version text at offset 8. "Korvane 1.2.3" is cut to its first 11 characters, which leaves
  // "Korvane 1.2".
  std::vector<uint8_t> header(136, 0);
  Put32(header, 0, 5);
  Put32(header, 4, 1);
  std::memcpy(header.data() + 8, "Korvane 1.2", 11);
  EXPECT_EQ(ReadStream(file, "header"), header);

  VXSubStorage* raw = file.OpenSubStorage("RawSpectra", 1);
  ASSERT_NE(raw, nullptr);
  const uint32_t c1 = CompressedSize(y1, 0x30401), c2 = CompressedSize(y2, 0x401);
  // Three entries of 64 bytes make 192. Each entry uses its first 32 bytes for eight numbers, and
  // the rest stays zero.
  std::vector<uint8_t> index(192, 0);
  // The columns are header offset, data offset, codec mode, uncompressed bytes, then the offsets
  // into bic, sp, cal and log. Each offset is the sum of the lengths before it. The third entry
  // starts at 6 in bic, after "bic1" and "b2", but at 3 in sp, because the second spectrum had an
  // empty sp text.
  const uint32_t fields[3][8] = {
      {0, 0, 0x30401, 24, 0, 0, 0, 0}, {1056, c1, 0x401, 16, 4, 3, 4, 4}, {2112, c1 + c2, 0x401, 0, 6, 3, 6, 6}};
  for (int e = 0; e < 3; ++e)
    for (int f = 0; f < 8; ++f) Put32(index, 64 * e + 4 * f, fields[e][f]);
  EXPECT_EQ(ReadStream(*raw, "index"), index);

  std::vector<uint8_t> hdr(3 * 1056, 0);
  PutF64(hdr, 0, 20.0);
  hdr[1000] = 0xAB;
  // The overload that takes times builds the header itself: start time at 0, the second time at 8,
  // the spectrum type at 16 and the packed date at 20. The date packs minute, hour from bit 6, day
  // from bit 11, month from bit 16 and years since 1900 from bit 20.
  for (size_t at : {size_t{1056}, size_t{2112}}) {
    PutF64(hdr, at, at == 1056 ? 12.5 : 1.0);
    PutF64(hdr, at + 8, at == 1056 ? 0.5 : 2.0);
    Put32(hdr, at + 16, at == 1056 ? 1 : 2);
    Put32(hdr, at + 20, (126u << 20) | (6u << 16) | (1u << 11) | (10u << 6) | 20u);
  }
  EXPECT_EQ(ReadStream(*raw, "hdr"), hdr);
  // The texts lie end to end with neither terminator nor separator, so strlen gives the right
  // number of bytes and the index is needed to tell the entries apart.
  auto text = [](const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); };
  EXPECT_EQ(ReadStream(*raw, "bic"), text("bic1b2"));
  EXPECT_EQ(ReadStream(*raw, "sp"), text("sp1s3"));
  EXPECT_EQ(ReadStream(*raw, "cal"), text("cal1c2"));
  EXPECT_EQ(ReadStream(*raw, "log"), text("log1l2"));
  EXPECT_EQ(ReadStream(*raw, "spc").size(), c1 + c2);
  file.Close();

  // The listing comes from an independent reader, so a mistake shared by the writing and reading
  // code here would still show. The skip comes after the byte checks, so those run on machines
  // without the module too.
  if (std::system("/usr/bin/python3 -c 'import olefile' 2>/dev/null") != 0) GTEST_SKIP() << "olefile is not installed";
  const std::string listing = Shell(
      "/usr/bin/python3 -c \"import sys, olefile\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "print(sorted('/'.join(p) for p in o.listdir(streams=True, storages=True)))\" " +
      name);
  // Python prints the control character as an escape, hence the doubled backslash. Its sort goes
  // by character code: the control character first, then capitals, then "header" in lower case.
  EXPECT_EQ(listing,
            "['\\x05SummaryInformation', 'RawSpectra', 'RawSpectra/bic', 'RawSpectra/cal', 'RawSpectra/hdr', "
            "'RawSpectra/index', 'RawSpectra/log', 'RawSpectra/sp', 'RawSpectra/spc', 'ResultSpectra', 'header']\n");
}

// Covers how a free file name is chosen and how the main header goes through creation, change,
// closing and reopening in the base class.
TEST_F(VantorTest, RootNamingAndHeader) {
  VXAnalysisStorageBase base;
  std::string name;
  base.BuildAnalysisName(dir, "Run", &name, 1);
  EXPECT_EQ(name, dir + "/Run0001.dat");
  // The next number is one above the highest in use. "run0010.DAT" counts although its case
  // differs, while another stem and another extension do not, so the result is 10 + 1 = 11 and not
  // 51 or 100.
  for (const char* file : {"Run0003.dat", "run0010.DAT", "Other0050.dat", "Run0099.txt"})
    std::ofstream(dir + "/" + file);
  base.BuildAnalysisName(dir + "/", "Run", &name, 1);
  EXPECT_EQ(name, dir + "/Run0011.dat");
  // A number with no successor (20 digits, or the largest long) is passed over.
  for (const char* file : {"Run99999999999999999999.dat", "Run9223372036854775807.dat"})
    std::ofstream(dir + "/" + file);
  base.BuildAnalysisName(dir, "Run", &name, 1);
  EXPECT_EQ(name, dir + "/Run0011.dat");
  std::filesystem::remove(dir + "/Run99999999999999999999.dat");
  std::filesystem::remove(dir + "/Run9223372036854775807.dat");
  // With a last argument of 0 the name carries no number, whatever numbered files exist. A
  // trailing backslash is taken as a separator, just like the slash above, and is not doubled.
  base.BuildAnalysisName(dir + "\\", "Run", &name, 0);
  EXPECT_EQ(name, dir + "/Run.dat");

  // A long version is cut to 11 characters; a changed type reaches the file at termination.
  ASSERT_EQ(base.CreateAnalysis(4, 7, "123456789012345", dir, "Esi", 0, &name, "", "", "", "", "", ""), 1);
  EXPECT_EQ(base.GetSoftwareVersionString(), "12345678901");
  base.SetAnalysisStorageType(5);
  EXPECT_EQ(base.TerminateAnalysis(), 1);
  // A second close finds nothing open and reports 0, so callers may close twice without harm.
  EXPECT_EQ(base.TerminateAnalysis(), 0);
  ASSERT_EQ(base.OpenAnalysis(name, 1), 1);
  _MainHeaderStruct h;
  base.GetStorageHeader(&h);
  EXPECT_EQ(h.dataType, 5u);
  EXPECT_EQ(h.version, 7u);
  // Index 10 holds the eleventh and last character kept, and the byte after it is zero, so the cut
  // text does not run on into the rest of the header.
  EXPECT_EQ(h.rest[10], '1');
  EXPECT_EQ(h.rest[11], 0);
  base.TerminateAnalysis();

  // Never created over an existing file.
  const auto before = std::filesystem::file_size(name);
  EXPECT_EQ(base.CreateAnalysis(4, 1, "v", dir, "Esi", 0, &name, "", "", "", "", "", ""), 0);
  EXPECT_FALSE(base.IsOpen());
  // The size is compared because a creation that truncated the file first and failed afterwards
  // would also return 0.
  EXPECT_EQ(std::filesystem::file_size(name), before);

  // Type 1 is refused and leaves the object closed; so is a file that is not a compound file.
  {
    VXStorage other;
    ASSERT_TRUE(other.Create(dir + "/type1.dat"));
    std::vector<uint8_t> bytes(136, 0);
    bytes[0] = 1;
    ASSERT_TRUE(WriteStream(other, "header", bytes));
  }
  EXPECT_EQ(base.OpenAnalysis(dir + "/type1.dat", 1), 0);
  EXPECT_FALSE(base.IsOpen());
  // Run0003.dat was made above as an empty file, so it has no compound file structure at all.
  EXPECT_EQ(base.OpenAnalysis(dir + "/Run0003.dat", 1), 0);
}

// A summary setter acts only on a file open for writing: a text given while nothing is open, or while a file is
// open read-only, is dropped, and never reaches a file opened for writing afterwards (here one that has no
// summary of its own to replace what is held).
TEST_F(VantorTest, SummaryTextOutsideAWritableFileIsDropped) {
  using Setter = void (VXAnalysisStorageBase::*)(const std::string&);
  // Each setter is paired with the number of its property in the standard summary information set,
  // which is how the stored value is looked up afterwards.
  const std::pair<Setter, uint32_t> setters[] = {
      {&VXAnalysisStorageBase::SetTitle, 2},         {&VXAnalysisStorageBase::SetSubject, 3},
      {&VXAnalysisStorageBase::SetAuthor, 4},        {&VXAnalysisStorageBase::SetKeywords, 5},
      {&VXAnalysisStorageBase::SetComments, 6},      {&VXAnalysisStorageBase::SetLastSavedBy, 8},
      {&VXAnalysisStorageBase::SetCreateAppName, 18}};
  const std::string path = dir + "/bare.dat";
  for (const auto& [set, id] : setters) {
    for (const bool readOnlyFirst : {false, true}) {
      {
        // The file is built with the plain storage calls because CreateAnalysis would write a
        // summary of its own. The stream is declared after the root, so it is released first, and
        // the block ends before the path is opened again.
        std::unique_ptr<Storage> root;
        std::unique_ptr<Stream> header;
        ASSERT_TRUE(SUCCEEDED(StgCreateDocfile(path, VXStream::kCreateMode, root)));
        ASSERT_TRUE(SUCCEEDED(root->CreateStream(u"header", VXStream::kCreateMode, header)));
        std::vector<uint8_t> bytes(_MainHeaderStruct::kSize, 0);
        bytes[0] = ANALYSIS_MALDI_COMPOUND;
        ULONG put = 0;
        ASSERT_TRUE(SUCCEEDED(header->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put)));
        ASSERT_TRUE(SUCCEEDED(root->Commit(0)));
      }
      VXAnalysisStorageBase base;
      if (readOnlyFirst) {
        ASSERT_EQ(base.OpenAnalysis(path, 1), 1);
        (base.*set)("stray");
        base.TerminateAnalysis();
      } else {
        (base.*set)("stray");
      }
      // Opening for writing and closing again makes the object store its summary. A stray text
      // still held in memory would reach the file at this point.
      ASSERT_EQ(base.OpenAnalysis(path, 0), 1);
      EXPECT_EQ(base.TerminateAnalysis(), 1);

      VXStorage file;
      ASSERT_TRUE(file.Open(path, 1));
      VXSummaryInfo info;
      ASSERT_TRUE(info.Load(file.GetStorage()));
      const PropertySet::Value* value = info.Set().sections.at(0).find(id);
      // The property must exist with an empty text. A missing one would mean that no summary was
      // written, and the comparison would prove nothing.
      ASSERT_NE(value, nullptr) << id;
      EXPECT_EQ(value->text, "") << "property " << id << (readOnlyFirst ? " set read-only" : " set unopened");
    }
  }
}

TEST_F(VantorTest, OpeningRefusesOtherLayoutsAndRemovesEmptyCreations) {
  const std::string ctx = MaldiContext();
  // A converted file in the generic layout is left to the generic back-end.
  for (const char* storage : {"RawData", "RawSpectrum"}) {
    const std::string path = dir + "/" + storage + ".dat";
    {
      VXStorage file;
      ASSERT_TRUE(file.Create(path));
      std::vector<uint8_t> header(136, 0);
      // Type 5 is what this class stores for its own MALDI files, so the type alone would be
      // accepted and the refusal must come from the storage named RawData or RawSpectrum.
      header[0] = 5;
      ASSERT_TRUE(WriteStream(file, "header", header));
      ASSERT_NE(file.CreateSubStorage(storage, 0), nullptr);
    }
    VXVantorAnalysis a;
    EXPECT_EQ(a.OpenAnalysis(path, 1), 0) << storage;
    EXPECT_FALSE(a.IsOpen());
  }
  {
    VXVantorAnalysis a;
    std::string name;
    ASSERT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "v", dir, "Empty", 0, &name, "", "", "", ""), 1);
    a.TerminateAnalysis();
    // An analysis closed without a single spectrum is removed from the disk. The second half
    // checks the other side: a file that holds a spectrum is still there after a read-only open
    // and close.
    EXPECT_FALSE(std::filesystem::exists(name));
  }
  const std::string path = Write("One", {SpectrumOver(1000, 2000, 50, ctx)});
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  EXPECT_EQ(a.GetRawSpectraCount(), 1u);
  a.TerminateAnalysis();
  EXPECT_TRUE(std::filesystem::exists(path));
}

// An index entry stores where its data starts but not where it ends. The end is the start of the
// next entry, or the end of the stream for the last one. The tests below follow this from ordinary
// entries to a shortened index.
TEST_F(VantorTest, EntriesFollowTheExtentRule) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(3, SpectrumOver(1000, 2000, 40, ctx));
  specs[0].log = "first";
  // The log stream holds "first" and "last one", with starts 0, 5 and 5. The second entry is
  // therefore 5 - 5 = 0 bytes long: it reads as an empty text, yet the read succeeds.
  specs[1].log = "";
  specs[2].log = "last one";
  // The explicit length keeps the zero byte inside the text. It shows that entries are measured by
  // the index and not by a terminator.
  specs[2].sp = std::string("a\0b", 3);
  const std::string path = Write("Ext", specs);
  {
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
    ASSERT_EQ(a.GetRawSpectraCount(), 3u);
    std::string text = "untouched";
    EXPECT_TRUE(a.ReadRawSpectrumLogEntry(1, &text));
    EXPECT_EQ(text, "first");
    EXPECT_TRUE(a.ReadRawSpectrumLogEntry(2, &text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(a.ReadRawSpectrumLogEntry(3, &text));
    EXPECT_EQ(text, "last one");
    EXPECT_TRUE(a.ReadRawSpectrumSpEntry(3, &text));
    EXPECT_EQ(text, std::string("a\0b", 3));
    // Numbers 0 and past the count are refused and leave the outputs alone.
    text = "untouched";
    // The outputs are filled with marks that no read would produce, so any write by a refused call
    // is visible.
    std::vector<double> y(40, -1);
    unsigned long n = 40;
    _RawSpectrumHeaderStruct h;
    h.bytes[0] = 0x5A;
    for (unsigned long i : {0ul, 4ul}) {
      EXPECT_FALSE(a.ReadRawSpectrumLogEntry(i, &text));
      EXPECT_FALSE(a.ReadRawSpectrumHdrEntry(i, &h));
      EXPECT_FALSE(a.ReadRawSpectrumSpcEntry(i, y.data(), &n));
      EXPECT_EQ(a.ReadRawSpectrum(i, y.data(), &n, &h, nullptr, nullptr, nullptr, nullptr, nullptr), 0u);
      EXPECT_EQ(a.GetRawSpectrumArrayLength(i), 0u);
    }
    EXPECT_EQ(text, "untouched");
    EXPECT_EQ(h.bytes[0], 0x5A);
    EXPECT_EQ(y[0], -1);
    // The index cases: zero, stored, and the end entry of the current sizes.
    EXPECT_EQ(a.GetRawSpectrumIndexStruct(0).spcBytes, 0u);
    EXPECT_EQ(a.GetRawSpectrumIndexStruct(2).hdrOffset, 1056u);
    // One past the count is a valid question here, unlike for the reads above: it gives the place
    // where the next spectrum would start, 3 x 1056 = 3168.
    EXPECT_EQ(a.GetRawSpectrumIndexStruct(4).hdrOffset, 3u * 1056);
    // A capacity smaller than the spectrum delivers only the capacity.
    n = 10;
    EXPECT_TRUE(a.ReadRawSpectrumSpcEntry(2, y.data(), &n));
    EXPECT_EQ(n, 10u);
    EXPECT_NEAR(y[9], specs[1].y[9], 0.1);
    EXPECT_EQ(y[10], -1);
    // Without a data buffer the call reports the length, so a caller can ask first and allocate
    // afterwards.
    n = 0;
    EXPECT_EQ(a.ReadRawSpectrum(1, nullptr, &n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 40u);
    EXPECT_EQ(n, 40u);
    std::string config;
    EXPECT_EQ(a.GetConfigString(config, 1), specs[0].bic.size());
    EXPECT_EQ(config, specs[0].bic);
  }
  {
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 0));
    VXSubStorage* raw = file.OpenSubStorage("RawSpectra", 0);
    ASSERT_NE(raw, nullptr);
    std::vector<uint8_t> index = ReadStream(*raw, "index");
    // 130 bytes hold two whole entries of 64 and 2 bytes over. The count takes whole entries, 130
    // / 64 = 2, and the remainder is ignored. Entry 2 then becomes the last one and runs from
    // offset 5 to the end of the stream, which still contains the third log.
    index.resize(130);
    ASSERT_TRUE(WriteStream(*raw, "index", index));
  }
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  EXPECT_EQ(a.GetRawSpectraCount(), 2u);
  std::string text;
  ASSERT_TRUE(a.ReadRawSpectrumLogEntry(2, &text));
  EXPECT_EQ(text, "last one");  // the last entry runs to the stream's end
}

// Checks that the spectrum type selects the calibration engine, and that the masses follow from
// the start time and the step. Types 0 to 3 convert, type 4 has no engine, and the sixth spectrum
// has a valid type but an unreadable calibration.
TEST_F(VantorTest, SpectraConvertWithTheEngineOfTheirType) {
  const std::string maldi = MaldiContext(), psd = PsdContext();
  std::vector<Spec> specs;
  for (unsigned type : {0u, 1u, 2u, 3u, 4u}) {
    Spec s = SpectrumOver(1000, 1500, 30, maldi);
    s.type = type;
    // Type 2 is converted by the PSD engine, which needs a context of its own kind.
    if (type == 2) s.cal = psd;
    specs.push_back(s);
  }
  Spec bad = SpectrumOver(1000, 1500, 30, maldi);
  bad.cal = "garbage";
  specs.push_back(bad);
  const std::string path = Write("Types", specs);
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  for (unsigned long i = 1; i <= 4; ++i) {
    const Spec& s = specs[i - 1];
    std::vector<double> x(30), y(30);
    // The count goes in as 0 and comes back as 30, so it is an output here and does not limit the
    // write. Both arrays must be large enough beforehand.
    unsigned long n = 0;
    double first = 0, last = 0;
    VXAnalysisCalEngine* engine = nullptr;
    std::string log;
    ASSERT_TRUE(a.GetSpectrumData(i, x.data(), y.data(), n, first, last, engine, &log)) << i;
    // The engine is handed over to the caller, who must delete it.
    std::unique_ptr<VXAnalysisCalEngine> owned(engine);
    auto expected = EngineFor(s.cal, s.type);
    EXPECT_EQ(n, 30u);
    EXPECT_EQ(log, "log");
    EXPECT_DOUBLE_EQ(x[0], expected->TimeToMass(s.startNs)) << i;
    // Point k lies at start + k x step in time, so the last of 30 points is at step 29. The engine
    // then turns that time into a mass.
    EXPECT_NEAR(x[29], expected->TimeToMass(s.startNs + 29 * s.binNs), 1e-9) << i;
    EXPECT_EQ(first, x[0]);
    EXPECT_EQ(last, x[29]);
    ExpectClose(y, s.y);
    // This must come before the next line, since typeid on a null pointer's target throws. On a
    // polymorphic object it gives the actual class, so it tells the two engines apart.
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(typeid(*owned) == typeid(CPSDCalEngine), s.type == 2) << i;
  }
  // No engine for mode 4; a rejected context fails the read with one message.
  std::vector<double> x(30), y(30);
  unsigned long n = 0;
  double first = 0, last = 0;
  VXAnalysisCalEngine* engine = nullptr;
  EXPECT_FALSE(a.GetSpectrumData(5, x.data(), y.data(), n, first, last, engine, nullptr));
  // Checked between the two calls so that the single message at the end can be put down to the
  // sixth spectrum alone.
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(a.GetSpectrumData(6, x.data(), y.data(), n, first, last, engine, nullptr));
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{"!Failed to get original calibration."});
}

TEST_F(VantorTest, RecalibrationIsSeededAndReplacedWhole) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(3, SpectrumOver(1000, 2000, 20, ctx));
  // The three texts are 4, 5 and 6 bytes long. With different lengths, a wrong offset or a mix-up
  // between entries changes the text that is read.
  specs[0].cal = "A=1\n";
  specs[1].cal = "B=22\n";
  specs[2].cal = "C=333\n";
  const std::string path = Write("ReCal", specs);
  std::string text;
  {
    VXVantorAnalysis a;  // read-only: nothing is created, and the acquisition calibration reads as the seed
    ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
    ASSERT_TRUE(a.ReadReCalEntry(1, &text));
    EXPECT_EQ(text, specs[0].cal);
    text = "X";
    EXPECT_FALSE(a.WriteReCalEntry(1, &text));
  }
  {
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 1));
    EXPECT_EQ(file.OpenSubStorage("RawSpectra", 1)->FindStream("ReCal"), FALSE);
  }
  // From here the file is open for writing, which creates the recalibration streams from the
  // acquisition calibrations. The first loop checks that this seeding does not change what is
  // read.
  TestVantor a;
  ASSERT_EQ(a.OpenAnalysis(path, 0), 1);
  for (unsigned long i = 1; i <= 3; ++i) {
    ASSERT_TRUE(a.ReadReCalEntry(i, &text));
    EXPECT_EQ(text, specs[i - 1].cal);
  }
  struct Case {
    unsigned long entry;
    std::string text;
    std::vector<std::string> after;
  };
  // The cases build on each other. A longer text must push the later entries back, an empty one
  // must pull them forward and remain an entry, and a change to the last entry must leave the
  // earlier ones alone.
  const Case cases[] = {
      {1, "LONGER=123456789\n", {"LONGER=123456789\n", "B=22\n", "C=333\n"}},
      {1, "", {"", "B=22\n", "C=333\n"}},
      {3, "Z\n", {"", "B=22\n", "Z\n"}},
  };
  for (const Case& c : cases) {
    std::string t = c.text;
    ASSERT_TRUE(a.WriteReCalEntry(c.entry, &t));
    for (unsigned long i = 1; i <= 3; ++i) {
      ASSERT_TRUE(a.ReadReCalEntry(i, &text));
      EXPECT_EQ(text, c.after[i - 1]) << c.text << " " << i;
    }
  }
  a.FailNextReCalWrite();
  std::string t = "lost";
  // The failed write must leave the old entries in place. This is checked after closing and
  // reopening, so damage that reached the disk would show.
  EXPECT_FALSE(a.WriteReCalEntry(2, &t));
  a.TerminateAnalysis();
  VXVantorAnalysis b;
  ASSERT_EQ(b.OpenAnalysis(path, 1), 1);
  for (unsigned long i = 1; i <= 3; ++i) {
    ASSERT_TRUE(b.ReadReCalEntry(i, &text));
    EXPECT_EQ(text, cases[2].after[i - 1]);
  }
  VXStorage file;
  b.TerminateAnalysis();
  ASSERT_TRUE(file.Open(path, 1));
  VXSubStorage* raw = file.OpenSubStorage("RawSpectra", 1);
  ASSERT_NE(raw, nullptr);
  DWORD streams = 0;
  raw->GetNumStream(&streams, "");
  // Seven streams belong to any file with spectra, as listed in the golden layout, and the
  // recalibration adds two more.
  EXPECT_EQ(streams, 9u);  // no temporary stream is left behind
  // What remains is an empty text, "B=22\n" with 5 bytes and "Z\n" with 2, so 7 in all. A larger
  // number would mean that bytes of replaced texts were kept.
  EXPECT_EQ(ReadStream(*raw, "ReCal").size(), 7u);
}

// The totals stored in the headers are used if the first one agrees with its own data; otherwise
// the sums are computed. The test moves the first total from just inside the limit to exactly on
// it.
TEST_F(VantorTest, TheTotalIonChromatogramTrustsCheckedTotals) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(3, SpectrumOver(1000, 2000, 20, ctx));
  const double real = std::accumulate(specs[1].y.begin(), specs[1].y.end(), 0.0);
  specs[0].total = std::accumulate(specs[0].y.begin(), specs[0].y.end(), 0.0) + 39;  // within 2 x 20
  // 777 and 5 are far from the real sums. Getting them back shows that the check on the first
  // spectrum decides for the whole file.
  specs[1].total = 777;
  specs[2].total = 5;
  {
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(Write("Trusted", specs), 1), 1);
    std::vector<double> t(3), number(3), intensity(3);
    // Filled with 9 so that the zeros expected below must have been written by the call.
    std::vector<unsigned long> word(3, 9);
    ASSERT_EQ(a.GetChroChData(t.data(), number.data(), intensity.data(), word.data()), 3u);
    EXPECT_EQ(intensity[1], 777);
    EXPECT_EQ(intensity[2], 5);
    EXPECT_EQ(number, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(word, (std::vector<unsigned long>{0, 0, 0}));
    EXPECT_NEAR(a.GetChroChMax(), intensity[0], 0);
    EXPECT_NEAR(intensity[0], 9018, 1);
    EXPECT_EQ(a.GetChroChMin(), 5);
  }
  // The limit is two counts per point, 2 x 20 = 40, and a difference of 40 no longer passes. The
  // stored 777 is then ignored in favour of the real sum.
  specs[0].total += 1;  // now 40 off: every spectrum is summed
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(Write("Untrusted", specs), 1), 1);
  std::vector<double> intensity(3);
  // Null is allowed for the arrays a caller does not want.
  ASSERT_EQ(a.GetChroChData(nullptr, nullptr, intensity.data(), nullptr), 3u);
  EXPECT_NEAR(intensity[1], real, 1);
}

TEST_F(VantorTest, ResultsKeepTheirCapacity) {
  const std::string path = Write("Results", {SpectrumOver(1000, 2000, 20, MaldiContext())});
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 0), 1);
  const std::vector<double> x{100, 200, 300, 400}, y{1, 5, 2, 4};
  double low = 0, high = 0;
  EXPECT_FALSE(a.ReadResultSpectrumXRange(&low, &high));
  EXPECT_FALSE(a.IsResultSpectrumCentroid());
  ASSERT_TRUE(a.SaveResultSpectra("Best", x.data(), y.data(), 3, "old", 1, 2, "c", 0, "s", "l"));
  // Saving under an existing name replaces the result: the count below stays at two names, and
  // reading gives four points and the new texts. The description is 300 characters long to reach
  // its limit of 256.
  ASSERT_TRUE(a.SaveResultSpectra("Best", x.data(), y.data(), 4, std::string(300, 'd').c_str(), 90, 410, "cal=1", 1,
                                  "set", "history"));
  ASSERT_TRUE(a.SaveResultSpectra("Other", x.data(), y.data(), 1, "", 0, 0, "", 0, "", ""));
  unsigned long count = 0;
  ASSERT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 2u);
  std::string names[4];
  std::string* list = names;
  ASSERT_TRUE(a.GetResultSpcList(list, 4));
  EXPECT_EQ(names[0] + "," + names[1], "Best,Other");

  std::vector<double> rx(4, -1), ry(4, -1);
  std::string cal, description, settings, log;
  // One less than the four points stored. The read is refused, nothing is copied, and n returns
  // the number needed, so the same call succeeds when it is repeated with that n.
  unsigned long n = 3;
  EXPECT_FALSE(a.ReadResultSpectrum(rx.data(), ry.data(), &n, "Best", cal, description, settings, log));
  EXPECT_EQ(n, 4u);  // the capacity needed
  EXPECT_EQ(rx[0], -1);
  ASSERT_TRUE(a.ReadResultSpectrum(rx.data(), ry.data(), &n, "Best", cal, description, settings, log));
  ExpectClose(rx, x);
  ExpectClose(ry, y);
  EXPECT_EQ(description, std::string(256, 'd'));
  EXPECT_EQ(cal + "|" + settings + "|" + log, "cal=1|set|history");
  EXPECT_TRUE(a.IsResultSpectrumCentroid());
  // Both calls failed before there was a result. Now that "Best" has been read, they give its
  // range and its centroid flag, not the zeros saved with "Other".
  ASSERT_TRUE(a.ReadResultSpectrumXRange(&low, &high));
  EXPECT_EQ(low, 90);
  EXPECT_EQ(high, 410);
  EXPECT_FALSE(a.ReadResultSpectrum(rx.data(), ry.data(), &n, "Missing", cal, description, settings, log));
  ASSERT_TRUE(a.DeleteResultSpec("Other"));
  ASSERT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 1u);
  a.TerminateAnalysis();

  // x and y of different lengths are refused.
  {
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 0));
    VXSubStorage* best = file.OpenSubStorage("ResultSpectra", 0)->OpenSubStorage("Best", 0);
    ASSERT_NE(best, nullptr);
    std::vector<uint8_t> header = ReadStream(*best, "hdr");
    // 24 bytes are 3 values, while the four points saved take 32. The capacity passed below is
    // large enough, so the refusal can come only from the lengths that disagree.
    Put32(header, 12, 24);
    ASSERT_TRUE(WriteStream(*best, "hdr", header));
  }
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  n = 4;
  EXPECT_FALSE(a.ReadResultSpectrum(rx.data(), ry.data(), &n, "Best", cal, description, settings, log));
}

// Replacing a result must not give up the old one until the new one can take its name. The step is
// called directly with a missing source, because a normal save would not fail there.
TEST_F(VantorTest, AResultThatCannotTakeItsNameLeavesTheOldOne) {
  const std::string path = Write("Replace", {SpectrumOver(1000, 2000, 20, MaldiContext())});
  const std::vector<double> x{100, 200, 300}, y{1, 5, 2};
  {
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(path, 0), 1);
    ASSERT_TRUE(a.SaveResultSpectra("Best", x.data(), y.data(), 3, "old", 1, 2, "c", 0, "s", "l"));
    a.TerminateAnalysis();
  }
  {
    // The replacement step the save uses, with a new element that cannot be renamed (it does not exist).
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 0));
    VXSubStorage* results = file.OpenSubStorage("ResultSpectra", 0);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(PutElementInPlace(*results, "~never~made", "Best"));
  }
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  unsigned long count = 0;
  ASSERT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 1u);
  std::vector<double> rx(3), ry(3);
  std::string cal, description, settings, log;
  unsigned long n = 3;
  ASSERT_TRUE(a.ReadResultSpectrum(rx.data(), ry.data(), &n, "Best", cal, description, settings, log));
  EXPECT_EQ(description, "old");
  ExpectClose(ry, y);
}

// A save killed before its result took its name leaves the result under the scratch name: the listings pass
// over it, and the next save removes it.
TEST_F(VantorTest, AResultLeftUnderTheScratchNameIsNotListedAndTheNextSaveRemovesIt) {
  const std::string path = Write("Scratch", {SpectrumOver(1000, 2000, 20, MaldiContext())});
  const std::vector<double> x{100, 200, 300}, y{1, 5, 2};
  {
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(path, 0), 1);
    ASSERT_TRUE(a.SaveResultSpectra("Best", x.data(), y.data(), 3, "old", 1, 2, "c", 0, "s", "l"));
    a.TerminateAnalysis();
  }
  // Lists the storages without the filter of the analysis class, so the scratch name is visible.
  // The lambda returns a value, so it has to use EXPECT, because a failing ASSERT returns without
  // one. Sorting makes the comparison independent of storage order; "~" comes after the letters.
  const auto rawNames = [&] {
    VXStorage file;
    EXPECT_TRUE(file.Open(path, 1));
    std::vector<std::string> names(8);
    std::string* list = names.data();
    DWORD n = 0;
    EXPECT_TRUE(file.GetNumSubStorage(&n, "ResultSpectra"));
    EXPECT_TRUE(file.GetSubStorageList(list, 8, "ResultSpectra"));
    names.resize(std::min<DWORD>(n, 8));
    std::sort(names.begin(), names.end());
    return names;
  };
  {
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 0));
    VXSubStorage* results = file.OpenSubStorage("ResultSpectra", 0);
    ASSERT_NE(results, nullptr);
    VXSubStorage* scratch = results->CreateSubStorage("~result~new", 0);
    ASSERT_NE(scratch, nullptr);
    ASSERT_TRUE(WriteStream(*scratch, "hdr", std::vector<uint8_t>(40, 1)));
  }
  ASSERT_EQ(rawNames(), (std::vector<std::string>{"Best", "~result~new"}));
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 0), 1);
  unsigned long count = 0;
  ASSERT_TRUE(a.GetNumResultSpcs(&count));
  EXPECT_EQ(count, 1u);
  std::string names[3];
  std::string* list = names;
  ASSERT_TRUE(a.GetResultSpcList(list, 3));
  // The second name stays empty, so the scratch result is missing from the list as well as from
  // the count.
  EXPECT_EQ(names[0] + "," + names[1], "Best,");
  // The save uses another name than "Best", so the scratch storage goes away whichever result is
  // being saved.
  ASSERT_TRUE(a.SaveResultSpectra("Other", x.data(), y.data(), 3, "new", 1, 2, "c", 0, "s", "l"));
  a.TerminateAnalysis();
  EXPECT_EQ(rawNames(), (std::vector<std::string>{"Best", "Other"}));
}

TEST_F(VantorTest, AcquisitionTimesUseTheRulesOfTheirDate) {
  const char* old = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = old ? old : "";
  // Central European rules are written out in full: UTC+1 in winter and UTC+2 from the last Sunday
  // in March to the last Sunday in October. The test then depends neither on the machine's zone
  // nor on its zone database.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  Spec winter = SpectrumOver(1000, 2000, 10, MaldiContext()), summer = winter;
  const std::string path = Write("Dates", {winter, summer});
  {
    VXStorage file;
    ASSERT_TRUE(file.Open(path, 0));
    VXSubStorage* raw = file.OpenSubStorage("RawSpectra", 0);
    std::vector<uint8_t> hdr = ReadStream(*raw, "hdr");
    // Offset 20 of the second 1056-byte header holds the packed date. It is set to 12:30 UTC on 15
    // July, with the month counted from zero.
    Put32(hdr, 1056 + 20, PackSpcDate(126, 6, 15, 12, 30));
    ASSERT_TRUE(WriteStream(*raw, "hdr", hdr));
  }
  VXVantorAnalysis a;
  ASSERT_EQ(a.OpenAnalysis(path, 1), 1);
  EXPECT_EQ(a.GetFileDateTime(1), "13:30:00, January 15, 2026");
  // Both spectra were taken at 12:30 UTC. Each is shown with the offset valid on its own date, one
  // hour in January and two in July, not with the offset of the day the test runs.
  EXPECT_EQ(a.GetFileDateTime(2), "14:30:00, July 15, 2026");
  EXPECT_EQ(a.GetFileDateTime(3), "");
  // An unset TZ and an empty one mean different zones, so a variable that was not there is removed
  // again instead of being set to an empty text.
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(VantorTest, FilesCopyIntoAndOutOfRawStreams) {
  const std::string outside = dir + "/outside.bin", back = dir + "/back.bin";
  std::string bytes(5000, '\0');
  // The pattern starts with a zero byte, and the k / 7 term keeps it from repeating every 256
  // bytes, so a block copied twice or left out changes the comparison.
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 31 + k / 7);
  std::ofstream(outside, std::ios::binary) << bytes;
  VXVantorAnalysis a;
  std::string name;
  ASSERT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "v", dir, "Copy", 0, &name, "", "", "", ""), 1);
  std::FILE* in = std::fopen(outside.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(a.AppendFileToStream(in, STREAM_SP), 1);
  // The first copy left the file position at the end. The doubled content expected below means
  // that each call starts from the beginning of the file by itself.
  EXPECT_EQ(a.AppendFileToStream(in, STREAM_SP), 1);  // appended at the stream's end
  EXPECT_EQ(a.AppendFileToStream(in, static_cast<tagSTREAM_ID>(7)), 0);
  std::fclose(in);
  std::FILE* out = std::fopen(back.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(a.AppendStreamToFile(STREAM_SP, out), 1);
  EXPECT_EQ(a.AppendStreamToFile(static_cast<tagSTREAM_ID>(9), out), 0);
  // Closing flushes the buffered output, so it must happen before the file is read back.
  std::fclose(out);
  std::ifstream copied(back, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, bytes + bytes);
}

namespace {

// What every reading call gives, one line each, so two opens that read alike give the same text.
std::string ReadAllAsText(VXVantorAnalysis& a) {
  ReadingLog reads;
  auto line = [&reads](const char* what, const auto&... values) { reads.Line(what, values...); };
  const unsigned long count = a.GetRawSpectraCount();
  line("spectra", count, a.GetTitle(), a.GetComments());
  std::vector<double> data(64), x(64), y(64);
  for (unsigned long i = 1; i <= count; ++i) {
    // The count is capacity on the way in and length on the way out, so it is set again before
    // each read.
    unsigned long n = data.size();
    _RawSpectrumHeaderStruct header;
    std::string bic, sp, cal, log, recal, config;
    const unsigned long read = a.ReadRawSpectrum(i, data.data(), &n, &header, &bic, &sp, &cal, &log, nullptr);
    const int recalRead = a.ReadReCalEntry(i, &recal);
    a.GetConfigString(config, i);
    // Calibration texts are long, so their hashes stand in for them. The values need to agree only
    // within one run of the program.
    const std::hash<std::string> hash;
    line("raw", i, read, n, data[n / 2], header.StartTime(), bic, sp, hash(cal), log, recalRead, hash(recal),
         hash(config));
    double first = 0, last = 0;
    VXAnalysisCalEngine* engine = nullptr;
    n = x.size();
    const bool got = a.GetSpectrumData(i, x.data(), y.data(), n, first, last, engine, &log);
    delete engine;
    line("spectrum", i, got, n, x[n / 2], y[n / 2], first, last);
  }
  // One element more than needed, so that time[0] and intensity[0] exist even for a file without
  // spectra.
  std::vector<double> time(count + 1), number(count + 1), intensity(count + 1);
  std::vector<unsigned long> word(count + 1);
  const unsigned long points = a.GetChroChData(time.data(), number.data(), intensity.data(), word.data());
  line("chromatogram", points, time[0], intensity[0], a.GetChroChMax());
  unsigned long results = 0;
  const int counted = a.GetNumResultSpcs(&results);
  std::string names[2];
  std::string* list = names;
  const int listed = a.GetResultSpcList(list, 2);
  line("results", counted, results, listed, names[0]);
  std::string cal, description, settings, log;
  unsigned long n = x.size();
  const int read = a.ReadResultSpectrum(x.data(), y.data(), &n, "Best", cal, description, settings, log);
  line("result", read, n, x[1], y[1], cal, description, settings, log);
  return reads.Text();
}

}  // namespace

// Compares a read-only open with a writable one call by call, then tries each way of saving and
// checks that the file has not changed by a single byte.
TEST_F(VantorTest, ReadOnlyOpenReadsAsAWritableOneAndRefusesEverySave) {
  const std::string ctx = MaldiContext();
  std::vector<Spec> specs(2, SpectrumOver(1000, 2000, 20, ctx));
  specs[1].cal = MaldiContext(5.0);
  const std::string fresh = Write("Fresh", specs);
  const std::string worked = Write("Worked", specs);
  {
    VXVantorAnalysis a;
    ASSERT_EQ(a.OpenAnalysis(worked, 0), 1);
    const double x[3] = {100, 200, 300}, y[3] = {1, 5, 2};
    ASSERT_TRUE(a.SaveResultSpectra("Best", x, y, 3, "processed", 90, 310, "cal=1", 1, "set", "history"));
    std::string recal = MaldiContext(2.0);
    ASSERT_TRUE(a.WriteReCalEntry(2, &recal));
  }
  const std::string outside = dir + "/outside.bin";
  std::ofstream(outside, std::ios::binary) << "bytes";
  // A file never opened writable has no recalibration streams; one worked on has a result and a recalibration.
  for (const std::string& file : {fresh, worked}) {
    SCOPED_TRACE(file);
    const std::string copy = dir + "/copy.dat";
    std::filesystem::remove(copy);
    // The copy is made before the original is opened for writing, because that open adds the
    // recalibration streams. The read-only object therefore has to give the same answers without
    // them.
    std::filesystem::copy_file(file, copy);
    const std::string before = FileBytes(copy);
    // Read-only on disk too, as a user would meet it; root ignores the bits, so the open mode is what counts.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    VXVantorAnalysis writable;
    ASSERT_EQ(writable.OpenAnalysis(file, 0), 1);
    const std::string expected = ReadAllAsText(writable);
    // Two opens that both failed would also give equal texts. These fragments make sure that real
    // data was read: spectrum 2 with 20 points, the summary texts and two chromatogram points.
    for (const char* want : {"spectra 2 title notes", "raw 2 20 20 ", "spectrum 2 1 20 ", "chromatogram 2 "})
      EXPECT_NE(expected.find(want), std::string::npos) << want << "\n" << expected;
    if (file == worked) {
      // The numbers are the return codes, the count, and the second point of the saved result: 3
      // points, with x 200 and y 5.
      EXPECT_NE(expected.find("results 1 1 1 Best\nresult 1 3 200 5"), std::string::npos) << expected;
    }

    VXVantorAnalysis readOnly;
    ASSERT_EQ(readOnly.OpenAnalysis(copy, 1), 1);
    EXPECT_EQ(ReadAllAsText(readOnly), expected);

    VXVantorAnalysis& r = readOnly;
    const double x[3] = {100, 200, 300};
    _RawSpectrumHeaderStruct header;
    std::string recal = "X";
    std::FILE* in = std::fopen(outside.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    // Each call is wrapped to return an int so that functions with different return types fit into
    // one list; 0 means refused in all of them.
    const std::pair<const char*, std::function<int()>> saves[] = {
        {"raw spectrum", [&] { return int(r.WriteRawSpectrum(x, 3, &header, "b", "s", ctx, "l", "")); }},
        {"raw spectrum from times",
         [&] { return int(r.WriteRawSpectrum(x, 3, 1.0, 1.0, RAW_LINEAR, "b", "s", ctx, "l", "")); }},
        {"file into a stream", [&] { return r.AppendFileToStream(in, STREAM_SP); }},
        {"recalibration", [&] { return r.WriteReCalEntry(1, &recal); }},
        {"new result", [&] { return r.SaveResultSpectra("New", x, x, 3, "", 0, 1, "", 0, "", ""); }},
        {"replaced result", [&] { return r.SaveResultSpectra("Best", x, x, 3, "", 0, 1, "", 0, "", ""); }},
        {"deleted result", [&] { return r.DeleteResultSpec("Best"); }},
    };
    for (const auto& [what, save] : saves) EXPECT_FALSE(save()) << what;
    std::fclose(in);
    // The setters return nothing, so a refusal shows only in what is read afterwards. Title and
    // comments appear in the text compared next, while the author is covered by the byte
    // comparison at the end.
    r.SetTitle("other");
    r.SetComments("other");
    r.SetAuthor("other");
    EXPECT_EQ(ReadAllAsText(readOnly), expected);
    // Closing comes before the comparison, so that anything written at that moment would be caught
    // as well.
    readOnly.TerminateAnalysis();
    EXPECT_EQ(FileBytes(copy), before);
  }
}
