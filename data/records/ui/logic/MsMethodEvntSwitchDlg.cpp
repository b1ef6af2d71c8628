/*
 * Lets the user pick the one condition that ends an event and edit the data behind it.
 * OnInitDialog takes a snapshot of the instrument configuration, sizes the grid and has ModeSetup
 * fill it; the handlers then work on the controls and the grid text, and OnOk moves the result
 * into the members the caller reads. The mass table is replaced only after the whole grid has been
 * read, while the peak-detection setup writes straight into the caller's configuration, which is
 * why OnCancel needs the snapshot. The caller's values must be set before OnInitDialog runs.
 */
#include "data/records/ui/logic/MsMethodEvntSwitchDlg.h"

#include "data/records/ui/logic/MsInstrumentSettingsDlg.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <cmath>

using namespace korvane::ui;

namespace {
constexpr const char* kEmptyTable = "Table is empty, Please insert data \ninto the Mass Table.";
constexpr const char* kNotDecimal = "Table Entry must be a Decimal number\n.Please reenter again";

// A mass-table cell: empty (0), or digits with at most one '.', giving a finite number.
bool ReadCell(const std::string& text, double& value) {
  // An empty cell leaves here as 0, so a blank counts as a zero when OnOk looks for unused rows.
  value = 0;
  if (text.empty()) return true;
  int points = 0;
  for (char c : text) {
    // This loop keeps out signs, exponents and blanks before the parser sees them: "12.5" passes,
    // while "-1" and "1e3" are refused.
    if (c == '.') {
      if (++points > 1) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // A lone point passes the loop above but holds no digit.
  if (text == ".") return false;
  CNumberRules rules;
  rules.whole = true;
  rules.infNan = false;
  rules.plusSign = false;
  if (!ParseCNumber(text, value, rules)) return false;
  return std::isfinite(value);
}

bool ReadThreshold(const std::string& text, float& value) {
  CNumberRules rules;
  rules.whole = true;
  rules.infNan = false;
  double v = 0;
  // The limit lies just below the largest float, so the cast below cannot overflow. On failure the
  // caller's value stays as it was.
  if (!ParseCNumber(text, v, rules) || !std::isfinite(v) || std::fabs(v) > 3.4e38) return false;
  value = static_cast<float>(v);
  return true;
}
}  // namespace

MsMethodEvntSwitchDlg::MsMethodEvntSwitchDlg(UINT initialCriterion) : DialogBase(IDD), m_initial(initialCriterion) {
  const int radios[] = {IDC_CONTACT, IDC_TIC, IDC_BPI, IDC_MASS};
  // The radio order matches the Criterion enum, so the index doubles as the criterion.
  for (int i = 0; i < 4; ++i) onNotify(radios[i], Notify::clicked, [this, i](const Notification&) { OnCriterion(i); });
  onNotify(IDC_ADD_ROW, Notify::clicked, [this](const Notification&) { OnAddRow(); });
  onNotify(IDC_REMOVE_ROWS, Notify::clicked, [this](const Notification&) { OnRemoveRows(); });
  onNotify(IDC_OK, Notify::clicked, [this](const Notification&) { OnOk(); });
  onNotify(IDC_PEAK_DETECTION, Notify::clicked, [this](const Notification&) { OnPeakDetection(); });
  on(WM_GRID_BUTTONUP, [this](const Message& m) -> LRESULT {
    const int* flag = m.ref.get<int>();
    EnableControl(IDC_REMOVE_ROWS, flag && *flag != 0);
    return 0;
  });
  on(WM_ENHANCED_EDIT_ENTER, [](const Message&) -> LRESULT { return 0; });
}

MsMethodEvntSwitchDlg::~MsMethodEvntSwitchDlg() = default;

BOOL MsMethodEvntSwitchDlg::OnInitDialog() {
  if (m_config) {
    // The copy must be taken before the peak-detection setup can run, or Cancel would restore
    // values that were already changed.
    m_original = std::make_unique<CInstrumentConfig>();
    m_original->CopyConfiguration(*m_config);
  }
  m_configWritten = false;
  Controls& c = controls();
  c.clearItems(IDC_CONTACT_LIST);
  for (const char* item : {"I/O Contact #1", "I/O Contact #2", "I/O Contact #3"})
    c.insertItem(IDC_CONTACT_LIST, -1, item);

  // As many rows as the table has, ten at least.
  const int rows = std::max<int>(kMinGridRows, static_cast<int>(m_mass.count()));
  m_grid.SetColCount(3);
  m_grid.SetRowCount(rows);
  m_grid.SetValue(0, 1, "Mass(AMU)");
  m_grid.SetValue(0, 3, "Tolerance(AMU)");
  m_grid.SetColWidth(1, 75);
  m_grid.SetColWidth(2, 105);
  m_grid.SetColWidth(3, 95);
  // The threshold column is hidden but still filled, and OnOk still reads it, so stored thresholds
  // stay with their masses.
  m_grid.HideCol(2);
  // Each cell starts as "0", so padding rows are ones OnOk skips: a table of 3 masses opens with
  // 10 rows, 7 of them all zero.
  for (int r = 1; r <= rows; ++r)
    for (int col = 1; col <= 3; ++col) m_grid.SetValue(r, col, StringPrintf("%.7g", 0.0));
  // Runs after the zero fill because it overwrites the first rows with the table. The criterion
  // shown comes from the constructor argument, which replaces any earlier m_criterion.
  ModeSetup(static_cast<int>(m_initial), true);
  return TRUE;
}

void MsMethodEvntSwitchDlg::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {IDC_CONTACT, IDC_TIC, IDC_BPI, IDC_MASS}, m_criterion);
  DDX_TextChecked(dx, IDC_BPI_VALUE, m_bpiValue);
  // Both thresholds are exchanged and range-checked whichever criterion is chosen.
  DDV_MinMaxFloat(dx, m_bpiValue, 0.0f, static_cast<float>(kMaxThreshold));
  DDX_TextChecked(dx, IDC_TIC_VALUE, m_ticValue);
  DDV_MinMaxFloat(dx, m_ticValue, 0.0f, static_cast<float>(kMaxThreshold));
}

void MsMethodEvntSwitchDlg::ModeSetup(int criterion, bool fill) {
  m_criterion = criterion;
  if (fill) {
    controls().setCurSel(IDC_CONTACT_LIST, static_cast<int>(m_contactIndex));
    m_grid.SetValue(0, 2,
                    m_intensityMode == 0   ? "Threshold(Count)"
                    : m_intensityMode == 1 ? "Threshold( % )"
                                           : "Threshold");
    const double* columns[3] = {m_mass.mass.data(), m_mass.threshold.data(), m_mass.tolerance.data()};
    // Grid row 0 holds the headings, so table entry 0 goes to row 1. All three columns must have
    // at least count() entries.
    for (uint32_t r = 0; r < m_mass.count(); ++r)
      for (int col = 0; col < 3; ++col)
        m_grid.SetValue(static_cast<int>(r) + 1, col + 1, StringPrintf("%.13g", columns[col][r]));
  }
  EnableForCriterion();
  UpdateData(FALSE);
}

void MsMethodEvntSwitchDlg::EnableForCriterion() {
  const int c = m_criterion;
  EnableControl(IDC_CONTACT_LIST, c == kContact);
  EnableControl(IDC_TIC_VALUE, c == kTic);
  EnableControl(IDC_TIC_UNITS, c == kTic);
  EnableControl(IDC_BPI_VALUE, c == kBpi);
  EnableControl(IDC_BPI_UNITS, c == kBpi);
  // OnPeakDetection dereferences the configuration, so the button needs one as well as the mass
  // criterion.
  EnableControl(IDC_PEAK_DETECTION, c == kMass && PeakDetectionAllowed());
  m_gridEnabled = c == kMass;
  EnableControl(IDC_GRID, m_gridEnabled);
  EnableControl(IDC_ADD_ROW, m_gridEnabled);
  // Stays off until the grid reports a nonzero flag through WM_GRID_BUTTONUP.
  EnableControl(IDC_REMOVE_ROWS, false);
}

void MsMethodEvntSwitchDlg::OnCriterion(int criterion) {
  m_criterion = criterion;
  EnableForCriterion();
  UpdateData(FALSE);
}

void MsMethodEvntSwitchDlg::OnAddRow() {
  int row = 0, col = 0;
  // Without a usable current cell the new row goes after the last one: with 10 rows it becomes row
  // 11.
  if (!m_grid.GetCurrentCell(row, col) || row > m_grid.GetRowCount()) row = m_grid.GetRowCount();
  m_grid.InsertRows(row + 1);
  for (int c = 1; c <= 3; ++c) m_grid.SetValue(row + 1, c, "0");
}

void MsMethodEvntSwitchDlg::OnRemoveRows() {
  if (m_grid.GetRowCount() <= 1) return;
  const std::vector<int> selected = m_grid.GetSelectedRows();
  if (selected.empty()) {
    ask("Please select a row or rows to remove.", MB_OK);
    return;
  }
  m_grid.RemoveRows({selected.begin(), selected.end()});
  EnableControl(IDC_REMOVE_ROWS, false);
}

void MsMethodEvntSwitchDlg::OnOk() {
  // A failed exchange leaves the dialog open.
  if (!UpdateData(TRUE)) return;
  if (m_criterion == kContact) {
    const int sel = controls().curSel(IDC_CONTACT_LIST);
    // No selection falls back to the first contact.
    m_contactIndex = sel >= 0 && sel <= 2 ? static_cast<UINT>(sel) : 0;
  } else if (m_criterion == kMass) {
    const int n = m_grid.GetRowCount();
    if (n == 0) {
      ask(kEmptyTable, MB_OK);
      return;
    }
    // Collected aside, so an early return on a bad cell leaves m_mass unchanged.
    MassTable table;
    for (int r = 1; r <= n; ++r) {
      double v[3];
      for (int col = 0; col < 3; ++col)
        if (!ReadCell(m_grid.GetValue(r, col + 1), v[col])) {
          ask(kNotDecimal, MB_OK);
          return;
        }
      // Only a row with three zeros is unused; one with mass 500, a blank threshold and tolerance
      // 0.5 is kept as 500, 0, 0.5.
      if (v[0] == 0 && v[1] == 0 && v[2] == 0) continue;
      table.mass.push_back(v[0]);
      table.threshold.push_back(v[1]);
      table.tolerance.push_back(v[2]);
    }
    if (table.count() == 0) {
      ask(kEmptyTable, MB_OK);
      return;
    }
    m_mass = std::move(table);
  }
  EndDialog(IDOK);
}

void MsMethodEvntSwitchDlg::OnPeakDetection() {
  if (!PeakDetectionAllowed()) return;
  InstPeakValues values = InstPeakValues::Read(*m_config);
  if (!EditInstPeakValues(values, m_runPeakSetup)) return;
  // All or nothing: tried on a copy first.
  CInstrumentConfig trial;
  trial.CopyConfiguration(*m_config);
  if (!values.Write(trial)) return;
  // The same values have just been accepted by an identical copy, so the result is not tested
  // again.
  values.Write(*m_config);
  m_config->AssignSetToGet();
  // Tells OnCancel that there is something to undo; without it the configuration is left alone.
  m_configWritten = true;
}

void MsMethodEvntSwitchDlg::OnCancel() {
  if (m_config && m_original && m_configWritten) m_config->CopyConfiguration(*m_original);
  m_configWritten = false;
  EndDialog(IDCANCEL);
}

void MsMethodEvntSwitchDlg::ReadTicValue() { ReadThreshold(GetDlgItemText(IDC_TIC_VALUE), m_ticValue); }
void MsMethodEvntSwitchDlg::ReadBpiValue() { ReadThreshold(GetDlgItemText(IDC_BPI_VALUE), m_bpiValue); }

void MsMethodEvntSwitchDlg::ReadEditValue(int id) {
  if (id == IDC_TIC_VALUE) ReadTicValue();
  if (id == IDC_BPI_VALUE) ReadBpiValue();
}
