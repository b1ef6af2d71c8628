/*
 * Checks one instrument parameter: its byte layout, the conversion of its stored values and the
 * rules for setting them. A parameter keeps six values as raw 64-bit words, one for each class
 * such as minimum, set or get. The data type decides how those bits are read, and the flags decide
 * whether a class counts as valid. A new parameter has no flags set, so tests prepare flags and
 * raw values before calling the converting methods. Case tables hold the expected outcome of
 * conversions, validity, range checks, states and damaged images.
 */
#include "data/records/CEsiExprParam.h"
#include "data/records/tests/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <optional>

namespace {

using recordtest::Cat;
using recordtest::Hex;
using recordtest::ParamRecord;
using recordtest::W32;

// With both access flags and the validity flags set, a failed read in these tests comes from the
// data type or the value, not from a missing flag.
constexpr uint32_t kAll = CEsiExprParam::kHasValue | CEsiExprParam::kCanBeRead | CEsiExprParam::kCanBeSet |
                          CEsiExprParam::kSetValid | CEsiExprParam::kQueryValid | CEsiExprParam::kGetValid |
                          CEsiExprParam::kReadValid;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Stores the bits as given, with no conversion, so the caller must pass them in the form the data
// type uses: Bits(2.5f) for type 16, a plain integer for type 10.
CEsiExprParam WithGet(uint32_t id, uint32_t type, uint64_t raw) {
  CEsiExprParam p(id, type);
  p.SetFlags(kAll);
  p.SetRawValue(OSPREY_PARAM_CLASS_GET, raw);
  return p;
}
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }
uint64_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(CEsiExprParamTest, SprayTipRecordIsWrittenByteForByteAndReadBack) {
  // The record is a size word (4), the object header (16), ID, two data types and flags (16), six
  // raw values (48) and two counted texts. Name and unit counts include their own four bytes: 4 +
  // 9 = 13 and 4 + 1 = 5. That gives 84 + 13 + 5 = 102, or 0x66, which appears in the size word
  // and again in the header.
  const std::vector<uint8_t> golden = Hex(R"(
      66 00 00 00  66 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00
      71 17 00 00  11 00 00 00  04 00 00 00  00 00 00 00
      00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00
      00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00
      0D 00 00 00  53 70 72 61 79 20 54 69 70  05 00 00 00  56)");
  ASSERT_EQ(golden.size(), 102u);
  CEsiExprParam p(OSPREY_PARM_SPRAY_TIP_POTENTIAL, OSPREY_DATA_TYPE_FLOAT_64);
  p.GetName() = "Spray Tip";
  p.GetUnits() = "V";
  ASSERT_EQ(p.getSize(), 102u);
  // The filler differs from the expected bytes, so a position that flatten leaves unwritten fails
  // the comparison.
  std::vector<uint8_t> out(102, 0xCC);
  EXPECT_EQ(p.flatten(out.data(), out.size()), out.data() + 102);
  EXPECT_EQ(out, golden);
  EXPECT_EQ(p.flatten(out.data(), 101), nullptr);

  CEsiExprParam back;
  EXPECT_EQ(back.unflatten(golden.data(), golden.size()), golden.data() + 102);
  EXPECT_EQ(back.GetParmID(), 6001u);
  EXPECT_EQ(back.GetInstrumentDataType(), 17u);
  EXPECT_EQ(back.GetLogicalDataType(), 4u);
  EXPECT_EQ(back.GetName(), "Spray Tip");
  EXPECT_EQ(back.GetUnits(), "V");
  EXPECT_EQ(back.getVersion(), 0x0100);
}

TEST(CEsiExprParamTest, EveryFieldSurvivesARoundTrip) {
  CEsiExprParam p(4026, OSPREY_DATA_TYPE_INT64);  // an identifier without a name
  p.GetName() = "Odd";
  p.SetFlags(0xFFFFFF00u | kAll);  // bits without meaning come back as they were
  // Each class gets a different multiple, so values stored under the wrong class or cut to 32 bits
  // would be noticed. The largest factor, 6, still fits in 64 bits.
  for (uint32_t c = 0; c < 6; ++c) p.SetRawValue(c, 0x0102030405060708ull * (c + 1));
  p.qryLinkID() = 77;
  std::vector<uint8_t> image(p.getSize());
  ASSERT_NE(p.flatten(image.data(), image.size()), nullptr);
  CEsiExprParam back;
  ASSERT_NE(back.unflatten(image.data(), image.size()), nullptr);
  EXPECT_EQ(back.GetFlags(), p.GetFlags());
  for (uint32_t c = 0; c < 6; ++c) EXPECT_EQ(back.GetRawValue(c), p.GetRawValue(c));
  EXPECT_EQ(back.qryLinkID(), 77u);
  EXPECT_EQ(back.GetName(), "Odd");
}

// Reading converts each data type into the caller's type; missing values where nothing converts.
TEST(CEsiExprParamTest, ReadingConvertsByDataType) {
  // An empty optional means the read must return FALSE and hand back the missing value of that
  // type.
  struct Case {
    uint32_t type;
    uint64_t raw;
    std::optional<int32_t> i32;
    std::optional<int64_t> i64;
    std::optional<double> d;
    std::optional<std::string> text;
  };
  // Narrow types use just their own low bytes: 0xAB0FF as type 8 is 0xFF, which is -1. A 32-bit
  // read takes the low half of a wider integer, so 0x8000000000000001 gives 1. Doubles go through
  // 64 bits first, which is why -2^63 reads as 0 in 32 bits while 1e20 yields no integer at all.
  // Types 11 and 15 are written as hexadecimal text, and floating values with six significant
  // digits.
  const std::vector<Case> cases = {
      {1, 5, {}, {}, {}, {}},
      {2, 2, 2, 2, 2.0, "2"},
      {3, 3, 3, 3, 3.0, "3"},
      {4, 0x80000000u, INT32_MIN, INT32_MIN, -2147483648.0, "-2147483648"},
      {5, 5, 5, 5, 5.0, "5"},
      {6, 0xFFFFFFFF00000005ull, 5, 5, 5.0, "5"},  // bytes above the width are ignored
      {7, 3, {}, {}, {}, {}},
      {8, 0xAB0FF, -1, -1, -1.0, "-1"},
      {9, 0x8000, -32768, -32768, -32768.0, "-32768"},
      {10, 0xFFFFFFFE, -2, -2, -2.0, "-2"},
      {11, 0xFFFFFFFFFFFFFFFFull, -1, -1, -1.0, "FFFFFFFFFFFFFFFF"},
      {12, 0xFF, 255, 255, 255.0, "255"},
      {13, 0xFFFF, 65535, 65535, 65535.0, "65535"},
      {14, 0xFFFFFFFF, -1, 4294967295, 4294967295.0, "4294967295"},
      {15, 0x8000000000000001ull, 1, INT64_MIN + 1, 9223372036854775808.0, "8000000000000001"},
      {16, Bits(2.5f), 2, 2, 2.5, "2.5"},
      {17, Bits(-3.7), -3, -3, -3.7, "-3.7"},
      {17, Bits(1e20), {}, {}, 1e20, "1e+20"},  // beyond 64 bits: no integer
      {17, Bits(-9223372036854775808.0), 0, INT64_MIN, -9223372036854775808.0, "-9.22337e+18"},
      {18, 1, {}, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " raw " << c.raw);
    CEsiExprParam p = WithGet(1, c.type, c.raw);
    // The numbers are left uninitialised and the text starts as "x", so a failed read must itself
    // write the missing value or clear the text.
    int32_t i32;
    int64_t i64;
    double d;
    std::string text = "x";
    EXPECT_EQ(p.GetValue(&i32) != 0, c.i32.has_value());
    EXPECT_EQ(i32, c.i32.value_or(CEsiExprParam::kMissing32));
    EXPECT_EQ(p.GetValue(&i64) != 0, c.i64.has_value());
    EXPECT_EQ(i64, c.i64.value_or(CEsiExprParam::kMissing64));
    EXPECT_EQ(p.GetValue(&d) != 0, c.d.has_value());
    // A missing double is NaN, which never equals itself, so it needs isnan and not a comparison.
    if (c.d)
      EXPECT_EQ(d, *c.d);
    else
      EXPECT_TRUE(std::isnan(d));
    EXPECT_EQ(p.GetValue(&text) != 0, c.text.has_value());
    EXPECT_EQ(text, c.text.value_or(""));
  }
}

// NaN fails ordinary range comparisons in both directions, so a conversion that tests just "too
// small" or "too large" would let it through to the integer cast.
TEST(CEsiExprParamTest, NaNReadsAsMissingIntegers) {
  CEsiExprParam p = WithGet(1, 17, Bits(kNaN));
  int32_t i32;
  int64_t i64;
  EXPECT_FALSE(p.GetValue(&i32));
  EXPECT_EQ(i32, CEsiExprParam::kMissing32);
  EXPECT_FALSE(p.GetValue(&i64));
  EXPECT_EQ(i64, CEsiExprParam::kMissing64);
}

TEST(CEsiExprParamTest, ValidityFollowsTheFlags) {
  using P = CEsiExprParam;
  struct Case {
    uint32_t flags;
    uint32_t cls;
    bool valid;
  };
  // The rows build up the rule: minimum and maximum need kHasValue alone, while the others also
  // need an access flag and their own validity flag. A get value depends on kCanBeSet, so
  // kCanBeRead with kGetValid is refused; a read value depends on kCanBeRead.
  const std::vector<Case> cases = {
      {0, OSPREY_PARAM_CLASS_MIN, false},
      {P::kHasValue, OSPREY_PARAM_CLASS_MIN, true},
      {P::kHasValue, OSPREY_PARAM_CLASS_MAX, true},
      {P::kHasValue | P::kSetValid, OSPREY_PARAM_CLASS_SET, false},
      {P::kHasValue | P::kCanBeSet | P::kSetValid, OSPREY_PARAM_CLASS_SET, true},
      {P::kHasValue | P::kCanBeSet | P::kQueryValid, OSPREY_PARAM_CLASS_QUERY, true},
      {P::kHasValue | P::kCanBeSet | P::kGetValid, OSPREY_PARAM_CLASS_GET, true},
      {P::kHasValue | P::kCanBeRead | P::kGetValid, OSPREY_PARAM_CLASS_GET, false},
      {P::kHasValue | P::kCanBeRead | P::kReadValid, OSPREY_PARAM_CLASS_READ, true},
      {P::kHasValue | P::kCanBeRead | P::kReadValid, 9, true},  // classes above 5 count as read
      {P::kCanBeRead | P::kReadValid, OSPREY_PARAM_CLASS_READ, false},
  };
  for (const auto& c : cases) {
    CEsiExprParam p(1, OSPREY_DATA_TYPE_INT32);
    p.SetFlags(c.flags);
    int32_t v;
    EXPECT_EQ(p.AccessValue(&v, c.cls) != 0, c.valid) << c.flags << " class " << c.cls;
    if (!c.valid) {
      EXPECT_EQ(v, CEsiExprParam::kMissing32);
    }
  }
  // A parameter without flags gives the missing value through the public getter too.
  CEsiExprParam none(1, OSPREY_DATA_TYPE_FLOAT_64);
  double d;
  EXPECT_FALSE(none.GetValue(&d));
  EXPECT_TRUE(std::isnan(d));
  EXPECT_EQ(none.HasValue(), 0);
  none.SetFlags(CEsiExprParam::kHasValue);
  EXPECT_EQ(none.HasValue(), -1);  // as a one-bit field reads
}

// Each SetValue overload against the data type's range and the parameter's own minimum and maximum.
TEST(CEsiExprParamTest, SetValueChecksRanges) {
  enum Arg { L, LL, D, S };
  // The limits are integers so that 64-bit bounds stay exact; as doubles, INT64_MAX would round up
  // to 2^63.
  struct Case {
    uint32_t type;
    int64_t lo, hi;  // integer limits (floats: as doubles)
    Arg arg;
    double value;
    const char* text;
    bool ok;
    uint64_t stored;  // the set value's bytes when accepted
  };
  // Doubles are cut toward zero before an integer range is checked: 10.9 becomes 10 and fits a
  // maximum of 10, and -9.9 becomes -9, stored as 0xF7. A double too wide for the type is refused
  // before its bits are cut, whereas a 64-bit integer given to type 10 or 15 is reduced to its low
  // 32 bits first. Floating types compare the value as it is, so 10.5 fails. Types 2, 3 and 6
  // accept states although both limits are 0. Text may have a leading blank and trailing letters:
  // " 7x" gives 7.
  const std::vector<Case> cases = {
      {2, 0, 0, L, 1, "", true, 1},
      {2, 0, 0, L, 2, "", true, 2},
      {2, 0, 0, L, 0, "", false, 0},
      {2, 0, 0, L, 3, "", false, 0},
      {2, 0, 0, D, 1, "", false, 0},
      {6, 0, 0, LL, 6, "", true, 6},
      {7, 0, 9, L, 1, "", false, 0},
      {1, 0, 9, L, 1, "", false, 0},
      {8, -10, 10, L, 11, "", false, 0},
      {8, -10, 10, L, -10, "", true, 0xF6},
      {8, -10, 10, D, 200.0, "", false, 0},
      {8, -10, 10, D, -9.9, "", true, 0xF7},
      {9, -300, 300, LL, -300, "", true, 0xFED4},
      {9, -300, 300, LL, 70000, "", false, 0},
      {10, 0, 10, D, 4294967297.0, "", false, 0},  // would store 1 if truncated to its low 32 bits first
      {10, 0, 10, D, 10.9, "", true, 10},
      {10, INT32_MIN, INT32_MAX, D, 2147483648.0, "", false, 0},
      {10, INT32_MIN, INT32_MAX, D, -2147483648.9, "", true, 0x80000000},
      {10, 0, 10, LL, 0x100000005ll, "", true, 5},  // the low 32 bits as signed
      {11, INT64_MIN, INT64_MAX, D, 1e30, "", false, 0},
      {11, -5, 5, L, -5, "", true, 0xFFFFFFFFFFFFFFFBull},
      {11, INT64_MIN, INT64_MAX, S, 0, "-9223372036854775808", true, 0x8000000000000000ull},
      {12, 0, 255, L, 256, "", false, 0},
      {12, 0, 255, D, 255.5, "", true, 255},
      {13, 0, 65535, L, -1, "", false, 0},  // taken as unsigned: 0xFFFFFFFF
      {14, 0, 100, D, -0.5, "", true, 0},   // truncates to 0
      {14, 0, 100, D, -1.0, "", false, 0},
      {14, 0, 0xFFFFFFFFll, L, -1, "", true, 0xFFFFFFFF},
      {15, 0, 100, LL, 0x100000005ll, "", true, 5},  // the low 32 bits only
      {15, 0, 0xFFFFFFFFll, D, 4294967296.0, "", false, 0},
      {15, 0, 100, S, 0, "77", true, 77},
      {16, 0, 10, S, 0, "2.5", true, Bits(2.5f)},
      {16, 0, 10, D, 10.5, "", false, 0},
      {17, 0, 10, D, kNaN, "", false, 0},
      {17, 0, 10, L, 3, "", true, Bits(3.0)},
      {17, 0, 10, S, 0, "abc", false, 0},
      {10, 0, 100, S, 0, " 7x", true, 7},
      {10, -100, 100, S, 0, "-42", true, 0xFFFFFFD6},
      {3, 0, 0, S, 0, "3", true, 3},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(testing::Message() << "case " << i << " type " << c.type);
    CEsiExprParam p(1, c.type);
    p.SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
    // Limits must be stored in the parameter's own representation. Integer bits in a floating
    // parameter would be read as a tiny number, and the range check would compare against that.
    if (c.type == 16) {
      p.StoreFloat(OSPREY_PARAM_CLASS_MIN, static_cast<double>(c.lo));
      p.StoreFloat(OSPREY_PARAM_CLASS_MAX, static_cast<double>(c.hi));
    } else if (c.type == 17) {
      p.StoreFloat(OSPREY_PARAM_CLASS_MIN, static_cast<double>(c.lo));
      p.StoreFloat(OSPREY_PARAM_CLASS_MAX, static_cast<double>(c.hi));
    } else {
      // The cast keeps the two's complement pattern, so a lower limit of -10 is stored
      // sign-extended and reads back as -10.
      p.StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint64_t>(c.lo));
      p.StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint64_t>(c.hi));
    }
    BOOL ok = FALSE;
    // The casts select the SetValue overload, since c.value is a double and would otherwise go to
    // the double version in each case.
    switch (c.arg) {
      case L:
        ok = p.SetValue(static_cast<int32_t>(c.value));
        break;
      case LL:
        ok = p.SetValue(static_cast<int64_t>(c.value == 0x100000005ll ? 0x100000005ll : c.value));
        break;
      case D:
        ok = p.SetValue(c.value);
        break;
      case S:
        ok = p.SetValue(std::string(c.text));
        break;
    }
    EXPECT_EQ(ok != 0, c.ok);
    EXPECT_EQ(p.HasBeenSet() != 0, c.ok);
    // The stored column applies to accepted values alone; refused rows carry a placeholder 0 that
    // is not compared.
    if (c.ok) {
      EXPECT_EQ(p.GetRawValue(OSPREY_PARAM_CLASS_SET), c.stored);
    }
  }
}

// A refusal withdraws the validity of the earlier set value but not its bytes. Code that looks at
// the raw value without the flags would still see 5.
TEST(CEsiExprParamTest, ARefusedSetLeavesTheSetValueInvalid) {
  CEsiExprParam p(1, OSPREY_DATA_TYPE_INT32);
  p.SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
  p.StoreInt(OSPREY_PARAM_CLASS_MAX, 10);
  ASSERT_TRUE(p.SetValue(int32_t{5}));
  EXPECT_FALSE(p.SetValue(int32_t{11}));
  int32_t v;
  EXPECT_FALSE(p.SetValueRetrieve(&v));
  EXPECT_EQ(v, CEsiExprParam::kMissing32);
  EXPECT_EQ(p.HasBeenSet(), 0);
  EXPECT_EQ(p.GetRawValue(OSPREY_PARAM_CLASS_SET), 5u);  // the old bytes stay
}

TEST(CEsiExprParamTest, SetByIncrementsStopsAtTheLimits) {
  CEsiExprParam p(1, OSPREY_DATA_TYPE_INT32);
  p.SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
  p.StoreInt(OSPREY_PARAM_CLASS_MAX, 10);
  EXPECT_FALSE(p.SetByIncrements(1));  // no valid set value yet
  ASSERT_TRUE(p.SetValue(int32_t{8}));
  // The sum 8 + 5 = 13 is held at the maximum 10 and the call still succeeds. The result goes into
  // the query value as well as the set value.
  EXPECT_TRUE(p.SetByIncrements(5));
  int32_t set, query;
  EXPECT_TRUE(p.SetValueRetrieve(&set));
  EXPECT_TRUE(p.QueryValue(&query));
  EXPECT_EQ(set, 10);
  EXPECT_EQ(query, 10);
  // From 10, a step of -50 would give -40, so the value stops at the minimum, which is still its
  // initial 0.
  EXPECT_TRUE(p.SetByIncrements(-50));
  p.SetValueRetrieve(&set);
  EXPECT_EQ(set, 0);

  CEsiExprParam wide(1, OSPREY_DATA_TYPE_INT64);
  wide.SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
  wide.StoreInt(OSPREY_PARAM_CLASS_MIN, static_cast<uint64_t>(INT64_MIN));
  wide.StoreInt(OSPREY_PARAM_CLASS_MAX, static_cast<uint64_t>(INT64_MAX));
  // INT64_MAX - 1 + 100 would overflow a signed 64-bit sum, so the limit has to be applied without
  // forming that sum directly.
  ASSERT_TRUE(wide.SetValue(INT64_MAX - 1));
  EXPECT_TRUE(wide.SetByIncrements(100));  // no overflow past the maximum
  EXPECT_EQ(wide.GetRawValue(OSPREY_PARAM_CLASS_SET), static_cast<uint64_t>(INT64_MAX));

  // A state is not a quantity to step through, so the call fails even though a valid state is set.
  CEsiExprParam state(1, OSPREY_DATA_TYPE_2_STATE);
  state.SetFlags(CEsiExprParam::kHasValue | CEsiExprParam::kCanBeSet);
  ASSERT_TRUE(state.SetValue(int32_t{1}));
  EXPECT_FALSE(state.SetByIncrements(1));
}

TEST(CEsiExprParamTest, StatesAndValuesForTheAnalysis) {
  struct Case {
    uint32_t id;
    uint32_t type;
    uint64_t raw;
    bool ok;
    int32_t state;
  };
  // The identifier decides how a number becomes a state. The filter width cuts 7.9 to 7, and for
  // 1e30 or NaN it succeeds with INT32_MIN, so that result alone doesn't signal failure. Polarity
  // turns the raw state 3 into 1 but leaves 2, while the HV switch keeps 3. A calibration value
  // has no state, and the instrument state is refused when its type is 10.
  const std::vector<Case> cases = {
      {OSPREY_PARM_INTEGRATION_METHOD, 17, Bits(-3.7), true, 2},
      {OSPREY_PARM_INTEGRATION_METHOD, 17, Bits(1.9), true, 1},
      {OSPREY_PARM_INTEGRATION_METHOD, 16, Bits(0.5f), true, 0},
      {OSPREY_PARM_PEAK_FILTER_WIDTH, 17, Bits(7.9), true, 7},
      {OSPREY_PARM_PEAK_FILTER_WIDTH, 17, Bits(1e30), true, INT32_MIN},
      {OSPREY_PARM_PEAK_FILTER_WIDTH, 17, Bits(kNaN), true, INT32_MIN},
      {8026, 17, Bits(kNaN), true, 1},
      {8026, 17, Bits(1.0), true, 1},
      {8026, 17, Bits(0.5), true, 0},
      {OSPREY_PARM_CALIBRATION_A, 17, Bits(1.0), false, INT32_MIN},
      {OSPREY_PARM_ION_POLARITY, 2, 3, true, 1},
      {OSPREY_PARM_ION_POLARITY, 2, 2, true, 2},
      {OSPREY_PARM_HV_ENABLE, 2, 3, true, 3},
      {OSPREY_PARM_INSTRUMENT_STATE, 3, 2, true, 2},
      {OSPREY_PARM_INSTRUMENT_STATE, 10, 2, false, INT32_MIN},
  };
  for (const auto& c : cases) {
    CEsiExprParam p = WithGet(c.id, c.type, c.raw);
    // State lookup uses the get value, which needs kCanBeSet; clearing the read permission shows
    // that it plays no part.
    p.SetFlag(CEsiExprParam::kCanBeRead, false);
    int32_t s = 0;
    EXPECT_EQ(p.GetParamState(s) != 0, c.ok) << c.id;
    EXPECT_EQ(s, c.state) << c.id;
  }
  // GetParamValue takes floating parameters. For an integer one it fails and writes the lowest
  // finite double, not NaN.
  CEsiExprParam integer = WithGet(1, OSPREY_DATA_TYPE_INT32, 5);
  double v = 0;
  EXPECT_FALSE(integer.GetParamValue(v));
  EXPECT_EQ(v, -1.7976931348623157e308);
  CEsiExprParam single = WithGet(1, OSPREY_DATA_TYPE_FLOAT_32, Bits(2.5f));
  EXPECT_TRUE(single.GetParamValue(v));
  EXPECT_EQ(v, 2.5);
}

TEST(CEsiExprParamTest, DamagedRecordsAreRefused) {
  const auto good = ParamRecord(6001, 17, 4, "Spray Tip", "V");
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // Works on a copy, so each damaged image differs from the good one in a single little-endian
  // word.
  auto patched = [&](size_t at, uint32_t v) {
    auto b = good;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  // With 92 bytes as the smallest record, 91 is too short; 101 cuts the unit text and 103 claims a
  // byte that is not there. Offset 84 is the name count, which cannot be below 4 because it counts
  // itself. Offset 8 holds the type in its low half and the version in its high half, so
  // 0x00FF0000 means version 0x00FF.
  const std::vector<Case> cases = {
      {"empty", {}},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 1)},
      {"size word beyond the bytes", patched(0, 103)},
      {"size word below the fixed part", patched(0, 91)},
      {"size word too small for the texts", patched(0, 101)},
      {"name count below 4", patched(84, 3)},
      {"name count beyond the record", patched(84, 0xFFFFFFF0u)},
      {"version below 0x0100", patched(8, 0x00FF0000u)},
  };
  for (const auto& c : cases) {
    CEsiExprParam p;
    EXPECT_EQ(p.unflatten(c.bytes.data(), c.bytes.size()), nullptr) << c.name;
  }
  // A size word larger than the texts need is honoured: reading ends where it says.
  auto padded = Cat({patched(0, 106), W32(0xEEEEEEEE)});
  CEsiExprParam p;
  EXPECT_EQ(p.unflatten(padded.data(), padded.size()), padded.data() + 106);
  EXPECT_EQ(p.GetUnits(), "V");
}

}  // namespace
