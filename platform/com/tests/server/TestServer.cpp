// A small in-process server for the runtime's own tests: one dual class with events, errors and a collection.
#include "platform/com/tests/server/TestServer.h"

#include "platform/com/ComError.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Dispatch.h"
#include "platform/com/MessageTable.h"
#include "platform/com/ServerModule.h"
#include "platform/com/VariantEnumerator.h"

using namespace korvane::com;

namespace {

// %1 is replaced by the first insert given to Format, so the reason "bad" yields "Calculation
// refused [bad]."
const MessageTable kMessages("CalcServer", {{E_CALC_REFUSED, "Calculation refused [%1].\r\n"}});

// Implements ICalc both for direct calls and for calls by name or id through the table from
// Dispatch. Failures carry error information through ReportError, and events go out through
// events_.
class Calc : public DispatchObject<Calc, ICalc, ISupportErrorInfo, IConnectionPointContainer> {
 public:
  // The ids must match those noted in ICalc. Name's getter and putter share id 2, which makes them
  // one property. Params names only the inputs; the trailing pointer of Add and Scale is the
  // return value. Positive states VT_BOOL because VARIANT_BOOL is a plain 16-bit integer in C++.
  static const DispatchTable& Dispatch() {
    using D = DispatchBuilder<ICalc>;
    static const DispatchTable table{
        D::Method("Add", 1, &ICalc::Add).Retval().Params({"a", "b"}),
        D::PropGet("Name", 2, &ICalc::get_Name),
        D::PropPut("Name", 2, &ICalc::put_Name),
        D::PropGet("Item", DISPID_VALUE, &ICalc::get_Item),
        D::Method("Scale", 3, &ICalc::Scale).Retval().Optional(1).Params({"x", "factor"}),
        D::Method("Refuse", 4, &ICalc::Refuse),
        D::Method("Fire", 5, &ICalc::Fire),
        D::PropGet("_NewEnum", DISPID_NEWENUM, &ICalc::get__NewEnum).Hidden(),
        D::PropGet("Positive", 6, &ICalc::get_Positive).Returns(VT_BOOL),
        D::Method("Swap", 7, &ICalc::Swap),
    };
    return table;
  }

  HRESULT FinalConstruct() {
    // Passes the table's address; kMessages has static storage, so the pointer does not depend on
    // this object's lifetime.
    MessageTable::Register(&kMessages);
    return S_OK;
  }

  HRESULT Add(LONG a, LONG b, LONG* sum) override {
    if (!sum) return E_POINTER;
    *sum = a + b;
    return S_OK;
  }
  HRESULT get_Name(BSTR* name) override { return name_.CopyTo(name); }
  HRESULT put_Name(BSTR name) override {
    // The caller keeps ownership of the string it passes in, so the object stores a copy.
    name_ = Bstr::Copy(name);
    return S_OK;
  }
  HRESULT get_Item(LONG index, VARIANT* value) override {
    if (!value) return E_POINTER;
    // Indexes are one-based: 1, 2 and 3 give 10, 20 and 30, the same values get__NewEnum lists.
    if (index < 1 || index > 3) return DISP_E_BADINDEX;
    // Releases what the variant held before, so the caller must pass an initialised one.
    VariantClear(value);
    value->vt = VT_I4;
    value->lVal = index * 10;
    return S_OK;
  }
  HRESULT Scale(double x, VARIANT factor, double* result) override {
    if (!result) return E_POINTER;
    double f = 2.0;
    // An omitted optional argument arrives as VT_ERROR with DISP_E_PARAMNOTFOUND, and the factor
    // then stays 2. Other values are converted to double, so x = 3 with the text "1.5" gives 4.5.
    if (!(factor.vt == VT_ERROR && factor.scode == DISP_E_PARAMNOTFOUND)) {
      Variant converted;
      const HRESULT hr = VariantChangeType(&converted, &factor, 0, VT_R8);
      // A factor that does not convert ends the call with the conversion's own status, and the
      // result is not written.
      if (FAILED(hr)) return hr;
      f = converted.dblVal;
    }
    *result = x * f;
    return S_OK;
  }
  HRESULT Refuse(BSTR* why) override {
    const std::string reason = why ? Bstr::Copy(*why).ToAnsi() : "";
    // E_CALC_REFUSED has to stay in kMessages, as Format's result is dereferenced directly.
    return ReportError(E_CALC_REFUSED, IID_ICalc, "KorvaneTest.Calc", *kMessages.Format(E_CALC_REFUSED, {reason}));
  }
  HRESULT Fire(LONG value) override {
    return events_.FireDispatch(DIID__CalcEvents, DISPID_CALC_CHANGED, {Variant(value)});
  }
  HRESULT get__NewEnum(IUnknown** items) override {
    if (!items) return E_POINTER;
    std::vector<Variant> values{Variant(int32_t{10}), Variant(int32_t{20}), Variant(int32_t{30})};
    // The cast relies on IEnumVARIANT deriving from IUnknown alone, so both pointers have the same
    // address.
    return VariantEnumerator::Create(std::move(values), GetControllingUnknown(),
                                     reinterpret_cast<IEnumVARIANT**>(items));
  }
  HRESULT get_Positive(VARIANT_BOOL* positive) override {
    if (!positive) return E_POINTER;
    *positive = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT Swap(LONG* a, LONG* b) override {
    // Both pointers are checked before either value changes.
    if (!a || !b) return E_POINTER;
    std::swap(*a, *b);
    return S_OK;
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override { return riid == IID_ICalc ? S_OK : S_FALSE; }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** pp) override { return events_.EnumConnectionPoints(pp); }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override {
    return events_.FindConnectionPoint(riid, pp);
  }

 private:
  Bstr name_{"calc"};
  // Offers a single event interface, the one Fire sends to.
  ConnectionPoints events_{this, {DIID__CalcEvents}};
};

// Only Calc has a create function. Its entry is positional and so depends on the order of
// ClassEntry's fields; the others name their fields and leave the rest at their defaults.
const ClassEntry kClasses[] = {
    {CLSID_Calc, &CreateObject<Calc>, "KorvaneTest.Calc.1", "KorvaneTest.Calc", "Calc Class", "Free"},
    // A control's registration layout (registered, not creatable here).
    {.clsid = CLSID_CalcPlot,
     .create = nullptr,
     .progId = "KorvaneTest.CalcPlot.1",
     .viProgId = "KorvaneTest.CalcPlot",
     .description = "CalcPlot Class",
     .threadingModel = "Both",
     .control = true,
     .typeLibKey = false,
     .versionKey = false,
     .viClsid = true,
     .progIdUnderClsid = true,
     .insertableProgId = true,
     .viDescription = "KorvaneTest CalcPlot Class"},
    // A script without CurVer, Programmable and TypeLib keys (registered, not creatable here).
    {.clsid = CLSID_CalcLite,
     .create = nullptr,
     .progId = "KorvaneTest.CalcLite.1",
     .viProgId = "KorvaneTest.CalcLite",
     .description = "CalcLite Class",
     .threadingModel = "both",
     .typeLibKey = false,
     .curVerKey = false,
     .programmableKey = false,
     .versionKey = false},
};
const ServerInfo kServer{LIBID_CalcLib, "1.0", "CalcLib 1.0 Type Library", kClasses};

}  // namespace

KORVANE_COM_SERVER(kServer)
