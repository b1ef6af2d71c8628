/*
 * Tests a wrapper that works on a caller's VARIANT: it creates an array in it, reports its shape
 * and gives access to its data. When the wrapper goes out of scope it undoes its open accesses,
 * but the array stays in the VARIANT unless clearing was asked for.
 */
#include "NQSpl/CVariantArray.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

TEST(CVariantArray, CreateInspectAndReleaseAccesses) {
  VARIANT v;
  VariantInit(&v);
  {
    CVariantArray array(&v);
    unsigned dims = 99;
    // On a VARIANT without an array the outputs differ: GetDim leaves its argument alone, GetCount
    // writes -1 and AccessData writes null.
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
  // SafeArrayGetElement counts from the lower bound, so element 4 of the data is index 3 + 4 = 7.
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
    // The mask drops the array and by-reference flags and leaves the element type.
    EXPECT_EQ((array.GetVarType() & 0xFFF), VT_R4);
  }
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);  // fails with DISP_E_ARRAYISLOCKED if an access were left

  VARIANT owned;
  VariantInit(&owned);
  {
    CVariantArray array(&owned);
    SAFEARRAYBOUND bound{2, 0};
    ASSERT_EQ(array.Create(VT_I4, 1, &bound), S_OK);
    // Without this the array would outlive the wrapper, as in the test above.
    array.SetClearOnDestroy(true);
  }
  EXPECT_EQ(owned.vt, VT_EMPTY);
}
