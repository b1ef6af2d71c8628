/*
 * Checks how coefficient arrays get into and out of the equation object and the vector helper, by
 * direct calls without a COM server. Array builds well-formed variants, Mislabelled builds
 * variants whose type word contradicts their data, and Values reads a result back as doubles. The
 * refusals matter as much as the conversions, because an array read with the wrong element size
 * would run past its data. The equation object keeps its unpack buffer and coefficients between
 * calls, so later checks in a test build on earlier ones.
 */
#include "calibration_mgmt/CNQCalEquation.h"
#include "platform/com/HResult.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nqcal;
using korvane::com::Variant;

namespace {

// A one-dimensional array of `vt` elements with the given lower bound.
Variant Array(VARTYPE vt, const std::vector<double>& values, LONG lowerBound = 0) {
  SAFEARRAY* sa = SafeArrayCreateVector(vt, lowerBound, static_cast<ULONG>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    // SafeArrayPutElement takes the real index, so counting starts at the lower bound: with bound
    // 5, three values go to 5, 6 and 7.
    LONG index = lowerBound + static_cast<LONG>(i);
    if (vt == VT_R8) {
      // The API copies raw bytes from the pointer, so the value must first be held in a variable
      // of exactly the element type.
      double d = values[i];
      SafeArrayPutElement(sa, &index, &d);
    } else if (vt == VT_R4) {
      float f = static_cast<float>(values[i]);
      SafeArrayPutElement(sa, &index, &f);
    } else {
      // Any type other than the two real ones is written as a 32-bit integer, so pass only element
      // types of that kind, such as VT_I4.
      LONG l = static_cast<LONG>(values[i]);
      SafeArrayPutElement(sa, &index, &l);
    }
  }
  return Variant::FromArray(sa);
}

// An array of `held` elements under a type word that claims `claimed`.
Variant Mislabelled(VARTYPE claimed, VARTYPE held, ULONG count) {
  Variant v;
  // The type word and the array are set separately, which is what lets them disagree.
  v.vt = static_cast<VARTYPE>(VT_ARRAY | claimed);
  v.parray = SafeArrayCreateVector(held, 0, count);
  return v;
}

std::vector<double> Values(const VARIANT& v) {
  EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  std::vector<double> out;
  // An empty array has an upper bound one below its lower bound, so the loop does not run and the
  // result is empty.
  for (LONG i = lower; i <= upper; ++i) {
    double d = 0;
    SafeArrayGetElement(v.parray, &i, &d);
    out.push_back(d);
  }
  return out;
}

}  // namespace

TEST(CoefficientArrays, UnpackAcceptsOnlyOneDimensionalRealArraysLongEnough) {
  auto eq = CreateCalEquation(10);
  const struct {
    const char* name;
    Variant v;
    HRESULT expected;
  } cases[] = {
      {"R8", Array(VT_R8, {1, 2, 3}), S_OK},
      {"R4 widened", Array(VT_R4, {1, 2, 3}), S_OK},
      {"surplus ignored", Array(VT_R8, {1, 2, 3, 4, 5}), S_OK},
      {"lower bound 5, read from the start", Array(VT_R8, {1, 2, 3}, 5), S_OK},
      {"too short", Array(VT_R8, {1, 2}), E_INVALIDARG},
      {"I4 elements", Array(VT_I4, {1, 2, 3}), E_INVALIDARG},
      {"not an array", Variant(2.0), E_INVALIDARG},
      // Read by the claimed size, these would run past the array's data.
      {"R4 elements labelled R8", Mislabelled(VT_R8, VT_R4, 3), E_INVALIDARG},
      {"I4 elements labelled R4", Mislabelled(VT_R4, VT_I4, 3), E_INVALIDARG},
  };
  for (const auto& c : cases) {
    // The call takes a non-const pointer while the table is const, hence the cast.
    EXPECT_EQ(eq->UnpackCoeffs(3, const_cast<Variant*>(&c.v)), c.expected) << c.name;
    if (c.expected == S_OK) {
      EXPECT_EQ(eq->UnpackBuffer()[0], 1.0) << c.name;
      EXPECT_EQ(eq->UnpackBuffer()[2], 3.0) << c.name;
      // The slot after the three requested values must be zero. In the surplus case the array has
      // a 4 there, which must not get into the buffer.
      EXPECT_EQ(eq->UnpackBuffer()[3], 0.0) << c.name;
    }
  }
  // Each bound is an element count followed by a lower bound, so this is 3 by 2 doubles. Six
  // values would be enough for three coefficients; the second dimension is the reason for the
  // refusal.
  SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
  Variant twoDims = Variant::FromArray(SafeArrayCreate(VT_R8, 2, bounds));
  EXPECT_EQ(eq->UnpackCoeffs(3, &twoDims), E_INVALIDARG);
  EXPECT_EQ(eq->UnpackCoeffs(3, nullptr), E_POINTER);
  // Through a reference.
  Variant target = Array(VT_R8, {7, 8, 9});
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  // The reference points at the pointer inside target, so target must stay alive and unchanged
  // while ref is used.
  ref.pparray = &target.parray;
  EXPECT_EQ(eq->UnpackCoeffs(3, &ref), S_OK);
  EXPECT_EQ(eq->UnpackBuffer()[1], 8.0);
}

TEST(CoefficientArrays, SetAndGetThroughVariants) {
  auto eq = CreateCalEquation(10);
  Variant defaults = Array(VT_R8, {45.0, 1.1e-6, 2e-5});
  Variant empty;
  // With an empty second argument the current coefficients are taken from the defaults.
  ASSERT_EQ(eq->SetCoeffs(&defaults, &empty), S_OK);
  Variant d, c;
  ASSERT_EQ(eq->GetCoeffs(&d, &c), S_OK);
  EXPECT_EQ(Values(d), (std::vector<double>{45.0, 1.1e-6, 2e-5}));
  EXPECT_EQ(Values(c), Values(d));
  EXPECT_EQ(eq->GetCoeffs(nullptr, &c), E_POINTER);

  // A zero second coefficient is refused, though a zero third one is accepted just below.
  Variant bad = Array(VT_R8, {45.0, 0.0, 2e-5});
  EXPECT_EQ(eq->SetCoeffs(&bad, &empty), E_INVALIDARG);
  Variant current = Array(VT_R4, {46.0, 1.25e-6, 0.0});
  ASSERT_EQ(eq->SetCoeffs(&defaults, &current), S_OK);
  ASSERT_EQ(eq->GetCurrentCoeffs(&c), S_OK);
  EXPECT_EQ(Values(c)[0], 46.0);
  // 1.25e-6 has no exact float form, so the widened value is compared in single precision; 46.0 is
  // exact and can be compared directly.
  EXPECT_FLOAT_EQ(static_cast<float>(Values(c)[1]), 1.25e-6f);

  // External calibration through arrays: equal arrays make the current coefficients the defaults.
  ASSERT_EQ(eq->ExternalCal(&defaults, &defaults), S_OK);
  ASSERT_EQ(eq->GetCurrentCoeffs(&c), S_OK);
  EXPECT_EQ(Values(c), (std::vector<double>{45.0, 1.1e-6, 2e-5}));
  Variant shortArray = Array(VT_R8, {1.0});
  EXPECT_EQ(eq->ExternalCal(&defaults, &shortArray), E_INVALIDARG);
}

TEST(CoefficientArrays, VectorHelper) {
  Variant v = Array(VT_R4, {1, 2, 3}, 4);
  LONG n = -1;
  ASSERT_EQ(CArrayVectorHelper::GetSASize(&v, &n), S_OK);
  // The size is the number of elements: with lower bound 4 the indexes run from 4 to 6, and the
  // answer is still 3.
  EXPECT_EQ(n, 3);
  std::vector<double> out{9.0};
  ASSERT_EQ(CArrayVectorHelper::UnpackVector(3, &out, &v), S_OK);
  // Values are appended, so the 9 already in the vector stays in front.
  EXPECT_EQ(out, (std::vector<double>{9, 1, 2, 3}));
  EXPECT_EQ(CArrayVectorHelper::UnpackVector(2, &out, &v), E_INVALIDARG);  // the count must match exactly
  Variant ints = Array(VT_I4, {1, 2});
  EXPECT_EQ(CArrayVectorHelper::UnpackVector(2, &out, &ints), E_INVALIDARG);
  Variant floatsAsDoubles = Mislabelled(VT_R8, VT_R4, 2);
  EXPECT_EQ(CArrayVectorHelper::UnpackVector(2, &out, &floatsAsDoubles), E_INVALIDARG);
  EXPECT_EQ(out.size(), 4u);  // nothing appended by the refused calls
  Variant packed;
  ASSERT_EQ(CArrayVectorHelper::PackVector(2, {4.0, 5.0}, &packed), S_OK);
  EXPECT_EQ(Values(packed), (std::vector<double>{4, 5}));
  // Packing is as strict about the count as unpacking: asking for three from a vector of two is
  // refused.
  EXPECT_EQ(CArrayVectorHelper::PackVector(3, {4.0, 5.0}, &packed), E_INVALIDARG);
  EXPECT_EQ(CArrayVectorHelper::GetSASize(nullptr, &n), E_POINTER);
  // n was 3 from the first call, so the zero shows that the size is reset even when the variant
  // pointer is null.
  EXPECT_EQ(n, 0);
}
