/*
 * Feeds made-up tool states to RouteChroPick and RouteSpecPick and compares the ordered list of
 * actions each returns for one pick. A case opens tools through a small lambda on a fresh state
 * struct and says whether the pick found a peak. An empty list means that nothing acts on the
 * pick, whereas NoPeak is an action in its own right. The last test covers the arithmetic that
 * turns numbers counted from one into zero-based spectrum and point indexes, and back into text.
 */
#include "app/views/logic/PickRouting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvane::views {
namespace {

using A = PickAction;
using Steps = std::vector<PickAction>;

// The order is pinned in pairs: many cases open a second tool that ranks lower and expect no
// action from it. UV offset with centroid open, for example, must give UVOffsetPeak alone. A tool
// that is open but not ready still ends the search, so a baseline offset that is not waiting gives
// an empty list although centroid is open behind it.
TEST(PickRoutingTest, ChromatogramToolsAreAskedInOrderAndTheFirstOpenOneTakesThePick) {
  struct Case {
    const char* what;
    std::function<void(ChroPickTools&)> open;
    // Whether the pick found a peak. Tools that work on a range or a baseline point ignore it;
    // tools that need a peak answer NoPeak when it is false.
    bool peak;
    Steps want;
  };
  // Builds the opener for the signal-to-noise cases. The field is captured by copy because the
  // returned lambda runs later, in the loop below, when the parameter is gone.
  const auto sn = [](SigToNoiseField f) {
    return [f](ChroPickTools& t) {
      t.sigToNoise = true;
      t.sigToNoiseField = f;
      // Three lower-ranked tools are open and ready as well, so an empty list for the None field
      // shows that the pick stops at signal-to-noise and does not fall through to them.
      t.baselineOffset = t.baselineWaiting = t.centroid = t.specView = true;
    };
  };
  const Case cases[] = {
      {"nothing open, no spectrum view", [](ChroPickTools&) {}, true, {}},
      {"nothing open: combine", [](ChroPickTools& t) { t.specView = true; }, false, {A::CombineSpectra}},
      {"the spectrum view's add/subtract list",
       [](ChroPickTools& t) { t.specView = t.specAddSubtract = true; },
       false,
       {A::SpecViewAddSubtractRange}},
      {"S/N peak field", sn(SigToNoiseField::Peak), true, {A::ChroSigToNoisePeak}},
      {"S/N peak field without a peak", sn(SigToNoiseField::Peak), false, {A::NoPeak}},
      {"S/N baseline field needs no peak", sn(SigToNoiseField::Baseline), false, {A::ChroSigToNoiseBaseline}},
      {"S/N without an active field swallows the pick", sn(SigToNoiseField::None), true, {}},
      {"baseline offset not waiting swallows the pick",
       [](ChroPickTools& t) { t.baselineOffset = t.centroid = true; },
       true,
       {}},
      {"baseline offset waiting",
       [](ChroPickTools& t) { t.baselineOffset = t.baselineWaiting = true; },
       false,
       {A::ChroBaselinePoint}},
      {"add/subtract before labels",
       [](ChroPickTools& t) { t.addSubtract = t.userLabels = t.userLabelEntry = true; },
       false,
       {A::ChroAddSubtractRange}},
      {"label list without its entry dialog", [](ChroPickTools& t) { t.userLabels = t.peakDetect = true; }, true, {}},
      {"label entry without a peak",
       [](ChroPickTools& t) { t.userLabels = t.userLabelEntry = true; },
       false,
       {A::NoPeak}},
      {"peak detection needs no peak",
       [](ChroPickTools& t) { t.peakDetect = t.uvOffset = true; },
       false,
       {A::ChroPeakDetectRange}},
      {"UV offset", [](ChroPickTools& t) { t.uvOffset = t.centroid = true; }, true, {A::UVOffsetPeak}},
      {"centroid before the spectrum view",
       [](ChroPickTools& t) { t.centroid = t.specView = true; },
       false,
       {A::ChroCentroidRange}},
  };
  // The state is built anew for each case, so a flag set by one opener cannot leak into the next.
  // The case's text is printed on failure, since the loop has no other way to tell which row
  // failed.
  for (const Case& c : cases) {
    ChroPickTools tools;
    c.open(tools);
    EXPECT_EQ(RouteChroPick(tools, c.peak), c.want) << c.what;
  }
}

// The PSD sheet and the manual calibration are the exception to one tool per pick: both may
// answer, the sheet first, and together they keep the pick from the resolution tool. From there on
// the first open tool takes it.
TEST(PickRoutingTest, SpectrumToolsAreAskedInOrder) {
  struct Case {
    const char* what;
    std::function<void(SpecPickTools&)> open;
    bool peak;
    // One entry per tool that answered, so two NoPeak entries mean that two tools each missed a
    // peak, and a single one that the search stopped after the first.
    Steps want;
  };
  using D = SpecPickTools::DeconvRange;
  // The rows from "no chromatogram view" on cover picks left over by the spectrum tools. They need
  // a chromatogram view to extract into. Without an extraction dialog the pick extracts directly,
  // even with no peak, unless chromatogram signal-to-noise is open. With a dialog it must also fit
  // the trace: the ion dialog takes a mass trace and ignores an absorbance one.
  const Case cases[] = {
      {"nothing open", [](SpecPickTools&) {}, true, {}},
      {"PSD sheet and manual calibration both take one pick",
       [](SpecPickTools& t) { t.psdSheet = t.manualCalibration = t.resolution = true; },
       true,
       {A::PSDAddPeak, A::ManualCalibrationAddPeak}},
      {"without a peak each says so",
       [](SpecPickTools& t) { t.psdSheet = t.manualCalibration = true; },
       false,
       {A::NoPeak, A::NoPeak}},
      {"PSD sheet alone", [](SpecPickTools& t) { t.psdSheet = t.resolution = true; }, false, {A::NoPeak}},
      {"resolution", [](SpecPickTools& t) { t.resolution = t.zeroCharge = true; }, true, {A::ResolutionPeak}},
      {"zero charge needs no peak", [](SpecPickTools& t) { t.zeroCharge = true; }, false, {A::ZeroChargeRange}},
      {"S/N baseline",
       [](SpecPickTools& t) {
         t.sigToNoise = true;
         t.sigToNoiseField = SigToNoiseField::Baseline;
       },
       false,
       {A::SpecSigToNoiseBaseline}},
      {"baseline offset waiting",
       [](SpecPickTools& t) { t.baselineOffset = t.baselineWaiting = true; },
       false,
       {A::SpecBaselinePoint}},
      {"multiple charges", [](SpecPickTools& t) { t.multiCharge = t.peakDetect = true; }, true, {A::MultiChargeMass}},
      {"label entry", [](SpecPickTools& t) { t.userLabels = t.userLabelEntry = true; }, true, {A::SpecUserLabelPeak}},
      {"sheet: noise field on the third page",
       [](SpecPickTools& t) {
         t.peakDetect = t.noiseFieldFocused = true;
         // Pages count from zero, so 2 is the third page. The noise threshold needs both this page
         // and the focused noise field; the next two cases drop one condition each and fall back
         // to the relative threshold.
         t.sheetPage = 2;
       },
       false,
       {A::SheetNoiseThreshold}},
      {"sheet: noise field on another page",
       [](SpecPickTools& t) {
         t.peakDetect = t.noiseFieldFocused = true;
         t.sheetPage = 1;
       },
       false,
       {A::SheetRelativeThreshold}},
      {"sheet: third page, other field",
       [](SpecPickTools& t) {
         t.peakDetect = true;
         t.sheetPage = 2;
       },
       true,
       {A::SheetRelativeThreshold}},
      {"peak label dialog not waiting", [](SpecPickTools& t) { t.peakLabel = t.elemComp = true; }, true, {}},
      {"peak label reference",
       [](SpecPickTools& t) { t.peakLabel = t.peakLabelWaiting = true; },
       true,
       {A::ReferencePeak}},
      {"composition", [](SpecPickTools& t) { t.elemComp = t.peakModeling = true; }, false, {A::NoPeak}},
      {"peak modelling",
       [](SpecPickTools& t) { t.peakModeling = t.deconvolution = true; },
       false,
       {A::PeakModelingRange}},
      {"deconvolution, Select Peak",
       [](SpecPickTools& t) {
         t.deconvolution = true;
         t.deconvRange = D::SelectPeak;
       },
       true,
       {A::DeconvolutionTarget}},
      {"deconvolution, Select Peak without one",
       [](SpecPickTools& t) {
         t.deconvolution = true;
         // A missing peak is reported here as DeconvolutionNoPick and not as the general NoPeak
         // that the other peak tools give, so a caller can tell the two apart.
         t.deconvRange = D::SelectPeak;
       },
       false,
       {A::DeconvolutionNoPick}},
      {"deconvolution, Selected Range",
       [](SpecPickTools& t) {
         t.deconvolution = true;
         // A selected range needs no peak. The case after this one leaves deconvRange at its
         // default, which is neither of the two handled choices, and the pick is then swallowed
         // even though centroid is open.
         t.deconvRange = D::SelectedRange;
       },
       false,
       {A::DeconvolutionRange}},
      {"deconvolution, other range swallows", [](SpecPickTools& t) { t.deconvolution = t.centroid = true; }, true, {}},
      {"centroid", [](SpecPickTools& t) { t.centroid = t.truncate = true; }, false, {A::SpecCentroidRange}},
      {"truncate", [](SpecPickTools& t) { t.truncate = t.chroView = true; }, false, {A::TruncateRange}},
      {"no chromatogram view", [](SpecPickTools& t) { t.msTrace = true; }, true, {}},
      {"direct extraction", [](SpecPickTools& t) { t.chroView = t.msTrace = true; }, false, {A::ExtractDirect}},
      {"chromatogram S/N stops direct extraction",
       [](SpecPickTools& t) { t.chroView = t.chroSigToNoise = true; },
       true,
       {}},
      {"ion dialog, mass spectrum",
       [](SpecPickTools& t) { t.chroView = t.extractIon = t.msTrace = true; },
       true,
       {A::ExtractIonRange}},
      {"ion dialog without a peak",
       [](SpecPickTools& t) { t.chroView = t.extractIon = t.msTrace = true; },
       false,
       {A::NoPeak}},
      {"absorbance dialog, absorbance spectrum",
       [](SpecPickTools& t) { t.chroView = t.extractAbsorbance = t.extractIon = t.absorbanceTrace = true; },
       true,
       {A::ExtractAbsorbanceRange}},
      {"ion dialog, absorbance spectrum",
       [](SpecPickTools& t) { t.chroView = t.extractIon = t.absorbanceTrace = true; },
       true,
       {}},
  };
  for (const Case& c : cases) {
    SpecPickTools tools;
    c.open(tools);
    EXPECT_EQ(RouteSpecPick(tools, c.peak), c.want) << c.what;
  }
}

// Range edges are truncated, while a single position is rounded to the nearest number. The value
// 5.9 as a left edge means spectrum 5, index 4, but 1.6 as a position means number 2, index 1.
TEST(PickRoutingTest, SpectrumNumbersCountFromOne) {
  struct Case {
    double x1, x2;
    long count;
    bool ok;
    // Expected zero-based indexes, both ends included. Where ok is false they are mere fillers and
    // are not compared.
    long first, last;
  };
  // Edges are put in order, truncated and then clamped to 1..count. For 90..250 of 100 the right
  // edge becomes 100, which gives 89..99. A range wholly beyond the end collapses onto the last
  // spectrum, 99..99, but one wholly before spectrum 1 is refused: 0.1..0.9 truncates to 0..0.
  const Case cases[] = {
      {5, 7, 100, true, 4, 6},        // spectra 5..7, listed "5:7"
      {7, 5, 100, true, 4, 6},        // drawn right to left
      {5.9, 7.9, 100, true, 4, 6},    // truncated
      {0.2, 3, 100, true, 0, 2},      // a left edge before spectrum 1
      {90, 250, 100, true, 89, 99},   // beyond the last spectrum
      {0.1, 0.9, 100, false, 0, 0},   // wholly left of spectrum 1
      {-5, -1, 100, false, 0, 0},     //
      {1, 2, 0, false, 0, 0},         // no spectra
      {150, 160, 100, true, 99, 99},  //
      {NAN, 3, 100, false, 0, 0},     // a pick over no number
  };
  for (const Case& c : cases) {
    // No case expects -7, so a call that returns true without writing its results is caught.
    long first = -7, last = -7;
    ASSERT_EQ(SpectrumIndexRange(c.x1, c.x2, c.count, first, last), c.ok) << c.x1 << ".." << c.x2;
    if (!c.ok) continue;
    EXPECT_EQ(first, c.first) << c.x1;
    EXPECT_EQ(last, c.last) << c.x2;
  }
  // The text goes back to counting from one: indexes 4 and 6 read "5:7".
  EXPECT_EQ(SpectrumRangeText(4, 6), "5:7");

  struct Point {
    double number;
    long points, want;
  };
  // Numbers outside the trace clamp to its ends: -3 gives 0, and 12 of 10 points gives 9. With no
  // points there is no valid index and the answer is -1, while NaN falls back to the first point.
  for (const Point& p : {Point{1.0, 10, 0}, Point{1.4, 10, 0}, Point{1.6, 10, 1}, Point{5.0, 10, 4}, Point{-3.0, 10, 0},
                         Point{12.0, 10, 9}, Point{3.0, 0, -1}, Point{NAN, 10, 0}}) {
    EXPECT_EQ(PointIndexOfNumber(p.number, p.points), p.want) << p.number;
  }
  EXPECT_EQ(SpectrumIndexAtNumber(1.4), 0);
  EXPECT_EQ(SpectrumIndexAtNumber(1.6), 1);
  EXPECT_EQ(SpectrumIndexAtNumber(3.0), 2);
}

}  // namespace
}  // namespace korvane::views
