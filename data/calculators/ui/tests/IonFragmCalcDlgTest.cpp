#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"

#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/tests/CalculatorTestEnv.h"
#include "data/calculators/ui/logic/CFragmentationOptionsDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "data/calculators/ui/tests/RecordingSurface.h"
#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/core/Messages.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane::ui;
using korvane::ui::testing::ScriptedBoxes;
using Calc = CIonFragmCalcDlg;

namespace {

const char* const kIllegal =
    "The sequence typed in for fragmentation contains residues that do not exist. Please re-type the residue "
    "sequence.";
const char* const kNoSeries =
    "No ion fragmentations are selected for calculation. The ion fragment list will be cleared.\n\nWould you like "
    "to bring up the Options dialog to select ions for fragmentation?";

// The spectrum view's side: records the calculator's messages and reads what the handlers read.
class RecordingOwner : public MessageTarget {
 public:
  struct Received {
    UINT id;
    WPARAM wParam;
    LPARAM lParam;
  };
  Calc* calc = nullptr;
  std::vector<Received> received;
  CIonFragmCalcDlgSettings closedSettings;
  std::vector<VXUserPkLabels*> lists;
  std::vector<int> labelCounts;

  LRESULT handleMessage(const Message& m) override {
    received.push_back(Received{m.id, m.wParam, m.lParam});
    if (m.id == WM_IONFRAGM_CLOSED) closedSettings = *calc->GetSettingsStruct();
    if (m.id == WM_IONFRAGM_LABELPEAKS) {
      lists.push_back(calc->GetPeakLabelsList());
      labelCounts.push_back(lists.back() ? lists.back()->GetNumUserLabels() : -1);
    }
    return 0;
  }
};

CIonFragmCalcDlgSettings Options(int internal, int multiCharge = 0) {
  CIonFragmCalcDlgSettings s;
  s.SetOptsDlgData(multiCharge, 0, 6, 0.5, 1, 1, 1, 0, 1, 1, 0, 0, 1, 0, internal, 0, 0, 0, 0, 0, 0, 0, 0);
  return s;
}

class CalcTest : public ::testing::Test {
 protected:
  void Open(const CIonFragmCalcDlgSettings* settings, bool withOwner = true) {
    calc = std::make_unique<Calc>(withOwner ? owner.handle() : TargetHandle{}, settings);
    owner.calc = calc.get();
    ASSERT_TRUE(calc->Create());
  }
  void Fragment(const std::string& sequence) {
    calc->SetDlgItemText(Calc::IDC_SEQUENCE, sequence);
    calc->notify(Calc::IDC_SEQUENCE, Notify::changed);
    calc->notify(Calc::IDC_FRAGMENT, Notify::clicked);
  }
  bool TablesEmpty() const { return calc->IonsTable().GetNumRows() == 0 && calc->InternalTable().GetNumRows() == 0; }
  RecordingOwner owner;
  std::unique_ptr<Calc> calc;
};

TEST_F(CalcTest, OpensWithTheRecordAndEnablesFragmentationByTheSequence) {
  CIonFragmCalcDlgSettings s;
  s.SetIonFragmDlgData("", eMassAverage, eCbd, eNTermCarbamyl, eCTermAmide);
  Open(&s);
  Controls& c = calc->controls();
  EXPECT_EQ(c.itemCount(Calc::IDC_NTERM), 5);
  EXPECT_EQ(c.itemText(Calc::IDC_CYSTINES, 3), "Carbamidomethylation");
  EXPECT_EQ(c.curSel(Calc::IDC_NTERM), 3);
  EXPECT_EQ(c.curSel(Calc::IDC_CTERM), 1);
  EXPECT_EQ(c.curSel(Calc::IDC_CYSTINES), 3);
  EXPECT_EQ(c.curSel(Calc::IDC_MASS), 0);
  EXPECT_FALSE(c.isEnabled(Calc::IDC_FRAGMENT));
  EXPECT_FALSE(c.isEnabled(Calc::IDC_REF_FILE));
  EXPECT_EQ(c.focusId(), Calc::IDC_SEQUENCE);
  calc->SetDlgItemText(Calc::IDC_SEQUENCE, "P");
  calc->notify(Calc::IDC_SEQUENCE, Notify::changed);
  EXPECT_TRUE(c.isEnabled(Calc::IDC_FRAGMENT));
  c.setFocus(Calc::IDC_CLEAR);
  calc->OnActivate(true);
  EXPECT_EQ(c.focusId(), Calc::IDC_SEQUENCE);
}

TEST_F(CalcTest, APrintOutThePrinterRefusedIsReported) {
  Open(nullptr);
  Fragment("PEPTIDE");
  const struct {
    const char* what;
    bool failFont, failDoc, failPage;
  } cases[] = {
      {"printed", false, false, false},
      {"no font", true, false, false},
      {"no document", false, true, false},
      {"page refused", false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedBoxes boxes;
    const bool fails = c.failFont || c.failDoc || c.failPage;
    if (fails) boxes.expect(kPrintFailedText);
    calc->m_choosePrinter = [&]() -> std::unique_ptr<VXPrintSurface> {
      auto surface = std::make_unique<calctest::RecordingSurface>(1000, 1000);
      surface->failFont = c.failFont;
      surface->failDoc = c.failDoc;
      surface->failPage = c.failPage;
      return surface;
    };
    calc->OnBtnPrint();
    EXPECT_EQ(boxes.shown().size(), fails ? 1u : 0u);
  }
}

TEST_F(CalcTest, PeptideWithTheDefaultsFillsBothMassesAndTheIonsTable) {
  Open(nullptr);
  Fragment("PEPTIDE");
  EXPECT_EQ(calc->GetDlgItemText(Calc::IDC_MH_MONO), "800.367775");
  EXPECT_FALSE(calc->GetDlgItemText(Calc::IDC_MH_AVERAGE).empty());
  EXPECT_EQ(calc->IonsTable().GetNumColumns(), 8);
  EXPECT_EQ(calc->IonsTable().GetHeader(0), "Ions(charge)");
  EXPECT_GT(calc->IonsTable().GetNumRows(), 0);
  EXPECT_TRUE(calc->controls().isEnabled(Calc::IDC_REF_FILE));
  // Enter in the sequence edit is the default button.
  calc->OnBtnClearlist();
  EXPECT_TRUE(TablesEmpty());
  EXPECT_EQ(calc->GetDlgItemText(Calc::IDC_MH_MONO), "");
  EXPECT_FALSE(calc->controls().isEnabled(Calc::IDC_REF_FILE));
  calc->OnOK();
  EXPECT_EQ(calc->IonsTable().GetNumColumns(), 8);
}

TEST_F(CalcTest, RefusedSequencesShowTheirMessageAndLeaveTheTablesEmpty) {
  std::string highBytes;
  for (int b = 0x80; b <= 0xFF; ++b) highBytes += static_cast<char>(b);
  for (const std::string& sequence : {std::string("X"), std::string("PEP7IDE"), std::string("PEP TIDE"), highBytes}) {
    SCOPED_TRACE(sequence);
    Open(nullptr);
    Fragment("PEPTIDE");
    ScriptedBoxes boxes;
    boxes.expect(kIllegal);
    calc->controls().setFocus(Calc::IDC_CLEAR);
    Fragment(sequence);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].caption, "Illegal Sequence");
    EXPECT_EQ(boxes.shown()[0].type, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_TRUE(TablesEmpty());
    EXPECT_FALSE(calc->controls().isEnabled(Calc::IDC_REF_FILE));
    EXPECT_EQ(calc->GetDlgItemText(Calc::IDC_MH_MONO), "");
    EXPECT_EQ(calc->controls().focusId(), Calc::IDC_SEQUENCE);
  }
}

TEST_F(CalcTest, ALongSequenceIsComputedOrRefusedWithItsOwnText) {
  Open(nullptr);
  std::string sequence;
  for (int i = 0; i < 10000; ++i) sequence += "PEPTIDE"[i % 7];
  ScriptedBoxes boxes;
  Fragment(sequence);
  if (boxes.shown().empty()) {
    EXPECT_EQ(calc->IonsTable().GetNumColumns(), 10001);
  } else {
    EXPECT_NE(boxes.shown()[0].text, kIllegal);
    EXPECT_TRUE(TablesEmpty());
  }
}

TEST_F(CalcTest, NoSelectedSeriesAsksForOptionsAndComputesNothing) {
  CIonFragmCalcDlgSettings none;
  none.SetOptsDlgData(0, 0, 6, 1.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (int answer : {IDYES, IDNO}) {
    Open(&none);
    int optionsRuns = 0;
    calc->m_runOptions = [&](CFragmentationOptionsDlg& d) {
      ++optionsRuns;
      return d.DoModal();  // headless: ends with Cancel
    };
    ScriptedBoxes boxes;
    boxes.expect(kNoSeries, answer);
    Fragment("PEPTIDE");
    EXPECT_EQ(boxes.shown().at(0).type, MB_YESNO | MB_ICONEXCLAMATION);
    EXPECT_EQ(optionsRuns, answer == IDYES ? 1 : 0);
    EXPECT_TRUE(TablesEmpty());
    EXPECT_EQ(calc->GetDlgItemText(Calc::IDC_MH_MONO), "");
  }
}

TEST_F(CalcTest, OptionsOkClearsTheTablesAndCancelKeepsThem) {
  Open(nullptr);
  calc->m_runOptions = [](CFragmentationOptionsDlg& d) {
    d.setHeadlessScript([](DialogBase& dialog) { dialog.OnCancel(); });
    return d.DoModal();
  };
  Fragment("PEPTIDE");
  calc->notify(Calc::IDC_OPTIONS, Notify::clicked);
  EXPECT_FALSE(TablesEmpty());
  calc->m_runOptions = [](CFragmentationOptionsDlg& d) {
    d.setHeadlessScript([](DialogBase& dialog) { dialog.OnOK(); });
    return d.DoModal();
  };
  calc->notify(Calc::IDC_OPTIONS, Notify::clicked);
  EXPECT_TRUE(TablesEmpty());
}

TEST_F(CalcTest, ClosingStoresTheChoicesAndPostsOnce) {
  const CIonFragmCalcDlgSettings settings = Options(1);
  Open(&settings);
  Fragment("GASP");
  calc->controls().setCurSel(Calc::IDC_MASS, -1);
  calc->controls().setCurSel(Calc::IDC_NTERM, -1);
  calc->controls().setCurSel(Calc::IDC_CYSTINES, 2);
  calc->notify(IDCANCEL, Notify::clicked);
  EXPECT_TRUE(owner.received.empty());  // posted: the view acts after the handler
  drain();
  ASSERT_EQ(owner.received.size(), 1u);
  EXPECT_EQ(owner.received[0].id, WM_IONFRAGM_CLOSED);
  EXPECT_EQ(owner.received[0].wParam, 0u);
  EXPECT_EQ(owner.received[0].lParam, 0);
  const CIonFragmCalcDlgSettings& stored = owner.closedSettings;
  EXPECT_EQ(stored.GetSequence(), "GASP");
  EXPECT_EQ(stored.GetMassIdx(), eMassMonoisotopic);
  EXPECT_EQ(stored.GetNtermIdx(), eNTermH);
  EXPECT_EQ(stored.GetCystinesIdx(), eCbx);
  EXPECT_EQ(stored.GetIonCalcOptsFlag(), settings.GetIonCalcOptsFlag());
  EXPECT_EQ(calc->InternalTable().GetNumRows(), 0);
  EXPECT_TRUE(calc->hasWindow());  // the view destroys it

  // Reopened from the closed record: the same sequence and choices.
  Open(&stored);
  EXPECT_EQ(calc->GetDlgItemText(Calc::IDC_SEQUENCE), "GASP");
  EXPECT_EQ(calc->controls().curSel(Calc::IDC_CYSTINES), 2);
}

TEST_F(CalcTest, WithoutALiveViewTheCalculatorClosesItself) {
  Open(nullptr, false);
  calc->OnCancel();
  EXPECT_FALSE(calc->hasWindow());
  auto* gone = new RecordingOwner;
  const TargetHandle dead = gone->handle();
  gone->destroy();
  calc = std::make_unique<Calc>(dead, nullptr);
  calc->Create();
  Fragment("PEPTIDE");
  calc->OnBtnLabelPeaks();  // to a destroyed view: dropped
  calc->OnCancel();
  drain();
  EXPECT_FALSE(calc->hasWindow());
}

TEST_F(CalcTest, LabelPeaksHandsTheViewANewListEachTime) {
  Open(nullptr, false);
  Fragment("PEPTIDE");
  calc->OnBtnLabelPeaks();
  EXPECT_EQ(calc->GetPeakLabelsList(), nullptr);  // no view, no labels

  const CIonFragmCalcDlgSettings settings = Options(1);
  Open(&settings);
  calc->OnBtnLabelPeaks();  // empty tables: an empty list
  Fragment("PEPTIDE");
  calc->notify(Calc::IDC_LABEL_PEAKS, Notify::clicked);
  drain();
  ASSERT_EQ(owner.received.size(), 2u);
  EXPECT_EQ(owner.received[1].id, WM_IONFRAGM_LABELPEAKS);
  EXPECT_EQ(owner.received[1].wParam, 1u);  // the append flag
  ASSERT_EQ(owner.labelCounts.size(), 2u);
  EXPECT_EQ(owner.labelCounts[0], owner.labelCounts[1]);  // both messages read the list of the second click
  VXUserPkLabels* list = calc->GetPeakLabelsList();
  ASSERT_NE(list, nullptr);
  EXPECT_GT(list->GetNumUserLabels(), 20);
  EXPECT_EQ(list->LabelsChanged(), 1);
  std::string label;
  double x = 0, tolerance = 0;
  int charge = 0;
  ASSERT_TRUE(list->GetUserLabel(0, label, x, tolerance, charge));
  EXPECT_EQ(tolerance, 0.5);
  EXPECT_EQ(charge, 1);
}

TEST_F(CalcTest, LabelsAndFilesKeepTheConditionsOfTheLastFragmentation) {
  Open(nullptr);
  Fragment("PEPTIDE");
  // Changing the combos after the fragmentation changes neither the numbering nor the mass kind.
  calc->controls().setCurSel(Calc::IDC_NTERM, 2);
  calc->controls().setCurSel(Calc::IDC_MASS, 0);
  calc->OnBtnLabelPeaks();
  VXUserPkLabels* list = calc->GetPeakLabelsList();
  ASSERT_NE(list, nullptr);
  EXPECT_GE(list->FindLabelName("b2(+1)"), 0);
  EXPECT_LT(list->FindLabelName("b8(+1)"), 0);  // pyroGlu would number from 2
  EXPECT_EQ(calc->PrintInputs().nTermIndex, 0);
  EXPECT_EQ(calc->PrintInputs().massIndex, 1);

  const std::string path = calctest::Folder() + "kept.ref";
  calc->m_fileDialog = [&](const Calc::FileRequest&) { return path; };
  calc->OnBtnCreateRefFile();
  CRefMassFile file;
  file.m_fileName = path;
  ASSERT_TRUE(file.Import());
  ASSERT_FALSE(file.m_entries.empty());
  for (const CRefMassInfo& e : file.m_entries) EXPECT_EQ(e.type, 'r') << e.name;
  std::filesystem::remove(path);

  // Cleared tables fall back on the controls.
  calc->OnBtnClearlist();
  calc->UpdateData(TRUE);
  EXPECT_EQ(calc->PrintInputs().nTermIndex, 2);
  EXPECT_EQ(calc->PrintInputs().massIndex, 0);
}

TEST_F(CalcTest, AFailedReferenceFileAsksAgainUntilCancel) {
  Open(nullptr);
  Fragment("PEPTIDE");
  const std::string bad = calctest::Folder() + "no-such-folder/out.ref";
  std::vector<Calc::FileRequest> requests;
  std::vector<std::string> answers = {bad, ""};
  calc->m_fileDialog = [&](const Calc::FileRequest& r) {
    requests.push_back(r);
    std::string a = answers.front();
    answers.erase(answers.begin());
    return a;
  };
  {
    ScriptedBoxes boxes;
    boxes.expect("Data cannot be saved to " + bad + " reference file. Please try another file name.");
    calc->notify(Calc::IDC_REF_FILE, Notify::clicked);
  }
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].filter, "Reference Files (*.ref)|*.ref||");
  EXPECT_EQ(requests[0].defaultExtension, "ref");
  EXPECT_TRUE(requests[0].overwritePrompt);
  EXPECT_FALSE(std::filesystem::exists(bad));

  // A long name is written whole.
  std::filesystem::path longFolder = calctest::Folder() + std::string(200, 'd');
  std::filesystem::create_directory(longFolder);
  const std::string longPath = (longFolder / (std::string(200, 'f') + ".ref")).string();
  answers = {longPath};
  calc->OnBtnCreateRefFile();
  CRefMassFile file;
  file.m_fileName = longPath;
  ASSERT_TRUE(file.Import());
  EXPECT_FALSE(file.m_entries.empty());
  std::filesystem::remove_all(longFolder);
}

}  // namespace

namespace {

using Opts = CFragmentationOptionsDlg;

class OptionsTest : public ::testing::Test {
 protected:
  void Open() {
    dlg = std::make_unique<Opts>(settings);
    dlg->OnInitDialog();
  }
  CIonFragmCalcDlgSettings settings;
  std::unique_ptr<Opts> dlg;
};

TEST_F(OptionsTest, OpensWithTheCalculatorsValuesAndTheEnablingRule) {
  settings.SetOptsDlgData(1, 0, 9, 0.25, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1);
  Open();
  Controls& c = dlg->controls();
  EXPECT_EQ(c.check(Opts::IDC_A), 0);
  EXPECT_EQ(c.check(Opts::IDC_C), 1);
  EXPECT_EQ(c.check(Opts::IDC_YCAP), 1);
  EXPECT_EQ(c.check(Opts::IDC_W), 1);
  EXPECT_EQ(c.check(Opts::IDC_APPEND), 1);
  EXPECT_EQ(c.text(Opts::IDC_TOLERANCE), "0.25");
  EXPECT_EQ(c.text(Opts::IDC_MAX_CHARGE), "9");
  struct Case {
    int multi, maxSet;
    bool setEnabled, editEnabled;
  } cases[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, false}, {1, 1, true, true}};
  for (const Case& k : cases) {
    c.setCheck(Opts::IDC_MULTI_CHARGE, k.multi);
    c.setCheck(Opts::IDC_MAX_CHARGE_SET, k.maxSet);
    dlg->notify(Opts::IDC_MAX_CHARGE_SET, Notify::clicked);
    EXPECT_EQ(c.isEnabled(Opts::IDC_MAX_CHARGE_SET), k.setEnabled) << k.multi << k.maxSet;
    EXPECT_EQ(c.isEnabled(Opts::IDC_MAX_CHARGE), k.editEnabled) << k.multi << k.maxSet;
  }
}

TEST_F(OptionsTest, OkStoresEveryValueAndSwitchesTheLaddersOff) {
  Open();
  Controls& c = dlg->controls();
  c.setCheck(Opts::IDC_A, 0);
  c.setCheck(Opts::IDC_Z, 1);
  c.setCheck(Opts::IDC_SOCH4, 1);
  c.setCheck(Opts::IDC_INTERNAL, 1);
  c.setCheck(Opts::IDC_MULTI_CHARGE, 1);
  dlg->notify(Opts::IDC_MULTI_CHARGE, Notify::clicked);
  c.setText(Opts::IDC_TOLERANCE, " 0 ");
  dlg->OnOK();
  ASSERT_TRUE(dlg->ended());
  EXPECT_EQ(dlg->endCode(), IDOK);
  EXPECT_EQ(settings.GetNtermA(), 0);
  EXPECT_EQ(settings.GetCtermZ(), 1);
  EXPECT_EQ(settings.GetNeutSOCH4(), 1);
  EXPECT_EQ(settings.GetInternalFragm(), 1);
  EXPECT_EQ(settings.IsMultiChargeCalculated(), 1);
  EXPECT_EQ(settings.GetTolerance(), 0.0);
  EXPECT_EQ(settings.GetIonCalcOptsFlag() & 0x600, 0);
}

TEST_F(OptionsTest, NumbersAreCheckedWhileTheirFieldsCount) {
  struct Case {
    const char* tolerance;
    int multi, maxSet;
    const char* maxCharge;
    const char* message;  // empty: accepted
    int focus;
  } cases[] = {
      {"-0.5", 0, 0, "6", "Please enter a number larger or equal to 0.", Opts::IDC_TOLERANCE},
      {"nan", 0, 0, "6", "Please enter a number.", Opts::IDC_TOLERANCE},
      {"1e400", 0, 0, "6", "Please enter a number.", Opts::IDC_TOLERANCE},
      {"0.5x", 0, 0, "6", "Please enter a number.", Opts::IDC_TOLERANCE},
      {"2", 1, 1, "13", "Please enter an integer between 1 and 12.", Opts::IDC_MAX_CHARGE},
      {"2", 1, 1, "0", "Please enter an integer between 1 and 12.", Opts::IDC_MAX_CHARGE},
      {"2", 1, 1, "12.5", "Please enter an integer.", Opts::IDC_MAX_CHARGE},
      {"2", 1, 1, "12", "", 0},
      {"2", 1, 0, "13", "", 0},  // the edit is disabled: stored as it reads
      {"2", 0, 1, "13", "", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.tolerance) + " / " + k.maxCharge);
    settings.SetOptsDlgData(k.multi, k.maxSet, 6, 1.0, 0, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Open();
    dlg->controls().setText(Opts::IDC_TOLERANCE, k.tolerance);
    dlg->controls().setText(Opts::IDC_MAX_CHARGE, k.maxCharge);
    ScriptedBoxes boxes;
    if (*k.message) boxes.expect(k.message);
    dlg->OnOK();
    EXPECT_EQ(dlg->ended(), *k.message == 0);
    if (*k.message) {
      EXPECT_EQ(dlg->controls().focusId(), k.focus);
      EXPECT_EQ(settings.GetTolerance(), 1.0);  // nothing stored
    } else {
      EXPECT_EQ(settings.GetMaxMultiCharge(), std::atoi(k.maxCharge));
    }
  }
}

TEST_F(OptionsTest, AfterTheFirstOkTheChargeSwitchesRunTheChecksToo) {
  Open();
  dlg->controls().setText(Opts::IDC_TOLERANCE, "-1");
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number larger or equal to 0.");
    dlg->OnOK();
  }
  {
    ScriptedBoxes boxes;
    boxes.expect("Please enter a number larger or equal to 0.");
    dlg->controls().setCheck(Opts::IDC_MULTI_CHARGE, 1);
    dlg->notify(Opts::IDC_MULTI_CHARGE, Notify::clicked);
  }
  EXPECT_TRUE(dlg->controls().isEnabled(Opts::IDC_MAX_CHARGE_SET));
  EXPECT_FALSE(dlg->ended());
  dlg->OnCancel();
  EXPECT_EQ(dlg->endCode(), IDCANCEL);
  EXPECT_EQ(settings.IsMultiChargeCalculated(), 0);
}

}  // namespace
