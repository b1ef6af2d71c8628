/*
 * Tests the formula target list: importing and saving it as text, editing its rows through a
 * formula dialog, and starting a calculation. File choices and nested dialogs are replaced by
 * callbacks, so the tests run on real files in a temporary folder but without any prompt. A
 * formula passes the same kind of parse check whether typed or imported, and a rejected one leaves
 * the list as it was. The tolerance is checked on OK, before the message to the owner is posted.
 */
#include "app/processing/logic/ElemCompDlgs.h"
#include "app/processing/logic/ElemTargetDlg.h"
#include "app/processing/logic/tests/ElemToolsTestUtil.h"
#include "app/processing/logic/tests/RecordingOwner.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvane::ui;
using elemtest::FakeSets;
using elemtest::ScriptedRunner;
using korvane::ui::testing::ScriptedBoxes;
using proctest::RecordingOwner;
using D = CElemTargetDlg;
using Rows = std::vector<elementlist::Row>;

namespace {

// Holds the dialog with a valid 0.5 dalton tolerance chosen, a recording file chooser and a folder
// of its own that is removed after each test.
class ElemTargetDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("elem-target-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    // Stands in for the file prompt: it records what was asked and returns nextPath, where an
    // empty path means the user cancelled.
    dlg.m_choosePath = [this](const D::FileRequest& r) {
      requests.push_back(r);
      return nextPath;
    };
    dlg.m_runner = runner.runner();
    dlg.m_tolUnit = 0;
    dlg.m_tolDalton = 0.5f;
    dlg.m_tolPPM = 0.0f;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    // Binary mode keeps \r\n and \n exactly as given. The temporary stream closes at the end of
    // the statement, so the file is complete before an import opens it.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  FakeSets sets;
  D dlg{&sets};
  ScriptedRunner runner;
  std::vector<D::FileRequest> requests;
  std::string nextPath;
  std::filesystem::path dir_;
};

// An import is all or nothing: lines are judged before rows are added, so a good first line is
// dropped too when the second one fails.
TEST_F(ElemTargetDlgTest, ImportAppendsAllLinesOrNothingAndSaveReadsBack) {
  RecordingOwner owner(D::kMessage);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_EQ(dlg.controls().itemText(D::IDC_LIST, 0, 0), "");
  EXPECT_EQ(dlg.controls().columnCount(D::IDC_LIST), 2);

  // The charge is split off at the last blank or tab, so the spaces inside "C6H12O6 -
  // Carbohydrate" stay part of the formula.
  nextPath = File("two.txt", "C6H12O6 1\r\nC6H12O6 - Carbohydrate\t2\r\n");
  dlg.notify(D::IDC_IMPORT, Notify::clicked);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].open);
  EXPECT_EQ(requests[0].title, "Import Elemental List");
  EXPECT_EQ(requests[0].filter, "Text Files (*.txt)|*.txt||");
  const Rows two{{"C6H12O6", "1"}, {"C6H12O6 - Carbohydrate", "2"}};
  EXPECT_EQ(dlg.Rows(), two);

  // Each fault names its line and the file; no row of that file is added.
  const struct {
    const char* text;
    std::string box;
  } faults[] = {
      {"C2H6O 1\nC6H6 1 \n", "The charge state on line 2 of file%s \n is not a digital number. Import stopped."},
      {"C6H12O61\n", "Failed to retrieve formula and charge state on line 1 of file%s.\nImport stopped."},
      {"C2H6O 1\nC6Qq 2\n", "Failed to parse formula 'C6Qq' on line 2 of file%s.\nImport stopped."},
  };
  for (const auto& f : faults) {
    nextPath = File("bad.txt", f.text);
    ScriptedBoxes boxes;
    std::string box = f.box;
    // Fills in the path at run time, since the temporary folder is not known when the table is
    // written.
    box.replace(box.find("%s"), 2, nextPath);
    boxes.expect(box);
    dlg.ImportList();
    EXPECT_EQ(dlg.Rows(), two);
  }
  // A folder or a missing file says so.
  for (const std::string& path : {dir_.string(), (dir_ / "missing.txt").string()}) {
    nextPath = path;
    ScriptedBoxes boxes;
    boxes.expect("Cannot open " + path + ".");
    dlg.ImportList();
  }
  nextPath.clear();  // cancelled
  dlg.ImportList();
  EXPECT_EQ(dlg.Rows(), two);

  // Save then import into an empty list gives the same rows, long formulas whole.
  dlg.controls().insertItem(D::IDC_LIST, -1, std::string(150, 'C') + "H4");
  dlg.controls().setItemText(D::IDC_LIST, 2, 1, "3");
  const Rows saved = dlg.Rows();
  // The view takes the formulas and charges whole.
  std::vector<std::string> formulas;
  std::vector<long> charges;
  dlg.CollectTargets(formulas, charges);
  EXPECT_EQ(formulas, (std::vector<std::string>{"C6H12O6", "C6H12O6 - Carbohydrate", std::string(150, 'C') + "H4"}));
  EXPECT_EQ(charges, (std::vector<long>{1, 2, 3}));
  nextPath = (dir_ / "saved.txt").string();
  dlg.SaveListAs();
  EXPECT_FALSE(requests.back().open);
  EXPECT_EQ(requests.back().filter, "ASCII data files (*.txt)|*.txt||");
  std::string text;
  ASSERT_TRUE(ReadRegularFile(nextPath, 1 << 20, text).Ok());
  // Saving writes one space and \r\n per row, so the tab of the imported file does not survive,
  // though the rows read back the same.
  EXPECT_EQ(text, "C6H12O6 1\r\nC6H12O6 - Carbohydrate 2\r\n" + std::string(150, 'C') + "H4 3\r\n");
  D other{&sets};
  other.m_choosePath = [&](const D::FileRequest&) { return nextPath; };
  ASSERT_TRUE(other.Create(owner.handle()));
  other.ImportList();
  EXPECT_EQ(other.Rows(), saved);

  // A save that cannot be written says so.
  nextPath = (dir_ / "no-such-dir" / "x.txt").string();
  {
    ScriptedBoxes boxes;
    boxes.expect("Cannot write " + nextPath + ".");
    dlg.SaveListAs();
  }
}

TEST_F(ElemTargetDlgTest, RowsComeFromTheFormulaDialogAndAreChecked) {
  RecordingOwner owner(D::kMessage);
  ASSERT_TRUE(dlg.Create(owner.handle()));
  // Captures by value because the returned script runs after this lambda has returned. The
  // pointers stay valid as they refer to string literals.
  auto type = [](const char* formula, const char* charge) {
    return [=](DialogBase& d) {
      d.SetDlgItemText(CAddTargetFormulaDlg::IDC_FORMULA, formula);
      d.SetDlgItemText(CAddTargetFormulaDlg::IDC_CHARGE, charge);
      elemtest::Ok(d);
    };
  };
  runner.then(type("C6H12O6 - Glucose", "2")).then(type("C6Qq", "1")).then(type("", "1"));
  dlg.notify(IDC_LIST_ADD, Notify::clicked);
  {
    ScriptedBoxes boxes;
    boxes.expect("Failed to parse given formula!");
    dlg.notify(IDC_LIST_ADD, Notify::clicked);
  }
  {
    ScriptedBoxes boxes;  // an empty formula does not parse either
    boxes.expect("Failed to parse given formula!");
    dlg.notify(IDC_LIST_ADD, Notify::clicked);
  }
  // Of the three formulas entered, only the first was kept: a name after the dash is accepted, an
  // unknown element or an empty text is not.
  EXPECT_EQ(dlg.Rows(), (Rows{{"C6H12O6 - Glucose", "2"}}));
  EXPECT_EQ(sets.loads.back(), 0);  // the check unloads the super atoms

  // Double click edits the row with its charge; a charge out of range keeps the formula dialog open.
  runner.then([](DialogBase& d) {
    EXPECT_EQ(d.GetDlgItemText(CAddTargetFormulaDlg::IDC_FORMULA), "C6H12O6 - Glucose");
    EXPECT_EQ(d.GetDlgItemText(CAddTargetFormulaDlg::IDC_CHARGE), "2");
    // A charge of 7 is refused inside the formula dialog, before the row is touched.
    d.SetDlgItemText(CAddTargetFormulaDlg::IDC_CHARGE, "7");
    {
      ScriptedBoxes boxes;
      boxes.expect(CAddTargetFormulaDlg::kChargeText);
      elemtest::Ok(d);
    }
    EXPECT_FALSE(d.ended());
    d.SetDlgItemText(CAddTargetFormulaDlg::IDC_FORMULA, "C2H6O");
    d.SetDlgItemText(CAddTargetFormulaDlg::IDC_CHARGE, "3");
    elemtest::Ok(d);
  });
  Notification dbl{D::IDC_LIST, Notify::doubleClicked};
  dbl.item = 0;
  dlg.notify(dbl);
  EXPECT_EQ(dlg.Rows(), (Rows{{"C2H6O", "3"}}));
  dlg.controls().setCurSel(D::IDC_LIST, 0);
  dlg.notify(IDC_LIST_DELETE, Notify::clicked);
  dlg.notify(IDC_LIST_DELETE, Notify::clicked);  // nothing selected: nothing happens
  EXPECT_TRUE(dlg.Rows().empty());

  // The same formula was accepted earlier, so the missing table alone makes it invalid now.
  sets.noTable = true;
  EXPECT_FALSE(dlg.IsValidFormula("C6H12O6"));
  D noSets{nullptr};
  EXPECT_FALSE(noSets.IsValidFormula("C6H12O6"));
}

// Only the tolerance of the selected unit has to be above zero. The resolution values have no
// enabled edit here and must pass through OK unchanged.
TEST_F(ElemTargetDlgTest, CalculateNeedsAToleranceInTheChosenUnit) {
  RecordingOwner owner(D::kMessage);
  dlg.m_resDalton = 0.1234567f;
  dlg.m_resPPM = 7.0f;
  dlg.m_resUnit = 1;
  ASSERT_TRUE(dlg.Create(owner.handle()));
  EXPECT_FALSE(dlg.controls().isEnabled(D::IDC_RESOLUTION));
  const struct {
    int unit;
    const char* dalton;
    const char* ppm;
    int failed;
  } cases[] = {{0, "0", "5", D::IDC_TOL_DALTON}, {1, "0.5", "-1", D::IDC_TOL_PPM}, {1, "0", "5", 0}};
  for (const auto& c : cases) {
    dlg.CheckRadioButton(D::IDC_DALTON, D::IDC_PPM, c.unit ? D::IDC_PPM : D::IDC_DALTON);
    dlg.SetDlgItemText(D::IDC_TOL_DALTON, c.dalton);
    dlg.SetDlgItemText(D::IDC_TOL_PPM, c.ppm);
    ScriptedBoxes boxes;
    if (c.failed) boxes.expect(D::kToleranceText);
    dlg.notify(IDOK, Notify::clicked);
    drain();
    if (c.failed) {
      EXPECT_EQ(dlg.controls().focusId(), c.failed);
    }
  }
  // One code for three clicks: the two refused ones posted nothing.
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1}));
  EXPECT_EQ(dlg.m_resDalton, 0.1234567f);  // the hidden fields carried unchanged
  EXPECT_EQ(dlg.m_resPPM, 7.0f);
  EXPECT_EQ(dlg.m_resUnit, 1);
  dlg.notify(IDCANCEL, Notify::clicked);
  drain();
  EXPECT_EQ(owner.codes(), (std::vector<WPARAM>{1, 2}));

  D modal{&sets};  // without an owner it ends as a modal dialog
  modal.setHeadlessScript([](DialogBase& d) { d.notify(IDCANCEL, Notify::clicked); });
  EXPECT_EQ(modal.DoModal(), IDCANCEL);
}

}  // namespace
