#include "app/processing/logic/ElementListFile.h"

#include <gtest/gtest.h>

using namespace elementlist;

namespace {

// Formulas holding "Xx" fail, as an unknown element would.
const FormulaCheck kCheck = [](const std::string& f) { return f.find("Xx") == std::string::npos; };

TEST(ElementListFileTest, LinesGiveRowsOrTheFirstFault) {
  // 150 letters make sure that a long formula comes back whole, not cut to some shorter buffer.
  const std::string longFormula(150, 'C');
  const struct {
    std::string text;
    std::vector<Row> rows;
    ParseError error;  // line 0: no error
  } cases[] = {
      {"C6H12O6 1\r\nC6H12O6 - Carbohydrate\t2\r\n", {{"C6H12O6", "1"}, {"C6H12O6 - Carbohydrate", "2"}}, {}},
      {"C6H12O6 1\nC2H6O 3", {{"C6H12O6", "1"}, {"C2H6O", "3"}}, {}},  // LF, no final break
      {"", {}, {}},
      {"  C24 H20 Si  \t +2\n", {{"C24 H20 Si", "+2"}}, {}},  // blanks in the formula; the last blank decides
      {"C6 H6\t 2\n", {{"C6 H6", "2"}}, {}},
      {"C6 Xx - fine 1\n", {}, {Fault::kBadFormula, 1, "C6 Xx - fine"}},
      {"C6 - Xx 1\n", {{"C6 - Xx", "1"}}, {}},  // only the part before " - " is checked
      {longFormula + " 2\n", {{longFormula, "2"}}, {}},
      {"C6H12O6 1\nC6H12O6 1 \n", {}, {Fault::kNotDigit, 2, ""}},  // a blank after the charge
      {"\n", {}, {Fault::kNotDigit, 1, ""}},
      {"C6 1\n\nC6 2\n", {}, {Fault::kNotDigit, 2, ""}},
      {"   \n", {}, {Fault::kNotDigit, 1, ""}},
      {"C6H12O61\n", {}, {Fault::kNoSeparator, 1, ""}},
      {"  C6H12O61\n", {}, {Fault::kNoSeparator, 1, ""}},  // leading blanks separate nothing
      {std::string("C6\0H6 1\n", 8), {}, {Fault::kNoSeparator, 1, ""}},
      {"C6 1\nCaXx 2\n", {}, {Fault::kBadFormula, 2, "CaXx"}},
  };
  for (const auto& c : cases) {
    // The input is put in the failure message, since the table rows carry no names.
    SCOPED_TRACE(c.text);
    auto parsed = Parse(c.text, kCheck);
    if (c.error.line == 0) {
      ASSERT_TRUE(std::holds_alternative<std::vector<Row>>(parsed));
      EXPECT_EQ(std::get<std::vector<Row>>(parsed), c.rows);
    } else {
      ASSERT_TRUE(std::holds_alternative<ParseError>(parsed));
      EXPECT_EQ(std::get<ParseError>(parsed), c.error);
    }
  }
}

TEST(ElementListFileTest, WrittenRowsReadBackWholeAndErrorsNameLineAndFile) {
  // The first formula holds blanks of its own and still survives, because reading splits at the
  // last blank of the line.
  const std::vector<Row> rows{{std::string(150, 'H') + " - long", "12345678901"}, {"C6H12O6 - Carbohydrate", "2"}};
  const std::string text = Write(rows);
  EXPECT_EQ(text, rows[0].formula + " 12345678901\r\n" + "C6H12O6 - Carbohydrate 2\r\n");
  EXPECT_EQ(std::get<std::vector<Row>>(Parse(text, kCheck)), rows);

  // The two charge faults leave the formula empty; only the bad formula message quotes it.
  EXPECT_EQ(ErrorText({Fault::kNotDigit, 3, ""}, "/d/a.txt"),
            "The charge state on line 3 of file/d/a.txt \n is not a digital number. Import stopped.");
  EXPECT_EQ(ErrorText({Fault::kNoSeparator, 1, ""}, "/d/a.txt"),
            "Failed to retrieve formula and charge state on line 1 of file/d/a.txt.\nImport stopped.");
  EXPECT_EQ(ErrorText({Fault::kBadFormula, 2, "Qq1"}, "/d/a.txt"),
            "Failed to parse formula 'Qq1' on line 2 of file/d/a.txt.\nImport stopped.");
}

}  // namespace
