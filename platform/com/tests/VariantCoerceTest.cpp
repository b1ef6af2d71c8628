/*
 * Checks how VARIANT values convert and compare, including what a refused call returns. The
 * conversion cases form one table: its loop runs VariantChangeType on each row and compares the
 * outcome with an expected type, status and text, the text coming from Show. Dec, WideDec and Cy
 * build decimal and currency inputs from raw scaled integers, so no floating-point rounding enters
 * the inputs. The later tests convert in place, through references and between arrays, then
 * compare values with VarCmp and, where both sides are decimals, with VarDecCmp as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/com/Variant.h"

using namespace korvane::com;

namespace {

// The value is mantissa / 10^scale, held as a magnitude with a separate sign: Dec(-35, 1) stores
// 35, scale 1 and DECIMAL_NEG, which is -3.5. The scale goes in unchecked, which lets cases build
// the invalid scales 29 and 255.
Variant Dec(int64_t mantissa, int scale) {
  DECIMAL d{};
  d.Lo64 = static_cast<ULONGLONG>(mantissa < 0 ? -mantissa : mantissa);
  d.sign = mantissa < 0 ? DECIMAL_NEG : 0;
  d.scale = static_cast<BYTE>(scale);
  return Variant(d);
}

// A decimal with the whole 96-bit mantissa.
DECIMAL WideDec(ULONG hi, ULONGLONG lo, int scale, bool negative = false) {
  // The value is (hi * 2^64 + lo) / 10^scale. Dec fills only the low 64 bits, so mantissas of 2^64
  // and above have to be built here.
  DECIMAL d{};
  d.Hi32 = hi;
  d.Lo64 = lo;
  d.scale = static_cast<BYTE>(scale);
  d.sign = negative ? DECIMAL_NEG : 0;
  return d;
}

// CY counts ten-thousandths in a 64-bit integer, so Cy(15000) is 1.5 and Cy(12345) is 1.2345.
Variant Cy(int64_t scaled) {
  CY cy;
  cy.int64 = scaled;
  return Variant(cy);
}

// The value as text, exactly as the variant holds it.
std::string Show(const VARIANT& v) {
  // The integer cases print no type, so 2 held as I2 and as I4 look the same and a caller has to
  // check vt as well. Quotes around text keep an empty string apart from VT_EMPTY.
  switch (v.vt) {
    case VT_BSTR:
      return "'" + Bstr::Copy(v.bstrVal).ToAnsi() + "'";
    case VT_I1:
      return std::to_string(v.cVal);
    case VT_UI1:
      return std::to_string(v.bVal);
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_UI2:
      return std::to_string(v.uiVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_UI4:
      return std::to_string(v.ulVal);
    case VT_I8:
      return std::to_string(v.llVal);
    case VT_UI8:
      return std::to_string(v.ullVal);
    // Printed as the stored number, so a true held as 1 would not pass for the required -1.
    case VT_BOOL:
      return std::to_string(v.boolVal);
    // std::to_string writes six decimals, which is why the R4 case expects 3.000000.
    case VT_R4:
      return std::to_string(v.fltVal);
    case VT_R8:
    case VT_DATE: {
      char buf[40];
      // Seventeen significant digits tell any two different doubles apart, and %g drops trailing
      // zeros, so 37622.5 still prints as 37622.5.
      std::snprintf(buf, sizeof buf, "%.17g", v.dblVal);
      return buf;
    }
    case VT_CY:
      return std::to_string(v.cyVal.int64) + "e-4";
    // Mantissa and scale are printed unreduced: 1.5 held as 150 with scale 2 gives 150e-2, not
    // 15e-1. Only the low 64 bits are shown, and +hi marks a non-zero upper part.
    case VT_DECIMAL:
      return std::string(v.decVal.sign ? "-" : "") + std::to_string(v.decVal.Lo64) + "e-" +
             std::to_string(v.decVal.scale) + (v.decVal.Hi32 ? "+hi" : "");
    case VT_EMPTY:
      return "empty";
    case VT_NULL:
      return "null";
    default:
      return "?";
  }
}

// One conversion to try. Rows that expect a failure leave expected empty, and the loop does not
// read it for them.
struct Case {
  const char* what;
  Variant from;
  VARTYPE to;
  HRESULT hr;
  std::string expected;  // Show() of the result when hr is S_OK
};

}  // namespace

// Text rows treat the comma as a group separator without checking group size, so "3,5" is 35, and
// read &HFFFF as a signed 16-bit number, -1. Dates count days from 12/30/1899, with the time of
// day as the fraction. The fraction counts forward even for negative dates: -1.25 is day -1
// (12/29/1899) plus 0.25 of a day, 6:00 AM. A zero fraction prints no time and day zero prints no
// date, except that 0.0 gives 12:00:00 AM.
TEST(VariantChangeType, AutomationCoercionTable) {
  // Rounding comes before the range check: 2147483647.5 rounds to the even 2147483648 and
  // overflows I4, while 2147483647.4 rounds down to the largest I4 and fits. Currency rounds the
  // same way at its fourth decimal: 1.23456 is 12345.6 ten-thousandths and becomes 12346, while
  // 0.00005 is half of one and goes to the even 0. Decimal scales above 28 give E_INVALIDARG for
  // each target tried.
  const Case cases[] = {
      // Banker's rounding to integers; overflow is an error, never a wrap.
      {"2.5 to I4 rounds to even", Variant(2.5), VT_I4, S_OK, "2"},
      {"3.5 to I4 rounds to even", Variant(3.5), VT_I4, S_OK, "4"},
      {"-2.5 to I2", Variant(-2.5), VT_I2, S_OK, "-2"},
      {"2.6 to I4", Variant(2.6), VT_I4, S_OK, "3"},
      {"-0.5 to I4", Variant(-0.5), VT_I4, S_OK, "0"},
      {"R8 over I4", Variant(2147483647.5), VT_I4, DISP_E_OVERFLOW, ""},
      {"I4 max stays", Variant(2147483647.4), VT_I4, S_OK, "2147483647"},
      {"300 to UI1", Variant(int32_t{300}), VT_UI1, DISP_E_OVERFLOW, ""},
      {"-1 to UI4", Variant(int32_t{-1}), VT_UI4, DISP_E_OVERFLOW, ""},
      {"40000 to I2", Variant(int32_t{40000}), VT_I2, DISP_E_OVERFLOW, ""},
      {"-129 to I1", Variant(int32_t{-129}), VT_I1, DISP_E_OVERFLOW, ""},
      {"NaN to I4", Variant(std::nan("")), VT_I4, DISP_E_OVERFLOW, ""},
      {"I8 max to UI8", Variant(int64_t{INT64_MAX}), VT_UI8, S_OK, "9223372036854775807"},
      {"UI8 big to I8", Variant(uint64_t{UINT64_MAX}), VT_I8, DISP_E_OVERFLOW, ""},
      {"decimal 2.5 to I4", Dec(25, 1), VT_I4, S_OK, "2"},
      {"decimal -3.5 to I4", Dec(-35, 1), VT_I4, S_OK, "-4"},
      {"currency 1.5 to I4", Cy(15000), VT_I4, S_OK, "2"},
      // BOOL: non-zero is -1; True into unsigned types is all ones.
      {"0.1 to BOOL", Variant(0.1), VT_BOOL, S_OK, "-1"},
      {"0 to BOOL", Variant(int32_t{0}), VT_BOOL, S_OK, "0"},
      {"-7 to BOOL", Variant(int32_t{-7}), VT_BOOL, S_OK, "-1"},
      {"True to I4", Variant(true), VT_I4, S_OK, "-1"},
      {"True to UI1", Variant(true), VT_UI1, S_OK, "255"},
      {"True to R8", Variant(true), VT_R8, S_OK, "-1"},
      {"True to BSTR", Variant(true), VT_BSTR, S_OK, "'True'"},
      {"False to BSTR", Variant(false), VT_BSTR, S_OK, "'False'"},
      {"'true' to BOOL", Variant("true"), VT_BOOL, S_OK, "-1"},
      {"'FALSE' to BOOL", Variant("FALSE"), VT_BOOL, S_OK, "0"},
      {"'2' to BOOL", Variant("2"), VT_BOOL, S_OK, "-1"},
      {"'yes' to BOOL", Variant("yes"), VT_BOOL, DISP_E_TYPEMISMATCH, ""},
      // C-locale text to numbers.
      {"'7' to I4", Variant("7"), VT_I4, S_OK, "7"},
      {"' -12 ' to I4", Variant(" -12 "), VT_I4, S_OK, "-12"},
      {"'2.5' to I4", Variant("2.5"), VT_I4, S_OK, "2"},
      {"'1,234.5' to R8", Variant("1,234.5"), VT_R8, S_OK, "1234.5"},
      {"'1e3' to I4", Variant("1e3"), VT_I4, S_OK, "1000"},
      {"'1.5E-3' to R8", Variant("1.5E-3"), VT_R8, S_OK, "0.0015"},
      {"'&HFF' to I4", Variant("&HFF"), VT_I4, S_OK, "255"},
      {"'&HFFFF' to I4", Variant("&HFFFF"), VT_I4, S_OK, "-1"},
      {"'0.1' to DECIMAL", Variant("0.1"), VT_DECIMAL, S_OK, "1e-1"},
      {"'abc' to R8", Variant("abc"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"'' to I4", Variant(""), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"'1.5.2' to R8", Variant("1.5.2"), VT_R8, DISP_E_TYPEMISMATCH, ""},
      {"'3,5' is thousands", Variant("3,5"), VT_I4, S_OK, "35"},
      {"'1e400' to R8", Variant("1e400"), VT_R8, DISP_E_OVERFLOW, ""},
      {"'99999999999' to I4", Variant("99999999999"), VT_I4, DISP_E_OVERFLOW, ""},
      // Numbers to text.
      {"2.5 to BSTR", Variant(2.5), VT_BSTR, S_OK, "'2.5'"},
      {"0.1 to BSTR", Variant(0.1), VT_BSTR, S_OK, "'0.1'"},
      {"1/3 to BSTR", Variant(1.0 / 3.0), VT_BSTR, S_OK, "'0.333333333333333'"},
      {"1e20 to BSTR", Variant(1e20), VT_BSTR, S_OK, "'1E+20'"},
      {"1.5e-7 to BSTR", Variant(1.5e-7), VT_BSTR, S_OK, "'1.5E-07'"},
      {"-0.0 to BSTR", Variant(-0.0), VT_BSTR, S_OK, "'0'"},
      {"R4 0.1 to BSTR", Variant(0.1f), VT_BSTR, S_OK, "'0.1'"},
      {"-42 to BSTR", Variant(int32_t{-42}), VT_BSTR, S_OK, "'-42'"},
      {"decimal 1.50 to BSTR", Dec(150, 2), VT_BSTR, S_OK, "'1.5'"},
      {"decimal -0.05 to BSTR", Dec(-5, 2), VT_BSTR, S_OK, "'-0.05'"},
      {"currency to BSTR", Cy(12345), VT_BSTR, S_OK, "'1.2345'"},
      {"empty to BSTR", Variant(), VT_BSTR, S_OK, "''"},
      // Decimal and currency.
      {"I4 42 to DECIMAL", Variant(int32_t{42}), VT_DECIMAL, S_OK, "42e-0"},
      {"R8 0.1 to DECIMAL", Variant(0.1), VT_DECIMAL, S_OK, "1e-1"},
      {"R8 -2.5 to DECIMAL", Variant(-2.5), VT_DECIMAL, S_OK, "-25e-1"},
      {"R8 1e30 to DECIMAL", Variant(1e30), VT_DECIMAL, DISP_E_OVERFLOW, ""},
      {"R8 1.23456 to CY", Variant(1.23456), VT_CY, S_OK, "12346e-4"},
      {"R8 0.00005 to CY", Variant(0.00005), VT_CY, S_OK, "0e-4"},
      {"decimal to R8", Dec(125, 2), VT_R8, S_OK, "1.25"},
      {"smallest decimal to BSTR", Dec(1, 28), VT_BSTR, S_OK, "'0.0000000000000000000000000001'"},
      {"decimal scale 29 to BSTR", Dec(1, 29), VT_BSTR, E_INVALIDARG, ""},
      {"decimal scale 29 to I4", Dec(1, 29), VT_I4, E_INVALIDARG, ""},
      {"decimal scale 255 to CY", Dec(7, 255), VT_CY, E_INVALIDARG, ""},
      {"decimal scale 255 to R8", Dec(-7, 255), VT_R8, E_INVALIDARG, ""},
      // Floating point.
      {"I4 to R4", Variant(int32_t{3}), VT_R4, S_OK, "3.000000"},
      {"1e39 to R4", Variant(1e39), VT_R4, DISP_E_OVERFLOW, ""},
      {"empty to R8", Variant(), VT_R8, S_OK, "0"},
      {"I4 to R8", Variant(int32_t{3}), VT_R8, S_OK, "3"},
      // Dates.
      {"R8 to DATE", Variant(37622.5), VT_DATE, S_OK, "37622.5"},
      {"DATE to BSTR", Variant(37622.5, VT_DATE), VT_BSTR, S_OK, "'1/1/2003 12:00:00 PM'"},
      {"date only to BSTR", Variant(37622.0, VT_DATE), VT_BSTR, S_OK, "'1/1/2003'"},
      {"time only to BSTR", Variant(0.25, VT_DATE), VT_BSTR, S_OK, "'6:00:00 AM'"},
      {"zero date to BSTR", Variant(0.0, VT_DATE), VT_BSTR, S_OK, "'12:00:00 AM'"},
      {"before 1899 to BSTR", Variant(-1.25, VT_DATE), VT_BSTR, S_OK, "'12/29/1899 6:00:00 AM'"},
      {"text to DATE", Variant("1/1/2003 12:00:00 PM"), VT_DATE, S_OK, "37622.5"},
      {"ISO text to DATE", Variant("2003-01-01 18:00"), VT_DATE, S_OK, "37622.75"},
      {"time text to DATE", Variant("6:00 AM"), VT_DATE, S_OK, "0.25"},
      {"Feb 30 to DATE", Variant("2/30/2003"), VT_DATE, DISP_E_TYPEMISMATCH, ""},
      {"huge to DATE", Variant(1e10), VT_DATE, DISP_E_OVERFLOW, ""},
      // Types that do not convert.
      {"null to I4", Variant::Null(), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"null to BSTR", Variant::Null(), VT_BSTR, DISP_E_TYPEMISMATCH, ""},
      {"error to I4", Variant::Missing(), VT_I4, DISP_E_TYPEMISMATCH, ""},
      {"anything to EMPTY", Variant(2.5), VT_EMPTY, S_OK, "empty"},
      {"empty to NULL", Variant(), VT_NULL, S_OK, "null"},
      {"I4 to NULL", Variant(int32_t{1}), VT_NULL, DISP_E_TYPEMISMATCH, ""},
      {"I4 to VT_VARIANT", Variant(int32_t{1}), VT_VARIANT, DISP_E_BADVARTYPE, ""},
      {"I4 to type 15", Variant(int32_t{1}), 15, DISP_E_BADVARTYPE, ""},
      {"I4 to array", Variant(int32_t{1}), VT_ARRAY | VT_I4, DISP_E_TYPEMISMATCH, ""},
  };
  for (const Case& c : cases) {
    // The target starts with a recognisable value, so the loop can see whether a failed call
    // touched it and whether a successful one replaced it.
    Variant out(int32_t{-12345});
    const HRESULT hr = VariantChangeType(&out, &c.from, 0, c.to);
    EXPECT_EQ(hr, c.hr) << c.what;
    // The result is compared only when success was both expected and returned. A row that succeeds
    // against expectation is reported by the status check above, and one that fails against
    // expectation still has its target checked below.
    if (c.hr == S_OK && hr == S_OK) {
      // Needed beside the text check, since Show gives the same text for equal integers of
      // different types.
      EXPECT_EQ(out.vt, c.to) << c.what;
      EXPECT_EQ(Show(out), c.expected) << c.what;
    } else if (hr != S_OK) {
      EXPECT_EQ(Show(out), "-12345") << c.what << ": a failed conversion leaves the target alone";
    }
  }
}

TEST(VariantChangeType, InPlaceByRefAndArrays) {
  Variant v("42");
  // Source and target are the same variant, so the text has to be read before the target's old
  // contents are released.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 42);

  LONG target = 9;
  VARIANT ref;
  VariantInit(&ref);
  // The variant holds only the address of target, so target must outlive it and there is nothing
  // to clear afterwards.
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  Variant out;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_R8), S_OK);
  EXPECT_EQ(out.dblVal, 9.0);

  Variant arr = Variant::FromArray(SafeArrayCreateVector(VT_R8, 0, 2));
  ASSERT_EQ(VariantChangeType(&out, &arr, 0, VT_ARRAY | VT_R8), S_OK);
  // Different pointers show that the array was copied, so out and arr each have their own.
  EXPECT_NE(out.parray, arr.parray);
  // An array converts only to its own element type here: R8 elements are not turned into I4, nor
  // is the array turned into a single R8.
  EXPECT_EQ(VariantChangeType(&out, &arr, 0, VT_ARRAY | VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &arr, 0, VT_R8), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(nullptr, &arr, 0, VT_R8), E_POINTER);
}

// Numbers compare by value whatever their types, so I4 3 equals R8 3.0 and an empty variant equals
// 0. Null gives VARCMP_NULL instead of an order. Lower case sorts after upper case unless
// NORM_IGNORECASE is passed.
TEST(VarCmp, ComparesNumbersAcrossTypesAndTextWithCase) {
  struct {
    Variant a, b;
    ULONG flags;
    HRESULT expected;
  } cases[] = {
      {Variant(int32_t{2}), Variant(2.5), 0, VARCMP_LT},
      {Variant(3.0), Variant(int32_t{3}), 0, VARCMP_EQ},
      {Dec(5, 1), Variant(0.25), 0, VARCMP_GT},
      {Variant("abc"), Variant("ABC"), 0, VARCMP_GT},
      {Variant("abc"), Variant("ABC"), NORM_IGNORECASE, VARCMP_EQ},
      {Variant::Null(), Variant(1.0), 0, VARCMP_NULL},
      {Variant(), Variant(int32_t{0}), 0, VARCMP_EQ},
  };
  // The VARCMP results are success codes, so they are compared exactly; a SUCCEEDED test could not
  // tell less from greater.
  for (auto& c : cases) EXPECT_EQ(VarCmp(&c.a, &c.b, LOCALE_USER_DEFAULT, c.flags), c.expected);
}

// Bringing two decimals to one scale can need far more than 96 bits: (2^96 - 1) * 10^28 takes
// about 189. Even 1e11 at scale 28 is 10^39, above 2^128 (about 3.4 * 10^38). The cases fail if
// such a product wraps or if the values pass through double.
TEST(VarCmp, DecimalsCompareExactlyOverTheirWholeRange) {
  const DECIMAL maxAt28 = WideDec(0xFFFFFFFF, ~0ULL, 28);        // 7.92...
  const DECIMAL maxWhole = WideDec(0xFFFFFFFF, ~0ULL, 0);        // 2^96 - 1
  const DECIMAL minWhole = WideDec(0xFFFFFFFF, ~0ULL, 0, true);  // -(2^96 - 1)
  const DECIMAL tiny = WideDec(0, 1, 28), negativeTiny = WideDec(0, 1, 28, true);
  // The currency minimum, -2^63, has no positive counterpart in 64 signed bits, so its magnitude
  // needs an unsigned or wider type.
  const int64_t cyMax = std::numeric_limits<int64_t>::max(), cyMin = std::numeric_limits<int64_t>::min();
  // The long literal in the last row is 2 * 10^28 + 1 at scale 28, which differs from 2 only in
  // the last decimal place; as a double it would equal 2. For negative values the larger magnitude
  // is the smaller number: at scale 3, -2500 is below -2499.
  struct {
    const char* what;
    Variant a, b;
    HRESULT expected;
  } cases[] = {
      {"I8 1e11 vs 7.92 at scale 28", Variant(int64_t{100000000000}), Variant(maxAt28), VARCMP_GT},
      {"7.92 at scale 28 vs I8 1e11", Variant(maxAt28), Variant(int64_t{100000000000}), VARCMP_LT},
      {"2^96-1 vs 7.92 at scale 28", Variant(maxWhole), Variant(maxAt28), VARCMP_GT},
      {"-(2^96-1) vs 1e-28", Variant(minWhole), Variant(tiny), VARCMP_LT},
      {"CY max vs 1e-28", Cy(cyMax), Variant(tiny), VARCMP_GT},
      {"CY min vs -1e-28", Cy(cyMin), Variant(negativeTiny), VARCMP_LT},
      {"CY max vs itself as decimal", Cy(cyMax), Variant(WideDec(0, static_cast<ULONGLONG>(cyMax), 4)), VARCMP_EQ},
      {"1e-28 vs -1e-28", Variant(tiny), Variant(negativeTiny), VARCMP_GT},
      {"-2.5 vs -2.500", Dec(-25, 1), Dec(-2500, 3), VARCMP_EQ},
      {"-2.5 vs -2.499", Dec(-25, 1), Dec(-2499, 3), VARCMP_LT},
      {"1.5 vs CY 1.5", Dec(15, 1), Cy(15000), VARCMP_EQ},
      {"2.0000000000000000000000000001 vs 2", Variant(WideDec(0x409F9CBC, 0x7C4A04C220000001ULL, 28)),
       Variant(int32_t{2}), VARCMP_GT},
  };
  for (auto& c : cases) {
    EXPECT_EQ(VarCmp(&c.a, &c.b, LOCALE_USER_DEFAULT, 0), c.expected) << c.what;
    // VarDecCmp reads decVal directly, so it applies only when both sides are decimals; there it
    // must agree with VarCmp.
    if (c.a.vt == VT_DECIMAL && c.b.vt == VT_DECIMAL) {
      EXPECT_EQ(VarDecCmp(&c.a.decVal, &c.b.decVal), c.expected) << c.what;
    }
  }
}

// A decimal scale may be at most 28. The bad operand is tried on both sides, because a check of
// only the first one would pass half of these calls.
TEST(VarCmp, MalformedDecimalScalesAreRefused) {
  // 29 is the first value past the limit and 255 the largest a BYTE can hold.
  for (int scale : {29, 200, 255}) {
    // bad and good share the mantissa 5, so the scale alone accounts for the refusal.
    Variant bad(WideDec(0, 5, scale)), good = Dec(5, 1), one(int32_t{1});
    EXPECT_EQ(VarCmp(&bad, &one, LOCALE_USER_DEFAULT, 0), E_INVALIDARG) << scale;
    EXPECT_EQ(VarCmp(&one, &bad, LOCALE_USER_DEFAULT, 0), E_INVALIDARG) << scale;
    EXPECT_EQ(VarDecCmp(&bad.decVal, &good.decVal), E_INVALIDARG) << scale;
    EXPECT_EQ(VarDecCmp(&good.decVal, &bad.decVal), E_INVALIDARG) << scale;
    double d = 0;
    EXPECT_EQ(VarR8FromDec(&bad.decVal, &d), E_INVALIDARG) << scale;
  }
}
