// The macro language's values as text and its conversions: the number, boolean and date texts the language shows
// (15 significant digits, True/False, dates month/day/year, never a locale's separators), the C-prefixed
// conversion functions with their rounding and error numbers, and Format's number and date forms.
// Every function answers a run-time error number (0: success) instead of throwing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace korvane::vba {

inline constexpr int kErrInvalidUseOfNull = 94;

// The value a VT_BYREF argument points at (the argument itself when it is by value).
const VARIANT& Plain(const VARIANT& v);

// The text of a value as CStr and `&` give it. An object gives its default value's text (91 for Nothing, 13 when
// it has none); arrays and other objects give 13, Null 94.
std::u16string VariantToText(const VARIANT& v, int& err);

// CInt/CLng/CByte/CSng/CDbl/CCur/CBool/CDate/CStr/CVar: `to` is VT_I2, VT_I4, VT_UI1, VT_R4, VT_R8, VT_CY, VT_BOOL,
// VT_DATE, VT_BSTR or VT_VARIANT. Whole numbers round half to even; out of range is 6, no number 13, Null 94.
int Coerce(const VARIANT& in, VARTYPE to, com::Variant& out);

// Whether the whole text (blanks around it allowed) is a number as the language reads one: sign, digits with
// thousands commas, a fraction, an exponent (E or D), or &H/&O whole numbers.
bool ParseNumberText(std::u16string_view text, double& value);

// Whether the text is a date as CDate reads one: month/day/year or year-month-day numbers, or a month by its
// English name ("15 Dec 2026", "December 15, 2026"), each with an optional time; or a time alone.
bool ParseDateText(std::u16string_view text, double& serial);

// Val: the longest number at the start of the text, blanks, tabs and line feeds inside it ignored; 0 when none.
double ValOf(std::u16string_view text);

// Numeric and date views of a value (0 or an error number). Empty is 0; text must be a number (or a date for
// ToDate); Null is 94.
int ToDouble(const VARIANT& v, double& out);
int ToLong(const VARIANT& v, int32_t& out);  // rounds half to even, 6 outside the Long range
int ToDate(const VARIANT& v, double& serial);
int ToBool(const VARIANT& v, bool& out);

// A date serial (days since 1899-12-30, the fraction being the time of day) and its fields.
struct DateParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;
  int weekday = 7;  // 1 = Sunday .. 7 = Saturday
};
bool SplitDate(double serial, DateParts& parts);  // false outside years 100..9999
// Days of a date whose month and day may lie outside their ranges (DateSerial(2026, 14, 0) is 2027-01-31).
double SerialOfDay(int64_t year, int64_t month, int64_t day);
// Joins a day serial and a time of day (seconds), as the language stores dates before 1899-12-30.
double JoinDate(double daySerial, double seconds);
bool ValidDateSerial(double serial);
// The weekday (1 = Sunday) of a day serial.
int WeekdayOf(int64_t day);
// The week of its year a day serial falls in, weeks starting on firstDay (1 = Sunday): week 1 holds January 1
// (rule 1), or is the first with four days of the year (2), or the first whole week (3). Days before week 1 are
// in the last week of the year before; under rule 2 the days of a week that is mostly next year's are in week 1.
int WeekOfYear(int64_t day, int firstDay, int rule);

// The language's English month and weekday names ("January", "Sunday"); weekday 1 is Sunday.
std::u16string MonthNameOf(int month, bool abbreviate);
std::u16string WeekdayNameOf(int weekday, bool abbreviate);

// Format(value, form): number forms built of 0 # . , % E+ E- and literal text ("0.00", "#,##0", "0%",
// "0.00E+00", sections split by ';'), the named forms (General Number, Currency, Fixed, Standard, Percent,
// Scientific, Yes/No, True/False, On/Off, General Date, Long Date, Medium Date, Short Date, Long Time, Medium Time,
// Short Time) and date forms of d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss AM/PM am/pm and literals.
// An empty form gives the value's text.
// firstDay and firstWeek (as WeekOfYear takes them) set what the w and ww of date forms count.
int FormatValue(const VARIANT& value, std::u16string_view form, std::u16string& out, int firstDay = 1,
                int firstWeek = 1);

// Whether a form has the fourth section, the one for Null.
bool HasNullSection(std::u16string_view form);

// UCase/LCase of the letters the ANSI code page has (cp1252, accented ones included); other characters stay.
std::u16string FoldCase(std::u16string s, bool upper);

// Str: numbers with a leading blank when not negative.
int StrOf(const VARIANT& v, std::u16string& out);

// One item of Print # and Debug.Print: numbers with a blank before (for the sign) and after, other values as
// their text, Null as "Null".
int PrintItemText(const VARIANT& v, std::u16string& out);

}  // namespace korvane::vba
