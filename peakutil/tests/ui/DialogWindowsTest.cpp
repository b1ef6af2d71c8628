#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/VXCalcWnds.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace dlgtest;
using korvane::ui::IDOK;

namespace {
template <class W>
W* Control(korvane::ui::DialogWindow& w, int id) {
  return qobject_cast<W*>(w.control(id));
}
}  // namespace

TEST(PeakDialogWindows, LabelListAddsALabelThroughTheEntryWindow) {
  VXUserPkLabels labels;
  labels.AddUserLabel(-1);
  labels.SetUserLabel(0, "first", 1000.5, 0.5, 1);
  RecordingOwner owner;
  VXUserLabelListDlg dlg;
  dlg.m_pUserLabels = &labels;
  {
    VXUserLabelListWnd window(dlg);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    auto* list = Control<QTreeWidget>(window, VXUserLabelListDlg::IDC_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->headerItem()->text(1), "Peak Mass");
    Control<QPushButton>(window, VXUserLabelListDlg::IDC_NEW)->click();
    VXUserLabelEntryWnd* entry = window.EntryWindow();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    EXPECT_FALSE(window.isVisible());
    Control<QLineEdit>(*entry, VXUserLabelEntryDlg::IDC_LABEL)->setText("second");
    Control<QLineEdit>(*entry, VXUserLabelEntryDlg::IDC_X)->setText("2000.25");
    Control<QLineEdit>(*entry, VXUserLabelEntryDlg::IDC_TOLERANCE)->setText("0.25");
    Control<QPushButton>(*entry, IDOK)->click();  // the entry dialog ends by its own message
    EXPECT_FALSE(entry->isVisible());
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "2000.25");
    Control<QPushButton>(window, IDOK)->click();
  }
  EXPECT_EQ(owner.codes(korvane::ui::WM_USER + 17), (std::vector<WPARAM>{IDOK}));
  ASSERT_EQ(labels.GetNumUserLabels(), 2);
}

TEST(PeakDialogWindows, SegmentedSetupStepsTheFilterWidthByTwo) {
  VXPeakTableList list = ListWith({{100, 200}});
  RecordingOwner owner;
  VXSegmentedPeakSetupDlg dlg;
  dlg.m_pSourceLists[0] = &list;
  dlg.m_traceStart = 100;
  dlg.m_traceEnd = 1000;
  VXSegmentedPeakSetupWnd window(dlg);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  auto* width = Control<QLineEdit>(window, VXSegmentedPeakSetupDlg::IDC_WIDTH);
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->text(), "3");
  auto* spin = qobject_cast<korvane::ui::SpinArrows*>(window.control(VXSegmentedPeakSetupDlg::IDC_SPIN_WIDTH));
  spin->step(1);
  EXPECT_EQ(width->text(), "5");
  spin->step(-1);
  spin->step(-1);
  EXPECT_EQ(width->text(), "3");
  EXPECT_EQ(window.windowTitle(), "Peak Detection Setup - Trace 1");
}

TEST(PeakDialogWindows, ResolutionCalculatorRefusesAnEmptyPeak) {
  RecordingOwner owner;
  VXResCalcDlg dlg;
  VXResCalcWnd window(dlg);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  korvane::ui::testing::ScriptedBoxes boxes;
  boxes.expect(VXResCalcDlg::kNoPeakText);
  Control<QPushButton>(window, IDOK)->click();
  QApplication::processEvents();
  EXPECT_TRUE(owner.got.empty());
}
