/*
 * Matches peak masses, and differences between pairs of peaks, against labels with tolerances, and
 * checks the index records that come back. Test data goes in as SAFEARRAYs, a new labeller does
 * the matching, and Records() turns the resulting record array into a vector that can be compared
 * with the expected pairs or triples. Result order is part of what is checked, once against a
 * brute-force search. The last two tests leave the labeller aside and examine the record arrays
 * themselves: their contents, empty arrays, and who owns the strings in them.
 */
#include "NQSpl/CNQLabelPeak.h"
#include "NQSpl/SplRecords.h"
#include "NQSpl/tests/PeakServerFixture.h"
#include "NQSpl/tests/SplTestArrays.h"

#include <random>
#include <tuple>

using korvane::com::ComPtr;
using korvane::com::Variant;
using nqspltest::Vec;

namespace {

using Triple = std::tuple<LONG, LONG, LONG>;

class LabelPeak : public PeakServerFixture {
 protected:
  static ComPtr<INQLabelPeak> Labeller() {
    ComPtr<INQLabelPeak> labeller;
    EXPECT_EQ(CNQLabelPeak::CreateInstance(&labeller), S_OK);
    return labeller;
  }
  // A vector with the given lower bound.
  static Variant From(LONG lower, const std::vector<double>& values, VARTYPE vt = VT_R8) {
    // The vector is built first and then given new bounds with the same number of elements, so the
    // values stay and only the numbering shifts.
    Variant v = Vec(values, vt);
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), lower};
    SafeArrayRedim(v.parray, &bound);
    return v;
  }
  template <class R>
  static std::vector<R> Records(const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_ARRAY | VT_RECORD);
    std::vector<R> out;
    // EXPECT_EQ reports but doesn't stop, so this return keeps a Variant without a record array
    // from being read as one.
    if (v.vt != (VT_ARRAY | VT_RECORD)) return out;
    // An empty array has an upper bound one below its lower, so hi - lo + 1 gives 0 and nothing is
    // copied.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    EXPECT_EQ(lo, 0);
    void* data = nullptr;
    SafeArrayAccessData(v.parray, &data);
    // Copies the structs only. A string inside a record still belongs to the array, so the Variant
    // passed in has to outlive any use of it.
    out.assign(static_cast<R*>(data), static_cast<R*>(data) + (hi - lo + 1));
    SafeArrayUnaccessData(v.parray);
    return out;
  }
  static std::vector<std::pair<LONG, LONG>> Absolute(VARIANT* peaks, VARIANT* labels, VARIANT* tols,
                                                     HRESULT expected = S_OK) {
    Variant out;
    EXPECT_EQ(Labeller()->MatchAbsoluteMasses(peaks, labels, tols, &out), expected);
    std::vector<std::pair<LONG, LONG>> pairs;
    if (expected != S_OK) {
      // A refused call must leave the output Variant empty, which every expected failure passed
      // through here checks as well.
      EXPECT_EQ(out.vt, VT_EMPTY);
      return pairs;
    }
    for (const auto& r : Records<NQPeakLabelMassAbsStr>(out)) pairs.emplace_back(r.peakIndex, r.labelIndex);
    return pairs;
  }
  static std::vector<Triple> Relative(VARIANT* peaks, VARIANT* labels, VARIANT* tols) {
    Variant out;
    EXPECT_EQ(Labeller()->MatchRelativeMasses(peaks, labels, tols, &out), S_OK);
    std::vector<Triple> triples;
    for (const auto& r : Records<NQPeakLabelMassDiffStr>(out))
      triples.emplace_back(r.lowMassIndex, r.highMassIndex, r.labelIndex);
    return triples;
  }
};

}  // namespace

TEST_F(LabelPeak, DifferencesAndMassesInAFreshProcess) {
  // No peak list has been made in this process: the label records are found all the same.
  Variant peaks = Vec({100, 157.02, 214.04}), labels = Vec({57.02}), tols = Vec({0.01});
  // 157.02 - 100 and 214.04 - 157.02 both give 57.02, while 214.04 - 100 gives 114.04 and matches
  // nothing. The pair with the heavier upper peak comes first.
  EXPECT_EQ(Relative(&peaks, &labels, &tols), (std::vector<Triple>{{1, 2, 0}, {0, 1, 0}}));
  EXPECT_TRUE(Absolute(&peaks, &labels, &tols).empty());
  Variant onePeaks = From(1, {100, 157.02, 214.04});
  // Indices count from the lower bound of the array they refer to: the peaks now start at 1, while
  // the label is still 0.
  EXPECT_EQ(Relative(&onePeaks, &labels, &tols), (std::vector<Triple>{{2, 3, 0}, {1, 2, 0}}));
}

TEST_F(LabelPeak, WindowsAreOpenAndOrdersFollowTheSortedMasses) {
  Variant peaks = Vec({200.0, 100.0, 100.5, 300.0}, VT_R4);
  Variant labels = Vec({100.0, 100.2, 200.0, 300.0}, VT_R4), tols = Vec({0.6, 0.1, 0.0, 0.5});
  // 100.0 lies in (99.4, 100.6) and not in (100.1, 100.3); 100.5 in the first only; 200 matches nothing (a
  // tolerance of 0); 300 matches (299.5, 300.5).
  EXPECT_EQ(Absolute(&peaks, &labels, &tols), (std::vector<std::pair<LONG, LONG>>{{3, 3}, {2, 0}, {1, 0}}));
  Variant edge = Vec({100.6}), negative = Vec({-0.5, -0.5, -0.5, -0.5});
  EXPECT_TRUE(Absolute(&edge, &labels, &tols).empty());       // the window is open
  EXPECT_TRUE(Absolute(&peaks, &labels, &negative).empty());  // empty windows
  Variant none = Vec({});
  EXPECT_TRUE(Absolute(&none, &labels, &tols).empty());
  EXPECT_TRUE(Absolute(&peaks, &none, &none).empty());
}

TEST_F(LabelPeak, BadArraysAreRefused) {
  Variant peaks = Vec({1, 2}), labels = Vec({1}), tols = Vec({0.1}), scalar = nqspltest::Scalar(1.0);
  Variant matrix = nqspltest::Matrix2(), shiftedTols = From(1, {0.1}), longTols = Vec({0.1, 0.2});
  Variant ints;
  ints.parray = SafeArrayCreateVector(VT_I4, 0, 2);
  ints.vt = VT_ARRAY | VT_I4;
  Absolute(&scalar, &labels, &tols, E_INVALIDARG);
  Absolute(&matrix, &labels, &tols, E_INVALIDARG);
  // The tolerances have the right length but start at 1 while the labels start at 0; the bounds
  // must agree, not just the counts.
  Absolute(&peaks, &labels, &shiftedTols, E_INVALIDARG);
  Absolute(&peaks, &labels, &longTols, E_INVALIDARG);
  Absolute(&ints, &labels, &tols, E_INVALIDARG);
  // Labels and tolerances are the same array here, so their bounds agree and only the integer
  // element type can be the reason for the refusal.
  Absolute(&peaks, &ints, &ints, E_INVALIDARG);
  Variant out;
  EXPECT_EQ(Labeller()->MatchAbsoluteMasses(&peaks, &labels, &tols, nullptr), E_POINTER);
  EXPECT_EQ(Labeller()->MatchRelativeMasses(nullptr, &labels, &tols, &out), E_POINTER);
}

TEST_F(LabelPeak, MixedTolerancesAgreeWithEveryPair) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> mass(100, 140), tol(0.001, 3.0);
  std::vector<double> p(60), l(25), t(25);
  for (double& v : p) v = std::round(mass(gen) * 100) / 100;  // some equal masses
  for (size_t i = 0; i < l.size(); ++i) {
    // Labels fall on steps of 0.5 from 0 to 20, the lower part of the range of peak differences.
    // With tolerances up to 3 a window can reach below zero, so two equal peaks may match as well.
    l[i] = std::round(mass(gen) - 100) / 2;
    t[i] = tol(gen);
  }
  // Brute force in the documented order: heaviest peak first, labels by upper bound from the greatest down
  // (equal ones in reverse input order).
  auto sorted = [](const std::vector<double>& key) {
    std::vector<size_t> order(key.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The sort has to be stable: equal keys stay in input order, and reading the result from the
    // end then gives the reverse input order that is expected for ties.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key[a] < key[b]; });
    return order;
  };
  std::vector<double> upper(l.size());
  for (size_t i = 0; i < l.size(); ++i) upper[i] = l[i] + t[i];
  const auto peakOrder = sorted(p), labelOrder = sorted(upper);
  // Passes on each label whose open window holds the value, going from the greatest upper bound
  // down.
  auto holding = [&](double v, auto&& emit) {
    for (auto j = labelOrder.rbegin(); j != labelOrder.rend(); ++j)
      if (l[*j] - t[*j] < v && v < upper[*j]) emit(static_cast<LONG>(*j));
  };
  std::vector<Triple> relative;
  // The decrement inside the condition lets an unsigned index run from the last peak down to 0.
  // Under each heavy peak the lighter ones run upwards from the lightest.
  for (size_t hi = peakOrder.size(); hi-- > 0;)
    for (size_t lo = 0; lo < hi; ++lo)
      holding(p[peakOrder[hi]] - p[peakOrder[lo]], [&](LONG j) {
        relative.emplace_back(static_cast<LONG>(peakOrder[lo]), static_cast<LONG>(peakOrder[hi]), j);
      });
  Variant vp = Vec(p), vl = Vec(l), vt = Vec(t);
  // For the masses themselves, labels placed among the peaks.
  std::vector<double> near(l.size());
  // Spreads the labels over 100 to 140, the range of the peaks, since the differences themselves
  // are far too small to match a peak mass.
  for (size_t i = 0; i < l.size(); ++i) near[i] = 100 + 2 * l[i];
  std::vector<std::pair<LONG, LONG>> absoluteNear;
  {
    std::vector<double> up2(l.size());
    for (size_t i = 0; i < l.size(); ++i) up2[i] = near[i] + t[i];
    const auto order2 = sorted(up2);
    for (auto h = peakOrder.rbegin(); h != peakOrder.rend(); ++h)
      for (auto j = order2.rbegin(); j != order2.rend(); ++j)
        if (near[*j] - t[*j] < p[*h] && p[*h] < up2[*j]) absoluteNear.emplace_back(*h, *j);
  }
  Variant vn = Vec(near);
  // Two empty lists would compare equal, so this makes sure that the data gives the comparison
  // something to find.
  ASSERT_FALSE(absoluteNear.empty());
  EXPECT_EQ(Absolute(&vp, &vn, &vt), absoluteNear);
  ASSERT_FALSE(relative.empty());
  EXPECT_EQ(Relative(&vp, &vl, &vt), relative);
}

TEST_F(LabelPeak, RecordArraysHoldTheRecordsInOrder) {
  const std::vector<NQPeakLabelMassAbsStr> three{{1, 2}, {3, 4}, {5, 6}};
  SAFEARRAY* sa = nullptr;
  ASSERT_EQ(nqspl::BuildRecordArray(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakLabelMassAbsStr, three, &sa), S_OK);
  Variant v;
  v.vt = VT_ARRAY | VT_RECORD;
  v.parray = sa;
  const auto back = Records<NQPeakLabelMassAbsStr>(v);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].peakIndex, three[i].peakIndex);
    EXPECT_EQ(back[i].labelIndex, three[i].labelIndex);
  }
  SAFEARRAY* empty = nullptr;
  ASSERT_EQ(nqspl::BuildRecordArray(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakLabelMassAbsStr,
                                    std::vector<NQPeakLabelMassAbsStr>{}, &empty),
            S_OK);
  EXPECT_EQ(empty->rgsabound[0].cElements, 0u);
  // This array was never put into a Variant, so it is destroyed by hand.
  SafeArrayDestroy(empty);
  const GUID unknown{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(nqspl::BuildRecordArray(unknown, GUID_NQPeakLabelMassAbsStr, three, &sa), TYPE_E_LIBNOTREGISTERED);
  // The pointer still held the first array before the call, so finding null shows that a failing
  // build resets its output.
  EXPECT_EQ(sa, nullptr);
}

TEST_F(LabelPeak, PrecursorRecordsResetCopyAndBuildIndependentElements) {
  ComPtr<IRecordInfo> info;
  ASSERT_EQ(GetPrecursorRecordInfo(info.GetAddressOf()), S_OK);
  // Found by its type library too.
  ComPtr<IRecordInfo> found;
  ASSERT_EQ(GetRecordInfoFromGuids(LIBID_NQSPLLib, 2, 0, 0, GUID_NQPrecPickerMultiPkListsPrecursorMassDataStruct,
                                   found.GetAddressOf()),
            S_OK);
  NQPrecPickerMultiPkListsPrecursorMassDataStruct reset{};
  ResetPrecursorRecord(reset);
  Variant field;
  ASSERT_EQ(info->GetField(&reset, u"m_lPeakMassType", &field), S_OK);
  EXPECT_EQ(field.lVal, 16);
  ASSERT_EQ(info->GetField(&reset, u"m_uiPeakIdx", &field), S_OK);
  // The largest ULONG marks an index as not set, because 0 is a valid first position.
  EXPECT_EQ(field.ulVal, 4294967295u);
  ASSERT_EQ(info->GetField(&reset, u"m_uiSpotIdx", &field), S_OK);
  EXPECT_EQ(field.ulVal, 4294967295u);
  EXPECT_EQ(reset.m_varPkListId.vt, VT_DECIMAL);

  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> records(3);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i] = {};
    ResetPrecursorRecord(records[i]);
    records[i].m_dPrecMass = 1000.0 + i;
    records[i].m_uiPeakIdx = static_cast<ULONG>(i);
    // The reset record already holds a value in its id, which is cleared before the type and the
    // string pointer are overwritten.
    VariantClear(&records[i].m_varPkListId);
    records[i].m_varPkListId.vt = VT_BSTR;
    // The first and third record get the same text in separate strings. The pointer comparison
    // further down then shows that the array's elements don't share one string.
    records[i].m_varPkListId.bstrVal = SysAllocString(i == 1 ? u"list-b" : u"list-a");
  }
  Variant array;
  ASSERT_EQ(BuildPrecursorArray(records, &array), S_OK);
  for (auto& r : records) {
    // Building the array takes over the strings and leaves the source ids empty, so clearing them
    // afterwards frees nothing the array still uses.
    EXPECT_EQ(r.m_varPkListId.vt, VT_EMPTY);  // handed over
    VariantClear(&r.m_varPkListId);
  }
  const auto back = Records<NQPrecPickerMultiPkListsPrecursorMassDataStruct>(array);
  ASSERT_EQ(back.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].m_dPrecMass, 1000.0 + i);
    EXPECT_EQ(back[i].m_uiPeakIdx, i);
    ASSERT_EQ(back[i].m_varPkListId.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(back[i].m_varPkListId.bstrVal), i == 1 ? u"list-b" : u"list-a");
  }
  EXPECT_NE(back[0].m_varPkListId.bstrVal, back[2].m_varPkListId.bstrVal);
  std::vector<NQPrecPickerMultiPkListsPrecursorMassDataStruct> none;
  Variant empty;
  ASSERT_EQ(BuildPrecursorArray(none, &empty), S_OK);
  EXPECT_EQ(empty.parray->rgsabound[0].cElements, 0u);
}
