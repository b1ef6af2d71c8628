#include "toolkit/server/ZTDispatch.h"

using korvane::com::DispatchBuilder;
using korvane::com::DispatchEntry;
using korvane::com::DispatchTable;

namespace zt {
namespace {

// A property and its put under one dispatch id; a VARIANT_BOOL property is a boolean both ways.
#define ZT_PROP(name, id) D::PropGet(#name, id, &I::get_##name), D::PropPut(#name, id, &I::put_##name)
// VARIANT_BOOL is a 16-bit integer in C++, so its type alone cannot mark a boolean; the get is
// marked as returning VT_BOOL and argument 0 of the put as a boolean. ZT_BOOL_PROP(Cyclic, 6)
// yields two entries, both named Cyclic with id 6, bound to get_Cyclic and put_Cyclic.
#define ZT_BOOL_PROP(name, id) \
  D::PropGet(#name, id, &I::get_##name).Returns(VT_BOOL), D::PropPut(#name, id, &I::put_##name).Booleans({0})
// For members that have no put or need modifiers on the get. ZT_PROP expands to a get, a comma and
// a put, so a .Params written after it would apply to the put alone; ZT_GET is a single entry and
// can be chained. ZT_GET(_NewEnum, DISPID_NEWENUM) binds get__NewEnum, with two underscores.
#define ZT_GET(name, id) D::PropGet(#name, id, &I::get_##name)

// A put whose object keeps the pointer with a reference the early-bound caller hands over. A late-bound caller
// keeps its own reference, so the call adds the one the object will release.
template <class I>
DispatchEntry HandOver(const char* name, DISPID id, HRESULT (I::*put)(IDispatch*)) {
  // The builder fills in the entry as for an ordinary put; only its two call functions are
  // replaced below.
  DispatchEntry e = DispatchBuilder<I>::PropPut(name, id, put);
  // The member pointer is captured by value because the entry outlives this function. The unnamed
  // VARIANT pointer is there for a result, which a put does not have.
  e.call = [put](void* object, VARIANT** args, VARIANT*, UINT* badArg) -> HRESULT {
    // Stays in scope until the put has returned, so whatever the conversion holds is still held
    // during the call.
    korvane::com::dispatch_detail::Slot<IDispatch*> slot;
    const HRESULT hr = slot.Load(args[0]);
    if (FAILED(hr)) {
      // The put takes one value, so the argument at fault can only be number 0; the caller may
      // leave out the place for it.
      if (badArg) *badArg = 0;
      return hr;
    }
    IDispatch* handed = slot.Get();
    // Adds the reference that the object takes over. If the caller holds one reference, the count
    // goes to two: the object releases one later and the caller releases its own. Null has nothing
    // to count and goes on to the put as it is.
    if (handed) handed->AddRef();
    return (static_cast<I*>(object)->*put)(handed);
  };
  // The entry has a second call path, which must add the reference too; with the builder's own
  // function left in place it would not.
  e.retvalCall = e.call;
  return e;
}

// The element and superatom ini files share their members.
template <class I>
const DispatchTable& IniFileTable() {
  using D = DispatchBuilder<I>;
  static const DispatchTable table{
      D::Method("Read", 1, &I::Read).Params({"fileName", "sectionName", "piEleIO"}),
      D::Method("Write", 2, &I::Write).Params({"fileName", "sectionName", "piEleIO"}),
  };
  return table;
}

// The fragments and the elemental results: 1-based items as VARIANTs and an enumerator.
template <class I>
const DispatchTable& CollectionTable() {
  using D = DispatchBuilder<I>;
  // DISPID_VALUE makes Item the default member, so a script can write results(1) for
  // results.Item(1), and DISPID_NEWENUM is the id a For Each loop asks for. Automation fixes both
  // ids, while Count takes an ordinary one.
  static const DispatchTable table{
      ZT_GET(Count, 1),
      ZT_GET(Item, DISPID_VALUE).Params({"index"}),
      ZT_GET(_NewEnum, DISPID_NEWENUM).Hidden(),
  };
  return table;
}

}  // namespace

// ---- element table, formulas, compositions, isotope clusters ----

const DispatchTable& ZTDispatchOf<IZTElementData>::Table() {
  using I = IZTElementData;
  using D = DispatchBuilder<I>;
  // Ids hold per interface: IsotopeCount is a readable and writable property with id 10 here, and
  // a read-only one with id 9 and an argument on IZTElementIO.
  static const DispatchTable table{
      ZT_BOOL_PROP(IsIsotope, 1),
      ZT_BOOL_PROP(IsSuperatom, 2),
      ZT_PROP(AtomicNumber, 3),
      ZT_PROP(MonoisotopicMass, 4),
      ZT_PROP(ChemicalMass, 5),
      ZT_PROP(NominalMass, 6),
      ZT_PROP(Abundance, 7),
      ZT_PROP(Valence, 8),
      ZT_PROP(DoubleBondEquivalent, 9),
      ZT_PROP(IsotopeCount, 10),
      ZT_PROP(Name, 11),
      ZT_PROP(Alias, 12),
      ZT_PROP(Symbol, 13),
      ZT_PROP(IsotopeSymbol, 14),
      ZT_PROP(Formula, 15),
      D::Method("SetEqualTo", 16, &I::SetEqualTo).Params({"piRHS"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTElementIO>::Table() {
  using I = IZTElementIO;
  using D = DispatchBuilder<I>;
  // Id 5 is not used. The ids after it must not be moved up to close the gap, because a late-bound
  // client may have stored them.
  static const DispatchTable table{
      D::Method("Clear", 1, &I::Clear),
      D::Method("ClearElements", 2, &I::ClearElements),
      D::Method("ClearSuperatoms", 3, &I::ClearSuperatoms),
      D::Method("SetElement", 4, &I::SetElement).Params({"Symbol", "Name", "AtomicNumber", "Valence", "vm", "va"}),
      ZT_GET(ElementCount, 6),
      D::Method("GetElement", 7, &I::GetElement).Params({"AtomicNumber", "piData"}),
      D::Method("GetElementBySymbol", 8, &I::GetElementBySymbol).Params({"Symbol", "piData"}),
      ZT_GET(IsotopeCount, 9).Params({"AtomicNumber"}),
      D::Method("GetIsotope", 10, &I::GetIsotope).Params({"AtomicNumber", "isotope", "piData"}),
      ZT_GET(SuperatomCount, 11),
      D::Method("GetSuperatom", 12, &I::GetSuperatom).Params({"Name", "piData"}),
      D::Method("GetSuperatomByIndex", 13, &I::GetSuperatomByIndex).Params({"index", "piData"}),
      D::Method("SetSuperatom", 14, &I::SetSuperatom).Params({"Name", "Alias", "Formula", "Valence"}),
  };
  return table;
}

// This interface and the superatom one share a template but not a table: each call reaches its own
// instantiation.
const DispatchTable& ZTDispatchOf<IZTElementIniFile>::Table() { return IniFileTable<IZTElementIniFile>(); }

const DispatchTable& ZTDispatchOf<IZTSuperatomIniFile>::Table() { return IniFileTable<IZTSuperatomIniFile>(); }

const DispatchTable& ZTDispatchOf<IZTFormulaData>::Table() {
  using I = IZTFormulaData;
  using D = DispatchBuilder<I>;
  // GetSymbolData has no Retval mark, so its three results are ordinary named arguments after the
  // index. SetSymbolData uses the same order: index, count, atomic number, symbol.
  static const DispatchTable table{
      ZT_PROP(StandardFormula, 1),
      ZT_PROP(MonoisotopicMass, 2),
      ZT_PROP(ChemicalMass, 3),
      ZT_PROP(NominalMass, 4),
      ZT_PROP(DoubleBondEquivalent, 5),
      ZT_PROP(SymbolCount, 6),
      D::Method("SetEqualTo", 7, &I::SetEqualTo).Params({"piRHS"}),
      D::Method("GetSymbolData", 8, &I::GetSymbolData).Params({"index", "pCount", "pAtomicNumber", "pSymbol"}),
      D::Method("SetSymbolData", 9, &I::SetSymbolData).Params({"index", "Count", "AtomicNumber", "Symbol"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTFormulaParser>::Table() {
  using I = IZTFormulaParser;
  using D = DispatchBuilder<I>;
  // The order of the names is the order of the C++ parameters, so the two superatom delimiters,
  // which stand side by side, must not be swapped.
  static const DispatchTable table{
      D::Method("Parse", 1, &I::Parse)
          .Params({"piEleIO", "Formula", "openSuperatom", "closeSuperatom", "piFormData"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTElementalParameters>::Table() {
  using I = IZTElementalParameters;
  using D = DispatchBuilder<I>;
  // The macro uses one spelling for the name and the methods: ZT_PROP(tolerance, 14) publishes
  // "tolerance" and binds get_tolerance and put_tolerance. A capital letter here would no longer
  // match the interface and would not compile.
  static const DispatchTable table{
      ZT_PROP(Mass, 1),
      ZT_PROP(MaximumResults, 2),
      ZT_PROP(DBEMinimum, 3),
      ZT_PROP(DBEMaximum, 4),
      ZT_PROP(MassMode, 5),
      ZT_PROP(ElectronMode, 6),
      D::Method("ClearElements", 7, &I::ClearElements),
      D::Method("SetElement", 8, &I::SetElement).Params({"Symbol", "minCount", "maxCount"}),
      D::Method("GetElement", 9, &I::GetElement).Params({"Symbol", "pMinCount", "pMaxCount"}),
      D::Method("ClearSuperatoms", 10, &I::ClearSuperatoms),
      D::Method("SetSuperatom", 11, &I::SetSuperatom).Params({"Name", "minCount", "maxCount"}),
      D::Method("GetSuperatom", 12, &I::GetSuperatom).Params({"Name", "pMinCount", "pMaxCount"}),
      ZT_BOOL_PROP(ToleranceInDa, 13),
      ZT_PROP(tolerance, 14),
      ZT_BOOL_PROP(AccountForElectrons, 15),
      ZT_PROP(chargeState, 16),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTElementalComposition>::Table() {
  using I = IZTElementalComposition;
  using D = DispatchBuilder<I>;
  // The results and counters are read-only. ProgressCallback can only be set, and goes through
  // HandOver because the object releases the pointer it is given; a plain PropPut would leave it
  // with a reference that nobody added.
  static const DispatchTable table{
      D::Method("Compute", 1, &I::Compute).Params({"piEleIO", "piParams"}),
      ZT_GET(ResultCount, 2),
      ZT_GET(TotalResults, 3),
      ZT_GET(TotalTries, 4),
      ZT_GET(Results, 5),
      HandOver<I>("ProgressCallback", 6, &I::put_ProgressCallback),
  };
  return table;
}

// Shares its member list with IZTFragments, so a change to CollectionTable reaches both
// collections.
const DispatchTable& ZTDispatchOf<IZTElementalResults>::Table() { return CollectionTable<IZTElementalResults>(); }

const DispatchTable& ZTDispatchOf<IZTElementalResult>::Table() {
  using I = IZTElementalResult;
  using D = DispatchBuilder<I>;
  // Six gets and no puts: a late-bound caller can read a result but not alter it.
  static const DispatchTable table{
      ZT_GET(CalculatedMass, 1), ZT_GET(DoubleBondEquivalent, 2), ZT_GET(AbsoluteError, 3),
      ZT_GET(mDaError, 4),       ZT_GET(ppmError, 5),             ZT_GET(Formula, 6),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTIsoCluster>::Table() {
  using I = IZTIsoCluster;
  using D = DispatchBuilder<I>;
  // The positions in Booleans follow the names. In ComputeCharged, bvResolutionInDa is argument 2
  // and bvAccountForElectrons argument 8, counted from Formula as 0; in ComputeFormulae, which has
  // no formula argument, the same two are 1 and 5. An argument inserted before a flag means its
  // number has to go up by one.
  static const DispatchTable table{
      D::Method("Compute", 1, &I::Compute)
          .Booleans({2})
          .Params({"Formula", "threshold", "bvResolutionInDa", "resolution", "piMS", "nPeaks"}),
      D::Method("ComputeCharged", 2, &I::ComputeCharged)
          .Booleans({2, 8})
          .Params({"Formula", "threshold", "bvResolutionInDa", "resolution", "piMS", "adduct", "chargeState",
                   "nPeaks", "bvAccountForElectrons"}),
      D::PropPut("ElementData", 3, &I::put_ElementData),
      D::Method("ClearFormulae", 4, &I::ClearFormulae),
      D::Method("AddFormula", 5, &I::AddFormula).Params({"Formula", "adduct", "chargeState", "relativeAmount"}),
      D::Method("ComputeFormulae", 6, &I::ComputeFormulae)
          .Booleans({1, 5})
          .Params({"threshold", "bvResolutionInDa", "resolution", "piMS", "nPeaks", "bvAccountForElectrons"}),
  };
  return table;
}

// ---- the spectrum ----

const DispatchTable& ZTDispatchOf<IZTMassSpectrum>::Table() {
  using I = IZTMassSpectrum;
  using D = DispatchBuilder<I>;
  // The three callbacks, ids 30 to 32, can be set but not read and go through HandOver for the
  // reference the spectrum keeps. In ClosestPointIndexToMass the Retval mark takes the index out
  // of the argument list, so only Mass and bIndexLess are named and the boolean is argument 1.
  static const DispatchTable table{
      ZT_PROP(Description, 1),
      ZT_GET(BasePeakMass, 2),
      ZT_GET(BasePeakIntensity, 3),
      ZT_GET(TotalIntensity, 4),
      ZT_GET(MaximumIntensity, 5),
      ZT_GET(MinimumIntensity, 6),
      ZT_GET(MaxIntensityInMassRange, 7).Params({"lowMass", "highMass"}),
      ZT_GET(MinIntensityInMassRange, 8).Params({"lowMass", "highMass"}),
      ZT_GET(MaxIntensityInPointRange, 9).Params({"lowPt", "highPt"}),
      ZT_GET(MinIntensityInPointRange, 10).Params({"lowPt", "highPt"}),
      ZT_GET(MaximumMass, 11),
      ZT_GET(MinimumMass, 12),
      D::Method("MassRange", 13, &I::MassRange).Params({"low", "high"}),
      ZT_PROP(Count, 14),
      ZT_PROP(Mass, 15),
      ZT_PROP(Intensity, 16),
      ZT_PROP(Color, 17),
      ZT_PROP(Flags, 18),
      ZT_PROP(AttachedData, 19),
      ZT_BOOL_PROP(UsesColor, 20),
      ZT_BOOL_PROP(UsesFlags, 21),
      ZT_BOOL_PROP(UsesAttachedData, 22),
      ZT_PROP(MassArray, 23),
      ZT_PROP(IntensityArray, 24),
      ZT_PROP(ColorArray, 25),
      ZT_PROP(FlagsArray, 26),
      ZT_PROP(AttachedDataArray, 27),
      D::Method("SetEqualTo", 28, &I::SetEqualTo).Params({"piMS"}),
      ZT_BOOL_PROP(IsCentroid, 29),
      HandOver<I>("DataDestroyCallback", 30, &I::put_DataDestroyCallback),
      HandOver<I>("DataMergeCallback", 31, &I::put_DataMergeCallback),
      HandOver<I>("DataCopyCallback", 32, &I::put_DataCopyCallback),
      ZT_PROP(MSOrder, 33),
      ZT_PROP(ParentMZ, 34),
      ZT_PROP(ParentChargeState, 35),
      ZT_PROP(Polarity, 36),
      D::Method("ClosestPointIndexToMass", 37, &I::ClosestPointIndexToMass)
          .Retval()
          .Booleans({1})
          .Params({"Mass", "bIndexLess"}),
  };
  return table;
}

// ---- molecules ----

const DispatchTable& ZTDispatchOf<IZTAtom>::Table() {
  using I = IZTAtom;
  using D = DispatchBuilder<I>;
  // IsConnectedTo needs both marks: Retval makes its last parameter the result, and
  // Returns(VT_BOOL) makes that result a boolean instead of a short. Coordinates can be reached
  // together through SetCoordinates and GetCoordinates or one at a time through ids 16 to 18.
  static const DispatchTable table{
      ZT_PROP(index, 1),
      ZT_PROP(Symbol, 2),
      ZT_PROP(isotope, 3),
      ZT_PROP(HydrogenCount, 4),
      ZT_PROP(Valence, 5),
      ZT_PROP(chargeState, 6),
      ZT_PROP(StereoParity, 7),
      ZT_PROP(Rank, 8),
      D::Method("SetCoordinates", 9, &I::SetCoordinates).Params({"x", "y", "z"}),
      D::Method("GetCoordinates", 10, &I::GetCoordinates).Params({"x", "y", "z"}),
      D::Method("BondCount", 11, &I::BondCount).Retval(),
      D::Method("IsConnectedTo", 12, &I::IsConnectedTo).Retval().Returns(VT_BOOL).Params({"piAtom"}),
      D::Method("AddBond", 13, &I::AddBond).Params({"piBond"}),
      D::Method("RemoveBond", 14, &I::RemoveBond).Params({"piBond"}),
      D::Method("SetEqualTo", 15, &I::SetEqualTo).Params({"piAtom"}),
      ZT_PROP(x, 16),
      ZT_PROP(y, 17),
      ZT_PROP(z, 18),
      ZT_PROP(AtomicNumber, 19),
      D::Method("Bond", 20, &I::Bond).Retval().Params({"index"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTBond>::Table() {
  using I = IZTBond;
  using D = DispatchBuilder<I>;
  // IsBetween is a property that takes two atoms. It has no put, so ZT_BOOL_PROP does not fit and
  // the boolean result is marked by hand.
  static const DispatchTable table{
      ZT_PROP(FromAtom, 1),
      ZT_PROP(ToAtom, 2),
      ZT_PROP(Type, 3),
      ZT_PROP(Order, 4),
      ZT_PROP(Topology, 5),
      ZT_BOOL_PROP(Cyclic, 6),
      ZT_GET(IsBetween, 7).Returns(VT_BOOL).Params({"piAtom1", "piAtom2"}),
      D::Method("SetEqualTo", 8, &I::SetEqualTo).Params({"piBond"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTConnectionTable>::Table() {
  using I = IZTConnectionTable;
  using D = DispatchBuilder<I>;
  // Atom, ConnectionPoint and AttachmentPoint are written as a separate get and put because the
  // get carries a named index, which ZT_PROP cannot express. Both halves must keep the same id, 2
  // for Atom, or reading and writing would become two different members.
  static const DispatchTable table{
      ZT_PROP(AtomCount, 1),
      ZT_GET(Atom, 2).Params({"index"}),
      D::PropPut("Atom", 2, &I::put_Atom),
      D::Method("BondCount", 3, &I::BondCount).Retval(),
      D::Method("Bond", 4, &I::Bond).Retval().Params({"fromIndex", "toIndex"}),
      D::Method("AddBond", 5, &I::AddBond).Params({"piBond"}),
      ZT_PROP(ConnectionPointCount, 6),
      ZT_GET(ConnectionPoint, 7).Params({"index"}),
      D::PropPut("ConnectionPoint", 7, &I::put_ConnectionPoint),
      ZT_GET(AttachmentPoint, 8).Params({"index"}),
      D::PropPut("AttachmentPoint", 8, &I::put_AttachmentPoint),
      ZT_PROP(MemberName, 9),
      ZT_PROP(MemberTag, 10),
      ZT_PROP(Formula, 11),
      ZT_PROP(ChemicalMass, 12),
      ZT_PROP(MonoisotopicMass, 13),
      ZT_PROP(NominalMass, 14),
      ZT_PROP(DoubleBondEquivalent, 15),
      ZT_BOOL_PROP(Chiral, 16),
      ZT_BOOL_PROP(Enabled, 17),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTCanonicalizer>::Table() {
  using I = IZTCanonicalizer;
  using D = DispatchBuilder<I>;
  // The table is the only argument and there is no result, so a caller learns the outcome from the
  // HRESULT alone.
  static const DispatchTable table{D::Method("Canonicalize", 1, &I::Canonicalize).Params({"piTable"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTRingFinder>::Table() {
  using I = IZTRingFinder;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{D::Method("FindRings", 1, &I::FindRings).Params({"piTable"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTCTCombiner>::Table() {
  using I = IZTCTCombiner;
  using D = DispatchBuilder<I>;
  // Combine has three C++ parameters but two names here, since Retval turns the third, the
  // combined table, into the return value.
  static const DispatchTable table{D::Method("Combine", 1, &I::Combine).Retval().Params({"piTemplate", "ligands"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTFragment>::Table() {
  using I = IZTFragment;
  using D = DispatchBuilder<I>;
  // Read-only like an elemental result; the gets take no arguments, so none is named.
  static const DispatchTable table{
      ZT_GET(LeftAtom, 1),     ZT_GET(RightAtom, 2),   ZT_GET(MonoisotopicMass, 3),
      ZT_GET(ChemicalMass, 4), ZT_GET(NominalMass, 5), ZT_GET(Formula, 6),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTFragments>::Table() { return CollectionTable<IZTFragments>(); }

const DispatchTable& ZTDispatchOf<IZTFragmenter>::Table() {
  using I = IZTFragmenter;
  using D = DispatchBuilder<I>;
  // The method and the property differ by one letter. Fragment carries no Retval mark, and the
  // property Fragments is the one member here that returns an object.
  static const DispatchTable table{
      D::Method("Fragment", 1, &I::Fragment).Params({"piEleIO", "piTable"}),
      ZT_GET(Fragments, 2),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMOLFileIO>::Table() {
  using I = IZTMOLFileIO;
  using D = DispatchBuilder<I>;
  // Both methods return the new connection table through Retval, so the element data is the last
  // argument a caller passes. They share an argument layout and differ in whether the first string
  // is a file name or the text itself.
  static const DispatchTable table{
      D::Method("ReadConnectionTableFromFile", 1, &I::ReadConnectionTableFromFile)
          .Retval()
          .Params({"fileName", "piEleIO"}),
      D::Method("ReadConnectionTableFromString", 2, &I::ReadConnectionTableFromString)
          .Retval()
          .Params({"text", "piEleIO"}),
  };
  return table;
}

// ---- spectrum operations ----

#define ZT_TWO_SPECTRA(name, id) \
  D::Method(#name, id, &I::name).Booleans({0}).Params({"bvToleranceInDa", "tolerance", "piMS1", "piMS2", "pNOut"})

const DispatchTable& ZTDispatchOf<IZTMSAdd>::Table() {
  using I = IZTMSAdd;
  using D = DispatchBuilder<I>;
  // The macro gives this method, the three boolean operations and Subtract the same five names and
  // the boolean at 0, so it fits only a method with exactly that parameter order.
  static const DispatchTable table{ZT_TWO_SPECTRA(Add, 1)};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSBoolean>::Table() {
  using I = IZTMSBoolean;
  using D = DispatchBuilder<I>;
  // The capitals matter: in C++ the lower-case words and, or and not are operators and could not
  // be used as method names. All three share one argument list, so only the name and id tell them
  // apart.
  static const DispatchTable table{ZT_TWO_SPECTRA(And, 1), ZT_TWO_SPECTRA(Or, 2), ZT_TWO_SPECTRA(Not, 3)};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSSubtract>::Table() {
  using I = IZTMSSubtract;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{ZT_TWO_SPECTRA(Subtract, 1)};
  return table;
}

#undef ZT_TWO_SPECTRA

const DispatchTable& ZTDispatchOf<IZTMSMerge>::Table() {
  using I = IZTMSMerge;
  using D = DispatchBuilder<I>;
  // Works on one spectrum, so the shared two-spectrum macro does not fit; the flag that gives the
  // unit of the resolution is again argument 0.
  static const DispatchTable table{
      D::Method("Merge", 1, &I::Merge).Booleans({0}).Params({"bvResolutionInDa", "resolution", "piMS", "pCount"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSNormalize>::Table() {
  using I = IZTMSNormalize;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{D::Method("Normalize", 1, &I::Normalize).Params({"Intensity", "piMS"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSScale>::Table() {
  using I = IZTMSScale;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{D::Method("Scale", 1, &I::Scale).Params({"factor", "piMS"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSSort>::Table() {
  using I = IZTMSSort;
  using D = DispatchBuilder<I>;
  // The sort type comes before the spectrum; as in the tables for normalizing and scaling, the
  // spectrum is the last argument.
  static const DispatchTable table{D::Method("Sort", 1, &I::Sort).Params({"sType", "piMS"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSLargestPeaks>::Table() {
  using I = IZTMSLargestPeaks;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{
      D::Method("LargestPeaks", 1, &I::LargestPeaks).Params({"Count", "piMS", "pNOut"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSLogMass>::Table() {
  using I = IZTMSLogMass;
  using D = DispatchBuilder<I>;
  // Both directions take the same single argument, so swapped ids would still compile and run but
  // convert the wrong way.
  static const DispatchTable table{
      D::Method("ConvertLogToLinear", 1, &I::ConvertLogToLinear).Params({"piMS"}),
      D::Method("ConvertLinearToLog", 2, &I::ConvertLinearToLog).Params({"piMS"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSLossConvert>::Table() {
  using I = IZTMSLossConvert;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{D::Method("Convert", 1, &I::Convert).Params({"Mass", "piMS"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSMassAdjust>::Table() {
  using I = IZTMSMassAdjust;
  using D = DispatchBuilder<I>;
  // Both methods share the mass limits and the spectrum at positions 1 to 3; only the first
  // argument differs, an offset in one and a factor in the other.
  static const DispatchTable table{
      D::Method("OffsetAdjust", 1, &I::OffsetAdjust).Params({"offset", "lowMass", "highMass", "piMS"}),
      D::Method("FactorAdjust", 2, &I::FactorAdjust).Params({"factor", "lowMass", "highMass", "piMS"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSMassWeight>::Table() {
  using I = IZTMSMassWeight;
  using D = DispatchBuilder<I>;
  static const DispatchTable table{D::Method("Weight", 1, &I::Weight).Params({"piMS"})};
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSPolymerMetrics>::Table() {
  using I = IZTMSPolymerMetrics;
  using D = DispatchBuilder<I>;
  // The spectrum comes first here, which puts the boolean subtractAdductMass at 1. The first four
  // names are inputs and the seven after them receive the metrics, eleven in all, so a caller has
  // to supply a variable for each metric.
  static const DispatchTable table{
      D::Method("PolymerMetrics", 1, &I::PolymerMetrics)
          .Booleans({1})
          .Params({"piMS", "subtractAdductMass", "adductMass", "repeatMass", "pMn", "pMw", "pMz", "pPD", "pDPn",
                   "pDPw", "pDPz"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSReduce>::Table() {
  using I = IZTMSReduce;
  using D = DispatchBuilder<I>;
  // The flag is argument 1 because the spectrum comes first; Merge, which starts with its flag,
  // uses 0.
  static const DispatchTable table{
      D::Method("Reduce", 1, &I::Reduce)
          .Booleans({1})
          .Params({"piMS", "bvMassWeight", "nLargestPeaks", "iMassWindowWidth", "pNOut"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSCreateContinuum>::Table() {
  using I = IZTMSCreateContinuum;
  using D = DispatchBuilder<I>;
  // Three of the six arguments of Create are booleans, and the number between them, the resolution
  // at 1, must stay out of the list or it would be treated as a boolean.
  static const DispatchTable table{
      D::Method("Create", 1, &I::Create)
          .Booleans({0, 2, 3})
          .Params({"bvResolutionInDa", "resolution", "bvFWHH", "bvRemoveZeroBaseline", "piInpSpec", "piOutSpec"}),
      D::Method("SetPointsPerGaussian", 2, &I::SetPointsPerGaussian).Params({"nPoints"}),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSCompare>::Table() {
  using I = IZTMSCompare;
  using D = DispatchBuilder<I>;
  // GetMassTolerance marks position 0 just as SetMassTolerance does, so the unit flag is a boolean
  // in both directions. The four switches, ids 3 to 6, and the two mass limits can be read back,
  // while SetColorIndices has no counterpart for reading. The scores are read-only.
  static const DispatchTable table{
      D::Method("SetMassTolerance", 1, &I::SetMassTolerance).Booleans({0}).Params({"bvToleranceInDa", "tolerance"}),
      D::Method("GetMassTolerance", 2, &I::GetMassTolerance).Booleans({0}).Params({"pbToleranceInDa", "pTolerance"}),
      ZT_BOOL_PROP(MassWeightIntensities, 3),
      ZT_BOOL_PROP(NormalizeIntensities, 4),
      ZT_BOOL_PROP(IgnoreTargetIntensities, 5),
      ZT_BOOL_PROP(ColorMatchedPeaks, 6),
      D::Method("SetColorIndices", 7, &I::SetColorIndices).Params({"colorFound", "colorNotFound"}),
      ZT_PROP(LowMassLimit, 8),
      ZT_PROP(HighMassLimit, 9),
      D::Method("Compare", 10, &I::Compare).Params({"piUnkMS", "piTgtMS"}),
      ZT_GET(PurityScore, 11),
      ZT_GET(MixtureScore, 12),
      ZT_GET(ReverseScore, 13),
      ZT_GET(MatchedIntensity, 14),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSPeakInformationItem>::Table() {
  using I = IZTMSPeakInformationItem;
  using D = DispatchBuilder<I>;
  // Ten read-only values of one peak; the item offers no member that changes it.
  static const DispatchTable table{
      ZT_GET(PeakMass, 1),
      ZT_GET(BaselineStartMass, 2),
      ZT_GET(BaselineEndMass, 3),
      ZT_GET(BaselineStartIntensity, 4),
      ZT_GET(BaselineEndIntensity, 5),
      ZT_GET(PeakWidthHH, 6),
      ZT_GET(PeakHeight, 7),
      ZT_GET(PeakArea, 8),
      ZT_GET(SignalToNoiseRatio, 9),
      ZT_GET(Confidence, 10),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSPeakInformation>::Table() {
  using I = IZTMSPeakInformation;
  using D = DispatchBuilder<I>;
  // Holds the same three members and ids as CollectionTable in another order, so a change to that
  // template does not reach this collection and has to be repeated here.
  static const DispatchTable table{
      ZT_GET(_NewEnum, DISPID_NEWENUM).Hidden(),
      ZT_GET(Item, DISPID_VALUE).Params({"index"}),
      ZT_GET(Count, 1),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSPeakDetect>::Table() {
  using I = IZTMSPeakDetect;
  using D = DispatchBuilder<I>;
  // The two methods that choose the centroid intensity take no arguments and therefore have no
  // Params. BaselineOption and CentroidOption are puts without a get, so a caller can set them but
  // cannot ask for their present value.
  static const DispatchTable table{
      D::Method("SetDaPeakWidth", 1, &I::SetDaPeakWidth).Params({"da"}),
      D::Method("SetppmPeakWidth", 2, &I::SetppmPeakWidth).Params({"ppm"}),
      D::Method("SetTOFPeakWidth", 3, &I::SetTOFPeakWidth).Params({"da", "mz"}),
      D::Method("SetBaselineWidth", 4, &I::SetBaselineWidth).Params({"baselineWidthInDa"}),
      D::Method("SetPeakCentroidFraction", 5, &I::SetPeakCentroidFraction).Params({"fraction"}),
      D::Method("SetAttenuation", 6, &I::SetAttenuation).Params({"attenuation"}),
      D::Method("SetMinimumSignalToNoise", 7, &I::SetMinimumSignalToNoise).Params({"minSN"}),
      D::Method("SetCentroidHeightIntensity", 8, &I::SetCentroidHeightIntensity),
      D::Method("SetCentroidAreaIntensity", 9, &I::SetCentroidAreaIntensity),
      D::Method("Detect", 10, &I::Detect).Params({"piZTMS"}),
      D::Method("GetCentroidSpectrum", 11, &I::GetCentroidSpectrum).Params({"piZTMS"}),
      D::Method("GetBaselineSpectrum", 12, &I::GetBaselineSpectrum).Params({"piZTMS"}),
      ZT_GET(PeakInformation, 13),
      D::PropPut("BaselineOption", 14, &I::put_BaselineOption),
      D::PropPut("CentroidOption", 15, &I::put_CentroidOption),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSDeisotope>::Table() {
  using I = IZTMSDeisotope;
  using D = DispatchBuilder<I>;
  // The flag positions differ between the methods. With adduct as 0, DeisotopeCharged and
  // DeisotopeExact have bvAccountForElectrons at 5, after daTolerance at 4; DeisotopeApproximate
  // has two pairs of flag and value instead, which puts its booleans at 4 and 6 and its values at
  // 5 and 7.
  static const DispatchTable table{
      D::Method("Deisotope", 1, &I::Deisotope).Params({"adduct", "genericFormula", "piMS", "daTolerance"}),
      D::Method("DeisotopeCharged", 2, &I::DeisotopeCharged)
          .Booleans({5})
          .Params({"adduct", "genericFormula", "chargeState", "piMS", "daTolerance", "bvAccountForElectrons"}),
      D::Method("DeisotopeExact", 3, &I::DeisotopeExact)
          .Booleans({5})
          .Params({"adduct", "Formula", "chargeState", "piMS", "daTolerance", "bvAccountForElectrons"}),
      D::Method("DeisotopeApproximate", 4, &I::DeisotopeApproximate)
          .Booleans({4, 6})
          .Params({"adduct", "Formula", "chargeState", "piMS", "bvResolutionInDa", "resolution", "bvToleranceInDa",
                   "tolerance"}),
      D::PropPut("ElementData", 5, &I::put_ElementData),
  };
  return table;
}

const DispatchTable& ZTDispatchOf<IZTMSClusterTarget>::Table() {
  using I = IZTMSClusterTarget;
  using D = DispatchBuilder<I>;
  // SetResolution and SetTolerance start with their unit flag, so it is argument 0, while in
  // Target three arguments come before the boolean. ElementIO is set through a plain PropPut, so
  // unlike the callbacks it gets no added reference from HandOver.
  static const DispatchTable table{
      D::Method("SetResolution", 1, &I::SetResolution).Booleans({0}).Params({"bvResolutionInDa", "resolution"}),
      D::Method("SetTolerance", 2, &I::SetTolerance).Booleans({0}).Params({"bvToleranceInDa", "tolerance"}),
      D::PropPut("ElementIO", 3, &I::put_ElementIO),
      D::Method("Target", 4, &I::Target)
          .Booleans({3})
          .Params({"Formula", "adduct", "chargeState", "bvAccountForElectrons", "piMS"}),
      ZT_GET(MatchScore, 5),
      ZT_GET(MatchIntensity, 6),
  };
  return table;
}

}  // namespace zt
