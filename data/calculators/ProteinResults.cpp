/*
 * Turns digest or match rows into a numbered table, and matched rows further into peak labels.
 * Both constructors store the same row type, and m_columns, 4 or 6, remembers which kind the table
 * holds. GetCellText is the common source of text: labels and their masses are built from cells,
 * so they agree with what is displayed. A sort reorders the stored rows themselves, so a row index
 * refers to the current order.
 */
#include "data/calculators/ProteinResults.h"

#include <algorithm>

#include "data/calculators/CalculatorTexts.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/core/Crt.h"
#include "platform/core/Text.h"

namespace {
const char* const kListAllHeaders[4] = {"Num", "From-To", "Sequence", "Mass"};
const char* const kMatchHeaders[6] = {"Num", "From-To", "Sequence", "Theoretical Mass", "Experimental Mass", "Error"};
}  // namespace

// Digest rows are widened to the match row type, whose experimental mass stays 0; the column count
// of 4 keeps that 0 out of the cells.
CPFragmResultsData::CPFragmResultsData(const CPFragmRows& rows) : m_columns(4) {
  for (const CPFragmListAllRowItem& r : rows) {
    CPFragmMatchListRowItem copy;
    copy.Set(static_cast<int>(m_rows.size()) + 1, r.GetFrom(), r.GetTo(), r.Sequence(), r.GetMass());
    m_rows.push_back(std::move(copy));
  }
}

CPFragmResultsData::CPFragmResultsData(const CPFragmMatchRows& rows) : m_columns(6) {
  for (const CPFragmMatchListRowItem& r : rows) {
    m_rows.push_back(r);
    // Counted after the push, so the first row gets 1 without the + 1 of the other constructor.
    m_rows.back().SetNum(static_cast<int>(m_rows.size()));
  }
}

const char* CPFragmResultsData::GetHeader(int column) const {
  if (column < 0 || column >= m_columns) return "";
  return m_columns == 4 ? kListAllHeaders[column] : kMatchHeaders[column];
}

// A row or column outside the table gives an empty string, and so do columns 4 and 5 of a List All
// table.
std::string CPFragmResultsData::GetCellText(int row, int column) const {
  if (row < 0 || row >= GetNumRows()) return std::string();
  const CPFragmMatchListRowItem& r = m_rows[static_cast<size_t>(row)];
  switch (column) {
    case 0:
      return r.GetNumStr();
    case 1:
      return r.GetFromToStr();
    case 2:
      return r.GetSequence();
    case 3:
      return m_columns == 4 ? r.GetMassStr() : r.GetTheoMassStr();
    case 4:
      return m_columns == 6 ? r.GetExpMassStr() : std::string();
    case 5:
      return m_columns == 6 ? r.GetErrorStr() : std::string();
    default:
      return std::string();
  }
}

void CPFragmResultsData::OnColClick(int column) {
  if (column < 0 || column >= m_columns) return;
  // Each column keeps its own direction, which a click elsewhere does not reset: clicks on 3, 0
  // and 3 again sort by mass ascending, by number ascending, then by mass descending.
  m_directions[column] = -m_directions[column];
  const int direction = m_directions[column];
  auto compare = [column](const CPFragmMatchListRowItem& a, const CPFragmMatchListRowItem& b) {
    auto sign = [](double x, double y) { return x < y ? -1 : x > y ? 1 : 0; };
    switch (column) {
      case 0:
        // Numbers are given at construction and not renewed by a sort, so this column brings back
        // the original order.
        return sign(a.GetNum(), b.GetNum());
      case 1:
        // The end position takes no part: 5-9 and 5-7 count as equal.
        return sign(a.GetFrom(), b.GetFrom());
      case 2: {
        const int c = CompareNoCase(a.Sequence(), b.Sequence());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
      }
      case 3:
        return sign(a.GetMass(), b.GetMass());
      case 4:
        return sign(a.GetExpMass(), b.GetExpMass());
      default:
        return sign(a.GetError(), b.GetError());
    }
  };
  // Being stable, the sort leaves equal rows in their previous order. Both directions compare
  // strictly; negating the ascending test would put equal rows before each other and break the
  // sort's precondition.
  std::stable_sort(m_rows.begin(), m_rows.end(), [&](const auto& a, const auto& b) {
    const int c = compare(a, b);
    return direction == -1 ? c < 0 : c > 0;
  });
}

std::string CPFragmResultsData::GetLabelText(int row, const CPFragmLblOptsSettings& options) const {
  const std::string fromTo = GetCellText(row, 1);
  std::vector<std::string> parts;
  if (!options.appendLabelToPeakMass) {
    if (options.sequenceLabel) parts.push_back(GetCellText(row, 2));
    if (options.fromToLabel) parts.push_back("(" + fromTo + ")");
  } else {
    // A range on its own needs no parentheses here, because the joined list is wrapped in a pair
    // at the end.
    const bool others = options.sequenceLabel || options.theoMassLabel || options.errorLabel;
    if (options.fromToLabel) parts.push_back(others ? "(" + fromTo + ")" : fromTo);
    if (options.sequenceLabel) parts.push_back(GetCellText(row, 2));
  }
  if (options.theoMassLabel) parts.push_back("M" + GetCellText(row, 3));
  if (options.errorLabel) parts.push_back("E" + GetCellText(row, 5));
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i ? ", " : "") + parts[i];
  return options.appendLabelToPeakMass ? GetCellText(row, 4) + " (" + joined + ")" : joined;
}

std::unique_ptr<VXUserPkLabels> CPFragmResultsData::BuildLabelList(const CPFragmLblOptsSettings& options,
                                                                   double tolerance, ETolerType unit) const {
  if (m_columns != 6) return nullptr;
  auto labels = std::make_unique<VXUserPkLabels>();
  labels->SetUserLabelType(0);
  labels->SetUseChargeState(0);
  labels->SetLabelsChanged(1);
  for (int i = 0; i < GetNumRows(); ++i) {
    // Parsed back from the cell texts, so the label lies at the mass as printed, rounding
    // included.
    const double theo = CrtAtof(GetCellText(i, 3).c_str());
    const double exp = CrtAtof(GetCellText(i, 4).c_str());
    labels->AddUserLabel(-1);
    labels->SetUserLabel(i, GetLabelText(i, options).c_str(), exp,
                         CProteinFragmCalc::ToleranceInDa(theo, tolerance, unit), 0);
  }
  return labels;
}

// The peak mass flag does not count: with it alone, GetLabelText would put an empty pair of
// parentheses after the mass.
int EnsureOneLabelColumn(CPFragmLblOptsSettings& options) {
  if (options.sequenceLabel || options.fromToLabel || options.theoMassLabel || options.errorLabel) return 0;
  options.sequenceLabel = 1;
  return IDS_ONE_LABEL_COLUMN;
}
