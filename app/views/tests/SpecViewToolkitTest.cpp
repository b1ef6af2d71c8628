// Deisotoping and single-charge conversion from the spectrum view's tools through the toolkit server, registered
// in the test's own registry.
#include "app/views/tests/ViewCommandsFixture.h"

#include "app/processing/logic/ChargeStateDlgs.h"
#include "app/processing/logic/SpectrumSelectionDlgs.h"
#include "data/calibration/ui/logic/CNoiseReductionDlg.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableList.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using viewtesting::ViewCommandsTest;

class SpecToolkitTools : public ViewCommandsTest {
 protected:
  void SetUp() override {
    const std::string command =
        std::string("'") + KORVANE_REGSVR + "' '" + KORVANE_TOOLKIT_SERVER + "' >/dev/null 2>&1";
    ViewCommandsTest::SetUp();
    ASSERT_EQ(std::system(command.c_str()), 0);
    elements = std::make_unique<CZTElementIO>();
    ASSERT_TRUE(CZTElementIniFile::Read(KORVANE_ELEMENTS_INI, "Element Table", *elements));
    host.elementTable = elements.get();
    // Slot 0 holds two sticks of charge 2 and one without a charge, as its peaks.
    const std::vector<double> x = {500.0, 800.0, 1000.5}, y = {10.0, 20.0, 30.0};
    doc->SpecTrace(0).UpdateTraceData(x.data(), y.data(), 3, nullptr, doc->GetSpecUserLabels(), 1.0, "Sticks", 9, 1, 0,
                                      nullptr);
    VXPeakTableList list;
    list.AddPeakTableToList();
    VXPeakTable* table = list.GetPeakTableFromList(-1);
    const int charges[] = {2, 0, 2};
    for (int k = 0; k < 3; ++k)
      table->AddPeak(x[k], y[k], 0, x[k], 0, 0, x[k], 0, 0, x[k], y[k], 0, 0, 0, 0, charges[k]);
    doc->SpecTrace(0).SetPeakTableList(list);
    for (int s = 1; s < 8; ++s) spec->ShowTrace(s, FALSE);
    spec->ShowTrace(0, TRUE);
    ASSERT_TRUE(spec->SetActiveTrace(0));
    doc->m_SpecSettings.TraceReplaceMode = 1;
    host.macroLines.clear();
  }
  void TearDown() override {
    ViewCommandsTest::TearDown();
    elements.reset();
  }
  std::unique_ptr<CZTElementIO> elements;
};

// The formula handed over stops before the list entry's description; the result goes into a new slot, which the
// view shows and makes active.
TEST_F(SpecToolkitTools, DeisotopingHandsOverTheFormulaWithoutItsDescription) {
  Command(*spec, CSpecView::kDeisotoping);
  CDeisotopingDlg* d = spec->chargeTools().deisotoping.get();
  ASSERT_NE(d, nullptr);
  d->m_formula = "C6H12O6 - Carbohydrate";
  d->m_adduct = "H";
  Post(*spec, CDeisotopingDlg::kMessage, 1);
  EXPECT_FALSE(spec->chargeTools().deisotoping);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Spectrum peak deisotoping",
                                                       "\tActiveDocument.SpecSetup.DeisotopeBaseFormula = \"C6H12O6\"",
                                                       "\tActiveDocument.SpecSetup.DeisotopeAdductFormula = \"H\"",
                                                       "\tActiveDocument.SpecView.DeisotopeSpectrum"}));
  EXPECT_EQ(doc->m_SpecSettings.DeisoRepeatFormula, "C6H12O6 - Carbohydrate") << "the tool's text is kept whole";
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
  EXPECT_TRUE(spec->IsTraceVisible(1));
  EXPECT_GT(doc->GetSpecTraceSize(1), 0);
}

// Polarity 0 converts positive ions: a charge-2 peak at m/z 500 moves to (500 - H) * 2 + H.
TEST_F(SpecToolkitTools, SingleChargeConversionOfPositiveIonsFillsTheNewSlot) {
  Command(*spec, CSpecView::kSingleCharge);
  CSingleChargeDlg* d = spec->chargeTools().singleCharge.get();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->m_polarity, 0) << "a file without a polarity counts as positive";
  Post(*spec, CSingleChargeDlg::kMessage, 1);
  EXPECT_FALSE(spec->chargeTools().singleCharge);
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Convert spectrum to single-charged spectrum",
                                                       "\tActiveDocument.SpecView.SingleChargeSpecConversion \"H\", "
                                                       "true"}));
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
  ASSERT_TRUE(spec->IsTraceVisible(1));
  std::vector<double> x;
  for (int k = 0; k < doc->GetSpecTraceSize(1); ++k) x.push_back(doc->SpecTrace(1).GetXVal(k));
  const double h = 1.00782503;
  ASSERT_EQ(x.size(), 3u);
  EXPECT_EQ(x[0], 800.0) << "a peak without a charge keeps its mass";
  EXPECT_NEAR(x[1], (500.0 - h) * 2 + h, 1e-5);
  EXPECT_NEAR(x[2], (1000.5 - h) * 2 + h, 1e-5);
  EXPECT_EQ(doc->m_SpecSettings.SingleChargePolarity, 1);
}

// Dual arithmetic adds the active trace and the next one into the slot after them, or (destination type 1) into the
// active trace itself; the dialog's values are kept.
TEST_F(SpecToolkitTools, DualArithmeticWritesIntoTheNextSlotOrTheActiveTrace) {
  for (int placement : {0, 1}) {
    SCOPED_TRACE(placement);
    doc->SpecTrace(1) = doc->SpecTrace(0);
    doc->SpecTrace(0).SetTraceTitle("A");
    doc->SpecTrace(1).SetTraceTitle("B");
    for (int slot = 0; slot < 8; ++slot) spec->ShowTrace(slot, slot < 2);
    ASSERT_TRUE(spec->SetActiveTrace(0));
    modalScripts.push_back([placement](korvane::ui::DialogBase& dialog) {
      auto& d = dynamic_cast<CDualTraceArithmeticDlg&>(dialog);
      EXPECT_EQ(d.m_operation, "Add");
      EXPECT_EQ(d.m_firstTrace, 0);
      d.m_placement = placement;
      d.m_toleranceType = 0;
      d.m_toleranceDa = 0.05;
      return korvane::ui::IDOK;
    });
    Command(*spec, CSpecView::kDualArithmetic);
    const int result = placement == 1 ? 0 : 2;
    EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), result);
    EXPECT_TRUE(spec->IsTraceVisible(result));
    EXPECT_EQ(doc->GetSpecTraceTitle(result), "ADD (A , B)");
    EXPECT_EQ(doc->SpecTrace(result).GetYVal(1), 40.0) << "the two sticks at 800 summed";
    EXPECT_EQ(doc->m_SpecSettings.DualSpecOpDestTraceType, placement);
    EXPECT_EQ(doc->m_SpecSettings.DualSpecOpToleranceDa, 0.05);
  }
}

// Reduce Peaks hands the dialog's first value as the number of peaks and the second as the window.
TEST_F(SpecToolkitTools, ReducePeaksTakesTheTwoValuesInOrder) {
  modalScripts.push_back([](korvane::ui::DialogBase& dialog) {
    auto& d = dynamic_cast<CNotchFilterDlg&>(dialog);
    d.m_nMinFeatureSize = 1;
    d.m_nMaxFeatureSize = 5000;
    return korvane::ui::IDOK;
  });
  Command(*spec, CSpecView::kReducePeaks);
  EXPECT_EQ(modalRuns, 1);
  EXPECT_EQ(spec->GetActiveTraceIndex(FALSE), 1);
  EXPECT_NE(doc->GetSpecTraceTitle(1).find("=>PR(1/5000)"), std::string::npos) << doc->GetSpecTraceTitle(1);
}

}  // namespace
