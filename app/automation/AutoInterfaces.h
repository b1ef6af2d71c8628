// The object model's identities and dual interfaces: one coclass, one dispatch interface (late binding only) and one
// dual interface per class. Dual methods are declared in their interface-description order, which is the vtable
// order early-bound clients rely on.
#pragma once

#include "platform/com/OleAuto.h"

// ---- identities ----
inline constexpr GUID LIBID_Korvane{0xCFCA9CB4, 0xE3B2, 0x49C3, {0x95, 0xAA, 0x88, 0x81, 0x7E, 0x7E, 0xCF, 0xBE}};
// The value is the contract, not the name: registrations and compiled clients hold these bytes, so
// one changed digit makes the class or interface unfindable for them. As inline constexpr objects
// the constants can be defined in a header that many sources include and still be one object each.
inline constexpr GUID CLSID_Application{0x3DE41F45, 0x5CCE, 0x40C3, {0xB4, 0xB6, 0x59, 0xAD, 0x47, 0x38, 0x3E, 0x58}};
inline constexpr GUID IID_IAutoApp{0x9E8E65EA, 0xC310, 0x4DD4, {0x9C, 0x1B, 0x21, 0x24, 0x35, 0x7A, 0x24, 0x15}};
// The IDual identities are the ones the structs below carry as `iid`. A QueryInterface answered
// for one of them must return a pointer with exactly that struct's vtable.
inline constexpr GUID IID_IDualAutoApp{0xF8EDA887, 0x1E38, 0x4E80, {0x85, 0xDE, 0x13, 0x87, 0x35, 0x35, 0xA8, 0x9A}};
// Class and interface names differ here: Documents goes with the Coll interfaces, as get_Documents
// returning IDualAutoColl shows. Likewise ChroView goes with Chro and ChroPeaks with ChroPeak, so
// match the groups by position and not by name.
inline constexpr GUID CLSID_Documents{0x51293A54, 0x2F89, 0x4B00, {0x9E, 0xC4, 0x7D, 0x66, 0x25, 0x86, 0x0B, 0x3A}};
inline constexpr GUID IID_IAutoColl{0xC0698939, 0x24BE, 0x440F, {0xAE, 0x5B, 0xA2, 0x65, 0xDA, 0xEF, 0xC0, 0x09}};
inline constexpr GUID IID_IDualAutoColl{0x215DF52F, 0x27EF, 0x46CB, {0x95, 0x91, 0x4B, 0x09, 0xC0, 0xC6, 0x96, 0xA2}};
inline constexpr GUID CLSID_Document{0x80978EFE, 0x5184, 0x4AF0, {0x81, 0x86, 0xBE, 0x15, 0x66, 0x93, 0x9C, 0x97}};
inline constexpr GUID IID_IAutoDoc{0xD9B7C575, 0xD199, 0x4FDE, {0x84, 0xFD, 0x5E, 0x5A, 0x79, 0x66, 0x0A, 0x93}};
inline constexpr GUID IID_IDualAutoDoc{0xFCBE37FC, 0x0162, 0x4BEA, {0xBE, 0x8B, 0xAD, 0x9F, 0x12, 0x8B, 0x33, 0x4A}};
inline constexpr GUID CLSID_ChroView{0x1345E133, 0x0C74, 0x4345, {0xB8, 0x29, 0x1D, 0xDB, 0x49, 0x27, 0x0F, 0x31}};
inline constexpr GUID IID_IAutoChro{0xE2593495, 0xE207, 0x4693, {0x9F, 0x83, 0x6D, 0x39, 0x44, 0xB7, 0xDE, 0x36}};
inline constexpr GUID IID_IDualAutoChro{0x79D7D8C2, 0xBA3E, 0x4802, {0xA5, 0xA6, 0x7B, 0x16, 0xFE, 0xF0, 0x22, 0x69}};
inline constexpr GUID CLSID_SpecView{0x5BC53406, 0x8F7B, 0x4792, {0xAC, 0xF6, 0xD4, 0x96, 0xC1, 0xE3, 0xEB, 0x17}};
inline constexpr GUID IID_IAutoSpec{0x8C0E33D7, 0x3BB9, 0x4625, {0xB1, 0x47, 0x90, 0x99, 0xB7, 0xF9, 0x3A, 0x9F}};
inline constexpr GUID IID_IDualAutoSpec{0x70F0E545, 0x6AF9, 0x46DA, {0xAD, 0xCF, 0x13, 0x94, 0x1A, 0x41, 0x60, 0x36}};
inline constexpr GUID CLSID_ChroPeaks{0xF63A7ED2, 0x61D8, 0x460E, {0xAE, 0x5B, 0x9E, 0x8A, 0x8D, 0xC8, 0x88, 0x72}};
inline constexpr GUID IID_IAutoChroPeak{0xE957FC5F, 0xE34B, 0x41C4, {0xBD, 0x4C, 0x24, 0x8E, 0x2A, 0x6F, 0x9A, 0xD7}};
inline constexpr GUID IID_IDualAutoChroPeak{
    0xD0CB8466, 0xE589, 0x4C84, {0x99, 0xAF, 0x7E, 0xD8, 0x09, 0x5A, 0x88, 0xEB}};
inline constexpr GUID CLSID_SpecPeaks{0xDFEFD40B, 0x3D4B, 0x4B71, {0xB8, 0x0B, 0x8B, 0x67, 0x5B, 0x51, 0x5E, 0xD5}};
inline constexpr GUID IID_IAutoSpecPeak{0x474E109D, 0xE8A9, 0x4ED9, {0x84, 0x0A, 0x70, 0x4D, 0x0A, 0x0D, 0xE8, 0x47}};
inline constexpr GUID IID_IDualAutoSpecPeak{
    0x41C054EB, 0x3F0B, 0x496D, {0x89, 0xF2, 0x82, 0x93, 0xDB, 0xDF, 0x6E, 0x64}};
inline constexpr GUID CLSID_Sample{0x4C913D4C, 0x2C31, 0x44F3, {0xB5, 0xC1, 0xFE, 0x00, 0xC0, 0xFC, 0x8E, 0xE2}};
inline constexpr GUID IID_IAutoSample{0x4EEC14EE, 0x975D, 0x4BED, {0xBA, 0xB6, 0x79, 0x6A, 0x00, 0xE9, 0x20, 0x7F}};
inline constexpr GUID IID_IDualAutoSample{0x2F4B7061, 0x03CB, 0x4AE7, {0xAE, 0x1F, 0x9C, 0xF8, 0x7A, 0x6C, 0x93, 0x09}};
inline constexpr GUID CLSID_ChroSetup{0xA9EC75FA, 0x6757, 0x479B, {0xA8, 0xDF, 0x33, 0x7B, 0x45, 0x00, 0xD7, 0x10}};
inline constexpr GUID IID_IAutoChroSetup{0x19954B70, 0x4662, 0x4342, {0x8C, 0x8F, 0xAF, 0x85, 0xEA, 0x6E, 0x0A, 0x41}};
inline constexpr GUID IID_IDualAutoChroSetup{
    0x938D3490, 0x192E, 0x472D, {0xA3, 0x2D, 0x27, 0xA4, 0x9D, 0xEC, 0xAE, 0x5B}};
inline constexpr GUID CLSID_SpecSetup{0x86440091, 0x6264, 0x4498, {0xBA, 0x47, 0x1A, 0x55, 0x75, 0x4F, 0xFF, 0x87}};
inline constexpr GUID IID_IAutoSpecSetup{0xF5DE6C4F, 0xB1B5, 0x489F, {0xAB, 0x99, 0x35, 0x94, 0xF7, 0xDB, 0x33, 0x8E}};
inline constexpr GUID IID_IDualAutoSpecSetup{
    0x6A4F763A, 0xC9D5, 0x4134, {0x85, 0xA2, 0xE4, 0x62, 0xCB, 0x56, 0x62, 0x79}};
inline constexpr GUID CLSID_InstrumentSettings{
    0x726C9302, 0x4B3D, 0x4A94, {0x9B, 0x4F, 0x16, 0x02, 0xAC, 0x76, 0x93, 0x3A}};
inline constexpr GUID IID_IAutoInstrumentSettings{
    0x82636DA8, 0x0696, 0x4155, {0x9B, 0x91, 0xCC, 0x52, 0xC3, 0x0D, 0xCC, 0xA4}};
inline constexpr GUID IID_IDualAutoInstrumentSettings{
    0x6C3877C7, 0x8D89, 0x4A59, {0xA1, 0x54, 0xF5, 0xC6, 0xCE, 0xDA, 0xAE, 0xE5}};
// The grouping in threes stops here: this class has a single interface identity and no IDual one,
// so no `iid` member below refers to it.
inline constexpr GUID CLSID_OldDocument{0xB79ACA8A, 0xF736, 0x4AA7, {0x93, 0x09, 0x54, 0xB6, 0x3C, 0x0F, 0xEB, 0xA5}};
inline constexpr GUID IID_IKorvaneDoc{0x94AB5A6D, 0xEA96, 0x4C06, {0x94, 0x4F, 0x40, 0x2B, 0x11, 0x7A, 0xED, 0x16}};
inline constexpr GUID CLSID_VBAKorvaneDoc{0xE9E45CAD, 0xB78C, 0x46B2, {0x9E, 0x6E, 0x7B, 0xCE, 0x94, 0x9E, 0x0D, 0xBB}};
inline constexpr GUID IID_IVBAKorvaneDoc{0xFB7E3CAE, 0x0C0D, 0x4FF4, {0xA5, 0xB1, 0xBD, 0x41, 0x6D, 0xE3, 0xDE, 0xAA}};
// DIID is the usual prefix for a dispatch-only interface. Its members are reached through Invoke
// by DISPID, so it has no vtable order of its own to keep.
inline constexpr GUID DIID_DVBAKorvaneDocEvents{
    0x6D0D955B, 0xA666, 0x4E5A, {0xBC, 0x91, 0xFA, 0xA1, 0x9F, 0xA4, 0xFA, 0xCF}};
inline constexpr GUID CLSID_VBAGlobal{0xA7827A36, 0xF100, 0x421F, {0x9D, 0x42, 0x3B, 0x3E, 0x86, 0xB6, 0xC1, 0x50}};
inline constexpr GUID IID_IVBAGlobal{0xFBC80FC5, 0xE329, 0x46E9, {0xB4, 0xC1, 0xE9, 0x2C, 0x20, 0x85, 0xF9, 0x78}};

// Declared ahead because the interfaces refer to each other in circles: the application hands out
// documents, and a document hands back its application. The signatures use only pointers to these
// types, so incomplete types are enough.
struct IDualAutoApp;
struct IDualAutoColl;
struct IDualAutoDoc;
struct IDualAutoChro;
struct IDualAutoSpec;
struct IDualAutoChroSetup;
struct IDualAutoSpecSetup;
struct IDualAutoSample;
struct IDualAutoInstrumentSettings;
struct IDualAutoChroPeak;
struct IDualAutoSpecPeak;

// VARIANT_BOOL results and arguments are LONG (nonzero is true); enumerations and short arguments are SHORT.
struct IDualAutoApp : IDispatch {
  // Ties the type to its identity, so generic code can write T::iid instead of pairing struct and
  // GUID by hand. Being static, it takes no room in the object and no vtable slot.
  static constexpr IID iid = IID_IDualAutoApp;
  // The base interfaces fill slots 0 to 6 (three methods from IUnknown, four from IDispatch), so
  // this is slot 7 and the table runs to slot 53. Early-bound clients call by slot: a method
  // inserted or moved here shifts those after it, and compiled clients then call the wrong one
  // with no error at bind time. By COM's rules an interface pointer returned through `retval`
  // carries a reference that the caller releases.
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Parent(IDualAutoApp** retval) = 0;
  // By COM's rules the callee allocates a returned string as a BSTR and the caller frees it with
  // SysFreeString, so a literal or a borrowed buffer must not be returned.
  virtual HRESULT get_Name(BSTR* retval) = 0;
  virtual HRESULT get__Name(BSTR* retval) = 0;
  virtual HRESULT get_FullName(BSTR* retval) = 0;
  // In this pair the setter comes first, slot 12, and the getter follows at 13. Test the value
  // against zero: VARIANT_TRUE is -1 while a C++ client may well pass 1, and a comparison with
  // either one misses the other.
  virtual HRESULT put_Visible(LONG value) = 0;
  virtual HRESULT get_Visible(LONG* retval) = 0;
  virtual HRESULT get_Documents(IDualAutoColl** retval) = 0;
  virtual HRESULT get_ActiveDocument(IDualAutoDoc** retval) = 0;
  // An incoming BSTR stays the caller's and is valid just for the call, so an implementation that
  // keeps the text has to copy it. By convention a null BSTR means the same as an empty string.
  virtual HRESULT put_DefaultFilePath(BSTR value) = 0;
  virtual HRESULT get_DefaultFilePath(BSTR* retval) = 0;
  virtual HRESULT get_Path(BSTR* retval) = 0;
  virtual HRESULT put_IsIconic(LONG value) = 0;
  virtual HRESULT get_IsIconic(LONG* retval) = 0;
  // The order flips here: for three pairs, slots 21 to 26, the getter precedes the setter, and
  // from put_EnableProcessingHistory at slot 27 the setter leads again. Reordering a pair for
  // neatness would make a compiled client's get call land in the setter, with its result pointer
  // taken as the value to set.
  virtual HRESULT get_OutputWindowVisible(LONG* retval) = 0;
  virtual HRESULT put_OutputWindowVisible(LONG value) = 0;
  virtual HRESULT get_RestoreSettingsFromFile(LONG* retval) = 0;
  virtual HRESULT put_RestoreSettingsFromFile(LONG value) = 0;
  virtual HRESULT get_OutputWindowAutoVisibility(LONG* retval) = 0;
  virtual HRESULT put_OutputWindowAutoVisibility(LONG value) = 0;
  virtual HRESULT put_EnableProcessingHistory(LONG value) = 0;
  virtual HRESULT get_EnableProcessingHistory(LONG* retval) = 0;
  virtual HRESULT put_FileOpenMacroEnabled(LONG value) = 0;
  virtual HRESULT get_FileOpenMacroEnabled(LONG* retval) = 0;
  virtual HRESULT put_FileCloseMacroEnabled(LONG value) = 0;
  virtual HRESULT get_FileCloseMacroEnabled(LONG* retval) = 0;
  virtual HRESULT put_FileOpenMacro(BSTR value) = 0;
  virtual HRESULT get_FileOpenMacro(BSTR* retval) = 0;
  virtual HRESULT put_FileCloseMacro(BSTR value) = 0;
  virtual HRESULT get_FileCloseMacro(BSTR* retval) = 0;
  // A VARIANT passed by value is still owned by the caller, along with the string, array or object
  // in it. Keeping it takes VariantCopy, which duplicates a string or array and adds a reference
  // to an object; a plain struct copy would leave a pointer that the caller later frees.
  virtual HRESULT put_AppParam1(VARIANT value) = 0;
  virtual HRESULT get_AppParam1(VARIANT* retval) = 0;
  virtual HRESULT put_AppParam2(VARIANT value) = 0;
  virtual HRESULT get_AppParam2(VARIANT* retval) = 0;
  virtual HRESULT put_AutomatedProcessing(LONG value) = 0;
  virtual HRESULT get_AutomatedProcessing(LONG* retval) = 0;
  virtual HRESULT Quit() = 0;
  virtual HRESULT OutputWindowDisplay(SHORT tab) = 0;
  virtual HRESULT OutputWindowPrint(SHORT tab) = 0;
  virtual HRESULT OutputWindowCopy(SHORT tab) = 0;
  virtual HRESULT OutputWindowSort(SHORT tab, SHORT column) = 0;
  virtual HRESULT OutputWindowClear(SHORT tab) = 0;
  virtual HRESULT OutputWindowWrite(SHORT tab, BSTR text) = 0;
  virtual HRESULT PrintAllViews() = 0;
  // Two results leave this call: `names` is an ordinary out argument, while `retval`, in last
  // place, is what a script sees as the value of the call. The HRESULT is a third channel, for
  // errors.
  virtual HRESULT GetAllMacroNames(VARIANT* names, LONG* retval) = 0;
  virtual HRESULT GetAssignedMacroNames(VARIANT* names, LONG* retval) = 0;
  virtual HRESULT RunMacroByName(BSTR name, LONG* retval) = 0;
};

struct IDualAutoColl : IDispatch {
  static constexpr IID iid = IID_IDualAutoColl;
  virtual HRESULT get_Count(LONG* retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Parent(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  // Typed as IUnknown because For Each works that way: the client fetches this property by
  // DISPID_NEWENUM, then queries the returned object for IEnumVARIANT and steps through it.
  virtual HRESULT get__NewEnum(IUnknown** retval) = 0;
  virtual HRESULT Open(BSTR fileName, IDualAutoDoc** retval) = 0;
  virtual HRESULT Close() = 0;
  // The index arrives as a whole VARIANT, so its `vt` has to be examined before its value is read.
  // _Item has the same signature but a slot of its own, 15 after Item's 14, and Remove takes a
  // plain LONG.
  virtual HRESULT Item(VARIANT index, IDualAutoDoc** retval) = 0;
  virtual HRESULT _Item(VARIANT index, IDualAutoDoc** retval) = 0;
  virtual HRESULT Remove(LONG index) = 0;
};

struct IDualAutoDoc : IDispatch {
  static constexpr IID iid = IID_IDualAutoDoc;
  // The document is the hub of the object tree: a client reaches the views, sample, setups and
  // instrument settings from here, and get_Parent on Chro, Sample, InstrumentSettings and both
  // setups is typed to lead back to IDualAutoDoc. The table runs from slot 7 to slot 44.
  virtual HRESULT get_ChroView(IDualAutoChro** retval) = 0;
  virtual HRESULT get_SpecView(IDualAutoSpec** retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_FullName(BSTR* retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  // A document's parent is the collection and not the application, so climbing to the top takes
  // get_Parent twice, while get_Application does it in one call. get_Collection at slot 18 has the
  // same result type as this getter.
  virtual HRESULT get_Parent(IDualAutoColl** retval) = 0;
  virtual HRESULT get_Path(BSTR* retval) = 0;
  virtual HRESULT get_Sample(IDualAutoSample** retval) = 0;
  virtual HRESULT get_AcqDateTime(BSTR* retval) = 0;
  virtual HRESULT get_ChroSetup(IDualAutoChroSetup** retval) = 0;
  virtual HRESULT get_SpecSetup(IDualAutoSpecSetup** retval) = 0;
  virtual HRESULT get_Collection(IDualAutoColl** retval) = 0;
  virtual HRESULT get_InstrumentSettings(IDualAutoInstrumentSettings** retval) = 0;
  // Four pairs at slots 20 to 27. A fifth placed directly after them would shift get_DocumentType
  // and the rest of the table.
  virtual HRESULT put_MacroParam1(VARIANT value) = 0;
  virtual HRESULT get_MacroParam1(VARIANT* retval) = 0;
  virtual HRESULT put_MacroParam2(VARIANT value) = 0;
  virtual HRESULT get_MacroParam2(VARIANT* retval) = 0;
  virtual HRESULT put_MacroParam3(VARIANT value) = 0;
  virtual HRESULT get_MacroParam3(VARIANT* retval) = 0;
  virtual HRESULT put_MacroParam4(VARIANT value) = 0;
  virtual HRESULT get_MacroParam4(VARIANT* retval) = 0;
  virtual HRESULT get_DocumentType(SHORT* retval) = 0;
  virtual HRESULT Close() = 0;
  virtual HRESULT Activate() = 0;
  // A VARIANT can stand for an argument the client left out: it then arrives as VT_ERROR holding
  // DISP_E_PARAMNOTFOUND, which a SHORT could not express. Look for that marker before converting
  // to a number.
  virtual HRESULT Print(VARIANT from, VARIANT to, VARIANT copies) = 0;
  // Success has two layers: the HRESULT says whether the call itself ran, and `retval` carries its
  // result. Test the HRESULT first, since `retval` need not be set when the call fails.
  virtual HRESULT SavePreferences(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT RestorePreferences(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT ConvertDataToASCII(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT ConvertDataToCentroid(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT RunAssignedMacro(SHORT macroId, LONG* retval) = 0;
  virtual HRESULT SetGraphicDefault(SHORT background) = 0;
  virtual HRESULT RestorePreferences2(BSTR fileName, SHORT preferenceType, LONG* retval) = 0;
  virtual HRESULT ExportConfiguration(BSTR fileName, LONG* retval) = 0;
  // These two getters stand among the methods, at slots 40 and 41; moving them up beside
  // get_ChroView would renumber the slots in between.
  virtual HRESULT get_IsChroViewOpen(LONG* retval) = 0;
  virtual HRESULT get_IsSpecViewOpen(LONG* retval) = 0;
  virtual HRESULT RestoreChroView(LONG* retval) = 0;
  virtual HRESULT RestoreSpecView(LONG* retval) = 0;
  virtual HRESULT ConvertDataToJCAMPDX(BSTR fileName, LONG* retval) = 0;
};

// Enumerated arguments are SHORT; EventFlag (a long through the dispatch interface) is LONG.
struct IDualAutoChro : IDispatch {
  static constexpr IID iid = IID_IDualAutoChro;
  // The table runs from slot 7 to slot 67. Argument widths are part of it: a SHORT fills only the
  // low 16 bits of its register or stack place, so code reading a LONG there could pick up stray
  // upper bits.
  virtual HRESULT put_DestinationTrace(SHORT value) = 0;
  virtual HRESULT get_DestinationTrace(SHORT* retval) = 0;
  virtual HRESULT put_ActiveTrace(SHORT value) = 0;
  virtual HRESULT get_ActiveTrace(SHORT* retval) = 0;
  virtual HRESULT get_RawDataSize(LONG* retval) = 0;
  // The two ends of the range are set by separate calls, so there is a state in between. Moving
  // from 1..2 to 5..6 with the minimum first hands over a minimum of 5 while the last maximum
  // given is still 2.
  virtual HRESULT put_DisplayMinX(double value) = 0;
  virtual HRESULT get_DisplayMinX(double* retval) = 0;
  virtual HRESULT put_DisplayMaxX(double value) = 0;
  virtual HRESULT get_DisplayMaxX(double* retval) = 0;
  virtual HRESULT put_XAxisUnits(SHORT value) = 0;
  virtual HRESULT get_XAxisUnits(SHORT* retval) = 0;
  virtual HRESULT put_EventFlag(LONG value) = 0;
  virtual HRESULT get_EventFlag(LONG* retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Parent(IDualAutoDoc** retval) = 0;
  virtual HRESULT put_LinkTraces(LONG value) = 0;
  virtual HRESULT get_LinkTraces(LONG* retval) = 0;
  virtual HRESULT put_OverlayTraces(LONG value) = 0;
  virtual HRESULT get_OverlayTraces(LONG* retval) = 0;
  virtual HRESULT get_NumberOfSegments(SHORT* retval) = 0;
  virtual HRESULT put_ViewMaximized(LONG value) = 0;
  virtual HRESULT get_ViewMaximized(LONG* retval) = 0;
  virtual HRESULT put_ActiveTraceExpanded(LONG value) = 0;
  virtual HRESULT get_ActiveTraceExpanded(LONG* retval) = 0;
  virtual HRESULT get_PeakSettings(IDualAutoChroPeak** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  virtual HRESULT SmoothTrace(LONG* retval) = 0;
  // The data comes back in pData and the call's own result in `retval`. ResultArray::StoreInto
  // clears its target before filling it, so a VARIANT meant for it has to be initialised, for
  // example to VT_EMPTY; stack garbage could be freed as if it were a string or array.
  virtual HRESULT GetRawData(double xStart, double xStop, VARIANT* pData, LONG* retval) = 0;
  // Two SHORTs and then two doubles stand side by side, so swapping data type with sort order, or
  // start with stop, compiles without complaint.
  virtual HRESULT GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                              LONG* retval) = 0;
  virtual HRESULT SaveAs(BSTR fileName, LONG* retval) = 0;
  // The counts are passed beside arrays that carry their own length, so there are two lengths to
  // reconcile before indexing, and a SHORT count ends at 32767 and can be negative.
  // InputArray::Matching pairs two arrays by index, not position: with starts indexed 1 to 3 and
  // ends 0 to 3, skip is 1 - 0 = 1 and the ends at 1 to 3 are used.
  virtual HRESULT CombineSpectra(VARIANT* vSumStart, VARIANT* vSumEnd, SHORT nSumCount, VARIANT* vSubStart,
                                 VARIANT* vSubEnd, SHORT nSubCount, SHORT nMode, double rTolerance, LONG* retval) = 0;
  virtual HRESULT AddTrace(LONG* retval) = 0;
  virtual HRESULT RemoveTrace() = 0;
  virtual HRESULT PrintTrace() = 0;
  virtual HRESULT PrintView() = 0;
  // The answer is a double with no success flag beside it, so a failure has to come back as a
  // failing HRESULT; a number such as 0 could be taken for a real result.
  virtual HRESULT CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) = 0;
  virtual HRESULT CalcBaseline(double dLBound, double dUBound, double* retval) = 0;
  virtual HRESULT CopyDataToClipboard() = 0;
  virtual HRESULT CopyPeaksToClipboard() = 0;
  virtual HRESULT CopyTraceToClipboard() = 0;
  virtual HRESULT SetChromatogram(SHORT nChroType, LONG* retval) = 0;
  virtual HRESULT SetExtractedChro(SHORT nDataType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize,
                                   SHORT nArraySize, LONG* retval) = 0;
  virtual HRESULT FilterEvent(LONG nEventFlag, LONG* retval) = 0;
  virtual HRESULT DisplayAllX() = 0;
  virtual HRESULT LoadUserPeakLabels(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT RestoreResult(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT CorrectBaseline(LONG* retval) = 0;
  virtual HRESULT FilterNoise(SHORT nFilterType, LONG* retval) = 0;
  virtual HRESULT DuplicateTrace(LONG* retval) = 0;
  virtual HRESULT SplitTrace(SHORT nSegment, LONG* retval) = 0;
  virtual HRESULT RemoveAllTraces(LONG* retval) = 0;
  virtual HRESULT FilterSegment(SHORT nSectionNum, LONG* retval) = 0;
  virtual HRESULT OffsetBaseline(LONG* retval) = 0;
  // The leading arguments match SetExtractedChro in type and order, with pData added to bring data
  // back in the same call. The pointed-to VARIANT may itself hold its array by reference, VT_ARRAY
  // | VT_BYREF, a form InputArray looks through.
  virtual HRESULT GetMultipleXIC(SHORT nRangeType, VARIANT* vaStartOrCenterMass, VARIANT* vaEndOrWndSize,
                                 SHORT nArraySize, VARIANT* pData, LONG* retval) = 0;
  virtual HRESULT ImportASCIIChromatogram(BSTR fileName, LONG* retval) = 0;
  // There is no count argument: the lengths are those the two arrays carry, so they have to be
  // compared with each other before X and Y are paired.
  virtual HRESULT SetTraceData(VARIANT* varX, VARIANT* varY, LONG* retval) = 0;
  virtual HRESULT PrintView2() = 0;
  virtual HRESULT CopyAllPeaksToClipboard() = 0;
  virtual HRESULT PasteTraceDataFromClipboard() = 0;
  virtual HRESULT ExportASCIIChromatogram(BSTR fileName, LONG* retval) = 0;
  virtual HRESULT CorrectBaseline2(LONG* retval) = 0;
};
struct IDualAutoSpec : IDispatch {
  static constexpr IID iid = IID_IDualAutoSpec;
};

struct IDualAutoSample : IDispatch {
  static constexpr IID iid = IID_IDualAutoSample;
  // This interface has getters only, slots 7 to 18, so it gives clients no way to change a sample.
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Parent(IDualAutoDoc** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  virtual HRESULT get_ID(BSTR* retval) = 0;
  virtual HRESULT get_Type(SHORT* retval) = 0;
  virtual HRESULT get_InjectionVolume(double* retval) = 0;
  virtual HRESULT get_Amount(double* retval) = 0;
  virtual HRESULT get_InternalStdAmount(double* retval) = 0;
  virtual HRESULT get_DilutionFactor(double* retval) = 0;
  virtual HRESULT get_Comments(BSTR* retval) = 0;
  // Vial and rack are text in spite of the word Number, so a client must not count on them parsing
  // as numbers.
  virtual HRESULT get_VialNumber(BSTR* retval) = 0;
  virtual HRESULT get_RackNumber(BSTR* retval) = 0;
};

struct IDualAutoInstrumentSettings : IDispatch {
  static constexpr IID iid = IID_IDualAutoInstrumentSettings;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Parent(IDualAutoDoc** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  // paramId and specNum are both LONG, so swapping them compiles. The three Get methods differ in
  // the type of the value argument: LONG, double or BSTR. That value is kept apart from `retval`,
  // so a state of 0 is not confused with a result of 0.
  virtual HRESULT GetState(LONG paramId, LONG specNum, LONG* state, LONG* retval) = 0;
  virtual HRESULT GetSetting(LONG paramId, LONG specNum, double* setting, LONG* retval) = 0;
  virtual HRESULT GetStringParam(LONG paramId, LONG specNum, BSTR* text, LONG* retval) = 0;
};

struct IDualAutoChroSetup : IDispatch {
  static constexpr IID iid = IID_IDualAutoChroSetup;
  // The smoothing, replace-mode, noise and baseline members also occur in IDualAutoSpecSetup, but
  // at other slots: put_SmoothFilterType is slot 7 here and slot 11 there. Code shared by the two
  // has to be a template or go by name, because a pointer cast from one to the other would call
  // the wrong methods.
  virtual HRESULT put_SmoothFilterType(SHORT value) = 0;
  virtual HRESULT get_SmoothFilterType(SHORT* retval) = 0;
  virtual HRESULT put_SmoothFilterWidth(SHORT value) = 0;
  virtual HRESULT get_SmoothFilterWidth(SHORT* retval) = 0;
  virtual HRESULT put_TraceReplaceMode(SHORT value) = 0;
  virtual HRESULT get_TraceReplaceMode(SHORT* retval) = 0;
  virtual HRESULT put_NoiseFilterCoefficient(double value) = 0;
  virtual HRESULT get_NoiseFilterCoefficient(double* retval) = 0;
  virtual HRESULT put_NoiseReductionStdev(double value) = 0;
  virtual HRESULT get_NoiseReductionStdev(double* retval) = 0;
  virtual HRESULT get_Parent(IDualAutoDoc** retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  // The width is a LONG, while flexibility and degree are doubles. On x64, integer and
  // floating-point arguments travel in different registers, so a mismatched declaration reads an
  // unrelated value, not a rounded one.
  virtual HRESULT put_BaselineFitPeakWidth(LONG value) = 0;
  virtual HRESULT get_BaselineFitPeakWidth(LONG* retval) = 0;
  virtual HRESULT put_BaselineFitFlexibility(double value) = 0;
  virtual HRESULT get_BaselineFitFlexibility(double* retval) = 0;
  virtual HRESULT put_BaselineFitDegree(double value) = 0;
  virtual HRESULT get_BaselineFitDegree(double* retval) = 0;
  virtual HRESULT put_XICIndividualTraces(LONG value) = 0;
  virtual HRESULT get_XICIndividualTraces(LONG* retval) = 0;
};

struct IDualAutoSpecSetup : IDispatch {
  static constexpr IID iid = IID_IDualAutoSpecSetup;
  // The longest table in this header, slots 7 to 85. Pairs run setter first throughout; the
  // getters without a setter are Parent, Application and Name at slots 59 to 61.
  virtual HRESULT put_DeisotopeBaseFormula(BSTR value) = 0;
  virtual HRESULT get_DeisotopeBaseFormula(BSTR* retval) = 0;
  virtual HRESULT put_DeisotopeAdductFormula(BSTR value) = 0;
  virtual HRESULT get_DeisotopeAdductFormula(BSTR* retval) = 0;
  virtual HRESULT put_SmoothFilterType(SHORT value) = 0;
  virtual HRESULT get_SmoothFilterType(SHORT* retval) = 0;
  virtual HRESULT put_SmoothFilterWidth(SHORT value) = 0;
  virtual HRESULT get_SmoothFilterWidth(SHORT* retval) = 0;
  virtual HRESULT put_TraceReplaceMode(SHORT value) = 0;
  virtual HRESULT get_TraceReplaceMode(SHORT* retval) = 0;
  virtual HRESULT put_NoiseFilterCoefficient(double value) = 0;
  virtual HRESULT get_NoiseFilterCoefficient(double* retval) = 0;
  virtual HRESULT put_ResolutionCalcPercentHeight(double value) = 0;
  virtual HRESULT get_ResolutionCalcPercentHeight(double* retval) = 0;
  virtual HRESULT put_ElementCalcMassType(SHORT value) = 0;
  virtual HRESULT get_ElementCalcMassType(SHORT* retval) = 0;
  virtual HRESULT put_ElementCalcElectronState(SHORT value) = 0;
  virtual HRESULT get_ElementCalcElectronState(SHORT* retval) = 0;
  // ResultType, ResType, Resolution and ResultMax are four separate properties with close names.
  // The first two are both SHORT, so mixing them up compiles; Resolution is a double and ResultMax
  // a LONG.
  virtual HRESULT put_ElementCalcResultType(SHORT value) = 0;
  virtual HRESULT get_ElementCalcResultType(SHORT* retval) = 0;
  virtual HRESULT put_ElementCalcResType(SHORT value) = 0;
  virtual HRESULT get_ElementCalcResType(SHORT* retval) = 0;
  virtual HRESULT put_ElementCalcMinDBE(double value) = 0;
  virtual HRESULT get_ElementCalcMinDBE(double* retval) = 0;
  virtual HRESULT put_ElementCalcMaxDBE(double value) = 0;
  virtual HRESULT get_ElementCalcMaxDBE(double* retval) = 0;
  virtual HRESULT put_ElementCalcResolution(double value) = 0;
  virtual HRESULT get_ElementCalcResolution(double* retval) = 0;
  virtual HRESULT put_ElementCalcResultMax(LONG value) = 0;
  virtual HRESULT get_ElementCalcResultMax(LONG* retval) = 0;
  // A LONG, although the other Type properties of this interface are SHORT. Writing the result
  // through a SHORT pointer would leave the upper half of the caller's LONG unset.
  virtual HRESULT put_PeakFilterType(LONG value) = 0;
  virtual HRESULT get_PeakFilterType(LONG* retval) = 0;
  virtual HRESULT put_PeakFilterChargeState(LONG value) = 0;
  virtual HRESULT get_PeakFilterChargeState(LONG* retval) = 0;
  virtual HRESULT put_AutoCalMassTolerance(double value) = 0;
  virtual HRESULT get_AutoCalMassTolerance(double* retval) = 0;
  virtual HRESULT put_AutoCalMassTolType(SHORT value) = 0;
  virtual HRESULT get_AutoCalMassTolType(SHORT* retval) = 0;
  virtual HRESULT put_AutoCalIntenThreshold(double value) = 0;
  virtual HRESULT get_AutoCalIntenThreshold(double* retval) = 0;
  virtual HRESULT put_AutoCalIntenType(SHORT value) = 0;
  virtual HRESULT get_AutoCalIntenType(SHORT* retval) = 0;
  virtual HRESULT put_AutoCalMinMacthes(SHORT value) = 0;
  virtual HRESULT get_AutoCalMinMacthes(SHORT* retval) = 0;
  virtual HRESULT put_AutoCalOutlierTolerance(double value) = 0;
  virtual HRESULT get_AutoCalOutlierTolerance(double* retval) = 0;
  virtual HRESULT put_AutoCalWeightType(SHORT value) = 0;
  virtual HRESULT get_AutoCalWeightType(SHORT* retval) = 0;
  virtual HRESULT put_AutoCalRefFilename(BSTR value) = 0;
  virtual HRESULT get_AutoCalRefFilename(BSTR* retval) = 0;
  virtual HRESULT put_NoiseReductionStdev(double value) = 0;
  virtual HRESULT get_NoiseReductionStdev(double* retval) = 0;
  virtual HRESULT get_Parent(IDualAutoDoc** retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
  virtual HRESULT put_BaselineFitPeakWidth(LONG value) = 0;
  virtual HRESULT get_BaselineFitPeakWidth(LONG* retval) = 0;
  virtual HRESULT put_BaselineFitFlexibility(double value) = 0;
  virtual HRESULT get_BaselineFitFlexibility(double* retval) = 0;
  virtual HRESULT put_BaselineFitDegree(double value) = 0;
  virtual HRESULT get_BaselineFitDegree(double* retval) = 0;
  // From slot 68 to the end the values are doubles, so types cannot reveal a misplaced pair and
  // order alone keeps them apart, for example LeftWidth at slot 70 and RightWidth at 74.
  virtual HRESULT put_ElementCalcMassPeakResolution(double value) = 0;
  virtual HRESULT get_ElementCalcMassPeakResolution(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionLeftWidth(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionLeftWidth(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionLeftShape(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionLeftShape(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionRightWidth(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionRightWidth(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionRightShape(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionRightShape(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionCenter(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionCenter(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionHeight(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionHeight(double* retval) = 0;
  virtual HRESULT put_PeakDeconvolutionDegree(double value) = 0;
  virtual HRESULT get_PeakDeconvolutionDegree(double* retval) = 0;
  virtual HRESULT put_SmoothResolution(double value) = 0;
  virtual HRESULT get_SmoothResolution(double* retval) = 0;
};

struct IDualAutoChroPeak : IDispatch {
  static constexpr IID iid = IID_IDualAutoChroPeak;
  // The first 16 methods, slots 7 to 22, match IDualAutoSpecPeak exactly. Then the tables part:
  // slot 23 is put_PeakLabelsEnabled with a LONG here and put_PeakLabelThreshold with a double
  // there, so a pointer cast between the two would seem to work until that slot.
  virtual HRESULT put_PeakLabelPrecision(double value) = 0;
  virtual HRESULT get_PeakLabelPrecision(double* retval) = 0;
  virtual HRESULT put_PeakThresholdPercent(double value) = 0;
  virtual HRESULT get_PeakThresholdPercent(double* retval) = 0;
  virtual HRESULT put_PeakFilterWidth(LONG value) = 0;
  virtual HRESULT get_PeakFilterWidth(LONG* retval) = 0;
  virtual HRESULT put_PeakMinPoints(SHORT value) = 0;
  virtual HRESULT get_PeakMinPoints(SHORT* retval) = 0;
  virtual HRESULT put_PeakMaxPoints(SHORT value) = 0;
  virtual HRESULT get_PeakMaxPoints(SHORT* retval) = 0;
  virtual HRESULT put_PeakIntegration(SHORT value) = 0;
  virtual HRESULT get_PeakIntegration(SHORT* retval) = 0;
  virtual HRESULT put_PeakSettingsGlobal(LONG value) = 0;
  virtual HRESULT get_PeakSettingsGlobal(LONG* retval) = 0;
  virtual HRESULT put_PeakWidthMode(SHORT value) = 0;
  virtual HRESULT get_PeakWidthMode(SHORT* retval) = 0;
  virtual HRESULT put_PeakLabelsEnabled(LONG value) = 0;
  virtual HRESULT get_PeakLabelsEnabled(LONG* retval) = 0;
  virtual HRESULT put_PeakLabelAttributes(SHORT value) = 0;
  virtual HRESULT get_PeakLabelAttributes(SHORT* retval) = 0;
  virtual HRESULT get_Parent(IDualAutoChro** retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
};

struct IDualAutoSpecPeak : IDispatch {
  static constexpr IID iid = IID_IDualAutoSpecPeak;
  virtual HRESULT put_PeakLabelPrecision(double value) = 0;
  virtual HRESULT get_PeakLabelPrecision(double* retval) = 0;
  virtual HRESULT put_PeakThresholdPercent(double value) = 0;
  virtual HRESULT get_PeakThresholdPercent(double* retval) = 0;
  virtual HRESULT put_PeakFilterWidth(LONG value) = 0;
  virtual HRESULT get_PeakFilterWidth(LONG* retval) = 0;
  virtual HRESULT put_PeakMinPoints(SHORT value) = 0;
  virtual HRESULT get_PeakMinPoints(SHORT* retval) = 0;
  virtual HRESULT put_PeakMaxPoints(SHORT value) = 0;
  virtual HRESULT get_PeakMaxPoints(SHORT* retval) = 0;
  virtual HRESULT put_PeakIntegration(SHORT value) = 0;
  virtual HRESULT get_PeakIntegration(SHORT* retval) = 0;
  virtual HRESULT put_PeakSettingsGlobal(LONG value) = 0;
  virtual HRESULT get_PeakSettingsGlobal(LONG* retval) = 0;
  virtual HRESULT put_PeakWidthMode(SHORT value) = 0;
  virtual HRESULT get_PeakWidthMode(SHORT* retval) = 0;
  // This pair moves the label members two slots past their places in IDualAutoChroPeak:
  // put_PeakLabelsEnabled is slot 25 here and 23 there. The PeakLabelType pair adds two more,
  // which puts get_Parent at 31 instead of 27.
  virtual HRESULT put_PeakLabelThreshold(double value) = 0;
  virtual HRESULT get_PeakLabelThreshold(double* retval) = 0;
  virtual HRESULT put_PeakLabelsEnabled(LONG value) = 0;
  virtual HRESULT get_PeakLabelsEnabled(LONG* retval) = 0;
  virtual HRESULT put_PeakLabelAttributes(SHORT value) = 0;
  virtual HRESULT get_PeakLabelAttributes(SHORT* retval) = 0;
  virtual HRESULT put_PeakLabelType(SHORT value) = 0;
  virtual HRESULT get_PeakLabelType(SHORT* retval) = 0;
  // The parent is the view interface, as it is for IDualAutoChroPeak, and not the document;
  // get_Application goes straight to the top.
  virtual HRESULT get_Parent(IDualAutoSpec** retval) = 0;
  virtual HRESULT get_Application(IDualAutoApp** retval) = 0;
  virtual HRESULT get_Name(BSTR* retval) = 0;
};
