/*
 * Tests automatic recalibration through its COM interface, both against a calibration object and
 * in the generic form that corrects a peak list alone, and checks the validation of settings. The
 * fixture builds peak lists, calibrations and a complete set of settings; a test changes single
 * settings, runs the correction and reads the resulting list back as plain records. A peak's
 * reference mass tells whether it was matched and survived outlier removal. Several tests go on
 * changing one settings object, so their later steps depend on the earlier ones.
 */
#include "NQSpl/CNQAutoCalibrate.h"
#include "NQSpl/tests/SplServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"
#include "calibration_mgmt/INQCalibration.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/Bstr.h"

#include <cmath>
#include <cstring>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

// Expected both as the result when a required setting is absent and as the reason recorded for it
// in the invalid set.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);

// The defaults pass the filters of Settings (S/N 10 against a minimum of 5, isotopic flag 1), so a
// test spells out only what it varies.
struct Peak {
  double centroid;
  float sn = 10;
  LONG isotopic = 1;
  float reference = 7;  // recognisable: the generic correction keeps it on unmatched peaks
};

class AutoCalibrate : public SplServerFixture {
 protected:
  // A fatal failure here keeps the test body from running, so tests use cal_ without checking it.
  void SetUp() override {
    SplServerFixture::SetUp();
    auto auto_ = Create<INQAutoCalibrate>("NQSPL.NQAutoCalibrate");
    ASSERT_TRUE(auto_);
    cal_ = auto_;
  }

  // Everything but the coefficients is fixed, so two calibrations made here differ in those alone.
  // EXPECT is used because ASSERT cannot return from a function with a result.
  static ComPtr<INQCalibration> Calibration(const std::vector<double>& coeffs) {
    auto set = NewSet();
    Put(set.Get(), "IRCInstrumentSerialNumber", Variant("SN-4021"));
    Put(set.Get(), "IRCCalibrationEquationId", Variant(int32_t{10}));
    Put(set.Get(), "IRCIonAnalysisMode", Variant(int32_t{2}));
    Put(set.Get(), "IRCDefaultCalibrationCoefficients", Vec(coeffs));
    auto cal = Create<INQCalibration>("NQCalibrationMgmt.NQCalibration.1");
    EXPECT_EQ(cal->SetParams(set.Get(), nullptr), S_OK);
    return cal;
  }

  static ComPtr<INQPeakList> List(const std::vector<Peak>& peaks) {
    auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
    // A new list's empty data array already carries the record type, which is taken from there to
    // create the filled array.
    Variant empty;
    EXPECT_EQ(list->GetData(nullptr, &empty), S_OK);
    IRecordInfo* info = nullptr;
    EXPECT_EQ(SafeArrayGetRecordInfo(empty.parray, &info), S_OK);
    Variant records;
    records.parray = SafeArrayCreateVectorEx(VT_RECORD, 0, static_cast<ULONG>(peaks.size()), info);
    records.vt = VT_ARRAY | VT_RECORD;
    // SafeArrayGetRecordInfo handed out a reference; the new array holds its own.
    info->Release();
    NQPeakListPeakStr* r = nullptr;
    SafeArrayAccessData(records.parray, reinterpret_cast<void**>(&r));
    for (size_t i = 0; i < peaks.size(); ++i) {
      // The list stores floats, so the centroid is rounded here, and tests that need exact
      // equality cast their expected values likewise.
      const auto c = static_cast<float>(peaks[i].centroid);
      r[i].centroidCoordinate = c;
      // Fixed distances from the centroid let tests see whether the apex and edges move with it:
      // the peak width starts as 0.1.
      r[i].apexCoordinate = c + 0.001f;
      r[i].leftEdgeX = c - 0.05f;
      r[i].rightEdgeX = c + 0.05f;
      r[i].height = 100;
      r[i].signalToNoise = peaks[i].sn;
      r[i].isotopicFlag = peaks[i].isotopic;
      r[i].referenceMass = peaks[i].reference;
    }
    SafeArrayUnaccessData(records.parray);
    EXPECT_EQ(list->SetData(&records), S_OK);
    // A recognisable identifier, looked for later as the source identifier of the result list.
    Variant id;
    id.vt = VT_I4;
    id.lVal = 4711;
    list->put_PeakListId(&id);
    return list;
  }

  static std::vector<NQPeakListPeakStr> Records(INQPeakList* list) {
    Variant v;
    EXPECT_EQ(list->GetData(nullptr, &v), S_OK);
    // Stays -1 if the bound cannot be read, and is -1 for an empty array, so the loop below then
    // copies nothing.
    LONG hi = -1;
    SafeArrayGetUBound(v.parray, 1, &hi);
    NQPeakListPeakStr* r = nullptr;
    SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&r));
    std::vector<NQPeakListPeakStr> out;
    for (LONG i = 0; i <= hi; ++i) {
      out.push_back(r[i]);
      // The struct copy takes over only the pointer, and the string belongs to the array; nulling
      // it keeps the returned records from referring to it.
      out.back().label = nullptr;
    }
    SafeArrayUnaccessData(v.parray);
    return out;
  }

  // Every setting, with the given reference masses, equal weights and Da matching of 0.5.
  static ComPtr<INQParameterSet> Settings(const std::vector<double>& refs) {
    auto set = NewSet();
    Put(set.Get(), "SPLAutoCalMatchingAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalFitAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalMinSN", Variant(5.0));
    Put(set.Get(), "SPLAutoCalSelectMono", Variant(false));
    Put(set.Get(), "SPLAutoCalRefMasses", Vec(refs));
    // Units 0 are Da and 1 are ppm, for matching and outliers alike: here peaks match within 0.5
    // Da and outliers are judged at 10 ppm.
    Put(set.Get(), "SPLAutoCalMatchTolUnits", Variant(int32_t{0}));
    Put(set.Get(), "SPLAutoCalMatchTolerance", Variant(0.5));
    // Low enough that tests with only two or three matches are not refused for their number.
    Put(set.Get(), "SPLAutoCalMinPeaks", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalWeightsMethod", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{1}));
    Put(set.Get(), "SPLAutoCalOutlierTolerance", Variant(10.0));
    return set;
  }
  // For settings that Settings already holds; a name it lacks, such as SPLAutoCalRefMasses2, can
  // be added with Put alone.
  static void Set(INQParameterSet* set, const char* name, const Variant& value) {
    Bstr n(name);
    set->DeleteParameter(&n);  // a new value may be of another type
    Put(set, name, value);
  }

  // The generic correction's centroids for the peaks and settings.
  HRESULT Generic(const std::vector<Peak>& peaks, INQParameterSet* settings, std::vector<NQPeakListPeakStr>* out) {
    // Each call builds a new list, so repeated runs in one test do not build on an earlier
    // correction. On failure *out keeps its old content and no result list may be handed out.
    auto list = List(peaks);
    ComPtr<INQPeakList> result;
    const HRESULT hr = cal_->AutoCalibrateGeneric(settings, list.Get(), result.GetAddressOf());
    if (SUCCEEDED(hr))
      *out = Records(result.Get());
    else
      EXPECT_FALSE(result);
    return hr;
  }

  ComPtr<INQAutoCalibrate> cal_;
};

}  // namespace

TEST_F(AutoCalibrate, RecalibratesRemovesOutliersAndLeavesTheSourcesAlone) {
  // The source calibration is wrong in its first two coefficients (45.05 for 45.0 and 1.10005e-6
  // for 1.1e-6); the third is the same in both.
  const std::vector<double> truth{45.0, 1.1e-6, 2e-5}, off{45.05, 1.10005e-6, 2e-5};
  auto trueCal = Calibration(truth), srcCal = Calibration(off);
  // Peaks at known masses as the source calibration sees them.
  std::vector<double> masses, observed;
  std::vector<Peak> peaks;
  // Each mass becomes a time by the true calibration and is read back by the wrong one. The masses
  // run from 1000 to about 2999.5, more than 33 apart, so a 0.5 Da window cannot reach a
  // neighbouring peak.
  for (int i = 0; i < 60; ++i) {
    const double m = 1000 + 33.3 * i + 0.01 * i * i;
    double t = 0, o = 0;
    ASSERT_EQ(trueCal->MassToTime(m, &t), S_OK);
    ASSERT_EQ(srcCal->TimeToMass(t, &o), S_OK);
    ASSERT_LT(std::fabs(o - m), 0.4) << m;  // within the matching window
    masses.push_back(m);
    observed.push_back(o);
    peaks.push_back({o});
  }
  std::vector<double> refs;
  // Indices 0, 3, ... 57 give 20 good references. 10, 31 and 50 are not multiples of 3, so those
  // peaks have only a planted reference, which lies about 0.07 to 0.13 Da from the true mass.
  for (int i = 0; i < 60; i += 3) refs.push_back(masses[i]);
  for (int i : {10, 31, 50}) refs.push_back(masses[i] * (1 + 50e-6));  // three planted outliers of 50 ppm
  auto list = List(peaks);
  const auto before = Records(list.Get());
  ComPtr<INQParameterSet> calBefore;
  ASSERT_EQ(srcCal->GetParams(calBefore.GetAddressOf()), S_OK);

  ComPtr<INQCalibration> resultCal;
  ComPtr<INQPeakList> resultList;
  ASSERT_EQ(cal_->AutoCalibrate(Settings(refs).Get(), srcCal.Get(), list.Get(), resultCal.GetAddressOf(),
                                resultList.GetAddressOf()),
            S_OK);
  const auto after = Records(resultList.Get());
  ASSERT_EQ(after.size(), 60u);
  int kept = 0;
  for (int i = 0; i < 60; ++i) {
    // Holds for unmatched peaks and outliers too: the correction applies to the whole list, to
    // within 1 ppm of the true mass.
    EXPECT_NEAR(after[i].centroidCoordinate, masses[i], 1e-6 * masses[i]) << i;
    // Wider than the centroid's limit because the apex was placed 0.001 above the centroid.
    EXPECT_NEAR(after[i].apexCoordinate, masses[i], 2e-3) << i;
    const bool outlier = i == 10 || i == 31 || i == 50;
    // With a calibration, peaks without a surviving match get 0, whereas the generic correction
    // leaves their 7 in place.
    if (outlier || i % 3 != 0) {
      EXPECT_EQ(after[i].referenceMass, 0) << i;
    } else {
      ++kept;
      EXPECT_EQ(after[i].referenceMass, static_cast<float>(masses[i])) << i;
      // The survivors must meet the outlier tolerance of 10 ppm after the correction.
      EXPECT_LE(std::fabs(after[i].centroidCoordinate - after[i].referenceMass) / masses[i] * 1e6, 10) << i;
    }
    EXPECT_EQ(after[i].height, 100);
  }
  // 23 references went in; the three planted ones must be gone and no good one lost.
  EXPECT_EQ(kept, 20);
  Variant source;
  ASSERT_EQ(resultList->get_SourcePeakListId(&source), S_OK);
  EXPECT_EQ(source.lVal, 4711);

  // Nothing of the sources changed.
  const auto unchanged = Records(list.Get());
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(unchanged[i].centroidCoordinate, before[i].centroidCoordinate);
    EXPECT_EQ(unchanged[i].referenceMass, 7);
  }
  // Mass 2000 belongs to none of the peaks, so this tests the new calibration itself. It must come
  // within 0.002, while the source calibration, asked again after the run, is still off by more
  // than 0.01.
  double t = 0, o = 0;
  ASSERT_EQ(trueCal->MassToTime(2000, &t), S_OK);
  ASSERT_EQ(srcCal->TimeToMass(t, &o), S_OK);
  double again = 0;
  ASSERT_EQ(resultCal->TimeToMass(t, &again), S_OK);
  EXPECT_NEAR(again, 2000, 2000e-6);
  EXPECT_GT(std::fabs(o - 2000), 0.01);
}

TEST_F(AutoCalibrate, MatchingRules) {
  // ppm window of 10 around 1000: [999.99, 1000.01]; S/N exactly the minimum counts; a repeated reference once.
  std::vector<Peak> peaks{{999.985}, {999.995}, {1000.0}, {1000.0095, 5}, {1000.02}, {1500, 4.9}, {2000}};
  auto settings = Settings({1000, 1000, 2000, 1500});
  Set(settings.Get(), "SPLAutoCalMatchTolUnits", Variant(int32_t{1}));
  Set(settings.Get(), "SPLAutoCalMatchTolerance", Variant(10.0));
  Set(settings.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{0}));
  // The matched peaks lie at most 0.0095 from their reference, so with 1 Da the outlier step
  // removes none and the result shows the matching alone.
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(1.0));
  // A second list in single precision that repeats 2000 from the first: both lists are read, and a
  // repeat across them does no harm.
  Put(settings.Get(), "SPLAutoCalRefMasses2", Vec({2000}, VT_R4));
  std::vector<NQPeakListPeakStr> out;
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  // 999.985 and 1000.02 fall outside the window and 1500 has an S/N of 4.9 below the minimum of 5,
  // so these three keep 7. The one reference at 1000 matches all three peaks inside its window,
  // including the one with an S/N of exactly 5.
  const std::vector<float> expected{7, 1000, 1000, 1000, 7, 7, 2000};
  for (size_t i = 0; i < peaks.size(); ++i) EXPECT_EQ(out[i].referenceMass, expected[i]) << i;

  // Monoisotopic only.
  peaks[2].isotopic = 0;
  // The flag was ignored while this was false. Now peak 2, though exactly at 1000, is passed over,
  // and peak 1 still matches.
  Set(settings.Get(), "SPLAutoCalSelectMono", Variant(true));
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  EXPECT_EQ(out[2].referenceMass, 7);
  EXPECT_EQ(out[1].referenceMass, 1000);
}

TEST_F(AutoCalibrate, GenericCorrectionForms) {
  // Three matches: linear in the mass (observed = 0.999 * reference + 0.2).
  std::vector<Peak> peaks;
  // Gives 999.2, 1498.7, 1998.2 and 2497.7. The last has no reference, so its corrected position
  // shows the fit carried beyond the matched range.
  for (double r : {1000.0, 1500.0, 2000.0, 2500.0}) peaks.push_back({0.999 * r + 0.2});
  auto settings = Settings({1000, 1500, 2000});
  Set(settings.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{0}));
  // So tight that the matches survive only if the fit really is linear: a single offset would
  // leave errors of up to 0.5.
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(0.01));
  // The peaks lie 0.8, 1.3 and 1.8 below their references, beyond the default window of 0.5.
  Set(settings.Get(), "SPLAutoCalMatchTolerance", Variant(3.0));
  std::vector<NQPeakListPeakStr> out;
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  EXPECT_NEAR(out[3].centroidCoordinate, 2500, 2e-3);
  EXPECT_EQ(out[3].referenceMass, 7);  // unmatched: kept

  // Two matches in Da: one offset for every position (the masses keep their spread).
  Set(settings.Get(), "SPLAutoCalRefMasses", Vec({1000, 1500}));
  // The two offsets, 0.8 and 1.3, differ from their mean by 0.25, so neither match may be dropped
  // at this limit.
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(5.0));
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  // (0.8 + 1.3) / 2 = 1.05; the peak at 999.2 moves to 1000.25.
  const double shift = ((1000 - (0.999 * 1000 + 0.2)) + (1500 - (0.999 * 1500 + 0.2))) / 2;
  for (size_t i = 0; i < peaks.size(); ++i) {
    EXPECT_NEAR(out[i].centroidCoordinate, peaks[i].centroid + shift, 2e-3) << i;
    // A pure offset moves both edges alike, so the width stays 0.1.
    EXPECT_NEAR(out[i].rightEdgeX - out[i].leftEdgeX, 0.1, 1e-3) << i;
  }
  // ... and in ppm one factor.
  Set(settings.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{1}));
  // The matches are off by some 800 to 870 ppm, well inside this limit.
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(5000.0));
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  // Taken from the first peak and then required of the others, so the test does not depend on how
  // the factor is averaged.
  const double factor = out[0].centroidCoordinate / static_cast<float>(peaks[0].centroid);
  for (size_t i = 0; i < peaks.size(); ++i)
    EXPECT_NEAR(out[i].centroidCoordinate, static_cast<float>(peaks[i].centroid) * factor, 2e-3) << i;
  // Without this, a run that corrected nothing would pass the loop above.
  EXPECT_NE(factor, 1.0);
}

TEST_F(AutoCalibrate, OutlierRemovalOrderAndDuplicatePeaks) {
  // Two equally bad matches: the first is removed, then the rest fit exactly.
  std::vector<Peak> peaks{{1000}, {1100}, {1200}, {1300}, {1400}, {1500}};
  // The references at 1100 and 1400 are 0.01 too high and lie symmetrically about the middle. With
  // equal weights the first fit is off by 0.0033 throughout, leaving 0.0067 at both, above the
  // limit of 0.005. With 1100 gone the error at 1400 is still about 0.0070, so it goes next; the
  // other four then fit exactly.
  auto settings = Settings({1000, 1100.01, 1200, 1300, 1400.01, 1500});
  Set(settings.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{0}));
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(0.005));
  std::vector<NQPeakListPeakStr> out;
  ASSERT_EQ(Generic(peaks, settings.Get(), &out), S_OK);
  EXPECT_EQ(out[1].referenceMass, 7);
  EXPECT_EQ(out[4].referenceMass, 7);
  for (int i : {0, 2, 3, 5}) EXPECT_EQ(out[i].referenceMass, static_cast<float>(peaks[i].centroid)) << i;

  // One peak matched by two references next to each other: the one with the larger Da error goes.
  std::vector<Peak> shared{{1000}, {1200}, {1400}, {1600}};
  settings = Settings({1000, 1200, 1400, 1599.8, 1600.1});
  Set(settings.Get(), "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{0}));
  // Both references lie within 0.5 Da of the peak at 1600, and this limit is wide enough that
  // neither is dropped as an outlier; only the rule for shared peaks acts.
  Set(settings.Get(), "SPLAutoCalOutlierTolerance", Variant(1.0));
  ASSERT_EQ(Generic(shared, settings.Get(), &out), S_OK);
  // The fit over all five matches decides: the later one goes unless the earlier has the smaller error.
  std::vector<double> fit;
  // Repeats the fit with the peak positions as x and the references as y; 1600 appears twice
  // because both its matches take part.
  ASSERT_EQ(nqspl::FitWeightedPolynomial({1000, 1200, 1400, 1600, 1600}, {1000, 1200, 1400, 1599.8, 1600.1},
                                         std::vector<double>(5, 1.0), &fit),
            S_OK);
  double at = 0, power = 1;
  // Coefficients run from the constant term upwards, so power goes 1, 1600 and so on; the result
  // is the fitted mass at the shared peak.
  for (double c : fit) at += c * power, power *= 1600;
  const double kept = std::fabs(at - 1599.8) >= std::fabs(at - 1600.1) ? 1599.8 : 1600.1;
  // The reference mass is stored as a float, so the value is compared with a small tolerance.
  EXPECT_NEAR(out[3].referenceMass, kept, 1e-3);
  for (int i : {0, 1, 2}) EXPECT_EQ(out[i].referenceMass, static_cast<float>(shared[i].centroid)) << i;
}

TEST_F(AutoCalibrate, RefusalsHandOutNothing) {
  auto srcCal = Calibration({45.0, 1.1e-6, 2e-5});
  std::vector<Peak> four{{1000}, {1100}, {1200}, {1300}};
  auto list = List(four);
  // Runs both forms of the correction on the same settings and requires the same error from both.
  // The output pointers start at an invalid non-null value, so the checks for null prove that a
  // refused call resets them.
  auto run = [&](INQParameterSet* settings) {
    INQCalibration* c = reinterpret_cast<INQCalibration*>(1);
    INQPeakList* l = reinterpret_cast<INQPeakList*>(1);
    const HRESULT hr = cal_->AutoCalibrate(settings, srcCal.Get(), list.Get(), &c, &l);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(l, nullptr);
    INQPeakList* g = reinterpret_cast<INQPeakList*>(1);
    EXPECT_EQ(cal_->AutoCalibrateGeneric(settings, list.Get(), &g), hr);
    EXPECT_EQ(g, nullptr);
    return hr;
  };
  const std::vector<double> refs{1000, 1100, 1200, 1300};
  // Four peaks and four references give four matches, one short of the five required in the first
  // case. Wrong types of the mass list are told apart: an integer or text gives E_INVALIDARG, a
  // lone double E_FAIL.
  struct Case {
    const char* name;
    const char* parameter;
    Variant value;
    HRESULT expected;
  } cases[] = {
      {"too few matches", "SPLAutoCalMinPeaks", Variant(int32_t{5}), E_FAIL},
      {"matching algorithm", "SPLAutoCalMatchingAlgorithm", Variant(int32_t{1}), E_INVALIDARG},
      {"fit algorithm", "SPLAutoCalFitAlgorithm", Variant(int32_t{1}), E_INVALIDARG},
      {"weights method", "SPLAutoCalWeightsMethod", Variant(int32_t{2}), E_INVALIDARG},
      {"outlier units", "SPLAutoCalOutlierToleranceUnits", Variant(int32_t{2}), E_INVALIDARG},
      {"masses of I4", "SPLAutoCalRefMasses", Variant(int32_t{1000}), E_INVALIDARG},
      {"masses as text", "SPLAutoCalRefMasses", Variant("1000"), E_INVALIDARG},
      {"masses without an array", "SPLAutoCalRefMasses", Variant(1000.0), E_FAIL},
  };
  for (auto& c : cases) {
    // New settings for each case, so only the named parameter is wrong.
    auto settings = Settings(refs);
    Set(settings.Get(), c.parameter, c.value);
    EXPECT_EQ(run(settings.Get()), c.expected) << c.name;
  }
  auto missing = Settings(refs);
  Bstr gone("SPLAutoCalMinSN");
  ASSERT_EQ(missing->DeleteParameter(&gone), S_OK);
  // The error for the absent setting comes through unchanged.
  EXPECT_EQ(run(missing.Get()), kNotFound);
  INQPeakList* l = nullptr;
  EXPECT_EQ(cal_->AutoCalibrateGeneric(Settings(refs).Get(), nullptr, &l), E_POINTER);
  // The list was shared by all the runs above, and its reference mass is still the initial 7.
  EXPECT_EQ(Records(list.Get())[0].referenceMass, 7);
}

TEST_F(AutoCalibrate, ValidateParamsListsBadReferenceMasses) {
  // Reads the reason recorded with an invalid entry; a name that was not recorded fails the test
  // here.
  auto info = [](INQParameterSet* set, const char* name) {
    Bstr n(name);
    Variant v;
    EXPECT_EQ(set->get_Info(&n, &v), S_OK) << name;
    return v.lVal;
  };
  auto good = Settings({1000});
  auto invalid = NewSet();
  EXPECT_EQ(cal_->ValidateParams(good.Get(), invalid.Get()), S_OK);

  // The second mass list is optional, as the run above passed without it, but it is checked when
  // present.
  Put(good.Get(), "SPLAutoCalRefMasses2", Variant("text"));
  EXPECT_EQ(cal_->ValidateParams(good.Get(), invalid.Get()), E_INVALIDARG);
  EXPECT_EQ(info(invalid.Get(), "SPLAutoCalRefMasses2"), E_INVALIDARG);

  auto badFirst = Settings({1000});
  Set(badFirst.Get(), "SPLAutoCalRefMasses", Variant("text"));
  // A name already in an invalid set keeps its first entry, so each case starts with an empty set
  // to show its own reason.
  auto second = NewSet();
  EXPECT_EQ(cal_->ValidateParams(badFirst.Get(), second.Get()), E_INVALIDARG);  // listed and refused
  EXPECT_EQ(info(second.Get(), "SPLAutoCalRefMasses"), E_INVALIDARG);

  auto noMasses = Settings({1000});
  Bstr name("SPLAutoCalRefMasses");
  ASSERT_EQ(noMasses->DeleteParameter(&name), S_OK);
  auto third = NewSet();
  EXPECT_EQ(cal_->ValidateParams(noMasses.Get(), third.Get()), kNotFound);
  EXPECT_EQ(info(third.Get(), "SPLAutoCalRefMasses"), kNotFound);

  auto badAlgorithm = Settings({1000});
  Set(badAlgorithm.Get(), "SPLAutoCalFitAlgorithm", Variant(int32_t{3}));
  auto fourth = NewSet();
  // Result and recorded reason differ here: the call returns E_FAIL, and the entry holds the more
  // specific code.
  EXPECT_EQ(cal_->ValidateParams(badAlgorithm.Get(), fourth.Get()), E_FAIL);
  EXPECT_EQ(info(fourth.Get(), "SPLAutoCalFitAlgorithm"), static_cast<LONG>(0xE0040204u));
  EXPECT_EQ(cal_->ValidateParams(nullptr, fourth.Get()), E_POINTER);
}
