// The dual interfaces of the ZTControls server's chemistry classes and the enumerations of its type library, in
// dispatch-id and slot order. Clients call them early-bound through these declarations; the server implements them.
#pragma once

#include "platform/com/OleAuto.h"
#include "toolkit/ZTControlsIds.h"

// Sets the binary contract through which clients work with element tables, formulas, composition
// searches, isotope patterns and spectra. An element table is filled by direct calls or from ini
// files, then handed to the formula parser and the composition search as an argument. The isotope
// calculator gets its element source through a property and is given a spectrum object together
// with a pointer for the peak count. A composition search is run first and its results are fetched
// afterwards as a collection. The interfaces declare no destructor, so objects are let go with
// Release and must not be deleted.
enum Alignment : LONG { Left = 0, Center = 1, Right = 2 };
enum AxisScaleStyle : LONG { Linear = 0, Log = 1 };
// These enums are unscoped, so names as general as None, Left, Auto and Linear land in the scope
// that includes this header. Another unscoped enum there with a None of its own will not compile,
// and a macro called None would break this line.
enum AxisTickStyle : LONG { None = 0, Outside = 1, Inside = 2 };
enum AxisRangeStyle : LONG { Auto = 0, Manual = 1, Percent = 2 };
enum DataPlotStyle : LONG { Dot = 0, Stick = 1, Continuous = 2 };
enum RubberBandStyle : LONG { BandBox = 0, BandX = 1, BandY = 2 };
// There is no enumerator for 0, so a zero-filled LONG is neither polarity. Code that switches on
// the value needs a branch for that case.
enum MSPolarity : LONG { PolarityPositive = 1, PolarityNegative = 2 };
// The values are regular: the low bit selects descending order and the next bit selects intensity
// as the key. DescendingIntensity is therefore 2 + 1 = 3. The numbers cross the interface as they
// are, so reordering the names would change what existing clients ask for.
enum SortType : LONG { AscendingMass = 0, DescendingMass = 1, AscendingIntensity = 2, DescendingIntensity = 3 };
enum MassModeT : LONG { MonoisotopicMass = 0, ChemicalMass = 1, NominalMass = 2 };
enum ElectronModeT : LONG { OddEvenElectron = 0, OddElectron = 1, EvenElectron = 2 };
// The first four values combine like bits: DisplayHetero 1 with DisplayTerminal 2 gives
// DisplayHeteroAndTerminal 3. DisplayAll breaks the pattern, because 4 has neither lower bit set.
// A test such as value & DisplayHetero therefore misses it, and it has to be compared for
// separately.
enum HydrogenDisplayType : LONG {
  DisplayNone = 0,
  DisplayHetero = 1,
  DisplayTerminal = 2,
  DisplayHeteroAndTerminal = 3,
  DisplayAll = 4
};

// One record type serves elements, isotopes and superatoms, with the two flags at the top telling
// them apart. Callers create the object and pass it to the lookups of IZTElementIO to be filled.
struct IZTElementData : IDispatch {
  static constexpr IID iid = IID_IZTElementData;
  // VARIANT_BOOL is a 16-bit integer whose true value is -1, not 1. Pass VARIANT_TRUE rather than
  // a C++ true, and compare results with VARIANT_FALSE, since a comparison with 1 fails for a
  // proper true.
  virtual HRESULT get_IsIsotope(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_IsIsotope(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_IsSuperatom(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_IsSuperatom(VARIANT_BOOL newVal) = 0;
  // A member's position is part of the contract. IDispatch takes slots 0 to 6, the two flag
  // properties take 7 to 10, and this getter is slot 11. A method inserted above it would send
  // already built callers to the wrong function without any compile error.
  virtual HRESULT get_AtomicNumber(LONG* pVal) = 0;
  virtual HRESULT put_AtomicNumber(LONG newVal) = 0;
  virtual HRESULT get_MonoisotopicMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_MonoisotopicMass(DOUBLE newVal) = 0;
  virtual HRESULT get_ChemicalMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_ChemicalMass(DOUBLE newVal) = 0;
  virtual HRESULT get_NominalMass(LONG* pVal) = 0;
  virtual HRESULT put_NominalMass(LONG newVal) = 0;
  virtual HRESULT get_Abundance(DOUBLE* pVal) = 0;
  virtual HRESULT put_Abundance(DOUBLE newVal) = 0;
  virtual HRESULT get_Valence(LONG* pVal) = 0;
  virtual HRESULT put_Valence(LONG newVal) = 0;
  virtual HRESULT get_DoubleBondEquivalent(FLOAT* pVal) = 0;
  virtual HRESULT put_DoubleBondEquivalent(FLOAT newVal) = 0;
  virtual HRESULT get_IsotopeCount(LONG* pVal) = 0;
  virtual HRESULT put_IsotopeCount(LONG newVal) = 0;
  // By COM's rules the string returned here belongs to the caller, who releases it with
  // SysFreeString. A string passed to a setter stays the caller's, so an implementation that wants
  // to keep it must make its own copy.
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT put_Name(BSTR newVal) = 0;
  virtual HRESULT get_Alias(BSTR* pVal) = 0;
  virtual HRESULT put_Alias(BSTR newVal) = 0;
  virtual HRESULT get_Symbol(BSTR* pVal) = 0;
  virtual HRESULT put_Symbol(BSTR newVal) = 0;
  virtual HRESULT get_IsotopeSymbol(BSTR* pVal) = 0;
  virtual HRESULT put_IsotopeSymbol(BSTR newVal) = 0;
  virtual HRESULT get_Formula(BSTR* pVal) = 0;
  virtual HRESULT put_Formula(BSTR newVal) = 0;
  virtual HRESULT SetEqualTo(IDispatch* piRHS) = 0;
};

// Elements are addressed by atomic number or symbol, superatoms by name or index. The two groups
// can be cleared separately or together.
struct IZTElementIO : IDispatch {
  static constexpr IID iid = IID_IZTElementIO;
  virtual HRESULT Clear() = 0;
  virtual HRESULT ClearElements() = 0;
  virtual HRESULT ClearSuperatoms() = 0;
  // Both VARIANT arguments are passed by value, which leaves the caller responsible for clearing
  // them after the call.
  virtual HRESULT SetElement(BSTR Symbol, BSTR Name, LONG AtomicNumber, LONG Valence, VARIANT vm, VARIANT va) = 0;
  virtual HRESULT get_ElementCount(LONG* pVal) = 0;
  // The record is an input pointer, not a pointer to a pointer, so no new object can come back
  // through it. Create an object first and pass it in. The IDispatch type means that an object of
  // the wrong class still compiles and can be detected only at run time.
  virtual HRESULT GetElement(LONG AtomicNumber, IDispatch* piData) = 0;
  virtual HRESULT GetElementBySymbol(BSTR Symbol, IDispatch* piData) = 0;
  virtual HRESULT get_IsotopeCount(LONG AtomicNumber, LONG* pVal) = 0;
  // Two adjacent LONG arguments pick the isotope, so swapping them compiles. The atomic number
  // comes first, as it does in get_IsotopeCount.
  virtual HRESULT GetIsotope(LONG AtomicNumber, LONG isotope, IDispatch* piData) = 0;
  virtual HRESULT get_SuperatomCount(LONG* pVal) = 0;
  virtual HRESULT GetSuperatom(BSTR Name, IDispatch* piData) = 0;
  virtual HRESULT GetSuperatomByIndex(LONG index, IDispatch* piData) = 0;
  virtual HRESULT SetSuperatom(BSTR Name, BSTR Alias, BSTR Formula, LONG Valence) = 0;
};

// This interface and IZTSuperatomIniFile have the same methods with the same signatures in the
// same slots. The IID alone distinguishes them, so a pointer obtained with the wrong one calls
// cleanly but reaches the other class.
struct IZTElementIniFile : IDispatch {
  static constexpr IID iid = IID_IZTElementIniFile;
  virtual HRESULT Read(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) = 0;
  virtual HRESULT Write(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) = 0;
};

struct IZTSuperatomIniFile : IDispatch {
  static constexpr IID iid = IID_IZTSuperatomIniFile;
  virtual HRESULT Read(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) = 0;
  virtual HRESULT Write(BSTR fileName, BSTR sectionName, IZTElementIO* piEleIO) = 0;
};

struct IZTFormulaData : IDispatch {
  static constexpr IID iid = IID_IZTFormulaData;
  virtual HRESULT get_StandardFormula(BSTR* pVal) = 0;
  virtual HRESULT put_StandardFormula(BSTR newVal) = 0;
  virtual HRESULT get_MonoisotopicMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_MonoisotopicMass(DOUBLE newVal) = 0;
  virtual HRESULT get_ChemicalMass(DOUBLE* pVal) = 0;
  virtual HRESULT put_ChemicalMass(DOUBLE newVal) = 0;
  virtual HRESULT get_NominalMass(LONG* pVal) = 0;
  virtual HRESULT put_NominalMass(LONG newVal) = 0;
  virtual HRESULT get_DoubleBondEquivalent(FLOAT* pVal) = 0;
  virtual HRESULT put_DoubleBondEquivalent(FLOAT newVal) = 0;
  virtual HRESULT get_SymbolCount(LONG* pVal) = 0;
  virtual HRESULT put_SymbolCount(LONG newVal) = 0;
  virtual HRESULT SetEqualTo(IDispatch* piRHS) = 0;
  // Symbol entries are reached by index, with the count ahead of the atomic number. The returned
  // symbol is the caller's to free.
  virtual HRESULT GetSymbolData(LONG index, LONG* pCount, LONG* pAtomicNumber, BSTR* pSymbol) = 0;
  // Three LONG arguments in a row are easy to mix up. For the hydrogen of water the count is 2 and
  // the atomic number is 1. Swapped, the entry would describe one atom of number 2 that is still
  // labelled H.
  virtual HRESULT SetSymbolData(LONG index, LONG Count, LONG AtomicNumber, BSTR Symbol) = 0;
};

// Parsing ties three objects together: the element table supplies the symbols, the string is the
// input, and the formula object supplied by the caller takes the result.
struct IZTFormulaParser : IDispatch {
  static constexpr IID iid = IID_IZTFormulaParser;
  // The delimiters' low bytes are the characters; 0 for none.
  virtual HRESULT Parse(IDispatch* piEleIO, BSTR Formula, SHORT openSuperatom, SHORT closeSuperatom,
                        IDispatch* piFormData) = 0;
};

// Holds the whole input of a composition search apart from the element table, so one object can be
// kept and passed to IZTElementalComposition::Compute repeatedly.
struct IZTElementalParameters : IDispatch {
  static constexpr IID iid = IID_IZTElementalParameters;
  virtual HRESULT get_Mass(DOUBLE* pVal) = 0;
  virtual HRESULT put_Mass(DOUBLE newVal) = 0;
  virtual HRESULT get_MaximumResults(LONG* pVal) = 0;
  virtual HRESULT put_MaximumResults(LONG newVal) = 0;
  virtual HRESULT get_DBEMinimum(FLOAT* pVal) = 0;
  virtual HRESULT put_DBEMinimum(FLOAT newVal) = 0;
  virtual HRESULT get_DBEMaximum(FLOAT* pVal) = 0;
  virtual HRESULT put_DBEMaximum(FLOAT newVal) = 0;
  // The enum's LONG base fixes its size at four bytes, so the pointer addresses the same storage
  // on both sides of the call.
  virtual HRESULT get_MassMode(MassModeT* pVal) = 0;
  virtual HRESULT put_MassMode(MassModeT newVal) = 0;
  virtual HRESULT get_ElectronMode(ElectronModeT* pVal) = 0;
  virtual HRESULT put_ElectronMode(ElectronModeT newVal) = 0;
  virtual HRESULT ClearElements() = 0;
  // Limits are set per symbol as a lower and an upper count. Both are LONG, so a reversed pair
  // compiles.
  virtual HRESULT SetElement(BSTR Symbol, LONG minCount, LONG maxCount) = 0;
  virtual HRESULT GetElement(BSTR Symbol, LONG* pMinCount, LONG* pMaxCount) = 0;
  virtual HRESULT ClearSuperatoms() = 0;
  virtual HRESULT SetSuperatom(BSTR Name, LONG minCount, LONG maxCount) = 0;
  virtual HRESULT GetSuperatom(BSTR Name, LONG* pMinCount, LONG* pMaxCount) = 0;
  // The unit flag and the number in tolerance are separate properties here, while the spectrum
  // operations take them side by side in one call. Changing one leaves a pair that may not belong
  // together until the other is set as well.
  virtual HRESULT get_ToleranceInDa(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_ToleranceInDa(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_tolerance(DOUBLE* pVal) = 0;
  virtual HRESULT put_tolerance(DOUBLE newVal) = 0;
  virtual HRESULT get_AccountForElectrons(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_AccountForElectrons(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_chargeState(LONG* pVal) = 0;
  virtual HRESULT put_chargeState(LONG newVal) = 0;
};

struct IZTElementalComposition : IDispatch {
  static constexpr IID iid = IID_IZTElementalComposition;
  // No callback and no result pointer are passed here. A progress callback has to be given through
  // put_ProgressCallback before the call, and the counts and results are read from the properties
  // after it.
  virtual HRESULT Compute(IDispatch* piEleIO, IDispatch* piParams) = 0;
  virtual HRESULT get_ResultCount(LONG* pVal) = 0;
  virtual HRESULT get_TotalResults(LONG* pVal) = 0;
  virtual HRESULT get_TotalTries(LONG* pVal) = 0;
  // The results arrive inside a VARIANT, which the caller must clear with VariantClear to drop
  // whatever reference it holds.
  virtual HRESULT get_Results(VARIANT* pVal) = 0;
  virtual HRESULT put_ProgressCallback(IDispatch* newVal) = 0;
};

// Count, item and enumerator come in this order here, but IZTMSPeakInformation declares them in
// reverse. The two collections cannot share one declaration.
struct IZTElementalResults : IDispatch {
  static constexpr IID iid = IID_IZTElementalResults;
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT get_Item(LONG index, VARIANT* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};

struct IZTElementalResult : IDispatch {
  static constexpr IID iid = IID_IZTElementalResult;
  virtual HRESULT get_CalculatedMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_DoubleBondEquivalent(FLOAT* pVal) = 0;
  // The three errors are plain DOUBLEs that differ in scale. As a measure, 0.001 Da at mass 500 is
  // 1 mDa and 2 ppm.
  virtual HRESULT get_AbsoluteError(DOUBLE* pVal) = 0;
  virtual HRESULT get_mDaError(DOUBLE* pVal) = 0;
  virtual HRESULT get_ppmError(DOUBLE* pVal) = 0;
  virtual HRESULT get_Formula(BSTR* pVal) = 0;
};

struct IZTIsoCluster : IDispatch {
  static constexpr IID iid = IID_IZTIsoCluster;
  virtual HRESULT Compute(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                          IDispatch* piMS, LONG* nPeaks) = 0;
  // The electron flag follows the output pointer, so the count is not the last argument. The
  // formula comes before the adduct, the reverse of the order in IZTMSDeisotope, and because both
  // are BSTR the compiler accepts either order.
  virtual HRESULT ComputeCharged(BSTR Formula, DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution,
                                 IDispatch* piMS, BSTR adduct, LONG chargeState, LONG* nPeaks,
                                 VARIANT_BOOL bvAccountForElectrons) = 0;
  virtual HRESULT put_ElementData(IDispatch* newVal) = 0;
  virtual HRESULT ClearFormulae() = 0;
  // Formulas are gathered one call at a time with their relative amounts. ComputeFormulae takes no
  // formula itself and works from this list, so call ClearFormulae before starting an unrelated
  // mixture.
  virtual HRESULT AddFormula(BSTR Formula, BSTR adduct, LONG chargeState, DOUBLE relativeAmount) = 0;
  virtual HRESULT ComputeFormulae(DOUBLE threshold, VARIANT_BOOL bvResolutionInDa, DOUBLE resolution, IDispatch* piMS,
                                  LONG* nPeaks, VARIANT_BOOL bvAccountForElectrons) = 0;
};

// The spectrum carrier of every toolkit spectrum operation.
struct IZTMassSpectrum : IDispatch {
  static constexpr IID iid = IID_IZTMassSpectrum;
  virtual HRESULT get_Description(BSTR* pVal) = 0;
  virtual HRESULT put_Description(BSTR newVal) = 0;
  // The base peak, intensity and mass extremes have no setters. They can be changed only by
  // changing the points.
  virtual HRESULT get_BasePeakMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_BasePeakIntensity(FLOAT* pVal) = 0;
  // The total is a DOUBLE while single intensities are FLOAT, which holds whole numbers exactly
  // only up to 16,777,216. Copying the total into a FLOAT can lose counts.
  virtual HRESULT get_TotalIntensity(DOUBLE* pVal) = 0;
  virtual HRESULT get_MaximumIntensity(FLOAT* pVal) = 0;
  virtual HRESULT get_MinimumIntensity(FLOAT* pVal) = 0;
  virtual HRESULT get_MaxIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) = 0;
  virtual HRESULT get_MinIntensityInMassRange(DOUBLE lowMass, DOUBLE highMass, FLOAT* pVal) = 0;
  // Limits here are point indices, while the mass versions above take DOUBLE masses. A mass of
  // 500.7 passed to this method converts to index 500 with at most a warning.
  virtual HRESULT get_MaxIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) = 0;
  virtual HRESULT get_MinIntensityInPointRange(LONG lowPt, LONG highPt, FLOAT* pVal) = 0;
  virtual HRESULT get_MaximumMass(DOUBLE* pVal) = 0;
  virtual HRESULT get_MinimumMass(DOUBLE* pVal) = 0;
  virtual HRESULT MassRange(DOUBLE* low, DOUBLE* high) = 0;
  virtual HRESULT get_Count(LONG* pVal) = 0;
  virtual HRESULT put_Count(LONG newVal) = 0;
  virtual HRESULT get_Mass(LONG index, DOUBLE* pVal) = 0;
  virtual HRESULT put_Mass(LONG index, DOUBLE newVal) = 0;
  virtual HRESULT get_Intensity(LONG index, FLOAT* pVal) = 0;
  virtual HRESULT put_Intensity(LONG index, FLOAT newVal) = 0;
  virtual HRESULT get_Color(LONG index, SHORT* pVal) = 0;
  virtual HRESULT put_Color(LONG index, SHORT newVal) = 0;
  virtual HRESULT get_Flags(LONG index, SHORT* pVal) = 0;
  virtual HRESULT put_Flags(LONG index, SHORT newVal) = 0;
  // Attached data is a 32-bit LONG for each point. A 64-bit pointer does not fit, so such a client
  // must store an index or a handle.
  virtual HRESULT get_AttachedData(LONG index, LONG* pVal) = 0;
  virtual HRESULT put_AttachedData(LONG index, LONG newVal) = 0;
  virtual HRESULT get_UsesColor(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_UsesColor(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_UsesFlags(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_UsesFlags(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_UsesAttachedData(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_UsesAttachedData(VARIANT_BOOL newVal) = 0;
  // The array properties move a whole column in one call, instead of one call per point. The
  // caller clears the VARIANT it receives.
  virtual HRESULT get_MassArray(VARIANT* pVal) = 0;
  virtual HRESULT put_MassArray(VARIANT newVal) = 0;
  virtual HRESULT get_IntensityArray(VARIANT* pVal) = 0;
  virtual HRESULT put_IntensityArray(VARIANT newVal) = 0;
  virtual HRESULT get_ColorArray(VARIANT* pVal) = 0;
  virtual HRESULT put_ColorArray(VARIANT newVal) = 0;
  virtual HRESULT get_FlagsArray(VARIANT* pVal) = 0;
  virtual HRESULT put_FlagsArray(VARIANT newVal) = 0;
  virtual HRESULT get_AttachedDataArray(VARIANT* pVal) = 0;
  virtual HRESULT put_AttachedDataArray(VARIANT newVal) = 0;
  virtual HRESULT SetEqualTo(IDispatch* piMS) = 0;
  virtual HRESULT get_IsCentroid(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_IsCentroid(VARIANT_BOOL newVal) = 0;
  // The three callbacks can be set but not read back, and they are typed as IDispatch. An adapter
  // placed in the wrong property therefore still compiles, although the argument lists of the
  // callbacks differ.
  virtual HRESULT put_DataDestroyCallback(IDispatch* newVal) = 0;
  virtual HRESULT put_DataMergeCallback(IDispatch* newVal) = 0;
  virtual HRESULT put_DataCopyCallback(IDispatch* newVal) = 0;
  virtual HRESULT get_MSOrder(SHORT* pVal) = 0;
  virtual HRESULT put_MSOrder(SHORT newVal) = 0;
  virtual HRESULT get_ParentMZ(DOUBLE* pVal) = 0;
  virtual HRESULT put_ParentMZ(DOUBLE newVal) = 0;
  virtual HRESULT get_ParentChargeState(SHORT* pVal) = 0;
  virtual HRESULT put_ParentChargeState(SHORT newVal) = 0;
  virtual HRESULT get_Polarity(MSPolarity* pVal) = 0;
  virtual HRESULT put_Polarity(MSPolarity newVal) = 0;
  // The index comes back through the pointer, while the HRESULT tells only whether the call
  // worked. Check it before using the index.
  virtual HRESULT ClosestPointIndexToMass(DOUBLE Mass, VARIANT_BOOL bIndexLess, LONG* pIndex) = 0;
};

// Implemented by the client library around a caller's attached-data functions; the server calls `Call` through
// the first slot after IDispatch's and ignores its result.
struct IZTDataDestroyCallback : IDispatch {
  static constexpr IID iid = IID_IZTDataDestroyCallback;
  virtual HRESULT Call(LONG data) = 0;
};
struct IZTDataMergeCallback : IDispatch {
  static constexpr IID iid = IID_IZTDataMergeCallback;
  // With the result ignored, an adapter cannot report failure through it. It has to store a usable
  // value in merged on every path, or the server is left with whatever was there.
  virtual HRESULT Call(LONG data1, LONG data2, LONG* merged) = 0;
};
struct IZTDataCopyCallback : IDispatch {
  static constexpr IID iid = IID_IZTDataCopyCallback;
  virtual HRESULT Call(LONG data, LONG* copy) = 0;
};

// Implemented by the client library around a caller's progress function; the server calls `Call` through the
// first slot after IDispatch's.
struct IZTProgressCallback : IDispatch {
  static constexpr IID iid = IID_IZTProgressCallback;
  // Continuing or stopping is answered through goOn rather than the HRESULT. Write VARIANT_TRUE or
  // VARIANT_FALSE on every path.
  virtual HRESULT Call(LONG tries, LONG totalResults, VARIANT_BOOL* goOn) = 0;
};
