/*
 * Exercises the reference mass editor in its two modes, using controls held in memory, scripted
 * message boxes and real files in a temporary directory. In selection mode it proposes the
 * reference nearest to a peak and returns the chosen fields; in edit mode it changes and saves a
 * reference file. Tests type into the fields, call the handlers, then look at the rows, the
 * selection and the pending-change state. Saved results are checked on disk, by their bytes or by
 * importing them again.
 */
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace caldlgtest;
using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = CRefMassDlg;

namespace {

// Three distinct ascending masses in the file's own form.
const char kRefText[] =
    "500.000000\t1\tr\tAlpha\tC1\r\n"
    "1000.250000\t1\ta\tBeta\tC2\r\n"
    "1500.500000\t2\tr\tGamma\tC3\r\n";

// Fixture with an editor over an imported three-row file. The dialog points to the file member,
// which is declared earlier and so outlives it, and the file dialog callback captures this, so an
// Editor must not be copied.
struct Editor {
  TempDir dir;
  CRefMassFile file;
  std::vector<std::string> answers;
  std::vector<vxcaldlg::FileRequest> requests;
  Dlg dlg;
  explicit Editor(bool editMode, bool withFile = true) : dlg(editMode) {
    RegisterStrings();
    if (withFile) {
      file.m_fileName = dir.Write("refs.ref", kRefText);
      EXPECT_TRUE(file.Import());
      dlg.m_pRefMassFile = &file;
    }
    // Replaces the file chooser: each request is recorded for later checks, and the queued paths
    // are handed out in order.
    dlg.m_fileDialog = [this](const vxcaldlg::FileRequest& r) {
      requests.push_back(r);
      if (answers.empty()) return std::string();
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
  }
  MemoryControls& c() { return dlg.memoryControls(); }
  std::vector<double> Masses() const {
    std::vector<double> m;
    for (const CRefMassInfo& r : dlg.Rows()) m.push_back(r.mass);
    return m;
  }
  // Types into the fields without changing a row; a following OnOK, OnInsert or OnUpdate has to
  // read them. The two mass type buttons are set as opposites, since nothing else here would clear
  // the other one.
  void Fields(const char* mass, const char* name, int average = 0, const char* charge = "1", const char* comp = "") {
    c().setText(Dlg::IDC_MASS, mass);
    c().setText(Dlg::IDC_NAME, name);
    c().setCheck(Dlg::IDC_RESOLVED, average ? 0 : 1);
    c().setCheck(Dlg::IDC_AVERAGE, average ? 1 : 0);
    c().setText(Dlg::IDC_CHARGE, charge);
    c().setText(Dlg::IDC_COMPOSITION, comp);
  }
};

TEST(RefMassDlg, SelectionModePreselectsTheNearestReferenceAndReturnsTheFields) {
  struct Case {
    double centroid;
    double expected;
  } cases[] = {{0.0, 500.0}, {990.0, 1000.25}, {1250.375, 1000.25}, {99999.0, 1500.5}};
  // There is no distance limit, so 99999 still picks 1500.5. The centroid 1250.375 lies 250.125
  // from both 1000.25 and 1500.5, and the tie goes to the lower mass.
  for (const Case& k : cases) {
    Editor e(false);
    const VXPeakTableElement peak = Peak(k.centroid);
    e.dlg.m_pPeak = &peak;
    EXPECT_FALSE(e.dlg.OnInitDialog());
    EXPECT_EQ(e.c().focusId(), IDOK);
    EXPECT_EQ(e.dlg.GetDlgItemText(IDOK), "&OK");
    EXPECT_FALSE(e.c().exists(IDCANCEL) && !e.c().isVisible(IDCANCEL));
    ASSERT_GE(e.dlg.m_nSelItem, 0) << k.centroid;
    EXPECT_EQ(e.dlg.Rows()[static_cast<size_t>(e.dlg.m_nSelItem)].mass, k.expected) << k.centroid;
    // The field shows up to 15 significant digits without trailing zeros, such as 1000.25, whereas
    // the list shows 1000.250000.
    EXPECT_EQ(e.c().text(Dlg::IDC_MASS), StringPrintf("%.15g", k.expected));
    // Preselecting a row fills the fields but does not count as a change.
    EXPECT_FALSE(e.dlg.SaveEnabled());
    e.dlg.OnOK();
    EXPECT_EQ(e.dlg.endCode(), IDOK);
    EXPECT_EQ(e.dlg.m_refInfo.mass, k.expected);
  }
  // The list texts of a row.
  Editor e(false);
  e.dlg.OnInitDialog();
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 1, 0), "1000.250000");
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 1, 1), "Average");
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 2, 1), "Resolved");
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 2, 3), "2");
}

// Covers text that is no finite number, masses that are not positive and charges outside -99 to
// 99. 1e400 overflows a double, and 4294967296 is 2 to the 32nd, which would wrap to 0 in 32 bits;
// it is refused as an integer before the range is looked at.
TEST(RefMassDlg, BadFieldsAreRefusedWithTheirMessage) {
  struct Case {
    const char* mass;
    const char* charge;
    const char* box;
  } cases[] = {
      {"", "1", "Please enter a number."},
      {"nan", "1", "Please enter a number."},
      {"1e400", "1", "Please enter a number."},
      {"0", "1", "Theoretical mass must be greater than 0."},
      {"-5", "1", "Theoretical mass must be greater than 0."},
      {"100", "-100", "Please enter an integer between -99 and 99."},
      {"100", "100", "Please enter an integer between -99 and 99."},
      {"100", "4294967296", "Please enter an integer."},
  };
  for (const Case& k : cases) {
    Editor e(false);
    e.dlg.OnInitDialog();
    e.Fields(k.mass, "X", 0, k.charge);
    ScriptedBoxes boxes;
    // The same message is expected twice because OnOK and OnInsert apply the same checks.
    boxes.expect(k.box).expect(k.box);
    e.dlg.OnOK();
    EXPECT_FALSE(e.dlg.ended()) << k.mass << " " << k.charge;
    e.dlg.OnInsert();
    EXPECT_EQ(e.dlg.Rows().size(), 3u);
  }
  // The largest finite mass is a mass.
  Editor e(false);
  e.dlg.OnInitDialog();
  e.Fields("1e308", "Big");
  e.dlg.OnInsert();
  EXPECT_EQ(e.dlg.Rows().back().mass, 1e308);
}

TEST(RefMassDlg, InsertUpdateDeleteKeepTheRowsSortedAndMarkTheFileChanged) {
  Editor e(false);
  e.dlg.OnInitDialog();
  // An equal reference only selects the listed row.
  e.Fields("1000.25", "Beta", 1, "1", "C2");
  // Name, type, charge and composition agree with the listed Beta row as well as the mass, so no
  // second row is added.
  e.dlg.OnInsert();
  EXPECT_EQ(e.Masses(), (std::vector<double>{500, 1000.25, 1500.5}));
  EXPECT_EQ(e.dlg.m_nSelItem, 1);
  EXPECT_FALSE(e.dlg.SaveEnabled());
  // A new one is placed by the sort column and selected.
  e.Fields("750", "New", 0, "3", "C9");
  e.dlg.OnInsert();
  EXPECT_EQ(e.Masses(), (std::vector<double>{500, 750, 1000.25, 1500.5}));
  EXPECT_EQ(e.dlg.m_nSelItem, 1);
  EXPECT_TRUE(e.dlg.SaveEnabled());
  // Update moves the row to its new place and keeps it selected.
  e.Fields("2000", "Moved", 0, "3", "C9");
  // Acts on the row that the insert left selected, the one at 750, which moves from index 1 to
  // index 3.
  e.dlg.OnUpdate();
  EXPECT_EQ(e.Masses(), (std::vector<double>{500, 1000.25, 1500.5, 2000}));
  EXPECT_EQ(e.dlg.m_nSelItem, 3);
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 3, 2), "Moved");
  // Sorting by name, then deleting the last row selects the one before it.
  e.dlg.OnColumnClick(2);
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 0, 2), "Alpha");
  EXPECT_EQ(e.c().itemText(Dlg::IDC_LIST, 3, 2), "Moved");
  // Names and masses happen to give the same order here, so row 3 is Moved and the row before it
  // is Gamma.
  e.dlg.SelectRow(3);
  e.dlg.OnDelete();
  EXPECT_EQ(e.dlg.m_nSelItem, 2);
  EXPECT_EQ(e.c().text(Dlg::IDC_NAME), "Gamma");
}

TEST(RefMassDlg, DeletingTheLastRowIsAChangeToSave) {
  Editor e(true);
  e.dlg.OnInitDialog();
  // Needs no SelectRow between the calls, because a row is selected after the start and again
  // after a deletion.
  for (int i = 0; i < 3; ++i) e.dlg.OnDelete();
  EXPECT_TRUE(e.dlg.Rows().empty());
  EXPECT_FALSE(e.c().isEnabled(Dlg::IDC_DELETE));
  EXPECT_FALSE(e.c().isEnabled(Dlg::IDC_SAVE_AS));
  EXPECT_EQ(e.c().focusId(), Dlg::IDC_NAME);
  // Save stays available for an emptied list although Save As does not, so that the deletions can
  // still reach the file.
  EXPECT_TRUE(e.dlg.SaveEnabled());
  ScriptedBoxes boxes;
  boxes.expect("Reference peak information has been changed. Do you want to save it?", IDYES);
  e.dlg.OnOK();
  EXPECT_EQ(e.dlg.endCode(), IDOK);
  EXPECT_EQ(ReadAll(e.file.m_fileName), "");
}

TEST(RefMassDlg, EditModeSavesUnchangedFilesByteForByteAndChangesReadBack) {
  // Starts without a file, so the focus goes to Browse and deleting is off until one is loaded.
  Editor e(true, false);
  EXPECT_FALSE(e.dlg.OnInitDialog());
  EXPECT_FALSE(e.c().isVisible(IDCANCEL));
  EXPECT_EQ(e.dlg.GetDlgItemText(IDOK), "&Close");
  EXPECT_EQ(e.c().focusId(), Dlg::IDC_BROWSE);
  EXPECT_FALSE(e.c().isEnabled(Dlg::IDC_DELETE));
  const std::string path = e.dir.Write("lab.ref", kRefText);
  e.answers = {path};
  e.dlg.OnBrowse();
  EXPECT_EQ(e.requests.back().filter, "Reference files (*.ref)|*.ref||");
  EXPECT_EQ(e.c().text(Dlg::IDC_FILE), path);
  EXPECT_EQ(e.dlg.Rows().size(), 3u);
  EXPECT_TRUE(e.c().isEnabled(Dlg::IDC_SAVE_AS));
  // Saved unchanged, the file keeps every byte.
  e.dlg.OnSave();
  EXPECT_EQ(ReadAll(path), kRefText);
  // Insert, update and delete, then save: the file reads back with the changes.
  e.Fields("250.5", "Ins", 1, "-2", "H2O");
  e.dlg.OnInsert();
  // The insert at 250.5 shifted the other rows down by one, which puts Gamma at 3 and Alpha at 1.
  e.dlg.SelectRow(3);  // Gamma
  e.Fields("1600", "Upd", 0, "4", "");
  e.dlg.OnUpdate();
  e.dlg.SelectRow(1);  // Alpha
  e.dlg.OnDelete();
  // Esc acts as "&Close": it asks about the changes; Cancel keeps the editor open.
  ScriptedBoxes boxes;
  boxes.expect("Reference peak information has been changed. Do you want to save it?", IDCANCEL)
      .expect("Reference peak information has been changed. Do you want to save it?", IDYES);
  e.dlg.OnCancel();
  EXPECT_FALSE(e.dlg.ended());
  // Ending through OnCancel still reports IDOK, since Cancel is hidden in edit mode and Esc stands
  // for Close.
  e.dlg.OnCancel();
  EXPECT_EQ(e.dlg.endCode(), IDOK);
  // A separate file object reads from disk, so the comparison cannot be met by rows still held in
  // the editor.
  CRefMassFile back;
  back.m_fileName = path;
  ASSERT_TRUE(back.Import());
  ASSERT_EQ(back.m_entries.size(), 3u);
  EXPECT_TRUE(back.m_entries[0] == CRefMassInfo(250.5, -2, 1, "Ins", "H2O"));
  EXPECT_TRUE(back.m_entries[1] == CRefMassInfo(1000.25, 1, 1, "Beta", "C2"));
  EXPECT_TRUE(back.m_entries[2] == CRefMassInfo(1600, 4, 0, "Upd", ""));
}

TEST(RefMassDlg, SaveAsChangesOnlyTheLastComponentsExtensionAndAsksBeforeReplacing) {
  Editor e(true);
  e.dlg.OnInitDialog();
  // The dot in the folder name is the point of the test: cutting the path at its first dot would
  // write a.ref next to the folder instead of a.b/refs.ref.
  std::filesystem::create_directories(e.dir.path / "a.b");
  const std::string chosen = e.dir.File("a.b/refs.txt");
  const std::string written = e.dir.File("a.b/refs.ref");
  e.answers = {chosen};
  e.dlg.OnSaveAs();
  EXPECT_EQ(e.requests.back().defaultExtension, "ref");
  EXPECT_EQ(e.requests.back().title, "Save Reference File As");
  EXPECT_EQ(ReadAll(written), kRefText);
  EXPECT_FALSE(std::filesystem::exists(e.dir.File("a.ref")));
  EXPECT_EQ(e.c().text(Dlg::IDC_FILE), written);
  // The file actually written exists now: the user is asked, and No leaves it alone.
  e.dlg.OnDelete();
  e.answers = {chosen};
  {
    ScriptedBoxes boxes;
    // The question names refs.ref, the path that will be written, and not the chosen refs.txt,
    // which does not exist.
    boxes.expect(written + " already exists.\nDo you want to replace it?", IDNO);
    e.dlg.OnSaveAs();
  }
  EXPECT_EQ(ReadAll(written), kRefText);
  EXPECT_TRUE(e.dlg.SaveEnabled());
}

TEST(RefMassDlg, AFileThatCannotBeWrittenKeepsTheChangeAndTheQuestion) {
  Editor e(true);
  e.dlg.OnInitDialog();
  e.dlg.OnDelete();
  // The parent folders do not exist, so opening the file for writing fails after the user has said
  // Yes. The editor then reports it and stays open with the change still pending.
  e.file.m_fileName = e.dir.File("missing/folder/x.ref");
  ScriptedBoxes boxes;
  boxes.expect("Reference peak information has been changed. Do you want to save it?", IDYES)
      .expect("Can't save any data in " + e.file.m_fileName);
  e.dlg.OnOK();
  EXPECT_FALSE(e.dlg.ended());
  EXPECT_TRUE(e.dlg.SaveEnabled());
}

TEST(RefMassDlg, SelectionModeCancelDiscardsWithoutAsking) {
  Editor e(false);
  e.dlg.OnInitDialog();
  e.dlg.OnDelete();
  const CRefMassInfo before = e.dlg.m_refInfo;
  e.dlg.OnCancel();
  EXPECT_EQ(e.dlg.endCode(), IDCANCEL);
  EXPECT_TRUE(e.dlg.m_refInfo == before);
  // The deletion touched the editor's own rows; the file object keeps its three entries when the
  // dialog is cancelled.
  EXPECT_EQ(e.file.m_entries.size(), 3u);
}

// Steps stop at 99 and -99 instead of wrapping round, and a step down from 0 goes on to the
// negative charge -1.
TEST(RefMassDlg, TheChargeArrowsStepWithinTheRange) {
  Editor e(false);
  e.dlg.OnInitDialog();
  struct Case {
    const char* start;
    int delta;
    const char* expected;
  } cases[] = {{"1", 1, "2"}, {"99", 1, "99"}, {"-99", -1, "-99"}, {"0", -1, "-1"}};
  for (const Case& k : cases) {
    e.c().setText(Dlg::IDC_CHARGE, k.start);
    Notification n{Dlg::IDC_CHARGE_SPIN, Notify::deltaPos};
    n.delta = k.delta;
    e.dlg.notify(n);
    EXPECT_TRUE(n.handled);
    EXPECT_EQ(e.c().text(Dlg::IDC_CHARGE), k.expected);
  }
}

}  // namespace
