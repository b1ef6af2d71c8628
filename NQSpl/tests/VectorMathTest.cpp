/*
 * Tests the element-wise vector operations: reciprocals limited by a threshold, complex
 * multiplication and conversion between Cartesian and polar form. The reciprocals and the product
 * overwrite their arguments, while the conversions return new arrays. Expected values are small
 * enough to work out by hand, and the last test checks that refused calls leave the input arrays
 * as they were.
 */
#include "NQSpl/CNQVectorMath.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQVectorMath> NewMath() {
  ComPtr<INQVectorMath> math;
  EXPECT_EQ(CNQVectorMath::CreateInstance(&math), S_OK);
  return math;
}

void ExpectValues(const VARIANT& v, const std::vector<double>& expected, double tol = 1e-12) {
  const auto got = Values(v);
  // Guards the indexing below; a mismatch leaves this helper only, and the calling test continues.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tol) << i;
}

}  // namespace

TEST(VectorMath, InverseThreshold) {
  auto math = NewMath();
  Variant a = Vec({0.5, -0.01, 0, 4});
  // Elements smaller in magnitude than 0.1 become 1 / 0.1 with their sign kept, so -0.01 gives
  // -10; a zero counts as positive and gives 10.
  ASSERT_EQ(math->InverseThreshold(&a, 0.1), S_OK);
  ExpectValues(a, {2, -10, 10, 0.25});
  for (VARTYPE vt : {VT_R8, VT_R4}) {
    Variant b = Vec({0.5, -0.01, 4}, vt);
    ASSERT_EQ(math->InverseThreshold(&b, 0.0), S_OK);
    const auto got = Values(b);
    EXPECT_EQ(got[0], 2.0);
    EXPECT_EQ(got[2], 0.25);
    // The single-precision reciprocal is computed in float, so the expected value has to be
    // rounded the same way.
    if (vt == VT_R4)
      EXPECT_EQ(got[1], static_cast<double>(1.0f / -0.01f));
    else
      EXPECT_DOUBLE_EQ(got[1], -100.0);
  }
}

TEST(VectorMath, InverseThresholdComplex) {
  auto math = NewMath();
  Variant re = Vec({0.05, 3, 0}), im = Vec({0, 4, 0});
  // The threshold applies to the magnitude: (0.05, 0) lies below 0.1 and becomes (10, 0). (3, 4)
  // has magnitude 5 and is inverted as (3, -4) / 25 = (0.12, -0.16).
  ASSERT_EQ(math->InverseThresholdComplex(&re, &im, 0.1), S_OK);
  ExpectValues(re, {10, 0.12, 10});
  ExpectValues(im, {0, -0.16, 0});

  Variant r1 = Vec({3}), i1 = Vec({4});
  ASSERT_EQ(math->InverseThresholdComplex(&r1, &i1, 1.0), S_OK);
  ExpectValues(r1, {0.12});
  ExpectValues(i1, {-0.16});

  // Threshold 0: a zero element becomes 1/t for the smallest positive normal t, not an error.
  Variant zr = Vec({0, 2}), zi = Vec({0, 0});
  ASSERT_EQ(math->InverseThresholdComplex(&zr, &zi, 0.0), S_OK);
  EXPECT_EQ(Values(zr)[0], 1.0 / DBL_MIN);
  EXPECT_EQ(Values(zr)[1], 0.5);
  Variant fr = Vec({0}, VT_R4), fi = Vec({0}, VT_R4);
  // A negative threshold acts like 0 here, whereas InverseThreshold refuses it.
  ASSERT_EQ(math->InverseThresholdComplex(&fr, &fi, -3.0), S_OK);
  EXPECT_EQ(Values(fr)[0], static_cast<double>(1.0f / FLT_MIN));
}

TEST(VectorMath, MultiplyAndPolarForms) {
  auto math = NewMath();
  for (VARTYPE vt : {VT_R8, VT_R4}) {
    Variant sr = Vec({1, 0.5}, vt), si = Vec({2, 0}, vt), dr = Vec({3, 2}, vt), di = Vec({4, -1}, vt);
    // (1 + 2i)(3 + 4i) = -5 + 10i. Both parts need the old destination values: with dr already
    // overwritten by -5, di would come out as 1 * 4 + 2 * -5 = -6.
    ASSERT_EQ(math->Multiply2Complex(&sr, &si, &dr, &di), S_OK);
    ExpectValues(dr, {-5, 1});
    ExpectValues(di, {10, -0.5});
    ExpectValues(sr, {1, 0.5});  // the source stays
  }
  // Covers the negative real axis, where the phase is pi, the origin, where both outputs are 0,
  // and a point in the fourth quadrant.
  Variant re = Vec({-2, 0, 3}), im = Vec({0, 0, -4}), mag, phase;
  ASSERT_EQ(math->CartesianToPolar(&re, &im, &mag, &phase), S_OK);
  ExpectValues(mag, {2, 0, 5});
  ExpectValues(phase, {std::numbers::pi, 0, std::atan2(-4.0, 3.0)});
  Variant backRe, backIm;
  ASSERT_EQ(math->PolarToCartesian(&mag, &phase, &backRe, &backIm), S_OK);
  // The stored pi is rounded, so its sine is not exactly 0 and the round trip needs a tolerance.
  ExpectValues(backRe, {-2, 0, 3}, 1e-14);
  ExpectValues(backIm, {0, 0, -4}, 1e-14);
}

TEST(VectorMath, BadInputIsRefusedWithArraysUnchanged) {
  auto math = NewMath();
  Variant three = Vec({1, 2, 3}), four = Vec({1, 2, 3, 4}), single = Vec({1, 2, 3}, VT_R4);
  Variant withZero = Vec({1, 0, 2}), empty = Vec({}), empty2 = Vec({});
  Variant ints;
  ints.vt = VT_ARRAY | VT_I2;
  ints.parray = SafeArrayCreateVector(VT_I2, 0, 3);
  Variant scalar = nqspltest::Scalar(2), misstated = nqspltest::Misstated(3);
  EXPECT_EQ(math->InverseThreshold(nullptr, 1), E_POINTER);
  EXPECT_EQ(math->InverseThreshold(&ints, 1), E_INVALIDARG);
  EXPECT_EQ(math->InverseThreshold(&scalar, 1), E_FAIL);  // the element-count failure
  EXPECT_EQ(math->InverseThreshold(&empty, 1), E_INVALIDARG);
  EXPECT_EQ(math->InverseThreshold(&three, -0.5), E_INVALIDARG);
  // A zero element has no reciprocal when the threshold is 0 too; the complex version substitutes
  // a huge value instead.
  EXPECT_EQ(math->InverseThreshold(&withZero, 0.0), E_INVALIDARG);
  EXPECT_EQ(math->InverseThreshold(&misstated, 1), E_INVALIDARG);
  EXPECT_EQ(math->InverseThresholdComplex(&three, &single, 1), E_INVALIDARG);
  EXPECT_EQ(math->InverseThresholdComplex(&three, &four, 1), E_INVALIDARG);
  EXPECT_EQ(math->InverseThresholdComplex(&empty, &empty2, 1), E_INVALIDARG);
  // The first three arguments are the same valid array, so in these calls the last one alone
  // causes the refusal.
  EXPECT_EQ(math->Multiply2Complex(&three, &three, &three, &four), E_INVALIDARG);
  EXPECT_EQ(math->Multiply2Complex(&three, &three, &three, &single), E_INVALIDARG);
  EXPECT_EQ(math->Multiply2Complex(&three, &three, &three, &misstated), E_INVALIDARG);
  EXPECT_EQ(math->Multiply2Complex(&three, nullptr, &three, &three), E_POINTER);
  ExpectValues(three, {1, 2, 3});
  ExpectValues(withZero, {1, 0, 2});

  // Filled in advance, so that the VT_EMPTY seen below must come from the call.
  Variant mag = Vec({5}), phase = Vec({5});
  EXPECT_EQ(math->CartesianToPolar(&three, &four, &mag, &phase), E_INVALIDARG);
  EXPECT_EQ(mag.vt, VT_EMPTY);  // the outputs are cleared before the checks
  EXPECT_EQ(phase.vt, VT_EMPTY);
  EXPECT_EQ(math->PolarToCartesian(&three, &single, &mag, &phase), E_INVALIDARG);
  EXPECT_EQ(math->PolarToCartesian(&empty, &empty2, &mag, &phase), E_INVALIDARG);
  EXPECT_EQ(math->PolarToCartesian(&scalar, &scalar, &mag, &phase), E_FAIL);
  EXPECT_EQ(math->PolarToCartesian(&three, &three, nullptr, &phase), E_POINTER);
}
