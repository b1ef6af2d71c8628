/*
 * These tests run the automatic calibration dialog on in-memory controls, with a recording view in
 * place of its owner. Create sends the view code 1, the view answers by filling the dialog's
 * members and adding references, and the controls then show them. From there a test changes
 * controls, sends notifications or calls handlers, and checks the list, the focus and the codes
 * the view received: 2 for saved settings, 0 after closing. Message boxes are scripted beforehand,
 * and the file picker and the reference editor are replaced by callbacks.
 */
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "data/calibration/ui/logic/VXAutoCalDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace caldlgtest;
using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = VXAutoCalDlg;

namespace {

// Builds the text of a reference file with masses 100, 200 and so on, all of type 'r'. The names
// carry the index, so Ref3 is the third line, with mass 300, and a test can read the order from
// the names.
std::string RefLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += StringPrintf("%d.000000\t1\tr\tRef%d\tC%d\r\n", i * 100, i, i);
  return text;
}

// The view is declared before the dialog because the dialog's constructor needs its handle;
// members are built in this order and destroyed in reverse, so the view also outlives the dialog.
struct Auto {
  TempDir dir;
  RecordingView view;
  Dlg dlg;
  std::vector<CRefMassInfo> stored;  // what the view adds on 2212/1
  Auto() : dlg(view.handle()) {
    RegisterStrings();
    dlg.m_strProgramDir = dir.File("program/");
    // The lambda keeps this, so an Auto must stay where it was built: the answer in a copy would
    // still fill the first one's dialog. It runs during Create, which is why tests set stored
    // before that call.
    view.answer = [this](const Message& m) {
      // Codes 0 and 2 reach the view as well; without this test they would overwrite the settings
      // and add the references again.
      if (m.id != vxcaldlg::WM_AUTO_CALIB || m.wParam != 1) return;
      // The members still hold their constructor values when the view fills them.
      EXPECT_EQ(dlg.m_nToleranceUnits, -1);
      dlg.m_nIntensityUnits = 0;
      dlg.m_nToleranceUnits = 1;
      dlg.m_dMinIntensity = 5;
      dlg.m_dMassTolerance = 10;
      dlg.m_dMaxOutlierError = 20;
      dlg.m_nMinPeaksToMatch = 1;
      dlg.m_nWeightFactor = 2;
      for (const CRefMassInfo& r : stored) dlg.AddRefToList(r);
    };
  }
  MemoryControls& c() { return dlg.memoryControls(); }
  // Reads column 2, the name, from the top row down, so the result shows the order on screen.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 0; i < c().itemCount(Dlg::IDC_REF_LIST); ++i) out.push_back(c().itemText(Dlg::IDC_REF_LIST, i, 2));
    return out;
  }
};

TEST(AutoCalDlg, OpeningAsksTheViewThenShowsItsSettings) {
  Auto a;
  a.stored = {Ref(100, "A", 1, 'r'), Ref(200, "B", 2, 'a'), Ref(300, "C", 3, 'u')};
  // The path has to be set before Create, which imports the file: its three entries are in
  // m_refMassFile right after opening.
  a.dlg.m_strRefFile = a.dir.Write("refs.ref", RefLines(3));
  ASSERT_TRUE(a.dlg.Create());
  EXPECT_EQ(a.view.codes(vxcaldlg::WM_AUTO_CALIB), (std::vector<WPARAM>{1}));
  EXPECT_EQ(a.c().text(Dlg::IDC_OUTLIER_LABEL), "Max Outlier &Error (ppm)");
  EXPECT_EQ(a.c().curSel(Dlg::IDC_WEIGHT), 2);
  EXPECT_EQ(a.c().itemText(Dlg::IDC_WEIGHT, 1), "Inverse Width");
  EXPECT_EQ(a.c().itemText(Dlg::IDC_INTENSITY_UNITS, 0), "% Relative Intensity");
  EXPECT_EQ(a.c().text(Dlg::IDC_MASS_TOLERANCE), "10");
  EXPECT_EQ(a.dlg.m_refMassFile.m_entries.size(), 3u);
  // Each row goes to the top; only 'r' reads "Resolved".
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(a.c().itemText(Dlg::IDC_REF_LIST, 0, 1), "Average");
  EXPECT_EQ(a.c().itemText(Dlg::IDC_REF_LIST, 2, 1), "Resolved");
  EXPECT_EQ(a.c().itemText(Dlg::IDC_REF_LIST, 2, 0), "100.000000");
  // The tolerance unit renames the outlier label.
  a.c().setCurSel(Dlg::IDC_TOLERANCE_UNITS, 0);
  // The test sends the selection notification itself, since the label is renamed in the dialog's
  // handler for it.
  a.dlg.notify(Dlg::IDC_TOLERANCE_UNITS, Notify::selChange);
  EXPECT_EQ(a.c().text(Dlg::IDC_OUTLIER_LABEL), "Max Outlier &Error (m/z)");
  // Column clicks sort ascending, always.
  for (int i = 0; i < 2; ++i) {
    Notification n{Dlg::IDC_REF_LIST, Notify::headerClick};
    n.column = 3;
    a.dlg.notify(n);
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"A", "B", "C"}));
  }
  // Closing destroys the window first and posts 0 after it.
  a.dlg.notify(IDCANCEL, Notify::clicked);
  EXPECT_FALSE(a.dlg.hasWindow());
  EXPECT_TRUE(a.dlg.Refs().empty());
  // The closing code is posted, not sent, so the view still has just the opening 1 here and gets
  // the 0 once drain has run the queue.
  EXPECT_EQ(a.view.codes(vxcaldlg::WM_AUTO_CALIB), (std::vector<WPARAM>{1}));
  drain();
  ASSERT_EQ(a.view.got.size(), 2u);
  EXPECT_EQ(a.view.got.back().code, 0u);
  EXPECT_TRUE(a.view.got.back().posted);
}

// A column click sorts by that column only: references equal there keep the order they had.
TEST(AutoCalDlg, SortingKeepsTheOrderOfReferencesEqualInTheColumn) {
  Auto a;
  // Listed top first as C, B, A: the same type, charge and composition, different masses and names.
  a.stored = {Ref(100, "A"), Ref(300, "B"), Ref(200, "C")};
  ASSERT_TRUE(a.dlg.Create());
  ASSERT_EQ(a.Names(), (std::vector<std::string>{"C", "B", "A"}));
  for (int column : {1, 3, 4}) {
    Notification n{Dlg::IDC_REF_LIST, Notify::headerClick};
    n.column = column;
    a.dlg.notify(n);
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"C", "B", "A"})) << "column " << column;
  }
  // By mass the order is A with 100, C with 200, B with 300, which differs from both the listed
  // order and the order by name.
  Notification byMass{Dlg::IDC_REF_LIST, Notify::headerClick};
  byMass.column = 0;
  a.dlg.notify(byMass);
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"A", "C", "B"}));
}

TEST(AutoCalDlg, TheListHoldsAtMostTenReferencesWithoutDuplicates) {
  struct Case {
    int fileEntries;
    int listed;  // before "&Add All >>"
    bool box;
  } cases[] = {{10, 0, false}, {12, 0, true}, {3, 9, true}, {0, 0, false}};
  // The box appears when a reference is refused, not when the list becomes full: 10 entries into
  // an empty list fit silently. With 9 rows listed, the first of 3 file entries fills the list and
  // the next one brings the box. With 12 entries two are left over, yet one box is scripted.
  for (const Case& k : cases) {
    Auto a;
    // Masses from 5000 up differ from each other and from those in the file, so no row is dropped
    // as a duplicate and the counts simply add up.
    for (int i = 0; i < k.listed; ++i) a.stored.push_back(Ref(5000 + i, "Kept"));
    a.dlg.m_strRefFile = a.dir.Write("refs.ref", RefLines(k.fileEntries));
    a.dlg.Create();
    ScriptedBoxes boxes;
    if (k.box) boxes.expect("Maximum number of entries is 10.");
    a.dlg.OnAddAllRefs();
    const int expected = std::min(10, k.fileEntries + k.listed);
    EXPECT_EQ(a.c().itemCount(Dlg::IDC_REF_LIST), expected) << k.fileEntries;
    if (k.fileEntries == 10) {
      // The file's order, reversed.
      EXPECT_EQ(a.Names().front(), "Ref10");
      EXPECT_EQ(a.Names().back(), "Ref1");
      // A second pass only meets duplicates... and the cap.
      boxes.expect("Maximum number of entries is 10.");
      a.dlg.OnAddAllRefs();
      EXPECT_EQ(a.c().itemCount(Dlg::IDC_REF_LIST), 10);
    }
  }
  // An equal reference (all five fields) is skipped silently; one field apart is another reference.
  Auto a;
  a.dlg.Create();
  a.dlg.AddRefToList(Ref(100, "X"));
  a.dlg.AddRefToList(Ref(100, "X"));
  a.dlg.AddRefToList(Ref(100, "X", 2));
  EXPECT_EQ(a.dlg.Refs().size(), 2u);
}

TEST(AutoCalDlg, ReferencesComeFromTheEditorInSelectionMode) {
  Auto a;
  a.dlg.m_strRefFile = a.dir.Write("refs.ref", RefLines(2));
  const std::string other = a.dir.Write("other.ref", RefLines(1));
  int runs = 0;
  // Takes the place of running the editor. Its return value acts as the button pressed, and runs
  // counts how often the editor was opened.
  a.dlg.m_refMassRunner = [&](CRefMassDlg& editor) {
    ++runs;
    EXPECT_FALSE(editor.m_bEditMode);
    // The editor works on the dialog's own file object, not on a copy. That is why a file name
    // changed in the editor survives a cancel in the second run.
    EXPECT_EQ(editor.m_pRefMassFile, &a.dlg.m_refMassFile);
    EXPECT_EQ(editor.m_pPeak->centroidX, 0.0);
    if (runs == 1) {
      editor.m_refInfo = Ref(123.5, "Picked");
      return IDOK;
    }
    // Cancelled after opening another file: the field follows the file.
    editor.m_pRefMassFile->m_fileName = other;
    return IDCANCEL;
  };
  a.dlg.Create();
  a.dlg.OnAddRefFromFile();
  EXPECT_EQ(a.Names(), (std::vector<std::string>{"Picked"}));
  a.dlg.OnAddRefFromFile();
  EXPECT_EQ(a.dlg.m_strRefFile, other);
  EXPECT_EQ(a.c().text(Dlg::IDC_REF_FILE), other);
  // Full list: the editor does not open.
  for (int i = 0; i < 9; ++i) a.dlg.AddRefToList(Ref(1000 + i));
  ScriptedBoxes boxes;
  boxes.expect("Maximum number of entries is 10.");
  a.dlg.OnAddRefFromFile();
  EXPECT_EQ(runs, 2);
}

TEST(AutoCalDlg, SaveSettingsChecksInOrderAndSendsOnlyCompleteSettings) {
  // The rows pin down the order of the checks. A minimum of -3 with no references is reported as
  // too small, not as too few references. A minimum of 0 passes with an empty list but fails with
  // one row. The range 0 to 100 applies to intensity unit 0 alone, so 1e9 and -5 pass with unit 1.
  struct Case {
    const char* units;  // intensity unit index
    const char* minInt;
    const char* outlier;
    const char* minPeaks;
    int rows;
    const char* box;  // null: sent with 2
    int focus;
  } cases[] = {
      {"0", "0", "0.0001", "0", 0, nullptr, 0},
      {"0", "100", "1", "2", 2, nullptr, 0},
      {"1", "1e9", "1", "1", 1, nullptr, 0},
      {"1", "-5", "1", "1", 1, nullptr, 0},
      {"0", "100.5", "1", "1", 1, "Enter Min Intensity between 0 and 100 \nwhen using % relative intensity.", 25322},
      {"0", "-0.1", "1", "1", 1, "Enter Min Intensity between 0 and 100 \nwhen using % relative intensity.", 25322},
      {"0", "5", "0.00009", "1", 1,
       "You've specified an maximum outlier error which is essentially zero.\nPlease increase to at least .0001 to "
       "account for rounding errors.",
       25362},
      {"0", "5", "1", "0", 1, "You need to specify at least 1 match as a minimum.", 25319},
      {"0", "5", "1", "-3", 0, "You need to specify at least 1 match as a minimum.", 25319},
      {"0", "5", "1", "1", 0, "You have specified a minimum of 1 match but have only chosen 0 references.", 25319},
      {"0", "5", "1", "3", 2, "You have specified a minimum of 3 matches but have only chosen 2 references.", 25319},
      {"0", "5", "1", "3", 1, "You have specified a minimum of 3 matches but have only chosen 1 reference.", 25319},
      {"0", "5", "1", "3", 0, "You have specified a minimum of 3 matches but have only chosen 0 references.", 25319},
      // A field that is not a number stops everything: nothing half-read reaches the view.
      {"0", "5", "abc", "1", 1, "Please enter a number.", 25362},
      {"0", "5", "1", "4294967296", 1, "Please enter an integer.", 25319},
      {"0", "nan", "1", "1", 1, "Please enter a number.", 25322},
      {"0", "5", "1e400", "1", 1, "Please enter a number.", 25362},
  };
  for (const Case& k : cases) {
    Auto a;
    a.dlg.Create();
    for (int i = 0; i < k.rows; ++i) a.dlg.AddRefToList(Ref(100 + i));
    a.c().setCurSel(Dlg::IDC_INTENSITY_UNITS, k.units[0] - '0');
    a.c().setText(Dlg::IDC_MIN_INTENSITY, k.minInt);
    a.c().setText(Dlg::IDC_MAX_OUTLIER, k.outlier);
    a.c().setText(Dlg::IDC_MIN_PEAKS, k.minPeaks);
    // Differs from the 10 the view filled in, so finding 0.5 in the member after saving proves
    // that the control was read back.
    a.c().setText(Dlg::IDC_MASS_TOLERANCE, "0.5");
    ScriptedBoxes boxes;
    if (k.box) boxes.expect(k.box);
    a.dlg.notify(IDOK, Notify::clicked);
    const std::vector<WPARAM> sent = a.view.codes(vxcaldlg::WM_AUTO_CALIB);
    if (k.box) {
      // A refused save leaves the opening 1 as the sole message and puts the focus on the field to
      // correct.
      EXPECT_EQ(sent, (std::vector<WPARAM>{1})) << k.box;
      EXPECT_EQ(a.c().focusId(), k.focus) << k.box;
    } else {
      EXPECT_EQ(sent, (std::vector<WPARAM>{1, 2})) << k.minInt << " " << k.minPeaks;
      EXPECT_EQ(a.dlg.m_dMassTolerance, 0.5);
      EXPECT_TRUE(a.dlg.hasWindow());
    }
  }
}

TEST(AutoCalDlg, AMissingReferenceFileIsLookedForInTheProgramFolder) {
  Auto a;
  // The fixture stores this path without creating the folder. The dialog looks there for the bare
  // file name, so gone/lab.ref becomes program/lab.ref.
  std::filesystem::create_directories(a.dir.path / "program");
  const std::string moved = a.dir.Write("program/lab.ref", RefLines(2));
  a.dlg.m_strRefFile = a.dir.File("gone/lab.ref");
  {
    ScriptedBoxes boxes;
    boxes.expect(a.dir.File("gone/lab.ref") + " can not be found. Reset it to " + moved);
    a.dlg.Create();
  }
  EXPECT_EQ(a.c().text(Dlg::IDC_REF_FILE), moved);
  EXPECT_EQ(a.dlg.m_refMassFile.m_entries.size(), 2u);

  // Here the program folder holds no such file either, so the box names no replacement, and both
  // the field and the file name of the reference object are cleared.
  Auto b;
  b.dlg.m_strRefFile = b.dir.File("gone/nowhere.ref");
  {
    ScriptedBoxes boxes;
    boxes.expect(b.dir.File("gone/nowhere.ref") + " can not be found. ");
    b.dlg.Create();
  }
  EXPECT_EQ(b.c().text(Dlg::IDC_REF_FILE), "");
  EXPECT_TRUE(b.dlg.m_refMassFile.m_fileName.empty());
}

TEST(AutoCalDlg, SelectingANewFileImportsItWithoutTouchingTheList) {
  // Content does not decide whether a file is accepted. The second case has two lines without a
  // tab, the last without a line end, and each still becomes an entry; an empty file gives none.
  struct Case {
    const char* bytes;
    size_t entries;
  } cases[] = {{"", 0}, {"garbage without tabs\n\x01\x02", 2}, {"100\t1\tr\tA\tB\r\n200\t1\ta\tC\tD\r\n", 2}};
  for (const Case& k : cases) {
    Auto a;
    a.stored = {Ref(1, "Stays")};
    a.dlg.Create();
    const std::string path = a.dir.Write("new.ref", k.bytes);
    // Stands in for the file picker. The request must allow a name that does not exist yet and ask
    // before creating it, so the user can start a new reference file here.
    a.dlg.m_fileDialog = [&](const vxcaldlg::FileRequest& r) {
      EXPECT_FALSE(r.mustExist);
      EXPECT_TRUE(r.createPrompt);
      return path;
    };
    a.dlg.OnAutocalSelectFile();
    EXPECT_EQ(a.c().text(Dlg::IDC_REF_FILE), path);
    EXPECT_EQ(a.dlg.m_refMassFile.m_entries.size(), k.entries);
    EXPECT_EQ(a.Names(), (std::vector<std::string>{"Stays"}));
  }
}

}  // namespace
