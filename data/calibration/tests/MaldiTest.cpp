/*
 * Checks the MALDI engine by way of TestMaldi: conversions, default equations, named parameters,
 * contexts, imports and fits. Small builders make engines of equation type 5 (delayed extraction),
 * 7 (quadratic) and 8 or 9 (tandem). Several fit tests take the same path: a truth engine turns
 * masses into times, an engine with other constants is fitted to them, and its constants are
 * compared with the truth. Refused calls are often followed by a check that the old constants are
 * still there, bit for bit or through InspectCompatability.
 */
#include "data/calibration/tests/CalTestSupport.h"
#include "peakutil/VXPersistUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

using caltest::PeakAt;
using caltest::ProfileTest;
using caltest::Rel;
using caltest::Set;
using caltest::SetLinearInstrument;
using caltest::SetTandem;
using caltest::TestMaldi;

namespace {

// A new engine already has type 5, so no type is set. The settings must come first, because the
// default constants are worked out from them. EXPECT is used since ASSERT needs a function that
// returns void.
TestMaldi DefaultType5() {
  TestMaldi e;
  SetLinearInstrument(e);
  EXPECT_TRUE(e.ComputeDefaultCal());
  return e;
}

TestMaldi Quadratic(double a0, double a1, double a2) {
  TestMaldi e;
  // The type is set before the constants: the array below has three values, while type 5, which a
  // new engine starts with, takes five.
  EXPECT_EQ(e.SetParameter("Cal_Type", "7"), 0u);
  double c[3] = {a0, a1, a2};
  e.SetCalConsts(c);
  return e;
}

// The arguments to, b and a land in A[0], A[1] and A[2] in this order; mp is the precursor mass.
// Instrument and tandem settings are in place before the type is chosen.
TestMaldi Tandem(int type, double to, double b, double a, double mp) {
  TestMaldi e;
  SetLinearInstrument(e);
  SetTandem(e, mp);
  EXPECT_EQ(e.SetParameter("Cal_Type", std::to_string(type)), 0u);
  double c[3] = {to, b, a};
  e.SetCalConsts(c);
  return e;
}

}  // namespace

// ---- conversions

TEST(MaldiConversions, DelayedExtractionRoundTrip) {
  TestMaldi e = DefaultType5();
  EXPECT_GT(e.Coef().A[0], 0);
  EXPECT_NE(e.Coef().A[4], 0);  // the delayed-extraction terms take part
  // The step of 37.5 is exact in binary, so the loop tests 121 masses and reaches 5000 itself.
  for (double m = 500; m <= 5000; m += 37.5) EXPECT_LT(Rel(e.TimeToMass(e.MassToTime(m)), m), 1e-10) << m;
  // For so small a mass the time is the plain sum of constants, without the root of the mass in
  // it.
  EXPECT_EQ(e.MassToTime(0.0005), e.Coef().A[0] - e.Coef().A[1] - e.Coef().A[4]);
  // Without A0 a time cannot be turned into a mass, and the answer is 0.
  e.Coef().A[0] = 0;
  EXPECT_EQ(e.TimeToMass(1000.0), 0.0);
}

TEST(MaldiConversions, QuadraticAndTandemRoundTrips) {
  // Here sqrt(m) = A0 + A1 t + A2 t^2, so with A1 = 1/630 a mass of 1000 lies near t = 19900.
  TestMaldi q = Quadratic(0.015, 1.0 / 630.0, 1e-11);
  for (double m = 500; m <= 5000; m += 45) {
    const double t = q.MassToTime(m);
    // Keeps the test where the quadratic term is small: the slope A1 + 2 A2 t may differ from A1
    // by half a percent at most. At mass 5000, t is about 44550 and the share is about 0.00056.
    ASSERT_LE(2 * std::fabs(1e-11 * t * 630.0), 0.005);
    EXPECT_LT(Rel(q.TimeToMass(t), m), 1e-10) << m;
  }
  for (int type : {8, 9}) {
    const double mp = 2500;
    TestMaldi t = Tandem(type, 40.0, 0.1, 2.5e-6, mp);
    // With Cal_A2 not 0, the two directions must treat it alike, or the mass would not come back.
    t.Settings().Cal_A2 = 3.5;
    // A fragment is not heavier than its precursor, so the masses grow by factors of 1.3 from 1
    // and stop at mp.
    for (double m = 1; m <= mp; m *= 1.3) EXPECT_LT(Rel(t.TimeToMass(t.MassToTime(m)), m), 1e-12) << m;
  }
}

TEST(MaldiConversions, NoEquationOrNoSolutionGivesZero) {
  TestMaldi t = Tandem(8, 40.0, 0.1, 2.5e-6, 2500);
  // With B = 0.1 the left side is about 4e11, while 1/A is 4e5.
  EXPECT_EQ(t.TimeToMass(1e12), 0.0);  // 4 B t' beyond 1/A: no root
  // A negative A, a precursor mass of 0, a negative one, and A = 0 must each stop both directions,
  // not just one of them.
  for (auto [a, mp] : {std::pair{-2.5e-6, 2500.0}, {2.5e-6, 0.0}, {2.5e-6, -5.0}, {0.0, 2500.0}}) {
    TestMaldi bad = Tandem(9, 40.0, 0.1, a, mp);
    EXPECT_EQ(bad.TimeToMass(500.0), 0.0);
    EXPECT_EQ(bad.MassToTime(500.0), 0.0);
  }
  // With A1 = 0 no time is worked out, although the quadratic term alone could still give one.
  TestMaldi flat = Quadratic(0.01, 0.0, 1e-11);
  EXPECT_EQ(flat.MassToTime(1000.0), 0.0);
  // Constants this far apart overflow easily in between, so the test asks for a finite result and
  // not for a certain value.
  TestMaldi huge = Quadratic(0.01, 1e-300, 1e300);
  EXPECT_TRUE(std::isfinite(huge.MassToTime(1000.0)));
  EXPECT_TRUE(std::isfinite(huge.TimeToMass(1e200)));
  TestMaldi none;
  // The answer 2 means refused, not unknown: the name is right but type 6 is not accepted, and the
  // engine stays at type 5.
  ASSERT_EQ(none.SetParameter("Cal_Type", "6"), 2u);
  EXPECT_EQ(none.Type(), 5);
  none.Coef().A[0] = 0;
  EXPECT_EQ(none.TimeToMass(100.0), 0.0);
  EXPECT_EQ(none.IndexToTime(7), 0.0);
}

// ---- default equations

TEST(MaldiDefaults, EdgeCases) {
  TestMaldi e;
  Set(e, {{"AcceleratingVoltage", "20000"}, {"FieldFreeDistance", "0"}, {"FlightLength", "1000"}});
  ASSERT_TRUE(e.ComputeDefaultCal());
  // With no field-free distance the flight length of 1000 counts alone: 1000 / 1.95161e6 =
  // 5.12396e-4. The other four constants are then 0.
  EXPECT_LT(Rel(e.Coef().A[0], 1000.0 / std::sqrt(3.8088e12)), 1e-14);
  EXPECT_NEAR(e.Coef().A[0], 5.12396e-4, 1e-9);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(e.Coef().A[i], 0.0);
  EXPECT_EQ(e.Coef().minRootMass, 0.01);

  TestMaldi low = DefaultType5();
  const tVJCOEF before = low.Coef();
  // A voltage of 9.9 is too low for a default equation. The constants made with 20000 must survive
  // the refusal.
  Set(low, {{"AcceleratingVoltage", "9.9"}});
  EXPECT_FALSE(low.ComputeDefaultCal());
  EXPECT_EQ(std::memcmp(before.A, low.Coef().A, sizeof before.A), 0);

  // Pulse off: k = -1, so A1 = Cal_A2 and A4 = 0.
  TestMaldi off = DefaultType5();
  Set(off, {{"PulseEnable", "0"}, {"Cal_A2", "12.5"}});
  ASSERT_TRUE(off.ComputeDefaultCal());
  EXPECT_EQ(off.Coef().A[1], 12.5);
  EXPECT_EQ(off.Coef().A[4], 0.0);

  // A grid at 100 % is taken as 99.999 %; the decay constant 0.5 adds nothing.
  TestMaldi grid100 = DefaultType5(), grid99 = DefaultType5();
  Set(grid100, {{"GridVoltage", "100"}, {"DEDecayConstants", "0.5"}});
  Set(grid99, {{"GridVoltage", "99.999"}});
  tVJCOEF a, b;
  // ComputeDefaultEqn writes to the struct it is given, so the constants of grid100 and grid99
  // stay out of it. The comparison covers the whole struct, not just A.
  ASSERT_TRUE(TestMaldi::ComputeDefaultEqn(&a, &grid100.Settings()));
  ASSERT_TRUE(TestMaldi::ComputeDefaultEqn(&b, &grid99.Settings()));
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);

  // A detector voltage of 0 gives the factor 1: the same Leff as without a detector distance.
  TestMaldi detector = DefaultType5();
  Set(detector, {{"MultiplierAccelDistance", "40"}});
  tVJCOEF c, plain;
  ASSERT_TRUE(TestMaldi::ComputeDefaultEqn(&c, &detector.Settings()));
  // The unnamed engine lives until the end of the full expression, so the pointer to its settings
  // is valid during the call.
  ASSERT_TRUE(TestMaldi::ComputeDefaultEqn(&plain, &DefaultType5().Settings()));
  EXPECT_EQ(c.effectiveLength, plain.effectiveLength);
}

TEST(MaldiDefaults, NonFiniteSettingsAreRefused) {
  // Reflector mode with a mirror-voltage ratio of 0 divides by zero: no constants, the old ones stay.
  TestMaldi e = DefaultType5();
  Set(e, {{"InstrumentMode", "1"}, {"MirrorLength", "300"}, {"MirrorVoltageRatio", "0"}});
  const tVJCOEF before = e.Coef();
  EXPECT_FALSE(e.ComputeDefaultCal());
  EXPECT_EQ(std::memcmp(before.A, e.Coef().A, sizeof before.A), 0);

  for (int type : {8, 9}) {
    // The constants 1, 2 and 3 are placeholders that the default must replace: To becomes 0, B and
    // A become positive.
    TestMaldi t = Tandem(type, 1, 2, 3, 2000);
    EXPECT_TRUE(t.ComputeDefaultCal());
    double c[3];
    t.GetCalConsts(c);
    EXPECT_EQ(c[0], 0.0);
    EXPECT_GT(c[1], 0.0);
    EXPECT_GT(c[2], 0.0);
    Set(t, {{"GridVoltage", "0"}});
    EXPECT_FALSE(t.ComputeDefaultCal());
    // The grid voltage is put back first, so that the mirror ratio alone causes this refusal. The
    // comparison below then covers both failed calls.
    Set(t, {{"GridVoltage", "94"}, {"MirrorVoltageRatio", "0"}});
    EXPECT_FALSE(t.ComputeDefaultCal());
    double after[3];
    t.GetCalConsts(after);
    EXPECT_EQ(std::memcmp(c, after, sizeof c), 0);
  }
  // The quadratic type has no default equation, so the call fails without looking for a fault in
  // the settings.
  TestMaldi other = Quadratic(1, 2, 3);
  EXPECT_FALSE(other.ComputeDefaultCal());
}

TEST(MaldiDefaults, DeflectorHelpersUseALinearPath) {
  TestMaldi e = DefaultType5();
  const tVJCOEF before = e.Coef();
  // The distance 600 is half the flight length of 1200, so the time must be above 0 and below that
  // of the full path. The way back must give 2000 again.
  const double t = e.DeflectorMassToTime(2000.0, 600.0);
  EXPECT_GT(t, 0.0);
  EXPECT_LT(t, e.MassToTime(2000.0));
  EXPECT_LT(Rel(e.DelfectorTimeToMass(t, 600.0), 2000.0), 1e-9);
  // The helpers work with a path of their own and must not leave its constants in the engine.
  EXPECT_EQ(std::memcmp(before.A, e.Coef().A, sizeof before.A), 0);
}

// ---- parameters

TEST(MaldiParameters, Table) {
  TestMaldi e;
  std::string v = "untouched";
  EXPECT_EQ(e.QueryParameter("Nothing", v), 1u);
  // An unknown name leaves the output string as it was.
  EXPECT_EQ(v, "untouched");
  EXPECT_EQ(e.QueryParameter("Cal_Type", v), 0u);
  EXPECT_EQ(v, "5");
  EXPECT_EQ(e.SetParameter("cal_type", "7"), 1u);  // names are case-sensitive
  EXPECT_EQ(e.SetParameter("Cal_Type", "x"), 2u);
  EXPECT_EQ(e.SetParameter("Cal_Type", "9"), 0u);
  // The new type counts at once: type 9 has three constants, type 5 has five.
  EXPECT_EQ(e.GetNumCalConsts(), 3);
  EXPECT_EQ(e.SetParameter("MirrorLength", "12.25"), 0u);
  EXPECT_EQ(e.QueryParameter("MirrorLength", v), 0u);
  EXPECT_EQ(v, "12.25");
  EXPECT_EQ(e.SetParameter("MirrorLength", "inf"), 2u);
  // The number is larger than 2147483647, the limit of a 32-bit integer, and is refused instead of
  // being cut or wrapped.
  EXPECT_EQ(e.SetParameter("MaxDataChannels", "99999999999"), 2u);
  EXPECT_EQ(e.SetParameter("InstrumentMode", "3"), 0u);
  EXPECT_EQ(e.GetInstrumentMode(), 3);
  EXPECT_EQ(e.SetParameter("Acq_Or_Anal", "1"), 0u);
  EXPECT_EQ(e.QueryParameter("Acq_Or_Anal", v), 0u);
  EXPECT_EQ(v, "1");
  EXPECT_EQ(e.SetParameter("Mirror2VoltageRatio", "0.75"), 0u);
  EXPECT_EQ(e.QueryParameter("Mirror2VoltageRatio", v), 0u);
  EXPECT_EQ(v, "0.75");
  // Serial numbers: at most 19 characters and never a line break.
  EXPECT_EQ(e.SetParameter("SerialNumber", std::string(19, 'S')), 0u);
  EXPECT_EQ(e.SetParameter("SerialNumber", std::string(20, 'T')), 2u);
  EXPECT_EQ(e.SetParameter("SerialNumber", "A\nCalAcqType=5"), 2u);
  EXPECT_EQ(e.SetParameter("SerialNumber", "A\rB"), 2u);
  EXPECT_EQ(e.QueryParameter("SerialNumber", v), 0u);
  // The three refused values have not touched the accepted one.
  EXPECT_EQ(v, std::string(19, 'S'));
}

// ---- contexts

namespace {
// The settings of SetLinearInstrument as a context writes them, joined by the compiler into one
// string. Some numbers appear as words: mode 0 is Linear and PulseEnable 1 is ON. Whole contexts
// are compared with it, so the order of the lines counts; settings that were not given stand as 0.
const char* const kSettingsText =
    "SerialNumber=SN-0042\nInstrumentType=3\nInstrumentMode=Linear\nNegativeIons=OFF\nTimeDelta=0\n"
    "MaxDataChannels=0\nFlightLength=1200\nAcceleratingVoltage=20000\nCal_A2=0\nInitialVelocity=300\n"
    "ExtractDistance=3\nStageTwoDistance=9\nGridVoltage=94\nDEPercent=0.5\nPulseDelay=150\nPulseSwitchDelay=50\n"
    "FieldFreeDistance=1200\nGuideWireVoltage=0\nGuideWireCorrection=0\nMirrorLength=0\nMirrorVoltageRatio=1\n"
    "MultiplierAccelDistance=0\nMultiplierAccelVoltage=0\nDEDecayConstants=0\nGridRatioCorrection=0\n"
    "GridAbsoluteCorrection=0\nExtractCorrection=0\nPulseEnable=ON\n";

// Changes the first match in a copy of the text. A text without `from` fails the test, because a
// case that expects a refusal would otherwise run on an unchanged context.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}
}  // namespace

TEST(MaldiContexts, Type5Golden) {
  TestMaldi e;
  SetLinearInstrument(e);
  // Values with short decimal forms, so 15 digits show them in full and the text can be compared
  // exactly.
  double c[5] = {25.5, 0.125, 0.001, 1e-05, 2.5};
  e.SetCalConsts(c);
  std::string ctx;
  ASSERT_TRUE(e.WriteCalContext(ctx));
  const std::string golden = std::string(kSettingsText) +
                             "CalAcqType=5\nReadCalAnal=TRUE\nCalAnalA0=25.5\nCalAnalA1=0.125\nCalAnalA2=0.001\n"
                             "CalAnalA3=1e-05\nCalAnalA4=2.5\n";
  EXPECT_EQ(ctx, golden);
  TestMaldi back;
  ASSERT_TRUE(back.ReadCalContext(golden));
  EXPECT_TRUE(back.InspectCompatability(&e));
  std::string again;
  back.WriteCalContext(again);
  EXPECT_EQ(again, golden);

  // The older type number 4 reads as 5 and writes as 5; acquisition constants when ReadCalAnal says so.
  std::string old = Replace(golden, "CalAcqType=5", "CalAcqType=4");
  old = Replace(old, "ReadCalAnal=TRUE", "ReadCalAnal=FALSE");
  old += "CalAcqA0=1\nCalAcqA1=2\nCalAcqA2=3\nCalAcqA3=4\nCalAcqA4=5\n";
  ASSERT_TRUE(back.ReadCalContext(old));
  double a[5];
  back.GetCalConsts(a);
  // The last acquisition constant is 5 while CalAnalA4 is 2.5, so this tells which of the two sets
  // was read.
  EXPECT_EQ(a[4], 5.0);
  back.WriteCalContext(again);
  EXPECT_NE(again.find("CalAcqType=5\n"), std::string::npos);

  // Missing required settings; missing optional ones take their defaults.
  TestMaldi r;
  EXPECT_FALSE(r.ReadCalContext(Replace(golden, "TimeDelta=0\n", "")));
  EXPECT_EQ(r.GetLastErrorCode(), 3);
  // The words for the mode are case-sensitive, as the parameter names are.
  EXPECT_FALSE(r.ReadCalContext(Replace(golden, "InstrumentMode=Linear", "InstrumentMode=linear")));
  std::string lean = Replace(golden, "MirrorVoltageRatio=1\n", "");
  lean = Replace(lean, "PulseEnable=ON\n", "");
  ASSERT_TRUE(r.ReadCalContext(lean));
  std::string v;
  r.QueryParameter("MirrorVoltageRatio", v);
  EXPECT_EQ(v, "1");
  r.QueryParameter("PulseEnable", v);
  EXPECT_EQ(v, "1");

  // A serial number too long for the field is cut to 19 characters.
  ASSERT_TRUE(r.ReadCalContext(Replace(golden, "SN-0042", "SN-0042-ABCDEFGHIJKLMNOP")));
  r.QueryParameter("SerialNumber", v);
  EXPECT_EQ(v, "SN-0042-ABCDEFGHIJK");

  // A missing constant key fails and keeps the constants.
  TestMaldi keep;
  keep.SetCalConsts(c);
  EXPECT_FALSE(keep.ReadCalContext(Replace(golden, "CalAnalA3=1e-05\n", "")));
  EXPECT_EQ(keep.GetLastErrorCode(), 3);
  EXPECT_TRUE(keep.InspectCompatability(&e));

  // No type: equation 3, no conversions. Type 6 and unknown types: refused, equation 0.
  EXPECT_FALSE(r.ReadCalContext(kSettingsText));
  EXPECT_EQ(r.Type(), 3);
  EXPECT_EQ(r.TimeToMass(1000.0), 0.0);
  // The text x reads as the number 0, which is no known type either.
  for (const char* type : {"CalAcqType=6", "CalAcqType=10", "CalAcqType=x"}) {
    EXPECT_FALSE(r.ReadCalContext(Replace(golden, "CalAcqType=5", type))) << type;
    EXPECT_EQ(r.GetLastErrorCode(), 6);
    EXPECT_EQ(r.Type(), 0);
  }
}

TEST(MaldiContexts, TandemGolden) {
  for (int type : {8, 9}) {
    TestMaldi e;
    SetLinearInstrument(e);
    SetTandem(e, 2000);
    ASSERT_EQ(e.SetParameter("Cal_Type", std::to_string(type)), 0u);
    // 0.015625 is 1/64 and exact in binary, so its text is short and reads back unchanged.
    double c[3] = {40.5, 0.015625, 2.5e-06};
    e.SetCalConsts(c);
    std::string ctx;
    ASSERT_TRUE(e.WriteCalContext(ctx));
    const std::string golden = std::string(kSettingsText) +
                               "PrecursorMass=2000\nSecondLensVoltage=5\nLensLength=50\nInitialPosition=0.5\n"
                               "Mirror2Length=100\nMirror2VoltageRatio=1.05\nCalAcqType=" +
                               std::to_string(type) + "\nCalT2_To=40.5\nCalT2_B=0.015625\nCalT2_A=2.5e-06\n";
    EXPECT_EQ(ctx, golden);
    TestMaldi back;
    ASSERT_TRUE(back.ReadCalContext(golden));
    std::string again;
    back.WriteCalContext(again);
    EXPECT_EQ(again, golden);
    // The tandem settings are required, unlike MirrorVoltageRatio, which has a default.
    EXPECT_FALSE(back.ReadCalContext(Replace(golden, "LensLength=50\n", "")));
    TestMaldi keep = e;
    // Here the settings are complete and one constant is missing: the two constants that are
    // present must not be taken over alone.
    EXPECT_FALSE(keep.ReadCalContext(Replace(golden, "CalT2_B=0.015625\n", "")));
    EXPECT_TRUE(keep.InspectCompatability(&e));
  }
}

// The quadratic constants are kept in the section Settings of the application profile and not in
// the context. The test writes them there, reads them back through another engine, and then
// changes and removes the entries by hand.
TEST_F(ProfileTest, MaldiType7LivesInTheProfile) {
  TestMaldi e = Quadratic(0.0123456789012345, 1.0 / 630.0, 1.23456789e-11);
  std::string ctx = "left over";
  ASSERT_TRUE(e.WriteCalContext(ctx));
  EXPECT_EQ(ctx.find("CalAcqType"), std::string::npos);
  // Written with 17 digits, enough for each double to read back exactly; the 15 digits of a
  // context would not do for 1/630.
  EXPECT_EQ(profile_->GetProfileString("Settings", "CalAnalA1", ""), "0.0015873015873015873");
  // Without a TOF-TOF marker the context has no type.
  TestMaldi plain;
  EXPECT_FALSE(plain.ReadCalContext(ctx));
  EXPECT_EQ(plain.Type(), 3);
  TestMaldi back;
  // The marker may stand anywhere in the text and wins over the type line: the engine becomes type
  // 7 although CalAcqType says 5.
  ASSERT_TRUE(back.ReadCalContext("anything\nInstrument=TOF-TOF\nCalAcqType=5\n"));
  EXPECT_EQ(back.Type(), 7);
  EXPECT_TRUE(back.InspectCompatability(&e));  // all 17 digits came back
  // Values of 5 digits written by older versions still read.
  profile_->WriteProfileString("Settings", "CalAnalA0", "0.012346");
  profile_->WriteProfileString("Settings", "CalAnalA2", "1.2346e-011");
  ASSERT_TRUE(back.ReadCalContext("TOF-TOF"));
  double c[3];
  back.GetCalConsts(c);
  EXPECT_EQ(c[0], 0.012346);
  EXPECT_EQ(c[2], 1.2346e-11);
  // Missing keys read as the defaults.
  profile_->WriteProfileString("Settings", nullptr, nullptr);
  ASSERT_TRUE(back.ReadCalContext("TOF-TOF"));
  back.GetCalConsts(c);
  EXPECT_EQ(c[0], 0.0);
  // A1 falls back to 0.01 and not to 0, with which MassToTime would give 0 for each mass.
  EXPECT_EQ(c[1], 0.01);
  EXPECT_EQ(c[2], 0.0);
}

TEST(MaldiContexts, Type7WithoutAProfileIsNotWritten) {
  // The current profile is shared by the whole process, so it is cleared here and not taken to be
  // absent.
  SetCurrentAppProfile(nullptr);
  TestMaldi e = Quadratic(1, 2, 3);
  std::string ctx;
  EXPECT_FALSE(e.WriteCalContext(ctx));
}

TEST(MaldiContexts, ImportCarriesTheOffsetFromTheDefault) {
  TestMaldi source = DefaultType5();
  // Points into the source engine, so the two changes below reach the context written after them.
  double* a = source.Coef().A;
  a[0] += 0.01;
  a[1] -= 2.0;
  std::string ctx;
  ASSERT_TRUE(source.WriteCalContext(ctx));
  // This engine has another voltage: it takes its own default plus the source's offset from the source's default.
  TestMaldi target;
  SetLinearInstrument(target);
  Set(target, {{"AcceleratingVoltage", "19000"}});
  ASSERT_TRUE(target.ComputeDefaultCal());
  // A copy taken before the import, which changes the engine's own constants.
  const tVJCOEF targetDefault = target.Coef();
  ASSERT_TRUE(target.ImportExternalCalib(ctx));
  EXPECT_EQ(target.GetLastErrorCode(), 0);
  // The source is 0.01 above its own default in A0 and 2 below it in A1. The target gets the same
  // differences on top of its default for 19000; A4 was not moved, so it stays at the target's
  // default.
  EXPECT_NEAR(target.Coef().A[0], targetDefault.A[0] + 0.01, 1e-12);
  EXPECT_NEAR(target.Coef().A[1], targetDefault.A[1] - 2.0, 1e-9);
  EXPECT_NEAR(target.Coef().A[4], targetDefault.A[4], 1e-9);
}

TEST(MaldiContexts, ImportRefusalsInOrder) {
  TestMaldi source = DefaultType5();
  std::string ctx;
  ASSERT_TRUE(source.WriteCalContext(ctx));
  TestMaldi e = DefaultType5();
  const tVJCOEF before = e.Coef();
  struct Case {
    std::string context;
    int error;
  } cases[] = {
      {Replace(ctx, "AcceleratingVoltage=20000\n", ""), 3},
      // The serial number is compared before the mode.
      {Replace(Replace(ctx, "SN-0042", "SN-0043"), "=Linear", "=Reflector"), 4},
      {Replace(ctx, "=Linear", "=Reflector"), 5},
      {Replace(ctx, "CalAcqType=5", "CalAcqType=8"), 6},
  };
  // One engine goes through all the cases. That works because each refusal must leave A as it was,
  // which is checked before the next case starts.
  for (const Case& c : cases) {
    EXPECT_FALSE(e.ImportExternalCalib(c.context));
    EXPECT_EQ(e.GetLastErrorCode(), c.error);
    EXPECT_EQ(std::memcmp(before.A, e.Coef().A, sizeof before.A), 0);
  }
  TestMaldi quadratic = Quadratic(1, 2, 3);
  SetLinearInstrument(quadratic);
  // The context has no type and the engine is quadratic; the answer is the equation error 6, not
  // the context error 3.
  EXPECT_FALSE(quadratic.ImportExternalCalib(Replace(ctx, "CalAcqType=5\n", "")));
  EXPECT_EQ(quadratic.GetLastErrorCode(), 6);
}

TEST(MaldiContexts, TandemImport) {
  TestMaldi source = Tandem(8, 40.5, 0.02, 2.5e-6, 2000);
  std::string ctx;
  ASSERT_TRUE(source.WriteCalContext(ctx));
  // The target has the same settings but constants of 0, so whatever it holds afterwards has come
  // from the context.
  TestMaldi same = Tandem(8, 0, 0, 0, 2000);
  ASSERT_TRUE(same.ImportExternalCalib(ctx));  // equal settings: the constants themselves
  EXPECT_TRUE(same.InspectCompatability(&source));
  TestMaldi noTandem = Tandem(8, 0, 0, 0, 2000);
  EXPECT_FALSE(noTandem.ImportExternalCalib(Replace(ctx, "PrecursorMass=2000\n", "")));
}

// ---- fits

namespace {
// Peaks that the engine's present constants (given as masses) convert to the times the truth gives the masses.
std::vector<VXPeakTableElement> ExactPeaks(VXAnalysisCalEngine& present, VXAnalysisCalEngine& truth,
                                           const std::vector<double>& masses) {
  std::vector<VXPeakTableElement> peaks;
  // ComputeCalConsts turns peak values into times with the constants it starts from. Passing the
  // true time through present.TimeToMass cancels that step, so `present` must hold the same
  // constants as the engine that is fitted afterwards.
  for (double m : masses) peaks.push_back(PeakAt(present.TimeToMass(truth.MassToTime(m))));
  return peaks;
}
}  // namespace

TEST(MaldiFits, Type5FitsA0AndA1) {
  TestMaldi truth = DefaultType5();
  // A small change of scale and a shift, which a fit of A0 and A1 can undo completely. A4 is left
  // alone, because the fit keeps it.
  truth.Coef().A[0] *= 1.001;
  truth.Coef().A[1] += 3.0;
  TestMaldi start = DefaultType5();
  // Two points determine the line exactly; four must give the same constants, since they lie on it
  // without error.
  for (std::vector<double> masses : {std::vector<double>{800, 3000}, std::vector<double>{500, 1200, 2500, 4000}}) {
    TestMaldi fit = start;
    ASSERT_TRUE(fit.ComputeCalConsts(ExactPeaks(start, truth, masses), masses, static_cast<int>(masses.size()), 0, 1));
    EXPECT_LT(Rel(fit.Coef().A[0], truth.Coef().A[0]), 1e-9);
    EXPECT_LT(Rel(fit.Coef().A[1], truth.Coef().A[1]), 1e-9);
    EXPECT_EQ(fit.Coef().A[4], truth.Coef().A[4]);
  }
  // One peak, or all peaks at one mass: A1 kept, A0 solved.
  TestMaldi one = start;
  // This branch keeps A1, so the engine gets the true value beforehand and A0 is left as the one
  // unknown.
  one.Coef().A[1] = truth.Coef().A[1];
  ASSERT_TRUE(one.ComputeCalConsts(ExactPeaks(one, truth, {1500, 1500}), {1500, 1500}, 2, 0, 1));
  EXPECT_LT(Rel(one.Coef().A[0], truth.Coef().A[0]), 1e-9);
  // Masses of 0.01 or less are left out; with nothing left the fit fails.
  TestMaldi tiny = start;
  EXPECT_FALSE(tiny.ComputeCalConsts({PeakAt(0.01), PeakAt(0.005)}, {0.01, 0.005}, 2, 0, 0));
  EXPECT_EQ(std::memcmp(tiny.Coef().A, start.Coef().A, sizeof start.Coef().A), 0);
  // A result below 0.001 is refused.
  TestMaldi negative = start;
  // The references are crossed: the later peak is matched to the smaller mass, so time falls with
  // the root of the mass and A0 comes out negative.
  EXPECT_FALSE(negative.ComputeCalConsts({PeakAt(3000), PeakAt(500)}, {500, 3000}, 2, 0, 0));
}

TEST(MaldiFits, WeightsFollowWidthAndHeight) {
  TestMaldi start = DefaultType5();
  // The first peak has height 0 and the second has width 0, so each weighting meets one value that
  // it cannot use as it stands.
  std::vector<VXPeakTableElement> peaks = {PeakAt(1000, 0.5, 0.0), PeakAt(2000, 0.0, 50.0)};
  // Height 0 with weighting 2 gives weight 0, which the type-5 sums count as 1; both weightings still fit.
  for (int weighting : {1, 2}) {
    TestMaldi fit = start;
    EXPECT_TRUE(fit.ComputeCalConsts(peaks, {1000.5, 2001.0}, 2, weighting, 0));
  }
  // Three points off a line, so the weights move the result: with A2 = A3 = A4 = 0 the present equation turns a
  // peak at v into the time sqrt(v), and the fit is the weighted line t = A0 sqrt(m) - A1. Weighting 1 weighs a
  // point by 1/width^2 (4, 1, 16), weighting 2 by height^2 (1, 25, 4).
  TestMaldi flat;
  ASSERT_EQ(flat.SetParameter("Cal_Type", "5"), 0u);
  double unit[5] = {1, 0, 0, 0, 0};
  flat.SetCalConsts(unit);
  const std::vector<VXPeakTableElement> offLine = {PeakAt(100.0, 0.5, 1.0), PeakAt(231.04, 1.0, 5.0),
                                                   PeakAt(396.01, 0.25, 2.0)};
  const struct {
    int weighting;
    double a0, a1;
  } rows[] = {{0, 0.495, -0.18333333333333332},
              {1, 0.49391304347826087, -0.15072463768115943},
              {2, 0.48170212765957449, -0.72056737588652486}};
  // The times are 10, 15.2 and 19.9 at roots 20, 30 and 40. With equal weights the slope is 9.9 /
  // 20 = 0.495, and the line meets root 0 at 15.0333 - 0.495 * 30 = 0.1833, which is -A1.
  for (const auto& row : rows) {
    // A fresh copy for each weighting, because the fit replaces the constants that turn the peaks
    // into times.
    TestMaldi fit = flat;
    ASSERT_TRUE(fit.ComputeCalConsts(offLine, {400, 900, 1600}, 3, row.weighting, 1)) << row.weighting;
    EXPECT_NEAR(fit.Coef().A[0], row.a0, 1e-12) << row.weighting;
    EXPECT_NEAR(fit.Coef().A[1], row.a1, 1e-10) << row.weighting;
  }
}

TEST(MaldiFits, QuadraticFromExactPoints) {
  TestMaldi truth = Quadratic(0.0125, 1.0 / 630.0, 1.1e-11);
  std::vector<double> masses;
  std::vector<tPEAKTIME> points;
  for (int i = 0; i < 10; ++i) {
    const double m = 500 + 500 * i;
    masses.push_back(m);
    points.push_back({m, truth.MassToTime(m), 1.0});
  }
  // Starts from constants far from the truth; with ten points all three are solved anew.
  TestMaldi fit = Quadratic(0, 0.001, 0);
  ASSERT_TRUE(fit.ComputeInternalCalibration(10, points.data()));
  for (int i = 0; i < 3; ++i) EXPECT_LT(Rel(fit.Coef().A[i], truth.Coef().A[i]), 1e-8) << i;
  // The bound is tighter for the masses than for the single constants above.
  for (const tPEAKTIME& p : points) EXPECT_LT(Rel(fit.TimeToMass(p.time), p.mass), 1e-11);

  // Two or three points keep A2 and fit the line to sqrt(m) - A2 t^2.
  for (int n : {2, 3}) {
    // Starts with the true A2, as so few points leave it unchanged and the line could not make up
    // for a wrong one.
    TestMaldi line = Quadratic(0, 0.001, truth.Coef().A[2]);
    ASSERT_TRUE(line.ComputeInternalCalibration(n, points.data()));
    EXPECT_EQ(line.Coef().A[2], truth.Coef().A[2]);
    EXPECT_LT(Rel(line.Coef().A[0], truth.Coef().A[0]), 1e-8);
    EXPECT_LT(Rel(line.Coef().A[1], truth.Coef().A[1]), 1e-10);
  }
  // One point solves A1.
  TestMaldi one = Quadratic(truth.Coef().A[0], 0.001, truth.Coef().A[2]);
  // The point has mass 2500, so A1 = (50 - A0 - A2 t^2) / t. This is also why a time of 0 cannot
  // be used below.
  ASSERT_TRUE(one.ComputeInternalCalibration(1, &points[4]));
  EXPECT_LT(Rel(one.Coef().A[1], truth.Coef().A[1]), 1e-12);

  // A time of 0 for one point, equal times, or all times 0: no solution, constants kept.
  TestMaldi keep = Quadratic(1, 2, 3);
  tPEAKTIME zero = {1000, 0.0, 1};
  EXPECT_FALSE(keep.ComputeInternalCalibration(1, &zero));
  // Five equal points are enough in number for the full fit but hold just one equation. The same
  // points are used again for the line fit with a count of 2.
  std::vector<tPEAKTIME> same(5, tPEAKTIME{1000, 25000.0, 1});
  EXPECT_FALSE(keep.ComputeInternalCalibration(5, same.data()));
  EXPECT_FALSE(keep.ComputeInternalCalibration(2, same.data()));
  std::vector<tPEAKTIME> zeros(4, tPEAKTIME{1000, 0.0, 1});
  EXPECT_FALSE(keep.ComputeInternalCalibration(4, zeros.data()));
  EXPECT_EQ(keep.Coef().A[0], 1);
  EXPECT_EQ(keep.Coef().A[1], 2);
  EXPECT_EQ(keep.Coef().A[2], 3);
}

TEST(MaldiFits, TandemTwoPointsWithTheTrueB) {
  TestMaldi truth = Tandem(8, 45.0, 0.02, 2.6e-6, 2000);
  truth.Settings().Cal_A2 = 2.0;
  // B starts at the true value, because two points settle To and A and leave B as it is. To and A
  // start wrong, and Cal_A2 must match the truth, since it is a setting and not fitted.
  TestMaldi fit = Tandem(8, 0.0, 0.02, 1e-6, 2000);
  fit.Settings().Cal_A2 = 2.0;
  std::vector<tPEAKTIME> points = {{300, truth.MassToTime(300), 1}, {1500, truth.MassToTime(1500), 1}};
  ASSERT_TRUE(fit.ComputeInternalCalibration(2, points.data()));
  EXPECT_LT(Rel(fit.Coef().A[0], 45.0), 1e-10);
  EXPECT_LT(Rel(fit.Coef().A[2], 2.6e-6), 1e-10);
  EXPECT_EQ(fit.Coef().A[1], 0.02);
}

namespace {
// Sum of the squared mass errors, without the weights of the points. It measures how well an
// engine fits the points, whichever constants it reached.
double ChiSquare(TestMaldi& e, const std::vector<tPEAKTIME>& points) {
  double chi = 0;
  for (const tPEAKTIME& p : points) chi += std::pow(p.mass - e.TimeToMass(p.time), 2);
  return chi;
}
}  // namespace

TEST(MaldiFits, TandemRefinement) {
  const double to = 45.0, b = 0.05, a = 2.6e-6, mp = 2000;
  TestMaldi truth = Tandem(9, to, b, a, mp);
  std::vector<tPEAKTIME> points;
  // Thirteen masses from 150 to 1950, all below the precursor mass of 2000.
  for (double m = 150; m < 2000; m += 150) points.push_back({m, truth.MassToTime(m), 1});
  const int n = static_cast<int>(points.size());

  // Starting at the solution, the refinement must stay there and not drift away.
  TestMaldi fromTruth = truth;
  ASSERT_TRUE(fromTruth.ComputeInternalCalibration(n, points.data()));
  EXPECT_LT(Rel(fromTruth.Coef().A[0], to), 1e-9);
  EXPECT_LT(Rel(fromTruth.Coef().A[1], b), 1e-9);
  EXPECT_LT(Rel(fromTruth.Coef().A[2], a), 1e-9);

  // B starts at 0.055 instead of 0.05. The test asks that the squared error falls, not that B
  // returns to its true value; the printed line shows how far it came.
  TestMaldi off = Tandem(9, to, b * 1.1, a, mp);
  const double start = ChiSquare(off, points);
  ASSERT_TRUE(off.ComputeInternalCalibration(n, points.data()));
  const double end = ChiSquare(off, points);
  std::printf("tandem refinement, B 10%% high: chi-square %.6g -> %.6g; B %.9g (true %.9g)\n", start, end,
              off.Coef().A[1], b);
  EXPECT_LT(end, start);

  // Weights of 0 give no line at all: refused, constants kept.
  std::vector<tPEAKTIME> weightless = points;
  for (tPEAKTIME& p : weightless) p.weight = 0;
  TestMaldi keep = Tandem(9, 1, 2, 3, mp);
  EXPECT_FALSE(keep.ComputeInternalCalibration(n, weightless.data()));
  // All points at one mass with To fixed: A from the slope through To; a zero slope is refused.
  std::vector<tPEAKTIME> one(3, tPEAKTIME{500, 1.0, 1});
  EXPECT_FALSE(keep.ComputeInternalCalibration(3, one.data()));
  EXPECT_EQ(keep.Coef().A[2], 3);
}

// Runs the same refinement once alone and then on four threads at the same time. The results must
// agree bit for bit, so working values shared between the runs would show up as a difference.
TEST(MaldiFits, RefinementRunsOnSeveralThreads) {
  TestMaldi truth = Tandem(8, 45.0, 0.05, 2.6e-6, 2000);
  std::vector<tPEAKTIME> points;
  for (double m = 150; m < 2000; m += 150) points.push_back({m, truth.MassToTime(m), 1});
  const int n = static_cast<int>(points.size());
  TestMaldi serial = Tandem(8, 45.0, 0.055, 2.6e-6, 2000);
  ASSERT_TRUE(serial.ComputeInternalCalibration(n, points.data()));
  TestMaldi results[4];
  std::vector<std::thread> threads;
  for (TestMaldi& r : results) {
    r = Tandem(8, 45.0, 0.055, 2.6e-6, 2000);
    // The loop variable refers to an array element, so the captured reference stays good after the
    // loop step. Each thread writes to its own engine; the points are shared but just read.
    threads.emplace_back([&r, &points, n] { r.ComputeInternalCalibration(n, points.data()); });
  }
  // The engines may be read after their threads have ended, so joining comes before the
  // comparison.
  for (std::thread& t : threads) t.join();
  for (TestMaldi& r : results) EXPECT_EQ(std::memcmp(r.Coef().A, serial.Coef().A, 3 * sizeof(double)), 0);
}

TEST(MaldiFits, TofTofToQuadratic) {
  TestMaldi e = Tandem(8, 45.0, 0.05, 2.6e-6, 2000);
  std::vector<VXPeakTableElement> store;
  for (double m = 200; m < 2000; m += 200) store.push_back(PeakAt(m));
  // Pointers are taken once `store` is full, because adding further peaks could move the elements
  // and leave the pointers dangling.
  std::vector<VXPeakTableElement*> peaks;
  for (VXPeakTableElement& p : store) peaks.push_back(&p);
  TestMaldi q = e;
  ASSERT_TRUE(q.ComputeTOFTOFCalConsts(peaks, static_cast<int>(peaks.size())));
  EXPECT_EQ(q.Type(), 7);
  // A quadratic can only come near the tandem equation, so the bound is 1e-3 and not rounding
  // error. The times come from e, which still has the tandem constants.
  for (const VXPeakTableElement& p : store) EXPECT_LT(Rel(q.TimeToMass(e.MassToTime(p.apexX)), p.apexX), 1e-3);

  // Two points fit a line from A2 = 0, not from the tandem A left in the third place.
  TestMaldi two = e;
  ASSERT_TRUE(two.ComputeTOFTOFCalConsts(peaks, 2));
  EXPECT_EQ(two.Coef().A[2], 0.0);

  // Failures leave the tandem engine as it was.
  for (auto [list, count] :
       {std::pair{peaks, 0}, std::pair{peaks, 99}, std::pair{std::vector<VXPeakTableElement*>{nullptr}, 1}}) {
    TestMaldi keep = e;
    EXPECT_FALSE(keep.ComputeTOFTOFCalConsts(list, count));
    EXPECT_EQ(keep.Type(), 8);
    EXPECT_TRUE(keep.InspectCompatability(&e));
  }
  // This list passes as valid, with four real peaks, but their equal times give the fit no
  // solution. The engine must still be of type 8 with its tandem constants.
  std::vector<VXPeakTableElement> same(4, PeakAt(700));
  std::vector<VXPeakTableElement*> samePtr;
  for (VXPeakTableElement& p : same) samePtr.push_back(&p);
  TestMaldi keep = e;
  EXPECT_FALSE(keep.ComputeTOFTOFCalConsts(samePtr, 4));
  EXPECT_EQ(keep.Type(), 8);
  EXPECT_EQ(keep.GetNumCalConsts(), 3);
  EXPECT_TRUE(keep.InspectCompatability(&e));
}

// The count must fit both arrays: first the peaks are too few, then the reference masses. The last
// case matters because -3 turned into an unsigned size would be a huge number.
TEST(MaldiFits, CountsBeyondTheArraysAreRefused) {
  TestMaldi e = DefaultType5();
  EXPECT_FALSE(e.ComputeCalConsts({PeakAt(1000)}, {1000, 2000}, 2, 0, 0));
  EXPECT_FALSE(e.ComputeCalConsts({PeakAt(1000), PeakAt(2000)}, {1000}, 2, 0, 0));
  EXPECT_FALSE(e.ComputeCalConsts({}, {}, 0, 0, 0));
  EXPECT_FALSE(e.ComputeCalConsts({PeakAt(1000)}, {1000}, -3, 0, 0));
}
