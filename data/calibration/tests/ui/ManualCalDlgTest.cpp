/*
 * Exercises the manual calibration dialog against a recording view: the dialog keeps the matches
 * and its engine, and asks the view by message codes to supply an engine, match, solve, plot or
 * find the outlier. The tests compare the exact sequence of codes, because a refused step must
 * stop the ones after it. In these sequences 0 asks for the engine, 7 announces a status text, 2
 * solves and 8 asks for the outlier. The view may call back into the dialog while a message is
 * being handled, which is how failed fits and outlier removal are played. The last test covers the
 * plain peak list on its own.
 */
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace caldlgtest;
using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = CIntMassCalibDlg;

namespace {

// Expected when a peak comes without an engine, and when matching starts with an empty list and
// the active trace has none.
constexpr const char* kNoEngine =
    "There is no calibration information associated with this peak and thus it can't be calibrated.  Please choose "
    "from a different trace.";
// Expected when a new peak, or the trace to be matched, has an engine that doesn't fit the
// dialog's.
constexpr const char* kIncompatiblePeak =
    "This peak mass does not have the same calibration constants as the peaks you've already selected.  Please choose "
    "from the same trace or clear the current entries first.";
// Expected when solving, if the active trace is no longer compatible with the collected peaks.
constexpr const char* kIncompatibleTrace =
    "Currently active trace has different calibration constants than the trace, from which the reference peaks have "
    "been selected.  Please return to the original trace or clear the current reference entries first.";

// The dialog takes the view's handle, so the view is declared before it and destroyed after it.
struct Manual {
  TempDir dir;
  RecordingView view;
  Dlg dlg;
  CRefMassInfo pick = Ref(500, "Picked");
  std::vector<std::string> statuses;
  bool failFit = false;
  Manual() : dlg(view.handle()) {
    RegisterStrings();
    dlg.m_strProgramDir = dir.File("program/");
    dlg.m_strRefFile = dir.Write("refs.ref", "500\t1\tr\tA\tC\r\n1000\t1\tr\tB\tC\r\n");
    // Replaces the modal reference editor: whoever asks for a reference gets `pick`, mass 500
    // unless a test changes it, as if OK had been pressed.
    dlg.m_refMassRunner = [this](CRefMassDlg& editor) {
      editor.m_refInfo = pick;
      return IDOK;
    };
    view.answer = [this](const Message& m) {
      if (m.id != vxcaldlg::WM_MANUAL_CALIB) return;
      // The text is copied as each status message arrives, because the dialog keeps only the
      // latest one.
      if (m.wParam == Dlg::kStatus) statuses.push_back(dlg.m_strStatus);
      // Reports the failure from inside the solve message, so the dialog must look at the outcome
      // after that message returns.
      if (m.wParam == Dlg::kSolve && failFit) dlg.CalibFailed();
    };
    EXPECT_TRUE(dlg.Create());
    // Creation may send messages of its own; they are dropped so that each test's code list starts
    // empty.
    view.got.clear();
  }
  MemoryControls& c() { return dlg.memoryControls(); }
  std::vector<WPARAM> Codes() const { return view.codes(vxcaldlg::WM_MANUAL_CALIB); }
  std::vector<std::string> Column(int column) {
    std::vector<std::string> out;
    for (int i = 0; i < c().itemCount(Dlg::IDC_MATCH_LIST); ++i)
      out.push_back(c().itemText(Dlg::IDC_MATCH_LIST, i, column));
    return out;
  }
  // Adds a pair directly, without the reference editor and without handing over an engine.
  void AddMatch(double peak, double ref) {
    dlg.AddMatches(std::vector<VXPeakTableElement>{Peak(peak)}, std::vector<CRefMassInfo>{Ref(ref)});
  }
};

TEST(ManualCalDlg, PeaksNeedAnEngineCompatibleWithTheFirstPeaks) {
  Manual m;
  FakeEngine first(1), other(2);
  // The same group as `first` but another class, so only the class check can refuse it.
  OtherEngine otherClass(1);
  const VXPeakTableElement peak = Peak(501);
  {
    ScriptedBoxes boxes;
    boxes.expect(kNoEngine);
    EXPECT_FALSE(m.dlg.AddPeak(&peak, nullptr));
  }
  // The first accepted peak fixes the engine that later peaks are measured against.
  EXPECT_TRUE(m.dlg.AddPeak(&peak, &first));
  ASSERT_NE(m.dlg.m_pCalEngine, nullptr);
  for (VXAnalysisCalEngine* engine : std::vector<VXAnalysisCalEngine*>{&other, &otherClass}) {
    ScriptedBoxes boxes;
    boxes.expect(kIncompatiblePeak);
    EXPECT_FALSE(m.dlg.AddPeak(&peak, engine));
  }
  // The same peak with the same reference again adds nothing.
  EXPECT_TRUE(m.dlg.AddPeak(&peak, &first));
  EXPECT_EQ(m.c().itemCount(Dlg::IDC_MATCH_LIST), 1);
  // After "Delete Entire List" any trace is accepted and its engine becomes the dialog's.
  m.dlg.notify(Dlg::IDC_DELETE_ALL, Notify::clicked);
  EXPECT_EQ(m.statuses.back(), "Deleting all matches.");
  // Group 2 was refused above. It is accepted now because clearing the list also ends the tie to
  // the first engine.
  EXPECT_TRUE(m.dlg.AddPeak(&peak, &other));
  EXPECT_EQ(static_cast<FakeEngine*>(m.dlg.m_pCalEngine.get())->group, 2);
}

TEST(ManualCalDlg, MatchesArePlacedByValueAndShowTheirErrors) {
  Manual m;
  std::vector<VXPeakTableElement> peaks{Peak(1000.1), Peak(500.05), Peak(0.5), Peak(99)};
  std::vector<CRefMassInfo> refs{Ref(1000), Ref(500), Ref(0)};  // one short: the fourth peak is not read
  EXPECT_EQ(m.dlg.AddMatches(peaks, refs), 3);
  // The same three pairs again are recognised as duplicates, so none is added.
  EXPECT_EQ(m.dlg.AddMatches(peaks, refs), 0);
  // Given as 1000, 500, 0, the rows end up in ascending order of reference.
  EXPECT_EQ(m.Column(0), (std::vector<std::string>{"0.00000", "500.00000", "1000.00000"}));
  EXPECT_EQ(m.Column(1), (std::vector<std::string>{"0.50000", "500.05000", "1000.10000"}));
  EXPECT_EQ(m.Column(2), (std::vector<std::string>{"0.5000", "0.0500", "0.1000"}));
  // In ppm a reference of 0 has no relative error.
  m.c().setCurSel(Dlg::IDC_TOLERANCE_UNITS, 1);
  m.dlg.notify(Dlg::IDC_TOLERANCE_UNITS, Notify::selChange);
  EXPECT_EQ(m.dlg.m_strErrorTitle, "Initial Error (ppm)");
  // Relative error times a million: 0.05 / 500 and 0.1 / 1000 both give 100. Dividing by the
  // reference 0 has no result and shows as INF.
  EXPECT_EQ(m.Column(2), (std::vector<std::string>{"INF", "100.0000", "100.0000"}));
  // A column sort, then a new match still goes before the first greater reference.
  Notification n{Dlg::IDC_MATCH_LIST, Notify::headerClick};
  n.column = 2;
  m.dlg.notify(n);
  // INF sorts after the numbers, and the two equal errors of 100 keep the order they had.
  EXPECT_EQ(m.Column(0), (std::vector<std::string>{"500.00000", "1000.00000", "0.00000"}));
  m.AddMatch(750, 750);
  // 750 goes before 1000, the first greater reference from the top, although the list is now
  // sorted by error.
  EXPECT_EQ(m.Column(0), (std::vector<std::string>{"500.00000", "750.00000", "1000.00000", "0.00000"}));
  // Every change of the match set asks the view for the outlier.
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{8, 8, 8}));
}

TEST(ManualCalDlg, MatchPeaksTakesTheEngineFromTheViewFirst) {
  Manual m;
  m.dlg.notify(Dlg::IDC_MATCH, Notify::clicked);
  // The engine is asked for first, since an incompatible trace must be refused before the status
  // changes or any matching starts.
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{0, 7, 1}));
  EXPECT_EQ(m.view.codesUnderWait(vxcaldlg::WM_MANUAL_CALIB), (std::vector<WPARAM>{7, 1}));  // not the engine request
  EXPECT_EQ(m.statuses.back(), "Matching peaks against reference file.");
  // With rows, a trace of other constants is refused.
  m.AddMatch(500, 500);
  m.view.got.clear();
  // The next request hands out an engine of group 3, while the one the dialog took earlier is of
  // group 1.
  m.view.activeGroup = 3;
  {
    ScriptedBoxes boxes;
    boxes.expect(kIncompatiblePeak);
    m.dlg.notify(Dlg::IDC_MATCH, Notify::clicked);
  }
  // Only the engine request went out; the refusal came before the status and the match request.
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{0}));
  // An empty list and no engine in the active trace.
  Manual e;
  // With group 0 the view leaves the slot unfilled, which the dialog takes as a trace without an
  // engine.
  e.view.activeGroup = 0;
  ScriptedBoxes boxes;
  boxes.expect(kNoEngine);
  e.dlg.notify(Dlg::IDC_MATCH, Notify::clicked);
  EXPECT_EQ(e.Codes(), (std::vector<WPARAM>{0}));
}

TEST(ManualCalDlg, ApplyIsOfferedOnlyAfterAFitThatWorked) {
  Manual m;
  {
    ScriptedBoxes boxes;
    boxes.expect("You must have at least one peak and reference match in order to calibrate.");
    m.dlg.notify(Dlg::IDC_PLOT, Notify::clicked);
  }
  // Group 1 is also what the view hands out, so the compatibility check before the solve passes.
  FakeEngine engine(1);
  const VXPeakTableElement peak = Peak(500.2);
  ASSERT_TRUE(m.dlg.AddPeak(&peak, &engine));
  EXPECT_FALSE(m.c().isEnabled(Dlg::IDC_APPLY));
  // A failed fit: the view reports it during the solve; nothing is plotted and Apply stays off.
  m.failFit = true;
  m.view.got.clear();
  m.dlg.notify(Dlg::IDC_PLOT, Notify::clicked);
  // The sequence stops at the solve, code 2; a fit that works goes on with 7, 3, 0.
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{7, 0, 7, 2}));
  EXPECT_FALSE(m.dlg.m_bSolved);
  EXPECT_FALSE(m.c().isEnabled(Dlg::IDC_APPLY));
  // A fit that worked plots and offers Apply, until it is applied.
  m.failFit = false;
  m.view.got.clear();
  m.dlg.notify(Dlg::IDC_PLOT, Notify::clicked);
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{7, 0, 7, 2, 7, 3, 0}));
  // The only reference is the 500 that the scripted editor returned, not the peak's 500.2.
  EXPECT_EQ(m.dlg.m_arrRefMasses, (std::vector<double>{500}));
  EXPECT_TRUE(m.c().isEnabled(Dlg::IDC_APPLY));
  m.dlg.notify(Dlg::IDC_APPLY, Notify::clicked);
  EXPECT_EQ(m.statuses.back(), "Applying calibration.");
  // Applying uses the offer up, so Apply stays off until another fit has worked.
  EXPECT_FALSE(m.c().isEnabled(Dlg::IDC_APPLY));
  // The active trace changed: the solve is refused.
  m.view.activeGroup = 4;
  ScriptedBoxes boxes;
  boxes.expect(kIncompatibleTrace);
  EXPECT_FALSE(m.dlg.DoSolve());
}

TEST(ManualCalDlg, TheViewFlagsAndRemovesTheOutlier) {
  Manual m;
  m.AddMatch(500.1, 500);
  const VXPeakTableElement p1 = Peak(500.1);
  // With one row there is nothing to compare it with, so the request is ignored and the button
  // stays off.
  m.dlg.SetOutlier(p1, Ref(500));
  EXPECT_EQ(m.dlg.m_pOutlier, nullptr) << "a single row is never flagged";
  EXPECT_FALSE(m.c().isEnabled(Dlg::IDC_ELIMINATE_OUTLIER));
  m.AddMatch(1000.9, 1000);
  // The peak and reference passed here are new objects; the dialog finds the row by their values,
  // not by identity.
  m.dlg.SetOutlier(Peak(1000.9), Ref(1000));
  EXPECT_TRUE(m.c().isEnabled(Dlg::IDC_ELIMINATE_OUTLIER));
  std::vector<VXPeakTableElement> peaks;
  std::vector<CRefMassInfo> refs;
  EXPECT_EQ(m.dlg.GetEliminateOutlierInfo(peaks, refs), 1);
  EXPECT_EQ(refs.size(), 2u);
  m.view.got.clear();
  // This takes the place of the fixture's answer, so statuses are no longer collected from here
  // on. The row is removed while the dialog's own request is still being handled.
  m.view.answer = [&](const Message& msg) {
    if (msg.id == vxcaldlg::WM_MANUAL_CALIB && msg.wParam == Dlg::kOutlier) m.dlg.RemoveOutlier(true);
  };
  m.dlg.notify(Dlg::IDC_ELIMINATE_OUTLIER, Notify::clicked);
  // A single request: removing the row from inside the answer does not set off another one.
  EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{8}));
  EXPECT_EQ(m.Column(0), (std::vector<std::string>{"500.00000"}));
  // Only one row is left, and a single row has no outlier to remove.
  EXPECT_FALSE(m.c().isEnabled(Dlg::IDC_ELIMINATE_OUTLIER));
}

TEST(ManualCalDlg, DeletingSelectedMatchesCountsRowsFromOne) {
  Manual m;
  for (double v : {100.0, 200.0, 300.0}) m.AddMatch(v, v);
  m.c().setSelected(Dlg::IDC_MATCH_LIST, 1, true);
  m.c().setSelected(Dlg::IDC_MATCH_LIST, 2, true);
  // Setting the selection in the controls is followed by an explicit notification, on which the
  // dialog updates its Delete button.
  m.dlg.notify(Dlg::IDC_MATCH_LIST, Notify::selChange);
  EXPECT_TRUE(m.c().isEnabled(Dlg::IDC_DELETE_SELECTED));
  m.dlg.notify(Dlg::IDC_DELETE_SELECTED, Notify::clicked);
  // Rows 1 and 2 are selected. Deleting row 1 is reported as #2; the 300 then moves up into row 1,
  // so its deletion is reported as #2 as well.
  EXPECT_EQ(m.statuses, (std::vector<std::string>{"Deleting match #2.", "Deleting match #2."}));
  EXPECT_EQ(m.Column(0), (std::vector<std::string>{"100.00000"}));
  // Double click shows the reference.
  m.c().setSelected(Dlg::IDC_MATCH_LIST, 0, true);
  ScriptedBoxes boxes;
  // The texts come from the defaults of Ref: type 'r', name R, charge 1 and composition C1.
  boxes.expect("Resolved isotopic mass.\nMass = 100.000000\nName = R\nCharge = 1\nElemental Composition = C1");
  m.dlg.notify(Notification{Dlg::IDC_MATCH_LIST, Notify::doubleClicked, 0});
}

// Unit 0 is a percentage and is limited to 100, so 100.5 is refused; unit 1 has no upper limit, so
// 1e30 passes. A tolerance of 0 is allowed, a negative or empty one is not.
TEST(ManualCalDlg, ClosingNeedsValidFieldsAndPostsAfterTheWindowIsGone) {
  struct Case {
    int units;
    const char* minInt;
    const char* tolerance;
    const char* box;
  } cases[] = {
      {0, "100.5", "0.2", "Please enter a number between 0 and 100."},
      {1, "-1", "0.2", "Please enter a number larger or equal to 0."},
      {0, "5", "-0.1", "Please enter a number larger or equal to 0."},
      {0, "5", "", "Please enter a number."},
      {1, "1e30", "0", nullptr},
  };
  for (const Case& k : cases) {
    Manual m;
    m.AddMatch(100, 100);
    // Adding the match has already sent an outlier request, which must not count among the closing
    // codes.
    m.view.got.clear();
    m.c().setCurSel(Dlg::IDC_INTENSITY_UNITS, k.units);
    m.c().setText(Dlg::IDC_MIN_INTENSITY, k.minInt);
    m.c().setText(Dlg::IDC_MASS_TOLERANCE, k.tolerance);
    ScriptedBoxes boxes;
    if (k.box) boxes.expect(k.box);
    m.dlg.notify(Dlg::IDC_CLOSE, Notify::clicked);
    if (k.box) {
      // A refused field leaves the window open and the view untouched: not even the first closing
      // code is sent.
      EXPECT_TRUE(m.dlg.hasWindow()) << k.box;
      EXPECT_TRUE(m.Codes().empty());
      continue;
    }
    EXPECT_FALSE(m.dlg.hasWindow());
    EXPECT_TRUE(m.dlg.Matches().empty());
    // Code 6 is sent while the dialog closes. Code 5 is still in the queue and arrives only after
    // drain(), when the window is already gone.
    EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{6}));
    drain();
    EXPECT_EQ(m.Codes(), (std::vector<WPARAM>{6, 5}));
    EXPECT_TRUE(m.view.got.back().posted);
  }
}

}  // namespace

#include "data/calibration/ui/logic/CMassCalibPeaks.h"

namespace {

// Uses the list directly on controls in memory, with 7 as the control's id; no dialog or view
// takes part.
TEST(MassCalibPeaks, ListsMatchesAtTheTopWithDifferencesAndDeletesThroughItsMenu) {
  MemoryControls c;
  CMassCalibPeaks list(c, 7);
  list.SetLabels();
  std::vector<std::unique_ptr<CMatchHit>> m;
  // The apex of 99 differs from the centroid so that the row shows which of them is used.
  m.push_back(std::make_unique<CMatchHit>(Peak(100.2, 99), Ref(100), 0));
  m.push_back(std::make_unique<CMatchHit>(Peak(0.5), Ref(0), 0));
  EXPECT_EQ(list.AddMatches(m), 2);
  // Matches go in at the top, so the one added last, with reference 0, is row 0 and the first has
  // moved down to row 1.
  EXPECT_EQ(c.itemText(7, 0, 0), "0.00000");
  EXPECT_EQ(c.itemText(7, 1, 1), "100.20000");  // the centroid
  EXPECT_EQ(c.itemText(7, 1, 2), "0.2000");
  list.SetDiffUnits(1);
  EXPECT_EQ(c.state(7).columnTitles[2], "Diff (ppm)");
  EXPECT_EQ(c.itemText(7, 0, 2), "INF");
  // 0.2 / 100 times a million gives 2000; the row with reference 0 has no relative difference.
  EXPECT_EQ(c.itemText(7, 1, 2), "2000.0000");
  list.SortByColumn(2);
  // Sorting by difference puts 2000 before INF, so the two rows change places.
  EXPECT_EQ(c.itemText(7, 0, 0), "100.00000");
  EXPECT_EQ(list.OpenContextMenu(), "No data is selected");
  // With nothing selected the menu only shows its message, and choosing that entry must leave both
  // rows alone.
  list.ChooseContextEntry();
  EXPECT_EQ(c.itemCount(7), 2);
  c.setSelected(7, 1, true);
  // Row 1 is called "Item 1" here, while the dialog's status text calls the same row "match #2".
  EXPECT_EQ(list.OpenContextMenu(), "Delete Item 1");
  EXPECT_EQ(list.OpenContextMenu(), "");  // one menu at a time
  list.ChooseContextEntry();
  EXPECT_EQ(c.itemCount(7), 1);
  // The kept matches and the displayed rows must shrink together, or later row numbers would point
  // at the wrong match.
  EXPECT_EQ(list.Rows().size(), 1u);
  list.Clear();
  EXPECT_EQ(c.itemCount(7), 0);
}

}  // namespace
