/*
 * Tests two dialogs without a screen: one takes a result name to save, open or delete, the other
 * lists files to activate. Most name tests go through RunDialog, which fills the dialog and runs a
 * script inside DoModal; the script uses Type and Select, which change a control and then send its
 * notification. ScriptedBoxes answers the message boxes, so an expected question is set up before
 * the step that raises it. The file list is tested with an owner, which collects its reports, and
 * without one, where the button gives DoModal's result.
 */
#include "app/shell/logic/CActivateFileDlg.h"
#include "app/shell/logic/CResultNameDlg.h"
#include "app/shell/logic/DocFrameTable.h"

#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

using korvane::ui::IDCANCEL;
using korvane::ui::IDNO;
using korvane::ui::IDOK;
using korvane::ui::IDYES;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
using Dlg = CResultNameDlg;

TEST(ResultNameTest, OnlySlashColonAndBackslashAreRefused) {
  // The empty name passes, because this check looks at characters only.
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"run 1.5, *final*", true}, {"a/b", false}, {"a:b", false}, {"a\\b", false}, {"", true}};
  for (const auto& c : cases) EXPECT_EQ(Dlg::IsValidResultName(c.name), c.valid) << c.name;
}

TEST(ResultNameTest, NameListSplitsQuotedNames) {
  const struct {
    const char* text;
    std::vector<std::string> names;
  } cases[] = {
      {"\"abc\" \"d e\" \"f\"", {"abc", "d e", "f"}},
      {"\"one\"", {"one"}},
      {"plain name", {"plain name"}},
      {"x\" \"y", {"x\" \"y"}},  // not starting with a quote: one name as it stands
  };
  for (const auto& c : cases) {
    Dlg dlg;
    dlg.SetName(c.text);
    std::vector<std::string> list;
    dlg.GetNameList(list);
    EXPECT_EQ(list, c.names) << c.text;
    EXPECT_EQ(dlg.GetName(0), c.names[0]);
    // An index just past the last name gives an empty string, so callers can probe beyond the end.
    EXPECT_EQ(dlg.GetName(static_cast<int>(c.names.size())), "");
  }
}

// Runs a dialog headless with the given names, letting `script` act on it once it is initialised.
int RunDialog(Dlg& dlg, int mode, std::vector<std::string> names, std::function<void(Dlg&)> script) {
  // Mode and names must be set before DoModal, because the script already runs inside it.
  dlg.SetMode(mode);
  dlg.SetNames(std::move(names));
  // The script is captured by value, so the dialog's callback does not refer to this function's
  // parameter. The cast holds because the callback is set on a Dlg.
  dlg.setHeadlessScript([script](korvane::ui::DialogBase& d) { script(static_cast<Dlg&>(d)); });
  return dlg.DoModal();
}

void Type(Dlg& dlg, const std::string& text) {
  // The text goes in before the notification, so that the dialog's handler reads the new value.
  dlg.SetDlgItemText(Dlg::IDC_RESULT_NAME, text);
  dlg.notify(Dlg::IDC_RESULT_NAME, Notify::changed);
}

void Select(Dlg& dlg, std::vector<int> rows) {
  auto& c = dlg.memoryControls();
  // Old selections are cleared first, so only the given rows stay selected. The last given row
  // becomes the current one: {0, 2} selects both and makes 2 current, while an empty list gives
  // -1.
  for (int i = 0; i < c.itemCount(Dlg::IDC_RESULT_LIST); ++i) c.setSelected(Dlg::IDC_RESULT_LIST, i, false);
  for (int r : rows) c.setSelected(Dlg::IDC_RESULT_LIST, r, true);
  c.setCurSel(Dlg::IDC_RESULT_LIST, rows.empty() ? -1 : rows.back());
  dlg.notify(Dlg::IDC_RESULT_LIST, Notify::selChange);
}

TEST(ResultNameTest, SavingOverAStoredNameAsksWithTheStoredName) {
  // The store does not tell "abc" from "ABC": replacing it is an overwrite, and the question names the stored one.
  const struct {
    const char* typed;
    const char* question;  // empty: no question
    int answer;
    int end;
  } cases[] = {
      {"abc", "ABC already exists\nDo you want to overwrite?", IDYES, IDOK},
      {"ABC", "ABC already exists\nDo you want to overwrite?", IDYES, IDOK},
      {"abc", "ABC already exists\nDo you want to overwrite?", IDNO, IDCANCEL},
      {"new one", "", 0, IDOK},
  };
  for (const auto& c : cases) {
    ScriptedBoxes boxes;
    // A row with an empty question sets up no answer, so a box shown for a new name would be
    // unexpected.
    if (*c.question) boxes.expect(c.question, c.answer);
    Dlg dlg;
    dlg.SetName("Untitled");
    const int end = RunDialog(dlg, Dlg::kSave, {"ABC", "second"}, [&](Dlg& d) {
      EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_RESULT_NAME), "Untitled");
      Type(d, c.typed);
      d.OnOK();
    });
    EXPECT_EQ(end, c.end) << c.typed;
    if (end == IDOK) {
      // The typed spelling is kept even after an overwrite: typing "abc" over the stored "ABC"
      // returns "abc".
      EXPECT_EQ(dlg.name(), c.typed);
    }
  }
}

TEST(ResultNameTest, NoToTheOverwriteTakesTheListsCurrentEntry) {
  ScriptedBoxes boxes;
  boxes.expect("second already exists\nDo you want to overwrite?", IDNO);
  Dlg dlg;
  RunDialog(dlg, Dlg::kSave, {"ABC", "second"}, [](Dlg& d) {
    // Row 0 is made current so that it differs from the clashing entry: "SECOND" matches "second",
    // and after No the edit holds "ABC".
    Select(d, {0});
    Type(d, "SECOND");
    d.OnOK();
    EXPECT_FALSE(d.ended());
    EXPECT_EQ(d.GetDlgItemText(Dlg::IDC_RESULT_NAME), "ABC");
  });
}

TEST(ResultNameTest, InvalidNamesKeepTheDialogOpenInSaveAndOpen) {
  for (int mode : {Dlg::kSave, Dlg::kOpen}) {
    ScriptedBoxes boxes;
    // In open mode "x/y" is also missing from the list, yet only this message is expected, so the
    // character check comes before the lookup.
    boxes.expect("Invalid result name.\nResult names cannot contain the following characters:\n /:\\");
    Dlg dlg;
    RunDialog(dlg, mode, {"a"}, [](Dlg& d) {
      Type(d, "x/y");
      d.OnOK();
      EXPECT_FALSE(d.ended());
      EXPECT_EQ(d.memoryControls().focusId(), Dlg::IDC_RESULT_NAME);
    });
  }
}

TEST(ResultNameTest, OpeningAMissingNameOffersTheCurrentEntry) {
  ScriptedBoxes boxes;
  boxes.expect("nope does not exist\nPlease retry");
  Dlg dlg;
  const int end = RunDialog(dlg, Dlg::kOpen, {"first", "second"}, [](Dlg& d) {
    Select(d, {1});
    Type(d, "nope");
    // Any typed text enables OK; whether the name exists is checked only when OK is pressed.
    EXPECT_TRUE(d.memoryControls().isEnabled(IDOK));
    d.OnOK();
    EXPECT_FALSE(d.ended());
    // A second OK opens the entry the message left in the edit.
    d.OnOK();
  });
  EXPECT_EQ(end, IDOK);
  EXPECT_EQ(dlg.GetName(0), "second");
}

TEST(ResultNameTest, OkFollowsTheNameOrTheSelection) {
  Dlg save;
  RunDialog(save, Dlg::kSave, {"a"}, [](Dlg& d) {
    EXPECT_FALSE(d.memoryControls().isEnabled(IDOK));
    Type(d, "n");
    EXPECT_TRUE(d.memoryControls().isEnabled(IDOK));
    EXPECT_EQ(d.memoryControls().state(Dlg::IDC_RESULT_NAME).maxChars, Dlg::kMaxNameChars);
  });
  Dlg del;
  // In delete mode the name edit is disabled, so OK depends on the list selection alone.
  RunDialog(del, Dlg::kDelete, {"a", "b", "c"}, [](Dlg& d) {
    EXPECT_FALSE(d.memoryControls().isEnabled(Dlg::IDC_RESULT_NAME));
    EXPECT_FALSE(d.memoryControls().isEnabled(IDOK));
    Select(d, {0, 2});
    EXPECT_TRUE(d.memoryControls().isEnabled(IDOK));
  });
}

TEST(ResultNameTest, DeletingSeveralReturnsThemQuotedAndOneBare) {
  // Quotes are added only when several rows are chosen, and GetNameList takes them off again, so
  // "a b" survives as one name despite its space.
  const struct {
    std::vector<int> rows;
    const char* text;
    std::vector<std::string> names;
  } cases[] = {{{0, 2}, "\"a b\" \"c\"", {"a b", "c"}}, {{1}, "b", {"b"}}};
  for (const auto& c : cases) {
    Dlg dlg;
    const int end = RunDialog(dlg, Dlg::kDelete, {"a b", "b", "c"}, [&](Dlg& d) {
      Select(d, c.rows);
      d.OnOK();
    });
    EXPECT_EQ(end, IDOK);
    EXPECT_EQ(dlg.name(), c.text);
    std::vector<std::string> names;
    dlg.GetNameList(names);
    EXPECT_EQ(names, c.names);
  }
}

TEST(ResultNameTest, DoubleClickPicksTheEntryAndEnds) {
  Dlg dlg;
  const int end = RunDialog(dlg, Dlg::kOpen, {"first", "second"}, [](Dlg& d) {
    korvane::ui::Notification n{Dlg::IDC_RESULT_LIST, Notify::doubleClicked};
    // No row is selected beforehand; the notification's item alone says which entry was
    // double-clicked.
    n.item = 1;
    d.notify(n);
  });
  EXPECT_EQ(end, IDOK);
  EXPECT_EQ(dlg.name(), "second");
}

// Records the 0x44E messages reaching the owner.
struct Owner : korvane::ui::MessageTarget {
  Owner() {
    // The handler captures this, so an Owner must stay where it was built while messages can
    // arrive. Pairs are kept in order of arrival.
    on(WM_ACTIVATE_FILE, [this](const korvane::ui::Message& m) {
      got.emplace_back(m.wParam, m.lParam);
      return 0;
    });
  }
  std::vector<std::pair<WPARAM, LPARAM>> got;
};

TEST(ActivateFileTest, WithAnOwnerItOnlyReportsAndNeverCloses) {
  Owner owner;
  CActivateFileDlg dlg;
  dlg.m_fileNames = {"one.spc", "two.spc"};
  dlg.m_nSelected = 1;
  // Zero stands for the first radio button, IDC_MAXIMIZE, which is why it is checked below;
  // choosing IDC_ACTIVATE gives 1.
  dlg.m_nMaximize = 0;
  dlg.tag = 7;
  dlg.Create(owner.handle());
  auto& c = dlg.memoryControls();
  EXPECT_EQ(c.text(IDOK), "Activate");
  EXPECT_EQ(c.itemCount(CActivateFileDlg::IDC_FILE_LIST), 2);
  EXPECT_EQ(c.curSel(CActivateFileDlg::IDC_FILE_LIST), 1);
  EXPECT_EQ(c.check(CActivateFileDlg::IDC_MAXIMIZE), 1);
  // The user picks the first file and "Activate".
  c.setCurSel(CActivateFileDlg::IDC_FILE_LIST, 0);
  dlg.CheckRadioButton(CActivateFileDlg::IDC_MAXIMIZE, CActivateFileDlg::IDC_ACTIVATE, CActivateFileDlg::IDC_ACTIVATE);
  dlg.notify(IDOK, Notify::clicked);
  dlg.notify(CActivateFileDlg::IDC_FILE_LIST, Notify::doubleClicked);
  dlg.notify(IDCANCEL, Notify::clicked);
  // Delivers the queued messages, so that the owner has its reports before they are compared.
  korvane::ui::drain();
  // Activate reports 1, a double-click 1299 and Cancel 2, each carrying the dialog's tag, 7, in
  // lParam.
  EXPECT_EQ(owner.got, (std::vector<std::pair<WPARAM, LPARAM>>{{1, 7}, {1299, 7}, {2, 7}}));
  EXPECT_EQ(dlg.m_nSelected, 0);
  EXPECT_EQ(dlg.m_nMaximize, 1);
  EXPECT_FALSE(dlg.ended());
  EXPECT_TRUE(dlg.hasWindow());

  // A refresh without rebuilding keeps the list and moves the selection.
  dlg.m_fileNames = {"other.spc"};
  // Index 1 fits the two rows still shown, although m_fileNames now has a single name; only
  // Refresh(true) loads that name into the list.
  dlg.m_nSelected = 1;
  dlg.Refresh(false);
  EXPECT_EQ(c.itemCount(CActivateFileDlg::IDC_FILE_LIST), 2);
  EXPECT_EQ(c.curSel(CActivateFileDlg::IDC_FILE_LIST), 1);
  dlg.Refresh(true);
  EXPECT_EQ(c.itemText(CActivateFileDlg::IDC_FILE_LIST, 0), "other.spc");
}

TEST(ActivateFileTest, WithoutAnOwnerItEndsLikeAModalDialog) {
  for (auto [button, end] : {std::pair{IDOK, IDOK}, {IDCANCEL, IDCANCEL}}) {
    CActivateFileDlg dlg;
    dlg.m_fileNames = {"one.spc"};
    dlg.setHeadlessScript([button](korvane::ui::DialogBase& d) {
      // The "Activate" caption belongs to the dialog with an owner; here OK keeps a different
      // text.
      EXPECT_NE(d.memoryControls().text(IDOK), "Activate");
      d.memoryControls().setCurSel(CActivateFileDlg::IDC_FILE_LIST, 0);
      d.notify(button, Notify::clicked);
    });
    EXPECT_EQ(dlg.DoModal(), end);
    // The chosen row is checked only after OK, since Cancel makes no promise about m_nSelected
    // here.
    if (end == IDOK) {
      EXPECT_EQ(dlg.m_nSelected, 0);
    }
  }
}

}  // namespace
}  // namespace korvane::shell
