// What the spectrum view gives its tools when they ask, and which of its slot commands it offers.
#include "app/views/tests/ViewCommandsFixture.h"

#include "data/analysis/tests/VantorFixture.h"
#include "data/calibration/ui/logic/CPSDCalibPropPage.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "graph/NQPlotView.h"
#include "app/views/logic/ViewCommandRules.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A PSD acquisition of two segments open in the document, with the real spectrum view.
class PsdMatch : public viewtesting::ViewCommandsTest {
 protected:
  std::string FixtureFile() override {
    return WritePsd({vantortest::PsdContext("1.0"), vantortest::PsdContext("0.7")});
  }
};

// Match with an empty list starts from the active spectrum's calibration, which the page asks the view for; without
// it the page refuses with "no calibration" instead of matching.
TEST_F(PsdMatch, MatchStartsFromTheActiveSpectrumsCalibration) {
  spec->ShowPSDDialog(1);
  CPSDPropSheet* sheet = spec->PSDSheet();
  ASSERT_NE(sheet, nullptr);
  CPSDCalibPropPage& page = sheet->CalibPage();
  ASSERT_EQ(page.m_pCalEngine, nullptr);
  ASSERT_TRUE(vxcaldlg::RegisterCalibrationDialogStrings());
  korvane::ui::testing::ScriptedBoxes boxes;
  // No reference file: the match runs and finds nothing.
  boxes.expect("No peaks matching the search criteria have been found.");
  page.OnMatch();
  ASSERT_NE(page.m_pCalEngine, nullptr);
  std::unique_ptr<VXAnalysisCalEngine> active(doc->GetCurrentCalEngine());
  ASSERT_NE(active, nullptr);
  EXPECT_TRUE(page.m_pCalEngine->InspectCompatability(active.get()));
}

// Two traces stacked in the spectrum view, the first active.
class SlotCommandStates : public viewtesting::ViewCommandsTest {
 protected:
  void SetUp() override {
    ViewCommandsTest::SetUp();
    SetSpectrum(0, Peak(9, 500.0, 1.0));
    SetSpectrum(1, Peak(9, 600.0, 1.0));
    spec->ShowTrace(1, TRUE);
    spec->UpdateSlot(spec->GetGraphCount());
    ASSERT_TRUE(spec->SetActiveTrace(0));
  }
  bool Enabled(UINT id) {
    korvane::ui::CmdUI ui(id);
    spec->OnCmdMsg(id, &ui);
    return ui.enabled().value_or(true);
  }
};

// Add Trace and Duplicate Trace are offered while the stacked page has a free slot, and greyed while one graph is
// blown up or the graphs are overlaid.
TEST_F(SlotCommandStates, AddAndDuplicateAreOfferedOnlyOnTheStackedPage) {
  const UINT ids[] = {korvane::views::ID_ADD_TRACE, korvane::views::ID_DUPLICATE_TRACE};
  for (UINT id : ids) EXPECT_TRUE(Enabled(id)) << id;

  Command(*spec, NQPlotView::kBlowUp);
  ASSERT_TRUE(spec->InBlowUpMode());
  for (UINT id : ids) EXPECT_FALSE(Enabled(id)) << "blown up " << id;
  Command(*spec, NQPlotView::kBlowUp);
  ASSERT_FALSE(spec->InBlowUpMode());
  for (UINT id : ids) EXPECT_TRUE(Enabled(id)) << "back on the page " << id;

  Command(*spec, korvane::views::ID_OVERLAY);
  ASSERT_TRUE(spec->AreGraphsOverlaid());
  for (UINT id : ids) EXPECT_FALSE(Enabled(id)) << "overlaid " << id;
}

}  // namespace
