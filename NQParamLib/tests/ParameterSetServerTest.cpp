/*
 * Tests the server library from outside, through registration and COM activation. RegSvr has to
 * succeed first in both tests, because the class lookups that follow depend on its registry
 * entries. One test checks those entries, creates sets by ProgID and then unregisters. The other
 * drives a set purely through IDispatch as a script would, with dispatch ids written as plain
 * numbers, so renumbering a method breaks it. Its calls build on one another: the parameter "Gain"
 * inserted first is the one later read, limited and enumerated.
 */
#include "NQParamLib/INQParameterSet.h"
#include "NQParamLib/tests/ServerTestSupport.h"
#include "platform/com/ComPtr.h"

namespace {

using korvane::com::ComPtr;
using korvane::com::Variant;

class ParameterSetServer : public ServerTestBase {};

TEST_F(ParameterSetServer, RegistersAndIsCreatedByProgId) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  const std::string clsid = GuidText(CLSID_NQParameterSet);
  EXPECT_EQ(clsid, "{80B583A8-AF80-4B0F-B723-F4CF6F9DF223}");
  EXPECT_EQ(Value("NQParamLib.NQParameterSet.1"), "NQParameterSet Class");
  EXPECT_EQ(Value("NQParamLib.NQParameterSet.1\\CLSID"), clsid);
  EXPECT_EQ(Value("NQParamLib.NQParameterSet\\CurVer"), "NQParamLib.NQParameterSet.1");
  EXPECT_EQ(Value("CLSID\\" + clsid), "NQParameterSet Class");
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\InprocServer32"), server_);
  EXPECT_EQ(Value("CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Free");
  EXPECT_NE(Value("CLSID\\" + clsid + "\\Programmable"), "<missing>");
  EXPECT_EQ(Value("TypeLib\\" + GuidText(LIBID_NQPARAMLIBLib) + "\\1.0"), "NQParamLib 1.0 Type Library");

  // Both the versioned ProgID and the version-independent one must lead to the class. The count
  // starts at -1, so a GetSize that succeeds without writing its output is caught.
  for (const char* progId : {"NQParamLib.NQParameterSet.1", "NQParamLib.NQParameterSet"}) {
    ComPtr<INQParameterSet> set;
    ASSERT_EQ(korvane::com::CoCreateInstance(progId, IID_INQParameterSet, reinterpret_cast<void**>(&set)), S_OK);
    LONG count = -1;
    EXPECT_EQ(set->GetSize(&count), S_OK);
    EXPECT_EQ(count, 0);
  }
  ASSERT_EQ(RegSvr("/u '" + server_ + "'"), 0);
  ComPtr<INQParameterSet> gone;
  EXPECT_EQ(korvane::com::CoCreateInstance("NQParamLib.NQParameterSet.1", IID_INQParameterSet,
                                           reinterpret_cast<void**>(&gone)),
            REGDB_E_CLASSNOTREG);
}

TEST_F(ParameterSetServer, LateBoundCallsReachTheSet) {
  ASSERT_EQ(RegSvr("'" + server_ + "'"), 0);
  ComPtr<IDispatch> set;
  ASSERT_EQ(CoCreateInstance(CLSID_NQParameterSet, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&set)),
            S_OK);
  // Names are matched without regard to case: the all-lowercase spelling still yields id 5.
  EXPECT_EQ(IdOf(set, u"insertparameter"), 5);
  EXPECT_EQ(IdOf(set, u"Value"), 6);
  Call insert, get, put, count, present, name, missing, limits;
  Invoke(insert, set, 5, DISPATCH_METHOD, {Variant("Gain"), Variant(2.5)});
  ASSERT_EQ(insert.hr, S_OK);
  // The text "4" is converted, since inserting 2.5 fixed the type as VT_R8; the read below
  // therefore gives the double 4.0.
  Invoke(put, set, 6, DISPATCH_PROPERTYPUT, {Variant("Gain"), Variant("4")});
  ASSERT_EQ(put.hr, S_OK);
  Invoke(get, set, 6, DISPATCH_PROPERTYGET, {Variant("Gain")});
  ASSERT_EQ(get.hr, S_OK);
  EXPECT_EQ(get.value.vt, VT_R8);
  EXPECT_EQ(get.value.dblVal, 4.0);
  Invoke(count, set, 1, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(count.value.ToLong(), 1);
  Invoke(present, set, 10, DISPATCH_PROPERTYGET, {Variant("Gain")});
  EXPECT_EQ(present.value.vt, VT_BOOL);
  EXPECT_EQ(present.value.boolVal, VARIANT_TRUE);
  Invoke(name, set, 36, DISPATCH_PROPERTYGET, {Variant(int32_t{0})});
  EXPECT_EQ(name.value.ToString(), "Gain");
  // A script leaves the bounds out and passes the lists.
  Call enumeration, lists;
  Invoke(limits, set, 9, DISPATCH_METHOD, {Variant("Gain"), Variant(0.0), Variant(10.0)});
  EXPECT_EQ(limits.hr, S_OK);
  Variant outMin, outMax, refMin, refMax;
  // Results come back through by-reference VARIANTs, so outMin and outMax must stay alive across
  // the call.
  refMin.vt = refMax.vt = VT_VARIANT | VT_BYREF;
  refMin.pvarVal = &outMin;
  refMax.pvarVal = &outMax;
  Invoke(lists, set, 8, DISPATCH_METHOD, {Variant("Gain"), refMin, refMax});
  EXPECT_EQ(lists.hr, S_OK);
  EXPECT_EQ(outMax.dblVal, 10.0);
  Invoke(missing, set, 6, DISPATCH_PROPERTYGET, {Variant("Missing")});
  // The method's own failure code does not arrive as the result of Invoke: that is
  // DISP_E_EXCEPTION, and the code travels in the exception's scode.
  EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(missing.excep.scode, E_PARAMETER_NOT_FOUND);

  // The address-taking log call is not reachable late-bound.
  HRESULT hr = S_OK;
  IdOf(set, u"SetRTLogPtr", &hr);
  EXPECT_EQ(hr, DISP_E_UNKNOWNNAME);
  Call logPtr;
  // Hiding the name is not enough, because a caller can pass the number directly; id 25 must be
  // refused as well.
  Invoke(logPtr, set, 25, DISPATCH_METHOD, {Variant(int32_t{0x1000})});
  EXPECT_EQ(logPtr.hr, DISP_E_MEMBERNOTFOUND);

  Call items;
  Invoke(items, set, DISPID_NEWENUM, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(items.value.vt, VT_UNKNOWN);
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(items.value.punkVal->QueryInterface(&e), S_OK);
  Variant item;
  EXPECT_EQ(e->Next(1, item.Out(), nullptr), S_OK);
  EXPECT_EQ(item.ToString(), "Gain");
  EXPECT_EQ(e->Next(1, item.Out(), nullptr), S_FALSE);
}

}  // namespace
