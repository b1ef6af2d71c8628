#include "platform/com/CVariantArray.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

TEST(CVariantArray, CreateInspectAndReleaseAccesses) {
  VARIANT v;
  VariantInit(&v);
  {
    CVariantArray array(&v);
    unsigned dims = 99;
    EXPECT_EQ(array.GetDim(&dims), E_FAIL);
    EXPECT_EQ(dims, 99u);
    LONG count = 0;
    EXPECT_EQ(array.GetCount(1, &count), E_FAIL);
    EXPECT_EQ(count, -1);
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
    EXPECT_EQ(array.GetCount(2, &count), DISP_E_BADINDEX);
    ASSERT_EQ(array.AccessData(&data), S_OK);
    static_cast<double*>(data)[4] = 2.5;
    ASSERT_EQ(array.AccessData(&data), S_OK);
    EXPECT_EQ(array.Create(VT_R8, 1, &bound), E_FAIL);  // not while the data is accessed
  }
  // Both accesses were undone: the array can be destroyed, and the bound VARIANT still holds it.
  ASSERT_EQ(v.vt, VT_ARRAY | VT_R8);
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
    EXPECT_EQ((array.GetVarType() & 0xFFF), VT_R4);
  }
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);  // fails with DISP_E_ARRAYISLOCKED if an access were left

  VARIANT owned;
  VariantInit(&owned);
  {
    CVariantArray array(&owned);
    SAFEARRAYBOUND bound{2, 0};
    ASSERT_EQ(array.Create(VT_I4, 1, &bound), S_OK);
    array.SetClearOnDestroy(true);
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
    SafeArrayDestroy(c.sa);
  }
  VARIANT empty;
  VariantInit(&empty);
  CVariantArray none(&empty);
  EXPECT_EQ(none.CheckElementType(), E_FAIL);
}
