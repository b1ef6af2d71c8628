#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"

#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "data/calculators/ui/logic/CEnzymesDlg.h"
#include "data/calculators/ui/logic/CPFragmResultsDlg.h"
#include "data/calculators/ui/logic/PFragmSeqText.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Calc = CProteinFragmCalcDlg;

namespace {

const char* const kIllegal =
    "The sequence typed in for fragmentation contains residues that do not exist. Please re-type the residue "
    "sequence.";
const char* const kNoEnzyme = "Operation cannot be completed: the selected enzyme cannot be found.";
const char* const kNoPeaks = "Operation cannot be completed: there are no peaks in the current spectrum trace.";
const char* const kNoMatch = "No peaks matching the search criteria have been found.";
const char* const kEnzymeMode =
    "In order to list all theoretical subsequences, the calculation mode must be enzyme-specific. Please set the mode "
    "to enzyme -specific mode option.";
const char* const kProtein = "PEPTIDEKGASPRLLNNQ";

VXPeakTable Peaks(const std::vector<double>& masses) {
  VXPeakTable table;
  for (double m : masses) table.AddPeak(m, 100, 0, m - 0.1, 0, 0, m + 0.1, 0, 0, m, 1, m, 0, m, 0, 0);
  return table;
}

// The spectrum view's side: answers the peak-table request and records what each message finds.
class RecordingOwner : public MessageTarget {
 public:
  struct Received {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
    std::string sequence;  // the edit's text when the message arrived
  };
  Calc* calc = nullptr;
  VXPeakTable table;
  bool answers = true;  // false: the view has no active trace and hands nothing
  std::vector<Received> received;
  CProteinFragmCalcDlgSettings closedSettings;
  std::vector<int> labelCounts;

  LRESULT handleMessage(const Message& m) override {
    received.push_back(Received{m.id, m.wParam, m.lParam, calc->GetDlgItemText(Calc::IDC_SEQUENCE)});
    if (m.id == WM_PROTEINFRAGM_GETPEAKTABLE && answers) calc->SetPeakTable(table, 0);
    if (m.id == WM_PROTEINFRAGM_CLOSED) closedSettings = *calc->GetSettingsStruct();
    if (m.id == WM_PROTEINFRAGM_LABELPEAKS)
      labelCounts.push_back(calc->GetPeakLabelsList() ? calc->GetPeakLabelsList()->GetNumUserLabels() : -1);
    return 0;
  }
  int Count(UINT id) const {
    int n = 0;
    for (const Received& r : received) n += r.id == id;
    return n;
  }
};

class ProteinCalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    std::filesystem::remove(calctest::Folder() + CEnzymeInfoList::kFileName);
    g_EnzymeInfoList.DeleteAll();
  }
  void TearDown() override { g_EnzymeInfoList.DeleteAll(); }
  void Open(const CProteinFragmCalcDlgSettings* settings, bool withOwner = true) {
    calc = std::make_unique<Calc>(withOwner ? owner.handle() : TargetHandle{}, settings);
    owner.calc = calc.get();
    ASSERT_TRUE(calc->Create());
    calc->m_runResults = [this](CPFragmResultsDlg& results) {
      results.OnInitDialog();
      columns.push_back(results.GetNumColumns());
      rowCounts.push_back(results.Data().GetNumRows());
      labelButton.push_back(results.controls().isEnabled(CPFragmResultsDlg::IDC_LABEL_PEAKS));
      if (m_inResults) m_inResults(results);
      return IDCANCEL;
    };
  }
  void Type(const std::string& sequence) {
    calc->SetDlgItemText(Calc::IDC_SEQUENCE, sequence);
    calc->notify(Calc::IDC_SEQUENCE, Notify::changed);
  }
  std::string Text(int id) { return calc->GetDlgItemText(id); }
  Controls& C() { return calc->controls(); }

  RecordingOwner owner;
  std::unique_ptr<Calc> calc;
  std::vector<int> columns, rowCounts;
  std::vector<bool> labelButton;
  std::function<void(CPFragmResultsDlg&)> m_inResults;
};

TEST_F(ProteinCalcTest, OpensFromTheRecordAndShowsThePeptideMass) {
  CProteinFragmCalcDlgSettings s;
  s.SetProteinFragmDlgData("", eMassAverage, 5, eCbd, eNTermCarbamyl, eCTermAmide, eMHMinus, eTolerDa, 9, eNonSpecific);
  Open(&s);
  EXPECT_EQ(Text(Calc::IDC_MH_TYPE), "MH-");
  EXPECT_EQ(Text(Calc::IDC_MASS_TYPE), "Aver");
  EXPECT_EQ(Text(Calc::IDC_TOLER_UNIT), "m/z");
  EXPECT_EQ(Text(Calc::IDC_POS), "0");
  EXPECT_EQ(C().itemCount(Calc::IDC_ENZYME), 8);
  EXPECT_EQ(C().itemText(Calc::IDC_ENZYME, 5), "Asp-N");
  EXPECT_EQ(C().curSel(Calc::IDC_ENZYME), 5);
  EXPECT_EQ(C().curSel(Calc::IDC_CYSTINES), 3);
  EXPECT_EQ(C().curSel(Calc::IDC_NTERM), 3);
  EXPECT_EQ(C().curSel(Calc::IDC_CTERM), 1);
  EXPECT_EQ(C().itemText(Calc::IDC_MODE, 3), "Full interpretation");
  EXPECT_EQ(C().curSel(Calc::IDC_MODE), 2);
  // An index outside its list selects nothing and reads back 0.
  EXPECT_EQ(C().curSel(Calc::IDC_MISSED_CLEAVAGES), -1);
  EXPECT_EQ(calc->GetCurSettings().missedCleavages, 0);
  const Calc::CurSettings cur = calc->GetCurSettings();
  EXPECT_EQ(cur.mhType, eMHMinus);
  EXPECT_EQ(cur.mass, eMassAverage);
  EXPECT_EQ(cur.unit, eTolerDa);
  EXPECT_EQ(C().focusId(), Calc::IDC_SEQUENCE);

  Open(nullptr);
  EXPECT_FALSE(C().isEnabled(Calc::IDC_LIST_ALL));
  EXPECT_FALSE(C().isEnabled(Calc::IDC_LIST_MATCHES));
  EXPECT_EQ(Text(Calc::IDC_LEN), "0");
  Type("PEPTIDE");
  EXPECT_TRUE(C().isEnabled(Calc::IDC_LIST_ALL));
  EXPECT_TRUE(C().isEnabled(Calc::IDC_LIST_MATCHES));
  EXPECT_EQ(Text(Calc::IDC_PEPTIDE_MASS), "800.3678");
  EXPECT_EQ(Text(Calc::IDC_LEN), "7");
  for (const char* illegal : {"PEP TIDE", "PEP\nTIDE", "PEP7IDE", "PEP\tTIDE"}) {
    Type(illegal);
    EXPECT_EQ(Text(Calc::IDC_PEPTIDE_MASS), "Illegal Sequence") << illegal;
  }
  // The toggles change only their captions.
  for (const char* next : {"M", "MH-", "MH+"}) {
    calc->notify(Calc::IDC_MH_TYPE, Notify::clicked);
    EXPECT_EQ(Text(Calc::IDC_MH_TYPE), next);
  }
  calc->notify(Calc::IDC_MASS_TYPE, Notify::clicked);
  calc->notify(Calc::IDC_TOLER_UNIT, Notify::clicked);
  EXPECT_EQ(Text(Calc::IDC_MASS_TYPE), "Aver");
  EXPECT_EQ(Text(Calc::IDC_TOLER_UNIT), "m/z");
  EXPECT_EQ(Text(Calc::IDC_PEPTIDE_MASS), "Illegal Sequence");
}

TEST_F(ProteinCalcTest, ListAllChecksEnzymeModeAndSequenceBeforeShowingFourColumns) {
  Open(nullptr);
  Type("PEPTIDEK\nGASPR  LLNNQ");
  calc->notify(Calc::IDC_LIST_ALL, Notify::clicked);
  ASSERT_EQ(columns, std::vector<int>{4});
  EXPECT_EQ(rowCounts[0], 3);
  EXPECT_FALSE(labelButton[0]);
  EXPECT_EQ(Text(Calc::IDC_SEQUENCE), kProtein);  // the cleaned sequence goes back into the edit

  struct Case {
    const char* sequence;
    int mode;
    const char* tolerance;
    const char* message;
    int focus;
  };
  const Case cases[] = {
      {"PEPTIDEK", 1, "1", kEnzymeMode, Calc::IDC_MODE},
      {"PEP7IDE", 0, "1", kIllegal, Calc::IDC_SEQUENCE},
      {"PEP\rTI\x80", 0, "1", kIllegal, Calc::IDC_SEQUENCE},
      {"PEPTIDE", 0, "nan", "Please enter a number.", Calc::IDC_TOLERANCE},
      {"PEPTIDE", 0, "1e400", "Please enter a number.", Calc::IDC_TOLERANCE},
      {"PEPTIDE", 0, "-1", "Please enter a number between 0 and 1.79769e+308.", Calc::IDC_TOLERANCE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.message);
    Type(k.sequence);
    C().setCurSel(Calc::IDC_MODE, k.mode);
    calc->SetDlgItemText(Calc::IDC_TOLERANCE, k.tolerance);
    ScriptedBoxes boxes;
    boxes.expect(k.message);
    calc->notify(Calc::IDC_LIST_ALL, Notify::clicked);
    EXPECT_EQ(C().focusId(), k.focus);
    EXPECT_EQ(columns.size(), 1u);
  }
  // Every enzyme deleted: the enzyme message, focus on its box.
  calc->SetDlgItemText(Calc::IDC_TOLERANCE, "1");
  C().setCurSel(Calc::IDC_MODE, 0);
  g_EnzymeInfoList.DeleteAll();
  ScriptedBoxes boxes;
  boxes.expect(kNoEnzyme);
  calc->OnBtnListAll();
  EXPECT_EQ(C().focusId(), Calc::IDC_ENZYME);
  EXPECT_EQ(boxes.shown().at(0).type, MB_OK | MB_ICONEXCLAMATION);
}

TEST_F(ProteinCalcTest, ListMatchedMassesAsksTheOwnerFirstAndShowsSixColumns) {
  Open(nullptr, false);
  Type("PEP TIDE 7");  // the peak check comes before the sequence check
  {
    ScriptedBoxes boxes;
    boxes.expect(kNoPeaks);
    calc->OnBtnListMatches();  // without an owner the table stays empty
  }
  // The masses the digest gives become the owner's peaks.
  CProteinFragmCalc digest;
  digest.SetSequence(kProtein);
  CPFragmRows rows;
  ASSERT_EQ(digest.ListAllFragments(rows, 0, 0, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  ASSERT_EQ(rows.size(), 3u);

  Open(nullptr);
  Type("PEP TIDE 7");
  {
    ScriptedBoxes boxes;
    boxes.expect(kNoPeaks);
    calc->OnBtnListMatches();
  }
  ASSERT_EQ(owner.Count(WM_PROTEINFRAGM_GETPEAKTABLE), 1);
  EXPECT_EQ(owner.received[0].wParam, 0u);
  EXPECT_EQ(owner.received[0].lParam, 0);
  EXPECT_EQ(owner.received[0].sequence, "PEP TIDE 7");

  owner.table = Peaks({std::nan(""), 5000.0});
  Type(kProtein);
  {
    ScriptedBoxes boxes;
    boxes.expect(kNoMatch);
    calc->OnBtnListMatches();
    EXPECT_EQ(boxes.shown().at(0).type, MB_OK | MB_ICONINFORMATION);
  }
  EXPECT_TRUE(columns.empty());

  owner.table = Peaks({rows[0].GetMass(), rows[2].GetMass() + 0.0001, 5000.0});
  CPFragmLblOptsSettings chosen;
  chosen.fromToLabel = 1;
  chosen.errorLabel = 1;
  m_inResults = [&](CPFragmResultsDlg& results) {
    results.m_runLblOpts = [&](CPFragmLblOptsDlg& options) {
      options.m_options = chosen;
      return IDOK;
    };
    results.OnBtnLabelOptions();
  };
  calc->notify(Calc::IDC_LIST_MATCHES, Notify::clicked);
  ASSERT_EQ(columns, std::vector<int>{6});
  EXPECT_EQ(rowCounts[0], 2);
  EXPECT_TRUE(labelButton[0]);
  CPFragmLblOptsSettings stored;
  calc->GetLblOptsSettings(&stored);
  EXPECT_EQ(stored, chosen);
}

// After a match on one trace, a request the view leaves unanswered (no active trace) finds no peaks.
TEST_F(ProteinCalcTest, ListMatchedMassesWithoutAnActiveTraceUsesNoEarlierPeaks) {
  Open(nullptr);  // loads the enzymes
  CProteinFragmCalc digest;
  digest.SetSequence(kProtein);
  CPFragmRows rows;
  ASSERT_EQ(digest.ListAllFragments(rows, 0, 0, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  Type(kProtein);
  owner.table = Peaks({rows[0].GetMass()});
  calc->OnBtnListMatches();
  ASSERT_EQ(columns, std::vector<int>{6});

  owner.answers = false;
  {
    ScriptedBoxes boxes;
    boxes.expect(kNoPeaks);
    calc->OnBtnListMatches();
  }
  EXPECT_EQ(columns.size(), 1u);
  EXPECT_EQ(owner.Count(WM_PROTEINFRAGM_GETPEAKTABLE), 2);
}

TEST_F(ProteinCalcTest, LabelPeaksHandsTheOwnerTheListWithTheAppendFlag) {
  CProteinFragmCalcDlgSettings s;
  s.SetOptsDlgData(0, 0, 6, 1.0, 1, 0, 0, 0, 1, 0);
  s.SetTolerance(10);
  Open(&s);
  CProteinFragmCalc digest;
  digest.SetSequence(kProtein);
  CPFragmRows rows;
  ASSERT_EQ(digest.ListAllFragments(rows, 0, 0, eCys, eMassMonoisotopic, eMHPlus, eNTermH, eCTermFreeAcid), 0);
  owner.table = Peaks({rows[0].GetMass(), rows[1].GetMass()});
  Type(kProtein);
  m_inResults = [](CPFragmResultsDlg& results) {
    results.notify(CPFragmResultsDlg::IDC_LABEL_PEAKS, Notify::clicked);
    results.notify(CPFragmResultsDlg::IDC_LABEL_PEAKS, Notify::clicked);  // frees the first list
  };
  calc->OnBtnListMatches();
  drain();
  ASSERT_EQ(owner.Count(WM_PROTEINFRAGM_LABELPEAKS), 2);
  EXPECT_EQ(owner.received.back().wParam, 1u);
  EXPECT_EQ(owner.labelCounts, (std::vector<int>{2, 2}));
  VXUserPkLabels* list = calc->GetPeakLabelsList();
  ASSERT_NE(list, nullptr);
  VXUserPeakLabelItem item;
  ASSERT_TRUE(list->GetUserLabel(0, item));
  EXPECT_EQ(list->LabelsChanged(), 1);
}

TEST_F(ProteinCalcTest, ClosingStoresTheControlsAndTheEnzymeNameThenPostsOnce) {
  Open(nullptr);
  Type("GASPR");
  C().setCurSel(Calc::IDC_ENZYME, 2);
  C().setCurSel(Calc::IDC_MISSED_CLEAVAGES, 3);
  calc->notify(Calc::IDC_MH_TYPE, Notify::clicked);
  calc->SetDlgItemText(Calc::IDC_TOLERANCE, " 2.5 ");
  calc->notify(IDCANCEL, Notify::clicked);
  EXPECT_EQ(owner.Count(WM_PROTEINFRAGM_CLOSED), 0);  // posted
  drain();
  ASSERT_EQ(owner.received.size(), 1u);
  EXPECT_EQ(owner.received[0].id, WM_PROTEINFRAGM_CLOSED);
  EXPECT_EQ(owner.received[0].wParam, 0u);
  const CProteinFragmCalcDlgSettings& stored = owner.closedSettings;
  EXPECT_EQ(stored.GetSequence(), "GASPR");
  EXPECT_EQ(stored.GetEnzymesIdx(), 2);
  EXPECT_EQ(stored.GetEnzymeName(), "Arg-C");
  EXPECT_EQ(stored.GetCleaveOptsIdx(), 3);
  EXPECT_EQ(stored.GetMHType(), eM);
  EXPECT_EQ(stored.GetTolerance(), 2.5);
  EXPECT_TRUE(calc->hasWindow());  // the view destroys it

  // A tolerance that fails the check keeps the record's, silently.
  Open(&stored);
  calc->SetDlgItemText(Calc::IDC_TOLERANCE, "-1");
  owner.received.clear();
  calc->OnCancel();
  drain();
  EXPECT_EQ(owner.closedSettings.GetTolerance(), 2.5);

  Open(nullptr, false);
  calc->OnCancel();
  EXPECT_FALSE(calc->hasWindow());
}

class SequenceFileTest : public ProteinCalcTest {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = calctest::Folder() + name;
    calctest::WriteBytes(path, bytes);
    return path;
  }
  void Load(const std::string& path) {
    calc->m_fileDialog = [path](const Calc::FileRequest& request) {
      EXPECT_EQ(request.filter, "Text Files (*.txt)|*.txt||");
      return path;
    };
    calc->OnBtnLoadSequence();
  }
};

TEST_F(SequenceFileTest, LoadsEveryLineWholeOrRefusesNamingTheFile) {
  Open(nullptr);
  const std::string residues400(400, 'A');
  std::string big(10u << 20, 'G');
  struct Case {
    const char* name;
    std::string bytes;
    std::string sequence;  // empty: refused
    const char* message;   // %s: the path
  };
  const Case cases[] = {
      {"long.txt", residues400 + "\n", residues400, nullptr},
      {"lines.txt", "\xEF\xBB\xBF  \r\nPEPTIDEK\r\n GASPR \n\nLLN\nNQ\nAAA\n", "PEPTIDEKGASPRLLNNQAAA", nullptr},
      {"cr.txt", "PEP\rTIDE\r", "PEPTIDE", nullptr},
      {"big.txt", big, big, nullptr},
      {"digits.txt", "123\n", "",
       "Sequence cannot be loaded: file %s contains an invalid string, which cannot be "
       "converted to a sequence string."},
      {"fasta.txt", ">sp|P1\nPEPTIDE\n", "",
       "Sequence cannot be loaded: file %s contains an invalid string, which "
       "cannot be converted to a sequence string."},
      {"blank.txt", "\n  \r\n\t\n", "", "Sequence cannot be loaded: file %s is empty."},
      {"empty.txt", "", "", "Sequence cannot be loaded: file %s is empty."},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Type("KEEP");
    const std::string path = Write(k.name, k.bytes);
    ScriptedBoxes boxes;
    if (k.message) {
      std::string text = k.message;
      text.replace(text.find("%s"), 2, path);
      boxes.expect(text);
    }
    Load(path);
    EXPECT_EQ(Text(Calc::IDC_SEQUENCE), k.message ? std::string("KEEP") : k.sequence);
    if (!k.message) {
      EXPECT_EQ(Text(Calc::IDC_LEN), std::to_string(k.sequence.size()));
    }
  }
  // Unreadable: a folder, a missing file, a file over the cap. Each box names the file and the reason.
  std::filesystem::create_directories(calctest::Folder() + "dir.txt");
  const std::string dir = calctest::Folder() + "dir.txt", missing = calctest::Folder() + "missing.txt";
  const std::string over = Write("over.txt", std::string(Calc::kMaxSequenceFileBytes + 1, 'A'));
  const std::pair<std::string, std::string> unreadable[] = {
      {dir, "'" + dir + "' is not a regular file"},
      {missing, "cannot open '" + missing + "': No such file or directory"},
      {over, "'" + over + "' is larger than 16777216 bytes"},
  };
  for (const auto& [path, reason] : unreadable) {
    Type("KEEP");
    ScriptedBoxes boxes;
    boxes.expect("Sequence cannot be loaded from file " + path + ".\n\n" + reason);
    Load(path);
    EXPECT_EQ(Text(Calc::IDC_SEQUENCE), "KEEP");
  }
  // Cancel changes nothing.
  Load(std::string());
  EXPECT_EQ(Text(Calc::IDC_SEQUENCE), "KEEP");
}

class EditEnzymesTest : public ProteinCalcTest {
 protected:
  // The Enzymes dialog runs `script` and closes with Close (true) or Esc.
  void RunEnzymes(std::function<void(CEnzymesDlg&)> script, bool close) {
    calc->m_runEnzymes = [=](CEnzymesDlg& enzymes) {
      enzymes.setHeadlessScript([=](DialogBase& d) {
        auto& e = static_cast<CEnzymesDlg&>(d);
        if (script) script(e);
        close ? e.OnOK() : e.OnCancel();
      });
      return enzymes.DoModal();
    };
    calc->OnBtnEditEnzymes();
  }
  static void SelectOnly(CEnzymesDlg& e, int row) {
    for (int i = 0; i < e.controls().itemCount(CEnzymesDlg::IDC_LIST); ++i)
      e.controls().setSelected(CEnzymesDlg::IDC_LIST, i, i == row);
  }
  std::string File() { return calctest::ReadBytes(calctest::Folder() + CEnzymeInfoList::kFileName); }
  std::string Selected() { return C().itemText(Calc::IDC_ENZYME, C().curSel(Calc::IDC_ENZYME)); }
};

TEST_F(EditEnzymesTest, WritesTheFileOnlyAfterAChangeAndKeepsTheChosenEnzymeByName) {
  Open(nullptr);
  C().setCurSel(Calc::IDC_ENZYME, 5);  // Asp-N
  RunEnzymes(nullptr, false);
  EXPECT_FALSE(std::filesystem::exists(calctest::Folder() + CEnzymeInfoList::kFileName));
  EXPECT_EQ(Selected(), "Asp-N");

  // Deleting two enzymes above the chosen one, then Esc: written, still Asp-N.
  RunEnzymes(
      [](CEnzymesDlg& e) {
        SelectOnly(e, 1);
        e.controls().setSelected(CEnzymesDlg::IDC_LIST, 2, true);
        e.OnBtnDelete();
      },
      false);
  EXPECT_EQ(C().itemCount(Calc::IDC_ENZYME), 6);
  EXPECT_EQ(Selected(), "Asp-N");
  CEnzymeInfoList reread;
  reread.ReadEnzymesFromFile(CEnzymeInfoList::kFileName);
  EXPECT_EQ(reread.GetSize(), 6);
  EXPECT_EQ(reread.FindEnzyme("Lys-C"), -1);
  const std::string written = File();

  // Esc without a change leaves the file byte-identical; Close with two rows keeps the previous choice.
  calctest::WriteBytes(calctest::Folder() + CEnzymeInfoList::kFileName, written + "\r\n");
  RunEnzymes([](CEnzymesDlg& e) { e.controls().setSelected(CEnzymesDlg::IDC_LIST, 0, true); }, true);
  EXPECT_EQ(File(), written + "\r\n");
  EXPECT_EQ(Selected(), "Asp-N");

  // Close with one row chosen selects it.
  RunEnzymes([](CEnzymesDlg& e) { SelectOnly(e, 1); }, true);
  EXPECT_EQ(Selected(), "Glu-C phosphate buf.");

  // The chosen enzyme deleted: the remembered position.
  RunEnzymes(
      [](CEnzymesDlg& e) {
        SelectOnly(e, 1);
        e.OnBtnDelete();
      },
      false);
  EXPECT_EQ(C().curSel(Calc::IDC_ENZYME), 1);

  // Every enzyme deleted: nothing selected, List All refused.
  RunEnzymes(
      [](CEnzymesDlg& e) {
        for (int i = 0; i < e.controls().itemCount(CEnzymesDlg::IDC_LIST); ++i)
          e.controls().setSelected(CEnzymesDlg::IDC_LIST, i, true);
        e.OnBtnDelete();
      },
      false);
  EXPECT_EQ(C().itemCount(Calc::IDC_ENZYME), 0);
  EXPECT_EQ(C().curSel(Calc::IDC_ENZYME), -1);
  Type("PEPTIDE");
  ScriptedBoxes boxes;
  boxes.expect(kNoEnzyme);
  calc->OnBtnListAll();
}

TEST_F(EditEnzymesTest, AFailedWriteIsShownAndRetriedAtTheNextClose) {
  Open(nullptr);
  const std::string path = calctest::Folder() + CEnzymeInfoList::kFileName;
  calctest::WriteBytes(path, "\"Only\" \"/K\" \"\"\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  {
    ScriptedBoxes boxes;
    boxes.expect(
        "The enzyme list cannot be saved to EnzymesInfo.ini.\n\nThe file is read-only or an enzyme holds a field that "
        "cannot be stored.");
    RunEnzymes(
        [](CEnzymesDlg& e) {
          e.m_runAddEnzyme = [](CAddEnzymeDlg& add) {
            add.m_strName = "Pepsin";
            add.m_strSpecificity = "/F-";
            return IDOK;
          };
          e.OnBtnAdd();
        },
        false);
  }
  EXPECT_EQ(g_EnzymeInfoList.GetSize(), 9);  // the list in memory keeps the change
  EXPECT_EQ(C().itemText(Calc::IDC_ENZYME, 8), "Pepsin");
  EXPECT_EQ(File(), "\"Only\" \"/K\" \"\"\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  RunEnzymes(nullptr, false);
  CEnzymeInfoList reread;
  reread.ReadEnzymesFromFile(CEnzymeInfoList::kFileName);
  EXPECT_EQ(reread.GetSize(), 9);
}

}  // namespace

namespace {

TEST(ProteinResultsTest, HeadersWidthsSortingAndTheLabelButtons) {
  CPFragmRows rows(3);
  rows[0].Set(1, 1, 3, "GAS", 300.0);
  rows[1].Set(0, 4, 8, "peptk", 100.0);
  rows[2].Set(-1, 9, 9, "K", 200.0);
  CPFragmResultsDlg results(rows, nullptr);
  results.m_listWidth = 503;
  results.OnInitDialog();
  Controls& c = results.controls();
  ASSERT_EQ(c.columnCount(CPFragmResultsDlg::IDC_LIST), 4);
  EXPECT_EQ(c.itemText(CPFragmResultsDlg::IDC_LIST, 0), "");  // the model holds the rows
  EXPECT_EQ(CPFragmResultsDlg::ColumnWidth(503, 4), 100);
  EXPECT_EQ(CPFragmResultsDlg::ColumnWidth(503, 6), 71);
  for (int id : {CPFragmResultsDlg::IDC_LABEL_PEAKS, CPFragmResultsDlg::IDC_LABEL_OPTIONS,
                 CPFragmResultsDlg::IDC_SEND_TO, CPFragmResultsDlg::IDC_PRINT})
    EXPECT_FALSE(c.isEnabled(id)) << id;
  CPFragmLblOptsSettings options;
  EXPECT_FALSE(results.GetLblOptsSettings(options));
  // Numbers follow the given order; each column keeps its own direction.
  EXPECT_EQ(results.Data().GetCellText(2, 0), "3");
  int refreshed = 0;
  results.m_onRowsChanged = [&] { ++refreshed; };
  results.notify(Notification{CPFragmResultsDlg::IDC_LIST, Notify::headerClick, -1, 3});
  EXPECT_EQ(results.Data().GetCellText(0, 2), "peptk");
  results.notify(Notification{CPFragmResultsDlg::IDC_LIST, Notify::headerClick, -1, 3});
  EXPECT_EQ(results.Data().GetCellText(0, 2), "GAS");
  results.notify(Notification{CPFragmResultsDlg::IDC_LIST, Notify::headerClick, -1, 2});
  EXPECT_EQ(results.Data().GetCellText(0, 2), "GAS");
  EXPECT_EQ(results.Data().GetCellText(2, 2), "peptk");
  results.OnColClick(7);  // outside the columns: nothing
  EXPECT_EQ(refreshed, 3);
}

TEST(ProteinResultsTest, LabelOptionsKeepOneColumnTicked) {
  CPFragmLblOptsDlg defaults(nullptr);
  defaults.OnInitDialog();
  EXPECT_EQ(defaults.IsDlgButtonChecked(CPFragmLblOptsDlg::IDC_SEQUENCE), 1);
  EXPECT_EQ(defaults.IsDlgButtonChecked(CPFragmLblOptsDlg::IDC_ERROR), 0);

  CPFragmLblOptsSettings start;
  start.sequenceLabel = 0;
  start.theoMassLabel = 1;
  CPFragmLblOptsDlg dialog(&start);
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.IsDlgButtonChecked(CPFragmLblOptsDlg::IDC_THEO_MASS), 1);
  ScriptedBoxes boxes;
  boxes.expect("At least one column must be selected.");
  dialog.CheckDlgButton(CPFragmLblOptsDlg::IDC_THEO_MASS, 0);
  dialog.notify(CPFragmLblOptsDlg::IDC_THEO_MASS, Notify::clicked);
  EXPECT_EQ(boxes.shown().at(0).type, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(dialog.IsDlgButtonChecked(CPFragmLblOptsDlg::IDC_SEQUENCE), 1);
  dialog.CheckDlgButton(CPFragmLblOptsDlg::IDC_APPEND, 1);
  dialog.notify(CPFragmLblOptsDlg::IDC_APPEND, Notify::clicked);  // not a column box: no check
  dialog.OnOK();
  EXPECT_EQ(dialog.endCode(), IDOK);
  EXPECT_EQ(dialog.m_options.sequenceLabel, 1);
  EXPECT_EQ(dialog.m_options.appendLabelToPeakMass, 1);
  EXPECT_EQ(dialog.m_options.theoMassLabel, 0);
}

}  // namespace

namespace {

TEST(SequenceIndicatorsTest, PositionsLengthsAndLineNumbers) {
  EXPECT_EQ(pfragmseq::PositionText(0), "1");
  EXPECT_EQ(pfragmseq::PositionText(70000), "70001");  // past 16 bits
  EXPECT_EQ(pfragmseq::LengthText(0), "0");
  EXPECT_EQ(pfragmseq::LengthText(1000000), "1000000");
  struct Case {
    std::vector<size_t> lines;
    size_t firstVisible;
    const char* text;
  };
  const Case cases[] = {
      {{}, 0, ""},           {{40, 40, 20}, 0, "1\n41\n81\n"},     {{40, 40, 20}, 1, "41\n81\n"},
      {{40, 40, 20}, 5, ""}, {{2000, 0, 3}, 0, "1\n2001\n2001\n"},  // an empty line starts where the next residue does
  };
  for (const Case& k : cases) EXPECT_EQ(pfragmseq::LineNumbersText(k.lines, k.firstVisible), k.text);
}

}  // namespace
