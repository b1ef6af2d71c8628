#include "data/calculators/CalculatorTexts.h"

namespace {

struct Text {
  int id;
  const char* text;
};

const Text kTexts[] = {
    {IDS_ENZYME_RULE_SYNTAX,
     "Operation cannot be completed: the enzyme specificity rule cannot be parsed. Please check the rule syntax."},
    {IDS_ENZYME_RULE_INTERMIXED,
     "Operation cannot be completed: the enzyme specificity rule cannot be parsed -- cleavage and non-cleavage "
     "residues are intermixed."},
    {IDS_ENZYME_NOT_FOUND, "Operation cannot be completed: the selected enzyme cannot be found."},
    {IDS_MASSES_NOT_COMPUTED, "Operation failed: masses cannot be computed."},
    {IDS_FROM_TO_FORMAT, "%d-%d"},
    {IDS_NO_PEAKS, "Operation cannot be completed: there are no peaks in the current spectrum trace."},
    {IDS_ONE_LABEL_COLUMN, "At least one column must be selected."},
    {IDS_ROWS_NOT_ADJACENT, "CPFragmListAllRowItem::Concat -- To idx != cItem.From - 1"},
    {IDS_TOO_MANY_ROWS,
     "Operation cannot be completed: the result would exceed 1,000,000 rows. Please narrow the tolerance or allow "
     "fewer missed cleavages."},
};

}  // namespace

const char* CalculatorText(int id) {
  for (const Text& t : kTexts)
    if (t.id == id) return t.text;
  return "";
}
