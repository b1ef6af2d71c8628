#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "platform/com/SafeArray.h"
#include "platform/core/Text.h"
#include "platform/vba/VbaText.h"

namespace korvane::vba {
namespace {

using com::Variant;

constexpr double kDec15 = 46371;  // 2026-12-15, a Tuesday

Variant Date(double serial) { return Variant(serial, VT_DATE); }
Variant Text(const char16_t* s) { return Variant(s); }
Variant Currency(int64_t scaled) {
  CY cy;
  cy.int64 = scaled;
  return Variant(cy);
}
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

struct TextCase {
  Variant value;
  const char* text;
  int err;
};

TEST(VbaText, ValuesShowAsTheLanguageShowsThem) {
  const std::vector<TextCase> cases = {
      {Variant(1.5), "1.5", 0},
      {Variant(1.0 / 3), "0.333333333333333", 0},
      {Variant(2.0 / 3), "0.666666666666667", 0},
      {Variant(123456789012345.0), "123456789012345", 0},
      {Variant(1e15), "1E+15", 0},
      {Variant(1e-5), "1E-05", 0},
      {Variant(-0.5), "-0.5", 0},
      {Variant(100.0), "100", 0},
      {Variant(0.1f), "0.1", 0},
      {Variant(int32_t{-42}), "-42", 0},
      {Variant(true), "True", 0},
      {Variant(false), "False", 0},
      {Variant(), "", 0},
      {Currency(12345), "1.2345", 0},
      {Date(kDec15), "12/15/2026", 0},
      {Date(kDec15 + 0.5), "12/15/2026 12:00:00 PM", 0},
      {Date(0.25), "6:00:00 AM", 0},
      {Variant::Null(), "", kErrInvalidUseOfNull},
      {Variant::Missing(), "", 449},
      {Variant(static_cast<IDispatch*>(nullptr)), "", 91},
      {Variant::FromArray(SafeArrayCreateVector(VT_VARIANT, 0, 2)), "", 13},
  };
  for (const TextCase& c : cases) {
    int err = -1;
    const std::u16string text = VariantToText(c.value, err);
    EXPECT_EQ(err, c.err) << c.text;
    EXPECT_EQ(U8(text), c.text);
  }
  // An argument passed by reference reads as its value.
  Variant inner(2.5);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_VARIANT;
  ref.pvarVal = &inner;
  int err = 0;
  EXPECT_EQ(U8(VariantToText(ref, err)), "2.5");
  double d = 0;
  ref.vt = VT_BYREF | VT_R8;
  ref.pdblVal = &inner.dblVal;
  EXPECT_EQ(ToDouble(ref, d), 0);
  EXPECT_EQ(d, 2.5);
}

struct CoerceCase {
  Variant value;
  VARTYPE to;
  const char* text;  // the result's text
  int err;
};

TEST(VbaText, ConversionsRoundHalfToEvenAndReportTheLanguagesErrors) {
  const std::vector<CoerceCase> cases = {
      {Variant(2.5), VT_I2, "2", 0},
      {Variant(3.5), VT_I2, "4", 0},
      {Variant(-2.5), VT_I4, "-2", 0},
      {Text(u"12"), VT_I2, "12", 0},
      {Text(u" 1,000.5 "), VT_R8, "1000.5", 0},
      {Variant(true), VT_I2, "-1", 0},
      {Variant(), VT_I4, "0", 0},
      {Text(u"1.23455"), VT_CY, "1.2346", 0},
      {Text(u"1.23465"), VT_CY, "1.2346", 0},
      {Variant(200.0), VT_UI1, "200", 0},
      {Text(u"True"), VT_BOOL, "True", 0},
      {Text(u"0"), VT_BOOL, "False", 0},
      {Variant(0.5), VT_BOOL, "True", 0},
      {Text(u"2026-12-15"), VT_DATE, "12/15/2026", 0},
      {Text(u"12/15/2026 13:30"), VT_DATE, "12/15/2026 1:30:00 PM", 0},
      {Text(u"46371"), VT_DATE, "12/15/2026", 0},
      {Variant(kDec15), VT_DATE, "12/15/2026", 0},
      {Date(kDec15), VT_R8, "46371", 0},
      {Variant(7.0), VT_BSTR, "7", 0},
      {Variant::Null(), VT_VARIANT, "", kErrInvalidUseOfNull},  // the copy is Null; its text is the error
      {Variant(32767.5), VT_I2, "", 6},
      {Variant(2147483647.5), VT_I4, "", 6},
      {Variant(256.0), VT_UI1, "", 6},
      {Variant(-1.0), VT_UI1, "", 6},
      {Variant(1e300), VT_R4, "", 6},
      {Variant(1e10), VT_DATE, "", 6},
      {Text(u"abc"), VT_I4, "", 13},
      {Text(u"12abc"), VT_R8, "", 13},
      {Text(u"maybe"), VT_BOOL, "", 13},
      {Text(u"not a date"), VT_DATE, "", 13},
      {Text(u"15 Dec 2026"), VT_DATE, "12/15/2026", 0},
      {Text(u"December 15, 2026 1:30 PM"), VT_DATE, "12/15/2026 1:30:00 PM", 0},
      {Text(u"Tuesday, 15-dec-26 13:30"), VT_DATE, "12/15/2026 1:30:00 PM", 0},
      {Text(u"2026 Sept 3"), VT_DATE, "9/3/2026", 0},
      {Text(u"Dec 2026"), VT_DATE, "12/1/2026", 0},
      {Text(u"31 Feb 2026"), VT_DATE, "", 13},
      {Text(u"Decembre 15 2026"), VT_DATE, "", 13},
      {Text(u"15 Dec Jan 2026"), VT_DATE, "", 13},
      {Text(u"15 Dec 2026 25:00"), VT_DATE, "", 13},
      {Variant::Null(), VT_I4, "", kErrInvalidUseOfNull},
      {Variant::Null(), VT_BSTR, "", kErrInvalidUseOfNull},
      {Variant::FromArray(SafeArrayCreateVector(VT_VARIANT, 0, 1)), VT_I4, "", 13},
  };
  for (const CoerceCase& c : cases) {
    Variant out;
    int textErr = 0;
    const int err = Coerce(c.value, c.to, out);
    const std::u16string got = VariantToText(out, textErr);
    if (c.to == VT_VARIANT) {
      EXPECT_EQ(err, 0);
      EXPECT_EQ(textErr, c.err);
      continue;
    }
    EXPECT_EQ(err, c.err) << c.text << " to " << c.to;
    if (!c.err) {
      EXPECT_EQ(out.vt, c.to);
      EXPECT_EQ(U8(got), c.text);
    }
  }
}

TEST(VbaText, NumberTextsReadStrictlyAndByVal) {
  const struct {
    const char16_t* text;
    bool number;
    double value;
    double val;
  } cases[] = {
      {u"12", true, 12, 12},        {u" 1.5e3 ", true, 1500, 1500},
      {u"1d2", true, 100, 100},     {u"-.5", true, -0.5, -0.5},
      {u"1,000", true, 1000, 1},    {u"&HFF", true, 255, 255},
      {u"&HFFFF", true, -1, -1},    {u"&O17", true, 15, 15},
      {u"12abc", false, 0, 12},     {u"  1 2 3", false, 0, 123},
      {u"-1.5e2x", false, 0, -150}, {u"1e", false, 0, 1},
      {u"abc", false, 0, 0},        {u"", false, 0, 0},
      {u"\u00bd", false, 0, 0},
  };
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(ParseNumberText(c.text, v), c.number) << U8(c.text);
    if (c.number) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    }
    EXPECT_EQ(ValOf(c.text), c.val) << U8(c.text);
  }
}

TEST(VbaText, FormatNumberForms) {
  const struct {
    Variant value;
    const char16_t* form;
    const char* text;
  } cases[] = {
      {Variant(3.14159), u"0.00", "3.14"},
      {Variant(-3.14159), u"0.00", "-3.14"},
      {Variant(2.5), u"0", "3"},  // Format rounds halves away from zero, unlike CInt
      {Variant(0.125), u"0.00", "0.13"},
      {Variant(1.005), u"0.00", "1.01"},  // from the value's 15 significant digits
      {Variant(5.0), u"000", "005"},
      {Variant(0.001), u"0.000", "0.001"},  // values exact at the form's places
      {Variant(0.1), u"0.00", "0.10"},
      {Variant(59998.5), u"#,##0.00", "59,998.50"},
      {Variant(123456789012345.0), u"#,##0", "123,456,789,012,345"},
      {Variant(0.1 + 0.2), u"0.000000000000000", "0.300000000000000"},
      {Variant(0.5), u"#.##", ".5"},
      {Variant(12.0), u"#.##", "12."},
      {Variant(1234567.891), u"#,##0", "1,234,568"},
      {Variant(1234567.891), u"#,##0.00", "1,234,567.89"},
      {Variant(999.0), u"#,##0", "999"},
      {Variant(1234567.0), u"#,##0,", "1,235"},
      {Variant(1234.0), u"00-00", "12-34"},
      {Variant(0.256), u"0%", "26%"},
      {Variant(0.256), u"0.0%", "25.6%"},
      {Variant(12345.678), u"0.00E+00", "1.23E+04"},
      {Variant(0.000123), u"0.00E+00", "1.23E-04"},
      {Variant(9.999), u"0.00E+00", "1.00E+01"},
      {Variant(12345.678), u"0.0e-0", "1.2e4"},
      {Variant(0.0), u"0.00E+00", "0.00E+00"},
      {Variant(-5.0), u"0;(0)", "(5)"},
      {Variant(0.0), u"0.0;-0.0;\"zero\"", "zero"},
      {Variant(7.0), u"0 \"mg\"", "7 mg"},
      {Variant(7.0), u"\\#0", "#7"},
      {Variant(true), u"0", "-1"},
      {Text(u"12.5"), u"0.00", "12.50"},
      {Text(u"abc"), u"0.00", "abc"},
      {Variant::Null(), u"0.00", ""},
      {Variant(1234.5), u"", "1234.5"},
      {Variant(1234.5), u"General Number", "1234.5"},
      {Variant(1234.5), u"Fixed", "1234.50"},
      {Variant(1234.5), u"Standard", "1,234.50"},
      {Variant(1234.5), u"Currency", "$1,234.50"},
      {Variant(-1234.5), u"currency", "($1,234.50)"},
      {Variant(0.5), u"Percent", "50.00%"},
      {Variant(12345.678), u"Scientific", "1.23E+04"},
      {Variant(1.0), u"Yes/No", "Yes"},
      {Variant(0.0), u"True/False", "False"},
      {Variant(-1.0), u"On/Off", "On"},
      {Text(u"ab"), u"@@@@", "  ab"},  // text forms fill from the right
      {Text(u"ab"), u"!@@@@", "ab  "},
      {Text(u"ab"), u"&&&&", "ab"},
      {Text(u"abcde"), u"@@@", "abcde"},
      {Text(u"abcde"), u"!@@@", "abcde"},
      {Variant(12.0), u"@@@@@", "   12"},
      {Text(u"5551234"), u"@@@-@@@@", "555-1234"},
      {Text(u"Peak"), u">", "PEAK"},
      {Text(u"Peak"), u"<@@@@@@", "  peak"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(FormatValue(c.value, c.form, out), 0) << U8(c.form);
    EXPECT_EQ(U8(out), c.text) << U8(c.form);
  }
}

TEST(VbaText, FormatDateForms) {
  const double when = JoinDate(kDec15, 13 * 3600 + 5 * 60 + 9);  // 2026-12-15 13:05:09
  const struct {
    Variant value;
    const char16_t* form;
    const char* text;
  } cases[] = {
      {Date(when), u"yyyy-mm-dd hh:nn:ss", "2026-12-15 13:05:09"},
      {Date(when), u"yyyy-mm-dd hh:mm:ss", "2026-12-15 13:05:09"},
      {Date(when), u"yyyymmdd", "20261215"},
      {Date(when), u"dd/mm/yy", "15/12/26"},
      {Date(when), u"d mmm yyyy", "15 Dec 2026"},
      {Date(when), u"dddd, mmmm d", "Tuesday, December 15"},
      {Date(when), u"ddd", "Tue"},
      {Date(when), u"h:nn AM/PM", "1:05 PM"},
      {Date(when), u"hh:nn am/pm", "01:05 pm"},
      {Date(when), u"\"Q\"q y w", "Q4 349 3"},
      {Date(when), u"Long Date", "Tuesday, December 15, 2026"},
      {Date(when), u"Medium Date", "15-Dec-26"},
      {Date(when), u"Short Date", "12/15/2026"},
      {Date(when), u"Long Time", "1:05:09 PM"},
      {Date(when), u"Medium Time", "01:05 PM"},
      {Date(when), u"Short Time", "13:05"},
      {Date(when), u"General Date", "12/15/2026 1:05:09 PM"},
      {Text(u"2026-12-15"), u"dd.mm.yyyy", "15.12.2026"},
      {Variant(kDec15), u"yyyy-mm-dd", "2026-12-15"},
      {Text(u"no date"), u"yyyy", "no date"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(FormatValue(c.value, c.form, out), 0) << U8(c.form);
    EXPECT_EQ(U8(out), c.text) << U8(c.form);
  }
  std::u16string out;
  // A form that formats nested forms stays whole while they push it out of the forms kept (on a thread of its
  // own, whose kept forms start empty).
  std::thread([&] {
    std::u16string text;
    for (int i = 0; i < 40; ++i) {
      const std::u16string form = u"d \"" + Utf8ToUtf16(std::to_string(i)) + u"\"";
      ASSERT_EQ(FormatValue(Date(when), form, text), 0);
    }
    ASSERT_EQ(FormatValue(Date(when), u"ddddd ttttt \"new\"", text), 0);
    EXPECT_EQ(U8(text), "12/15/2026 1:05:09 PM new");
  }).join();
  EXPECT_EQ(FormatValue(Variant(1e10), u"yyyy", out), 6);
  EXPECT_EQ(FormatValue(Variant(HUGE_VAL), u"0.00", out), 6);
}

TEST(VbaText, DatesSplitAndJoinAcrossTheZeroDay) {
  EXPECT_EQ(SerialOfDay(2026, 12, 15), kDec15);
  EXPECT_EQ(SerialOfDay(2026, 14, 0), SerialOfDay(2027, 1, 31));
  EXPECT_EQ(SerialOfDay(2026, 0, 1), SerialOfDay(2025, 12, 1));
  EXPECT_EQ(SerialOfDay(2026, -11, 1), SerialOfDay(2025, 1, 1));
  // Before 1899-12-30 the time is a positive fraction of a negative day number.
  EXPECT_DOUBLE_EQ(JoinDate(-1, 6 * 3600), -1.25);
  EXPECT_DOUBLE_EQ(JoinDate(0, -6 * 3600), -1.75);
  EXPECT_DOUBLE_EQ(JoinDate(kDec15, 36 * 3600), kDec15 + 1.5);
  DateParts p;
  ASSERT_TRUE(SplitDate(-1.25, p));
  EXPECT_EQ(p.year, 1899);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 6);
  EXPECT_EQ(p.weekday, 6);                       // Friday
  ASSERT_TRUE(SplitDate(kDec15 + 0.999999, p));  // rounds to the next midnight
  EXPECT_EQ(p.day, 16);
  EXPECT_EQ(p.hour, 0);
  EXPECT_FALSE(SplitDate(1e10, p));
}

TEST(VbaText, StrShowsASignPlace) {
  const struct {
    Variant value;
    const char* text;
    int err;
  } cases[] = {
      {Variant(5.0), " 5", 0},
      {Variant(int32_t{-5}), "-5", 0},
      {Variant(0.5), " .5", 0},
      {Variant(-0.25), "-.25", 0},
      {Text(u"12"), " 12", 0},
      {Variant(true), "True", 0},
      {Date(kDec15), "12/15/2026", 0},
      {Text(u"x"), "", 13},
      {Variant(), " 0", 0},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(StrOf(c.value, out), c.err) << c.text;
    if (!c.err) {
      EXPECT_EQ(U8(out), c.text);
    }
  }
}

TEST(VbaText, PrintShowsNumbersBetweenBlanks) {
  const struct {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(5.0), " 5 "},   {Variant(int32_t{-5}), "-5 "}, {Variant(0.25), " .25 "}, {Text(u"5"), "5"},
      {Variant(true), "True"}, {Variant::Null(), "Null"},     {Variant(), ""},          {Date(kDec15), "12/15/2026"},
  };
  for (const auto& c : cases) {
    std::u16string out;
    EXPECT_EQ(PrintItemText(c.value, out), 0) << c.text;
    EXPECT_EQ(U8(out), c.text);
  }
}

}  // namespace
}  // namespace korvane::vba
