/*
 * Converts between the text of an element list and its rows. Parse walks the text line by line,
 * splits each line at its last blank or tab, and has the caller's check judge the formula without
 * its description. It stops at the first bad line, and ErrorText turns that error into a message.
 */
#include "app/processing/logic/ElementListFile.h"

#include "platform/core/Crt.h"

namespace elementlist {

namespace {

// The characters that can separate formula from charge; IsSpace is the wider set trimmed from the
// ends.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string CheckedPart(const std::string& formula) {
  const size_t cut = formula.find(" - ");
  return cut == std::string::npos ? formula : formula.substr(0, cut);
}

std::variant<std::vector<Row>, ParseError> Parse(std::string_view text, const FormulaCheck& check) {
  std::vector<Row> rows;
  int number = 0;
  size_t start = 0;
  // A final line break starts no further line, and an empty text gives no rows and no error.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // This runs before any trimming, so a blank after the charge makes the line fail.
    if (line.empty() || line.back() < '0' || line.back() > '9') return ParseError{Fault::kNotDigit, number, {}};
    // Leading white space separates nothing; a NUL would cut the texts the toolkit reads.
    size_t first = 0;
    while (first < line.size() && IsSpace(line[first])) ++first;
    line.remove_prefix(first);
    size_t sep = line.size();
    while (sep > 0 && !IsBlank(line[sep - 1])) --sep;
    // In "C6H12O6 - Carbohydrate\t2" the tab is at index 22, so sep is 23: the formula is the
    // first 22 characters and the charge is "2". A line holding only "2" ends with sep 0. As
    // leading space is gone, a formula found here is never empty.
    if (sep == 0 || line.find('\0') != std::string_view::npos) return ParseError{Fault::kNoSeparator, number, {}};
    Row row{std::string(Trim(line.substr(0, sep - 1))), std::string(line.substr(sep))};
    // The check sees only the part before " - ", but the row and the error keep the description.
    if (!check(CheckedPart(row.formula))) return ParseError{Fault::kBadFormula, number, row.formula};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Write(const std::vector<Row>& rows) {
  std::string text;
  for (const Row& row : rows) {
    text += row.formula;
    text += ' ';
    text += row.charge;
    text += "\r\n";
  }
  return text;
}

std::string ErrorText(const ParseError& error, const std::string& path) {
  switch (error.fault) {
    case Fault::kNotDigit:
      return StringPrintf("The charge state on line %d of file%s \n is not a digital number. Import stopped.",
                          error.line, path.c_str());
    case Fault::kNoSeparator:
      return StringPrintf("Failed to retrieve formula and charge state on line %d of file%s.\nImport stopped.",
                          error.line, path.c_str());
    case Fault::kBadFormula:
      break;
  }
  return StringPrintf("Failed to parse formula '%s' on line %d of file%s.\nImport stopped.", error.formula.c_str(),
                      error.line, path.c_str());
}

}  // namespace elementlist
