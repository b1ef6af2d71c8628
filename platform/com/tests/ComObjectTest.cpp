/*
 * Checks object creation, interface lookup, reference counting and aggregation in the ComObject
 * base, using small classes defined here. Adder covers a plain object with two interfaces, while
 * Outer and FreeThreaded each create an inner object during FinalConstruct and pass selected
 * interface requests on to it. Destruction is observed through a shared counter, which tests set
 * to zero before the releases they want to measure.
 */
#include <gtest/gtest.h>

#include "platform/com/ComApi.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

using namespace korvane::com;

namespace {

constexpr IID IID_IAdder{0xA0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr IID IID_INamed{0xA0000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID IID_IInnerThing{0xA0000003, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};

struct IAdder : IDispatch {
  static constexpr IID iid = IID_IAdder;
  virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
};
struct INamed : IUnknown {
  static constexpr IID iid = IID_INamed;
  virtual int Tag() = 0;
};
struct IInnerThing : IUnknown {
  static constexpr IID iid = IID_IInnerThing;
  virtual int Value() = 0;
};

// Adder and Inner count their destruction here; Outer does not, so a count of 1 in the aggregation
// test belongs to Inner alone.
int g_destroyed = 0;

class Adder : public ComObject<Adder, IAdder, INamed> {
 public:
  explicit Adder(int tag = 7) : tag_(tag) {}
  ~Adder() override { ++g_destroyed; }
  // A negative tag makes creation fail after the constructor has run, which lets a test check that
  // the half-made object is destroyed.
  HRESULT FinalConstruct() { return tag_ < 0 ? E_OUTOFMEMORY : S_OK; }
  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  int Tag() override { return tag_; }
  HRESULT GetTypeInfoCount(UINT* n) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

 private:
  int tag_;
};

class Inner : public ComObject<Inner, IInnerThing> {
 public:
  // Opts in to being created inside an outer object; Adder does not declare it and is refused with
  // CLASS_E_NOAGGREGATION.
  static constexpr bool kAggregatable = true;
  ~Inner() override { ++g_destroyed; }
  int Value() override { return 42; }
};

// An outer object that aggregates Inner and hands out IInnerThing as its own.
class Outer : public ComObject<Outer, INamed> {
 public:
  HRESULT FinalConstruct() {
    // An aggregated object may be asked for nothing but IUnknown at creation. That pointer is the
    // inner object's own identity, which Outer keeps to control its lifetime and to query it
    // later.
    return Inner::CreateInstance(GetControllingUnknown(), IID_IUnknown, inner_.ReleaseAndGetVoidAddress());
  }
  // Handles an interface absent from Outer's own list by asking Inner, whose returned pointer
  // counts its references on the outer object.
  HRESULT QueryInterfaceExtra(REFIID riid, void** ppv) override {
    return riid == IID_IInnerThing ? inner_->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  int Tag() override { return 1; }

 private:
  ComPtr<IUnknown> inner_;
};

}  // namespace

TEST(ComObject, QueryInterfaceFollowsTheMap) {
  const LONG before = ModuleLockCount();
  ComPtr<IAdder> adder;
  ASSERT_EQ(Adder::CreateInstance(&adder), S_OK);
  EXPECT_EQ(ModuleLockCount(), before + 1);
  LONG sum = 0;
  EXPECT_EQ(adder->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);

  ComPtr<IDispatch> dispatch = adder.As<IDispatch>();
  ASSERT_TRUE(dispatch);
  // IAdder derives singly from IDispatch, so both requests must lead to the same pointer.
  EXPECT_EQ(static_cast<IDispatch*>(adder.Get()), dispatch.Get());
  ComPtr<INamed> named = adder.As<INamed>();
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Tag(), 7);
  // One identity through IUnknown, whichever interface asks.
  EXPECT_EQ(adder.As<IUnknown>().Get(), named.As<IUnknown>().Get());
  EXPECT_TRUE(named.IsSameObject(adder.Get()));

  // A non-null start value shows that a failed query clears the output.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(adder->QueryInterface(IID_IInnerThing, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(adder->QueryInterface(IID_IUnknown, nullptr), E_POINTER);

  g_destroyed = 0;
  // Three references are held, through adder, dispatch and named; the object must survive until
  // the third is dropped.
  adder.Reset();
  dispatch.Reset();
  EXPECT_EQ(g_destroyed, 0);
  named.Reset();
  EXPECT_EQ(g_destroyed, 1);
  EXPECT_EQ(ModuleLockCount(), before);
}

TEST(ComObject, CreationFailuresLeaveNothingBehind) {
  g_destroyed = 0;
  IAdder* adder = reinterpret_cast<IAdder*>(1);
  EXPECT_EQ(Adder::CreateInstance(&adder, -1), E_OUTOFMEMORY);
  EXPECT_EQ(adder, nullptr);
  // The object whose FinalConstruct failed was destroyed exactly once.
  EXPECT_EQ(g_destroyed, 1);

  // Not aggregatable: refused inside an outer object.
  ComPtr<IAdder> outer;
  ASSERT_EQ(Adder::CreateInstance(&outer), S_OK);
  void* p = nullptr;
  EXPECT_EQ(Adder::CreateInstance(outer.Get(), IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  // Aggregatable, but an outer object may only ask for IUnknown.
  EXPECT_EQ(Inner::CreateInstance(outer.Get(), IID_IInnerThing, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
}

TEST(ComObject, AggregatedInnerDelegatesToOuter) {
  g_destroyed = 0;
  ComPtr<INamed> outer;
  ASSERT_EQ(Outer::CreateInstance(&outer), S_OK);
  ComPtr<IInnerThing> thing = outer.As<IInnerThing>();
  ASSERT_TRUE(thing);
  EXPECT_EQ(thing->Value(), 42);
  // The inner object's interfaces lead back to the outer identity.
  ComPtr<INamed> back = thing.As<INamed>();
  // The query for INamed succeeds although Inner does not implement it, because the inner
  // interface forwards queries to Outer.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Tag(), 1);
  EXPECT_EQ(thing.As<IUnknown>().Get(), outer.As<IUnknown>().Get());
  outer.Reset();
  back.Reset();
  EXPECT_EQ(g_destroyed, 0);  // the reference through the inner interface keeps both alive
  thing.Reset();
  EXPECT_EQ(g_destroyed, 1);  // inner destroyed with the outer
}

namespace {

// An object callable from any thread aggregates the free-threaded marshaler and hands out its IMarshal.
class FreeThreaded : public ComObject<FreeThreaded, INamed> {
 public:
  // The marshaler is created with this object as its controlling unknown, so queries on its
  // IMarshal come back here.
  HRESULT FinalConstruct() { return CoCreateFreeThreadedMarshaler(GetControllingUnknown(), &marshaler_); }
  HRESULT QueryInterfaceExtra(REFIID riid, void** ppv) override {
    return riid == IID_IMarshal ? marshaler_->QueryInterface(riid, ppv) : E_NOINTERFACE;
  }
  int Tag() override { return 3; }

 private:
  ComPtr<IUnknown> marshaler_;
};

}  // namespace

TEST(ComObject, FreeThreadedMarshalerIsAggregated) {
  ComPtr<INamed> object;
  ASSERT_EQ(FreeThreaded::CreateInstance(&object), S_OK);
  ComPtr<IMarshal> marshal = object.As<IMarshal>();
  ASSERT_TRUE(marshal);
  // Reaching Tag through IMarshal proves that the marshaler shares the outer object's identity.
  EXPECT_EQ(marshal.As<INamed>()->Tag(), 3);
  EXPECT_EQ(marshal->DisconnectObject(0), S_OK);
  EXPECT_EQ(CoCreateFreeThreadedMarshaler(nullptr, nullptr), E_INVALIDARG);
}
