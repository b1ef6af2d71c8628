/*
 * Holds the logic of the dialogs that collect the settings for deconvolution, zero-charge,
 * single-charge and deisotoping calculations. On opening, a dialog fills its lists first and then
 * copies its members to the controls with UpdateData(FALSE); reading back goes through the same
 * DoDataExchange. The calculations are not done here: the OK handlers check the input and post a
 * code to the owner window. The deconvolution dialog stays open meanwhile and uses running_ to
 * guard its buttons.
 */
#include "app/processing/logic/ChargeStateDlgs.h"

#include "app/processing/settings/ISuperatomSets.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "toolkit_client/CZTElementData.h"
#include "toolkit_client/CZTElementIO.h"

using namespace korvane::ui;

namespace {

using elemtools::InsertSorted;

// Clearing first keeps a repeated initialisation from doubling the entries. Pass the same sorted
// flag here and to SelectOrAdd for one control, or an added text lands out of order.
void FillList(Controls& c, int id, std::initializer_list<const char*> items, bool sorted) {
  c.clearItems(id);
  for (const char* item : items) sorted ? InsertSorted(c, id, item) : c.insertItem(id, -1, item);
}

// Selects the first entry that starts with `text`; otherwise a non-empty text joins the list, selected.
void SelectOrAdd(Controls& c, int id, std::string& text, bool sorted) {
  // A prefix is enough, and text is then replaced by the whole entry, so the later
  // UpdateData(FALSE) writes what the list shows. An empty text matches the first entry of a list
  // that has any.
  for (int i = 0; i < c.itemCount(id); ++i) {
    if (c.itemText(id, i).compare(0, text.size(), text) == 0) {
      c.setCurSel(id, i);
      text = c.itemText(id, i);
      return;
    }
  }
  if (text.empty()) return;
  c.setCurSel(id, sorted ? InsertSorted(c, id, text) : c.insertItem(id, -1, text));
}

}  // namespace

// ---- Deconvolution ----

CDeconvolutionDlg::CDeconvolutionDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  // The position in this array becomes m_rangeChoice, so the order must match the DDX_Radio list
  // in DoDataExchange.
  const int radios[4] = {IDC_ALL_RANGES, IDC_SELECT_PEAK, IDC_SELECTED_RANGE, IDC_ENTIRE};
  for (int i = 0; i < 4; ++i)
    onNotify(radios[i], Notify::clicked, [this, i](const Notification&) { ApplyRangeChoice(i); });
  onNotify(IDC_CANCEL_CALC, Notify::clicked, [this](const Notification&) {
    if (owner()) postToOwner(kMessage, kCancelCalc, 0);
    // Must come before EnableCalculate, which does nothing while running_ is set.
    running_ = false;
    EnableCalculate(TRUE);
    EnableControl(IDC_SELECT_MODEL, true);
  });
  onNotify(IDC_SELECT_MODEL, Notify::clicked, [this](const Notification&) { OnSelectModel(); });
}

// Runs on each radio click and once on opening, so the edit fields match the choice from the
// start: start and end only for a selected range, the target only for a selected peak.
void CDeconvolutionDlg::ApplyRangeChoice(int choice) {
  m_rangeChoice = choice;
  const bool range = choice == kSelectedRange;
  EnableControl(IDC_START, range);
  EnableControl(IDC_END, range);
  EnableControl(IDC_TARGET, choice == kSelectPeakChoice);
}

BOOL CDeconvolutionDlg::OnInitDialog() {
  for (int id : {IDC_ALL_RANGES, IDC_SELECT_PEAK, IDC_TARGET, IDC_DISPLAY_ON_CANCEL, IDC_OVERWRITE})
    ShowControl(id, false);
  for (int id : {IDC_LEFT_WIDTH, IDC_LEFT_SHAPE, IDC_RIGHT_WIDTH, IDC_RIGHT_SHAPE, IDC_CENTER, IDC_HEIGHT})
    controls().setReadOnly(id, true);
  ApplyRangeChoice(m_rangeChoice);
  UpdateData(FALSE);
  // Comes after UpdateData so that the degree field ends up with the model's degree, not the
  // earlier value of m_degree.
  ShowModelParams();
  return TRUE;
}

void CDeconvolutionDlg::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {IDC_ALL_RANGES, IDC_SELECT_PEAK, IDC_SELECTED_RANGE, IDC_ENTIRE}, m_rangeChoice);
  DDX_Text(dx, IDC_END, m_endMass);
  DDX_Text(dx, IDC_START, m_startMass);
  DDX_Text(dx, IDC_TARGET, m_targetMass);
  DDX_Check(dx, IDC_DISPLAY_ON_CANCEL, m_displayOnCancel);
  DDX_TextChecked(dx, IDC_DEGREE, m_degree);
  // Limits the degree just read to 0 through 4; OnOK goes no further when the exchange fails.
  DDV_MinMaxFloat(dx, m_degree, 0.0f, 4.0f);
  DDX_Check(dx, IDC_OVERWRITE, m_overwrite);
}

void CDeconvolutionDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  m_model.degree = m_degree;
  if (m_rangeChoice == kSelectPeakChoice && !m_peakSelected) {
    ask(kSelectPeak, MB_OK);
    return;
  }
  // The dialog does not close here. The owner gets the request as a posted message and can read
  // m_model, which already carries the typed degree.
  if (owner()) postToOwner(kMessage, kOkCode, 0);
  SetStatus(kStarting);
  EnableCalculate(FALSE);
  // Set last, because EnableCalculate would otherwise return without switching the buttons.
  running_ = true;
}

void CDeconvolutionDlg::OnCancel() {
  if (owner()) postToOwner(kMessage, kCancelCode, 0);
  running_ = false;
  // Only without an owner does the dialog end itself; with one, this handler just posts the code.
  if (!owner()) EndDialog(IDCANCEL);
}

// Keeps Calculate and its cancel button opposite: one is enabled exactly when the other is not.
// During a run the call is ignored, so a change elsewhere cannot allow a second start.
void CDeconvolutionDlg::EnableCalculate(BOOL enable) {
  if (running_) return;
  EnableControl(IDOK, enable != FALSE);
  EnableControl(IDC_CANCEL_CALC, enable == FALSE);
}

void CDeconvolutionDlg::DisableCalculate(BOOL disable) {
  if (running_) return;
  EnableControl(IDOK, disable == FALSE);
  // Cancel goes off for either argument, unlike in EnableCalculate, because no calculation is
  // running at this point.
  EnableControl(IDC_CANCEL_CALC, false);
}

void CDeconvolutionDlg::ShowModelParams() {
  const std::pair<int, float> fields[] = {{IDC_LEFT_WIDTH, m_model.leftWidth},   {IDC_LEFT_SHAPE, m_model.leftShape},
                                          {IDC_RIGHT_WIDTH, m_model.rightWidth}, {IDC_RIGHT_SHAPE, m_model.rightShape},
                                          {IDC_CENTER, m_model.center},          {IDC_HEIGHT, m_model.height},
                                          {IDC_DEGREE, m_model.degree}};
  for (const auto& [id, value] : fields) SetDlgItemText(id, StringPrintf("%.4f", value));
  // Keeps the member in step with the field, so a later UpdateData(FALSE) does not bring back the
  // degree of the previous model.
  m_degree = m_model.degree;
}

void CDeconvolutionDlg::SetStatus(const std::string& text) { SetDlgItemText(IDC_STATUS, text); }

// Member and control are set together, which avoids a full UpdateData(FALSE) that would overwrite
// a degree typed but not yet read.
void CDeconvolutionDlg::OnRangePicked(double start, double end) {
  if (m_rangeChoice != kSelectedRange) return;
  m_startMass = StringPrintf("%.5lf", start);
  m_endMass = StringPrintf("%.5lf", end);
  SetDlgItemText(IDC_START, m_startMass);
  SetDlgItemText(IDC_END, m_endMass);
  m_peakSelected = 1;
}

void CDeconvolutionDlg::OnPeakPicked(std::optional<double> mz) {
  if (m_rangeChoice != kSelectPeakChoice) return;
  if (!mz) {
    // An empty pick also withdraws an earlier one, so OnOK refuses the peak choice until a peak is
    // picked.
    m_peakSelected = 0;
    ask(elemtools::Text(elemtools::IDS_NO_PEAKS), MB_OK);
    return;
  }
  m_targetMass = StringPrintf("%.5lf", *mz);
  SetDlgItemText(IDC_TARGET, m_targetMass);
  m_peakSelected = 1;
}

void CDeconvolutionDlg::OnSelectModel() {
  CPeakModelSelectDlg dlg(m_collectModels ? m_collectModels() : std::vector<PeakModelEntry>());
  if (elemtools::RunModal(m_runner, dlg) != IDOK) return;
  if (dlg.m_selected < 0 || dlg.m_selected >= static_cast<int>(dlg.entries().size())) return;
  // Copied, since the entries belong to the local dialog and end with it. A cancelled dialog or an
  // index outside the entries leaves the current model unchanged.
  m_model = dlg.entries()[dlg.m_selected].model;
  DisableCalculate(FALSE);
  ShowModelParams();
}

// ---- Multiply-charged deconvolution ----

CMultiChargeDeconvDlg::CMultiChargeDeconvDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_APEX, Notify::clicked, [this](const Notification&) { m_ionPicking = 0; });
  onNotify(IDC_CENTROID, Notify::clicked, [this](const Notification&) { m_ionPicking = 1; });
}

BOOL CMultiChargeDeconvDlg::OnInitDialog() {
  Controls& c = controls();
  c.clearItems(IDC_IONS);
  FillList(c, IDC_ADDUCT, {kAdductMasses[0], kAdductMasses[1], kAdductMasses[2], kAdductMasses[3]}, true);
  // Needs the filled list, and must precede UpdateData because it may replace m_adduct with the
  // full entry.
  SelectOrAdd(c, IDC_ADDUCT, m_adduct, true);
  UpdateData(FALSE);
  return TRUE;
}

void CMultiChargeDeconvDlg::DoDataExchange(DataExchange* dx) {
  DDX_Radio(dx, {IDC_APEX, IDC_CENTROID}, m_ionPicking);
  DDX_Radio(dx, {IDC_AUTOMATIC, IDC_MANUAL}, m_method);
  DDX_CBString(dx, IDC_ADDUCT, m_adduct);
  DDX_TextChecked(dx, IDC_FROM, m_from);
  DDX_TextChecked(dx, IDC_TO, m_to);
  DDX_Check(dx, IDC_GENERATE, m_generate);
}

// The mass is held as the row's text and the intensity as its item data; SelectedPeaks reads them
// back the same way.
void CMultiChargeDeconvDlg::AddIon(const std::string& text, int32_t value) {
  const int row = controls().insertItem(IDC_IONS, -1, text);
  controls().setItemData(IDC_IONS, row, value);
}

void CMultiChargeDeconvDlg::DeleteSelectedIon() {
  Controls& c = controls();
  const int row = c.curSel(IDC_IONS);
  if (row < 0 || row >= c.itemCount(IDC_IONS)) return;
  c.deleteItem(IDC_IONS, row);
  // The selection stays on the same row number, so repeated deletes work down the list. After
  // deleting row 2 of three rows, min(2, 1) selects the new last row.
  if (c.itemCount(IDC_IONS) > 0) c.setCurSel(IDC_IONS, std::min(row, c.itemCount(IDC_IONS) - 1));
}

void CMultiChargeDeconvDlg::MoveSelectedIon(int delta) {
  Controls& c = controls();
  const int row = c.curSel(IDC_IONS);
  // Only the sign of delta counts: a negative value moves up one row, zero or more moves down one.
  const int to = row + (delta < 0 ? -1 : 1);
  if (row < 0 || row >= c.itemCount(IDC_IONS) || to < 0 || to >= c.itemCount(IDC_IONS)) return;
  const std::string text = c.itemText(IDC_IONS, row);
  const intptr_t value = c.itemData(IDC_IONS, row);
  c.deleteItem(IDC_IONS, row);
  // The target index holds in both directions after the delete. Moving row 1 of three down leaves
  // two rows, and inserting at 2 puts it last.
  c.insertItem(IDC_IONS, to, text);
  c.setItemData(IDC_IONS, to, value);
  c.setCurSel(IDC_IONS, to);
}

// Fills two parallel arrays, with the mass parsed from the row text. A row without text is skipped
// in both, so equal indexes still belong to the same ion.
void CMultiChargeDeconvDlg::SelectedPeaks(std::vector<double>& masses, std::vector<double>& intensities) const {
  masses.clear();
  intensities.clear();
  for (const Ion& ion : Ions()) {
    if (ion.text.empty()) continue;
    masses.push_back(CrtAtof(ion.text.c_str()));
    intensities.push_back(ion.value);
  }
}

std::vector<CMultiChargeDeconvDlg::Ion> CMultiChargeDeconvDlg::Ions() const {
  const Controls& c = const_cast<CMultiChargeDeconvDlg*>(this)->controls();
  std::vector<Ion> ions;
  // Rows past kMaxIons are ignored. Blank rows count towards the limit, because SelectedPeaks
  // drops them only afterwards.
  const int count = std::min(c.itemCount(IDC_IONS), kMaxIons);
  for (int i = 0; i < count; ++i)
    ions.push_back({c.itemText(IDC_IONS, i), static_cast<int32_t>(c.itemData(IDC_IONS, i))});
  return ions;
}

// ---- Zero charge ----

CZeroChargeDlg::CZeroChargeDlg() : ProcessingDialogPresenter(IDD, kMessage) {}

BOOL CZeroChargeDlg::OnInitDialog() {
  Controls& c = controls();
  FillList(c, IDC_ADDUCT, {kAdductMasses[0], kAdductMasses[1], kAdductMasses[2], kAdductMasses[3]}, true);
  SelectOrAdd(c, IDC_ADDUCT, m_adduct, true);
  UpdateData(FALSE);
  GotoDlgCtrl(IDC_FROM);
  // FALSE tells the dialog that the focus was already set, here to the start field; TRUE would ask
  // for the default focus.
  return FALSE;
}

void CZeroChargeDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_FROM, m_from);
  DDX_TextChecked(dx, IDC_TO, m_to);
  DDX_TextChecked(dx, IDC_INCREMENT, m_increment);
  DDX_TextChecked(dx, IDC_CENTER, m_center);
  DDX_TextChecked(dx, IDC_HALF_WIDTH, m_halfWidth);
  DDX_CBString(dx, IDC_ADDUCT, m_adduct);
}

// Changes only the controls, rounded to whole numbers (999.6 becomes 1000). The members follow at
// the next UpdateData(TRUE).
void CZeroChargeDlg::SetInputRange(double start, double end) {
  SetDlgItemText(IDC_FROM, StringPrintf("%.0lf", start));
  SetDlgItemText(IDC_TO, StringPrintf("%.0lf", end));
}

// ---- Single charge ----

CSingleChargeDlg::CSingleChargeDlg() : ProcessingDialogPresenter(IDD, kMessage) {
  onNotify(IDC_POSITIVE, Notify::clicked, [this](const Notification&) { m_polarity = 0; });
  onNotify(IDC_NEGATIVE, Notify::clicked, [this](const Notification&) { m_polarity = 1; });
}

BOOL CSingleChargeDlg::OnInitDialog() {
  FillList(controls(), IDC_ADDUCT,
           {kSingleChargeAdducts[0], kSingleChargeAdducts[1], kSingleChargeAdducts[2], kSingleChargeAdducts[3]}, true);
  UpdateData(FALSE);
  return TRUE;
}

void CSingleChargeDlg::DoDataExchange(DataExchange* dx) {
  DDX_CBString(dx, IDC_ADDUCT, m_adduct);
  DDX_Radio(dx, {IDC_POSITIVE, IDC_NEGATIVE}, m_polarity);
}

// ---- Deisotoping ----

CDeisotopingDlg::CDeisotopingDlg(ISuperatomSets* sets) : ProcessingDialogPresenter(IDD, kMessage), sets_(sets) {}

BOOL CDeisotopingDlg::OnInitDialog() {
  Controls& c = controls();
  // Unsorted, so the formulas stay in the order of kFormulas.
  FillList(c, IDC_FORMULA, {kFormulas[0], kFormulas[1], kFormulas[2], kFormulas[3]}, false);
  SelectOrAdd(c, IDC_FORMULA, m_formula, false);
  UpdateData(FALSE);
  return TRUE;
}

void CDeisotopingDlg::DoDataExchange(DataExchange* dx) {
  DDX_Text(dx, IDC_ADDUCT, m_adduct);
  DDX_CBString(dx, IDC_FORMULA, m_formula);
}

// Reports the first failure only. The element table is checked first because the adduct lookup
// below uses it.
bool CDeisotopingDlg::Check() {
  CZTElementIO* table = elemtools::TableOf(sets_);
  if (!table) {
    ask(elemtools::Text(elemtools::IDS_NO_ELEMENT_TABLE), MB_OK);
    return false;
  }
  if (!elemtools::ParsesWithoutSuperatoms(sets_, m_formula)) {
    ask(elemtools::Text(elemtools::IDS_FORMULA_FAILED), MB_OK);
    return false;
  }
  CZTElementData element;
  // An empty adduct is allowed. Otherwise the found element's symbol must equal the typed text
  // exactly, so a looser match by the lookup is still refused.
  if (!m_adduct.empty() && (!table->GetElement(m_adduct.c_str(), element) || element.GetSymbol() != m_adduct)) {
    ask(elemtools::Text(elemtools::IDS_BAD_ADDUCT), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CDeisotopingDlg::OnOK() {
  // A failed exchange or check leaves the dialog open with the entries in place for correction.
  if (!UpdateData(TRUE) || !Check()) return;
  if (owner())
    postToOwner(kMessage, kOkCode, 0);
  else
    EndDialog(IDOK);
}
