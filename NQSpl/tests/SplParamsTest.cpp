/*
 * Tests the typed parameter getters and the validators built around a parameter set. The getters
 * convert a stored variant to the wanted type and leave the output alone on failure. The
 * validators read a value from one set, compare it with bounds or a list, and record a failure in
 * a second set together with its default, error code and limits. The tests then read that second
 * set to see what was recorded.
 */
#include "NQSpl/SplParams.h"
#include "NQSpl/tests/SplServerFixture.h"

#include <cmath>
#include <limits>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

class SplParams : public SplServerFixture {
 protected:
  void SetUp() override {
    SplServerFixture::SetUp();
    set = NewSet();
    invalid = NewSet();
  }
  // The member pointer chooses which part of a recorded failure is read: get_Value for the
  // offending value, get_Info for the error code, get_Default for the default.
  Variant Field(HRESULT (INQParameterSet::*get)(BSTR*, VARIANT*), const char* name) {
    Bstr n(name);
    Variant v;
    EXPECT_EQ((invalid.Get()->*get)(&n, &v), S_OK) << name;
    return v;
  }
  void Limits(const char* name, Variant& min, Variant& max, Variant& strings, Variant& values) {
    Bstr n(name);
    EXPECT_EQ(invalid->get_Limits(&n, &min, &max, &strings, &values), S_OK) << name;
  }
  // The flag starts as false and the call's result is ignored, so a failed lookup counts as not
  // recorded.
  bool Recorded(const char* name) {
    Bstr n(name);
    VARIANT_BOOL present = VARIANT_FALSE;
    invalid->get_IsPresent(&n, &present);
    return present == VARIANT_TRUE;
  }
  ComPtr<INQParameterSet> set, invalid;
};

}  // namespace

TEST_F(SplParams, GettersCoerceByAutomationRules) {
  Put(set.Get(), "Half", Variant(2.5));
  Put(set.Get(), "OddHalf", Variant(3.5));
  Put(set.Get(), "Two", Variant(int32_t{2}));
  Put(set.Get(), "Zero", Variant(int32_t{0}));
  Put(set.Get(), "Word", Variant("abc"));
  Put(set.Get(), "Number", Variant("12"));
  Bstr half("Half"), oddHalf("OddHalf"), two("Two"), zero("Zero"), word("Word"), number("Number"), missing("No");

  LONG l = 99;
  EXPECT_EQ(GetLongParam(set.Get(), &half, &l), S_OK);
  EXPECT_EQ(l, 2);  // to nearest, ties to even
  EXPECT_EQ(GetLongParam(set.Get(), &oddHalf, &l), S_OK);
  EXPECT_EQ(l, 4);
  // Set again so that the check below can show that neither failing call wrote to it.
  l = 99;
  EXPECT_EQ(GetLongParam(set.Get(), &missing, &l), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(GetLongParam(set.Get(), &word, &l), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(l, 99);  // untouched on failure
  EXPECT_EQ(GetLongParam(nullptr, &half, &l), E_POINTER);
  EXPECT_EQ(GetLongParam(set.Get(), &half, nullptr), E_POINTER);

  bool b = false;
  // A stored 2 is true as well, so the test is for nonzero and not for one particular value.
  EXPECT_EQ(GetBoolParam(set.Get(), &two, &b), S_OK);
  EXPECT_TRUE(b);
  EXPECT_EQ(GetBoolParam(set.Get(), &zero, &b), S_OK);
  EXPECT_FALSE(b);

  ULONG u = 0;
  EXPECT_EQ(GetULongParam(set.Get(), &number, &u), S_OK);
  EXPECT_EQ(u, 12u);

  BSTR text = nullptr;
  ASSERT_EQ(GetStringParam(set.Get(), &two, &text), S_OK);
  // The caller owns the returned string; Attach takes it over and frees it.
  EXPECT_EQ(Bstr::Attach(text).ToAnsi(), "2");
  double d = 0;
  EXPECT_EQ(GetDoubleParam(set.Get(), &number, &d), S_OK);
  EXPECT_EQ(d, 12.0);
}

TEST_F(SplParams, BoundsValidatorsRecordWhatFailed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Put(set.Get(), "AtMax", Variant(10.0));
  Put(set.Get(), "Above", Variant(10.5));
  Put(set.Get(), "NotANumber", Variant(nan));
  Put(set.Get(), "Text", Variant("wide"));
  Put(set.Get(), "Width", Variant(int32_t{7}));
  Bstr atMax("AtMax"), above("Above"), notANumber("NotANumber"), text("Text"), width("Width"), missing("Gone");
  const double lo = 0, hi = 10;
  const LONG llo = 1, lhi = 5;
  const float flo = 0, fhi = 10;

  // The bounds are inclusive: 10.0 passes against a maximum of 10, while 10.5 fails below. The 1
  // is the default, which is not checked but only recorded on a failure.
  EXPECT_EQ(ValidateDoubleParam(set.Get(), invalid.Get(), &atMax, 1, &lo, &hi), S_OK);
  EXPECT_FALSE(Recorded("AtMax"));
  EXPECT_EQ(ValidateDoubleParam(set.Get(), invalid.Get(), &above, 1, &lo, &hi), E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Field(&INQParameterSet::get_Value, "Above").dblVal, 10.5);
  EXPECT_EQ(Field(&INQParameterSet::get_Info, "Above").lVal, E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Field(&INQParameterSet::get_Default, "Above").dblVal, 1.0);
  Variant min, max, strings, values;
  Limits("Above", min, max, strings, values);
  EXPECT_EQ(min.dblVal, 0.0);
  EXPECT_EQ(max.dblVal, 10.0);

  // NaN fails against any bound and passes with none; the single-precision validator compares in double.
  EXPECT_EQ(ValidateFloatParam(set.Get(), invalid.Get(), &notANumber, 1, &flo, nullptr), E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(ValidateDoubleParam(set.Get(), invalid.Get(), &notANumber, 1, nullptr, nullptr), S_OK);
  EXPECT_EQ(ValidateFloatParam(set.Get(), invalid.Get(), &atMax, 1, &flo, &fhi), S_OK);

  EXPECT_EQ(ValidateLongParam(set.Get(), invalid.Get(), &width, 3, &llo, &lhi), E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Field(&INQParameterSet::get_Value, "Width").lVal, 7);
  // GetLongParam reports text without a number as a type mismatch. The validator returns
  // E_INVALID_PARAMETER_VALUE instead, the same as for a value out of bounds.
  EXPECT_EQ(ValidateLongParam(set.Get(), invalid.Get(), &text, 3, &llo, &lhi), E_INVALID_PARAMETER_VALUE);
  EXPECT_EQ(Field(&INQParameterSet::get_Value, "Text").vt, VT_BSTR);  // recorded as read

  EXPECT_EQ(ValidateLongParam(set.Get(), invalid.Get(), &missing, 3, &llo, nullptr), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(Field(&INQParameterSet::get_Value, "Gone").lVal, 3);  // the default stands in
  EXPECT_EQ(Field(&INQParameterSet::get_Info, "Gone").lVal, E_PARAMETER_NOT_FOUND);

  // A second failure of a recorded name keeps the first entry and the validator's own result.
  EXPECT_EQ(ValidateLongParam(set.Get(), invalid.Get(), &width, 9, &llo, &llo), E_INVALID_PARAMETER_VALUE);
  // The first failure came with default 3 and the second with 9, so the 3 shows that the entry was
  // not replaced.
  EXPECT_EQ(Field(&INQParameterSet::get_Default, "Width").lVal, 3);

  // Without bounds the 7 would pass, so the missing failure set is the only cause.
  EXPECT_EQ(ValidateLongParam(set.Get(), nullptr, &width, 3, nullptr, nullptr), E_POINTER);
  BSTR nullName = nullptr;
  // The pointer to the name is valid but the string behind it is null, and that is refused as
  // well.
  EXPECT_EQ(ValidateLongParam(set.Get(), invalid.Get(), &nullName, 3, nullptr, nullptr), E_POINTER);
}

TEST_F(SplParams, ListValidatorsRecordTheAllowedValuesAndTheirNames) {
  Put(set.Get(), "Valley", Variant(int32_t{5}));
  Put(set.Get(), "Short", Variant(int16_t{2}));
  Put(set.Get(), "Good", Variant(int32_t{1}));
  Bstr valley("Valley"), shortName("Short"), good("Good");
  // The two arrays run in parallel: names[i] describes allowed[i], so their order must stay in
  // step. The stored 5 is not among the values.
  const LONG allowed[] = {0, 1};
  const char* const names[] = {"splValleyToBaseline", "splValleyToValley"};
  EXPECT_EQ(ValidateLongParamInList(set.Get(), invalid.Get(), &good, 0, allowed, names), S_OK);
  EXPECT_EQ(ValidateLongParamInList(set.Get(), invalid.Get(), &valley, 0, allowed, names), E_INVALID_PARAMETER_VALUE);
  Variant min, max, strings, values;
  Limits("Valley", min, max, strings, values);
  ASSERT_EQ(strings.vt, VT_ARRAY | VT_BSTR);
  ASSERT_EQ(values.vt, VT_ARRAY | VT_I4);
  LONG i = 0;
  BSTR s = nullptr;
  // SafeArrayGetElement hands out a copy of a BSTR, so each one read has to be freed, which Attach
  // takes care of.
  ASSERT_EQ(SafeArrayGetElement(strings.parray, &i, &s), S_OK);
  EXPECT_EQ(Bstr::Attach(s).ToAnsi(), "splValleyToBaseline");
  i = 1;
  ASSERT_EQ(SafeArrayGetElement(strings.parray, &i, &s), S_OK);
  EXPECT_EQ(Bstr::Attach(s).ToAnsi(), "splValleyToValley");
  LONG v = -1;
  ASSERT_EQ(SafeArrayGetElement(values.parray, &i, &v), S_OK);
  EXPECT_EQ(v, 1);

  // The recorded list keeps the validator's own element type: SHORT values give VT_I2 where the
  // LONG list gave VT_I4.
  const SHORT shorts[] = {0, 1};
  EXPECT_EQ(ValidateShortParamInList(set.Get(), invalid.Get(), &shortName, 1, shorts, names),
            E_INVALID_PARAMETER_VALUE);
  Variant smin, smax, sstrings, svalues;
  Limits("Short", smin, smax, sstrings, svalues);
  EXPECT_EQ(svalues.vt, VT_ARRAY | VT_I2);

  // An empty list rejects everything; lists of different lengths are refused by the recorder.
  EXPECT_EQ(ValidateLongParamInList(set.Get(), invalid.Get(), &good, 0, {}, {}), E_INVALID_PARAMETER_VALUE);
  Variant value(int32_t{1});
  Bstr other("Other");
  // Two allowed values are passed with a single name.
  EXPECT_EQ(AddInvalidParamLongList(invalid.Get(), &other, &value, E_INVALID_PARAMETER_VALUE, nullptr, allowed,
                                    std::span<const char* const>(names, 1)),
            E_INVALIDARG);
  EXPECT_EQ(AddInvalidParam(nullptr, &other, &value, 0, nullptr, nullptr, nullptr), E_POINTER);
}
