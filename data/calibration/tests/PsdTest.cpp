/*
 * Tests the conversion between time and mass for segments measured at different mirror ratios,
 * first on a single engine and then on a manager that holds one engine per ratio. An engine works
 * from five constants in a fixed order: A, B, G, parent ion mass and parent ion time. Expected
 * values are mostly recomputed here from the closed formulas, so a change to an engine formula
 * needs the same change in the test. The manager tests build on this: they look up engines by
 * ratio, segment or mass, derive the stitch boundaries between neighbouring segments, and fit one
 * shared A, B and G to peaks from several segments. Refusals are checked by error code and by the
 * constants staying as they were.
 */
#include "data/calibration/tests/CalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using caltest::PeakAt;
using caltest::Rel;
using caltest::Set;
using caltest::SetLinearInstrument;
using caltest::TestPsd;

namespace {

// Returns a raw pointer that the caller must own: the tests either wrap it in a unique_ptr or hand
// it to a manager through Add and do not delete it themselves.
TestPsd* NewPsd(double ratio, double a, double b, double g, double mp, double tp) {
  TestPsd* e = new TestPsd;
  SetLinearInstrument(*e);
  EXPECT_EQ(e->SetParameter("Cal_Type", "6"), 0u);
  EXPECT_EQ(e->SetParameter("PSDMirrorRatio", caltest::Format(ratio)), 0u);
  double c[5] = {a, b, g, mp, tp};
  e->SetCalConsts(c);
  return e;
}

// Sizes the vector from the engine's own count, so comparing two results also compares how many
// constants there are.
std::vector<double> Consts(VXAnalysisCalEngine& e) {
  std::vector<double> c(static_cast<size_t>(e.GetNumCalConsts()));
  e.GetCalConsts(c.data());
  return c;
}

}  // namespace

TEST(PsdEngine, Conversions) {
  std::unique_ptr<TestPsd> e(NewPsd(0.8, 0.22, 0.01, 0.0, 2000, 50000));
  // The round trip is exact only with G = 0. With curvature, MassToTime applies a correction to
  // the straight-line time instead of solving the quadratic.
  for (double m = 50; m < 2000; m *= 1.21) EXPECT_LT(Rel(e->TimeToMass(e->MassToTime(m)), m), 1e-12) << m;
  std::unique_ptr<TestPsd> g(NewPsd(0.8, 0.22, 0.01, 1e-9, 2000, 50000));
  // The slope R A + B is 0.8 * 0.22 + 0.01 = 0.186, while the offset uses A + B = 0.23. Mass 300
  // gives 300 / 0.186 + 50000 - 2000 / 0.23, about 42917.25, and the curvature term then takes off
  // about 0.05.
  const double ra = 0.8 * 0.22 + 0.01;
  for (double m : {300.0, 1500.0}) {
    const double t1 = m / ra + 50000 - 2000 / 0.23;
    EXPECT_DOUBLE_EQ(g->MassToTime(m), t1 - 1e-9 * (t1 - 50000) * (t1 - 50000));
  }
  for (double t : {45000.0, 49000.0}) {
    const double d = t - 50000;
    EXPECT_DOUBLE_EQ(g->TimeToMass(t), ra * (2000 / 0.23 + d + 1e-9 * d * d));
  }
  EXPECT_EQ(g->TimeToMass(1.0), 0.0);  // never below 0

  // R A + B = 0 or A + B = 0: no equation, 0 rather than a division by zero.
  std::unique_ptr<TestPsd> flat(NewPsd(1.0, 0.1, -0.1, 0, 2000, 50000));
  EXPECT_EQ(flat.get()->MassToTime(500), 0.0);
  EXPECT_EQ(flat->TimeToMass(45000), 0.0);
  // Here R A + B = 0.5 * 0.2 - 0.1 = 0 while A + B is still 0.1, so this covers the slope check
  // separately from the one on the sum.
  std::unique_ptr<TestPsd> slope0(NewPsd(0.5, 0.2, -0.1, 0, 2000, 50000));
  EXPECT_EQ(slope0->MassToTime(500), 0.0);

  // Another type converts nothing and hides the parent ion.
  EXPECT_EQ(e->SetParameter("Cal_Type", "5"), 2u);
  std::string v;
  EXPECT_EQ(e->QueryParameter("Cal_Type", v), 0u);
  EXPECT_EQ(v, "5");
  EXPECT_EQ(e->MassToTime(500), 0.0);
  EXPECT_EQ(e->TimeToMass(45000), 0.0);
  EXPECT_EQ(e->QueryParameter("PSDParentIonMass", v), 6u);
  EXPECT_EQ(e->SetParameter("PSDParentIonTime", "1"), 6u);
  EXPECT_EQ(e->QueryParameter("AcceleratingVoltage", v), 0u);  // the MALDI part answers the rest
  EXPECT_EQ(v, "20000");
}

TEST(PsdEngine, ContextGoldenAndRefusals) {
  std::unique_ptr<TestPsd> e(NewPsd(0.75, 0.25, 0.0125, 1e-09, 2000, 50000));
  std::string ctx;
  ASSERT_TRUE(e->WriteCalContext(ctx));
  std::string expectedTail =
      "PulseEnable=ON\nPSDMirrorRatio=0.75\nCalAcqType=6\nCalPSD_A=0.25\nCalPSD_B=0.0125\nCalPSD_GAMMA=1e-09\n"
      "PSDParentIonMass=2000\nPSDParentIonTime=50000\n";
  ASSERT_GE(ctx.size(), expectedTail.size());
  // Only the end and the first line are pinned down. The instrument settings between them come
  // from SetLinearInstrument.
  EXPECT_EQ(ctx.substr(ctx.size() - expectedTail.size()), expectedTail);
  // rfind with position 0 can match at the start alone, which makes it a prefix test.
  EXPECT_EQ(ctx.rfind("SerialNumber=SN-0042\n", 0), 0u);
  TestPsd back;
  ASSERT_TRUE(back.ReadCalContext(ctx));
  EXPECT_TRUE(back.InspectCompatability(e.get()));
  EXPECT_EQ(back.GetPSDMirrorRatio(), 0.75);
  std::string again;
  back.WriteCalContext(again);
  EXPECT_EQ(again, ctx);

  const size_t at = ctx.find("PSDMirrorRatio=0.75\n");
  std::string noRatio = ctx;
  noRatio.erase(at, std::strlen("PSDMirrorRatio=0.75\n"));
  // The engine still holds 0.75 from the earlier read, so 1.0 proves that a missing ratio resets
  // the value instead of keeping the old one.
  ASSERT_TRUE(back.ReadCalContext(noRatio));
  EXPECT_EQ(back.GetPSDMirrorRatio(), 1.0);

  std::string noType = ctx;
  // 13 is the length of the line including its newline. A missing type gives error 3, while a type
  // other than 6 gives error 6.
  noType.erase(noType.find("CalAcqType=6\n"), 13);
  EXPECT_FALSE(back.ReadCalContext(noType));
  EXPECT_EQ(back.GetLastErrorCode(), 3);
  std::string other = ctx;
  other.replace(other.find("CalAcqType=6"), 12, "CalAcqType=5");
  EXPECT_FALSE(back.ReadCalContext(other));
  EXPECT_EQ(back.GetLastErrorCode(), 6);
  std::string v;
  back.QueryParameter("Cal_Type", v);
  // A refused read does not restore the earlier type 6; the type is left at 0.
  EXPECT_EQ(v, "0");

  // Writing another type gives the settings, the ratio and the type, and FALSE.
  e->SetParameter("Cal_Type", "5");
  EXPECT_FALSE(e->WriteCalContext(ctx));
  EXPECT_NE(ctx.find("CalAcqType=5\n"), std::string::npos);
  EXPECT_EQ(ctx.find("CalPSD_A"), std::string::npos);
}

TEST(PsdEngine, ImportScalesWithTheParentIon) {
  std::unique_ptr<TestPsd> source(NewPsd(0.75, 0.25, 0.0125, 1e-09, 2000, 50000));
  std::string ctx;
  ASSERT_TRUE(source->WriteCalContext(ctx));
  std::unique_ptr<TestPsd> e(NewPsd(0.9, 0, 0, 0, 500, 25000));
  ASSERT_TRUE(e->ImportExternalCalib(ctx));
  const std::vector<double> c = Consts(*e);
  // A and B are scaled from the source's parent ion, 2000 at 50000, to the engine's own, 500 at
  // 25000. The factor for this pair is 0.5, so A becomes 0.125 and B 0.00625. G is taken over
  // unscaled, and the engine keeps its own parent mass.
  EXPECT_DOUBLE_EQ(c[0], 0.25 * 0.5);
  EXPECT_DOUBLE_EQ(c[1], 0.0125 * 0.5);
  EXPECT_EQ(c[2], 1e-9);
  EXPECT_EQ(c[3], 500);
  std::unique_ptr<TestPsd> noParent(NewPsd(0.9, 1, 2, 3, 0, 25000));
  EXPECT_FALSE(noParent->ImportExternalCalib(ctx));
  EXPECT_EQ(noParent->GetLastErrorCode(), 7);
  // The refusal comes without a partial import: A is still the 1 it was built with.
  EXPECT_EQ(Consts(*noParent)[0], 1);
  std::unique_ptr<TestPsd> type5(NewPsd(0.9, 1, 2, 3, 500, 25000));
  type5->SetParameter("Cal_Type", "5");
  EXPECT_FALSE(type5->ImportExternalCalib(ctx));
  EXPECT_EQ(type5->GetLastErrorCode(), 6);
  // The engine has serial number SN-0042 from its set-up, and a context from another serial number
  // is refused with error 4.
  std::string serial = ctx;
  serial.replace(serial.find("SN-0042"), 7, "SN-9999");
  EXPECT_FALSE(e->ImportExternalCalib(serial));
  EXPECT_EQ(e->GetLastErrorCode(), 4);
}

TEST(PsdEngine, DefaultEquation) {
  std::unique_ptr<TestPsd> e(NewPsd(1.0, 0, 0.5, 0.5, 2000, 50000));
  Set(*e, {{"MirrorLength", "300"}});
  ASSERT_TRUE(e->ComputeDefaultCal());
  // With these settings the first factor is 1 - 0.0012 = 0.9988 and v comes to about 0.0439, which
  // makes A about 0.0733. B and G start at 0.5 to show that the default equation sets them to 0.
  const double v = std::sqrt((1.0 - 6.0 * 200 * 300 * 1e-8 / 3) * 20000 * 0.00019297062 / 2000 + 300.0 * 300 * 1e-12);
  const std::vector<double> c = Consts(*e);
  EXPECT_DOUBLE_EQ(c[0], 20000 * 1.0 * 9.648531e-5 / 300 * 0.5 / v);
  EXPECT_EQ(c[1], 0);
  EXPECT_EQ(c[2], 0);

  // No mirror length or extraction distance: refused with error 7, constants kept.
  for (const char* key : {"MirrorLength", "ExtractDistance"}) {
    std::unique_ptr<TestPsd> bad(NewPsd(1.0, 0.3, 0.5, 0.5, 2000, 50000));
    // The pairs rely on being applied in order. For MirrorLength the 0 replaces the 300 just set;
    // for ExtractDistance the 300 stays, so that the extraction distance alone causes the refusal.
    Set(*bad, {{"MirrorLength", "300"}, {key, "0"}});
    EXPECT_FALSE(bad->ComputeDefaultCal()) << key;
    EXPECT_EQ(bad->GetLastErrorCode(), 7);
    EXPECT_EQ(Consts(*bad), (std::vector<double>{0.3, 0.5, 0.5, 2000, 50000}));
  }
  std::unique_ptr<TestPsd> noParent(NewPsd(1.0, 0.3, 0.5, 0.5, 0, 50000));
  EXPECT_FALSE(noParent->ComputeDefaultCal());
  EXPECT_EQ(noParent->GetLastErrorCode(), 7);
  // The parent mass is still 0, yet the error changes from 7 to 6: a wrong type is reported ahead
  // of a missing parent ion.
  noParent->SetParameter("Cal_Type", "7");
  EXPECT_FALSE(noParent->ComputeDefaultCal());
  EXPECT_EQ(noParent->GetLastErrorCode(), 6);
}

TEST(PsdEngine, InternalCalibrationClosedForms) {
  std::unique_ptr<TestPsd> one(NewPsd(0.8, 0.1, 0.01, 1e-9, 2000, 50000));
  tPEAKTIME p0 = {600, 42000, 1};
  ASSERT_TRUE(one->ComputeInternalCalibration(1, &p0));
  const double d0 = 42000 - 50000.0;
  // One point fixes A alone, by solving the equation with B = 0. The numerator is 600 - 1600 =
  // -1000 and the denominator about -6399.95, so A is about 0.15625.
  EXPECT_DOUBLE_EQ(Consts(*one)[0], (600 - 2000 * 0.8) / ((1e-9 * d0 * d0 + d0) * 0.8));

  // The present A scales the curvature term of the slope; a tiny one leaves the straight line of the truth.
  std::unique_ptr<TestPsd> truth(NewPsd(0.8, 0.22, 0.01, 0, 2000, 50000));
  const double m0 = truth->TimeToMass(42000), m1 = truth->TimeToMass(45000);
  std::unique_ptr<TestPsd> two(NewPsd(0.8, 1e-12, 0.01, 0, 2000, 50000));
  tPEAKTIME pts[3] = {{m0, 42000, 1}, {m1, 45000, 1}, {1, 1, 1}};  // the third point is not used
  ASSERT_TRUE(two->ComputeInternalCalibration(3, pts));
  // The two times are 3000 apart and the masses 558, so k is about 0.186, which is R A + B. Then c
  // is k / (A + B), about 0.8087, and A and B follow from the pair. The division by 1 - R means
  // that two points at ratio 1 could not separate A from B.
  const double k = (m1 - m0) / (((45000 + 42000 - 100000.0) * 1e-12 + 1) * (45000 - 42000.0));
  const double c = (m0 - (0 * d0 + 1) * k * d0) / 2000;
  const double a = (1 - c) * k / ((1 - 0.8) * c);
  EXPECT_DOUBLE_EQ(Consts(*two)[0], a);
  EXPECT_DOUBLE_EQ(Consts(*two)[1], k - a * 0.8);
  EXPECT_NEAR(a, 0.22, 1e-6);

  // A non-positive result: error 7, constants kept; no points or another type: FALSE.
  std::unique_ptr<TestPsd> bad(NewPsd(0.8, 0.1, 0.01, 0, 2000, 50000));
  tPEAKTIME above = {600, 60000, 1};
  // The time lies after the parent ion, so the divisor is positive while 600 - 1600 is negative,
  // and A would be -0.125.
  EXPECT_FALSE(bad->ComputeInternalCalibration(1, &above));
  EXPECT_EQ(bad->GetLastErrorCode(), 7);
  EXPECT_EQ(Consts(*bad)[0], 0.1);
  tPEAKTIME atTp = {600, 50000, 1};
  // At the parent ion time the divisor itself is 0.
  EXPECT_FALSE(bad->ComputeInternalCalibration(1, &atTp));
  EXPECT_FALSE(bad->ComputeInternalCalibration(0, &atTp));
}

TEST(PsdEngine, Boundaries) {
  std::unique_ptr<TestPsd> e(NewPsd(0.8, 0.22, 0.01, 0, 2000, 50000));
  double high = 0, low = 0;
  // A ratio of -1 stands for no following segment: the low end is then taken at half the parent
  // ion time. With these constants that time lies before mass 0, so the low end is 0.
  ASSERT_TRUE(e->GetBoundary(-1, &high, &low));
  EXPECT_DOUBLE_EQ(high, e->TimeToMass(50000));
  EXPECT_DOUBLE_EQ(low, e->TimeToMass(25000));
  ASSERT_TRUE(e->GetBoundary(0.6, &high, &low));
  // The low end is placed where the next segment's high end falls. c is about 2057, giving 0.186 *
  // (8695.65 - 2057.04), about 1234.8, and the segment at 0.6 reaches the same mass at the parent
  // time: 0.142 * 8695.65.
  const double c = 2000 * (0.8 - 0.6) * 0.22 / (0.23 * (0.8 * 0.22 + 0.01));
  EXPECT_DOUBLE_EQ(low, e->TimeToMass(50000 - c));
  // At ratio 1 the high end follows the instrument's mirror-voltage ratio.
  std::unique_ptr<TestPsd> top(NewPsd(1.0, 0.22, 0.01, 1e-6, 2000, 50000));
  Set(*top, {{"MirrorVoltageRatio", "1.05"}});
  ASSERT_TRUE(top->GetBoundary(0.8, &high, &low));
  EXPECT_DOUBLE_EQ(high, top->TimeToMass(1.05 * 50000));
  // With curvature the offset d before the parent time solves G d * d + d + c1 = 0. For c1 of
  // about 1663.5 the root nearer 0 is about -1666.3.
  const double c1 = 2000 * 0.2 * 0.22 / (0.23 * 0.23);
  EXPECT_DOUBLE_EQ(low, top->TimeToMass(50000 + (std::sqrt(1 - 4e-6 * c1) - 1) / 2e-6));
  e->SetParameter("Cal_Type", "5");
  EXPECT_FALSE(e->GetBoundary(0.6, &high, &low));
  EXPECT_EQ(e->GetLastErrorCode(), 6);
}

// ---- the manager

TEST(PsdManager, EnginesAndBoundaries) {
  CPSDCalMgr mgr;
  mgr.Add(NewPsd(1.009, 0.22, 0.01, 0, 2000, 50000), 0);
  mgr.Add(NewPsd(0.8, 0.22, 0.01, 0, 2000, 50000), 1);
  ASSERT_EQ(mgr.GetSize(), 2);
  EXPECT_NE(mgr.MassToTime(500, 1.0), 0.0);  // within 1 % of 1.009
  CPSDCalMgr beyond1;
  beyond1.Add(NewPsd(1.011, 0.22, 0.01, 0, 2000, 50000), 0);
  EXPECT_EQ(beyond1.MassToTime(500, 1.0), 0.0);        // more than 1 % away
  EXPECT_EQ(mgr.TimeToMass(45000, 0.5), 0.0);          // no engine of that ratio
  // The engine replaced here has ratio 1.009, so Add uses the same 1 % match as the conversions.
  // The replacement also brings its own segment number, 7.
  mgr.Add(NewPsd(1.0, 0.3, 0.01, 0, 2000, 50000), 7);  // same ratio: replaces, one boundary record
  ASSERT_EQ(mgr.GetSize(), 2);
  EXPECT_EQ(mgr.GetSegmentNum(0), 7);
  EXPECT_EQ(Consts(*mgr.GetAt(0))[0], 0.3);
  EXPECT_EQ(mgr.GetAt(2), nullptr);
  EXPECT_EQ(mgr.GetAt(-1), nullptr);
  // GetSegmentNum is overloaded: an int is an index, a double is a mass. Dropping the decimal
  // point from the -5.0 used further down would silently test the index form instead.
  EXPECT_EQ(mgr.GetSegmentNum(-1), -1);
  EXPECT_EQ(mgr.GetSegmentNum(2), -1);
  EXPECT_FALSE(mgr.SetAt(-1, mgr.GetAt(0)));
  mgr.DeleteAt(-1);
  mgr.DeleteAt(5);
  EXPECT_EQ(mgr.GetSize(), 2);

  // An index past the end gives a neutral record, not a failure: segment 0, ratio 1 and an empty
  // mass range.
  const SStitchBoundary beyond = mgr.GetStichBoundary(2);
  EXPECT_EQ(beyond.segment, 0);
  EXPECT_EQ(beyond.mirrorRatio, 1.0);
  EXPECT_EQ(beyond.lowMass, 0.0);
  EXPECT_EQ(beyond.highMass, 0.0);

  // 1 sorts by descending ratio and 0 by ascending. The boundary checks below need the descending
  // order, where the next engine supplies the lower ratio.
  mgr.HeapSort(1);
  EXPECT_EQ(mgr.GetAt(0)->GetPSDMirrorRatio(), 1.0);
  mgr.HeapSort(0);
  EXPECT_EQ(mgr.GetAt(0)->GetPSDMirrorRatio(), 0.8);
  EXPECT_EQ(mgr.GetSegmentNum(0), 1);  // boundaries move with their engines
  mgr.HeapSort(1);

  // A stored high mass below 0.1 is recalculated on reading.
  mgr.GetStitchBoundaryNoReCalc(0)->highMass = 0.05;
  const SStitchBoundary b0 = mgr.GetStichBoundary(0);
  double high = 0, low = 0;
  mgr.GetAt(0)->GetBoundary(0.8, &high, &low);
  EXPECT_EQ(b0.highMass, high);
  EXPECT_EQ(b0.lowMass, low);
  EXPECT_EQ(b0.segment, 7);
  EXPECT_EQ(mgr.GetCalEngine((low + high) / 2), mgr.GetAt(0));
  EXPECT_EQ(mgr.GetSegmentNum((low + high) / 2), 7);
  EXPECT_EQ(mgr.GetSegmentNum(-5.0), -1);
  EXPECT_EQ(mgr.GetCalBySegment(1), mgr.GetAt(1));
  // Segment -1 selects the first engine, unlike an unknown number such as 9, which gives null. On
  // an empty manager -1 gives null as well.
  EXPECT_EQ(mgr.GetCalBySegment(-1), mgr.GetAt(0));
  EXPECT_EQ(mgr.GetCalBySegment(9), nullptr);

  CPSDCalMgr copy;
  copy = mgr;
  ASSERT_EQ(copy.GetSize(), 2);
  // Assignment clones the engines. The copy must stay usable after the source deletes its own, as
  // the last check confirms.
  EXPECT_NE(copy.GetAt(0), mgr.GetAt(0));
  EXPECT_TRUE(copy.GetAt(0)->InspectCompatability(mgr.GetAt(0)));
  mgr.DeleteAll();
  EXPECT_EQ(mgr.GetSize(), 0);
  EXPECT_EQ(mgr.GetCalBySegment(-1), nullptr);
  EXPECT_EQ(copy.GetSize(), 2);
}

// New constants for every segment (a precursor mass applied) move the stitch boundaries with them: boundaries read
// before the change are not kept, and each keeps its segment number.
TEST(PsdManager, NewConstantsMoveTheStitchBoundaries) {
  // The second manager is built with the final constants from the start, so its boundaries are the
  // expected result for the one that is changed later.
  CPSDCalMgr mgr, fresh;
  for (double r : {1.0, 0.8}) {
    mgr.Add(NewPsd(r, 0.22, 0.01, 0, 2000, 50000), r == 1.0 ? 3 : 4);
    fresh.Add(NewPsd(r, 0.22, 0.01, 0, 1234.5, 50000), r == 1.0 ? 3 : 4);
  }
  mgr.HeapSort(1);
  fresh.HeapSort(1);
  const double before = mgr.GetStichBoundary(0).highMass;
  // Called for its effect: reading stores the second boundary too, so that both records are out of
  // date when the constants change.
  mgr.GetStichBoundary(1);
  double c[5] = {0.22, 0.01, 0, 1234.5, 50000};
  ASSERT_TRUE(mgr.SetCalConsts(c));
  for (int i = 0; i < 2; ++i) {
    const SStitchBoundary got = mgr.GetStichBoundary(i), want = fresh.GetStichBoundary(i);
    EXPECT_EQ(got.highMass, want.highMass) << i;
    EXPECT_EQ(got.lowMass, want.lowMass) << i;
    EXPECT_EQ(got.segment, i == 0 ? 3 : 4) << i;
  }
  EXPECT_NE(mgr.GetStichBoundary(0).highMass, before);
}

namespace {
// Parallel lists: masses[i] was measured in the segment whose mirror ratio is ratios[i], so both
// must have the same length.
struct PsdCase {
  std::vector<double> masses, ratios;
};

// The manager of two segments (ratios 1.0 and 0.8), started from A = 0.198, B = 0, and peaks given as the masses
// that the started engines convert to the true times.
void FitManager(const PsdCase& c, double g, double tolerance, bool fitsG) {
  CPSDCalMgr truth, mgr;
  for (double r : {1.0, 0.8}) {
    truth.Add(NewPsd(r, 0.22, 0.01, g, 2000, 50000), r == 1.0 ? 0 : 1);
    mgr.Add(NewPsd(r, 0.198, 0.0, 0.0, 2000, 50000), r == 1.0 ? 0 : 1);
  }
  // The peaks must be made before the fit, since they hold the masses shown by the starting
  // constants, with A 10 % too low. The fit can turn them back into times only while those
  // constants are in place.
  std::vector<VXPeakTableElement> peaks;
  for (size_t i = 0; i < c.masses.size(); ++i)
    peaks.push_back(PeakAt(mgr.TimeToMass(truth.MassToTime(c.masses[i], c.ratios[i]), c.ratios[i])));
  const int n = static_cast<int>(c.masses.size());
  std::vector<double> times;
  for (size_t i = 0; i < c.masses.size(); ++i) times.push_back(truth.MassToTime(c.masses[i], c.ratios[i]));
  ASSERT_TRUE(mgr.ComputeCalConsts(peaks, c.masses, c.ratios, n, 0, 1));
  for (size_t i = 0; i < c.masses.size(); ++i)
    EXPECT_LT(Rel(mgr.TimeToMass(times[i], c.ratios[i]), c.masses[i]), tolerance) << c.masses[i];
  double consts[5];
  mgr.GetCalConsts(consts);
  if (fitsG)
    EXPECT_NE(consts[2], 0.0);
  else
    EXPECT_EQ(consts[2], 0.0);
  // Every engine shares A, B, G and the first engine's parent ion.
  double second[5];
  mgr.GetAt(1)->GetCalConsts(second);
  // A bytewise comparison of all five constants, so equality within rounding would not be enough.
  EXPECT_EQ(std::memcmp(consts, second, sizeof consts), 0);
}
}  // namespace

TEST(PsdManager, FitsTheSharedConstants) {
  // Three points without curvature must leave G at exactly 0; five points made with G = 1e-9 must
  // give a G other than 0.
  FitManager({{500, 1200, 800}, {1.0, 1.0, 0.8}}, 0.0, 1e-6, false);
  FitManager({{500, 1200, 1700, 800, 1400}, {1.0, 1.0, 1.0, 0.8, 0.8}}, 1e-9, 1e-5, true);
}

TEST(PsdManager, FitRefusals) {
  CPSDCalMgr mgr;
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500)}, {500}, {1.0}, 1, 0, 1));  // no engines
  mgr.Add(NewPsd(1.0, 0.198, 0.0, 0.0, 2000, 50000), 0);
  mgr.Add(NewPsd(0.8, 0.198, 0.0, 0.0, 2000, 50000), 1);
  const std::vector<double> before = Consts(*mgr.GetAt(0));
  // A peak at or above the parent ion, counts beyond the arrays, no peaks, only unknown ratios, zero weights.
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500), PeakAt(2000)}, {500, 1900}, {1.0, 1.0}, 2, 0, 1));
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500)}, {500}, {1.0}, 2, 0, 1));
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500)}, {500}, {}, 1, 0, 1));
  EXPECT_FALSE(mgr.ComputeCalConsts({}, {}, {}, 0, 0, 1));
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500), PeakAt(700)}, {500, 700}, {0.5, 0.3}, 2, 0, 1));
  // Both peaks carry weight 0 and the fifth argument is 2 here instead of 0, which makes the fit
  // use those weights.
  EXPECT_FALSE(mgr.ComputeCalConsts({PeakAt(500, 0.5, 0.0), PeakAt(700, 0.5, 0.0)}, {500, 700}, {1.0, 0.8}, 2, 2, 1));
  EXPECT_EQ(Consts(*mgr.GetAt(0)), before);
  // The first engine without a parent ion (another type): refused.
  CPSDCalMgr other;
  TestPsd* e = NewPsd(1.0, 0.198, 0, 0, 2000, 50000);
  e->SetParameter("Cal_Type", "5");
  other.Add(e, 0);
  EXPECT_FALSE(other.ComputeCalConsts({PeakAt(500)}, {500}, {1.0}, 1, 0, 1));
}

TEST(PsdManager, OnePointAndUnmatchedPoints) {
  CPSDCalMgr mgr;
  mgr.Add(NewPsd(1.0, 0.198, 0.0, 0.0, 2000, 50000), 0);
  mgr.Add(NewPsd(0.8, 0.198, 0.0, 0.0, 2000, 50000), 1);
  // One matched point (the other's ratio matches no engine and is dropped): A from the one-point form.
  const double t = 44000;
  VXPeakTableElement peak = PeakAt(mgr.TimeToMass(t, 0.8));
  ASSERT_TRUE(mgr.ComputeCalConsts({PeakAt(300), peak}, {300, 700}, {0.3, 0.8}, 2, 0, 1));
  const std::vector<double> c = Consts(*mgr.GetAt(1));
  // The numbers are (700 - 1600) / (0.8 * -6000) = 0.1875. The peak appeared at about 649.6 under
  // the starting A of 0.198.
  EXPECT_NEAR(c[0], (700 - 0.8 * 2000) / (0.8 * (t - 50000)), 1e-12);
  EXPECT_EQ(c[1], 0.0);
  EXPECT_EQ(c[2], 0.0);
  // The engine at ratio 1.0 had no point of its own but still receives the fitted constants.
  EXPECT_EQ(Consts(*mgr.GetAt(0)), c);
}

TEST(PsdManager, OnlyTheFirstFiftyPointsCount) {
  CPSDCalMgr truth, mgr;
  truth.Add(NewPsd(1.0, 0.22, 0.01, 0, 2000, 50000), 0);
  mgr.Add(NewPsd(1.0, 0.198, 0.0, 0.0, 2000, 50000), 0);
  std::vector<VXPeakTableElement> peaks;
  std::vector<double> masses, ratios;
  for (int i = 0; i < 60; ++i) {
    // The first fifty masses run from 300 to 1525, below the parent ion at 2000.
    const double m = 300 + 25 * i;
    masses.push_back(m);
    ratios.push_back(1.0);
    // Points after the fiftieth would be refused: at the parent ion.
    peaks.push_back(i < 50 ? PeakAt(mgr.TimeToMass(truth.MassToTime(m, 1.0), 1.0)) : PeakAt(2500));
  }
  ASSERT_TRUE(mgr.ComputeCalConsts(peaks, masses, ratios, 60, 0, 1));
  // At ratio 1 the equation depends on the sum A + B, not on either one alone, so the test
  // compares a converted mass and not the constants.
  EXPECT_LT(Rel(mgr.TimeToMass(truth.MassToTime(1000, 1.0), 1.0), 1000), 1e-4);
}
