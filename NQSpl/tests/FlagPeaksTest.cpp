/*
 * Checks the charge assignment, isotope cluster flagging, signal-to-noise update and parameter
 * validation offered by INQFlagPeaks. Most tests write the element file's path to the registry,
 * create the object, build a peak list and a parameter set, call CharacterizePeaks and read the
 * same list back, because results are written into the list in place. The element table is shared
 * by the process and loaded once, so the tests that count loads call ForgetElementTable first. The
 * spacing algorithm is also run directly on a plain array, without the object.
 */
#include "NQSpl/CNQFlagPeaks.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "platform/core/Registry.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTIsoCluster.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit_client/CZTMassSpectrum.h"

#include <cmath>
#include <thread>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

// Writes the element file's registry value (type as given).
void SetDictionary(const std::string& value, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  // ASSERT_EQ can only stand in a function returning void. On failure it leaves this helper alone,
  // so the calling test runs on with the failure recorded.
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Dunmere\\NQSPL", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
      ERROR_SUCCESS);
  // The size counts the terminating null, as REG_SZ data should: a value of 1100 characters is
  // stored as 1101 bytes.
  ASSERT_EQ(RegSetValueExA(key, "ElementalDictionary", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>(value.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A negative area means "same as the height", while an area of 0 is stored as a real 0. Mass,
// height and area are narrowed to float, which near mass 1500 has steps of about 0.00012, well
// inside the 0.01 tolerance the tests use. The signal-to-noise of 20 is the base for the values
// expected later.
NQPeakListPeakStr Peak(double mass, double height, double area = -1, LONG charge = 0) {
  NQPeakListPeakStr p{};
  p.centroidCoordinate = static_cast<float>(mass);
  p.apexCoordinate = p.centroidCoordinate;
  p.height = static_cast<float>(height);
  p.area = static_cast<float>(area < 0 ? height : area);
  p.signalToNoise = 20;
  p.chargeState = charge;
  return p;
}

class FlagPeaks : public PeakServerFixture {
 protected:
  void SetUp() override {
    PeakServerFixture::SetUp();
    ASSERT_EQ(RegSvr(std::string("'") + KORVANE_TOOLKIT_SERVER + "'"), 0);
  }
  // Writes a good registry value before each creation, so a test works whether or not an earlier
  // one has already loaded the table. EXPECT_EQ is used because a function that returns a value
  // cannot contain ASSERT_EQ.
  static ComPtr<INQFlagPeaks> Flagger() {
    SetDictionary(KORVANE_ELEMENTS_INI);
    ComPtr<INQFlagPeaks> flagger;
    EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), S_OK);
    return flagger;
  }
  static ComPtr<INQPeakList> List(const std::vector<NQPeakListPeakStr>& peaks) { return ListOf(peaks); }
  // The main program's six characterisation parameters (VT_UI2 codes).
  static ComPtr<INQParameterSet> DocumentSet(uint16_t zMax, double tol, uint16_t charge = 2, uint16_t mono = 1) {
    // Charge code 2 derives charges from peak spacing. Code 1 gives each peak the charge in
    // SPLFlagPeaksChargeState, which is left out here, so a test using code 1 must add it or
    // expect E_PARAMETER_NOT_FOUND.
    auto set = NewSet();
    Put(set.Get(), "SPLFlagPeaksChargeStateAlgorithm", Variant(charge));
    Put(set.Get(), "SPLFlagPeaksMaxChargeState", Variant(zMax));
    Put(set.Get(), "SPLFlagPeaksIsotopeSpacingTolerance", Variant(tol));
    Put(set.Get(), "SPLFlagPeaksMonoIsotopicAlgorithm", Variant(mono));
    Put(set.Get(), "SPLFlagPeaksAverageMolecularFormula", Variant("C6H5NO"));
    Put(set.Get(), "SPLFlagPeaksAverageMolecularAdduct", Variant("H"));
    return set;
  }
  static std::vector<LONG> Charges(INQPeakList* list) {
    std::vector<LONG> out;
    for (const auto& p : ReadPeaks(list)) out.push_back(p.chargeState);
    return out;
  }
};

}  // namespace

// The order of steps matters: once a load succeeds the registry is no longer read, so the bad
// values must come before the good one. The later success also shows that a failed load is not
// remembered as final.
TEST_F(FlagPeaks, CreationNeedsAGoodRegistryValueAndElementFile) {
  nqspl::ForgetElementTable();  // as the first creation of a process
  ComPtr<INQFlagPeaks> flagger;
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), E_FAIL);  // no value
  // The path is the good one; only the value type differs, so the type alone causes the refusal.
  SetDictionary(KORVANE_ELEMENTS_INI, REG_EXPAND_SZ);
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), E_FAIL);
  SetDictionary(std::string(1100, 'x'));
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), E_FAIL);  // longer than the buffer
  // A well-formed value this time, naming a file the test never creates, so the failure comes from
  // the file and not from the registry.
  SetDictionary((registryDir_ / "missing.ini").string());
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), E_FAIL);
  EXPECT_FALSE(flagger);
  // Taken after the failures, so that any attempts they counted do not enter the difference of 1
  // expected for the good load.
  const long attempts = nqspl::ElementTableLoadAttempts();
  SetDictionary(KORVANE_ELEMENTS_INI);
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), S_OK);
  EXPECT_EQ(nqspl::ElementTableLoadAttempts(), attempts + 1);
  // Loaded once: a later creation reads nothing, even when the value has gone bad.
  SetDictionary("nowhere", REG_EXPAND_SZ);
  EXPECT_EQ(CNQFlagPeaks::CreateInstance(&flagger), S_OK);
  EXPECT_EQ(nqspl::ElementTableLoadAttempts(), attempts + 1);
}

TEST_F(FlagPeaks, EightThreadsCreatingTheFirstObjectsLoadTheTableOnce) {
  nqspl::ForgetElementTable();
  SetDictionary(KORVANE_ELEMENTS_INI);
  const long before = nqspl::ElementTableLoadAttempts();
  std::vector<std::thread> threads;
  // Each thread writes only its own element, so no lock is needed. Starting from E_UNEXPECTED
  // makes a slot that was never written show up as a failure.
  std::vector<HRESULT> results(8, E_UNEXPECTED);
  for (size_t i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      ComPtr<INQFlagPeaks> flagger;
      results[i] = CNQFlagPeaks::CreateInstance(&flagger);
    });
  // The results may be read only after all threads have been joined.
  for (auto& t : threads) t.join();
  for (HRESULT hr : results) EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(nqspl::ElementTableLoadAttempts(), before + 1);
}

TEST(ChargeFromSpacing, SeriesOfEachChargeAndTheEdgeCases) {
  // The isotope spacing at charge 1; peaks of charge z lie h / z apart, for example 0.5039 at
  // charge 2.
  const double h = 1.007825;
  // Takes the peaks by value, so each run starts from fresh charges. The algorithm expects an
  // index array ordered from the highest peak down, which is built here; the peaks themselves stay
  // in mass order.
  auto run = [](std::vector<NQPeakListPeakStr> peaks, LONG zMax) {
    std::vector<LONG> order(peaks.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<LONG>(i);
    // A stable sort keeps peaks of equal height in mass order, so the seed order, and with it the
    // result, is fixed for ties.
    std::stable_sort(order.begin(), order.end(), [&](LONG a, LONG b) { return peaks[a].height > peaks[b].height; });
    nqspl::AssignChargesFromSpacing(peaks.data(), static_cast<LONG>(peaks.size()), order.data(), zMax, 0.01);
    std::vector<LONG> charges;
    for (const auto& p : peaks) charges.push_back(p.chargeState);
    return charges;
  };
  // For z = 3 the masses are 1500, 1500.336, 1500.672 and 1501.008 with heights 1000, 800, 600 and
  // 400. The limit stays at 4 for each series, so the right charge has to win against the others.
  for (LONG z = 1; z <= 4; ++z) {
    std::vector<NQPeakListPeakStr> series;
    for (int i = 0; i < 4; ++i) series.push_back(Peak(1500 + i * h / z, 1000 - 200 * i));
    EXPECT_EQ(run(series, 4), std::vector<LONG>(4, z)) << z;
  }
  // One full spacing is also two steps of charge 2 or three of charge 3, yet with nothing in
  // between the pair must be read as charge 1.
  EXPECT_EQ(run({Peak(1000, 100), Peak(1000 + h, 40)}, 3), (std::vector<LONG>{1, 1}));
  // The middle peak fits only charge 2, where the three heights add up to 150; charge 1 explains
  // just the outer two, with 100.
  EXPECT_EQ(run({Peak(1000, 50), Peak(1000 + h / 2, 50), Peak(1000 + h, 50)}, 3), (std::vector<LONG>{2, 2, 2}));
  EXPECT_EQ(run({Peak(1000, 50)}, 3), (std::vector<LONG>{1}));
  // With a highest charge of 0 both peaks end at 0, not at the 1 a lone peak gets when charges are
  // allowed.
  EXPECT_EQ(run({Peak(1000, 50), Peak(1000 + h, 40)}, 0), (std::vector<LONG>{0, 0}));
  // Exactly at the tolerance is inside; each isotope number gives one peak, the most intense of its window.
  EXPECT_EQ(run({Peak(1000, 100), Peak(1000 + h - 0.005, 30), Peak(1000 + h + 0.005, 60), Peak(1005, 5)}, 2),
            (std::vector<LONG>{1, 1, 1, 1}));
  // Heights of 0 never make a sum above 0: each seed gets charge 1 alone.
  EXPECT_EQ(run({Peak(1000, 0), Peak(1000 + h, 0)}, 2), (std::vector<LONG>{1, 1}));
}

TEST_F(FlagPeaks, ChargeStepsAndTheirFailures) {
  auto flagger = Flagger();
  const double h = 1.007825;
  auto set = DocumentSet(4, 0.01, 2, 0);
  // The first three peaks are h / 3 apart. The last lies about 4.5 such steps from the first, so
  // it belongs to no series and gets charge 1 as a lone seed.
  auto list = List({Peak(1500, 1000), Peak(1500 + h / 3, 800), Peak(1500 + 2 * h / 3, 600), Peak(1501.5, 400)});
  ASSERT_EQ(flagger->CharacterizePeaks(set.Get(), list.Get()), S_OK);
  EXPECT_EQ(Charges(list.Get()), (std::vector<LONG>{3, 3, 3, 1}));

  auto fixed = DocumentSet(4, 0.01, 1, 0);
  Put(fixed.Get(), "SPLFlagPeaksChargeState", Variant(int32_t{2}));
  // The same list is used again, so this also shows that the fixed charge replaces the 3, 3, 3, 1
  // already stored.
  ASSERT_EQ(flagger->CharacterizePeaks(fixed.Get(), list.Get()), S_OK);
  EXPECT_EQ(Charges(list.Get()), (std::vector<LONG>(4, 2)));

  // An unknown charge code is refused before any charge is written: the list keeps the 2s of the
  // previous call.
  auto bad = DocumentSet(4, 0.01, 3, 0);
  EXPECT_EQ(flagger->CharacterizePeaks(bad.Get(), list.Get()), E_INVALIDARG);
  EXPECT_EQ(Charges(list.Get()), (std::vector<LONG>(4, 2)));
  // The second code is judged only after the charge step has run, so a failing call can still
  // change the list.
  auto badMono = DocumentSet(4, 0.01, 2, 2);
  EXPECT_EQ(flagger->CharacterizePeaks(badMono.Get(), list.Get()), E_INVALIDARG);
  EXPECT_EQ(Charges(list.Get()), (std::vector<LONG>{3, 3, 3, 1}));  // the charge step stays
  auto empty = List({});
  // For an empty list not even a missing parameter is an error, but a null set still is.
  auto none = NewSet();
  EXPECT_EQ(flagger->CharacterizePeaks(none.Get(), empty.Get()), S_OK);
  EXPECT_EQ(flagger->CharacterizePeaks(nullptr, empty.Get()), E_POINTER);
  auto missing = DocumentSet(4, 0.01, 1, 0);
  EXPECT_EQ(flagger->CharacterizePeaks(missing.Get(), list.Get()), E_PARAMETER_NOT_FOUND);
}

TEST_F(FlagPeaks, ClusterOfTheModelGetsOnlyItsHeadFlagged) {
  auto flagger = Flagger();
  CZTElementIO table;
  ASSERT_TRUE(CZTElementIniFile::Read(KORVANE_ELEMENTS_INI, "Element Table", table));
  CZTIsoCluster cluster(table);
  CZTMassSpectrum ms;
  LONG count = 0;
  // C60H50N10O10 is ten units of C6H5NO, the average formula in DocumentSet, so the computed
  // pattern is one the isotope model should match.
  ASSERT_TRUE(cluster.Compute("C60H50N10O10", "H", 1, count, ms, 0.0, true, 0.1, true));
  std::vector<NQPeakListPeakStr> peaks;
  double total = 0;
  for (LONG i = 0; i < ms.GetCount(); ++i) {
    const double area = 10000.0 * ms.GetIntensity(i);
    if (area < 1) continue;
    peaks.push_back(Peak(ms.GetMass(i), area, area));
    // Summed from the float areas, because those are what the list holds; summing the doubles
    // would add a rounding difference to the comparison.
    total += static_cast<float>(area);
  }
  ASSERT_GE(peaks.size(), 4u);
  auto list = List(peaks);
  auto set = DocumentSet(1, 0.01, 0, 1);
  ASSERT_EQ(flagger->CharacterizePeaks(set.Get(), list.Get()), S_OK);
  const auto back = ReadPeaks(list.Get());
  EXPECT_EQ(back[0].isotopicFlag, 1);
  EXPECT_NEAR(back[0].clusterArea, total, 1e-5 * total);
  for (size_t i = 1; i < back.size(); ++i) {
    EXPECT_EQ(back[i].isotopicFlag, 0) << i;
    EXPECT_EQ(back[i].clusterArea, 0) << i;
  }

  // With S/N from cluster area: the head's S/N grows by sqrt(cluster / area); a flagged peak of area 0 keeps its
  // S/N and nothing becomes infinite; the threshold removes the rest.
  auto snSet = DocumentSet(1, 0.01, 0, 1);
  Put(snSet.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(true));
  // The limit lies above the 20 that each peak starts with, so only a raised value can pass. The
  // head passes if the cluster area exceeds (25 / 20)^2 = 1.5625 times its own area.
  Put(snSet.Get(), "SPLFlagPeaksSNFromClusterAreaThreshold", Variant(25.0));
  auto snList = List(peaks);
  ASSERT_EQ(flagger->CharacterizePeaks(snSet.Get(), snList.Get()), S_OK);
  const auto kept = ReadPeaks(snList.Get());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NEAR(kept[0].signalToNoise, 20 * std::sqrt(total / peaks[0].area), 1e-3);

  // The explicit area of 0 with a height of 100 would put a zero under the fraction in the
  // signal-to-noise factor.
  auto zeroArea = List({Peak(1000.5, 100, 0, 1)});
  auto zeroSet = DocumentSet(1, 0.01, 0, 1);
  Put(zeroSet.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(true));
  Put(zeroSet.Get(), "SPLFlagPeaksSNFromClusterAreaThreshold", Variant(0.0));
  ASSERT_EQ(flagger->CharacterizePeaks(zeroSet.Get(), zeroArea.Get()), S_OK);
  for (const auto& p : ReadPeaks(zeroArea.Get())) {
    EXPECT_TRUE(std::isfinite(p.signalToNoise));
    EXPECT_TRUE(std::isfinite(p.clusterArea));
  }
  // A missing threshold leaves the list as it was.
  auto noThreshold = DocumentSet(1, 0.01, 0, 1);
  Put(noThreshold.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(true));
  auto kept2 = List(peaks);
  EXPECT_EQ(flagger->CharacterizePeaks(noThreshold.Get(), kept2.Get()), E_PARAMETER_NOT_FOUND);
  EXPECT_EQ(ReadPeaks(kept2.Get()).size(), peaks.size());
  // A formula the deisotoper refuses: E_FAIL and nothing written back.
  auto badFormula = DocumentSet(1, 0.01, 1, 1);
  Put(badFormula.Get(), "SPLFlagPeaksChargeState", Variant(int32_t{1}));
  // DocumentSet has already stored a good formula; put_Value replaces it.
  Bstr name("SPLFlagPeaksAverageMolecularFormula");
  Variant junk("Xx9");
  ASSERT_EQ(badFormula->put_Value(&name, &junk), S_OK);
  auto untouched = List(peaks);
  EXPECT_EQ(flagger->CharacterizePeaks(badFormula.Get(), untouched.Get()), E_FAIL);
  for (const auto& p : ReadPeaks(untouched.Get())) EXPECT_EQ(p.isotopicFlag, 0);
}

// Peaks whose mass lies beyond any molecule (a miscalibrated axis) get no isotope model: they are passed over,
// unflagged, the rest characterised as before, and the answer says so.
TEST_F(FlagPeaks, PeaksBeyondTheModelMassArePassedOver) {
  auto flagger = Flagger();
  const double h = 1.007825;
  // A 2+ pair whose mass times charge crosses the limit, and a 1+ pair above it.
  const double half = ztlimits::kMaxModelMass / 2 + 1000;
  const double far = ztlimits::kMaxModelMass * 2;
  const std::vector<NQPeakListPeakStr> peaks = {Peak(1000, 1000, -1, 1), Peak(1000 + h, 500, -1, 1),
                                                Peak(half, 1000, -1, 2), Peak(half + h / 2, 800, -1, 2),
                                                Peak(far, 1000, -1, 1),  Peak(far + h, 800, -1, 1)};
  for (const bool sn : {false, true}) {
    SCOPED_TRACE(sn ? "with S/N from cluster area" : "flags only");
    auto set = DocumentSet(2, 0.01, 0, 1);
    Put(set.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(sn));
    // A limit of 0 removes no peak here, so the list keeps its size and the indexes below still
    // match the input.
    Put(set.Get(), "SPLFlagPeaksSNFromClusterAreaThreshold", Variant(0.0));
    auto list = List(peaks);
    // S_FALSE is a success code, so a caller testing only with SUCCEEDED would not notice that
    // peaks were passed over.
    ASSERT_EQ(flagger->CharacterizePeaks(set.Get(), list.Get()), S_FALSE);
    const auto back = ReadPeaks(list.Get());
    ASSERT_EQ(back.size(), peaks.size());
    EXPECT_EQ(back[0].isotopicFlag, 1);
    // The head's cluster area must include the partner one spacing higher, so it exceeds the
    // head's own area.
    EXPECT_GT(back[0].clusterArea, back[0].area);
    for (size_t i = 2; i < back.size(); ++i) {
      EXPECT_EQ(back[i].isotopicFlag, 0) << i;
      EXPECT_EQ(back[i].clusterArea, 0) << i;
    }
  }
  // Below the limit the answer stays S_OK.
  auto set = DocumentSet(2, 0.01, 0, 1);
  auto near = List({Peak(1000, 1000, -1, 1), Peak(1000 + h, 500, -1, 1)});
  EXPECT_EQ(flagger->CharacterizePeaks(set.Get(), near.Get()), S_OK);
}

TEST_F(FlagPeaks, DocumentSetCharacterisesADetectedStyleList) {
  auto flagger = Flagger();
  const double h = 1.007825;
  std::vector<NQPeakListPeakStr> peaks;
  // The division is between integers: the heights are 1000, 500, 333 and 250. The spacing h / 2
  // makes the expected charge 2.
  for (int i = 0; i < 4; ++i) peaks.push_back(Peak(1200 + i * h / 2, 1000 / (i + 1)));
  auto list = List(peaks);
  auto set = DocumentSet(4, 0.01);
  Put(set.Get(), "SPLFlagPeaksCalcSNFromClusterArea", Variant(false));
  ASSERT_EQ(flagger->CharacterizePeaks(set.Get(), list.Get()), S_OK);
  EXPECT_EQ(Charges(list.Get()), std::vector<LONG>(4, 2));
  // NaN fields do no harm.
  auto odd = List({Peak(1000, std::nan(""), std::nan("")), Peak(1001, 10)});
  EXPECT_EQ(flagger->CharacterizePeaks(set.Get(), odd.Get()), S_OK);
}

TEST_F(FlagPeaks, ValidationRecordsEachProblem) {
  auto flagger = Flagger();
  auto invalid = NewSet();
  auto empty = NewSet();
  // For an empty set only the two algorithm codes are reported; the parameters that go with a
  // chosen algorithm are not listed as missing.
  EXPECT_EQ(flagger->Validate(empty.Get(), invalid.Get()), E_FAIL);
  EXPECT_EQ(Names(invalid.Get()),
            (std::vector<std::string>{"SPLFlagPeaksChargeStateAlgorithm", "SPLFlagPeaksMonoIsotopicAlgorithm"}));
  EXPECT_EQ(Info(invalid.Get(), "SPLFlagPeaksChargeStateAlgorithm"), E_PARAMETER_NOT_FOUND);

  auto good = DocumentSet(4, 0.01);
  auto none = NewSet();
  EXPECT_EQ(flagger->Validate(good.Get(), none.Get()), S_OK);
  EXPECT_TRUE(Names(none.Get()).empty());

  // A highest charge of 10 is out of range, while the 4 used above is accepted. Together with the
  // two junk texts this gives three faults in one set, and all must be recorded, not just the
  // first.
  auto bad = DocumentSet(10, 0.01);
  Bstr formula("SPLFlagPeaksAverageMolecularFormula"), adduct("SPLFlagPeaksAverageMolecularAdduct");
  Variant junk("Xx9(");
  ASSERT_EQ(bad->put_Value(&formula, &junk), S_OK);
  ASSERT_EQ(bad->put_Value(&adduct, &junk), S_OK);
  auto recorded = NewSet();
  EXPECT_EQ(flagger->Validate(bad.Get(), recorded.Get()), E_FAIL);
  EXPECT_EQ(Names(recorded.Get()),
            (std::vector<std::string>{"SPLFlagPeaksAverageMolecularAdduct", "SPLFlagPeaksAverageMolecularFormula",
                                      "SPLFlagPeaksMaxChargeState"}));
  EXPECT_EQ(Info(recorded.Get(), "SPLFlagPeaksMaxChargeState"), E_INVALID_PARAMETER_VALUE);
  // The recorded set also carries a usable default for a refused parameter, so a caller can offer
  // a replacement.
  Variant def;
  ASSERT_EQ(recorded->get_Default(&formula, &def), S_OK);
  EXPECT_EQ(def.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(def.bstrVal), u"C6H5NO");
  EXPECT_EQ(flagger->Validate(nullptr, recorded.Get()), E_POINTER);
}
