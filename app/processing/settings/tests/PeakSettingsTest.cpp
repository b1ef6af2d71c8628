/*
 * Checks the peak-detection and peak-label settings, the mass-ordered resolution list they use and
 * the processing-history options. Settings are written to a line list or a profile and read back,
 * with the exact text compared so that key names, order and number formats stay fixed. Other cases
 * feed broken text to Read and expect defaults, zeros or clamped values depending on the kind of
 * damage. Fields are often given odd values before a Read, so a default seen afterwards must come
 * from Read and not from the constructor.
 */
#include "app/processing/settings/CGlobalPeakSettings.h"
#include "app/processing/settings/CMassResolutionList.h"
#include "app/processing/settings/CProcHistoryOptions.h"
#include "app/processing/settings/CSPLPeakSettings.h"
#include "app/processing/settings/tests/HolderTestUtil.h"
#include "platform/core/Profile.h"
#include "platform/core/testing/Growth.h"
#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using holdertest::Indexed;
using holdertest::Joined;
using holdertest::kNoEntries;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Flattens the list to pairs in stored order, so one comparison checks values and sorting
// together.
Points PointsOf(const CMassResolutionList& list) {
  Points points;
  for (const auto& p : list.Points()) points.emplace_back(p.mass, p.resolution);
  return points;
}

// Add returns the position the point took at that moment, or -1 when refused. After 1000 and
// 1000.0000001, mass 500 goes to 0 and shifts both, 2000 goes to 3, and 750 then lands at 1,
// between 500 and 1000.
TEST(MassResolutionListTest, AddKeepsMassOrderAndRefusesRepeatsAndNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double mass, resolution;
    int index;
  } adds[] = {
      {1000.0, 5000, 0},  {1000.0000001, 6000, 1},  // different masses, however close
      {1000.0, 7000, -1}, {500.0, 4000, 0},        {2000.0, 8000, 3}, {750.0, 4500, 1}, {nan, 1, -1}, {inf, 1, -1},
      {1, nan, -1},       {1, -inf, -1},
  };
  CMassResolutionList list;
  // The rows act on one list in turn, so an expected index depends on all rows above it.
  for (const auto& a : adds) EXPECT_EQ(list.Add(a.mass, a.resolution), a.index) << a.mass;
  EXPECT_EQ(PointsOf(list), (Points{{500, 4000}, {750, 4500}, {1000, 5000}, {1000.0000001, 6000}, {2000, 8000}}));

  // Values no stored point has, so a refused GetAt can be seen to leave its output alone.
  double mass = -1, resolution = -1;
  EXPECT_FALSE(list.GetAt(5, mass, resolution));
  EXPECT_FALSE(list.GetAt(-1, mass, resolution));
  EXPECT_EQ(mass, -1);
  ASSERT_TRUE(list.GetAt(2, mass, resolution));
  EXPECT_EQ(mass, 1000.0);
  EXPECT_EQ(resolution, 5000);
  // Five points have indexes 0 to 4; removing at 5 or -1 must change nothing.
  list.RemoveAt(5);
  list.RemoveAt(-1);
  EXPECT_EQ(list.GetCount(), 5);
  list.RemoveAt(0);
  EXPECT_EQ(list.GetCount(), 4);
  CMassResolutionList copy;
  // Assignment must copy the points: emptying the source below leaves the copy's four in place.
  copy = list;
  EXPECT_EQ(copy, list);
  list.RemoveAll();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(copy.GetCount(), 4);
}

TEST(ProcHistoryOptionsTest, DefaultsSettersAndCopies) {
  CProcHistoryOptions options;
  EXPECT_EQ(options, (CProcHistoryOptions{}));
  EXPECT_EQ(options.enableState, 1);
  EXPECT_EQ(options.actionOnClose, CProcHistoryOptions::kPurge);
  EXPECT_EQ(options.showDialog, 1);
  // The arguments are the history switch, the close action and the dialog switch, in that order.
  options.Set(0, 1, 0);
  CProcHistoryOptions copy = options;
  // Changes the copy only; the source's close action is still 1 afterwards.
  copy.SetCloseAction(0, 1);
  EXPECT_EQ(copy.enableState, 0);  // the close action leaves the history switch alone
  EXPECT_EQ(copy.actionOnClose, 0);
  EXPECT_EQ(copy.showDialog, 1);
  EXPECT_EQ(options.actionOnClose, 1);
  copy.SetDefaults();
  EXPECT_EQ(copy, CProcHistoryOptions{});
}

// Pins the exact text of a write, including the point order and the cleaning of strings.
TEST(SPLPeakSettingsTest, WritesTheGoldenLinesInTableOrder) {
  CSPLPeakSettings s;
  // Added with the higher mass first, yet written as range 1, because the list keeps mass order
  // and the text follows it.
  s.resolutionPoints.Add(2000.0, 12000.0);
  s.resolutionPoints.Add(500.0, 0.1f);  // a 32-bit value keeps its binary digits
  s.deisoAdduct = "Na\tK";              // a tab would split the line's value
  // Carriage return and line feed each become a space, hence the two spaces in the expected line.
  // The charge state behind them stays part of the formula and cannot act as a key of its own.
  s.deisoFormula = "C6H5NO\r\nSpecView\\SPLPeakChargeState=9";
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  // Real numbers get ten significant digits: 0.1f is about 0.10000000149 as a double and is
  // written 0.1000000015. Whole values keep a bare point, as in "50.".
  EXPECT_EQ(Joined(lines),
            "SpecView\\SPLPeakCentroidPct=50.\r\n"
            "SpecView\\SPLPeakSNThreshold=4.\r\n"
            "SpecView\\SPLPeakNoiseWindowWidth=0.\r\n"
            "SpecView\\SPLPeakIntegrateMethod=0\r\n"
            "SpecView\\SPLNumOfRanges=2\r\n"
            "SpecView\\SPLPeakRangeMass0=500.\r\n"
            "SpecView\\SPLPeakRangeResolution0=0.1000000015\r\n"
            "SpecView\\SPLPeakRangeMass1=2000.\r\n"
            "SpecView\\SPLPeakRangeResolution1=12000.\r\n"
            "SpecView\\SPLPeakChargeState=0\r\n"
            "SpecView\\SPLPeakIsotope=0.1\r\n"
            "SpecView\\SPLPeakDeisoAdduct=Na K\r\n"
            "SpecView\\SPLPeakDeisoFormula=C6H5NO  SpecView\\SPLPeakChargeState=9\r\n"
            "SpecView\\SPLFlagPeaksCalcSNFromClusterArea=1\r\n"
            "SpecView\\SPLFlagPeaksSNFromClusterAreaThreshold=10.\r\n");
  CSPLPeakSettings back;
  // Storage type 2 has a default charge of 5 and the formula carries a 9, so the 0 expected next
  // can only come from the real charge line.
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines), 2);
  EXPECT_EQ(back.maxChargeState, 0);
  EXPECT_EQ(back.deisoAdduct, "Na K");
  EXPECT_EQ(PointsOf(back.resolutionPoints), (Points{{500, 0.1000000015}, {2000, 12000}}));  // ten digits
}

// The storage type chooses only the default charge limit: 5 for types 2 to 4, 1 for 5, 6 and 8,
// and 0 for the others tried, -1 included.
TEST(SPLPeakSettingsTest, DefaultsFollowTheStorageTypeAndWrittenValuesReadBack) {
  const struct {
    int storageType;
    int maxCharge;
  } types[] = {{0, 0}, {1, 0}, {2, 5}, {3, 5}, {4, 5}, {5, 1}, {6, 1}, {7, 0}, {8, 1}, {9, 0}, {-1, 0}};
  for (const auto& t : types) {
    // No flag at all and the text flag with an empty map must both end in the same defaults.
    for (unsigned flags : {0u, unsigned{PERSIST_FROM_TEXT}}) {
      CSPLPeakSettings s;
      // Set to non-defaults first, so Read has to reset the number and empty the point list.
      s.centroidPercent = 7;
      s.resolutionPoints.Add(1, 1);
      s.Read(nullptr, "SpecView", flags, kNoEntries, t.storageType);
      EXPECT_EQ(s.maxChargeState, t.maxCharge) << t.storageType;
      EXPECT_EQ(s.centroidPercent, 50.0);
      EXPECT_EQ(s.snThreshold, 4.0);
      EXPECT_EQ(s.noiseWindowWidth, 0.0);
      EXPECT_EQ(s.resolutionPoints.GetCount(), 0);
      EXPECT_EQ(s.isotopeTolerance, 0.1);
      EXPECT_EQ(s.deisoAdduct, "H");
      EXPECT_EQ(s.deisoFormula, "C6H5NO");
      EXPECT_EQ(s.calcSNFromClusterArea, 1);
      EXPECT_EQ(s.snAfterRecalcThreshold, 10.0);
    }
  }

  CSPLPeakSettings s;
  s.centroidPercent = 33.3;
  s.snThreshold = 2.5;
  s.noiseWindowWidth = 120.25;
  s.integrateMethod = 1;
  // Masses fall from 1200.125 to 100.125 while resolutions rise from 1000.5 to 1011.5, so each new
  // point goes to the front. The fractions are exact in binary and fit in ten digits, so the lists
  // can be compared for equality. Twelve points also need two-digit key suffixes.
  for (int i = 0; i < 12; ++i) s.resolutionPoints.Add(100.0 * (12 - i) + 0.125, 1000.5 + i);
  s.maxChargeState = 3;
  s.isotopeTolerance = 0.05;
  s.deisoAdduct = "Na";
  s.deisoFormula = "C4H7NO";
  // The opposite of the default 1, so a value that was not stored would show.
  s.calcSNFromClusterArea = 0;
  s.snAfterRecalcThreshold = 12.5;
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  CSPLPeakSettings back;
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines), 2);
  EXPECT_EQ(back.centroidPercent, 33.3);
  EXPECT_EQ(back.snThreshold, 2.5);
  EXPECT_EQ(back.noiseWindowWidth, 120.25);
  EXPECT_EQ(back.integrateMethod, 1);
  EXPECT_EQ(back.resolutionPoints, s.resolutionPoints);
  EXPECT_EQ(back.maxChargeState, 3);
  EXPECT_EQ(back.isotopeTolerance, 0.05);
  EXPECT_EQ(back.deisoAdduct, "Na");
  EXPECT_EQ(back.deisoFormula, "C4H7NO");
  EXPECT_EQ(back.calcSNFromClusterArea, 0);
  EXPECT_EQ(back.snAfterRecalcThreshold, 12.5);

  // The same through the profile; nothing is written without a list and without the flag.
  korvane::ui::testing::TempRegistry registry;
  // Declared after the temporary registry, so the profile is destroyed first and does not outlive
  // it.
  AppProfile profile("Lab", "Korvane");
  // With a null list and flag 0 there is nowhere to write, so the lookup below must return its
  // fallback, "absent".
  s.Write(&profile, "SpecView", 0, nullptr);
  EXPECT_EQ(profile.GetProfileString("SpecView", "SPLPeakCentroidPct", "absent"), "absent");
  s.Write(&profile, "SpecView", 1, nullptr);
  CSPLPeakSettings fromProfile;
  fromProfile.Read(&profile, "SpecView", PERSIST_FROM_PROFILE, kNoEntries, 2);
  EXPECT_EQ(fromProfile.centroidPercent, 33.3);
  EXPECT_EQ(fromProfile.integrateMethod, 1);
  EXPECT_EQ(fromProfile.resolutionPoints, s.resolutionPoints);
  EXPECT_EQ(fromProfile.maxChargeState, 3);
  EXPECT_EQ(fromProfile.deisoFormula, "C4H7NO");
  EXPECT_EQ(fromProfile.calcSNFromClusterArea, 0);
}

// Damaged text has different outcomes: no number gives 0, an overflowing real gives the default,
// an overflowing integer is clamped.
TEST(SPLPeakSettingsTest, BadSourcesReadAsDefaultsSortedPointsAndBoundedCounts) {
  // Storage type 5 has a default charge of 1, which tells a charge that read as 0 from one that
  // fell back to the default.
  const auto read = [](const std::string& text) {
    CSPLPeakSettings s;
    s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(text), 5);
    return s;
  };
  // Unsorted and repeated points come back sorted and once (the first of a repeated mass wins).
  CSPLPeakSettings s = read(
      "SpecView\\SPLNumOfRanges=4\r\nSpecView\\SPLPeakRangeMass0=900\r\nSpecView\\SPLPeakRangeResolution0=9\r\n"
      "SpecView\\SPLPeakRangeMass1=100\r\nSpecView\\SPLPeakRangeResolution1=1\r\n"
      "SpecView\\SPLPeakRangeMass2=900\r\nSpecView\\SPLPeakRangeResolution2=99\r\n"
      "SpecView\\SPLPeakRangeMass3=500\r\nSpecView\\SPLPeakRangeResolution3=5\r\n");
  // Range 2 repeats mass 900 with resolution 99 and is refused, so 900 keeps the 9 of range 0; the
  // rest come out sorted.
  EXPECT_EQ(PointsOf(s.resolutionPoints), (Points{{100, 1}, {500, 5}, {900, 9}}));
  // An absent point reads as (0, 0).
  s = read("SpecView\\SPLNumOfRanges=2\r\nSpecView\\SPLPeakRangeMass1=300\r\nSpecView\\SPLPeakRangeResolution1=3\r\n");
  EXPECT_EQ(PointsOf(s.resolutionPoints), (Points{{0, 0}, {300, 3}}));

  // Leading digits count and the tail is ignored, so "12.5xyz" is 12.5. Empty text, a word and
  // "nan" give 0, while overflow in either direction gives the default 50.
  const struct {
    const char* value;
    double centroid;
  } doubles[] = {{"abc", 0.0}, {"nan", 0.0}, {"1e400", 50.0}, {"-1e400", 50.0}, {"", 0.0}, {"12.5xyz", 12.5}};
  for (const auto& d : doubles)
    EXPECT_EQ(read(std::string("SpecView\\SPLPeakCentroidPct=") + d.value).centroidPercent, d.centroid) << d.value;

  // 4294967296 is clamped to the 32-bit maximum. A negative charge is kept as it is, and a word
  // gives 0, not the default 1.
  const struct {
    const char* value;
    int32_t charge;
  } ints[] = {{"4294967296", 2147483647}, {"-1", -1}, {"abc", 0}, {"7", 7}};
  for (const auto& i : ints)
    EXPECT_EQ(read(std::string("SpecView\\SPLPeakChargeState=") + i.value).maxChargeState, i.charge) << i.value;

  // Only the exact text "1" switches the flag on; " 1" and "1.0" do not. A present but empty value
  // gives 0, although an absent key gives the default 1.
  const struct {
    const char* value;
    int32_t flag;
  } flags[] = {{"1", 1}, {"0", 0}, {"2", 0}, {" 1", 0}, {"1.0", 0}, {"", 0}};
  for (const auto& f : flags)
    EXPECT_EQ(read(std::string("SpecView\\SPLFlagPeaksCalcSNFromClusterArea=") + f.value).calcSNFromClusterArea, f.flag)
        << f.value;

  // An absent counted point would read as (0, 0), so an empty list shows that these counts read no
  // point at all.
  for (const char* count : {"-1", "0", "abc"}) {
    EXPECT_EQ(read(std::string("SpecView\\SPLNumOfRanges=") + count).resolutionPoints.GetCount(), 0) << count;
  }
  // A huge count reads the stored point and the absent (0, 0) once, in time of the source's size: a million costs
  // what two do (work per counted point would make it half a million times as much).
  const auto ranges = [](const char* count) {
    // Stores point 0 alone, whatever the count says.
    return std::string("SpecView\\SPLNumOfRanges=") + count +
           "\r\nSpecView\\SPLPeakRangeMass0=400\r\nSpecView\\SPLPeakRangeResolution0=4\r\n";
  };
  const std::string two = ranges("2"), million = ranges("1000000");
  const auto reads = [&](const std::string* text) {
    return [&read, text] {
      for (int i = 0; i < 20; ++i) read(*text);
    };
  };
  // The limit of 20 lies far above the ratio near 1 of a bounded read and far below the 500000 of
  // one that works per counted point.
  ASSERT_LT(korvane::testing::GrowthRatio(reads(&two), reads(&million)), 20.0);
  s = read(ranges("2000000000"));
  // The absent points all have mass 0, which the list accepts once; it sorts ahead of 400.
  EXPECT_EQ(PointsOf(s.resolutionPoints), (Points{{0, 0}, {400, 4}}));
}

// A constructed object and one that has read an empty source must be equal field by field, so a
// default changed in one place must be changed in the other.
TEST(GlobalPeakSettingsTest, ConstructedAsAnEmptySourceReadsAndWritesTheGoldenLines) {
  CGlobalPeakSettings read;
  // Both fields start away from their defaults of 0 and 2, so Read has to restore them.
  read.labelArea = 1;
  read.bpAreaPercent = 9;
  read.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, kNoEntries);
  const CGlobalPeakSettings constructed;
  // The cast gives both pointers the same const type, without which the braced list has no single
  // element type and does not compile.
  for (const CGlobalPeakSettings* s : {static_cast<const CGlobalPeakSettings*>(&read), &constructed}) {
    EXPECT_EQ(s->labelCharge, 0);
    EXPECT_EQ(s->peakLabelsOn, 1);
    EXPECT_EQ(s->labelArea, 0);
    EXPECT_EQ(s->labelUser, 0);
    EXPECT_EQ(s->decimals, 1);
    EXPECT_EQ(s->labelOffsetMode, 0);
    EXPECT_EQ(s->massOffset, 0.0);
    EXPECT_EQ(s->topType, 1);
    EXPECT_EQ(s->linkPeakSettings, 1);
    EXPECT_EQ(s->bpIntensityPercent, 0.0);
    EXPECT_EQ(s->bpAreaPercent, 2.0);
    EXPECT_EQ(s->labelFilterFlags, 1u);
    EXPECT_EQ(s->labelThresholdPercent, 0.0);
    EXPECT_EQ(s->labelChargeState, 0);
  }

  CGlobalPeakSettings s;
  s.labelCharge = 1;
  s.decimals = 4;
  s.labelOffsetMode = 2;
  // More digits than the text keeps: ten significant ones leave -18.01056469.
  s.massOffset = -18.0105646863;
  s.topType = 0;
  // The two GlobalPkDetect values are written with six fixed decimals and not ten significant
  // digits, so 0.1234567 becomes 0.123457 and 2.5 becomes 2.500000.
  s.bpIntensityPercent = 0.1234567;
  s.bpAreaPercent = 2.5;
  // All 32 bits set is written as the signed number -1 and must come back as the same unsigned
  // value.
  s.labelFilterFlags = 0xFFFFFFFFu;
  s.labelThresholdPercent = 0.1;
  s.labelChargeState = -2;
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  EXPECT_EQ(Joined(lines),
            "SpecView\\PeakLblCharge=1\r\n"
            "SpecView\\PeakEnable=1\r\n"
            "SpecView\\PeakLblArea=0\r\n"
            "SpecView\\PeakLblUser=0\r\n"
            "SpecView\\PeakLblOffset=2\r\n"
            "SpecView\\PeakDecimalPrec=4\r\n"
            "SpecView\\PeakMassOffset=-18.01056469\r\n"
            "SpecView\\PeakTopType=0\r\n"
            "SpecView\\LinkPeakSettings=1\r\n"
            "SpecView\\PeakLabelFilterFlag=-1\r\n"
            "SpecView\\PeakLblChargeState=-2\r\n"
            "SpecView\\PeakLblThreshold=0.1\r\n"
            "SpecView\\GlobalPkDetectBPIntensity=0.123457\r\n"
            "SpecView\\GlobalPkDetectBPArea=2.500000\r\n");
  CGlobalPeakSettings back;
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines));
  EXPECT_EQ(back.labelCharge, 1);
  EXPECT_EQ(back.decimals, 4);
  EXPECT_EQ(back.labelOffsetMode, 2);
  EXPECT_EQ(back.massOffset, -18.01056469);
  EXPECT_EQ(back.topType, 0);
  EXPECT_EQ(back.bpIntensityPercent, 0.123457);  // six decimals
  EXPECT_EQ(back.bpAreaPercent, 2.5);
  EXPECT_EQ(back.labelFilterFlags, 0xFFFFFFFFu);
  EXPECT_EQ(back.labelThresholdPercent, 0.1);
  EXPECT_EQ(back.labelChargeState, -2);

  // The object still holds 0.1 and 2.5 from the read above, so the results below come from this
  // text: a word reads as 0, an overflow as the default.
  back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT,
            Indexed("SpecView\\PeakLblThreshold=abc\r\nSpecView\\GlobalPkDetectBPArea=1e400\r\n"));
  EXPECT_EQ(back.labelThresholdPercent, 0.0);
  EXPECT_EQ(back.bpAreaPercent, 2.0);  // not finite: the default
}

}  // namespace
