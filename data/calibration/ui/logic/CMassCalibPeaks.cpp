/*
 * Keeps a list of peak-to-reference matches and the report list that shows them in step, so that
 * row i of the control is m_rows[i]. AddMatches and SortByColumn rearrange m_rows and then redraw
 * everything through Fill, while a change of unit or a deletion touches just the cells or row
 * concerned. SetLabels has to create the columns before rows can show their texts. The context
 * menu works in two steps: opening it remembers a row, and choosing its entry deletes that row.
 */
#include "data/calibration/ui/logic/CMassCalibPeaks.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>

// Columns go from the last to the first, so the indexes still to be deleted do not shift.
void CMassCalibPeaks::SetLabels() {
  for (int col = controls_.columnCount(listId_) - 1; col >= 0; --col) controls_.deleteColumn(listId_, col);
  controls_.insertColumn(listId_, 0, "Reference Mass", 100);
  controls_.insertColumn(listId_, 1, "Peak Mass", 100);
  controls_.insertColumn(listId_, 2, m_nDiffUnits == 1 ? "Diff (ppm)" : "Diff (Da)", 72);
}

// For a reference of 1000 and a peak of 1000.005 this gives "0.0050" in Da and "5.0000" in ppm. A
// reference of 0 or less has no ppm value and shows INF.
std::string CMassCalibPeaks::DiffText(const CMatchHit& m) const {
  const double ref = m.reference.mass;
  const double diff = m.peak.centroidX - ref;
  if (m_nDiffUnits != 1) return StringPrintf("%.4lf", diff);
  return ref > 0 ? StringPrintf("%.4lf", diff * 1000000.0 / ref) : std::string("INF");
}

void CMassCalibPeaks::Fill() {
  controls_.clearItems(listId_);
  for (const auto& m : m_rows) {
    const int row = controls_.insertItem(listId_, -1, StringPrintf("%.5lf", m->reference.mass));
    controls_.setItemText(listId_, row, 1, StringPrintf("%.5lf", m->peak.centroidX));
    controls_.setItemText(listId_, row, 2, DiffText(*m));
  }
}

// Null entries are skipped and not counted, and the caller's vector is left empty. With x listed,
// handing in a, null, b gives b, a, x and returns 2.
int CMassCalibPeaks::AddMatches(std::vector<std::unique_ptr<CMatchHit>>& matches) {
  int handled = 0;
  std::vector<std::unique_ptr<CMatchHit>> top;
  for (auto& m : matches)
    if (m) {
      top.push_back(std::move(m));
      ++handled;
    }
  matches.clear();
  // Each one inserted at the top: the last handed in stands first.
  std::reverse(top.begin(), top.end());
  for (auto& m : m_rows) top.push_back(std::move(m));
  m_rows = std::move(top);
  Fill();
  return handled;
}

void CMassCalibPeaks::SetDiffUnits(int units) {
  m_nDiffUnits = units;
  controls_.setColumnTitle(listId_, 2, units == 1 ? "Diff (ppm)" : "Diff (Da)");
  for (size_t i = 0; i < m_rows.size(); ++i)
    controls_.setItemText(listId_, static_cast<int>(i), 2, DiffText(*m_rows[i]));
}

std::string CMassCalibPeaks::OpenContextMenu() {
  if (m_bMenuOpen) return {};
  m_bMenuOpen = true;
  const std::vector<int> selected = controls_.selectedItems(listId_);
  m_nMenuRow = selected.empty() ? -1 : selected.front();
  return m_nMenuRow < 0 ? std::string("No data is selected") : StringPrintf("Delete Item %d", m_nMenuRow);
}

// The row was remembered when the menu opened, so it is checked against the present size before
// anything is erased.
void CMassCalibPeaks::ChooseContextEntry() {
  if (!m_bMenuOpen) return;
  m_bMenuOpen = false;
  if (m_nMenuRow < 0 || m_nMenuRow >= static_cast<int>(m_rows.size())) return;
  m_rows.erase(m_rows.begin() + m_nMenuRow);
  controls_.deleteItem(listId_, m_nMenuRow);
}

// An unknown column gives every row the same key, and the stable sort then leaves the order as it
// was.
void CMassCalibPeaks::SortByColumn(int column) {
  const auto key = [column](const CMatchHit& m) {
    switch (column) {
      case 0:
        return m.reference.mass;
      case 1:
        return m.peak.centroidX;
      case 2:
        return std::fabs(m.peak.centroidX - m.reference.mass);
      default:
        return 0.0;
    }
  };
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
  Fill();
}

void CMassCalibPeaks::Clear() {
  m_rows.clear();
  controls_.clearItems(listId_);
}
