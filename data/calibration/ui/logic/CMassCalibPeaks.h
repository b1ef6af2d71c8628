// A list of peak-to-reference matches with a difference column in Da or ppm and a one-entry context menu. It works
// on the report list `listId` of a dialog's controls and owns the listed matches.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "platform/ui/core/Controls.h"

#include <memory>
#include <string>
#include <vector>

class CMassCalibPeaks {
 public:
  CMassCalibPeaks(korvane::ui::Controls& controls, int listId) : controls_(controls), listId_(listId) {}
  ~CMassCalibPeaks() = default;

  void SetLabels();
  // Each match goes to the top; the list takes ownership. Returns the number handled.
  int AddMatches(std::vector<std::unique_ptr<CMatchHit>>& matches);
  void SetDiffUnits(int units);
  int GetDiffUnits() const { return m_nDiffUnits; }
  // The context menu's one entry: "Delete Item %d" for the selected row, else "No data is selected". While a menu
  // is open a second one does not open (empty text).
  std::string OpenContextMenu();
  // Chooses the open menu's entry; the delete entry frees the row's match.
  void ChooseContextEntry();
  void CloseContextMenu() { m_bMenuOpen = false; }
  void SortByColumn(int column);
  void Clear();
  const std::vector<std::unique_ptr<CMatchHit>>& Rows() const { return m_rows; }

 private:
  std::string DiffText(const CMatchHit& m) const;
  void Fill();

  korvane::ui::Controls& controls_;
  int listId_;
  int m_nDiffUnits = 0;  // 0 Da, 1 ppm
  bool m_bMenuOpen = false;
  int m_nMenuRow = -1;
  std::vector<std::unique_ptr<CMatchHit>> m_rows;
};
