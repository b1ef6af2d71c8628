/*
 * Carries data between the spectrum view and the two pages of a modeless sheet. Create copies the
 * view's values into members, from which the pages fill themselves; later rows reach a page as
 * messages once its window exists. On closing, DoClose lets both pages object, ApplyChanges copies
 * their values back into the members, and a posted message tells the view that the sheet has
 * closed. The mass dialog at the top serves the Segments page.
 */
#include "data/calibration/ui/logic/CPSDPropSheet.h"

#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <cmath>

using namespace korvane::ui;

BOOL CPSDPrecMassChangeDlg::OnInitDialog() {
  DialogBase::OnInitDialog();
  GotoDlgCtrl(IDC_MASS);
  m_bTextSelected = true;
  // FALSE reports that the focus was already placed, so the framework doesn't move it to its
  // default control.
  return FALSE;
}

void CPSDPrecMassChangeDlg::DoDataExchange(DataExchange* dx) {
  DDX_TextChecked(dx, IDC_MASS, m_dPrecMass);
  DDV_MinMaxDouble(dx, m_dPrecMass, 1.0, 99999999999.0);
}

CPSDPropSheet::CPSDPropSheet() : PropertySheet(LoadString(26223)) {
  AddPage(&m_segPage);
  AddPage(&m_calibPage);
}

CPSDPropSheet::~CPSDPropSheet() = default;

BOOL CPSDPropSheet::Create(TargetHandle view, const CPSDSegListInfo* rows, double precMass,
                           const CPSDCalibDlgSettings& settings, int page) {
  m_pParentView = view;
  if (page < 0 || page > 1) page = 0;
  // The pages read what they show from the sheet when their windows are made.
  m_settings = settings;
  // m_bWindowOpen is still false on a first Create, so both Init calls just store values and send
  // nothing to pages that have no window yet.
  InitSegData(rows, precMass);
  InitCalibData(settings.GetMassTolerance(), settings.GetMinIntensity(), settings.GetToleranceUnits(),
                settings.GetIntensityUnits(), settings.GetWeightFactor(), settings.GetRefFileName());
  m_strCaption = LoadString(26222 + static_cast<UINT>(page));
  SetStartPage(0);
  if (!PropertySheet::Create(view)) return FALSE;
  // Set after the window exists, so DoClose does nothing for a sheet whose creation failed.
  m_bWindowOpen = true;
  SetActivePage(page);
  return TRUE;
}

void CPSDPropSheet::InitSegData(const CPSDSegListInfo* rows, double precMass) {
  if (rows)
    for (const CPSDSegListRow& r : rows->Rows()) m_segRows.Append(r);
  m_dPrecMass = precMass;
  if (m_bWindowOpen && m_segPage.created()) send(m_segPage.handle(), vxcaldlg::WM_PSD_SEG_INIT, 0);
}

void CPSDPropSheet::InitCalibData(double tol, double minInt, int tolUnit, int intUnit, EWeightFactor weight,
                                  const std::string& file) {
  m_dMassTolerance = tol;
  m_dMinIntensity = minInt;
  m_nToleranceUnits = tolUnit;
  m_nIntensityUnits = intUnit;
  m_eWeightFactor = weight;
  m_strRefFile = file;
  if (m_bWindowOpen && m_calibPage.created()) send(m_calibPage.handle(), vxcaldlg::WM_PSD_CALIB_INIT, 0);
}

void CPSDPropSheet::GetInitCalibData(double& tol, double& minInt, int& tolUnit, int& intUnit, int& weight,
                                     std::string& file) const {
  tol = m_dMassTolerance;
  minInt = m_dMinIntensity;
  tolUnit = m_nToleranceUnits;
  intUnit = m_nIntensityUnits;
  weight = m_eWeightFactor;
  file = m_strRefFile;
}

// The sheet's own m_calibRows isn't touched here; it follows through TakeCalibListInfo or, on
// closing, ApplyChanges.
void CPSDPropSheet::UpdateCalibData(CPSDCalibListInfo& rows) {
  if (m_calibPage.created()) send(m_calibPage.handle(), vxcaldlg::WM_PSD_CALIB_ROWS, 0, rows);
}

void CPSDPropSheet::UpdateSegData(CPSDSegListInfo& rows) {
  m_segRows = rows;
  if (m_segPage.created()) send(m_segPage.handle(), vxcaldlg::WM_PSD_SEG_ROWS, 0, m_segRows);
}

void CPSDPropSheet::UpdateSegData(CPSDCalMgr* manager) {
  m_segRows = CPSDSegListInfo();
  if (!manager) return;
  for (int i = 0; i < manager->GetSize(); ++i) {
    CPSDCalEngine* engine = manager->GetAt(i);
    // Entries are numbered from 1 while the manager counts from 0; a slot without an engine is
    // still listed, with ratio 0.0.
    m_segRows.AddRow(i + 1, engine ? engine->GetPSDMirrorRatio() : 0.0, manager->GetStichBoundary(i).highMass);
  }
  // The rows go first, so that SetPrecMass below recomputes the stitch masses of the new rows and
  // not of those they replace.
  if (m_segPage.created()) send(m_segPage.handle(), vxcaldlg::WM_PSD_SEG_ROWS, 0, m_segRows);
  // Without an engine, or without a numeric parent ion mass, the page keeps its precursor mass.
  CPSDCalEngine* first = manager->GetSize() > 0 ? manager->GetAt(0) : nullptr;
  std::string text;
  if (!first || first->QueryParameter("PSDParentIonMass", text) != CALPARAM_DONE) return;
  double mass = 0.0;
  if (!ParseCNumber(text, mass) || !std::isfinite(mass)) return;
  m_segPage.SetPrecMass(mass);
}

BOOL CPSDPropSheet::AddPeak(const VXPeakTableElement* peak, long segment, VXAnalysisCalEngine* engine) {
  return m_calibPage.created() ? m_calibPage.AddPeak(peak, segment, engine) : FALSE;
}

void CPSDPropSheet::CalibFailed() {
  if (GetActiveIndex() == 0)
    m_segPage.CalibFailed();
  else if (GetActiveIndex() == 1)
    m_calibPage.CalibFailed();
}

void CPSDPropSheet::PrecMassChanged() {
  if (m_calibPage.created()) m_calibPage.ClearMatches();
}

void CPSDPropSheet::DoClose() {
  if (!m_bWindowOpen) return;
  // Both pages are asked before anything is torn down, so a veto leaves the sheet whole.
  if (m_calibPage.created()) {
    m_calibPage.OnOK();
    // FALSE here is the page's veto. The flag goes back to TRUE so that the next attempt to close
    // isn't refused by an old answer.
    if (!m_bCalibClosedOK) {
      m_bCalibClosedOK = TRUE;
      return;
    }
  }
  if (m_segPage.created()) {
    m_segPage.OnOK();
    if (!m_bSegPageClosedOK) {
      m_bSegPageClosedOK = TRUE;
      return;
    }
  }
  // The values are taken before the lists are torn down.
  ApplyChanges();
  if (m_calibPage.created()) m_calibPage.TearDownList();
  if (m_segPage.created()) m_segPage.TearDownList();
  m_bWindowOpen = false;
  EndDialog(IDOK);
  // Posted, not sent: the view handles it after this call has unwound and can then delete the
  // sheet.
  if (m_pParentView) post(m_pParentView, vxcaldlg::WM_PSD_SHEET_CLOSED, 0);
}

// A page whose window was never made is skipped, and the sheet keeps the values stored for it
// earlier.
void CPSDPropSheet::ApplyChanges() {
  if (m_segPage.created()) {
    m_dPrecMass = m_segPage.GetPrecMass();
    m_segRows = m_segPage.GetSegListInfo();
  }
  if (m_calibPage.created()) {
    m_strRefFile = m_calibPage.m_strRefFile;
    m_dMassTolerance = m_calibPage.m_dMassTolerance;
    m_dMinIntensity = m_calibPage.m_dMinIntensity;
    m_nToleranceUnits = m_calibPage.m_nToleranceUnits;
    m_nIntensityUnits = m_calibPage.m_nIntensityUnits;
    // A combo without a selection (-1) stores the record's default.
    const int weight = m_calibPage.m_nWeightFactor;
    m_eWeightFactor = weight >= 0 && weight <= 2 ? static_cast<EWeightFactor>(weight) : eNoWeight;
    m_calibRows = m_calibPage.m_calibRows;
    // Tolerance unit 1 becomes ePPM and any other value eMZ; intensity unit 0 becomes eRelArea and
    // any other eRelIntensity.
    m_settings.SetCalibDlgData(m_strRefFile, m_dMassTolerance, m_dMinIntensity, m_nToleranceUnits == 1 ? ePPM : eMZ,
                               m_nIntensityUnits == 0 ? eRelArea : eRelIntensity, m_eWeightFactor);
  }
}
