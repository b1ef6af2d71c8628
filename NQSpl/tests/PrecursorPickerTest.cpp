// The single-list precursor picker through the registered server: candidate filters, inclusion and exclusion,
// resolution, picking runs, the failures, and the validation's one-entry-per-call records.
#include "NQSpl/CNQPrecursorPicker.h"
#include "NQSpl/INQSpl.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <cmath>
#include <functional>
#include <limits>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Values;
using nqspltest::Vec;

namespace {

// Drives the picker through its COM interface and checks status codes, picked masses and
// validation records. The cases sit in tables: a row holds an edit, run on a fresh copy of the
// five required settings just before the call, so a row states only what differs from a valid
// set-up. The first half runs SelectMasses on small peak lists and compares the masses in order.
// The second half runs ValidateSelectMasses and reads back the set into which the picker writes
// the setting it objects to. Rows share one picker object but no settings, so they can be
// reordered or added freely.
constexpr HRESULT kNotFound = static_cast<HRESULT>(0xE0040203u);

// Copies name and value first, because InsertParameter takes non-const pointers. A failed ASSERT
// leaves only this helper; the calling test runs on with the setting absent, and the printed name
// tells which one it was.
void Insert(INQParameterSet* set, const char* name, const Variant& value) {
  Bstr n(name);
  Variant v(value);
  ASSERT_EQ(set->InsertParameter(&n, &v), S_OK) << name;
}

// The defaults let a peak through the candidate filter: 20 is above the S/N floor of 10, and the
// flag is non-zero. A row therefore spells out sn or iso only when it tests that filter.
struct P {
  double mass;
  double clusterArea;
  double sn = 20;
  LONG iso = 1;
};

class PrecursorPicker : public PeakServerFixture {
 protected:
  static ComPtr<INQPeakList> List(const std::vector<P>& peaks) {
    std::vector<NQPeakListPeakStr> records;
    for (const P& p : peaks) {
      NQPeakListPeakStr r{};
      // The record holds floats, so a mass is rounded here; expected masses must go through
      // AsFloats to match.
      r.centroidCoordinate = r.apexCoordinate = static_cast<float>(p.mass);
      // One number fills height, area and clusterArea, so these rows cannot show which of the
      // three the picker ranks by.
      r.height = r.area = r.clusterArea = static_cast<float>(p.clusterArea);
      r.signalToNoise = static_cast<float>(p.sn);
      r.isotopicFlag = p.iso;
      records.push_back(r);
    }
    return ListOf(records);
  }
  // The five required settings: algorithm 0, S/N floor 10, resolution 500, ten peaks, largest first.
  static ComPtr<INQParameterSet> Settings() {
    auto set = NewSet();
    Put(set.Get(), "SPLPrecPickAlgorithm", Variant(int32_t{0}));
    Put(set.Get(), "SPLPrecPickMinSigToNoise", Variant(10.0));
    // At mass 1000 a resolution of 500 means peaks must lie about 1000 / 500 = 2 Da apart, which
    // the resolution rows straddle with 1.5 and 2.5.
    Put(set.Get(), "SPLPrecPickResolutionExclusion", Variant(500.0));
    // Ten exceeds the longest list in the table, five peaks, so the count cuts nothing unless a
    // row changes it through Pick.
    Put(set.Get(), "SPLPrecPickHowManyPeaksToPick", Variant(int32_t{10}));
    Put(set.Get(), "SPLPrecPickAcquireLargestFirst", Variant(true));
    return set;
  }
  // Replaces a setting, whatever type it had.
  static void Set(INQParameterSet* set, const char* name, const Variant& value) {
    Bstr n(name);
    // The result is ignored on purpose of reuse: the setting may or may not exist. Deleting before
    // inserting lets the new value have another type, such as text in place of a number.
    set->DeleteParameter(&n);
    Insert(set, name, value);
  }
  // Unlike Set, this insists that the setting was there, so a misspelt name cannot pass for a
  // "missing setting" row.
  static void Remove(INQParameterSet* set, const char* name) {
    Bstr n(name);
    ASSERT_EQ(set->DeleteParameter(&n), S_OK) << name;
  }
  static ComPtr<INQPrecursorPicker> Picker() { return Create<INQPrecursorPicker>("NQSPL.NQPrecursorPicker.2"); }
};

using Edit = std::function<void(INQParameterSet*)>;

// The order of masses matters, as the result is compared element by element. For a failing row
// masses stays empty and is not looked at.
struct PickCase {
  const char* what;
  std::vector<P> peaks;
  Edit edit;
  HRESULT hr;
  std::vector<double> masses;
};

// Five candidates 100 Da apart, cluster areas 500 (position 0) down to 100 (position 4).
const std::vector<P> kFive = {{1100, 400}, {1300, 200}, {1000, 500}, {1400, 100}, {1200, 300}};

std::vector<double> AsFloats(std::vector<double> v) {
  for (double& x : v) x = static_cast<float>(x);
  return v;
}

// Offset and bottom flag are absent from Settings and must be inserted; count and order are
// already there and are overwritten in place. Running this on a set that already has an offset
// would trip the ASSERT in Insert.
Edit Pick(LONG n, LONG offset, bool bottom, bool largestFirst) {
  return [=](INQParameterSet* s) {
    Insert(s, "SPLPrecPickOffsetOnPeaksToPick", Variant(static_cast<int32_t>(offset)));
    Insert(s, "SPLPrecPickGetPeakListFromBottomBool", Variant(bottom));
    Variant count(static_cast<int32_t>(n)), first(largestFirst);
    Bstr a("SPLPrecPickHowManyPeaksToPick"), b("SPLPrecPickAcquireLargestFirst");
    s->put_Value(&a, &count);
    s->put_Value(&b, &first);
  };
}

Edit Lists(const char* massName, std::vector<double> masses, const char* tolName, std::vector<double> tols) {
  // Captures by value, because the edit runs long after the arguments of this call are gone.
  return [=](INQParameterSet* s) {
    Insert(s, massName, Vec(masses));
    Insert(s, tolName, Vec(tols));
  };
}

Edit Both(Edit a, Edit b) {
  // Runs a before b on the same set, so b sees what a has inserted; two edits that insert the same
  // name cannot be combined.
  return [=](INQParameterSet* s) {
    a(s);
    b(s);
  };
}

// The differences go in as an array but the tolerance as a single number. With {21.98} and 0.03,
// peaks at 1000.00 and 1021.99 differ by 21.99, which is 0.01 off and so counts as a match.
Edit Adducts(std::vector<double> diffs, double tol) {
  return [=](INQParameterSet* s) {
    Insert(s, "SPLPrecPickAdductMassDiffs", Vec(diffs));
    Insert(s, "SPLPrecPickAdductMassTol", Variant(tol));
  };
}

const Edit kNone = [](INQParameterSet*) {};
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// An adduct is dropped only if it is weaker than the peak below it. In the chain 1000, 1010, 1020
// with difference 10, 1020 goes because of 1010, although 1010 itself goes because of 1000: a
// dropped peak still counts as a parent. Exclusion needs a distance below the tolerance: 1200 lies
// exactly 0.5 from 1200.5 and stays, while 1000 lies 0.25 from 1000.25, under 0.3, and goes.
TEST_F(PrecursorPicker, SelectsAsTheRulesSay) {
  // For kFive the ranking by area is 1000, 1100, 1200, 1300, 1400. Offset and count cut a run from
  // the chosen end, and the order flag merely turns that run round: offset 1, count 3 gives 1100,
  // 1200, 1300 or the reverse. Included peaks stand outside the count, so a count of 0 still
  // returns them. With inclusion 1150 and tolerance 60, both 1100 (area 400) and 1200 (area 300)
  // match, and the weaker 1200 comes first.
  const PickCase cases[] = {
      {"S/N equal to the floor is a candidate", {{1000, 50, 10}, {1500, 60, 9.99}}, kNone, S_OK, {1000}},
      {"uncharacterised list", {{1000, 50, 20, 0}, {1500, 60, 20, 0}}, kNone, SPL_E_PRECPICK_NO_PEAKS, {}},
      {"weaker adduct above a stronger peak goes",
       {{1000.00, 100}, {1021.99, 50}},
       Adducts({21.98}, 0.03),
       S_OK,
       {1000.00}},
      {"stronger peak above a weaker one stays",
       {{1000.00, 50}, {1021.99, 100}},
       Adducts({21.98}, 0.03),
       S_OK,
       {1021.99, 1000.00}},
      {"every peak an adduct but the strongest",
       {{1000, 100}, {1010, 90}, {1020, 80}},
       Adducts({10}, 0.01),
       S_OK,
       {1000}},
      {"unresolved weaker candidate goes", {{1000.0, 100}, {1001.5, 50}}, kNone, S_OK, {1000.0}},
      {"resolved weaker candidate stays", {{1000.0, 100}, {1002.5, 50}}, kNone, S_OK, {1000.0, 1002.5}},
      {"equal masses never resolve", {{1000.0, 100}, {1000.0, 50}}, kNone, S_OK, {1000.0}},
      {"included despite exclusion",
       {{1000, 100}, {1200, 50}},
       Both(Lists("SPLPrecPickInclusionMasses", {1200}, "SPLPrecPickInclusionMassTolerances", {0.1}),
            Lists("SPLPrecPickExclusionMasses", {1200}, "SPLPrecPickExclusionMassTolerances", {0.1})),
       S_OK,
       {1200, 1000}},
      {"exclusion tolerance is strict",
       {{1000, 100}, {1200, 50}},
       Lists("SPLPrecPickExclusionMasses", {1200.5, 1000.25}, "SPLPrecPickExclusionMassTolerances", {0.5, 0.3}),
       S_OK,
       {1200}},
      {"included peaks first, in inclusion order, each list's matches weakest first",
       kFive,
       Lists("SPLPrecPickInclusionMasses", {1300, 1150}, "SPLPrecPickInclusionMassTolerances", {0.5, 60}),
       S_OK,
       {1300, 1200, 1100, 1000, 1400}},
      {"both unresolved candidates of an included peak go",
       {{1000.0, 100}, {1001.0, 90}, {999.2, 80}, {1100, 70}},
       Lists("SPLPrecPickInclusionMasses", {1000}, "SPLPrecPickInclusionMassTolerances", {0.1}),
       S_OK,
       {1000.0, 1100}},
      {"top, offset 1, largest first", kFive, Pick(3, 1, false, true), S_OK, {1100, 1200, 1300}},
      {"top, offset 1, smallest first", kFive, Pick(3, 1, false, false), S_OK, {1300, 1200, 1100}},
      {"bottom, largest first", kFive, Pick(3, 0, true, true), S_OK, {1200, 1300, 1400}},
      {"bottom, smallest first", kFive, Pick(3, 0, true, false), S_OK, {1400, 1300, 1200}},
      {"more than there are", kFive, Pick(9, 2, false, true), S_OK, {1200, 1300, 1400}},
      {"offset past the end", kFive, Pick(2, 7, false, true), SPL_E_PRECPICK_NO_PEAKS, {}},
      {"none asked, the included kept",
       kFive,
       Both(Pick(0, 0, false, true),
            Lists("SPLPrecPickInclusionMasses", {1400}, "SPLPrecPickInclusionMassTolerances", {1})),
       S_OK,
       {1400}},
      {"peaks without finite values are no candidates",
       {{kNaN, 900}, {std::numeric_limits<double>::infinity(), 800}, {1100, kNaN}, {1000, 100}},
       kNone,
       S_OK,
       {1000}},
      {"inclusion counts differ",
       kFive,
       Lists("SPLPrecPickInclusionMasses", {1000, 1100, 1200}, "SPLPrecPickInclusionMassTolerances", {1, 1}),
       E_INVALIDARG,
       {}},
      {"exclusion masses of integers",
       kFive,
       [](INQParameterSet* s) {
         // The right count but the wrong element type: integer masses are refused rather than
         // converted.
         Insert(s, "SPLPrecPickExclusionMasses", Vec({1000}, VT_I4));
         Insert(s, "SPLPrecPickExclusionMassTolerances", Vec({1}));
       },
       E_INVALIDARG,
       {}},
      {"adduct differences as a scalar",
       kFive,
       [](INQParameterSet* s) {
         // The tolerance is valid, so the refusal can only come from the scalar given where an
         // array is needed.
         Insert(s, "SPLPrecPickAdductMassDiffs", Variant(21.98));
         Insert(s, "SPLPrecPickAdductMassTol", Variant(0.03));
       },
       E_INVALIDARG,
       {}},
      {"adduct differences without a tolerance",
       kFive,
       [](INQParameterSet* s) { Insert(s, "SPLPrecPickAdductMassDiffs", Vec({21.98})); },
       kNotFound,
       {}},
      {"an unknown algorithm",
       kFive,
       [](INQParameterSet* s) { Set(s, "SPLPrecPickAlgorithm", Variant(int32_t{1})); },
       E_INVALIDARG,
       {}},
      {"largest-first setting missing",
       kFive,
       [](INQParameterSet* s) { Remove(s, "SPLPrecPickAcquireLargestFirst"); },
       kNotFound,
       {}},
  };
  auto picker = Picker();
  for (const PickCase& c : cases) {
    auto set = Settings();
    c.edit(set.Get());
    auto list = List(c.peaks);
    // Starts as a number, so the VT_EMPTY check on failing rows proves that the picker clears the
    // output rather than leaving it alone.
    Variant masses(1.0);
    EXPECT_EQ(picker->SelectMasses(set.Get(), list.Get(), nullptr, &masses), c.hr) << c.what;
    if (c.hr == S_OK) {
      EXPECT_EQ(masses.vt, VT_ARRAY | VT_R8) << c.what;
      EXPECT_EQ(Values(masses), AsFloats(c.masses)) << c.what;
    } else {
      EXPECT_EQ(masses.vt, VT_EMPTY) << c.what;
    }
  }
}

TEST_F(PrecursorPicker, EmptyListFailsBeforeOtherSettingsAreRead) {
  auto set = NewSet();
  // Only the algorithm is set. If the picker read the other four before looking at the list, the
  // call below would return kNotFound instead of the no-peaks code.
  Put(set.Get(), "SPLPrecPickAlgorithm", Variant(int32_t{0}));
  auto list = Create<INQPeakList>("NQPeakListLib.NQPeakList.1");
  Variant masses;
  EXPECT_EQ(Picker()->SelectMasses(set.Get(), list.Get(), nullptr, &masses), SPL_E_PRECPICK_NO_PEAKS);
  EXPECT_EQ(Picker()->SelectMasses(nullptr, list.Get(), nullptr, &masses), E_POINTER);
  EXPECT_EQ(Picker()->SelectMasses(set.Get(), list.Get(), nullptr, nullptr), E_POINTER);
}

namespace {

// The expected record: info is the status stored with the setting, value what is stored as its
// value. That is the offending value if one was found, else a default such as 500.0 or a text.
struct Entry {
  const char* name;
  HRESULT info;
  Variant value;
};

// A failing hr does not imply an entry: text for the S/N floor, unequal inclusion counts and
// integer exclusion tolerances fail with nothing recorded.
struct ValidateCase {
  const char* what;
  Edit edit;
  HRESULT hr;
  std::vector<Entry> entries;
};

}  // namespace

// Validation looks at presence and type more than at range: a peak count of -3 passes, while
// algorithm 1 is refused.
TEST_F(PrecursorPicker, ValidationStopsAtTheFirstProblem) {
  const ValidateCase cases[] = {
      {"required five only, whatever their values",
       [](INQParameterSet* s) { Set(s, "SPLPrecPickHowManyPeaksToPick", Variant(int32_t{-3})); },
       S_OK,
       {}},
      {"algorithm 1",
       [](INQParameterSet* s) { Set(s, "SPLPrecPickAlgorithm", Variant(int32_t{1})); },
       E_INVALIDARG,
       {{"SPLPrecPickAlgorithm", E_INVALIDARG, Variant(int32_t{1})}}},
      {"resolution missing",
       [](INQParameterSet* s) { Remove(s, "SPLPrecPickResolutionExclusion"); },
       kNotFound,
       {{"SPLPrecPickResolutionExclusion", kNotFound, Variant(500.0)}}},
      {"S/N floor not a number",
       [](INQParameterSet* s) { Set(s, "SPLPrecPickMinSigToNoise", Variant("many")); },
       DISP_E_TYPEMISMATCH,
       {}},
      {"adduct tolerance missing",
       [](INQParameterSet* s) { Put(s, "SPLPrecPickAdductMassDiffs", Vec({21.98})); },
       kNotFound,
       {{"SPLPrecPickAdductMassTol", kNotFound, Variant("Parameter not found")}}},
      {"adduct tolerance unreadable, recorded as found",
       [](INQParameterSet* s) {
         Put(s, "SPLPrecPickAdductMassDiffs", Vec({21.98}));
         Put(s, "SPLPrecPickAdductMassTol", Variant("wide"));
       },
       DISP_E_TYPEMISMATCH,
       {{"SPLPrecPickAdductMassTol", DISP_E_TYPEMISMATCH, Variant("wide")}}},
      {"inclusion counts differ",
       Lists("SPLPrecPickInclusionMasses", {1, 2, 3}, "SPLPrecPickInclusionMassTolerances", {1, 2}),
       E_INVALIDARG,
       {}},
      {"exclusion masses as a scalar, recorded as found",
       [](INQParameterSet* s) {
         // A scalar gives E_FAIL here, whereas an array of the wrong element type, in the next
         // row, gives E_INVALIDARG.
         Put(s, "SPLPrecPickExclusionMasses", Variant(1000.0));
         Put(s, "SPLPrecPickExclusionMassTolerances", Vec({1}));
       },
       E_FAIL,
       {{"SPLPrecPickExclusionMasses", E_FAIL, Variant(1000.0)}}},
      {"exclusion masses of integers, recorded as found",
       [](INQParameterSet* s) {
         Put(s, "SPLPrecPickExclusionMasses", Vec({1000}, VT_I4));
         Put(s, "SPLPrecPickExclusionMassTolerances", Vec({1}));
       },
       E_INVALIDARG,
       {{"SPLPrecPickExclusionMasses", E_INVALIDARG, Vec({1000}, VT_I4)}}},
      {"exclusion tolerances of integers",
       [](INQParameterSet* s) {
         Put(s, "SPLPrecPickExclusionMasses", Vec({1000}));
         Put(s, "SPLPrecPickExclusionMassTolerances", Vec({1}, VT_I4));
       },
       E_INVALIDARG,
       {}},
  };
  auto picker = Picker();
  for (const ValidateCase& c : cases) {
    auto set = Settings();
    c.edit(set.Get());
    // A new set for each row, since records left from an earlier row would show up in the name
    // comparison.
    auto invalid = NewSet();
    EXPECT_EQ(picker->ValidateSelectMasses(set.Get(), invalid.Get()), c.hr) << c.what;
    std::vector<std::string> expected;
    for (const Entry& e : c.entries) expected.push_back(e.name);
    // Compares the full list of names, so an extra record fails too. It asserts because the
    // lookups below need those names to exist.
    ASSERT_EQ(Names(invalid.Get()), expected) << c.what;
    for (const Entry& e : c.entries) {
      EXPECT_EQ(Info(invalid.Get(), e.name), e.info) << c.what;
      Bstr n(e.name);
      Variant value;
      ASSERT_EQ(invalid->get_Value(&n, &value), S_OK) << c.what;
      EXPECT_EQ(value.vt, e.value.vt) << c.what;
      // VarCmp does not compare arrays, so for those only the type, checked above, is verified.
      if (!(value.vt & VT_ARRAY)) {
        EXPECT_EQ(VarCmp(&value, const_cast<Variant*>(&e.value), 0, 0), VARCMP_EQ) << c.what;
      }
    }
  }
}

// With all five required settings absent only the algorithm is recorded, which shows that checking
// ends at the first one missing.
TEST_F(PrecursorPicker, EmptySetRecordsTheAlgorithmWithDefaultAndLimits) {
  auto invalid = NewSet();
  EXPECT_EQ(Picker()->ValidateSelectMasses(NewSet().Get(), invalid.Get()), kNotFound);
  ASSERT_EQ(Names(invalid.Get()), std::vector<std::string>{"SPLPrecPickAlgorithm"});
  EXPECT_EQ(Info(invalid.Get(), "SPLPrecPickAlgorithm"), kNotFound);
  Bstr n("SPLPrecPickAlgorithm");
  Variant value, def, lo, hi, strings, values;
  ASSERT_EQ(invalid->get_Value(&n, &value), S_OK);
  ASSERT_EQ(invalid->get_Default(&n, &def), S_OK);
  // The call fills five outputs, but only the limits are checked; both being 0 leaves 0 as the one
  // permitted algorithm.
  ASSERT_EQ(invalid->get_Limits(&n, &lo, &hi, &strings, &values), S_OK);
  EXPECT_EQ(value.vt, VT_I4);
  EXPECT_EQ(value.lVal, 0);
  EXPECT_EQ(def.vt, VT_I4);
  EXPECT_EQ(lo.lVal, 0);
  EXPECT_EQ(hi.lVal, 0);
  EXPECT_EQ(Picker()->ValidateSelectMasses(nullptr, invalid.Get()), E_POINTER);
}
