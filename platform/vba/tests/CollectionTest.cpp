#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchDriver.h"
#include "platform/core/Text.h"
#include "platform/vba/Builtins.h"
#include "platform/vba/Collection.h"
#include "platform/vba/VbaText.h"
#include "platform/vba/tests/QuietHost.h"

namespace korvane::vba {
namespace {

using com::Variant;

class CollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IDispatch* raw = nullptr;
    ASSERT_EQ(CreateCollection(&raw), S_OK);
    coll.Attach(raw);
    d = com::DispatchDriver(raw);
  }
  // The items in order, as text.
  std::string Items() {
    std::string out;
    const LONG n = d.Get("Count").lVal;
    for (LONG i = 1; i <= n; ++i) out += (i > 1 ? "," : "") + Text(d.Get(DISPID_VALUE, {Variant(i)}));
    return out;
  }
  static std::string Text(const VARIANT& v) {
    int err = 0;
    return Utf16ToUtf8(VariantToText(v, err));
  }
  // The error number a failing call carries.
  template <class F>
  static int ErrorOf(F call) {
    try {
      call();
    } catch (const com::DispatchException& x) {
      return x.Code();
    }
    return 0;
  }
  void Add(std::vector<Variant> args, std::vector<DISPID> named = {}) {
    d.Invoke(d.IdOf("Add"), DISPATCH_METHOD, std::move(args), std::move(named));
  }

  com::ComPtr<IDispatch> coll;
  com::DispatchDriver d;
};

TEST_F(CollectionTest, AddsWithKeysBeforeAndAfter) {
  Add({Variant(u"b"), Variant(u"kb")});
  Add({Variant(u"d")});
  Add({Variant(u"a"), Variant(u"ka"), Variant(int32_t{1})});                     // before the first
  Add({Variant(u"c"), Variant::Missing(), Variant::Missing(), Variant(u"KB")});  // after the item keyed kb
  EXPECT_EQ(Items(), "a,b,c,d");
  // Named arguments, in any order.
  Add({Variant(u"KE"), Variant(u"e"), Variant(int32_t{4})}, {1, 0, 3});
  EXPECT_EQ(Items(), "a,b,c,d,e");
  EXPECT_EQ(Text(d.Get(DISPID_VALUE, {Variant(u"Ke")})), "e");
  EXPECT_EQ(Text(d.Call("Item", {Variant(u"KA")})), "a");
  EXPECT_EQ(Text(d.Get("Count")), "5");
  // Keys and positions held in typed variables, passed by reference.
  BSTR key = SysAllocString(u"kb");
  LONG at = 3;
  Variant byKey, byPosition;
  byKey.vt = VT_BYREF | VT_BSTR;
  byKey.pbstrVal = &key;
  byPosition.vt = VT_BYREF | VT_I4;
  byPosition.plVal = &at;
  EXPECT_EQ(Text(d.Get(DISPID_VALUE, {byKey})), "b");
  EXPECT_EQ(Text(d.Get(DISPID_VALUE, {byPosition})), "c");
  SysFreeString(key);
}

TEST_F(CollectionTest, RemovesByPositionAndKeyAndKeepsKeysRight) {
  for (const char16_t* k : {u"x", u"y", u"z"}) Add({Variant(k), Variant(k)});
  d.Call("Remove", {Variant(int32_t{1})});
  EXPECT_EQ(Items(), "y,z");
  d.Call("Remove", {Variant(u"Z")});
  EXPECT_EQ(Items(), "y");
  EXPECT_EQ(Text(d.Get(DISPID_VALUE, {Variant(u"y")})), "y");  // its key still finds it after the shifts
  Add({Variant(u"x2"), Variant(u"x")});                        // a removed key is free again
  EXPECT_EQ(Items(), "y,x2");
}

TEST_F(CollectionTest, FailuresCarryTheLanguagesNumbers) {
  Add({Variant(int32_t{10}), Variant(u"ten")});
  EXPECT_EQ(ErrorOf([&] { d.Get(DISPID_VALUE, {Variant(int32_t{2})}); }), 9);
  EXPECT_EQ(ErrorOf([&] { d.Get(DISPID_VALUE, {Variant(int32_t{0})}); }), 9);
  EXPECT_EQ(ErrorOf([&] { d.Get(DISPID_VALUE, {Variant(u"eleven")}); }), 5);
  EXPECT_EQ(ErrorOf([&] { Add({Variant(int32_t{1}), Variant(u"TEN")}); }), 457);
  EXPECT_EQ(ErrorOf([&] { Add({Variant(int32_t{1}), Variant(int32_t{7})}); }), 13);
  EXPECT_EQ(ErrorOf([&] {
              Add({Variant(int32_t{1}), Variant::Missing(), Variant(int32_t{1}), Variant(int32_t{1})});
            }),
            5);
  EXPECT_EQ(ErrorOf([&] { Add({Variant(int32_t{1}), Variant::Missing(), Variant(int32_t{5})}); }), 9);
  EXPECT_EQ(ErrorOf([&] { d.Call("Remove", {Variant(u"nine")}); }), 5);
  EXPECT_EQ(ErrorOf([&] { d.Call("Remove", {Variant(int32_t{3})}); }), 9);
  EXPECT_EQ(ErrorOf([&] { d.Get(DISPID_VALUE, {Variant(u"x")}); }), 5);
  EXPECT_EQ(Items(), "10");  // nothing failed half-way
  EXPECT_THROW(d.IdOf("Sort"), com::ComError);
}

TEST_F(CollectionTest, ForEachSeesTheItemsAsTheLoopBegan) {
  IDispatch* sub = nullptr;
  ASSERT_EQ(CreateCollection(&sub), S_OK);
  Add({Variant(1.5)});
  Add({Variant(sub)});  // objects are held by reference
  sub->Release();
  Variant e = d.Invoke(DISPID_NEWENUM, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  ASSERT_EQ(e.vt, VT_UNKNOWN);
  com::ComPtr<IEnumVARIANT> it;
  ASSERT_EQ(e.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(it.GetAddressOf())), S_OK);
  d.Call("Remove", {Variant(int32_t{1})});
  VARIANT v[3];
  ULONG got = 0;
  EXPECT_EQ(it->Next(3, v, &got), S_FALSE);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(v[0].vt, VT_R8);
  EXPECT_EQ(v[1].vt, VT_DISPATCH);
  EXPECT_TRUE(IsCollection(v[1].pdispVal));
  for (ULONG i = 0; i < got; ++i) VariantClear(&v[i]);
  EXPECT_FALSE(IsCollection(nullptr));
}

TEST_F(CollectionTest, TypeNameKnowsIt) {
  testing::QuietHost host;
  RunState state;
  std::vector<Variant> args{Variant(coll.Get())};
  Variant name;
  ASSERT_EQ(CallBuiltin("typename", args, name, state, host), 0);
  EXPECT_EQ(Text(name), "Collection");
}

}  // namespace
}  // namespace korvane::vba
