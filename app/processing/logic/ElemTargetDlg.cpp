/*
 * Runs the dialog in which a user keeps a list of target formulas with charge states and sets the
 * mass tolerance. The list control itself holds the rows; no copy lives in the class, so saving
 * and collecting targets both read it back through Rows. Formulas from the add and edit dialogs
 * and from an imported file pass the same IsValidFormula check before they reach the list.
 * Imported and newly added rows enter through AppendRows, while an edit rewrites its row in place.
 */
#include "app/processing/logic/ElemTargetDlg.h"

#include "app/processing/logic/ElemCompDlgs.h"
#include "platform/core/Crt.h"
#include "platform/core/WholeFile.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

using namespace korvane::ui;

namespace {

// The limit ImportList hands to the file reader, 64 MiB, since the whole text is held in memory
// while it is parsed.
constexpr size_t kMaxListFileBytes = 64u << 20;

}  // namespace

CElemTargetDlg::CElemTargetDlg(ISuperatomSets* sets) : ProcessingDialogPresenter(IDD, kMessage), sets_(sets) {
  onNotify(IDC_LIST_ADD, Notify::clicked, [this](const Notification&) { OnAdd(); });
  onNotify(IDC_LIST_DELETE, Notify::clicked, [this](const Notification&) { OnDelete(); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification& n) { OnDoubleClick(n.item); });
  onNotify(IDC_IMPORT, Notify::clicked, [this](const Notification&) { ImportList(); });
  onNotify(IDC_SAVE, Notify::clicked, [this](const Notification&) { SaveListAs(); });
  // The unit radios write m_tolUnit directly, so it follows a click without a full exchange, which
  // would also run the tolerance check.
  onNotify(IDC_DALTON, Notify::clicked, [this](const Notification&) { m_tolUnit = 0; });
  onNotify(IDC_PPM, Notify::clicked, [this](const Notification&) { m_tolUnit = 1; });
}

// Columns are removed before they are inserted, so running this again leaves two columns, not
// four. The rows are cleared as well, so the list starts empty.
BOOL CElemTargetDlg::OnInitDialog() {
  Controls& c = controls();
  EnableControl(IDC_RESOLUTION, m_resolutionEditable != 0);
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  c.insertColumn(IDC_LIST, 0, "Formula", 200);
  c.insertColumn(IDC_LIST, 1, "Charge State", 100);
  c.clearItems(IDC_LIST);
  UpdateData(FALSE);
  return TRUE;
}

void CElemTargetDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_TOL_DALTON, m_tolDalton);
  DDX_TextChecked(dx, IDC_TOL_PPM, m_tolPPM);
  // The hidden resolutions only carry the document's values: a text round trip would round them.
  if (!dx->saving()) {
    DDX_TextChecked(dx, IDC_RES_DALTON, m_resDalton);
    DDX_TextChecked(dx, IDC_RES_PPM, m_resPPM);
  }
  DDX_Radio(dx, {IDC_DALTON, IDC_PPM}, m_tolUnit);
  DDX_Radio(dx, {IDC_RES_DALTON_RADIO, IDC_RES_PPM_RADIO}, m_resUnit);
  DDX_TextChecked(dx, IDC_RESOLUTION, m_resolution);
  if (dx->saving()) {
    const bool ppm = m_tolUnit == 1;
    // Only the tolerance of the selected unit is checked, and an unset unit (-1) counts as Dalton.
    // The negated comparison also refuses a NaN, which a plain "<= 0" test would let through.
    if (!((ppm ? m_tolPPM : m_tolDalton) > 0.0f)) {
      dx->PrepareEditCtrl(ppm ? IDC_TOL_PPM : IDC_TOL_DALTON);
      dx->FailWith(kToleranceText);
    }
  }
}

// Without sets or an element table this is false for every text, so nothing can be added or
// imported.
bool CElemTargetDlg::IsValidFormula(const std::string& text) const {
  return elemtools::ParsesWithoutSuperatoms(sets_, text);
}

std::vector<elementlist::Row> CElemTargetDlg::Rows() const {
  std::vector<elementlist::Row> rows;
  // The cast is there only to reach controls() from a const method; the list is read, not changed.
  const Controls& c = const_cast<CElemTargetDlg*>(this)->controls();
  rows.reserve(c.itemCount(IDC_LIST));
  for (int i = 0; i < c.itemCount(IDC_LIST); ++i)
    rows.push_back({c.itemText(IDC_LIST, i, 0), c.itemText(IDC_LIST, i, 1)});
  return rows;
}

// The two vectors stay parallel: a row without a formula is skipped in both, so index i means the
// same target in each.
void CElemTargetDlg::CollectTargets(std::vector<std::string>& formulas, std::vector<long>& charges) const {
  formulas.clear();
  charges.clear();
  for (const elementlist::Row& row : Rows()) {
    if (row.formula.empty()) continue;
    formulas.push_back(row.formula);
    charges.push_back(CrtAtol(row.charge.c_str()));
  }
}

void CElemTargetDlg::AppendRows(const std::vector<elementlist::Row>& rows) {
  Controls& c = controls();
  for (const elementlist::Row& r : rows) {
    const int row = c.insertItem(IDC_LIST, -1, r.formula);
    c.setItemText(IDC_LIST, row, 1, r.charge);
  }
}

void CElemTargetDlg::OnAdd() {
  CAddTargetFormulaDlg dlg;
  if (elemtools::RunModal(m_runner, dlg) != IDOK) return;
  if (!IsValidFormula(dlg.m_formula)) {
    ask(elemtools::Text(elemtools::IDS_FORMULA_FAILED), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // An empty formula that passes the check still adds no row.
  if (!dlg.m_formula.empty()) AppendRows({{dlg.m_formula, StringPrintf("%d", dlg.m_charge)}});
}

// The sub-dialog works on copies of the row's texts, so a cancel or a refused formula leaves the
// row as it was.
void CElemTargetDlg::OnDoubleClick(int row) {
  Controls& c = controls();
  if (row < 0 || row >= c.itemCount(IDC_LIST)) return;
  CAddTargetFormulaDlg dlg;
  dlg.m_formula = c.itemText(IDC_LIST, row, 0);
  dlg.m_charge = CrtAtol(c.itemText(IDC_LIST, row, 1).c_str());
  if (elemtools::RunModal(m_runner, dlg) != IDOK) return;
  if (!IsValidFormula(dlg.m_formula)) {
    ask(elemtools::Text(elemtools::IDS_FORMULA_FAILED), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  c.setItemText(IDC_LIST, row, 0, dlg.m_formula);
  c.setItemText(IDC_LIST, row, 1, StringPrintf("%d", dlg.m_charge));
}

void CElemTargetDlg::OnDelete() {
  const int row = controls().curSel(IDC_LIST);
  if (row >= 0) controls().deleteItem(IDC_LIST, row);
}

// An import is all or nothing: one bad line reports its error and leaves the list untouched. Rows
// already present stay, and duplicates are not merged. Without a path chooser the path is empty
// and nothing happens, as on cancel.
void CElemTargetDlg::ImportList() {
  const std::string path = m_choosePath ? m_choosePath(ImportRequest()) : std::string();
  if (path.empty()) return;
  std::string text;
  if (!ReadRegularFile(path, kMaxListFileBytes, text).Ok()) {
    ask(StringPrintf("Cannot open %s.", path.c_str()), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  auto parsed = elementlist::Parse(text, [this](const std::string& f) { return IsValidFormula(f); });
  if (const auto* error = std::get_if<elementlist::ParseError>(&parsed)) {
    ask(elementlist::ErrorText(*error, path), MB_OK);
    return;
  }
  AppendRows(std::get<std::vector<elementlist::Row>>(parsed));
}

void CElemTargetDlg::SaveListAs() {
  const std::string path = m_choosePath ? m_choosePath(SaveRequest()) : std::string();
  if (path.empty()) return;
  if (!WriteFileAtomically(path, elementlist::Write(Rows())).Ok())
    ask(StringPrintf("Cannot write %s.", path.c_str()), MB_OK | MB_ICONEXCLAMATION);
}
