/*
 * Runs the calibration page: it gathers the matching criteria, asks the sheet's parent view to
 * match, solve, plot and apply, and shows the matched rows. m_list owns the rows and the list
 * control mirrors it index for index. Incoming rows arrive by message and go through ReloadData;
 * each change of the list is then sent back to the page as a row set, which refreshes m_calibRows
 * and the sheet's copy. Solving reads m_calibRows, not the control. m_bSolvedNotApplied marks a
 * solution waiting to be applied: it enables Apply and triggers the question on leaving or
 * closing.
 */
#include "data/calibration/ui/logic/CPSDCalibPropPage.h"

#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CRefMassDlg.h"
#include "data/calibration/ui/logic/MatchRows.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/core/WaitScope.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

using namespace korvane::ui;

// Static, so all instances of the page share the directions. A click flips the sign before
// sorting, which makes the first click on a column ascending.
int CPSDCalibPropPage::s_sortOrder[4] = {1, 1, 1, 1};

int CPSDCalibPropPage::SortOrder(int column) { return column >= 0 && column < 4 ? s_sortOrder[column] : 1; }
void CPSDCalibPropPage::ResetSortOrder() { std::fill(std::begin(s_sortOrder), std::end(s_sortOrder), 1); }

const std::vector<int>& CPSDCalibPropPage::TabOrder() {
  static const std::vector<int> order{IDC_REF_FILE,       IDC_BROWSE,          IDC_MIN_INTENSITY, IDC_INTENSITY_UNITS,
                                      IDC_MASS_TOLERANCE, IDC_TOLERANCE_UNITS, IDC_WEIGHT,        IDC_MATCH,
                                      IDC_SOLVE_PLOT,     IDC_APPLY,           IDC_LIST,          IDC_DELETE_ALL,
                                      IDC_DELETE_SELECTED};
  return order;
}

CPSDCalibPropPage::CPSDCalibPropPage() : PropertyPage(IDD, "Calibration") {
  onNotify(IDC_BROWSE, Notify::clicked, [this](const Notification&) { OnBrowse(); });
  onNotify(IDC_MATCH, Notify::clicked, [this](const Notification&) { OnMatch(); });
  onNotify(IDC_SOLVE_PLOT, Notify::clicked, [this](const Notification&) { OnSolveAndPlot(); });
  onNotify(IDC_APPLY, Notify::clicked, [this](const Notification&) { OnApplyCalibration(); });
  onNotify(IDC_DELETE_ALL, Notify::clicked, [this](const Notification&) { OnDeleteAll(); });
  onNotify(IDC_DELETE_SELECTED, Notify::clicked, [this](const Notification&) { OnDeleteSelected(); });
  onNotify(IDC_LIST, Notify::headerClick, [this](const Notification& n) { OnColumnClick(n.column); });
  // The members are read first because UpdateButtons decides from m_strRefFile, not from the text
  // in the edit.
  const auto readAndUpdate = [this](const Notification&) {
    UpdateData(TRUE);
    UpdateButtons();
  };
  onNotify(IDC_LIST, Notify::selChange, readAndUpdate);
  onNotify(IDC_REF_FILE, Notify::changed, readAndUpdate);
  onNotify(IDC_REF_FILE, Notify::killFocus, readAndUpdate);
  // The errors are recalculated only when the index really changed, since UpdateErrorUnits
  // rewrites the error column and sends a row-set update.
  onNotify(IDC_TOLERANCE_UNITS, Notify::selChange, [this](const Notification&) {
    const int before = m_nToleranceUnits;
    UpdateData(TRUE);
    if (m_nToleranceUnits != before) UpdateErrorUnits(static_cast<EPSDTolerType>(m_nToleranceUnits == 1));
  });
  // The message's rows are const, so a copy takes the page's unit before loading. wParam 1 adds to
  // the list; other values replace it.
  on(vxcaldlg::WM_PSD_CALIB_ROWS, [this](const Message& m) -> LRESULT {
    if (const auto* rows = m.ref.get<CPSDCalibListInfo>()) {
      CPSDCalibListInfo copy = *rows;
      copy.SetErrUnits(static_cast<EPSDTolerType>(m_nToleranceUnits == 1));
      ReloadData(copy, m.wParam == 1);
      UpdateButtons();
    }
    return 0;
  });
  // The receiving end of UpdateParentListInfoStruct, and the place where m_calibRows and the
  // sheet's copy are brought up to date.
  on(vxcaldlg::WM_PSD_CALIB_LISTED, [this](const Message& m) -> LRESULT {
    if (const auto* rows = m.ref.get<CPSDCalibListInfo>()) {
      ++m_listUpdates;
      m_calibRows = *rows;
      if (CPSDPropSheet* sheet = Sheet()) sheet->TakeCalibListInfo(*rows);
    }
    return 0;
  });
  on(vxcaldlg::WM_PSD_CALIB_INIT, [this](const Message&) -> LRESULT {
    InitPage();
    return 0;
  });
}

CPSDCalibPropPage::~CPSDCalibPropPage() = default;

CPSDPropSheet* CPSDCalibPropPage::Sheet() const { return static_cast<CPSDPropSheet*>(sheet()); }

void CPSDCalibPropPage::DoDataExchange(DataExchange* dx) {
  DDX_CBIndex(dx, IDC_INTENSITY_UNITS, m_nIntensityUnits);
  DDX_CBIndex(dx, IDC_TOLERANCE_UNITS, m_nToleranceUnits);
  DDX_CBIndex(dx, IDC_WEIGHT, m_nWeightFactor);
  DDX_Text(dx, IDC_REF_FILE, m_strRefFile);
  DDX_TextChecked(dx, IDC_MASS_TOLERANCE, m_dMassTolerance);
  DDX_TextChecked(dx, IDC_MIN_INTENSITY, m_dMinIntensity);
}

BOOL CPSDCalibPropPage::OnInitDialog() {
  Controls& c = controls();
  // The sorted combos put "% Relative area" before "% Relative intensity": the index is the enumeration value.
  for (UINT id : {26209u, 26208u}) c.insertItem(IDC_INTENSITY_UNITS, -1, LoadString(id));
  for (UINT id : {26210u, 26211u}) c.insertItem(IDC_TOLERANCE_UNITS, -1, LoadString(id));
  for (UINT id : {26212u, 26213u, 26214u}) c.insertItem(IDC_WEIGHT, -1, LoadString(id));
  // The combos must be filled by now, because InitPage writes the index members to them.
  InitPage();
  return TRUE;
}

// Also runs on request by message, so it reloads everything from the sheet and replaces the list
// instead of adding to it.
void CPSDCalibPropPage::InitPage() {
  if (CPSDPropSheet* sheet = Sheet()) {
    int weight = 0;
    sheet->GetInitCalibData(m_dMassTolerance, m_dMinIntensity, m_nToleranceUnits, m_nIntensityUnits, weight,
                            m_strRefFile);
    m_nWeightFactor = weight;
    // A copy is needed: ReloadData ends by sending the new list to the sheet through
    // TakeCalibListInfo, while these rows are its input.
    CPSDCalibListInfo rows = sheet->GetCalibListInfo();
    rows.SetErrUnits(static_cast<EPSDTolerType>(m_nToleranceUnits == 1));
    ReloadData(rows, false);
  }
  if (!m_strRefFile.empty()) LoadRefFile();
  UpdateData(FALSE);
  UpdateButtons();
}

// Reads into a local object, so m_arrFileRefs is replaced only after a successful import. A failed
// import clears the file name, which also disables Match.
BOOL CPSDCalibPropPage::LoadRefFile() {
  if (m_strRefFile.empty()) return FALSE;
  CRefMassFile file;
  file.m_fileName = m_strRefFile;
  if (!file.Import()) {
    // A page that is not on screen drops the name without a message.
    if (IsWindowVisible()) ask(LoadString(26217), MB_OK | MB_ICONEXCLAMATION);
    m_strRefFile.clear();
  }
  UpdateData(FALSE);
  UpdateButtons();
  if (m_strRefFile.empty()) return FALSE;
  m_arrFileRefs = file.m_entries;
  return TRUE;
}

// Derives each button's state afresh from the file name, the list, the selection and the solved
// flag, so it has to run after a change to any of them.
void CPSDCalibPropPage::UpdateButtons() {
  EnableControl(IDC_MATCH, !m_strRefFile.empty());
  EnableControl(IDC_SOLVE_PLOT, !m_list.empty());
  EnableControl(IDC_DELETE_ALL, !m_list.empty());
  EnableControl(IDC_DELETE_SELECTED, !controls().selectedItems(IDC_LIST).empty());
  EnableControl(IDC_APPLY, m_bSolvedNotApplied != 0);
  // A disabled control cannot keep the focus: the next enabled one in tab order takes it, else the file field.
  Controls& c = controls();
  const int focus = c.focusId();
  if (focus != 0 && c.isEnabled(focus)) return;
  // The sheet's tabs or its Close have it: the page is being left, and the focus goes where the person sent it.
  if (focus == 0 && c.focusBesideControls()) return;
  const std::vector<int>& order = TabOrder();
  // The search starts behind the control that lost its focus. After Apply has disabled itself, for
  // example, the next entry is the match list, which this method never disables.
  auto at = std::find(order.begin(), order.end(), focus);
  if (focus != 0 && at != order.end()) {
    for (auto it = at + 1; it != order.end(); ++it)
      if (c.isEnabled(*it)) {
        GotoDlgCtrl(*it);
        return;
      }
  }
  GotoDlgCtrl(IDC_REF_FILE);
}

// Action 0 carries a status text to the view.
void CPSDCalibPropPage::Status(UINT stringId) {
  std::string text = LoadString(stringId);
  if (CPSDPropSheet* sheet = Sheet()) send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 0, text);
}

LRESULT CPSDCalibPropPage::SendAction(WPARAM code) {
  CPSDPropSheet* sheet = Sheet();
  return sheet ? send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, code) : 0;
}

// The view puts its current engine into the slot. Without a sheet the slot stays empty, which
// callers must allow for.
vxcaldlg::EngineSlot CPSDCalibPropPage::AskEngine() {
  vxcaldlg::EngineSlot slot;
  if (CPSDPropSheet* sheet = Sheet()) send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 1, slot);
  return slot;
}

// False also when either engine is missing, so callers need no separate null check.
bool CPSDCalibPropPage::ActiveEngineCompatible() {
  vxcaldlg::EngineSlot active = AskEngine();
  return m_pCalEngine && active && m_pCalEngine->InspectCompatability(active.get());
}

void CPSDCalibPropPage::OnBrowse() {
  vxcaldlg::FileRequest request;
  request.filter = LoadString(26215) + "|" + LoadString(26216) + "||";
  request.folder = vxcaldlg::FolderOf(m_strRefFile);
  const std::string path = vxcaldlg::RunFileDialog(m_fileDialog, request);
  // An empty path means that no file was chosen; the current one stays.
  if (path.empty()) return;
  m_strRefFile = path;
  LoadRefFile();
}

// The engine is tied to the list: an empty list takes a new one from the view, while a filled list
// accepts more matches only if the view's present engine is compatible with the one its rows came
// from.
void CPSDCalibPropPage::OnMatch() {
  if (!UpdateData(TRUE)) return;
  if (m_list.empty()) {
    m_pCalEngine.reset();
    if (CPSDPropSheet* sheet = Sheet()) send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 1, m_pCalEngine);
    if (!m_pCalEngine) {
      ask(LoadString(26249), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  } else if (!ActiveEngineCompatible()) {
    ask(LoadString(26251), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  {
    // The inner block ends the wait state before the message about an empty result appears.
    korvane::ui::WaitScope wait;
    Status(26219);
    SendAction(2);
  }
  // Relies on the view having delivered its rows before SendAction returned.
  if (m_list.empty()) ask(LoadString(26252), MB_OK | MB_ICONINFORMATION);
}

void CPSDCalibPropPage::OnSolveAndPlot() {
  korvane::ui::WaitScope wait;
  if (DoSolve()) DoPlot();
}

// Copies the listed rows into three parallel arrays for the view, then asks it to fit. The result
// is TRUE only if the solved flag survived the request.
BOOL CPSDCalibPropPage::DoSolve() {
  if (m_list.empty()) {
    ask(LoadString(26220), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!ActiveEngineCompatible()) {
    ask(LoadString(26251), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  m_arrRefMasses.clear();
  m_arrPeaks.clear();
  m_arrMirrorRatios.clear();
  // One push to each array per row keeps entry i of all three belonging to the same match.
  for (const CPSDCalibListRow& r : m_calibRows.Rows()) {
    m_arrRefMasses.push_back(r.GetRefMassObj());
    m_arrPeaks.push_back(r.GetPeakMassObj());
    m_arrMirrorRatios.push_back(r.GetMirrorRatio());
  }
  Status(26221);
  // Set before the request because CalibFailed may clear it while the view is working. Set
  // afterwards, it would hide a failed fit and let OnSolveAndPlot go on to plot.
  m_bSolvedNotApplied = TRUE;
  SendAction(3);
  UpdateButtons();
  return m_bSolvedNotApplied;
}

void CPSDCalibPropPage::DoPlot() {
  Status(26224);
  SendAction(4);
  UpdateButtons();
}

void CPSDCalibPropPage::OnApplyCalibration() {
  if (!m_bSolvedNotApplied) return;
  korvane::ui::WaitScope wait;
  Status(26225);
  SendAction(5);
  m_bSolvedNotApplied = FALSE;
  UpdateButtons();
}

void CPSDCalibPropPage::CalibFailed() {
  m_bSolvedNotApplied = FALSE;
  UpdateButtons();
}

// One number per row in list order; a segment with several matches appears several times.
std::vector<long> CPSDCalibPropPage::GetCurSegmentNums() const {
  std::vector<long> out;
  for (const CPSDCalibListRow& r : m_calibRows.Rows()) out.push_back(r.GetSegementNum());
  return out;
}

// Lets the user pick a reference mass for one peak and adds the pair to the list. TRUE means that
// the editor was confirmed; ReloadData still leaves the row out if an equal one is listed.
BOOL CPSDCalibPropPage::AddPeak(const VXPeakTableElement* peak, long segment, VXAnalysisCalEngine* engine) {
  if (!peak || !engine) return FALSE;
  if (!m_list.empty()) {
    if (!m_pCalEngine || !m_pCalEngine->InspectCompatability(engine)) {
      ask(LoadString(26218), MB_OK | MB_ICONEXCLAMATION);
      return FALSE;
    }
  } else {
    // The page keeps its own copy and the caller keeps its engine. If the editor is cancelled, the
    // copy stays until the next match or added peak replaces it, as the list is still empty.
    m_pCalEngine.reset(engine->Copy());
  }
  // The editor works on a copy of the file's entries; what the user adds or changes there stays there.
  CRefMassFile file;
  file.m_fileName = m_strRefFile;
  file.m_entries = m_arrFileRefs;
  CRefMassDlg editor(false);
  // The editor gets plain pointers to the local file and the caller's peak, so both must live
  // until it has finished.
  editor.m_pRefMassFile = &file;
  editor.m_pPeak = peak;
  if (vxcaldlg::RunRefMassEditor(m_refMassRunner, editor) != IDOK) return FALSE;
  std::string text;
  double ratio = 0.0;
  // An engine without this parameter leaves the ratio at 0.
  if (engine->QueryParameter("PSDMirrorRatio", text) == CALPARAM_DONE) ratio = CrtAtof(text.c_str());
  CPSDCalibListInfo one;
  // The error of 0.0 is only a filler: ReloadData calculates the real one in the page's unit.
  one.AddRow(editor.m_refInfo, *peak, ratio, segment, 0.0);
  send(handle(), vxcaldlg::WM_PSD_CALIB_ROWS, 1, one);
  if (file.m_fileName != m_strRefFile) {
    m_strRefFile = file.m_fileName;
    UpdateData(FALSE);
  }
  return TRUE;
}

void CPSDCalibPropPage::ClearMatches() {
  ListClear(eMZ);
  UpdateButtons();
}

void CPSDCalibPropPage::OnDeleteAll() {
  // Reads the unit combo first, so that the emptied list gets the heading for the unit now
  // selected.
  UpdateData(TRUE);
  ListClear(static_cast<EPSDTolerType>(m_nToleranceUnits == 1));
  m_bSolvedNotApplied = FALSE;
  UpdateButtons();
}

void CPSDCalibPropPage::OnDeleteSelected() {
  std::vector<int> selected = controls().selectedItems(IDC_LIST);
  if (!selected.empty()) {
    // One pass and one row-set update for the whole selection.
    std::vector<bool> drop(m_list.size(), false);
    for (int row : selected)
      if (row >= 0 && row < static_cast<int>(m_list.size())) drop[static_cast<size_t>(row)] = true;
    std::vector<std::unique_ptr<ListRow>> kept;
    kept.reserve(m_list.size());
    for (size_t i = 0; i < m_list.size(); ++i)
      if (!drop[i]) kept.push_back(std::move(m_list[i]));
    m_list = std::move(kept);
    FillList();
    UpdateParentListInfoStruct();
  }
  if (m_list.empty()) m_bSolvedNotApplied = FALSE;
  UpdateButtons();
}

// Returns FALSE only for Cancel. Yes applies the pending solution, No gives it up by clearing the
// flag, and with nothing pending no question is asked.
BOOL CPSDCalibPropPage::AskSaveCalibration() {
  if (!m_bSolvedNotApplied) return TRUE;
  const int answer = ask(LoadString(26226), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return FALSE;
  if (answer == IDYES) {
    OnApplyCalibration();
  } else {
    m_bSolvedNotApplied = FALSE;
    UpdateButtons();
  }
  return TRUE;
}

// If the fields do not read, the question is not asked at all.
BOOL CPSDCalibPropPage::QueryClose() { return UpdateData(TRUE) && AskSaveCalibration(); }

void CPSDCalibPropPage::OnOK() {
  if (QueryClose()) return;
  // Tells the sheet that this page refused, so that its close does not go through.
  if (CPSDPropSheet* sheet = Sheet()) sheet->SetCalibClosedOK(FALSE);
}

// Sends no row-set update, so m_calibRows keeps its last rows after the list is gone.
void CPSDCalibPropPage::TearDownList() { DeleteListContents(); }

// The base class is reached only when the fields read and the question about a pending solution
// was not cancelled.
BOOL CPSDCalibPropPage::OnKillActive() {
  if (!UpdateData(TRUE) || !AskSaveCalibration()) return FALSE;
  return PropertyPage::OnKillActive();
}

// The list.

void CPSDCalibPropPage::SetBlankListCtrl(EPSDTolerType units) {
  Controls& c = controls();
  m_eErrUnits = units;
  const int width = m_nListWidth / 5;
  c.insertColumn(IDC_LIST, 0, LoadString(26203), width);
  c.insertColumn(IDC_LIST, 1, LoadString(26204), width);
  c.insertColumn(IDC_LIST, 2, LoadString(26205), width);
  m_strErrorTitle = LoadString(units == ePPM ? 26207 : 26206);
  c.insertColumn(IDC_LIST, 3, m_strErrorTitle, width);
  m_nColumns = 4;
}

// Leaves the control without columns and informs nobody; callers that go on using the list add the
// columns again and send the update.
void CPSDCalibPropPage::DeleteListContents() {
  m_list.clear();
  controls().clearItems(IDC_LIST);
  for (int col = controls().columnCount(IDC_LIST) - 1; col >= 0; --col) controls().deleteColumn(IDC_LIST, col);
  m_nColumns = 0;
}

// For a reference of 500 and a peak of 500.01 the error is 0.01, or 20 in ppm. A reference of 0 in
// ppm gives a value that is not finite, which RowTexts and the sort handle separately.
double CPSDCalibPropPage::CalcError(double ref, double peak) const {
  const double diff = peak - ref;
  return m_eErrUnits == ePPM ? diff * 1000000.0 / ref : diff;
}

void CPSDCalibPropPage::RowTexts(const ListRow& r, std::string out[4]) const {
  out[0] = StringPrintf("%.3f", r.row.GetRefMassVal());
  out[1] = StringPrintf("%.3f", r.row.GetPeakMassVal());
  out[2] = StringPrintf("%.4f", r.row.GetMirrorRatio());
  const double e = r.row.GetError();
  // A reference mass of 0 has no relative error.
  out[3] = !std::isfinite(e) ? std::string("INF") : StringPrintf(r.shortError ? "%.3f" : "%.5lf", e);
}

// Redraws in m_list order. Deleting by selected row and rewriting the error cells both depend on
// control row and m_list index being the same.
void CPSDCalibPropPage::FillList() {
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  std::string texts[4];
  for (const auto& r : m_list) {
    RowTexts(*r, texts);
    const int row = c.insertItem(IDC_LIST, -1, texts[0]);
    for (int col = 1; col < 4; ++col) c.setItemText(IDC_LIST, row, col, texts[col]);
  }
}

// Replaces the list or adds to it, dropping rows that are already listed or come twice in the
// input. When adding, the columns must exist and the current error unit stays.
void CPSDCalibPropPage::ReloadData(const CPSDCalibListInfo& rows, bool append) {
  if (!append) {
    DeleteListContents();
    SetBlankListCtrl(rows.GetErrUnits());
  }
  if (rows.GetNumRows() > 0) {
    std::vector<std::unique_ptr<ListRow>> incoming;
    incoming.reserve(static_cast<size_t>(rows.GetNumRows()));
    for (const CPSDCalibListRow& r : rows.Rows()) {
      auto row = std::make_unique<ListRow>();
      row->row = r;
      // The sender's error is ignored, since it may be in another unit or not calculated at all.
      row->row.SetErrorVal(CalcError(r.GetRefMassVal(), r.GetPeakMassVal()));
      incoming.push_back(std::move(row));
    }
    // Rows equal in everything but the error are listed once.
    std::vector<std::unique_ptr<CPSDCalibListRow>> listed, fresh;
    std::vector<std::unique_ptr<ListRow>> keep;
    // Maps a row's hash to its position in "all", so each new row is compared with a few
    // candidates instead of the whole list.
    std::unordered_multimap<size_t, size_t> seen;
    const auto hash = [](const CPSDCalibListRow& r) {
      // The hash only narrows the search and operator== decides. Any field used here must
      // therefore count in that comparison, or equal rows could hash differently and both be
      // listed.
      return vxcaldlg::HashMix(
          vxcaldlg::HashMix(vxcaldlg::HashMix(static_cast<size_t>(r.GetSegementNum()), r.GetRefMassVal()),
                            r.GetPeakMassObj().apexX),
          r.GetMirrorRatio());
    };
    std::vector<const CPSDCalibListRow*> all;
    // The comma operator matters: the position is recorded before push_back increases the size.
    for (const auto& r : m_list) seen.emplace(hash(r->row), all.size()), all.push_back(&r->row);
    for (auto& r : incoming) {
      const size_t h = hash(r->row);
      bool duplicate = false;
      for (auto [it, end] = seen.equal_range(h); it != end; ++it)
        if (*all[it->second] == r->row) {
          duplicate = true;
          break;
        }
      if (duplicate) continue;
      seen.emplace(h, all.size());
      // Points into the row object, which stays in place when its unique_ptr moves to "keep" on
      // the next line. Later input rows are thus compared with earlier ones too.
      all.push_back(&r->row);
      keep.push_back(std::move(r));
    }
    // The reference mass is the key by which the new rows are merged in.
    vxcaldlg::MergeByValue(m_list, std::move(keep), [](const ListRow& r) { return r.row.GetRefMassVal(); });
    FillList();
  }
  // Sent for an empty row set as well, so the page's and the sheet's copies are emptied along with
  // the list.
  UpdateParentListInfoStruct();
}

// Recalculates the errors from the stored masses and rewrites just the heading and cells of column
// 3, without rebuilding the list.
void CPSDCalibPropPage::UpdateErrorUnits(EPSDTolerType units) {
  m_eErrUnits = units;
  m_strErrorTitle = LoadString(units == ePPM ? 26207 : 26206);
  controls().setColumnTitle(IDC_LIST, 3, m_strErrorTitle);
  std::string texts[4];
  for (size_t i = 0; i < m_list.size(); ++i) {
    ListRow& r = *m_list[i];
    r.row.SetErrorVal(CalcError(r.row.GetRefMassVal(), r.row.GetPeakMassVal()));
    // From here on the row shows three decimals, so 0.01 reads "0.010" instead of "0.01000". Rows
    // added later start with five again.
    r.shortError = true;
    RowTexts(r, texts);
    controls().setItemText(IDC_LIST, static_cast<int>(i), 3, texts[3]);
  }
  UpdateParentListInfoStruct();
}

// Builds a fresh row set in list order and sends it to the page itself. Whatever changes m_list
// has to end here, or DoSolve would work with old rows.
void CPSDCalibPropPage::UpdateParentListInfoStruct() {
  CPSDCalibListInfo info;
  info.Reserve(m_list.size());
  for (const auto& r : m_list) info.AddRow(r->row);
  send(handle(), vxcaldlg::WM_PSD_CALIB_LISTED, 0, info);
}

// The old columns must go before SetBlankListCtrl inserts new ones, otherwise they would be there
// twice.
void CPSDCalibPropPage::ListClear(EPSDTolerType units) {
  DeleteListContents();
  SetBlankListCtrl(units);
  UpdateParentListInfoStruct();
}

void CPSDCalibPropPage::OnColumnClick(int column) {
  if (column < 0 || column > 3) return;
  s_sortOrder[column] = -s_sortOrder[column];
  const int direction = s_sortOrder[column];
  // Errors sort by size without regard to sign: ascending, 3 stands before -5.
  const auto key = [column](const ListRow& r) {
    switch (column) {
      case 0:
        return r.row.GetRefMassVal();
      case 1:
        return r.row.GetPeakMassVal();
      case 2:
        return r.row.GetMirrorRatio();
      default:
        return std::fabs(r.row.GetError());
    }
  };
  // -1 sorts ascending, 1 descending; an error without a value stands last either way.
  std::stable_sort(m_list.begin(), m_list.end(), [&](const auto& a, const auto& b) {
    const double ka = key(*a), kb = key(*b);
    const bool fa = std::isfinite(ka), fb = std::isfinite(kb);
    // Two errors without a value count as equal and keep their order. Comparing them directly
    // could break the consistent ordering that stable_sort requires, since a NaN is neither less
    // nor greater than anything.
    if (fa != fb) return fa;
    if (!fa) return false;
    return direction < 0 ? ka < kb : ka > kb;
  });
  FillList();
  // The new order reaches m_calibRows too, so the next solve hands over its arrays in the order
  // shown.
  UpdateParentListInfoStruct();
}
