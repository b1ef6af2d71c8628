/*
 * Runs the small modal dialogs the method editor opens for one task each. The contact and tag
 * dialogs load their controls in OnInitDialog and store the choice only in OnOK, so leaving them
 * any other way keeps the old data. The contact dialog writes into the caller's own table, which
 * must therefore outlive it, while the tag dialog keeps its mask for the caller to fetch. The
 * error dialog only displays its copied references, and the mass-pair dialog works entirely within
 * its grid.
 */
#include "data/records/ui/logic/MsMethodSubDlgs.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/DataExchange.h"
#include "platform/ui/core/MessageBox.h"

#include <cstdlib>

using namespace korvane::ui;

MsContactOutDlg::MsContactOutDlg() : DialogBase(IDD) {
  m_radio.fill(2);
  for (int id : kRowIds)
    for (int k = 0; k < 3; ++k)
      onNotify(id + k, Notify::clicked, [this](const Notification&) {
        // A click marks the dialog as modified without comparing the new state with the old one.
        setTitle(m_title + " *");
        m_modified = TRUE;
      });
}

int MsContactOutDlg::Rows() const {
  // No table gives 0 rows, and entries past the sixth are neither shown nor written.
  return m_table ? static_cast<int>(std::min<size_t>(m_table->state.size(), kRows)) : 0;
}

void MsContactOutDlg::DoDataExchange(DataExchange* dx) {
  for (int i = 0; i < kRows; ++i) DDX_Radio(dx, {kRowIds[i], kRowIds[i] + 1, kRowIds[i] + 2}, m_radio[i]);
}

BOOL MsContactOutDlg::OnInitDialog() {
  for (int i = 0; i < Rows(); ++i) {
    const uint32_t s = m_table->state[i];
    // A state that is neither open nor closed shows as Ignore, and OK then stores it as
    // IO_CONTACT_IGNORE.
    m_radio[i] = s == IO_CONTACT_OPEN ? 0 : s == IO_CONTACT_CLOSE ? 1 : 2;
  }
  // Outputs 3 and 4 are not wired; rows the table has no entry for have nothing to write to.
  for (int i = 0; i < kRows; ++i) {
    // The index counts from 0, so 2 and 3 are outputs 3 and 4.
    const bool on = i < Rows() && i != 2 && i != 3;
    for (int k = 0; k < 3; ++k) EnableControl(kRowIds[i] + k, on);
  }
  setTitle(m_title);
  m_modified = FALSE;
  UpdateData(FALSE);
  return TRUE;
}

void MsContactOutDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  static constexpr uint32_t kStates[3] = {IO_CONTACT_OPEN, IO_CONTACT_CLOSE, IO_CONTACT_IGNORE};
  // An index outside 0..2, as when no radio is checked, is stored as Ignore instead of reading
  // past kStates.
  for (int i = 0; i < Rows(); ++i) m_table->state[i] = kStates[m_radio[i] >= 0 && m_radio[i] < 3 ? m_radio[i] : 2];
  EndDialog(IDOK);
}

void MsMethodEditErrorDlg::SetReferences(const UINT& count, const _MsMethodErrorTable* table) {
  // A null table gives an empty list whatever the count says.
  m_refs.assign(table, table + (table ? count : 0));
}

BOOL MsMethodEditErrorDlg::OnInitDialog() {
  Controls& c = controls();
  // Old rows and columns go first, so opening the dialog again does not add a second pair of
  // columns.
  c.clearItems(IDC_LIST);
  while (c.columnCount(IDC_LIST) > 0) c.deleteColumn(IDC_LIST, 0);
  c.insertColumn(IDC_LIST, 0, "Segment #", 70);
  c.insertColumn(IDC_LIST, 1, "Event #", 60);
  for (const _MsMethodErrorTable& ref : m_refs) {
    const int row = c.insertItem(IDC_LIST, -1, "Blank");
    c.setItemText(IDC_LIST, row, 0, StringPrintf("%d", static_cast<int>(ref.segNo)));
    // With "%.d" a zero prints as nothing, so a reference to segment 3 with event 0 shows "3" and
    // an empty event cell.
    c.setItemText(IDC_LIST, row, 1, StringPrintf("%.d", static_cast<int>(ref.eventNo)));
  }
  SetDlgItemText(IDC_TEXT, m_text);
  return TRUE;
}

const std::array<MsMethodEvntTypeDlg::Box, 10> MsMethodEvntTypeDlg::kBoxes{{
    {IDC_NEGATIVE, 0x00000001u, "&Negative polarity"},
    {IDC_CID, 0x00000002u, "In-source &CID"},
    {25188, 0x01000000u, "Event Tag 1"},
    {25189, 0x02000000u, "Event Tag 2"},
    {25190, 0x04000000u, "Event Tag 3"},
    {25191, 0x08000000u, "Event Tag 4"},
    {25192, 0x10000000u, "Event Tag 5"},
    {25193, 0x20000000u, "Event Tag 6"},
    {25194, 0x40000000u, "Event Tag 7"},
    {25195, 0x80000000u, "Event Tag 8"},
}};

BOOL MsMethodEvntTypeDlg::OnInitDialog() {
  for (const Box& b : kBoxes) CheckDlgButton(b.id, (m_mask & b.bit) ? 1 : 0);
  return TRUE;
}

void MsMethodEvntTypeDlg::OnOK() {
  // The mask is rebuilt from the boxes alone, so a bit without a box is dropped: 0x01000005 comes
  // back as 0x01000001.
  m_mask = 0;
  for (const Box& b : kBoxes)
    if (IsDlgButtonChecked(b.id) == 1) m_mask |= b.bit;
  EndDialog(IDOK);
}

MassPairTableDlg::MassPairTableDlg() : DialogBase(IDD) {
  m_grid.SetColCount(5);
  m_grid.SetRowCount(10);
  onNotify(IDC_CLEAR, Notify::clicked, [this](const Notification&) { OnClear(); });
  onNotify(IDC_CALCULATE, Notify::clicked, [this](const Notification&) { OnCalculate(); });
}

void MassPairTableDlg::OnClear() { m_grid.ClearCells(1, 1, m_grid.GetRowCount(), m_grid.GetColCount()); }

void MassPairTableDlg::OnCalculate() {
  // Complete rows from the top; there is no fixed limit on their number.
  std::vector<std::pair<int, double>> rows;
  for (int r = 1; r <= m_grid.GetRowCount(); ++r) {
    const std::string& a = m_grid.GetValue(r, 2);
    const std::string& b = m_grid.GetValue(r, 3);
    // The first row lacking either mass ends the scan: with rows 1, 2 and 4 filled, only 1 and 2
    // are taken.
    if (a.empty() || b.empty()) break;
    rows.emplace_back(r, CrtAtof(a.c_str()));
  }
  if (rows.empty()) {
    ask("You must provide at least\n one pair of masses", MB_OK);
    return;
  }
  for (const auto& [r, value] : rows) {
    m_grid.SetValue(r, 4, StringPrintf("%.13g", 0.0));
    m_grid.SetValue(r, 5, StringPrintf("%.13g", value));
  }
}
