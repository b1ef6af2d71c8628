#include "data/records/tests/RecordTestSupport.h"
#include "data/records/ui/MsMethodWnds.h"
#include "data/records/ui/QtPrintSurface.h"
#include "data/records/ui/VXGridWnd.h"
#include "data/records/ui/tests/MsMethodTestSupport.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

using namespace korvane::ui;
using Ed = MsMethodEditDlg;

namespace {

template <class W>
W* Control(DialogWindow& window, int id) {
  return qobject_cast<W*>(window.control(id));
}

void ReleaseEnter(QWidget* w) {
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
}

TEST(MsMethodWndsTest, TheEditorWindowShowsTheMethodAndPrintsItToAPdf) {
  QTemporaryDir dir;
  Ed editor;
  MsMethodEditWnd window(editor);
  window.resize(700, 700);
  ASSERT_TRUE(editor.Create(TargetHandle{}));
  EXPECT_EQ(window.windowTitle(), "MS Method Editor - Untitled *");
  EXPECT_EQ(Control<QLineEdit>(window, Ed::IDC_RUNTIME)->text(), "00:10:00");
  EXPECT_EQ(Control<QLineEdit>(window, Ed::IDC_SEGMENTS)->text(), "1");
  EXPECT_TRUE(Control<QCheckBox>(window, Ed::IDC_RESET_CONTACTS)->isChecked());
  EXPECT_FALSE(Control<QPushButton>(window, Ed::IDC_VIEW_BIC)->isEnabled());

  // Enter in the segment count reads it; the rows follow.
  int fileDialogs = 0;
  editor.m_fileDialog = [&](const Ed::FileRequest&) {
    ++fileDialogs;
    return std::string();
  };
  QLineEdit* segments = Control<QLineEdit>(window, Ed::IDC_SEGMENTS);
  segments->setText("3");
  QTest::keyClick(segments, Qt::Key_Return);  // reads the count and presses no button
  drain();
  EXPECT_EQ(editor.Method().GetNumSegments(), 3u);
  EXPECT_EQ(fileDialogs, 0);
  EXPECT_FALSE(editor.ended());
  auto* row = dynamic_cast<VXMsMethodGridWnd*>(window.control(Ed::IDC_SEGMENT_GRID));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->model()->columnCount(), 3);
  EXPECT_EQ(row->model()->index(0, 2).data().toString(), "# 3");
  // Keys move through the segments: left from 1 wraps to the last.
  row->setFocus();
  QTest::keyClick(row, Qt::Key_Left);
  EXPECT_EQ(editor.CurrentSegment(), 3u);
  QTest::keyClick(row, Qt::Key_Tab);
  EXPECT_EQ(editor.CurrentSegment(), 1u);

  const std::string pdf = dir.filePath("method.pdf").toStdString();
  editor.m_choosePrinter = [&]() -> std::unique_ptr<VXPrintSurface> {
    return QtPrintSurface::Choose("method", nullptr, pdf);
  };
  Control<QPushButton>(window, Ed::IDC_PRINT)->click();
  std::ifstream in(pdf, std::ios::binary);
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");
  editor.DestroyWindow();
}

TEST(MsMethodWndsTest, SubDialogWindowsCarryTheirControlsAndMoveValues) {
  CInstrumentConfig config;
  msmtest::FillSettingsConfig(config);
  recordtest::MessageRecorder messages;
  MsInstrumentSettingsDlg settings;
  settings.SetConfiguration(&config, "run1.bic");
  MsInstrumentSettingsWnd sw(settings);
  ASSERT_TRUE(settings.Create(TargetHandle{}));
  EXPECT_EQ(sw.windowTitle(), "Settings Dialog - [Originated From: run1.bic]");
  QLineEdit* tip = Control<QLineEdit>(sw, 25122);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->text(), "6.00");
  tip->setText("12.5");
  ReleaseEnter(tip);
  drain();
  double v = 0;
  ASSERT_TRUE(InstGetValue(config, 6001, v));
  EXPECT_EQ(v, 12.5);
  EXPECT_EQ(sw.windowTitle(), "Settings Dialog - [Originated From: run1.bic] *");
  settings.DestroyWindow();

  IOContactTable table = IOContactTable::Default();
  MsContactOutDlg contact;
  contact.SetContactTable(&table);
  contact.SetTitleText("ContactOut Settings for Segment #1");
  MsContactOutWnd cw(contact);
  ASSERT_TRUE(contact.Create(TargetHandle{}));
  EXPECT_EQ(cw.windowTitle(), "ContactOut Settings for Segment #1");
  EXPECT_FALSE(cw.control(25357)->isEnabled());
  Control<QAbstractButton>(cw, 25345)->click();
  EXPECT_EQ(cw.windowTitle(), "ContactOut Settings for Segment #1 *");
  Control<QPushButton>(cw, IDOK)->click();
  EXPECT_EQ(table.state[0], static_cast<uint32_t>(IO_CONTACT_OPEN));
  EXPECT_EQ(table.state[1], static_cast<uint32_t>(IO_CONTACT_IGNORE));

  MsMethodEvntSwitchDlg sdlg(MsMethodEvntSwitchDlg::kMass);
  MsMethodEvntSwitchWnd swin(sdlg);
  ASSERT_TRUE(sdlg.Create(TargetHandle{}));
  auto* grid = dynamic_cast<VXGridWnd*>(swin.control(MsMethodEvntSwitchDlg::IDC_GRID));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->model()->rowCount(), 10);
  EXPECT_TRUE(grid->isColumnHidden(1));
  EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), "Tolerance(AMU)");
  grid->model()->setData(grid->model()->index(0, 0), "321.5");
  EXPECT_EQ(sdlg.Grid().GetValue(1, 1), "321.5");
  // A release in the current row's header allows removing; the removal takes that row only.
  QHeaderView* header = grid->verticalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(4, header->sectionViewportPosition(1) + 4));
  EXPECT_TRUE(swin.control(MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->isEnabled());
  Control<QPushButton>(swin, MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->click();
  EXPECT_EQ(sdlg.Grid().GetRowCount(), 9);
  EXPECT_EQ(grid->model()->rowCount(), 9);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 0)).center());
  EXPECT_FALSE(swin.control(MsMethodEvntSwitchDlg::IDC_REMOVE_ROWS)->isEnabled());
  Control<QPushButton>(swin, MsMethodEvntSwitchDlg::IDC_OK)->click();
  ASSERT_EQ(sdlg.GetMassTable().count(), 1u);
  EXPECT_EQ(sdlg.GetMassTable().mass[0], 321.5);

  MsMethodEvntTypeDlg tdlg;
  tdlg.SetEventMask(0x01000001u);
  MsMethodEvntTypeWnd twin(tdlg);
  ASSERT_TRUE(tdlg.Create(TargetHandle{}));
  EXPECT_TRUE(Control<QCheckBox>(twin, MsMethodEvntTypeDlg::IDC_TAG1)->isChecked());
  EXPECT_EQ(Control<QCheckBox>(twin, MsMethodEvntTypeDlg::IDC_CID)->text(), "In-source &CID");

  MassPairTableDlg pairs;
  MassPairTableWnd pwin(pairs);
  ASSERT_TRUE(pairs.Create(TargetHandle{}));
  auto* pairGrid = pwin.findChild<VXGridWnd*>();
  ASSERT_NE(pairGrid, nullptr);
  pairGrid->model()->setData(pairGrid->model()->index(0, 1), "1000.5");
  pairGrid->model()->setData(pairGrid->model()->index(0, 2), "999");
  Control<QPushButton>(pwin, MassPairTableDlg::IDC_CALCULATE)->click();
  EXPECT_EQ(pairGrid->model()->index(0, 4).data().toString(), "1000.5");

  const std::vector<_MsMethodErrorTable> refs{{2, 0}};
  MsMethodEditErrorDlg edlg;
  edlg.SetMessageText("Referenced");
  edlg.SetReferences(1, refs.data());
  MsMethodEditErrorWnd ewin(edlg);
  ASSERT_TRUE(edlg.Create(TargetHandle{}));
  EXPECT_EQ(Control<QLabel>(ewin, MsMethodEditErrorDlg::IDC_TEXT)->text(), "Referenced");
  EXPECT_EQ(Control<QPushButton>(ewin, IDCANCEL)->text(), "Close");
}

}  // namespace
