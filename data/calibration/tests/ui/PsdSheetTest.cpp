/*
 * Drives the PSD property sheet and its Segments and Calibration pages without real windows, by
 * firing control notifications and reading control text back from memory. A page handler sends
 * numbered actions to a recording view, whose scripted answer calls straight back into the sheet
 * with matches or a fit failure, so the outcome is in place when the handler returns. The tests
 * then compare the order of the codes, which of them ran under a wait cursor, the list contents
 * and the button states. Message boxes are scripted per scope, and runner callbacks replace the
 * modal editors.
 */
#include "data/calibration/tests/ui/CalDlgTestSupport.h"
#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "data/calibration/ui/logic/PSDCalibDlgSettingsNames.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace caldlgtest;
using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Calib = CPSDCalibPropPage;
using Seg = CPSDSegPropPage;

namespace {

constexpr const char* kAskCalibration =
    "The latest calibration is not saved. Do you want to save the latest calibration?";
constexpr const char* kAskPrecursor =
    "The new precursor mass setting is not saved. Do you want to save the new precursor mass?";

// Each pair is an entry number and a ratio. The Segments page multiplies the ratio by the
// precursor mass to get the mass shown in column 2.
CPSDSegListInfo Segments(std::initializer_list<std::pair<int, double>> rows) {
  CPSDSegListInfo info;
  for (auto [entry, ratio] : rows) info.AddRow(entry, ratio, 0.0);
  return info;
}

// Fixture that joins the sheet to the view answering it. The answer callback captures this, so a
// Psd has to stay where it was built and must not be copied. The sheet is declared after the
// directory and the view, which means it is destroyed before them.
struct Psd {
  TempDir dir;
  RecordingView view;
  CPSDPropSheet sheet;
  CPSDCalibListInfo matchResult;  // what the view answers to a match
  std::vector<std::string> statuses;
  std::vector<double> masses;  // precursor masses carried by 2222/4 and /5
  // When set, the view answers action 3 with CalibFailed, as if the fit had not succeeded.
  bool failFit = false;
  CPSDCalibDlgSettings settings;

  explicit Psd(int page = 1) {
    RegisterStrings();
    // The sort order is static and outlives a page, so a header click in an earlier test would
    // otherwise change the row order seen here.
    Calib::ResetSortOrder();
    settings.SetCalibDlgData(dir.Write("refs.ref", "100\t1\tr\tA\tC\r\n500\t1\tr\tB\tC\r\n900\t1\tr\tC\tC\r\n"), 0.5,
                             2.0, eMZ, eRelIntensity, eHeight);
    // Plays the owner of the spectrum. Action 0 carries a status text, 2 asks for matches and 3
    // asks for a fit; the reply reaches the sheet while the page is still inside its own send.
    // Actions 4 and 5 may come without a mass, hence the null check before one is recorded.
    view.answer = [this](const Message& m) {
      if (m.id != vxcaldlg::WM_PSD_ACTION) return;
      if (m.wParam == 0) statuses.push_back(*m.ref.get<std::string>());
      if (m.wParam == 2) sheet.UpdateCalibData(matchResult);
      if (m.wParam == 3 && failFit) sheet.CalibFailed();
      if ((m.wParam == 4 || m.wParam == 5) && m.ref.get<double>()) masses.push_back(*m.ref.get<double>());
    };
    const CPSDSegListInfo rows = Segments({{1, 1.0}, {2, 0.5}, {3, 0.25}});
    EXPECT_TRUE(sheet.Create(view.handle(), &rows, 2000.0, settings, page));
  }
  Calib& cal() { return sheet.CalibPage(); }
  Seg& seg() { return sheet.SegPage(); }
  MemoryControls& cc() { return cal().memoryControls(); }
  MemoryControls& sc() { return seg().memoryControls(); }
  std::vector<WPARAM> Codes(UINT id = vxcaldlg::WM_PSD_ACTION) const { return view.codes(id); }
  // Reads the displayed text row by row, so a comparison checks the number format and the row
  // order as well as the values.
  std::vector<std::string> Column(MemoryControls& c, int list, int column) {
    std::vector<std::string> out;
    for (int i = 0; i < c.itemCount(list); ++i) out.push_back(c.itemText(list, i, column));
    return out;
  }
  // Stages the next match result without touching the sheet. The rows appear once the view answers
  // action 2, or when a test hands matchResult to UpdateCalibData itself. Starting from an empty
  // list keeps rows of an earlier call out.
  void Matched(std::initializer_list<std::pair<double, double>> pairs, long segment = 1) {
    matchResult = CPSDCalibListInfo();
    for (auto [ref, peak] : pairs) matchResult.AddRow(Ref(ref), Peak(peak), 0.5, segment, 0.0);
  }
};

// Page indexes outside the sheet, here 7 and -1, fall back to page 0 with its caption. The
// Segments page is created and filled even when the Calibration page is the one opened.
TEST(PsdSheet, CreateOpensThePageWithItsCaptionAndTheSettings) {
  struct Case {
    int page;
    int active;
    const char* caption;
  } cases[] = {
      {0, 0, "PSD Processing"}, {1, 1, "PSD Calibration"}, {7, 0, "PSD Processing"}, {-1, 0, "PSD Processing"}};
  for (const Case& k : cases) {
    Psd p(k.page);
    EXPECT_EQ(p.sheet.GetActiveIndex(), k.active);
    EXPECT_EQ(p.sheet.Caption(), k.caption);
    EXPECT_TRUE(p.seg().created());
    EXPECT_EQ(p.sc().text(Seg::IDC_PREC_MASS), "2000");
    // Ratios 1.0, 0.5 and 0.25 of the precursor mass 2000 give 2000, 1000 and 500.
    EXPECT_EQ(p.Column(p.sc(), Seg::IDC_LIST, 2), (std::vector<std::string>{"2000.000", "1000.000", "500.000"}));
  }
  Psd p;
  // The settings' intensity unit 1 is "% Relative intensity", after the sorted combo's "% Relative area".
  EXPECT_EQ(p.cc().curSel(Calib::IDC_INTENSITY_UNITS), 1);
  EXPECT_EQ(p.cc().itemText(Calib::IDC_INTENSITY_UNITS, 1), "% Relative intensity");
  EXPECT_EQ(p.cc().curSel(Calib::IDC_WEIGHT), 2);
  EXPECT_EQ(p.cc().text(Calib::IDC_MASS_TOLERANCE), "0.5");
  EXPECT_EQ(p.sheet.GetCurRefMassInfoArr().size(), 3u);
  // With no matches yet there is nothing to fit, so solving starts out disabled.
  EXPECT_FALSE(p.cc().isEnabled(Calib::IDC_SOLVE_PLOT));
  EXPECT_TRUE(p.sheet.GetCurSegmentNums().empty());
  // The default record and its persisted names.
  CPSDCalibDlgSettings d;
  EXPECT_EQ(d.GetIntensityUnits(), eRelIntensity);
  EXPECT_EQ(d.GetMassTolerance(), 0.2);
  EXPECT_EQ(CPSDCalibDlgSettings::GetDefaultMassToleranceStr(), "0.2");
  EXPECT_EQ(CPSDCalibDlgSettings::GetDefaultMinIntensityStr(), "5");
  EXPECT_STREQ(vxcaldlg::kPSDCalibSettingsGroup, "PSDCalibDlgSettings");
}

TEST(PsdSheet, MatchesArePlacedByValueOnceEachAndTheSheetFollows) {
  Psd p;
  // The pairs are staged out of order on purpose: the list has to come out as 0, 500, 1000.
  p.Matched({{1000, 1000.2}, {500, 500.1}, {0, 0.3}});
  p.cal().notify(Calib::IDC_MATCH, Notify::clicked);
  // Action 1 goes out first and before the wait cursor is set; the status and the match request
  // follow under it.
  EXPECT_EQ(p.Codes(), (std::vector<WPARAM>{1, 0, 2}));
  EXPECT_EQ(p.view.codesUnderWait(vxcaldlg::WM_PSD_ACTION), (std::vector<WPARAM>{0, 2}));
  EXPECT_EQ(p.statuses.back(), "Matching peaks against reference file.");
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 0), (std::vector<std::string>{"0.000", "500.000", "1000.000"}));
  // The error is peak minus reference, for example 500.1 - 500 = 0.10000.
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 3), (std::vector<std::string>{"0.30000", "0.10000", "0.20000"}));
  EXPECT_EQ(p.sheet.GetCalibListInfo().GetNumRows(), 3);
  // In ppm three decimals, and a reference of 0 has no relative error.
  const int before = p.cal().ListUpdates();
  // Switching the unit recomputes the error texts: 0.1 / 500 and 0.2 / 1000 both make 200 ppm,
  // while dividing by the reference 0 is shown as INF. The whole change may cost a single list
  // update.
  p.cc().setCurSel(Calib::IDC_TOLERANCE_UNITS, 1);
  p.cal().notify(Calib::IDC_TOLERANCE_UNITS, Notify::selChange);
  EXPECT_EQ(p.cc().state(Calib::IDC_LIST).columnTitles[3], "Error (ppm)");
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 3), (std::vector<std::string>{"INF", "200.000", "200.000"}));
  EXPECT_EQ(p.cal().ListUpdates(), before + 1);
  // The error column sorts ascending, then descending; the error without a value stays last.
  Notification n{Calib::IDC_LIST, Notify::headerClick};
  // Both finite errors read 200.000, so the visible effect of the click is that the INF row moves
  // from the top to the bottom.
  n.column = 3;
  p.cal().notify(n);
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 0), (std::vector<std::string>{"500.000", "1000.000", "0.000"}));
  p.Matched({{250, 250.1}});
  // Called directly, without a request to the view, to show that a new result replaces the three
  // old rows instead of being added to them.
  p.sheet.UpdateCalibData(p.matchResult);  // replaces the rows
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 0), (std::vector<std::string>{"250.000"}));
  // A match that finds nothing says so.
  p.Matched({});
  ScriptedBoxes boxes;
  boxes.expect("No peaks matching the search criteria have been found.");
  p.cal().notify(Calib::IDC_DELETE_ALL, Notify::clicked);
  p.cal().notify(Calib::IDC_MATCH, Notify::clicked);
}

// Follows solve and apply through the view. Solve needs at least one match, a successful fit
// enables Apply, and Apply disables itself again once used.
TEST(PsdSheet, SolveAndPlotAsksTheViewAndAFailedFitOffersNoApply) {
  Psd p;
  {
    ScriptedBoxes boxes;
    boxes.expect(
        "Calibration can't be performed, because no matches exist. At least one peak and reference match must exist "
        "in order to calibrate.");
    p.cal().OnSolveAndPlot();
  }
  p.Matched({{500, 500.1}, {900, 900.3}}, 2);
  p.cal().OnMatch();
  // Drops the messages of the match so that the codes below belong to the solve alone.
  p.view.got.clear();
  p.cal().notify(Calib::IDC_SOLVE_PLOT, Notify::clicked);
  // The fit request 3 is followed by a second status and the replot 4 when the fit succeeds.
  // Unlike a plain match, the leading action 1 is sent under the wait cursor too.
  EXPECT_EQ(p.Codes(), (std::vector<WPARAM>{1, 0, 3, 0, 4}));
  EXPECT_EQ(p.view.codesUnderWait(vxcaldlg::WM_PSD_ACTION), p.Codes());
  EXPECT_EQ(p.sheet.GetCurMatchedRefMassInfoArr().size(), 2u);
  // There is one number per matched row, not one per distinct segment, so two matches on segment 2
  // give 2 twice.
  EXPECT_EQ(p.sheet.GetCurSegmentNums(), (std::vector<long>{2, 2}));
  EXPECT_TRUE(p.cc().isEnabled(Calib::IDC_APPLY));
  // Matching and the editor still get every entry of the file after the solve.
  EXPECT_EQ(p.sheet.GetCurRefMassInfoArr().size(), 3u);
  size_t offered = 0;
  // Stands in for the modal editor: it notes how many references the editor was offered and
  // cancels, which makes AddPeak return false.
  p.cal().m_refMassRunner = [&](CRefMassDlg& editor) {
    offered = editor.m_pRefMassFile->m_entries.size();
    return IDCANCEL;
  };
  FakeEngine engine(1);
  const VXPeakTableElement peak = Peak(100.2);
  EXPECT_FALSE(p.sheet.AddPeak(&peak, 1, &engine));
  EXPECT_EQ(offered, 3u);
  // Apply once; then a failed fit leaves Apply off and plots nothing.
  p.view.got.clear();
  p.cal().notify(Calib::IDC_APPLY, Notify::clicked);
  EXPECT_EQ(p.statuses.back(), "Applying calibration and replotting the spectrum.");
  EXPECT_EQ(p.view.codesUnderWait(vxcaldlg::WM_PSD_ACTION), (std::vector<WPARAM>{0, 5}));
  // Each wait scope opened by the handlers has been closed again, so the cursor is not left busy.
  EXPECT_EQ(korvane::ui::WaitScopeDepth(), 0);
  EXPECT_FALSE(p.cc().isEnabled(Calib::IDC_APPLY));
  p.failFit = true;
  p.view.got.clear();
  p.cal().notify(Calib::IDC_SOLVE_PLOT, Notify::clicked);
  // CalibFailed arrives while action 3 is still being sent, so the page knows of the failure
  // before it would go on to the second status and action 4.
  EXPECT_EQ(p.Codes(), (std::vector<WPARAM>{1, 0, 3}));
  EXPECT_FALSE(p.cc().isEnabled(Calib::IDC_APPLY));
  // A trace of other constants is refused.
  p.view.activeGroup = 9;
  ScriptedBoxes boxes;
  boxes.expect(
      "Currently active trace has different calibration constants than the trace, from which the reference peaks "
      "have been selected.  Please return to the original trace or clear the current reference entries first.");
  p.cal().OnMatch();
}

// The fake engine's number tells calibration constants apart: rows taken with engine 1 block a
// peak from engine 2. The ratio column comes from the engine's PSDMirrorRatio text, 0.75, shown
// with four decimals.
TEST(PsdSheet, AddPeakAppendsOneRowWithTheSegmentsMirrorRatio) {
  Psd p;
  p.cal().m_refMassRunner = [](CRefMassDlg& editor) {
    editor.m_refInfo = Ref(500);
    return IDOK;
  };
  FakeEngine engine(1, {{"PSDMirrorRatio", "0.75"}});
  FakeEngine other(2);
  const VXPeakTableElement peak = Peak(500.2);
  EXPECT_TRUE(p.sheet.AddPeak(&peak, 3, &engine));
  // Adding an equal peak still counts as success, although the list does not grow.
  EXPECT_TRUE(p.sheet.AddPeak(&peak, 3, &engine));  // equal: one row
  EXPECT_EQ(p.Column(p.cc(), Calib::IDC_LIST, 2), (std::vector<std::string>{"0.7500"}));
  ScriptedBoxes boxes;
  boxes.expect(
      "This peak mass does not have the same calibration constants as the peaks you've already selected.  Please "
      "choose from the same trace or clear the current entries first.");
  EXPECT_FALSE(p.sheet.AddPeak(&peak, 3, &other));
}

// Closing asks the Calibration page first and then the Segments page, and either can refuse.
// Nothing may be torn down until both have agreed, otherwise a refused close would leave an open
// sheet with emptied lists.
TEST(PsdSheet, AVetoedCloseKeepsBothListsAndALaterCloseTakesTheValues) {
  Psd p;
  p.Matched({{500, 500.1}});
  p.cal().OnMatch();
  // Solving without applying is what leaves the calibration unsaved and makes the close ask about
  // it.
  p.cal().OnSolveAndPlot();
  p.sc().setSelected(Seg::IDC_LIST, 0, true);
  {
    ScriptedBoxes boxes;
    boxes.expect(kAskCalibration, IDCANCEL);
    p.sheet.DoClose();
  }
  EXPECT_TRUE(p.sheet.WindowOpen());
  EXPECT_EQ(p.cc().itemCount(Calib::IDC_LIST), 1);
  // A completed close removes the columns, so four columns prove that the page was not partly
  // taken down.
  EXPECT_EQ(p.cc().columnCount(Calib::IDC_LIST), 4);
  EXPECT_EQ(p.sc().itemCount(Seg::IDC_LIST), 3);
  // A field that does not read vetoes as well.
  p.cc().setText(Calib::IDC_MASS_TOLERANCE, "abc");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number.");
    p.sheet.DoClose();
  }
  EXPECT_TRUE(p.sheet.WindowOpen());
  EXPECT_EQ(p.cc().columnCount(Calib::IDC_LIST), 4);
  p.cc().setText(Calib::IDC_MASS_TOLERANCE, "0.75");
  // The Segments page vetoes after the Calibration page agreed: still whole.
  p.seg().m_precMassRunner = [](CPSDPrecMassChangeDlg& d) {
    d.m_dPrecMass = 1800;
    return IDOK;
  };
  // Leaves 1800 as a pending mass, which gives the Segments page a question of its own.
  p.seg().OnBtnChangeMass();
  {
    ScriptedBoxes boxes;
    boxes.expect(kAskCalibration, IDNO).expect(kAskPrecursor, IDCANCEL);
    p.sheet.DoClose();
  }
  EXPECT_TRUE(p.sheet.WindowOpen());
  EXPECT_EQ(p.cc().itemCount(Calib::IDC_LIST), 1);
  EXPECT_EQ(p.sc().itemCount(Seg::IDC_LIST), 3);
  {
    ScriptedBoxes boxes;
    // The earlier No already settled the calibration, so this attempt asks about the precursor
    // mass alone.
    boxes.expect(kAskPrecursor, IDNO);
    p.sheet.DoClose();
  }
  EXPECT_FALSE(p.sheet.WindowOpen());
  EXPECT_EQ(p.cc().columnCount(Calib::IDC_LIST), 0);
  // The discarded 1800 does not reach the saved value, while the tolerance typed before the close
  // does. The matches also stay readable from the sheet after its list controls are emptied.
  EXPECT_EQ(p.sheet.GetSavedPrecMass(), 2000.0);
  EXPECT_EQ(p.sheet.GetSavedMassTolerance(), 0.75);
  EXPECT_EQ(p.sheet.GetSettingsStruct().GetMassTolerance(), 0.75);
  EXPECT_EQ(p.sheet.GetSettingsStruct().GetWeightFactor(), eHeight);
  EXPECT_EQ(p.sheet.GetCalibListInfo().GetNumRows(), 1);
  // The closed message is posted rather than sent, so it shows up only after the queue is drained.
  EXPECT_TRUE(p.Codes(vxcaldlg::WM_PSD_SHEET_CLOSED).empty());
  drain();
  EXPECT_EQ(p.Codes(vxcaldlg::WM_PSD_SHEET_CLOSED), (std::vector<WPARAM>{0}));
  EXPECT_TRUE(p.view.got.back().posted);
}

// Keeps the typed, pending mass apart from the applied one. A change is marked and can be
// previewed by stitching, but a discard or a failed calibration goes back to the mass applied
// last.
TEST(PsdSheet, PrecursorMassChangesWaitForApplyAndADiscardRestoresTheAppliedOne) {
  Psd p(0);
  std::vector<double> typed;
  // Takes one queued mass per opening, so typed must hold a value before each OnBtnChangeMass;
  // front() on an empty vector is undefined.
  p.seg().m_precMassRunner = [&](CPSDPrecMassChangeDlg& d) {
    EXPECT_EQ(d.m_dPrecMass, p.seg().GetPrecMass());
    d.m_dPrecMass = typed.front();
    typed.erase(typed.begin());
    return IDOK;
  };
  // The same mass changes nothing.
  typed = {2000};
  p.seg().OnBtnChangeMass();
  EXPECT_FALSE(p.sc().isEnabled(Seg::IDC_APPLY));
  p.seg().OnBtnStitch();
  // With no pending mass, stitching sends its own message and no action code.
  EXPECT_EQ(p.Codes(vxcaldlg::WM_PSD_STITCH), (std::vector<WPARAM>{0}));
  EXPECT_EQ(p.view.codesUnderWait(vxcaldlg::WM_PSD_STITCH), (std::vector<WPARAM>{0}));
  // Two changes, then generate with the new mass, then discard: the loaded mass comes back.
  typed = {1000, 1500};
  p.seg().OnBtnChangeMass();
  EXPECT_EQ(p.sc().text(Seg::IDC_LABEL), "Precursor mass*:");
  // The pending mass 1000 times the ratio 1.0 of the first row, now with six decimals instead of
  // three.
  EXPECT_EQ(p.Column(p.sc(), Seg::IDC_LIST, 2)[0], "1000.000000");
  p.seg().OnBtnChangeMass();
  p.seg().OnBtnStitch();
  // The first stitch added no action, and the intermediate 1000 was never sent; the one action 4
  // carries 1500.
  EXPECT_EQ(p.Codes(), (std::vector<WPARAM>{4}));
  EXPECT_EQ(p.masses, (std::vector<double>{1500}));
  {
    ScriptedBoxes boxes;
    boxes.expect(kAskPrecursor, IDNO);
    EXPECT_TRUE(p.seg().ClosePageCleanUp());
  }
  EXPECT_EQ(p.seg().GetPrecMass(), 2000.0);
  EXPECT_EQ(p.sc().text(Seg::IDC_LABEL), "Precursor mass:");
  // Applying a new mass stitches, applies and empties the Calibration page's matches in m/z.
  ASSERT_TRUE(p.sheet.SetActivePage(1));
  // Puts the error column in ppm first, so that the return to m/z after applying can be seen.
  p.cc().setCurSel(Calib::IDC_TOLERANCE_UNITS, 1);
  p.cal().notify(Calib::IDC_TOLERANCE_UNITS, Notify::selChange);
  p.Matched({{500, 500.1}});
  p.cal().OnMatch();
  ASSERT_TRUE(p.sheet.SetActivePage(0));
  typed = {2500};
  p.seg().OnBtnChangeMass();
  p.view.got.clear();
  p.seg().notify(Seg::IDC_APPLY, Notify::clicked);
  EXPECT_EQ(p.Codes(), (std::vector<WPARAM>{4, 0, 5}));
  EXPECT_EQ(p.statuses.back(), "Replotting the composite spectrum and applying new precursor mass to disk.");
  EXPECT_EQ(p.cc().itemCount(Calib::IDC_LIST), 0);
  EXPECT_EQ(p.cc().state(Calib::IDC_LIST).columnTitles[3], "Error (m/z)");
  // A failed calibration while the page is active restores the applied mass.
  typed = {3000};
  p.seg().OnBtnChangeMass();
  p.sheet.CalibFailed();
  // The fallback is 2500 and no longer the loaded 2000, because applying made 2500 the new base.
  EXPECT_EQ(p.seg().GetPrecMass(), 2500.0);
  EXPECT_FALSE(p.sc().isEnabled(Seg::IDC_APPLY));
}

// The message carries the entry number minus one, taken from the row and not from its position:
// entry 100 in the first row sends 99. Entries 0 and -5 are passed on as -1 and -6 without
// clamping.
TEST(PsdSheet, DoubleClickSendsTheSelectedRowsSegmentIndex) {
  struct Case {
    int entry;
    LPARAM sent;
  } cases[] = {{1, 0}, {0, -1}, {100, 99}, {123, 122}, {-5, -6}};
  for (const Case& k : cases) {
    Psd p(0);
    CPSDSegListInfo rows = Segments({{k.entry, 1.0}});
    p.sheet.UpdateSegData(rows);
    p.seg().OnDblclkPSDSegmentsList();  // nothing selected: nothing sent
    EXPECT_TRUE(p.Codes(vxcaldlg::WM_PSD_SEGMENT_PICKED).empty());
    p.sc().setSelected(Seg::IDC_LIST, 0, true);
    p.seg().notify(Notification{Seg::IDC_LIST, Notify::doubleClicked, 0});
    ASSERT_EQ(p.Codes(vxcaldlg::WM_PSD_SEGMENT_PICKED).size(), 1u);
    EXPECT_EQ(p.view.got.back().lParam, k.sent) << k.entry;
  }
  // Column sorts: first click ascending, second descending.
  Psd p(0);
  // Resets the static sort order so that the next click counts as the first one.
  CPSDSegPropPage::InitSortOrderArr();
  Notification n{Seg::IDC_LIST, Notify::headerClick};
  n.column = 1;
  p.seg().notify(n);
  // Ascending ratios 0.25, 0.5 and 1.0 belong to entries 3, 2 and 1.
  EXPECT_EQ(p.Column(p.sc(), Seg::IDC_LIST, 0), (std::vector<std::string>{"3", "2", "1"}));
  p.seg().notify(n);
  EXPECT_EQ(p.Column(p.sc(), Seg::IDC_LIST, 0), (std::vector<std::string>{"1", "2", "3"}));
  // A manager without engines leaves the precursor mass.
  CPSDCalMgr empty;
  p.sheet.UpdateSegData(&empty);
  EXPECT_EQ(p.seg().GetPrecMass(), 2000.0);
  EXPECT_EQ(p.sc().itemCount(Seg::IDC_LIST), 0);
}

// Text that is no number and a number out of range get different messages, and either keeps the
// dialog open. 99999999999 lies one below 1e11 and passes.
TEST(PsdSheet, PrecursorMassDialogSelectsItsTextAndChecksTheRange) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"1", true}, {"99999999999", true}, {"0.5", false}, {"1e12", false}, {"", false}, {"nan", false}};
  for (const Case& k : cases) {
    CPSDPrecMassChangeDlg dlg(1234.5);
    // False is the dialog convention for having set the focus itself, here to the mass field with
    // its text selected.
    EXPECT_FALSE(dlg.OnInitDialog());
    EXPECT_TRUE(dlg.m_bTextSelected);
    EXPECT_EQ(dlg.memoryControls().focusId(), CPSDPrecMassChangeDlg::IDC_MASS);
    EXPECT_EQ(dlg.memoryControls().text(CPSDPrecMassChangeDlg::IDC_MASS), "1234.5");
    dlg.memoryControls().setText(CPSDPrecMassChangeDlg::IDC_MASS, k.text);
    ScriptedBoxes boxes;
    if (!k.ok)
      boxes.expect(std::string(k.text).empty() || std::string(k.text) == "nan"
                       ? "Please enter a number."
                       : "Please enter a number between 1 and 1e+11.");
    dlg.OnOK();
    EXPECT_EQ(dlg.ended(), k.ok) << k.text;
  }
}

}  // namespace
