// Extracted-ion chromatograms, the automation's multiple XIC and combined spectra on the electrospray acquisition
// (three spectra of four points, a three-point chromatogram axis).
#include "app/document/tests/DocFixture.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using doctesting::DocTest;

// Runs the document's extraction and combination commands on an opened acquisition and checks what
// they leave behind: the return value, the title and points of the destination slot, the hints a
// view received and the macro lines the host recorded. The set-up empties the recorded lists after
// opening, so that tests can compare them whole. Refused and stopped commands are run too, and
// what they could have touched is compared with its state before the call.
class DocExtract : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    ASSERT_TRUE(Open(WriteSpc("acq")));
    host.macroLines.clear();
    chroView.hints.clear();
    specView.hints.clear();
  }
};

TEST_F(DocExtract, OneWindowMakesOneTitledTraceAndRecordsTheCall) {
  const double a[] = {500.0}, b[] = {0.5};
  // Set before the call because the title is built with it: 500 and 0.5 become 500.00 and 0.50,
  // while the macro lines keep six decimals.
  doc->m_nMassPrecision = 2;
  const BOOL built = doc->SetExtractedIonChro(0, 0, 1, a, b, 1, FALSE);
  // One mass pair gives mass1(0), since a Basic Dim states the highest index and not the length;
  // the count passed at the end is still 1.
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{
                                 "\t' Display extract ion chromatogram of given mass ranges",
                                 "\tDim mass1(0) As Double, mass2(0) As Double", "\tmass1(0) = 500.000000",
                                 "\tmass2(0) = 0.500000", "\tActiveDocument.ChroSetup.XICIndividualTraces = False",
                                 "\tActiveDocument.ChroView.SetExtractedChro KvExtractedIonWindow, mass1, mass2, 1"}));
  ASSERT_TRUE(built);
  // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
  // piece, \xB1 would swallow the 0 of 0.50.
  EXPECT_EQ(doc->GetChroTraceTitle(1),
            "XIC 500.00\xB1"
            "0.50 ");
  EXPECT_EQ(doc->GetChroTraceSize(1), 3);
  const std::vector<std::string>* history = doc->GetChroHistoryTitles();
  EXPECT_NE(std::find(history->begin(), history->end(), doc->GetChroTraceTitle(1)), history->end());
  EXPECT_EQ(chroView.hints, std::vector<uint32_t>{0x20000001u});
  // Every graph but the last visible one (graph 0) shows its x axis.
  EXPECT_EQ(chroView.shownXAxes, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
}

// Type 1 reads the two arrays as lower and upper bounds. Three ranges starting at slot 6 fill 6
// and 7, and the third finds no slot left, yet the call succeeds.
TEST_F(DocExtract, RangesFollowTheirCountsAndIndividualTracesStopAtTheLastSlot) {
  const double a[] = {100.0, 199.0, 299.0}, b[] = {450.0, 201.0, 301.0};
  ASSERT_TRUE(doc->SetExtractedIonChro(1, 0, 6, a, b, 3, TRUE));
  EXPECT_EQ(doc->GetChroTraceTitle(6), "XIC 100.00:450.00 ");
  EXPECT_EQ(doc->GetChroTraceTitle(7), "XIC 199.00:201.00 ");
  EXPECT_EQ(chroView.hints, (std::vector<uint32_t>{0x20100006u, 0x20100007u}));
  // The whole range holds more than the window around 200.
  EXPECT_GT(doc->GetChroMaxY(6), doc->GetChroMaxY(7));
  EXPECT_EQ(host.macroLines.back(), "\tActiveDocument.ChroView.SetExtractedChro kvExtractedIonMass, mass1, mass2, 3");
}

// A window of 250 +- 50 extracts what the range 200:300 extracts, and the fixture's peak at 200 makes it more than
// the range 250:300.
TEST_F(DocExtract, AWindowSpansItsHalfWidthOnBothSides) {
  // The lambda returns a vector, which rules out the ASSERT macros inside it, as they need a
  // function returning void.
  auto extract = [&](int type, double a, double b, int slot) {
    EXPECT_TRUE(doc->SetExtractedIonChro(type, 0, slot, &a, &b, 1, FALSE));
    std::vector<double> y;
    for (int k = 0; k < doc->GetChroTraceSize(slot); ++k) y.push_back(doc->ChroTrace(slot).GetYVal(k));
    return y;
  };
  const std::vector<double> window = extract(0, 250.0, 50.0, 1);
  // Without this check two empty traces would compare equal below.
  ASSERT_EQ(window.size(), 3u);
  EXPECT_EQ(window, extract(1, 200.0, 300.0, 2));
  EXPECT_NE(window, extract(1, 250.0, 300.0, 3));
}

TEST_F(DocExtract, AMassDifferenceMakesANeutralLossTraceOverTheSpectraPeakPairs) {
  // Each fixture spectrum holds a single peak, so no spectrum has a pair at any difference: the trace is built over
  // the whole axis and stays at zero.
  const double delta[] = {100.0}, tolerance[] = {0.5};
  ASSERT_TRUE(doc->SetExtractedIonChro(2, 0, 4, delta, tolerance, 1, FALSE));
  EXPECT_EQ(doc->GetChroTraceTitle(4),
            "CNL 100.00\xB1"
            "0.50 ");
  ASSERT_EQ(doc->GetChroTraceSize(4), 3);
  EXPECT_EQ(doc->GetChroMaxY(4), 0.0);
  EXPECT_EQ(host.macroLines.back(),
            "\tActiveDocument.ChroView.SetExtractedChro kvExtractedIonNeutralLoss, mass1, mass2, 1");
}

// A stop during the walk over the spectra leaves the destination slot as it was, on the flat acquisition and on
// the electrospray run (whose profile spectra are combined on the time axis).
TEST_F(DocExtract, AStoppedExtractionOrCombinationChangesNoSlot) {
  for (const bool electrospray : {false, true}) {
    if (electrospray) {
      ASSERT_TRUE(Open(Record("esi")));
    }
    const double a[] = {500.0}, b[] = {0.5}, delta[] = {100.0}, tolerance[] = {0.5};
    const RangeInt sum[] = {{0, 2}}, background[] = {{1, 2}};
    const std::vector<std::pair<const char*, std::function<BOOL()>>> commands = {
        {"ion window", [&] { return doc->SetExtractedIonChro(0, 0, 1, a, b, 1, FALSE); }},
        {"mass difference", [&] { return doc->SetExtractedIonChro(2, 0, 1, delta, tolerance, 1, FALSE); }},
        {"sum", [&] { return doc->CombineSpectra(1, sum, 1, nullptr, 0, 1, 0, 0.1, FALSE); }},
        {"background", [&] { return doc->CombineSpectra(1, sum, 1, background, 1, 0, 0, 0.1, FALSE); }},
    };
    // Runs parallel to the commands and picks the chromatogram or the spectrum getters; a command
    // added or moved needs the same change here and in the test for c == 3 below.
    const bool chromatogram[] = {true, true, false, false};
    for (size_t c = 0; c < commands.size(); ++c) {
      const auto& [name, run] = commands[c];
      // The background walk comes after the sum's three spectra.
      for (const int stopAfter : c == 3 ? std::vector<int>{1, 3} : std::vector<int>{0, 1}) {
        SCOPED_TRACE(std::string(name) + " stopped after " + std::to_string(stopAfter));
        const std::string title = chromatogram[c] ? doc->GetChroTraceTitle(1) : doc->GetSpecTraceTitle(1);
        const long size = chromatogram[c] ? doc->GetChroTraceSize(1) : doc->GetSpecTraceSize(1);
        const long current = doc->GetSpectrumIndex(WRAPPER_MS_DATA);
        host.calls.clear();
        host.progressQuestions = 0;
        // The host agrees this many times and then stops: 0 stops at the first question, and 3
        // lets the background command finish its sum and stops it at the fourth question.
        host.stopAfter = stopAfter;
        EXPECT_FALSE(run());
        host.stopAfter = -1;
        EXPECT_EQ(host.progressQuestions, stopAfter + 1);
        EXPECT_EQ(chromatogram[c] ? doc->GetChroTraceTitle(1) : doc->GetSpecTraceTitle(1), title);
        EXPECT_EQ(chromatogram[c] ? doc->GetChroTraceSize(1) : doc->GetSpecTraceSize(1), size);
        EXPECT_EQ(doc->GetSpectrumIndex(WRAPPER_MS_DATA), current);
        EXPECT_EQ(host.CallsStartingWith("ProgressEnd").size(), 1u);
      }
      // Shows that the stop alone made the runs above fail. It also fills slot 1, so the mass
      // difference is next tried over a real trace that a stopped run could damage.
      EXPECT_TRUE(run()) << name << " without a stop";
    }
  }
}

TEST_F(DocExtract, BadCountsAndSlotsChangeNothing) {
  const double a[] = {200.0}, b[] = {0.5};
  const std::string title = doc->GetChroTraceTitle(0);
  for (int count : {0, -1}) EXPECT_FALSE(doc->SetExtractedIonChro(0, 0, 0, a, b, count, FALSE));
  for (auto [src, dst] : {std::pair{0, 8}, {-1, 0}, {9, 1}})
    EXPECT_FALSE(doc->SetExtractedIonChro(0, src, dst, a, b, 1, FALSE));
  EXPECT_TRUE(host.macroLines.empty());
  EXPECT_EQ(doc->GetChroTraceTitle(0), title);
}

TEST_F(DocExtract, MultipleXICWritesOnlyIntoArraysLongEnough) {
  const double a[] = {100.0, 199.0}, b[] = {450.0, 201.0};
  // Filled with -7, which no summed intensity would give, so an untouched array can be told from a
  // written one.
  std::vector<double> first(3, -7.0), second(3, -7.0);
  double* y[] = {first.data(), second.data()};
  EXPECT_FALSE(doc->GetMultipleXIC(TRUE, a, b, 0, y, 3));
  EXPECT_FALSE(doc->GetMultipleXIC(TRUE, a, b, 2, y, 2));  // three points do not fit
  EXPECT_EQ(first, std::vector<double>(3, -7.0));
  ASSERT_TRUE(doc->GetMultipleXIC(TRUE, a, b, 2, y, 3));
  for (int i = 0; i < 3; ++i) EXPECT_GE(first[i], second[i]);
  // The comparison above also holds for two untouched arrays, so this proves that something was
  // written.
  EXPECT_NE(first, std::vector<double>(3, -7.0));
  EXPECT_TRUE(host.macroLines.empty());
}

TEST_F(DocExtract, AveragedSpectraAreTitledAndRecorded) {
  const RangeInt sum[] = {{0, 2}};
  // No background is a null pointer with a count of 0. The range counts spectra from 0, while
  // title and macro count from 1, so {0, 2} appears as 1:3.
  ASSERT_TRUE(doc->CombineSpectra(3, sum, 1, nullptr, 0, 0, 0, 0.1, FALSE));
  // The acquisition has its saturation correction on.
  EXPECT_EQ(doc->GetSpecTraceTitle(3).rfind("Osprey Spec /1:3 ASC[BP = ", 0), 0u) << doc->GetSpecTraceTitle(3);
  EXPECT_EQ(specView.hints, std::vector<uint32_t>{0x10000003u});
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{
                                 "\t' Combine spectra of given ranges",
                                 "\tDim sumStart(0) As Long, sumEnd(0) As Long, subStart(0) As Long, subEnd(0) As Long",
                                 "\tDim sumCount As Integer, subCount As Integer", "\tsumStart(0) = 1",
                                 "\tsumEnd(0) = 3", "\tsumCount = 1", "\tsubCount = 0",
                                 "\tActiveDocument.ChroView.CombineSpectra sumStart, sumEnd, sumCount, subStart, "
                                 "subEnd, subCount, kvCombineAverage, 0#"}));
}

TEST_F(DocExtract, TimesAndTheEventFilterJoinTheTitle) {
  doc->m_ChroSettings.PeakTime = TRUE;
  const RangeInt sum[] = {{0, 1}}, background[] = {{2, 2}};
  // The ranges keep their own signs in the title: {0, 1} is added as +1:2 and {2, 2} taken off as
  // -3:3. The 1 after the background count selects accumulation instead of the average.
  ASSERT_TRUE(doc->CombineSpectra(2, sum, 1, background, 1, 1, 0x01000001, 0.1, FALSE));
  const std::string title = doc->GetSpecTraceTitle(2);
  EXPECT_NE(title.find("+1:2 (T +"), std::string::npos) << title;
  EXPECT_NE(title.find("-3:3 (T -"), std::string::npos) << title;
  EXPECT_NE(title.find(") E"), std::string::npos) << title;
  const std::string last = host.macroLines.back();
  EXPECT_EQ(last.substr(last.size() - 23), "kvCombineAccumulate, 0#");
}

TEST_F(DocExtract, CombiningIntoABadSlotOrWithoutRangesFails) {
  const RangeInt sum[] = {{0, 2}};
  EXPECT_FALSE(doc->CombineSpectra(8, sum, 1, nullptr, 0, 0, 0, 0.1, FALSE));
  EXPECT_FALSE(doc->CombineSpectra(-1, sum, 1, nullptr, 0, 0, 0, 0.1, FALSE));
  // The largest int is where the shift to numbers counted from 1 no longer fits.
  const RangeInt past[] = {{INT_MAX - 1, INT_MAX}};
  doc->CombineSpectra(1, past, 1, nullptr, 0, 0, 0, 0.1, FALSE);  // no crash whatever the data layer answers
  // Recording is all or nothing: eight lines is the full macro for one range without a background.
  EXPECT_TRUE(host.macroLines.empty() || host.macroLines.size() == 8u);
}

TEST_F(DocExtract, AutomaticCalibrationFollowsTheDetectionOfACombinedSpectrum) {
  doc->m_SpecSettings.AutoRecalOn = TRUE;
  const RangeInt sum[] = {{0, 2}};
  ASSERT_TRUE(doc->CombineSpectra(3, sum, 1, nullptr, 0, 0, 0, 0.1, FALSE));
  // The search text cannot match " ASC", the mark of the saturation correction, so a hit comes
  // from the calibration.
  EXPECT_NE(doc->GetSpecTraceTitle(3).find(" AC"), std::string::npos) << doc->GetSpecTraceTitle(3);
}

}  // namespace
