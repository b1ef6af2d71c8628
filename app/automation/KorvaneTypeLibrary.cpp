/*
 * Holds the object model as two tables and answers lookups by linear search. The enumerations are
 * constant data, while the class list is built on first use and stays writable so that Describe
 * can fill in an entry later. Names are compared without regard to case through SameName, and ids
 * and values are compared exactly. Results are pointers and spans into these tables, so they stay
 * usable only as long as entries are neither added nor removed at run time. Where several entries
 * could match, table order decides.
 */
#include "app/automation/KorvaneTypeLibrary.h"

#include "app/automation/CAutoApp.h"
#include "app/automation/CAutoChro.h"
#include "app/automation/CAutoSpec.h"
#include "app/automation/CAutoColl.h"
#include "app/automation/CAutoDoc.h"
#include "app/automation/CAutoPeaks.h"
#include "app/automation/CAutoSample.h"
#include "app/automation/CAutoSetups.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace korvane::automation {

namespace {

// clang-format off
constexpr KvConstant kKvInstrumentStringParamType[] = {{"kvSampleWell", 0}, {"kvPlateID", 1}, {"kvInstrumentName", 2}, {"kvSerialNumber", 3}, {"kvPlateTypeFilename", 4}, {"kvLabName", 5}};
// The spellings here are the ones FindConstant matches apart from case, so changing one breaks
// macros that use it.
constexpr KvConstant kKvInstrumentSettingType[] = {{"kvNozzlePotential", 0}, {"kvMinimumAnalyzerMass", 1}, {"kvMaximumAnalyzerMass", 2}, {"kvSkimmer1Potential", 3}, {"kvSpectrumXPosAbs", 4}, {"kvSpectrumYPosAbs", 5}, {"kvSpectrumXPosRel", 6}, {"kvSpectrumYPosRel", 7}, {"kvPulsesAccepted", 8}, {"kvDigitizerStartTime", 9}, {"kvDigitzerBinSize", 10}, {"kvSourcePressure", 11}, {"kvMirrorPressure", 12}, {"kvTC2Pressure", 13}, {"kvPreCursorIon", 14}};
// Only 0 has a name here; ConstantName answers null for other values.
constexpr KvConstant kKvInstrumentStateType[] = {{"kvIonMode", 0}};
constexpr KvConstant kKvIonModeState[] = {{"kvIonModeOff", 0}, {"kvIonModePositive", 1}, {"kvIonModeNegative", 2}};
constexpr KvConstant kKvSpectrumType[] = {{"kvUnknownSpecType", 0}, {"kvLinear", 1}, {"kvReflector", 2}, {"kvPSD", 3}, {"kvMSMS", 4}};
// Numbers repeat from one enumeration to the next: 1 is kvSmoothFilterSavitzkyGolay here and
// kvLinear in KvSpectrumType. That is why ConstantName needs the enumeration's name as well as the
// value.
constexpr KvConstant kKvSmoothFilterType[] = {{"kvSmoothFilterGaussian", 0}, {"kvSmoothFilterSavitzkyGolay", 1}};
constexpr KvConstant kKvSampleType[] = {{"kvSampleTypeSample", 0}, {"kvSampleTypeStandard", 1}, {"kvSampleTypeQC", 2}, {"kvSampleTypeSolvent", 3}, {"kvSampleTypeBlank", 4}, {"kvSampleTypeDoubleBlank", 5}};
constexpr KvConstant kKvPeakWidthMode[] = {{"kvPeakWidthManualMode", 0}, {"kvPeakWidthAutoMode", 1}};
constexpr KvConstant kKvPeakIntMode[] = {{"kvPeakIntegrationValleyToBaseline", 0}, {"kvPeakIntegrationValleyToValley", 1}};
constexpr KvConstant kKvBaselineMode[] = {{"kvBaselineManualMode", 0}, {"kvBaselineAutoMode", 1}};
// Each value is a separate bit, so flags can be combined: kvEventFlagPosNeg with kvEventFlagUser1
// is 1 + 4 = 5. ConstantName compares whole values and therefore finds no name for 5. A further
// flag would need the next free bit, 1024.
constexpr KvConstant kKvEventFlag[] = {{"kvEventFlagPosNeg", 1}, {"kvEventFlagInSrcCID", 2}, {"kvEventFlagUser1", 4}, {"kvEventFlagUser2", 8}, {"kvEventFlagUser3", 16}, {"kvEventFlagUser4", 32}, {"kvEventFlagUser5", 64}, {"kvEventFlagUser6", 128}, {"kvEventFlagUser7", 256}, {"kvEventFlagUser8", 512}};
// The kvDAD names continue the same numbering, so 6 is kvChroTraceNozzleTemp and 7 is
// kvDADChroTraceTAC. Inserting a trace in the middle would shift the values after it.
constexpr KvConstant kKvChroTraceType[] = {{"kvChroTraceTIC", 0}, {"kvChroTraceBPI", 1}, {"kvChroTraceUV", 2}, {"kvChroTraceAirTemp", 3}, {"kvChroTraceAnalyzerTemp", 4}, {"kvChroTraceSprayTipPotential", 5}, {"kvChroTraceNozzleTemp", 6}, {"kvDADChroTraceTAC", 7}, {"kvDADChroTraceABS_A", 8}, {"kvDADChroTraceABS_B", 9}, {"kvDADChroTraceABS_C", 10}, {"kvDADChroTraceABS_D", 11}, {"kvDADChroTraceABS_E", 12}};
constexpr KvConstant kKvPeakLabelType[] = {{"kvPeakLabelAll", 0}, {"kvPeakLabelMonoIsotopic", 1}, {"kvPeakLabelMostAbundant", 2}};
// kvChroPeakAll is the number after the last single field, not a sum of bits, so a field added at
// 5 would collide with it.
constexpr KvConstant kKvChroPeakData[] = {{"kvChroPeakApexX", 0}, {"kvChroPeakPeakHeight", 1}, {"kvChroPeakArea", 2}, {"kvChroPeakStart", 3}, {"kvChroPeakEnd", 4}, {"kvChroPeakAll", 5}};
// As in KvChroPeakData, the "all" value follows the last field, here 7.
constexpr KvConstant kKvSpecPeakData[] = {{"kvSpecPeakMass", 0}, {"kvSpecPeakPeakHeight", 1}, {"kvSpecPeakCentroidMass", 2}, {"kvSpecPeakArea", 3}, {"kvSpecPeakChargeState", 4}, {"kvSpecPeakStart", 5}, {"kvSpecPeakEnd", 6}, {"kvSpecPeakAll", 7}};
// The "all" value is -1 here and not 7 as in KvSpecPeakData, because 7 is kvSpecPeak2SNRatio.
// Values 0 to 6 name the same fields in both enumerations, but passing kvSpecPeakAll where this
// one is expected would select a single field.
constexpr KvConstant kKvSpecPeakData2[] = {{"kvSpecPeak2All", -1}, {"kvSpecPeak2Mass", 0}, {"kvSpecPeak2PeakHeight", 1}, {"kvSpecPeak2CentroidMass", 2}, {"kvSpecPeak2Area", 3}, {"kvSpecPeak2ChargeState", 4}, {"kvSpecPeak2Start", 5}, {"kvSpecPeak2End", 6}, {"kvSpecPeak2SNRatio", 7}, {"kvSpecPeak2Quality", 8}, {"kvSpecPeak2Resolution", 9}, {"kvSpecPeak2IsotopeClusterArea", 10}};
// The values jump from 2 to 16, so a value is not an index into the array; lookups have to compare
// the value fields.
constexpr KvConstant kKvSpecPeakFilter[] = {{"kvSpecPeakNoFilter", 1}, {"kvSpecPeakMonoisoFilter", 2}, {"kvSpecPeakChargeStateFilter", 16}};
constexpr KvConstant kKvTraceReplaceMode[] = {{"kvTraceReplaceActive", 0}, {"kvTraceAddNew", 1}};
// These are bits, and kvChroPeakAttrAll is their sum: 1 + 2 + 4 + 8 = 15. A new attribute would
// need both its own bit and a larger total.
constexpr KvConstant kKvChroPeakLabelAttr[] = {{"kvChroPeakAttrSpecNum", 1}, {"kvChroPeakAttrTime", 2}, {"kvChroPeakAttrHeight", 4}, {"kvChroPeakAttrArea", 8}, {"kvChroPeakAttrAll", 15}};
// kvSpecPeakAttrApex is 0 and so adds no bit: combined with kvSpecPeakAttrArea the result is still
// 2. It can be recognised only by the absence of other bits, and unlike KvChroPeakLabelAttr this
// list has no "all" member.
constexpr KvConstant kKvSpecPeakLabelAttr[] = {{"kvSpecPeakAttrApex", 0}, {"kvSpecPeakAttrCentroid", 1}, {"kvSpecPeakAttrArea", 2}, {"kvSpecPeakAttrChargeState", 4}};
constexpr KvConstant kKvExtractedIonType[] = {{"kvExtractedIonMass", 0}, {"kvExtractedIonWindow", 1}, {"kvExtractedIonNeutralLoss", 2}};
constexpr KvConstant kKvChroXAxisType[] = {{"kvChroXAxisSpecNum", 0}, {"kvChroXAxisTime", 1}};
constexpr KvConstant kKvChroPeakSortOrder[] = {{"kvChroPeakSortSpecNumOrTime", 0}, {"kvChroPeakSortHeight", 1}};
constexpr KvConstant kKvSpecPeakSortOrder[] = {{"kvSpecPeakSortMass", 0}, {"kvSpecPeakSortIntensity", 1}};
constexpr KvConstant kKvSpecCombineMode[] = {{"kvCombineAccumulate", 0}, {"kvCombineAverage", 1}};
constexpr KvConstant kKvCalibrationMethod[] = {{"kvAutoCalibration", 0}, {"kvManualCalibration", 1}};
constexpr KvConstant kKvCalibrationPeakType[] = {{"kvCalibrateApex", 0}, {"kvCalibrateCentroid", 1}};
// Names such as kvNone carry no hint of their enumeration, yet FindConstant searches all
// enumerations at once. A new constant with the same name in a later enumeration would be hidden
// by this one.
constexpr KvConstant kKvCalibrationWeightFactor[] = {{"kvNone", 0}, {"kvInverseWidth", 1}, {"kvHeight", 2}};
constexpr KvConstant kKvIntensityType[] = {{"kvIntensityAbsolute", 0}, {"kvIntensityRelative", 1}};
constexpr KvConstant kKvMassErrorType[] = {{"kvMassErrorDalton", 0}, {"kvMassErrorPPM", 1}};
constexpr KvConstant kKvMassType[] = {{"kvMonoisotopicMass", 0}, {"kvAverageMass", 1}};
constexpr KvConstant kKvElectronState[] = {{"kvElectronBoth", 0}, {"kvElectronOdd", 1}, {"kvElectronEven", 2}};
constexpr KvConstant kKvElementCalcResultType[] = {{"kvElementCalcResultElement", 0}, {"kvElementCalcResultAminoAcid", 1}, {"kvElementCalcResultDNA", 2}, {"kvElementCalcResultRNA", 3}, {"kvElementCalcResultCarbohydrate", 4}};
// The values run parallel to KvElementCalcResultType: 2 is DNA and 4 is carbohydrate in both. The
// names differ, so each must be looked up by its own spelling.
constexpr KvConstant kKvIsotopeCalcFormulaType[] = {{"kvIsotopeCalcElement", 0}, {"kvIsotopeCalcAminoAcid", 1}, {"kvIsotopeCalcDNA", 2}, {"kvIsotopeCalcRNA", 3}, {"kvIsotopeCalcCarbohydrate", 4}};
constexpr KvConstant kKvOutputWindowType[] = {{"kvOutputResult", 0}, {"kvOutputSampleInfo", 1}, {"kvOutputInstrumentSetting", 2}, {"kvOutputElementalAnalysis", 3}, {"kvOutputElementalTarget", 4}, {"kvOutputSpecPeakList", 5}, {"kvOutputChroPeakList", 6}};
constexpr KvConstant kKvNoiseFilterType[] = {{"kvGaussianFilter", 0}, {"kvKPXFilter", 1}, {"kvResolutionFilter", 2}, {"kvNoiseRemoval", 3}};
constexpr KvConstant kKvBackgroundColorType[] = {{"kvBackgroundColorBlack", 0}, {"kvBackgroundColorWhite", 1}};
constexpr KvConstant kKvDocumentType[] = {{"kvUnknown", 0}, {"kvOsprey", 1}, {"kvVantor", 2}, {"kvTOFTOF", 3}};
constexpr KvConstant kKvPreferenceType[] = {{"kvGraphicAndProcessingSetting", 0}, {"kvGraphicSettingsOnly", 1}, {"kvProcessingSettingsOnly", 2}};
constexpr KvConstant kKvDualOpType[] = {{"kvDualAddOp", 0}, {"kvDualSubOp", 1}, {"kvDualCompareOp", 2}, {"kvDualAndOp", 3}, {"kvDualOrOp", 4}, {"kvDualNotOp", 5}};
// An array above becomes visible to lookups only through its entry here. The spans refer to the
// constant arrays without copying them, and the order of the entries is the order in which
// FindConstant searches.
constexpr KvEnum kEnums[] = {
    {"KvInstrumentStringParamType", kKvInstrumentStringParamType},
    {"KvInstrumentSettingType", kKvInstrumentSettingType},
    {"KvInstrumentStateType", kKvInstrumentStateType},
    {"KvIonModeState", kKvIonModeState},
    {"KvSpectrumType", kKvSpectrumType},
    {"KvSmoothFilterType", kKvSmoothFilterType},
    {"KvSampleType", kKvSampleType},
    {"KvPeakWidthMode", kKvPeakWidthMode},
    {"KvPeakIntMode", kKvPeakIntMode},
    {"KvBaselineMode", kKvBaselineMode},
    {"KvEventFlag", kKvEventFlag},
    {"KvChroTraceType", kKvChroTraceType},
    {"KvPeakLabelType", kKvPeakLabelType},
    {"KvChroPeakData", kKvChroPeakData},
    {"KvSpecPeakData", kKvSpecPeakData},
    {"KvSpecPeakData2", kKvSpecPeakData2},
    {"KvSpecPeakFilter", kKvSpecPeakFilter},
    {"KvTraceReplaceMode", kKvTraceReplaceMode},
    {"KvChroPeakLabelAttr", kKvChroPeakLabelAttr},
    {"KvSpecPeakLabelAttr", kKvSpecPeakLabelAttr},
    {"KvExtractedIonType", kKvExtractedIonType},
    {"KvChroXAxisType", kKvChroXAxisType},
    {"KvChroPeakSortOrder", kKvChroPeakSortOrder},
    {"KvSpecPeakSortOrder", kKvSpecPeakSortOrder},
    {"KvSpecCombineMode", kKvSpecCombineMode},
    {"KvCalibrationMethod", kKvCalibrationMethod},
    {"KvCalibrationPeakType", kKvCalibrationPeakType},
    {"KvCalibrationWeightFactor", kKvCalibrationWeightFactor},
    {"KvIntensityType", kKvIntensityType},
    {"KvMassErrorType", kKvMassErrorType},
    {"KvMassType", kKvMassType},
    {"KvElectronState", kKvElectronState},
    {"KvElementCalcResultType", kKvElementCalcResultType},
    {"KvIsotopeCalcFormulaType", kKvIsotopeCalcFormulaType},
    {"KvOutputWindowType", kKvOutputWindowType},
    {"KvNoiseFilterType", kKvNoiseFilterType},
    {"KvBackgroundColorType", kKvBackgroundColorType},
    {"KvDocumentType", kKvDocumentType},
    {"KvPreferenceType", kKvPreferenceType},
    {"KvDualOpType", kKvDualOpType},
};
// clang-format on

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many characters from b
  // as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, so a char is made unsigned
           // before the call.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Gives classes of different types one plain function signature that fits CoclassInfo::table. The
// table is fetched when the pointer is called, not when the list is built, and its address is
// handed out, so Dispatch() must return a reference to something that lasts.
template <class T>
const com::DispatchTable* TableOf() {
  return &T::Dispatch();
}

// Fills one entry from positional arguments. The defaults describe a class without a dual
// interface: null name, IID_NULL, count 0, no table and an empty order. The two adjacent flags are
// easy to confuse: `hidden` belongs to the coclass and `dualHidden` to the dual interface.
CoclassInfo Coclass(const char* name, const CLSID& clsid, bool hidden, const char* dispatchName, const IID& dispatchIid,
                    const char* dualName = nullptr, const IID& dualIid = IID_NULL, bool dualHidden = false,
                    int dualCount = 0, const com::DispatchTable* (*table)() = nullptr,
                    std::span<const char* const> dualOrder = {}) {
  CoclassInfo info;
  info.name = name;
  info.clsid = clsid;
  info.hidden = hidden;
  info.dispatchName = dispatchName;
  info.dispatchIid = dispatchIid;
  info.dualName = dualName;
  info.dualIid = dualIid;
  info.dualHidden = dualHidden;
  info.dualCount = dualCount;
  info.table = table;
  // Only the span is stored, so the array of names behind it must outlive the list.
  info.dualOrder = dualOrder;
  return info;
}

// The list is a local static, so it is built on the first call, even if that call comes from
// another file's static initialisation. Building it calls DualOrder() of the classes that have
// one, while their table functions are only stored. The reference is not const because Describe
// edits entries in place.
std::vector<CoclassInfo>& Classes() {
  static std::vector<CoclassInfo> classes{
      Coclass("Application", CLSID_Application, false, "IAutoApp", IID_IAutoApp, "IDualAutoApp", IID_IDualAutoApp,
              false, 47, &TableOf<CAutoApp>, CAutoApp::DualOrder()),
      Coclass("Documents", CLSID_Documents, false, "IAutoColl", IID_IAutoColl, "IDualAutoColl", IID_IDualAutoColl,
              false, 10, &TableOf<CAutoColl>, CAutoColl::DualOrder()),
      Coclass("Document", CLSID_Document, false, "IAutoDoc", IID_IAutoDoc, "IDualAutoDoc", IID_IDualAutoDoc, false, 38,
              &TableOf<CAutoDoc>, CAutoDoc::DualOrder()),
      Coclass("ChroView", CLSID_ChroView, false, "IAutoChro", IID_IAutoChro, "IDualAutoChro", IID_IDualAutoChro, false,
              61, &TableOf<CAutoChro>, CAutoChro::DualOrder()),
      Coclass("SpecView", CLSID_SpecView, false, "IAutoSpec", IID_IAutoSpec, "IDualAutoSpec", IID_IDualAutoSpec, false,
              88, &TableOf<CAutoSpec>, CAutoSpec::DualOrder()),
      Coclass("ChroPeaks", CLSID_ChroPeaks, true, "IAutoChroPeak", IID_IAutoChroPeak, "IDualAutoChroPeak",
              IID_IDualAutoChroPeak, true, 23, &TableOf<CAutoChroPeak>, CAutoChroPeak::DualOrder()),
      Coclass("SpecPeaks", CLSID_SpecPeaks, true, "IAutoSpecPeak", IID_IAutoSpecPeak, "IDualAutoSpecPeak",
              IID_IDualAutoSpecPeak, true, 27, &TableOf<CAutoSpecPeak>, CAutoSpecPeak::DualOrder()),
      Coclass("Sample", CLSID_Sample, false, "IAutoSample", IID_IAutoSample, "IDualAutoSample", IID_IDualAutoSample,
              false, 12, &TableOf<CAutoSample>, CAutoSample::DualOrder()),
      Coclass("ChroSetup", CLSID_ChroSetup, false, "IAutoChroSetup", IID_IAutoChroSetup, "IDualAutoChroSetup",
              IID_IDualAutoChroSetup, false, 21, &TableOf<CAutoChroSetup>, CAutoChroSetup::DualOrder()),
      Coclass("SpecSetup", CLSID_SpecSetup, false, "IAutoSpecSetup", IID_IAutoSpecSetup, "IDualAutoSpecSetup",
              IID_IDualAutoSpecSetup, false, 79, &TableOf<CAutoSpecSetup>, CAutoSpecSetup::DualOrder()),
      Coclass("InstrumentSettings", CLSID_InstrumentSettings, false, "IAutoInstrumentSettings",
              IID_IAutoInstrumentSettings, "IDualAutoInstrumentSettings", IID_IDualAutoInstrumentSettings, false, 6,
              &TableOf<CAutoInstrumentSettings>, CAutoInstrumentSettings::DualOrder()),
      // Described for completeness; served elsewhere or not at all.
      Coclass("OldDocument", CLSID_OldDocument, true, "IKorvaneDoc", IID_IKorvaneDoc),
      Coclass("VBAKorvaneDoc", CLSID_VBAKorvaneDoc, true, "IVBAKorvaneDoc", IID_IVBAKorvaneDoc),
      Coclass("VBAGlobal", CLSID_VBAGlobal, false, "IVBAGlobal", IID_IVBAGlobal),
  };
  return classes;
}

}  // namespace

std::span<const KvEnum> KorvaneTypeLibrary::Enums() { return kEnums; }

// Null means that no enumeration has the name. Otherwise the pointer leads into the constant table
// and must not be freed.
const KvEnum* KorvaneTypeLibrary::FindEnum(std::string_view name) {
  for (const KvEnum& e : kEnums)
    if (SameName(e.name, name)) return &e;
  return nullptr;
}

// The result is optional because 0 is a real value: "kvLinear" gives 1 and "KVUNKNOWNSPECTYPE"
// gives 0, while an unknown name gives no value at all.
std::optional<LONG> KorvaneTypeLibrary::FindConstant(std::string_view name) {
  for (const KvEnum& e : kEnums)
    for (const KvConstant& c : e.members)
      if (SameName(c.name, name)) return c.value;
  return std::nullopt;
}

// An unknown enumeration and an unknown value both give null, so callers cannot tell them apart.
// For "KvSpecPeakData2", -1 gives "kvSpecPeak2All" and 11 gives null.
const char* KorvaneTypeLibrary::ConstantName(std::string_view enumName, LONG value) {
  if (const KvEnum* e = FindEnum(enumName))
    for (const KvConstant& c : e->members)
      if (c.value == value) return c.name;
  return nullptr;
}

// The qualified name is needed: inside the class, plain Classes() would mean this function itself.
// Callers get a read-only view of the list.
std::span<const CoclassInfo> KorvaneTypeLibrary::Classes() { return automation::Classes(); }

// The interface names are checked for null first, since a string_view must not be made from a null
// pointer; VBAGlobal, for example, has no dual name. "Document", "IAutoDoc" and "IDualAutoDoc" all
// lead to the same entry.
const CoclassInfo* KorvaneTypeLibrary::FindClass(std::string_view name) {
  for (const CoclassInfo& c : automation::Classes())
    if (SameName(c.name, name) || (c.dispatchName && SameName(c.dispatchName, name)) ||
        (c.dualName && SameName(c.dualName, name)))
      return &c;
  return nullptr;
}

// An interface id counts only when its name is set. Entries without a dual interface hold IID_NULL
// as their dual id, and without the check a search for IID_NULL would answer OldDocument.
const CoclassInfo* KorvaneTypeLibrary::FindClass(REFIID id) {
  for (const CoclassInfo& c : automation::Classes())
    if (c.clsid == id || (c.dispatchName && c.dispatchIid == id) || (c.dualName && c.dualIid == id)) return &c;
  return nullptr;
}

// Replaces the table and the order of the entry with this class id; names, ids, hidden flags and
// dualCount stay as listed. An id that is not in the list changes nothing and is not reported, so
// a new class needs an entry in Classes() first.
void KorvaneTypeLibrary::Describe(REFCLSID clsid, const com::DispatchTable* (*table)(),
                                  std::span<const char* const> dualOrder) {
  for (CoclassInfo& c : automation::Classes())
    if (c.clsid == clsid) {
      // The function pointer replaces the stored one, so a null argument takes the table away
      // again.
      c.table = table;
      // The names are not copied; the caller's array must last as long as the list is used.
      c.dualOrder = dualOrder;
    }
}

}  // namespace korvane::automation
