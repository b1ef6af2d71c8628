// The dual interfaces of the ZTControls server's molecule classes, in dispatch-id and slot order.
#pragma once

#include "platform/com/OleAuto.h"
#include "toolkit/ZTControls.h"
#include "toolkit/ZTControlsIds.h"

// Describes molecules as a graph of atoms and bonds held by a connection table, along with the
// operations on it. A table is built atom by atom or read from MOL text, then handed to the
// canonicalizer, ring finder, combiner or fragmenter. Atoms and bonds name each other in their
// signatures, which is why the bond type is declared ahead of its definition. Interface pointers
// that come back through an output argument carry a reference the caller must release.
struct IZTBond;

struct IZTAtom : IDispatch {
  static constexpr IID iid = IID_IZTAtom;
  virtual HRESULT get_index(LONG* pVal) = 0;
  virtual HRESULT put_index(LONG newVal) = 0;
  virtual HRESULT get_Symbol(BSTR* pVal) = 0;
  virtual HRESULT put_Symbol(BSTR newVal) = 0;
  virtual HRESULT get_isotope(SHORT* pVal) = 0;
  virtual HRESULT put_isotope(SHORT newVal) = 0;
  virtual HRESULT get_HydrogenCount(SHORT* pVal) = 0;
  virtual HRESULT put_HydrogenCount(SHORT newVal) = 0;
  virtual HRESULT get_Valence(SHORT* pVal) = 0;
  virtual HRESULT put_Valence(SHORT newVal) = 0;
  // Charge is a SHORT on an atom but a LONG in the formula and isotope interfaces. Going from
  // those to an atom narrows the value.
  virtual HRESULT get_chargeState(SHORT* pVal) = 0;
  virtual HRESULT put_chargeState(SHORT newVal) = 0;
  virtual HRESULT get_StereoParity(SHORT* pVal) = 0;
  virtual HRESULT put_StereoParity(SHORT newVal) = 0;
  virtual HRESULT get_Rank(LONG* pVal) = 0;
  virtual HRESULT put_Rank(LONG newVal) = 0;
  // Sets the three coordinates in one call. The x, y and z properties further down reach them one
  // at a time and cost a call each.
  virtual HRESULT SetCoordinates(FLOAT x, FLOAT y, FLOAT z) = 0;
  virtual HRESULT GetCoordinates(FLOAT* x, FLOAT* y, FLOAT* z) = 0;
  virtual HRESULT BondCount(SHORT* pVal) = 0;
  virtual HRESULT IsConnectedTo(IZTAtom* piAtom, VARIANT_BOOL* pVal) = 0;
  // Bonds refer to atoms and atoms to bonds. If both sides held counted references, a connected
  // pair would keep itself alive, so an implementation needs one side that does not count or an
  // explicit step that breaks the cycle.
  virtual HRESULT AddBond(IZTBond* piBond) = 0;
  virtual HRESULT RemoveBond(IZTBond* piBond) = 0;
  virtual HRESULT SetEqualTo(IZTAtom* piAtom) = 0;
  virtual HRESULT get_x(FLOAT* pVal) = 0;
  virtual HRESULT put_x(FLOAT newVal) = 0;
  virtual HRESULT get_y(FLOAT* pVal) = 0;
  virtual HRESULT put_y(FLOAT newVal) = 0;
  virtual HRESULT get_z(FLOAT* pVal) = 0;
  virtual HRESULT put_z(FLOAT newVal) = 0;
  virtual HRESULT get_AtomicNumber(LONG* pVal) = 0;
  virtual HRESULT put_AtomicNumber(LONG newVal) = 0;
  // The index here is a position among this atom's own bonds, with BondCount giving how many there
  // are. IZTConnectionTable::Bond instead finds a bond by the indices of two atoms.
  virtual HRESULT Bond(SHORT index, IZTBond** ppBond) = 0;
};

struct IZTBond : IDispatch {
  static constexpr IID iid = IID_IZTBond;
  // The ends are named separately, so a bond has a direction. Code that follows bonds from an atom
  // has to look at both ends to find the neighbour.
  virtual HRESULT get_FromAtom(IZTAtom** pVal) = 0;
  virtual HRESULT put_FromAtom(IZTAtom* newVal) = 0;
  virtual HRESULT get_ToAtom(IZTAtom** pVal) = 0;
  virtual HRESULT put_ToAtom(IZTAtom* newVal) = 0;
  virtual HRESULT get_Type(SHORT* pVal) = 0;
  virtual HRESULT put_Type(SHORT newVal) = 0;
  // A FLOAT order can hold a fraction such as 1.5, which the SHORT of Type cannot.
  virtual HRESULT get_Order(FLOAT* pVal) = 0;
  virtual HRESULT put_Order(FLOAT newVal) = 0;
  virtual HRESULT get_Topology(SHORT* pVal) = 0;
  virtual HRESULT put_Topology(SHORT newVal) = 0;
  virtual HRESULT get_Cyclic(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Cyclic(VARIANT_BOOL newVal) = 0;
  // Although named like a property getter, this takes both atoms as inputs and puts the answer in
  // the third argument.
  virtual HRESULT get_IsBetween(IZTAtom* piAtom1, IZTAtom* piAtom2, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT SetEqualTo(IZTBond* piBond) = 0;
};

struct IZTConnectionTable : IDispatch {
  static constexpr IID iid = IID_IZTConnectionTable;
  virtual HRESULT get_AtomCount(LONG* pVal) = 0;
  // The count can be set as well as read, so the size of the table is not purely a result of
  // adding atoms.
  virtual HRESULT put_AtomCount(LONG newVal) = 0;
  virtual HRESULT get_Atom(LONG index, IZTAtom** pVal) = 0;
  virtual HRESULT put_Atom(LONG index, IZTAtom* newVal) = 0;
  virtual HRESULT BondCount(LONG* pVal) = 0;
  // Two atom indices select the bond. Test the HRESULT before using the returned pointer, because
  // two atoms need not be bonded.
  virtual HRESULT Bond(LONG fromIndex, LONG toIndex, IZTBond** ppBond) = 0;
  virtual HRESULT AddBond(IZTBond* piBond) = 0;
  virtual HRESULT get_ConnectionPointCount(LONG* pVal) = 0;
  virtual HRESULT put_ConnectionPointCount(LONG newVal) = 0;
  virtual HRESULT get_ConnectionPoint(LONG index, IZTAtom** pVal) = 0;
  virtual HRESULT put_ConnectionPoint(LONG index, IZTAtom* newVal) = 0;
  // Attachment points take a SHORT index and have no count property, unlike the connection points
  // above, which have a LONG index and a count.
  virtual HRESULT get_AttachmentPoint(SHORT index, IZTAtom** pVal) = 0;
  virtual HRESULT put_AttachmentPoint(SHORT index, IZTAtom* newVal) = 0;
  virtual HRESULT get_MemberName(BSTR* pVal) = 0;
  virtual HRESULT put_MemberName(BSTR newVal) = 0;
  virtual HRESULT get_MemberTag(BSTR* pVal) = 0;
  virtual HRESULT put_MemberTag(BSTR newVal) = 0;
  virtual HRESULT get_Formula(BSTR* pVal) = 0;
  virtual HRESULT put_Formula(BSTR newVal) = 0;
  // Formula, masses and double bond equivalent have setters, so they can hold values that were
  // assigned rather than computed. After editing atoms, do not assume they still match the
  // structure.
  virtual HRESULT get_ChemicalMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_ChemicalMass(DOUBLE newVal) = 0;
  virtual HRESULT get_MonoisotopicMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_MonoisotopicMass(DOUBLE newVal) = 0;
  virtual HRESULT get_NominalMass(LONG* pVal) = 0;
  virtual HRESULT put_NominalMass(LONG newVal) = 0;
  // This is a DOUBLE, whereas the element and formula interfaces use a FLOAT for the same property
  // name. A pointer to the wrong type does not compile, so convert through a local variable.
  virtual HRESULT get_DoubleBondEquivalent(DOUBLE* pVal) = 0;
  virtual HRESULT put_DoubleBondEquivalent(DOUBLE newVal) = 0;
  virtual HRESULT get_Chiral(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Chiral(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL newVal) = 0;
};

struct IZTCanonicalizer : IDispatch {
  static constexpr IID iid = IID_IZTCanonicalizer;
  // There is no output argument, so what is computed can reach the caller only through the table
  // passed in. Keep a separate copy if the earlier state matters.
  virtual HRESULT Canonicalize(IZTConnectionTable* piTable) = 0;
};

struct IZTRingFinder : IDispatch {
  static constexpr IID iid = IID_IZTRingFinder;
  // No list of rings is returned. As with Canonicalize, the table itself is where a caller has to
  // look for the outcome.
  virtual HRESULT FindRings(IZTConnectionTable* piTable) = 0;
};

struct IZTCTCombiner : IDispatch {
  static constexpr IID iid = IID_IZTCTCombiner;
  // The result is a separate table handed back through the last argument, and the caller releases
  // it. The ligands travel in one VARIANT that the caller still owns.
  virtual HRESULT Combine(IZTConnectionTable* piTemplate, VARIANT ligands, IZTConnectionTable** ppOut) = 0;
};

struct IZTFragment : IDispatch {
  static constexpr IID iid = IID_IZTFragment;
  virtual HRESULT get_LeftAtom(IZTAtom** pVal) = 0;
  virtual HRESULT get_RightAtom(IZTAtom** pVal) = 0;
  virtual HRESULT get_MonoisotopicMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_ChemicalMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_NominalMass(LONG* pVal) = 0;
  virtual HRESULT get_Formula(BSTR* pVal) = 0;
};

struct IZTFragments : IDispatch {
  static constexpr IID iid = IID_IZTFragments;
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG index, VARIANT* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};

struct IZTFragmenter : IDispatch {
  static constexpr IID iid = IID_IZTFragmenter;
  // Works in two steps: this call does the work and reports only success or failure, then
  // get_Fragments hands over the collection. Check the HRESULT first, so that fragments are not
  // read after a failed run.
  virtual HRESULT Fragment(IZTElementIO* piEleIO, IZTConnectionTable* piTable) = 0;
  virtual HRESULT get_Fragments(VARIANT* pVal) = 0;
};

struct IZTMOLFileIO : IDispatch {
  static constexpr IID iid = IID_IZTMOLFileIO;
  virtual HRESULT ReadConnectionTableFromFile(BSTR fileName, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) = 0;
  // File name and text are both BSTR, and the two readers have matching signatures. Passing a path
  // here compiles, but the path itself is then parsed as MOL text.
  virtual HRESULT ReadConnectionTableFromString(BSTR text, IZTElementIO* piEleIO, IZTConnectionTable** ppTable) = 0;
};
