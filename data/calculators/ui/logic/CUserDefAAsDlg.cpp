/*
 * Edits the process-wide amino-acid table g_AATableInfoList through dialog fields that mirror one
 * row. Picking or typing a name loads the matching row, or enables Add when no row has that name.
 * Add and Update share one path: BuildRow runs ValidateData, then the symbol is checked for a
 * clash, then CheckStorable tries the row, and only then is the table changed and marked. Masses
 * are derived from the formulas with an element table that lives from OnInitDialog to OnCancel.
 * Changes stay in memory until OnCancel, where SaveTable writes them.
 */
#include "data/calculators/ui/logic/CUserDefAAsDlg.h"

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorTexts.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "toolkit_client/CZTElementIO.h"

#include <cerrno>
#include <cstring>

using namespace korvane::ui;

namespace {

const std::string kNone = CAATableInfoList::kNone;

// Turns the marker shown for an absent side chain a or b back into an empty string, the form in
// which rows hold it.
std::string NoneToEmpty(const std::string& text) { return text == kNone ? std::string() : text; }

struct Field {
  int id;
  const char* name;
};
// The formula fields in the order they are checked, with the names the messages give them.
const Field kFormulaFields[] = {{CUserDefAAsDlg::IDC_AA_FORMULA, "amino acid formula"},
                                {CUserDefAAsDlg::IDC_SC_FORMULA, "sidechain formula"},
                                {CUserDefAAsDlg::IDC_SCA_FORMULA, "sidechain a formula"},
                                {CUserDefAAsDlg::IDC_SCB_FORMULA, "sidechain b formula"}};

// Only side chains a and b may hold the kNone marker; in the other two formula fields that text is
// weighed like any formula.
bool IsSidechainAB(int id) { return id == CUserDefAAsDlg::IDC_SCA_FORMULA || id == CUserDefAAsDlg::IDC_SCB_FORMULA; }

}  // namespace

// A row as the table stores it.
struct CUserDefAAsDlg::Row {
  char symbol = 0;
  std::string name, residue, sidechain, a, b;
  double immonium = 0;
  long flags = 0;
  int abExist = 0;
};

CUserDefAAsDlg::CUserDefAAsDlg() : DialogBase(IDD) {
  for (int id : {IDC_NAME,       IDC_SYMBOL,   IDC_AA_FORMULA,  IDC_AA_MONO,  IDC_AA_AVER,    IDC_SC_FORMULA,
                 IDC_SC_MONO,    IDC_SC_AVER,  IDC_SCA_FORMULA, IDC_SCA_MONO, IDC_SCA_AVER,   IDC_SCB_FORMULA,
                 IDC_SCB_MONO,   IDC_SCB_AVER, IDC_IMMONIUM,    IDC_LOSS_H2O, IDC_LOSS_NH3,   IDC_LOSS_PO4,
                 IDC_LOSS_SOCH4, IDC_ADD,      IDC_UPDATE,      IDC_DELETE,   IDC_HELP_BUTTON})
    memoryControls().add(id);
  onNotify(IDC_NAME, Notify::selChange, [this](const Notification&) { OnSelchangeComboDefinedAas(); });
  onNotify(IDC_NAME, Notify::changed, [this](const Notification&) { ProcessChangingDefinedAAStr(); });
  // Leaving the name field runs the same lookup as typing in it, so a matching row is loaded again
  // over whatever the other fields hold.
  onNotify(IDC_NAME, Notify::killFocus, [this](const Notification&) { ProcessChangingDefinedAAStr(); });
  onNotify(IDC_AA_FORMULA, Notify::killFocus, [this](const Notification&) { OnKillfocusEditAAFormula(); });
  onNotify(IDC_SC_FORMULA, Notify::killFocus, [this](const Notification&) { OnKillfocusEditSidechain(); });
  onNotify(IDC_SCA_FORMULA, Notify::killFocus, [this](const Notification&) { OnKillfocusEditSidechainA(); });
  onNotify(IDC_SCB_FORMULA, Notify::killFocus, [this](const Notification&) { OnKillfocusEditSidechainB(); });
  onNotify(IDC_ADD, Notify::clicked, [this](const Notification&) { OnBtnAdd(); });
  onNotify(IDC_UPDATE, Notify::clicked, [this](const Notification&) { OnBtnUpdate(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnBtnDelete(); });
  onNotify(IDC_HELP_BUTTON, Notify::clicked, [this](const Notification&) { OnHelp(); });
}

CUserDefAAsDlg::~CUserDefAAsDlg() = default;

// Exchanges the fields with the members in one of two modes. With m_validate 0 the masses pass
// without a minimum, which the cleared dialog needs because it shows 0 everywhere. ValidateData
// sets m_validate for a single exchange, in which side chains a and b may weigh 0, since they can
// be absent, and every other mass must be at least 1.0.
void CUserDefAAsDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_NAME, m_strName);
  DDX_Text(dx, IDC_SYMBOL, m_strSymbol);
  // BuildRow stores just the first character of the symbol, so a longer text is refused here
  // rather than cut.
  DDV_MaxChars(dx, m_strSymbol, 1);
  DDX_Text(dx, IDC_AA_FORMULA, m_strAAFormula);
  DDX_Text(dx, IDC_SC_FORMULA, m_strSidechain);
  DDX_Text(dx, IDC_SCA_FORMULA, m_strSidechainA);
  DDX_Text(dx, IDC_SCB_FORMULA, m_strSidechainB);
  DDX_Check(dx, IDC_LOSS_H2O, m_bLossH2O);
  DDX_Check(dx, IDC_LOSS_NH3, m_bLossNH3);
  DDX_Check(dx, IDC_LOSS_PO4, m_bLossPO4);
  DDX_Check(dx, IDC_LOSS_SOCH4, m_bLossSOCH4);
  if (!m_validate) {
    for (auto [id, value] : {std::pair{IDC_AA_MONO, &m_dAAMono},
                             {IDC_AA_AVER, &m_dAAAver},
                             {IDC_SC_MONO, &m_dSCMono},
                             {IDC_SC_AVER, &m_dSCAver},
                             {IDC_SCA_MONO, &m_dSCAMono},
                             {IDC_SCA_AVER, &m_dSCAAver},
                             {IDC_SCB_MONO, &m_dSCBMono},
                             {IDC_SCB_AVER, &m_dSCBAver},
                             {IDC_IMMONIUM, &m_dImmonium}})
      DDX_Text(dx, id, *value);
    return;
  }
  // The range checks, in this order; the first failure stops the exchange.
  for (auto [id, value, minimum] : {std::tuple{IDC_AA_MONO, &m_dAAMono, 1.0},
                                    {IDC_AA_AVER, &m_dAAAver, 1.0},
                                    {IDC_SC_MONO, &m_dSCMono, 1.0},
                                    {IDC_SC_AVER, &m_dSCAver, 1.0},
                                    {IDC_SCA_MONO, &m_dSCAMono, 0.0},
                                    {IDC_SCA_AVER, &m_dSCAAver, 0.0},
                                    {IDC_SCB_MONO, &m_dSCBMono, 0.0},
                                    {IDC_SCB_AVER, &m_dSCBAver, 0.0},
                                    {IDC_IMMONIUM, &m_dImmonium, 1.0}}) {
    DDX_TextChecked(dx, id, *value);
    DDV_MinDouble(dx, *value, minimum);
  }
}

// Shows a message with m_inBox set. The box takes the focus from the current field, and without
// the flag OnKillfocusFormula would check that field again and could open a second box over the
// first.
int CUserDefAAsDlg::Box(const std::string& text, UINT type) {
  m_inBox = true;
  const int answer = ask(text, type);
  m_inBox = false;
  return answer;
}

void CUserDefAAsDlg::Refuse(const std::string& text, int focusId) {
  Box(text, MB_OK | MB_ICONEXCLAMATION);
  GotoDlgCtrl(focusId);
}

void CUserDefAAsDlg::SetButtons(bool add, bool update, bool remove) {
  EnableControl(IDC_ADD, add);
  EnableControl(IDC_UPDATE, update);
  EnableControl(IDC_DELETE, remove);
}

// Fills the list from the table. A row whose name cannot be read is skipped, so a list index need
// not equal a table row; the other methods therefore go from list entry to row by name.
void CUserDefAAsDlg::FillNames() {
  controls().clearItems(IDC_NAME);
  std::string name;
  for (int i = 0; i < g_AATableInfoList.GetListSize(); ++i)
    if (g_AATableInfoList.GetAAName(i, name)) controls().insertItem(IDC_NAME, -1, name);
}

BOOL CUserDefAAsDlg::OnInitDialog() {
  m_elements = std::make_unique<CZTElementIO>();
  m_elementsLoaded = InitZTElemTable(m_elements.get(), std::string()) != 0;
  FillNames();
  ClearAllCtrls();
  return TRUE;
}

// Resets the members first and then writes them to the controls in one exchange. All three buttons
// end up disabled until a name is picked or typed.
void CUserDefAAsDlg::ClearAllCtrls() {
  m_strName.clear();
  m_strSymbol.clear();
  m_strAAFormula.clear();
  m_strSidechain.clear();
  m_strSidechainA.clear();
  m_strSidechainB.clear();
  m_dAAMono = m_dAAAver = m_dSCMono = m_dSCAver = m_dSCAMono = m_dSCAAver = m_dSCBMono = m_dSCBAver = 0;
  m_dImmonium = 0;
  m_bLossH2O = m_bLossNH3 = m_bLossPO4 = m_bLossSOCH4 = 0;
  controls().setCurSel(IDC_NAME, -1);
  UpdateData(FALSE);
  SetButtons(false, false, false);
}

// Shows the table row named by a list entry and recalculates its masses from the formulas. An
// index out of range or a name no longer in the table leaves the fields untouched.
void CUserDefAAsDlg::LoadInfoDataCtrls(int comboIndex) {
  if (comboIndex < 0 || comboIndex >= controls().itemCount(IDC_NAME)) return;
  const std::string name = controls().itemText(IDC_NAME, comboIndex);
  const int row = g_AATableInfoList.FindItem(name);
  if (row < 0) return;
  const CAATableInfoItem* item = g_AATableInfoList.GetItem(row);
  m_strName = name;
  m_strSymbol = std::string(1, item->GetSymbol() ? item->GetSymbol() : 'C');
  const CZTElementIO* table = m_elementsLoaded ? m_elements.get() : nullptr;
  m_strAAFormula = item->GetResidueComposition();
  // CalculateMasses takes the average mass before the monoisotopic one; both are doubles, so
  // swapped arguments would compile without complaint.
  CalculateMasses(table, m_strAAFormula, m_dAAAver, m_dAAMono);
  m_strSidechain = item->GetSidechainFormula();
  CalculateMasses(table, m_strSidechain, m_dSCAver, m_dSCMono);
  m_strSidechainA = item->GetSidechainAFormula();
  CalculateMasses(table, m_strSidechainA, m_dSCAAver, m_dSCAMono);
  m_strSidechainB = item->GetSidechainBFormula();
  CalculateMasses(table, m_strSidechainB, m_dSCBAver, m_dSCBMono);
  // The marker is put in after the masses are calculated, so that an absent side chain is weighed
  // as an empty string and not as the marker text.
  if (m_strSidechainA.empty()) m_strSidechainA = kNone;
  if (m_strSidechainB.empty()) m_strSidechainB = kNone;
  m_dImmonium = item->GetImmoniumIonMass();
  const long flags = item->GetComponentFlag();
  m_bLossH2O = (flags & 0x1) != 0;
  m_bLossNH3 = (flags & 0x2) != 0;
  m_bLossPO4 = (flags & 0x4) != 0;
  m_bLossSOCH4 = (flags & 0x8) != 0;
  UpdateData(FALSE);
  // Add stays off because the name is already in the table. Rows 0 to 27 are built in, so Update
  // and Delete become available from row 28 on.
  SetButtons(false, row >= kBuiltInRows, row >= kBuiltInRows);
}

void CUserDefAAsDlg::OnSelchangeComboDefinedAas() {
  const int index = controls().curSel(IDC_NAME);
  if (index < 0) {
    SetButtons(true, false, false);
    return;
  }
  LoadInfoDataCtrls(index);
}

// Looks the typed name up in the list without regard to case; a match loads the row and replaces
// the typed text with the stored spelling. Without a match only the buttons change, so the fields
// of a row loaded before stay and can serve as the start of a new one.
void CUserDefAAsDlg::ProcessChangingDefinedAAStr() {
  const std::string text = GetDlgItemText(IDC_NAME);
  if (text.empty()) {
    ClearAllCtrls();
    return;
  }
  const int count = controls().itemCount(IDC_NAME);
  for (int i = 0; i < count; ++i) {
    if (CompareNoCase(controls().itemText(IDC_NAME, i), text) == 0) {
      controls().setCurSel(IDC_NAME, i);
      LoadInfoDataCtrls(i);
      return;
    }
  }
  SetButtons(true, false, false);
}

void CUserDefAAsDlg::OnKillfocusFormula(int id) {
  // A focus loss the dialog's own message box caused checks nothing.
  if (m_inBox) return;
  // The members must hold the current text before FormulaWeighs, which reads the formula from its
  // member and not from the control.
  UpdateData(TRUE);
  if (!m_elementsLoaded) {
    if (!m_warnedNoElements) {
      m_warnedNoElements = true;
      Box(CalculatorText(IDS_NO_ELEMENT_TABLE), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  FormulaWeighs(id);
}

// Shows the formula's masses; a formula that does not weigh is reported (an empty field, or "<<None>>" for the
// side chains a and b, is no formula and passes).
bool CUserDefAAsDlg::FormulaWeighs(int id) {
  std::string* formula = nullptr;
  double *aver = nullptr, *mono = nullptr;
  int monoId = 0, averId = 0;
  const char* name = "";
  switch (id) {
    case IDC_AA_FORMULA:
      formula = &m_strAAFormula, aver = &m_dAAAver, mono = &m_dAAMono, monoId = IDC_AA_MONO, averId = IDC_AA_AVER;
      break;
    case IDC_SC_FORMULA:
      formula = &m_strSidechain, aver = &m_dSCAver, mono = &m_dSCMono, monoId = IDC_SC_MONO, averId = IDC_SC_AVER;
      break;
    case IDC_SCA_FORMULA:
      formula = &m_strSidechainA, aver = &m_dSCAAver, mono = &m_dSCAMono, monoId = IDC_SCA_MONO;
      averId = IDC_SCA_AVER;
      break;
    default:
      formula = &m_strSidechainB, aver = &m_dSCBAver, mono = &m_dSCBMono, monoId = IDC_SCB_MONO;
      averId = IDC_SCB_AVER;
      break;
  }
  for (const Field& f : kFormulaFields)
    if (f.id == id) name = f.name;
  const bool weighs = CalculateMasses(m_elementsLoaded ? m_elements.get() : nullptr, *formula, *aver, *mono) != 0;
  // The masses go to the controls as well as the members, because the next UpdateData(TRUE) reads
  // them back from the text. Fifteen significant digits keep them practically unchanged on that
  // way.
  SetDlgItemText(monoId, StringPrintf("%.15g", *mono));
  SetDlgItemText(averId, StringPrintf("%.15g", *aver));
  const bool noFormula = formula->empty() || (IsSidechainAB(id) && *formula == kNone);
  if (weighs || noFormula) return true;
  std::string text = StringPrintf(CalculatorText(IDS_BAD_FORMULA), name);
  if (IsSidechainAB(id)) text += std::string("\n\n") + CalculatorText(IDS_BAD_FORMULA_AB);
  Refuse(text, id);
  return false;
}

// Checks the fields in stages and stops at the first failure: plain exchange, required fields,
// element table, formulas, then mass ranges. The formulas come before the ranges because
// FormulaWeighs writes the masses that the range exchange reads back.
bool CUserDefAAsDlg::ValidateData() {
  if (!UpdateData(TRUE)) return false;
  for (auto [value, id, name] : {std::tuple{&m_strSymbol, IDC_SYMBOL, "symbol"},
                                 {&m_strAAFormula, IDC_AA_FORMULA, "amino acid formula"},
                                 {&m_strSidechain, IDC_SC_FORMULA, "sidechain formula"}}) {
    if (value->empty()) {
      Refuse(StringPrintf(CalculatorText(IDS_FIELD_BLANK), name), id);
      return false;
    }
  }
  // The table weighs the stored formulas again, so a formula that does not weigh would be stored with mass 0.
  if (!m_elementsLoaded) {
    Refuse(CalculatorText(IDS_NO_ELEMENT_TABLE), IDC_AA_FORMULA);
    return false;
  }
  for (const Field& f : kFormulaFields)
    if (!FormulaWeighs(f.id)) return false;
  m_validate = 1;
  const bool inRange = UpdateData(TRUE) != FALSE;
  // Reset before the result is looked at, so that a failed check does not leave later exchanges in
  // the checking mode.
  m_validate = 0;
  if (!inRange) return false;
  // Side chain a is the heavier one; only two formulas change places.
  const bool aFormula = !NoneToEmpty(m_strSidechainA).empty(), bFormula = !NoneToEmpty(m_strSidechainB).empty();
  // Compares the average masses. With a = "H" (about 1.008) and b = "CH3" (about 15.03) the two
  // change places, formulas and masses together, and the dialog shows the new order. If either is
  // empty or kNone, nothing moves.
  if (aFormula && bFormula && m_dSCAAver < m_dSCBAver) {
    std::swap(m_strSidechainA, m_strSidechainB);
    std::swap(m_dSCAAver, m_dSCBAver);
    std::swap(m_dSCAMono, m_dSCBMono);
    UpdateData(FALSE);
  }
  return true;
}

bool CUserDefAAsDlg::BuildRow(Row& row) {
  if (!ValidateData()) return false;
  // ValidateData has refused an empty symbol, so there is a first character to take.
  row.symbol = m_strSymbol[0];
  row.name = m_strName;
  row.residue = m_strAAFormula;
  row.sidechain = m_strSidechain;
  // The marker in side chain a clears both side chains, whatever b holds.
  if (m_strSidechainA == kNone) {
    row.a.clear();
    row.b.clear();
  } else {
    row.a = m_strSidechainA;
    row.b = NoneToEmpty(m_strSidechainB);
  }
  // 1 when a and b are both "H" or both empty, otherwise 0: "H" and "H" give 1, "CH3" and "H" give
  // 0.
  row.abExist = (row.a == "H" && row.b == "H") || (row.a.empty() && row.b.empty()) ? 1 : 0;
  row.immonium = m_dImmonium;
  // The bits must match those LoadInfoDataCtrls tests. H2O and PO4 checked, for example, give 0x1
  // | 0x4 = 5.
  row.flags = (m_bLossH2O ? 0x1 : 0) | (m_bLossNH3 ? 0x2 : 0) | (m_bLossPO4 ? 0x4 : 0) | (m_bLossSOCH4 ? 0x8 : 0);
  return true;
}

// A blank, tab, ',' or ';' in a field would break both table files: refuse it, naming the first such field.
bool CUserDefAAsDlg::CheckStorable(const Row& row) {
  auto storable = [this](const Row& r) {
    CAATableInfoItem item;
    item.SetValues(m_elements.get(), r.symbol, r.name, r.residue, r.sidechain, r.immonium, std::string(), r.flags,
                   r.abExist, r.a, r.b);
    return CAATableInfoList::IsStorableItem(item);
  };
  if (storable(row)) return true;
  // The probe has to be storable itself; otherwise the first check would fail and blame the symbol
  // for a fault in another field.
  const Row probe{0, "N", "H", "H", "", "", 0, 0, 1};
  struct Check {
    int id;
    const char* name;
    void (*apply)(Row& target, const Row& source);
  };
  const Check checks[] = {
      {IDC_SYMBOL, "symbol", [](Row& t, const Row& s) { t.symbol = s.symbol; }},
      {IDC_NAME, "amino acid name", [](Row& t, const Row& s) { t.name = s.name; }},
      {IDC_AA_FORMULA, "amino acid formula", [](Row& t, const Row& s) { t.residue = s.residue; }},
      {IDC_SC_FORMULA, "sidechain formula", [](Row& t, const Row& s) { t.sidechain = s.sidechain; }},
      {IDC_SCA_FORMULA, "sidechain a formula", [](Row& t, const Row& s) { t.a = s.a; }},
      {IDC_SCB_FORMULA, "sidechain b formula", [](Row& t, const Row& s) { t.b = s.b; }},
  };
  for (const Check& c : checks) {
    Row one = probe;
    c.apply(one, row);
    if (!storable(one)) {
      Refuse(StringPrintf(CalculatorText(IDS_FIELD_NOT_STORABLE), c.name), c.id);
      return false;
    }
  }
  // Reached when no field fails on its own although the whole row does; the symbol field then
  // takes the message.
  Refuse(StringPrintf(CalculatorText(IDS_FIELD_NOT_STORABLE), "symbol"), IDC_SYMBOL);
  return false;
}

// Enter adds the row and keeps the dialog open; while Add is disabled it does nothing. The dialog
// ends through OnCancel.
void CUserDefAAsDlg::OnOK() { OnBtnAdd(); }

void CUserDefAAsDlg::OnBtnAdd() {
  if (!controls().isEnabled(IDC_ADD)) return;
  Row row;
  if (!BuildRow(row)) return;
  // Symbols are unique across the table, built-in rows included. The message names the amino acid
  // that already has this one.
  const int used = g_AATableInfoList.FindItem(row.symbol);
  if (used >= 0) {
    std::string name;
    g_AATableInfoList.GetAAName(used, name);
    Refuse(StringPrintf(CalculatorText(IDS_SYMBOL_USED), name.c_str()), IDC_SYMBOL);
    return;
  }
  if (!CheckStorable(row)) return;
  g_AATableInfoList.AddItem(CAATableInfoItem(row.symbol, row.name, row.residue, row.sidechain, row.immonium,
                                             std::string(), row.flags, row.abExist, row.a, row.b));
  g_AATableInfoList.MarkChanged();
  controls().insertItem(IDC_NAME, -1, row.name);
  ClearAllCtrls();
}

// Finds the row by symbol first, then by name. A symbol belonging to another name is refused; a
// free symbol leads to the row with the typed name, so a user row "Xyz" can change from 'x' to
// 'z'. The name itself can change only in letter case.
void CUserDefAAsDlg::OnBtnUpdate() {
  if (!controls().isEnabled(IDC_UPDATE)) return;
  Row row;
  if (!BuildRow(row)) return;
  int index = g_AATableInfoList.FindItem(row.symbol);
  if (index >= 0) {
    std::string name;
    g_AATableInfoList.GetAAName(index, name);
    if (CompareNoCase(name, row.name) != 0) {
      Refuse(StringPrintf(CalculatorText(IDS_SYMBOL_USED), name.c_str()), IDC_SYMBOL);
      return;
    }
  } else {
    index = g_AATableInfoList.FindItem(row.name);
  }
  // Built-in rows stay as they are.
  if (index >= kBuiltInRows) {
    if (!CheckStorable(row)) return;
    g_AATableInfoList.SetValues(index, row.symbol, row.name, row.residue, row.sidechain, row.immonium, std::string(),
                                row.flags, row.abExist, row.a, row.b);
    g_AATableInfoList.MarkChanged();
    // The list is filled anew because the stored name may now differ in case from the entry shown.
    FillNames();
  }
  ClearAllCtrls();
}

void CUserDefAAsDlg::OnBtnDelete() {
  if (!controls().isEnabled(IDC_DELETE)) return;
  const int selected = controls().curSel(IDC_NAME);
  if (selected < 0) return;
  const int row = g_AATableInfoList.FindItem(controls().itemText(IDC_NAME, selected));
  // Covers a name that was not found as well as the built-in rows, since a negative index is also
  // below kBuiltInRows.
  if (row < kBuiltInRows) return;
  if (Box(CalculatorText(IDS_DELETE_AA), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  g_AATableInfoList.DeleteItem(row);
  g_AATableInfoList.MarkChanged();
  // The table row and the list entry are removed separately, each by its own index.
  controls().deleteItem(IDC_NAME, selected);
  ClearAllCtrls();
}

void CUserDefAAsDlg::SaveTable() {
  if (!g_AATableInfoList.IsChanged()) return;
  // Cleared first so that a value left by an earlier call is not reported as the cause. If it is
  // still 0 after a failed write, the message says that a row cannot be stored.
  errno = 0;
  if (g_AATableInfoList.WriteAAListToIniFile(std::string())) return;
  const int error = errno;
  const std::string reason = error ? std::strerror(error) : "The table holds a row that cannot be stored.";
  Box(StringPrintf(CalculatorText(IDS_AA_TABLE_NOT_SAVED), ProgramFile(CAATableInfoList::kTableFile).c_str(),
                   reason.c_str()),
      MB_OK | MB_ICONEXCLAMATION);
}

// Closes the dialog even when the table could not be written; the user has then seen SaveTable's
// message.
void CUserDefAAsDlg::OnCancel() {
  SaveTable();
  m_elements.reset();
  m_elementsLoaded = false;
  EndDialog(IDCANCEL);
}

