/*
 * Collects the input for an elemental composition calculation: target masses with charges,
 * tolerances, result type and limits per element or building block. The calculator loads the
 * settings into its members and list rows on opening; Calculate writes them back, locks the inputs
 * and posts a message to the owner, which does the work. Small modal dialogs edit one row or one
 * group of values each and run through the shared runner. The limit editor works on its grid and
 * rewrites the list it was given on its own OK, independently of Calculate.
 */
#include "app/processing/logic/ElemCompDlgs.h"

#include "app/processing/logic/IsotopeDlgs.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "toolkit_client/CZTElementData.h"
#include "toolkit_client/CZTElementIO.h"

#include <cctype>

using namespace korvane::ui;
using elemtools::RunModal;

// IDC_BOTH + i addresses the three buttons, so their ids have to be consecutive and in the order
// DoDataExchange lists them.
CElemCompParamsDlg::CElemCompParamsDlg() : DialogBase(IDD) {
  for (int i = 0; i < 3; ++i)
    onNotify(IDC_BOTH + i, Notify::clicked, [this, i](const Notification&) { m_elecState = i; });
}

void CElemCompParamsDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_DBE_MAX, m_dbeMax);
  DDX_TextChecked(dx, IDC_DBE_MIN, m_dbeMin);
  DDX_Radio(dx, {IDC_BOTH, IDC_ODD, IDC_EVEN}, m_elecState);
}

void CElemCompParamsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Equal bounds pass. The negated form also refuses a bound that compares with nothing, as a
  // floating-point NaN would.
  if (!(m_dbeMin <= m_dbeMax)) {
    ask(kMinAboveMax, MB_OK | MB_ICONEXCLAMATION);
    GotoDlgCtrl(IDC_DBE_MIN);
    return;
  }
  EndDialog(IDOK);
}

CSuperAtomLimitDlg::CSuperAtomLimitDlg() : DialogBase(IDD) {}

// The name is for display only; the caller takes back just the two limits.
BOOL CSuperAtomLimitDlg::OnInitDialog() {
  controls().setReadOnly(IDC_NAME, true);
  return DialogBase::OnInitDialog();
}

void CSuperAtomLimitDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_NAME, m_name);
  DDX_TextChecked(dx, IDC_MAX, m_max);
  DDX_TextChecked(dx, IDC_MIN, m_min);
}

void CSuperAtomLimitDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Equal limits are allowed and fix the count, for example 2 to 2.
  if (m_max < m_min) {
    ask(elemtools::kLowerAboveUpper, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  EndDialog(IDOK);
}

CElemTargetMassDlg::CElemTargetMassDlg() : ChargeCheckedDialog(IDD, IDC_CHARGE) {}

// The m/z travels as text from the list row to the edit and back, so the typed digits stay as they
// are until Calculate converts them.
void CElemTargetMassDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_MZ, m_mz);
  DDX_TextChecked(dx, IDC_CHARGE, m_charge);
}

CAddTargetFormulaDlg::CAddTargetFormulaDlg() : ChargeCheckedDialog(IDD, IDC_CHARGE) {}

void CAddTargetFormulaDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_CHARGE, m_charge);
  DDX_Text(dx, IDC_FORMULA, m_formula);
}

// ---- Element Limit ----

namespace {

struct LimitKind {
  const char* title;
  const char* heading;
};
// Indexed by kind, with the same numbering as the calculator's result type: 0 elements, 1 amino
// acids, 2 DNA, 3 RNA, 4 carbohydrates. The two nucleotide kinds share their texts.
constexpr LimitKind kLimitKinds[5] = {{"Element Limits", "Elements"},
                                      {"Amino Acid Limits", "Amino Acids"},
                                      {"Nucleotide Limits", "Nucleotides"},
                                      {"Nucleotide Limits", "Nucleotides"},
                                      {"Carbohydrate Limits", "Carbohydrates"}};

bool KnownKind(int kind) { return kind >= 0 && kind < 5; }

}  // namespace

CElementLimitDlg::CElementLimitDlg() : DialogBase(IDD) {
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification& n) { OnDoubleClick(n.item); });
  onNotify(IDC_LIST_ADD, Notify::clicked, [this](const Notification&) { OnAdd(); });
  onNotify(IDC_LIST_DELETE, Notify::clicked, [this](const Notification&) { OnDelete(); });
}

// Null for an unknown kind, so callers have to test the kind before using the text.
const char* CElementLimitDlg::KindTitle(int kind) { return KnownKind(kind) ? kLimitKinds[kind].title : nullptr; }
const char* CElementLimitDlg::KindHeading(int kind) { return KnownKind(kind) ? kLimitKinds[kind].heading : nullptr; }

BOOL CElementLimitDlg::OnInitDialog() {
  // The columns are rebuilt on each opening, because the first heading depends on the kind and the
  // calculator reuses one dialog object.
  Controls& c = controls();
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  // An unknown kind keeps the template's title and shows the number columns only.
  if (KnownKind(m_kind)) {
    setTitle(KindTitle(m_kind));
    c.insertColumn(IDC_LIST, 0, KindHeading(m_kind), kListWidth - 170);
  }
  // Using the column count as the index appends the column; for an unknown kind these two
  // therefore start at column 0.
  c.insertColumn(IDC_LIST, c.columnCount(IDC_LIST), "Min Number", 70);
  c.insertColumn(IDC_LIST, c.columnCount(IDC_LIST), "Max Number", 70);
  FillList();
  return DialogBase::OnInitDialog();
}

// With no list or an unknown kind the grid stays empty, and OnOK skips the write-back under the
// same condition.
void CElementLimitDlg::FillList() {
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  if (!m_list || !KnownKind(m_kind)) return;
  for (const ElemLimitItem& item : *m_list) {
    const int row = c.insertItem(IDC_LIST, -1, item.name);
    c.setItemText(IDC_LIST, row, 1, StringPrintf("%d", item.minimum));
    c.setItemText(IDC_LIST, row, 2, StringPrintf("%d", item.maximum));
  }
}

void CElementLimitDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The grid is the working copy: added, changed and deleted rows reach the list only here, so
  // Cancel discards them. The kind test matters because an unknown kind shows no rows, and writing
  // them back would empty the list.
  if (m_list && KnownKind(m_kind)) {
    Controls& c = controls();
    m_list->clear();
    for (int row = 0; row < c.itemCount(IDC_LIST); ++row)
      m_list->push_back({c.itemText(IDC_LIST, row, 0), CrtAtol(c.itemText(IDC_LIST, row, 1).c_str()),
                         CrtAtol(c.itemText(IDC_LIST, row, 2).c_str())});
  }
  EndDialog(IDOK);
}

// Edits the limits of one row. Kinds other than 0 look the name up as a superatom and ask for two
// numbers; kind 0 looks it up as an element and opens the isotope dialog. The grid changes only if
// that dialog returns IDOK.
void CElementLimitDlg::OnDoubleClick(int row) {
  CZTElementIO* table = elemtools::TableOf(m_sets);
  Controls& c = controls();
  if (!table || row < 0 || row >= c.itemCount(IDC_LIST) || !KnownKind(m_kind)) return;
  const std::string name = c.itemText(IDC_LIST, row, 0);
  const int minimum = CrtAtol(c.itemText(IDC_LIST, row, 1).c_str());
  const int maximum = CrtAtol(c.itemText(IDC_LIST, row, 2).c_str());
  int lower = 0, upper = 0;
  if (m_kind != 0) {
    // The target and deisotoping checks unload the sets: look the name up in this kind's set.
    m_sets->LoadSuperatomSet(m_kind);
    CZTElementData data;
    // The data is not used further: the lookup is a gate, so a name the loaded set does not know
    // opens no dialog.
    if (!table->GetSuperatom(name.c_str(), data)) return;
    CSuperAtomLimitDlg dlg;
    dlg.m_name = name;
    dlg.m_min = minimum;
    dlg.m_max = maximum;
    if (RunModal(m_runner, dlg) != IDOK) return;
    lower = dlg.m_min;
    upper = dlg.m_max;
  } else {
    CZTElementData data;
    if (!table->GetElement(name.c_str(), data)) return;
    // The isotope dialog is addressed by atomic number while the row holds only a symbol; an entry
    // with number 0 cannot be edited.
    const LONG number = data.GetAtomicNumber();
    if (number == 0) return;
    CIsotopeDlg dlg(table, number, minimum, maximum);
    if (RunModal(m_runner, dlg) != IDOK) return;
    lower = dlg.m_lower;
    upper = dlg.m_upper;
  }
  c.setItemText(IDC_LIST, row, 1, StringPrintf("%d", lower));
  c.setItemText(IDC_LIST, row, 2, StringPrintf("%d", upper));
}

void CElementLimitDlg::OnAdd() {
  CZTElementIO* table = elemtools::TableOf(m_sets);
  // Adding goes through the periodic table, so it applies to elements only; for the other kinds
  // the button does nothing.
  if (m_kind != 0 || !table) return;
  CPeriodicTableDlg dlg(table);
  // Passed on so that dialogs opened from the periodic table use the same runner.
  dlg.m_runner = m_runner;
  if (RunModal(m_runner, dlg) != IDOK) return;
  CZTElementData data;
  if (dlg.m_atomicNumber <= 0 || !table->GetElement(dlg.m_atomicNumber, data)) return;
  const std::string symbol = data.GetSymbol();
  if (symbol.empty()) return;
  Controls& c = controls();
  // An element already listed gets its limits replaced instead of a second row: picking C again
  // with 1 to 20 turns an existing 0 to 50 into 1 to 20.
  int row = -1;
  for (int i = 0; i < c.itemCount(IDC_LIST) && row < 0; ++i)
    if (c.itemText(IDC_LIST, i, 0) == symbol) row = i;
  if (row < 0) row = c.insertItem(IDC_LIST, -1, symbol);
  c.setItemText(IDC_LIST, row, 1, StringPrintf("%ld", dlg.m_lower));
  c.setItemText(IDC_LIST, row, 2, StringPrintf("%ld", dlg.m_upper));
}

void CElementLimitDlg::OnDelete() {
  const int row = controls().curSel(IDC_LIST);
  // Without a selection the index is negative and nothing is deleted.
  if (row >= 0) controls().deleteItem(IDC_LIST, row);
}

// ---- Calculator ----

CElemCompCalcDlg::CElemCompCalcDlg(CElemCompSettings& settings, ISuperatomSets* sets)
    : ProcessingDialogPresenter(IDD, kMessage), settings_(settings), sets_(sets) {
  onNotify(IDC_LIST_ADD, Notify::clicked, [this](const Notification&) { OnAddRow(); });
  onNotify(IDC_LIST_DELETE, Notify::clicked, [this](const Notification&) { OnDeleteRow(); });
  onNotify(IDC_TARGETS, Notify::doubleClicked, [this](const Notification& n) { OnRowDoubleClick(n.item); });
  onNotify(IDC_DALTON, Notify::clicked, [this](const Notification&) { m_tolUnit = 0; });
  onNotify(IDC_PPM, Notify::clicked, [this](const Notification&) { m_tolUnit = 1; });
  onNotify(IDC_MONO, Notify::clicked, [this](const Notification&) { m_massType = 0; });
  onNotify(IDC_AVERAGE, Notify::clicked, [this](const Notification&) { m_massType = 1; });
  onNotify(IDC_MAX_RESULTS, Notify::changed, [this](const Notification&) { OnMaxResultsChanged(); });
  // Stored at once, not on Calculate, because the Limits button opens the list of the type
  // currently selected.
  onNotify(IDC_RESULT_TYPE, Notify::selChange, [this](const Notification&) {
    m_resultType = controls().curSel(IDC_RESULT_TYPE);
    UpdateLimitsButton();
  });
  onNotify(IDC_MORE, Notify::clicked, [this](const Notification&) { RunModal(m_runner, m_paramsDlg); });
  onNotify(IDC_LIMITS, Notify::clicked, [this](const Notification&) { OnLimits(); });
  // Only posts the request. The inputs stay locked until EnableInputs(TRUE) is called.
  onNotify(IDC_CANCEL_CALC, Notify::clicked, [this](const Notification&) {
    if (owner()) postToOwner(kMessage, kCancelCalc, 0);
  });
}

BOOL CElemCompCalcDlg::OnInitDialog() {
  Controls& c = controls();
  while (c.columnCount(IDC_TARGETS) > 0) c.deleteColumn(IDC_TARGETS, 0);
  c.insertColumn(IDC_TARGETS, 0, "m/z ratio", kTargetListWidth - 100);
  c.insertColumn(IDC_TARGETS, 1, "Charge State", 100);
  c.clearItems(IDC_TARGETS);
  // Masses and charges are paired by index, so surplus entries of the longer array are not shown:
  // three masses and two charges give two rows. Calculate then stores two arrays of equal length.
  const size_t count = std::min(settings_.targetMasses.size(), settings_.targetCharges.size());
  for (size_t i = 0; i < count; ++i) {
    // Six decimals are kept. Calculate reads the masses back from this text, so a stored
    // 500.1234567 becomes 500.123457 even if the row is never edited.
    const int row = c.insertItem(IDC_TARGETS, -1, StringPrintf("%f", settings_.targetMasses[i]));
    c.setItemText(IDC_TARGETS, row, 1, StringPrintf("%d", settings_.targetCharges[i]));
  }
  // Seeded here although the dialog opens only from More, because OnOK copies these values into
  // the settings whether or not it was opened.
  m_paramsDlg.m_dbeMax = settings_.dbeMax;
  m_paramsDlg.m_dbeMin = settings_.dbeMin;
  m_paramsDlg.m_elecState = settings_.elecState;
  m_maxResults = settings_.maxResult;
  m_tolDalton = settings_.resDalton;
  m_tolPPM = settings_.resPPM;
  m_tolUnit = settings_.resUnit;
  m_massType = settings_.massType;
  // A stored type the list does not offer would leave the list without a selection and Calculate storing -1.
  m_resultType = settings_.resultType >= 0 && settings_.resultType < 5 ? settings_.resultType : 0;
  m_resolution = settings_.resolution;
  // The types have to be in the list before the exchange and setCurSel below can select one.
  c.clearItems(IDC_RESULT_TYPE);
  for (const char* type : kResultTypes) c.insertItem(IDC_RESULT_TYPE, -1, type);
  UpdateData(FALSE);
  c.setCurSel(IDC_RESULT_TYPE, m_resultType);
  c.setRange(IDC_SPIN, 1, 6);
  // Besides the caption, this loads the superatom set of the stored result type.
  UpdateLimitsButton();
  EnableControl(IDC_CANCEL_CALC, false);
  EnableInputs(TRUE);
  return TRUE;
}

void CElemCompCalcDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_MAX_RESULTS, m_maxResults);
  DDX_TextChecked(dx, IDC_TOL_DALTON, m_tolDalton);
  DDX_TextChecked(dx, IDC_TOL_PPM, m_tolPPM);
  DDX_Radio(dx, {IDC_DALTON, IDC_PPM}, m_tolUnit);
  DDX_Radio(dx, {IDC_MONO, IDC_AVERAGE}, m_massType);
  DDX_TextChecked(dx, IDC_RESOLUTION, m_resolution);
  DDX_CBIndex(dx, IDC_RESULT_TYPE, m_resultType);
}

// Switches between editing and running: Cancel Calculation is enabled exactly when the other
// controls are not. OK and Cancel are among the locked ones, and AddTargetMass obeys the same
// flag.
void CElemCompCalcDlg::EnableInputs(BOOL enable) {
  inputsEnabled_ = enable != FALSE;
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (int id : {IDC_LIST_ADD, IDC_LIST_DELETE, static_cast<int>(IDC_TARGETS), static_cast<int>(IDC_DALTON),
                 static_cast<int>(IDC_PPM), static_cast<int>(IDC_TOL_DALTON), static_cast<int>(IDC_TOL_PPM),
                 static_cast<int>(IDC_MONO), static_cast<int>(IDC_AVERAGE), static_cast<int>(IDC_RESULT_TYPE),
                 static_cast<int>(IDC_MAX_RESULTS), static_cast<int>(IDC_MORE), static_cast<int>(IDC_LIMITS),
                 static_cast<int>(IDC_HIDDEN_1175), IDOK, IDCANCEL})
    EnableControl(id, inputsEnabled_);
  // Kept out of the loop because it also depends on m_resolutionEditable; unlocking after a run
  // must not enable it when that is 0.
  EnableControl(IDC_RESOLUTION, inputsEnabled_ && m_resolutionEditable != 0);
  EnableControl(IDC_CANCEL_CALC, !inputsEnabled_);
}

void CElemCompCalcDlg::UpdateLimitsButton() {
  static constexpr const char* kCaptions[5] = {"Element Limits...", "Amino Acid Limits...", "DNA Limits...",
                                               "RNA Limits...", "Carbohydrate Limits..."};
  // For types 1 to 4 the caption follows only if the set could be loaded; otherwise the old
  // caption stays. Type 0 and a missing selection get the element caption.
  if (m_resultType >= 1 && m_resultType <= 4) {
    if (sets_ && sets_->LoadSuperatomSet(m_resultType)) SetDlgItemText(IDC_LIMITS, kCaptions[m_resultType]);
    return;
  }
  SetDlgItemText(IDC_LIMITS, kCaptions[0]);
}

// The placeholder row is left selected, so the next AddTargetMass fills it instead of appending
// another.
void CElemCompCalcDlg::OnAddRow() {
  Controls& c = controls();
  const int row = c.insertItem(IDC_TARGETS, -1, "0.0");
  c.setItemText(IDC_TARGETS, row, 1, "1");
  c.setCurSel(IDC_TARGETS, row);
}

void CElemCompCalcDlg::OnDeleteRow() {
  const int row = controls().curSel(IDC_TARGETS);
  if (row >= 0) controls().deleteItem(IDC_TARGETS, row);
}

void CElemCompCalcDlg::OnRowDoubleClick(int row) {
  Controls& c = controls();
  if (row < 0 || row >= c.itemCount(IDC_TARGETS)) return;
  CElemTargetMassDlg dlg;
  dlg.m_mz = c.itemText(IDC_TARGETS, row, 0);
  dlg.m_charge = CrtAtol(c.itemText(IDC_TARGETS, row, 1).c_str());
  if (RunModal(m_runner, dlg) != IDOK) return;
  c.setItemText(IDC_TARGETS, row, 0, dlg.m_mz);
  c.setItemText(IDC_TARGETS, row, 1, StringPrintf("%d", dlg.m_charge));
}

// Takes a mass from outside the dialog, and ignores it while a run has the inputs locked. The
// selected row is overwritten; without a selection a row is appended.
void CElemCompCalcDlg::AddTargetMass(double mz, int64_t charge) {
  if (!inputsEnabled_) return;
  Controls& c = controls();
  // Duplicates are recognised by this text, so masses that agree to five decimals count as one:
  // 500.123456 and 500.123459 both become 500.12346, and the second is dropped.
  const std::string text = StringPrintf("%.5lf", mz);
  for (int i = 0; i < c.itemCount(IDC_TARGETS); ++i)
    if (c.itemText(IDC_TARGETS, i, 0) == text) return;
  int row = c.curSel(IDC_TARGETS);
  if (row >= 0 && row < c.itemCount(IDC_TARGETS))
    c.setItemText(IDC_TARGETS, row, 0, text);
  else
    row = c.insertItem(IDC_TARGETS, -1, text);
  // A charge of 0 is entered as 1; negative charges keep their sign. The cast matches %lld
  // whatever type int64_t is on the platform.
  c.setItemText(IDC_TARGETS, row, 1, charge == 0 ? std::string("1") : StringPrintf("%lld", (long long)charge));
}

// Only a complete negative number is refused while typing; "" and "-" wait for Calculate.
void CElemCompCalcDlg::OnMaxResultsChanged() {
  // Runs on each change of the edit. "-5" brings up the message, while "-5a" is left for
  // Calculate.
  const std::string text = GetDlgItemText(IDC_MAX_RESULTS);
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos || text[i] != '-') return;
  const size_t digits = i + 1;
  // The cast is needed because std::isdigit is undefined for negative char values.
  for (i = digits; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {}
  if (i == digits || text.find_first_not_of(" \t", i) != std::string::npos) return;
  // The value is tested as well because "-0" is a complete number but not a negative one.
  if (CrtAtol(text.c_str()) < 0) ask(elemtools::Text(elemtools::IDS_MAX_RESULTS), MB_OK | MB_ICONEXCLAMATION);
}

void CElemCompCalcDlg::OnLimits() {
  // All four fields are set on each click, since the dialog object is reused and the result type
  // may have changed. Its OK rewrites the list in place, so new limits do not wait for Calculate.
  m_limitDlg.m_kind = m_resultType;
  m_limitDlg.m_list = settings_.LimitList(m_resultType);
  m_limitDlg.m_sets = sets_;
  m_limitDlg.m_runner = m_runner;
  RunModal(m_runner, m_limitDlg);
}

void CElemCompCalcDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Checked before the first assignment below, so a refused Calculate changes none of the
  // settings.
  if (m_maxResults <= 0) {
    ask(elemtools::Text(elemtools::IDS_MAX_RESULTS), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  settings_.dbeMax = m_paramsDlg.m_dbeMax;
  settings_.dbeMin = m_paramsDlg.m_dbeMin;
  settings_.elecState = m_paramsDlg.m_elecState;
  settings_.maxResult = m_maxResults;
  settings_.resDalton = m_tolDalton;
  settings_.resPPM = m_tolPPM;
  settings_.resUnit = m_tolUnit;
  settings_.massType = m_massType;
  settings_.resultType = m_resultType;
  settings_.resolution = m_resolution;
  Controls& c = controls();
  // Both arrays are sized from the rows and filled by the same index, which keeps each mass with
  // its charge. An empty list clears the stored targets.
  const int rows = c.itemCount(IDC_TARGETS);
  std::vector<double> masses(rows);
  std::vector<int32_t> charges(rows);
  for (int i = 0; i < rows; ++i) {
    masses[i] = CrtAtof(c.itemText(IDC_TARGETS, i, 0).c_str());
    charges[i] = CrtAtol(c.itemText(IDC_TARGETS, i, 1).c_str());
  }
  settings_.targetMasses = std::move(masses);
  settings_.targetCharges = std::move(charges);
  // The dialog stays open. The inputs are locked before the message is posted, so the owner finds
  // them locked when it handles it. Without an owner the settings are stored, but no run starts
  // and nothing is locked.
  if (owner()) {
    EnableInputs(FALSE);
    postToOwner(kMessage, kOkCode, 0);
  }
}
