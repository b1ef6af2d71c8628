// The toolkit classes called late-bound: by name through GetIDsOfNames and by dispatch id through Invoke, each
// compared with the same member called through the interface on an object in the same state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Variant.h"
#include "platform/com/WideText.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTMSPeakDetect.h"
#include "toolkit/server/ZTMSPeakInformationItem.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"
#include "toolkit/tests/DescribedBooleans.h"

using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

using molecule_test::kEthanol;

// Creates an object through the server's class table: the entry with this CLSID supplies the
// create function, asked here for IDispatch. A failure is reported without ending the test,
// because a function that returns a value can't use the ASSERT macros, and the caller may then get
// an empty pointer.
ComPtr<IDispatch> New(REFCLSID clsid) {
  for (const auto& c : ZTServerInfo().classes) {
    if (c.clsid != clsid) continue;
    IDispatch* d = nullptr;
    EXPECT_EQ(c.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    ComPtr<IDispatch> p;
    // create already handed over one reference; Attach takes it without adding another, so the
    // object ends with its last ComPtr.
    p.Attach(d);
    return p;
  }
  ADD_FAILURE() << "no such class";
  return {};
}

template <class I>
ComPtr<I> As(IDispatch* d) {
  ComPtr<I> p;
  EXPECT_EQ(d->QueryInterface(I::iid, reinterpret_cast<void**>(p.GetAddressOf())), S_OK);
  return p;
}

// What a late-bound call gives back, in a form that can be compared with a direct call; value
// stays empty for a put.
struct Outcome {
  HRESULT hr = S_OK;  // the member's own code (a dispatch exception's scode)
  Variant value;
};

// A late-bound call with its arguments in their natural order (a put's value last).
Outcome Invoke(IDispatch* d, DISPID id, WORD flags, const std::vector<Variant>& args) {
  // IDispatch takes arguments last first, so argument i goes to slot size - 1 - i: a put of index
  // 2 and value 7.5 is sent as 7.5, 2. That also brings a put's value to slot 0, where a named
  // argument belongs.
  std::vector<VARIANT> reversed(args.size());
  // The slots are bitwise copies that share strings and objects with args. VARIANT has no
  // destructor, so args stays the single owner and has to live until the call returns.
  for (size_t i = 0; i < args.size(); ++i)
    std::memcpy(&reversed[args.size() - 1 - i], static_cast<const VARIANT*>(&args[i]), sizeof(VARIANT));
  // The protocol requires a put to name its value argument DISPID_PROPERTYPUT. The array of names
  // is this one variable, which is why it needs an address that lasts through the call.
  DISPID putId = DISPID_PROPERTYPUT;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{reversed.data(), put ? &putId : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
  EXCEPINFO info{};
  UINT argErr = 0;
  Outcome out;
  out.hr = d->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : &out.value, &info, &argErr);
  // A member's own failure arrives wrapped as DISP_E_EXCEPTION with the real code in scode.
  // Unwrapping it lets the caller compare the code with the HRESULT of a direct call. The three
  // texts belong to the caller, and SysFreeString accepts null.
  if (out.hr == DISP_E_EXCEPTION) {
    out.hr = info.scode;
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }
  return out;
}

// What a value shows: numbers and texts as text, arrays element by element, objects by their interface.
std::string Render(const VARIANT& v) {
  // Objects and arrays are handled before the general conversion at the end, which can't turn them
  // into text. An empty value has its own word, so it differs from an empty string.
  if (v.vt == VT_EMPTY) return "empty";
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
    ComPtr<IDispatch> d;
    if (!v.punkVal || FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()))))
      return "nothing";
    ComPtr<ITypeInfo> info;
    if (FAILED(d->GetTypeInfo(0, 0, info.GetAddressOf()))) return "object without a type";
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    // The first 32 bits of the described interface's GUID stand for the object. The late and the
    // direct call often hand out two different objects, so a pointer would differ where the kind
    // of object is the same.
    char text[16];
    std::snprintf(text, sizeof text, "%08X", attr->guid.Data1);
    info->ReleaseTypeAttr(attr);
    return std::string("object ") + text;
  }
  if (v.vt & VT_ARRAY) {
    // The starting bounds 0 and -1 describe an empty array, so if the real ones can't be read the
    // loop runs zero times and the text is [].
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(v.parray, &vt);
    std::string s = "[";
    for (LONG i = lo; i <= hi; ++i) {
      Variant element;
      // The type is set before the element is copied into the union, so Render knows how to read
      // it and Variant can free a copied string or object at the end of the turn.
      element.vt = vt;
      SafeArrayGetElement(v.parray, &i, &element.llVal);
      s += Render(element) + (i < hi ? " " : "");
    }
    return s + "]";
  }
  // Conversion goes into a second variant, which leaves v as it was and frees the text on return.
  Variant text;
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "unrenderable";
  return korvane::com::WideToAnsi(text.bstrVal);
}

// The direct call's value in the late-bound result's type (a VARIANT_BOOL of 1 is True).
std::string RenderAs(const VARIANT& direct, VARTYPE vt) {
  // A direct getter's C++ type may differ from the type of the late-bound result: VARIANT_BOOL is
  // a short in C++, so ToVariant makes a 16-bit integer of it where Invoke gives VT_BOOL. Values
  // already of the wanted type, arrays, objects and empty results are rendered as they are.
  if (direct.vt == vt || (vt & VT_ARRAY) || vt == VT_EMPTY || vt == VT_DISPATCH || vt == VT_UNKNOWN)
    return Render(direct);
  Variant converted;
  if (FAILED(VariantChangeType(&converted, &direct, 0, vt))) return "not a " + std::to_string(vt);
  return Render(converted);
}

// One overload per kind of value the direct getters give, chosen in Get by the type its last
// parameter points to. The overloads for strings, objects and VARIANTs also take over the getter's
// allocation or reference, so the caller must not free v afterwards.
Variant ToVariant(LONG v) { return Variant(v); }
Variant ToVariant(SHORT v) { return Variant(v); }
Variant ToVariant(double v) { return Variant(v); }
Variant ToVariant(float v) { return Variant(v); }
Variant ToVariant(BSTR v) {
  // A null BSTR stands for an empty string, so it is replaced by one before the constructor reads
  // it. The getter's string is freed once its text is in out.
  Variant out(static_cast<const WCHAR*>(v ? v : u""));
  SysFreeString(v);
  return out;
}
template <class E>
  requires std::is_enum_v<E>
Variant ToVariant(E v) {
  // Enumerations travel as 32-bit integers in Automation.
  return Variant(static_cast<int32_t>(v));
}
template <class I>
  requires std::is_base_of_v<IDispatch, I>
Variant ToVariant(I* v) {
  // out holds a reference of its own, so the one the getter handed over is released here;
  // otherwise the object would never end. Null is allowed and skips the release.
  Variant out(static_cast<IDispatch*>(v));
  if (v) v->Release();
  return out;
}
Variant ToVariant(VARIANT v) {
  Variant out;
  // A bitwise move: v has no destructor, so its string, array or object now belongs to out alone.
  std::memcpy(static_cast<VARIANT*>(&out), &v, sizeof v);
  return out;
}

// Declared early because Step names it and Get returns a Step, while Fx is defined further down. A
// Step makes one direct call on the object it gets, puts what it read in the Variant and returns
// the HRESULT.
struct Fx;
using Step = std::function<HRESULT(Fx&, IDispatch*, Variant&)>;

// A direct getter of interface I, with leading arguments; its last parameter is the value.
template <class I, class... P, class... A>
Step Get(HRESULT (I::*fn)(P...), A... a) {
  using T = std::remove_pointer_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;
  // T is what the getter's last parameter points to. The leading arguments are captured by value,
  // so one Step can run on several objects; Get(&MS::get_Mass, LONG{1}) calls get_Mass(1, &v) each
  // time.
  return [fn, a...](Fx&, IDispatch* o, Variant& out) {
    // Zeroed so that a getter that fails without writing still leaves a defined value to convert.
    T v{};
    const HRESULT hr = (As<I>(o).Get()->*fn)(a..., &v);
    out = ToVariant(v);
    return hr;
  };
}

// The objects the cases work on: the shipped element table, a three-point spectrum, ethanol; `scratch` is an
// object a case passes as an argument and reads back.
struct Fx {
  // elements, spectrum and ethanol are shared by the cases of a test, so a case that changes the
  // spectrum works on a copy. low and high receive the [out] arguments of MassRange.
  ComPtr<IDispatch> elements, spectrum, ethanol, scratch;
  double low = 0, high = 0;

  ComPtr<IDispatch> Spectrum(std::initializer_list<std::pair<double, float>> points) {
    ComPtr<IDispatch> d = New(CLSID_ZTMassSpectrum);
    auto ms = As<IZTMassSpectrum>(d.Get());
    // The count comes first, to make room for the indices written below. Points are numbered from
    // 0, and i moves on only after both halves of a point are stored.
    ms->put_Count(static_cast<LONG>(points.size()));
    LONG i = 0;
    for (const auto& [m, y] : points) {
      ms->put_Mass(i, m);
      ms->put_Intensity(i++, y);
    }
    return d;
  }
  ComPtr<IDispatch> Table(const char* molText) {
    // elements has to be loaded before this runs, since the reader is handed it along with the
    // text.
    auto reader = As<IZTMOLFileIO>(New(CLSID_ZTMOLFileIO).Get());
    BSTR text = nullptr;
    zt::ToBstr(molText, &text);
    ComPtr<IZTConnectionTable> table;
    reader->ReadConnectionTableFromString(text, As<IZTElementIO>(elements.Get()).Get(), table.GetAddressOf());
    SysFreeString(text);
    return As<IDispatch>(table.Get());
  }
};

class ToolkitDispatch : public ::testing::Test {
 protected:
  // The order matters: the element table is read before Table hands it to the MOL reader. gtest
  // builds a new fixture for each test, so what one test changes in f doesn't reach the next.
  void SetUp() override {
    f.elements = New(CLSID_ZTElementIO);
    // The interface pointer is cast to the implementing class, whose table is then filled straight
    // from the ini file.
    ASSERT_TRUE(static_cast<ZTElementIO*>(As<IZTElementIO>(f.elements.Get()).Get())
                    ->Table()
                    .ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
    f.spectrum = f.Spectrum({{100.0, 5.0f}, {200.0, 50.0f}, {300.0, 20.0f}});
    f.ethanol = f.Table(kEthanol);
    ASSERT_TRUE(f.ethanol);
  }
  Fx f;
};

// One member call, described twice: flags and args drive the late-bound call, and direct makes the
// same call through the interface. object and args are functions because they run anew for each
// call, which lets a case that changes something start from a new object every time.
struct Case {
  const char* what;
  std::function<ComPtr<IDispatch>(Fx&)> object;  // a fresh object in the case's starting state
  const char* member;
  DISPID id;
  WORD flags;
  std::function<std::vector<Variant>(Fx&)> args;
  Step direct;          // the same call through the interface
  Step probe = nullptr;  // the state the call leaves, read through the interface
};

Variant ByRef(double* value) {
  Variant v;
  // VT_BYREF stores the address and owns nothing, so value has to outlive the call; the callee
  // writes its result there.
  v.vt = VT_R8 | VT_BYREF;
  v.pdblVal = value;
  return v;
}

// A case that changes a spectrum works on this copy, so the shared one keeps its three points for
// the cases that follow.
ComPtr<IDispatch> Copy(IDispatch* spectrum) {
  ComPtr<IDispatch> d = New(CLSID_ZTMassSpectrum);
  As<IZTMassSpectrum>(d.Get())->SetEqualTo(spectrum);
  return d;
}

}  // namespace

TEST_F(ToolkitDispatch, MembersByNameAndNumberAnswerAsTheDirectCall) {
  constexpr WORD kGet = DISPATCH_PROPERTYGET | DISPATCH_METHOD;  // as a script asks for a value
  constexpr WORD kPut = DISPATCH_PROPERTYPUT;
  constexpr WORD kCall = DISPATCH_METHOD;
  using MS = IZTMassSpectrum;
  const auto none = [](Fx&) { return std::vector<Variant>{}; };
  // Hands out the shared object itself, which will do because the cases using it only read.
  const auto spectrum = [](Fx& f) { return f.spectrum; };
  // A probe for operations that change a spectrum passed as an argument: it ignores o and reads
  // the masses of the scratch spectrum that args or direct made last.
  const auto scratchSpectrum = [](Fx& f, IDispatch* o, Variant& out) {
    return As<MS>(f.scratch.Get())->get_MassArray(&out);
  };
  // No expected codes or values are written down: the direct call from an equal state is the
  // reference. Values out of range are therefore listed beside ordinary ones, such as AtomicNumber
  // 109 beside 6 and MassMode 3 beside 2, and both ways of calling have to answer with the same
  // code and leave the same state.
  const std::vector<Case> cases{
      // element data: ranged puts, a boolean read as 1 by the interface
      {"element number put", [](Fx&) { return New(CLSID_ZTElementData); }, "AtomicNumber", 3, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(6)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTElementData>(o)->put_AtomicNumber(6); },
       Get(&IZTElementData::get_AtomicNumber)},
      {"element number out of range", [](Fx&) { return New(CLSID_ZTElementData); }, "AtomicNumber", 3, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(109)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTElementData>(o)->put_AtomicNumber(109); },
       Get(&IZTElementData::get_AtomicNumber)},
      {"isotope flag",
       [](Fx& f) {
         ComPtr<IDispatch> d = New(CLSID_ZTElementData);
         // GetIsotope fills d, so the record describes an isotope of element 6, carbon, before the
         // flag is read.
         As<IZTElementIO>(f.elements.Get())->GetIsotope(6, 1, d.Get());
         return d;
       },
       "IsIsotope", 1, kGet, none, Get(&IZTElementData::get_IsIsotope)},
      // element table: an indexed getter, an object argument filled by the call
      {"atom symbol",
       [](Fx& f) {
         // Atoms count from 0, with the two carbons at 0 and 1 and the oxygen at 2.
         ComPtr<IZTAtom> atom;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, atom.GetAddressOf());
         return As<IDispatch>(atom.Get());
       },
       "Symbol", 2, kGet, none, Get(&IZTAtom::get_Symbol)},
      {"isotope count", [](Fx& f) { return f.elements; }, "IsotopeCount", 9, kGet,
       [](Fx&) { return std::vector<Variant>{Variant(6)}; }, Get(&IZTElementIO::get_IsotopeCount, LONG{6})},
      {"element by symbol", [](Fx& f) { return f.elements; }, "GetElementBySymbol", 8, kCall,
       [](Fx& f) {
         // args makes the record that the call fills and remembers it in f.scratch, where the
         // probe finds it. direct makes another, so the two calls never share a result.
         f.scratch = New(CLSID_ZTElementData);
         return std::vector<Variant>{Variant("Cl"), Variant(f.scratch.Get())};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         f.scratch = New(CLSID_ZTElementData);
         BSTR cl = SysAllocString(u"Cl");
         const HRESULT hr = As<IZTElementIO>(o)->GetElementBySymbol(cl, f.scratch.Get());
         SysFreeString(cl);
         return hr;
       },
       [](Fx& f, IDispatch*, Variant& out) {
         // Get builds a Step that is called at once, with the filled record in place of the case's
         // object.
         return Get(&IZTElementData::get_ChemicalMass)(f, f.scratch.Get(), out);
       }},
      // formula parser: five arguments, two of them objects
      {"parse", [](Fx&) { return New(CLSID_ZTFormulaParser); }, "Parse", 1, kCall,
       [](Fx& f) {
         // The table and the record travel as plain IDispatch pointers, and the interface call
         // below is given the same kind of pointers.
         f.scratch = New(CLSID_ZTFormulaData);
         return std::vector<Variant>{Variant(f.elements.Get()), Variant("C2H6O"), Variant(int16_t{0}),
                                     Variant(int16_t{0}), Variant(f.scratch.Get())};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         f.scratch = New(CLSID_ZTFormulaData);
         BSTR text = SysAllocString(u"C2H6O");
         const HRESULT hr = As<IZTFormulaParser>(o)->Parse(f.elements.Get(), text, 0, 0, f.scratch.Get());
         SysFreeString(text);
         return hr;
       },
       [](Fx& f, IDispatch*, Variant& out) {
         // Equal masses show that both calls parsed C2H6O alike, each into its own record.
         return Get(&IZTFormulaData::get_MonoisotopicMass)(f, f.scratch.Get(), out);
       }},
      // composition parameters: an enumeration and a boolean that only -1 sets
      {"mass mode", [](Fx&) { return New(CLSID_ZTElementalParameters); }, "MassMode", 5, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(2)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTElementalParameters>(o)->put_MassMode(NominalMass); },
       Get(&IZTElementalParameters::get_MassMode)},
      {"mass mode out of range", [](Fx&) { return New(CLSID_ZTElementalParameters); }, "massmode", 5, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(3)}; },
       [](Fx&, IDispatch* o, Variant&) {
         // The cast is needed to pass a bare number through the enumeration's type, as a
         // late-bound caller can do freely. This case also writes the member's name in lower case,
         // so the lookup has to ignore case.
         return As<IZTElementalParameters>(o)->put_MassMode(static_cast<MassModeT>(3));
       },
       Get(&IZTElementalParameters::get_MassMode)},
      {"tolerance in Da as True", [](Fx&) { return New(CLSID_ZTElementalParameters); }, "ToleranceInDa", 13, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(true)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTElementalParameters>(o)->put_ToleranceInDa(VARIANT_TRUE); },
       Get(&IZTElementalParameters::get_ToleranceInDa)},
      {"tolerance in Da as 1", [](Fx&) { return New(CLSID_ZTElementalParameters); }, "ToleranceInDa", 13, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(1)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTElementalParameters>(o)->put_ToleranceInDa(1); },
       Get(&IZTElementalParameters::get_ToleranceInDa)},
      {"results before a computation", [](Fx&) { return New(CLSID_ZTElementalComposition); }, "Results", 5, kGet,
       none, Get(&IZTElementalComposition::get_Results)},
      // the spectrum: plain, indexed and ranged getters, an indexed put, a retval method, [out] arguments
      {"point count", spectrum, "Count", 14, kGet, none, Get(&MS::get_Count)},
      {"one mass", spectrum, "Mass", 15, kGet, [](Fx&) { return std::vector<Variant>{Variant(1)}; },
       Get(&MS::get_Mass, LONG{1})},
      {"mass beyond the points", spectrum, "Mass", 15, kGet, [](Fx&) { return std::vector<Variant>{Variant(3)}; },
       Get(&MS::get_Mass, LONG{3})},
      {"largest in a mass range", spectrum, "MaxIntensityInMassRange", 7, kGet,
       [](Fx&) { return std::vector<Variant>{Variant(150.0), Variant(350.0)}; },
       Get(&MS::get_MaxIntensityInMassRange, 150.0, 350.0)},
      {"closest point", spectrum, "ClosestPointIndexToMass", 37, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(210.0), Variant(false)}; },
       Get(&MS::ClosestPointIndexToMass, 210.0, VARIANT_BOOL{VARIANT_FALSE})},
      {"mass array", spectrum, "MassArray", 23, kGet, none, Get(&MS::get_MassArray)},
      {"highest mass of an empty spectrum", [](Fx&) { return New(CLSID_ZTMassSpectrum); }, "MaximumMass", 11, kGet,
       none, Get(&MS::get_MaximumMass)},
      {"intensity put", [](Fx& f) { return Copy(f.spectrum.Get()); }, "Intensity", 16, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(2), Variant(7.5)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<MS>(o)->put_Intensity(2, 7.5f); }, Get(&MS::get_IntensityArray)},
      {"polarity put", [](Fx& f) { return Copy(f.spectrum.Get()); }, "Polarity", 36, kPut,
       [](Fx&) { return std::vector<Variant>{Variant(2)}; },
       [](Fx&, IDispatch* o, Variant&) { return As<MS>(o)->put_Polarity(PolarityNegative); }, Get(&MS::get_Polarity)},
      {"mass range into [out] arguments", spectrum, "MassRange", 13, kCall,
       [](Fx& f) {
         // -1 is no mass of the spectrum, so an argument the call leaves unwritten shows up as -1.
         f.low = f.high = -1;
         return std::vector<Variant>{ByRef(&f.low), ByRef(&f.high)};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         // Reset again: otherwise a direct call that wrote nothing would show the late-bound
         // call's numbers and pass.
         f.low = f.high = -1;
         return As<MS>(o)->MassRange(&f.low, &f.high);
       },
       [](Fx& f, IDispatch*, Variant& out) {
         // Joins both ends in one text, so one comparison covers them; 100 and 300 read
         // 100.000000..300.000000.
         out = Variant(std::to_string(f.low) + ".." + std::to_string(f.high));
         return S_OK;
       }},
      // spectrum operations on a spectrum given as an argument
      {"sort", [](Fx&) { return New(CLSID_ZTMSSort); }, "Sort", 1, kCall,
       [](Fx& f) {
         // Sorting happens inside the spectrum that is passed in, so each call gets a new copy. By
         // falling intensity 50, 20, 5 the masses come out as 200, 300, 100, which the probe reads
         // back.
         f.scratch = Copy(f.spectrum.Get());
         return std::vector<Variant>{Variant(static_cast<int32_t>(DescendingIntensity)), Variant(f.scratch.Get())};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         f.scratch = Copy(f.spectrum.Get());
         return As<IZTMSSort>(o)->Sort(DescendingIntensity, f.scratch.Get());
       },
       scratchSpectrum},
      {"negative mass factor", [](Fx&) { return New(CLSID_ZTMSMassAdjust); }, "FactorAdjust", 2, kCall,
       [](Fx& f) {
         // The probe compares the masses after both calls, so a factor that one way applied and
         // the other refused would show even if the codes were equal.
         f.scratch = Copy(f.spectrum.Get());
         return std::vector<Variant>{Variant(-1.0), Variant(0.0), Variant(1000.0), Variant(f.scratch.Get())};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         f.scratch = Copy(f.spectrum.Get());
         return As<IZTMSMassAdjust>(o)->FactorAdjust(-1.0, 0.0, 1000.0, f.scratch.Get());
       },
       scratchSpectrum},
      {"colour index out of range", [](Fx&) { return New(CLSID_ZTMSCompare); }, "SetColorIndices", 7, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(int16_t{300}), Variant(int16_t{0})}; },
       [](Fx&, IDispatch* o, Variant&) { return As<IZTMSCompare>(o)->SetColorIndices(300, 0); }},
      {"peak information before a detection", [](Fx&) { return New(CLSID_ZTMSPeakDetect); }, "PeakInformation", 13,
       kGet, none, Get(&IZTMSPeakDetect::get_PeakInformation)},
      // molecules: objects handed out, an object argument, a missing bond, collections by their default member
      {"atom by index", [](Fx& f) { return f.ethanol; }, "Atom", 2, kGet,
       [](Fx&) { return std::vector<Variant>{Variant(2)}; }, Get(&IZTConnectionTable::get_Atom, LONG{2})},
      {"bond between neighbours", [](Fx& f) { return f.ethanol; }, "Bond", 4, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(0), Variant(1)}; },
       Get(&IZTConnectionTable::Bond, LONG{0}, LONG{1})},
      {"no bond between the ends", [](Fx& f) { return f.ethanol; }, "Bond", 4, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(0), Variant(2)}; },
       Get(&IZTConnectionTable::Bond, LONG{0}, LONG{2})},
      {"atoms connected",
       [](Fx& f) {
         ComPtr<IZTAtom> atom;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(1, atom.GetAddressOf());
         return As<IDispatch>(atom.Get());
       },
       "IsConnectedTo", 12, kCall,
       [](Fx& f) {
         // The second atom has to be looked up in f when the case runs, which is why this case
         // spells out its calls instead of using Get with fixed arguments.
         ComPtr<IZTAtom> oxygen;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, oxygen.GetAddressOf());
         return std::vector<Variant>{Variant(As<IDispatch>(oxygen.Get()).Get())};
       },
       [](Fx& f, IDispatch* o, Variant& out) {
         ComPtr<IZTAtom> oxygen;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, oxygen.GetAddressOf());
         VARIANT_BOOL b = 0;
         const HRESULT hr = As<IZTAtom>(o)->IsConnectedTo(oxygen.Get(), &b);
         // b is a short here, and RenderAs turns it into the late result's type before the
         // comparison.
         out = Variant(b);
         return hr;
       }},
      {"canonical ranks of an empty table", [](Fx&) { return New(CLSID_ZTCanonicalizer); }, "Canonicalize", 1, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(New(CLSID_ZTConnectionTable).Get())}; },
       [](Fx&, IDispatch* o, Variant&) {
         // Both temporaries last until the end of the full expression, so the table is alive
         // throughout the call.
         return As<IZTCanonicalizer>(o)->Canonicalize(As<IZTConnectionTable>(New(CLSID_ZTConnectionTable).Get()).Get());
       }},
      {"MOL text without counts", [](Fx&) { return New(CLSID_ZTMOLFileIO); }, "ReadConnectionTableFromString", 2,
       kCall, [](Fx& f) { return std::vector<Variant>{Variant("x\n\n\nM  END\n"), Variant(f.elements.Get())}; },
       [](Fx& f, IDispatch* o, Variant& out) {
         BSTR text = SysAllocString(u"x\n\n\nM  END\n");
         // Starts null so that a reader that fails without writing leaves ToVariant a defined
         // pointer.
         IZTConnectionTable* table = nullptr;
         const HRESULT hr =
             As<IZTMOLFileIO>(o)->ReadConnectionTableFromString(text, As<IZTElementIO>(f.elements.Get()).Get(), &table);
         SysFreeString(text);
         out = ToVariant(table);
         return hr;
       }},
      {"fragments before a fragmentation", [](Fx&) { return New(CLSID_ZTFragmenter); }, "Fragments", 2, kGet, none,
       Get(&IZTFragmenter::get_Fragments)},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name leads to the case's dispatch id, in any case of letters.
    ComPtr<IDispatch> late = c.object(f);
    ASSERT_TRUE(late);
    // GetIDsOfNames takes writable strings, so the name needs a buffer of its own.
    std::u16string name = korvane::com::AnsiToWide(c.member);
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(late->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);

    const Outcome byName = Invoke(late.Get(), id, c.flags, c.args(f));
    Variant lateState;
    // The probe has to run before the direct call: args and direct both replace f.scratch and
    // reset low and high, so the late-bound call's traces would be lost.
    const HRESULT lateProbe = c.probe ? c.probe(f, late.Get(), lateState) : S_OK;

    // Asks for the starting state again, so that changes made by the late-bound call don't reach
    // the direct one.
    ComPtr<IDispatch> early = c.object(f);
    Variant direct;
    const HRESULT directHr = c.direct(f, early.Get(), direct);
    Variant earlyState;
    const HRESULT earlyProbe = c.probe ? c.probe(f, early.Get(), earlyState) : S_OK;

    EXPECT_EQ(byName.hr, directHr);
    // A put has no value, and after a failure the value has no meaning, so those cases rest on the
    // codes and the state left behind.
    if (!(c.flags & kPut) && SUCCEEDED(directHr)) {
      EXPECT_EQ(Render(byName.value), RenderAs(direct, byName.value.vt));
      // By number alone, on a third object, the same again.
      ComPtr<IDispatch> third = c.object(f);
      // Using the number from the case shows that it works without a lookup before it. The
      // arguments are built again, since the earlier call may have changed the scratch object.
      const Outcome byNumber = Invoke(third.Get(), c.id, c.flags, c.args(f));
      EXPECT_EQ(byNumber.hr, directHr);
      EXPECT_EQ(Render(byNumber.value), Render(byName.value));
    }
    EXPECT_EQ(lateProbe, earlyProbe);
    // Without a probe both states are empty and compare equal.
    EXPECT_EQ(Render(lateState), Render(earlyState));
  }
}

// Every creatable class that is not a control describes its interface: one type description, named after an
// interface the object gives, whose every member's name leads back to its own dispatch id.
TEST_F(ToolkitDispatch, EachClassDescribesItsInterface) {
  // Counted so that the loop can't pass by skipping classes.
  int described = 0;
  for (const auto& c : ZTServerInfo().classes) {
    // Controls are marked by a flag in the table; property pages are known by Page in their
    // program id.
    if (!c.create || c.control || std::string(c.progId).find("Page") != std::string::npos) continue;
    IUnknown* raw = nullptr;
    ASSERT_EQ(c.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(&raw)), S_OK) << c.progId;
    ComPtr<IDispatch> d;
    // raw holds the IDispatch pointer that was asked for, so the cast fits, and Attach takes over
    // the reference from create.
    d.Attach(static_cast<IDispatch*>(raw));
    SCOPED_TRACE(c.progId);
    UINT count = 0;
    ASSERT_EQ(d->GetTypeInfoCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(d->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    // The description's GUID has to be an interface id that the object itself answers; otherwise a
    // caller reading the description would be led to an interface that isn't there.
    ComPtr<IUnknown> own;
    EXPECT_EQ(d->QueryInterface(attr->guid, reinterpret_cast<void**>(own.GetAddressOf())), S_OK);
    EXPECT_GT(attr->cFuncs, 0);
    for (UINT i = 0; i < attr->cFuncs; ++i) {
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &fd), S_OK);
      BSTR memberName = nullptr;
      UINT got = 0;
      // The round trip: a function's number gives its name, and the name has to give the number
      // back. A property's get and put are two functions with one number, so both lead to the same
      // answer.
      ASSERT_EQ(info->GetNames(fd->memid, &memberName, 1, &got), S_OK);
      LPOLESTR names[] = {memberName};
      DISPID id = 0;
      EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
      EXPECT_EQ(id, fd->memid) << korvane::com::WideToAnsi(memberName);
      SysFreeString(memberName);
      info->ReleaseFuncDesc(fd);
    }
    info->ReleaseTypeAttr(attr);
    ++described;
  }
  EXPECT_EQ(described, 39);  // the 46 registered classes less the four controls and three property pages
}

namespace {

// A callback object that counts its references.
class CountedCallback : public zt::ZTObject<CountedCallback, IZTProgressCallback> {
 public:
  HRESULT Call(LONG, LONG, VARIANT_BOOL*) override { return S_OK; }
  // Release returns the count that is left, so a matching AddRef and Release read the count
  // without changing it.
  ULONG References() {
    AddRef();
    return Release();
  }
};

}  // namespace

// A put that keeps the object with a reference the early-bound caller hands over: a late-bound caller keeps its
// own, so the object's end must not take that one.
TEST_F(ToolkitDispatch, CallbacksPutLateBoundKeepTheCallersReference) {
  struct Put {
    const char* what;
    CLSID clsid;
    const char* member;
  };
  // One callback class serves for four different properties, since the test looks at references
  // and not at what a callback does.
  for (const Put& p : {Put{"progress", CLSID_ZTElementalComposition, "ProgressCallback"},
                       Put{"destroy", CLSID_ZTMassSpectrum, "DataDestroyCallback"},
                       Put{"merge", CLSID_ZTMassSpectrum, "DataMergeCallback"},
                       Put{"copy", CLSID_ZTMassSpectrum, "DataCopyCallback"}}) {
    SCOPED_TRACE(p.what);
    IZTProgressCallback* raw = nullptr;
    // CreateInstance hands over one reference, which Attach gives to callback, and the AddRef
    // below makes two. Two is the base to which the count has to return whenever the object holds
    // nothing.
    ASSERT_EQ(CountedCallback::CreateInstance(&raw), S_OK);
    ComPtr<IZTProgressCallback> callback;
    callback.Attach(raw);
    // A second reference of ours keeps the object alive should a put take one of them.
    raw->AddRef();
    auto* counted = static_cast<CountedCallback*>(raw);
    ASSERT_EQ(counted->References(), 2u);
    {
      // The inner block ends the object, so the count after it shows what its destruction
      // released.
      ComPtr<IDispatch> object = New(p.clsid);
      std::u16string name = korvane::com::AnsiToWide(p.member);
      LPOLESTR names[] = {name.data()};
      DISPID id = 0;
      ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
      // The Variant argument may add references while it lives, but it is gone at the end of the
      // statement, so the next line sees what the object holds. That check asks for more than 2
      // and not for exactly 3, which leaves room for an object that holds more than one.
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(raw))}).hr, S_OK);
      EXPECT_GT(counted->References(), 2u);
      // Replaced by nothing: the object lets its own references go, and only those.
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUT, {Variant(static_cast<IDispatch*>(nullptr))}).hr, S_OK);
      // A count of 1 here would mean that the object had released a reference of ours as well.
      EXPECT_EQ(counted->References(), 2u);
      // Put once more, so that the object has a callback to let go at its end.
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(raw))}).hr, S_OK);
    }
    // The object's end, too.
    EXPECT_EQ(counted->References(), 2u);
    // Gives back the extra reference; callback drops the last one.
    raw->Release();
  }
}

namespace {

// name is also compared with the type description's spelling, letter for letter, so its case
// matters here although a lookup by name ignores case.
struct Member {
  const char* name;
  DISPID id;
};

// object is a function because some of the interfaces are reached through another object's work,
// such as the fragments of a fragmented molecule.
struct InterfaceMembers {
  const char* interfaceName;
  IID iid;
  std::function<ComPtr<IDispatch>(Fx&)> object;  // an object that gives the interface
  std::vector<Member> members;                   // every member, a property once for its get and put
};

}  // namespace

// Every interface answers each of its members' names with that member's dispatch id, and its type description
// holds those members and no others: a member that moves to another number, or one added or dropped, fails here.
TEST_F(ToolkitDispatch, EveryInterfaceAnswersItsMembersUnderTheirNumbers) {
  // Returns a factory for one class. The CLSID is captured by value, because the factory runs
  // later, in the loop over the table.
  const auto make = [](const CLSID& clsid) { return [clsid](Fx&) { return New(clsid); }; };
  const auto fragments = [](Fx& f) {
    auto fragmenter = As<IZTFragmenter>(New(CLSID_ZTFragmenter).Get());
    // The collection is asked for after Fragment has succeeded on ethanol. It has to live on by
    // its own reference, since the fragmenter ends with this function; As takes that reference
    // before the Variant lets go of its own.
    EXPECT_EQ(
        fragmenter->Fragment(As<IZTElementIO>(f.elements.Get()).Get(), As<IZTConnectionTable>(f.ethanol.Get()).Get()),
        S_OK);
    Variant collection;
    EXPECT_EQ(fragmenter->get_Fragments(&collection), S_OK);
    return As<IDispatch>(collection.pdispVal);
  };
  const auto peakDetect = [](Fx&) { return New(CLSID_ZTMSPeakDetect); };
  // Taken from a new detector without a detection: the members and their numbers are checked, not
  // the peaks.
  const auto peakInformation = [peakDetect](Fx& f) {
    ComPtr<IZTMSPeakInformation> info;
    EXPECT_EQ(As<IZTMSPeakDetect>(peakDetect(f).Get())->get_PeakInformation(info.GetAddressOf()), S_OK);
    return As<IDispatch>(info.Get());
  };
  // These numbers are a contract with late-bound callers, which may have stored them, so a member
  // has to keep its number. 0 is Automation's default member and -4 its enumerator, hence Item and
  // _NewEnum in the collections. IZTElementIO has nothing under 5; a member described there would
  // fail the comparison below.
  const std::vector<InterfaceMembers> interfaces{
      {"IZTElementData",
       IZTElementData::iid,
       make(CLSID_ZTElementData),
       {{"IsIsotope", 1},
        {"IsSuperatom", 2},
        {"AtomicNumber", 3},
        {"MonoisotopicMass", 4},
        {"ChemicalMass", 5},
        {"NominalMass", 6},
        {"Abundance", 7},
        {"Valence", 8},
        {"DoubleBondEquivalent", 9},
        {"IsotopeCount", 10},
        {"Name", 11},
        {"Alias", 12},
        {"Symbol", 13},
        {"IsotopeSymbol", 14},
        {"Formula", 15},
        {"SetEqualTo", 16}}},
      {"IZTElementIO",
       IZTElementIO::iid,
       make(CLSID_ZTElementIO),
       {{"Clear", 1},
        {"ClearElements", 2},
        {"ClearSuperatoms", 3},
        {"SetElement", 4},
        {"ElementCount", 6},
        {"GetElement", 7},
        {"GetElementBySymbol", 8},
        {"IsotopeCount", 9},
        {"GetIsotope", 10},
        {"SuperatomCount", 11},
        {"GetSuperatom", 12},
        {"GetSuperatomByIndex", 13},
        {"SetSuperatom", 14}}},
      {"IZTElementIniFile", IZTElementIniFile::iid, make(CLSID_ZTElementIniFile), {{"Read", 1}, {"Write", 2}}},
      {"IZTSuperatomIniFile", IZTSuperatomIniFile::iid, make(CLSID_ZTSuperatomIniFile), {{"Read", 1}, {"Write", 2}}},
      {"IZTFormulaData",
       IZTFormulaData::iid,
       make(CLSID_ZTFormulaData),
       {{"StandardFormula", 1},
        {"MonoisotopicMass", 2},
        {"ChemicalMass", 3},
        {"NominalMass", 4},
        {"DoubleBondEquivalent", 5},
        {"SymbolCount", 6},
        {"SetEqualTo", 7},
        {"GetSymbolData", 8},
        {"SetSymbolData", 9}}},
      {"IZTFormulaParser", IZTFormulaParser::iid, make(CLSID_ZTFormulaParser), {{"Parse", 1}}},
      {"IZTElementalParameters",
       IZTElementalParameters::iid,
       make(CLSID_ZTElementalParameters),
       {{"Mass", 1},
        {"MaximumResults", 2},
        {"DBEMinimum", 3},
        {"DBEMaximum", 4},
        {"MassMode", 5},
        {"ElectronMode", 6},
        {"ClearElements", 7},
        {"SetElement", 8},
        {"GetElement", 9},
        {"ClearSuperatoms", 10},
        {"SetSuperatom", 11},
        {"GetSuperatom", 12},
        {"ToleranceInDa", 13},
        {"tolerance", 14},
        {"AccountForElectrons", 15},
        {"chargeState", 16}}},
      {"IZTElementalComposition",
       IZTElementalComposition::iid,
       make(CLSID_ZTElementalComposition),
       {{"Compute", 1},
        {"ResultCount", 2},
        {"TotalResults", 3},
        {"TotalTries", 4},
        {"Results", 5},
        {"ProgressCallback", 6}}},
      {"IZTElementalResults",
       IZTElementalResults::iid,
       make(CLSID_ZTElementalResults),
       {{"Count", 1}, {"Item", 0}, {"_NewEnum", -4}}},
      {"IZTElementalResult",
       IZTElementalResult::iid,
       make(CLSID_ZTElementalResult),
       {{"CalculatedMass", 1},
        {"DoubleBondEquivalent", 2},
        {"AbsoluteError", 3},
        {"mDaError", 4},
        {"ppmError", 5},
        {"Formula", 6}}},
      {"IZTIsoCluster",
       IZTIsoCluster::iid,
       make(CLSID_ZTIsoCluster),
       {{"Compute", 1},
        {"ComputeCharged", 2},
        {"ElementData", 3},
        {"ClearFormulae", 4},
        {"AddFormula", 5},
        {"ComputeFormulae", 6}}},
      {"IZTMassSpectrum",
       IZTMassSpectrum::iid,
       make(CLSID_ZTMassSpectrum),
       {{"Description", 1},
        {"BasePeakMass", 2},
        {"BasePeakIntensity", 3},
        {"TotalIntensity", 4},
        {"MaximumIntensity", 5},
        {"MinimumIntensity", 6},
        {"MaxIntensityInMassRange", 7},
        {"MinIntensityInMassRange", 8},
        {"MaxIntensityInPointRange", 9},
        {"MinIntensityInPointRange", 10},
        {"MaximumMass", 11},
        {"MinimumMass", 12},
        {"MassRange", 13},
        {"Count", 14},
        {"Mass", 15},
        {"Intensity", 16},
        {"Color", 17},
        {"Flags", 18},
        {"AttachedData", 19},
        {"UsesColor", 20},
        {"UsesFlags", 21},
        {"UsesAttachedData", 22},
        {"MassArray", 23},
        {"IntensityArray", 24},
        {"ColorArray", 25},
        {"FlagsArray", 26},
        {"AttachedDataArray", 27},
        {"SetEqualTo", 28},
        {"IsCentroid", 29},
        {"DataDestroyCallback", 30},
        {"DataMergeCallback", 31},
        {"DataCopyCallback", 32},
        {"MSOrder", 33},
        {"ParentMZ", 34},
        {"ParentChargeState", 35},
        {"Polarity", 36},
        {"ClosestPointIndexToMass", 37}}},
      {"IZTAtom",
       IZTAtom::iid,
       make(CLSID_ZTAtom),
       {{"index", 1},
        {"Symbol", 2},
        {"isotope", 3},
        {"HydrogenCount", 4},
        {"Valence", 5},
        {"chargeState", 6},
        {"StereoParity", 7},
        {"Rank", 8},
        {"SetCoordinates", 9},
        {"GetCoordinates", 10},
        {"BondCount", 11},
        {"IsConnectedTo", 12},
        {"AddBond", 13},
        {"RemoveBond", 14},
        {"SetEqualTo", 15},
        {"x", 16},
        {"y", 17},
        {"z", 18},
        {"AtomicNumber", 19},
        {"Bond", 20}}},
      {"IZTBond",
       IZTBond::iid,
       make(CLSID_ZTBond),
       {{"FromAtom", 1},
        {"ToAtom", 2},
        {"Type", 3},
        {"Order", 4},
        {"Topology", 5},
        {"Cyclic", 6},
        {"IsBetween", 7},
        {"SetEqualTo", 8}}},
      {"IZTConnectionTable",
       IZTConnectionTable::iid,
       make(CLSID_ZTConnectionTable),
       {{"AtomCount", 1},
        {"Atom", 2},
        {"BondCount", 3},
        {"Bond", 4},
        {"AddBond", 5},
        {"ConnectionPointCount", 6},
        {"ConnectionPoint", 7},
        {"AttachmentPoint", 8},
        {"MemberName", 9},
        {"MemberTag", 10},
        {"Formula", 11},
        {"ChemicalMass", 12},
        {"MonoisotopicMass", 13},
        {"NominalMass", 14},
        {"DoubleBondEquivalent", 15},
        {"Chiral", 16},
        {"Enabled", 17}}},
      {"IZTCanonicalizer", IZTCanonicalizer::iid, make(CLSID_ZTCanonicalizer), {{"Canonicalize", 1}}},
      {"IZTRingFinder", IZTRingFinder::iid, make(CLSID_ZTRingFinder), {{"FindRings", 1}}},
      {"IZTCTCombiner", IZTCTCombiner::iid, make(CLSID_ZTCTCombiner), {{"Combine", 1}}},
      {"IZTFragmenter", IZTFragmenter::iid, make(CLSID_ZTFragmenter), {{"Fragment", 1}, {"Fragments", 2}}},
      {"IZTFragments", IZTFragments::iid, fragments, {{"Count", 1}, {"Item", 0}, {"_NewEnum", -4}}},
      {"IZTFragment",
       IZTFragment::iid,
       [fragments](Fx& f) {
         Variant first;
         // Item 1 of ethanol's fragments, so the fragmentation has to yield at least one. first
         // owns its reference until As has taken another.
         EXPECT_EQ(As<IZTFragments>(fragments(f).Get())->get_Item(1, &first), S_OK);
         return As<IDispatch>(first.pdispVal);
       },
       {{"LeftAtom", 1},
        {"RightAtom", 2},
        {"MonoisotopicMass", 3},
        {"ChemicalMass", 4},
        {"NominalMass", 5},
        {"Formula", 6}}},
      {"IZTMOLFileIO",
       IZTMOLFileIO::iid,
       make(CLSID_ZTMOLFileIO),
       {{"ReadConnectionTableFromFile", 1}, {"ReadConnectionTableFromString", 2}}},
      // the spectrum operations: their methods in the order the operations are listed
      {"IZTMSAdd", IZTMSAdd::iid, make(CLSID_ZTMSAdd), {{"Add", 1}}},
      {"IZTMSBoolean", IZTMSBoolean::iid, make(CLSID_ZTMSBoolean), {{"And", 1}, {"Or", 2}, {"Not", 3}}},
      {"IZTMSSubtract", IZTMSSubtract::iid, make(CLSID_ZTMSSubtract), {{"Subtract", 1}}},
      {"IZTMSMerge", IZTMSMerge::iid, make(CLSID_ZTMSMerge), {{"Merge", 1}}},
      {"IZTMSNormalize", IZTMSNormalize::iid, make(CLSID_ZTMSNormalize), {{"Normalize", 1}}},
      {"IZTMSScale", IZTMSScale::iid, make(CLSID_ZTMSScale), {{"Scale", 1}}},
      {"IZTMSSort", IZTMSSort::iid, make(CLSID_ZTMSSort), {{"Sort", 1}}},
      {"IZTMSLargestPeaks", IZTMSLargestPeaks::iid, make(CLSID_ZTMSLargestPeaks), {{"LargestPeaks", 1}}},
      {"IZTMSLogMass",
       IZTMSLogMass::iid,
       make(CLSID_ZTMSLogMass),
       {{"ConvertLogToLinear", 1}, {"ConvertLinearToLog", 2}}},
      {"IZTMSLossConvert", IZTMSLossConvert::iid, make(CLSID_ZTMSLossConvert), {{"Convert", 1}}},
      {"IZTMSMassAdjust", IZTMSMassAdjust::iid, make(CLSID_ZTMSMassAdjust), {{"OffsetAdjust", 1}, {"FactorAdjust", 2}}},
      {"IZTMSMassWeight", IZTMSMassWeight::iid, make(CLSID_ZTMSMassWeight), {{"Weight", 1}}},
      {"IZTMSPolymerMetrics", IZTMSPolymerMetrics::iid, make(CLSID_ZTMSPolymerMetrics), {{"PolymerMetrics", 1}}},
      {"IZTMSReduce", IZTMSReduce::iid, make(CLSID_ZTMSReduce), {{"Reduce", 1}}},
      {"IZTMSCreateContinuum",
       IZTMSCreateContinuum::iid,
       make(CLSID_ZTMSCreateContinuum),
       {{"Create", 1}, {"SetPointsPerGaussian", 2}}},
      {"IZTMSCompare",
       IZTMSCompare::iid,
       make(CLSID_ZTMSCompare),
       {{"SetMassTolerance", 1},
        {"GetMassTolerance", 2},
        {"MassWeightIntensities", 3},
        {"NormalizeIntensities", 4},
        {"IgnoreTargetIntensities", 5},
        {"ColorMatchedPeaks", 6},
        {"SetColorIndices", 7},
        {"LowMassLimit", 8},
        {"HighMassLimit", 9},
        {"Compare", 10},
        {"PurityScore", 11},
        {"MixtureScore", 12},
        {"ReverseScore", 13},
        {"MatchedIntensity", 14}}},
      {"IZTMSClusterTarget",
       IZTMSClusterTarget::iid,
       make(CLSID_ZTMSClusterTarget),
       {{"SetResolution", 1},
        {"SetTolerance", 2},
        {"ElementIO", 3},
        {"Target", 4},
        {"MatchScore", 5},
        {"MatchIntensity", 6}}},
      {"IZTMSDeisotope",
       IZTMSDeisotope::iid,
       make(CLSID_ZTMSDeisotope),
       {{"Deisotope", 1},
        {"DeisotopeCharged", 2},
        {"DeisotopeExact", 3},
        {"DeisotopeApproximate", 4},
        {"ElementData", 5}}},
      {"IZTMSPeakDetect",
       IZTMSPeakDetect::iid,
       peakDetect,
       {{"SetDaPeakWidth", 1},
        {"SetppmPeakWidth", 2},
        {"SetTOFPeakWidth", 3},
        {"SetBaselineWidth", 4},
        {"SetPeakCentroidFraction", 5},
        {"SetAttenuation", 6},
        {"SetMinimumSignalToNoise", 7},
        {"SetCentroidHeightIntensity", 8},
        {"SetCentroidAreaIntensity", 9},
        {"Detect", 10},
        {"GetCentroidSpectrum", 11},
        {"GetBaselineSpectrum", 12},
        {"PeakInformation", 13},
        {"BaselineOption", 14},
        {"CentroidOption", 15}}},
      {"IZTMSPeakInformation",
       IZTMSPeakInformation::iid,
       peakInformation,
       {{"_NewEnum", -4}, {"Item", 0}, {"Count", 1}}},
      {"IZTMSPeakInformationItem",
       IZTMSPeakInformationItem::iid,
       [peakDetect](Fx& f) {
         // The item is built directly through its class, for index 0, since no detection has run
         // here to supply peaks. CreateInstance is given the detector's class and not its
         // interface, hence the dynamic_cast, and this pointer keeps the detector alive meanwhile.
         ComPtr<IDispatch> detector = peakDetect(f);
         IZTMSPeakInformationItem* item = nullptr;
         EXPECT_EQ(ZTMSPeakInformationItem::CreateInstance(
                       &item, dynamic_cast<ZTMSPeakDetect*>(As<IZTMSPeakDetect>(detector.Get()).Get()), 0),
                   S_OK);
         ComPtr<IZTMSPeakInformationItem> held;
         held.Attach(item);
         return As<IDispatch>(held.Get());
       },
       {{"PeakMass", 1},
        {"BaselineStartMass", 2},
        {"BaselineEndMass", 3},
        {"BaselineStartIntensity", 4},
        {"BaselineEndIntensity", 5},
        {"PeakWidthHH", 6},
        {"PeakHeight", 7},
        {"PeakArea", 8},
        {"SignalToNoiseRatio", 9},
        {"Confidence", 10}}},
  };

  for (const InterfaceMembers& i : interfaces) {
    SCOPED_TRACE(i.interfaceName);
    ComPtr<IDispatch> d = i.object(f);
    ASSERT_TRUE(d);
    ComPtr<IUnknown> own;
    EXPECT_EQ(d->QueryInterface(i.iid, reinterpret_cast<void**>(own.GetAddressOf())), S_OK);

    std::vector<std::pair<std::string, DISPID>> expected;
    for (const Member& m : i.members) {
      std::u16string name = korvane::com::AnsiToWide(m.name);
      LPOLESTR names[] = {name.data()};
      // Starts as DISPID_UNKNOWN, because 0 is a real number in this table: a failed lookup that
      // left 0 would look like Item.
      DISPID id = DISPID_UNKNOWN;
      EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << m.name;
      EXPECT_EQ(id, m.id) << m.name;
      expected.emplace_back(m.name, m.id);
    }

    // The description: of this interface, with exactly these members (a property's get and put are one).
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(d->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, i.iid);
    std::vector<std::pair<std::string, DISPID>> described;
    for (UINT k = 0; k < attr->cFuncs; ++k) {
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(info->GetFuncDesc(k, &fd), S_OK);
      BSTR name = nullptr;
      UINT got = 0;
      ASSERT_EQ(info->GetNames(fd->memid, &name, 1, &got), S_OK);
      std::pair<std::string, DISPID> member{korvane::com::WideToAnsi(name), fd->memid};
      SysFreeString(name);
      info->ReleaseFuncDesc(fd);
      // A property is described once for its get and once for its put, under the same name and
      // number; keeping one of the pair matches the table. The same name under two numbers would
      // stay as two entries and fail.
      if (std::find(described.begin(), described.end(), member) == described.end()) described.push_back(member);
    }
    info->ReleaseTypeAttr(attr);
    // Sorted because the order of the functions in a description is not part of the check.
    // Comparing whole lists makes a missing member and an extra one fail alike.
    std::sort(expected.begin(), expected.end());
    std::sort(described.begin(), described.end());
    EXPECT_EQ(described, expected);
  }
}

// A boolean read answers the getter's own number by name and by the direct call alike, as a VT_BOOL: the element
// record's flags 1 for true, every other flag -1.
TEST_F(ToolkitDispatch, BooleanReadsAnswerTheGettersNumber) {
  struct Flag {
    const char* what;
    std::function<ComPtr<IDispatch>(Fx&)> object;  // an object whose flag is true
    const char* member;
    std::function<std::vector<Variant>(Fx&)> args;
    // Writes the raw VARIANT_BOOL and not a Variant, so a 1 and a -1 stay apart.
    std::function<HRESULT(Fx&, IDispatch*, VARIANT_BOOL*)> direct;
    SHORT expected;
  };
  const auto none = [](Fx&) { return std::vector<Variant>{}; };
  const auto atom = [](Fx& f, LONG index) {
    ComPtr<IZTAtom> a;
    As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(index, a.GetAddressOf());
    return As<IDispatch>(a.Get());
  };
  // The bond between the two carbons, atoms 0 and 1.
  const auto firstBond = [](Fx& f) {
    ComPtr<IZTBond> b;
    As<IZTConnectionTable>(f.ethanol.Get())->Bond(0, 1, b.GetAddressOf());
    return As<IDispatch>(b.Get());
  };
  // Sets four options at once, so one factory serves the four rows that each read one of them.
  const auto compare = [](Fx&) {
    ComPtr<IDispatch> d = New(CLSID_ZTMSCompare);
    auto c = As<IZTMSCompare>(d.Get());
    c->put_MassWeightIntensities(VARIANT_TRUE);
    c->put_NormalizeIntensities(VARIANT_TRUE);
    c->put_IgnoreTargetIntensities(VARIANT_TRUE);
    c->put_ColorMatchedPeaks(VARIANT_TRUE);
    return d;
  };
  const std::vector<Flag> flags{
      {"an isotope",
       [](Fx& f) {
         ComPtr<IDispatch> d = New(CLSID_ZTElementData);
         // A symbol with a mass number finds an isotope's record, which is where the flag is 1.
         BSTR symbol = SysAllocString(u"13C");
         EXPECT_EQ(As<IZTElementIO>(f.elements.Get())->GetElementBySymbol(symbol, d.Get()), S_OK);
         SysFreeString(symbol);
         return d;
       },
       "IsIsotope", none, [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTElementData>(o)->get_IsIsotope(b); },
       1},
      {"a superatom set by any non-zero value",
       [](Fx&) {
         ComPtr<IDispatch> d = New(CLSID_ZTElementData);
         // 5 goes in and 1 comes out: the getter answers its own number for true, not the one it
         // was given.
         EXPECT_EQ(As<IZTElementData>(d.Get())->put_IsSuperatom(5), S_OK);
         return d;
       },
       "IsSuperatom", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTElementData>(o)->get_IsSuperatom(b); }, 1},
      {"tolerance in Da",
       [](Fx&) {
         ComPtr<IDispatch> d = New(CLSID_ZTElementalParameters);
         As<IZTElementalParameters>(d.Get())->put_ToleranceInDa(VARIANT_TRUE);
         return d;
       },
       "ToleranceInDa", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTElementalParameters>(o)->get_ToleranceInDa(b); }, -1},
      {"electrons counted",
       [](Fx&) {
         ComPtr<IDispatch> d = New(CLSID_ZTElementalParameters);
         As<IZTElementalParameters>(d.Get())->put_AccountForElectrons(VARIANT_TRUE);
         return d;
       },
       "AccountForElectrons", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTElementalParameters>(o)->get_AccountForElectrons(b); },
       -1},
      {"colours in use",
       [](Fx& f) {
         ComPtr<IDispatch> d = Copy(f.spectrum.Get());
         As<IZTMassSpectrum>(d.Get())->put_UsesColor(VARIANT_TRUE);
         return d;
       },
       "UsesColor", none, [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMassSpectrum>(o)->get_UsesColor(b); },
       -1},
      {"a new spectrum is centroid", [](Fx&) { return New(CLSID_ZTMassSpectrum); }, "IsCentroid", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMassSpectrum>(o)->get_IsCentroid(b); }, -1},
      {"a cyclic bond",
       [firstBond](Fx& f) {
         ComPtr<IDispatch> d = firstBond(f);
         As<IZTBond>(d.Get())->put_Cyclic(VARIANT_TRUE);
         return d;
       },
       "Cyclic", none, [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTBond>(o)->get_Cyclic(b); }, -1},
      {"a bond between its atoms", firstBond, "IsBetween",
       [atom](Fx& f) {
         // The atoms are given as 1, 0, the reverse of the order in which firstBond asked for the
         // bond, so the answer must not depend on direction.
         return std::vector<Variant>{Variant(atom(f, 1).Get()), Variant(atom(f, 0).Get())};
       },
       [atom](Fx& f, IDispatch* o, VARIANT_BOOL* b) {
         return As<IZTBond>(o)->get_IsBetween(As<IZTAtom>(atom(f, 1).Get()).Get(), As<IZTAtom>(atom(f, 0).Get()).Get(),
                                              b);
       },
       -1},
      {"connected atoms", [atom](Fx& f) { return atom(f, 1); }, "IsConnectedTo",
       [atom](Fx& f) { return std::vector<Variant>{Variant(atom(f, 2).Get())}; },
       [atom](Fx& f, IDispatch* o, VARIANT_BOOL* b) {
         return As<IZTAtom>(o)->IsConnectedTo(As<IZTAtom>(atom(f, 2).Get()).Get(), b);
       },
       -1},
      {"a chiral table",
       [](Fx& f) {
         // This sets the flag on the shared ethanol, not on a copy. It stays set for the rest of
         // this test, and the rows below don't use that table.
         As<IZTConnectionTable>(f.ethanol.Get())->put_Chiral(VARIANT_TRUE);
         return f.ethanol;
       },
       "Chiral", none, [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTConnectionTable>(o)->get_Chiral(b); }, -1},
      {"a new table is enabled", [](Fx&) { return New(CLSID_ZTConnectionTable); }, "Enabled", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTConnectionTable>(o)->get_Enabled(b); }, -1},
      {"mass weighting", compare, "MassWeightIntensities", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMSCompare>(o)->get_MassWeightIntensities(b); }, -1},
      {"normalising", compare, "NormalizeIntensities", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMSCompare>(o)->get_NormalizeIntensities(b); }, -1},
      {"target intensities ignored", compare, "IgnoreTargetIntensities", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMSCompare>(o)->get_IgnoreTargetIntensities(b); }, -1},
      {"matched peaks coloured", compare, "ColorMatchedPeaks", none,
       [](Fx&, IDispatch* o, VARIANT_BOOL* b) { return As<IZTMSCompare>(o)->get_ColorMatchedPeaks(b); }, -1},
  };

  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.what);
    // One object serves both calls, since reading a flag isn't meant to change it.
    ComPtr<IDispatch> d = flag.object(f);
    ASSERT_TRUE(d);
    std::u16string name = korvane::com::AnsiToWide(flag.member);
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    const Outcome late = Invoke(d.Get(), id, DISPATCH_PROPERTYGET | DISPATCH_METHOD, flag.args(f));
    ASSERT_EQ(late.hr, S_OK);
    EXPECT_EQ(late.value.vt, VT_BOOL);
    // boolVal has a meaning only under VT_BOOL, which is why the type is checked as well. The
    // number is compared as it is: a conversion to bool would make 1 and -1 equal.
    EXPECT_EQ(late.value.boolVal, flag.expected);
    // 0 is none of the expected numbers, so a getter that writes nothing fails.
    VARIANT_BOOL direct = 0;
    ASSERT_EQ(flag.direct(f, d.Get(), &direct), S_OK);
    EXPECT_EQ(direct, flag.expected);
  }
}

// The descriptions give every VARIANT_BOOL, by value, by reference or as a result, as VT_BOOL and no other
// parameter so (the shorts stay VT_I2).
TEST_F(ToolkitDispatch, DescriptionsTellBooleansFromShorts) {
  // A read-write boolean property gives two entries: the get's result, and parameter 0 of the put,
  // the new value. For ZTBond.Cyclic these are "ZTBond.Cyclic get result" and "ZTBond.Cyclic put
  // 0".
  const auto both = [](const std::string& property) {
    return std::vector<std::string>{property + " get result", property + " put 0"};
  };
  // Positions count from 0, so "ZTIsoCluster.Compute 2" is the third parameter. IsBetween is
  // listed here and not among the properties below because it is expected with a get and no put.
  std::vector<std::string> expected{
      "ZTIsoCluster.Compute 2",
      "ZTIsoCluster.ComputeCharged 2",
      "ZTIsoCluster.ComputeCharged 8",
      "ZTIsoCluster.ComputeFormulae 1",
      "ZTIsoCluster.ComputeFormulae 5",
      "ZTMassSpectrum.ClosestPointIndexToMass 1",
      "ZTAtom.IsConnectedTo result",
      "ZTBond.IsBetween get result",
      "ZTMSAdd.Add 0",
      "ZTMSBoolean.And 0",
      "ZTMSBoolean.Or 0",
      "ZTMSBoolean.Not 0",
      "ZTMSSubtract.Subtract 0",
      "ZTMSMerge.Merge 0",
      "ZTMSPolymerMetrics.PolymerMetrics 1",
      "ZTMSReduce.Reduce 1",
      "ZTMSCreateContinuum.Create 0",
      "ZTMSCreateContinuum.Create 2",
      "ZTMSCreateContinuum.Create 3",
      "ZTMSCompare.SetMassTolerance 0",
      "ZTMSCompare.GetMassTolerance 0 by reference",
      "ZTMSClusterTarget.SetResolution 0",
      "ZTMSClusterTarget.SetTolerance 0",
      "ZTMSClusterTarget.Target 3",
      "ZTMSDeisotope.DeisotopeCharged 5",
      "ZTMSDeisotope.DeisotopeExact 5",
      "ZTMSDeisotope.DeisotopeApproximate 4",
      "ZTMSDeisotope.DeisotopeApproximate 6",
  };
  for (const char* property : {"ZTElementData.IsIsotope", "ZTElementData.IsSuperatom",
                               "ZTElementalParameters.ToleranceInDa", "ZTElementalParameters.AccountForElectrons",
                               "ZTMassSpectrum.UsesColor", "ZTMassSpectrum.UsesFlags",
                               "ZTMassSpectrum.UsesAttachedData", "ZTMassSpectrum.IsCentroid", "ZTBond.Cyclic",
                               "ZTConnectionTable.Chiral", "ZTConnectionTable.Enabled",
                               "ZTMSCompare.MassWeightIntensities", "ZTMSCompare.NormalizeIntensities",
                               "ZTMSCompare.IgnoreTargetIntensities", "ZTMSCompare.ColorMatchedPeaks"})
    for (const std::string& e : both(property)) expected.push_back(e);

  std::vector<std::string> described;
  for (const auto& c : ZTServerInfo().classes) {
    // The same choice of classes as in EachClassDescribesItsInterface, so the count checked there
    // applies here too.
    if (!c.create || c.control || std::string(c.progId).find("Page") != std::string::npos) continue;
    ComPtr<IDispatch> d = New(c.clsid);
    std::string cls = c.progId;  // "ZTControls.<Class>.1"
    // Cuts ZTControls.ZTAtom.1 first to ZTAtom.1 and then to ZTAtom, the prefix the expected texts
    // use.
    cls = cls.substr(cls.find('.') + 1);
    cls = cls.substr(0, cls.find('.'));
    for (std::string& b : zt::tests::DescribedBooleans(cls, d.Get())) described.push_back(std::move(b));
  }
  std::sort(expected.begin(), expected.end());
  std::sort(described.begin(), described.end());
  // Both lists are compared whole, duplicates included. A boolean described as a short is missing
  // from described, and a short described as a boolean is one entry too many.
  EXPECT_EQ(described, expected);
}
