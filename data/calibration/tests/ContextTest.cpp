#include "data/calibration/VXOspreyCalEngine.h"
#include "data/calibration/tests/CalTestSupport.h"
#include "platform/core/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>

using caltest::PeakAt;
using caltest::Rel;

TEST(CalContext, GetCalEntryCases) {
  struct Case {
    const char* context;
    const char* key;
    int first;
    BOOL found;
    const char* value;
  } cases[] = {
      {"", "CalAnalA0", 0, FALSE, ""},
      {"CalAnalA0=1\nCalAnalA0=2\n", "CalAnalA0", 0, TRUE, "2"},
      {"CalAnalA0=1\nCalAnalA0=2\n", "CalAnalA0", 1, TRUE, "1"},
      {"Name\nOther=7\n", "Name", 0, TRUE, "7"},  // no '=' on its own line: the next one further on
      {"Name\nOther\n", "Name", 0, TRUE, ""},
      {"Key=\nNext=3\n", "Key", 0, TRUE, ""},
      {"Key=5", "Key", 0, TRUE, "5"},
      {"Key=5\r\nNext=3\r\n", "Key", 0, TRUE, "5"},
      {"LongKey=9\n", "Key", 0, TRUE, "9"},  // unanchored: matches inside a longer key
      {"Key=5\n", "key", 0, FALSE, ""},
  };
  for (const Case& c : cases) {
    char value[128] = "untouched";
    EXPECT_EQ(VXAnalysisCalEngine::GetCalEntry(c.context, c.key, value, c.first), c.found) << c.context;
    EXPECT_STREQ(value, c.value) << c.context;
  }
  double d = -1;
  int32_t l = -1;
  EXPECT_FALSE(VXAnalysisCalEngine::GetCalEntry("", "A", &d, 0));
  EXPECT_EQ(d, -1);
  EXPECT_TRUE(VXAnalysisCalEngine::GetCalEntry("A\n", "A", &d, 0));
  EXPECT_EQ(d, 0);
  EXPECT_TRUE(VXAnalysisCalEngine::GetCalEntry("A=12abc\n", "A", &l, 0));
  EXPECT_EQ(l, 12);
  EXPECT_TRUE(VXAnalysisCalEngine::GetCalEntry("A=1.5e+005\n", "A", &d, 0));
  EXPECT_EQ(d, 150000);
  // A number that overflows a double counts as missing, so no infinity reaches an engine.
  d = 3;
  EXPECT_FALSE(VXAnalysisCalEngine::GetCalEntry("A=1e999\n", "A", &d, 0));
  EXPECT_EQ(d, 3);
}

TEST(CalContext, AddCalEntryFormsAndLimits) {
  std::string ctx;
  VXAnalysisCalEngine::AddCalEntry(ctx, "D", 0.1);
  VXAnalysisCalEngine::AddCalEntry(ctx, "L", int32_t{-2147483647 - 1});
  VXAnalysisCalEngine::AddCalEntry(ctx, "T", "a\r\nb");
  VXAnalysisCalEngine::AddCalEntry(ctx, "D", 1.0 / 3.0);
  EXPECT_EQ(ctx, "D=0.1\nL=-2147483648\nT=a  b\nD=0.333333333333333\n");

  // Keys and values are cut to 127 characters on the way in and out.
  const std::string longValue(10000, 'v');
  std::string big;
  VXAnalysisCalEngine::AddCalEntry(big, std::string(200, 'k').c_str(), longValue.c_str());
  EXPECT_EQ(big, std::string(127, 'k') + "=" + std::string(127, 'v') + "\n");
  char value[128];
  EXPECT_TRUE(VXAnalysisCalEngine::GetCalEntry("K=" + longValue, "K", value, 0));
  EXPECT_EQ(std::string(value), std::string(127, 'v'));
}

TEST(CalContext, SplitDropsEmptyPieces) {
  std::vector<std::string> pieces = {"kept"};
  VXAnalysisCalEngine::Split(',', "a,,b,", pieces);
  EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b"}));
  pieces.clear();
  VXAnalysisCalEngine::Split(',', ",,,", pieces);
  EXPECT_TRUE(pieces.empty());
}

TEST(CalContext, NumbersIgnoreADecimalCommaLocale) {
  locale_t comma = korvane::testing::CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma";
  const locale_t previous = uselocale(comma);
  std::string ctx;
  VXAnalysisCalEngine::AddCalEntry(ctx, "D", 2.5);
  double d = 0;
  const BOOL read = VXAnalysisCalEngine::GetCalEntry("D=0.25\n", "D", &d, 0);
  VXOspreyCalEngine e;
  const unsigned long set = e.SetParameter("Cal_Slope", "0.125");
  std::string text;
  e.QueryParameter("Cal_Slope", text);
  std::string written;
  e.WriteCalContext(written);
  VXOspreyCalEngine back;
  const BOOL reread = back.ReadCalContext(written);
  caltest::TestMaldi maldi;
  caltest::SetLinearInstrument(maldi);
  maldi.ComputeDefaultCal();
  std::string maldiText;
  maldi.WriteCalContext(maldiText);
  caltest::TestMaldi maldiBack;
  const BOOL maldiRead = maldiBack.ReadCalContext(maldiText);
  std::string maldiAgain;
  maldiBack.WriteCalContext(maldiAgain);
  uselocale(previous);
  freelocale(comma);
  EXPECT_EQ(ctx, "D=2.5\n");
  EXPECT_TRUE(read);
  EXPECT_EQ(d, 0.25);
  EXPECT_EQ(set, 0u);
  EXPECT_EQ(text, "0.125000000000000");
  EXPECT_TRUE(reread);
  EXPECT_TRUE(back.InspectCompatability(&e));
  std::string plain;
  maldi.WriteCalContext(plain);
  EXPECT_EQ(maldiText, plain);
  EXPECT_NE(maldiText.find("DEPercent=0.5\n"), std::string::npos);
  EXPECT_TRUE(maldiRead);
  EXPECT_EQ(maldiAgain, maldiText);  // 15 digits each way
}

// ---- electrospray engine

namespace {
VXOspreyCalEngine Osprey(double a, double t0) {
  VXOspreyCalEngine e;
  double c[2] = {a, t0};
  e.SetCalConsts(c);
  return e;
}
}  // namespace

TEST(OspreyEngine, ConversionsInvertEachOther) {
  VXOspreyCalEngine e = Osprey(2.5e-7, 1.75);
  for (double t = 1.75; t < 200000; t = t * 1.7 + 3) EXPECT_LE(std::fabs(e.MassToTime(e.TimeToMass(t)) - t), 1e-12 * t);
  VXOspreyCalEngine empty;
  EXPECT_EQ(empty.MassToTime(500.0), 500.0);
  EXPECT_EQ(empty.TimeToMass(500.0), 0.0);
  VXOspreyCalEngine negative = Osprey(-1.0, 0.0);
  EXPECT_EQ(negative.MassToTime(500.0), 0.0);  // no NaN from the root of a negative ratio
}

// A spectrum's masses converted at once are each what one conversion gives, also where it gives 0.
TEST(OspreyEngine, MassesConvertedTogetherAreConvertedOneByOne) {
  const std::vector<double> masses = {0.0,  -0.0,     1e-300,    500.0, 1234.5678, 1e308,
                                      -3.0, HUGE_VAL, -HUGE_VAL, NAN,   99999.0};
  for (VXOspreyCalEngine e : {Osprey(2.5e-7, 1.75), Osprey(-1.0, 0.0), Osprey(1e-310, 0.5), VXOspreyCalEngine()}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{4}, masses.size()}) {
      std::vector<double> together(n, 7.0);
      e.MassesToTimes(masses.data(), n, together.data());
      for (size_t i = 0; i < n; ++i) {
        const double one = e.MassToTime(masses[i]);
        EXPECT_TRUE(std::memcmp(&together[i], &one, sizeof one) == 0 || (std::isnan(one) && std::isnan(together[i])))
            << masses[i] << " " << together[i] << " " << one;
      }
    }
  }
}

TEST(OspreyEngine, ContextsAndParameters) {
  VXOspreyCalEngine e = Osprey(2.123456789012345e-7, 12.375);
  std::string ctx;
  ASSERT_TRUE(e.WriteCalContext(ctx));
  EXPECT_EQ(ctx, "0.000000212345679\t12.375000000000000\n");
  VXOspreyCalEngine back;
  ASSERT_TRUE(back.ReadCalContext(ctx));
  double c[2];
  back.GetCalConsts(c);
  EXPECT_EQ(c[0], 0.000000212345679);
  EXPECT_EQ(c[1], 12.375);

  ASSERT_TRUE(back.ReadCalContext("CalAcqConstA=0.5\nCalAcqConstB=-2\n"));
  back.GetCalConsts(c);
  EXPECT_EQ(c[0], 0.5);
  EXPECT_EQ(c[1], -2);
  for (const char* bad : {"", "CalAcqConstA=3\n", "words", "1.0\n", "1e999 2"}) {
    EXPECT_FALSE(back.ReadCalContext(bad)) << bad;
    EXPECT_EQ(back.GetLastErrorCode(), 3);
  }

  std::string value = "kept";
  EXPECT_EQ(e.QueryParameter("TimeDelta", value), 0u);
  EXPECT_EQ(value, "1.0");
  EXPECT_EQ(e.SetParameter("TimeDelta", "2"), 1u);
  EXPECT_EQ(e.QueryParameter("Other", value), 1u);
  EXPECT_EQ(e.SetParameter("Cal_Slope", "x"), 2u);
  EXPECT_EQ(e.SetParameter("Cal_Slope", "nan"), 2u);
  EXPECT_EQ(e.SetParameter("Cal_Intercept", " 4.5"), 0u);
  EXPECT_EQ(e.GetInstrumentMode(), 1);

  EXPECT_FALSE(e.InspectCompatability(nullptr));
  EXPECT_EQ(e.GetLastErrorCode(), 1);
  VXOspreyCalEngine other = Osprey(1, 2);
  EXPECT_FALSE(e.InspectCompatability(&other));
  EXPECT_EQ(e.GetLastErrorCode(), 6);
  std::unique_ptr<VXAnalysisCalEngine> copy(e.Copy());
  EXPECT_TRUE(e.InspectCompatability(copy.get()));
  EXPECT_EQ(e.GetLastErrorCode(), 0);
}

TEST(OspreyEngine, FitsTheLineOfTimeAgainstRootMass) {
  const double a = 3.2e-7, t0 = 4.25;
  VXOspreyCalEngine truth = Osprey(a, t0);
  // The present constants convert the peaks (given as masses) to times; the references are the true masses.
  VXOspreyCalEngine e = Osprey(3.0e-7, 3.0);
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> refs;
  for (int i = 0; i < 10; ++i) {
    const double m = 200.0 + 200.0 * i;
    peaks.push_back(PeakAt(e.TimeToMass(truth.MassToTime(m))));
    refs.push_back(m);
  }
  for (int weighting : {0, 1, 2}) {
    VXOspreyCalEngine fit = e;
    ASSERT_TRUE(fit.ComputeCalConsts(peaks, refs, 10, weighting, 1));
    double c[2];
    fit.GetCalConsts(c);
    EXPECT_LT(Rel(c[0], a), 1e-9);
    EXPECT_LT(Rel(c[1], t0), 1e-9);
  }

  // Three points off the line, so the weights move the result. A new engine (A = 0) takes the peaks as times;
  // weighting 1 weighs a point by 1/width (2, 1, 4), weighting 2 by its height (1, 5, 2).
  const std::vector<VXPeakTableElement> offLine = {PeakAt(10.0, 0.5, 1.0), PeakAt(15.2, 1.0, 5.0),
                                                   PeakAt(19.9, 0.25, 2.0)};
  const struct {
    int weighting;
    double a, t0;
  } rows[] = {{0, 4.0812162024283234, 0.18333333333333332},
              {1, 4.1030000772864277, 0.17894736842105263},
              {2, 4.1723323100997263, 0.42608695652173911}};
  for (const auto& row : rows) {
    VXOspreyCalEngine fit;
    ASSERT_TRUE(fit.ComputeCalConsts(offLine, {400, 900, 1600}, 3, row.weighting, 1)) << row.weighting;
    double c[2];
    fit.GetCalConsts(c);
    EXPECT_NEAR(c[0], row.a, 1e-12) << row.weighting;
    EXPECT_NEAR(c[1], row.t0, 1e-10) << row.weighting;
  }

  // One peak keeps A and moves t0 only.
  VXOspreyCalEngine one = Osprey(a, 0.0);
  ASSERT_TRUE(one.ComputeCalConsts({PeakAt(1000.0)}, {1000.0}, 1, 0, 0));
  double c[2];
  one.GetCalConsts(c);
  EXPECT_EQ(c[0], a);
  EXPECT_NEAR(c[1], one.MassToTime(1000.0) - std::sqrt(1000.0 / a), 1e-9);

  // A new engine (A = 0) cannot fit one peak; nor can any engine fit an empty or over-long list.
  VXOspreyCalEngine fresh;
  EXPECT_FALSE(fresh.ComputeCalConsts({PeakAt(1000.0)}, {1000.0}, 1, 0, 0));
  fresh.GetCalConsts(c);
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[1], 0);
  EXPECT_FALSE(e.ComputeCalConsts(peaks, refs, 0, 0, 0));
  EXPECT_FALSE(e.ComputeCalConsts(peaks, refs, 11, 0, 0));
  // Peaks that run backwards give a negative slope: refused, constants kept.
  std::vector<double> reversed(refs.rbegin(), refs.rend());
  VXOspreyCalEngine keep = e;
  EXPECT_FALSE(keep.ComputeCalConsts(peaks, reversed, 10, 0, 1));
  EXPECT_TRUE(keep.InspectCompatability(&e));
  // All peaks at one mass take the one-peak branch.
  VXOspreyCalEngine same = Osprey(a, 0.0);
  EXPECT_TRUE(same.ComputeCalConsts({PeakAt(900), PeakAt(900)}, {1000.0, 1000.0}, 2, 0, 0));
  same.GetCalConsts(c);
  EXPECT_EQ(c[0], a);
}

// Two references matched to one peak cannot give a slope: A stays and t0 takes the weighted mean offset. With
// A = 0.25 a peak at 121 is at time 22; the references 64 and 144 would put it at 16 and 24, offsets 6 and -2.
TEST(OspreyEngine, ReferencesAtOnePeakMoveOnlyTheOffset) {
  const std::vector<VXPeakTableElement> peaks = {PeakAt(121.0, 0.25, 3.0), PeakAt(121.0, 1.0, 1.0)};
  const struct {
    int weighting;
    double t0;
  } rows[] = {{0, 2.0}, {1, 4.4}, {2, 4.0}};  // weights 1 and 1, 4 and 1 (1/width), 3 and 1 (height)
  for (const auto& row : rows) {
    VXOspreyCalEngine e = Osprey(0.25, 0.0);
    ASSERT_TRUE(e.ComputeCalConsts(peaks, {64.0, 144.0}, 2, row.weighting, 0)) << row.weighting;
    double c[2];
    e.GetCalConsts(c);
    EXPECT_EQ(c[0], 0.25) << row.weighting;
    EXPECT_NEAR(c[1], row.t0, 1e-12) << row.weighting;
  }
}
