#include "data/calculators/ui/logic/CIonFragmCalcDlg.h"

#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/SequenceInfo.h"
#include "data/calculators/ui/logic/CFragmentationOptionsDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "data/calibration/CRefMassFile.h"
#include "data/records/VXPrintSurface.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

namespace {
// The text of a refused fragmentation.
const char* RefusalText(ECalcFailure failure) {
  switch (failure) {
    case eCalcUnknownSymbol:
      return CalculatorText(IDS_ILLEGAL_SEQUENCE);
    case eCalcTooLarge:
      return CalculatorText(IDS_SEQUENCE_TOO_LARGE);
    default:
      return CalculatorText(IDS_MASSES_NOT_COMPUTED);
  }
}
}  // namespace

CIonFragmCalcDlg::CIonFragmCalcDlg(TargetHandle owner, const CIonFragmCalcDlgSettings* settings) : DialogBase(IDD) {
  setOwner(owner);
  if (settings) m_settings = *settings;
  for (int id : {IDC_NTERM, IDC_SEQUENCE, IDC_CTERM, IDC_FRAGMENT, IDC_CYSTINES, IDC_MASS, IDC_MH_AVERAGE, IDC_MH_MONO,
                 IDC_OPTIONS, IDC_USER_AAS, IDC_LABEL_PEAKS, IDC_PRINT, IDC_CLEAR, IDC_REF_FILE})
    memoryControls().add(id);
  onNotify(IDC_FRAGMENT, Notify::clicked, [this](const Notification&) { OnBtnFragment(); });
  onNotify(IDC_SEQUENCE, Notify::changed, [this](const Notification&) { OnChangeEditSequence(); });
  onNotify(IDC_OPTIONS, Notify::clicked, [this](const Notification&) { OnBtnOptions(); });
  onNotify(IDC_CLEAR, Notify::clicked, [this](const Notification&) { OnBtnClearlist(); });
  onNotify(IDC_USER_AAS, Notify::clicked, [this](const Notification&) { OnBtnUserDefAAs(); });
  onNotify(IDC_LABEL_PEAKS, Notify::clicked, [this](const Notification&) { OnBtnLabelPeaks(); });
  onNotify(IDC_PRINT, Notify::clicked, [this](const Notification&) { OnBtnPrint(); });
  onNotify(IDC_REF_FILE, Notify::clicked, [this](const Notification&) { OnBtnCreateRefFile(); });
  onNotify(IDC_INTERNAL_TABLE, Notify::headerClick, [this](const Notification& n) { OnInternalColClick(n.column); });
}

CIonFragmCalcDlg::~CIonFragmCalcDlg() = default;

BOOL CIonFragmCalcDlg::Create() { return DialogBase::Create(owner()) ? TRUE : FALSE; }

void CIonFragmCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_SEQUENCE, m_strSequence);
  DDX_CBIndex(dx, IDC_NTERM, m_nTermIndex);
  DDX_CBIndex(dx, IDC_CTERM, m_cTermIndex);
  DDX_CBIndex(dx, IDC_CYSTINES, m_cystinesIndex);
  DDX_CBIndex(dx, IDC_MASS, m_massIndex);
}

void CIonFragmCalcDlg::FillCombo(int id, const char* const* items, int count, int selection) {
  controls().clearItems(id);
  for (int i = 0; i < count; ++i) controls().insertItem(id, -1, items[i]);
  controls().setCurSel(id, selection >= 0 && selection < count ? selection : -1);
}

BOOL CIonFragmCalcDlg::OnInitDialog() {
  InitAATableInfoList();  // a table without masses refuses each fragmentation with its own message
  m_strSequence = m_settings.GetSequence();
  FillCombo(IDC_NTERM, kNTermNames, 5, m_settings.GetNtermIdx());
  FillCombo(IDC_CTERM, kCTermNames, 2, m_settings.GetCtermIdx());
  FillCombo(IDC_CYSTINES, kCystineModNames, 5, m_settings.GetCystinesIdx());
  FillCombo(IDC_MASS, kMassKindNames, 2, m_settings.GetMassIdx());
  SetDlgItemText(IDC_SEQUENCE, m_strSequence);
  m_nTermIndex = controls().curSel(IDC_NTERM);
  m_cTermIndex = controls().curSel(IDC_CTERM);
  m_cystinesIndex = controls().curSel(IDC_CYSTINES);
  m_massIndex = controls().curSel(IDC_MASS);
  ClearAllCtrls();
  EnableControl(IDC_FRAGMENT, !m_strSequence.empty());
  GotoDlgCtrl(IDC_SEQUENCE);
  return FALSE;  // the focus is set
}

// Enter presses the default button, which is disabled while the sequence is empty.
void CIonFragmCalcDlg::OnOK() {
  if (controls().isEnabled(IDC_FRAGMENT)) OnBtnFragment();
}

void CIonFragmCalcDlg::OnChangeEditSequence() {
  m_strSequence = GetDlgItemText(IDC_SEQUENCE);
  EnableControl(IDC_FRAGMENT, !m_strSequence.empty());
}

void CIonFragmCalcDlg::TablesChanged() {
  if (m_onTablesChanged) m_onTablesChanged();
}

void CIonFragmCalcDlg::EnableRefFile() { EnableControl(IDC_REF_FILE, HasResult()); }

void CIonFragmCalcDlg::ClearAllCtrls() {
  m_ions.Clear();
  m_internal.Clear();
  SetDlgItemText(IDC_MH_AVERAGE, "");
  SetDlgItemText(IDC_MH_MONO, "");
  EnableControl(IDC_REF_FILE, false);
  TablesChanged();
}

void CIonFragmCalcDlg::OnBtnClearlist() { ClearAllCtrls(); }

int CIonFragmCalcDlg::RunOptions() {
  CFragmentationOptionsDlg options(m_settings);
  const int code = m_runOptions ? m_runOptions(options) : options.DoModal();
  if (code == IDOK) ClearAllCtrls();
  return code;
}

void CIonFragmCalcDlg::OnBtnOptions() { RunOptions(); }

void CIonFragmCalcDlg::OnBtnUserDefAAs() {
  CUserDefAAsDlg dialog;
  if (m_runUserDefAAs)
    m_runUserDefAAs(dialog);
  else
    dialog.DoModal();
}

void CIonFragmCalcDlg::OnActivate(bool active) {
  if (active) GotoDlgCtrl(IDC_SEQUENCE);
}

void CIonFragmCalcDlg::OnBtnFragment() {
  UpdateData(TRUE);
  CSequenceInfo info;
  const long options = m_settings.GetIonCalcOptsFlag();
  if (options == 0) {
    if (ask(CalculatorText(IDS_NO_ION_SERIES), MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
      RunOptions();
    else
      ClearAllCtrls();
    return;
  }
  const int nTerm = m_nTermIndex < 0 ? 0 : m_nTermIndex;
  const int cTerm = m_cTermIndex < 0 ? 0 : m_cTermIndex;
  const int cystines = m_cystinesIndex < 0 ? 0 : m_cystinesIndex;
  const int mass = m_massIndex < 0 ? 1 : m_massIndex;
  if (!InduceFragmentation(info, m_strSequence, options, nTerm, cTerm, cystines, mass,
                           m_settings.IsMultiChargeCalculated(), m_settings.IsMaxMultiChargeSet(),
                           m_settings.GetMaxMultiCharge())) {
    const ECalcFailure failure = info.GetFailure();
    if (failure == eCalcUnknownSymbol)
      ask(RefusalText(failure), CalculatorText(IDS_ILLEGAL_SEQUENCE_CAPTION), MB_OK | MB_ICONEXCLAMATION);
    else
      ask(RefusalText(failure), MB_OK | MB_ICONEXCLAMATION);
    ClearAllCtrls();
    GotoDlgCtrl(IDC_SEQUENCE);
    return;
  }
  SetDlgItemText(IDC_MH_AVERAGE, StringPrintf("%f", info.GetTotalMassAver()));
  SetDlgItemText(IDC_MH_MONO, StringPrintf("%f", info.GetTotalMassMono()));
  m_ions.ReloadData(info);
  m_internal.ReloadData(info);
  m_fragmented = Fragmented{m_strSequence, nTerm, cTerm, cystines, mass};
  TablesChanged();
  EnableRefFile();
  UpdateData(FALSE);
  GotoDlgCtrl(IDC_SEQUENCE);
}

void CIonFragmCalcDlg::OnInternalColClick(int column) {
  m_internal.OnColClick(column);
  TablesChanged();
}

int CIonFragmCalcDlg::LabelNTermIndex() const {
  if (HasResult()) return m_fragmented.nTermIndex;
  return m_nTermIndex < 0 ? 0 : m_nTermIndex;
}

int CIonFragmCalcDlg::LabelMassIndex() const {
  if (HasResult()) return m_fragmented.massIndex;
  return m_massIndex < 0 ? 1 : m_massIndex;
}

void CIonFragmCalcDlg::OnBtnLabelPeaks() {
  if (!owner()) return;
  UpdateData(TRUE);
  m_labels = BuildIonLabelList(m_ions, m_internal, m_settings.GetTolerance(), LabelNTermIndex());
  postToOwner(WM_IONFRAGM_LABELPEAKS, static_cast<WPARAM>(m_settings.GetAppendToOldLblListFlag()), 0);
}

void CIonFragmCalcDlg::OnBtnCreateRefFile() {
  UpdateData(TRUE);
  CRefMassFile file;
  BuildIonRefEntries(m_ions, m_internal, LabelMassIndex(), LabelNTermIndex(), file);
  if (!m_fileDialog) return;
  for (;;) {
    const std::string path = m_fileDialog(FileRequest{"Reference Files (*.ref)|*.ref||", "ref", true});
    if (path.empty()) return;
    file.m_fileName = path;
    if (file.Export()) return;
    ask(StringPrintf(CalculatorText(IDS_REF_FILE_NOT_SAVED), path.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
}

IonPrintInputs CIonFragmCalcDlg::PrintInputs() const {
  IonPrintInputs in;
  if (HasResult()) {
    in.sequence = m_fragmented.sequence;
    in.nTermIndex = m_fragmented.nTermIndex;
    in.cTermIndex = m_fragmented.cTermIndex;
    in.cystinesIndex = m_fragmented.cystinesIndex;
    in.massIndex = m_fragmented.massIndex;
  } else {
    in.sequence = m_strSequence;
    in.nTermIndex = m_nTermIndex;
    in.cTermIndex = m_cTermIndex;
    in.cystinesIndex = m_cystinesIndex;
    in.massIndex = m_massIndex;
  }
  in.mhAverage = GetDlgItemText(IDC_MH_AVERAGE);
  in.mhMonoisotopic = GetDlgItemText(IDC_MH_MONO);
  return in;
}

void CIonFragmCalcDlg::OnBtnPrint() {
  UpdateData(TRUE);
  if (!m_choosePrinter) return;
  std::unique_ptr<VXPrintSurface> surface = m_choosePrinter();
  if (!surface) return;
  if (!PrintIonCalc(*surface, PrintInputs(), m_ions, m_internal) || !surface->Succeeded())
    ask(kPrintFailedText, MB_OK | MB_ICONEXCLAMATION);
}

void CIonFragmCalcDlg::OnCancel() {
  UpdateData(TRUE);
  m_settings.SetIonFragmDlgData(m_strSequence, static_cast<EMass>(m_massIndex < 0 ? 1 : m_massIndex),
                                static_cast<ECystines>(m_cystinesIndex < 0 ? 0 : m_cystinesIndex),
                                static_cast<ENTerm>(m_nTermIndex < 0 ? 0 : m_nTermIndex),
                                static_cast<ECTerm>(m_cTermIndex < 0 ? 0 : m_cTermIndex));
  m_internal.Clear();
  TablesChanged();
  // A view that is gone can no longer close the calculator, which then closes itself.
  if (owner() && Resolve(owner()))
    postToOwner(WM_IONFRAGM_CLOSED, 0, 0);
  else
    DestroyWindow();
}
