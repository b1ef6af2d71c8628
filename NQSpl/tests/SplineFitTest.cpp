/*
 * Checks the two resampling methods of the spline object, natural cubic and straight line, against
 * small cases worked out by hand. Table rows go through Resample, which builds the arrays, calls a
 * fresh object and returns the result widened to double. Refusals that need odd arguments, such as
 * a null pointer, mixed element types or a wrong rank, call the object directly.
 */
#include "NQSpl/CNQSplineFit.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

ComPtr<INQSplineFit> NewSpline() {
  ComPtr<INQSplineFit> spline;
  // ASSERT_EQ needs a void function, so a failed creation is only recorded here and the test runs
  // on.
  EXPECT_EQ(CNQSplineFit::CreateInstance(&spline), S_OK);
  return spline;
}

enum class Method { Cubic, Linear };

// Runs one method on three arrays of type vt; a successful result must have that element type too.
// On failure *out keeps its old value and the result must still be VT_EMPTY.
HRESULT Resample(Method method, const std::vector<double>& x, const std::vector<double>& y,
                 const std::vector<double>& t, std::vector<double>* out, VARTYPE vt = VT_R8) {
  auto spline = NewSpline();
  Variant vx = Vec(x, vt), vy = Vec(y, vt), vt2 = Vec(t, vt), result;
  const HRESULT hr = method == Method::Cubic ? spline->Interpolate(&vx, &vy, &vt2, &result)
                                             : spline->LinearInterpolate(&vx, &vy, &vt2, &result);
  if (SUCCEEDED(hr)) {
    EXPECT_EQ(result.vt, VT_ARRAY | vt);
    *out = Values(result);
  } else {
    EXPECT_EQ(result.vt, VT_EMPTY);
  }
  return hr;
}

}  // namespace

TEST(SplineFit, KnownValuesOfBothMethods) {
  // Within a row the interval search only moves forward. For t = {2.5, 0.5} the first value lands
  // in [2, 3], and 0.5 is then evaluated on that same line: 0 + 10 * (0.5 - 2) = -15. A value
  // beyond the last sample ends the evaluation, so the 2.0 after 3.5 gives 0 as well.
  const struct {
    const char* name;
    Method method;
    std::vector<double> x, y, t, expected;
  } cases[] = {
      {"natural spline of a peak", Method::Cubic, {0, 1, 2}, {0, 1, 0}, {0.5}, {0.6875}},
      {"straight line of a peak", Method::Linear, {0, 1, 2}, {0, 1, 0}, {0.5}, {0.5}},
      {"samples reproduced", Method::Cubic, {0, 1, 2, 4}, {3, -1, 2, 5}, {0, 1, 2, 4}, {3, -1, 2, 5}},
      {"samples reproduced (linear)", Method::Linear, {0, 1, 2, 4}, {3, -1, 2, 5}, {0, 1, 2, 4}, {3, -1, 2, 5}},
      {"nothing beyond the last sample", Method::Cubic, {0, 1, 2, 3}, {1, 2, 3, 4}, {1.5, 3.5, 2.0}, {2.5, 0, 0}},
      {"nothing beyond (linear)", Method::Linear, {0, 1, 2, 3}, {1, 2, 3, 4}, {3.5, 1.0}, {0, 0}},
      {"first interval extrapolated", Method::Linear, {0, 1, 2}, {1, 3, 0}, {-1}, {-1}},
      {"two samples make a line", Method::Cubic, {1, 3}, {2, 6}, {0, 2, 2.5}, {0, 4, 5}},
      {"search never moves back", Method::Linear, {0, 1, 2, 3}, {0, 10, 0, 10}, {2.5, 0.5}, {5, -15}},
      {"one sample gives zeros", Method::Cubic, {1}, {5}, {0, 1, 2}, {0, 0, 0}},
      {"no samples give zeros", Method::Linear, {}, {}, {0, 1}, {0, 0}},
      {"no new abscissae", Method::Cubic, {0, 1}, {0, 1}, {}, {}},
  };
  // The peak's natural spline has second derivatives (0, -3, 0), so at 0.5 it gives 0.5 + (0.125 -
  // 0.5) * -3 / 6 = 0.6875.
  for (const auto& c : cases) {
    for (VARTYPE vt : {VT_R8, VT_R4}) {
      std::vector<double> out;
      ASSERT_EQ(Resample(c.method, c.x, c.y, c.t, &out, vt), S_OK) << c.name;
      ASSERT_EQ(out.size(), c.expected.size()) << c.name;
      for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], c.expected[i], vt == VT_R8 ? 1e-12 : 1e-5) << c.name << " at " << i;
    }
  }
  // The extrapolation below the first sample follows the first interval's cubic.
  std::vector<double> out;
  ASSERT_EQ(Resample(Method::Cubic, {0, 1, 2}, {0, 1, 0}, {-1}, &out), S_OK);
  EXPECT_NEAR(out[0], -1.0, 1e-12);  // a = 2, b = -1 and d = (0, -3, 0): 2 * 0 - 1 * 1 + (6 * 0 + 0 * -3) / 6
}

TEST(SplineFit, RefusalsLeaveTheResultEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<double> x, y;
  } refused[] = {
      {"counts differ", {0, 1, 2}, {0, 1}},          {"abscissae repeat", {0, 1, 1, 2}, {0, 1, 2, 3}},
      {"abscissae descend", {2, 1, 0}, {0, 1, 2}},   {"abscissa not a number", {0, nan, 2}, {0, 1, 2}},
      {"abscissa infinite", {0, 1, inf}, {0, 1, 2}},
  };
  for (const auto& c : refused)
    for (Method m : {Method::Cubic, Method::Linear}) {
      std::vector<double> out;
      EXPECT_EQ(Resample(m, c.x, c.y, {0.5}, &out), E_INVALIDARG) << c.name;
    }

  auto spline = NewSpline();
  Variant x = Vec({0, 1, 2}), y = Vec({0, 1, 0}), t = Vec({0.5}), yFloat = Vec({0, 1, 0}, VT_R4);
  // Filled beforehand, so that a call that clears the result can be told from one that returns
  // before touching it.
  Variant result = Vec({7});
  EXPECT_EQ(spline->Interpolate(&x, nullptr, &t, &result), E_POINTER);
  EXPECT_EQ(result.vt, VT_ARRAY | VT_R8);  // untouched on a null argument
  EXPECT_EQ(spline->Interpolate(&x, &yFloat, &t, &result), E_INVALIDARG);
  EXPECT_EQ(result.vt, VT_EMPTY);
  // The misstated array has the right length and type word; only the element type of the array
  // itself gives it away.
  Variant matrix = nqspltest::Matrix2(), misstated = nqspltest::Misstated(3), scalar = nqspltest::Scalar(1);
  EXPECT_EQ(spline->LinearInterpolate(&matrix, &y, &t, &result), E_INVALIDARG);
  EXPECT_EQ(spline->LinearInterpolate(&x, &misstated, &t, &result), E_INVALIDARG);
  EXPECT_EQ(spline->LinearInterpolate(&x, &y, &scalar, &result), E_INVALIDARG);
  // All three arguments agree in type and length here, so it is VT_I4 itself that is refused.
  Variant ints;
  ints.vt = VT_ARRAY | VT_I4;
  ints.parray = SafeArrayCreateVector(VT_I4, 0, 3);
  EXPECT_EQ(spline->Interpolate(&ints, &ints, &ints, &result), E_INVALIDARG);
}

TEST(SplineFit, NonFiniteSamplesAndAbscissaeDoNotHang) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  std::vector<double> out;
  // A NaN among the samples is accepted, unlike one in x. The infinite abscissa ends the
  // evaluation, so the 1.0 after it stays 0 although it lies within the samples.
  ASSERT_EQ(Resample(Method::Cubic, {0, 1, 2}, {0, nan, 0}, {nan, 0.5, inf, 1.0}, &out), S_OK);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_TRUE(std::isnan(out[0]));
  EXPECT_EQ(out[2], 0.0);  // beyond the last sample: evaluation ended
  EXPECT_EQ(out[3], 0.0);
}
