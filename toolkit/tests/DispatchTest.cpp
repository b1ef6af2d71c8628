// The toolkit classes called late-bound: by name through GetIDsOfNames and by dispatch id through Invoke, each
// compared with the same member called through the interface on an object in the same state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/ComPtr.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Variant.h"
#include "platform/com/WideText.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTObject.h"
#include "toolkit/molecule/tests/MoleculeBuilder.h"

using korvane::com::ComPtr;
using korvane::com::Variant;

namespace {

using molecule_test::kEthanol;

ComPtr<IDispatch> New(REFCLSID clsid) {
  for (const auto& c : ZTServerInfo().classes) {
    if (c.clsid != clsid) continue;
    IDispatch* d = nullptr;
    EXPECT_EQ(c.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    ComPtr<IDispatch> p;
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

struct Outcome {
  HRESULT hr = S_OK;  // the member's own code (a dispatch exception's scode)
  Variant value;
};

// A late-bound call with its arguments in their natural order (a put's value last).
Outcome Invoke(IDispatch* d, DISPID id, WORD flags, const std::vector<Variant>& args) {
  std::vector<VARIANT> reversed(args.size());
  for (size_t i = 0; i < args.size(); ++i)
    std::memcpy(&reversed[args.size() - 1 - i], static_cast<const VARIANT*>(&args[i]), sizeof(VARIANT));
  DISPID putId = DISPID_PROPERTYPUT;
  const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  DISPPARAMS params{reversed.data(), put ? &putId : nullptr, static_cast<UINT>(args.size()), put ? 1u : 0u};
  EXCEPINFO info{};
  UINT argErr = 0;
  Outcome out;
  out.hr = d->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : &out.value, &info, &argErr);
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
  if (v.vt == VT_EMPTY) return "empty";
  if (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) {
    ComPtr<IDispatch> d;
    if (!v.punkVal || FAILED(v.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(d.GetAddressOf()))))
      return "nothing";
    ComPtr<ITypeInfo> info;
    if (FAILED(d->GetTypeInfo(0, 0, info.GetAddressOf()))) return "object without a type";
    TYPEATTR* attr = nullptr;
    info->GetTypeAttr(&attr);
    char text[16];
    std::snprintf(text, sizeof text, "%08X", attr->guid.Data1);
    info->ReleaseTypeAttr(attr);
    return std::string("object ") + text;
  }
  if (v.vt & VT_ARRAY) {
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(v.parray, 1, &lo);
    SafeArrayGetUBound(v.parray, 1, &hi);
    VARTYPE vt = VT_EMPTY;
    SafeArrayGetVartype(v.parray, &vt);
    std::string s = "[";
    for (LONG i = lo; i <= hi; ++i) {
      Variant element;
      element.vt = vt;
      SafeArrayGetElement(v.parray, &i, &element.llVal);
      s += Render(element) + (i < hi ? " " : "");
    }
    return s + "]";
  }
  Variant text;
  if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "unrenderable";
  return korvane::com::WideToAnsi(text.bstrVal);
}

// The direct call's value in the late-bound result's type (a VARIANT_BOOL of 1 is True).
std::string RenderAs(const VARIANT& direct, VARTYPE vt) {
  if (direct.vt == vt || (vt & VT_ARRAY) || vt == VT_EMPTY || vt == VT_DISPATCH || vt == VT_UNKNOWN)
    return Render(direct);
  Variant converted;
  if (FAILED(VariantChangeType(&converted, &direct, 0, vt))) return "not a " + std::to_string(vt);
  return Render(converted);
}

Variant ToVariant(LONG v) { return Variant(v); }
Variant ToVariant(SHORT v) { return Variant(v); }
Variant ToVariant(double v) { return Variant(v); }
Variant ToVariant(float v) { return Variant(v); }
Variant ToVariant(BSTR v) {
  Variant out(static_cast<const WCHAR*>(v ? v : u""));
  SysFreeString(v);
  return out;
}
template <class E>
  requires std::is_enum_v<E>
Variant ToVariant(E v) {
  return Variant(static_cast<int32_t>(v));
}
template <class I>
  requires std::is_base_of_v<IDispatch, I>
Variant ToVariant(I* v) {
  Variant out(static_cast<IDispatch*>(v));
  if (v) v->Release();
  return out;
}
Variant ToVariant(VARIANT v) {
  Variant out;
  std::memcpy(static_cast<VARIANT*>(&out), &v, sizeof v);
  return out;
}

struct Fx;
using Step = std::function<HRESULT(Fx&, IDispatch*, Variant&)>;

// A direct getter of interface I, with leading arguments; its last parameter is the value.
template <class I, class... P, class... A>
Step Get(HRESULT (I::*fn)(P...), A... a) {
  using T = std::remove_pointer_t<std::tuple_element_t<sizeof...(P) - 1, std::tuple<P...>>>;
  return [fn, a...](Fx&, IDispatch* o, Variant& out) {
    T v{};
    const HRESULT hr = (As<I>(o).Get()->*fn)(a..., &v);
    out = ToVariant(v);
    return hr;
  };
}

// The objects the cases work on: the shipped element table, a three-point spectrum, ethanol; `scratch` is an
// object a case passes as an argument and reads back.
struct Fx {
  ComPtr<IDispatch> elements, spectrum, ethanol, scratch;
  double low = 0, high = 0;

  ComPtr<IDispatch> Spectrum(std::initializer_list<std::pair<double, float>> points) {
    ComPtr<IDispatch> d = New(CLSID_ZTMassSpectrum);
    auto ms = As<IZTMassSpectrum>(d.Get());
    ms->put_Count(static_cast<LONG>(points.size()));
    LONG i = 0;
    for (const auto& [m, y] : points) {
      ms->put_Mass(i, m);
      ms->put_Intensity(i++, y);
    }
    return d;
  }
  ComPtr<IDispatch> Table(const char* molText) {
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
  void SetUp() override {
    f.elements = New(CLSID_ZTElementIO);
    ASSERT_TRUE(static_cast<ZTElementIO*>(As<IZTElementIO>(f.elements.Get()).Get())
                    ->Table()
                    .ReadElementIni(ZT_ELEMENTS_INI, "Element Table"));
    f.spectrum = f.Spectrum({{100.0, 5.0f}, {200.0, 50.0f}, {300.0, 20.0f}});
    f.ethanol = f.Table(kEthanol);
    ASSERT_TRUE(f.ethanol);
  }
  Fx f;
};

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
  v.vt = VT_R8 | VT_BYREF;
  v.pdblVal = value;
  return v;
}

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
  const auto spectrum = [](Fx& f) { return f.spectrum; };
  const auto scratchSpectrum = [](Fx& f, IDispatch* o, Variant& out) {
    return As<MS>(f.scratch.Get())->get_MassArray(&out);
  };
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
         As<IZTElementIO>(f.elements.Get())->GetIsotope(6, 1, d.Get());
         return d;
       },
       "IsIsotope", 1, kGet, none, Get(&IZTElementData::get_IsIsotope)},
      // element table: an indexed getter, an object argument filled by the call
      {"atom symbol",
       [](Fx& f) {
         ComPtr<IZTAtom> atom;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, atom.GetAddressOf());
         return As<IDispatch>(atom.Get());
       },
       "Symbol", 2, kGet, none, Get(&IZTAtom::get_Symbol)},
      {"isotope count", [](Fx& f) { return f.elements; }, "IsotopeCount", 9, kGet,
       [](Fx&) { return std::vector<Variant>{Variant(6)}; }, Get(&IZTElementIO::get_IsotopeCount, LONG{6})},
      {"element by symbol", [](Fx& f) { return f.elements; }, "GetElementBySymbol", 8, kCall,
       [](Fx& f) {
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
         return Get(&IZTElementData::get_ChemicalMass)(f, f.scratch.Get(), out);
       }},
      // formula parser: five arguments, two of them objects
      {"parse", [](Fx&) { return New(CLSID_ZTFormulaParser); }, "Parse", 1, kCall,
       [](Fx& f) {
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
         f.low = f.high = -1;
         return std::vector<Variant>{ByRef(&f.low), ByRef(&f.high)};
       },
       [](Fx& f, IDispatch* o, Variant&) {
         f.low = f.high = -1;
         return As<MS>(o)->MassRange(&f.low, &f.high);
       },
       [](Fx& f, IDispatch*, Variant& out) {
         out = Variant(std::to_string(f.low) + ".." + std::to_string(f.high));
         return S_OK;
       }},
      // spectrum operations on a spectrum given as an argument
      {"sort", [](Fx&) { return New(CLSID_ZTMSSort); }, "Sort", 1, kCall,
       [](Fx& f) {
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
         ComPtr<IZTAtom> oxygen;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, oxygen.GetAddressOf());
         return std::vector<Variant>{Variant(As<IDispatch>(oxygen.Get()).Get())};
       },
       [](Fx& f, IDispatch* o, Variant& out) {
         ComPtr<IZTAtom> oxygen;
         As<IZTConnectionTable>(f.ethanol.Get())->get_Atom(2, oxygen.GetAddressOf());
         VARIANT_BOOL b = 0;
         const HRESULT hr = As<IZTAtom>(o)->IsConnectedTo(oxygen.Get(), &b);
         out = Variant(b);
         return hr;
       }},
      {"canonical ranks of an empty table", [](Fx&) { return New(CLSID_ZTCanonicalizer); }, "Canonicalize", 1, kCall,
       [](Fx&) { return std::vector<Variant>{Variant(New(CLSID_ZTConnectionTable).Get())}; },
       [](Fx&, IDispatch* o, Variant&) {
         return As<IZTCanonicalizer>(o)->Canonicalize(As<IZTConnectionTable>(New(CLSID_ZTConnectionTable).Get()).Get());
       }},
      {"MOL text without counts", [](Fx&) { return New(CLSID_ZTMOLFileIO); }, "ReadConnectionTableFromString", 2,
       kCall, [](Fx& f) { return std::vector<Variant>{Variant("x\n\n\nM  END\n"), Variant(f.elements.Get())}; },
       [](Fx& f, IDispatch* o, Variant& out) {
         BSTR text = SysAllocString(u"x\n\n\nM  END\n");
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
    std::u16string name = korvane::com::AnsiToWide(c.member);
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    ASSERT_EQ(late->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);

    const Outcome byName = Invoke(late.Get(), id, c.flags, c.args(f));
    Variant lateState;
    const HRESULT lateProbe = c.probe ? c.probe(f, late.Get(), lateState) : S_OK;

    ComPtr<IDispatch> early = c.object(f);
    Variant direct;
    const HRESULT directHr = c.direct(f, early.Get(), direct);
    Variant earlyState;
    const HRESULT earlyProbe = c.probe ? c.probe(f, early.Get(), earlyState) : S_OK;

    EXPECT_EQ(byName.hr, directHr);
    if (!(c.flags & kPut) && SUCCEEDED(directHr)) {
      EXPECT_EQ(Render(byName.value), RenderAs(direct, byName.value.vt));
      // By number alone, on a third object, the same again.
      ComPtr<IDispatch> third = c.object(f);
      const Outcome byNumber = Invoke(third.Get(), c.id, c.flags, c.args(f));
      EXPECT_EQ(byNumber.hr, directHr);
      EXPECT_EQ(Render(byNumber.value), Render(byName.value));
    }
    EXPECT_EQ(lateProbe, earlyProbe);
    EXPECT_EQ(Render(lateState), Render(earlyState));
  }
}

// Every creatable class that is not a control describes its interface: one type description, named after an
// interface the object gives, whose every member's name leads back to its own dispatch id.
TEST_F(ToolkitDispatch, EachClassDescribesItsInterface) {
  int described = 0;
  for (const auto& c : ZTServerInfo().classes) {
    if (!c.create || c.control || std::string(c.progId).find("Page") != std::string::npos) continue;
    IUnknown* raw = nullptr;
    ASSERT_EQ(c.create(nullptr, IID_IDispatch, reinterpret_cast<void**>(&raw)), S_OK) << c.progId;
    ComPtr<IDispatch> d;
    d.Attach(static_cast<IDispatch*>(raw));
    SCOPED_TRACE(c.progId);
    UINT count = 0;
    ASSERT_EQ(d->GetTypeInfoCount(&count), S_OK);
    ASSERT_EQ(count, 1u);
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(d->GetTypeInfo(0, 0, info.GetAddressOf()), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    ComPtr<IUnknown> own;
    EXPECT_EQ(d->QueryInterface(attr->guid, reinterpret_cast<void**>(own.GetAddressOf())), S_OK);
    EXPECT_GT(attr->cFuncs, 0);
    for (UINT i = 0; i < attr->cFuncs; ++i) {
      FUNCDESC* fd = nullptr;
      ASSERT_EQ(info->GetFuncDesc(i, &fd), S_OK);
      BSTR memberName = nullptr;
      UINT got = 0;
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
  for (const Put& p : {Put{"progress", CLSID_ZTElementalComposition, "ProgressCallback"},
                       Put{"destroy", CLSID_ZTMassSpectrum, "DataDestroyCallback"},
                       Put{"merge", CLSID_ZTMassSpectrum, "DataMergeCallback"},
                       Put{"copy", CLSID_ZTMassSpectrum, "DataCopyCallback"}}) {
    SCOPED_TRACE(p.what);
    IZTProgressCallback* raw = nullptr;
    ASSERT_EQ(CountedCallback::CreateInstance(&raw), S_OK);
    ComPtr<IZTProgressCallback> callback;
    callback.Attach(raw);
    // A second reference of ours keeps the object alive should a put take one of them.
    raw->AddRef();
    auto* counted = static_cast<CountedCallback*>(raw);
    ASSERT_EQ(counted->References(), 2u);
    {
      ComPtr<IDispatch> object = New(p.clsid);
      std::u16string name = korvane::com::AnsiToWide(p.member);
      LPOLESTR names[] = {name.data()};
      DISPID id = 0;
      ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(raw))}).hr, S_OK);
      EXPECT_GT(counted->References(), 2u);
      // Replaced by nothing: the object lets its own references go, and only those.
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUT, {Variant(static_cast<IDispatch*>(nullptr))}).hr, S_OK);
      EXPECT_EQ(counted->References(), 2u);
      EXPECT_EQ(Invoke(object.Get(), id, DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(raw))}).hr, S_OK);
    }
    // The object's end, too.
    EXPECT_EQ(counted->References(), 2u);
    raw->Release();
  }
}
