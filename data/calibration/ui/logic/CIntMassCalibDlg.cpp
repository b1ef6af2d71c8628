/*
 * Runs the manual mass calibration dialog: it collects pairs of measured peak and reference mass,
 * and asks the owner to match, solve, plot and apply. m_rows owns the pairs and the list control
 * shows them in the same order, so a list row is also an index into m_rows. New pairs go through
 * Insert, which drops duplicates and refills the list, and then UpdateOutlier asks the owner for
 * the worst fit. m_pCalEngine holds the calibration the pairs belong to, and peaks or traces that
 * do not fit it are refused while pairs exist. A solve must succeed before Apply is enabled, and
 * applying uses that solve up.
 */
#include "data/calibration/ui/logic/CIntMassCalibDlg.h"

#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "data/calibration/ui/logic/MatchRows.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "platform/ui/core/WaitScope.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace korvane::ui;

namespace {
constexpr const char* kNoEngine =
    "There is no calibration information associated with this peak and thus it can't be calibrated.  Please choose "
    "from a different trace.";
constexpr const char* kIncompatiblePeak =
    "This peak mass does not have the same calibration constants as the peaks you've already selected.  Please choose "
    "from the same trace or clear the current entries first.";
constexpr const char* kIncompatibleTrace =
    "Currently active trace has different calibration constants than the trace, from which the reference peaks have "
    "been selected.  Please return to the original trace or clear the current reference entries first.";
constexpr const char* kSolving = "Solving for a new calibration.";
}  // namespace

CIntMassCalibDlg::CIntMassCalibDlg(TargetHandle view) : DialogBase(IDD), m_pView(view) {
  onNotify(IDC_BROWSE, Notify::clicked, [this](const Notification&) { OnBrowse(); });
  onNotify(IDC_MATCH, Notify::clicked, [this](const Notification&) { OnMatchPeaks(); });
  onNotify(IDC_PLOT, Notify::clicked, [this](const Notification&) { OnPlot(); });
  onNotify(IDC_APPLY, Notify::clicked, [this](const Notification&) { OnApply(); });
  onNotify(IDC_DELETE_ALL, Notify::clicked, [this](const Notification&) { OnDeleteAll(); });
  onNotify(IDC_DELETE_SELECTED, Notify::clicked, [this](const Notification&) { OnDeleteSelected(); });
  onNotify(IDC_CLOSE, Notify::clicked, [this](const Notification&) { OnCancel(); });
  // These three buttons do no work here. The owner gets the code and works through the presenter's
  // public methods, such as GetEliminateOutlierInfo and RemoveOutlier.
  onNotify(IDC_ELIMINATE_OUTLIER, Notify::clicked, [this](const Notification&) { Send(kOutlier); });
  onNotify(IDC_EXPORT, Notify::clicked, [this](const Notification&) { Send(kExport); });
  onNotify(IDC_APPLY_TO_ALL, Notify::clicked, [this](const Notification&) { Send(kApplyToAll); });
  onNotify(IDC_TOLERANCE_UNITS, Notify::selChange, [this](const Notification&) {
    // The new unit has to be read into m_nToleranceUnits first, because UpdateDiffColumn picks the
    // heading and the error formula from it.
    UpdateData(TRUE);
    UpdateDiffColumn();
  });
  // UpdateOutlier reads the new weighting from the controls itself before it asks the owner, so no
  // separate UpdateData is needed.
  onNotify(IDC_WEIGHT, Notify::selChange, [this](const Notification&) { UpdateOutlier(); });
  onNotify(IDC_INTENSITY_UNITS, Notify::selChange, [this](const Notification&) { UpdateData(TRUE); });
  onNotify(IDC_REF_FILE, Notify::killFocus, [this](const Notification&) { UpdateData(TRUE); });
  onNotify(IDC_REF_FILE, Notify::changed, [this](const Notification&) {
    ClearOutlier(true);
    // UpdateButtons enables Match by m_strRefFile, so the text is fetched from the control before
    // the buttons are set.
    UpdateData(TRUE);
    UpdateButtons();
  });
  onNotify(IDC_MATCH_LIST, Notify::selChange, [this](const Notification&) {
    UpdateData(TRUE);
    UpdateButtons();
  });
  onNotify(IDC_MATCH_LIST, Notify::doubleClicked, [this](const Notification&) { OnDblClick(); });
  onNotify(IDC_MATCH_LIST, Notify::headerClick, [this](const Notification& n) { OnColumnClick(n.column); });
}

CIntMassCalibDlg::~CIntMassCalibDlg() = default;

void CIntMassCalibDlg::DoDataExchange(DataExchange* dx) {
  // The unit indexes are exchanged before the numbers because the intensity limit depends on one
  // of them: 150 is out of range as a relative percentage but valid as absolute counts.
  DDX_CBIndex(dx, IDC_INTENSITY_UNITS, m_nIntensityUnits);
  DDX_CBIndex(dx, IDC_TOLERANCE_UNITS, m_nToleranceUnits);
  DDX_CBIndex(dx, IDC_WEIGHT, m_nWeightFactor);
  DDX_TextChecked(dx, IDC_MASS_TOLERANCE, m_dMassTolerance);
  DDV_MinDouble(dx, m_dMassTolerance, 0.0);
  DDX_TextChecked(dx, IDC_MIN_INTENSITY, m_dMinIntensity);
  if (m_nIntensityUnits == 0)
    DDV_MinMaxDouble(dx, m_dMinIntensity, 0.0, 100.0);
  else
    DDV_MinDouble(dx, m_dMinIntensity, 0.0);
  DDX_Text(dx, IDC_REF_FILE, m_strRefFile);
}

// Sent, not posted: callers count on the owner having finished when this returns. DoSolve, for
// one, reads m_bSolved directly afterwards.
void CIntMassCalibDlg::Send(Code code) { sendToOwner(vxcaldlg::WM_MANUAL_CALIB, code); }

void CIntMassCalibDlg::Status(const char* text) {
  // The code carries no text, so the text is stored first for the owner to pick up.
  m_strStatus = text;
  Send(kStatus);
}

vxcaldlg::EngineSlot CIntMassCalibDlg::AskEngine() {
  // The slot stays empty if the view puts no engine into it, so callers test it before use.
  vxcaldlg::EngineSlot slot;
  send(m_pView, vxcaldlg::WM_MANUAL_CALIB, kEngine, slot);
  return slot;
}

BOOL CIntMassCalibDlg::OnInitDialog() {
  Controls& c = controls();
  // The order of the entries is part of the logic, since the code works with their indexes:
  // intensity unit 0 is the percentage that DoDataExchange limits to 100, and tolerance unit 1 is
  // the ppm that RowTexts tests for.
  for (const char* t : {"% Relative Intensity", "Absolute Counts"}) c.insertItem(IDC_INTENSITY_UNITS, -1, t);
  for (const char* t : {"m/z", "ppm"}) c.insertItem(IDC_TOLERANCE_UNITS, -1, t);
  for (const char* t : {"(none)", "Inverse Width", "Height"}) c.insertItem(IDC_WEIGHT, -1, t);
  CenterWindow();
  DialogBase::OnInitDialog();
  // m_nListWidth has to be set before the dialog is initialised. A width of 300 gives three
  // columns of 96.
  const int width = m_nListWidth / 3 - 4;
  c.insertColumn(IDC_MATCH_LIST, 0, "Reference Mass", width);
  c.insertColumn(IDC_MATCH_LIST, 1, "Peak Mass", width);
  c.insertColumn(IDC_MATCH_LIST, 2, m_nToleranceUnits == 1 ? "Initial Error (ppm)" : "Initial Error (m/z)", width);
  ShowControl(IDC_APPLY_TO_ALL, m_bShowApplyToAll != 0);
  UpdateRefMass();
  UpdateDiffColumn();
  ClearOutlier(true);
  UpdateButtons();
  return TRUE;
}

// Loads the file named by m_strRefFile and returns TRUE only if the import succeeds. When the
// existence check reports a problem, its message is shown and its replacement name is used
// instead; an empty name ends the attempt. After a failed import the name is emptied in the
// presenter, the file object and the control alike, which also makes UpdateButtons disable Match.
BOOL CIntMassCalibDlg::UpdateRefMass() {
  if (!m_strRefFile.empty()) {
    std::string message, replacement;
    if (vxcaldlg::CheckRefFileExists(m_strRefFile, m_strProgramDir, message, replacement)) {
      ask(message);
      m_strRefFile = replacement;
      SetDlgItemText(IDC_REF_FILE, m_strRefFile);
    }
  }
  if (m_strRefFile.empty()) return FALSE;
  m_refMassFile.Clear();
  m_refMassFile.m_fileName = m_strRefFile;
  BOOL imported = m_refMassFile.Import();
  if (!imported) {
    // Silent while the window is not yet shown (the opening's own check).
    if (IsWindowVisible()) ask(StringPrintf("Can't retrieve any data in %s", m_strRefFile.c_str()));
    m_strRefFile.clear();
    m_refMassFile.m_fileName.clear();
    SetDlgItemText(IDC_REF_FILE, m_strRefFile);
  }
  UpdateButtons();
  return imported;
}

void CIntMassCalibDlg::OnBrowse() {
  vxcaldlg::FileRequest request;
  request.filter = "Reference files (*.ref)|*.ref||";
  request.folder = vxcaldlg::FolderOf(m_strRefFile);
  const std::string path = vxcaldlg::RunFileDialog(m_fileDialog, request);
  // A cancelled dialog leaves both the name and the loaded masses as they were.
  if (path.empty()) return;
  m_strRefFile = path;
  UpdateData(FALSE);
  m_refMassFile.Clear();
  UpdateRefMass();
}

// The editor works directly on m_refMassFile and can leave it with another file name. AddPeak
// therefore calls this after Cancel as well as after OK, to bring the name on screen back in line.
void CIntMassCalibDlg::AlignFileName() {
  if (m_refMassFile.m_fileName != m_strRefFile) {
    m_strRefFile = m_refMassFile.m_fileName;
    UpdateData(FALSE);
  }
}

// Adds one peak with a reference picked in the editor. TRUE means that the editor was accepted; a
// pair that is already listed is still dropped by Insert.
BOOL CIntMassCalibDlg::AddPeak(const VXPeakTableElement* peak, VXAnalysisCalEngine* engine) {
  if (!engine || !peak) {
    ask(kNoEngine);
    return FALSE;
  }
  if (!m_rows.empty()) {
    if (!m_pCalEngine || !m_pCalEngine->InspectCompatability(engine)) {
      ask(kIncompatiblePeak);
      return FALSE;
    }
  } else {
    // The first pair decides the calibration, and a copy is kept so that later peaks can be
    // compared with it. If the editor is then cancelled the list is still empty, so the next peak
    // simply replaces this copy.
    m_pCalEngine.reset(engine->Copy());
  }
  CRefMassDlg editor(false);
  editor.m_pRefMassFile = &m_refMassFile;
  editor.m_pPeak = peak;
  if (vxcaldlg::RunRefMassEditor(m_refMassRunner, editor) == IDOK) {
    std::vector<std::unique_ptr<CMatchHit>> one;
    one.push_back(std::make_unique<CMatchHit>(*peak, editor.m_refInfo, m_bUseCentroid));
    Insert(std::move(one));
    AlignFileName();
    UpdateOutlier();
    return TRUE;
  }
  AlignFileName();
  UpdateButtons();
  return FALSE;
}

int CIntMassCalibDlg::AddMatches(const std::vector<VXPeakTableElement>& peaks, const std::vector<CRefMassInfo>& refs) {
  // Peaks and references are paired by position and the surplus of the longer list is ignored:
  // five peaks and three references give three pairs.
  const size_t n = std::min(peaks.size(), refs.size());
  std::vector<std::unique_ptr<CMatchHit>> matches;
  matches.reserve(n);
  for (size_t i = 0; i < n; ++i) matches.push_back(std::make_unique<CMatchHit>(peaks[i], refs[i], m_bUseCentroid));
  const int added = Insert(std::move(matches));
  UpdateOutlier();
  return added;
}

// Takes ownership of the pairs, skips null entries and leaves the caller's vector empty. Unlike
// the other overload it keeps the centroid flag each pair already has. The result counts only the
// pairs that were new.
int CIntMassCalibDlg::AddMatches(std::vector<std::unique_ptr<CMatchHit>>& matches) {
  std::vector<std::unique_ptr<CMatchHit>> taken;
  taken.reserve(matches.size());
  for (auto& m : matches)
    if (m) taken.push_back(std::move(m));
  matches.clear();
  const int added = Insert(std::move(taken));
  UpdateOutlier();
  return added;
}

int CIntMassCalibDlg::Insert(std::vector<std::unique_ptr<CMatchHit>> matches) {
  const size_t before = m_rows.size();
  std::vector<std::unique_ptr<CMatchHit>> fresh =
      vxcaldlg::DropDuplicates(m_rows, std::move(matches), [](const CMatchHit& m) {
        return vxcaldlg::HashMix(
            vxcaldlg::HashMix(vxcaldlg::HashMix(static_cast<size_t>(m.centroid), m.reference.mass), m.peak.apexX),
            m.peak.centroidX);
      });
  const int added = static_cast<int>(fresh.size());
  // With nothing new the list is not refilled, so the selection and scroll position are left
  // alone.
  if (added == 0) return 0;
  // Selected rows stay selected across the refill.
  std::set<const CMatchHit*> selected;
  // The selection is read before the merge, while list rows still match the old order, and kept as
  // pointers because indexes shift. If a new pair lands above selected row 1, the same pair is
  // found again and selected at row 2.
  for (int row : controls().selectedItems(IDC_MATCH_LIST))
    if (row >= 0 && row < static_cast<int>(before)) selected.insert(m_rows[static_cast<size_t>(row)].get());
  vxcaldlg::MergeByValue(m_rows, std::move(fresh), [](const CMatchHit& m) { return m.reference.mass; });
  FillList();
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (selected.count(m_rows[i].get())) controls().setSelected(IDC_MATCH_LIST, static_cast<int>(i), true);
  return added;
}

// Formats the three cells of a row. For a reference of 1000 and a peak at 1000.05 the error is
// 0.0500 in m/z, or 0.05 * 1000000 / 1000 = 50.0000 in ppm. A reference mass of zero or less shows
// INF in ppm, which avoids the division.
void CIntMassCalibDlg::RowTexts(const CMatchHit& m, std::string out[3]) const {
  const double ref = m.reference.mass;
  const double peak = m.peak.GetXVal(m_bUseCentroid);
  out[0] = StringPrintf("%.5lf", ref);
  out[1] = StringPrintf("%.5lf", peak);
  if (m_nToleranceUnits == 1)
    out[2] = ref > 0 ? StringPrintf("%.4lf", (peak - ref) * 1000000.0 / ref) : std::string("INF");
  else
    out[2] = StringPrintf("%.4lf", peak - ref);
}

void CIntMassCalibDlg::FillList() {
  Controls& c = controls();
  // Clearing the items also loses the selection; a caller that wants to keep it has to restore it,
  // as Insert does.
  c.clearItems(IDC_MATCH_LIST);
  std::string texts[3];
  for (const auto& m : m_rows) {
    RowTexts(*m, texts);
    const int row = c.insertItem(IDC_MATCH_LIST, -1, texts[0]);
    c.setItemText(IDC_MATCH_LIST, row, 1, texts[1]);
    c.setItemText(IDC_MATCH_LIST, row, 2, texts[2]);
  }
}

void CIntMassCalibDlg::UpdateDiffColumn() {
  m_strErrorTitle = m_nToleranceUnits == 1 ? "Initial Error (ppm)" : "Initial Error (m/z)";
  controls().setColumnTitle(IDC_MATCH_LIST, 2, m_strErrorTitle);
  std::string texts[3];
  // Only the third column is rewritten, so a change of unit keeps the selection and the row order.
  for (size_t i = 0; i < m_rows.size(); ++i) {
    RowTexts(*m_rows[i], texts);
    controls().setItemText(IDC_MATCH_LIST, static_cast<int>(i), 2, texts[2]);
  }
}

void CIntMassCalibDlg::UpdateButtons() {
  const bool rows = !m_rows.empty();
  EnableControl(IDC_PLOT, rows);
  EnableControl(IDC_DELETE_ALL, rows);
  EnableControl(IDC_EXPORT, rows);
  EnableControl(IDC_DELETE_SELECTED, !controls().selectedItems(IDC_MATCH_LIST).empty());
  EnableControl(IDC_MATCH, !m_strRefFile.empty());
  // A solve alone is not enough: m_bCanApply must be set too. Both Apply buttons follow the same
  // condition, while the visibility of Apply To All was settled separately in OnInitDialog.
  const bool apply = m_bSolved && m_bCanApply;
  EnableControl(IDC_APPLY, apply);
  EnableControl(IDC_APPLY_TO_ALL, apply);
  EnableControl(IDC_ELIMINATE_OUTLIER, m_pOutlier != nullptr);
}

void CIntMassCalibDlg::UpdateOutlier() {
  UpdateData(TRUE);
  if (m_rows.empty()) {
    ClearOutlier(true);
    UpdateButtons();
    return;
  }
  // The Eliminate button sends the same code with m_pOutlier still set. Here it is emptied first,
  // so GetEliminateOutlierInfo returns -1 during this request, and no old outlier survives if the
  // owner names none.
  m_pOutlier = nullptr;
  Send(kOutlier);
  UpdateButtons();
}

void CIntMassCalibDlg::ClearOutlier(bool disableButton) {
  m_pOutlier = nullptr;
  if (disableButton) EnableControl(IDC_ELIMINATE_OUTLIER, false);
}

// Marks the first row that equals the given peak and reference and was made with the current
// centroid setting. With fewer than two rows, or no such row, there is no outlier and the button
// is disabled.
void CIntMassCalibDlg::SetOutlier(const VXPeakTableElement& peak, const CRefMassInfo& ref) {
  m_pOutlier = nullptr;
  if (m_rows.size() > 1) {
    for (const auto& m : m_rows)
      if (m->centroid == m_bUseCentroid && m->peak == peak && m->reference == ref) {
        // A borrowed pointer to an object owned by m_rows. It survives sorting and merging, which
        // move only the owning pointers, but it must be reset once its row is deleted.
        m_pOutlier = m.get();
        break;
      }
  }
  EnableControl(IDC_ELIMINATE_OUTLIER, m_pOutlier != nullptr);
}

// Fills two parallel lists in row order, the outlier included, and returns the outlier's index in
// them, or -1 if there is none.
int CIntMassCalibDlg::GetEliminateOutlierInfo(std::vector<VXPeakTableElement>& peaks,
                                              std::vector<CRefMassInfo>& refs) const {
  peaks.clear();
  refs.clear();
  int outlier = -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    peaks.push_back(m_rows[i]->peak);
    refs.push_back(m_rows[i]->reference);
    if (m_rows[i].get() == m_pOutlier) outlier = static_cast<int>(i);
  }
  return outlier;
}

void CIntMassCalibDlg::RemoveOutlier(bool disableButton) {
  if (!m_pOutlier) return;
  for (size_t i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].get() == m_pOutlier) {
      m_rows.erase(m_rows.begin() + static_cast<long>(i));
      // The row leaves the vector and the control at the same index, which keeps the two aligned
      // without a refill.
      controls().deleteItem(IDC_MATCH_LIST, static_cast<int>(i));
      break;
    }
  // The object was freed by the erase above, so the pointer has to be dropped too.
  ClearOutlier(disableButton);
}

// The pointers are borrowed and stay valid only until their rows are removed.
std::vector<const CMatchHit*> CIntMassCalibDlg::Matches() const {
  std::vector<const CMatchHit*> out;
  for (const auto& m : m_rows) out.push_back(m.get());
  return out;
}

void CIntMassCalibDlg::OnMatchPeaks() {
  if (!UpdateData(TRUE) || m_strRefFile.empty()) return;
  bool refused = false;
  if (!m_rows.empty()) {
    // Pairs already listed tie the dialog to their calibration, so the active trace must be
    // compatible before more are matched.
    vxcaldlg::EngineSlot active = AskEngine();
    if (!m_pCalEngine || !active || !m_pCalEngine->InspectCompatability(active.get())) {
      ask(kIncompatiblePeak);
      refused = true;
    }
  } else {
    // With an empty list the view fills m_pCalEngine directly. It is emptied first, so that a view
    // without an engine leads to the refusal below and not to the use of an old one.
    m_pCalEngine.reset();
    send(m_pView, vxcaldlg::WM_MANUAL_CALIB, kEngine, m_pCalEngine);
    if (!m_pCalEngine) {
      ask(kNoEngine);
      refused = true;
    }
  }
  if (refused) return;
  korvane::ui::WaitScope wait;
  Status("Matching peaks against reference file.");
  Send(kMatch);
}

// Checks that the active trace still fits the listed pairs, then lays them out for the owner as
// two parallel arrays, peaks and reference masses, and requests the fit. Returns FALSE if there
// are no pairs, the trace does not fit or the fit fails.
BOOL CIntMassCalibDlg::DoSolve() {
  if (m_rows.empty()) {
    ask("You must have at least one peak and reference match in order to calibrate.");
    return FALSE;
  }
  vxcaldlg::EngineSlot active = AskEngine();
  if (!m_pCalEngine || !active || !m_pCalEngine->InspectCompatability(active.get())) {
    ask(kIncompatibleTrace);
    return FALSE;
  }
  active.reset();
  m_arrPeaks.clear();
  m_arrRefMasses.clear();
  for (const auto& m : m_rows) {
    m_arrPeaks.push_back(m->peak);
    m_arrRefMasses.push_back(m->reference.mass);
  }
  Status(kSolving);
  // Raised before the fit, so that the view's failure report during it clears it.
  m_bSolved = TRUE;
  Send(kSolve);
  UpdateButtons();
  return m_bSolved;
}

void CIntMassCalibDlg::CalibFailed() {
  m_bSolved = FALSE;
  UpdateButtons();
}

void CIntMassCalibDlg::OnPlot() {
  if (!UpdateData(TRUE)) return;
  Status(kSolving);
  if (!DoSolve()) return;
  Status("Plotting recalibrated spectrum.");
  Send(kPlot);
  // Plotting hands control to the owner, so the active engine is asked for again. If it no longer
  // fits the pairs, the marked outlier is dropped.
  vxcaldlg::EngineSlot active = AskEngine();
  if (!m_pCalEngine || !active || !m_pCalEngine->InspectCompatability(active.get())) ClearOutlier(true);
}

void CIntMassCalibDlg::OnApply() {
  Status("Applying calibration.");
  Send(kApply);
  // The solution counts as used once it has been applied, so both Apply buttons stay disabled
  // until the next successful solve.
  m_bSolved = FALSE;
  UpdateButtons();
}

void CIntMassCalibDlg::OnDeleteAll() {
  Status("Deleting all matches.");
  // m_pCalEngine can stay, because with no rows left both AddPeak and OnMatchPeaks replace it.
  m_rows.clear();
  controls().clearItems(IDC_MATCH_LIST);
  ClearOutlier(true);
  UpdateButtons();
}

void CIntMassCalibDlg::OnDeleteSelected() {
  std::vector<int> selected = controls().selectedItems(IDC_MATCH_LIST);
  // Ascending order is what makes the reported numbers right. With rows 1 and 3 selected, the
  // messages name #2 (1 - 0 + 1) and #3 (3 - 1 + 1).
  std::sort(selected.begin(), selected.end());
  std::vector<bool> drop(m_rows.size(), false);
  long removed = 0;
  for (int row : selected) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) continue;
    // Each step takes the first selected row, which the earlier deletions have moved up.
    m_strStatus = StringPrintf("Deleting match #%ld.", static_cast<long>(row) - removed + 1);
    Send(kStatus);
    // Rows are only marked here and removed in one pass afterwards, so the selected indexes stay
    // valid throughout the loop.
    drop[static_cast<size_t>(row)] = true;
    ++removed;
  }
  if (removed > 0) {
    std::vector<std::unique_ptr<CMatchHit>> kept;
    kept.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (!drop[i]) kept.push_back(std::move(m_rows[i]));
    m_rows = std::move(kept);
    FillList();
  }
  // Runs after the removal, because the marked outlier may have been among the deleted rows and
  // the remaining pairs need a new one.
  UpdateOutlier();
}

void CIntMassCalibDlg::OnDblClick() {
  const std::vector<int> selected = controls().selectedItems(IDC_MATCH_LIST);
  // Only the first selected row is described. The bounds check covers a list row with no pair
  // behind it.
  if (selected.empty() || selected.front() >= static_cast<int>(m_rows.size())) return;
  const CRefMassInfo& r = m_rows[static_cast<size_t>(selected.front())]->reference;
  std::string text = r.type == 'r'   ? "Resolved isotopic mass.\n"
                     : r.type == 'a' ? "Average molecular mass.\n"
                                     : "Resolved isotope or average mass information missing.\n";
  text += StringPrintf("Mass = %lf\nName = ", r.mass) + r.name +
          StringPrintf("\nCharge = %d\nElemental Composition = ", r.charge) + r.composition;
  ask(text, MB_OK | MB_ICONINFORMATION);
}

void CIntMassCalibDlg::OnColumnClick(int column) {
  const int centroid = m_bUseCentroid;
  const auto key = [column, centroid](const CMatchHit& m) {
    switch (column) {
      case 0:
        return m.reference.mass;
      case 1:
        return m.peak.GetXVal(centroid);
      case 2:
        // The error column sorts by the size of the mass difference without its sign, so -0.03
        // comes after 0.01.
        return std::fabs(m.peak.GetXVal(centroid) - m.reference.mass);
      default:
        return 0.0;
    }
  };
  // The sort is stable and always ascending: rows with equal keys keep their order, and an unknown
  // column, whose key is 0 for every row, changes nothing. A second click does not reverse it.
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
  FillList();
}

void CIntMassCalibDlg::OnCancel() {
  // Input that fails the checks keeps the dialog open, so the settings handed to the owner next
  // have passed them.
  if (!UpdateData(TRUE)) return;
  Send(kKeepSettings);
  m_rows.clear();
  m_pOutlier = nullptr;
  controls().clearItems(IDC_MATCH_LIST);
  DestroyWindow();
  // Posted, not sent, so the owner handles the closing only after this method has returned. A
  // direct call would let it react while the presenter is still running its own code.
  if (m_pView) postToOwner(vxcaldlg::WM_MANUAL_CALIB, kClosed);
}
