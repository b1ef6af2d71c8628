// Smoothing, noise reduction and the filter commands: the frame steps of each command written out row by row, the
// refusals, and the edge cases of the commands' own work.
#include "app/document/tests/DocFixture.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"

#include <cmath>
#include <functional>

namespace {

using doctesting::DocTest;
using korvane::ui::testing::ScriptedBoxes;

// The bracket closes the title, and a command puts its part in front of it: truncating slot 0 is
// expected to give a title that starts with "Spec=>TR[BP = ".
constexpr const char* kSpecTitle = "Spec[BP = %.1f, %.0f]";

// Works on a document opened from a written acquisition, with the fake views attached, and then
// puts a known peak into slot 0 of each kind of trace. Tests call the document's commands directly
// and read the outcome from three places: the traces with their titles, the processing history,
// and the lists that the fakes record.
class DocFilters : public DocTest {
 protected:
  // The order matters: Open needs the base fixture, the Set calls write into the traces of the
  // opened document, and Reset comes last so that hints and macro lines from the opening are not
  // counted as a test's own.
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    SetSpectrum(0, Gaussian(64, 1000.0, 0.1));
    SetChromatogram(0, Gaussian(64, 1.0, 0.05));
    Reset();
  }
  // Forgets what the fakes recorded but leaves traces, titles and history as they are. A test that
  // loops must refill its traces itself and compare the history with its earlier size.
  void Reset() {
    host.macroLines.clear();
    specView.hints.clear();
    chroView.hints.clear();
    specView.copiedRanges.clear();
    bar.calls.clear();
  }
  // Both vectors must have the same length, because SetSpectrum and SetChromatogram pass only the
  // size of x along with the two pointers.
  struct Data {
    std::vector<double> x, y;
  };
  // One peak on a flat floor of 10, with its apex at index n / 2 in whole-number division. For n =
  // 64, start 1000.0 and step 0.1 the apex is point 32, at x = 1003.2 and y = 1010; three points
  // to either side y has fallen to 10 + 1000/e, about 377.9.
  static Data Gaussian(int n, double start, double step) {
    Data d;
    for (int i = 0; i < n; ++i) {
      d.x.push_back(start + i * step);
      d.y.push_back(10.0 + 1000.0 * std::exp(-std::pow((i - n / 2) / 3.0, 2)));
    }
    return d;
  }
  void SetSpectrum(int i, const Data& d) {
    doc->SpecTrace(i).UpdateTraceData(d.x.data(), d.y.data(), static_cast<int>(d.x.size()), nullptr,
                                      doc->GetSpecUserLabels(), 1.0, kSpecTitle, 9, 0, 0, nullptr);
  }
  // Only times and intensities come from d. The scan numbers are made up as 1, 2, 3 and so on, and
  // each point gets event 0.
  void SetChromatogram(int i, const Data& d) {
    std::vector<double> scans(d.x.size());
    std::vector<DWORD> events(d.x.size(), 0);
    for (size_t k = 0; k < scans.size(); ++k) scans[k] = static_cast<double>(k + 1);
    doc->ChroTrace(i).UpdateTraceData(d.x.data(), scans.data(), d.y.data(), events.data(), static_cast<int>(d.x.size()),
                                      0.0, 0.0, doc->GetChroUserLabels(), "TIC", 10, 1, 0, 0.0, 0);
  }
  // Takes a copy, so a test can hold the values from before a command and compare them afterwards.
  std::vector<double> SpecY(int i) {
    std::vector<double> y(doc->GetSpecTraceSize(i));
    for (size_t k = 0; k < y.size(); ++k) y[k] = doc->SpecTrace(i).GetYVal(static_cast<int>(k));
    return y;
  }
  size_t History(bool spectrum) {
    return spectrum ? doc->GetSpecHistoryTitles()->size() : doc->GetChroHistoryTitles()->size();
  }
};

// Each command with the frame steps it takes, written out as a lab user sees them: the title part, whether a bad
// index shows "Invalid trace", whether the spectrum view's x range is copied, whether the history gets an entry,
// and the macro lines with the arguments filled in.
enum Step : unsigned {
  kSpectrum = 1,    // a spectrum command (else a chromatogram one)
  kMessage = 2,     // a bad index shows "Invalid trace" (else silent)
  kMacroFirst = 4,  // the macro lines are recorded even when the index test then fails
  kCopyXRange = 8,  // the spectrum view's x range is copied from the source's graph
  kHistory = 16,    // the destination enters the processing history
};

struct FilterRun {
  const char* suffix;  // the title part the command adds on success
  unsigned steps;
  // The filter's own settings, such as the width 7, are fixed inside the lambda. The suffix and
  // the macro text repeat them, so all three must be changed together.
  std::function<BOOL(CKorvaneDoc&, int src, int dst)> call;
  // Compared as a whole, order included; an empty list means that the command must record nothing.
  std::vector<std::string> macro;
  bool spectrum() const { return steps & kSpectrum; }
};

// The slots come from the caller, so the same rows serve the success test and the refusal test.
// Some rows lean on the source data: truncation needs points between 1001.0 and 1005.0, and
// centroiding needs a peak table. The 2000 in "=>RSM2000" has to come from the document's own
// state, as that lambda passes no resolution.
const FilterRun kRuns[] = {
    {"=>SM7",
     kSpectrum | kMacroFirst | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.SmoothSpectrum(s, t, 0, 7); },
     {"\t' Smooth spectrum trace", "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7",
      "\tActiveDocument.SpecView.SmoothTrace"}},
    {"=>SM5",
     kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.SmoothChromatogram(s, t, 0, 5); },
     {"\t' Smooth chromatogram trace", "\tActiveDocument.ChroSetup.SmoothFilterWidth = 5",
      "\tActiveDocument.ChroView.SmoothTrace"}},
    {"=>RSM2000",
     kSpectrum | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.ResolutionSmoothSpectrum(s, t); },
     {"\t' Filter spectrum noise with resolution-based filter",
      "\tActiveDocument.SpecView.FilterNoise  kvResolutionFilter"}},
    {"=>NR(2.50)",
     kSpectrum | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.ReduceSpecNoise(s, t, 2.5); },
     {"\t' Filter spectrum noise", "\tActiveDocument.SpecSetup.NoiseReductionStdev = 2.500000",
      "\tActiveDocument.SpecView.FilterNoise kvNoiseRemoval"}},
    {"=>NR(2.00)",
     kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.ReduceChroNoise(s, t, 2.0); },
     {"\t' Filter chromatogram noise", "\tActiveDocument.ChroSetup.NoiseReductionStdev = 2.000000",
      "\tActiveDocument.ChroView.FilterNoise kvNoiseRemoval"}},
    {"=>BC",
     kSpectrum | kMessage | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.CorrectSpecBaseline(s, t); },
     {"\t' Correct spectrum baseline", "\tActiveDocument.SpecView.CorrectBaseline"}},
    {"=>BC",
     kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.CorrectChroBaseline(s, t); },
     {"\t' Correct chromatogram baseline", "\tActiveDocument.ChroView.CorrectBaseline"}},
    {"=>Notch(2,8)",
     kSpectrum | kMessage | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.NotchFilterSpectrum(s, t, 2, 8); },
     {}},
    {"=>Notch(1,4)", kHistory, [](CKorvaneDoc& d, int s, int t) { return d.NotchFilterChromatogram(s, t, 1, 4); }, {}},
    {"=>Deriv",
     kSpectrum | kMessage | kCopyXRange,
     [](CKorvaneDoc& d, int s, int t) { return d.DerivativeSpectrum(s, t); },
     {}},
    {"=>GF",
     kSpectrum | kMessage | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.GaussFitPeaks(s, t); },
     {"\t' Recalculate spectrum peak centroids using a Gaussian fit.", "\tActiveDocument.SpecView.GaussFitPeaks"}},
    {"=>TR",
     kSpectrum | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.TruncateSpectrum(s, t, 1001.0, 1005.0); },
     {"\t' Trucate active spectrum trace", "\tActiveDocument.SpecView.TruncateSpectrum 1001.000000, 1005.000000"}},
    {"=>CT",
     kSpectrum | kCopyXRange | kHistory,
     [](CKorvaneDoc& d, int s, int t) { return d.CentroidSpectrum(s, t); },
     {"\t' Convert profile spectrum to centroid spectrum", "\tActiveDocument.SpecView.CentroidSpectrum"}},
};

// Every command on success: title part, the hint, the x range, the history entry and the macro lines, exactly as
// its row says.
TEST_F(DocFilters, EachCommandTakesTheFrameStepsOfItsRow) {
  for (const FilterRun& run : kRuns) {
    SCOPED_TRACE(run.suffix);
    // Gives each row the same source, whatever an earlier row did. Source 3 and destination 5
    // differ, so a command that mixes them up shows in the title, the hint or the copied range.
    SetSpectrum(3, Gaussian(64, 1000.0, 0.1));
    SetChromatogram(3, Gaussian(64, 1.0, 0.05));
    // One peak in the table, so that centroiding has a point to make.
    VXPeakTableList* list = doc->SpecTrace(3).GetPeakTableList();
    // Once emptied, the list holds just the table added next, and that is the one index -1 reaches
    // below.
    list->DeleteAllPeakTables();
    list->AddPeakTableToList();
    VXPeakTableElement peak;
    // These values follow the Gaussian above: its apex is at 1003.2 with height 1010, and the
    // peak's edges lie four points, or 0.4, to either side.
    peak.apexX = peak.centroidX = 1003.2;
    peak.apexY = 1010.0;
    peak.leftX = 1002.8;
    peak.rightX = 1003.6;
    list->GetPeakTableFromList(-1)->AddPeak(peak);
    Reset();
    // Reset does not clear the history, which grows from row to row, so a row is judged by the
    // difference of 1 or 0.
    const size_t before = History(run.spectrum());
    ASSERT_TRUE(run.call(*doc, 3, 5));
    const std::string title = run.spectrum() ? doc->GetSpecTraceTitle(5) : doc->GetChroTraceTitle(5);
    EXPECT_NE(title.find(run.suffix), std::string::npos) << title;
    // A hint is the bit of the trace kind plus the destination slot, here 0x10000005 for a
    // spectrum and 0x20000005 for a chromatogram. Comparing with a list of one also rules out a
    // second update.
    const uint32_t hint = (run.spectrum() ? 0x10000000u : 0x20000000u) + 5;
    EXPECT_EQ(run.spectrum() ? specView.hints : chroView.hints, std::vector<uint32_t>{hint});
    using Ranges = std::vector<std::pair<int, int>>;
    // Checked for chromatogram rows too, which must leave the spectrum view's range alone.
    EXPECT_EQ(specView.copiedRanges, ((run.steps & kCopyXRange) ? Ranges{{3, 5}} : Ranges{}));
    EXPECT_EQ(History(run.spectrum()), before + ((run.steps & kHistory) ? 1 : 0));
    EXPECT_EQ(host.macroLines, run.macro);
    EXPECT_EQ(host.waitDepth, 0);
  }
}

// A bad index: the message rows show "Invalid trace", the others are silent; nothing is recorded except the
// smoothing of spectra, whose lines come first.
TEST_F(DocFilters, BadIndicesAreRefusedAsTheRowSays) {
  for (const FilterRun& run : kRuns) {
    SCOPED_TRACE(run.suffix);
    // The pairs are a destination past the end, a source past the end and a negative source. The
    // other slot of each pair is valid, so a single bad index must be enough for a refusal.
    for (auto [src, dst] : {std::pair{3, 12}, {9, 0}, {-1, 2}}) {
      Reset();
      ScriptedBoxes boxes;
      if (run.steps & kMessage) boxes.expect("Invalid trace");
      EXPECT_FALSE(run.call(*doc, src, dst));
      // That makes three lines for each refused SmoothSpectrum call and none for the other rows.
      EXPECT_EQ(host.macroLines.size(), (run.steps & kMacroFirst) ? run.macro.size() : 0u);
      EXPECT_TRUE(specView.hints.empty() && chroView.hints.empty());
    }
  }
}

TEST_F(DocFilters, SmoothingIntoAnotherSlotKeepsTheSource) {
  const std::vector<double> source = SpecY(2 - 2);
  ASSERT_TRUE(doc->SmoothSpectrum(0, 5, 0, 7));
  // Exact equality: even a rounding change in slot 0 would show that the filter had touched the
  // source and not just the copy in slot 5.
  EXPECT_EQ(SpecY(0), source);
  const std::vector<double> smoothed = SpecY(5);
  ASSERT_EQ(smoothed.size(), source.size());
  EXPECT_LT(smoothed[32], source[32]);  // the apex is lowered
  EXPECT_EQ(specView.copiedRanges, (std::vector<std::pair<int, int>>{{0, 5}}));
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{"\t' Smooth spectrum trace", "\tActiveDocument.SpecSetup.SmoothFilterWidth = 7",
                                      "\tActiveDocument.SpecView.SmoothTrace"}));
}

TEST_F(DocFilters, SpectrumSmoothingKeepsZeroGapsAndChromatogramSmoothingCrossesThem) {
  // With 40 points the apex is point 20, so zeroing points 15 to 24 cuts out the top of the peak
  // and leaves a flank on both sides.
  Data d = Gaussian(40, 1000.0, 0.1);
  for (int i = 15; i < 25; ++i) d.y[i] = 0.0;
  SetSpectrum(1, d);
  SetChromatogram(1, d);
  ASSERT_TRUE(doc->SmoothSpectrum(1, 1, 0, 5));
  ASSERT_TRUE(doc->SmoothChromatogram(1, 1, 0, 5));
  // The two end points of the gap, 15 and 24, are left out of this check.
  for (int i = 16; i < 24; ++i) EXPECT_EQ(doc->SpecTrace(1).GetYVal(i), 0.0) << i;
  // Point 15 is the first zero and its left neighbour is about 28.3, so a positive value here can
  // only have come in from outside the gap.
  EXPECT_GT(doc->ChroTrace(1).GetYVal(15), 0.0);
}

TEST_F(DocFilters, FailedSmoothingRecordsOnlyTheSpectrumLines) {
  // Wider than the trace: the kernel refuses; the destination keeps the copy and gets nothing else.
  EXPECT_FALSE(doc->SmoothSpectrum(0, 4, 0, 101));
  EXPECT_EQ(doc->GetSpecTraceTitle(4), doc->GetSpecTraceTitle(0));
  // The spectrum command writes its three lines before the kernel runs, so they remain after the
  // failure. The chromatogram command writes only after success, which is why the list is cleared
  // before it is tried.
  EXPECT_EQ(host.macroLines.size(), 3u);
  EXPECT_TRUE(specView.hints.empty());
  host.macroLines.clear();
  EXPECT_FALSE(doc->SmoothChromatogram(0, 4, 0, 101));
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(DocFilters, ResolutionTitleTruncatesTheResolution) {
  host.peakDetectType = 1;
  // Rounding would give 1501. The bracket in the expected text ends the number, so a title with
  // 1500.9 would fail as well.
  doc->m_SpecSettings.SmoothResolution = 1500.9;
  ASSERT_TRUE(doc->ResolutionSmoothSpectrum(0, 1));
  EXPECT_NE(doc->GetSpecTraceTitle(1).find("=>RSM1500["), std::string::npos) << doc->GetSpecTraceTitle(1);
}

// The resolution is a full width at half height; the kernel takes it divided by ln 2, with a cut-off of 2.
TEST_F(DocFilters, ResolutionSmoothingHandsTheKernelTheResolutionOverLnTwo) {
  host.peakDetectType = 1;
  doc->m_SpecSettings.SmoothResolution = 1500.0;
  const Data source = Gaussian(64, 1000.0, 0.1);
  // Works on a fresh copy at each call, because ResolutionSmoothData overwrites the intensities it
  // is given.
  auto kernel = [&source](double resolution) {
    Data d = source;
    EXPECT_TRUE(VXKorvaneUtils::ResolutionSmoothData(d.x.data(), d.y.data(), 64, resolution, 2.0));
    return d.y;
  };
  ASSERT_TRUE(doc->ResolutionSmoothSpectrum(0, 1));
  const std::vector<double> smoothed = SpecY(1);
  // Guards the comparison below: if 1500 and 1500 / ln 2, about 2164, gave the same curve, a match
  // would not show which of them the document had passed.
  ASSERT_NE(kernel(1500.0), kernel(1500.0 / std::log(2.0)));
  ASSERT_EQ(smoothed.size(), 64u);
  const std::vector<double> expected = kernel(1500.0 / std::log(2.0));
  for (size_t i = 0; i < 64; ++i) EXPECT_DOUBLE_EQ(smoothed[i], expected[i]) << i;
}

TEST_F(DocFilters, NoiseReductionRecordsItsSettingLine) {
  // The macro line carries the setting with six decimals, while the title part of the same command
  // has two, as in "=>NR(2.50)".
  ASSERT_TRUE(doc->ReduceSpecNoise(0, 0, 2.5));
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Filter spectrum noise",
                                                       "\tActiveDocument.SpecSetup.NoiseReductionStdev = 2.500000",
                                                       "\tActiveDocument.SpecView.FilterNoise kvNoiseRemoval"}));
}

TEST_F(DocFilters, NotchSizesTheFilterRefusesFailTheCommand) {
  const std::vector<double> before = SpecY(0);
  // The refused sizes are a lower bound of zero, a reversed pair, a negative bound and an upper
  // bound of 2^40. The last one, like 2^31 further down, needs a long of 64 bits.
  for (auto [lo, hi] : {std::pair<long, long>{0, 4}, {8, 2}, {-1, 4}, {1, 1L << 40}}) {
    Reset();
    EXPECT_FALSE(doc->NotchFilterSpectrum(0, 0, lo, hi)) << lo << " " << hi;
    EXPECT_FALSE(doc->NotchFilterChromatogram(0, 0, lo, hi));
    EXPECT_TRUE(specView.hints.empty() && chroView.hints.empty());
  }
  // All the refused calls worked in place on slot 0, so a filter that had started before checking
  // its sizes would show here.
  EXPECT_EQ(SpecY(0), before);
  EXPECT_TRUE(doc->GetSpecHistoryTitles()->empty());
  // Three points are too few to filter.
  SetSpectrum(2, Data{{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}});
  // The sizes 1 and 4 are accepted for 64 points in the table of runs, so only the number of
  // points can be the reason for this refusal.
  EXPECT_FALSE(doc->NotchFilterSpectrum(2, 2, 1, 4));
  // 2^31 is a size the filter takes.
  EXPECT_TRUE(doc->NotchFilterSpectrum(0, 1, 1, 1L << 31));
}

TEST_F(DocFilters, DerivativeReplacesTheIntensitiesAndLeavesNoHistory) {
  SetSpectrum(2, Data{{1, 2, 3, 4}, {5, 3, 1, 1}});
  ASSERT_TRUE(doc->DerivativeSpectrum(2, 2));
  // The expected values are small whole numbers, which a double holds exactly, so the vectors can
  // be compared without a tolerance.
  EXPECT_EQ(SpecY(2), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_TRUE(doc->GetSpecHistoryTitles()->empty());
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(DocFilters, EmptyTracesFailTheOffsetAndPassTheWaveletCommands) {
  doc->SpecTrace(6).ClearTraceData();
  doc->ChroTrace(6).ClearTraceData();
  // Slot 7 starts with 16 points so that its emptying by the failed offset can be seen.
  SetChromatogram(7, Gaussian(16, 1.0, 0.1));
  EXPECT_FALSE(doc->OffsetSpecBaseline(6, 6));
  EXPECT_FALSE(doc->OffsetChroBaseline(TRUE, 6, 7));
  EXPECT_EQ(doc->GetChroTraceSize(7), 0);  // a distinct destination is emptied
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_TRUE(doc->CorrectSpecBaseline(6, 6));
  EXPECT_TRUE(doc->CorrectChroBaseline(6, 6));
  EXPECT_TRUE(doc->DerivativeSpectrum(6, 6));
  EXPECT_TRUE(doc->ReduceSpecNoise(6, 6, 2.0));
  // The three spectrum commands ran in place on slot 6, so their parts pile up in the order of the
  // calls.
  EXPECT_NE(doc->GetSpecTraceTitle(6).find("=>BC=>Deriv=>NR(2.00)"), std::string::npos) << doc->GetSpecTraceTitle(6);
}

TEST_F(DocFilters, ChromatogramBaselineCorrectionTitlesFromTheSourcesShortTitle) {
  // This title has no bracket, so the new part goes at the very end, after the part left by an
  // earlier command.
  doc->ChroTrace(0).SetTraceTitle("TIC=>SM5");
  ASSERT_TRUE(doc->CorrectChroBaseline(0, 3));
  EXPECT_EQ(doc->GetChroTraceTitle(3), "TIC=>SM5=>BC");
}

TEST_F(DocFilters, TruncationOutsideTheDataFailsAfterItsMessage) {
  const std::string title = doc->GetSpecTraceTitle(0);
  {
    // The script lives only in this block, so the successful truncation below runs outside it.
    ScriptedBoxes boxes;
    boxes.expect("Truncation range is not within spectrum data range. Operation cannot be completed.");
    EXPECT_FALSE(doc->TruncateSpectrum(0, 0, 5000.0, 6000.0));
  }
  EXPECT_EQ(doc->GetSpecTraceTitle(0), title);
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_TRUE(doc->GetSpecHistoryTitles()->empty());

  ASSERT_TRUE(doc->TruncateSpectrum(0, 1, 1002.0, 1004.0));
  // With a step of 0.1 from 1000.0, the range 1002.0 to 1004.0 covers points 20 to 40. Both ends
  // count, which makes 21.
  EXPECT_EQ(doc->GetSpecTraceSize(1), 21);
  // Searching backwards from position 0 can match only at the start, so this tests how the title
  // begins.
  EXPECT_EQ(doc->GetSpecTraceTitle(1).rfind("Spec=>TR[BP = ", 0), 0u) << doc->GetSpecTraceTitle(1);
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.SpecView.TruncateSpectrum 1002.000000, 1004.000000");
}

TEST_F(DocFilters, GaussFitFlagsEveryListWithTheSharedSettingsAndOnlyTheDestinationWithout) {
  ASSERT_TRUE(doc->GaussFitPeaks(0, 0));
  // The first half relies on GlobalSettingsFlag being on in a newly opened document: a fit on slot
  // 0 must then reach the lists of all eight slots.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(doc->SpecTrace(i).GetPeakTableList()->IsGaussFitOn()) << i;
  doc->m_SpecSettings.GlobalSettingsFlag = FALSE;
  // Clears what the first call set, so that a flag found below can only come from the second call.
  for (int i = 0; i < 8; ++i) doc->SpecTrace(i).GetPeakTableList()->SetGaussFit(FALSE);
  ASSERT_TRUE(doc->GaussFitPeaks(0, 2));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(doc->SpecTrace(i).GetPeakTableList()->IsGaussFitOn() != 0, i == 2) << i;
}

TEST_F(DocFilters, CentroidingAnEmptyPeakListFails) {
  SetSpectrum(4, Data{{1.0, 2.0}, {0.0, 0.0}});
  doc->SpecTrace(4).GetPeakTableList()->DeleteAllPeakTables();
  EXPECT_FALSE(doc->CentroidSpectrum(4, 4));
  EXPECT_TRUE(host.macroLines.empty());
  // Slot 0 holds a real peak, so the same command succeeds there. It comes after the check for
  // macro lines because success records some.
  ASSERT_TRUE(doc->CentroidSpectrum(0, 0));
  EXPECT_TRUE(doc->SpecTrace(0).IsCentroid());
}

}  // namespace
