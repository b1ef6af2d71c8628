/*
 * Checks the SAFEARRAY functions directly and through the SafeArray and SafeArrayData wrappers:
 * layout, locking, element ownership, resizing, copying and records. Elements go in and come out
 * as copies, so a string put in stays the caller's to free, and a string read out becomes the
 * caller's. A lock count in the descriptor guards the data: while it is above zero the array can
 * be neither resized nor destroyed. Record arrays work the same way, but need an IRecordInfo that
 * knows how to copy and clear the fields.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <thread>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/RecordInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

using namespace korvane::com;

TEST(SafeArrayApi, BoundsAndIndexOrderOfTwoDimensions) {
  // Dimension 1: rows 1..3, dimension 2: columns -1..0.
  SAFEARRAYBOUND bounds[2] = {{3, 1}, {2, -1}};
  SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
  LONG lb = 0, ub = 0;
  EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lb), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(psa, 1, &ub), S_OK);
  EXPECT_EQ(lb, 1);
  EXPECT_EQ(ub, 3);
  EXPECT_EQ(SafeArrayGetLBound(psa, 2, &lb), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(psa, 2, &ub), S_OK);
  EXPECT_EQ(lb, -1);
  EXPECT_EQ(ub, 0);
  EXPECT_EQ(SafeArrayGetLBound(psa, 3, &lb), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayGetUBound(psa, 0, &ub), DISP_E_BADINDEX);
  // The descriptor keeps the dimensions last-first.
  EXPECT_EQ(psa->rgsabound[0].lLbound, -1);
  EXPECT_EQ(psa->rgsabound[1].lLbound, 1);

  for (LONG r = 1; r <= 3; ++r)
    for (LONG c = -1; c <= 0; ++c) {
      LONG idx[2] = {r, c};
      LONG value = r * 10 + c;
      ASSERT_EQ(SafeArrayPutElement(psa, idx, &value), S_OK);
    }
  // Dimension 1 varies fastest in memory.
  LONG* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
  // Element (r, c) lies at (r - 1) + 3 * (c + 1), so (1, 0) is at 3 and holds 1 * 10 + 0 = 10.
  EXPECT_EQ(data[0], 9);   // (1, -1)
  EXPECT_EQ(data[1], 19);  // (2, -1)
  EXPECT_EQ(data[3], 10);  // (1, 0)
  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);

  struct Case {
    LONG r, c;
    HRESULT hr;
  } cases[] = {
      {1, -1, S_OK},          {3, 0, S_OK}, {0, 0, DISP_E_BADINDEX}, {4, 0, DISP_E_BADINDEX}, {1, -2, DISP_E_BADINDEX},
      {1, 1, DISP_E_BADINDEX}};
  for (const Case& c : cases) {
    LONG idx[2] = {c.r, c.c};
    LONG value = -99;
    EXPECT_EQ(SafeArrayGetElement(psa, idx, &value), c.hr) << c.r << "," << c.c;
    if (c.hr == S_OK) {
      EXPECT_EQ(value, c.r * 10 + c.c);
    }
  }
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArrayApi, LocksBlockDestroyAndCountAccess) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_R8, 0, 4);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
  ASSERT_EQ(SafeArrayLock(psa), S_OK);
  // SafeArrayAccessData takes a lock of its own, which adds to the explicit one, so both have to
  // be given back before the array can go.
  EXPECT_EQ(psa->cLocks, 2u);
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  SAFEARRAYBOUND grow{8, 0};
  EXPECT_EQ(SafeArrayRedim(psa, &grow), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayUnlock(psa), S_OK);
  EXPECT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // With the count at zero another unlock is refused instead of wrapping the unsigned count round.
  EXPECT_EQ(SafeArrayUnlock(psa), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);

  EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &grow), nullptr);
  EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &grow), nullptr);
  EXPECT_EQ(SafeArrayCreateVector(VT_RECORD, 0, 1), nullptr);  // records need their description
  EXPECT_EQ(SafeArrayAccessData(nullptr, &data), E_INVALIDARG);
}

TEST(SafeArrayApi, OwningElementTypesCopyAndFree) {
  SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 1, 2);
  Bstr text("alpha");
  LONG i = 1;
  // A BSTR element is put by passing the string pointer itself, not its address; getting one takes
  // the address of a BSTR.
  ASSERT_EQ(SafeArrayPutElement(strings, &i, text.Get()), S_OK);
  BSTR out = nullptr;
  ASSERT_EQ(SafeArrayGetElement(strings, &i, &out), S_OK);
  EXPECT_NE(out, text.Get());  // a copy, the caller's to free
  EXPECT_EQ(Bstr::Attach(out).ToAnsi(), "alpha");
  VARTYPE vt = VT_EMPTY;
  EXPECT_EQ(SafeArrayGetVartype(strings, &vt), S_OK);
  EXPECT_EQ(vt, VT_BSTR);

  SAFEARRAY* copy = nullptr;
  ASSERT_EQ(SafeArrayCopy(strings, &copy), S_OK);
  // The source goes first, so the read that follows depends on the copy owning its own string.
  SafeArrayDestroy(strings);
  ASSERT_EQ(SafeArrayGetElement(copy, &i, &out), S_OK);
  EXPECT_EQ(Bstr::Attach(out).ToAnsi(), "alpha");
  SafeArrayDestroy(copy);

  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 3);
  Variant v("x");
  i = 2;
  ASSERT_EQ(SafeArrayPutElement(variants, &i, &v), S_OK);
  VARIANT got;  // need not be initialised
  // GetElement has to overwrite the target without clearing it first, since its contents may be
  // garbage like this.
  got.vt = 0xFFFF;
  ASSERT_EQ(SafeArrayGetElement(variants, &i, &got), S_OK);
  EXPECT_EQ(got.vt, VT_BSTR);
  EXPECT_NE(got.bstrVal, v.bstrVal);
  VariantClear(&got);
  SafeArrayDestroy(variants);
}

TEST(SafeArrayApi, RedimKeepsLeadingElements) {
  SafeArray a = SafeArray::Vector(VT_BSTR, 2);
  for (LONG i = 0; i < 2; ++i) ASSERT_EQ(a.Put({i}, Bstr(std::to_string(i)).Get()), S_OK);
  // Cutting the array to one element drops "1" for good, so growing it again does not bring it
  // back.
  SAFEARRAYBOUND shrink{1, 0};
  ASSERT_EQ(SafeArrayRedim(a.Get(), &shrink), S_OK);
  EXPECT_EQ(a.Count(), 1u);
  // Elements keep their position, not their index: with the new lower bound 5, old index 0 becomes
  // 5, and the added 6 and 7 start as null strings.
  SAFEARRAYBOUND grow{3, 5};
  ASSERT_EQ(SafeArrayRedim(a.Get(), &grow), S_OK);
  EXPECT_EQ(a.LowerBound(), 5);
  BSTR s = nullptr;
  ASSERT_EQ(a.Get({5}, &s), S_OK);
  EXPECT_EQ(Bstr::Attach(s).ToAnsi(), "0");
  ASSERT_EQ(a.Get({7}, &s), S_OK);
  EXPECT_EQ(s, nullptr);
}

TEST(SafeArrayApi, DimensionProductsThatOverflowAreRefused) {
  // Four dimensions of 65536 and an empty one: the non-empty ones alone need 2^64 cells.
  SAFEARRAY* huge = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_UI1, 5, &huge), S_OK);
  for (USHORT i = 1; i < 5; ++i) huge->rgsabound[i] = {65536, 0};
  // 65536^4 wraps to 0 in 64 bits, and the empty dimension makes the total 0 as well, so the
  // overflow must be caught among the non-empty dimensions.
  EXPECT_EQ(SafeArrayAllocData(huge), E_OUTOFMEMORY);
  SAFEARRAYBOUND one{1, 0};
  EXPECT_EQ(SafeArrayRedim(huge, &one), E_INVALIDARG);
  EXPECT_EQ(huge->rgsabound[0].cElements, 0u);
  EXPECT_EQ(huge->pvData, nullptr);
  SafeArrayDestroy(huge);

  // The non-empty dimensions fit, but a redim of the empty one would not.
  SAFEARRAY* wide = nullptr;
  ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_UI1, 3, &wide), S_OK);
  // (2^32 - 1)^2 = 2^64 - 2^33 + 1 still fits in 64 bits, but doubling it does not. Bound 0 is the
  // one a redim changes.
  wide->rgsabound[1] = wide->rgsabound[2] = {0xFFFFFFFFu, 0};
  ASSERT_EQ(SafeArrayAllocData(wide), S_OK);
  void* data = wide->pvData;
  for (ULONG count : {2u, 0xFFFFFFFFu}) {
    SAFEARRAYBOUND grow{count, 0};
    EXPECT_EQ(SafeArrayRedim(wide, &grow), E_OUTOFMEMORY) << count;
    EXPECT_EQ(wide->rgsabound[0].cElements, 0u);
    EXPECT_EQ(wide->pvData, data);
  }
  SafeArrayDestroy(wide);
}

TEST(SafeArrayApi, CopyDataRefusesAnotherElementType) {
  // Same size and shape, other element type: copying would leave the target freeing what it does not own.
  const struct {
    VARTYPE source, target;
  } cases[] = {{VT_I8, VT_BSTR},          {VT_BSTR, VT_I8}, {VT_BSTR, VT_UNKNOWN},
               {VT_UNKNOWN, VT_DISPATCH}, {VT_R8, VT_I8},   {VT_I4, VT_R4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    SafeArray source = SafeArray::Vector(c.source, 2);
    SafeArray target = SafeArray::Vector(c.target, 2);
    ASSERT_EQ(source.Get()->cbElements, target.Get()->cbElements);
    // Copied as raw bits into the BSTR array, this value would be freed as a string pointer when
    // target is destroyed.
    if (c.source == VT_I8) static_cast<LONGLONG*>(source.Get()->pvData)[0] = 0x1234;
    EXPECT_EQ(SafeArrayCopyData(source.Get(), target.Get()), E_INVALIDARG);
  }
  SafeArray from = SafeArray::Vector(VT_BSTR, 2), to = SafeArray::Vector(VT_BSTR, 2);
  ASSERT_EQ(from.Put({1}, Bstr("kept").Get()), S_OK);
  ASSERT_EQ(SafeArrayCopyData(from.Get(), to.Get()), S_OK);
  BSTR s = nullptr;
  ASSERT_EQ(to.Get({1}, &s), S_OK);
  EXPECT_EQ(Bstr::Attach(s).ToAnsi(), "kept");
}

namespace {

// The string makes a plain byte copy wrong, since two records would then own one label. The
// offsets come from offsetof because of the padding: with 8-byte pointers, label is at 16 although
// flag ends at 12.
struct Peak {
  double centroid;
  int32_t flag;
  BSTR label;
};
constexpr GUID kLib{0xB0000001, 1, 1, {1}};
constexpr GUID kPeakGuid{0xB0000002, 2, 2, {2}};
constexpr RecordField kPeakFields[] = {{"centroid", VT_R8, offsetof(Peak, centroid)},
                                       {"flag", VT_I4, offsetof(Peak, flag)},
                                       {"label", VT_BSTR, offsetof(Peak, label)}};

}  // namespace

TEST(SafeArrayApi, RecordArraysCopyThroughTheRecordInfo) {
  ComPtr<IRecordInfo> info;
  ASSERT_EQ(RecordInfo::Create(kPeakGuid, "Peak", sizeof(Peak), kPeakFields, &info), S_OK);
  // The library GUID and version are part of the lookup key, so asking for version 2.0 below finds
  // nothing although 1.0 is there.
  ASSERT_EQ(RegisterRecordInfo(kLib, 1, 0, info), S_OK);
  ComPtr<IRecordInfo> found;
  ASSERT_EQ(GetRecordInfoFromGuids(kLib, 1, 0, 0, kPeakGuid, &found), S_OK);
  EXPECT_EQ(found.Get(), info.Get());
  EXPECT_EQ(GetRecordInfoFromGuids(kLib, 2, 0, 0, kPeakGuid, &found), TYPE_E_LIBNOTREGISTERED);

  SafeArray peaks(VT_RECORD, {{2, 0}}, info.Get());
  EXPECT_EQ(peaks.Get()->cbElements, sizeof(Peak));
  EXPECT_EQ(peaks.ElementType(), VT_RECORD);
  Peak p{1.5, 1, SysAllocString(u"first")};
  ASSERT_EQ(peaks.Put({1}, &p), S_OK);
  // Put copied the label along with the record, so the caller's string is still to be freed here.
  SysFreeString(p.label);

  Peak out{};
  ASSERT_EQ(peaks.Get({1}, &out), S_OK);
  EXPECT_EQ(out.centroid, 1.5);
  EXPECT_EQ(Bstr::Attach(out.label).ToAnsi(), "first");

  // A record VARIANT: field access and deep copies.
  Variant v;
  v.vt = VT_RECORD;
  v.pRecInfo = info.Get();
  // v releases its record info when cleared, so it needs a reference of its own besides the one
  // info holds.
  info->AddRef();
  v.pvRecord = info->RecordCreate();
  Variant value(2.25);
  ASSERT_EQ(info->PutField(INVOKE_PROPERTYPUT, v.pvRecord, u"centroid", &value), S_OK);
  Variant name("peak");
  ASSERT_EQ(info->PutField(INVOKE_PROPERTYPUT, v.pvRecord, u"label", &name), S_OK);
  Variant copy = v;
  EXPECT_NE(copy.pvRecord, v.pvRecord);
  Variant field;
  ASSERT_EQ(info->GetField(copy.pvRecord, u"label", &field), S_OK);
  EXPECT_EQ(field.ToString(), "peak");
  EXPECT_EQ(info->GetField(copy.pvRecord, u"nope", &field), TYPE_E_ELEMENTNOTFOUND);
  ULONG count = 0;
  info->GetFieldNames(&count, nullptr);
  EXPECT_EQ(count, 3u);

  SafeArray copied = peaks;
  ASSERT_EQ(copied.Get({1}, &out), S_OK);
  EXPECT_EQ(Bstr::Attach(out.label).ToAnsi(), "first");
}

// A record describes only fields it can copy and clear: fixed-size values, strings, VARIANTs and interfaces,
// each within the record.
TEST(SafeArrayApi, RecordDescriptionsRefuseFieldsTheyCannotCopyOrClear) {
  // The records are 24 bytes long, and a field fits if offset + size <= 24: the VT_I4 at 20 ends
  // exactly at 24, the VT_R8 at 17 would end at 25. The VT_I4 at 25 starts past the end, where an
  // unsigned 24 - 25 would wrap to a huge remainder.
  const struct {
    VARTYPE vt;
    ULONG offset;
    HRESULT expected;
  } cases[] = {
      {VT_I4, 0, S_OK},
      {VT_R8, 8, S_OK},
      {VT_BSTR, 0, S_OK},
      {VT_VARIANT, 0, S_OK},
      {VT_UNKNOWN, 8, S_OK},
      {VT_DECIMAL, 0, S_OK},
      {VT_ARRAY | VT_I4, 0, E_INVALIDARG},
      {VT_BYREF | VT_R8, 0, E_INVALIDARG},
      {VT_RECORD, 0, E_INVALIDARG},
      {VT_EMPTY, 0, E_INVALIDARG},
      {VT_INT_PTR, 0, E_INVALIDARG},
      {VT_UINT_PTR, 0, E_INVALIDARG},
      {VT_I4, 20, S_OK},
      {VT_R8, 17, E_INVALIDARG},
      {VT_I4, 25, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    const RecordField fields[] = {{"field", c.vt, c.offset}};
    ComPtr<IRecordInfo> info;
    EXPECT_EQ(RecordInfo::Create(kPeakGuid, "Record", 24, fields, &info), c.expected)
        << "type " << c.vt << " at " << c.offset;
    EXPECT_EQ(info.Get() != nullptr, c.expected == S_OK) << "type " << c.vt;
  }
}

TEST(SafeArrayData, ScopedAccessLocksOnce) {
  SafeArray a = SafeArray::Vector(VT_R8, 5);
  {
    // The lock is held from here to the closing brace, which is why the count is read once inside
    // the block and once after it.
    SafeArrayData<double> d(a);
    EXPECT_EQ(d.size(), 5u);
    EXPECT_EQ(a.Get()->cLocks, 1u);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<double>(i);
  }
  EXPECT_EQ(a.Get()->cLocks, 0u);
  double x = 0;
  ASSERT_EQ(a.Get({4}, &x), S_OK);
  EXPECT_EQ(x, 4.0);
  EXPECT_EQ(a.Get({5}, &x), DISP_E_BADINDEX);
  EXPECT_EQ(a.Get({1, 1}, &x), DISP_E_BADINDEX);
}

TEST(SafeArrayData, ElementsOfAnotherSizeAreRefused) {
  SafeArray a = SafeArray::Vector(VT_R8, 3);
  try {
    SafeArrayData<float> wrong(a);
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), E_INVALIDARG);
  }
  // An object whose constructor throws gets no destructor call, so the refusal must not leave a
  // lock behind.
  EXPECT_EQ(a.Get()->cLocks, 0u);
}

TEST(SafeArrayApi, LocksFromSeveralThreadsAreCounted) {
  SafeArray a = SafeArray::Vector(VT_BSTR, 1);
  ASSERT_EQ(a.Put({0}, Bstr("shared").Get()), S_OK);
  std::vector<std::thread> readers;
  std::vector<int> failures(4, 0);
  // Each thread counts in its own element and the vector is read after the joins, so the counters
  // need no locking.
  for (int& failed : failures)
    readers.emplace_back([&a, &failed] {
      for (int i = 0; i < 20000; ++i) {
        BSTR s = nullptr;
        // If an update of the lock count were lost between threads, an unlock could fail or the
        // final count would not be zero.
        if (a.Get({0}, &s) != S_OK || SafeArrayLock(a.Get()) != S_OK || SafeArrayUnlock(a.Get()) != S_OK) ++failed;
        SysFreeString(s);
      }
    });
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  EXPECT_EQ(a.Get()->cLocks, 0u);
  EXPECT_EQ(SafeArrayDestroy(a.Detach()), S_OK);
}
