/*
 * Drives late-bound calls through IDispatch::Invoke against objects whose members are described by
 * a static table, and checks the results from both sides. A call goes from CallInto or
 * DispatchDriver through the table, which matches id and call kind, converts arguments to the C++
 * parameter types and turns failures into exception records. Meter and Switch record what reached
 * them, so tests can compare the caller's values with what the member saw. The type information
 * built from the same table and the VARIANT enumerator are tested as well.
 */
#include <gtest/gtest.h>

#include "platform/com/Dispatch.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/SafeArray.h"
#include "platform/com/VariantEnumerator.h"
#include "platform/com/tests/DispatchTestUtil.h"

using namespace korvane::com;

namespace {

constexpr IID IID_IMeter{0xD0000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

struct IMeter : IDispatch {
  static constexpr IID iid = IID_IMeter;
  virtual HRESULT get_Value(BSTR* name, VARIANT* value) = 0;
  virtual HRESULT put_Value(BSTR* name, VARIANT* value) = 0;
  virtual HRESULT Mix(SHORT s, float f, BSTR text, VARIANT_BOOL flag, double* out) = 0;
  virtual HRESULT putref_Target(IDispatch* target) = 0;
  virtual HRESULT get_Target(IDispatch** target) = 0;
  virtual HRESULT Limits(BSTR* name, VARIANT* min, VARIANT* max) = 0;
  virtual HRESULT Throw(LONG kind) = 0;
  virtual HRESULT Swallow(VARIANT* value, VARIANT* first, VARIANT* second) = 0;
  virtual HRESULT Aim(LONG n, IDispatch* target) = 0;
  virtual HRESULT Total(VARIANT values, double* out) = 0;
};

// Its members record what they receive in public fields, which tests read through a raw Meter
// pointer after the call.
class Meter : public DispatchObject<Meter, IMeter> {
 public:
  // The table is built once, on first use, and shared by all instances. Getter and setter may
  // share an id, as 6 and 8 do, because the call kind tells them apart. Entry order matters to the
  // type information, where a function is fetched by its position. The number given to Optional is
  // the position of the first parameter that may be left out: Limits needs one argument and
  // accepts three.
  static const DispatchTable& Dispatch() {
    using D = DispatchBuilder<IMeter>;
    static const DispatchTable table{
        D::PropGet("Value", 6, &IMeter::get_Value),
        D::PropPut("Value", 6, &IMeter::put_Value),
        D::Method("Mix", 7, &IMeter::Mix).Retval().Booleans({3}).Params({"s", "f", "text", "flag"}),
        D::PropPutRef("Target", 8, &IMeter::putref_Target),
        D::PropGet("Target", 8, &IMeter::get_Target),
        D::Method("Limits", 9, &IMeter::Limits).Optional(1).Params({"Name", "Min", "Max"}),
        D::Method("Throw", 10, &IMeter::Throw),
        D::Method("Swallow", 11, &IMeter::Swallow).Optional(1),
        D::Method("Aim", 12, &IMeter::Aim).Optional(1),
        D::Method("Total", 13, &IMeter::Total).Retval(),
    };
    return table;
  }

  // Answers with the index and the stored value together, such as "Gain=2.5", so one string proves
  // that both arrived.
  HRESULT get_Value(BSTR* name, VARIANT* value) override {
    if (!name || !value) return E_POINTER;
    Variant v(Bstr::Copy(*name).ToAnsi() + "=" + stored_.ToString());
    return v.Detach(value);
  }
  HRESULT put_Value(BSTR* name, VARIANT* value) override {
    lastName_ = Bstr::Copy(*name).ToAnsi();
    stored_ = *value;
    return S_OK;
  }
  // Each argument adds a distinguishable part to the sum: the two numbers, the length of the text,
  // and 1000 for a true flag.
  HRESULT Mix(SHORT s, float f, BSTR text, VARIANT_BOOL flag, double* out) override {
    *out = s + f + SysStringLen(text) + (flag ? 1000 : 0);
    return S_OK;
  }
  HRESULT putref_Target(IDispatch* target) override {
    target_ = target;
    return S_OK;
  }
  HRESULT get_Target(IDispatch** target) override { return target_.CopyTo(target); }
  HRESULT Limits(BSTR* name, VARIANT* min, VARIANT* max) override {
    // Writes through to the caller's by-reference VARIANTs; reports which were left out.
    const bool minMissing = min->vt == VT_ERROR, maxMissing = max->vt == VT_ERROR;
    if (!minMissing) Variant(1.5).Detach(min);
    if (!maxMissing) Variant(9.5).Detach(max);
    return minMissing || maxMissing ? S_FALSE : S_OK;
  }
  // Each kind takes a different failure route: 1 throws an exception with its own code, 2 a bare
  // HRESULT, 3 an HRESULT with an error object, and other values report error information and
  // return a failure code.
  HRESULT Throw(LONG kind) override {
    if (kind == 1) throw DispatchException(1004, "Out of Memory", "Meter");
    if (kind == 2) throw ComError(E_NOTIMPL);
    if (kind == 3) {
      probe_->AddRef();  // the error takes this reference
      throw ComError(E_FAIL, probe_.Get());
    }
    return ReportError(E_ACCESSDENIED, IID_IMeter, "MeterSource", "no access");
  }

  // Clears and replaces its by-value argument; the left-out optionals must be separate VARIANTs.
  HRESULT Swallow(VARIANT* value, VARIANT* first, VARIANT* second) override {
    // Recorded before the clear, which frees the string that value may hold.
    seen_ = Variant(*value).ToString();
    VariantClear(value);
    Variant("replaced").Detach(value);
    if (first->vt == VT_ERROR && second->vt == VT_ERROR) {
      // Sharing one placeholder between the two missing arguments would let a write to the first
      // change the second; this compares the addresses, and the check after the write compares the
      // contents.
      if (first == second) return E_UNEXPECTED;
      VariantClear(first);
      Variant("filled").Detach(first);
      if (second->vt != VT_ERROR) return E_UNEXPECTED;
    }
    return S_OK;
  }

  // S_OK with an object, S_FALSE without one.
  HRESULT Aim(LONG, IDispatch* target) override { return target ? S_OK : S_FALSE; }

  // The sum of an array of doubles (noting where its elements lay) or of one value.
  HRESULT Total(VARIANT values, double* out) override {
    // Anything but a plain array of doubles goes through VariantChangeType, and its failure is
    // returned without writing the output.
    if (values.vt != (VT_ARRAY | VT_R8)) {
      Variant converted;
      const HRESULT hr = VariantChangeType(&converted, &values, 0, VT_R8);
      if (SUCCEEDED(hr)) *out = converted.dblVal;
      return hr;
    }
    SafeArrayData<double> data(values.parray);
    // Kept purely for comparing addresses after the call; it does not own or extend the life of
    // the elements.
    elements_ = data.begin();
    *out = 0.0;
    for (double v : data) *out += v;
    return S_OK;
  }

  const double* elements_ = nullptr;
  std::string lastName_, seen_;
  ComPtr<IErrorInfo> probe_;
  Variant stored_;
  ComPtr<IDispatch> target_;
};

// The optional output is a raw pointer that holds no reference, so it is valid just as long as
// something keeps the returned interface or another reference alive.
ComPtr<IDispatch> NewMeter(Meter** object = nullptr) {
  ComPtr<IMeter> meter;
  EXPECT_EQ(Meter::CreateInstance(&meter), S_OK);
  if (object) *object = static_cast<Meter*>(meter.Get());
  return meter.As<IDispatch>();
}

}  // namespace

TEST(Dispatch, NamesAreCaseInsensitiveAndParameterNamesResolve) {
  ComPtr<IDispatch> d = NewMeter();
  std::u16string names[] = {u"LIMITS", u"max", u"name"};
  LPOLESTR raw[] = {names[0].data(), names[1].data(), names[2].data()};
  DISPID ids[3];
  // The first name is the member and the rest are its parameters, whose ids are their zero-based
  // positions: "max" is 2 and "name" is 0, whatever order they are asked in.
  ASSERT_EQ(d->GetIDsOfNames(IID_NULL, raw, 3, 0, ids), S_OK);
  EXPECT_EQ(ids[0], 9);
  EXPECT_EQ(ids[1], 2);
  EXPECT_EQ(ids[2], 0);
  std::u16string unknown = u"Nope";
  LPOLESTR one[] = {unknown.data()};
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, one, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

TEST(Dispatch, IndexedPropertyPutAndGet) {
  Meter* meter = nullptr;
  ComPtr<IDispatch> d = NewMeter(&meter);
  InvokeResult put;
  // In a property put the new value comes last and is named DISPID_PROPERTYPUT; the index "Gain"
  // stays positional.
  CallInto(put, d, 6, DISPATCH_PROPERTYPUT, {Variant("Gain"), Variant(2.5)}, {DISPID_PROPERTYPUT});
  ASSERT_EQ(put.hr, S_OK);
  EXPECT_EQ(meter->lastName_, "Gain");
  EXPECT_EQ(meter->stored_.vt, VT_R8);

  // Get through METHOD|PROPERTYGET, as Basic calls it.
  InvokeResult get;
  CallInto(get, d, 6, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {Variant("Gain")});
  ASSERT_EQ(get.hr, S_OK);
  EXPECT_EQ(get.value.ToString(), "Gain=2.5");

  InvokeResult missingIndex;
  // The getter's index is not optional, so leaving it out is a count error and the member is not
  // called with a null name.
  CallInto(missingIndex, d, 6, DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(missingIndex.hr, DISP_E_BADPARAMCOUNT);
  InvokeResult noSuch;
  CallInto(noSuch, d, 77, DISPATCH_METHOD, {});
  EXPECT_EQ(noSuch.hr, DISP_E_MEMBERNOTFOUND);
  InvokeResult notAMethod;
  // Id 7 exists, but just as a method, so a put is answered as if the member were absent.
  CallInto(notAMethod, d, 7, DISPATCH_PROPERTYPUT, {Variant(1.0)}, {DISPID_PROPERTYPUT});
  EXPECT_EQ(notAMethod.hr, DISP_E_MEMBERNOTFOUND);
}

TEST(Dispatch, ArgumentsAreConvertedToParameterTypes) {
  ComPtr<IDispatch> d = NewMeter();
  InvokeResult r;
  // The text "3" becomes the SHORT 3, the integer 2 a float, 12.0 the text "12", and True adds
  // 1000, for 1007 in all.
  CallInto(r, d, 7, DISPATCH_METHOD, {Variant("3"), Variant(int32_t{2}), Variant(12.0), Variant(true)});
  ASSERT_EQ(r.hr, S_OK);
  EXPECT_EQ(r.value.vt, VT_R8);
  EXPECT_EQ(r.value.dblVal, 3 + 2 + 2 + 1000);  // text "12" has two characters

  // Named arguments in any order.
  InvokeResult named;
  // The positional 1 is s, and the ids {3, 2, 1} then assign False to flag, "abc" to text and 0.5
  // to f, giving 1 + 0.5 + 3 = 4.5.
  CallInto(named, d, 7, DISPATCH_METHOD, {Variant(int32_t{1}), Variant(false), Variant("abc"), Variant(0.5)},
           {3, 2, 1});
  ASSERT_EQ(named.hr, S_OK);
  EXPECT_EQ(named.value.dblVal, 1 + 0.5 + 3);

  // A value that does not convert names the offending argument (rgvarg index, last-first).
  InvokeResult bad;
  CallInto(bad, d, 7, DISPATCH_METHOD, {Variant("x"), Variant(1.0), Variant(""), Variant(false)});
  EXPECT_EQ(bad.hr, DISP_E_TYPEMISMATCH);
  // The bad value is the first of four arguments, which rgvarg stores last, at index 3.
  EXPECT_EQ(bad.argErr, 3u);
  InvokeResult overflow;
  // 70000 does not fit a SHORT, whose maximum is 32767, and is reported as an overflow, not
  // truncated.
  CallInto(overflow, d, 7, DISPATCH_METHOD, {Variant(int32_t{70000}), Variant(1.0), Variant(""), Variant(false)});
  EXPECT_EQ(overflow.hr, DISP_E_OVERFLOW);
  InvokeResult tooMany;
  CallInto(tooMany, d, 7, DISPATCH_METHOD, {Variant(1), Variant(1), Variant(1), Variant(1), Variant(1)});
  EXPECT_EQ(tooMany.hr, DISP_E_BADPARAMCOUNT);
  InvokeResult unknownName;
  // Mix has parameter positions 0 to 3, so the name 12 matches nothing; that is reported even
  // though too few arguments were passed.
  CallInto(unknownName, d, 7, DISPATCH_METHOD, {Variant(1), Variant(1)}, {12});
  EXPECT_EQ(unknownName.hr, DISP_E_PARAMNOTFOUND);
}

TEST(Dispatch, OptionalArgumentsArriveAsMissingAndByRefWritesThrough) {
  ComPtr<IDispatch> d = NewMeter();
  InvokeResult onlyName;
  CallInto(onlyName, d, 9, DISPATCH_METHOD, {Variant("Gain")});
  // S_FALSE comes from Limits itself and reaches the caller unchanged, which shows that a success
  // code other than S_OK is not turned into an exception.
  EXPECT_EQ(onlyName.hr, S_FALSE);

  Variant min, max;
  VARIANT minRef, maxRef;
  VariantInit(&minRef);
  VariantInit(&maxRef);
  // VT_VARIANT with VT_BYREF points at the test's own variables, so what Limits writes is visible
  // after the call.
  minRef.vt = maxRef.vt = VT_VARIANT | VT_BYREF;
  minRef.pvarVal = &min;
  maxRef.pvarVal = &max;
  InvokeResult both;
  CallInto(both, d, 9, DISPATCH_METHOD, {Variant("Gain"), Variant(minRef), Variant(maxRef)});
  EXPECT_EQ(both.hr, S_OK);
  EXPECT_EQ(min.dblVal, 1.5);
  EXPECT_EQ(max.dblVal, 9.5);

  InvokeResult none;
  CallInto(none, d, 9, DISPATCH_METHOD, {});
  EXPECT_EQ(none.hr, DISP_E_BADPARAMCOUNT);

  // A left-out optional object arrives as a null pointer; any other error value is still refused.
  InvokeResult noObject, withObject, errorValue;
  CallInto(noObject, d, 12, DISPATCH_METHOD, {Variant(3)});
  EXPECT_EQ(noObject.hr, S_FALSE);
  CallInto(withObject, d, 12, DISPATCH_METHOD, {Variant(3), Variant(NewMeter().Get())});
  EXPECT_EQ(withObject.hr, S_OK);
  // The missing-argument marker is also a VT_ERROR, told apart by its code; E_FAIL is not that
  // code and so does not convert to an object.
  CallInto(errorValue, d, 12, DISPATCH_METHOD, {Variant(3), Variant(static_cast<int32_t>(E_FAIL), VT_ERROR)});
  EXPECT_EQ(errorValue.hr, DISP_E_TYPEMISMATCH);
}

TEST(Dispatch, PutRefOfAnObjectAndGetItBack) {
  ComPtr<IDispatch> d = NewMeter();
  ComPtr<IDispatch> other = NewMeter();
  InvokeResult set;
  // A put by reference names its value DISPID_PROPERTYPUT too; the call flag is what selects
  // putref_Target.
  CallInto(set, d, 8, DISPATCH_PROPERTYPUTREF, {Variant(other.Get())}, {DISPID_PROPERTYPUT});
  ASSERT_EQ(set.hr, S_OK);
  InvokeResult get;
  CallInto(get, d, 8, DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(get.hr, S_OK);
  EXPECT_EQ(get.value.vt, VT_DISPATCH);
  EXPECT_EQ(get.value.pdispVal, other.Get());
  InvokeResult wrong;
  // A number cannot stand for an object, so the conversion fails before the member runs.
  CallInto(wrong, d, 8, DISPATCH_PROPERTYPUTREF, {Variant(2.0)}, {DISPID_PROPERTYPUT});
  EXPECT_EQ(wrong.hr, DISP_E_TYPEMISMATCH);
}

TEST(Dispatch, FailuresBecomeExceptionRecords) {
  ComPtr<IDispatch> d = NewMeter();
  InvokeResult reported;
  CallInto(reported, d, 10, DISPATCH_METHOD, {Variant(int32_t{0})});
  EXPECT_EQ(reported.hr, DISP_E_EXCEPTION);
  // Invoke returns the general DISP_E_EXCEPTION, and the member's own HRESULT survives in scode.
  EXPECT_EQ(reported.excep.scode, E_ACCESSDENIED);
  EXPECT_EQ(Bstr::Copy(reported.excep.bstrDescription).ToAnsi(), "no access");
  EXPECT_EQ(Bstr::Copy(reported.excep.bstrSource).ToAnsi(), "MeterSource");

  InvokeResult thrown;
  CallInto(thrown, d, 10, DISPATCH_METHOD, {Variant(int32_t{1})});
  EXPECT_EQ(thrown.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(thrown.excep.wCode, 1004);
  // A record carries either wCode or scode; with 1004 in wCode, scode has to be zero.
  EXPECT_EQ(thrown.excep.scode, 0);
  EXPECT_EQ(Bstr::Copy(thrown.excep.bstrDescription).ToAnsi(), "Out of Memory");

  InvokeResult comError;
  CallInto(comError, d, 10, DISPATCH_METHOD, {Variant(int32_t{2})});
  EXPECT_EQ(comError.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(comError.excep.scode, E_NOTIMPL);
  // The thrown error had no description, so the record gets the standard text for its HRESULT.
  EXPECT_EQ(Bstr::Copy(comError.excep.bstrDescription).ToAnsi(), "Not implemented");
}

namespace {

constexpr IID IID_ISwitch{0xD0000002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

struct ISwitch : IDispatch {
  static constexpr IID iid = IID_ISwitch;
  virtual HRESULT get_On(VARIANT_BOOL* on) = 0;
  virtual HRESULT put_On(VARIANT_BOOL on) = 0;
  virtual HRESULT get_Lit(LONG* lit) = 0;  // a BOOL kept in a LONG
};

// VARIANT_BOOL is a plain SHORT to the C++ type system, so the table has to mark booleans: Returns
// for a result and Booleans for parameter positions. Without the marks On would be typed as a
// number.
class Switch : public DispatchObject<Switch, ISwitch> {
 public:
  static const DispatchTable& Dispatch() {
    using D = DispatchBuilder<ISwitch>;
    static const DispatchTable table{
        D::PropGet("On", 1, &ISwitch::get_On).Returns(VT_BOOL),
        D::PropPut("On", 1, &ISwitch::put_On).Booleans({0}),
        D::PropGet("Lit", 2, &ISwitch::get_Lit).Returns(VT_BOOL),
    };
    return table;
  }
  HRESULT get_On(VARIANT_BOOL* on) override {
    *on = on_;
    return S_OK;
  }
  // Stores the number exactly as received, without reducing it to 0 or -1, so the test can see
  // what the call layer passed.
  HRESULT put_On(VARIANT_BOOL on) override {
    on_ = on;
    return S_OK;
  }
  // Yields 0 or 1 in a LONG; the table's VT_BOOL mark is what makes a late-bound caller receive -1
  // for 1.
  HRESULT get_Lit(LONG* lit) override {
    *lit = on_ != 0;
    return S_OK;
  }
  VARIANT_BOOL on_ = VARIANT_FALSE;
};

}  // namespace

// A VARIANT_BOOL crosses with the member's own number both ways, so a member that takes only -1 as true sees a
// late-bound 1 as the direct caller's 1; a BOOL kept in a LONG is answered as True.
TEST(Dispatch, BooleansKeepTheirNumber) {
  // Pairs the value a caller puts with the number that must reach the member and come back from
  // On.
  struct Case {
    Variant put;
    SHORT stored;
  };
  for (const Case& c : {Case{Variant(true), VARIANT_TRUE}, Case{Variant(int32_t{1}), 1}, Case{Variant(false), 0},
                        Case{Variant(int16_t{5}), 5}}) {
    SCOPED_TRACE(c.stored);
    ComPtr<ISwitch> held;
    ASSERT_EQ(Switch::CreateInstance(&held), S_OK);
    auto* object = static_cast<Switch*>(held.Get());
    ComPtr<IDispatch> d = held.As<IDispatch>();
    InvokeResult put;
    CallInto(put, d, 1, DISPATCH_PROPERTYPUT, {c.put}, {DISPID_PROPERTYPUT});
    ASSERT_EQ(put.hr, S_OK);
    EXPECT_EQ(object->on_, c.stored);
    InvokeResult on;
    CallInto(on, d, 1, DISPATCH_PROPERTYGET, {});
    ASSERT_EQ(on.hr, S_OK);
    EXPECT_EQ(on.value.vt, VT_BOOL);
    EXPECT_EQ(on.value.boolVal, c.stored);
    InvokeResult lit;
    CallInto(lit, d, 2, DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(lit.value.vt, VT_BOOL);
    // A put of 5 is stored as 5, get_Lit turns it into 1, and the caller gets VARIANT_TRUE, which
    // is -1.
    EXPECT_EQ(lit.value.boolVal, c.stored ? VARIANT_TRUE : VARIANT_FALSE);
  }
}

TEST(Dispatch, TypeInfoDescribesTheTable) {
  ComPtr<IDispatch> d = NewMeter();
  UINT count = 0;
  ASSERT_EQ(d->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ComPtr<ITypeInfo> ti;
  ASSERT_EQ(d->GetTypeInfo(0, 0, &ti), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_IMeter);
  // One function description for each table entry, so getter and setter of the same property count
  // separately.
  EXPECT_EQ(attr->cFuncs, 10);
  ti->ReleaseTypeAttr(attr);
  FUNCDESC* f = nullptr;
  // The argument is the zero-based table position, not the dispatch id: entry 2 is Mix, whose id
  // is 7.
  ASSERT_EQ(ti->GetFuncDesc(2, &f), S_OK);  // Mix
  EXPECT_EQ(f->memid, 7);
  EXPECT_EQ(f->invkind, INVOKE_FUNC);
  // The C++ method has five parameters; the last is marked as the return value and shows up in
  // vtReturn instead.
  EXPECT_EQ(f->cParams, 4);
  EXPECT_EQ(f->lprgvt[0], VT_I2);
  EXPECT_EQ(f->lprgvt[2], VT_BSTR);
  EXPECT_EQ(f->lprgvt[3], VT_BOOL);  // the VARIANT_BOOL, told from the SHORT by the table
  EXPECT_EQ(f->vtReturn, VT_R8);
  ti->ReleaseFuncDesc(f);
  BSTR names[5];
  UINT got = 0;
  ASSERT_EQ(ti->GetNames(9, names, 5, &got), S_OK);
  // The member's own name comes first, followed by its three parameter names.
  EXPECT_EQ(got, 4u);
  // Attach takes over the string and frees it. Names 0 and 3 are released that way, which leaves 1
  // and 2 for the loop below; names[4] was not filled.
  EXPECT_EQ(Bstr::Attach(names[0]).ToAnsi(), "Limits");
  EXPECT_EQ(Bstr::Attach(names[3]).ToAnsi(), "Max");
  for (UINT i = 1; i < 3; ++i) SysFreeString(names[i]);
}

TEST(VariantEnumerator, NextSkipResetClone) {
  ComPtr<IEnumVARIANT> e;
  ASSERT_EQ(VariantEnumerator::Create({Variant(int32_t{1}), Variant("two"), Variant(3.0)}, nullptr, &e), S_OK);
  VARIANT out[2];
  ULONG fetched = 0;
  ASSERT_EQ(e->Next(2, out, &fetched), S_OK);
  EXPECT_EQ(fetched, 2u);
  EXPECT_EQ(out[1].vt, VT_BSTR);
  // Next writes into raw VARIANTs, so the results, among them a string, must be cleared before the
  // array is used again.
  VariantClear(&out[0]);
  VariantClear(&out[1]);
  ComPtr<IEnumVARIANT> clone;
  // Taken after two of the three items were fetched, so the clone stands at the third and moves
  // independently from there.
  ASSERT_EQ(e->Clone(&clone), S_OK);
  // Two items are requested and one is left: the call delivers it, reports 1 and returns S_FALSE.
  EXPECT_EQ(e->Next(2, out, &fetched), S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(out[0].dblVal, 3.0);
  ASSERT_EQ(clone->Next(1, out, nullptr), S_OK);  // the clone starts where its source was
  EXPECT_EQ(out[0].dblVal, 3.0);
  EXPECT_EQ(e->Skip(1), S_FALSE);
  e->Reset();
  EXPECT_EQ(e->Skip(3), S_OK);
  // The count output may be null just when a single item is requested, as in the clone's call
  // above; for two, the caller could not tell how many arrived.
  EXPECT_EQ(e->Next(2, out, nullptr), E_POINTER);
}

// The driver reports failures by throwing: an exception record becomes a DispatchException with
// code, description and source, and a failed name lookup becomes a ComError with its HRESULT.
TEST(DispatchDriver, CallsByNameAndRaisesExceptionRecords) {
  Meter* meter = nullptr;
  DispatchDriver d(NewMeter(&meter));
  EXPECT_EQ(d.IdOf("mix"), 7);
  // 1 + 2 + 2 characters + 0 for the false flag gives 5.
  EXPECT_EQ(d.Call("Mix", {Variant(int16_t{1}), Variant(2.0f), Variant("ab"), Variant(false)}).dblVal, 5.0);
  // The new value comes first here and the index arguments follow, the reverse of their order in
  // the direct call.
  d.Put("Value", Variant(3.5), {Variant("Gain")});
  EXPECT_EQ(meter->lastName_, "Gain");
  EXPECT_EQ(d.Get("Value", {Variant("Gain")}).ToString(), "Gain=3.5");
  ComPtr<IDispatch> other = NewMeter();
  d.Put("Target", Variant(other.Get()));  // an object goes by put-ref
  EXPECT_EQ(d.Get("Target").pdispVal, other.Get());
  try {
    d.Call("Throw", {Variant(int32_t{1})});
    // Reached if the call returns normally, so a lost exception fails the test.
    FAIL();
  } catch (const DispatchException& e) {
    EXPECT_EQ(e.Code(), 1004);
    EXPECT_EQ(e.Description(), "Out of Memory");
    EXPECT_EQ(e.Source(), "Meter");
  }
  try {
    d.Call("Unknown");
    FAIL();
  } catch (const ComError& e) {
    EXPECT_EQ(e.Error(), DISP_E_UNKNOWNNAME);
  }
  EXPECT_THROW(d.Call("Mix", {Variant("x")}), ComError);
}

TEST(Dispatch, ByValueVariantArgumentsAreTheMembersOwnCopies) {
  // The member clears and replaces its argument: the caller's value must be released once, by its owner (ASan
  // reports a double free or a leak otherwise).
  Meter* meter = nullptr;
  DispatchDriver d(NewMeter(&meter));
  const Variant text("spectrum");
  // The three calls leave out both optionals, one, and none. With both missing, Swallow also
  // checks that the two placeholders are separate.
  const std::vector<std::vector<Variant>> calls{{text}, {text, Variant("a")}, {text, Variant("a"), Variant(2.0)}};
  for (const std::vector<Variant>& args : calls) {
    SCOPED_TRACE(args.size());
    d.Call("Swallow", args);
    EXPECT_EQ(meter->seen_, "spectrum");
  }
  EXPECT_EQ(text.ToString(), "spectrum");

  // A by-reference VARIANT is still the caller's own and receives the replacement.
  Variant target("input");
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_VARIANT | VT_BYREF;
  ref.pvarVal = &target;
  InvokeResult r;
  // With the value passed by reference, Swallow works on target itself, so its clear and
  // replacement show up in the caller's variable.
  CallInto(r, d.Get(), 11, DISPATCH_METHOD, {Variant(ref)});
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(target.ToString(), "replaced");
}

TEST(Dispatch, AnArrayPassedByValueIsReadWhereTheCallerKeepsIt) {
  Meter* meter = nullptr;
  ComPtr<IDispatch> d = NewMeter(&meter);
  SafeArray array = SafeArray::Vector(VT_R8, 3);
  const double* elements = nullptr;
  {
    // The block ends the access to the elements before the array is detached and handed to a
    // VARIANT; the address noted here stays valid because the array itself is not copied.
    SafeArrayData<double> data(array);
    data[0] = 1.0, data[1] = 2.0, data[2] = 3.5;
    elements = data.data();
  }
  Variant values = Variant::FromArray(array.Detach());
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_VARIANT | VT_BYREF;
  ref.pvarVal = &values;
  // The array as the caller's rgvarg holds it, by value and through a by-reference VARIANT.
  for (const VARIANT& arg : {static_cast<const VARIANT&>(values), static_cast<const VARIANT&>(ref)}) {
    SCOPED_TRACE(arg.vt);
    meter->elements_ = nullptr;
    // A plain structure copy that shares the array with its source. It is deliberately not
    // cleared, because values still owns the array and releases it.
    VARIANT argument = arg;
    DISPPARAMS params{&argument, nullptr, 1, 0};
    Variant result;
    // Invoked directly, so that the member is handed exactly this argument, with no helper in
    // between that might copy the array.
    ASSERT_EQ(d->Invoke(13, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.Out(), nullptr, nullptr),
              S_OK);
    EXPECT_EQ(result.dblVal, 6.5);
    EXPECT_EQ(meter->elements_, elements) << "the member reads the caller's elements, not a copy";
  }
  // Still the caller's and whole: a release by the call would show under the sanitizers.
  EXPECT_EQ(SafeArrayData<double>(values.parray)[2], 3.5);
  // The integer 4 is not an array, so Total converts it to a double itself.
  EXPECT_EQ(DispatchDriver(d.Get()).Call("Total", {Variant(int32_t{4})}).dblVal, 4.0) << "other values are converted";
}

TEST(Dispatch, ErrorInfoOfAThrownComErrorIsNotLeaked) {
  Meter* meter = nullptr;
  ComPtr<IDispatch> d = NewMeter(&meter);
  ComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  std::u16string description = u"probe failure";
  create->SetDescription(description.data());
  // The test and the meter share this error object; the meter's member keeps it alive between
  // calls, so its count can be measured.
  meter->probe_ = create.As<IErrorInfo>();
  // Release returns the count left after it, so an AddRef and Release pair reads the current
  // number of references without changing it.
  const auto references = [&] {
    meter->probe_->AddRef();
    return meter->probe_->Release();
  };
  const ULONG before = references();
  for (int i = 0; i < 3; ++i) {
    // Declared inside the loop so that what a call returned is released before the next one.
    InvokeResult r;
    CallInto(r, d, 10, DISPATCH_METHOD, {Variant(int32_t{3})});
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Bstr::Copy(r.excep.bstrDescription).ToAnsi(), "probe failure");
  }
  // Three throws each handed over one added reference; a leak would leave the count higher by 3,
  // and one release too many would leave it lower.
  EXPECT_EQ(references(), before);
}
