/*
 * Drives the dialog for user-defined amino acids through its control ids: a test sets field texts,
 * sends the notices a user's actions would cause, then reads back the controls, the global
 * g_AATableInfoList and the INI files. The list outlives the single dialog, so the fixture reloads
 * it for each test and notes its starting size. Message boxes are scripted with ScriptedBoxes
 * before the notice that raises them. Add, Update and Delete act on the list in memory, and
 * closing the dialog writes the files if the list has changed.
 */
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"

#include "data/calculators/AATableInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = CUserDefAAsDlg;

namespace {

// The texts as typed into the dialog. The immonium mass stays last so that a case can leave it out
// of its braces and get "100", a value the dialog accepts.
struct RowFields {
  const char* name;
  const char* symbol;
  const char* residue;
  const char* sidechain;
  const char* a;
  const char* b;
  const char* immonium = "100";
};

class UserAAsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    // Rows added by an earlier test in the same process would otherwise still be in the list and
    // upset the counts.
    g_AATableInfoList.DeleteAll();
    CIonFragmCalcServices::InitAATableInfoList();
    // A fresh table is as written.
    ASSERT_TRUE(g_AATableInfoList.WriteAAListToIniFile(""));
    // Taken before any test adds a row, so expected counts can be written relative to it.
    rows = g_AATableInfoList.GetListSize();
    Open();
  }
  // Starts a new dialog on the same list, which lets a test close one dialog and go on with the
  // next. The old dialog is destroyed only after the new one has been built.
  void Open() {
    dlg = std::make_unique<Dlg>();
    dlg->OnInitDialog();
  }
  // The changed notice is sent by hand, because the dialog looks up the name and sets its buttons
  // in answer to it.
  void TypeName(const std::string& name) {
    dlg->SetDlgItemText(Dlg::IDC_NAME, name);
    dlg->notify(Dlg::IDC_NAME, Notify::changed);
  }
  // The name has to go first: its changed notice can rewrite the other fields, as typing "ala"
  // does, and would overwrite texts set earlier.
  void Fill(const RowFields& f) {
    TypeName(f.name);
    dlg->SetDlgItemText(Dlg::IDC_SYMBOL, f.symbol);
    dlg->SetDlgItemText(Dlg::IDC_AA_FORMULA, f.residue);
    dlg->SetDlgItemText(Dlg::IDC_SC_FORMULA, f.sidechain);
    dlg->SetDlgItemText(Dlg::IDC_SCA_FORMULA, f.a);
    dlg->SetDlgItemText(Dlg::IDC_SCB_FORMULA, f.b);
    dlg->SetDlgItemText(Dlg::IDC_IMMONIUM, f.immonium);
  }
  // Looks the row up afresh on each call and gives null when the name is not in the list, so a
  // test can ask again after an Add or Delete.
  const CAATableInfoItem* Row(const std::string& name) {
    const int i = g_AATableInfoList.FindItem(name);
    return i < 0 ? nullptr : g_AATableInfoList.GetItem(i);
  }
  bool Enabled(int id) { return dlg->controls().isEnabled(id); }
  std::string File(const char* name) { return calctest::ReadBytes(calctest::Folder() + name); }

  std::unique_ptr<Dlg> dlg;
  int rows = 0;
};

// A built-in name fills the fields but leaves all three buttons disabled. An unknown name opens
// Add and not Update, and an empty name closes Add and clears the symbol.
TEST_F(UserAAsTest, BuiltInRowsAreShownButNotChangeable) {
  ASSERT_EQ(dlg->controls().itemCount(Dlg::IDC_NAME), rows);
  TypeName("ala");  // any letter case
  EXPECT_EQ(dlg->controls().curSel(Dlg::IDC_NAME), 0);
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_SYMBOL), "A");
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_AA_FORMULA), "C3H5NO");
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_SCA_FORMULA), "<<None>>");
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_AA_MONO), "71.03711");
  EXPECT_FALSE(Enabled(Dlg::IDC_ADD));
  EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
  EXPECT_FALSE(Enabled(Dlg::IDC_DELETE));
  TypeName("Alanine2");
  EXPECT_TRUE(Enabled(Dlg::IDC_ADD));
  EXPECT_FALSE(Enabled(Dlg::IDC_UPDATE));
  TypeName("");
  EXPECT_FALSE(Enabled(Dlg::IDC_ADD));
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_SYMBOL), "");
}

// The stored side chains can differ from the typed ones. For Abu, a = CH3 and b = C2H5 are stored
// as a = C2H5 and b = CH3. For Nva, b = CH3 is dropped because a is none, while Hse keeps its a
// without a b.
TEST_F(UserAAsTest, AddStoresTheRowWithSideChainsInOrderAndUpdateAndDeleteFollow) {
  struct Case {
    RowFields fields;
    const char* storedA;
    const char* storedB;
  } cases[] = {
      {{"Abu", "B", "C4H7NO", "C2H5", "CH3", "C2H5"}, "C2H5", "CH3"},  // the heavier side chain becomes a
      {{"Nva", "J", "C5H9NO", "C3H7", "<<None>>", "CH3"}, "", ""},     // a "none": both none
      {{"Hse", "O", "C4H7NO2", "C2H5O", "CH3O", "<<None>>"}, "CH3O", ""},
      {{"Sar", "Z", "C3H5NO", "CH3", "", ""}, "", ""},
  };
  int added = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields.name);
    ScriptedBoxes boxes;
    Fill(c.fields);
    ASSERT_TRUE(Enabled(Dlg::IDC_ADD));
    dlg->notify(Dlg::IDC_ADD, Notify::clicked);
    const CAATableInfoItem* row = Row(c.fields.name);
    ASSERT_NE(row, nullptr);
    ++added;
    EXPECT_EQ(row->GetSidechainAFormula(), c.storedA);
    EXPECT_EQ(row->GetSidechainBFormula(), c.storedB);
    EXPECT_GT(row->GetMonoisotopicMass(), 1.0);
    EXPECT_EQ(dlg->controls().itemCount(Dlg::IDC_NAME), rows + added);
    // An accepted row empties the name, which disables Add, so a second click cannot add the same
    // row again.
    EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_NAME), "");
    EXPECT_FALSE(Enabled(Dlg::IDC_ADD));
  }
  EXPECT_TRUE(g_AATableInfoList.IsChanged());

  TypeName("abu");
  EXPECT_TRUE(Enabled(Dlg::IDC_UPDATE));
  EXPECT_TRUE(Enabled(Dlg::IDC_DELETE));
  // The dialog shows the stored order, not the order typed in.
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_SCA_FORMULA), "C2H5");
  dlg->SetDlgItemText(Dlg::IDC_IMMONIUM, "58.5");
  dlg->notify(Dlg::IDC_UPDATE, Notify::clicked);
  // 58.5 has an exact binary form, so the doubles can be compared for equality.
  EXPECT_EQ(Row("Abu")->GetImmoniumIonMass(), 58.5);

  // The same question is scripted twice, answered first with No and then with Yes.
  ScriptedBoxes boxes;
  boxes.expect("Are you sure you want to delete the amino acid item?", IDNO)
      .expect("Are you sure you want to delete the amino acid item?", IDYES);
  TypeName("Abu");
  dlg->notify(Dlg::IDC_DELETE, Notify::clicked);
  EXPECT_NE(Row("Abu"), nullptr);
  // No has left the name in place, so this second click asks about the same row.
  dlg->notify(Dlg::IDC_DELETE, Notify::clicked);
  EXPECT_EQ(Row("Abu"), nullptr);
  // Four rows went in and one came out, so the list shows rows + 3.
  EXPECT_EQ(dlg->controls().itemCount(Dlg::IDC_NAME), rows + added - 1);
  EXPECT_EQ(boxes.shown()[0].type, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(UserAAsTest, RowsThatCannotBeStoredAreRefusedBeforeTheTableChanges) {
  auto blankText = [&](const char* f) {
    return "The " + std::string(f) + " field cannot be blank. Please input the appropriate value.";
  };
  auto storeText = [](const char* f) {
    return "The " + std::string(f) + " field cannot hold blanks, tabs, ',' or ';'. Please input the appropriate value.";
  };
  auto formulaText = [](const char* f) {
    return "The typed in " + std::string(f) + " is not a valid chemical formula. Please re-enter.";
  };
  const std::string abNote =
      "\n\nThe field should be left blank, when beta carbon does not have two distinct sidechains.";
  // Each case spoils one field of a row that could otherwise be stored, so the message can be
  // traced to that field. A symbol of one space gets the storage message, not the blank one. The
  // cases for b also give a valid a, as a b without an a is dropped.
  struct Case {
    RowFields fields;
    std::string message;
    int focus;
  } cases[] = {
      {{"Xaa", "", "C3H5NO", "CH3", "", ""}, blankText("symbol"), Dlg::IDC_SYMBOL},
      {{"Xaa", "B", "", "CH3", "", ""}, blankText("amino acid formula"), Dlg::IDC_AA_FORMULA},
      {{"Xaa", "B", "C3H5NO", "", "", ""}, blankText("sidechain formula"), Dlg::IDC_SC_FORMULA},
      {{"Xaa", "A", "C3H5NO", "CH3", "", ""},
       "The symbol is already used to denote Ala. Please use a different symbol.",
       Dlg::IDC_SYMBOL},
      {{"New Ala", "B", "C3H5NO", "CH3", "", ""}, storeText("amino acid name"), Dlg::IDC_NAME},
      {{"Xaa;1", "B", "C3H5NO", "CH3", "", ""}, storeText("amino acid name"), Dlg::IDC_NAME},
      {{"Xaa", " ", "C3H5NO", "CH3", "", ""}, storeText("symbol"), Dlg::IDC_SYMBOL},
      {{"Xaa", "[", "C3H5NO", "CH3", "", ""}, storeText("symbol"), Dlg::IDC_SYMBOL},
      {{"Xaa", "B", "C3H5 NO", "CH3", "", ""}, storeText("amino acid formula"), Dlg::IDC_AA_FORMULA},
      {{"Xaa", "B", "C3H5NO", "CH3", "CH3", "C,H"}, storeText("sidechain b formula"), Dlg::IDC_SCB_FORMULA},
      {{"Xaa", "B", "C3H5NO", "Qq9", "", ""}, formulaText("sidechain formula"), Dlg::IDC_SC_FORMULA},
      {{"Xaa", "B", "C3H5NO", "CH3", "Zz", ""}, formulaText("sidechain a formula") + abNote, Dlg::IDC_SCA_FORMULA},
      {{"Xaa", "B", "C3H5NO", "CH3", "CH3", "Xq"}, formulaText("sidechain b formula") + abNote, Dlg::IDC_SCB_FORMULA},
      {{"Xaa", "B", "C3H5NO", "CH3", "", "", "0.5"}, "Please enter a number larger or equal to 1.", Dlg::IDC_IMMONIUM},
      {{"Xaa", "B", "C3H5NO", "CH3", "", "", "nan"}, "Please enter a number.", Dlg::IDC_IMMONIUM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Fill writes all seven fields, so nothing is carried over from the case before.
    Fill(c.fields);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    dlg->notify(Dlg::IDC_ADD, Notify::clicked);
    EXPECT_EQ(g_AATableInfoList.GetListSize(), rows);
    EXPECT_EQ(dlg->controls().focusId(), c.focus);
  }
  // A refused row must not mark the list as changed either, or closing would write the files for
  // nothing.
  EXPECT_FALSE(g_AATableInfoList.IsChanged());
  // The symbol test is case-sensitive: "a" is free.
  Fill({"Xaa", "a", "C3H5NO", "CH3", "", ""});
  dlg->notify(Dlg::IDC_ADD, Notify::clicked);
  EXPECT_NE(Row("Xaa"), nullptr);
}

TEST_F(UserAAsTest, LeavingAFormulaShowsItsMassesOrItsMessage) {
  TypeName("Xaa");
  dlg->SetDlgItemText(Dlg::IDC_SC_FORMULA, "CH3");
  dlg->notify(Dlg::IDC_SC_FORMULA, Notify::killFocus);
  // CH3 weighs 12 + 3 x 1.00782503 = 15.02347509, shown with five decimals.
  EXPECT_EQ(dlg->GetDlgItemText(Dlg::IDC_SC_MONO), "15.02348");
  dlg->SetDlgItemText(Dlg::IDC_SCB_FORMULA, "<<None>>");
  dlg->notify(Dlg::IDC_SCB_FORMULA, Notify::killFocus);  // no formula: no message
  ScriptedBoxes boxes;
  boxes.expect(
      "The typed in sidechain a formula is not a valid chemical formula. Please re-enter.\n\nThe field should "
      "be left blank, when beta carbon does not have two distinct sidechains.");
  dlg->SetDlgItemText(Dlg::IDC_SCA_FORMULA, "Xq");
  // With the focus moved elsewhere first, the last check passes only if the handler brings it back
  // to the refused formula.
  dlg->controls().setFocus(Dlg::IDC_SYMBOL);
  dlg->notify(Dlg::IDC_SCA_FORMULA, Notify::killFocus);
  EXPECT_EQ(dlg->controls().focusId(), Dlg::IDC_SCA_FORMULA);
}

TEST_F(UserAAsTest, ClosingWritesOnlyAChangedTableAndReportsAFailedWrite) {
  const std::string table = File("Elements2.ini"), elements = File("ZTElements.ini");
  // Nothing has been edited yet, so both files must keep their bytes.
  dlg->OnCancel();
  EXPECT_EQ(dlg->endCode(), IDCANCEL);
  EXPECT_EQ(File("Elements2.ini"), table);
  EXPECT_EQ(File("ZTElements.ini"), elements);

  // The table file cannot be replaced (a folder stands in its place): the failure is shown, the row stays.
  Open();
  Fill({"Xaa", "B", "C3H5NO", "CH3", "", ""});
  dlg->notify(Dlg::IDC_ADD, Notify::clicked);
  const std::string path = calctest::Folder() + "Elements2.ini";
  std::filesystem::remove(path);
  // The folder is left empty, so filesystem::remove can take it away again further down.
  std::filesystem::create_directory(path);
  {
    ScriptedBoxes boxes;
    boxes.expect("The amino acid table cannot be saved to " + path + ".\n\nIs a directory");
    dlg->OnCancel();
  }
  EXPECT_NE(Row("Xaa"), nullptr);
  // The flag has to survive the failed write, since it is what makes a later close try again.
  EXPECT_TRUE(g_AATableInfoList.IsChanged());
  // After the first file fails, the second is left alone, so the two do not drift apart.
  EXPECT_EQ(File("ZTElements.ini"), elements);

  // The next close tries again.
  std::filesystem::remove(path);
  // This dialog makes no edit of its own. The pending change is known from the list, not from the
  // dialog that made it.
  Open();
  dlg->OnCancel();
  EXPECT_FALSE(g_AATableInfoList.IsChanged());
  EXPECT_NE(File("Elements2.ini").find("B Xaa C3H5NO"), std::string::npos);
  EXPECT_NE(File("ZTElements.ini").find("B=Xaa,"), std::string::npos);
}

// The Help button carries the framework's help command: the program's help opens at the dialog's topic.
TEST_F(UserAAsTest, HelpOpensTheDialogsTopic) {
  std::vector<UINT> topics;
  DialogBase::SetDefaultHelp([&](UINT topic) { topics.push_back(topic); });
  dlg->notify(Dlg::IDC_HELP_BUTTON, Notify::clicked);
  // The handler is static and holds a reference to the local vector, so it must be removed before
  // the test returns.
  DialogBase::SetDefaultHelp(nullptr);
  EXPECT_EQ(topics, std::vector<UINT>{0x20000 + 25017});
}

}  // namespace
