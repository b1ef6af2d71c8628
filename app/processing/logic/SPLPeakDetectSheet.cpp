/*
 * Edits peak-detection settings for two detectors in page members that stand between the
 * document's settings and the controls. Load fills the members and shows them, each page's
 * DoDataExchange moves them to and from its controls, and Save copies them out. Apply and OK first
 * run ValidatePages and then post a code, so the owner calls Save after the members have caught up
 * with the controls. Beside the pages, the sheet keeps one copy of a peak-table list per trace
 * slot, and ChangedSlots picks out those with changed settings.
 */
#include "app/processing/logic/SPLPeakDetectSheet.h"

#include "app/processing/logic/ProcessingDialogText.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cfloat>

using namespace korvane::ui;
using namespace korvane::processing;

namespace {

constexpr const char* kSameMassText = "There is the same mass in the list.";

}  // namespace

void CSegmentSelectionDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_MASS, m_mass);
  DDX_TextChecked(dx, IDC_RESOLUTION, m_resolution);
}

CBasicPeakSetupPage::CBasicPeakSetupPage(int engine) : PropertyPage(IDD, "Basic Settings"), engine_(engine) {
  for (int id : {IDC_VALLEY_TO_BASELINE, IDC_VALLEY_TO_VALLEY})
    onNotify(id, Notify::clicked, [this](const Notification&) { SetModified(true); });
  for (int id : {IDC_CENTROID, IDC_SN_THRESHOLD, IDC_NOISE_WINDOW, IDC_RECALC_THRESHOLD})
    onNotify(id, Notify::changed, [this](const Notification&) { SetModified(true); });
  // Reads the box straight into the member instead of exchanging the page, so a half-typed number
  // elsewhere cannot refuse the click.
  onNotify(IDC_RECALCULATE, Notify::clicked, [this](const Notification&) {
    m_recalculate = IsDlgButtonChecked(IDC_RECALCULATE);
    SetModified(true);
    EnableControl(IDC_RECALC_THRESHOLD, m_recalculate != 0);
  });
  onNotify(IDC_NEW, Notify::clicked, [this](const Notification&) { OnNewPoint(); });
  onNotify(IDC_DELETE, Notify::clicked, [this](const Notification&) { OnDeletePoint(); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnEditPoint(); });
  for (int id : {IDC_CENTROID_SPIN, IDC_SN_SPIN})
    onNotify(id, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CBasicPeakSetupPage::OnInitDialog() {
  Controls& c = controls();
  const bool engine1 = engine_ == 1;
  for (int id : {IDC_VALLEY_TO_BASELINE, IDC_VALLEY_TO_VALLEY, IDC_RECALCULATE}) EnableControl(id, engine1);
  // The toolkit detector has no noise window: its edit would take values nothing reads.
  EnableControl(IDC_NOISE_WINDOW, engine1);
  EnableControl(IDC_RECALC_THRESHOLD, engine1 && m_recalculate);
  // A list view starts with one untitled column of its own.
  if (c.columnCount(IDC_LIST) != 3) {
    while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
    const std::array<int, 3> widths = ColumnWidths(m_listMetrics ? m_listMetrics() : ListMetrics{});
    c.insertColumn(IDC_LIST, 0, "Point(s)", widths[0]);
    c.insertColumn(IDC_LIST, 1, "Mass", widths[1]);
    c.insertColumn(IDC_LIST, 2, "Resolution", widths[2]);
  }
  ShowControl(IDC_DEFAULT, false);
  c.setRange(IDC_CENTROID_SPIN, 1, 99);
  c.setRange(IDC_SN_SPIN, 0, 10000);
  c.limitText(IDC_SN_THRESHOLD, 5);
  UpdateData(FALSE);
  // Cleared last, since filling the edits may raise the change notifications that mark the page
  // modified.
  SetModified(false);
  return TRUE;
}

BOOL CBasicPeakSetupPage::OnSetActive() {
  // Follows the box as it stands now; for engine 2 the edit stays disabled as OnInitDialog left
  // it.
  if (engine_ == 1) EnableControl(IDC_RECALC_THRESHOLD, IsDlgButtonChecked(IDC_RECALCULATE) != 0);
  return TRUE;
}

void CBasicPeakSetupPage::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_CENTROID, m_centroidPercent);
  DDX_Radio(dx, {IDC_VALLEY_TO_BASELINE, IDC_VALLEY_TO_VALLEY}, m_integrateMethod);
  DDX_TextChecked(dx, IDC_SN_THRESHOLD, m_snThreshold);
  DDX_TextChecked(dx, IDC_NOISE_WINDOW, m_noiseWindowWidth);
  DDV_MinMaxDouble(dx, m_noiseWindowWidth, -FLT_MAX, FLT_MAX);
  DDX_Check(dx, IDC_RECALCULATE, m_recalculate);
  DDX_TextChecked(dx, IDC_RECALC_THRESHOLD, m_snAfterRecalc);
  DDV_MinMaxDouble(dx, m_snAfterRecalc, 0.0, FLT_MAX);
  if (dx->saving()) {
    // Written as a negated range so that a NaN, which fails each comparison, is refused too. The
    // ends are accepted: 1 and 99 pass, 0.5 does not. The member already holds the new value when
    // the check refuses it.
    if (!(m_centroidPercent >= 1.0 && m_centroidPercent <= 99.0)) {
      dx->PrepareEditCtrl(IDC_CENTROID);
      dx->FailWith("Invalid Centroid Pecentage");
    }
    if (!(m_snThreshold >= 0.0 && m_snThreshold <= 10000.0)) {
      dx->PrepareEditCtrl(IDC_SN_THRESHOLD);
      dx->FailWith("Invalid S/N Threshold");
    }
  } else if (engine_ == 1) {
    EnableControl(IDC_RECALC_THRESHOLD, m_recalculate != 0);
  }
  // Also runs while saving, so a completed exchange returns the selection to the first row.
  FillList(0);
}

std::array<int, 3> CBasicPeakSetupPage::ColumnWidths(const ListMetrics& metrics) {
  // With 7-pixel characters and a 300-pixel list, the first column gets 56 and the others (300 -
  // 56 - 15) / 2 = 114 each. Empty metrics give 55, 0 and 0, as max stops the negative remainder.
  const int first = metrics.averageCharWidth > 0 ? metrics.averageCharWidth * 8 : 55;
  const int other = std::max(0, (metrics.clientWidth - first - 15) / 2);
  return {first, other, other};
}

std::vector<CBasicPeakSetupPage::Row> CBasicPeakSetupPage::Rows(const CMassResolutionList& points) {
  std::vector<Row> rows;
  rows.reserve(points.Points().size());
  // Numbers follow the position in the list, not the point itself: once the first point is
  // deleted, the former Point 2 shows as Point 1.
  int k = 0;
  for (const CMassResolutionList::Point& p : points.Points())
    rows.push_back(
        {StringPrintf("Point %d", ++k), StringPrintf("%.*f", 2, p.mass), StringPrintf("%.*f", 2, p.resolution)});
  return rows;
}

void CBasicPeakSetupPage::FillList(int select) {
  // Lets the edit handlers pass the result of Add unchanged: a negative one means the mass was
  // refused, and the rows stay as they are.
  if (select < 0) {
    ask(kSameMassText, MB_OK);
    return;
  }
  if (m_points.GetCount() == 0) return;
  Controls& c = controls();
  std::vector<Row> rows = Rows(m_points);
  if (m_setRows) {
    // The window takes every row in one batch.
    m_setRows(std::move(rows));
  } else {
    c.clearItems(IDC_LIST);
    for (const Row& r : rows) {
      const int at = c.insertItem(IDC_LIST, -1, r.point);
      c.setItemText(IDC_LIST, at, 1, r.mass);
      c.setItemText(IDC_LIST, at, 2, r.resolution);
    }
  }
  if (select < m_points.GetCount()) {
    c.setCurSel(IDC_LIST, select);
    c.setSelected(IDC_LIST, select, true);
  }
}

int CBasicPeakSetupPage::SelectedRow() {
  const std::vector<int> selected = controls().selectedItems(IDC_LIST);
  return selected.empty() ? -1 : selected.front();
}

void CBasicPeakSetupPage::OnNewPoint() {
  CSegmentSelectionDlg dlg;
  if (m_runModal(dlg) != IDOK) return;
  FillList(m_points.Add(dlg.m_mass, dlg.m_resolution));
  SetModified(true);
}

void CBasicPeakSetupPage::OnEditPoint() {
  const int row = SelectedRow();
  CSegmentSelectionDlg dlg;
  double oldMass = 0.0, oldResolution = 0.0;
  const bool had = m_points.GetAt(row, oldMass, oldResolution);
  if (had) {
    dlg.m_mass = oldMass;
    dlg.m_resolution = oldResolution;
  }
  if (m_runModal(dlg) != IDOK) return;
  // Taken out before the add, or the point's own mass would count as a repeat when only the
  // resolution changes, say from 500/1000 to 500/2000.
  m_points.RemoveAt(row);
  const int at = m_points.Add(dlg.m_mass, dlg.m_resolution);
  // A mass another point already has: the edited point goes back as it was.
  if (at < 0 && had) m_points.Add(oldMass, oldResolution);
  FillList(at);
  SetModified(true);
}

void CBasicPeakSetupPage::OnDeletePoint() {
  const int row = SelectedRow();
  if (row < 0 || row >= m_points.GetCount()) return;
  // Deleted here because FillList returns early on an empty list and would leave the last point's
  // row showing.
  controls().deleteItem(IDC_LIST, row);
  m_points.RemoveAt(row);
  FillList(0);
  SetModified(true);
}

void CBasicPeakSetupPage::OnSpin(const Notification& n) {
  // StepIntEdit sets both the edit and the spin position, so the notification is marked as dealt
  // with. It writes whole numbers, so a step drops any fraction in the percentage or threshold.
  n.handled = true;
  if (n.id == IDC_CENTROID_SPIN)
    StepIntEdit(*this, IDC_CENTROID, n.id, n.delta, 1, 99);
  else
    StepIntEdit(*this, IDC_SN_THRESHOLD, n.id, n.delta, 0, 10000);
  SetModified(true);
}

CAdvPeakSetupPage::CAdvPeakSetupPage() : PropertyPage(IDD, "Advanced Settings") {
  for (int id : {IDC_MAX_CHARGE, IDC_TOLERANCE, IDC_ADDUCT, IDC_FORMULA})
    onNotify(id, Notify::changed, [this](const Notification&) { SetModified(true); });
  // A preset chosen from the list is no edit of the user's.
  onNotify(IDC_FORMULA, Notify::selChange, [this](const Notification&) {
    // Copies the whole preset, such as "C6H5NO - Peptides", into the edit field, which is what the
    // exchange reads; Save later cuts the description off.
    const int sel = controls().curSel(IDC_FORMULA);
    if (sel >= 0) controls().setText(IDC_FORMULA, controls().itemText(IDC_FORMULA, sel));
  });
  onNotify(IDC_CHARGE_SPIN, Notify::deltaPos, [this](const Notification& n) { OnSpin(n); });
}

BOOL CAdvPeakSetupPage::OnInitDialog() {
  Controls& c = controls();
  // Emptied first so a second initialization does not list the presets twice.
  c.clearItems(IDC_FORMULA);
  for (const char* formula : kFormulas) c.insertItem(IDC_FORMULA, -1, formula);
  UpdateData(FALSE);
  c.setRange(IDC_CHARGE_SPIN, 0, 10);
  SetModified(false);
  return TRUE;
}

void CAdvPeakSetupPage::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_MAX_CHARGE, m_maxCharge);
  DDX_TextChecked(dx, IDC_TOLERANCE, m_tolerance);
  DDX_Text(dx, IDC_ADDUCT, m_adduct);
  dx->PrepareCtrl(IDC_FORMULA);
  if (dx->saving()) {
    // The edit field's text: a typed formula, or the preset last chosen.
    m_formula = dx->controls().text(IDC_FORMULA);
  } else {
    // The selection goes first, because dropping it can clear the edit field. The stored formula,
    // such as C6H5NO, need not match a preset's full text.
    dx->controls().setCurSel(IDC_FORMULA, -1);
    dx->controls().setText(IDC_FORMULA, m_formula);
  }
  if (!dx->saving()) return;
  if (m_maxCharge < 0 || m_maxCharge > 10) {
    dx->PrepareEditCtrl(IDC_MAX_CHARGE);
    dx->FailWith("Invalid Charge State.");
  }
  if (!(m_tolerance >= 0.00001 && m_tolerance <= 1.0)) {
    dx->PrepareEditCtrl(IDC_TOLERANCE);
    dx->FailWith("Invalid Isotope Spacing Tolerance.");
  }
}

void CAdvPeakSetupPage::OnSpin(const Notification& n) {
  n.handled = true;
  StepIntEdit(*this, IDC_MAX_CHARGE, n.id, n.delta, 0, 10);
  SetModified(true);
}

SPLPeakDetectSheet::SPLPeakDetectSheet(int engine, TargetHandle owner)
    : PropertySheet(ProcessingString(IDS_SPL_SHEET_CAPTION), owner),
      m_basic(engine),
      engine_(engine),
      title_(engine == 1 ? "SPL Peak Detect Setup" : "ZT Peak Detect Setup") {
  // The pages are members of the sheet, so the pointers handed over live as long as it does.
  // Engine 2 still has an m_advanced, but it is not added.
  AddPage(&m_basic);
  if (engine_ == 1) AddPage(&m_advanced);
}

SPLPeakDetectSheet::~SPLPeakDetectSheet() = default;

void SPLPeakDetectSheet::TakeCopies(int traceCount, const std::function<const VXPeakTableList*(int)>& listOf) {
  copies_.clear();
  for (int slot = 0; slot < traceCount; ++slot) {
    // A missing list still takes a null entry, which keeps the index into copies_ equal to the
    // trace slot.
    const VXPeakTableList* list = listOf ? listOf(slot) : nullptr;
    copies_.push_back(list ? std::make_unique<VXPeakTableList>(*list) : nullptr);
  }
}

void SPLPeakDetectSheet::RefreshCopy(int slot, const VXPeakTableList& list) {
  if (slot < 0 || slot >= copyCount()) return;
  // Assigning into the existing object keeps pointers earlier returned by Copy valid; TakeCopies,
  // by contrast, destroys the objects behind them.
  if (copies_[static_cast<size_t>(slot)])
    *copies_[static_cast<size_t>(slot)] = list;
  else
    copies_[static_cast<size_t>(slot)] = std::make_unique<VXPeakTableList>(list);
}

VXPeakTableList* SPLPeakDetectSheet::Copy(int slot) const {
  return slot >= 0 && slot < copyCount() ? copies_[static_cast<size_t>(slot)].get() : nullptr;
}

std::vector<int> SPLPeakDetectSheet::ChangedSlots() const {
  std::vector<int> slots;
  for (int slot = 0; slot < copyCount(); ++slot)
    if (copies_[static_cast<size_t>(slot)] && copies_[static_cast<size_t>(slot)]->SettingsChanged())
      slots.push_back(slot);
  return slots;
}

void SPLPeakDetectSheet::ShowLoaded() {
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = GetPage(i);
    page->UpdateData(FALSE);  // a page without its window shows the values when first displayed
    page->SetModified(false);
  }
}

void SPLPeakDetectSheet::Load(const CSPLPeakSettings& s) {
  m_basic.m_centroidPercent = s.centroidPercent;
  m_basic.m_snThreshold = s.snThreshold;
  m_basic.m_noiseWindowWidth = s.noiseWindowWidth;
  m_basic.m_integrateMethod = s.integrateMethod;
  m_basic.m_points = s.resolutionPoints;
  m_basic.m_recalculate = s.calcSNFromClusterArea;
  m_basic.m_snAfterRecalc = s.snAfterRecalcThreshold;
  m_advanced.m_maxCharge = s.maxChargeState;
  m_advanced.m_tolerance = s.isotopeTolerance;
  m_advanced.m_adduct = s.deisoAdduct;
  m_advanced.m_formula = s.deisoFormula;
  ShowLoaded();
}

// Only three members are written; the rest keep their values, as engine 2's settings have no place
// for them.
void SPLPeakDetectSheet::Load(const ToolkitPeakSettings& s) {
  m_basic.m_centroidPercent = s.centroidPercent;
  m_basic.m_snThreshold = s.snThreshold;
  m_basic.m_points = s.resolutionPoints;
  ShowLoaded();
}

std::string SPLPeakDetectSheet::FormulaOf(const std::string& comboText) {
  // Needs the spaces around the dash: "C6H5NO-X" comes back whole, as does a typed formula without
  // a description.
  const size_t dash = comboText.find(" - ");
  return dash == std::string::npos ? comboText : comboText.substr(0, dash);
}

// Reads the members, not the controls, so edits made since the last successful exchange are not
// included.
void SPLPeakDetectSheet::Save(CSPLPeakSettings& s) const {
  s.centroidPercent = m_basic.m_centroidPercent;
  s.snThreshold = m_basic.m_snThreshold;
  s.noiseWindowWidth = m_basic.m_noiseWindowWidth;
  s.integrateMethod = m_basic.m_integrateMethod;
  s.resolutionPoints = m_basic.m_points;
  s.calcSNFromClusterArea = m_basic.m_recalculate;
  s.snAfterRecalcThreshold = m_basic.m_snAfterRecalc;
  s.maxChargeState = m_advanced.m_maxCharge;
  s.isotopeTolerance = m_advanced.m_tolerance;
  s.deisoAdduct = m_advanced.m_adduct;
  s.deisoFormula = FormulaOf(m_advanced.m_formula);
}

void SPLPeakDetectSheet::Save(ToolkitPeakSettings& s) const {
  s.centroidPercent = m_basic.m_centroidPercent;
  s.snThreshold = m_basic.m_snThreshold;
  s.resolutionPoints = m_basic.m_points;
}

bool SPLPeakDetectSheet::ValidatePages() {
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = GetPage(i);
    // A page never displayed has no controls to read and its members still hold what was loaded.
    // The first refusal ends the loop, leaving later pages unread.
    if (page->created() && !page->UpdateData(TRUE)) return false;
  }
  return true;
}

bool SPLPeakDetectSheet::OnApplyNow() {
  if (!ValidatePages()) return false;
  // Posted, so the owner's handler runs later, after the flags below are cleared.
  post(owner(), messageId(), kApplyNow, 0);
  for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->SetModified(false);
  return true;
}

bool SPLPeakDetectSheet::OnOK() {
  if (!ValidatePages()) return false;
  post(owner(), messageId(), IDOK, 0);
  return true;
}

void SPLPeakDetectSheet::OnCancel() { post(owner(), messageId(), IDCANCEL, 0); }
