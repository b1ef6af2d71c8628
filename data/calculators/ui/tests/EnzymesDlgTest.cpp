/*
 * Exercises the enzyme list dialog's logic without a window: the tests send notifications to
 * CEnzymesDlg and read back its control state and the global g_EnzymeInfoList. SetUp refills that
 * list with the built-in enzymes, so row numbers and the starting count of eight hold for each
 * test. Open must come first because Select and the checks go through `dlg`. Answer must precede
 * the notification that opens the Add New Enzyme dialog, since it installs the hook that fills in
 * and closes that dialog. Edits reach the global list at once, not when the dialog closes.
 */
#include "data/calculators/ui/logic/CEnzymesDlg.h"

#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;

namespace {

const char* const kBothRequired =
    "Both enzyme name and specificity must be specified. Please type in the enzyme name and enzyme specificity.";

class EnzymesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    g_EnzymeInfoList.DeleteAll();
    g_EnzymeInfoList.AddBuiltInEnzymes();
  }
  void TearDown() override { g_EnzymeInfoList.DeleteAll(); }
  // Opening again within a test replaces the dialog but leaves g_EnzymeInfoList as it stands.
  void Open(int chosen) {
    dlg = std::make_unique<CEnzymesDlg>(chosen);
    dlg->m_listWidth = 403;
    dlg->OnInitDialog();
  }
  // Clears every row before selecting the given ones, then sends a single selChange, so the
  // buttons are judged on the finished selection.
  void Select(std::initializer_list<int> rows) {
    for (int i = 0; i < dlg->controls().itemCount(CEnzymesDlg::IDC_LIST); ++i)
      dlg->controls().setSelected(CEnzymesDlg::IDC_LIST, i, false);
    for (int r : rows) dlg->controls().setSelected(CEnzymesDlg::IDC_LIST, r, true);
    dlg->notify(CEnzymesDlg::IDC_LIST, Notify::selChange);
  }
  // The Add New Enzyme dialog answers with these fields and OK, or Cancel when `ok` is false.
  void Answer(std::string name, std::string specificity, std::string description, bool ok = true) {
    // The strings are captured by copy because the hook runs after Answer has returned.
    dlg->m_runAddEnzyme = [=, this](CAddEnzymeDlg& add) {
      // Records what the dialog was opened with, before the script overwrites the fields.
      shownFields = {add.m_strName, add.m_strSpecificity, add.m_strDescription};
      add.setHeadlessScript([=](DialogBase& d) {
        d.SetDlgItemText(CAddEnzymeDlg::IDC_NAME, name);
        d.SetDlgItemText(CAddEnzymeDlg::IDC_SPECIFICITY, specificity);
        d.SetDlgItemText(CAddEnzymeDlg::IDC_DESCRIPTION, description);
        ok ? d.OnOK() : d.OnCancel();
      });
      return add.DoModal();
    };
  }
  std::string Name(int i) {
    std::string name;
    g_EnzymeInfoList.GetEnzymeName(i, name);
    return name;
  }
  bool Enabled(int id) { return dlg->controls().isEnabled(id); }

  std::unique_ptr<CEnzymesDlg> dlg;
  std::vector<std::string> shownFields;
};

TEST_F(EnzymesTest, OpensWithTheListAndTheButtonsFollowTheSelection) {
  Open(2);
  Controls& c = dlg->controls();
  ASSERT_EQ(c.columnCount(CEnzymesDlg::IDC_LIST), 3);
  EXPECT_EQ(c.itemCount(CEnzymesDlg::IDC_LIST), 8);
  EXPECT_EQ(c.itemText(CEnzymesDlg::IDC_LIST, 5, 0), "Asp-N");
  EXPECT_EQ(c.itemText(CEnzymesDlg::IDC_LIST, 5, 1), "-/D");
  EXPECT_EQ(c.itemText(CEnzymesDlg::IDC_LIST, 5, 2), "Before D");
  EXPECT_EQ(c.selectedItems(CEnzymesDlg::IDC_LIST), std::vector<int>{2});
  EXPECT_EQ(c.focusId(), CEnzymesDlg::IDC_LIST);
  struct Case {
    std::initializer_list<int> rows;
    bool edit, remove;
  };
  // Edit needs exactly one selected row, Delete at least one, and Add works with none.
  for (const Case& k : {Case{{}, false, false}, Case{{4}, true, true}, Case{{1, 6}, false, true}}) {
    Select(k.rows);
    EXPECT_EQ(Enabled(CEnzymesDlg::IDC_EDIT), k.edit);
    EXPECT_EQ(Enabled(CEnzymesDlg::IDC_DELETE), k.remove);
    EXPECT_TRUE(Enabled(CEnzymesDlg::IDC_ADD));
  }
  // Positions outside the list select nothing.
  for (int chosen : {-1, 99}) {
    Open(chosen);
    EXPECT_TRUE(dlg->controls().selectedItems(CEnzymesDlg::IDC_LIST).empty());
    EXPECT_FALSE(Enabled(CEnzymesDlg::IDC_EDIT));
  }
}

TEST_F(EnzymesTest, DeleteRemovesExactlyTheSelectedRowsInAnyOrder) {
  Open(0);
  // The rows are given out of order on purpose. Removing row 1 first would shift row 3 to 2, so
  // the dialog must not let one removal move the next; rows 0, 2, 4, 5 and 7 have to survive.
  Select({6, 1, 3});
  dlg->notify(CEnzymesDlg::IDC_DELETE, Notify::clicked);
  ASSERT_EQ(g_EnzymeInfoList.GetSize(), 5);
  const std::vector<std::string> expected = {"Trypsin", "Arg-C", "Glu-C non-phosphate buf.", "Asp-N", "CNBr"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Name(i), expected[i]);
    EXPECT_EQ(dlg->controls().itemText(CEnzymesDlg::IDC_LIST, i, 0), expected[i]);
  }
  EXPECT_FALSE(Enabled(CEnzymesDlg::IDC_DELETE));
  EXPECT_TRUE(dlg->ListChanged());
}

TEST_F(EnzymesTest, AddAndEditGoStraightIntoTheList) {
  Open(0);
  EXPECT_FALSE(dlg->ListChanged());
  Answer("Pepsin", "/F/L-", "After F or L");
  dlg->notify(CEnzymesDlg::IDC_ADD, Notify::clicked);
  EXPECT_EQ(shownFields, (std::vector<std::string>{"", "", ""}));
  ASSERT_EQ(g_EnzymeInfoList.GetSize(), 9);
  EXPECT_EQ(Name(8), "Pepsin");
  EXPECT_EQ(dlg->controls().itemText(CEnzymesDlg::IDC_LIST, 8, 1), "/F/L-");
  EXPECT_TRUE(dlg->ListChanged());

  // Editing a rule drops the parsed one, so the next digest uses the new text.
  CProteinFragmCalc calc;
  // The built-in Trypsin rule cuts after K, giving AAK and AAD.
  calc.SetSequence("AAKAAD");
  CPFragmRows rows;
  ASSERT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, 0), 0);
  EXPECT_EQ(rows.size(), 2u);
  Select({0});
  Answer("Trypsin", "-/D", "Before D");
  // A double click on a single selected row acts as Edit, and the fields open with that row's
  // current values.
  dlg->notify(CEnzymesDlg::IDC_LIST, Notify::doubleClicked);
  EXPECT_EQ(shownFields,
            (std::vector<std::string>{"Trypsin", "/K/R- \\P", "After K and R but not between R or K and P"}));
  std::string specificity;
  g_EnzymeInfoList.GetSpecificity(0, specificity);
  EXPECT_EQ(specificity, "-/D");
  EXPECT_EQ(dlg->controls().itemText(CEnzymesDlg::IDC_LIST, 0, 2), "Before D");
  rows.clear();
  ASSERT_EQ(calc.CleaveSeqByEnzymeSpecificity(rows, 0), 0);
  ASSERT_EQ(rows.size(), 2u);
  // The new rule cuts before D, giving AAKAA and D. That is again two pieces, so only the sequence
  // tells the new rule from the old one.
  EXPECT_EQ(rows[0].Sequence(), "AAKAA");

  // A double click on two rows edits nothing; Cancel changes nothing.
  Select({0, 1});
  Answer("X", "/X", "");
  dlg->notify(CEnzymesDlg::IDC_LIST, Notify::doubleClicked);
  EXPECT_EQ(Name(0), "Trypsin");
  Select({1});
  Answer("X", "/X", "", false);
  dlg->notify(CEnzymesDlg::IDC_EDIT, Notify::clicked);
  EXPECT_EQ(Name(1), "Lys-C");
}

TEST_F(EnzymesTest, AddNewEnzymeRefusesMissingAndUnstorableFieldsBeforeTheListChanges) {
  struct Case {
    const char* name;
    const char* specificity;
    const char* description;
    const char* message;
    int focus;
  };
  const char* const unstorable =
      "Enzyme name, specificity and description cannot hold double quotes or line breaks. Please re-type them.";
  // A focus of 0 means the case does not check where the focus lands. For a missing field it must
  // be the empty one.
  const Case cases[] = {
      {"", "/K", "", kBothRequired, CAddEnzymeDlg::IDC_NAME},
      {"Mine", "", "d", kBothRequired, CAddEnzymeDlg::IDC_SPECIFICITY},
      {"Mine", "/K", "a \"quoted\" word", unstorable, 0},
      {"Mi\nne", "/K", "", unstorable, 0},
      {"Mine", "/K\r", "", unstorable, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Open(0);
    ScriptedBoxes boxes;
    boxes.expect(k.message);
    int focus = -1;
    dlg->m_runAddEnzyme = [&](CAddEnzymeDlg& add) {
      add.setHeadlessScript([&](DialogBase& d) {
        d.SetDlgItemText(CAddEnzymeDlg::IDC_NAME, k.name);
        d.SetDlgItemText(CAddEnzymeDlg::IDC_SPECIFICITY, k.specificity);
        d.SetDlgItemText(CAddEnzymeDlg::IDC_DESCRIPTION, k.description);
        d.OnOK();
        // Read inside the script, while the refused dialog is still there to ask.
        focus = d.controls().focusId();
        EXPECT_FALSE(d.ended());  // stays open
      });
      return add.DoModal();
    };
    // The script presses OK once and is refused, so DoModal returns without an accepted enzyme and
    // the list keeps its eight entries.
    dlg->OnBtnAdd();
    EXPECT_EQ(boxes.shown().at(0).type, MB_OK | MB_ICONEXCLAMATION);
    if (k.focus) {
      EXPECT_EQ(focus, k.focus);
    }
    EXPECT_EQ(g_EnzymeInfoList.GetSize(), 8);
    EXPECT_FALSE(dlg->ListChanged());
  }
  // A name repeated is accepted; the explanation names the three rule marks.
  Open(0);
  Answer("Trypsin", "/K", "");
  dlg->OnBtnAdd();
  EXPECT_EQ(g_EnzymeInfoList.GetSize(), 9);
  EXPECT_NE(std::string(CAddEnzymeDlg::kExplanation).find("-K means before K"), std::string::npos);
}

TEST_F(EnzymesTest, CloseReportsTheOnlySelectedRowAndEscTheGivenPosition) {
  struct Case {
    std::initializer_list<int> rows;
    bool close;
    int chosen;
  };
  // One selected row reports its index; two or none report -1. Cancel ignores the selection: with
  // row 3 selected it still returns the 5 given to Open.
  for (const Case& k : {Case{{3}, true, 3}, Case{{3, 4}, true, -1}, Case{{}, true, -1}, Case{{3}, false, 5}}) {
    Open(5);
    Select(k.rows);
    k.close ? dlg->OnOK() : dlg->OnCancel();
    EXPECT_EQ(dlg->GetChosen(), k.chosen);
    EXPECT_EQ(dlg->endCode(), k.close ? IDOK : IDCANCEL);
  }
}

}  // namespace
