/*
 * Registers the server, checks the registry entries that this produces, then creates the object by
 * its ProgID and calls it through IDispatch with numeric member ids. Registration has to come
 * first, because creation by ProgID looks the class up by its registered name. The late-bound half
 * works on an empty list, so its counts are zero.
 */
#include "NQParamLib/tests/ServerTestSupport.h"
#include "peaklist/INQPeakList.h"
#include "platform/com/ComPtr.h"

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;

class PeakListServer : public ServerTestBase {};

TEST_F(PeakListServer, RegistersAndAnswersLateBoundCalls) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  const std::string clsid = GuidText(CLSID_NQPeakList);
  EXPECT_EQ(clsid, "{D412C091-394B-42AC-AE8C-4AAACA355FAF}");
  EXPECT_EQ(Value("NQPeakListLib.NQPeakList.1"), "NQPeakList Class");
  EXPECT_EQ(Value("NQPeakListLib.NQPeakList\\CurVer"), "NQPeakListLib.NQPeakList.1");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(Value("TypeLib\\" + GuidText(LIBID_NQPEAKLISTLIBLib) + "\\1.0"), "NQPeakListLib 1.0 Type Library");

  ComPtr<INQPeakList> list;
  ASSERT_EQ(
      korvane::com::CoCreateInstance("NQPeakListLib.NQPeakList.1", IID_INQPeakList, reinterpret_cast<void**>(&list)),
      S_OK);
  ComPtr<IDispatch> disp = list.As<IDispatch>();
  ASSERT_TRUE(disp);
  EXPECT_EQ(IdOf(disp, u"GetPeaksInRange"), 20);
  Call put, get, count, sorted, range;
  Invoke(put, disp, 1, DISPATCH_PROPERTYPUT, {Variant(int32_t{42})});
  ASSERT_EQ(put.hr, S_OK);
  Invoke(get, disp, 1, DISPATCH_PROPERTYGET, {});
  // The id went in as a 32-bit integer but comes back as a decimal, so the put converts instead of
  // storing the variant as given.
  EXPECT_EQ(get.value.vt, VT_DECIMAL);
  EXPECT_EQ(get.value.ToLong(), 42);
  Invoke(count, disp, 8, DISPATCH_METHOD, {});
  EXPECT_EQ(count.value.ToLong(), 0);
  Invoke(sorted, disp, 18, DISPATCH_METHOD, {Variant(int32_t{plHeight}), Variant(int32_t{plDescending})});
  ASSERT_EQ(sorted.hr, S_OK);
  EXPECT_EQ(sorted.value.vt, VT_ARRAY | VT_I4);
  Variant indices, ref;
  // The index output travels as a by-reference variant pointing at indices, while the peak count
  // arrives as the return value. With no peaks in range, indices stays VT_EMPTY.
  ref.vt = VT_VARIANT | VT_BYREF;
  ref.pvarVal = &indices;
  Invoke(range, disp, 20, DISPATCH_METHOD, {Variant(0.0), Variant(10.0), ref});
  ASSERT_EQ(range.hr, S_OK);
  EXPECT_EQ(range.value.ToLong(), 0);
  EXPECT_EQ(indices.vt, VT_EMPTY);
}

}  // namespace
