// Spectrum operation and peak-detection clients through the registered server (the registry environment is set
// up in ClientTest.cpp).
#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/ZTSpectrumInterfaces.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTIsoCluster.h"
#include "toolkit_client/CZTMSAdd.h"
#include "toolkit_client/CZTMSBoolean.h"
#include "toolkit_client/CZTMSClusterTarget.h"
#include "toolkit_client/CZTMSCompare.h"
#include "toolkit_client/CZTMSCreateContinuum.h"
#include "toolkit_client/CZTMSDeisotope.h"
#include "toolkit_client/CZTMSLargestPeaks.h"
#include "toolkit_client/CZTMSLogMass.h"
#include "toolkit_client/CZTMSLossConvert.h"
#include "toolkit_client/CZTMSMassAdjust.h"
#include "toolkit_client/CZTMSMassWeight.h"
#include "toolkit_client/CZTMSMerge.h"
#include "toolkit_client/CZTMSNormalize.h"
#include "toolkit_client/CZTMSPeakDetect.h"
#include "toolkit_client/CZTMSPeakInformation.h"
#include "toolkit_client/CZTMSPeakInformationItem.h"
#include "toolkit_client/CZTMSPolymerMetrics.h"
#include "toolkit_client/CZTMSReduce.h"
#include "toolkit_client/CZTMSScale.h"
#include "toolkit_client/CZTMSSort.h"
#include "toolkit_client/CZTMSSubtract.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/ZTClientSupport.h"
#include "toolkit_client/ZTDataWords.h"

namespace {

using Points = std::vector<std::pair<double, float>>;

// Replaces the whole content of a spectrum, so tests can reuse one object. The count is set first
// because the points are then written by index. The function must return void for ASSERT to
// compile, and a failed ASSERT leaves only this helper, not the calling test.
void Load(CZTMassSpectrum& s, const Points& points, bool centroid = true) {
  ASSERT_TRUE(s.SetCount(static_cast<LONG>(points.size())));
  ASSERT_TRUE(s.SetIsCentroid(centroid));
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_TRUE(s.SetMass(static_cast<LONG>(i), points[i].first));
    ASSERT_TRUE(s.SetIntensity(static_cast<LONG>(i), points[i].second));
  }
}

// Snapshot in stored order, not sorted by mass, so it also shows how an operation ordered the
// points.
Points PointsOf(const CZTMassSpectrum& s) {
  Points p;
  for (LONG i = 0; i < s.GetCount(); ++i) p.emplace_back(s.GetMass(i), s.GetIntensity(i));
  return p;
}

TEST(SpectrumClients, StatisticsAndPrecursorOfTheCarrier) {
  CZTMassSpectrum s;
  EXPECT_EQ(s.GetTotalIntensity(), 0.0);
  EXPECT_EQ(s.ClosestPointIndexToMass(150, true), -1);  // no points
  Load(s, {{100, 4}, {200, 9}, {300, 9}});
  EXPECT_EQ(s.GetBasePeakMass(), 200.0);  // the first of equal maxima
  EXPECT_EQ(s.GetBasePeakIntensity(), 9.0f);
  EXPECT_EQ(s.GetTotalIntensity(), 22.0);
  EXPECT_EQ(s.MaximumIntensity(), 9.0f);
  EXPECT_EQ(s.MinimumIntensity(), 4.0f);
  EXPECT_EQ(s.MaxIntensityInRange(1, 0), 9.0f);
  EXPECT_EQ(s.MinIntensityInRange(0, 1), 4.0f);
  // No point lies between 50 and 60, yet the answer is 9, the maximum of the whole spectrum, and
  // not 0.
  EXPECT_EQ(s.MaxIntensityInMassRange(50, 60), 9.0f);
  // Only the point at 200 lies in this window, so its 9 is also the minimum; the 4 at 100 stays
  // out.
  EXPECT_EQ(s.MinIntensityInMassRange(150, 250), 9.0f);
  // 150 is 50 away from both 100 and 200; with true the tie goes to the upper point, index 1.
  EXPECT_EQ(s.ClosestPointIndexToMass(150, true), 1);
  EXPECT_EQ(s.ClosestPointIndexToMass(150, false), 2);

  EXPECT_EQ(s.GetMSOrder(), 1);
  EXPECT_EQ(s.GetPolarity(), CZTMassSpectrum::PolarityPositive);
  ASSERT_TRUE(s.SetMSOrder(2));
  ASSERT_TRUE(s.SetParentMZ(445.12));
  ASSERT_TRUE(s.SetParentChargeState(2));
  ASSERT_TRUE(s.SetPolarity(CZTMassSpectrum::PolarityNegative));
  // An order below 1, a negative m/z and a negative charge are refused, and the copy below shows
  // that the earlier values 2, 445.12 and 2 are kept.
  EXPECT_FALSE(s.SetMSOrder(0));
  EXPECT_FALSE(s.SetParentMZ(-1));
  EXPECT_FALSE(s.SetParentChargeState(-1));
  CZTMassSpectrum copy(s);  // the precursor travels with the copy
  EXPECT_EQ(copy.GetMSOrder(), 2);
  EXPECT_EQ(copy.GetParentMZ(), 445.12);
  EXPECT_EQ(copy.GetParentChargeState(), 2);
  EXPECT_EQ(copy.GetPolarity(), CZTMassSpectrum::PolarityNegative);
  ASSERT_TRUE(copy.SetCount(0));
  EXPECT_EQ(copy.GetMSOrder(), 2);  // emptying keeps it
}

TEST(SpectrumClients, OptionalArraysTravelWithTheirPoints) {
  CZTMassSpectrum s;
  // Loaded out of mass order on purpose: the sort has to move each point, and the optional arrays
  // must move along with it.
  Load(s, {{300, 1}, {100, 3}, {200, 2}});
  EXPECT_FALSE(s.GetUsesColor());
  EXPECT_EQ(s.GetColorArray(), nullptr);
  ASSERT_TRUE(s.SetUsesColor(true));
  ASSERT_TRUE(s.SetUsesFlags(true));
  ASSERT_TRUE(s.SetUsesAttachedData(true));
  // Pointers of a 64-bit process come back whole, whatever their upper bits.
  static int payload[3];
  void* const data[3] = {&payload[0], &payload[1], &payload[2]};
  const unsigned char colors[3] = {30, 10, 20};
  const short flags[3] = {-3, -1, -2};
  // The array setters get no length, so each array must hold at least as many elements as the
  // spectrum has points, here three.
  ASSERT_TRUE(s.SetColorArray(colors));
  ASSERT_TRUE(s.SetFlagsArray(flags));
  ASSERT_TRUE(s.SetAttachedDataArray(data));
  // The old indexes 0, 1, 2 end up in the order 1, 2, 0. The colors 30, 10, 20 therefore read 10,
  // 20, 30, the flags read -1, -2, -3, and point i carries payload (i + 1) % 3.
  ASSERT_TRUE(CZTMSSort::Sort(CZTMSSort::AscendingMass, s));
  const double masses[3] = {100, 200, 300};
  // The returned array belongs to the caller and is given back with ::operator delete, as is the
  // color array below.
  void** back = s.GetAttachedDataArray();
  ASSERT_NE(back, nullptr);
  for (LONG i = 0; i < 3; ++i) {
    EXPECT_EQ(s.GetMass(i), masses[i]);
    EXPECT_EQ(s.GetColor(i), 10 * (i + 1));
    EXPECT_EQ(s.GetFlags(i), -(i + 1));
    EXPECT_EQ(s.GetAttachedData(i), &payload[(i + 1) % 3]);
    EXPECT_EQ(back[i], &payload[(i + 1) % 3]);
  }
  ::operator delete(back);
  ASSERT_TRUE(s.SetAttachedData(0, nullptr));
  EXPECT_EQ(s.GetAttachedData(0), nullptr);
  ASSERT_TRUE(s.SetColor(2, 7));
  unsigned char* c = s.GetColorArray();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c[2], 7);
  ::operator delete(c);
  // Index 3 is one past the last point: the write is refused and the read answers 0.
  EXPECT_FALSE(s.SetFlags(3, 1));
  EXPECT_EQ(s.GetFlags(3), 0);
}

// The callbacks capture nothing, so they record into these globals. The globals also outlive the
// spectrum, whose destruction still adds an entry.
std::vector<void*> g_destroyed;
int g_copies = 0, g_merges = 0;
int g_payload[4];

TEST(SpectrumClients, DataCallbacksAreCalledOncePerHandle) {
  // Reset first, so that repeated runs in one process start from zero.
  g_destroyed.clear();
  g_copies = g_merges = 0;
  {
    CZTMassSpectrum s;
    Load(s, {{100, 1}, {100.2f, 2}, {200, 5}, {300, 3}});
    ASSERT_TRUE(s.SetUsesAttachedData(true));
    for (LONG i = 0; i < 4; ++i) ASSERT_TRUE(s.SetAttachedData(i, &g_payload[i]));
    s.SetDataDestroyCallback([](void* d) { g_destroyed.push_back(d); });
    // The merge callback decides what becomes of both handles. It keeps the first, and the second
    // is not passed to the destroy callback afterwards, as the empty list further down shows.
    s.SetDataMergeCallback([](void* a, void*) {
      ++g_merges;
      return a;
    });
    s.SetDataCopyCallback([](void* d) {
      ++g_copies;
      return d;
    });
    // 100 and 100.2 lie 0.2 apart, within the 0.5 Da tolerance, while 200 and 300 have no
    // neighbour that close.
    EXPECT_EQ(CZTMSMerge::Merge(true, 0.5, s), 3);  // the first two points become one
    EXPECT_EQ(g_merges, 1);
    EXPECT_EQ(s.GetAttachedData(0), &g_payload[0]);
    {
      CZTMassSpectrum copy(s);  // the copy takes its own handles through the copy callback
      EXPECT_EQ(g_copies, 3);
      // After the merge the point at index 2 is the one loaded fourth, so it carries payload 3.
      EXPECT_EQ(copy.GetAttachedData(2), &g_payload[3]);
    }
    EXPECT_TRUE(g_destroyed.empty());  // the copy has no destroy callback of its own
    EXPECT_EQ(CZTMSLargestPeaks::LargestPeaks(1, s), 1);
    // This must be an ASSERT: the three-iterator is_permutation below reads as many elements from
    // `dropped` as g_destroyed holds, and `dropped` has just two.
    ASSERT_EQ(g_destroyed.size(), 2u);  // the two dropped peaks, in the order of the intensity sort
    void* const dropped[] = {&g_payload[0], &g_payload[3]};
    EXPECT_TRUE(std::is_permutation(g_destroyed.begin(), g_destroyed.end(), std::begin(dropped)));
    s.SetDataCopyCallback(nullptr);
  }
  // The last handle goes when the spectrum goes.
  ASSERT_EQ(g_destroyed.size(), 3u);
  // The peak at 200 with intensity 5 was the one kept, and its handle is destroyed by the
  // spectrum's destructor.
  EXPECT_EQ(g_destroyed[2], &g_payload[2]);
}

// Client data on the heap: copies and merges allocate, a merge frees both inputs, destroy frees. Freeing what is
// not alive is counted instead of done.
std::set<int*> g_live;
int g_faults = 0;
// Each allocation is entered in g_live, which lets the test check both that a handle is still
// alive and that none is left at the end.
int* NewData(int v) { return *g_live.insert(new int(v)).first; }
void FreeData(void* d) {
  if (!d) return;
  // The pointer is taken out of the set before it is deleted, so a second call for it finds
  // nothing and is counted instead of corrupting the heap.
  if (g_live.erase(static_cast<int*>(d)) == 0) {
    ++g_faults;
    return;
  }
  delete static_cast<int*>(d);
}
// Gives a spectrum heap data, one object per point with the point's index as its value, and then
// the three callbacks that manage it. It is meant for a fresh spectrum, as data attached earlier
// is not looked at here.
void Own(CZTMassSpectrum& s, const Points& points) {
  Load(s, points);
  ASSERT_TRUE(s.SetUsesAttachedData(true));
  for (LONG i = 0; i < s.GetCount(); ++i) ASSERT_TRUE(s.SetAttachedData(i, NewData(static_cast<int>(i))));
  s.SetDataDestroyCallback(&FreeData);
  // The result is a third object, unlike either input. Both inputs are freed here, so the spectrum
  // must not destroy them as well; if it did, g_faults would rise.
  s.SetDataMergeCallback([](void* a, void* b) -> void* {
    int* merged = NewData(0);
    FreeData(a);
    FreeData(b);
    return merged;
  });
  // A deep copy gives each spectrum its own object, so both can destroy their data. A point
  // without data stays without.
  s.SetDataCopyCallback([](void* d) -> void* { return d ? NewData(*static_cast<int*>(d)) : nullptr; });
}

TEST(SpectrumClients, AttachedDataIsFreedOnceAndLeavesTheWordTable) {
  g_live.clear();
  g_faults = 0;
  // The table is shared by the whole process, so the test compares with the size at its start and
  // does not expect zero.
  const size_t words = ZTDataWords::Instance().Size();
  {
    CZTMassSpectrum s1, s2, s3;
    Own(s1, {{100, 1}, {200, 2}, {300, 3}});
    Own(s2, {{100.1, 4}, {250, 5}});
    s2.SetDescription("before adding");
    EXPECT_EQ(CZTMSAdd::Add(true, 0.5, s1, s2), 4);  // 100 and 100.1 merge
    EXPECT_EQ(s2.GetDescription(), "");              // the sum is a new spectrum
    // s1 is only read and keeps its three objects, while s2 holds one for each of the four points
    // of the sum.
    EXPECT_EQ(g_live.size(), 3u + 4u);
    for (LONG i = 0; i < s2.GetCount(); ++i) EXPECT_TRUE(g_live.count(static_cast<int*>(s2.GetAttachedData(i))));
    // Replacing a point's data: the old data stays the caller's, and its word leaves the table.
    int* replaced = static_cast<int*>(s2.GetAttachedData(3));
    // The old pointer was fetched first because s2 no longer gives it out after this call.
    // Replacing does not run the destroy callback, so without the FreeData below the object would
    // be reported as leaked.
    ASSERT_TRUE(s2.SetAttachedData(3, NewData(9)));
    FreeData(replaced);
    // s3 gets data of its own so that the assignment has something to free before it copies.
    Own(s3, {{50, 1}});
    s3 = s2;  // s3's own data is freed, s2's is copied
    EXPECT_EQ(s3.GetCount(), 4);
    EXPECT_EQ(CZTMSBoolean::Not(true, 0.5, s1, s3), 1);  // only 250 has no partner in s1
    EXPECT_EQ(g_faults, 0);
  }
  // Checked again after the block, because the destructors of the three spectra free what is left.
  EXPECT_EQ(g_faults, 0) << "data freed twice";
  EXPECT_TRUE(g_live.empty()) << g_live.size() << " objects leaked";
  EXPECT_EQ(ZTDataWords::Instance().Size(), words);
}

TEST(SpectrumClients, WordTableCountsUsesAndNeverAliasesAStaleWord) {
  ZTDataWords& table = ZTDataWords::Instance();
  int a = 0, b = 0;
  const int32_t w = table.WordOf(&a);
  // Each WordOf adds a use, so the two calls need two Releases: the count goes from 2 to 1, where
  // the word still resolves, and then to 0, where it no longer does. Both Releases return the
  // pointer.
  EXPECT_EQ(table.WordOf(&a), w);  // the same pointer keeps its word while in use
  EXPECT_EQ(table.Release(w), &a);
  EXPECT_EQ(table.DataOf(w), &a);  // one use left
  EXPECT_EQ(table.Release(w), &a);
  EXPECT_EQ(table.DataOf(w), nullptr);
  const int32_t wb = table.WordOf(&b);
  EXPECT_NE(wb, w);  // a word that was given up does not come back at once to name other data
  // Releasing a word that has been given up is harmless to others: it returns null, and the word
  // of b still resolves.
  EXPECT_EQ(table.Release(w), nullptr);
  EXPECT_EQ(table.DataOf(wb), &b);
  // Gives the last use back, since the other test on this shared table compares its size.
  table.Release(wb);
  // Word 0 is reserved for null, so a point without data takes no entry and releasing 0 does
  // nothing.
  EXPECT_EQ(table.WordOf(nullptr), 0);
  EXPECT_EQ(table.Release(0), nullptr);
}

TEST(SpectrumClients, TwoSpectrumOperationsWriteTheSecondAndReturnItsCount) {
  CZTMassSpectrum s1, s2;
  Load(s1, {{500.0, 1}});
  Load(s2, {{500.004, 1}});
  // The first argument chooses the unit of the tolerance, true for Da and false for ppm. Here
  // 0.004 is within 0.01 Da, so the points merge, and with equal intensities the mass is the mean,
  // 500.002.
  EXPECT_EQ(CZTMSAdd::Add(true, 0.01, s1, s2), 1);
  EXPECT_NEAR(s2.GetMass(0), 500.002, 1e-9);
  EXPECT_EQ(s1.GetMass(0), 500.0);

  CZTMassSpectrum a, b;
  Load(a, {{100.0, 1}});
  Load(b, {{100.05, 5}});
  // The masses differ by 0.05, five times the tolerance, so the spectra have no point in common.
  EXPECT_EQ(CZTMSBoolean::And(true, 0.01, a, b), 0);  // the toolkit refuses: the count is 0
  Load(b, {{100.0, 5}, {200.0, 3}});
  EXPECT_EQ(CZTMSBoolean::Or(true, 0.01, a, b), 2);
  // b is loaded anew before each operation because the previous one wrote its result into it.
  Load(b, {{100.0, 5}, {200.0, 3}});
  const LONG kept = CZTMSBoolean::Not(true, 0.01, a, b);
  EXPECT_EQ(kept, b.GetCount());
  Load(b, {{100.0, 5}, {200.0, 3}});
  EXPECT_EQ(CZTMSSubtract::Subtract(true, 0.01, a, b), b.GetCount());

  CZTMassSpectrum profile;
  Load(profile, {{1, 1}, {2, 1}}, false);
  // The second spectrum is marked as profile data, so the call is refused. A returned 0 therefore
  // need not mean that the spectrum is empty: its two points are still there.
  EXPECT_EQ(CZTMSAdd::Add(true, 0.01, s1, profile), 0);
  EXPECT_EQ(profile.GetCount(), 2);

  // The same 0.01 as ppm is 5e-6 Da at 500: the points stay apart.
  Load(s1, {{500.0, 1}});
  Load(s2, {{500.004, 1}});
  EXPECT_EQ(CZTMSAdd::Add(false, 0.01, s1, s2), 2);
}

TEST(SpectrumClients, OneSpectrumOperationsWorkInPlace) {
  CZTMassSpectrum ms;
  Load(ms, {{1, 0}, {2, 5}, {3, 10}});
  // The largest intensity, 10, becomes 100, so the factor is 10 and 5 becomes 50. The scaling by
  // 0.5 below then leaves 0, 25 and 50.
  ASSERT_TRUE(CZTMSNormalize::Normalize(100, ms));
  EXPECT_FLOAT_EQ(ms.GetIntensity(1), 50);
  EXPECT_FALSE(CZTMSNormalize::Normalize(0, ms));
  ASSERT_TRUE(CZTMSScale::Scale(0.5f, ms));
  EXPECT_FLOAT_EQ(ms.GetIntensity(2), 50);
  EXPECT_FALSE(CZTMSScale::Scale(-1, ms));
  ASSERT_TRUE(CZTMSSort::Sort(CZTMSSort::DescendingIntensity, ms));
  EXPECT_EQ(ms.GetMass(0), 3.0);
  ASSERT_TRUE(CZTMSSort::Sort(CZTMSSort::AscendingMass, ms));
  EXPECT_EQ(ms.GetMass(0), 1.0);
  // The offset is applied only to masses from 1.5 to 2.5, which is the point at 2; it moves to
  // 2.5.
  ASSERT_TRUE(CZTMSMassAdjust::OffsetAdjust(0.5, 1.5, 2.5, ms));
  EXPECT_EQ(PointsOf(ms)[1].first, 2.5);
  EXPECT_EQ(PointsOf(ms)[0].first, 1.0);  // outside the window
  EXPECT_FALSE(CZTMSMassAdjust::FactorAdjust(-2, 0, 10, ms));
  ASSERT_TRUE(CZTMSMassAdjust::FactorAdjust(2, 2, 2.6, ms));  // 2.5 becomes 5; 1 and 3 lie outside
  // Captures the spectrum by reference, so each call reads the masses as they are at that moment.
  auto masses = [&ms] {
    std::vector<double> m;
    for (const auto& point : PointsOf(ms)) m.push_back(point.first);
    return m;
  };
  // The adjusted point moved behind 3, so the operation leaves the spectrum in ascending mass
  // order even when a factor carries a point past its neighbour.
  EXPECT_EQ(masses(), (std::vector<double>{1.0, 3.0, 5.0}));
  EXPECT_EQ(ms.GetIntensity(2), 25.0f);  // the point moved with its intensity
  ASSERT_TRUE(CZTMSMassAdjust::FactorAdjust(0.5, 4, 6, ms));
  // 5 x 0.5 = 2.5 puts the point back between 1 and 3.
  EXPECT_EQ(masses(), (std::vector<double>{1.0, 2.5, 3.0}));
  ASSERT_TRUE(CZTMSLogMass::ConvertLinearToLog(ms));
  ASSERT_TRUE(CZTMSLogMass::ConvertLogToLinear(ms));
  // The way through the logarithm and back rounds, hence a tolerance and not equality.
  EXPECT_NEAR(ms.GetMass(2), 3.0, 1e-9);

  CZTMassSpectrum r;
  Load(r, {{100, 5}, {105, 9}, {112, 3}});
  // One point is left although 100 and 112 are 12 apart: both lie within 10 of the strongest point
  // at 105.
  EXPECT_EQ(CZTMSReduce::Reduce(false, 1, 10, r), 1);
  // Mass weighting ranks by sqrt(mass) x intensity: 10 x 5 = 50 loses to 10.44 x 4.9 = 51.2.
  for (const bool weighted : {false, true}) {
    Load(r, {{100, 5}, {109, 4.9f}});
    EXPECT_EQ(CZTMSReduce::Reduce(weighted, 1, 10, r), 1);
    EXPECT_EQ(r.GetMass(0), weighted ? 109.0 : 100.0);
  }
  Load(r, {{100, 5}, {105, 9}, {112, 3}});
  EXPECT_EQ(CZTMSLargestPeaks::LargestPeaks(2, r), 2);
  CZTMassSpectrum p;
  Load(p, {{1, 1}, {2, 2}}, false);
  // Profile data is refused, and the returned count is 0.
  EXPECT_EQ(CZTMSLargestPeaks::LargestPeaks(1, p), 0);
  Load(r, {{100.0, 5}, {100.05, 5}, {150, 1}});
  EXPECT_EQ(CZTMSMerge::Merge(true, 0.2, r), 2);
  // The two merged points have equal intensity, so the mass is their mean; 150 is beyond the
  // tolerance and stays separate.
  EXPECT_NEAR(r.GetMass(0), 100.025, 1e-9);

  Load(r, {{100, 2}});
  // Turns a mass into its distance from the given one: 150 - 100 = 50.
  ASSERT_TRUE(CZTMSLossConvert::Convert(150, r));
  EXPECT_NEAR(r.GetMass(0), 50, 1e-9);
  Load(r, {{100, 2}});
  ASSERT_TRUE(CZTMSMassWeight::Weight(r));
  EXPECT_NE(r.GetIntensity(0), 2.0f);

  // A single chain length: every average is its mass and the dispersity is 1.
  Load(r, {{1000, 10}});
  double v[7] = {};
  ASSERT_TRUE(CZTMSPolymerMetrics::PolymerMetrics(r, false, 0, 100, v[0], v[1], v[2], v[3], v[4], v[5], v[6]));
  EXPECT_NEAR(v[0], 1000, 1e-6);
  EXPECT_NEAR(v[1], 1000, 1e-6);
  // v[3] is the dispersity, a ratio of averages, so it is 1 when they are equal. v[4] matches the
  // intensity of the only point.
  EXPECT_NEAR(v[3], 1, 1e-9);
  EXPECT_NEAR(v[4], 10, 1e-9);
}

TEST(SpectrumClients, CompareHandsTheQueryFirst) {
  CZTMassSpectrum target, query;
  Load(target, {{100, 10}, {150, 40}, {220, 7}});
  Load(query, {{100, 10}, {150, 40}});
  CZTMSCompare compare(true, 0.01);
  ASSERT_TRUE(compare.Compare(0, 1000, 1, 2, target, query));
  // Read now because the client is used again below and its scores then belong to the later
  // comparison.
  const float purity = compare.GetPurityScore(), reverse = compare.GetReverseScore();

  // The same comparison made directly, query first, gives the same scores.
  IZTMSCompare* direct = ztclient::Create<IZTMSCompare>(CLSID_ZTMSCompare);
  ASSERT_NE(direct, nullptr);
  ASSERT_EQ(direct->SetMassTolerance(VARIANT_TRUE, 0.01), S_OK);
  // These conversions add a reference each, which is why q and t are released after the call.
  IDispatch* q = query;
  IDispatch* t = target;
  // The interface takes the query first, while the client's Compare takes the target first. Keep
  // the two orders apart when changing either side.
  ASSERT_EQ(direct->Compare(q, t), S_OK);
  FLOAT dp = 0, dr = 0;
  direct->get_PurityScore(&dp);
  direct->get_ReverseScore(&dr);
  q->Release();
  t->Release();
  direct->Release();
  EXPECT_FLOAT_EQ(purity, dp);
  EXPECT_FLOAT_EQ(reverse, dr);

  // Unweighted, the target's unmatched 220 costs 49 of 1749: purity 1700 / 1749. Weighted by sqrt(mass), the
  // squares become 10000 and 240000 matched and 10780 unmatched: purity 250000 / 260780.
  EXPECT_NEAR(purity, 1700.0 / 1749.0, 1e-6);
  CZTMSCompare weighted(true, 0.01, true);
  ASSERT_TRUE(weighted.Compare(0, 1000, 1, 2, target, query));
  // Squaring sqrt(mass) x intensity gives mass x intensity squared: 100 x 100 = 10000, 150 x 1600
  // = 240000 and 220 x 49 = 10780.
  EXPECT_NEAR(weighted.GetPurityScore(), 250000.0 / 260780.0, 1e-6);
  // Mass limits: up to 200 the 220 is left out and what remains matches exactly.
  ASSERT_TRUE(compare.Compare(0, 200, 1, 2, target, query));
  // With the 220 outside the limits only 100 + 1600 = 1700 remains on both sides, a ratio of 1.
  EXPECT_FLOAT_EQ(compare.GetPurityScore(), 1);

  ASSERT_TRUE(compare.Compare(0, 1000, 1, 2, target, target));
  EXPECT_FLOAT_EQ(compare.GetPurityScore(), 1);
  EXPECT_FLOAT_EQ(compare.GetMixtureScore(), 1);
  EXPECT_FLOAT_EQ(compare.GetReverseScore(), 1);
  EXPECT_FALSE(compare.Compare(-1, 1000, 1, 2, target, query));  // a refused mass limit ends the call
}

TEST(SpectrumClients, ContinuumOfOneCentroid) {
  CZTMassSpectrum peak, out;
  Load(peak, {{1000, 3}});
  CZTMSCreateContinuum continuum;
  ASSERT_TRUE(continuum.Create(true, 0.125, false, false, peak, out));
  EXPECT_EQ(out.GetCount(), 160);
  // The result is marked as profile data although the input was a centroid spectrum.
  EXPECT_FALSE(out.GetIsCentroid());
  EXPECT_FALSE(continuum.Create(true, 0.00005, false, false, peak, out));  // far too many points
  EXPECT_TRUE(continuum.SetPointsPerGaussian(20));
}

// The protonated glucose pattern, as a measured spectrum would show it.
class GlucoseIon : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so a test may overwrite ms freely. If an ASSERT
  // fails here, the test body is not run.
  void SetUp() override {
    ASSERT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", table));
    CZTIsoCluster cluster(table);
    ASSERT_TRUE(cluster.Compute("C6H12O6", "H", 1, peaks, ms, 0.0, true, 0.1, true));
    // More than two peaks are needed so that deisotoping has isotope peaks to remove.
    ASSERT_GT(peaks, 2);
  }
  CZTElementIO table;
  CZTMassSpectrum ms;
  LONG peaks = 0;
};

TEST_F(GlucoseIon, DeisotopingGathersTheClusterOnItsFirstPeak) {
  // Read before the call, because deisotoping rewrites ms in place.
  const double mono = ms.GetMass(0);
  float total = 0;
  for (LONG i = 0; i < ms.GetCount(); ++i) total += ms.GetIntensity(i);
  CZTMSDeisotope deisotope(table);
  // The deisotoping calls take the "H" before the molecule's formula, the reverse of Compute and
  // Target. Both are plain text, so the compiler will not notice a swap.
  ASSERT_TRUE(deisotope.DeisotopeCharged("H", "C6H12O6", 1, ms, 0.1, true));
  ASSERT_GE(ms.GetCount(), 1);
  EXPECT_LT(ms.GetCount(), peaks);
  EXPECT_NEAR(ms.GetMass(0), mono, 1e-9);
  EXPECT_NEAR(ms.GetIntensity(0), total, total * 1e-3);  // the cluster's intensity gathers on its first peak
  // Xx is not an element, so the formula cannot be computed and the call fails.
  EXPECT_FALSE(deisotope.Deisotope("", "Xx9", ms, 0.1));
}

TEST_F(GlucoseIon, ApproximateDeisotopingThroughTheClient) {
  const double mono = ms.GetMass(0);
  CZTMSDeisotope deisotope(table);
  ASSERT_TRUE(deisotope.DeisotopeApproximate("H", "C6H12O6", 1, ms, true, 0.1, true, 0.05));
  // The whole pattern must collapse into one peak here, which is stricter than the mere decrease
  // required of DeisotopeCharged.
  ASSERT_EQ(ms.GetCount(), 1);
  EXPECT_NEAR(ms.GetMass(0), mono, 1e-6);
  EXPECT_FALSE(deisotope.DeisotopeApproximate("H", "Xx9", 1, ms, true, 0.1, true, 0.05));
}

TEST_F(GlucoseIon, ExactDeisotopingThroughTheClient) {
  const double mono = ms.GetMass(0);
  CZTMSDeisotope deisotope(table);
  ASSERT_TRUE(deisotope.DeisotopeExact("H", "C6H12O6", 1, ms, 0.05, true));
  ASSERT_EQ(ms.GetCount(), 1);
  EXPECT_NEAR(ms.GetMass(0), mono, 1e-6);
  // Here the added group is the unknown one, while the formula is valid, so both texts are
  // checked.
  EXPECT_FALSE(deisotope.DeisotopeExact("Qq", "C6H12O6", 1, ms, 0.05, true));
}

TEST_F(GlucoseIon, ClusterTargetScoresAFormulaAgainstItsOwnPattern) {
  // Scoring only reads the spectrum, so a const reference is enough. It also keeps the fixture's
  // spectrum reachable below, where a local variable named ms hides the member.
  const CZTMassSpectrum& measured = ms;
  float score = -1, intensity = -1;
  ASSERT_TRUE(
      CZTMSClusterTarget::Target(table, "C6H12O6", "H", 1, measured, true, 0.1, true, 0.05, score, intensity, true));
  EXPECT_NEAR(score, 1.0f, 1e-4);
  EXPECT_GT(intensity, 0.0f);

  // Another formula's pattern matches worse; a missing formula or spectrum calls nothing.
  float other = -1;
  ASSERT_TRUE(
      CZTMSClusterTarget::Target(table, "C20H30O2", "H", 1, measured, true, 0.1, true, 0.05, other, intensity, true));
  // Protonated C20H30O2 starts near 303, far above glucose at about 181, so its peaks find no
  // partner within 0.1.
  EXPECT_LT(other, score);
  EXPECT_FALSE(CZTMSClusterTarget::Target(table, "", "H", 1, measured, true, 0.1, true, 0.05, score, intensity, true));
  // A failed call sets both outputs to 0, so the 1.0 of the earlier success cannot be taken for a
  // new score.
  EXPECT_EQ(score, 0.0f);
  EXPECT_EQ(intensity, 0.0f);
  CZTMassSpectrum empty;
  EXPECT_FALSE(
      CZTMSClusterTarget::Target(table, "C6H12O6", "H", 1, empty, true, 0.1, true, 0.05, score, intensity, true));
  // Without an element table the toolkit refuses the call.
  IZTMSClusterTarget* raw = ztclient::Create<IZTMSClusterTarget>(CLSID_ZTMSClusterTarget);
  ASSERT_NE(raw, nullptr);
  // The conversion adds a reference, released at the end of the test together with the raw
  // interface.
  IDispatch* ms = measured;
  EXPECT_EQ(raw->Target(nullptr, nullptr, 1, VARIANT_TRUE, ms), E_INVALIDARG);
  // With a table, a target that cannot be computed is reported, never a success with no score.
  IDispatch* elements = table;
  ASSERT_EQ(raw->put_ElementIO(elements), S_OK);
  // Named variables keep the converted texts alive across both calls.
  ztclient::InText unknown("Qq"), noFormula(""), proton("H");
  EXPECT_EQ(raw->Target(unknown, proton, 1, VARIANT_TRUE, ms), E_INVALIDARG);
  EXPECT_EQ(raw->Target(noFormula, proton, 1, VARIANT_TRUE, ms), E_INVALIDARG);
  elements->Release();
  // A tolerance of zero is refused, not taken to mean an exact match.
  EXPECT_EQ(raw->SetTolerance(VARIANT_TRUE, 0), E_INVALIDARG);
  ms->Release();
  raw->Release();
}

TEST(SpectrumClients, PeakDetectionAndItsHolders) {
  CZTMSPeakDetect detect;
  CZTMSPeakInformation info;
  EXPECT_EQ(info.GetCount(), 0);
  CZTMSPeakInformationItem item;
  // Reading from an empty holder fails and leaves the item at its zero values.
  EXPECT_FALSE(info.GetItem(0, item));
  EXPECT_EQ(item.GetPeakMass(), 0.0);
  // Asking for results before any detection succeeds and yields an empty collection.
  ASSERT_TRUE(detect.GetPeakInformation(info));
  EXPECT_EQ(info.GetCount(), 0);

  Points points;
  // 2001 points from 500 to 520 in steps of 0.01: a Gaussian of height 1000 and sigma 0.05 centred
  // on 510, over a constant background of 10.
  for (int i = 0; i <= 2000; ++i) {
    const double m = 500 + 0.01 * i, z = (m - 510) / 0.05;
    points.emplace_back(m, static_cast<float>(10 + 1000 * std::exp(-0.5 * z * z)));
  }
  CZTMassSpectrum profile;
  Load(profile, points, false);
  ASSERT_TRUE(detect.SetDaPeakWidth(0.12));
  ASSERT_TRUE(detect.SetCentroidHeightIntensity());
  ASSERT_TRUE(detect.Detect(profile));
  CZTMassSpectrum centroids;
  EXPECT_FALSE(detect.Detect(centroids));  // an empty centroid input
  // Run again so that the results read below come from the profile and not from the refused call.
  ASSERT_TRUE(detect.Detect(profile));
  ASSERT_EQ(info.GetCount(), 1);  // the holder reads the detector's current results
  ASSERT_TRUE(info.GetItem(0, item));
  EXPECT_NEAR(item.GetPeakMass(), 510, 1e-5);
  EXPECT_GT(item.GetPeakHeight(), 900);
  // The full width at half height of a Gaussian is 2 x sqrt(2 ln 2) x sigma, about 2.355 x 0.05 =
  // 0.118, which is why the detector was given a width of 0.12.
  const double fwhm = 2 * std::sqrt(2 * std::log(2.0)) * 0.05;
  EXPECT_NEAR(item.GetPeakWidthHH(), fwhm, 0.01);
  EXPECT_LT(item.GetBaselineStartMass(), 510);
  EXPECT_GT(item.GetBaselineEndMass(), 510);
  // The count itself is one past the last valid index.
  EXPECT_FALSE(info.GetItem(info.GetCount(), item));
  EXPECT_NEAR(item.GetPeakMass(), 510, 1e-5);  // unchanged by the failed read
  ASSERT_TRUE(detect.GetCentroidSpectrum(centroids));
  ASSERT_EQ(centroids.GetCount(), 1);
  EXPECT_NEAR(centroids.GetMass(0), 510, 1e-5);
  CZTMassSpectrum baseline;
  EXPECT_TRUE(detect.GetBaselineSpectrum(baseline));

  // Refilling releases the previous collection; the holders outlive the detector's client.
  CZTMSPeakInformation again;
  ASSERT_TRUE(detect.GetPeakInformation(again));
  ASSERT_TRUE(detect.GetPeakInformation(again));
  // Assigning null gives up the collection, and the holder then reads as empty and can be filled
  // again.
  info = nullptr;
  EXPECT_EQ(info.GetCount(), 0);
  {
    CZTMSPeakDetect other;
    // A new detector does not share the first one's settings, so the width is set again.
    ASSERT_TRUE(other.SetDaPeakWidth(0.12));
    ASSERT_TRUE(other.Detect(profile));
    ASSERT_TRUE(other.GetPeakInformation(info));
  }
  // `other` is gone by now, so the count can only come from the reference that the holder keeps
  // itself.
  EXPECT_EQ(info.GetCount(), 1);
}

}  // namespace
