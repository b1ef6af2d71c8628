/*
 * Exercises a wrapper around a caller's VARIANT that creates, inspects, locks and clears the array
 * inside it, plus the conversion of a VARIANT to a LONG. The wrapper keeps no array of its own:
 * tests build it over a VARIANT, let it go out of scope, then look at the VARIANT or destroy the
 * array to see what was left behind. Data accesses count as locks, so content cannot be replaced
 * or cleared until each lock is undone, either by an explicit call or by the wrapper's destructor.
 */
#include "platform/com/CVariantArray.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

TEST(CVariantArray, CreateInspectAndReleaseAccesses) {
  VARIANT v;
  VariantInit(&v);
  {
    CVariantArray array(&v);
    // The 99 shows that a failed GetDim leaves its output alone, whereas a failed GetCount below
    // overwrites its output with -1.
    unsigned dims = 99;
    EXPECT_EQ(array.GetDim(&dims), E_FAIL);
    EXPECT_EQ(dims, 99u);
    LONG count = 0;
    EXPECT_EQ(array.GetCount(1, &count), E_FAIL);
    EXPECT_EQ(count, -1);
    // Starts non-null so that the reset to null on failure is visible.
    void* data = &count;
    EXPECT_EQ(array.AccessData(&data), E_FAIL);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(array.AccessData(nullptr), E_POINTER);

    SAFEARRAYBOUND bound{5, 3};  // five elements from index 3
    ASSERT_EQ(array.Create(VT_R8, 1, &bound), S_OK);
    EXPECT_EQ(array.GetVarType(), VT_ARRAY | VT_R8);
    ASSERT_EQ(array.GetDim(&dims), S_OK);
    EXPECT_EQ(dims, 1u);
    ASSERT_EQ(array.GetCount(1, &count), S_OK);
    EXPECT_EQ(count, 5);
    // Dimensions are numbered from 1, so 2 is already out of range for this one-dimensional array.
    EXPECT_EQ(array.GetCount(2, &count), DISP_E_BADINDEX);
    ASSERT_EQ(array.AccessData(&data), S_OK);
    static_cast<double*>(data)[4] = 2.5;
    // A second access without undoing the first leaves two locks for the destructor to release;
    // undoing just one would make the VariantClear at the end fail.
    ASSERT_EQ(array.AccessData(&data), S_OK);
    EXPECT_EQ(array.Create(VT_R8, 1, &bound), E_FAIL);  // not while the data is accessed
  }
  // Both accesses were undone: the array can be destroyed, and the bound VARIANT still holds it.
  ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
  // SafeArrayGetElement takes the logical index, not the offset: lower bound 3 plus offset 4 is 7,
  // the element written through the raw pointer.
  LONG index = 7;
  double value = 0;
  ASSERT_EQ(SafeArrayGetElement(v.parray, &index, &value), S_OK);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(CVariantArray, FollowsByReferenceAndClearsOnlyWhenAsked) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R4, 0, 3);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_ARRAY | VT_R4 | VT_BYREF;
  ref.pparray = &sa;
  {
    CVariantArray array(&ref);
    LONG count = 0;
    ASSERT_EQ(array.GetCount(1, &count), S_OK);
    EXPECT_EQ(count, 3);
    void* data = nullptr;
    ASSERT_EQ(array.AccessData(&data), S_OK);
    // The mask drops VT_ARRAY (0x2000) and VT_BYREF (0x4000), leaving the element type.
    EXPECT_EQ((array.GetVarType() & 0xFFF), VT_R4);
  }
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);  // fails with DISP_E_ARRAYISLOCKED if an access were left

  VARIANT owned;
  VariantInit(&owned);
  {
    CVariantArray array(&owned);
    SAFEARRAYBOUND bound{2, 0};
    ASSERT_EQ(array.Create(VT_I4, 1, &bound), S_OK);
    // Without this flag the array outlives the wrapper, as in the first test; with it the
    // destructor clears the VARIANT back to VT_EMPTY.
    array.SetAutoClear(true);
  }
  EXPECT_EQ(owned.vt, VT_EMPTY);
}

namespace {

// A VARIANT whose type word says `claimed` while its array holds `count` elements of `held`.
VARIANT Labelled(VARTYPE claimed, SAFEARRAY* sa) {
  VARIANT v;
  VariantInit(&v);
  v.vt = static_cast<VARTYPE>(VT_ARRAY | claimed);
  v.parray = sa;
  return v;
}

// An array built by hand that records no element type, only its element size.
SAFEARRAY* Untyped(ULONG elementSize, ULONG count) {
  SAFEARRAY* sa = nullptr;
  EXPECT_EQ(SafeArrayAllocDescriptor(1, &sa), S_OK);
  // Size and bounds must be set before SafeArrayAllocData, which computes the block from them: 8
  // bytes times 4 elements gives 32.
  sa->cbElements = elementSize;
  sa->rgsabound[0] = {count, 0};
  EXPECT_EQ(SafeArrayAllocData(sa), S_OK);
  return sa;
}

}  // namespace

TEST(CVariantArray, ElementTypeMustMatchWhatTheArrayHolds) {
  const struct {
    const char* name;
    VARTYPE claimed;
    SAFEARRAY* sa;
    HRESULT expected;
  } cases[] = {
      {"R8 as R8", VT_R8, SafeArrayCreateVector(VT_R8, 0, 4), S_OK},
      {"R4 as R4", VT_R4, SafeArrayCreateVector(VT_R4, 0, 4), S_OK},
      {"R4 labelled R8", VT_R8, SafeArrayCreateVector(VT_R4, 0, 4), E_INVALIDARG},
      {"I4 labelled R4 (same size)", VT_R4, SafeArrayCreateVector(VT_I4, 0, 4), E_INVALIDARG},
      {"R8 labelled R4", VT_R4, SafeArrayCreateVector(VT_R8, 0, 4), E_INVALIDARG},
      {"untyped 8-byte as R8", VT_R8, Untyped(8, 4), S_OK},
      {"untyped 4-byte labelled R8", VT_R8, Untyped(4, 4), E_INVALIDARG},
  };
  for (const auto& c : cases) {
    VARIANT v = Labelled(c.claimed, c.sa);
    {
      CVariantArray array(&v);
      EXPECT_EQ(array.CheckElementType(), c.expected) << c.name;
    }
    // Destroyed through the original pointer once the wrapper is gone; the VARIANT is not cleared
    // as well, which would free the array twice.
    SafeArrayDestroy(c.sa);
  }
  VARIANT empty;
  VariantInit(&empty);
  CVariantArray none(&empty);
  EXPECT_EQ(none.CheckElementType(), E_FAIL);
}

TEST(CVariantArray, LocksNestAndVectorsReplaceOnlyUnlockedContent) {
  VARIANT v;
  VariantInit(&v);
  {
    CVariantArray array(&v);
    EXPECT_EQ(array.UnaccessData(), E_FAIL);  // nothing locked
    // The arguments are type, lower bound and count, so bounds 2 and 3 elements give indexes 2 to
    // 4.
    ASSERT_EQ(array.CreateVector(VT_I2, 2, 3), S_OK);
    LONG lo = 0, hi = 0;
    ASSERT_EQ(array.GetLBound(1, &lo), S_OK);
    ASSERT_EQ(array.GetUBound(1, &hi), S_OK);
    EXPECT_EQ(lo, 2);
    EXPECT_EQ(hi, 4);
    void* data = nullptr;
    ASSERT_EQ(array.AccessData(&data), S_OK);
    ASSERT_EQ(array.AccessData(&data), S_OK);
    // Remembered to prove that the refused CreateVector and Clear leave the same array in place.
    SAFEARRAY* held = v.parray;
    EXPECT_EQ(array.CreateVector(VT_R8, 0, 1), E_FAIL);
    EXPECT_EQ(array.Clear(), E_FAIL);
    EXPECT_EQ(v.parray, held);
    EXPECT_EQ(array.UnaccessData(), S_OK);
    EXPECT_EQ(array.Clear(), E_FAIL);  // one lock left
    EXPECT_EQ(array.UnaccessData(), S_OK);
    EXPECT_EQ(array.UnaccessData(), E_FAIL);
    ASSERT_EQ(array.Clear(), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(array.GetLBound(1, &lo), E_FAIL);
  }
}

TEST(CVariantArray, ElementsReadAndWrittenThroughAReference) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_R8, 0, 2);
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  ref.pparray = &sa;
  CVariantArray array(&ref);
  EXPECT_EQ(array.GetVarType(), VT_ARRAY | VT_R8 | VT_BYREF);
  // parray and pparray share storage in the VARIANT union, so for a by-reference array the
  // getter's result is really the address of sa and must be cast before use.
  EXPECT_EQ(reinterpret_cast<SAFEARRAY**>(array.GetSafeArray()), &sa);  // the field as stored
  LONG index = 1;
  double value = 4.25;
  ASSERT_EQ(array.PutElement(&index, &value), S_OK);
  value = 0;
  ASSERT_EQ(array.GetElement(&index, &value), S_OK);
  EXPECT_EQ(value, 4.25);
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = SysAllocString(u"replaced");
  ASSERT_EQ(array.GetElementVariant(&index, &out), S_OK);  // the old string is released (ASan checks)
  EXPECT_EQ(out.vt, VT_R8);
  EXPECT_EQ(out.dblVal, 4.25);
  // The vector has indexes 0 and 1, so 5 is out of range.
  index = 5;
  EXPECT_EQ(array.GetElementVariant(&index, &out), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);

  VARIANT none;
  VariantInit(&none);
  CVariantArray empty(&none);
  EXPECT_EQ(empty.GetElement(&index, &value), E_FAIL);
  EXPECT_EQ(empty.PutElement(&index, &value), E_FAIL);
  EXPECT_EQ(empty.GetElementVariant(&index, &out), E_FAIL);
}

// Narrow signed types are sign-extended and unsigned ones zero-extended, so 0xFFFF gives -1 as
// VT_I2 but 65535 as VT_UI2. A VT_UI4 of 0xFFFFFFFF keeps its bits and becomes -1 instead of
// overflowing. VT_INT and VT_UINT are refused although they are integral, and a refusal leaves the
// output at 77.
TEST(VariantToLong, IntegralTypesOnly) {
  signed char minusOne = -1;
  ULONG big = 0xFFFFFFFFu;
  const struct {
    VARTYPE vt;
    LONGLONG bits;
    void* ref;
    HRESULT hr;
    LONG expected;
  } cases[] = {
      {VT_UI1, 255, nullptr, S_OK, 255},       {VT_I1, 0xFF, nullptr, S_OK, -1},
      {VT_I2, 0xFFFF, nullptr, S_OK, -1},      {VT_UI2, 0xFFFF, nullptr, S_OK, 65535},
      {VT_UI4, 0xFFFFFFFF, nullptr, S_OK, -1}, {VT_I1 | VT_BYREF, 0, &minusOne, S_OK, -1},
      {VT_UI4 | VT_BYREF, 0, &big, S_OK, -1},  {VT_R8, 0, nullptr, E_INVALIDARG, 77},
      {VT_INT, 5, nullptr, E_INVALIDARG, 77},  {VT_UINT, 5, nullptr, E_INVALIDARG, 77},
  };
  for (const auto& c : cases) {
    VARIANT v;
    VariantInit(&v);
    v.vt = c.vt;
    // Both fields overlay the same union, so just one may be set; llVal fills the low bytes that
    // the narrower members read.
    if (c.ref)
      v.byref = c.ref;
    else
      v.llVal = c.bits;
    LONG out = 77;
    EXPECT_EQ(VariantToLong(&v, &out), c.hr) << c.vt;
    EXPECT_EQ(out, c.expected) << c.vt;
  }
}
