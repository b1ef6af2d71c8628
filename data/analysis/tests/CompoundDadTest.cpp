/*
 * Tests how VXAnalysisStorage records a run with diode-array (DAD) data next to its mass spectra,
 * and how it serves that run again. The fixture's Record writes one fixed run and returns its
 * path, and each test starts from such a run. Some tests compare raw streams byte by byte, others
 * reopen the file and call the reading methods, and others change a copy of the file before
 * opening it. The expected numbers follow from DadValue, DadTimeMs and the constants below, so a
 * change there or in Record shifts expectations throughout the tests. ReadEverything and
 * ReadAllAsText sweep the reading calls for the mutation test and the read-only test.
 */
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"
#include "data/analysis/tests/ReadingLog.h"
#include "data/analysis/tests/CompoundFixture.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/LcMethod.h"
#include "data/records/VXMsMethod.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

using namespace compoundfixture;

// The x and y arrays in ReadAllAsText have this many elements, and Record switches from Seg-A to
// Seg-B at half of it.
constexpr int kSpectra = 100;
// The mass spectra 0, 10, up to 90 are each followed by a DAD scan, so five scans fall into each
// segment. kSpectra must stay a multiple of this.
constexpr int kScans = 10;  // one DAD scan with every tenth mass spectrum
// Factor between a stored DAD reading and the absorbance the reading calls return: a stored 1003
// is served as 1003 * 0.000477 = 0.478431.
constexpr double kUnit = 0.000477;

// Value of point i in DAD scan k. Scan 3 holds 301, 2000, 3000, 4003. Points 0 and 3 change with
// the scan, so a mixed-up scan shows; point 3 is the largest in each of the ten scans and so the
// expected base peak.
uint32_t DadValue(int k, int i) { return i == 0 ? 100u * k + 1 : i == 3 ? 4000u + k : 1000u * (i + 1); }
// Scan k lies at k + 1 minutes, so scan 3 is at 240000 ms. The file keeps seconds (240) and the
// reading calls return minutes (4).
double DadTimeMs(int k) { return (k + 1) * 60000.0; }  // whole minutes: half-way is exact

// Returns a new method on each call, owned by the caller. Record keeps the file image of the one
// it uses, and the tests compare the stored stream with that image.
std::unique_ptr<VXMsMethod> Method() {
  auto m = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  auto segment = std::make_unique<VXMsSegment>(0.0f, 5.0f, 1);
  segment->AddEvent(std::make_unique<VXMsEvent>(1));
  m->AddSegment(std::move(segment));
  return m;
}

// Holds the temporary directory and the images of the configurations last recorded. Record has to
// run before a test uses the images, which are empty until then.
class CompoundDad : public ::testing::Test {
 protected:
  // The clock is set outside the fixture object and would outlive it, so TearDown has to clear it
  // again for the tests that follow.
  void SetUp() override { SetSpcClock(&FixedClock); }
  void TearDown() override { SetSpcClock(nullptr); }

  // Records 100 spectra in two segments driven by a sample table: "Seg-A" with an MS method, "Seg-B" with an
  // instrument configuration and an LC method; DAD on. `entries` sample-table entries are handed over;
  // `lcFlags` are Seg-B's data flags.
  std::string Record(unsigned entries = 2, uint32_t lcFlags = 0x10) {
    // The images are kept in members because the tests compare them with the stored streams after
    // this function has returned.
    const std::unique_ptr<VXMsMethod> method = Method();
    methodImage = method->FileImage();
    CInstrumentConfig config;
    configImage = config.FileImage();
    AcqSampleTable table;
    AcqSampleInfo a, b;
    a.qryLcModulesInUse() = 0x10;
    // The table entry gets the method without the first 12 bytes of its file image, yet the msm
    // stream is later expected to equal the whole image. The recording therefore has to put those
    // bytes back. The instrument configuration below works the same way with 8 bytes.
    a.SetMSMethodStream(methodImage.data() + 12, static_cast<DWORD>(methodImage.size() - 12));
    b.SetInstrBICStream(configImage.data() + 8, static_cast<DWORD>(configImage.size() - 8));
    b.qryLcMethod().Update(ASMethodSection("G1329A"));
    // With one entry only Seg-A has configurations to store; with two, Seg-B has them as well. The
    // order matters, as the first entry belongs to the first segment.
    if (entries > 0) table.Add(a);
    if (entries > 1) table.Add(b);

    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 2;
    // fileName is handed to CreateAnalysis but compared only after TerminateAnalysis, so it has to
    // stay in scope for the whole recording.
    std::string version = "4.2", folder = dir / "lc", name = "dad", fileName;
    VXAnalysisStorage w;
    EXPECT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, &table, nullptr));
    // While recording, the DAD data sits in a companion file beside the .dat file.
    // RecordingGathersTheDadDataAndDropsTheCompanion checks that it is gone afterwards.
    EXPECT_TRUE(std::filesystem::exists(dir / "lc/dad001.DAD"));
    int scan = 0;
    for (int i = 0; i < kSpectra; ++i) {
      // Spectra 0 to 49 carry the Seg-A name and flags, 50 to 99 those of Seg-B. The change of
      // name in the header is what moves the recording on to the next segment.
      const bool first = i < kSpectra / 2;
      float x[2] = {100.0f + i, 200.0f};
      uint32_t y[2] = {10u + i, 20u};
      SPECHEADER h;
      h.numPoints = 2;
      h.firstX = x[0];
      h.lastX = x[1];
      h.acqTimeMs = static_cast<uint32_t>(i * 100);
      h.calConsts = {2.5e-4, 0.125};
      SetFieldText(h.segmentName, first ? "Seg-A" : "Seg-B");
      h.segmentFlags = first ? 0x81 : 0x02;
      h.segmentDadFlags = first ? 0x10 : lcFlags;
      // The point holds pointers to the two local arrays, so they must live until WriteSpec
      // returns.
      DATAPOINT p{x, y};
      EXPECT_TRUE(w.WriteSpec(&h, &p)) << i;
      // The DAD scan is written after the mass spectrum of the same step, so it counts towards the
      // segment that spectrum has just selected. Scan 5 follows spectrum 50 and is thus the first
      // one in Seg-B.
      if (i % (kSpectra / kScans) != 0) continue;
      _tagDADChromatogram c{};
      c.time = DadTimeMs(scan);
      c.tac = 1000.0 + scan;
      c.groups[0].wavelength = 254;
      c.groups[4].absorbance = 0.5f * scan;
      _tagDADSpectrum s;
      // Element j of leading ends up at byte 4 * j of the index record: this one is read back at
      // offset 8, and leading[7] at offset 28. The cast keeps the bit pattern of -5, which the
      // readers take as a signed number.
      s.leading[2] = static_cast<uint32_t>(-5);
      s.leading[3] = 900;
      s.leading[7] = static_cast<uint32_t>(scan * 7);
      // Start wavelength and step in thousandths of the unit the reading calls use. Point 2 lies
      // at 200000 + 2 * 2000 = 204000, served as 204.0.
      s.leading[9] = 200000;
      s.leading[10] = 2000;
      // count must match the number of values pushed below. Four 32-bit values make each scan 16
      // bytes long in the Spectrum stream.
      s.count = 4;
      for (int v = 0; v < 4; ++v) s.values.push_back(DadValue(scan, v));
      EXPECT_TRUE(w.WriteSpec(&c, &s)) << scan;
      ++scan;
    }
    EXPECT_TRUE(w.TerminateAnalysis(0));
    EXPECT_EQ(fileName, "dad001.dat  (Done)");
    return dir / "lc/dad001.dat";
  }

  TempDir dir;
  std::vector<uint8_t> methodImage, configImage;
};

// Checks the three DAD streams and the segment storages at byte level, without the reading
// methods, so an error shared by writer and reader cannot hide.
TEST_F(CompoundDad, RecordingGathersTheDadDataAndDropsTheCompanion) {
  const std::string file = Record();
  EXPECT_FALSE(std::filesystem::exists(dir / "lc/dad001.DAD"));

  const std::string index = StreamBytes(file, "RawData/DADRawData/Index");
  // One fixed record of 144 bytes for each scan.
  ASSERT_EQ(index.size(), kScans * 144u);
  for (int k = 0; k < kScans; ++k) {
    const size_t r = k * 144u;
    EXPECT_EQ(At<uint32_t>(index, r), 144u);
    // Offset of the scan's values in the Spectrum stream. Scans lie back to back, so scan 3 starts
    // at 48.
    EXPECT_EQ(At<uint32_t>(index, r + 4), k * 16u);
    EXPECT_EQ(At<int32_t>(index, r + 8), -5);
    EXPECT_EQ(At<uint32_t>(index, r + 12), 900u);
    EXPECT_EQ(At<uint32_t>(index, r + 28), k * 7u);
    EXPECT_EQ(At<uint32_t>(index, r + 100), 4u);
    // The scan's position is stored twice, counted from zero here and from one in the next word.
    EXPECT_EQ(At<uint32_t>(index, r + 104), static_cast<uint32_t>(k));
    EXPECT_EQ(At<uint32_t>(index, r + 108), k + 1u);
    EXPECT_EQ(index.substr(r + 112, 32), std::string(32, '\0'));
  }
  const std::string spectra = StreamBytes(file, "RawData/DADRawData/Spectrum");
  ASSERT_EQ(spectra.size(), kScans * 16u);
  // Scan 3 starts at byte 48 and its last value is 12 bytes further on: DadValue(3, 3) = 4003.
  EXPECT_EQ(At<uint32_t>(spectra, 3 * 16 + 12), 4003u);
  EXPECT_EQ(StreamBytes(file, "Spectrum"), spectra);  // the run's own stream stays

  const std::string chro = StreamBytes(file, "RawData/DADRawData/Chro");
  // The stream is stored by column: ten times, then ten values for each of the 26 channels, all as
  // doubles. Value k of column c is at c * 80 + 8 * k.
  ASSERT_EQ(chro.size(), kScans * 8u * 27);
  // Column 0 holds the time in seconds, so scan 1 at 120000 ms is stored as 120.
  EXPECT_EQ(At<double>(chro, 8), DadTimeMs(1) * 0.001);
  EXPECT_EQ(At<double>(chro, kScans * 8 + 8), 1001.0);
  EXPECT_EQ(At<double>(chro, 2 * kScans * 8), 254.0);
  // The last value of the last column, at byte 2152 of 2160: groups[4].absorbance of scan 9, which
  // is 0.5 * 9 = 4.5.
  EXPECT_EQ(At<double>(chro, 26 * kScans * 8 + 9 * 8), 4.5);

  // The segment records count the DAD spectra each mass segment saw.
  Bytes a, b;
  // The second word is the number of scans, the third and fourth are the first and last scan
  // counted from one. Seg-A has scans 1 to 5 and Seg-B scans 6 to 10.
  for (uint32_t word : {0u, 5u, 1u, 5u}) a.Put(word);
  for (uint32_t word : {0u, 5u, 6u, 10u}) b.Put(word);
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-A/Header"), a.Str());
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-B/Header"), b.Str());
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-A/msm"), std::string(methodImage.begin(), methodImage.end()));
  EXPECT_EQ(StreamBytes(file, "RawData/Seg-B/bic"), std::string(configImage.begin(), configImage.end()));
  // Starts as true so that the check passes only if StreamBytes reports the stream as absent. The
  // configuration belongs to its segment, not to RawData itself.
  bool found = true;
  StreamBytes(file, "RawData/bic", &found);
  EXPECT_FALSE(found);
}

// The recorder keeps its progress notes to itself: the program using the library owns the console.
TEST_F(CompoundDad, RecordingWritesNothingToTheConsole) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Both captures must be running before the recording starts. They are ended before the
  // expectations below, so that a failure message can reach the console.
  Record();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

// The LC text is built from two things stored apart, the segment's LC method and its data flags.
// The test builds the same text directly from an LcMethod and compares it with what the file
// gives.
TEST_F(CompoundDad, LcConfigTextIsTheSegmentsLcMethodForItsDataFlags) {
  const uint32_t flags = 0x10 | 0x0200;  // DAD data and an autosampler
  const std::string file = Record(2, flags);
  LcMethod method;
  method.Update(ASMethodSection("G1329A"));
  std::string expected;
  method.BuildDisplayString(expected, flags);
  // An empty expected text would make the comparisons below pass without showing anything.
  ASSERT_FALSE(expected.empty());

  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  // The old content shows that a segment without an LC method clears the caller's string and does
  // not merely return 0.
  std::string text = "stale";
  EXPECT_EQ(a.GetLcConfigString(0, text), 0u);  // Seg-A has no LC method
  EXPECT_EQ(text, "");
  EXPECT_EQ(a.GetLcConfigString(kSpectra - 1, text), expected.size());
  EXPECT_EQ(text, expected);
  std::string config;
  ASSERT_GE(a.GetConfigString(kSpectra - 1, config), expected.size());
  // The full configuration text may begin with other parts, so only its end is compared with the
  // LC text.
  EXPECT_EQ(config.substr(config.size() - expected.size()), expected);
  // Back in Seg-A the method Seg-B loaded is not shown.
  EXPECT_EQ(a.GetLcConfigString(0, text), 0u);
  EXPECT_EQ(text, "");
}

// The configuration kinds a file reports grow with each segment's configuration loaded: Seg-A's MS method at
// open, then Seg-B's instrument configuration and LC method.
TEST_F(CompoundDad, TheLoadedConfigurationKindsAreReported) {
  const std::string file = Record();
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    EXPECT_EQ(a.GetInstrConfigType(), 0x01u);
    ASSERT_EQ(a.SetCurSpectrum(kSpectra - 1), kSpectra - 1);
    // The kinds are bits that add up: 0x01 from the open stays set while Seg-B adds its two,
    // giving 0x07.
    EXPECT_EQ(a.GetInstrConfigType(), 0x07u);
  }

  // A configuration of another version clears them.
  {
    // The block closes the storage, and with it the streams it handed out, before the file is
    // opened again below.
    VXStorage storage;
    ASSERT_TRUE(storage.Open(file, 0));
    VXStorageBase* raw = storage.OpenSubStorage("RawData", 0);
    VXStorageBase* segment = raw ? raw->OpenSubStorage("Seg-B", 0) : nullptr;
    VXStream* bic = segment ? segment->OpenStream("bic", 0) : nullptr;
    ASSERT_NE(bic, nullptr);
    const uint32_t version = 9;
    // A newly opened stream writes from its start, so this replaces just the first four bytes of
    // the configuration, its version. The rest stays as recorded.
    ASSERT_TRUE(bic->Write(&version, sizeof version));
  }
  VXAnalysisStorage b;
  ASSERT_EQ(b.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_EQ(b.SetCurSpectrum(kSpectra - 1), kSpectra - 1);
  // The 0x01 set at open is gone, while Seg-B's LC method, which is still readable, is counted
  // after the clearing.
  EXPECT_EQ(b.GetInstrConfigType(), 0x04u);
}

// Walks through the reading calls on an unchanged run: configurations for each segment, channels,
// single spectra, time lookups and extracted chromatograms. Values outside the valid range are
// tried next to the valid ones.
TEST_F(CompoundDad, ReopenedRunServesSegmentsChannelsSpectraAndLookups) {
  const std::string file = Record();
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  ASSERT_EQ(a.GetNumSpectra(), static_cast<unsigned long>(kSpectra));
  ASSERT_EQ(a.GetNumSegments(), 2u);
  VXMsMethod* method = a.GetMsMethodConfig(0);
  ASSERT_NE(method, nullptr);
  EXPECT_EQ(method->FileImage(), methodImage);
  EXPECT_EQ(a.GetLcMethodConfig(0), nullptr);
  LcMethod* lc = a.GetLcMethodConfig(kSpectra - 1);
  ASSERT_NE(lc, nullptr);
  EXPECT_NE(lc->Autosampler(), nullptr);
  // On success the call allocates the array with new[], and the caller has to delete it.
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  ASSERT_TRUE(a.GetRawInstrumentConfig(kSpectra - 1, bytes, size));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + size), configImage);
  delete[] bytes;

  // Channels: TAC in absorbance units, times in minutes, events 0.
  ASSERT_EQ(a.GetDADNumChroCh(), 26);
  ASSERT_EQ(a.GetDADNumSpectra(), static_cast<unsigned long>(kScans));
  double t[kScans], idx[kScans], v[kScans];
  unsigned long ev[kScans];
  ASSERT_EQ(a.GetDADChroChData(0, t, idx, v, ev), static_cast<unsigned long>(kScans));
  EXPECT_DOUBLE_EQ(v[3], 1003.0 * kUnit);
  EXPECT_DOUBLE_EQ(t[3], DadTimeMs(3) * 0.001 / 60.0);
  // The scan column counts from one, so element 3 holds 4.
  EXPECT_EQ(idx[3], 4.0);
  EXPECT_EQ(ev[3], 0u);
  EXPECT_DOUBLE_EQ(a.GetDADChroChMax(0), 1009.0 * kUnit);
  EXPECT_EQ(a.GetDADChroChMin(25), 0.0);
  // A channel that does not exist gives the start values of a search for a maximum or minimum, so
  // combining them with real channels changes nothing. Valid channels are 0 to 25.
  EXPECT_EQ(a.GetDADChroChMax(26), -DBL_MAX);
  EXPECT_EQ(a.GetDADChroChMin(-1), DBL_MAX);
  EXPECT_EQ(a.GetDADChroChData(26, t, idx, v, ev), 0u);
  std::string name;
  EXPECT_TRUE(a.GetDADChroChName(25, name));
  EXPECT_EQ(name, "Sig E Absorbance");
  EXPECT_FALSE(a.GetDADChroChName(26, name));

  // Spectra one at a time.
  EXPECT_EQ(a.SetDADCurSpectrum(3), 3);
  EXPECT_EQ(a.GetDADSpectrumSize(), 4u);
  // This is leading[7] as stored, 3 * 7 = 21, without a change of unit. It is separate from the
  // chromatogram's time for the same scan, which is 4 minutes.
  EXPECT_EQ(a.GetDADSpectrumTime(), 21.0);
  EXPECT_EQ(a.GetDADSpectrumStartWaveLength(), 200000u);
  EXPECT_EQ(a.GetDADSpectrumWaveLengthStep(), 2000u);
  double lo = 0, hi = 0;
  a.GetDADSpectrumAcqRange(lo, hi);
  EXPECT_EQ(lo, -5.0);
  EXPECT_EQ(hi, 900.0);
  double x[4], y[4];
  unsigned long n = 0;
  ASSERT_TRUE(a.GetDADSpectrumData(x, y, &n));
  ASSERT_EQ(n, 4u);
  // 200 + 2 * 2 = 204 for point 2.
  EXPECT_DOUBLE_EQ(x[2], 204.0);
  EXPECT_DOUBLE_EQ(y[0], 301 * kUnit);
  double bx = 0, by = 0;
  a.GetDADSpectrumBasePeak(&bx, &by);
  // The base peak is point 3, at 200 + 3 * 2 = 206 with the raw value 4003.
  EXPECT_DOUBLE_EQ(bx, 206.0);
  EXPECT_DOUBLE_EQ(by, 4003 * kUnit);
  // A wavelength below the start has no index.
  EXPECT_EQ(a.DADSpcWL2Index(204.0), 2);
  EXPECT_EQ(a.DADSpcWL2Index(199.0), -1);
  EXPECT_EQ(a.SetDADCurSpectrum(kScans - 1), kScans - 1);
  // -1 asks for the next spectrum. From the last one there is none: the call returns -1 and the
  // current spectrum stays at 9. Indexes past the end and other negative ones give -1 too.
  EXPECT_EQ(a.SetDADCurSpectrum(-1), -1);
  EXPECT_EQ(a.GetDADSpectrumIndex(), kScans - 1);
  EXPECT_EQ(a.SetDADCurSpectrum(kScans), -1);
  EXPECT_EQ(a.SetDADCurSpectrum(-2), -1);

  // Time lookups: half-way gives the earlier spectrum; outside the run its ends.
  const double half = (DadTimeMs(2) + DadTimeMs(3)) * 0.0005 / 60.0;
  EXPECT_EQ(a.GetDADSpecIndexAtTime(half), 2);
  EXPECT_EQ(a.GetDADSpecIndexAtTime(half + 1e-6), 3);
  EXPECT_EQ(a.GetDADSpecIndexAtTime(-1.0), 0);
  EXPECT_EQ(a.GetDADSpecIndexAtTime(100.0), kScans - 1);
  EXPECT_DOUBLE_EQ(a.GetDADSpecTimeAtIndex(4), DadTimeMs(4) * 0.001 / 60.0);
  EXPECT_EQ(a.GetDADSpecTimeAtIndex(kScans), 0.0);

  // Extracted absorbance chromatograms, separate and summed; the current spectrum stays.
  a.SetDADCurSpectrum(5);
  // The points lie at 200, 202, 204 and 206. The first range takes in point 0 alone, the second
  // points 2 and 3, and neither touches point 1.
  const double low[2] = {199.5, 203.9}, high[2] = {200.5, 206.5};
  // The third maximum starts at 7, above any sum in this run (the largest is 7910 * 0.000477,
  // about 3.77), so it comes out right only if the call overwrites it.
  double out0[kScans], out1[kScans], out2[kScans], max[3] = {0, 0, 7};
  double* separate[2] = {out0, out1};
  // With TRUE each range fills its own array and maximum. With FALSE all ranges add up into a
  // single one, so one output array is enough. For scan 9 that is 901 and 7009 apart, 7910
  // together.
  ASSERT_EQ(a.GetXAC(low, high, 2, separate, max, TRUE), kScans);
  double* summed[1] = {out2};
  ASSERT_EQ(a.GetXAC(low, high, 2, summed, max + 2, FALSE), kScans);
  for (int k = 0; k < kScans; ++k) {
    EXPECT_DOUBLE_EQ(out0[k], DadValue(k, 0) * kUnit) << k;
    EXPECT_DOUBLE_EQ(out1[k], (DadValue(k, 2) + DadValue(k, 3)) * kUnit) << k;
    EXPECT_DOUBLE_EQ(out2[k], out0[k] + out1[k]) << k;
  }
  EXPECT_DOUBLE_EQ(max[0], out0[kScans - 1]);
  EXPECT_DOUBLE_EQ(max[1], out1[kScans - 1]);
  EXPECT_DOUBLE_EQ(max[2], out2[kScans - 1]);
  // Extraction has to go through all the spectra, yet the selection made before it must survive.
  EXPECT_EQ(a.GetDADSpectrumIndex(), 5);
}

// The open leaves the DAD index and chromatogram in the file: whichever question comes first gets the answer it
// gets once they are read.
TEST_F(CompoundDad, EachFirstDadQuestionAnswersAsAfterTheData) {
  const std::string file = Record();
  const double half = (DadTimeMs(2) + DadTimeMs(3)) * 0.0005 / 60.0;
  // Every answer is turned into a double so that one loop can compare them all. Each question gets
  // objects of its own, because any earlier DAD call could already have read the data.
  const std::pair<const char*, std::function<double(VXAnalysisStorage&)>> questions[] = {
      {"select", [](VXAnalysisStorage& a) { return double(a.SetDADCurSpectrum(3)); }},
      {"next", [](VXAnalysisStorage& a) { return double(a.SetDADCurSpectrum(-1)); }},
      {"size", [](VXAnalysisStorage& a) { return double(a.GetDADSpectrumSize()); }},
      {"range",
       [](VXAnalysisStorage& a) {
         double start = 0.0, end = 0.0;
         a.GetDADSpectrumAcqRange(start, end);
         return end;
       }},
      {"start", [](VXAnalysisStorage& a) { return double(a.GetDADSpectrumStartWaveLength()); }},
      {"wavelength index", [](VXAnalysisStorage& a) { return double(a.DADSpcWL2Index(204.0)); }},
      {"index at time", [half](VXAnalysisStorage& a) { return double(a.GetDADSpecIndexAtTime(half)); }},
      {"time at index", [](VXAnalysisStorage& a) { return a.GetDADSpecTimeAtIndex(4); }},
      {"channel size", [](VXAnalysisStorage& a) { return double(a.GetDADChroChSize(0)); }},
      {"channel max", [](VXAnalysisStorage& a) { return a.GetDADChroChMax(0); }},
      {"channel min", [](VXAnalysisStorage& a) { return a.GetDADChroChMin(0); }},
      {"spectrum",
       [](VXAnalysisStorage& a) {
         double x[4], y[4];
         unsigned long n = 0;
         // A failed read gives -1, which differs from the real value of point 3 and so cannot pass
         // as equal.
         return a.GetDADSpectrumData(x, y, &n) ? y[3] : -1.0;
       }},
  };
  for (const auto& [what, ask] : questions) {
    double expected = 0.0;
    {
      VXAnalysisStorage after;
      ASSERT_EQ(after.OpenAnalysis(file.c_str(), 0), 1);
      double t[kScans];
      // Reading a channel first brings the DAD data into memory. Null may be passed for the arrays
      // that are not wanted.
      ASSERT_EQ(after.GetDADChroChData(0, t, nullptr, nullptr, nullptr), static_cast<unsigned long>(kScans));
      expected = ask(after);
      // A zero here could also be the answer of an object that has read nothing, so questions with
      // a non-zero answer are the only useful ones for this table.
      EXPECT_NE(expected, 0.0) << what;
    }
    VXAnalysisStorage first;
    ASSERT_EQ(first.OpenAnalysis(file.c_str(), 0), 1);
    EXPECT_EQ(first.GetDADNumSpectra(), static_cast<unsigned long>(kScans)) << what;
    EXPECT_EQ(ask(first), expected) << what;
  }
}

// Each case overwrites one spot in a copy of a good recording. The file must still open; what
// varies is whether the DAD data disappears as a whole or just the damaged spectrum fails to read.
TEST_F(CompoundDad, DadDataThatLiesOrIsMissingIsNotServed) {
  struct Case {
    const char* what;
    std::string sub, stream;
    uint32_t at;
    std::string bytes;
    unsigned long spectra;  // DAD spectra served after opening
    bool spectrumReads;     // spectrum 0 reads
  };
  // Wrong flags or segment counts leave no DAD spectra at all: a count of 6 in Seg-B with Seg-A's
  // 5 makes 11, but the index has 10 records. A bad index record keeps all ten scans, and only
  // reading spectrum 0 fails: 1025 points are one more than the arrays below hold, and offset 160
  // is already the end of the ten 16-byte spectra.
  const Case cases[] = {
      {"no DAD flag on the first segment", "RawData", "spcsection", 132 + 216, Le<uint32_t>(0), 0, false},
      {"segment counts above the limit", "RawData/Seg-B", "Header", 4, Le<uint32_t>(100000), 0, false},
      {"counts beyond the index", "RawData/Seg-B", "Header", 4, Le<uint32_t>(6), 0, false},
      {"1025 points", "RawData/DADRawData", "Index", 100, Le<uint32_t>(1025), kScans, false},
      {"offset beyond the spectra", "RawData/DADRawData", "Index", 4, Le<uint32_t>(160), kScans, false},
  };
  const std::string golden = Record();
  for (const Case& c : cases) {
    const std::string file = dir / "poked.dat";
    // A fresh copy for each case, so that the damage from one case does not reach the next.
    std::filesystem::copy_file(golden, file, std::filesystem::copy_options::overwrite_existing);
    {
      VXStorage storage;
      ASSERT_TRUE(storage.Open(file, 0));
      VXStorageBase* at = &storage;
      // Opens one level per pass and drops the name just used. The added slash ends the last name
      // as well: "RawData/Seg-B/" gives RawData, then Seg-B, then the empty string that stops the
      // loop.
      for (std::string rest = c.sub + "/"; !rest.empty(); rest = rest.substr(rest.find('/') + 1))
        ASSERT_NE(at = at->OpenSubStorage(rest.substr(0, rest.find('/')), 0), nullptr) << c.what;
      VXStream* s = at->OpenStream(c.stream, 0);
      ASSERT_NE(s, nullptr) << c.what;
      s->SetFilePointer(static_cast<LONG>(c.at), 0);
      ASSERT_TRUE(s->Write(c.bytes.data(), static_cast<DWORD>(c.bytes.size())));
    }
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1) << c.what;
    EXPECT_EQ(a.GetDADNumSpectra(), c.spectra) << c.what;
    EXPECT_EQ(a.GetDADChroChSize(0), c.spectra) << c.what;
    double x[1024], y[1024];
    // Starts at 9 so that the check below proves a failed read sets the count to 0.
    unsigned long n = 9;
    EXPECT_EQ(a.GetDADSpectrumData(x, y, &n), c.spectrumReads ? TRUE : FALSE) << c.what;
    EXPECT_EQ(n, 0u) << c.what;
    double* out[1] = {x};
    double max = 0;
    // With no ranges given there is nothing to extract and the call returns 0. The arrays stand in
    // for the range limits and are not meant as such.
    EXPECT_EQ(a.GetXAC(x, y, 0, out, &max, FALSE), 0) << c.what;
  }
}

// A segment missing from the sample table has no configurations and gets no sub-storage. Its
// spectra are recorded all the same, and the other segment keeps its method.
TEST_F(CompoundDad, SegmentsWithoutSampleTableEntryGetNoSubStorage) {
  const std::string file = Record(1);
  bool found = true;
  StreamBytes(file, "RawData/Seg-B/Header", &found);
  EXPECT_FALSE(found);
  EXPECT_FALSE(StreamBytes(file, "RawData/Seg-A/msm").empty());
  // The DAD data is still gathered, but its segment records are incomplete: none is served.
  VXAnalysisStorage a;
  ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
  EXPECT_EQ(a.GetDADNumSpectra(), 0u);
  EXPECT_NE(a.GetMsMethodConfig(0), nullptr);
}

// Lets an independent reader of OLE compound files list the recording, so the container is not
// judged by the library that wrote it. The interpreter needs the olefile module; without it the
// script ends with an error and the check on std::system fails.
TEST_F(CompoundDad, OleReaderSeesTheTreeSizesAndSummary) {
  const char* python = "/usr/bin/python3";
  if (!std::filesystem::exists(python)) GTEST_SKIP() << "python3 is absent";
  const std::string file = Record();
  const std::string script = dir / "list.py";
  {
    std::ofstream out(script);
    // Entries starting with the \x05 character are property sets, which are read through
    // get_metadata instead of being listed. The sort follows character codes, so capitals come
    // first: RawData/Seg-B stands before RawData/anheader, and Spectrum before chropeaklabel. The
    // expected lists below rely on that order.
    out << "import sys, olefile\n"
           "ole = olefile.OleFileIO(sys.argv[1])\n"
           "for entry in sorted(ole.listdir(streams=True, storages=True)):\n"
           "    if entry[-1].startswith('\\x05'): continue\n"
           "    path = '/'.join(entry)\n"
           "    if ole.get_type(entry) == olefile.STGTY_STREAM:\n"
           "        print(path, ole.get_size(entry))\n"
           "    else:\n"
           "        print(path + '/')\n"
           "for name in ('settings', 'specpeaklabel', 'chropeaklabel'):\n"
           "    print(name, 'zero' if ole.openstream(name).read() == bytes(262144) else 'text')\n"
           "meta = ole.get_metadata()\n"
           "print('title', meta.title.decode())\n"
           "print('app', meta.creating_application.decode())\n"
           "print('pages', meta.num_pages)\n";
  }
  const std::string listing = dir / "listing.txt";
  // The shell sends the listing to a file. Status 0 means the script reached its end without an
  // exception.
  ASSERT_EQ(std::system((std::string(python) + " " + script + " " + file + " > " + listing).c_str()), 0);
  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 520 bytes, 8 for each spectrum, and nine blocks of 64 bytes with 4 more for each spectrum: 520
  // + 800 + 9 * 464 = 5496.
  const std::string cgmSize = std::to_string(520 + kSpectra * 8 + 9 * (64 + kSpectra * 4));
  const std::string expected =
      "RawData/\n"
      "RawData/DADRawData/\n"
      "RawData/DADRawData/Chro " +
      std::to_string(kScans * 8 * 27) +
      "\n"
      "RawData/DADRawData/Index " +
      std::to_string(kScans * 144) +
      "\n"
      "RawData/DADRawData/Spectrum " +
      std::to_string(kScans * 16) +
      "\n"
      "RawData/Seg-A/\n"
      "RawData/Seg-A/Header 16\n"
      "RawData/Seg-A/msm " +
      std::to_string(methodImage.size()) +
      "\n"
      "RawData/Seg-B/\n"
      "RawData/Seg-B/Header 16\n"
      "RawData/Seg-B/bic " +
      std::to_string(configImage.size()) +
      "\n"
      "RawData/Seg-B/lcm/\n";
  // The first part of the listing is compared as one text up to the LC method's storage; what
  // follows is split into lines because the number of LC streams is left open.
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  std::istringstream rest(text.substr(expected.size()));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(rest, line)) lines.push_back(line);
  const std::string spc = std::to_string(kSpectra * 16);
  // The LC method's own streams, then the acquired data and the root streams.
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("RawData/Seg-B/lcm/", 0) == 0) ++i;
  // The sizes grow with the run: 36 index bytes and 16 data bytes (two points) for each of the 100
  // spectra, and one 416-byte record per segment after 132 bytes in spcsection. The page count in
  // the summary is the number of spectra.
  const std::vector<std::string> tail = {
      "RawData/anheader 520",
      "RawData/cal 532",
      "RawData/cgm " + cgmSize,
      "RawData/index " + std::to_string(kSpectra * 36),
      "RawData/log 1",
      "RawData/spc " + spc,
      "RawData/spcsection " + std::to_string(132 + 2 * 416),
      "Spectrum " + std::to_string(kScans * 16),
      "chropeaklabel 262144",
      "header 136",
      "settings 262144",
      "specpeaklabel 262144",
      "settings zero",
      "specpeaklabel zero",
      "chropeaklabel zero",
      "title Osprey Data",
      "app Osprey Instrument Server",
      "pages 100",
  };
  // At least one stream must lie under lcm. Their names and sizes are not compared, so the LC
  // method's own layout can change without touching this test.
  ASSERT_GT(i, 0u);
  std::vector<std::string> got(lines.begin() + static_cast<long>(i), lines.end());
  EXPECT_EQ(got, tail);
}

// Opens the file and reads every record kind it may hold; sizes come from the file, so a lie shows here.
void ReadEverything(const std::string& file) {
  VXAnalysisStorage a;
  // Refusing a damaged file is a valid result, so there is nothing more to read.
  if (a.OpenAnalysis(file.c_str(), 0) != 1) return;
  // The chromatogram calls take no buffer length, so the sizes are compared with these buffers
  // before each such call. The spectrum calls are given room for the largest number of points the
  // storage class allows.
  std::vector<double> x(VXAnalysisStorage::kMaxPoints), y(x.size()), z(x.size());
  std::vector<unsigned long> events(x.size());
  unsigned long n = 0;
  VXAnalysisCalEngine* engine = nullptr;
  std::string text;
  for (unsigned long i = 0; i < a.GetNumSpectra(); ++i) {
    a.SetCurSpectrum(static_cast<long>(i));
    a.ReadSpectrum(x.data(), y.data(), &n, engine);
    // The engine belongs to the caller, and each read may hand out a new one. Setting the pointer
    // to null keeps a later failed read from leaving a deleted engine behind to be deleted twice.
    delete engine;
    engine = nullptr;
    a.ReadTimeSpectrum(x.data(), y.data(), &n);
    if (i % 25 != 0) continue;  // one spectrum per segment-sized stride is enough for the configurations
    a.GetMsMethodConfig(static_cast<unsigned>(i));
    a.GetLcMethodConfig(static_cast<unsigned>(i));
    unsigned char* bytes = nullptr;
    unsigned size = 0;
    // The array is there to delete only when the call succeeds.
    if (a.GetRawInstrumentConfig(static_cast<unsigned>(i), bytes, size)) delete[] bytes;
  }
  for (int c = 0; c < a.GetNumChroCh(); ++c)
    if (a.GetChroChSize(c) <= x.size()) a.GetChroChData(c, x.data(), y.data(), z.data(), events.data());
  if (a.ReadResultSpectrum(x.data(), y.data(), &n, "r", engine, text)) delete engine;
  unsigned long size = 0;
  if (a.GetResultChroSize("c", size, 0) && size <= x.size())
    a.ReadResultChromatogram(x.data(), y.data(), z.data(), events.data(), "c", text);
  unsigned count = 0;
  a.GetNumCalibConst(count);
  tagCALIBHDR entries[4];
  tagCALIBHDR* out = entries;
  a.GetAllCalibConst(out, 4u);
  double constants[2];
  // Tries -1 as well as the two lowest positions, and both overloads, the one that returns text
  // and the one that returns numbers.
  for (int index : {-1, 0, 1}) {
    a.ReadNewCalibConst(nullptr, text, index, 0);
    a.ReadNewCalibConst(nullptr, constants, index, 0);
  }
  a.GetSettingsData(text);
  a.GetSpecPeakLabel(text);
  a.GetChroPeakLabel(text);
  a.GetFileDateTime(text, nullptr);
  using Raw = int (VXAnalysisStorage::*)(unsigned char*&, unsigned&);
  // The conversion to Raw picks the overload with this signature, so that all four readers can
  // share one loop and one way of freeing the result.
  for (Raw raw : {Raw(&VXAnalysisStorage::ReadRawChroData), Raw(&VXAnalysisStorage::ReadRawCalibData),
                  Raw(&VXAnalysisStorage::ReadRawLogData), Raw(&VXAnalysisStorage::GetRawSegmentData)}) {
    unsigned char* bytes = nullptr;
    unsigned length = 0;
    if ((a.*raw)(bytes, length)) delete[] bytes;
  }
  // Read once and checked before the loop and the extraction below, since both write this many
  // values into the buffers.
  const unsigned long scans = a.GetDADChroChSize(0);
  for (int c = 0; c < 26 && scans <= x.size(); ++c) a.GetDADChroChData(c, x.data(), y.data(), z.data(), events.data());
  for (long i = 0; i < static_cast<long>(a.GetDADNumSpectra()); ++i) {
    a.SetDADCurSpectrum(i);
    a.GetDADSpectrumData(x.data(), y.data(), &n);
    a.GetDADSpecIndexAtTime(0.5 * i);
  }
  if (scans <= x.size()) {
    const double low[1] = {200.0}, high[1] = {205.0};
    double* xac[1] = {z.data()};
    double max = 0;
    a.GetXAC(low, high, 1, xac, &max, FALSE);
  }
}

// Mutated streams of a golden recording with results: no crash, no hang, no read beyond what the streams hold.
TEST_F(CompoundDad, MutatedStreamsReadWithinBounds) {
  const std::string golden = Record();
  {
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(golden.c_str(), 0), 1);
    const double x[3] = {1.0, 2.0, 3.0}, y[3] = {4.0, 5.0, 6.0}, constants[2] = {1.0, 0.0};
    // The result spectrum and chromatogram are added so that the ResSpectrum and ResChro streams
    // exist and can be mutated too. The block closes the file before its streams are read.
    ASSERT_TRUE(a.SaveSpecDataFile("r", x, y, 3, "result", 1.0, 3.0, constants, 0, FALSE));
    ASSERT_TRUE(a.SaveChroDataFile("c", x, y, 3, "trace"));
  }
  const std::vector<std::string> streams = {"header",
                                            "settings",
                                            "chropeaklabel",
                                            "RawData/anheader",
                                            "RawData/index",
                                            "RawData/spc",
                                            "RawData/cal",
                                            "RawData/log",
                                            "RawData/cgm",
                                            "RawData/spcsection",
                                            "RawData/Seg-A/Header",
                                            "RawData/Seg-A/msm",
                                            "RawData/Seg-B/Header",
                                            "RawData/Seg-B/bic",
                                            "RawData/DADRawData/Index",
                                            "RawData/DADRawData/Chro",
                                            "RawData/DADRawData/Spectrum",
                                            "ResSpectrum/r/anheader",
                                            "ResSpectrum/r/index",
                                            "ResSpectrum/r/spc",
                                            "ResSpectrum/r/cal",
                                            "ResChro/c"};
  // The good bytes are read once. Each mutation starts from them, so when a round picks the same
  // stream twice the later mutation replaces the earlier one.
  std::vector<std::string> contents;
  for (const std::string& path : streams) {
    bool found = false;
    contents.push_back(StreamBytes(golden, path, &found));
    ASSERT_TRUE(found) << path;
  }
  const std::string file = dir / "mutant.dat";
  // The standard fixes the numbers mt19937 gives for a seed, but not those of the distribution
  // classes, which is a reason to use plain remainders below.
  std::mt19937 rng(20261213);
  // A fixed count of seeded rounds: the same mutations on every machine, however busy.
  for (int round = 0; round < 50; ++round) {
    std::filesystem::copy_file(golden, file, std::filesystem::copy_options::overwrite_existing);
    {
      VXStorage storage;
      ASSERT_TRUE(storage.Open(file, 0));
      // One to three streams are changed in each round, with one to eight edits apiece.
      const int touched = 1 + static_cast<int>(rng() % 3);
      for (int t = 0; t < touched; ++t) {
        const size_t which = rng() % streams.size();
        std::string m = contents[which];
        const int edits = 1 + static_cast<int>(rng() % 8);
        // An edit may cut the stream to nothing. The loop must stop then, as taking a remainder by
        // a size of 0 is undefined.
        for (int e = 0; e < edits && !m.empty(); ++e) {
          // Mostly near the start, where the counts, offsets and sizes live.
          const size_t at = rng() % (rng() % 2 ? std::min<size_t>(m.size(), 1200) : m.size());
          switch (rng() % 4) {
            case 0:
              m[at] = static_cast<char>(rng());
              break;
            case 1:
              m[at] = static_cast<char>(m[at] ^ (1u << (rng() % 8)));
              break;
            case 2: {
              // Half of the words are below 300000, the range where a false count or offset still
              // looks plausible; the others can be any 32-bit value.
              const uint32_t word = rng() % 2 ? rng() : rng() % 300000;
              // A word that would run past the end is dropped, and this edit then changes nothing.
              if (at + 4 <= m.size()) std::memcpy(m.data() + at, &word, 4);
              break;
            }
            default:
              // Cuts the stream at the chosen position, so that counts stored elsewhere promise
              // more data than is left.
              m.resize(at);
              break;
          }
        }
        VXStorageBase* parent = &storage;
        std::string rest = streams[which];
        // Opens one storage per slash and leaves the stream's own name in rest: ResSpectrum/r/spc
        // opens ResSpectrum and r, and rest ends as spc. A name without a slash stays at the root.
        for (size_t slash; parent && (slash = rest.find('/')) != std::string::npos; rest = rest.substr(slash + 1))
          parent = parent->OpenSubStorage(rest.substr(0, slash), 0);
        ASSERT_NE(parent, nullptr);
        // The stream is freed and created anew because writing over it would leave the old tail
        // behind a shortened mutant.
        parent->FreeStream(rest);
        VXStream* s = parent->CreateStream(rest);
        ASSERT_NE(s, nullptr) << streams[which];
        // A mutant cut to nothing stays as the empty stream just created.
        if (!m.empty()) {
          ASSERT_TRUE(s->Write(m.data(), static_cast<DWORD>(m.size())));
        }
      }
    }
    // Runs after the block above has closed the storage. Nothing is expected of the values read;
    // returning normally is the test.
    ReadEverything(file);
  }
}

// What every reading call gives, one line each, so two opens that read alike give the same text.
std::string ReadAllAsText(VXAnalysisStorage& a) {
  ReadingLog reads;
  auto line = [&reads](const char* what, const auto&... values) { reads.Line(what, values...); };
  double x[kSpectra], y[kSpectra], z[kSpectra];
  unsigned long events[kSpectra], n = 0;
  std::string text;
  // Steps of 33 visit spectra 0, 33, 66 and 99, two in each segment and with them the first and
  // the last.
  for (long i = 0; i < static_cast<long>(a.GetNumSpectra()); i += 33) {
    a.SetCurSpectrum(i);
    VXAnalysisCalEngine* engine = nullptr;
    const int ok = a.ReadSpectrum(x, y, &n, engine);
    delete engine;
    line("spectrum", i, ok, n, x[0], y[1], x[1]);
  }
  const unsigned long scans = a.GetChroChData(0, x, z, y, events);
  // Avoids an index of -1 when no scans were read.
  const unsigned long last = scans ? scans - 1 : 0;
  line("chromatogram", a.GetNumChroCh(), scans, x[last], y[last], events[0]);
  const auto [spectra, chromatograms] = ResultCounts(a);
  line("results", spectra, chromatograms);
  const ResultSpectrum result = ReadResult(a, "peak", 4);
  // Zeros keep the line well defined when there is no engine to ask.
  double constants[2] = {};
  if (result.engine) result.engine->GetCalConsts(constants);
  line("result spectrum", result.ok, result.n, result.x[1], result.y[2], result.title, constants[0]);
  unsigned long size = 0;
  const int sized = a.GetResultChroSize("trace", size, 0);
  const unsigned points = a.ReadResultChromatogram(x, z, y, events, "trace", text);
  line("result chromatogram", sized, size, points, x[1], y[2], text);
  // Seg-A holds the MS method, Seg-B the instrument configuration and the LC method.
  VXMsMethod* method = a.GetMsMethodConfig(0);
  // A missing method is written as size 0, which the read-only test looks for to make sure that
  // one was read.
  line("ms method", method ? method->FileImage().size() : 0);
  LcMethod* lc = a.GetLcMethodConfig(kSpectra - 1);
  line("lc method", lc != nullptr, lc && lc->Autosampler());
  unsigned char* bytes = nullptr;
  unsigned byteCount = 0;
  const int raw = a.GetRawInstrumentConfig(kSpectra - 1, bytes, byteCount);
  // Deleting a null pointer does nothing, so no check is needed if the call gave no array.
  delete[] bytes;
  line("raw configuration", raw, byteCount);
  const int loaded = a.LoadConfig(1);
  line("segment configuration", loaded, a.LoadedInstrumentConfig() != nullptr, a.LoadedLcMethod() != nullptr);
  const unsigned long dad = a.GetDADChroChData(0, x, z, y, events);
  a.SetDADCurSpectrum(3);
  unsigned long dadPoints = 0;
  // The spectrum goes into the second half of y because the first ten elements still hold the
  // channel values printed in the same line.
  const int dadRead = a.GetDADSpectrumData(z, y + 50, &dadPoints);
  line("dad", a.GetDADNumSpectra(), dad, y[dad ? dad - 1 : 0], dadRead, dadPoints, y[51]);
  unsigned calCount = 0;
  const int counted = a.GetNumCalibConst(calCount);
  // Room for two entries: the constants recorded with the run and those saved later. The second
  // entry's constA is the saved one.
  tagCALIBHDR entries[2];
  tagCALIBHDR* entry = entries;
  const int all = a.GetAllCalibConst(entry, 2u);
  const int recal = a.ReadNewCalibConst(nullptr, text, -1, 0);
  line("calibration", counted, calCount, all, entries[1].constA, recal, text, a.DoesOrigCalExist(),
       a.MassRecalibrated());
  for (auto read : {&VXAnalysisStorage::GetSettingsData, &VXAnalysisStorage::GetSpecPeakLabel,
                    &VXAnalysisStorage::GetChroPeakLabel}) {
    // Cleared for each call so that a reader which leaves the string alone does not seem to return
    // the previous text.
    text.clear();
    const int ok = (a.*read)(text);
    line("text", ok, text);
  }
  return reads.Text();
}

// Compares a writable and a read-only open of equal files through ReadAllAsText, then tries every
// kind of save on the read-only one. Nothing may succeed, disturb what is read afterwards or
// change a byte on disk.
TEST_F(CompoundDad, ReadOnlyOpenReadsAsAWritableOneAndRefusesEverySave) {
  const std::string file = Record();
  {
    // The results, calibration and labels are saved first so that each reading call has something
    // to return. The block closes the file before it is copied.
    VXAnalysisStorage a;
    ASSERT_EQ(a.OpenAnalysis(file.c_str(), 0), 1);
    const double rx[3] = {100.0, 200.0, 300.0}, ry[3] = {5.0, 50.0, 7.0}, constants[2] = {2.6e-4, 0.25};
    ASSERT_TRUE(a.SaveSpecDataFile("peak", rx, ry, 3, "processed", 100.0, 300.0, constants, 0, TRUE));
    ASSERT_TRUE(a.SaveChroDataFile("trace", rx, ry, 3, "extracted"));
    ASSERT_TRUE(a.SaveNewCalibConst(constants));
    ASSERT_TRUE(a.SaveSettingsData("view=2"));
    ASSERT_TRUE(a.SaveSpecPeakLabel("1;2;"));
    ASSERT_TRUE(a.SaveChroPeakLabel("3;"));
  }
  // Two copies of one file: the writable open may touch its own.
  const std::string copy = dir / "lc/copy.dat";
  std::filesystem::copy_file(file, copy);
  // Taken before the copy is opened for the first time, so a change made by merely opening it
  // would show at the end too.
  const std::string before = FileBytes(copy);
  // Read-only on disk too, as a user would meet it; root ignores the bits, so the open mode is what counts.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

  // A recalibration held in memory is what the engine form of the calibration save stores.
  double recalConstants[2] = {2.7e-4, 0.125};
  VXOspreyCalEngine recal;
  recal.SetCalConsts(recalConstants);
  VXAnalysisStorage writable;
  ASSERT_EQ(writable.OpenAnalysis(file.c_str(), 0), 1);
  // Both objects get the same recalibration, or their calibration lines would differ. It also
  // gives the engine form of the save something to store, so a refusal comes from the open mode.
  writable.SetNewCalibConst(&recal);
  const std::string expected = ReadAllAsText(writable);
  // Spot checks on real values, as two readings that both failed would be equal too. The result
  // spectrum line, for instance, needs 3 points, x[1] = 200 and y[2] = 7, just as saved above.
  for (const char* want : {"spectrum 99 1 2 ", "results 1 1", "result spectrum 1 3 200 7 processed",
                           "result chromatogram 1 3 3 200 7 extracted", "ms method ", "lc method 1 1",
                           "raw configuration 1 ", "segment configuration 1 1 1", "dad 10 10 ",
                           "calibration 1 2 1 0.00025999999999999998 1 ", "text 1 view=2", "text 1 1;2;", "text 1 3;"})
    EXPECT_NE(expected.find(want), std::string::npos) << want << "\n" << expected;
  EXPECT_EQ(expected.find("ms method 0"), std::string::npos);

  VXAnalysisStorage readOnly;
  ASSERT_EQ(readOnly.OpenAnalysis(copy.c_str(), 1), 1);
  readOnly.SetNewCalibConst(&recal);
  EXPECT_EQ(readOnly.OpenMode(), 1);
  EXPECT_EQ(ReadAllAsText(readOnly), expected);

  const double x[3] = {1.0, 2.0, 3.0};
  double constants[2] = {3e-4, 0.5};
  const std::unique_ptr<VXMsMethod> method = Method();
  LcMethod lc;
  lc.Update(ASMethodSection("G1329A"));
  CInstrumentConfig config;
  unsigned char raw[4] = {1, 2, 3, 4};
  const SEGMENTRECORD_V40 segment{};
  const SEGMENTRECORD_V40* segments = &segment;
  const unsigned one = 1;
  VXAnalysisStorage& r = readOnly;
  // The names peak and trace exist in the file, so replacing and deleting them has a real target.
  // The casts in some entries select one overload among several, such as the null pointer that
  // selects the engine form of the calibration save.
  const std::pair<const char*, std::function<int()>> saves[] = {
      {"new result spectrum", [&] { return r.SaveSpecDataFile("new", x, x, 3, "t", 1.0, 3.0, constants, 0, 0); }},
      {"replaced result spectrum", [&] { return r.SaveSpecDataFile("peak", x, x, 3, "t", 1.0, 3.0, constants, 0, 0); }},
      {"result chromatogram", [&] { return r.SaveChroDataFile("trace", x, x, 3, "t"); }},
      {"deleted result spectrum", [&] { return r.DeleteResultSpec("peak"); }},
      {"deleted result chromatogram", [&] { return r.DeleteResultChro("trace"); }},
      {"calibration from the engine", [&] { return r.SaveNewCalibConst(static_cast<const char*>(nullptr)); }},
      {"calibration constants", [&] { return r.SaveNewCalibConst(constants); }},
      {"settings", [&] { return r.SaveSettingsData("other"); }},
      {"spectrum labels", [&] { return r.SaveSpecPeakLabel("9;"); }},
      {"chromatogram labels", [&] { return r.SaveChroPeakLabel("9;"); }},
      {"segment MS method", [&] { return r.SaveConfiguration(std::string("Seg-B"), method.get()); }},
      {"segment LC method", [&] { return r.SaveConfiguration(std::string("Seg-A"), &lc); }},
      {"instrument configuration", [&] { return r.SaveConfiguration(&config); }},
      {"MS method", [&] { return r.SaveConfiguration(static_cast<const VXMsMethod*>(method.get())); }},
      {"chromatogram", [&] { return r.SaveChroData(); }},
      {"raw chromatogram", [&] { return r.SaveRawChroData(raw, 4); }},
      {"raw calibration", [&] { return r.SaveRawCalibData(raw, 4); }},
      {"raw log", [&] { return r.SaveRawLogData(raw, 4); }},
      {"raw configuration", [&] { return r.SaveRawConfiguration("Seg-A", raw, 4); }},
      {"raw segments", [&] { return r.SaveRawSegmentData(raw, 4); }},
      {"segment records", [&] { return r.SaveRawSegmentData(segments, one); }},
  };
  for (const auto& [what, save] : saves) EXPECT_FALSE(save()) << what;
  // The results of these four calls are not looked at here; the byte comparison at the end is what
  // shows that they leave the file alone.
  r.SetStorageTitle("title");
  r.SetComments("comments");
  r.IncrRevNumber();
  r.RecordSaveDate();
  // The refused saves cost the open file none of its elements.
  EXPECT_EQ(ReadAllAsText(readOnly), expected);
  // Closing comes before the comparison so that anything written on closing would be seen as well.
  readOnly.CloseAnalysis();
  EXPECT_EQ(FileBytes(copy), before);
}

}  // namespace
