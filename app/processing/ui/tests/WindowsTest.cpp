/*
 * Drives the processing windows with real Qt events and checks the codes, values and texts that
 * come out. The modeless part pairs a small numeric dialog with an owner that records the posted
 * result message and destroys both objects when it arrives, so a test has to pump the queue before
 * looking at the outcome. The modal part registers a script with OnModal first and then makes the
 * call that opens the window, because that call does not return until the script has closed it.
 * File choices are answered through a script as well, which stays installed until it is reset.
 */
#include "app/processing/logic/tests/RecordingOwner.h"
#include "app/processing/ui/tests/WindowTestUtil.h"
#include "app/processing/ui/ProcessingDialog.h"
#include "app/processing/ui/ProcessingPrompts.h"
#include "app/processing/ui/PromptWindows.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using proctest::Control;
using proctest::OnModal;
using proctest::Pump;
using proctest::RecordingOwner;

namespace {

// Dialog and owner are both constructed with this number, so the owner listens for the same
// message that the dialog posts as its report.
constexpr UINT kMessage = WM_USER + 0x33;

// An offset dialog on the base: one numeric edit, OK only for values from 0 to 10; counts help and key reports.
struct OffsetDialog : ProcessingDialogPresenter {
  enum { IDC_OFFSET = 1162 };
  double offset = 1;
  int help = 0;
  // The tests set this back to zero themselves before a new count.
  int keyReports = 0;
  OffsetDialog() : ProcessingDialogPresenter(194, kMessage) {
    on(WM_NUMERIC_EDIT_KEY, [this](const Message& m) {
      // A report counts when it is a key-up with a zero lParam that was sent directly; one that
      // came through the message queue would leave the count unchanged and fail the key test.
      if (m.wParam == kNumericEditKeyUp && m.lParam == 0 && !m.posted) ++keyReports;
      return LRESULT{0};
    });
  }
  void DoDataExchange(DataExchange* dx) override { DDX_TextChecked(dx, IDC_OFFSET, offset); }
  // Both ends of the range are accepted. 2.5 passes, while 11 fails the second comparison and the
  // result is then that of FailCheck, which also receives the field to blame. NaN would fail the
  // first comparison and take the same path.
  bool Validate() override { return offset >= 0 && offset <= 10 ? true : FailCheck(IDC_OFFSET, "Invalid offset"); }
  void OnHelp() override { ++help; }
};

// Controls are registered under their ids as they are created, which is what lets the tests find
// OK and Cancel through Control. The layout makes the widgets children of the window, so they are
// destroyed with it.
struct OffsetWindow : ProcessingDialog {
  CNumericEdit* edit;
  explicit OffsetWindow(OffsetDialog& d) : ProcessingDialog(d) {
    setWindowTitle("Baseline Offset");
    edit = addNumericEdit(OffsetDialog::IDC_OFFSET);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(add(IDOK, new QPushButton("OK", this)));
    layout->addWidget(add(IDCANCEL, new QPushButton("Cancel", this)));
  }
};

// The owner destroys window and dialog on every report, as a view does.
struct OwningView : RecordingOwner {
  // Members are initialized in declaration order, and the window is built on the dialog, so this
  // one has to stay first.
  OffsetDialog* dialog = new OffsetDialog;
  OffsetWindow* window = new OffsetWindow(*dialog);
  OwningView() : RecordingOwner(kMessage) {
    // The handler deletes the dialog while its report is being delivered, so pointers a test has
    // copied from the view dangle once a report has been pumped.
    onMessage = [this](const Message&) { Close(); };
  }
  // Covers a test that ends before any report arrives, for instance when an ASSERT fails.
  ~OwningView() override { Close(); }
  void Close() {
    // A report and the destructor can both get here; the null check turns the second call into a
    // no-op.
    if (!dialog) return;
    // The order matters: the dialog tears its window down while both objects exist, then the
    // window goes, and last the dialog it was built on.
    dialog->DestroyWindow();
    delete window;
    delete dialog;
    window = nullptr;
    dialog = nullptr;
  }
};

TEST(ProcessingDialogWindowTest, EscCloseBoxAndCancelPostTheCancelCodeAndTheOwnerDestroys) {
  // Each way of cancelling gets a fresh view, since the report destroys the dialog and window of
  // the previous one.
  for (int way = 0; way < 3; ++way) {
    OwningView view;
    ASSERT_TRUE(view.dialog->Create(view.handle()));
    ASSERT_TRUE(view.window->isVisible());
    view.window->edit->setText("garbage");  // nothing is exchanged on cancel
    if (way == 0) QTest::keyClick(view.window, Qt::Key_Escape);
    if (way == 1) view.window->close();
    if (way == 2) Control<QPushButton>(*view.window, IDCANCEL)->click();
    Pump();
    // Comparing the whole list also catches a second report, for example one from the cancel and
    // another from the window closing.
    EXPECT_EQ(view.codes(), (std::vector<WPARAM>{2})) << way;
    EXPECT_EQ(view.dialog, nullptr) << way;
  }
}

TEST(ProcessingDialogWindowTest, AFailedCheckSelectsTheFieldAndACorrectedOkPostsOnce) {
  OwningView view;
  OffsetWindow* window = view.window;
  OffsetDialog* dialog = view.dialog;
  ASSERT_TRUE(dialog->Create(view.handle()));
  window->activateWindow();
  QTest::keyClick(window, Qt::Key_F1);
  EXPECT_EQ(dialog->help, 1);
  // The first three texts fail while being read as a number: no digits, nothing at all, and a
  // value beyond the range of double. The text 11 does convert and is refused later by Validate,
  // hence its different message.
  for (const char* bad : {"abc", "", "1e400", "11"}) {
    window->edit->setText(bad);
    // Focus is moved off the edit first, so the focus check below proves that the failed check
    // brought it back.
    Control<QPushButton>(*window, IDOK)->setFocus();
    ScriptedBoxes boxes;
    // The expected box has to be registered before the click, because the click is what raises it.
    boxes.expect(std::string(bad) == "11" ? "Invalid offset" : "Please enter a number.");
    Control<QPushButton>(*window, IDOK)->click();
    Pump();
    // Pumping first gives a wrongly posted report the chance to arrive. No report also means the
    // owner has kept the dialog alive for the next text.
    EXPECT_TRUE(view.got.empty()) << bad;
    EXPECT_EQ(window->focusWidget(), window->edit) << bad;
    EXPECT_EQ(window->edit->selectedText(), QString(bad)) << bad;
    EXPECT_EQ(dialog->failedField(), OffsetDialog::IDC_OFFSET);
  }
  window->edit->setText("2.5");
  Control<QPushButton>(*window, IDOK)->click();
  // Read before pumping: the report is still in the queue here, and its delivery deletes the
  // dialog.
  EXPECT_EQ(dialog->offset, 2.5);
  Pump();
  EXPECT_EQ(view.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(view.dialog, nullptr);
}

TEST(ProcessingDialogWindowTest, NumericEditReportsDigitAndDeleteReleasesOnly) {
  OffsetDialog dialog;
  OffsetWindow window(dialog);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int reports;
  } keys[] = {
      {Qt::Key_0, Qt::NoModifier, 1},         {Qt::Key_9, Qt::NoModifier, 1}, {Qt::Key_Delete, Qt::NoModifier, 1},
      {Qt::Key_5, Qt::KeypadModifier, 0},     {Qt::Key_A, Qt::NoModifier, 0}, {Qt::Key_Period, Qt::NoModifier, 0},
      {Qt::Key_Backspace, Qt::NoModifier, 0},
  };
  // A click is a press and a release, so a count of 1 shows that the press is not reported. The
  // same digit with the keypad modifier gives 0.
  for (const auto& k : keys) {
    dialog.keyReports = 0;
    QTest::keyClick(window.edit, k.key, k.modifiers);
    EXPECT_EQ(dialog.keyReports, k.reports) << k.key;
  }
  // The clicks above have left text in the edit, which would spoil the comparison with 12.
  window.edit->clear();
  QTest::keyClicks(window.edit, "12");
  EXPECT_EQ(window.edit->text(), "12");  // the keys still reach the edit
  dialog.keyReports = 0;
  // A release without a press before it is enough for a report.
  QTest::keyRelease(window.edit, Qt::Key_3, Qt::NoModifier);
  EXPECT_EQ(dialog.keyReports, 1);
  // The last argument marks the event as auto-repeat; the count stays at 1, so holding a key down
  // adds no reports.
  QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_3, Qt::NoModifier, "3", true);
  QApplication::sendEvent(window.edit, &repeat);
  EXPECT_EQ(dialog.keyReports, 1);
}

TEST(PromptWindowsTest, HistoryOptionsMovesValuesAndEnables) {
  OnModal<CProcHistoryOptionsWnd>([](CProcHistoryOptionsWnd& w) {
    EXPECT_EQ(w.windowTitle(), "Processing History Options");
    auto* on = Control<QRadioButton>(w, CProcHistoryOptionsDlg::IDC_ON);
    EXPECT_EQ(on->text(), "O&n");
    EXPECT_TRUE(Control<QRadioButton>(w, CProcHistoryOptionsDlg::IDC_OFF)->isChecked());
    EXPECT_FALSE(Control<QCheckBox>(w, CProcHistoryOptionsDlg::IDC_SHOW)->isEnabled());
    on->click();
    EXPECT_TRUE(Control<QCheckBox>(w, CProcHistoryOptionsDlg::IDC_SHOW)->isEnabled());
    EXPECT_TRUE(Control<QRadioButton>(w, CProcHistoryOptionsDlg::IDC_SAVE)->isEnabled());
    Control<QRadioButton>(w, CProcHistoryOptionsDlg::IDC_SAVE)->click();
    Control<QPushButton>(w, IDOK)->click();
  });
  CProcHistoryOptions options;
  // Starting from zeros opens the window with Off checked and the other choices disabled, so the
  // script can see that On enables them.
  options.Set(0, 0, 0);
  const auto edited = ProcessingPrompts::RunHistoryOptions(nullptr, options);
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->enableState, 1);
  EXPECT_EQ(edited->actionOnClose, 1);
  // The script enabled the show box but did not tick it, so this value stays 0 while the other two
  // go from 0 to 1.
  EXPECT_EQ(edited->showDialog, 0);

  OnModal<CProcHistoryOptionsWnd>([](CProcHistoryOptionsWnd& w) { QTest::keyClick(&w, Qt::Key_Escape); });
  // Escape gives an empty result rather than the unchanged options, so a caller can tell
  // cancelling from accepting.
  EXPECT_FALSE(ProcessingPrompts::RunHistoryOptions(nullptr, options));
}

TEST(PromptWindowsTest, TheClosePromptPurgesByDefault) {
  OnModal<CProcessingHistoryWnd>([](CProcessingHistoryWnd& w) {
    EXPECT_EQ(w.windowTitle(), "Processing History -- /data/run.dat");
    EXPECT_FALSE(Control<QLabel>(w, CProcessingHistoryDlg::IDC_ICON)->pixmap().isNull());
    EXPECT_TRUE(Control<QPushButton>(w, CProcessingHistoryDlg::IDPURGE)->isDefault());
    Control<QCheckBox>(w, CProcessingHistoryDlg::IDC_DONT_SHOW)->click();
    // Return presses the default button, so the code 7 checked below is the purge answer.
    QTest::keyClick(&w, Qt::Key_Return);
  });
  auto answer = ProcessingPrompts::AskProcessingHistory(nullptr, "/data/run.dat");
  EXPECT_EQ(answer.code, 7);
  EXPECT_TRUE(answer.dontShowAgain);

  OnModal<CProcessingHistoryWnd>(
      [](CProcessingHistoryWnd& w) { Control<QPushButton>(w, CProcessingHistoryDlg::IDSAVE)->click(); });
  // The tick from the first prompt is not carried over: this answer comes back with dontShowAgain
  // false.
  answer = ProcessingPrompts::AskProcessingHistory(nullptr, "");
  EXPECT_EQ(answer.code, 6);
  EXPECT_FALSE(answer.dontShowAgain);

  OnModal<CProcessingHistoryWnd>([](CProcessingHistoryWnd& w) { w.close(); });
  // Closing the window gives 2, distinct from both the save and the purge code.
  EXPECT_EQ(ProcessingPrompts::AskProcessingHistory(nullptr, "").code, 2);
}

TEST(PromptWindowsTest, RemoveHistoryScrollsOverALongTitleAndSelectsAll) {
  // The 5000 letters make one row far wider than the list, which forces a horizontal scroll range.
  const std::vector<std::string> titles = {"Smooth", std::string(5000, 'w'), "Baseline"};
  OnModal<CRemoveHistoryWnd>([](CRemoveHistoryWnd& w) {
    auto* list = Control<QListWidget>(w, CRemoveHistoryDlg::IDC_LIST);
    ASSERT_EQ(list->count(), 3);
    Pump();  // the list lays its items out after the first show
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    auto* all = Control<QPushButton>(w, CRemoveHistoryDlg::IDC_SELECT_ALL);
    EXPECT_EQ(all->text(), "Select &All");
    all->click();
    EXPECT_EQ(all->text(), "Deselect &All");
    // Dropping the middle row after selecting everything shows that single rows can still be
    // changed; the result keeps the other two titles in list order.
    list->item(1)->setSelected(false);
    Control<QPushButton>(w, IDOK)->click();
  });
  const auto chosen = ProcessingPrompts::RunRemoveHistory(nullptr, titles);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (std::vector<std::string>{"Smooth", "Baseline"}));
}

// A step's title of about fifty characters reads whole in the list without scrolling.
TEST(PromptWindowsTest, RemoveHistoryListShowsAStepsTitleWhole) {
  const std::string step = "Add/Subtract Spectra (+100 -5), Smoothing 11 points";
  OnModal<CRemoveHistoryWnd>([&step](CRemoveHistoryWnd& w) {
    auto* list = Control<QListWidget>(w, CRemoveHistoryDlg::IDC_LIST);
    Pump();
    // The width is measured with the list's own font, so the check does not depend on which font
    // the platform supplies.
    EXPECT_GE(list->viewport()->width(), QFontMetrics(list->font()).horizontalAdvance(QString::fromStdString(step)));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    Control<QPushButton>(w, IDCANCEL)->click();
  });
  ProcessingPrompts::RunRemoveHistory(nullptr, {"Smooth", step});
}

TEST(PromptWindowsTest, SelectSpectrumAndSignalToNoiseMoveTheirNumbers) {
  OnModal<CSelectSpectrumWnd>([](CSelectSpectrumWnd& w) {
    auto* edit = Control<QLineEdit>(w, CSelectSpectrumDlg::IDC_NUMBER);
    EXPECT_EQ(edit->text(), "5");
    Control<SpinArrows>(w, CSelectSpectrumDlg::IDC_SPIN)->step(1);
    EXPECT_EQ(edit->text(), "6");
    Control<QPushButton>(w, IDOK)->click();
  });
  // The window counts from one and the call from zero: 4 is shown as 5, one step up shows 6, and 5
  // is returned.
  EXPECT_EQ(ProcessingPrompts::AskSelectSpectrum(nullptr, 12, 4), std::optional<int>(5));

  OnModal<CSignalToNoiseThresholdWnd>([](CSignalToNoiseThresholdWnd& w) {
    auto* edit = Control<QLineEdit>(w, CSignalToNoiseThresholdDlg::IDC_THRESHOLD);
    EXPECT_EQ(edit->text(), "3");
    edit->setText("4.5");
    Control<QPushButton>(w, IDOK)->click();
  });
  EXPECT_EQ(ProcessingPrompts::AskSignalToNoiseThreshold(nullptr), std::optional<double>(4.5));
  OnModal<CSignalToNoiseThresholdWnd>(
      [](CSignalToNoiseThresholdWnd& w) { Control<QPushButton>(w, IDCANCEL)->click(); });
  // Cancel returns an empty optional, not the 3 that the field starts with.
  EXPECT_FALSE(ProcessingPrompts::AskSignalToNoiseThreshold(nullptr));
}

// Export ... writes the chosen calibration to the file picked in the file dialog; a cancelled file dialog ends the
// export as well, with nothing written.
TEST(PromptWindowsTest, CalibrationExportWritesThroughTheFileDialog) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("cal-window-" + std::to_string(::getpid()) + ".cal")).string();
  // The writing pass removes its file at the end, so the cancelled pass starts without one and its
  // existence check means something.
  for (const bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    CalibrationRecord r;
    r.constants[0] = 2;
    r.constants[1] = 0.5;
    r.title = "Evening";
    CCalibrationExportDlg dlg({r});
    CCalibrationExportWnd window(dlg);
    int asked = 0;
    // The script captures locals of this pass by reference, so it has to be reset before they go
    // out of scope. An empty list stands for a cancelled file dialog.
    SetFileDialogScript([&](const FileDialogRequest& request) {
      ++asked;
      EXPECT_FALSE(request.open);
      EXPECT_EQ(request.defaultExtension, "cal");
      return cancelled ? std::vector<std::string>{} : std::vector<std::string>{path};
    });
    OnModal<CCalibrationExportWnd>([](CCalibrationExportWnd& w) {
      EXPECT_EQ(w.windowTitle(), "Dialog");
      EXPECT_EQ(Control<QPushButton>(w, CCalibrationExportDlg::IDC_EXPORT)->text(), "Export ...");
      auto* list = Control<QTreeWidget>(w, CCalibrationExportDlg::IDC_LIST);
      ASSERT_EQ(list->topLevelItemCount(), 1);
      // Making the row current is what fills the title field and gives Export a calibration to
      // write.
      list->setCurrentItem(list->topLevelItem(0));
      EXPECT_EQ(Control<QLineEdit>(w, CCalibrationExportDlg::IDC_TITLE)->text(), "Evening");
      Control<QPushButton>(w, CCalibrationExportDlg::IDC_EXPORT)->click();
      if (w.isVisible()) Control<QPushButton>(w, IDCANCEL)->click();  // still open: end the test's wait
    });
    // Both passes expect IDOK, even when the file dialog was cancelled. If the window had stayed
    // open, the script's fallback click on Cancel would end it with another code and fail here.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    SetFileDialogScript(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(std::filesystem::exists(path), !cancelled);
    // When no file was written the stream does not open and nothing is copied, so the text stays
    // empty, as the cancelled pass expects.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The constants 2 and 0.5 are written with one space between them, with no title and no line
    // end.
    EXPECT_EQ(text.str(), cancelled ? "" : "2 0.5");
    // Removing a path that does not exist is not an error, so the cancelled pass can run this line
    // too.
    std::filesystem::remove(path);
  }
}

// The Title field shows the title of the calibration clicked in the list, and typing into it changes nothing.
TEST(PromptWindowsTest, CalibrationExportTitleFollowsTheClickedRowAndTakesNoTyping) {
  CalibrationRecord morning, evening;
  morning.title = "Morning";
  evening.title = "Evening";
  CCalibrationExportDlg dlg({morning, evening});
  CCalibrationExportWnd window(dlg);
  OnModal<CCalibrationExportWnd>([](CCalibrationExportWnd& w) {
    auto* list = Control<QTreeWidget>(w, CCalibrationExportDlg::IDC_LIST);
    auto* title = Control<QLineEdit>(w, CCalibrationExportDlg::IDC_TITLE);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const auto click = [&](int row) {
      // Item views take mouse events on their viewport, and visualItemRect gives its rectangle in
      // the viewport's coordinates.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(row)).center());
    };
    // The second row is clicked first, so a title merely filled from the first row would not pass.
    click(1);
    EXPECT_EQ(title->text().toStdString(), "Evening");
    title->setFocus();
    QTest::keyClicks(title, "Late");
    // Backspace is tried besides the letters, since a field could refuse insertion and still allow
    // deletion.
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_EQ(title->text().toStdString(), "Evening");
    // Going back to the first row shows that the field still follows the list after the attempts
    // to type into it.
    click(0);
    EXPECT_EQ(title->text().toStdString(), "Morning");
    Control<QPushButton>(w, IDCANCEL)->click();
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

}  // namespace
