/*
 * Copies the calculated ion masses out of a CSequenceInfo into two tables, serves their cells as
 * text or number, and turns the cells into labels for peak lists and reference files. In both
 * tables -1.0 stands for a mass that does not exist; it is shown as " -- " and gets no label. Both
 * exports go through one visitor, so they cover the same cells in the same order and differ only
 * in what they store. Reload the tables before building from them, since the builders read just
 * what the tables hold.
 */
#include "data/calculators/IonResultTables.h"

#include <algorithm>

#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"

namespace {
// The getters return references, so an index out of range needs a string that outlives the call.
const std::string kEmpty;
const std::string kIonsHeader = "Ions(charge)";
const char* const kInternalHeaders[5] = {"Internal sequence", "b ions", "b - NH3 ions", "b - H2O ions", "a ions"};
}  // namespace

// The comparison is exact: only -1.0 itself counts as missing. For example, 1234.56789 gives
// "1234.568".
std::string FormatIonCell(double value) { return value == -1.0 ? " -- " : StringPrintf("%.3f", value); }

// ---- ions table ----

void CIonsTableData::Clear() {
  m_headers.clear();
  m_rowLabels.clear();
  m_values.clear();
}

// Clearing first means that a sequence without ion types leaves an empty table and not the
// previous results.
void CIonsTableData::ReloadData(const CSequenceInfo& info) {
  Clear();
  if (info.GetIonTypeNum() == 0) return;
  std::vector<std::vector<double>> columns;
  std::vector<std::string> series, positions;
  info.GetSymbolInfo(columns, series, positions, info.GetCalculatedCharge());
  // The engine's columns are the table's rows.
  m_headers = positions;
  // Slot 0 of the positions belongs to the row label column, so the list must not be empty here.
  // The residues start at index 1 in the headers and in each row of values.
  m_headers[0] = kIonsHeader;
  m_rowLabels = series;
  m_values = columns;
}

const std::string& CIonsTableData::GetHeader(int column) const {
  return column >= 0 && column < GetNumColumns() ? m_headers[static_cast<size_t>(column)] : kEmpty;
}

const std::string& CIonsTableData::GetRowLabel(int row) const {
  return row >= 0 && row < GetNumRows() ? m_rowLabels[static_cast<size_t>(row)] : kEmpty;
}

// An index out of range gives an empty text, while a valid cell without a mass gives " -- ".
std::string CIonsTableData::GetCellText(int row, int column) const {
  if (column == 0) return GetRowLabel(row);
  if (row < 0 || row >= GetNumRows() || column < 1 || column >= GetNumColumns()) return std::string();
  return FormatIonCell(m_values[static_cast<size_t>(row)][static_cast<size_t>(column)]);
}

// Only the label and header counts are checked, so ReloadData must supply one value vector per
// label, each as long as the headers. Column 0 has no mass and returns -1.0.
double CIonsTableData::GetCellValue(int row, int column) const {
  if (row < 0 || row >= GetNumRows() || column < 1 || column >= GetNumColumns()) return -1.0;
  return m_values[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// ---- internal-fragments table ----

int CIntrnlFragmTableData::m_iSortOrderArr[5] = {1, 1, 1, 1, 1};

// The a ions decide how many charge rows a fragment gets; a shorter list of another kind is filled
// up with -1.0. Index z is charge z + 1, so a fragment PEP with two a ions gives "PEP(+1)" and
// "PEP(+2)". Rows arrive in the engine's order, and an earlier column sort is not applied again.
void CIntrnlFragmTableData::ReloadData(const CSequenceInfo& info) {
  m_rows.clear();
  for (int f = 0; f < info.GetNumberOfIntFrags(); ++f) {
    CIntFragmMultChargeItemInfo item;
    info.GetIntrnlFragmInfoItem(f, &item);
    auto at = [](const std::vector<double>& v, size_t z) { return z < v.size() ? v[z] : -1.0; };
    for (size_t z = 0; z < item.GetAIons().size(); ++z) {
      Record r;
      r.label = item.GetSequence() + StringPrintf("(+%d)", static_cast<int>(z + 1));
      r.a = at(item.GetAIons(), z);
      r.b = at(item.GetBIons(), z);
      r.bNoNH3 = at(item.GetBNoNH3Ions(), z);
      r.bNoH2O = at(item.GetBNoH2OIons(), z);
      m_rows.push_back(std::move(r));
    }
  }
}

// Without rows there are two columns, matching GetNumColumns: the first keeps its title and the
// second is blank. Other columns give null, which callers must expect.
const char* CIntrnlFragmTableData::GetHeader(int column) const {
  if (column == 0) return kInternalHeaders[0];
  if (m_rows.empty()) return column == 1 ? "" : nullptr;
  return column >= 1 && column < 5 ? kInternalHeaders[column] : nullptr;
}

double CIntrnlFragmTableData::GetCellValue(int row, int column) const {
  if (row < 0 || row >= GetNumRows()) return -1.0;
  const Record& r = m_rows[static_cast<size_t>(row)];
  // The columns run b, b - NH3, b - H2O, a, which is not the field order of Record;
  // IntrnlFragmSort and ProcessIntrnlFragmRowLbl depend on the same numbering.
  switch (column) {
    case 1:
      return r.b;
    case 2:
      return r.bNoNH3;
    case 3:
      return r.bNoH2O;
    case 4:
      return r.a;
    default:
      return -1.0;
  }
}

std::string CIntrnlFragmTableData::GetCellText(int row, int column) const {
  if (row < 0 || row >= GetNumRows() || column < 0 || column > 4) return std::string();
  if (column == 0) return m_rows[static_cast<size_t>(row)].label;
  return FormatIonCell(GetCellValue(row, column));
}

// Returns a negative number when a belongs before b under the column's current direction.
// Direction -1 is ascending and 1 is descending: for masses 500 and 600 the raw result is -1,
// returned as -1 or turned into 1. Missing masses count as -1.0 and so come first in ascending
// order.
int CIntrnlFragmTableData::IntrnlFragmSort(const Record& a, const Record& b, int column) {
  int result = 0;
  if (column == 0) {
    const int c = CompareNoCase(a.label, b.label);
    result = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    auto value = [column](const Record& r) {
      return column == 1 ? r.b : column == 2 ? r.bNoNH3 : column == 3 ? r.bNoH2O : r.a;
    };
    const double x = value(a), y = value(b);
    result = x < y ? -1 : x > y ? 1 : 0;
  }
  const int direction = column >= 0 && column < 5 ? m_iSortOrderArr[column] : -1;
  return direction == 1 ? -result : result;
}

void CIntrnlFragmTableData::ReverseSortOrder(int column) {
  if (column >= 0 && column < 5) m_iSortOrderArr[column] = -m_iSortOrderArr[column];
}

// The array is static and the constructor calls this, so creating a table also resets the
// directions for tables that already exist.
void CIntrnlFragmTableData::InitSortOrderArr() { std::fill(std::begin(m_iSortOrderArr), std::end(m_iSortOrderArr), 1); }

// The flip comes before the sort, so the first click after a reset turns 1 into -1 and sorts
// ascending, and the next click descending. The stable sort keeps equal rows in their previous
// order, so clicking one column and then another leaves the first as the secondary order.
void CIntrnlFragmTableData::OnColClick(int column) {
  if (column < 0 || column > 4) return;
  ReverseSortOrder(column);
  std::stable_sort(m_rows.begin(), m_rows.end(),
                   [column](const Record& a, const Record& b) { return IntrnlFragmSort(a, b, column) < 0; });
}

// ---- labels ----

bool CalcIonsFragmIdx(const std::string& rowLabel, int column, int numColumns, int nTermIndex, int& index) {
  // The first letter of the row label, case-sensitive, picks the counting direction. When the
  // result is false, index is left untouched.
  if (rowLabel.empty()) return false;
  switch (rowLabel[0]) {
    case 'Y':
    case 'v':
    case 'w':
    case 'x':
    case 'y':
    case 'z':
      // Counts from the far end: with five residues there are six columns, so column 5 gives 1 and
      // column 1 gives 5.
      index = numColumns - column;
      return true;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      // Counts from the front; terminal choice 2 shifts the number by one, so column 3 gives 4.
      index = nTermIndex == 2 ? column + 1 : column;
      return true;
    default:
      return false;
  }
}

// Puts the residue number after the series letter and drops the word "ions". For index 3, "b - NH3
// ions(+1)" splits into "b", " - NH3" and "(+1)" and becomes "b3 - 17(+1)". Losses are written as
// whole-number masses, and any other suffix stays as it is. A label without " ions" gives an empty
// text, which leaves the cell unlabelled.
std::string IsolateIonType(const std::string& rowLabel, int index) {
  const size_t ions = rowLabel.find(" ions");
  if (ions == std::string::npos || ions < 1) return std::string();
  const size_t paren = rowLabel.find('(');
  const std::string tail = paren != std::string::npos && paren >= 1 ? rowLabel.substr(paren) : std::string();
  size_t start = rowLabel.find_first_of(" -");
  if (start == std::string::npos || start < 1) return std::string();
  if (rowLabel[start] == '-') ++start;
  std::string suffix = start <= ions ? rowLabel.substr(start, ions - start) : std::string();
  if (suffix == " - H2O")
    suffix = " - 18";
  else if (suffix == " - NH3")
    suffix = " - 17";
  else if (suffix == " - H3PO4")
    suffix = " - 98";
  else if (suffix == " - SOCH4")
    suffix = " - 64";
  return StringPrintf("%s%d%s", std::string(1, rowLabel[0]).c_str(), index, (suffix + tail).c_str());
}

// These rows are not numbered along the chain, so the residue's header identifies the cell. Other
// first letters give an empty label, and the cell is skipped.
std::string ProcessNonStdIonFragmRowLbl(const std::string& rowLabel, const std::string& header) {
  if (rowLabel.empty()) return std::string();
  if (rowLabel[0] == 'i') return header;
  if (rowLabel[0] == 'm') return "m - " + header;
  return std::string();
}

std::string ProcessIonFragmRowLbl(const std::string& rowLabel, int column, int numColumns, int nTermIndex,
                                  const std::string& header) {
  if (rowLabel.empty()) return std::string();
  int index = 0;
  if (CalcIonsFragmIdx(rowLabel, column, numColumns, nTermIndex, index)) return IsolateIonType(rowLabel, index);
  return ProcessNonStdIonFragmRowLbl(rowLabel, header);
}

// The row label already ends in its charge, so the loss follows it, as in "PEP(+2) - 17". The a
// ion is written as the b ion less 28, the whole-number mass of CO.
std::string ProcessIntrnlFragmRowLbl(const std::string& rowLabel, int column) {
  switch (column) {
    case 1:
      return rowLabel;
    case 2:
      return rowLabel + " - 17";
    case 3:
      return rowLabel + " - 18";
    case 4:
      return rowLabel + " - 28";
    default:
      return std::string();
  }
}

int ParseStrForCharge(const std::string& label) {
  const size_t q = label.find('('), e = label.find(')');
  // At least one character must follow the sign, so "(+)" gives 1. The character after the bracket
  // is skipped unread: "(+12)" yields 12, and "(-2)" yields 2.
  if (q == std::string::npos || e == std::string::npos || e <= q || e - q < 3) return 1;
  const int charge = CrtAtoi(label.substr(q + 2, e - q - 2).c_str());
  return charge == 0 ? 1 : charge;
}

namespace {

// Every labelled cell of both tables in table order: its label, the mass its text shows and the engine's value.
template <typename Visit>
void ForEachLabelledCell(const CIonsTableData& ions, const CIntrnlFragmTableData& internal, int nTermIndex,
                         Visit visit) {
  // Column 0 holds the row label, so the visit starts at 1. The visitor receives both the rounded
  // mass, such as 1234.568, and the full value behind it.
  for (int r = 0; r < ions.GetNumRows(); ++r) {
    for (int c = 1; c < ions.GetNumColumns(); ++c) {
      const std::string text = ions.GetCellText(r, c);
      if (text == " -- ") continue;
      const std::string label =
          ProcessIonFragmRowLbl(ions.GetRowLabel(r), c, ions.GetNumColumns(), nTermIndex, ions.GetHeader(c));
      if (label.empty()) continue;
      visit(label, CrtAtof(text.c_str()), ions.GetCellValue(r, c));
    }
  }
  // Rows are taken in their present order, so a click on a column header also changes the order of
  // the labels and entries built later.
  for (int r = 0; r < internal.GetNumRows(); ++r) {
    for (int c = 1; c < internal.GetNumColumns(); ++c) {
      const std::string text = internal.GetCellText(r, c);
      if (text == " -- ") continue;
      const std::string label = ProcessIntrnlFragmRowLbl(internal.GetCellText(r, 0), c);
      if (label.empty()) continue;
      visit(label, CrtAtof(text.c_str()), internal.GetCellValue(r, c));
    }
  }
}

}  // namespace

std::unique_ptr<VXUserPkLabels> BuildIonLabelList(const CIonsTableData& ions, const CIntrnlFragmTableData& internal,
                                                  double tolerance, int nTermIndex) {
  auto labels = std::make_unique<VXUserPkLabels>();
  labels->SetUserLabelType(0);
  labels->SetUseChargeState(0);
  labels->SetLabelsChanged(1);
  ForEachLabelledCell(ions, internal, nTermIndex, [&](const std::string& label, double shown, double) {
    // The label has to be added before it is filled in, because SetUserLabel addresses it as the
    // last one in the list.
    labels->AddUserLabel(-1);
    labels->SetUserLabel(labels->GetNumUserLabels() - 1, label.c_str(), shown, tolerance, ParseStrForCharge(label));
  });
  return labels;
}

void BuildIonRefEntries(const CIonsTableData& ions, const CIntrnlFragmTableData& internal, int massIndex,
                        int nTermIndex, CRefMassFile& file) {
  ForEachLabelledCell(ions, internal, nTermIndex, [&](const std::string& label, double, double value) {
    // Entries are appended, so those already in the file object stay. The full value is stored
    // instead of the rounded one, and a label without a charge counts as charge 1.
    file.m_entries.emplace_back(value, ParseStrForCharge(label), massIndex != 1 ? 1 : 0, label, std::string());
  });
}
