// The LC/MS precursor picker through the registered server: fractions in, plain and ICAT selections out, the
// failures, the trace lines through a recording log, and a selection racing with AddData.
#include "NQParamLib/RTLog.h"
#include "NQSpl/CNQLCMSPrecursorPicker.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/SplLog.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/RecordingLog.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

// Expected when a needed parameter is absent from the set. The "per-spot count missing" case
// deletes one that Plain() inserts and looks for this code in the result of the selection.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);

// The default S/N of 20 lies above the 10.0 that Plain() asks for, so a test that isn't about
// noise can leave it out.
struct Pk {
  double mass;
  double clusterArea;
  double sn = 20;
};

// The fields of an output record that tests compare. Equality is exact on the mass, so expected
// masses must be values a float holds exactly, such as 1009.0, because Add() narrows them to
// float. Initialiser lists depend on the order of the fields: mass, type, peak, spot, fraction.
struct Rec {
  double mass;
  LONG type;
  ULONG peak, spot;
  LONG fraction;
  bool operator==(const Rec&) const = default;
};

// Deletes before inserting so that a test can override a value a helper has already put in the
// set; the result of the delete is ignored because the name may not be there yet. The ASSERT
// leaves only this function, so the caller goes on after a failure.
void Insert(INQParameterSet* set, const char* name, const Variant& value) {
  Bstr n(name);
  Variant v(value);
  set->DeleteParameter(&n);
  ASSERT_EQ(set->InsertParameter(&n, &v), S_OK) << name;
}

using Edit = std::function<void(INQParameterSet*)>;

// Each test works on one picker, which gathers peaks over successive AddData calls and keeps them
// until ClearData. Tests fill it with Add() or Elute(), then run Select() with a set from Plain()
// or Icat(), often edited first.
class LCMSPicker : public PeakServerFixture {
 public:
  void SetUp() override {
    PeakServerFixture::SetUp();
    ASSERT_EQ(CNQLCMSPrecursorPicker::CreateInstance(&picker), S_OK);
  }
  void TearDown() override {
    // The log pointer is held by nqspl and not by the fixture, while each RecordingLog is local to
    // its test. Clearing it here keeps a later test from tracing into a log that no longer exists.
    nqspl::SetRTLog(nullptr);
    PeakServerFixture::TearDown();
  }

  // A fraction's list; fraction < 0 leaves the fraction number and spot index to the picker.
  HRESULT Add(const std::vector<Pk>& peaks, LONG fraction = -1, LONG spot = -1) {
    std::vector<NQPeakListPeakStr> records;
    for (const Pk& p : peaks) {
      NQPeakListPeakStr r{};
      // The masses become floats, which near 1000 are about 0.00006 apart. That is why a mass such
      // as 1000.03 is checked with EXPECT_NEAR and whole masses with equality.
      r.centroidCoordinate = r.apexCoordinate = static_cast<float>(p.mass);
      // One number serves as height, area and cluster area, so "strongest" means the same peak by
      // whichever of them the picker ranks.
      r.height = r.area = r.clusterArea = static_cast<float>(p.clusterArea);
      r.signalToNoise = static_cast<float>(p.sn);
      r.isotopicFlag = 1;
      records.push_back(r);
    }
    auto list = ListOf(records);
    // The id follows the fraction, for example 105 for fraction 5; lists added without a fraction
    // all get 99.
    Variant id(int32_t{100 + fraction});
    list->put_PeakListId(&id);
    auto set = NewSet();
    Insert(set.Get(), "SPLOptimPrecPickPrecursorGap", Variant(50.0));
    // Below zero the parameter is left out altogether and no negative number is sent, so the
    // picker falls back on its own count. Fraction 0 is a real value and is sent.
    if (fraction >= 0) Insert(set.Get(), "SPLFractionNum", Variant(static_cast<int32_t>(fraction)));
    if (spot >= 0) Insert(set.Get(), "SPLSpotIDIndex", Variant(static_cast<int32_t>(spot)));
    return picker->AddData(set.Get(), list.Get(), nullptr);
  }
  // A compound eluting over consecutive fractions from first on, one area per fraction.
  void Elute(double mass, LONG first, const std::vector<double>& areas, double sn = 20) {
    // Elute(1000.0, 5, {200, 400, 200}) makes three lists of one peak each, in fractions 5, 6 and
    // 7, with the apex in 6. The peak index of anything added this way is therefore 0, and two
    // calls over the same fractions add separate lists to them.
    for (size_t k = 0; k < areas.size(); ++k)
      ASSERT_EQ(Add({{mass, areas[k], sn}}, first + static_cast<LONG>(k)), S_OK);
  }

  // The baseline request: five precursors per spot, strongest first, S/N above 10. Each call
  // builds a new set, so the edits of one test or case don't reach another.
  static ComPtr<INQParameterSet> Plain() {
    auto set = NewSet();
    Insert(set.Get(), "SPLPrecPickMultiPkListsAlgorithm", Variant(int32_t{1}));
    Insert(set.Get(), "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{5}));
    Insert(set.Get(), "SPLOptimPrecPickMaxFractionGap", Variant(int32_t{2}));
    Insert(set.Get(), "SPLOptimPrecPickPrecursorGap", Variant(50.0));
    Insert(set.Get(), "SPLOptimPrecPickFinalSNR", Variant(10.0));
    Insert(set.Get(), "SPLPrecPickAcquireLargestFirst", Variant(true));
    return set;
  }
  // ICAT selection of pairs that are not differentially expressed (50 %), one tag of 9.0 Da up to `tags` times.
  static ComPtr<INQParameterSet> Icat(LONG tags = 1) {
    auto set = Plain();
    // Replaces the algorithm number Plain() has just inserted, which works because Insert()
    // deletes the old value first.
    Insert(set.Get(), "SPLPrecPickMultiPkListsAlgorithm", Variant(int32_t{2}));
    Insert(set.Get(), "SPLICATPkType", Variant(int32_t{4}));
    // Mass difference, tolerance and multiplier are parallel arrays with one element per tag, and
    // their lengths must agree. The multiplier also has to be an integer array:
    // MismatchedTagListsFailWithTheirTraces expects a real one to be refused.
    Insert(set.Get(), "SPLICATPairMassDelta", Vec({9.0}));
    Insert(set.Get(), "SPLICATPairMassDeltaTol", Vec({0.02}));
    Insert(set.Get(), "SPLICATPairMassDeltaMultiplier", Vec({static_cast<double>(tags)}, VT_I4));
    Insert(set.Get(), "SPLICATExprDiff", Variant(50.0));
    Insert(set.Get(), "SPLICATIsExprDependent", Variant(false));
    return set;
  }

  HRESULT Select(INQParameterSet* set, std::vector<Rec>* out, INQParameterSet** outSet = nullptr) {
    // The output starts as a real number so that a failing selection can be shown to have left it
    // alone: the type must still be VT_R8 afterwards.
    Variant result(7.0);
    INQParameterSet* stats = nullptr;
    const HRESULT hr = picker->SelectPrecursorMassData(set, &result, &stats);
    // The statistics set comes back as a reference to be released. It passes to the caller if one
    // was asked for, and is released here otherwise.
    if (outSet)
      *outSet = stats;
    else if (stats)
      stats->Release();
    out->clear();
    if (FAILED(hr)) {
      EXPECT_EQ(result.vt, VT_R8) << "output touched on failure";
      return hr;
    }
    EXPECT_EQ(result.vt, VT_ARRAY | VT_RECORD);
    // The raw pointer is good only until SafeArrayUnaccessData, so the wanted fields are copied
    // into Rec values inside the loop.
    void* raw = nullptr;
    SafeArrayAccessData(result.parray, &raw);
    const auto* r = static_cast<const NQPrecPickerMultiPkListsPrecursorMassDataStruct*>(raw);
    for (ULONG k = 0; k < result.parray->rgsabound[0].cElements; ++k) {
      // The id is expected as VT_DECIMAL, the type ResetPrecursorRecord gives a fresh record, and
      // not as the 32-bit integer Add() puts on the list.
      EXPECT_EQ(r[k].m_varPkListId.vt, VT_DECIMAL);
      out->push_back({r[k].m_dPrecMass, r[k].m_lPeakMassType, r[k].m_uiPeakIdx, r[k].m_uiSpotIdx, r[k].m_lFractionNum});
    }
    SafeArrayUnaccessData(result.parray);
    return hr;
  }

  ComPtr<INQLCMSPrecursorPicker> picker;
};

}  // namespace

TEST_F(LCMSPicker, FractionsDefaultToTheOrderAddedAndRecordsCarryTheApexPeak) {
  ASSERT_EQ(Add({{1000.0, 500, 20}, {1500.0, 800, 30}}), S_OK);
  ASSERT_EQ(Add({{2000.0, 900, 20}, {2500.0, 0, 30}}), S_OK);  // a peak without cluster area is no LC/MS peak
  // Given explicitly, fraction 9 and spot 4 come back unchanged in the record. The two lists
  // before it were numbered 0 and 1 by the picker, and their spot index followed the fraction.
  ASSERT_EQ(Add({{3000.0, 700, 20}}, 9, 4), S_OK);
  ASSERT_EQ(Add({}), S_FALSE);  // an empty list adds nothing and counts nothing
  std::vector<Rec> recs;
  ASSERT_EQ(Select(Plain().Get(), &recs), S_OK);
  // Strength orders the peaks within a spot, not over the whole run: 2000.0 with area 900 follows
  // 1000.0 with 500 because it belongs to a later fraction. The peak index is the position in the
  // list as added, so 1500.0 has index 1.
  EXPECT_EQ(recs, (std::vector<Rec>{{1500.0, splNotICAT, 1, 0, 0},
                                    {1000.0, splNotICAT, 0, 0, 0},
                                    {2000.0, splNotICAT, 0, 1, 1},
                                    {3000.0, splNotICAT, 0, 4, 9}}));
  auto weakestFirst = Plain();
  Insert(weakestFirst.Get(), "SPLPrecPickAcquireLargestFirst", Variant(false));
  ASSERT_EQ(Select(weakestFirst.Get(), &recs), S_OK);
  EXPECT_EQ(recs[0].mass, 1000.0);
  EXPECT_EQ(recs[1].mass, 1500.0);
  ASSERT_EQ(picker->ClearData(), S_OK);
  EXPECT_EQ(Select(Plain().Get(), &recs), SPL_E_NO_PASSING_ODEALG_PEAKS);
  ASSERT_EQ(Add({{1000.0, 500, 20}}), S_OK);  // counting starts again at 0
  ASSERT_EQ(Select(Plain().Get(), &recs), S_OK);
  EXPECT_EQ(recs.at(0).fraction, 0);
}

TEST_F(LCMSPicker, PlainSelectionFiltersAndAssignsSpots) {
  // Each case fills an empty picker, edits a fresh Plain() set and names the expected result code
  // and the masses in output order.
  struct Case {
    const char* what;
    std::function<void(LCMSPicker*)> data;
    Edit edit;
    HRESULT hr;
    std::vector<double> masses;
  } cases[] = {
      {"S/N at the threshold is out",
       [](LCMSPicker* t) { t->Elute(1000.0, 5, {800}, 10.0), t->Elute(1200.0, 5, {800}, 10.5); },
       [](auto*) {},
       S_OK,
       {1200.0}},
      {"weaker adduct eluting with its parent goes",
       [](LCMSPicker* t) {
         // Parent and adduct both have their apex in fraction 7, 22.0 apart, with areas 4000 and
         // 1000, so the adduct is dropped.
         t->Elute(1000.0, 6, {1000, 4000}), t->Elute(1022.0, 7, {1000});
       },
       [](INQParameterSet* s) {
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22.0}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.02));
       },
       S_OK,
       {1000.0}},
      {"a candidate between parent and adduct does not hide the adduct",
       [](LCMSPicker* t) {
         // By mass 1010.0 sorts between the two, so a search that stopped at the parent's next
         // neighbour would miss 1022.0. Its apex in fraction 9 gives it a spot of its own, after
         // that of 1000.0.
         t->Elute(1000.0, 6, {1000, 4000}), t->Elute(1010.0, 9, {3000}), t->Elute(1022.0, 7, {1000});
       },
       [](INQParameterSet* s) {
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22.0}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.02));
       },
       S_OK,
       {1000.0, 1010.0}},
      {"stronger adduct stays",
       [](LCMSPicker* t) {
         // At 6000 against 4000 the heavier compound is not the weaker one, so both stay, and it
         // comes first in the fraction they share.
         t->Elute(1000.0, 6, {1000, 4000}), t->Elute(1022.0, 7, {6000});
       },
       [](INQParameterSet* s) {
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22.0}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.02));
       },
       S_OK,
       {1022.0, 1000.0}},
      {"adduct whose apex is too far stays",
       [](LCMSPicker* t) {
         // The heavier compound elutes over fractions 7 to 11 and peaks in 11, four fractions
         // after the parent's apex in 7. Overlapping elution alone is not enough to drop it; the
         // apexes must be close.
         t->Elute(1000.0, 6, {1000, 4000}), t->Elute(1022.0, 7, {100, 100, 100, 100, 200});
       },
       [](INQParameterSet* s) {
         Insert(s, "SPLPrecPickAdductMassDiffs", Vec({22.0}));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.02));
       },
       S_OK,
       {1000.0, 1022.0}},
      {"the lightest candidate is excluded like any",
       [](LCMSPicker* t) { t->Elute(900.0, 5, {800}), t->Elute(1200.0, 5, {700}); },
       [](INQParameterSet* s) {
         // 900.0 lies at the very edge of the window, 0.01 below 900.01, and must still go. A
         // change in how the difference is computed or compared can flip this case.
         Insert(s, "SPLPrecPickExclusionMasses", Vec({900.01}));
         Insert(s, "SPLPrecPickExclusionMassTolerances", Vec({0.01}));
       },
       S_OK,
       {1200.0}},
      {"two per spot, strongest first",
       [](LCMSPicker* t) {
         // The area equals the mass, so the heaviest are also the strongest. All five compete for
         // the two places of fraction 4.
         for (double m : {1000.0, 1100.0, 1200.0, 1300.0, 1400.0}) t->Elute(m, 4, {m});
       },
       [](INQParameterSet* s) { Insert(s, "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{2})); },
       S_OK,
       {1400.0, 1300.0}},
      {"two per spot, weakest first",
       [](LCMSPicker* t) {
         for (double m : {1000.0, 1100.0, 1200.0, 1300.0, 1400.0}) t->Elute(m, 4, {m});
       },
       [](INQParameterSet* s) {
         // Acquiring the weakest first changes only the order of the chosen peaks, not the choice:
         // 1300.0 and 1400.0 are still taken, and not 1000.0 and 1100.0.
         Insert(s, "SPLOptimPrecPickNumPksPerSpot", Variant(int32_t{2}));
         Insert(s, "SPLPrecPickAcquireLargestFirst", Variant(false));
       },
       S_OK,
       {1300.0, 1400.0}},
      {"tolerances missing",
       [](LCMSPicker* t) { t->Elute(1000.0, 4, {900}); },
       [](INQParameterSet* s) { Insert(s, "SPLPrecPickExclusionMasses", Vec({900.0})); },
       SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES,
       {}},
      {"adduct differences as text",
       [](LCMSPicker* t) { t->Elute(1000.0, 4, {900}); },
       [](INQParameterSet* s) {
         // The tolerance is present, so it is the element type, text in place of real numbers,
         // that gets the call refused.
         SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 1);
         Insert(s, "SPLPrecPickAdductMassDiffs", Variant::FromArray(sa));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.02));
       },
       E_INVALIDARG,
       {}},
      {"empty store", [](LCMSPicker*) {}, [](auto*) {}, SPL_E_NO_PASSING_ODEALG_PEAKS, {}},
      {"algorithm not set",
       [](LCMSPicker* t) { t->Elute(1000.0, 4, {900}); },
       [](INQParameterSet* s) { Insert(s, "SPLPrecPickMultiPkListsAlgorithm", Variant(int32_t{0})); },
       E_INVALIDARG,
       {}},
      {"per-spot count missing",
       [](LCMSPicker* t) { t->Elute(1000.0, 4, {900}); },
       [](INQParameterSet* s) {
         Bstr n("SPLOptimPrecPickNumPksPerSpot");
         s->DeleteParameter(&n);
       },
       kNotFound,
       {}},
  };
  for (const Case& c : cases) {
    // The picker keeps its peaks between cases, so without this each case would also select from
    // the data of the earlier ones.
    picker->ClearData();
    c.data(this);
    auto set = Plain();
    c.edit(set.Get());
    std::vector<Rec> recs;
    EXPECT_EQ(Select(set.Get(), &recs), c.hr) << c.what;
    std::vector<double> masses;
    for (const Rec& r : recs) masses.push_back(r.mass);
    EXPECT_EQ(masses, c.masses) << c.what;
  }
}

// The precursor gap is in ppm of each peak's mass: at 50 ppm around 1000 a mass drifting by 0.03 Da from fraction
// to fraction is one compound, while one 0.12 Da away (120 ppm) in the middle fraction stays a compound of its own.
TEST_F(LCMSPicker, PeaksOfConsecutiveFractionsMergeWithinTheGapInPpmOfTheirMass) {
  ASSERT_EQ(Add({{1000.00, 200}}, 5), S_OK);
  // 1000.03 is 30 ppm from its neighbours in fractions 5 and 7 and joins them. 1000.12 is 120 ppm
  // from those and 90 ppm from 1000.03, over the limit of 50 either way.
  ASSERT_EQ(Add({{1000.03, 400}, {1000.12, 300}}, 6), S_OK);
  ASSERT_EQ(Add({{1000.00, 200}}, 7), S_OK);
  std::vector<Rec> recs;
  ASSERT_EQ(Select(Plain().Get(), &recs), S_OK);
  ASSERT_EQ(recs.size(), 2u);
  // Both compounds have their apex in fraction 6; sorting by mass makes the checks independent of
  // the order in which strength puts them.
  std::sort(recs.begin(), recs.end(), [](const Rec& a, const Rec& b) { return a.mass < b.mass; });
  EXPECT_NEAR(recs[0].mass, 1000.03, 1e-3);  // the apex of the merged compound
  EXPECT_EQ(recs[0].fraction, 6);
  EXPECT_NEAR(recs[1].mass, 1000.12, 1e-3);
}

TEST_F(LCMSPicker, RepeatedMassInOneSpotIsTakenOnce) {
  // Two LC/MS peaks of one mass that never merged (fractions too far apart) but share their apex fraction are
  // impossible; two of one mass in one list are not: the first in height order is kept.
  ASSERT_EQ(Add({{1000.0, 900}, {1000.0, 800}}, 3), S_OK);
  auto set = Plain();
  std::vector<Rec> recs;
  ASSERT_EQ(Select(set.Get(), &recs), S_OK);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].mass, 1000.0);
}

TEST_F(LCMSPicker, IcatPairsGiveRatiosMedianAndHistogram) {
  // Light and heavy member lie 9.0 apart, the single tag of Icat(), and share their fractions. The
  // ratio is heavy over light: 800 / 400 = 2.
  Elute(1000.0, 5, {200, 400, 200});
  Elute(1009.0, 5, {400, 800, 400});
  Elute(1500.0, 5, {300, 300, 300});  // no partner: a singleton
  std::vector<Rec> recs;
  ComPtr<INQParameterSet> stats;
  ASSERT_EQ(Select(Icat().Get(), &recs, &stats), S_OK);
  // One pair, ratio 2: the median normalises it to 1, within the 50 % window, and its heavy member is picked.
  EXPECT_EQ(recs, (std::vector<Rec>{{1009.0, splICATMostIntense, 0, 6, 6}}));
  EXPECT_DOUBLE_EQ(RealParam(stats.Get(), "SPLICATOutputMedian"), 2.0);
  Bstr xs("SPLICATHistogramXvals"), ys("SPLICATHistogramYvals");
  Variant x, y;
  ASSERT_EQ(stats->get_Value(&xs, &x), S_OK);
  ASSERT_EQ(stats->get_Value(&ys, &y), S_OK);
  // Icat() sets no bin count, so the 20 values here show the default.
  EXPECT_EQ(Values(x), std::vector<double>(20, 2.0));  // one ratio: every bin edge is that ratio
  std::vector<double> counts(20, 0.0);
  counts[0] = 1;
  EXPECT_EQ(Values(y), counts);
  // Bin counts the histogram cannot take are refused, not allocated.
  for (const int32_t bins : {0, -3, 32768, 2000000000}) {
    auto set = Icat();
    Insert(set.Get(), "SPLICATDistribHistBinNum", Variant(bins));
    EXPECT_EQ(Select(set.Get(), &recs), E_INVALIDARG) << bins;
  }
  auto widest = Icat();
  Insert(widest.Get(), "SPLICATDistribHistBinNum", Variant(int32_t{32767}));
  ASSERT_EQ(Select(widest.Get(), &recs, &stats), S_OK);
  ASSERT_EQ(stats->get_Value(&ys, &y), S_OK);
  EXPECT_EQ(Values(y).size(), 32767u);

  auto singlets = Icat();
  Insert(singlets.Get(), "SPLICATPkType", Variant(int32_t{8}));
  ASSERT_EQ(Select(singlets.Get(), &recs), S_OK);
  EXPECT_EQ(recs, (std::vector<Rec>{{1500.0, splICATSinglet, 0, 5, 5}}));  // equal heights: the first apex stays

  auto differential = Icat();
  // After correction by the median the only pair has ratio 1 and so is not differential. Asking
  // for differential pairs leaves nothing to pick, which is an error and not an empty result.
  Insert(differential.Get(), "SPLICATIsExprDependent", Variant(true));
  EXPECT_EQ(Select(differential.Get(), &recs, &stats), SPL_E_NO_PASSING_ODEALG_PEAKS);

  auto unknown = Icat();
  Insert(unknown.Get(), "SPLICATPkType", Variant(int32_t{16}));
  EXPECT_EQ(Select(unknown.Get(), &recs, &stats), E_FAIL);
  EXPECT_DOUBLE_EQ(RealParam(stats.Get(), "SPLICATOutputMedian"), 2.0);  // written before the type was refused
}

TEST_F(LCMSPicker, IcatStatisticsChooseByCorrectedRatio) {
  // Four pairs, ratios 0.5, 1, 2, 4 (median 2): with a 50 % window only the pair of ratio 2 is not differential.
  const double ratios[] = {0.5, 1.0, 2.0, 4.0};
  // The pairs sit 100 Da and ten fractions apart, at fractions 0 to 2, 10 to 12 and so on, so no
  // member can find a partner in another pair.
  for (int k = 0; k < 4; ++k) {
    const double light = 1000.0 + 100 * k;
    Elute(light, 10 * k, {2000, 4000, 2000});
    Elute(light + 9.0, 10 * k, {2000 * ratios[k], 4000 * ratios[k], 2000 * ratios[k]});
  }
  std::vector<Rec> recs;
  ComPtr<INQParameterSet> stats;
  ASSERT_EQ(Select(Icat().Get(), &recs, &stats), S_OK);
  // With an even number of ratios the upper of the two middle ones is the median, here 2 and not
  // the mean 1.5. The corrected ratios are then 0.25, 0.5, 1 and 2.
  EXPECT_DOUBLE_EQ(RealParam(stats.Get(), "SPLICATOutputMedian"), 2.0);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].mass, 1209.0);
  auto differential = Icat();
  Insert(differential.Get(), "SPLICATIsExprDependent", Variant(true));
  ASSERT_EQ(Select(differential.Get(), &recs, &stats), S_OK);
  std::vector<double> masses;
  for (const Rec& r : recs) masses.push_back(r.mass);
  std::sort(masses.begin(), masses.end());
  // The pair of ratio 1 has equal members and yields the lighter, 1100.0. For ratio 0.5 the light
  // member is stronger, 4000 to 2000; for ratio 4 the heavy one is, which gives 1309.0.
  EXPECT_EQ(masses, (std::vector<double>{1000.0, 1100.0, 1309.0}));  // the lighter member when it is stronger
}

TEST_F(LCMSPicker, PartnersAreFoundByApexMassEvenWhenTheMeanMassDrifts) {
  // The heavy compound's apex is 1009.0, but a weaker shoulder at 1009.04 pulls its mean mass outside the tag
  // window; the partner search keys on apex masses.
  Elute(1000.0, 5, {200, 400, 200});
  // The shoulder is about 40 ppm away and merges. The plain mean of the three masses is about
  // 1009.027 and the area-weighted one 1009.024, both more than 0.02 beyond a difference of 9.0.
  // The apex fraction is added first, so the lists don't arrive in fraction order.
  ASSERT_EQ(Add({{1009.0, 800}}, 6), S_OK);
  ASSERT_EQ(Add({{1009.04, 600}}, 5), S_OK);
  ASSERT_EQ(Add({{1009.04, 600}}, 7), S_OK);
  std::vector<Rec> recs;
  ASSERT_EQ(Select(Icat().Get(), &recs), S_OK);
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].mass, 1009.0);
  EXPECT_EQ(recs[0].type, splICATMostIntense);
}

TEST_F(LCMSPicker, TracesAreWrittenVerbatim) {
  RecordingLog log;
  ASSERT_EQ(picker->SetRTLogPtr(log.Log()), S_OK);
  Elute(1000.0, 5, {200, 400, 200});
  // 1027.0 is three tags of 9.0 above 1000.0, so the pair is found only because Icat(3) allows up
  // to three. The two calls make six lists over three fractions, and the trace counts all six.
  Elute(1027.0, 5, {400, 800, 400});
  std::vector<Rec> recs;
  ASSERT_EQ(Select(Icat(3).Get(), &recs), S_OK);
  const std::string text = log.Close();
  // Each text is looked for on its own anywhere in the log, so neither the order of the traces nor
  // further lines between them are checked.
  for (const char* line : {
           "RTLog initialized for DLL NQSPL interface INQLCMSPrecursorPicker.\r\n",
           "NQLCMSPrecursorPicker.AddData() peaklist index 5 of fraction 5 has 1 peaks\r\n",
           "NQLCMSPrecursorPicker.AddData() precursor tolerance of 50.000000 ppm and 2 max fraction gap\r\n",
           "NQLCMSPrecursorPicker.AddData() has added 6 fractions.\r\n",
           "Entering NQLCMSPrecursorPicker.SelectICATPrecursors\r\n",
           "Mass\tStart Fraction\tEnd Fraction\tApex Fraction\tHeight\tS/N\tArea\r\n",
           "1027\t5\t7\t6\t800\t20\t1600\r\n",
           "Acquire strongest first? =  1.\r\n",
           "SPLICATPkType = 4\r\n",
           "ICAT Mass 9.000000 +/- 0.020000, multiple limit = 3\r\n",
           "Match found:  mass  = 1027.000000, second mass = 1000.000000, numTags = 3, fraction = 6\r\n",
           "Median ICAT ratio found is 2.000000\r\n",
           "ICAT pair high cutoff ratio is 1.500000\r\n",
           "Non-Differentially Expressed Pairs.\r\n",
           "corrected ratio = 1.000000, other peak mass = 1000.000000\r\n ",
           "Number of ICAT precursors before assigning to spots for aquisition: 1\r\n",
           "1 LC/MS peaks selected for MS/MS.\r\n",
           "Precursor 1027.0000, fraction 6, spot index 6, peak index in peak list 0.\r\n",
           "Histogram Output.\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(LCMSPicker, MismatchedTagListsFailWithTheirTraces) {
  RecordingLog log;
  ASSERT_EQ(picker->SetRTLogPtr(log.Log()), S_OK);
  // One compound is stored so that the error codes below come from the parameter checks and not
  // from an empty store.
  Elute(1000.0, 5, {900});
  auto tols = Icat();
  Insert(tols.Get(), "SPLICATPairMassDeltaTol", Vec({0.02, 0.03}));
  std::vector<Rec> recs;
  EXPECT_EQ(Select(tols.Get(), &recs), SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES);
  auto multipliers = Icat();
  Insert(multipliers.Get(), "SPLICATPairMassDeltaMultiplier", Vec({1, 2}, VT_I4));
  EXPECT_EQ(Select(multipliers.Get(), &recs), E_INVALIDARG);
  auto realMultipliers = Icat();
  // The count is right this time, one multiplier for one tag, but Vec() makes real numbers by
  // default and integers are required.
  Insert(realMultipliers.Get(), "SPLICATPairMassDeltaMultiplier", Vec({1}));
  EXPECT_EQ(Select(realMultipliers.Get(), &recs), E_INVALIDARG);
  auto exclusions = Plain();
  Insert(exclusions.Get(), "SPLPrecPickExclusionMasses", Vec({900.0, 950.0}));
  Insert(exclusions.Get(), "SPLPrecPickExclusionMassTolerances", Vec({0.1}));
  EXPECT_EQ(Select(exclusions.Get(), &recs), SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES);
  const std::string text = log.Close();
  // The HRESULT texts stop at " at ", which leaves the source position that follows out of the
  // comparison.
  for (const char* line : {
           "Missmatch between number of mass tags and their tolerances.\r\n",
           "HRESULT: SPL_E_NUM_TOLER_VALS_NOTEQ_NUM_MASSES(0xE0041A04) at ",
           "Message:Missmatch between number of tags and their multipliers.\r\n at ",
           "HRESULT: E_INVALIDARG(0x80070057) at ",
           "Missmatch between number of exclusion masses and tolerances.\r\n",
           " in NQSpl\\NQLCMSPrecursorPicker\r\n",
       })
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(LCMSPicker, ASelectionDuringAddDataIsSerialised) {
  // Fraction 0 is stored before the thread starts; otherwise the first selection could meet an
  // empty store and fail.
  Elute(1000.0, 0, {900});
  std::thread adder([&] {
    // Masses move by 1 and 3 Da per fraction, over 900 ppm, so nothing merges across fractions.
    // With at most two peaks per spot the limit of five never cuts in, so the number selected
    // cannot fall as lists arrive.
    for (LONG f = 1; f < 60; ++f) Add({{1000.0 + f, 500.0 + f}, {2000.0 + 3 * f, 700}}, f);
  });
  size_t last = 0;
  for (int k = 0; k < 60; ++k) {
    std::vector<Rec> recs;
    ASSERT_EQ(Select(Plain().Get(), &recs), S_OK);
    EXPECT_GE(recs.size(), last);  // the store only grows
    last = recs.size();
  }
  // The thread uses the fixture's picker and has to end before the test does.
  adder.join();
}

TEST_F(LCMSPicker, InterfaceOddsAndEnds) {
  ComPtr<ISupportErrorInfo> errors;
  ASSERT_EQ(picker->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(errors.GetAddressOf())), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_INQLCMSPrecursorPicker), S_OK);
  EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  auto invalid = NewSet();
  EXPECT_EQ(picker->ValidateParams(NewSet().Get(), invalid.Get()), S_OK);
  EXPECT_EQ(Names(invalid.Get()).size(), 0u);
  // The address of a plain int stands in for a log. The call must recognise that it isn't one and
  // refuse it without installing it, which the null from GetRTLog() shows.
  int notALog = 0;
  EXPECT_EQ(picker->SetRTLogPtr(reinterpret_cast<RTLog*>(&notALog)), E_INVALIDARG);
  EXPECT_EQ(nqspl::GetRTLog(), nullptr);
  EXPECT_EQ(picker->SetRTLogPtr(nullptr), S_OK);
  Variant out;
  INQParameterSet* stats = nullptr;
  EXPECT_EQ(picker->SelectPrecursorMassData(nullptr, &out, &stats), E_POINTER);
  EXPECT_EQ(picker->AddData(nullptr, nullptr, nullptr), E_POINTER);
  // A fraction number that is there but unreadable fails the call instead of standing in for the count.
  auto set = NewSet();
  Insert(set.Get(), "SPLOptimPrecPickPrecursorGap", Variant(50.0));
  Insert(set.Get(), "SPLFractionNum", Variant("third"));
  NQPeakListPeakStr peak{};
  peak.centroidCoordinate = 1000;
  // Area and S/N are well above what Plain() asks for, so if the refused call had stored the peak,
  // the selection at the end would find it and not report an empty store.
  peak.clusterArea = peak.signalToNoise = 900;
  auto list = ListOf({peak});
  EXPECT_EQ(picker->AddData(set.Get(), list.Get(), nullptr), DISP_E_TYPEMISMATCH);
  std::vector<Rec> recs;
  EXPECT_EQ(Select(Plain().Get(), &recs), SPL_E_NO_PASSING_ODEALG_PEAKS);
}
