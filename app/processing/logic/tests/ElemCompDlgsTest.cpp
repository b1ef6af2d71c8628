/*
 * Exercises the elemental composition dialog and the limit dialogs opened from it. Nested dialogs
 * are answered by scripts queued on a runner, which must be queued before the click that opens
 * them because the dialog runs inside that notification. Values typed into the main dialog reach
 * the shared settings on OK, which also posts to the owner and locks the inputs until
 * EnableInputs(TRUE) is called. The limit dialog instead edits the list it is pointed to, and
 * keeps its changes on OK alone.
 */
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/logic/tests/ElemToolsTestUtil.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using elemtest::FakeSets;
using elemtest::Ok;
using elemtest::ScriptedRunner;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;
using D = CElemCompCalcDlg;

namespace {

::testing::Environment* const registry = ::testing::AddGlobalTestEnvironment(new elemtest::ToolkitRegistry);

const char* const kMaxResultsText = "The value of 'Max Number of Results' must be larger than 0.";

// Reads the target list as displayed, mass text then charge text, so that tests can compare
// formatting as well as values.
std::vector<std::pair<std::string, std::string>> Targets(DialogBase& d) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < d.controls().itemCount(D::IDC_TARGETS); ++i)
    rows.emplace_back(d.controls().itemText(D::IDC_TARGETS, i, 0), d.controls().itemText(D::IDC_TARGETS, i, 1));
  return rows;
}

// The dialog is constructed before SetUp runs and before a test changes the settings, yet those
// changes show up at Create(): it works on the settings object it was given, not on a snapshot
// from construction.
class ElemCompCalcDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, {});
    settings.UpdateSuperAtomLists(sets);
    dlg.m_runner = runner.runner();
  }
  CElemCompSettings settings;
  FakeSets sets;
  ScriptedRunner runner;
  RecordingOwner owner{D::kMessage};
  // Declared last, so it is destroyed first, while the settings, sets, runner and owner it was
  // connected to still exist.
  D dlg{settings, &sets};
};

// Follows one calculation from start to cancel, then a second with an empty list. Each OK locks
// the dialog again, hence the EnableInputs(TRUE) calls between the steps.
TEST_F(ElemCompCalcDlgTest, CalculateStoresTheValuesAndTargetsThenPostsAndDisables) {
  settings.targetMasses = {500.25};
  settings.targetCharges = {2};
  dlg.m_resolutionEditable = 1;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // Masses loaded from the settings show six decimals, while picked masses show five.
  EXPECT_EQ(Targets(dlg), (std::vector<std::pair<std::string, std::string>>{{"500.250000", "2"}}));
  EXPECT_EQ(dlg.controls().curSel(D::IDC_RESULT_TYPE), 0);
  EXPECT_EQ(dlg.GetDlgItemText(D::IDC_LIMITS), "Element Limits...");
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_CANCEL_CALC));
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_RESOLUTION));

  dlg.SetDlgItemText(D::IDC_MAX_RESULTS, "25");
  dlg.SetDlgItemText(D::IDC_TOL_PPM, "3.5");
  dlg.notify(D::IDC_PPM, Notify::clicked);
  // The click notification above does not set the radio state by itself here, so the test also
  // checks the button that OK will read.
  dlg.CheckRadioButton(D::IDC_DALTON, D::IDC_PPM, D::IDC_PPM);
  // Set directly on the parameters dialog's member, without opening it: OK copies these members
  // into the settings along with the main dialog's edits.
  dlg.m_paramsDlg.m_dbeMin = 1.5f;
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(settings.maxResult, 25);
  EXPECT_EQ(settings.resPPM, 3.5);
  EXPECT_EQ(settings.resUnit, 1);
  EXPECT_EQ(settings.dbeMin, 1.5f);
  EXPECT_EQ(settings.targetMasses, (std::vector<double>{500.25}));
  EXPECT_EQ(settings.targetCharges, (std::vector<int32_t>{2}));
  EXPECT_FALSE(dlg.inputsEnabled());
  // The ids are cast so that the braced list has a single element type. IDC_RESOLUTION is included
  // because it was enabled before OK and must be locked like the rest.
  for (int id : {int(D::IDC_TARGETS), IDC_LIST_ADD, int(D::IDC_LIMITS), IDOK, IDCANCEL, int(D::IDC_RESOLUTION)})
    EXPECT_FALSE(dlg.controls().isEnabled(id)) << id;
  EXPECT_TRUE(dlg.controls().isEnabled(D::IDC_CANCEL_CALC));
  dlg.AddTargetMass(700.0, 1);  // ignored while calculating
  EXPECT_EQ(Targets(dlg).size(), 1u);
  dlg.notify(D::IDC_CANCEL_CALC, Notify::clicked);
  drain();
  // Code 115 asks the owner to stop. The 1 before it comes from the OK that started the
  // calculation.
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 115}));
  dlg.EnableInputs(TRUE);  // the view's answer

  // An empty list stores no targets and still posts.
  dlg.controls().setCurSel(D::IDC_TARGETS, 0);
  dlg.notify(IDC_LIST_DELETE, Notify::clicked);
  dlg.notify(IDOK, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes().back(), 1u);
  EXPECT_TRUE(settings.targetMasses.empty());
  EXPECT_TRUE(settings.targetCharges.empty());

  dlg.EnableInputs(TRUE);
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes().back(), 2u);
}

// A picked charge may be outside what the row dialog accepts. It is shown as picked, except 0, and
// is narrowed to 32 bits when OK stores it.
TEST_F(ElemCompCalcDlgTest, PicksAddReplaceAndFormatTheirRows) {
  ASSERT_TRUE(dlg.Create(owner.handle()));
  dlg.AddTargetMass(1234.567891, 2);
  // Duplicates are judged by the mass text alone: the charge 3 differs, but 1234.56789 is already
  // listed, so the row keeps charge 2.
  dlg.AddTargetMass(1234.567891, 3);  // the same text: ignored
  // A charge of 0 turns into 1 in the list.
  dlg.AddTargetMass(99.5, 0);
  dlg.AddTargetMass(88.0, -1);
  // One above the largest 32-bit signed value: the list shows it whole, and OK later stores
  // 2147483647.
  dlg.AddTargetMass(77.0, 2147483648LL);
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Targets(dlg),
            (Rows{{"1234.56789", "2"}, {"99.50000", "1"}, {"88.00000", "-1"}, {"77.00000", "2147483648"}}));
  dlg.controls().setCurSel(D::IDC_TARGETS, 1);
  dlg.AddTargetMass(50.0, 7);  // a selected row is replaced
  EXPECT_EQ(Targets(dlg)[1], (std::pair<std::string, std::string>{"50.00000", "7"}));
  // Clears the selection before Add is clicked, which then appends a default row and selects it at
  // index 4.
  dlg.controls().setCurSel(D::IDC_TARGETS, -1);
  dlg.notify(IDC_LIST_ADD, Notify::clicked);
  EXPECT_EQ(Targets(dlg).back(), (std::pair<std::string, std::string>{"0.0", "1"}));
  EXPECT_EQ(dlg.controls().curSel(D::IDC_TARGETS), 4);

  dlg.SetDlgItemText(D::IDC_MAX_RESULTS, "10");
  dlg.notify(IDOK, Notify::clicked);
  // The charges keep the order of the rows: 7 is the replaced second row, 2147483647 the limited
  // pick, and the final 1 belongs to the added default row.
  EXPECT_EQ(settings.targetCharges, (std::vector<int32_t>{2, 7, -1, 2147483647, 1}));

  // A negative picked charge opens the row dialog with the range message; its OK refuses it until 1..6.
  dlg.EnableInputs(TRUE);
  runner.then([](DialogBase& d) {
    EXPECT_EQ(d.GetDlgItemText(CElemTargetMassDlg::IDC_MZ), "88.00000");
    {
      ScriptedBoxes boxes;
      boxes.expect(CElemTargetMassDlg::kChargeText);
      Ok(d);
    }
    // The mass is taken back as typed, so the row ends as 88.5 and is not reformatted to five
    // decimals.
    d.SetDlgItemText(CElemTargetMassDlg::IDC_MZ, "88.5");
    d.SetDlgItemText(CElemTargetMassDlg::IDC_CHARGE, "3");
    d.notify(CElemTargetMassDlg::IDC_CHARGE, Notify::changed);
    Ok(d);
  });
  Notification dbl{D::IDC_TARGETS, Notify::doubleClicked};
  dbl.item = 2;
  {
    // This script surrounds the whole run of the row dialog. The one inside the queued script
    // covers just its first OK.
    ScriptedBoxes boxes;
    boxes.expect(CElemTargetMassDlg::kChargeText);  // the first change checks the given charge
    dlg.notify(dbl);
  }
  EXPECT_EQ(Targets(dlg)[2], (std::pair<std::string, std::string>{"88.5", "3"}));
}

TEST_F(ElemCompCalcDlgTest, MaxResultsAndParameterChecks) {
  ASSERT_TRUE(dlg.Create(owner.handle()));
  const struct {
    const char* text;
    bool boxWhileTyping;
  } typing[] = {{"", false}, {"-", false}, {"0", false}, {"-0", false}, {"-1", true}, {"12", false}};
  for (const auto& t : typing) {
    ScriptedBoxes boxes;
    if (t.boxWhileTyping) boxes.expect(kMaxResultsText);
    dlg.SetDlgItemText(D::IDC_MAX_RESULTS, t.text);
    dlg.notify(D::IDC_MAX_RESULTS, Notify::changed);
  }
  // OK is stricter than typing: "0" passed as an unfinished entry above but is refused here.
  for (const char* refused : {"0", "-3"}) {
    dlg.SetDlgItemText(D::IDC_MAX_RESULTS, refused);
    ScriptedBoxes boxes;
    boxes.expect(kMaxResultsText);
    dlg.notify(IDOK, Notify::clicked);
  }
  drain();
  EXPECT_TRUE(owner.got.empty());
  // Still the value from before the refusals, as a rejected OK does not write to the settings.
  EXPECT_EQ(settings.maxResult, 100);

  // The parameters dialog refuses a minimum above the maximum.
  runner.then([](DialogBase& d) {
    d.SetDlgItemText(CElemCompParamsDlg::IDC_DBE_MIN, "10");
    d.SetDlgItemText(CElemCompParamsDlg::IDC_DBE_MAX, "5");
    {
      ScriptedBoxes boxes;
      boxes.expect(CElemCompParamsDlg::kMinAboveMax);
      Ok(d);
    }
    EXPECT_EQ(d.controls().focusId(), CElemCompParamsDlg::IDC_DBE_MIN);
    // Equal limits are allowed: 5 to 5 passes where 10 to 5 did not.
    d.SetDlgItemText(CElemCompParamsDlg::IDC_DBE_MIN, "5");
    Ok(d);
  });
  dlg.notify(D::IDC_MORE, Notify::clicked);
  EXPECT_EQ(dlg.m_paramsDlg.m_dbeMin, 5.0f);
  EXPECT_EQ(dlg.m_paramsDlg.m_dbeMax, 5.0f);
}

// Changing the type loads that kind's set before the caption follows. If the load fails, the
// dialog keeps the previous kind's caption.
TEST_F(ElemCompCalcDlgTest, ResultTypeDrivesTheLimitsButtonAndListAndAnUnknownTypeOpensAsElemental) {
  settings.resultType = 7;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.m_resultType, 0);
  EXPECT_EQ(dlg.controls().curSel(D::IDC_RESULT_TYPE), 0);

  const struct {
    int type;
    bool fails;
    const char* caption;
  } cases[] = {{1, false, "Amino Acid Limits..."}, {2, true, "Amino Acid Limits..."},
               {3, false, "RNA Limits..."},        {4, false, "Carbohydrate Limits..."},
               {2, false, "DNA Limits..."},        {0, false, "Element Limits..."}};
  for (const auto& c : cases) {
    // Emptied for each case, so a failure applies to one type change and not to the ones after it.
    sets.failing.clear();
    if (c.fails) sets.failing.insert(c.type);
    dlg.controls().setCurSel(D::IDC_RESULT_TYPE, c.type);
    dlg.notify(D::IDC_RESULT_TYPE, Notify::selChange);
    EXPECT_EQ(dlg.GetDlgItemText(D::IDC_LIMITS), c.caption) << c.type;
  }

  // The limits dialog edits the kind's list in place on OK; Cancel keeps it.
  dlg.controls().setCurSel(D::IDC_RESULT_TYPE, 1);
  dlg.notify(D::IDC_RESULT_TYPE, Notify::selChange);
  // A copy, since the dialog changes the settings' own list on OK.
  const ElemLimitList before = settings.superAtomLimit;
  ASSERT_EQ(before.size(), 2u);
  // Builds a script that puts 9 in column 2, the maximum, of the first row and then leaves by OK
  // or by Cancel.
  auto edit = [](bool ok) {
    return [ok](DialogBase& d) {
      d.controls().setItemText(CElementLimitDlg::IDC_LIST, 0, 2, "9");
      d.notify(ok ? IDOK : IDCANCEL, Notify::clicked);
    };
  };
  // Scripts are used up in the order queued: the first opening cancels, the second confirms.
  runner.then(edit(false)).then(edit(true));
  dlg.notify(D::IDC_LIMITS, Notify::clicked);
  EXPECT_EQ(settings.superAtomLimit, before);
  dlg.notify(D::IDC_LIMITS, Notify::clicked);
  EXPECT_EQ(settings.superAtomLimit[0], (ElemLimitItem{"Gly", 0, 9}));
  EXPECT_EQ(settings.superAtomLimit[1], before[1]);
}

// The limit dialog is wired through plain pointers, so the list a test fills is the very one that
// OK rewrites.
class ElementLimitDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.m_sets = &sets;
    dlg.m_runner = runner.runner();
    dlg.m_list = &list;
  }
  void DoubleClick(int row) {
    Notification n{CElementLimitDlg::IDC_LIST, Notify::doubleClicked};
    n.item = row;
    dlg.notify(n);
  }
  FakeSets sets;
  ScriptedRunner runner;
  CElementLimitDlg dlg;
  ElemLimitList list;
};

// A kind from 0 to 4 has a name column before its two limits. Kind 9 is unknown, so it shows the
// two limit columns with no rows.
TEST_F(ElementLimitDlgTest, KindsSetTitleAndHeadingAndOkRewritesTheList) {
  const struct {
    int kind;
    const char* heading;
    int columns;
  } kinds[] = {{0, "Elements", 3},    {1, "Amino Acids", 3},   {2, "Nucleotides", 3},
               {3, "Nucleotides", 3}, {4, "Carbohydrates", 3}, {9, "Min Number", 2}};
  list = {{"C", 0, 40}, {"H", 2, 80}};
  for (const auto& k : kinds) {
    dlg.m_kind = k.kind;
    dlg.setHeadlessScript([&](DialogBase& d) {
      EXPECT_EQ(d.controls().columnCount(CElementLimitDlg::IDC_LIST), k.columns);
      EXPECT_EQ(d.memoryControls().state(CElementLimitDlg::IDC_LIST).columnTitles[0], k.heading);
      EXPECT_EQ(d.controls().itemCount(CElementLimitDlg::IDC_LIST), k.kind < 5 ? 2 : 0);
      // A cell is read by its leading number, so "4x" becomes a minimum of 4.
      d.controls().setItemText(CElementLimitDlg::IDC_LIST, 0, 1, "4x");
      Ok(d);
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    if (k.kind < 5) {
      EXPECT_EQ(list[0], (ElemLimitItem{"C", 4, 40}));
      // Puts the minimum back to 0 so the next kind has to produce the 4 itself.
      list[0].minimum = 0;
    }
  }
  EXPECT_EQ(list, (ElemLimitList{{"C", 0, 40}, {"H", 2, 80}}));  // the unknown kind changed nothing
}

// Checks both routes into a row. A double click opens the dialog that suits the kind, and Add
// opens the periodic table for elements but does nothing for super atoms.
TEST_F(ElementLimitDlgTest, DoubleClickOpensTheIsotopeOrSuperAtomDialogAndAddUsesThePeriodicTable) {
  list = {{"C", 0, 40}, {"Zz", 0, 1}};
  dlg.m_kind = 0;
  dlg.setHeadlessScript([&](DialogBase& d) {
    runner.then([](DialogBase& iso) {
      auto& i = static_cast<CIsotopeDlg&>(iso);
      EXPECT_EQ(i.m_atomicNumber, 6);
      EXPECT_EQ(i.m_lower, 0);
      EXPECT_EQ(i.m_upper, 40);
      // Changes C from 0..40 to 2..30. The later Add of element 6 overwrites this with 5..6, which
      // is what the final list shows.
      i.OnElementRangeChanged(6, 2, 30);
      Ok(iso);
    });
    DoubleClick(0);
    DoubleClick(1);  // not an element: nothing opens
    // Add: the periodic table's confirmed element, appended or updated in place.
    runner.then([](DialogBase& pt) {
      auto& p = static_cast<CPeriodicTableDlg&>(pt);
      p.m_atomicNumber = 7;
      p.m_lower = 1;
      p.m_upper = 3;
      Ok(pt);
    });
    runner.then([](DialogBase& pt) {
      auto& p = static_cast<CPeriodicTableDlg&>(pt);
      p.m_atomicNumber = 6;
      p.m_lower = 5;
      p.m_upper = 6;
      Ok(pt);
    });
    // Neither 0 nor 200 is the number of an element, so confirming them adds no row.
    for (long number : {0L, 200L}) {
      runner.then([number](DialogBase& pt) {
        static_cast<CPeriodicTableDlg&>(pt).m_atomicNumber = number;
        Ok(pt);
      });
    }
    for (int i = 0; i < 4; ++i) d.notify(IDC_LIST_ADD, Notify::clicked);
    // Row 1 is "Zz", since N was appended behind it, so the delete leaves C and N.
    d.controls().setCurSel(CElementLimitDlg::IDC_LIST, 1);
    d.notify(IDC_LIST_DELETE, Notify::clicked);
    Ok(d);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  // One isotope dialog and four periodic tables: the double click on "Zz" opened none.
  EXPECT_EQ(runner.shown, (std::vector<UINT>{CIsotopeDlg::IDD, 135, 135, 135, 135}));
  EXPECT_EQ(list, (ElemLimitList{{"C", 5, 6}, {"N", 1, 3}}));

  // A super-atom kind loads its set first (the target check may have unloaded it) and adds nothing.
  ElemLimitList amino{{"Gly", 0, 5}, {"Xyz", 0, 5}};
  dlg.m_list = &amino;
  dlg.m_kind = 1;
  // Makes another set the loaded one, so the dialog has to load set 1 itself before it can look up
  // Gly.
  sets.LoadSuperatomSet(0);
  dlg.setHeadlessScript([&](DialogBase& d) {
    runner.then([](DialogBase& sa) {
      EXPECT_EQ(sa.GetDlgItemText(CSuperAtomLimitDlg::IDC_NAME), "Gly");
      sa.SetDlgItemText(CSuperAtomLimitDlg::IDC_MIN, "5");
      sa.SetDlgItemText(CSuperAtomLimitDlg::IDC_MAX, "3");
      {
        // The minimum of 5 is above the maximum of 3, so OK is refused and the dialog stays open
        // until the maximum is raised to 8.
        ScriptedBoxes boxes;
        boxes.expect("Lower limit cannot be greater than upper limit");
        Ok(sa);
      }
      EXPECT_FALSE(sa.ended());
      sa.SetDlgItemText(CSuperAtomLimitDlg::IDC_MAX, "8");
      Ok(sa);
    });
    DoubleClick(0);
    DoubleClick(1);  // unknown super atom
    d.notify(IDC_LIST_ADD, Notify::clicked);
    Ok(d);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(sets.loaded, 1);
  // Xyz is unchanged and no row was added, so neither its double click nor the Add had an effect.
  EXPECT_EQ(amino, (ElemLimitList{{"Gly", 5, 8}, {"Xyz", 0, 5}}));
  EXPECT_EQ(runner.pending(), 0u);
}

}  // namespace
