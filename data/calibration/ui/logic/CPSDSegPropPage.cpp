/*
 * Shows the precursor mass and a sortable segment list in which each maximum stitch mass is the
 * precursor mass times the segment's mirror ratio. A mass changed by the user stays pending,
 * marked by an asterisk in the label, until it is applied or reverted; leaving the page or closing
 * the sheet with a pending mass asks which. Stitching and applying are requests sent to the
 * sheet's parent view. m_list and m_stitchTexts hold what is listed, and m_segRows is the copy
 * that the sheet reads back.
 */
#include "data/calibration/ui/logic/CPSDSegPropPage.h"

#include "data/calibration/ui/logic/CPSDPropSheet.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"
#include "platform/ui/core/WaitScope.h"

#include <algorithm>
#include <numeric>

using namespace korvane::ui;

// One direction per column, shared by all pages of this class and reset by the constructor.
// OnColClick flips the sign before sorting, so 1 means that the next click sorts ascending.
int CPSDSegPropPage::m_iSortOrderArr[3] = {1, 1, 1};

void CPSDSegPropPage::InitSortOrderArr() { std::fill(std::begin(m_iSortOrderArr), std::end(m_iSortOrderArr), 1); }
int CPSDSegPropPage::SortOrder(int column) { return column >= 0 && column < 3 ? m_iSortOrderArr[column] : 1; }

CPSDSegPropPage::CPSDSegPropPage() : PropertyPage(IDD, "Segments") {
  InitSortOrderArr();
  onNotify(IDC_CHANGE, Notify::clicked, [this](const Notification&) { OnBtnChangeMass(); });
  onNotify(IDC_STITCH, Notify::clicked, [this](const Notification&) { OnBtnStitch(); });
  onNotify(IDC_APPLY, Notify::clicked, [this](const Notification&) { OnBtnApply(); });
  onNotify(IDC_LIST, Notify::doubleClicked, [this](const Notification&) { OnDblclkPSDSegmentsList(); });
  onNotify(IDC_LIST, Notify::headerClick, [this](const Notification& n) { OnColClick(n.column); });
  on(vxcaldlg::WM_PSD_SEG_INIT, [this](const Message&) -> LRESULT {
    InitPage();
    return 0;
  });
  on(vxcaldlg::WM_PSD_SEG_ROWS, [this](const Message& m) -> LRESULT {
    // Reloaded with the page's own mass, which may be a pending one the sheet doesn't have yet.
    if (const auto* rows = m.ref.get<CPSDSegListInfo>()) ReloadData(*rows, m_dCurPrecMass);
    return 0;
  });
  on(vxcaldlg::WM_PSD_SEG_LISTED, [this](const Message& m) -> LRESULT {
    if (const auto* rows = m.ref.get<CPSDSegListInfo>()) {
      ++m_listUpdates;
      m_segRows = *rows;
    }
    return 0;
  });
}

CPSDSegPropPage::~CPSDSegPropPage() = default;

CPSDPropSheet* CPSDSegPropPage::Sheet() const { return static_cast<CPSDPropSheet*>(sheet()); }

BOOL CPSDSegPropPage::OnInitDialog() {
  PropertyPage::OnInitDialog();
  InitPage();
  return TRUE;
}

// Runs when the window is made and again on WM_PSD_SEG_INIT. The mass is fetched before
// ReloadData, which computes the shown stitch masses from it.
void CPSDSegPropPage::InitPage() {
  CPSDSegListInfo rows;
  if (CPSDPropSheet* sheet = Sheet()) {
    sheet->GetInitSegData(m_dCurPrecMass);
    rows = sheet->GetSegListInfo();
  }
  ReloadData(rows, m_dCurPrecMass);
  ShowMass();
  m_dSavedPrecMass = m_dCurPrecMass;
  UpdateBtnState();
}

void CPSDSegPropPage::ShowMass() { SetDlgItemText(IDC_PREC_MASS, StringPrintf("%g", m_dCurPrecMass)); }

// An unchanged mass is shown again but leaves the rows alone, so they keep the stitch masses they
// were loaded with.
void CPSDSegPropPage::SetPrecMass(double mass) {
  const double old = m_dCurPrecMass;
  m_dCurPrecMass = mass;
  ShowMass();
  if (mass != old) UpdateMaxStitchMass(mass);
}

void CPSDSegPropPage::SetLabel(bool pending) {
  std::string label = GetDlgItemText(IDC_LABEL);
  if (label.empty()) label = "Precursor mass:";
  // Cuts the old ending first, so marks don't pile up: "Precursor mass*:" becomes "Precursor mass"
  // and then gets its new ending. A label with neither character is kept whole.
  label.resize(std::min(label.size(), label.find_first_of("*:")));
  SetDlgItemText(IDC_LABEL, label + (pending ? "*:" : ":"));
}

void CPSDSegPropPage::UpdateBtnState() { EnableControl(IDC_APPLY, m_bPrecMassChanged != 0); }

void CPSDSegPropPage::OnBtnChangeMass() {
  CPSDPrecMassChangeDlg dlg(m_dCurPrecMass);
  const int code = m_precMassRunner ? m_precMassRunner(dlg) : dlg.DoModal();
  if (code != IDOK || dlg.GetPrecMass() == m_dCurPrecMass) return;
  // The saved mass stays the one last applied, however many changes wait.
  m_bPrecMassChanged = TRUE;
  SetPrecMass(dlg.GetPrecMass());
  SetLabel(true);
  UpdateBtnState();
}

// A pending mass travels with the request, as the view hasn't been given it yet; otherwise the
// plain stitch message is enough.
void CPSDSegPropPage::DoStitching() {
  CPSDPropSheet* sheet = Sheet();
  if (!sheet) return;
  if (!m_bPrecMassChanged)
    send(sheet->GetParentView(), vxcaldlg::WM_PSD_STITCH, 0);
  else
    send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 4, m_dCurPrecMass);
}

void CPSDSegPropPage::DoApply() {
  if (CPSDPropSheet* sheet = Sheet()) {
    std::string text = LoadString(26247);
    send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 0, text);
    send(sheet->GetParentView(), vxcaldlg::WM_PSD_ACTION, 5, m_dCurPrecMass);
  }
  SetLabel(false);
  // Taken after the sends: if the view answers one of them with CalibFailed, the current mass is
  // already back at the saved one and the old value survives.
  m_dSavedPrecMass = m_dCurPrecMass;
  m_bPrecMassChanged = FALSE;
  UpdateBtnState();
  // Matches made against the old precursor mass no longer hold.
  if (CPSDPropSheet* sheet = Sheet(); sheet && sheet->CalibPage().created()) sheet->CalibPage().ClearMatches();
}

void CPSDSegPropPage::OnBtnStitch() {
  korvane::ui::WaitScope wait;
  DoStitching();
}

void CPSDSegPropPage::OnBtnApply() {
  korvane::ui::WaitScope wait;
  // Must come before DoApply, which clears m_bPrecMassChanged; the other way round, DoStitching
  // would send the plain message without the mass.
  DoStitching();
  DoApply();
}

// TRUE lets the page go: nothing was pending, or the mass was applied on Yes or put back on No.
// Cancel returns FALSE and leaves the mass pending.
BOOL CPSDSegPropPage::ClosePageCleanUp() {
  if (!m_bPrecMassChanged) return TRUE;
  const int answer = ask(LoadString(26248), MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return FALSE;
  if (answer == IDYES) {
    OnBtnApply();
  } else {
    SetPrecMass(m_dSavedPrecMass);
    SetLabel(false);
    m_bPrecMassChanged = FALSE;
    UpdateBtnState();
  }
  return TRUE;
}

void CPSDSegPropPage::OnOK() {
  if (ClosePageCleanUp()) return;
  // OnOK returns nothing, so a veto goes into the sheet's flag, which DoClose tests right after
  // this call.
  if (CPSDPropSheet* sheet = Sheet()) sheet->SetSegPageClosedOK(FALSE);
}

BOOL CPSDSegPropPage::OnKillActive() {
  if (!ClosePageCleanUp()) return FALSE;
  return PropertyPage::OnKillActive();
}

void CPSDSegPropPage::TearDownList() { DeleteListContents(); }

void CPSDSegPropPage::CalibFailed() {
  SetPrecMass(m_dSavedPrecMass);
  SetLabel(false);
  m_bPrecMassChanged = FALSE;
  UpdateBtnState();
}

void CPSDSegPropPage::OnDblclkPSDSegmentsList() {
  const std::vector<int> selected = controls().selectedItems(IDC_LIST);
  if (selected.empty() || selected.front() >= static_cast<int>(m_list.size())) return;
  // Sorting moves rows, so the segment comes from the row's entry number and not its position. The
  // view gets it counted from 0: entry 3 is sent as 2.
  const int entry = m_list[static_cast<size_t>(selected.front())].GetEntryIdx();
  if (CPSDPropSheet* sheet = Sheet())
    send(sheet->GetParentView(), vxcaldlg::WM_PSD_SEGMENT_PICKED, 0, static_cast<LPARAM>(entry - 1));
}

// The list.

void CPSDSegPropPage::SetBlankListCtrl() {
  Controls& c = controls();
  const int width = m_nListWidth / 5;
  for (UINT id : {26200u, 26201u, 26202u}) c.insertColumn(IDC_LIST, -1, LoadString(id), width);
  m_nColumns = 3;
}

void CPSDSegPropPage::DeleteListContents() {
  m_list.clear();
  m_stitchTexts.clear();
  controls().clearItems(IDC_LIST);
  // Deleted from the last to the first, so the remaining indexes stay valid.
  for (int col = controls().columnCount(IDC_LIST) - 1; col >= 0; --col) controls().deleteColumn(IDC_LIST, col);
  m_nColumns = 0;
}

void CPSDSegPropPage::Clear() {
  DeleteListContents();
  SetBlankListCtrl();
}

void CPSDSegPropPage::FillList() {
  Controls& c = controls();
  c.clearItems(IDC_LIST);
  for (size_t i = 0; i < m_list.size(); ++i) {
    const CPSDSegListRow& r = m_list[i];
    const int row = c.insertItem(IDC_LIST, -1, StringPrintf("%d", r.GetEntryIdx()));
    c.setItemText(IDC_LIST, row, 1, StringPrintf("%.3f", r.GetMirrorRatio()));
    // m_stitchTexts must have one text for each row of m_list, in the same order.
    c.setItemText(IDC_LIST, row, 2, m_stitchTexts[i]);
  }
}

void CPSDSegPropPage::ReloadData(const CPSDSegListInfo& rows, double precMass) {
  if (rows.GetNumRows() == 0) {
    Clear();
    return;
  }
  DeleteListContents();
  SetBlankListCtrl();
  m_list = rows.Rows();
  // Shown only: the rows keep their own maximum stitch mass until the precursor mass changes.
  for (const CPSDSegListRow& r : m_list) m_stitchTexts.push_back(StringPrintf("%.3f", precMass * r.GetMirrorRatio()));
  FillList();
  UpdateParentListInfoStruct();
}

// Unlike ReloadData, this also stores the product in the rows: mass 2000 and ratio 0.75 store 1500
// and show "1500.000000".
void CPSDSegPropPage::UpdateMaxStitchMass(double precMass) {
  for (size_t i = 0; i < m_list.size(); ++i) {
    const double mass = precMass * m_list[i].GetMirrorRatio();
    m_list[i].SetMaxStitchMass(mass);
    m_stitchTexts[i] = StringPrintf("%lf", mass);
    controls().setItemText(IDC_LIST, static_cast<int>(i), 2, m_stitchTexts[i]);
  }
  UpdateParentListInfoStruct();
}

// The message goes to the page's own window, where the handler set in the constructor copies the
// rows to m_segRows and counts the update.
void CPSDSegPropPage::UpdateParentListInfoStruct() {
  CPSDSegListInfo info;
  for (const CPSDSegListRow& r : m_list) info.Append(r);
  send(handle(), vxcaldlg::WM_PSD_SEG_LISTED, 0, info);
}

void CPSDSegPropPage::OnColClick(int column) {
  if (column < 0 || column > 2) return;
  m_iSortOrderArr[column] = -m_iSortOrderArr[column];
  const int direction = m_iSortOrderArr[column];
  const auto key = [column](const CPSDSegListRow& r) {
    // Column 2 sorts by the mass stored in the row, not by the text shown.
    return column == 0 ? static_cast<double>(r.GetEntryIdx()) : column == 1 ? r.GetMirrorRatio() : r.GetMaxStitchMass();
  };
  // Indexes are sorted in place of rows, so that rows and their texts can be rearranged alike.
  std::vector<size_t> order(m_list.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const double ka = key(m_list[a]), kb = key(m_list[b]);
    // Both directions compare strictly, as the sort requires; equal rows keep their order either
    // way.
    return direction < 0 ? ka < kb : ka > kb;
  });
  std::vector<CPSDSegListRow> rows;
  std::vector<std::string> texts;
  for (size_t i : order) {
    rows.push_back(m_list[i]);
    texts.push_back(m_stitchTexts[i]);
  }
  m_list = std::move(rows);
  m_stitchTexts = std::move(texts);
  FillList();
  UpdateParentListInfoStruct();
}
