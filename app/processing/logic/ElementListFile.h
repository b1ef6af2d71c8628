// The element-list file: one target formula and its charge state per line ("C6H12O6 - Carbohydrate\t2"). The
// charge is the last run of the line after a blank or tab and ends with a digit; the formula is what comes
// before it, trimmed. Lines end with LF or CR LF; the writer produces CR LF and keeps every text whole.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace elementlist {

struct Row {
  std::string formula;  // whole, with any " - description"
  std::string charge;   // as read
  bool operator==(const Row&) const = default;
};

enum class Fault {
  kNotDigit,     // the line does not end with a digit (an empty line included)
  kNoSeparator,  // no blank or tab between formula and charge
  kBadFormula,   // the formula before " - " fails the check
};

struct ParseError {
  Fault fault;
  int line;             // counted from 1
  std::string formula;  // kBadFormula: the formula as read
  bool operator==(const ParseError&) const = default;
};

// True when the formula part (the text before its first " - ") is acceptable.
using FormulaCheck = std::function<bool(const std::string& formula)>;

// The formula part that is checked: the text before the first " - ", or all of it.
std::string CheckedPart(const std::string& formula);

// The rows of a file's text, or the first line that breaks the format.
std::variant<std::vector<Row>, ParseError> Parse(std::string_view text, const FormulaCheck& check);
// The file's text for the rows: "formula charge" per line, CR LF after each.
std::string Write(const std::vector<Row>& rows);
// The box text for an error in the file at `path`.
std::string ErrorText(const ParseError& error, const std::string& path);

}  // namespace elementlist
