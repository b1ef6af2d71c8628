/*
 * Drives the user label list dialog and the entry dialog it opens, and checks rows, stored labels,
 * questions and messages to the owner. A fixture connects the dialog to a label list, a queue of
 * file dialog answers and a handler that turns the label class's messages into boxes a test can
 * script. Edits stay in the dialog until its OnOK writes them to the label list. Imports use real
 * files, written to a temporary directory by the label class itself.
 */
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/tests/TestData.h"
#include "peakutil/tests/ui/DlgTestSupport.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace dlgtest;
using korvane::ui::IDCANCEL;
using korvane::ui::IDNO;
using korvane::ui::IDOK;
using korvane::ui::IDYES;
using korvane::ui::Notification;
using korvane::ui::Notify;
using korvane::ui::testing::ScriptedBoxes;
using List = VXUserLabelListDlg;
using Entry = VXUserLabelEntryDlg;

namespace {
// Load and OK reach the owner under this message, with IDC_LOAD or IDOK as the WPARAM.
constexpr UINT kMsg17 = korvane::ui::WM_USER + 17;

VXUserPkLabels Labels(std::initializer_list<std::tuple<const char*, double, double, int>> items, int type = 0,
                      int charge = 0) {
  VXUserPkLabels l;
  for (auto [name, x, tol, z] : items) {
    // The new entry is filled in through the last index, so this relies on -1 appending.
    l.AddUserLabel(-1);
    l.SetUserLabel(l.GetNumUserLabels() - 1, name, x, tol, z);
  }
  l.SetUserLabelType(type);
  l.SetUseChargeState(charge);
  return l;
}

// The dialog keeps a pointer to the labels, and the file dialog lambda captures this, so a fixture
// must stay where it was built. The labels are declared before the dialog and therefore outlive
// it.
struct Fixture {
  peaktest::TempDir dir;
  RecordingOwner owner;
  VXUserPkLabels labels;
  List dlg;
  std::vector<std::string> answers;  // file dialog answers, in order
  explicit Fixture(VXUserPkLabels start, int spectrum = 1) : labels(std::move(start)) {
    dlg.m_pUserLabels = &labels;
    dlg.m_bSpectrumLabels = spectrum;
    // The queue is read when the dialog asks, so a test can fill it after construction. Once it is
    // empty, the answer is an empty path.
    dlg.m_fileDialog = [this](const List::FileRequest&) {
      if (answers.empty()) return std::string();
      std::string a = answers.front();
      answers.erase(answers.begin());
      return a;
    };
    // The handler is static, shared by all label lists in the process. It captures nothing, so two
    // fixtures alive at once can both set it.
    VXUserPkLabels::SetMessageHandler(
        [](int, const std::string& text) { korvane::ui::ask(text, korvane::ui::MB_OK | korvane::ui::MB_ICONSTOP); });
    dlg.Create(owner.handle());
  }
  // Clears the shared handler so that it does not stay in force for later tests.
  ~Fixture() { VXUserPkLabels::SetMessageHandler(nullptr); }
  korvane::ui::MemoryControls& c() { return dlg.memoryControls(); }
  // Saving through the label class gives the file the format that loading expects. EXPECT is used
  // because ASSERT cannot be used in a function that returns a value; the path comes back even
  // when the save failed.
  std::string File(const char* name, const VXUserPkLabels& l) {
    const std::string path = dir.File(name);
    std::string unused;
    EXPECT_TRUE(l.SaveLabelsToFile(1, path.c_str(), 0, unused));
    return path;
  }
  std::vector<std::string> RowLabels() {
    std::vector<std::string> out;
    for (int i = 0; i < c().itemCount(List::IDC_LIST); ++i) out.push_back(c().itemText(List::IDC_LIST, i, 0));
    return out;
  }
  // Opens the entry dialog for a row (-1: new), fills it and presses OK.
  void Enter(int row, const char* label, const char* x, const char* tol, const char* charge = "0") {
    // A null text leaves that field as the entry dialog filled it, but the charge is always
    // written, so editing a row with a charge has to pass it again. The ASSERT leaves only this
    // helper, not the calling test.
    if (row < 0)
      dlg.OnNewLabel();
    else
      dlg.notify(Notification{List::IDC_LIST, Notify::doubleClicked, row});
    Entry* e = dlg.GetEntryDialog();
    ASSERT_NE(e, nullptr);
    auto& ec = e->memoryControls();
    if (label) ec.setText(Entry::IDC_LABEL, label);
    if (x) ec.setText(Entry::IDC_X, x);
    if (tol) ec.setText(Entry::IDC_TOLERANCE, tol);
    ec.setText(Entry::IDC_CHARGE, charge);
    e->notify(IDOK, Notify::clicked);
  }
};
}  // namespace

TEST(UserLabelDialogs, EditingKeepsTheFullValuesOfTheRow) {
  Fixture f(Labels({{"a", 1234.5678, 0.004, 2}}));
  EXPECT_EQ(f.c().itemText(List::IDC_LIST, 0, 1), "1234.57");
  // Label, mass and tolerance are left alone, so the entry shows rounded text such as 1234.57.
  // Reading that text back would lose digits; the stored 1234.5678 and 0.004 must come through
  // exactly.
  f.Enter(0, nullptr, nullptr, nullptr, "2");
  EXPECT_EQ(f.dlg.GetEntryDialog(), nullptr);
  f.dlg.OnOK();
  std::string label;
  double x = 0, tol = 0;
  int z = 0;
  ASSERT_TRUE(f.labels.GetUserLabel(0, label, x, tol, z));
  EXPECT_EQ(x, 1234.5678);
  EXPECT_EQ(tol, 0.004);
  EXPECT_EQ(f.owner.codes(kMsg17), (std::vector<WPARAM>{IDOK}));
}

// The three parts share one fixture, so each starts from the rows the one before left behind, and
// the owner's record covers them all.
TEST(UserLabelDialogs, AnAbandonedOrFailedImportChangesNothing) {
  Fixture f(Labels({{"a", 100, 1, 0}, {"b", 200, 1, 0}}));
  {
    SCOPED_TRACE("other label type, answered No");
    // The file has label type 1, the dialog type 0. The question comes before anything is
    // replaced, so No must leave the rows, the type and the file name as they were.
    f.answers = {f.File("diff.lbs", Labels({{"c", 300, 1, 0}}, 1))};
    ScriptedBoxes boxes;
    boxes.expect(
        "The list of labels you are about to import differs from the existing label list by its use of "
        "charge state, or labels type (one is mass difference list, while the other is mass-based "
        "list), or both. The current list must be cleared before the new list can be imported. "
        "Continue importing new labels list, and purge the existing list?",
        IDNO);
    f.dlg.OnLoad();
    EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.dlg.m_nLabelType, 0);
    EXPECT_TRUE(f.dlg.m_strLabelFile.empty());
  }
  {
    SCOPED_TRACE("a damaged file");
    const std::string path = f.dir.File("bad.lbs");
    { std::ofstream(path) << ""; }  // truncated to nothing
    f.answers = {path};
    ScriptedBoxes boxes;
    boxes.expect("An error occured while trying to read the user label file.");
    f.dlg.OnLoad();
    EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"a", "b"}));
  }
  {
    SCOPED_TRACE("same type: asked after the load, Yes replaces the rows");
    f.answers = {f.File("same.lbs", Labels({{"c", 300, 1, 0}}))};
    ScriptedBoxes boxes;
    boxes.expect("Do you want to clear the existing labels in the list?", IDYES);
    f.dlg.OnLoad();
    EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"c"}));
    // A single IDC_LOAD in the whole record also shows that the refused and the failed import sent
    // the owner nothing.
    EXPECT_EQ(f.owner.codes(kMsg17), (std::vector<WPARAM>{List::IDC_LOAD}));
    // Freshly loaded rows do not count as a change, which is why OK raises no save question after
    // a plain load.
    EXPECT_FALSE(f.dlg.m_bListModified);
  }
}

// The first fixture loads and presses OK; the second also deletes a row in between, which makes
// the list differ from its file. Both start empty, so loading raises no question about clearing
// existing labels.
TEST(UserLabelDialogs, OkAsksToSaveOnlyAfterAChange) {
  Fixture f(Labels({}));
  f.answers = {f.File("l.lbs", Labels({{"a", 100, 1, 0}, {"b", 200, 1, 0}}))};
  f.dlg.OnLoad();
  f.dlg.OnOK();  // unchanged since loading: no question
  EXPECT_EQ(f.owner.codes(kMsg17).back(), static_cast<WPARAM>(IDOK));

  Fixture g(Labels({}));
  g.answers = {g.File("l.lbs", Labels({{"a", 100, 1, 0}, {"b", 200, 1, 0}}))};
  g.dlg.OnLoad();
  g.c().setSelected(List::IDC_LIST, 0, true);
  g.dlg.OnDeleteLabels();
  ScriptedBoxes boxes;
  boxes.expect("Would you like to save the current label list to a file?", IDCANCEL);
  g.dlg.OnOK();
  EXPECT_EQ(g.owner.codes(kMsg17), (std::vector<WPARAM>{List::IDC_LOAD}));  // Cancel keeps it open
}

// The label b already exists at 200 and is entered again at 300. No adds nothing and selects row
// 1, the existing b.
TEST(UserLabelDialogs, ADuplicateAnsweredNoSelectsTheExistingRow) {
  Fixture f(Labels({{"a", 100, 1, 0}, {"b", 200, 1, 0}}));
  ScriptedBoxes boxes;
  boxes.expect("This peak label already exists for another m/z.\nDo you wish add another?", IDNO);
  f.Enter(-1, "b", "300", "1");
  EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(f.c().selectedItems(List::IDC_LIST), (std::vector<int>{1}));
}

TEST(UserLabelDialogs, EntryChecksKeepTheEntryOpen) {
  struct Case {
    int spectrum;
    const char *label, *x, *tol;
    std::string message;
    int focus;
  };
  // The first two cases differ only in the spectrum flag, which changes the wording of the
  // tolerance message. Text that is no number, such as abc, fails the same check as a mass of
  // zero. A semicolon or a tab in a label is refused because it could not be stored.
  const std::vector<Case> cases{
      {0, "a", "5", "0", " X tolerance must be greater than zero.", Entry::IDC_TOLERANCE},
      {1, "a", "5", "0", " Mass error must be greater than zero.", Entry::IDC_TOLERANCE},
      {1, "a", "abc", "1", " Peak mass must be greater than zero.", Entry::IDC_X},
      {1, "", "5", "1", "A label must be specified.", Entry::IDC_LABEL},
      {1, "a;b", "5", "1", VXUserPkLabels::MessageText(VXUserPkLabels::IDS_LABEL_NOT_STORABLE), Entry::IDC_LABEL},
      {1, "a\tb", "5", "1", VXUserPkLabels::MessageText(VXUserPkLabels::IDS_LABEL_NOT_STORABLE), Entry::IDC_LABEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // One row is there from the start, so a count of 1 afterwards means the refused entry was not
    // added.
    Fixture f(Labels({{"z", 1, 1, 0}}), c.spectrum);
    ScriptedBoxes boxes;
    boxes.expect(c.message);
    f.Enter(-1, c.label, c.x, c.tol);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(f.dlg.GetEntryDialog(), nullptr);
    EXPECT_EQ(f.dlg.GetEntryDialog()->memoryControls().focusId(), c.focus);
    EXPECT_TRUE(f.dlg.IsUserLabelEditActive());
    EXPECT_EQ(f.RowLabels().size(), 1u);
  }
}

TEST(UserLabelDialogs, SaveAsRefusesAnEmptyListAndWritesNoFile) {
  Fixture f(Labels({}));
  const std::string path = f.dir.File("empty.lbs");
  // A path is ready for the file dialog, so a save that went ahead would create the file and the
  // last check would find it.
  f.answers = {path};
  ScriptedBoxes boxes;
  boxes.expect("Cannot save a label file with no labels");
  EXPECT_FALSE(f.dlg.OnSaveAs());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UserLabelDialogs, HeaderClicksSortAndHelpReachesTheOwner) {
  Fixture f(Labels({{"b", 300, 0.5, 0}, {"C", 100, 2, 0}, {"a", 200, 1, 0}}));
  // Labels sort by character code, so the capital C comes before a and b; ignoring case would put
  // it last.
  f.dlg.notify(Notification{List::IDC_LIST, Notify::headerClick, -1, 0});
  EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"C", "a", "b"}));
  f.dlg.notify(Notification{List::IDC_LIST, Notify::headerClick, -1, 1});
  EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"C", "a", "b"}));
  // Tolerances sort as numbers: 0.5, 1, 2 gives b, a, C, the reverse of the two orders before.
  f.dlg.notify(Notification{List::IDC_LIST, Notify::headerClick, -1, 2});
  EXPECT_EQ(f.RowLabels(), (std::vector<std::string>{"b", "a", "C"}));
  f.dlg.OnNewLabel();
  f.dlg.GetEntryDialog()->OnHelp();
  EXPECT_EQ(f.owner.codes(korvane::ui::WM_USER + 27), (std::vector<WPARAM>{korvane::ui::ID_HELP}));
  // Cancelling the entry closes only the entry; the list dialog behind it stays visible.
  f.dlg.GetEntryDialog()->notify(IDCANCEL, Notify::clicked);
  EXPECT_FALSE(f.dlg.IsUserLabelEditActive());
  EXPECT_TRUE(f.dlg.IsWindowVisible());
}

// Registration comes first, because LoadString finds the texts only once they are in the table.
// One call has to bring in both the dialogs' own messages and those of the label class.
TEST(UserLabelDialogs, BothMinimumAndLabelMessagesRegister) {
  EXPECT_TRUE(vxdlg::RegisterPeakDialogStrings());
  EXPECT_EQ(korvane::ui::LoadString(24726), "Please enter a number larger or equal to %g.");
  EXPECT_EQ(korvane::ui::LoadString(VXUserPkLabels::IDS_LABEL_NOT_STORABLE),
            VXUserPkLabels::MessageText(VXUserPkLabels::IDS_LABEL_NOT_STORABLE));
}
