#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/CChroPkDetectSetupDlg.h"
#include "peakutil/ui/PeakDetectSheetWnd.h"
#include "peakutil/ui/VXCalcWnds.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "platform/ui/testing/DesktopInput.h"
#include "platform/ui/testing/ModalScript.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace dlgtest;
using korvane::ui::IDCANCEL;
using korvane::ui::IDOK;

namespace {
template <class W>
W* Control(korvane::ui::DialogWindow& w, int id) {
  return qobject_cast<W*>(w.control(id));
}

void Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void Click(QWidget* widget, QPoint at = {}) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

// A click into the field, its text selected with Ctrl+A, deleted and typed over.
void TypeInto(korvane::ui::DialogWindow& w, int id, const char* text) {
  QWidget* field = w.control(id);
  Click(field);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, QString::fromLatin1(text));
}

// A list of the given ranges whose % base-peak thresholds are 10, 20, 30 ... in order.
VXPeakTableList RisingThresholds(const Bounds& ranges) {
  VXPeakTableList list = ListWith(ranges);
  for (int32_t i = 0; i < list.GetNumDetectionSettings(); ++i) {
    VXPeakDetectSetting s;
    list.GetDetectionSetting(i, s);
    s.SetRelThreshold(10.0 * (i + 1));
    list.SetDetectionSetting(i, s);
  }
  return list;
}

// The segmented setup and its window over one trace of one range, not yet run.
struct SegmentedSetup {
  VXPeakTableList list = ListWith({{100, 200}});
  RecordingOwner owner;
  VXSegmentedPeakSetupDlg dlg;
  VXSegmentedPeakSetupWnd window{dlg};
  SegmentedSetup() {
    dlg.m_pSourceLists[0] = &list;
    dlg.m_traceStart = 100;
    dlg.m_traceEnd = 1000;
  }
};

// The same, open modeless.
struct SegmentedWindow : SegmentedSetup {
  SegmentedWindow() { EXPECT_TRUE(dlg.Create(owner.handle())); }
};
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
  SegmentedWindow f;
  VXSegmentedPeakSetupWnd& window = f.window;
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

// The segmented setup, run modally, goes out of sight while its Advanced settings show and comes back when they
// close, its own run going on until the person ends it.
TEST(PeakDialogWindows, SegmentedSetupStepsAsideForItsAdvancedSettingsAndRunsOn) {
  using korvane::ui::testing::OnModal;
  using korvane::ui::testing::Pump;
  SegmentedSetup f;
  VXSegmentedPeakSetupDlg& dlg = f.dlg;
  bool asideMeanwhile = false, backAfter = false, runningAfter = false;
  OnModal<VXSegmentedPeakSetupWnd>([&](VXSegmentedPeakSetupWnd& setup) {
    OnModal<CPeakProcessingWnd>([&](CPeakProcessingWnd& more) {
      asideMeanwhile = !setup.isVisible();
      Click(Control<QPushButton>(more, IDCANCEL));
    });
    Click(Control<QPushButton>(setup, VXSegmentedPeakSetupDlg::IDC_ADVANCED));
    // Once back in the setup's own run: still its run, and OK ends it.
    QTimer::singleShot(0, [&] {
      Pump();
      backAfter = setup.isVisible();
      runningAfter = QApplication::activeModalWidget() == &setup;
      if (runningAfter) Click(Control<QPushButton>(setup, IDOK));
    });
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(asideMeanwhile);
  EXPECT_TRUE(backAfter);
  EXPECT_TRUE(runningAfter);
}

// The Advanced settings open showing the held values (intensities in percent); OK with another baseline radio
// clicked holds that method and keeps the rest as they were.
TEST(PeakDialogWindows, AdvancedSettingsShowTheRangesValuesAndOkKeepsThem) {
  using korvane::ui::testing::OnModal;
  SegmentedSetup f;
  VXSegmentedPeakSetupDlg& dlg = f.dlg;
  std::vector<std::string> shown;
  OnModal<VXSegmentedPeakSetupWnd>([&](VXSegmentedPeakSetupWnd& setup) {
    OnModal<CPeakProcessingWnd>([&](CPeakProcessingWnd& more) {
      for (int id : {24100, 24181, 24182, 24183, 24184})
        shown.push_back(Control<QLineEdit>(more, id)->text().toStdString());
      Click(more.control(24111), {6, more.control(24111)->height() / 2});  // Valley to Baseline
      korvane::ui::testing::ScriptedBoxes boxes;
      Click(Control<QPushButton>(more, IDOK));
      if (more.isVisible()) Click(Control<QPushButton>(more, IDCANCEL));
    });
    Click(Control<QPushButton>(setup, VXSegmentedPeakSetupDlg::IDC_ADVANCED));
    Click(Control<QPushButton>(setup, IDOK));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, (std::vector<std::string>{"50", "6", "40", "5", "99"}));
  const vxdlg::SegmentValues& held = dlg.GetHeldValues();
  EXPECT_EQ(held.integrationMethod, 0);
  EXPECT_EQ(held.pctCentroid, 50.0);
  EXPECT_EQ(held.maxCharge, 6);
  EXPECT_EQ(held.maxIsotope, 40);
  EXPECT_DOUBLE_EQ(held.relMinIntensity, 0.05);
  EXPECT_DOUBLE_EQ(held.relMaxIntensity, 0.99);
}

// In Manual mode an RMS noise of zero is taken; only a negative one is refused, with the field focused.
TEST(PeakDialogWindows, SignalToNoiseTakesAZeroNoiseAndRefusesANegativeOne) {
  const struct {
    const char* noise;
    bool taken;
  } cases[] = {{"0", true}, {"-0.5", false}, {"2.5", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.noise);
    RecordingOwner owner;
    VXSigToNoiseDlg dlg;
    VXSigToNoiseWnd window(dlg);
    ASSERT_TRUE(dlg.Create(owner.handle()));
    Activate(window);
    QWidget* method = window.control(VXSigToNoiseDlg::IDC_METHOD);
    Click(method);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);  // the opened list closes
    QTest::keyClick(method, Qt::Key_Down);
    ASSERT_TRUE(window.control(VXSigToNoiseDlg::IDC_NOISE)->isVisible()) << "Manual shows the noise field";
    TypeInto(window, VXSigToNoiseDlg::IDC_NOISE, k.noise);
    korvane::ui::testing::ScriptedBoxes boxes;
    if (!k.taken) boxes.expect("RMS Noise cannot be less than zero");
    Click(Control<QPushButton>(window, IDOK));
    QApplication::processEvents();
    EXPECT_EQ(owner.codes(korvane::ui::WM_USER + 16), k.taken ? std::vector<WPARAM>{IDOK} : std::vector<WPARAM>{});
    if (k.taken) {
      EXPECT_EQ(dlg.m_rmsNoise, std::stod(k.noise));
    } else {
      EXPECT_EQ(window.focusWidget(), window.control(VXSigToNoiseDlg::IDC_NOISE));
    }
  }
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

// Each field of the segmented setup is corrected when Tab leaves it; a click into a threshold records it for the
// graph's picks, one into the width records the list.
TEST(PeakDialogWindows, SegmentedSetupCorrectsAFieldWhenTabLeavesIt) {
  using D = VXSegmentedPeakSetupDlg;
  SegmentedWindow f;
  D& dlg = f.dlg;
  VXSegmentedPeakSetupWnd& window = f.window;
  Activate(window);
  const struct {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {D::IDC_WIDTH, "2000", "2001"},   {D::IDC_WIDTH, "1", "3"},     {D::IDC_WIDTH, "8", "9"},
      {D::IDC_INCREMENT, "0", "1"},     {D::IDC_INCREMENT, "50", "9"}, {D::IDC_REL, "150", "100"},
      {D::IDC_NOISE, "-2", "0"},        {D::IDC_NOISE, "", "0"},
  };
  for (const auto& c : cases) {
    TypeInto(window, c.id, c.typed);
    EXPECT_EQ(dlg.IsNoiseThresholdActive(), c.id == D::IDC_NOISE) << c.id;
    EXPECT_EQ(dlg.IsRelativeThresholdActive(), c.id == D::IDC_REL) << c.id;
    QTest::keyClick(window.control(c.id), Qt::Key_Tab);
    EXPECT_EQ(Control<QLineEdit>(window, c.id)->text().toStdString(), c.shown) << c.id << " typed " << c.typed;
  }
}

// A value typed for the selected range of the chromatogram's setup survives a click on another range: leaving the
// field gives it to the selected range before the click selects the other one; Apply keeps both ranges' values.
// Delete selects the row after the highest deleted one (the last row when none follows), shows its values and
// reports its bounds to the owner.
TEST(PeakDialogWindows, ChromatogramSetupDeleteSelectsTheRowAfterTheDeletedOnes) {
  using D = CChroPkDetectSetupDlg;
  const struct {
    const char* name;
    std::vector<int> clicked;  // the first a plain click, the others with Ctrl
    std::pair<double, double> shown;
    double bpi;
  } cases[] = {
      {"the second of five", {1}, {3, 4}, 40},
      {"the first two of five", {0, 1}, {4, 5}, 50},
      {"the last", {4}, {3, 4}, 40},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordingOwner owner;
    std::pair<double, double> shown;
    owner.onMessage = [&shown](const korvane::ui::Message& m) {
      if (m.id != D::WM_SHOW_RANGE) return;
      const auto* r = m.ref.get<D::RangeRef>();
      ASSERT_NE(r, nullptr);
      shown = {r->start, r->end};
    };
    D dlg(owner.handle());
    const VXPeakTableList source = RisingThresholds({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}});
    ASSERT_TRUE(dlg.SetDefaults(0, source, 0, 10));
    CChroPkDetectSetupWnd window(dlg);
    ASSERT_TRUE(dlg.Create(-1, -1));
    Activate(window);
    auto* list = Control<QTreeWidget>(window, D::IDC_LIST);
    ASSERT_EQ(list->topLevelItemCount(), 5);
    for (size_t i = 0; i < k.clicked.size(); ++i)
      QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        list->visualItemRect(list->topLevelItem(k.clicked[i])).center());
    Click(window.control(D::IDC_DELETE));
    const int left = 5 - static_cast<int>(k.clicked.size());
    ASSERT_EQ(list->topLevelItemCount(), left);
    std::vector<int> selected;
    for (int i = 0; i < left; ++i)
      if (list->topLevelItem(i)->isSelected()) selected.push_back(i);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(dlg.GetTrace(0).ranges[static_cast<size_t>(selected[0])].GetRangeX1(), k.shown.first);
    EXPECT_EQ(Control<QLineEdit>(window, D::IDC_BPI)->text().toDouble(), k.bpi);
    EXPECT_EQ(shown, k.shown);
  }
}

TEST(PeakDialogWindows, ChromatogramSetupKeepsAValueTypedBeforeAnotherRangeIsClicked) {
  using D = CChroPkDetectSetupDlg;
  RecordingOwner owner;
  D dlg(owner.handle());
  const VXPeakTableList source = RisingThresholds({{0, 2}, {2, 4}});
  ASSERT_TRUE(dlg.SetDefaults(0, source, 0, 10));
  CChroPkDetectSetupWnd window(dlg);
  ASSERT_TRUE(dlg.Create(-1, -1));
  Activate(window);
  auto* list = Control<QTreeWidget>(window, D::IDC_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  Click(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
  ASSERT_EQ(Control<QLineEdit>(window, D::IDC_BPI)->text(), "10.00");
  TypeInto(window, D::IDC_BPI, "55");
  Click(list->viewport(), list->visualItemRect(list->topLevelItem(1)).center());
  EXPECT_EQ(Control<QLineEdit>(window, D::IDC_BPI)->text(), "20.00");
  Click(window.control(D::IDC_APPLY));
  const auto& ranges = dlg.GetTrace(0).ranges;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].GetRelThreshold(), 55.0);
  EXPECT_EQ(ranges[1].GetRelThreshold(), 20.0);
}

// The range list's selection however the user changes it: a click on no row leaves none selected and disables the
// value fields; a click on a row brings them back with its values; a drag over two rows shows what they share and
// a value typed then goes to both.
TEST(PeakDialogWindows, ChromatogramSetupValueFieldsFollowEverySelectionOfTheUser) {
  using D = CChroPkDetectSetupDlg;
  RecordingOwner owner;
  D dlg(owner.handle());
  VXPeakTableList source = ListWith({{0, 2}, {2, 4}, {4, 6}});
  for (int32_t i = 0; i < 3; ++i) {
    VXPeakDetectSetting s;
    source.GetDetectionSetting(i, s);
    s.SetRelThreshold(10.0 * (i + 1));
    source.SetDetectionSetting(i, s);
  }
  ASSERT_TRUE(dlg.SetDefaults(0, source, 0, 10));
  CChroPkDetectSetupWnd window(dlg);
  ASSERT_TRUE(dlg.Create(-1, -1));
  Activate(window);
  auto* list = Control<QTreeWidget>(window, D::IDC_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  const auto row = [list](int i) { return list->visualItemRect(list->topLevelItem(i)).center(); };
  const QPoint below(row(2).x(), list->visualItemRect(list->topLevelItem(2)).bottom() + 4);
  ASSERT_EQ(list->itemAt(below), nullptr) << "no empty space below the rows";
  const int values[] = {D::IDC_BPI,        D::IDC_SPIN_BPI, D::IDC_AREA,   D::IDC_SPIN_AREA, D::IDC_WIDTH,
                        D::IDC_SPIN_WIDTH, D::IDC_BASELINE, D::IDC_VALLEY, D::IDC_DELETE};
  const auto enabled = [&window, &values](bool on) {
    for (int id : values) EXPECT_EQ(window.control(id)->isEnabled(), on) << id;
  };
  auto* bpi = Control<QLineEdit>(window, D::IDC_BPI);

  Click(list->viewport(), below);
  EXPECT_TRUE(list->selectedItems().isEmpty());
  enabled(false);
  Click(list->viewport(), row(0));
  enabled(true);
  EXPECT_EQ(bpi->text(), "10.00");

  // A drag from the second row to the third, the button held between press and release.
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row(1));
  QTest::mouseMove(list->viewport(), row(2));
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row(2));
  ASSERT_EQ(list->selectedItems().size(), 2);
  enabled(true);
  EXPECT_EQ(bpi->text(), "") << "the two rows' thresholds differ";
  TypeInto(window, D::IDC_BPI, "55");
  Click(window.control(D::IDC_APPLY));
  const auto& ranges = dlg.GetTrace(0).ranges;
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].GetRelThreshold(), 10.0);
  EXPECT_EQ(ranges[1].GetRelThreshold(), 55.0);
  EXPECT_EQ(ranges[2].GetRelThreshold(), 55.0);
}

// One change of the range list's selection is one report to the view: the range and the threshold of the active row
// (the one the mouse went down on or the key moved to) once for each click, also on the row already selected, each
// key that moves the selection and each drag over rows; a click on no row shows none.
TEST(PeakDialogWindows, ChromatogramSetupReportsEachSelectionOfTheListOnce) {
  using D = CChroPkDetectSetupDlg;
  RecordingOwner owner;
  D dlg(owner.handle());
  ASSERT_TRUE(dlg.SetDefaults(0, ListWith({{0, 2}, {2, 4}, {4, 6}}), 0, 10));
  CChroPkDetectSetupWnd window(dlg);
  ASSERT_TRUE(dlg.Create(-1, -1));
  Activate(window);
  auto* list = Control<QTreeWidget>(window, D::IDC_LIST);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  QWidget* area = list->viewport();
  const auto row = [list](int i) { return list->visualItemRect(list->topLevelItem(i)).center(); };
  const QPoint below(row(2).x(), list->visualItemRect(list->topLevelItem(2)).bottom() + 4);
  ASSERT_EQ(list->itemAt(below), nullptr) << "no empty space below the rows";
  const auto click = [area](QPoint at) {
    QTest::mousePress(area, Qt::LeftButton, {}, at);
    QTest::mouseRelease(area, Qt::LeftButton, {}, at);
  };
  const struct {
    const char* gesture;
    std::function<void()> act;
    size_t reports;
    std::pair<double, double> range;
  } cases[] = {
      {"a click on the second row", [&] { click(row(1)); }, 1, {2, 4}},
      {"a click on the same row", [&] { click(row(1)); }, 1, {2, 4}},
      {"the Down key", [&] { QTest::keyClick(list, Qt::Key_Down); }, 1, {4, 6}},
      {"a drag from the first row to the second",
       [&] {
         QTest::mousePress(area, Qt::LeftButton, {}, row(0));
         QTest::mouseMove(area, row(1));
         QTest::mouseRelease(area, Qt::LeftButton, {}, row(1));
       },
       1, {0, 2}},
      {"a click on no row", [&] { click(below); }, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gesture);
    owner.got.clear();
    c.act();
    QApplication::processEvents();
    const std::vector<WPARAM> ranges = owner.codes(D::WM_SHOW_RANGE);
    EXPECT_EQ(ranges.size(), c.reports);
    EXPECT_EQ(owner.codes(D::WM_SHOW_BPI).size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(std::make_pair(dlg.GetActiveLBound(), dlg.GetActiveRBound()), c.range);
    }
  }
}

// An even filter width on the Advanced page, under a person's mouse with real boxes: a click on another tab shows
// the one message and keeps the page with the focus in the width; Cancel closes the sheet without a message.
TEST(PeakDialogWindows, AnEvenWidthIsOneMessageOnATabClickAndNoneOnCancel) {
  using korvane::ui::testing::PressOn;
  using korvane::ui::testing::ReleaseOn;
  const struct {
    const char* name;
    bool cancel;
    size_t boxes;
  } cases[] = {{"a click on another tab", false, 1}, {"a click on Cancel", true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXPeakTableList list = ListWith({{100, 1000}});
    RecordingOwner owner;
    PeakDetectSheet sheet(owner.handle());
    sheet.m_pSourceLists[0] = &list;
    sheet.m_acqRangeLow = 100;
    sheet.m_acqRangeHigh = 1000;
    sheet.m_activeTrace = 0;
    sheet.SetDA(0, 0.5);
    PeakDetectSheetWnd window(sheet);
    ASSERT_TRUE(sheet.Create(owner.handle()));
    Activate(window);
    QTabBar* tabs = window.tabs()->tabBar();
    // The tab of another page where the bar shows it whole.
    const auto shownTab = [tabs](int other) {
      for (int i = 0; i < tabs->count(); ++i)
        if (i != other && tabs->rect().contains(tabs->tabRect(i))) return i;
      return -1;
    };
    if (sheet.GetActiveIndex() != PeakDetectSheet::kAdvancedPage) {
      const QPoint advancedTab = tabs->tabRect(PeakDetectSheet::kAdvancedPage).center();
      PressOn(tabs, advancedTab);
      ReleaseOn(tabs, advancedTab);
    }
    ASSERT_EQ(sheet.GetActiveIndex(), PeakDetectSheet::kAdvancedPage);
    const int other = shownTab(PeakDetectSheet::kAdvancedPage);
    ASSERT_GE(other, 0);
    korvane::ui::DialogWindow& page = *window.pageWindow(&sheet.m_advanced);
    TypeInto(page, CAdvancedPeakSetupPage::IDC_WIDTH, "4");

    korvane::ui::testing::PersonAtBoxes person;
    QWidget* target = c.cancel ? static_cast<QWidget*>(window.cancelButton()) : tabs;
    const QPoint at = c.cancel ? window.cancelButton()->rect().center() : tabs->tabRect(other).center();
    bool released = false;
    person.whileShown = [&] {
      ReleaseOn(target, at);
      released = true;
    };
    PressOn(target, at);
    if (!released) ReleaseOn(target, at);
    QApplication::processEvents();
    ASSERT_EQ(person.texts().size(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(person.texts().front(), "Please enter an odd number between 3 and 2001.");
    }
    // Cancel is the view's to carry out: the sheet reports it, unchecked, and the view closes it.
    const std::vector<WPARAM> reported = owner.codes(PeakDetectSheet::kOwnerMessage);
    EXPECT_EQ(std::count(reported.begin(), reported.end(), WPARAM{IDCANCEL}), c.cancel ? 1 : 0);
    if (!c.cancel) {
      EXPECT_EQ(sheet.GetActiveIndex(), PeakDetectSheet::kAdvancedPage);
      EXPECT_EQ(window.tabs()->currentIndex(), PeakDetectSheet::kAdvancedPage);
      EXPECT_EQ(window.focusWidget(), page.control(CAdvancedPeakSetupPage::IDC_WIDTH));
      sheet.PressCancel();
    }
  }
}

namespace {
// The spectrum peak detection sheet over one trace with the given ranges, open on its Advanced page.
struct AdvancedSheet {
  VXPeakTableList list;
  RecordingOwner owner;
  PeakDetectSheet sheet{owner.handle()};
  PeakDetectSheetWnd window{sheet};
  explicit AdvancedSheet(const Bounds& ranges) : list(ListWith(ranges)) {
    for (int32_t i = 0; i < list.GetNumDetectionSettings(); ++i) {
      VXPeakDetectSetting s;
      list.GetDetectionSetting(i, s);
      s.SetRelThreshold(10.0 * (i + 1));
      list.SetDetectionSetting(i, s);
    }
    sheet.m_pSourceLists[0] = &list;
    sheet.m_acqRangeLow = 100;
    sheet.m_acqRangeHigh = 1000;
    sheet.m_activeTrace = 0;
    sheet.SetDA(0, 0.5);
    EXPECT_TRUE(sheet.Create(owner.handle()));
    Activate(window);
    if (sheet.GetActiveIndex() != PeakDetectSheet::kAdvancedPage) {
      QTabBar* tabs = window.tabs()->tabBar();
      const QPoint advancedTab = tabs->tabRect(PeakDetectSheet::kAdvancedPage).center();
      korvane::ui::testing::PressOn(tabs, advancedTab);
      korvane::ui::testing::ReleaseOn(tabs, advancedTab);
    }
    EXPECT_EQ(sheet.GetActiveIndex(), PeakDetectSheet::kAdvancedPage);
  }
  korvane::ui::DialogWindow& page() { return *window.pageWindow(&sheet.m_advanced); }
  ~AdvancedSheet() {
    if (window.isVisible()) sheet.PressCancel();
  }
};
}  // namespace

// A click on a row of the Advanced page's range list selects that range and shows its values, once the fields were
// read; with an even width typed, the one message keeps the range selected before and the focus in the width.
TEST(PeakDialogWindows, AdvancedPageRangeClickSelectsTheRangeOnceTheFieldsAreRead) {
  using Adv = CAdvancedPeakSetupPage;
  for (const bool even : {false, true}) {
    SCOPED_TRACE(even ? "an even width typed" : "good values");
    AdvancedSheet f({{100, 500}, {500, 1000}});
    korvane::ui::DialogWindow& page = f.page();
    auto* list = Control<QTreeWidget>(page, Adv::IDC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    ASSERT_EQ(f.sheet.m_advanced.m_selected, 0);
    TypeInto(page, Adv::IDC_WIDTH, even ? "4" : "5");
    korvane::ui::testing::PersonAtBoxes person;
    const QPoint second = list->visualItemRect(list->topLevelItem(1)).center();
    bool released = false;
    person.whileShown = [&] {
      korvane::ui::testing::ReleaseOn(list->viewport(), second);
      released = true;
    };
    korvane::ui::testing::PressOn(list->viewport(), second);
    if (!released) korvane::ui::testing::ReleaseOn(list->viewport(), second);
    QApplication::processEvents();
    if (even) {
      EXPECT_EQ(person.texts(), std::vector<std::string>{"Please enter an odd number between 3 and 2001."});
      EXPECT_EQ(f.sheet.m_advanced.m_selected, 0);
      EXPECT_EQ(page.curSel(Adv::IDC_LIST), 0);
      EXPECT_EQ(page.focusWidget(), page.control(Adv::IDC_WIDTH));
    } else {
      EXPECT_TRUE(person.texts().empty());
      EXPECT_EQ(f.sheet.m_advanced.m_selected, 1);
      EXPECT_EQ(page.curSel(Adv::IDC_LIST), 1);
      EXPECT_EQ(page.text(Adv::IDC_PCT_BPI), "20");
    }
  }
}

// An even filter width on the Advanced page and a click into another window (the main window's graph): one message,
// owned by the sheet, which has the activation back with the focus in the width; the other window is not pressed.
// With an odd width the click goes through.
TEST(PeakDialogWindows, AnEvenWidthLeftForAnotherWindowIsOneMessageOfTheSheet) {
  using Adv = CAdvancedPeakSetupPage;
  AdvancedSheet f({{100, 1000}});
  korvane::ui::DialogWindow& page = f.page();
  QWidget mainWindow;
  auto* graph = new QPushButton("graph", &mainWindow);
  (new QVBoxLayout(&mainWindow))->addWidget(graph);
  int presses = 0;
  QObject::connect(graph, &QPushButton::pressed, [&presses] { ++presses; });
  mainWindow.move(f.window.frameGeometry().topRight() + QPoint(20, 0));
  mainWindow.show();
  Activate(f.window);
  for (const char* width : {"4", "7"}) {
    SCOPED_TRACE(width);
    TypeInto(page, Adv::IDC_WIDTH, width);
    korvane::ui::testing::PersonAtBoxes person;
    korvane::ui::testing::ClickInAnotherWindow(graph, person);
    if (std::string(width) == "4") {
      EXPECT_FALSE(QTest::qWaitFor([&] { return person.texts().size() > 1; }, 300)) << "the box came back";
      ASSERT_EQ(person.texts(), std::vector<std::string>{"Please enter an odd number between 3 and 2001."});
      EXPECT_EQ(person.owners().front(), &f.window);
      EXPECT_EQ(presses, 0);
      EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window));
      EXPECT_EQ(QApplication::focusWidget(), page.control(Adv::IDC_WIDTH));
    } else {
      EXPECT_TRUE(person.texts().empty());
      EXPECT_EQ(presses, 1);
      EXPECT_TRUE(mainWindow.isActiveWindow());
    }
  }
}
