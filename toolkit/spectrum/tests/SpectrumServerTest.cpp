/*
 * Drives the spectrum toolkit through its COM interfaces and checks return codes, output values
 * and object lifetimes. Make creates an object and Spectrum fills one with points; the tests hand
 * such spectra to operation objects, which change them in place, write into a second spectrum, or
 * return counts and scores. The optional colour, flag and attached-data arrays travel as
 * SAFEARRAYs, built by ArrayOf and read back by Elements. Outputs are checked after several
 * failing calls too, because an operation may clear its count or its output spectrum before it
 * returns an error.
 */
#include <cstdint>
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "toolkit/server/ZTMSAdd.h"
#include "toolkit/server/ZTMSBoolean.h"
#include "toolkit/server/ZTMSCompare.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTMSCreateContinuum.h"
#include "toolkit/server/ZTMSDeisotope.h"
#include "toolkit/server/ZTMSLargestPeaks.h"
#include "toolkit/server/ZTMSMassAdjust.h"
#include "toolkit/server/ZTMSNormalize.h"
#include "toolkit/server/ZTMSPeakDetect.h"
#include "toolkit/server/ZTMSPolymerMetrics.h"
#include "toolkit/server/ZTMSReduce.h"
#include "toolkit/server/ZTMSScale.h"
#include "toolkit/server/ZTMassSpectrum.h"

using korvane::com::ComPtr;

namespace {

// CreateInstance hands back a pointer that already carries one reference, so Attach takes it over
// without adding another; an extra AddRef here would keep the object alive after the ComPtr is
// gone. A failed creation is recorded by EXPECT_EQ but does not stop the test.
template <class I, class T>
ComPtr<I> Make() {
  I* raw = nullptr;
  EXPECT_EQ(T::CreateInstance(&raw), S_OK);
  ComPtr<I> p;
  p.Attach(raw);
  return p;
}

// Count goes first because it creates the points that the indexed puts write to. The centroid flag
// defaults to true; pass false for a profile spectrum, which PeakDetect needs and LargestPeaks
// refuses.
ComPtr<IZTMassSpectrum> Spectrum(const std::vector<std::pair<double, float>>& points, bool centroid = true) {
  ComPtr<IZTMassSpectrum> ms = Make<IZTMassSpectrum, ZTMassSpectrum>();
  EXPECT_EQ(ms->put_Count(static_cast<LONG>(points.size())), S_OK);
  for (size_t i = 0; i < points.size(); ++i) {
    ms->put_Mass(static_cast<LONG>(i), points[i].first);
    ms->put_Intensity(static_cast<LONG>(i), points[i].second);
  }
  ms->put_IsCentroid(centroid ? VARIANT_TRUE : VARIANT_FALSE);
  return ms;
}

// A spectrum of another implementation: the operations leave it alone.
class ForeignSpectrum : public zt::ZTObject<ForeignSpectrum, IZTMassSpectrum> {
// Supplies the rest of a method declaration: the override keyword and a body that returns
// E_NOTIMPL. The HRESULT that follows a use of NI() is therefore the return type of the next
// method, not part of the macro's result.
#define NI(...) \
  override { return E_NOTIMPL; }

 public:
  // The whole interface has to be overridden, or the class stays abstract and cannot be created.
  // As no method gives any data, an operation that tried to read this spectrum would get
  // E_NOTIMPL, while Add is expected to return S_OK.
  HRESULT get_Description(BSTR*) NI() HRESULT put_Description(BSTR) NI() HRESULT get_BasePeakMass(DOUBLE*) NI() HRESULT
      get_BasePeakIntensity(FLOAT*) NI() HRESULT get_TotalIntensity(DOUBLE*) NI() HRESULT get_MaximumIntensity(FLOAT*)
          NI() HRESULT get_MinimumIntensity(FLOAT*) NI() HRESULT get_MaxIntensityInMassRange(DOUBLE, DOUBLE, FLOAT*)
              NI() HRESULT get_MinIntensityInMassRange(DOUBLE, DOUBLE, FLOAT*) NI() HRESULT
      get_MaxIntensityInPointRange(LONG, LONG, FLOAT*) NI() HRESULT get_MinIntensityInPointRange(LONG, LONG, FLOAT*)
          NI() HRESULT get_MaximumMass(DOUBLE*) NI() HRESULT get_MinimumMass(DOUBLE*) NI() HRESULT
      MassRange(DOUBLE*, DOUBLE*) NI() HRESULT get_Count(LONG*) NI() HRESULT put_Count(LONG) NI() HRESULT
      get_Mass(LONG, DOUBLE*) NI() HRESULT put_Mass(LONG, DOUBLE) NI() HRESULT get_Intensity(LONG, FLOAT*) NI() HRESULT
      put_Intensity(LONG, FLOAT) NI() HRESULT get_Color(LONG, SHORT*) NI() HRESULT put_Color(LONG, SHORT) NI() HRESULT
      get_Flags(LONG, SHORT*) NI() HRESULT put_Flags(LONG, SHORT) NI() HRESULT get_AttachedData(LONG, LONG*)
          NI() HRESULT put_AttachedData(LONG, LONG) NI() HRESULT get_UsesColor(VARIANT_BOOL*) NI() HRESULT
      put_UsesColor(VARIANT_BOOL) NI() HRESULT get_UsesFlags(VARIANT_BOOL*) NI() HRESULT put_UsesFlags(VARIANT_BOOL)
          NI() HRESULT get_UsesAttachedData(VARIANT_BOOL*) NI() HRESULT put_UsesAttachedData(VARIANT_BOOL) NI() HRESULT
      get_MassArray(VARIANT*) NI() HRESULT put_MassArray(VARIANT) NI() HRESULT get_IntensityArray(VARIANT*) NI() HRESULT
      put_IntensityArray(VARIANT) NI() HRESULT get_ColorArray(VARIANT*) NI() HRESULT put_ColorArray(VARIANT)
          NI() HRESULT get_FlagsArray(VARIANT*) NI() HRESULT put_FlagsArray(VARIANT) NI() HRESULT
      get_AttachedDataArray(VARIANT*) NI() HRESULT put_AttachedDataArray(VARIANT) NI() HRESULT SetEqualTo(IDispatch*)
          NI() HRESULT get_IsCentroid(VARIANT_BOOL*) NI() HRESULT put_IsCentroid(VARIANT_BOOL) NI() HRESULT
      put_DataDestroyCallback(IDispatch*) NI() HRESULT put_DataMergeCallback(IDispatch*) NI() HRESULT
      put_DataCopyCallback(IDispatch*) NI() HRESULT get_MSOrder(SHORT*) NI() HRESULT put_MSOrder(SHORT) NI() HRESULT
      get_ParentMZ(DOUBLE*) NI() HRESULT put_ParentMZ(DOUBLE) NI() HRESULT get_ParentChargeState(SHORT*) NI() HRESULT
      put_ParentChargeState(SHORT) NI() HRESULT get_Polarity(MSPolarity*) NI() HRESULT put_Polarity(MSPolarity)
          NI() HRESULT ClosestPointIndexToMass(DOUBLE, VARIANT_BOOL, LONG*) NI()
#undef NI
};

// Points 200 and 300 share the top intensity 9, and the first of them is the base peak. The total
// is 2 + 9 + 9 = 20, and a point range given backwards, 2 to 0, is still searched.
TEST(SpectrumServer, StatisticsAndClosestPoint) {
  auto ms = Spectrum({{100, 2}, {200, 9}, {300, 9}});
  DOUBLE d = 0;
  FLOAT f = 0;
  ASSERT_EQ(ms->get_BasePeakMass(&d), S_OK);
  EXPECT_EQ(d, 200);
  ASSERT_EQ(ms->get_TotalIntensity(&d), S_OK);
  EXPECT_EQ(d, 20);
  ASSERT_EQ(ms->get_MaxIntensityInPointRange(2, 0, &f), S_OK);
  EXPECT_EQ(f, 9);
  EXPECT_EQ(ms->get_MinimumIntensity(nullptr), E_POINTER);
  LONG index = 0;
  // Mass 150 lies exactly 50 from both 100 and 200. The answer 1 is the zero-based position of
  // 200, so a tie goes to the higher mass; the same query with VARIANT_FALSE answers 2.
  ASSERT_EQ(ms->ClosestPointIndexToMass(150, VARIANT_TRUE, &index), S_OK);
  EXPECT_EQ(index, 1);
  ASSERT_EQ(ms->ClosestPointIndexToMass(150, VARIANT_FALSE, &index), S_OK);
  EXPECT_EQ(index, 2);
  auto empty = Make<IZTMassSpectrum, ZTMassSpectrum>();
  // With no points there is nothing to be closest to: the call fails and also overwrites the index
  // with -1, so the 2 from the query before does not linger.
  EXPECT_EQ(empty->ClosestPointIndexToMass(150, VARIANT_TRUE, &index), E_INVALIDARG);
  EXPECT_EQ(index, -1);
}

// A one-dimensional SAFEARRAY of `vt` elements holding `values` (converted), lower bound 1.
template <class T>
VARIANT ArrayOf(VARTYPE vt, const std::vector<int32_t>& values) {
  // The caller owns the returned array and must release it with VariantClear. T has to be the C++
  // type that matches vt, since the data is written through a raw T pointer; a wider T would run
  // past the end of the array. Narrow types wrap, so 300 stored as uint8_t becomes 44.
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_ARRAY | vt;
  v.parray = SafeArrayCreateVector(vt, 1, static_cast<ULONG>(values.size()));
  void* data = nullptr;
  SafeArrayAccessData(v.parray, &data);
  for (size_t i = 0; i < values.size(); ++i) static_cast<T*>(data)[i] = static_cast<T>(values[i]);
  // Access locks the array, and a locked SAFEARRAY cannot be destroyed, so without this call the
  // later VariantClear would fail.
  SafeArrayUnaccessData(v.parray);
  return v;
}

// Reads a colour, flag or attached-data array into plain integers and then clears the variant, so
// v can be passed straight to the next getter but not read twice. It also checks that the array
// counts from 1.
std::vector<int32_t> Elements(VARIANT& v) {
  std::vector<int32_t> out;
  // These starting bounds describe an empty range, so the loop does nothing if the bounds cannot
  // be read.
  LONG lo = 0, hi = -1;
  SafeArrayGetLBound(v.parray, 1, &lo);
  SafeArrayGetUBound(v.parray, 1, &hi);
  EXPECT_EQ(lo, 1);
  // SafeArrayGetElement copies raw bytes of the element's own size, so each type needs a variable
  // of exactly that width. An element type other than these three adds nothing to the result, and
  // the comparison in the test then fails.
  for (LONG i = lo; i <= hi; ++i) {
    const VARTYPE vt = static_cast<VARTYPE>(v.vt & ~VT_ARRAY);
    if (vt == VT_UI1) {
      uint8_t x = 0;
      SafeArrayGetElement(v.parray, &i, &x);
      out.push_back(x);
    }
    if (vt == VT_I2) {
      int16_t x = 0;
      SafeArrayGetElement(v.parray, &i, &x);
      out.push_back(x);
    }
    if (vt == VT_I4) {
      int32_t x = 0;
      SafeArrayGetElement(v.parray, &i, &x);
      out.push_back(x);
    }
  }
  VariantClear(&v);
  return out;
}

TEST(SpectrumServer, OptionalArraysFollowTheirSwitches) {
  auto ms = Spectrum({{100, 1}, {200, 2}, {300, 3}});
  SHORT sh = 0;
  LONG l = 0;
  VARIANT_BOOL b = VARIANT_TRUE;
  VARIANT v;
  VariantInit(&v);
  // Without the arrays every element and array access is refused.
  EXPECT_EQ(ms->get_Color(0, &sh), E_INVALIDARG);
  // Refused although the index is valid: writing an element does not create the array on demand.
  EXPECT_EQ(ms->put_Flags(0, 1), E_INVALIDARG);
  EXPECT_EQ(ms->get_AttachedData(0, &l), E_INVALIDARG);
  // The whole-array getter reports a missing array with a different code from the element
  // accessors.
  EXPECT_EQ(ms->get_ColorArray(&v), E_OUTOFMEMORY);
  EXPECT_EQ(ms->get_UsesColor(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);

  // VARIANT_TRUE is -1, so a plain 1 is a different value: the call succeeds but leaves the
  // colours off, as the next line shows.
  ASSERT_EQ(ms->put_UsesColor(1), S_OK);  // only VARIANT_TRUE switches on
  EXPECT_EQ(ms->get_Color(0, &sh), E_INVALIDARG);
  ASSERT_EQ(ms->put_UsesColor(VARIANT_TRUE), S_OK);
  ASSERT_EQ(ms->put_UsesFlags(VARIANT_TRUE), S_OK);
  ASSERT_EQ(ms->put_UsesAttachedData(VARIANT_TRUE), S_OK);
  // Colours are kept in one byte: 300 - 256 = 44 is what comes back, with no error for the lost
  // bits.
  ASSERT_EQ(ms->put_Color(1, 300), S_OK);
  ASSERT_EQ(ms->get_Color(1, &sh), S_OK);
  EXPECT_EQ(sh, 44);
  // Flags keep their sign and attached data its full 32 bits, which the array checks below confirm
  // with -7 and -123456789.
  ASSERT_EQ(ms->put_Flags(2, -7), S_OK);
  ASSERT_EQ(ms->put_AttachedData(0, -123456789), S_OK);
  // With three points the valid indices are 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(ms->get_Flags(3, &sh), E_INVALIDARG);
  EXPECT_EQ(ms->get_AttachedData(0, nullptr), E_POINTER);

  // Growing keeps the arrays and zeroes the new points; the points keep their values.
  ASSERT_EQ(ms->put_Count(4), S_OK);
  ASSERT_EQ(ms->get_ColorArray(&v), S_OK);
  EXPECT_EQ(Elements(v), (std::vector<int32_t>{0, 44, 0, 0}));
  ASSERT_EQ(ms->get_FlagsArray(&v), S_OK);
  EXPECT_EQ(Elements(v), (std::vector<int32_t>{0, 0, -7, 0}));
  ASSERT_EQ(ms->get_AttachedDataArray(&v), S_OK);
  EXPECT_EQ(Elements(v), (std::vector<int32_t>{-123456789, 0, 0, 0}));
  DOUBLE d = 0;
  ASSERT_EQ(ms->get_Mass(2, &d), S_OK);
  EXPECT_EQ(d, 300);

  // Switching off drops the array at once.
  ASSERT_EQ(ms->put_UsesFlags(VARIANT_FALSE), S_OK);
  EXPECT_EQ(ms->get_UsesFlags(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  // The three arrays are independent: dropping the flags leaves the colours as they were.
  EXPECT_EQ(ms->get_Color(1, &sh), S_OK);
  EXPECT_EQ(sh, 44);
}

// An array put accepts bytes, 16-bit or 32-bit integers, but only with exactly one element per
// point. Accepted values are narrowed to the width of the array they land in, while a wrong type
// or length is refused as a whole.
TEST(SpectrumServer, OptionalArrayPutsCheckAndConvert) {
  struct Case {
    VARTYPE vt;
    size_t n;
    HRESULT hr;
  };
  // The spectrum has three points, so the rows with 2 and 4 elements miss by one on either side;
  // the VT_R8 row has the right length and fails on its type alone.
  const Case cases[] = {{VT_UI1, 3, S_OK},        {VT_I2, 3, S_OK},         {VT_I4, 3, S_OK},
                        {VT_R8, 3, E_INVALIDARG}, {VT_I4, 2, E_INVALIDARG}, {VT_I4, 4, E_INVALIDARG}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vt << " x" << c.n);
    auto ms = Spectrum({{100, 1}, {200, 2}, {300, 3}});
    // Chosen to overflow the narrow types. 70000 becomes 4464 in 16 bits and 112 in 8 bits; -2
    // becomes 254 as a byte. The resize drops the 5 except in the row with four elements.
    std::vector<int32_t> values{300, -2, 70000, 5};
    values.resize(c.n);
    VARIANT in = c.vt == VT_UI1  ? ArrayOf<uint8_t>(c.vt, values)
                 : c.vt == VT_I2 ? ArrayOf<int16_t>(c.vt, values)
                 : c.vt == VT_R8 ? ArrayOf<double>(c.vt, values)
                                 : ArrayOf<int32_t>(c.vt, values);
    EXPECT_EQ(ms->put_ColorArray(in), c.hr);
    EXPECT_EQ(ms->put_FlagsArray(in), c.hr);
    EXPECT_EQ(ms->put_AttachedDataArray(in), c.hr);
    VARIANT_BOOL b = VARIANT_FALSE;
    ms->get_UsesColor(&b);
    EXPECT_EQ(b, c.hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE);  // a rejected put creates nothing
    if (c.hr == S_OK) {
      // Narrowing happens twice: first here, to the type of the array sent, then below to the type
      // of the array that stores it. Sent as VT_I2, 70000 reaches the attached data as 4464 and
      // the colours as 112; sent as VT_I4, it reaches the attached data whole.
      std::vector<int32_t> sent(values.begin(), values.end());
      for (int32_t& x : sent)
        x = c.vt == VT_UI1 ? static_cast<uint8_t>(x) : c.vt == VT_I2 ? static_cast<int16_t>(x) : x;
      VARIANT out;
      ASSERT_EQ(ms->get_ColorArray(&out), S_OK);
      std::vector<int32_t> colors;
      for (int32_t x : sent) colors.push_back(static_cast<uint8_t>(x));
      EXPECT_EQ(Elements(out), colors);
      ASSERT_EQ(ms->get_FlagsArray(&out), S_OK);
      std::vector<int32_t> flags;
      for (int32_t x : sent) flags.push_back(static_cast<int16_t>(x));
      EXPECT_EQ(Elements(out), flags);
      ASSERT_EQ(ms->get_AttachedDataArray(&out), S_OK);
      EXPECT_EQ(Elements(out), sent);
      // The array came without its switch: the next change of Count drops it again.
      ASSERT_EQ(ms->put_Count(2), S_OK);
      ms->get_UsesColor(&b);
      EXPECT_EQ(b, VARIANT_FALSE);
    }
    // The same input serves three puts and is still the test's to free, so a put must neither keep
    // nor release the array it is given.
    VariantClear(&in);
  }
  auto empty = Make<IZTMassSpectrum, ZTMassSpectrum>();
  VARIANT in = ArrayOf<int32_t>(VT_I4, {1});
  EXPECT_EQ(empty->put_ColorArray(in), S_OK);  // no points: nothing to do
  VariantClear(&in);
}

// The copy replaces the target's optional arrays rather than merging them: b loses the flags it
// had and gains the colours of a, along with its two points.
TEST(SpectrumServer, SetEqualToCarriesTheOptionalArrays) {
  auto a = Spectrum({{100, 1}, {200, 2}});
  ASSERT_EQ(a->put_UsesColor(VARIANT_TRUE), S_OK);
  ASSERT_EQ(a->put_Color(1, 9), S_OK);
  auto b = Spectrum({{5, 5}, {6, 6}, {7, 7}});
  ASSERT_EQ(b->put_UsesFlags(VARIANT_TRUE), S_OK);
  ASSERT_EQ(b->SetEqualTo(a.Get()), S_OK);
  VARIANT_BOOL uses = VARIANT_FALSE;
  b->get_UsesFlags(&uses);
  EXPECT_EQ(uses, VARIANT_FALSE);
  b->get_UsesColor(&uses);
  EXPECT_EQ(uses, VARIANT_TRUE);
  SHORT c = 0;
  ASSERT_EQ(b->get_Color(1, &c), S_OK);
  EXPECT_EQ(c, 9);
  ASSERT_EQ(b->put_Count(3), S_OK);  // the switch followed the copy, so the colours survive
  ASSERT_EQ(b->get_Color(1, &c), S_OK);
  EXPECT_EQ(c, 9);
}

// Matched query peaks take the first index and unmatched ones the second. The target lacks 200, so
// the query turns to 5, 6, 5 and the old colour 9 is overwritten; with marking off, the colours
// stay 0, 9, 0.
TEST(SpectrumServer, CompareMarksTheQueryColours) {
  for (const bool mark : {true, false}) {
    SCOPED_TRACE(mark);
    auto query = Spectrum({{100, 1}, {200, 2}, {300, 3}});
    auto target = Spectrum({{100, 1}, {300, 3}});
    ASSERT_EQ(query->put_UsesColor(VARIANT_TRUE), S_OK);
    ASSERT_EQ(query->put_Color(1, 9), S_OK);
    auto compare = Make<IZTMSCompare, ZTMSCompare>();
    ASSERT_EQ(compare->SetColorIndices(5, 6), S_OK);
    ASSERT_EQ(compare->put_ColorMatchedPeaks(mark ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    ASSERT_EQ(compare->Compare(query.Get(), target.Get()), S_OK);
    VARIANT v;
    ASSERT_EQ(query->get_ColorArray(&v), S_OK);
    EXPECT_EQ(Elements(v), mark ? (std::vector<int32_t>{5, 6, 5}) : (std::vector<int32_t>{0, 9, 0}));
  }
}

TEST(SpectrumServer, TwoSpectrumOperationsReportTheirCount) {
  auto add = Make<IZTMSAdd, ZTMSAdd>();
  auto s1 = Spectrum({{500.0, 1}});
  auto s2 = Spectrum({{500.004, 1}});
  LONG n = -1;
  // The result goes into the second spectrum. The peaks are 0.004 apart, within the tolerance of
  // 0.01, so they merge into one at the mean mass, 500.002, as both have intensity 1.
  ASSERT_EQ(add->Add(VARIANT_TRUE, 0.01, s1.Get(), s2.Get(), &n), S_OK);
  EXPECT_EQ(n, 1);
  DOUBLE mass = 0;
  s2->get_Mass(0, &mass);
  EXPECT_NEAR(mass, 500.002, 1e-9);
  auto profile = Spectrum({{1, 1}, {2, 1}}, false);
  // A centroid and a profile spectrum cannot be added; the count drops from 1 to 0 along with the
  // error.
  EXPECT_EQ(add->Add(VARIANT_TRUE, 0.01, s1.Get(), profile.Get(), &n), E_FAIL);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(add->Add(VARIANT_TRUE, 0.01, s1.Get(), s2.Get(), nullptr), E_POINTER);
  ForeignSpectrum* foreign = nullptr;
  ASSERT_EQ(ForeignSpectrum::CreateInstance(&foreign), S_OK);
  // Set to -1 so that an untouched count can be told from one reset to 0, which the failing calls
  // do.
  n = -1;
  EXPECT_EQ(add->Add(VARIANT_TRUE, 0.01, s1.Get(), foreign, &n), S_OK);
  EXPECT_EQ(n, -1);  // a foreign spectrum is left alone
  auto boolean = Make<IZTMSBoolean, ZTMSBoolean>();
  auto target = Spectrum({{100.05, 5}});
  // The masses differ by 0.05, five times the tolerance, so And finds no common peak. That counts
  // as a failure, not as an empty success. The temporary spectrum lives until the full expression
  // ends, which covers the call.
  EXPECT_EQ(boolean->And(VARIANT_TRUE, 0.01, Spectrum({{100.0, 1}}).Get(), target.Get(), &n), E_FAIL);
  EXPECT_EQ(n, 0);
  // The foreign spectrum is held by a raw pointer, so the reference from CreateInstance has to be
  // given back by hand.
  foreign->Release();
}

// Normalize scales the largest intensity to the given value: 10 becomes 100, and so 5 becomes 50.
// Out-of-range arguments give E_INVALIDARG and null pointers E_POINTER, throughout these
// operations.
TEST(SpectrumServer, OneSpectrumOperationsAndTheirErrors) {
  auto ms = Spectrum({{1, 0}, {2, 5}, {3, 10}});
  auto normalize = Make<IZTMSNormalize, ZTMSNormalize>();
  ASSERT_EQ(normalize->Normalize(100, ms.Get()), S_OK);
  FLOAT f = 0;
  ms->get_Intensity(1, &f);
  EXPECT_EQ(f, 50);
  EXPECT_EQ(normalize->Normalize(0, ms.Get()), E_INVALIDARG);
  EXPECT_EQ(normalize->Normalize(100, nullptr), E_POINTER);
  auto scale = Make<IZTMSScale, ZTMSScale>();
  EXPECT_EQ(scale->Scale(-1, ms.Get()), E_INVALIDARG);
  auto adjust = Make<IZTMSMassAdjust, ZTMSMassAdjust>();
  EXPECT_EQ(adjust->FactorAdjust(-2, 0, 10, ms.Get()), E_INVALIDARG);
  LONG n = -1;
  auto largest = Make<IZTMSLargestPeaks, ZTMSLargestPeaks>();
  // A profile spectrum is refused, and the count is still cleared from -1 to 0.
  EXPECT_EQ(largest->LargestPeaks(1, Spectrum({{1, 1}, {2, 2}}, false).Get(), &n), E_INVALIDARG);
  EXPECT_EQ(n, 0);
  auto reduce = Make<IZTMSReduce, ZTMSReduce>();
  auto r = Spectrum({{100, 5}, {105, 9}, {112, 3}});
  ASSERT_EQ(reduce->Reduce(r.Get(), VARIANT_FALSE, 1, 10, &n), S_OK);
  EXPECT_EQ(n, 1);
  DOUBLE v[7];
  auto poly = Make<IZTMSPolymerMetrics, ZTMSPolymerMetrics>();
  // A single null among the seven result pointers is enough to refuse the call.
  EXPECT_EQ(poly->PolymerMetrics(ms.Get(), VARIANT_FALSE, 0, 1, v, v + 1, v + 2, v + 3, v + 4, v + 5, nullptr),
            E_POINTER);
}

// A spectrum compared with itself scores a purity of 1. Colour index 256 is refused, not wrapped
// to a byte as put_Color does, and comparing with an empty target fails.
TEST(SpectrumServer, CompareAndContinuum) {
  auto compare = Make<IZTMSCompare, ZTMSCompare>();
  auto ms = Spectrum({{100, 10}, {150, 40}, {220, 7}});
  ASSERT_EQ(compare->SetMassTolerance(VARIANT_TRUE, 0.01), S_OK);
  ASSERT_EQ(compare->Compare(ms.Get(), ms.Get()), S_OK);
  FLOAT score = 0;
  ASSERT_EQ(compare->get_PurityScore(&score), S_OK);
  EXPECT_FLOAT_EQ(score, 1);
  EXPECT_EQ(compare->SetColorIndices(0, 256), E_INVALIDARG);
  EXPECT_EQ(compare->put_LowMassLimit(-1), E_INVALIDARG);
  EXPECT_EQ(compare->Compare(ms.Get(), Make<IZTMassSpectrum, ZTMassSpectrum>().Get()), E_FAIL);

  auto continuum = Make<IZTMSCreateContinuum, ZTMSCreateContinuum>();
  auto peak = Spectrum({{1000, 3}});
  auto out = Make<IZTMassSpectrum, ZTMassSpectrum>();
  ASSERT_EQ(continuum->Create(VARIANT_TRUE, 0.125, VARIANT_FALSE, VARIANT_FALSE, peak.Get(), out.Get()), S_OK);
  LONG count = 0;
  out->get_Count(&count);
  EXPECT_EQ(count, 160);
  EXPECT_EQ(continuum->Create(VARIANT_TRUE, 0.00005, VARIANT_FALSE, VARIANT_FALSE, peak.Get(), out.Get()), E_FAIL);
  // Drawing a spectrum onto itself reads from a copy.
  ASSERT_EQ(continuum->Create(VARIANT_TRUE, 0.125, VARIANT_FALSE, VARIANT_FALSE, peak.Get(), peak.Get()), S_OK);
  // The same 160 points as with a separate output: the lone input peak was not lost when its own
  // spectrum was resized to take the result.
  peak->get_Count(&count);
  EXPECT_EQ(count, 160);
}

}  // namespace

namespace {

// Follows a detector, its collection of peaks, an item and an enumerator through several runs. The
// collection is fetched before the first detection and still shows later results, so it reads the
// detector's current records and not a snapshot.
TEST(SpectrumServer, PeakDetectionThroughItsObjects) {
  auto detect = Make<IZTMSPeakDetect, ZTMSPeakDetect>();
  ComPtr<IZTMSPeakInformation> info;
  ASSERT_EQ(detect->get_PeakInformation(&info), S_OK);
  LONG count = -1;
  ASSERT_EQ(info->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  auto out = Spectrum({{1, 1}});
  // Nothing has been detected yet, so the call fails, and it empties the output spectrum instead
  // of leaving the old point in it.
  EXPECT_EQ(detect->GetCentroidSpectrum(out.Get()), E_FAIL);
  out->get_Count(&count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(detect->SetTOFPeakWidth(0.1, 0), S_OK);  // rejected, yet a setting never fails
  EXPECT_EQ(detect->SetDaPeakWidth(0.12), S_OK);

  // A Gaussian of height 1000 on a baseline of 10, centred at 510 and sampled every 0.01 from 500
  // to 520. Its sigma of 0.05 gives a full width at half height of about 0.118, which the peak
  // width of 0.12 set above matches.
  std::vector<std::pair<double, float>> points;
  for (int i = 0; i <= 2000; ++i) {
    const double m = 500 + 0.01 * i, z = (m - 510) / 0.05;
    points.emplace_back(m, static_cast<float>(10 + 1000 * std::exp(-0.5 * z * z)));
  }
  auto profile = Spectrum(points, false);
  ASSERT_EQ(detect->Detect(profile.Get()), S_OK);
  EXPECT_EQ(detect->Detect(Spectrum({{1, 1}, {2, 2}}).Get()), E_FAIL);  // a centroid input
  // Run again so that the checks below rest on a successful detection and not on whatever the
  // refused call left behind.
  ASSERT_EQ(detect->Detect(profile.Get()), S_OK);
  ASSERT_EQ(info->get_Count(&count), S_OK);
  ASSERT_EQ(count, 1);
  IZTMSPeakInformationItem* item = nullptr;
  // The collection counts from 1, so with one peak both 0 and 2 are out of range.
  EXPECT_EQ(info->get_Item(0, &item), DISP_E_BADINDEX);
  EXPECT_EQ(info->get_Item(2, &item), DISP_E_BADINDEX);
  ASSERT_EQ(info->get_Item(1, &item), S_OK);
  DOUBLE mass = 0;
  ASSERT_EQ(item->get_PeakMass(&mass), S_OK);
  EXPECT_NEAR(mass, 510, 1e-5);
  IUnknown* unk = nullptr;
  ASSERT_EQ(info->get__NewEnum(&unk), S_OK);
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(unk->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
  // The enumerator now holds its own reference through e, so the one from get__NewEnum can go.
  unk->Release();
  VARIANT v[3];
  ULONG fetched = 0;
  // S_FALSE means fewer items than asked for: three requested, one delivered. Only v[0] was
  // filled, so only v[0] may be cleared, which releases the item it carries.
  EXPECT_EQ(e->Next(3, v, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(v[0].vt, VT_DISPATCH);
  VariantClear(&v[0]);
  // A later detection with fewer records: the item reports that its record is gone.
  detect->SetMinimumSignalToNoise(1e9);
  ASSERT_EQ(detect->Detect(profile.Get()), S_OK);
  EXPECT_EQ(item->get_PeakMass(&mass), E_INVALIDARG);
  item->Release();
  detect.Reset();
  EXPECT_EQ(info->get_Count(&count), S_OK);  // the collection keeps its detector alive
}

}  // namespace

namespace {

// The errors have an order: a missing element table or spectrum gives E_POINTER, and only when
// both are there do the formulas decide. The last call has null formulas too, yet reports the null
// spectrum.
TEST(SpectrumServer, DeisotopeNeedsItsElementTable) {
  auto deisotope = Make<IZTMSDeisotope, ZTMSDeisotope>();
  auto ms = Spectrum({{181.07, 10}});
  EXPECT_EQ(deisotope->Deisotope(nullptr, nullptr, ms.Get(), 0.02), E_POINTER);
  auto io = Make<IZTElementIO, ZTElementIO>();
  EXPECT_EQ(deisotope->put_ElementData(nullptr), E_POINTER);
  ASSERT_EQ(deisotope->put_ElementData(io.Get()), S_OK);
  io.Reset();                                                                       // the deisotoper keeps the table
  EXPECT_EQ(deisotope->Deisotope(nullptr, nullptr, ms.Get(), 0.02), E_INVALIDARG);  // no formula parses
  EXPECT_EQ(deisotope->Deisotope(nullptr, nullptr, nullptr, 0.02), E_POINTER);
}

}  // namespace
