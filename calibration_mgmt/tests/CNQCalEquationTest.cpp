#include "calibration_mgmt/CNQCalEquation.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace nqcal;

namespace {

// Coefficients of the size the instrument models produce: times in ns, masses in Da.
const double kC10[] = {45.0, 1.1e-6, 2e-5};
const double kC11[] = {45.0, 1.1e-6, 2e-5, 1e-9};
const double kC12[] = {45.0, 1.1e-6, 3e-4, 2500.0};
const double kC13[] = {45.0, 1.1e-6, 3e-4, 2500.0, 0.02};

std::unique_ptr<CNQCalEquation> Make(LONG id, const double* coeffs) {
  auto eq = CreateCalEquation(id);
  EXPECT_EQ(eq->SetCoeffValues(coeffs, coeffs), S_OK);
  return eq;
}

const double* CoeffsOf(LONG id) {
  switch (id) {
    case 10:
      return kC10;
    case 11:
      return kC11;
    case 12:
      return kC12;
    default:
      return kC13;
  }
}

}  // namespace

TEST(CalEquation, IdsAndRangeChecks) {
  EXPECT_EQ(GetCoefficientCount(10), 3);
  EXPECT_EQ(GetCoefficientCount(13), 5);
  EXPECT_EQ(GetCoefficientCount(9), 0);
  EXPECT_EQ(CreateCalEquation(14), nullptr);
  EXPECT_EQ(CheckPositiveFloat(1.1754943508222875e-38), E_INVALIDARG);  // FLT_MIN itself is excluded
  EXPECT_EQ(CheckPositiveFloat(1.2e-38), S_OK);
  EXPECT_EQ(CheckFloat(-3.4028234663852886e+38), E_INVALIDARG);
  EXPECT_EQ(CheckFloat(std::nan("")), E_INVALIDARG);
  EXPECT_EQ(CheckFloat(-1e38), S_OK);
}

TEST(CalEquation, MassTimeRoundTripsForEquations10To12) {
  // Equations 10 and 12 invert exactly; 11 inverts with one Newton step, which holds to 1e-10 up to 100 kDa
  // (the first guess alone misses by up to 1e-4).
  for (LONG id : {10, 11, 12}) {
    auto eq = Make(id, CoeffsOf(id));
    for (double m = 1.0; m <= 100000.0; m *= 1.37) {
      double t = 0, back = 0;
      ASSERT_EQ(eq->MassToTime(m, &t), S_OK);
      ASSERT_EQ(eq->TimeToMass(t, &back), S_OK) << id << " " << m;
      EXPECT_NEAR(back / m, 1.0, id == 11 ? 1e-10 : 1e-9) << "equation " << id << " at " << m;
    }
    double t0 = 0;
    ASSERT_EQ(eq->MassToTime(0.0, &t0), S_OK);
    EXPECT_EQ(t0, CoeffsOf(id)[0]);
    EXPECT_EQ(eq->MassToTime(-1.0, &t0), E_FAIL);
  }
  double m = 0;
  EXPECT_EQ(Make(11, kC11)->TimeToMass(kC11[0] - 1.0, &m), E_FAIL);  // a time before the start has no mass
}

TEST(CalEquation, Equation13FollowsItsInverseFormulaUpToThePrecursor) {
  auto eq = Make(13, kC13);
  const double c0 = kC13[0], r1 = std::sqrt(kC13[1]), c2 = kC13[2], c3 = kC13[3], c4 = kC13[4];
  for (double mass = 10.0; mass <= c3; mass += 249.0) {
    double t = 0, m = 0;
    ASSERT_EQ(eq->MassToTime(mass, &t), S_OK);
    ASSERT_EQ(eq->TimeToMass(t, &m), S_OK);
    const double q = (t - c0) * r1 / std::sqrt(c3);
    const double y = (1 - std::sqrt(1 - 4 * c2 * q)) / (2 * c2);
    const double u = 1 - y * y;
    EXPECT_NEAR(m / (c3 * y * y * (1 + c4 * u * u * u)), 1.0, 1e-9);
    EXPECT_NEAR(m / mass, 1.0, 2e-3);  // an approximate inverse only
  }
}

TEST(CalEquation, ZeroCurvatureConvertsBothWays) {
  // A model with zero initial velocity gives c2 = 0: the conversion is then the plain quadratic.
  for (LONG id : {10, 12, 13}) {
    std::vector<double> c(CoeffsOf(id), CoeffsOf(id) + GetCoefficientCount(id));
    c[2] = 0.0;
    if (id == 13) c[4] = 0.0;
    auto eq = Make(id, c.data());
    for (double mass : {1.0, 1234.5, 99999.0}) {
      double t = 0, m = 0;
      ASSERT_EQ(eq->MassToTime(mass, &t), S_OK);
      ASSERT_EQ(eq->TimeToMass(t, &m), S_OK) << id;
      EXPECT_NEAR(m / mass, 1.0, 1e-12) << id;
    }
  }
}

TEST(CalEquation, TimesBeforeTheOffsetGiveTheNegativeRootsMassExceptInEquation11) {
  double m = -7;
  EXPECT_EQ(Make(11, kC11)->TimeToMass(kC11[0] - 10.0, &m), E_FAIL);
  EXPECT_EQ(m, -7);
  for (LONG id : {10, 12, 13}) {
    const double* c = CoeffsOf(id);
    auto eq = Make(id, c);
    for (double before : {1.0, 10.0, 45.0}) {
      const double t = c[0] - before;
      // y = (1 - sqrt(d)) / (2 c2), d = 1 - 4 c2 (t - c0) r1 (/ r3 for 12 and 13): y < 0 here.
      const double q = (t - c[0]) * std::sqrt(c[1]) / (id == 10 ? 1.0 : std::sqrt(c[3]));
      const double y = (1 - std::sqrt(1 - 4 * c[2] * q)) / (2 * c[2]);
      ASSERT_LT(y, 0.0);
      const double u = 1 - y * y;
      const double expected = id == 10 ? y * y : id == 12 ? c[3] * y * y : c[3] * y * y * (1 + c[4] * u * u * u);
      m = -7;
      ASSERT_EQ(eq->TimeToMass(t, &m), S_OK) << id << " at " << t;
      EXPECT_NEAR(m / expected, 1.0, 1e-6) << id << " at " << t;
    }
  }
  // Equation 12 fitted to times that fall with mass keeps the negative slope: times before c0 are then valid.
  auto eq = Make(12, kC12);
  const std::vector<double> theo{500, 1000, 2000, 3000};
  std::vector<double> obs, times;
  for (double m : theo) {
    times.push_back(60000.0 - 1000.0 * std::sqrt(m));
    double o = 0;
    ASSERT_EQ(eq->TimeToMass(times.back(), &o), S_OK);
    obs.push_back(o);
  }
  ASSERT_EQ(eq->InternalCal(obs, theo, {1, 1, 1, 1}), S_OK);
  EXPECT_NEAR(eq->CurrentCoeffs()[0], 60000.0, 1e-5);
  for (size_t i = 0; i < theo.size(); ++i) {
    double m = 0;
    ASSERT_EQ(eq->TimeToMass(times[i], &m), S_OK);
    EXPECT_NEAR(m / theo[i], 1.0, 1e-9);
  }
}

TEST(CalEquation, SetCoeffsEdgeCases) {
  const double tiny[] = {0.0, 1e-40, 0.0, 1.0, 0.0};
  EXPECT_EQ(CreateCalEquation(10)->SetCoeffValues(tiny, nullptr), E_INVALIDARG);
  EXPECT_EQ(CreateCalEquation(11)->SetCoeffValues(tiny, nullptr), S_OK);
  const double zero[] = {0.0, 0.0, 0.0, 1.0, 0.0};
  for (LONG id : {10, 11, 12, 13}) EXPECT_EQ(CreateCalEquation(id)->SetCoeffValues(zero, nullptr), E_INVALIDARG);

  // No usable current array: the current coefficients are the defaults.
  auto eq10 = CreateCalEquation(10);
  ASSERT_EQ(eq10->SetCoeffValues(kC10, nullptr), S_OK);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(eq10->CurrentCoeffs()[k], kC10[k]);

  const double negative[] = {1.0, -1.0, 0.0, 2000.0, 0.0};
  auto eq12 = Make(12, kC12);
  const double newDefaults[] = {50.0, 2e-6, 1e-4, 2600.0};
  EXPECT_EQ(eq12->SetCoeffValues(newDefaults, negative), S_OK);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(eq12->CurrentCoeffs()[k], newDefaults[k]);

  auto eq13 = Make(13, kC13);
  const double newDefaults13[] = {50.0, 2e-6, 1e-4, 2600.0, 0.01};
  EXPECT_EQ(eq13->SetCoeffValues(newDefaults13, negative), E_INVALIDARG);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(eq13->DefaultCoeffs()[k], newDefaults13[k]);
    EXPECT_EQ(eq13->CurrentCoeffs()[k], kC13[k]);
  }
  double t = 0;
  EXPECT_EQ(eq13->MassToTime(1000.0, &t), S_OK);  // old roots still in force
}

namespace {

// Observed masses that the current calibration makes of the times at which `truth` places the theoretical masses.
std::vector<double> ObservedFor(const CNQCalEquation& current, const CNQCalEquation& truth,
                                const std::vector<double>& theo, double noiseNs = 0.0, unsigned seed = 1) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, noiseNs);
  std::vector<double> obs;
  for (double m : theo) {
    double t = 0, o = 0;
    EXPECT_EQ(truth.MassToTime(m, &t), S_OK);
    if (noiseNs > 0) t += noise(rng);
    // Invert the current MassToTime by bisection: equation 13's TimeToMass is only approximate.
    double lo = 0.0, hi = 1e6;
    for (int it = 0; it < 200; ++it) {
      o = 0.5 * (lo + hi);
      double to = 0;
      EXPECT_EQ(current.MassToTime(o, &to), S_OK);
      (to < t ? lo : hi) = o;
    }
    obs.push_back(o);
  }
  return obs;
}

}  // namespace

TEST(CalEquation, InternalCalRecoversWhatEachFitDetermines) {
  const std::vector<double> theo{300, 750, 1200, 1800, 2300, 2450};
  struct Case {
    LONG id;
    std::vector<double> truth;
    std::vector<int> fitted;
  };
  const Case cases[] = {
      {10, {47.0, 1.2e-6, 1.5e-5}, {0, 1, 2}},
      {11, {47.0, 1.2e-6, 1.5e-5, 1e-9}, {0, 1, 2}},
      {12, {47.0, 1.2e-6, 2e-4, 2500.0}, {0, 1, 2}},
      {13, {47.0, 1.2e-6, 2e-4, 2500.0, 0.02}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    auto eq = Make(c.id, CoeffsOf(c.id));
    auto truth = Make(c.id, c.truth.data());
    const auto obs = ObservedFor(*eq, *truth, theo);
    ASSERT_EQ(eq->InternalCal(obs, theo, std::vector<double>(theo.size(), 1.0)), S_OK) << c.id;
    for (int k : c.fitted) EXPECT_NEAR(eq->CurrentCoeffs()[k] / c.truth[k], 1.0, 1e-6) << c.id << " c" << k;
    for (int k = 3; k < GetCoefficientCount(c.id); ++k) EXPECT_EQ(eq->CurrentCoeffs()[k], CoeffsOf(c.id)[k]);
    // The refit calibration puts each calibrant on its theoretical mass.
    for (size_t i = 0; i < theo.size(); ++i) {
      double t = 0, m = 0;
      ASSERT_EQ(truth->MassToTime(theo[i], &t), S_OK);
      ASSERT_EQ(eq->TimeToMass(t, &m), S_OK);
      EXPECT_NEAR(m / theo[i], 1.0, c.id == 13 ? 2e-3 : 1e-8);
    }
  }
}

TEST(CalEquation, InternalCalWithNoisyPointsAndFewPoints) {
  // Noisy times (0.2 ns): the fit lands close to the truth.
  const std::vector<double> theo{300, 750, 1200, 1800, 2300, 2450, 3100, 4000};
  auto eq = Make(10, kC10);
  const double truthC[] = {47.0, 1.2e-6, 1.5e-5};
  auto truth = Make(10, truthC);
  ASSERT_EQ(eq->InternalCal(ObservedFor(*eq, *truth, theo, 0.2, 3), theo, std::vector<double>(theo.size(), 1.0)), S_OK);
  EXPECT_NEAR(eq->CurrentCoeffs()[1] / truthC[1], 1.0, 1e-3);

  // Two points: c0 and c1 from the two-point fit, c2 kept.
  auto two = Make(10, kC10);
  const std::vector<double> theo2{1000, 2000};
  const double truth2C[] = {47.0, 1.2e-6, kC10[2]};
  auto truth2 = Make(10, truth2C);
  ASSERT_EQ(two->InternalCal(ObservedFor(*two, *truth2, theo2), theo2, {1.0, 1.0}), S_OK);
  EXPECT_NEAR(two->CurrentCoeffs()[0], 47.0, 1e-6);
  EXPECT_NEAR(two->CurrentCoeffs()[1] / 1.2e-6, 1.0, 1e-9);
  EXPECT_EQ(two->CurrentCoeffs()[2], kC10[2]);

  // Two points sharing their theoretical mass: the one-point fit changes c1 only.
  auto one = Make(10, kC10);
  ASSERT_EQ(one->InternalCal({1001.0, 1002.0}, {1000.0, 1000.0}, {1.0, 1.0}), S_OK);
  EXPECT_EQ(one->CurrentCoeffs()[0], kC10[0]);
  EXPECT_NE(one->CurrentCoeffs()[1], kC10[1]);
  EXPECT_EQ(one->CurrentCoeffs()[2], kC10[2]);

  EXPECT_EQ(Make(10, kC10)->InternalCal({}, {}, {}), E_FAIL);
  EXPECT_EQ(Make(10, kC10)->InternalCal({1.0, 2.0}, {1.0}, {1.0, 1.0}), E_INVALIDARG);
  // A one-point fit through the offset itself would give an infinite scale: refused, nothing changes.
  auto flat = Make(11, kC11);
  EXPECT_TRUE(FAILED(flat->InternalCal({0.0}, {1000.0}, {1.0})));
  EXPECT_EQ(flat->CurrentCoeffs()[1], kC11[1]);
}

TEST(CalEquation, InternalCalWeighsEachCalibrant) {
  // The current calibration t = 45 + 1000 sqrt(m) (c1 = 1e-6, no curvature) turns each observed mass into a time;
  // calibrants that disagree are then settled by their weights. Expected values worked out by hand.
  const double straight10[] = {45.0, 1e-6, 0.0};
  const double straight13[] = {45.0, 1e-6, 0.0, 2500.0, 0.0};
  struct Case {
    const char* name;
    LONG id;
    const double* coeffs;
    std::vector<double> obs, theo, w;
    double c0, c1, c2;
  };
  const Case cases[] = {
      // Line through (10, 10045), (20, 21045), (30, 30045) in sqrt(m), the middle point weighing 4: slope 1000, the
      // weighted mean time 45 + 124000/6 at the weighted mean 20 (unweighted the offset would be 45 + 1000/3).
      {"two-or-three-point fit",
       10,
       straight10,
       {100, 441, 900},
       {100, 400, 900},
       {1, 4, 1},
       45.0 + 2000.0 / 3.0,
       1e-6,
       0.0},
      // Four points at sqrt(m) = 10 … 40, the last one 23 ns late with weight 1/4. The residual lies along the third
      // difference (-1, 3, -3, 1) divided by the weights: lambda = 23 / (1 + 9 + 9 + 4) = 1, and the quadratic
      // through the fitted shifts (1, -3, 3, 19) is 15 - 1.9 x + 0.05 x^2.
      {"four-or-more-point fit",
       10,
       straight10,
       {100, 400, 900, 40.023 * 40.023},
       {100, 400, 900, 1600},
       {1, 1, 1, 0.25},
       60.0,
       1.0 / (998.1 * 998.1),
       -0.05 / 998.1},
      // One theoretical mass: scale k = sum w g (t - c0) / sum w g^2 = (3 * 32000 + 33000) / (4 * 32).
      {"one-point fit", 10, straight10, {1024, 1089}, {1024, 1024}, {3, 1}, 45.0, 1.0 / (1007.8125 * 1007.8125), 0.0},
      // Equation 13: the weighted mean of the slopes g / (t - c0) = 32/32000 and 32/33000, weights 3 and 1.
      {"one-point fit, equation 13",
       13,
       straight13,
       {1024, 1089},
       {1024, 1024},
       {3, 1},
       45.0,
       (131.0 / 132000.0) * (131.0 / 132000.0),
       0.0},
  };
  for (const Case& c : cases) {
    auto eq = Make(c.id, c.coeffs);
    ASSERT_EQ(eq->InternalCal(c.obs, c.theo, c.w), S_OK) << c.name;
    EXPECT_NEAR(eq->CurrentCoeffs()[0], c.c0, 1e-7) << c.name;
    EXPECT_NEAR(eq->CurrentCoeffs()[1] / c.c1, 1.0, 1e-9) << c.name;
    EXPECT_NEAR(eq->CurrentCoeffs()[2], c.c2, 1e-12) << c.name;
  }
}

TEST(CalEquation, ExternalCal) {
  // Equal external defaults and currents: the shifted coefficients become this object's defaults.
  for (LONG id : {10, 11, 12, 13}) {
    const double* d = CoeffsOf(id);
    auto eq = CreateCalEquation(id);
    std::vector<double> current(d, d + GetCoefficientCount(id));
    current[0] += 3.0;
    current[1] *= 1.01;
    ASSERT_EQ(eq->SetCoeffValues(d, current.data()), S_OK);
    ASSERT_EQ(eq->ExternalCalValues(d, d), S_OK) << id;
    for (int k = 0; k < GetCoefficientCount(id); ++k) {
      const bool keeps = (id == 12 || id == 13) && k == 3;
      EXPECT_EQ(eq->CurrentCoeffs()[k], keeps ? current[k] : d[k]) << id << " c" << k;
    }
  }
  // A shift that leaves equation 11 without a positive scale is refused and changes nothing.
  auto eq11 = Make(11, kC11);
  const double extDefault[] = {45.0, 5e-6, 0.0, 0.0};
  const double extCurrent[] = {45.0, 1e-6, 0.0, 0.0};
  EXPECT_EQ(eq11->ExternalCalValues(extDefault, extCurrent), E_INVALIDARG);
  EXPECT_EQ(eq11->CurrentCoeffs()[1], kC11[1]);
}

TEST(CalEquation, ConversionsWithoutAFiniteResultFail) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    LONG id;
    std::vector<double> coeffs;
    bool toMass;
    double input;
  };
  const Case cases[] = {
      // One Newton step whose slope f' is exactly 0 at this time.
      {"11 flat Newton step", 11, {0.0, 1.0, 0.5, 0.0}, true, 0.7320508075688773},
      {"11 start value overflows", 11, {45.0, 1.1e-6, 2e-5, 1e-9}, true, 1e300},
      {"12 c3 = 0", 12, {45.0, 1.1e-6, 3e-4, 0.0}, false, 1000.0},
      {"12 c3 < 0", 12, {45.0, 1.1e-6, 3e-4, -2500.0}, false, 1000.0},
      {"13 c3 = 0", 13, {45.0, 1.1e-6, 3e-4, 0.0, 0.02}, false, 1000.0},
      {"13 c3 < 0", 13, {45.0, 1.1e-6, 3e-4, -2500.0, 0.02}, false, 1000.0},
      {"10 infinite mass", 10, {45.0, 1.1e-6, 2e-5}, false, inf},
      {"11 infinite mass", 11, {45.0, 1.1e-6, 2e-5, 1e-9}, false, inf},
  };
  for (const Case& c : cases) {
    auto eq = Make(c.id, c.coeffs.data());
    double out = -7.0;
    const HRESULT hr = c.toMass ? eq->TimeToMass(c.input, &out) : eq->MassToTime(c.input, &out);
    EXPECT_EQ(hr, E_FAIL) << c.name << " gave " << out;
    EXPECT_EQ(out, -7.0) << c.name;
  }
}

TEST(CalEquation, UnusableScalesAreNeverStored) {
  const double inf = std::numeric_limits<double>::infinity();
  for (LONG id : {11, 12}) {
    const double* good = CoeffsOf(id);
    std::vector<double> infinite(good, good + 4);
    infinite[1] = inf;
    // An infinite default scale is refused like a zero one; an infinite current scale falls back to the defaults.
    auto eq = Make(id, good);
    EXPECT_EQ(eq->SetCoeffValues(infinite.data(), good), E_INVALIDARG) << id;
    EXPECT_EQ(eq->DefaultCoeffs()[1], good[1]) << id;
    ASSERT_EQ(eq->SetCoeffValues(good, infinite.data()), S_OK) << id;
    EXPECT_EQ(eq->CurrentCoeffs()[1], good[1]) << id;

    // A shift that leaves no positive, finite scale is refused and changes nothing.
    std::vector<double> extDefault(good, good + 4), extCurrent(good, good + 4);
    extDefault[1] = 5e-6;
    extCurrent[1] = 1e-6;
    EXPECT_EQ(eq->ExternalCalValues(extDefault.data(), extCurrent.data()), E_INVALIDARG) << id;
    extCurrent[1] = inf;
    EXPECT_EQ(eq->ExternalCalValues(extDefault.data(), extCurrent.data()), E_INVALIDARG) << id;
    EXPECT_EQ(eq->CurrentCoeffs()[1], good[1]) << id;
    double t = 0;
    EXPECT_EQ(eq->MassToTime(1000.0, &t), S_OK) << id;
  }
}

TEST(CalEquation, ACalibrantWithoutATimeDoesNotSpoilTheOnePointFit) {
  // Two peaks of one theoretical mass lead to the one-point fit; the first has a negative observed mass, which the
  // current calibration cannot turn into a time. The fit must equal the one made from the good peak alone.
  for (LONG id : {10, 11, 12, 13}) {
    auto withBad = Make(id, CoeffsOf(id));
    auto alone = Make(id, CoeffsOf(id));
    ASSERT_EQ(alone->InternalCal({1003.0}, {1000.0}, {1.0}), S_OK) << id;
    ASSERT_EQ(withBad->InternalCal({-5.0, 1003.0}, {1000.0, 1000.0}, {1.0, 1.0}), S_OK) << id;
    EXPECT_DOUBLE_EQ(withBad->CurrentCoeffs()[1], alone->CurrentCoeffs()[1]) << id;
    EXPECT_NE(withBad->CurrentCoeffs()[1], CoeffsOf(id)[1]) << id;
  }
  // Four points of which one is bad, and too few good ones for the higher fits: the one-point fit still succeeds.
  auto eq13 = Make(13, kC13);
  EXPECT_EQ(eq13->InternalCal({-5.0, 1003.0, 1003.0, 1003.0}, {1000.0, 1000.0, 1000.0, 1000.0}, {1, 1, 1, 1}), S_OK);
}
