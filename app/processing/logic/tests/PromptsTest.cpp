/*
 * Runs the small processing prompts without a screen: each script plays the user inside DoModal()
 * by setting controls and sending notifications, and the test then compares the result code and
 * the dialog's output. ScriptedBoxes lists the message boxes a step should raise. Where a prompt
 * refuses its input it stays open, so a script that stops there ends the run with IDCANCEL. The
 * calibration export tests also write real files in a temporary folder and compare their contents.
 */
#include "app/processing/logic/CalibrationExportDlg.h"
#include "app/processing/logic/ProcHistoryDialogs.h"
#include "app/processing/logic/SpectrumPrompts.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

TEST(ProcHistoryOptionsDlgTest, EnablingFollowsHistoryAndThePromptFlag) {
  // The purge and save choices need history on and the prompt flag off; the prompt check box needs
  // only history on. Hence 1,0 enables everything, while 1,1 leaves just the check box.
  const struct {
    int enabled, show;
    bool actionsOn, showOn;
  } rules[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, true}, {1, 1, false, true}};
  for (const auto& r : rules) {
    CProcHistoryOptions options;
    // The middle argument is the chosen action; 1 shows up as IDC_SAVE being checked, even in the
    // rows where that button is disabled.
    options.Set(r.enabled, 1, r.show);
    CProcHistoryOptionsDlg dlg(options);
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.GetCheckedRadioButton(CProcHistoryOptionsDlg::IDC_OFF, CProcHistoryOptionsDlg::IDC_ON),
              r.enabled ? CProcHistoryOptionsDlg::IDC_ON : CProcHistoryOptionsDlg::IDC_OFF);
    EXPECT_EQ(dlg.IsDlgButtonChecked(CProcHistoryOptionsDlg::IDC_SAVE), 1);
    EXPECT_EQ(dlg.controls().isEnabled(CProcHistoryOptionsDlg::IDC_PURGE), r.actionsOn) << r.enabled << r.show;
    EXPECT_EQ(dlg.controls().isEnabled(CProcHistoryOptionsDlg::IDC_SAVE), r.actionsOn) << r.enabled << r.show;
    EXPECT_EQ(dlg.controls().isEnabled(CProcHistoryOptionsDlg::IDC_SHOW), r.showOn) << r.enabled << r.show;
  }

  // Off with the show check set; switching on keeps the actions disabled; clearing the check enables them.
  CProcHistoryOptions options;
  options.Set(0, 0, 1);
  CProcHistoryOptionsDlg dlg(options);
  dlg.setHeadlessScript([](DialogBase& d) {
    // Setting the radio state and reporting the click are separate steps, as the enabling is
    // worked out in answer to the notification.
    d.CheckRadioButton(CProcHistoryOptionsDlg::IDC_OFF, CProcHistoryOptionsDlg::IDC_ON, CProcHistoryOptionsDlg::IDC_ON);
    d.notify(CProcHistoryOptionsDlg::IDC_ON, Notify::clicked);
    EXPECT_FALSE(d.controls().isEnabled(CProcHistoryOptionsDlg::IDC_PURGE));
    EXPECT_TRUE(d.controls().isEnabled(CProcHistoryOptionsDlg::IDC_SHOW));
    d.CheckDlgButton(CProcHistoryOptionsDlg::IDC_SHOW, 0);
    d.notify(CProcHistoryOptionsDlg::IDC_SHOW, Notify::clicked);
    EXPECT_TRUE(d.controls().isEnabled(CProcHistoryOptionsDlg::IDC_PURGE));
    d.CheckRadioButton(CProcHistoryOptionsDlg::IDC_PURGE, CProcHistoryOptionsDlg::IDC_SAVE,
                       CProcHistoryOptionsDlg::IDC_SAVE);
    d.notify(IDOK, Notify::clicked);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  CProcHistoryOptions edited;
  // History on, action 1 for save, prompt off: the three edits made by the script, in the order
  // Set() takes them.
  edited.Set(1, 1, 0);
  EXPECT_EQ(dlg.GetOptions(), edited);

  // Starts from the same 0,0,1 options. Switching history on and then cancelling must give those
  // back, so edits may not reach the result before OK.
  CProcHistoryOptionsDlg cancelled(options);
  cancelled.setHeadlessScript([](DialogBase& d) {
    d.CheckRadioButton(CProcHistoryOptionsDlg::IDC_OFF, CProcHistoryOptionsDlg::IDC_ON, CProcHistoryOptionsDlg::IDC_ON);
    d.notify(CProcHistoryOptionsDlg::IDC_ON, Notify::clicked);
    d.notify(IDCANCEL, Notify::clicked);
  });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(cancelled.GetOptions(), options);
}

TEST(ProcessingHistoryDlgTest, ButtonsGiveTheirCodesWithTheCheckBox) {
  // IDOK and IDPURGE give the same result, 7, so pressing Enter counts as a purge.
  const struct {
    int button;
    int check;
    int code;
  } runs[] = {
      {CProcessingHistoryDlg::IDPURGE, 1, 7},
      {CProcessingHistoryDlg::IDSAVE, 0, 6},
      {IDCANCEL, 1, 2},
      {IDOK, 0, 7},  // Enter: the default button purges
  };
  for (const auto& r : runs) {
    CProcessingHistoryDlg dlg("/data/run 1.dat");
    dlg.setHeadlessScript([&](DialogBase& d) {
      d.CheckDlgButton(CProcessingHistoryDlg::IDC_DONT_SHOW, r.check);
      d.notify(r.button, Notify::clicked);
    });
    EXPECT_EQ(dlg.DoModal(), r.code) << r.button;
    // The check box value is compared only for the runs that choose an action; what a cancelled
    // run leaves in m_dontShow isn't fixed here.
    if (r.code != IDCANCEL) {
      EXPECT_EQ(dlg.m_dontShow, r.check) << r.button;
    }
  }
  // The separator appears only with a path, so an empty path leaves the plain title.
  EXPECT_EQ(CProcessingHistoryDlg("/data/run 1.dat").Title(), "Processing History -- /data/run 1.dat");
  EXPECT_EQ(CProcessingHistoryDlg("").Title(), "Processing History");
}

TEST(RemoveHistoryDlgTest, ReturnsTheSelectedTitlesInListOrder) {
  // The empty title still takes a row, which keeps row numbers equal to positions in this vector:
  // "Truncate" is row 3.
  std::vector<std::string> titles = {"Smooth", "", "Baseline", "Truncate"};
  CRemoveHistoryDlg dlg;
  // The same vector is input and output. OK overwrites it with the selected titles, so it has to
  // outlive the dialog's run.
  dlg.m_pTitles = &titles;
  // A fixed 7 per character replaces real font measurement and makes the scroll extent
  // predictable.
  dlg.m_textWidth = [](const std::string& t) { return static_cast<int>(t.size()) * 7; };
  dlg.setHeadlessScript([](DialogBase& d) {
    Controls& c = d.controls();
    EXPECT_EQ(c.itemCount(CRemoveHistoryDlg::IDC_LIST), 4);
    EXPECT_TRUE(c.selectedItems(CRemoveHistoryDlg::IDC_LIST).empty());
    EXPECT_TRUE(c.isEnabled(CRemoveHistoryDlg::IDC_SELECT_ALL));
    // Rows are picked in the order 3, 1, 0 to show that the result follows the list and not the
    // clicks. Row 1 is the empty title, which is left out although selected, so two titles come
    // back.
    c.setSelected(CRemoveHistoryDlg::IDC_LIST, 3, true);
    c.setSelected(CRemoveHistoryDlg::IDC_LIST, 1, true);
    c.setSelected(CRemoveHistoryDlg::IDC_LIST, 0, true);
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(titles, (std::vector<std::string>{"Smooth", "Truncate"}));
  // The widest title sets the extent: "Baseline" and "Truncate" have 8 characters each, giving 56.
  EXPECT_EQ(dlg.horizontalExtent(), 8 * 7);

  // Select All toggles; all selected returns every title; Cancel keeps the caller's list.
  titles = {"a", "b"};
  CRemoveHistoryDlg all;
  all.m_pTitles = &titles;
  all.setHeadlessScript([](DialogBase& d) {
    d.notify(CRemoveHistoryDlg::IDC_SELECT_ALL, Notify::clicked);
    EXPECT_EQ(d.GetDlgItemText(CRemoveHistoryDlg::IDC_SELECT_ALL), "Deselect &All");
    EXPECT_EQ(d.controls().selectedItems(CRemoveHistoryDlg::IDC_LIST).size(), 2u);
    d.notify(CRemoveHistoryDlg::IDC_SELECT_ALL, Notify::clicked);
    EXPECT_EQ(d.GetDlgItemText(CRemoveHistoryDlg::IDC_SELECT_ALL), "Select &All");
    EXPECT_TRUE(d.controls().selectedItems(CRemoveHistoryDlg::IDC_LIST).empty());
    // One of two rows is selected now, a state in which the button must complete the selection and
    // not clear it.
    d.controls().setSelected(CRemoveHistoryDlg::IDC_LIST, 0, true);
    d.notify(CRemoveHistoryDlg::IDC_SELECT_ALL, Notify::clicked);  // not all: selects all
    EXPECT_EQ(d.controls().selectedItems(CRemoveHistoryDlg::IDC_LIST).size(), 2u);
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(all.DoModal(), IDOK);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));

  CRemoveHistoryDlg cancelled;
  cancelled.m_pTitles = &titles;
  cancelled.setHeadlessScript([](DialogBase& d) {
    d.controls().setSelected(CRemoveHistoryDlg::IDC_LIST, 0, true);
    d.notify(IDCANCEL, Notify::clicked);
  });
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(titles, (std::vector<std::string>{"a", "b"}));

  // With no titles there is nothing to select, yet OK must still be accepted and leave the vector
  // empty.
  std::vector<std::string> none;
  CRemoveHistoryDlg empty;
  empty.m_pTitles = &none;
  empty.setHeadlessScript([](DialogBase& d) {
    EXPECT_FALSE(d.controls().isEnabled(CRemoveHistoryDlg::IDC_SELECT_ALL));
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(empty.DoModal(), IDOK);
  EXPECT_TRUE(none.empty());
}

TEST(SelectSpectrumDlgTest, OneBasedOnScreenZeroBasedOut) {
  // The user sees numbers 1 to 12 and the caller gets 0 to 11, so "12" gives 11. Blanks around a
  // number are accepted. An integer outside the range gets the range message, while "2.5" and
  // empty text fail earlier as not being integers.
  const struct {
    const char* text;
    const char* message;  // null: accepted
    int index;
  } cases[] = {
      {"1", nullptr, 0},
      {"12", nullptr, 11},
      {" 7 ", nullptr, 6},
      {"0", "Please enter an integer between 1 and 12.", -1},
      {"13", "Please enter an integer between 1 and 12.", -1},
      {"abc", "Please enter an integer.", -1},
      {"", "Please enter an integer.", -1},
      {"2.5", "Please enter an integer.", -1},
  };
  for (const auto& c : cases) {
    CSelectSpectrumDlg dlg;
    dlg.m_count = 12;
    dlg.m_index = 4;
    dlg.setHeadlessScript([&](DialogBase& d) {
      // m_index is 4, so the field opens with 5.
      EXPECT_EQ(d.GetDlgItemText(CSelectSpectrumDlg::IDC_NUMBER), "5");
      EXPECT_EQ(d.controls().rangeMin(CSelectSpectrumDlg::IDC_SPIN), 1);
      EXPECT_EQ(d.controls().rangeMax(CSelectSpectrumDlg::IDC_SPIN), 12);
      d.SetDlgItemText(CSelectSpectrumDlg::IDC_NUMBER, c.text);
      ScriptedBoxes boxes;
      if (c.message) boxes.expect(c.message);
      d.notify(IDOK, Notify::clicked);
    });
    const int result = dlg.DoModal();
    // A refused OK doesn't close the dialog. The script has nothing more to do, and the run ends
    // as cancelled.
    EXPECT_EQ(result, c.message ? IDCANCEL : IDOK) << c.text;
    // The -1 in the refused rows is a filler that is never compared.
    if (!c.message) {
      EXPECT_EQ(dlg.m_index, c.index) << c.text;
    }
  }

  CSelectSpectrumDlg spun;
  spun.m_count = 3;
  spun.m_index = 2;
  spun.setHeadlessScript([](DialogBase& d) {
    // The field starts at 3, the last of three spectra, so a step up has nowhere to go. The
    // notification is still marked handled.
    Notification up{CSelectSpectrumDlg::IDC_SPIN, Notify::deltaPos};
    up.delta = 1;
    d.notify(up);
    EXPECT_TRUE(up.handled);
    EXPECT_EQ(d.GetDlgItemText(CSelectSpectrumDlg::IDC_NUMBER), "3");  // the top stays
    // The copy carries handled = true along with the control id, and the step is carried out all
    // the same: 3 becomes 2 on screen, which is index 1 for the caller.
    Notification down = up;
    down.delta = -1;
    d.notify(down);
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(spun.DoModal(), IDOK);
  EXPECT_EQ(spun.m_index, 1);
}

TEST(SignalToNoiseThresholdDlgTest, ReturnsTheThresholdWithinItsRange) {
  CSignalToNoiseThresholdDlg unchanged;
  unchanged.setHeadlessScript([](DialogBase& d) {
    EXPECT_EQ(d.GetDlgItemText(CSignalToNoiseThresholdDlg::IDC_THRESHOLD), "3");
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(unchanged.DoModal(), IDOK);
  EXPECT_EQ(unchanged.m_threshold, 3.0);

  // The lower limit itself is accepted. 1.1e306 fits a double but exceeds the limit, so it gets
  // the range message; 1e400 doesn't fit a double at all and is refused as no number. The 3.0 in
  // refused rows isn't compared.
  const struct {
    const char* text;
    const char* message;
    double value;
  } cases[] = {
      {"-1e306", nullptr, -1e306},
      {"12.5", nullptr, 12.5},
      {"1.1e306", "Please enter a number between -1e+306 and 1e+306.", 3.0},
      {"1e400", "Please enter a number.", 3.0},
      {"abc", "Please enter a number.", 3.0},
  };
  for (const auto& c : cases) {
    CSignalToNoiseThresholdDlg dlg;
    dlg.setHeadlessScript([&](DialogBase& d) {
      d.SetDlgItemText(CSignalToNoiseThresholdDlg::IDC_THRESHOLD, c.text);
      ScriptedBoxes boxes;
      if (c.message) boxes.expect(c.message);
      d.notify(IDOK, Notify::clicked);
    });
    EXPECT_EQ(dlg.DoModal(), c.message ? IDCANCEL : IDOK) << c.text;
    if (!c.message) {
      EXPECT_EQ(dlg.m_threshold, c.value) << c.text;
    }
  }
}

// Gives each test its own working folder plus two sample records, and reads written files back for
// comparison.
class CalibrationExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("cal-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }
  // Binary mode compares the exact bytes, with no line-end conversion. A file that can't be opened
  // reads as an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The first record has values that no double holds exactly, to bring out the printed precision;
  // the second has exact values and a 600-character title, longer than the dialog keeps.
  static std::vector<CalibrationRecord> Records() {
    CalibrationRecord a;
    a.constants[0] = 0.1;
    a.constants[1] = -2.5e-7;
    a.title = "Morning";
    CalibrationRecord b;
    b.constants[0] = 1234.5;
    b.constants[1] = 3;
    b.title = std::string(600, 't');
    return {a, b};
  }
  std::filesystem::path folder_;
};

TEST_F(CalibrationExportTest, WritesTheChosenConstantsAndStaysOpenAfterAFailedWrite) {
  CCalibrationExportDlg dlg(Records());
  // The title was 600 characters long and is cut to 512 when the dialog takes the records.
  EXPECT_EQ(dlg.records()[1].title.size(), 512u);
  // One answer per save request, used in order: a path whose parent folder is absent, a path that
  // is itself a folder, and one that can be written.
  std::vector<std::string> answers = {Path("missing/sub/out.cal"), folder_.string(), Path("out.cal")};
  int asked = 0;
  dlg.m_saveDialog = [&](const CCalibrationExportDlg::SaveRequest& r) {
    EXPECT_EQ(r.filter, "Calibration Files (*.cal)|*.cal||");
    EXPECT_EQ(r.defaultExtension, "cal");
    EXPECT_EQ(r.fileName, "*.cal");
    EXPECT_TRUE(r.overwritePrompt);
    return answers[static_cast<size_t>(asked++)];
  };
  dlg.setHeadlessScript([&](DialogBase& d) {
    Controls& c = d.controls();
    EXPECT_EQ(c.itemCount(CCalibrationExportDlg::IDC_LIST), 2);
    {
      ScriptedBoxes boxes;
      // The selection is checked before a file name is asked for, which is why asked is still 0
      // afterwards.
      boxes.expect("You must select a calibration to export.");
      d.notify(IDOK, Notify::clicked);
    }
    EXPECT_EQ(asked, 0);
    c.setCurSel(CCalibrationExportDlg::IDC_LIST, 0);
    d.notify(CCalibrationExportDlg::IDC_LIST, Notify::selChange);
    EXPECT_EQ(d.GetDlgItemText(CCalibrationExportDlg::IDC_TITLE), "Morning");
    for (int failing = 0; failing < 2; ++failing) {  // no folder; a folder in the way
      ScriptedBoxes boxes;
      boxes.expect("Failed to create new calibration file");
      d.notify(IDOK, Notify::clicked);
      EXPECT_FALSE(d.ended());
    }
    // A failed export must leave whatever already stood at the chosen path.
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
    d.notify(IDOK, Notify::clicked);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(asked, 3);
  // Twenty significant digits are written, enough to show the stored double nearest to 0.1. The
  // constants are separated by one blank, with no title and no line end.
  EXPECT_EQ(Read(Path("out.cal")), "0.10000000000000000555 -2.4999999999999998869E-07");
}

TEST_F(CalibrationExportTest, DoubleClickExportsAndReplacesAnOldFile) {
  {
    // The inner scope closes the stream, so the old text is on disk before the dialog opens the
    // same path.
    std::ofstream old(Path("old.cal"));
    old << "old contents\n";
  }
  CCalibrationExportDlg dlg(Records());
  dlg.m_saveDialog = [&](const CCalibrationExportDlg::SaveRequest&) { return Path("old.cal"); };
  dlg.setHeadlessScript([](DialogBase& d) {
    // The notification itself carries the row. Nothing was selected beforehand, so the double
    // click has to make row 1 current before exporting it.
    Notification n{CCalibrationExportDlg::IDC_LIST, Notify::doubleClicked};
    n.item = 1;
    d.notify(n);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.current(), 1);
  // The new text is shorter than the old, so leftovers would show if the file weren't emptied
  // first. Exact values print without trailing zeros.
  EXPECT_EQ(Read(Path("old.cal")), "1234.5 3");
}

}  // namespace
