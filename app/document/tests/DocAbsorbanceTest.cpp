// Extracted absorbance chromatograms: the builder over scripted diode-array spectra, and the document's command on
// a recorded file with diode-array data.
#include "app/document/CExtractedAbsorbanceChroBuilder.h"
#include "app/document/tests/DocFixture.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"

#include <cfloat>
#include <fstream>
#include <map>

namespace {

using doctesting::DocTest;
using wrapperfixture::RecordingAnalysis;
using wrapperfixture::WrapperProbe;

// A compound back-end whose diode-array spectra are given: spectrum i has wavelengths spectra[i].first.
class DadAnalysis : public RecordingAnalysis {
 public:
  DadAnalysis() : RecordingAnalysis(4) {}

  // Only channel 0 exists. A claimed count replaces the true one, which lets a test announce more
  // points than there are without building them.
  unsigned long GetDADChroChSize(int channel) override {
    return channel != 0 ? 0 : claimedChannel ? claimedChannel : spectra.size();
  }
  // Returns the number of points copied, where 0 stands for failure. With failChannel set, the
  // size call above still reports the points, so a caller meets the failure only when it reads.
  unsigned long GetDADChroChData(int channel, double* x, double* scans, double* y, unsigned long* events) override {
    if (channel != 0 || failChannel) return 0;
    for (size_t i = 0; i < spectra.size(); ++i) {
      // Time, scan number and event each follow from the index, so a test can tell them apart:
      // spectrum 3 has time 1.5, scan 4 and event 43.
      x[i] = 0.5 * i;
      scans[i] = i + 1.0;
      y[i] = 99.0;  // the channel's own values, which the builder drops
      events[i] = 40 + i;
    }
    return spectra.size();
  }
  unsigned long GetDADNumSpectra() override { return spectra.size(); }
  long GetDADSpectrumIndex() override { return current; }
  // Answers the new index, or -1 with the current spectrum left as it was. The size and data calls
  // work on the spectrum chosen here, so a caller must select before it reads.
  long SetDADCurSpectrum(long index) override {
    if (index < 0 || index >= static_cast<long>(spectra.size()) || index == unreachable) return -1;
    return current = index;
  }
  // The claim applies to spectrum 0 alone; the others report their true size.
  unsigned long GetDADSpectrumSize() override {
    return current == 0 && claimedSpectrum ? claimedSpectrum : spectra[current].first.size();
  }
  // Copies as many values as there are wavelengths, so both vectors of a pair must have the same
  // length.
  int GetDADSpectrumData(double* x, double* y, unsigned long* count) override {
    if (current == unreadable) return FALSE;
    const auto& [wx, wy] = spectra[current];
    for (size_t i = 0; i < wx.size(); ++i) x[i] = wx[i], y[i] = wy[i];
    *count = wx.size();
    return TRUE;
  }

  std::vector<std::pair<std::vector<double>, std::vector<double>>> spectra;
  // Starts at 1 rather than 0, so a walk that begins at spectrum 0 and does not restore the
  // selection is noticed.
  long current = 1;
  // The index that cannot be selected; -1 matches no spectrum.
  long unreachable = -1;
  // The index that can be selected but whose data call fails; -1 matches no spectrum.
  long unreadable = -1;
  bool failChannel = false;
  unsigned long claimedChannel = 0;   // the channel's point count when not 0
  unsigned long claimedSpectrum = 0;  // spectrum 0's point count when not 0
};

class AbsorbanceBuilder : public ::testing::Test {
 protected:
  // The reference is taken before ownership moves to the wrapper, so a test can go on changing the
  // back-end between builds. It relies on the wrapper keeping the object alive.
  DadAnalysis& Attach() {
    auto analysis = std::make_unique<DadAnalysis>();
    DadAnalysis& a = *analysis;
    wrapper.AttachGeneric(std::move(analysis));
    return a;
  }
  WrapperProbe wrapper;
};

// Walks four spectra of differing shape with two overlapping-free ranges, first as two traces and
// then as one.
TEST_F(AbsorbanceBuilder, RangesGiveMeansSeparatelyOrSummedAndTheCurrentSpectrumReturns) {
  DadAnalysis& a = Attach();
  const std::vector<double> x = {200.0, 210.0, 220.0, 230.0};
  // The third spectrum holds the first one's points in descending wavelength order and must give
  // the same means. The last has 1025 points after spectra of 4 and 0, so the size has to be taken
  // per spectrum.
  a.spectra = {{x, {1.0, 2.0, 3.0, 4.0}},
               {{}, {}},  // read with no points: 0 for every range
               {{230.0, 220.0, 210.0, 200.0}, {4.0, 3.0, 2.0, 1.0}},
               {std::vector<double>(1025, 0.0), std::vector<double>(1025, 7.0)}};
  for (size_t i = 0; i < 1025; ++i) a.spectra[3].first[i] = 190.0 + 0.05 * i;
  // In the first spectrum 210 to 230 takes in 2, 3 and 4, mean 3, with both ends included. 195 to
  // 201 takes in only the point at 200, value 1.
  const double starts[] = {210.0, 195.0}, ends[] = {230.0, 201.0};

  CExtractedAbsorbanceChroBuilder separate(&wrapper);
  ASSERT_TRUE(separate.Build(starts, ends, 2, true));
  EXPECT_EQ(separate.m_nPoints, 4u);
  EXPECT_EQ(separate.m_nChros, 2);
  EXPECT_EQ(separate.m_ppChros[0], (std::vector<double>{3.0, 0.0, 3.0, 7.0}));
  EXPECT_EQ(separate.m_ppChros[1], (std::vector<double>{1.0, 0.0, 1.0, 7.0}));
  // One maximum per trace, both from the last spectrum, where every value is 7.
  EXPECT_EQ(separate.m_pMaxima, (std::vector<double>{7.0, 7.0}));
  EXPECT_EQ(separate.m_pTimes[3], 1.5);
  EXPECT_EQ(separate.m_pSpecNums[3], 4.0);
  EXPECT_EQ(separate.m_pEvents[3], 43u);
  EXPECT_EQ(a.current, 1) << "the current diode-array spectrum is restored";

  CExtractedAbsorbanceChroBuilder summed(&wrapper);
  ASSERT_TRUE(summed.Build(starts, ends, 2, false));
  EXPECT_EQ(summed.m_nChros, 1);
  // Summing adds the means of the ranges, not the points: 3 + 1 = 4 for the first spectrum and 7 +
  // 7 = 14 for the last.
  EXPECT_EQ(summed.m_ppChros[0], (std::vector<double>{4.0, 0.0, 4.0, 14.0}));
  EXPECT_EQ(summed.m_pMaxima, (std::vector<double>{14.0}));
}

// A spectrum that cannot be selected ends the build early with success, while one that cannot be
// read discards everything, including points already computed.
TEST_F(AbsorbanceBuilder, UnreachableEndsTheWalkUnreadableFailsTheBuild) {
  DadAnalysis& a = Attach();
  a.spectra.assign(3, {{200.0, 210.0}, {5.0, 6.0}});
  const double start = 200.0, end = 200.0;
  // Spectra 0 and 1 can still be selected, hence two points.
  a.unreachable = 2;
  CExtractedAbsorbanceChroBuilder early(&wrapper);
  ASSERT_TRUE(early.Build(&start, &end, 1, false));
  EXPECT_EQ(early.m_nPoints, 2u) << "the points computed so far stay";

  a.unreachable = -1;
  a.unreadable = 1;
  CExtractedAbsorbanceChroBuilder failed(&wrapper);
  EXPECT_FALSE(failed.Build(&start, &end, 1, true));
  EXPECT_EQ(failed.m_nPoints, 0u);
  EXPECT_TRUE(failed.m_ppChros.empty());
  EXPECT_EQ(a.current, 1);

  a.unreadable = -1;
  // The channel still announces three points but delivers none, which must fail the build as well.
  a.failChannel = true;
  EXPECT_FALSE(failed.Build(&start, &end, 1, true));
  a.failChannel = false;
  a.spectra.clear();
  EXPECT_FALSE(failed.Build(&start, &end, 1, true)) << "no diode-array data";
}

// Counts beyond what a data file holds, for the chromatogram or one spectrum, are refused before anything is
// allocated for them, and the builder says why.
TEST_F(AbsorbanceBuilder, CountsBeyondTheFileAreRefused) {
  DadAnalysis& a = Attach();
  a.spectra.assign(3, {{200.0, 210.0}, {5.0, 6.0}});
  const double start = 200.0, end = 210.0;
  for (const bool channel : {true, false}) {
    (channel ? a.claimedChannel : a.claimedSpectrum) = kMaxFilePoints + 1;
    // A fresh builder for each case, so the empty buffers checked below cannot be left over from
    // an earlier build.
    CExtractedAbsorbanceChroBuilder builder(&wrapper);
    EXPECT_FALSE(builder.Build(&start, &end, 1, false)) << channel;
    EXPECT_EQ(builder.Failure(), FileBuffers::kBeyondFile) << channel;
    EXPECT_TRUE(builder.m_pTimes.empty() && builder.m_pSpecX.empty()) << channel;
    a.claimedChannel = a.claimedSpectrum = 0;
    // The same builder must work again once the counts are true, and its failure reason must go
    // back to kSized.
    EXPECT_TRUE(builder.Build(&start, &end, 1, false)) << channel;
    EXPECT_EQ(builder.Failure(), FileBuffers::kSized) << channel;
  }
}

// The document's command on a recorded file: ten mass spectra, a diode-array spectrum with every fifth.
class DocAbsorbance : public DocTest {
 protected:
  // Writes the file and returns its path. Diode-array scans follow mass spectra 0 and 5, with the
  // values 1000, 2000, 3000, 4000 and then 1100, 2100, 3100, 4100 at 200, 210, 220 and 230 nm.
  std::string RecordDad() {
    CAcquParameter acq;
    acq.qryAcquisitionPerFile() = 1;
    AcqSampleTable table;
    AcqSampleInfo info;
    info.qryLcModulesInUse() = 0x10;
    table.Add(info);
    std::string version = "4.2", folder = dir / "lc", name = "dad", fileName;
    VXAnalysisStorage w;
    EXPECT_TRUE(w.CreateAnalysis(version, folder, name, &acq, fileName, &table, nullptr));
    int scan = 0;
    for (int i = 0; i < 10; ++i) {
      float x[2] = {100.0f + i, 200.0f};
      uint32_t y[2] = {10u + i, 20u};
      SPECHEADER h;
      h.numPoints = 2;
      h.firstX = x[0];
      h.lastX = x[1];
      h.acqTimeMs = static_cast<uint32_t>(i * 100);
      h.calConsts = {2.5e-4, 0.125};
      SetFieldText(h.segmentName, "Seg-A");
      h.segmentFlags = 0x81;
      h.segmentDadFlags = 0x10;
      DATAPOINT p{x, y};
      EXPECT_TRUE(w.WriteSpec(&h, &p));
      // The scan counter advances only for diode-array scans, so it is 0 at the first one and 1 at
      // the second.
      if (i % 5 != 0) continue;
      _tagDADChromatogram c{};
      c.time = (scan + 1) * 60000.0;
      c.tac = 1000.0 + scan;
      _tagDADSpectrum s;
      s.leading[9] = 200000;  // 200.000 nm
      s.leading[10] = 10000;  // 10 nm steps
      s.count = 4;
      for (uint32_t v = 0; v < 4; ++v) s.values.push_back(1000u * (v + 1) + 100u * scan);
      EXPECT_TRUE(w.WriteSpec(&c, &s));
      ++scan;
    }
    EXPECT_TRUE(w.TerminateAnalysis(0));
    return dir / "lc/dad001.dat";
  }
};

// Two ranges asked for separately fill two neighbouring slots, 2 and 3; asked for together they
// fill one slot whose title lists both.
TEST_F(DocAbsorbance, SlotsTakeXacTracesOfTypeSix) {
  ASSERT_TRUE(Open(RecordDad()));
  CKorvaneDoc& d = *doc;
  ASSERT_GT(d.GetAnalysis()->GetNumSpectra(WRAPPER_DAD_DATA), 0u);
  // The second range starts and ends at 200, so it picks a single wavelength.
  const double a[] = {210.0, 200.0}, b[] = {230.0, 200.0};
  ASSERT_TRUE(d.SetExtractedAbsorbanceChro(1, 0, 2, a, b, 2, TRUE));
  EXPECT_EQ(d.GetChroTraceTitle(2), "XAC 210.00:230.00 ");
  EXPECT_EQ(d.GetChroTraceTitle(3), "XAC 200.00:200.00 ");
  EXPECT_EQ(d.ChroTrace(2).GetTraceType(), 6u);
  EXPECT_FALSE(d.IsChroBaselineToZero(2));
  // One point for each of the two diode-array scans, not for the ten mass spectra.
  ASSERT_EQ(d.GetChroTraceSize(2), 2);
  // The mean of the three wavelengths 210..230 is 3000 units above the first's 1000 units, and grows by 100 a scan.
  const double unit = d.ChroTrace(3).GetMaxYVal() / 1100.0;
  EXPECT_NEAR(d.GetChroMaxY(2) / unit, 3100.0, 1e-6);
  EXPECT_TRUE(host.macroLines.empty()) << "the absorbance command records no macro lines";
  // Slot 3 is the second trace, so its own redraw hint must have reached the view too.
  EXPECT_NE(std::find(chroView.hints.begin(), chroView.hints.end(), HINT_CHROMATOGRAM + HINT_SHOW_GRAPH + 3),
            chroView.hints.end());

  ASSERT_TRUE(d.SetExtractedAbsorbanceChro(0, 0, 1, a, b, 2, FALSE));
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and the digits of 230.00 would become part of it.
  EXPECT_EQ(d.GetChroTraceTitle(1),
            "XAC 210.00\xB1"
            "230.00 200.00\xB1"
            "200.00 ");
}

TEST_F(DocAbsorbance, CombinedDiodeArraySpectraKeepTheWavelengthAxis) {
  ASSERT_TRUE(Open(RecordDad()));
  ASSERT_EQ(doc->GetAnalysis()->GetNumSpectra(WRAPPER_DAD_DATA), 2u);
  // Scan ranges are zero-based and include both ends, so this takes both scans.
  const RangeInt sum[] = {{0, 1}};
  ASSERT_TRUE(doc->CombineSpectra(2, sum, 1, nullptr, 0, 0, 0, 0.1, TRUE));
  EXPECT_EQ(doc->GetSpecTraceTitle(2).rfind("DAD Spec ", 0), 0u) << doc->GetSpecTraceTitle(2);
  // The combined spectrum has the diode array's 1,024 places on the axis each spectrum is read with (200 nm in
  // 10 nm steps); the scans' four values are averaged.
  ASSERT_EQ(doc->GetSpecTraceSize(2), 1024);
  EXPECT_DOUBLE_EQ(doc->SpecTrace(2).GetXVal(1023), 200.0 + 10.0 * 1023);
  // Means of the two scans, such as (1000 + 1100) / 2 = 1050.
  const double expectedY[] = {1050.0, 2050.0, 3050.0, 4050.0};
  // The scale between written and read values is taken from the first point, so the loop checks
  // the proportions between the points rather than absolute values.
  const double unit = doc->SpecTrace(2).GetYVal(0) / expectedY[0];
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(doc->SpecTrace(2).GetXVal(i), 200.0 + 10.0 * i) << i;
    EXPECT_NEAR(doc->SpecTrace(2).GetYVal(i), expectedY[i] * unit, 1e-9 * expectedY[i] * unit) << i;
  }
  // Ranges past the file's diode-array spectra are cut to what is there.
  const RangeInt past[] = {{0, 50}};
  EXPECT_TRUE(doc->CombineSpectra(3, past, 1, nullptr, 0, 0, 0, 0.1, TRUE));
  EXPECT_EQ(doc->GetSpecTraceSize(3), 1024);
}

// Scan 1 (100 units above scan 0 at every wavelength) taken twice over a background of scan 0 taken twice: averaged,
// both sides are single scans and 100 units remain; summed, both double and 200 remain.
TEST_F(DocAbsorbance, CombinedDiodeArrayBackgroundIsAveragedLikeTheSum) {
  ASSERT_TRUE(Open(RecordDad()));
  const RangeInt first[] = {{0, 0}};
  ASSERT_TRUE(doc->CombineSpectra(2, first, 1, nullptr, 0, 1, 0, 0.1, TRUE));
  // Scan 0 alone has 1000 at its first wavelength, which gives the size of one written unit for
  // the differences below.
  const double unit = doc->SpecTrace(2).GetYVal(0) / 1000.0;
  const RangeInt sum[] = {{1, 1}, {1, 1}}, background[] = {{0, 0}, {0, 0}};
  // Mode 0 averages, 1100 - 1000 = 100; mode 1 sums, 2200 - 2000 = 200.
  for (const auto& [mode, left] : {std::pair{0, 100.0}, std::pair{1, 200.0}}) {
    ASSERT_TRUE(doc->CombineSpectra(3, sum, 2, background, 2, mode, 0, 0.1, TRUE));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(doc->SpecTrace(3).GetYVal(i), left * unit, 1e-9 * unit) << mode << " " << i;
  }
}

TEST_F(DocAbsorbance, AnActiveAbsorbanceSpectrumExportsTheDiodeArraySpectra) {
  ASSERT_TRUE(Open(RecordDad()));
  const RangeInt sum[] = {{0, 0}};
  ASSERT_TRUE(doc->CombineSpectra(2, sum, 1, nullptr, 0, 0, 0, 0.1, TRUE));
  // The export follows the view's active trace, so slot 2 with its absorbance spectrum has to be
  // made active before the call.
  specView.activeTrace = 2;
  const std::string path = dir / "dad.txt";
  ASSERT_TRUE(doc->ConvertDataToASCII(path));
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::vector<std::string> headers;
  while (std::getline(in, line))
    if (line.rfind("SPEC#", 0) == 0) headers.push_back(line);
  // Both diode-array scans, not the ten mass spectra.
  ASSERT_EQ(headers.size(), 2u);
  // Scan numbers in the export start at 1, and both scans appear although the active trace was
  // built from scan 0 only.
  EXPECT_EQ(headers[0].rfind("SPEC#: 1, SIZE: ", 0), 0u) << headers[0];
  EXPECT_EQ(headers[1].rfind("SPEC#: 2, SIZE: ", 0), 0u) << headers[1];
}

// Covers a recorded file without diode-array data and a file from WriteSpc. The command must
// return false, and in the recorded file slot 1 must stay empty.
TEST_F(DocAbsorbance, FilesWithoutDiodeArraySpectraAreRefused) {
  ASSERT_TRUE(Open(Record("esi")));
  const double a = 200.0, b = 300.0;
  EXPECT_FALSE(doc->SetExtractedAbsorbanceChro(1, 0, 1, &a, &b, 1, FALSE));
  EXPECT_EQ(doc->GetChroTraceSize(1), 0);
  ASSERT_TRUE(Open(WriteSpc()));
  EXPECT_FALSE(doc->SetExtractedAbsorbanceChro(1, 0, 1, &a, &b, 1, FALSE));
  EXPECT_FALSE(doc->SetExtractedAbsorbanceChro(1, 0, 8, &a, &b, 1, FALSE));
}

}  // namespace
