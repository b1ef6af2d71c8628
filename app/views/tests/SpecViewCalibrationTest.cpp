#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "app/document/testing/FakeDocHost.h"
#include "app/views/CSpecView.h"
#include "graph/NQPlotGraph.h"
#include "platform/chart/GraphWidget.h"
#include "app/views/DocTraceSource.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/ui/Services.h"
#include "app/views/ViewEnvironment.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

namespace {

CRefMassInfo RefAt(double mass) {
  CRefMassInfo r;
  r.mass = mass;
  return r;
}

class SpecViewCalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    const DocumentViewParts parts = MakeDocumentView(*doc, true, false);
    widget.reset(parts.widget);
    doc->AddView(parts.view);
    view = dynamic_cast<CSpecView*>(parts.view);
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    doc->RemoveView(view);
    widget.reset();
  }

  korvane::ui::testing::TempRegistry registry;
  korvane::ui::testing::ScriptedBoxes boxes;
  doctesting::FakeDocHost host;
  doctesting::FakeDocDialogs dialogs;
  std::unique_ptr<CKorvaneDoc> doc;
  std::unique_ptr<QWidget> widget;
  CSpecView* view = nullptr;
};

TEST_F(SpecViewCalibrationTest, AutomaticSettingsComeFromTheDocumentAndGoBackWithTenMassesAtMost) {
  view->OnAutoCalibrationSetup();
  VXAutoCalDlg* dlg = view->AutoCalibration();
  ASSERT_NE(dlg, nullptr);
  view->OnAutoCalibrationSetup();
  EXPECT_EQ(view->AutoCalibration(), dlg) << "a second command opens no second dialog";

  CAutoRecalSettings& a = doc->m_SpecSettings.AutoRecal;
  a.refFile = "0";  // an unset reference file as stored: the manual one stands in
  a.massWindow = 0.7;
  a.minNumPeaks = 4;
  a.refMasses = {RefAt(100), RefAt(200)};
  doc->m_SpecSettings.ManualRecal.refFile = "manual.ref";
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 1, 0);
  EXPECT_EQ(dlg->m_strRefFile, "manual.ref");
  EXPECT_EQ(dlg->m_dMassTolerance, 0.7);
  EXPECT_EQ(dlg->m_nMinPeaksToMatch, 4);
  EXPECT_EQ(dlg->Refs().size(), 2u);
  a.refFile = "auto.ref";
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 1, 0);
  EXPECT_EQ(dlg->m_strRefFile, "auto.ref");

  for (int i = 0; i < 12; ++i) dlg->AddRefToList(RefAt(1000 + i));
  dlg->m_dMassTolerance = 0.3;
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 2, 0);
  ASSERT_EQ(a.refMasses.size(), 10u);
  EXPECT_EQ(a.refMasses[0].mass, dlg->Refs()[0].mass);
  EXPECT_EQ(a.massWindow, 0.3);

  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 0, 0);
  EXPECT_EQ(view->AutoCalibration(), nullptr);
  a.massWindow = 9;
  korvane::ui::send(view->handle(), vxcaldlg::WM_AUTO_CALIB, 2, 0);  // a closed dialog's late message
  EXPECT_EQ(a.massWindow, 9);
}

TEST_F(SpecViewCalibrationTest, AutomaticCalibrationStateNeedsReferenceMassesAndRecordsItsLines) {
  auto enabled = [this](UINT id, int* check = nullptr) {
    korvane::ui::CmdUI ui(id);
    view->OnCmdMsg(id, &ui);
    if (check) *check = ui.checked().value_or(-1);
    return ui.enabled().value_or(true);
  };
  EXPECT_FALSE(enabled(CSpecView::kAutoCalibrationToggle)) << "no reference masses";
  doc->m_SpecSettings.AutoRecal.refMasses = {RefAt(500)};
  int check = -1;
  EXPECT_TRUE(enabled(CSpecView::kAutoCalibrationOn, &check));
  EXPECT_EQ(check, 0);
  host.macroLines.clear();
  view->OnCmdMsg(CSpecView::kAutoCalibrationToggle, nullptr);
  EXPECT_TRUE(doc->m_SpecSettings.AutoRecalOn);
  view->OnCmdMsg(CSpecView::kAutoCalibrationToggle, nullptr);
  EXPECT_FALSE(doc->m_SpecSettings.AutoRecalOn);
  EXPECT_EQ(host.macroLines,
            (std::vector<std::string>{
                "\t' Turn on auto mass calibration flag", "\tActiveDocument.SpecView.AutoCalibrationOn = True",
                "\t' Turn off auto mass calibration flag", "\tActiveDocument.SpecView.AutoCalibrationOn = False"}));
  EXPECT_TRUE(enabled(CSpecView::kAutoCalibrationOff, &check));
  EXPECT_EQ(check, 1);
}

TEST_F(SpecViewCalibrationTest, PsdSheetWaitsForTheManualCalibrationAndStartsAtPrecursor1000) {
  double precursor = 0.0;
  EXPECT_EQ(CSpecView::PSDSegmentRows(*doc, precursor).GetNumRows(), 0);
  EXPECT_EQ(precursor, 1000.0) << "no parent ion named: 1000";

  view->ShowPSDDialog(0);
  ASSERT_NE(view->PSDSheet(), nullptr);
  view->ShowPSDDialog(1);
  korvane::ui::send(view->handle(), vxcaldlg::WM_PSD_SHEET_CLOSED, 0, 0);
  EXPECT_EQ(view->PSDSheet(), nullptr);
}

TEST_F(SpecViewCalibrationTest, ImportRemembersTheFolderAndRecordsTheQuotedPath) {
  korvane::ui::SetFileDialogScript([](const korvane::ui::FileDialogRequest& r) {
    EXPECT_EQ(r.title, "Select Calibration File");
    return std::vector<std::string>{"/cal/run \"7\".cal"};
  });
  host.macroLines.clear();
  view->OnCmdMsg(CSpecView::kImportCalibration, nullptr);
  korvane::ui::SetFileDialogScript(nullptr);
  EXPECT_EQ(korvane::views::Environment().calibrationFolder, "/cal/");
  ASSERT_EQ(host.macroLines.size(), 2u);
  EXPECT_EQ(host.macroLines[1], "\tActiveDocument.SpecView.ImportCalibration \"/cal/run \"\"7\"\".cal\"");
  korvane::views::Environment() = korvane::views::ViewEnvironment{};
}

}  // namespace
