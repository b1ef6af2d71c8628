#include "data/calculators/ui/logic/CProteinFragmCalcDlg.h"

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorMessages.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ui/logic/CEnzymesDlg.h"
#include "data/calculators/ui/logic/CPFragmResultsDlg.h"
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"
#include "data/calculators/ui/logic/IonCalcPrintOut.h"
#include "data/calculators/ui/logic/PFragmSeqText.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

using namespace korvane::ui;

namespace {

const char* const kMissedCleavages[4] = {"0", "1", "2", "3"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The tolerance text as the closing keeps it: one finite number not below 0, blanks around it allowed.
bool ParseTolerance(const std::string& text, double& value) {
  size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  if (first == last) return false;
  double parsed = 0;
  const auto [end, ec] = std::from_chars(text.data() + first, text.data() + last, parsed);
  if (ec != std::errc() || end != text.data() + last || !std::isfinite(parsed) || parsed < 0) return false;
  value = parsed;
  return true;
}

}  // namespace

CProteinFragmCalcDlg::CProteinFragmCalcDlg(TargetHandle owner, const CProteinFragmCalcDlgSettings* settings)
    : DialogBase(IDD) {
  setOwner(owner);
  if (settings) m_settings = *settings;
  for (int id : {IDC_SEQUENCE,    IDC_LINE_NUMBERS, IDC_CUR,          IDC_POS,           IDC_LEN,
                 IDC_MH_TYPE,     IDC_MASS_TYPE,    IDC_PEPTIDE_MASS, IDC_NTERM,         IDC_CTERM,
                 IDC_TOLERANCE,   IDC_TOLER_UNIT,   IDC_CYSTINES,     IDC_ENZYME,        IDC_MISSED_CLEAVAGES,
                 IDC_MODE,        IDC_LIST_ALL,     IDC_LIST_MATCHES, IDC_LOAD_SEQUENCE, IDC_USER_AAS,
                 IDC_EDIT_ENZYMES})
    memoryControls().add(id);
  onNotify(IDC_SEQUENCE, Notify::changed, [this](const Notification&) { OnSequenceChanged(); });
  onNotify(IDC_MH_TYPE, Notify::clicked, [this](const Notification&) { OnBtnMHType(); });
  onNotify(IDC_MASS_TYPE, Notify::clicked, [this](const Notification&) { OnBtnMassType(); });
  onNotify(IDC_TOLER_UNIT, Notify::clicked, [this](const Notification&) { OnBtnTolerUnit(); });
  onNotify(IDC_LIST_ALL, Notify::clicked, [this](const Notification&) { OnBtnListAll(); });
  onNotify(IDC_LIST_MATCHES, Notify::clicked, [this](const Notification&) { OnBtnListMatches(); });
  onNotify(IDC_LOAD_SEQUENCE, Notify::clicked, [this](const Notification&) { OnBtnLoadSequence(); });
  onNotify(IDC_USER_AAS, Notify::clicked, [this](const Notification&) { OnBtnUserDefAAs(); });
  onNotify(IDC_EDIT_ENZYMES, Notify::clicked, [this](const Notification&) { OnBtnEditEnzymes(); });
}

CProteinFragmCalcDlg::~CProteinFragmCalcDlg() = default;

BOOL CProteinFragmCalcDlg::Create() { return DialogBase::Create(owner()) ? TRUE : FALSE; }

void CProteinFragmCalcDlg::GetLblOptsSettings(CPFragmLblOptsSettings* options) const {
  if (options) *options = m_settings.GetLblOptsSettings();
}

void CProteinFragmCalcDlg::SetPeakTable(const VXPeakTable& table, int centroid) {
  CProteinFragmCalc::SetPeakTable(table, centroid);
}

void CProteinFragmCalcDlg::LabelPeaks(std::unique_ptr<VXUserPkLabels> list) {
  m_labels = std::move(list);
  if (owner()) postToOwner(WM_PROTEINFRAGM_LABELPEAKS, static_cast<WPARAM>(m_settings.GetAppendToOldLblListFlag()), 0);
}

bool CProteinFragmCalcDlg::ReadCurTolerance(double& tolerance) {
  const bool ok = UpdateData(TRUE) != FALSE;
  tolerance = m_dTolerance;
  return ok;
}

double CProteinFragmCalcDlg::GetCurTolerance() {
  double tolerance = 0;
  ReadCurTolerance(tolerance);
  return tolerance;
}

void CProteinFragmCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_SEQUENCE, m_strSequence);
  DDX_TextChecked(dx, IDC_TOLERANCE, m_dTolerance);
  DDV_MinMaxDouble(dx, m_dTolerance, 0.0, DBL_MAX);
}

void CProteinFragmCalcDlg::FillCombo(int id, const char* const* items, int count, int selection) {
  controls().clearItems(id);
  for (int i = 0; i < count; ++i) controls().insertItem(id, -1, items[i]);
  controls().setCurSel(id, selection >= 0 && selection < count ? selection : -1);
}

void CProteinFragmCalcDlg::FillEnzymes(int selection) {
  controls().clearItems(IDC_ENZYME);
  std::string name;
  for (int i = 0; i < g_EnzymeInfoList.GetSize(); ++i)
    if (g_EnzymeInfoList.GetEnzymeName(i, name)) controls().insertItem(IDC_ENZYME, -1, name);
  controls().setCurSel(IDC_ENZYME, selection >= 0 && selection < g_EnzymeInfoList.GetSize() ? selection : -1);
}

BOOL CProteinFragmCalcDlg::OnInitDialog() {
  InitAATableInfoList();
  InitEnzymeInfoList();
  m_strSequence = m_settings.GetSequence();
  m_dTolerance = m_settings.GetTolerance();
  UpdateData(FALSE);
  const char* const modes[4] = {CalculatorText(IDS_MODE_ENZYME_SPECIFIC), CalculatorText(IDS_MODE_SEMI_SPECIFIC),
                                CalculatorText(IDS_MODE_NON_SPECIFIC), CalculatorText(IDS_MODE_FULL)};
  FillCombo(IDC_NTERM, kNTermNames, 5, m_settings.GetNtermIdx());
  FillCombo(IDC_CTERM, kCTermNames, 2, m_settings.GetCtermIdx());
  FillCombo(IDC_CYSTINES, kCystineModNames, 5, m_settings.GetCystinesIdx());
  FillCombo(IDC_MISSED_CLEAVAGES, kMissedCleavages, 4, m_settings.GetCleaveOptsIdx());
  FillCombo(IDC_MODE, modes, 4, m_settings.GetIterpModeIdx());
  FillEnzymes(m_settings.ResolveEnzymeIdx(g_EnzymeInfoList));
  const EMHType mh = m_settings.GetMHType();
  SetDlgItemText(IDC_MH_TYPE, CalculatorText(mh == eM         ? IDS_CAPTION_M
                                             : mh == eMHMinus ? IDS_CAPTION_MHMINUS
                                                              : IDS_CAPTION_MHPLUS));
  SetDlgItemText(IDC_MASS_TYPE,
                 CalculatorText(m_settings.GetMassIdx() == eMassMonoisotopic ? IDS_CAPTION_MONO : IDS_CAPTION_AVER));
  SetDlgItemText(IDC_TOLER_UNIT, CalculatorText(m_settings.GetTolerType() == eTolerPpm ? IDS_UNIT_PPM : IDS_UNIT_MZ));
  SetDlgItemText(IDC_POS, "0");
  SetDlgItemText(IDC_CUR, "0");
  GotoDlgCtrl(IDC_SEQUENCE);
  OnSequenceChanged();
  return FALSE;  // the focus is set
}

CProteinFragmCalcDlg::CurSettings CProteinFragmCalcDlg::GetCurSettings() const {
  const Controls& c = const_cast<CProteinFragmCalcDlg*>(this)->controls();
  auto sel = [&c](int id) { return c.curSel(id) < 0 ? 0 : c.curSel(id); };
  CurSettings cur;
  cur.nTerm = static_cast<ENTerm>(sel(IDC_NTERM));
  cur.cTerm = static_cast<ECTerm>(sel(IDC_CTERM));
  cur.cystines = static_cast<ECystines>(sel(IDC_CYSTINES));
  cur.enzyme = sel(IDC_ENZYME);
  cur.missedCleavages = sel(IDC_MISSED_CLEAVAGES);
  cur.mode = static_cast<EProteinFragmInterpretMode>(sel(IDC_MODE));
  const std::string mh = c.text(IDC_MH_TYPE);
  cur.mhType = mh == CalculatorText(IDS_CAPTION_M)         ? eM
               : mh == CalculatorText(IDS_CAPTION_MHMINUS) ? eMHMinus
                                                           : eMHPlus;
  cur.mass = c.text(IDC_MASS_TYPE) == CalculatorText(IDS_CAPTION_AVER) ? eMassAverage : eMassMonoisotopic;
  cur.unit = c.text(IDC_TOLER_UNIT) == CalculatorText(IDS_UNIT_MZ) ? eTolerDa : eTolerPpm;
  return cur;
}

void CProteinFragmCalcDlg::OnBtnMHType() {
  const std::string caption = GetDlgItemText(IDC_MH_TYPE);
  const int next = caption == CalculatorText(IDS_CAPTION_MHPLUS) ? IDS_CAPTION_M
                   : caption == CalculatorText(IDS_CAPTION_M)    ? IDS_CAPTION_MHMINUS
                                                                 : IDS_CAPTION_MHPLUS;
  SetDlgItemText(IDC_MH_TYPE, CalculatorText(next));
}

void CProteinFragmCalcDlg::OnBtnMassType() {
  const bool mono = GetDlgItemText(IDC_MASS_TYPE) == CalculatorText(IDS_CAPTION_MONO);
  SetDlgItemText(IDC_MASS_TYPE, CalculatorText(mono ? IDS_CAPTION_AVER : IDS_CAPTION_MONO));
}

void CProteinFragmCalcDlg::OnBtnTolerUnit() {
  const bool ppm = GetDlgItemText(IDC_TOLER_UNIT) == CalculatorText(IDS_UNIT_PPM);
  SetDlgItemText(IDC_TOLER_UNIT, CalculatorText(ppm ? IDS_UNIT_MZ : IDS_UNIT_PPM));
}

void CProteinFragmCalcDlg::UpdateBtnState() {
  const bool any = !GetDlgItemText(IDC_SEQUENCE).empty();
  EnableControl(IDC_LIST_ALL, any);
  EnableControl(IDC_LIST_MATCHES, any);
}

void CProteinFragmCalcDlg::OnSequenceChanged() {
  // Only the sequence is read here: a half-typed tolerance must not raise a message on each keystroke.
  m_strSequence = GetDlgItemText(IDC_SEQUENCE);
  UpdateBtnState();
  UpdateLengthTxtCtrl(pfragmseq::LengthText(m_strSequence.size()));
  UpdateTotalPeptideMassTxtCtrl();
}

void CProteinFragmCalcDlg::UpdateTotalPeptideMassTxtCtrl() {
  const std::string text = GetDlgItemText(IDC_SEQUENCE);
  const CurSettings cur = GetCurSettings();
  double mass = 0;
  bool ok = true;
  // The mass is of the text as typed: a blank or line break makes it illegal.
  for (char ch : text)
    if (IsBlank(ch)) {
      ok = false;
      break;
    }
  if (ok) {
    SetSequence(text);
    ok = CalcTotalPeptideMass(cur.mass, cur.cystines, cur.nTerm, cur.cTerm, cur.mhType, mass) && std::isfinite(mass);
  }
  SetDlgItemText(IDC_PEPTIDE_MASS, ok ? StringPrintf("%.4f", mass) : CalculatorText(IDS_ILLEGAL_SEQUENCE_CAPTION));
}

bool CProteinFragmCalcDlg::ValidateSeqStr(std::string& sequence) {
  bool known[256] = {};
  char symbol = 0;
  for (int i = 0; i < g_AATableInfoList.GetListSize(); ++i)
    if (g_AATableInfoList.GetSymbol(i, symbol)) known[static_cast<unsigned char>(symbol)] = true;
  std::string cleaned;
  cleaned.reserve(sequence.size());
  bool ok = true;
  for (char ch : sequence) {
    if (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r') continue;
    if (!known[static_cast<unsigned char>(ch)] || ch == '\0') ok = false;
    cleaned += ch;
  }
  sequence = std::move(cleaned);
  return ok && !sequence.empty();
}

std::string CProteinFragmCalcDlg::SelectedEnzymeName() const {
  const Controls& c = const_cast<CProteinFragmCalcDlg*>(this)->controls();
  const int sel = c.curSel(IDC_ENZYME);
  return sel < 0 ? std::string() : c.itemText(IDC_ENZYME, sel);
}

bool CProteinFragmCalcDlg::ValidateSelEnzyme() const {
  const Controls& c = const_cast<CProteinFragmCalcDlg*>(this)->controls();
  if (g_EnzymeInfoList.GetSize() == 0 || c.curSel(IDC_ENZYME) < 0) return false;
  return g_EnzymeInfoList.FindEnzyme(SelectedEnzymeName()) >= 0;
}

bool CProteinFragmCalcDlg::CheckEnzyme() {
  if (!ValidateSelEnzyme()) {
    ask(CalculatorText(IDS_ENZYME_NOT_FOUND), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_ENZYME);
    return false;
  }
  return true;
}

bool CProteinFragmCalcDlg::TakeCleanSequence() {
  std::string sequence = m_strSequence;
  if (!ValidateSeqStr(sequence)) {
    ask(CalculatorText(IDS_ILLEGAL_SEQUENCE), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_SEQUENCE);
    return false;
  }
  m_strSequence = sequence;
  SetDlgItemText(IDC_SEQUENCE, sequence);
  SetSequence(sequence);
  return true;
}

template <class Rows>
void CProteinFragmCalcDlg::ShowResults(const Rows& rows) {
  std::unique_ptr<CPFragmResultsDlg> results;
  try {
    results = std::make_unique<CPFragmResultsDlg>(rows, this);
  } catch (const std::bad_alloc&) {
    ask(CalculatorText(IDS_NO_MEMORY), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_runResults)
    m_runResults(*results);
  else
    results->DoModal();
  CPFragmLblOptsSettings options;
  if (results->GetLblOptsSettings(options)) m_settings.SetLblOptsData(options);
}

void CProteinFragmCalcDlg::OnOK() {
  if (controls().isEnabled(IDC_LIST_ALL)) OnBtnListAll();
}

void CProteinFragmCalcDlg::OnBtnListAll() {
  if (!UpdateData(TRUE)) return;
  const CurSettings cur = GetCurSettings();
  if (!CheckEnzyme()) return;
  if (cur.mode != eEnzymeSpecific) {
    ask(CalculatorText(IDS_LIST_ALL_NEEDS_ENZYME_MODE), MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_MODE);
    return;
  }
  if (!TakeCleanSequence()) return;
  CPFragmRows rows;
  if (const int failure = ListAllFragments(rows, cur.enzyme, cur.missedCleavages, cur.cystines, cur.mass, cur.mhType,
                                           cur.nTerm, cur.cTerm)) {
    ask(CalculatorText(failure), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ShowResults(rows);
}

void CProteinFragmCalcDlg::OnBtnListMatches() {
  if (!UpdateData(TRUE)) return;
  // A view without an active trace hands nothing; the peaks of an earlier trace must not stand in for them.
  CProteinFragmCalc::SetPeakTable(VXPeakTable(), 0);
  if (owner()) sendToOwner(WM_PROTEINFRAGM_GETPEAKTABLE, 0, 0);
  CPFragmPeaks peaks;
  if (!GetPeakMasses(peaks)) {
    ask(CalculatorText(IDS_NO_PEAKS), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  peaks.clear();
  const CurSettings cur = GetCurSettings();
  if (!CheckEnzyme()) return;
  if (!TakeCleanSequence()) return;
  SetTolerance(m_dTolerance);
  CPFragmMatchRows rows;
  if (const int failure = MatchByMode(rows, cur.mode, cur.enzyme, cur.missedCleavages, cur.cystines, cur.mass,
                                      cur.mhType, cur.unit, cur.nTerm, cur.cTerm)) {
    ask(CalculatorText(failure), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (rows.empty()) {
    ask(CalculatorText(IDS_NO_MATCHING_PEAKS), MB_OK | MB_ICONINFORMATION);
    return;
  }
  ShowResults(rows);
}

int CProteinFragmCalcDlg::ParseSequenceFile(const std::string& text, std::string& sequence) {
  size_t pos = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
  std::string result;
  bool started = false;
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    size_t first = pos, last = end;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (first < last) {
      const char lead = text[first];
      if (!((lead >= 'A' && lead <= 'Z') || (lead >= 'a' && lead <= 'z'))) return IDS_SEQ_FILE_INVALID;
      result.append(text, first, last - first);
      started = true;
    }
    pos = end + 1;
  }
  if (!started) return IDS_SEQ_FILE_EMPTY;
  sequence = std::move(result);
  return 0;
}

void CProteinFragmCalcDlg::OnBtnLoadSequence() {
  if (!m_fileDialog) return;
  const std::string filter =
      std::string(CalculatorText(IDS_SEQ_FILTER_DESCRIPTION)) + "|" + CalculatorText(IDS_SEQ_FILTER_PATTERN) + "||";
  const std::string path = m_fileDialog(FileRequest{filter, 1});
  if (path.empty()) return;
  std::string text;
  const FileResult read = ReadRegularFile(path, kMaxSequenceFileBytes, text);
  if (!read.Ok()) {
    ask(StringPrintf(CalculatorText(IDS_SEQ_FILE_NOT_READ), path.c_str(), read.Message(path).c_str()),
        MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::string sequence;
  if (const int refusal = ParseSequenceFile(text, sequence)) {
    ask(StringPrintf(CalculatorText(refusal), path.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_strSequence = sequence;
  SetDlgItemText(IDC_SEQUENCE, sequence);
  OnSequenceChanged();
  GotoDlgCtrl(IDC_SEQUENCE);
  if (m_onSequenceLoaded) m_onSequenceLoaded();
}

void CProteinFragmCalcDlg::OnBtnUserDefAAs() {
  CUserDefAAsDlg dialog;
  if (m_runUserDefAAs)
    m_runUserDefAAs(dialog);
  else
    dialog.DoModal();
}

void CProteinFragmCalcDlg::SaveEnzymesIfChanged() {
  if (!m_enzymesUnsaved) return;
  errno = 0;
  if (g_EnzymeInfoList.WriteEnzymesToFile(CEnzymeInfoList::kFileName)) {
    m_enzymesUnsaved = false;
    return;
  }
  const int error = errno;
  const std::string reason =
      error ? std::strerror(error) : "The file is read-only or an enzyme holds a field that cannot be stored.";
  ask(StringPrintf(CalculatorText(IDS_ENZYMES_NOT_SAVED), CEnzymeInfoList::kFileName, reason.c_str()),
      MB_OK | MB_ICONEXCLAMATION);
}

void CProteinFragmCalcDlg::OnBtnEditEnzymes() {
  const int remembered = controls().curSel(IDC_ENZYME);
  const std::string rememberedName = SelectedEnzymeName();
  CEnzymesDlg dialog(remembered);
  const int code = m_runEnzymes ? m_runEnzymes(dialog) : dialog.DoModal();
  if (dialog.ListChanged()) m_enzymesUnsaved = true;
  SaveEnzymesIfChanged();
  const int size = g_EnzymeInfoList.GetSize();
  int selection = -1;
  const int chosen = dialog.GetChosen();
  if (code == IDOK && chosen >= 0 && chosen < size) {
    selection = chosen;
  } else if (remembered >= 0 && g_EnzymeInfoList.FindEnzyme(rememberedName) >= 0) {
    // By name: deleting an enzyme above the chosen one must not pick its neighbour.
    selection = g_EnzymeInfoList.FindEnzyme(rememberedName);
  } else if (remembered >= 0 && remembered < size) {
    selection = remembered;
  } else {
    const int stored = m_settings.ResolveEnzymeIdx(g_EnzymeInfoList);
    selection = stored >= 0 && stored < size ? stored : 0;
  }
  FillEnzymes(size > 0 ? selection : -1);
}

void CProteinFragmCalcDlg::OnCancel() {
  const CurSettings cur = GetCurSettings();
  m_strSequence = GetDlgItemText(IDC_SEQUENCE);
  m_settings.SetProteinFragmDlgData(m_strSequence, cur.mass, cur.enzyme, cur.cystines, cur.nTerm, cur.cTerm, cur.mhType,
                                    cur.unit, cur.missedCleavages, cur.mode);
  m_settings.SetEnzymeName(SelectedEnzymeName());
  // A tolerance that fails the check leaves the stored one.
  double tolerance = 0;
  if (ParseTolerance(GetDlgItemText(IDC_TOLERANCE), tolerance)) {
    m_dTolerance = tolerance;
    m_settings.SetTolerance(tolerance);
  }
  // A view that is gone can no longer close the calculator, which then closes itself.
  if (owner() && Resolve(owner()))
    postToOwner(WM_PROTEINFRAGM_CLOSED, 0, 0);
  else
    DestroyWindow();
}
