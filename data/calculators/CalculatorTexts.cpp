/*
 * Maps numeric string ids to fixed English texts through one constant table. CalculatorText
 * searches it from the top for one id, and CalculatorTextIds walks the same table to list the ids,
 * so a row added there reaches both functions without further changes. Nothing is formatted here:
 * texts with placeholders are returned as patterns, and the caller fills them in.
 */
#include "data/calculators/CalculatorTexts.h"

namespace {

// One row of the table; the text points to a string literal, which lives as long as the program.
struct Text {
  int id;
  const char* text;
};

// Rows written as a FIRST id plus an offset depend on that offset: for the terminal groups it
// equals the ENTerm or ECTerm value, so IDS_NTERM_FIRST + 2 is PyroGlu, as eNTermPyroGlu is 2.
// Placeholders are part of the contract with the callers: IDS_FROM_TO_FORMAT takes two ints, so 3
// and 17 give "3-17", and the messages about files not saved or not read take one or two strings.
// Changing their number or type means changing the formatting call too. The 1,000,000 in the
// row-limit message is plain text and does not follow any constant.
const Text kTexts[] = {
    {IDS_NTERM_FIRST, "Hydrogen"},
    {IDS_NTERM_FIRST + 1, "Acetyl"},
    {IDS_NTERM_FIRST + 2, "PyroGlu"},
    {IDS_NTERM_FIRST + 3, "Carbamyl"},
    {IDS_NTERM_FIRST + 4, "PTC"},
    {IDS_CTERM_FIRST, "Free Acid"},
    {IDS_CTERM_FIRST + 1, "Amide"},
    {IDS_CYSTINES_FIRST, "Unmodified"},
    {IDS_CYSTINES_FIRST + 1, "Acrylamide"},
    {IDS_CYSTINES_FIRST + 2, "Carboxymethylation"},
    {IDS_CYSTINES_FIRST + 3, "Carbamidomethylation"},
    {IDS_CYSTINES_FIRST + 4, "Pyridylethylation"},
    {IDS_UNIT_MZ, "m/z"},
    {IDS_UNIT_PPM, "ppm"},
    {IDS_NO_MATCHING_PEAKS, "No peaks matching the search criteria have been found."},
    {IDS_CAPTION_MONO, "Mono"},
    {IDS_CAPTION_AVER, "Aver"},
    {IDS_CAPTION_MHPLUS, "MH+"},
    {IDS_CAPTION_M, "M"},
    {IDS_CAPTION_MHMINUS, "MH-"},
    {IDS_MODE_SEMI_SPECIFIC, "Semi-specific"},
    {IDS_MODE_ENZYME_SPECIFIC, "Enzyme-specific"},
    {IDS_ENZYME_FIELDS_REQUIRED,
     "Both enzyme name and specificity must be specified. Please type in the enzyme name and enzyme specificity."},
    {IDS_ENZYME_COLUMN_NAME, "Enzyme Name"},
    {IDS_ENZYME_COLUMN_SPECIFICITY, "Specificity"},
    {IDS_ENZYME_COLUMN_DESCRIPTION, "Description"},
    {IDS_SEQ_FILTER_DESCRIPTION, "Text Files (*.txt)"},
    {IDS_SEQ_FILTER_PATTERN, "*.txt"},
    {IDS_SEQ_FILE_EMPTY, "Sequence cannot be loaded: file %s is empty."},
    {IDS_SEQ_FILE_INVALID,
     "Sequence cannot be loaded: file %s contains an invalid string, which cannot be converted to a sequence "
     "string."},
    {IDS_NO_MEMORY, "Operation cannot be completed: not enough memory."},
    {IDS_LIST_ALL_NEEDS_ENZYME_MODE,
     "In order to list all theoretical subsequences, the calculation mode must be enzyme-specific. Please set the "
     "mode to enzyme -specific mode option."},
    {IDS_MODE_NON_SPECIFIC, "Non-specific"},
    {IDS_MODE_FULL, "Full interpretation"},
    {IDS_ILLEGAL_SEQUENCE_CAPTION, "Illegal Sequence"},
    {IDS_ILLEGAL_SEQUENCE,
     "The sequence typed in for fragmentation contains residues that do not exist. Please re-type the residue "
     "sequence."},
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
    {IDS_NO_ION_SERIES,
     "No ion fragmentations are selected for calculation. The ion fragment list will be cleared.\n\nWould you like "
     "to bring up the Options dialog to select ions for fragmentation?"},
    {IDS_REF_FILE_NOT_SAVED, "Data cannot be saved to %s reference file. Please try another file name."},
    {IDS_NO_ELEMENT_TABLE,
     "The element mass data table failed to load. Masses for the formulas will not be automatically computed, and "
     "must be typed in manually."},
    {IDS_BAD_FORMULA, "The typed in %s is not a valid chemical formula. Please re-enter."},
    {IDS_BAD_FORMULA_AB, "The field should be left blank, when beta carbon does not have two distinct sidechains."},
    {IDS_FIELD_BLANK, "The %s field cannot be blank. Please input the appropriate value."},
    {IDS_SYMBOL_USED, "The symbol is already used to denote %s. Please use a different symbol."},
    {IDS_DELETE_AA, "Are you sure you want to delete the amino acid item?"},
    {IDS_AA_TABLE_NOT_SAVED, "The amino acid table cannot be saved to %s.\n\n%s"},
    {IDS_FIELD_NOT_STORABLE, "The %s field cannot hold blanks, tabs, ',' or ';'. Please input the appropriate value."},
    {IDS_SEQUENCE_TOO_LARGE,
     "Operation cannot be completed: the fragment tables would be too large. Please shorten the sequence or "
     "select fewer ion series."},
    {IDS_ENZYME_NOT_STORABLE,
     "Enzyme name, specificity and description cannot hold double quotes or line breaks. Please re-type them."},
    {IDS_ENZYMES_NOT_SAVED, "The enzyme list cannot be saved to %s.\n\n%s"},
    {IDS_SEQ_FILE_NOT_READ, "Sequence cannot be loaded from file %s.\n\n%s"},
};

}  // namespace

// Builds a new vector on each call, so the caller may sort or change it. The ids come in row
// order, not in numeric order, and an id entered twice in the table would be listed twice.
std::vector<int> CalculatorTextIds() {
  std::vector<int> ids;
  for (const Text& t : kTexts) ids.push_back(t.id);
  return ids;
}

// A linear search, in which the first row with the id wins; a later duplicate would stay
// unreachable. The pointer refers to static storage: it stays valid after the call and must not be
// freed.
const char* CalculatorText(int id) {
  for (const Text& t : kTexts)
    if (t.id == id) return t.text;
  // Not null, so the result can be used as a C string without a check; an empty result is the sign
  // of an unknown id.
  return "";
}
