// The ion calculator's two result tables as the user sees them (texts of every cell, with the engine's value
// kept behind each), the labels derived from their cells, and the peak labels and reference entries built from
// both tables.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/calculators/SequenceInfo.h"

class VXUserPkLabels;
class CRefMassFile;

// A mass as a cell shows it: three decimals, or " -- " for exactly -1.0.
std::string FormatIonCell(double value);

// One row per ion series and charge, one column per residue after the row label column.
class CIonsTableData {
 public:
  void Clear();
  void ReloadData(const CSequenceInfo& info);

  int GetNumRows() const { return static_cast<int>(m_rowLabels.size()); }
  int GetNumColumns() const { return static_cast<int>(m_headers.size()); }
  // Column 0 "Ions(charge)", then the residues' symbols; an empty table has the blank layout's two columns.
  const std::string& GetHeader(int column) const;
  const std::string& GetRowLabel(int row) const;
  // Column 0 is the row label.
  std::string GetCellText(int row, int column) const;
  double GetCellValue(int row, int column) const;

 private:
  std::vector<std::string> m_headers;
  std::vector<std::string> m_rowLabels;
  std::vector<std::vector<double>> m_values;  // [row][column], column 0 unused
};

// One row per internal fragment and charge: label, b, b - NH3, b - H2O and a masses.
class CIntrnlFragmTableData {
 public:
  struct Record {
    std::string label;
    double a = -1.0, b = -1.0, bNoNH3 = -1.0, bNoH2O = -1.0;
  };

  CIntrnlFragmTableData() { InitSortOrderArr(); }

  void Clear() { m_rows.clear(); }
  void ReloadData(const CSequenceInfo& info);

  int GetNumRows() const { return static_cast<int>(m_rows.size()); }
  int GetNumColumns() const { return m_rows.empty() ? 2 : 5; }
  const char* GetHeader(int column) const;
  std::string GetCellText(int row, int column) const;
  double GetCellValue(int row, int column) const;
  const Record& GetRecord(int row) const { return m_rows[static_cast<size_t>(row)]; }

  // A click on a column header: its direction flips, then the rows are sorted by that column.
  void OnColClick(int column);
  static int IntrnlFragmSort(const Record& a, const Record& b, int column);
  static void ReverseSortOrder(int column);
  static void InitSortOrderArr();
  // +1 or -1 per column, shared by every internal-fragments table of the process.
  static int m_iSortOrderArr[5];

 private:
  std::vector<Record> m_rows;
};

// The label of an ions-table cell and its parts.
bool CalcIonsFragmIdx(const std::string& rowLabel, int column, int numColumns, int nTermIndex, int& index);
std::string IsolateIonType(const std::string& rowLabel, int index);
std::string ProcessIonFragmRowLbl(const std::string& rowLabel, int column, int numColumns, int nTermIndex,
                                  const std::string& header);
std::string ProcessNonStdIonFragmRowLbl(const std::string& rowLabel, const std::string& header);
std::string ProcessIntrnlFragmRowLbl(const std::string& rowLabel, int column);
// The charge in "(+z)" of a label; 1 without one or for 0.
int ParseStrForCharge(const std::string& label);

// Label Peaks: a new changed list, label type 0, no charge states, one label per labelled cell of both tables
// with the mass its text shows, the tolerance and the label's charge.
std::unique_ptr<VXUserPkLabels> BuildIonLabelList(const CIonsTableData& ions, const CIntrnlFragmTableData& internal,
                                                  double tolerance, int nTermIndex);
// Create Reference File: one entry per labelled cell in table order, with the engine's value and the label's
// charge; type 'r' for monoisotopic (mass index 1), else 'a'.
void BuildIonRefEntries(const CIonsTableData& ions, const CIntrnlFragmTableData& internal, int massIndex,
                        int nTermIndex, CRefMassFile& file);
