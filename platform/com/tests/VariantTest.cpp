/*
 * Checks the VARIANT layout and type codes, the calls that clear and copy variants, and the
 * Variant wrapper. Ownership is observed from outside: a COM object's reference count shows when a
 * copy adds or drops a reference, and differing pointers show that strings and arrays were
 * duplicated. By-reference variants are built by hand around local variables, which must outlive
 * them. The last test covers wrapper conversions, which report failure by throwing ComError
 * instead of returning a status.
 */
#include <gtest/gtest.h>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

using namespace korvane::com;

namespace {

constexpr IID IID_ICounted{0xC0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
struct ICounted : IUnknown {
  static constexpr IID iid = IID_ICounted;
};
// Makes the base's reference count readable, so a test can follow it through copies and clears.
class Counted : public ComObject<Counted, ICounted> {
 public:
  ULONG Refs() const { return RefCount(); }
};

}  // namespace

TEST(VariantApi, LayoutAndCodes) {
  // On a 64-bit platform this is an 8-byte header followed by a 16-byte union.
  EXPECT_EQ(sizeof(VARIANT), 24u);
  EXPECT_EQ(sizeof(DECIMAL), 16u);
  const struct {
    VARTYPE vt;
    int code;
  } codes[] = {{VT_EMPTY, 0},     {VT_NULL, 1},  {VT_I2, 2},       {VT_I4, 3},       {VT_R4, 4},
               {VT_R8, 5},        {VT_CY, 6},    {VT_DATE, 7},     {VT_BSTR, 8},     {VT_DISPATCH, 9},
               {VT_ERROR, 10},    {VT_BOOL, 11}, {VT_VARIANT, 12}, {VT_UNKNOWN, 13}, {VT_DECIMAL, 14},
               {VT_I1, 16},       {VT_UI1, 17},  {VT_UI2, 18},     {VT_UI4, 19},     {VT_I8, 20},
               {VT_UI8, 21},      {VT_INT, 22},  {VT_UINT, 23},    {VT_RECORD, 36},  {VT_ARRAY, 0x2000},
               {VT_BYREF, 0x4000}};
  for (const auto& c : codes) EXPECT_EQ(c.vt, c.code);
  EXPECT_EQ(VARIANT_TRUE, -1);
  // DECIMAL overlays the whole VARIANT; its reserved word is the type.
  VARIANT v;
  VariantInit(&v);
  v.decVal.Lo64 = 5;
  // DECIMAL's first word shares its bytes with vt, so assigning a whole DECIMAL would overwrite
  // the type. Setting the type last avoids that.
  v.vt = VT_DECIMAL;
  EXPECT_EQ(v.decVal.wReserved, VT_DECIMAL);
}

// The count starts at 1 for the test's own reference. It goes to 2 with a, to 3 with the copy b,
// back to 2 when b takes a number, and to 1 when the block ends and a is destroyed.
TEST(VariantApi, ClearAndCopyManageReferences) {
  Counted* object = nullptr;
  ASSERT_EQ(Counted::CreateInstance(reinterpret_cast<ICounted**>(&object)), S_OK);
  {
    Variant a(static_cast<IUnknown*>(object));
    EXPECT_EQ(object->Refs(), 2u);
    Variant b = a;
    EXPECT_EQ(object->Refs(), 3u);
    b = Variant(1.0);
    EXPECT_EQ(object->Refs(), 2u);
  }
  EXPECT_EQ(object->Refs(), 1u);
  object->Release();

  VARIANT bad;
  VariantInit(&bad);
  bad.vt = 15;  // no such type
  EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE);
  bad.vt = VT_VARIANT;  // only by reference or in arrays
  VARIANT dest;
  VariantInit(&dest);
  EXPECT_EQ(VariantCopy(&dest, &bad), DISP_E_BADVARTYPE);
  EXPECT_EQ(VariantCopy(nullptr, &dest), E_POINTER);
  EXPECT_EQ(VariantClear(nullptr), E_POINTER);

  // A locked array cannot be cleared away.
  Variant arr = Variant::FromArray(SafeArrayCreateVector(VT_I4, 0, 2));
  EXPECT_EQ(arr.vt, VT_ARRAY | VT_I4);
  SafeArrayLock(arr.parray);
  EXPECT_EQ(VariantClear(&arr), DISP_E_ARRAYISLOCKED);
  // The lock has to be dropped before arr goes out of scope, since a locked array cannot be
  // destroyed.
  SafeArrayUnlock(arr.parray);
}

TEST(VariantApi, CopyIndDereferences) {
  double d = 4.5;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_R8 | VT_BYREF;
  ref.pdblVal = &d;
  Variant plain;
  Variant shallow = ref;  // VariantCopy keeps the reference
  EXPECT_EQ(shallow.vt, VT_R8 | VT_BYREF);
  ASSERT_EQ(VariantCopyInd(&plain, &ref), S_OK);
  EXPECT_EQ(plain.vt, VT_R8);
  EXPECT_EQ(plain.dblVal, 4.5);

  Variant inner("text");
  VARIANT vref;
  VariantInit(&vref);
  // The reference leads to another whole variant, so the copy takes on the type found there,
  // VT_BSTR.
  vref.vt = VT_VARIANT | VT_BYREF;
  vref.pvarVal = &inner;
  ASSERT_EQ(VariantCopyInd(&plain, &vref), S_OK);
  EXPECT_EQ(plain.vt, VT_BSTR);
  // The string is duplicated, so plain and inner each free their own.
  EXPECT_NE(plain.bstrVal, inner.bstrVal);

  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 3);
  VARIANT aref;
  VariantInit(&aref);
  aref.vt = VT_ARRAY | VT_R8 | VT_BYREF;
  aref.pparray = &psa;
  ASSERT_EQ(VariantCopyInd(&plain, &aref), S_OK);
  EXPECT_EQ(plain.vt, VT_ARRAY | VT_R8);
  EXPECT_NE(plain.parray, psa);
  // aref only pointed at psa, so the array still belongs to the test; plain keeps its own copy.
  SafeArrayDestroy(psa);

  // 125 at scale 2 is 1.25.
  DECIMAL dec{};
  dec.Lo64 = 125;
  dec.scale = 2;
  VARIANT dref;
  VariantInit(&dref);
  dref.vt = VT_DECIMAL | VT_BYREF;
  dref.pdecVal = &dec;
  ASSERT_EQ(VariantCopyInd(&plain, &dref), S_OK);
  EXPECT_EQ(plain.vt, VT_DECIMAL);
  EXPECT_EQ(plain.ToDouble(), 1.25);
}

TEST(Variant, WrapperConversionsThrowComError) {
  EXPECT_EQ(Variant(int32_t{3}).vt, VT_I4);
  EXPECT_EQ(Variant(true).boolVal, VARIANT_TRUE);
  EXPECT_EQ(Variant("2.5").ToDouble(), 2.5);
  EXPECT_EQ(Variant(2.5).ToString(), "2.5");
  EXPECT_EQ(Variant("7").ToLong(), 7);
  try {
    Variant("seven").ToLong();
    // Reached only if ToLong does not throw; without it the test would pass with no exception at
    // all.
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
  }
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_EQ(Variant::Missing().scode, DISP_E_PARAMNOTFOUND);

  Variant v(1.0);
  VARIANT out;
  VariantInit(&out);
  ASSERT_EQ(v.Detach(&out), S_OK);
  // Detach hands the value to out and leaves v empty, so the two do not both release it.
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(out.vt, VT_R8);
}
