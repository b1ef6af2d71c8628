// The protein calculator's results as the results window shows them: the rows numbered in order, their cells,
// the sort by a column, and the peak labels made from matched rows with the chosen label contents.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/ProteinFragmCalcDlgSettings.h"

class VXUserPkLabels;

class CPFragmResultsData {
 public:
  // List All (4 columns) or matched peaks (6 columns); copies numbered 1..n in the given order.
  explicit CPFragmResultsData(const CPFragmRows& rows);
  explicit CPFragmResultsData(const CPFragmMatchRows& rows);

  int GetNumColumns() const { return m_columns; }
  int GetNumRows() const { return static_cast<int>(m_rows.size()); }
  const char* GetHeader(int column) const;
  std::string GetCellText(int row, int column) const;
  const CPFragmMatchListRowItem& GetRow(int row) const { return m_rows[static_cast<size_t>(row)]; }

  // A click on a column header: its direction flips (the first click sorts ascending), then the rows sort.
  void OnColClick(int column);
  int GetSortDirection(int column) const { return column >= 0 && column < 6 ? m_directions[column] : 1; }

  // The label of a matched row with the chosen contents.
  std::string GetLabelText(int row, const CPFragmLblOptsSettings& options) const;
  // Label Peaks: one label per row in displayed order at its experimental mass, with the tolerance in Da at
  // its theoretical mass, charge 0; none for List All rows.
  std::unique_ptr<VXUserPkLabels> BuildLabelList(const CPFragmLblOptsSettings& options, double tolerance,
                                                 ETolerType unit) const;

 private:
  std::vector<CPFragmMatchListRowItem> m_rows;
  int m_columns;
  int m_directions[6] = {1, 1, 1, 1, 1, 1};
};

// At least one of sequence, from-to, theoretical mass and error stays ticked: when none is, the sequence is
// ticked again and the id of the notice (IDS_ONE_LABEL_COLUMN) returned; else 0.
int EnsureOneLabelColumn(CPFragmLblOptsSettings& options);
