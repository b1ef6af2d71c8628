/*
 * Checks how VXAnalysisData reads and writes flat analysis files by working on real files in a
 * temporary folder. Reading tests put down byte images built by flatfixture, open them and compare
 * what the getters return. Writing tests go the other way: they record or save through the class,
 * then compare the files byte for byte with the same kind of images, or open them again. Since
 * saved headers carry a date, the fixture replaces the clock with a fixed one for the length of
 * each test. The analysis finds side files by the name of the main file, so a test must have them
 * in place before OpenAnalysis.
 */
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/tests/FlatFixture.h"
#include "data/records/CAcquParameter.h"
#include "data/records/VXRDataMessages.h"

#include "platform/core/tests/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include <cfloat>
#include <cmath>
#include <filesystem>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

using namespace flatfixture;

// Gives 18:30 on December 13, 2026 in local time: tm_year counts from 1900 (126) and tm_mon from 0
// (11). As the instant is built from local fields, the expected text and PackedDate(126, 11, 13,
// 18, 30) hold in whatever time zone the tests run.
int64_t FixedClock() {
  struct tm local {};
  local.tm_year = 126;
  local.tm_mon = 11;
  local.tm_mday = 13;
  local.tm_hour = 18;
  local.tm_min = 30;
  // A negative value makes mktime work out daylight saving itself; 0 or 1 would claim to know it
  // and could move the hour in some zones.
  local.tm_isdst = -1;
  return mktime(&local);
}

// Holds the temporary folder and the two process-wide hooks, clock and message handler, that the
// tests depend on.
class FlatAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSpcClock(&FixedClock);
    // The handler captures this fixture object, so it must be taken out again before the object
    // goes away; TearDown does that.
    VXRDataMessages::SetMessageHandler([this](int id, const std::string& text) { messages.push_back(text); });
  }
  // Puts both hooks back to null, so that no later test runs on the fixed clock or calls into a
  // destroyed fixture.
  void TearDown() override {
    SetSpcClock(nullptr);
    VXRDataMessages::SetMessageHandler(nullptr);
  }

  // Writes the golden acquisition set: ".spc", ".cgm", ".sec" and the side files.
  std::string WriteGoldenAcquisition(const std::string& name = "sample001") {
    WriteBytes(dir / (name + ".spc"), AcquisitionSpc().Str());
    WriteBytes(dir / (name + ".cgm"), AcquisitionCgm().Str());
    WriteBytes(dir / (name + ".sec"), AcquisitionSec().Str());
    // Only the ".spc" path is returned; the other files share its stem and folder, which is how
    // the open finds them.
    return dir / (name + ".spc");
  }

  // Reads the current spectrum as doubles.
  static std::pair<std::vector<double>, std::vector<double>> Read(VXAnalysisBase& a, long index) {
    // EXPECT is used here, not ASSERT, because gtest's fatal checks can only return from a void
    // function. The buffers are sized after this call, as GetSpectrumSize speaks of the current
    // spectrum.
    EXPECT_EQ(a.SetCurSpectrum(index), index);
    std::vector<double> x(a.GetSpectrumSize()), y(a.GetSpectrumSize());
    unsigned long n = 0;
    VXAnalysisCalEngine* engine = nullptr;
    EXPECT_TRUE(a.GetSpectrumData(x.data(), y.data(), &n, engine));
    // The engine comes back through the pointer and belongs to the caller. It starts as null, so
    // the delete is harmless if the read set nothing.
    delete engine;
    // Cuts both vectors to the count the read reported, so a comparison also fails on a wrong
    // count.
    x.resize(n);
    y.resize(n);
    return {x, y};
  }

  TempDir dir;
  std::vector<std::string> messages;
};

// Walks through one whole golden acquisition: spectra, chromatogram, segments, sample data, log
// and date, with out-of-range indexes tried along the way.
TEST_F(FlatAnalysis, AcquisitionOpensWithItsChromatogramSegmentsAndLog) {
  const std::string spc = WriteGoldenAcquisition();
  VXAnalysisData a;
  // With the correction on, intensities could differ from the stored ones; off, they can be
  // compared exactly with the fixture's numbers.
  a.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(a.OpenAnalysis(spc.c_str(), 0), 1);
  EXPECT_EQ(a.GetStorageType(), 3u);
  EXPECT_EQ(a.GetNumSpectra(), 3u);
  EXPECT_EQ(a.GetFileInfo()->m_path, spc);
  EXPECT_TRUE(a.DoesOrigCalExist());
  EXPECT_FALSE(a.MassRecalibrated());
  std::string version;
  a.GetSoftwareVersion(version);
  EXPECT_EQ(version, "4.1");

  // Profile spectra read with their first intensity 0; the centroid one keeps it.
  auto [x0, y0] = Read(a, 0);
  EXPECT_EQ(x0, (std::vector<double>{100, 200, 300, 400}));
  EXPECT_EQ(y0, (std::vector<double>{0, 10, 20, 5}));
  auto [x2, y2] = Read(a, 2);
  EXPECT_EQ(y2, (std::vector<double>{7, 14, 28, 7}));
  EXPECT_TRUE(a.IsSpectrumCentroid());
  EXPECT_EQ(a.GetMsMethodSegmentNo(), 2u);
  // The spectrum's own time reads 3.0, while the chromatogram gives the same scan as 3/60 minutes,
  // so the two must not be mixed.
  EXPECT_DOUBLE_EQ(a.GetSpectrumTime(), 3.0);
  double bx = 0, by = 0;
  a.GetSpectrumBasePeak(&bx, &by);
  EXPECT_EQ(bx, 350.0);
  EXPECT_EQ(by, 28.0);

  // Chromatogram: nine channels in minutes, the negative reading stored as 0, events from the trailing sub-file.
  ASSERT_EQ(a.GetNumChroCh(), 9);
  std::string name;
  ASSERT_TRUE(a.GetChroChName(6, name));
  EXPECT_EQ(name, "Spray Tip Potential");
  std::vector<double> t(3), scans(3), v(3);
  std::vector<unsigned long> ev(3);
  ASSERT_EQ(a.GetChroChData(4, t.data(), scans.data(), v.data(), ev.data()), 3u);
  EXPECT_DOUBLE_EQ(t[1], 2.0 / 60.0);
  EXPECT_EQ(scans, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(v, (std::vector<double>{2, 0, 2}));
  EXPECT_EQ(ev[2], 0x01010001u);
  EXPECT_EQ(a.GetChroChMax(0), 56.0);
  EXPECT_EQ(a.GetChroChMin(0), 40.0);
  EXPECT_EQ(a.GetBaseMassAt(0), -1.0);
  EXPECT_EQ(a.GetBaseMassAt(2), 350.0);
  // Index 3 is one past the last of the three scans; the answer is then all ones, which differs
  // from the event word 0.
  EXPECT_EQ(a.GetChroEventAt(3), 0xFFFFFFFFul);

  // Segments and sample information.
  EXPECT_EQ(a.GetNumSegments(), 2u);
  // Starts at a value that is no valid segment here, so the check below passes only if the call
  // really writes its result.
  unsigned segment = 9;
  EXPECT_TRUE(a.SpectrumToSegmentIndex(2, segment));
  EXPECT_EQ(segment, 1u);
  char segName[16] = {};
  EXPECT_TRUE(a.SpectrumToSegment(segName, 1));
  EXPECT_STREQ(segName, "Seg-A");
  EXPECT_EQ(a.GetSampleID(2), "S-2");
  EXPECT_EQ(a.GetSampleType(0), 2);
  EXPECT_FLOAT_EQ(a.GetISTDAmount(1), 0.25f);
  // Only spectra 0 to 2 exist. Beyond them the sample type is -1 and the sample ID empty, rather
  // than data of the last segment.
  EXPECT_EQ(a.GetSampleType(5), -1);
  EXPECT_EQ(a.GetSampleID(5), "");
  unsigned first = 0, last = 0;
  // The range is given in one-based spectrum numbers: Seg-B holds just spectrum 3, the one that
  // SpectrumToSegmentIndex above was asked for as index 2.
  EXPECT_TRUE(a.GetSpectrumRange("Seg-B", first, last));
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(last, 3u);
  // The caller supplies room for each segment record, so the size must match GetNumSegments, 2
  // here.
  std::vector<SEGMENTRECORD_V40> raw(2);
  EXPECT_TRUE(a.GetRawSegments(raw.data()));
  EXPECT_EQ(raw[1].acquisition[0], 10);

  // Log entries: the value buffer is bounded, keys match as plain substrings.
  char value[288];
  EXPECT_TRUE(a.GetLogEntry(value, "CalAcqConstA"));
  EXPECT_STREQ(value, "0.0001");
  double number = 0;
  // The shorter key is contained in "CalAcqConstA", so that entry's value comes back.
  EXPECT_TRUE(a.GetLogEntry("CalAcq", &number));
  EXPECT_EQ(number, 0.0001);
  EXPECT_FALSE(a.GetLogEntry(value, "Missing"));
  // The buffer still held "0.0001" from the earlier lookup; a miss must empty it, or a caller who
  // ignores the result would use an old value.
  EXPECT_STREQ(value, "");

  std::string date;
  time_t when = 0;
  a.GetFileDateTime(date, &when);
  EXPECT_EQ(date, "18:30, December 13, 2026");
  EXPECT_EQ(when, FixedClock());

  // A second open does nothing.
  EXPECT_EQ(a.OpenAnalysis("/nonexistent.spc", 0), 1);
  EXPECT_EQ(a.GetFileInfo()->m_path, spc);
}

// A segment name that fills its 12-byte field (no terminator, as only a damaged file has it) comes out cut by one
// character into the caller's 12-byte buffer, never one byte past it.
TEST_F(FlatAnalysis, ASegmentNameFillingItsFieldStaysInsideTheCallersBuffer) {
  const std::string spc = WriteGoldenAcquisition();
  Segment full = AcqSegment(0);
  // Exactly 12 characters, so the field in the file has no room left for a terminating zero.
  full.name = "SegmentName1";
  Bytes sec = SectionHeader(2, 4.0f);
  sec.Append(SegmentRecord(full));
  sec.Append(SegmentRecord(AcqSegment(1)));
  // Replaces the ".sec" file written by WriteGoldenAcquisition; it has to happen before the open,
  // which loads the segments.
  WriteBytes(dir / "sample001.sec", sec.Str());
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis(spc.c_str(), 0), 1);
  char one[16], two[16], three[16];
  // Fills the buffers with a known byte to make stray writes visible. The cut name takes 11
  // characters and its zero the twelfth byte, so b[12] is the first byte that must still be 'x'.
  for (char* b : {one, two, three}) std::memset(b, 'x', 16);
  ASSERT_TRUE(a.SpectrumToSegment(one, 1));
  char* names[] = {two, three};
  unsigned long count = 2;
  ASSERT_TRUE(a.GetSegments(names, count));
  for (const char* b : {one, two}) {
    EXPECT_STREQ(b, "SegmentName");
    EXPECT_EQ(b[12], 'x');
  }
  EXPECT_STREQ(three, "Seg-B");
}

// Covers moving the current spectrum and finding a spectrum by time, including values outside the
// range.
TEST_F(FlatAnalysis, SpectrumMovesAndTimeLookup) {
  const std::string spc = WriteGoldenAcquisition();
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis(spc.c_str(), 0), 1);
  EXPECT_EQ(a.SetCurSpectrum(2), 2);
  // An index of -1 asks for the next spectrum. From 2, the last one, there is none, so the call
  // fails and the position stays at 2; further down, from 0, the same call moves to 1.
  EXPECT_EQ(a.SetCurSpectrum(-1), -1);
  EXPECT_EQ(a.GetSpectrumIndex(), 2);
  EXPECT_EQ(a.SetCurSpectrum(3), -1);
  EXPECT_EQ(a.SetCurSpectrum(-5), -1);
  EXPECT_EQ(a.SetCurSpectrum(0), 0);
  EXPECT_EQ(a.SetCurSpectrum(-1), 1);
  // Scan times are 1/60, 2/60 and 3/60 minutes.
  const std::vector<std::pair<double, long>> cases = {{0.0, 0},      {1.0 / 60, 0}, {1.4 / 60, 0}, {1.6 / 60, 1},
                                                      {2.4 / 60, 1}, {2.6 / 60, 2}, {9.0, 2}};
  // The nearest scan wins: 1.4/60 is closer to the scan at 1/60 (index 0), 1.6/60 to the one at
  // 2/60 (index 1). Times before the first scan or after the last give the first or last index.
  for (const auto& [time, index] : cases) EXPECT_EQ(a.GetSpecIndexAtTime(time), index) << time;
  EXPECT_DOUBLE_EQ(a.GetSpecTimeAtIndex(1), 2.0 / 60);
  EXPECT_EQ(a.GetSpecTimeAtIndex(3), 0.0);
}

// A saved chromatogram has no spectra to search, so the time lookup must fall back on the scan
// times of the trace.
TEST_F(FlatAnalysis, ChromatogramWithoutSpectraLooksUpScans) {
  VXAnalysisData writer;
  const double times[] = {1.0, 2.0, 3.0};
  const double values[] = {4, 5, 6};
  const std::string rc1 = dir / "trace.rc1";
  ASSERT_TRUE(writer.SaveChroDataFile(rc1.c_str(), times, values, 3, "trace"));
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis(rc1.c_str(), 0), 1);
  EXPECT_EQ(a.GetStorageType(), 1u);
  EXPECT_EQ(a.GetNumSpectra(), 0u);
  ASSERT_EQ(a.GetChroChSize(0), 3u);
  EXPECT_EQ(a.GetSpecIndexAtTime(9.0), 2);  // the last scan, not -1
  EXPECT_EQ(a.GetSpecIndexAtTime(1.5), 0);  // half-way: the lower index
  EXPECT_EQ(a.GetSpecIndexAtTime(2.5), 1);
  EXPECT_EQ(a.GetSpecIndexAtTime(2.6), 2);
  EXPECT_EQ(a.GetSpecIndexAtTime(0.5), 0);
  std::string comment;
  EXPECT_TRUE(a.GetCommentString(comment));
  EXPECT_EQ(comment, "trace");
}

// Records the fixture's spectra through the writer and expects the same three files that the
// reading tests start from, then checks how file names are numbered.
TEST_F(FlatAnalysis, AcquisitionWriterReproducesTheGoldenFiles) {
  CAcquParameter acq;
  acq.qryAcquisitionType() = 2;
  acq.qryAcquisitionPerFile() = 2;
  // The folder is not made beforehand and has a dot in its name, which must not be taken for the
  // start of an extension.
  std::string version = "4.1", folder = dir.Path() + "/runs/day.1", name = "sample", fileName;
  VXAnalysisData w;
  // The writer keeps hold of fileName: TerminateAnalysis, which is not given the string, later
  // changes it to end in "(Done)". The string must therefore outlive the recording, which is why
  // it is declared before w.
  ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr)));
  EXPECT_EQ(fileName, "sample001.spc");
  for (const AcqSpectrum& s : kAcquisition) {
    SPECHEADER h;
    h.numPoints = 4;
    h.totalIonCount = s.tic;
    h.basePeakIntensity = s.bpi;
    h.basePeakMass = s.bpm;
    h.flags = s.centroid ? SPECHEADER_CENTROID : 0;
    h.firstX = s.x[0];
    h.lastX = s.x[3];
    h.acqTimeMs = s.timeMs;
    for (int r = 0; r < 5; ++r) h.readings[r] = s.readings[r];
    h.calConsts = {1e-4, 0.0};
    h.eventWord = s.event;
    h.subBytes = {s.seg, s.evt};
    SetFieldText(h.segmentName, s.segment);
    // The kAcquisition entries carry only the segment's name; the sample fields come from the
    // matching AcqSegment, the one the expected ".sec" image uses as well.
    const Segment seg = AcqSegment(std::string(s.segment) == "Seg-A" ? 0 : 1);
    h.sampleType = seg.sampleType;
    h.injectVolume = seg.injectVolume;
    h.calibLevel = static_cast<uint32_t>(seg.calibLevel);
    h.diluteFactor = seg.dilute;
    h.sampleAmount = seg.amount;
    h.istdAmount = seg.istd;
    SetFieldText(h.sampleId, seg.sampleId);
    SetFieldText(h.expMethod, seg.expMethod);
    SetFieldText(h.procMethod, seg.procMethod);
    SetFieldText(h.vialNumber, seg.vial);
    SetFieldText(h.rackNumber, seg.rack);
    h.acquisition[0] = seg.acquisitionFirstByte;
    // DATAPOINT only points at the fixture's arrays; h.numPoints tells how many values they hold.
    DATAPOINT p{s.x, s.y};
    ASSERT_TRUE(w.WriteSpec(&h, &p));
  }
  ASSERT_TRUE(w.TerminateAnalysis(0));
  EXPECT_EQ(fileName, "sample001.spc  (Done)");
  const std::string base = folder + "/sample001";
  EXPECT_EQ(ReadBytes(base + ".spc"), AcquisitionSpc().Str());
  EXPECT_EQ(ReadBytes(base + ".cgm"), AcquisitionCgm().Str());
  EXPECT_EQ(ReadBytes(base + ".sec"), AcquisitionSec().Str());

  // Numbering goes on from the highest number of either file kind, whatever the case of the names.
  WriteBytes(folder + "/Sample012.cgm", "");
  VXAnalysisData next;
  std::string nextName;
  ASSERT_TRUE(next.CreateAnalysis(version, folder, name, &acq, nextName, static_cast<CInstrumentConfig*>(nullptr)));
  EXPECT_EQ(nextName, "sample013.spc");
  // Without numbering an existing acquisition is never replaced.
  acq.qryFlag() = 0x08;
  VXAnalysisData fixed;
  std::string fixedName;
  std::string existing = "sample001";
  EXPECT_FALSE(
      fixed.CreateAnalysis(version, folder, existing, &acq, fixedName, static_cast<CInstrumentConfig*>(nullptr)));
  EXPECT_EQ(fixed.GetLastError(), 2u);
  EXPECT_EQ(ReadBytes(base + ".spc"), AcquisitionSpc().Str());
}

// What the kernel's page cache holds of a file: the pages cached and those not yet on the disk. Unknown where the
// kernel does not tell (no cachestat) or where a file lives in memory only (tmpfs).
struct PageCache {
  // Stays false when nothing could be learned, so that zero counts are not mistaken for a file
  // that is fully on disk.
  bool known = false;
  uint64_t cached = 0, unwritten = 0;
};

// Asks the kernel for the page counts of the whole file. A file that does not open, a tmpfs file
// and a failing system call all give the default result with known false.
PageCache PageCacheOf(const std::string& path) {
  // The call is made by number, so it needs no wrapper in the C library; a kernel that lacks it
  // returns an error, which counts as unknown.
  constexpr long kCachestat = 451;
  constexpr long kTmpfsMagic = 0x01021994;
  struct {
    uint64_t offset, length;  // length 0: to the end
  } range{0, 0};
  // The kernel fills this memory directly, so the order and width of the five fields must stay as
  // its interface defines them.
  struct {
    uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct statfs fs {};
  // The checks run from left to right and stop at the first failure; the descriptor is closed
  // before either return.
  const bool ok = ::fstatfs(fd, &fs) == 0 && static_cast<long>(fs.f_type) != kTmpfsMagic &&
                  ::syscall(kCachestat, fd, &range, &stat, 0) == 0;
  ::close(fd);
  if (!ok) return {};
  // Pages under writeback have been sent off but may not have arrived, so they count as unwritten
  // along with the dirty ones.
  return {true, stat.cache, stat.dirty + stat.writeback};
}

// A spectrum reported written is on the disk with the header that counts it: when WriteSpec returns, no page of
// the spectrum file waits in memory, so a power loss after it keeps every spectrum the acquisition was told of.
TEST_F(FlatAnalysis, EachWrittenSpectrumIsOnDiskWithTheHeaderThatCountsIt) {
  CAcquParameter acq;
  // Without numbering the file is plainly "durable.spc", the path read below.
  acq.qryFlag() = 0x08;
  std::string version = "4.1", folder = dir.Path(), name = "durable", fileName;
  VXAnalysisData w;
  ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr)));
  const std::string spc = dir / "durable.spc";
  for (uint32_t i = 0; i < 3; ++i) {
    float x[2] = {100.0f, 200.0f + static_cast<float>(i)};
    uint32_t y[2] = {i, 2 * i};
    SPECHEADER h;
    h.numPoints = 2;
    h.firstX = x[0];
    h.lastX = x[1];
    h.acqTimeMs = i * 10;
    h.calConsts = {1e-4, 0.0};
    DATAPOINT p{x, y};
    ASSERT_TRUE(w.WriteSpec(&h, &p));
    const PageCache cache = PageCacheOf(spc);
    // With no cached pages the unwritten count would be 0 whatever the writer did, so the test
    // skips instead of passing without proof.
    if (!cache.known || cache.cached == 0) GTEST_SKIP() << "the file system does not show its page cache";
    EXPECT_EQ(cache.unwritten, 0u) << "spectrum " << i;
    const std::string bytes = ReadBytes(spc);
    ASSERT_GE(bytes.size(), 512u);
    uint32_t counted = 0;
    // The count is in the header at offset 24. It must already be i + 1 after each write, so the
    // header is renewed with every spectrum and not just at the end.
    std::memcpy(&counted, bytes.data() + 24, 4);  // fnsub
    EXPECT_EQ(counted, i + 1);
  }
  ASSERT_TRUE(w.TerminateAnalysis(1));
}

// Looks at the ".cgm" file after each of 200 spectra. It may lag behind the recording, but its
// point count and its size must agree whenever WriteSpec returns; ending the run must bring it up
// to all 200 points.
TEST_F(FlatAnalysis, ALongRunSavesItsChromatogramInStepsAndWholeAtTheEnd) {
  CAcquParameter acq;
  acq.qryFlag() = 0x08;
  std::string version = "4.1", folder = dir.Path(), name = "long", fileName;
  VXAnalysisData w;
  ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr)));
  const std::string cgm = dir / "long.cgm";
  constexpr uint32_t kSpectra = 200;
  std::set<uint32_t> saved;
  for (uint32_t i = 0; i < kSpectra; ++i) {
    float x[1] = {100.0f};
    uint32_t y[1] = {i};
    SPECHEADER h;
    h.numPoints = 1;
    h.firstX = h.lastX = x[0];
    h.acqTimeMs = i * 10;
    h.totalIonCount = i * 3;
    h.calConsts = {1e-4, 0.0};
    DATAPOINT p{x, y};
    ASSERT_TRUE(w.WriteSpec(&h, &p));
    // Whenever it is looked at, the chromatogram is a whole file of at most the points written.
    const std::string bytes = ReadBytes(cgm);
    ASSERT_GE(bytes.size(), 8u);
    uint32_t points = 0;
    std::memcpy(&points, bytes.data() + 4, 4);
    ASSERT_LE(points, i + 1);
    // 832 bytes are the 512-byte header plus ten 32-byte sub-headers, for nine channels and the
    // events. Each point adds 44 bytes: a time, nine channel values and an event word of 4 bytes
    // each. With 200 points that makes 9632 bytes.
    ASSERT_EQ(bytes.size(), 832u + 44u * points) << i;
    saved.insert(points);
  }
  // Each distinct point count stands for one saved state. Fewer than 50 for 200 spectra keeps the
  // writer from rewriting a growing file at every step.
  EXPECT_LT(saved.size(), kSpectra / 4);  // saved in growing steps, not after every spectrum
  ASSERT_TRUE(w.TerminateAnalysis(1));
  VXAnalysisData r;
  ASSERT_EQ(r.OpenAnalysis((dir / "long.spc").c_str(), 0), 1);
  ASSERT_EQ(r.GetChroChSize(0), kSpectra);
  std::vector<double> t(kSpectra), s(kSpectra), v(kSpectra);
  std::vector<unsigned long> events(kSpectra);
  ASSERT_EQ(r.GetChroChData(0, t.data(), s.data(), v.data(), events.data()), kSpectra);
  // Channel 0 is the total ion count, written above as i * 3, so a lost or shifted point shows at
  // its index.
  for (uint32_t i = 0; i < kSpectra; ++i) EXPECT_EQ(v[i], i * 3.0) << i;
}

// The in-memory index, open to the test.
struct IndexedData : VXAnalysisData {
  using VXAnalysisBase::Index;
};

// Saves the in-memory index into the spectrum file, loads it into a second analysis, and then
// tries a file cut off inside the index.
TEST_F(FlatAnalysis, TheIndexIsKeptBehindTheLogBlockAndReadBack) {
  const std::string path = WriteGoldenAcquisition();
  const std::string original = ReadBytes(path);
  uint32_t logAt = 0, logSize = 0;
  std::memcpy(&logAt, original.data() + 248, 4);      // flogoff
  std::memcpy(&logSize, original.data() + logAt, 4);  // logsizd
  // The log block begins with its own size, so its offset plus that size is the first byte behind
  // it, where the index goes.
  const size_t at = size_t{logAt} + logSize;
  ASSERT_LE(at, original.size());

  IndexedData a;
  ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
  const std::vector<_tagSUBHDR> index = a.Index();
  ASSERT_EQ(index.size(), 3u);
  const auto before = Read(a, 1);
  ASSERT_TRUE(a.SaveIndexToFile());
  const std::string saved = ReadBytes(path);
  // The file grows only if the three entries reach past its old end; if it was longer already, its
  // length stays.
  ASSERT_EQ(saved.size(), std::max(original.size(), at + 3 * _tagSUBHDR::kSize));
  EXPECT_EQ(saved.substr(0, at), original.substr(0, at));  // nothing before it moves
  uint32_t offset = 0;
  // Skips one entry to read the second one, whose first four bytes are its data offset.
  std::memcpy(&offset, saved.data() + at + _tagSUBHDR::kSize, 4);
  EXPECT_EQ(offset, index[1].dataOffset);
  EXPECT_EQ(Read(a, 1), before);  // the analysis goes on reading the file

  IndexedData b;
  ASSERT_EQ(b.OpenAnalysis(path.c_str(), 0), 1);
  // The open has already built an index, so it is blanked first; otherwise the comparison would
  // pass even if loading did nothing.
  b.Index().assign(3, _tagSUBHDR{});
  ASSERT_TRUE(b.LoadIndexFromFile());
  for (size_t i = 0; i < index.size(); ++i) {
    EXPECT_EQ(b.Index()[i].dataOffset, index[i].dataOffset) << i;
    EXPECT_EQ(b.Index()[i].sub.subnpts, index[i].sub.subnpts) << i;
  }
  EXPECT_EQ(Read(b, 1), before);

  // Entries the file does not hold whole: FALSE.
  WriteBytes(path, saved.substr(0, at + 2 * _tagSUBHDR::kSize + 5));
  VXAnalysisData c;
  ASSERT_EQ(c.OpenAnalysis(path.c_str(), 0), 1);
  EXPECT_FALSE(c.LoadIndexFromFile());
}

// A run that ends without a single spectrum must leave nothing behind, even though its files exist
// from CreateAnalysis on.
TEST_F(FlatAnalysis, AcquisitionWithoutSpectraRemovesItsFiles) {
  CAcquParameter acq;
  acq.qryAcquisitionType() = 2;
  acq.qryAcquisitionPerFile() = 1;
  std::string version = "4.1", folder = dir.Path(), name = "empty", fileName;
  VXAnalysisData w;
  ASSERT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr)));
  ASSERT_TRUE(std::filesystem::exists(dir / "empty001.sec"));
  ASSERT_TRUE(w.TerminateAnalysis(1));
  for (const char* ext : {".spc", ".cgm", ".sec"})
    EXPECT_FALSE(std::filesystem::exists(dir / ("empty001" + std::string(ext))));
  // After the end of the run WriteSpec refuses before it looks at its arguments, so null pointers
  // are fine here.
  EXPECT_FALSE(w.WriteSpec(nullptr, nullptr));
}

// Recording a run, and ending one without spectra, writes nothing to the console.
TEST_F(FlatAnalysis, RecordingWritesNothingToTheConsole) {
  // Two runs share one name: the first records a spectrum and keeps number 001, the second takes
  // the next number and records none, so its files must be gone at the end.
  CAcquParameter acq;
  acq.qryAcquisitionType() = 2;
  acq.qryAcquisitionPerFile() = 1;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // The checks in this loop are EXPECT because an ASSERT would leave the test with the output
  // still captured.
  for (const int spectra : {1, 0}) {
    std::string version = "4.1", folder = dir.Path(), name = "quiet", fileName;
    VXAnalysisData w;
    EXPECT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, static_cast<CInstrumentConfig*>(nullptr)));
    for (int i = 0; i < spectra; ++i) {
      float x[2] = {100.0f, 200.0f};
      uint32_t y[2] = {10u, 20u};
      SPECHEADER h;
      h.numPoints = 2;
      h.firstX = x[0];
      h.lastX = x[1];
      h.calConsts = {1e-4, 0.0};
      DATAPOINT p{x, y};
      EXPECT_TRUE(w.WriteSpec(&h, &p));
    }
    EXPECT_TRUE(w.TerminateAnalysis(1));
  }
  // Both captures end before the first comparison, so that a failure message reaches the console.
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(std::filesystem::exists(dir / "quiet001.spc"));
  EXPECT_FALSE(std::filesystem::exists(dir / "quiet002.spc"));
}

// Saves result spectra with constants, with a calibration engine and from a type-6 analysis, then
// a result chromatogram, comparing each with its expected bytes.
TEST_F(FlatAnalysis, ResultFilesMatchTheGoldenLayoutsAndReadBack) {
  const std::vector<float> x = {100.25f, 200.5f, 300.75f};
  const std::vector<float> y = {1.5f, 2.5f, 3.5f};
  // The same numbers as the floats above. All are exact in single precision, so storing them as
  // float and reading them back loses nothing and exact comparison is allowed.
  const double xd[] = {100.25, 200.5, 300.75}, yd[] = {1.5, 2.5, 3.5};
  const double constants[] = {1e-4, 0.0};
  const uint32_t date = PackedDate(126, 11, 13, 18, 30);
  const std::string log = "CalAcqConstA=0.0001\r\nCalAcqConstB=0\r\n";

  VXAnalysisData saver;
  const std::string rs1 = dir / "result.rs1";
  ASSERT_TRUE(saver.SaveSpecDataFile(rs1.c_str(), xd, yd, 3, "result", 100.0, 300.0, constants, 0, 1));
  EXPECT_EQ(ReadBytes(rs1), ResultSpectrum(x, y, false, true, date, "result", 100.0, 300.0, log).Str());

  VXAnalysisData reader;
  reader.SetTDCSaturationCorrectionOn(FALSE);
  ASSERT_EQ(reader.OpenAnalysis(rs1.c_str(), 0), 1);
  EXPECT_EQ(reader.GetStorageType(), 2u);
  auto [rx, ry] = Read(reader, 0);
  EXPECT_EQ(rx, (std::vector<double>{100.25, 200.5, 300.75}));
  EXPECT_EQ(ry, (std::vector<double>{1.5, 2.5, 3.5}));

  // The engine form writes the engine's constants; a type-6 analysis writes the common-axis layout.
  VXAnalysisData engineSaver;
  const std::string rs2 = dir / "engine.rs1";
  // The engine is taken from the file just saved, so it carries the same constants and both ways
  // of saving must give identical files. The caller deletes it.
  VXAnalysisCalEngine* engine = reader.GetOrigCalib();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(engineSaver.SaveSpecDataFile(rs2.c_str(), xd, yd, 3, "result", 100.0, 300.0, engine, 1));
  delete engine;
  EXPECT_EQ(ReadBytes(rs2), ReadBytes(rs1));

  WriteBytes(dir / "maldi.ms1", MaldiFile({1.0f, 2.0f, 3.0f}, {{65536, 131072, -65536}}, 16, 0).Str());
  VXAnalysisData maldi;
  // The open analysis decides the layout: with a type-6 file open, the same save call writes the
  // form that ResultSpectrum builds with its first flag true.
  ASSERT_EQ(maldi.OpenAnalysis((dir / "maldi.ms1").c_str(), 0), 1);
  const std::string ms2 = dir / "saved.ms2";
  ASSERT_TRUE(maldi.SaveSpecDataFile(ms2.c_str(), xd, yd, 3, "m", 1.0, 3.0, constants, 0, 0));
  EXPECT_EQ(ReadBytes(ms2), ResultSpectrum(x, y, true, false, date, "m", 1.0, 3.0, log, 1).Str());

  // Result chromatogram: times stored in seconds.
  const double times[] = {0.5, 1.0};
  const double values[] = {7.0, 8.0};
  VXAnalysisData chro;
  const std::string rc = dir / "c.rc1";
  ASSERT_TRUE(chro.SaveChroDataFile(rc.c_str(), times, values, 2, "c"));
  Header h;
  h.fexp = static_cast<int8_t>(0x80);
  h.fnpts = 2;
  h.fnsub = 1;
  h.fdate = date;
  h.comment = "c";
  Bytes expected = SpcHeader(h);
  // The x values come before the sub-header and are in seconds: 0.5 minutes is 30, 1.0 minute is
  // 60.
  expected.Put(30.0f);
  expected.Put(60.0f);
  Sub sub;
  sub.subexp = static_cast<int8_t>(0x80);
  sub.subtime = 1.0f;
  sub.subnext = 2.0f;
  sub.subnpts = 2;
  expected.Append(SubHeader(sub));
  expected.Put(7.0f);
  expected.Put(8.0f);
  EXPECT_EQ(ReadBytes(rc), expected.Str());
}

// Builds a spectrum file in separate calls, in the order header, data, log; the log comes last
// because its offset depends on the size of the data.
TEST_F(FlatAnalysis, StepByStepWriterMatchesTheAcquisitionLayout) {
  const std::string path = dir / "copy.spc";
  VXAnalysisData w;
  ASSERT_TRUE(w.OpenSpecFile(path.c_str(), 1, "4.1", 0));
  ASSERT_TRUE(w.SaveSpecAnalysisHeader(1, 100.0, 400.0, "copy"));
  const double x[] = {100, 200, 300, 400};
  // Values that do not fit an unsigned integer: -5 and NaN become 0, 10.9 loses its fraction and
  // becomes 10, and 1e12 stops at 4294967295.
  const double y[] = {-5, 10.9, NAN, 1e12};
  ASSERT_TRUE(w.SaveSpecData(x, y, 4, 0, 1, 3, 4, nullptr, 1));
  ASSERT_TRUE(w.SaveLogData(1e-4, 0.0));

  Header h;
  h.ffirst = 100.0;
  h.flast = 400.0;
  h.fnsub = 1;
  h.fdate = kAcqDate;
  h.comment = "copy";
  h.reserved[5] = 0x81;
  Sub sub;
  sub.subnpts = 4;
  sub.flag = 0x90;
  sub.byte25 = 3;
  sub.byte26 = 4;
  Bytes body = SubHeader(sub);
  for (double v : x) body.Put(static_cast<float>(v));
  for (uint32_t v : {0u, 10u, 0u, 4294967295u}) body.Put(v);  // negatives and NaN clamp to 0
  // Here 512 + 32 + 16 + 16 = 576: file header, sub-header, four masses and four intensities. It
  // has to be set before SpcHeader turns h into bytes.
  h.flogoff = static_cast<uint32_t>(512 + body.size());
  Bytes expected = SpcHeader(h);
  expected.Append(body);
  expected.Append(LogBlock("CalAcqConstA=0.0001\r\nCalAcqConstB=0\r\n"));
  EXPECT_EQ(ReadBytes(path), expected.Str());
}

// Unmarked files hold intensities multiplied by 65536, so 131072 reads as 2 and -65536 as -1;
// marked ones are returned as stored. Negative values are kept in both cases.
TEST_F(FlatAnalysis, MaldiFilesScaleIntegerIntensitiesUnlessMarked) {
  for (uint8_t marked : {uint8_t{0}, uint8_t{1}}) {
    const std::string path = dir / ("m" + std::to_string(marked) + ".ms1");
    WriteBytes(path, MaldiFile({1.0f, 2.0f, 3.0f}, {{65536, 131072, -65536}, {1, 2, 3}}, 16, marked).Str());
    VXAnalysisData a;
    ASSERT_EQ(a.OpenAnalysis(path.c_str(), 0), 1);
    EXPECT_EQ(a.GetStorageType(), 6u);
    EXPECT_EQ(a.GetNumSpectra(), 2u);
    auto [x, y] = Read(a, 0);
    EXPECT_EQ(x, (std::vector<double>{1, 2, 3}));
    const double scale = marked ? 1.0 : 1.0 / 65536.0;
    EXPECT_EQ(y, (std::vector<double>{65536 * scale, 131072 * scale, -65536 * scale}));
    // Reads as off although this test never switched it off. Chromatogram labels can be neither
    // read nor saved for this file type.
    EXPECT_FALSE(a.GetTDCSaturationCorrectionOn());
    std::string labels;
    EXPECT_FALSE(a.GetChroPeakLabel(labels));
    EXPECT_FALSE(a.SaveChroPeakLabel("x"));
  }
}

// Covers the settings, label and calibration files beside an acquisition, both reading them at the
// open and writing them back.
TEST_F(FlatAnalysis, SideFilesAndRecalibration) {
  const std::string spc = WriteGoldenAcquisition("run");
  // The upper-case name must still be found for "run.spc".
  WriteBytes(dir / "RUN.SET", "[SpecView]\r\nSmoothing\t5\r\n");
  WriteBytes(dir / "run.lbs", "1;2\r\n");
  // Recalibration in the ".cal" file: a different constant pair.
  WriteBytes(dir / "run.cal", "0.0002 0\r\n");
  VXAnalysisData a;
  ASSERT_EQ(a.OpenAnalysis(spc.c_str(), 0), 1);
  EXPECT_TRUE(a.MassRecalibrated());
  std::string text;
  ASSERT_TRUE(a.GetSettingsData(text));
  // Line ends are turned round on reading, from CR LF to LF CR; the label text below gets a line
  // feed and a semicolon instead.
  EXPECT_EQ(text, "[SpecView]\n\rSmoothing\t5\n\r");
  text.clear();
  ASSERT_TRUE(a.GetSpecPeakLabel(text));
  EXPECT_EQ(text, "1;2\n;");
  EXPECT_FALSE(a.GetChroPeakLabel(text));
  ASSERT_TRUE(a.SaveChroPeakLabel(""));
  EXPECT_EQ(ReadBytes(dir / "run.lbc"), "");
  ASSERT_TRUE(a.SaveSettingsData("new"));
  // Saving goes to the file that was found, under its upper-case name.
  EXPECT_EQ(ReadBytes(dir / "RUN.SET"), "new");

  // The recalibration maps stored masses through flight time: sqrt(m / 1e-4) = sqrt(m' / 2e-4).
  a.SetTDCSaturationCorrectionOn(FALSE);
  auto [x, y] = Read(a, 2);
  // Flight time stays the same while the constant doubles, so the mass doubles too: the stored 150
  // reads as 300. The tolerance allows for rounding in the square roots.
  EXPECT_NEAR(x[0], 300.0, 1e-9);
  ASSERT_TRUE(a.SaveNewCalibConst((dir / "saved.cal").c_str()));
  std::string saved;
  EXPECT_TRUE(ReadTextFile((dir / "saved.cal").c_str(), saved));
  EXPECT_NE(saved.find("0.0002"), std::string::npos);
}

}  // namespace
