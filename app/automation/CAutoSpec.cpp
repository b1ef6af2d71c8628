/*
 * Gives scripts a COM automation object for a document's spectrum view: choosing spectra, reading
 * data and peaks, processing traces, calibrating, and computing compositions, isotopes and
 * deconvolutions. Member bodies run inside Member or Guard, look up the view and document afresh,
 * and report the outcome through retval, with a null retval refused as E_POINTER before the body
 * starts. Processing members share Process, which resolves source and destination traces, runs one
 * operation and finishes the traces; file members share FileMember and peak queries share
 * PeakMember. Parameters missing from a signature come from the document's m_SpecSettings, so
 * settings changed earlier affect later calls. Composition and deconvolution start a run and then
 * wait for it to end, the first without handling messages and the second while pumping them.
 */
#include "app/automation/CAutoSpec.h"

#include "app/automation/AutoArrays.h"
#include "app/automation/CAutoChro.h"
#include "app/document/CKorvaneDoc.h"
#include "data/analysis/AnalysisRecords.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXUserPkLabels.h"
#include "platform/ui/core/Messages.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace korvane::automation {

namespace {

// One limit for the whole process, not one per object: a change through SetElemCompWaitLimit
// applies to the next wait that RunElemComp begins, whichever object starts it.
std::chrono::milliseconds g_elemCompLimit = CAutoSpec::kElemCompWaitLimit;

// The result is not guaranteed to be a usable trace index. Several callers test it with slot < 0
// or IsTraceIndex before using it, and new callers that index with it should do the same.
int ActiveSlot(SpecViewPort& view) { return view.GetActiveTraceIndex(FALSE); }

// Counts and numbers beyond a short read as the largest short.
SHORT ClampedShort(long long value) { return static_cast<SHORT>(std::clamp<long long>(value, -32768, 32767)); }

// The element types the calibration members read.
constexpr VARTYPE kReals[] = {VT_R8, VT_R4};
// Weights may also arrive as integer arrays, while masses must be real; Calibrate therefore reads
// its third argument with this wider list.
constexpr VARTYPE kNumbers[] = {VT_R8, VT_R4, VT_I2, VT_I4};
// Used for the charges of DoCalibration, so an array of reals is not among the types accepted
// there.
constexpr VARTYPE kIntegers[] = {VT_I2, VT_I4};

// An optional argument the caller left out.
bool Missing(const VARIANT* v) {
  // COM passes an omitted optional argument as VT_ERROR holding DISP_E_PARAMNOTFOUND, either
  // directly or by reference, so both forms are tested. Arrays are excluded because the union then
  // holds an array pointer and scode would be meaningless. Another error code is not treated as an
  // omission, and a null pointer is.
  return !v ||
         ((v->vt & VT_TYPEMASK) == VT_ERROR && !(v->vt & VT_ARRAY) &&
          ((v->vt & VT_BYREF) ? (v->pscode && *v->pscode == DISP_E_PARAMNOTFOUND) : v->scode == DISP_E_PARAMNOTFOUND));
}

// The value of column `column` of the peak table (the peak members' column order).
double PeakColumn(const VXPeakTableElement& p, int column) {
  // Column 0 has no case of its own and falls to the default, as does a number outside 1 to 10, so
  // an unknown column reads as the apex position instead of failing. PeakMember relies on this
  // when it maps unknown requests to 0.
  switch (column) {
    case 1:
      return p.apexY;
    case 2:
      return p.centroidX;
    case 3:
      return p.area;
    case 4:
      return static_cast<double>(p.charge);
    case 5:
      return p.leftX;
    case 6:
      return p.rightX;
    case 7:
      return p.signalToNoise;
    case 8:
      return p.confidence;
    case 9:
      return p.resolution;
    case 10:
      return p.isotopeClusterArea;
    default:
      return p.apexX;
  }
}

}  // namespace

// A zero or negative limit restores the default instead of making the wait end at once.
void CAutoSpec::SetElemCompWaitLimit(std::chrono::milliseconds limit) {
  g_elemCompLimit = limit.count() > 0 ? limit : std::chrono::milliseconds(kElemCompWaitLimit);
}

// A document titled "Run1" gives "Run1 - SpecView"; without a document the bare view name is
// returned, so the text is never empty.
std::string CAutoSpec::GetNameText() {
  CKorvaneDoc* document = Document();
  return document ? document->GetTitleText() + " - SpecView" : std::string("SpecView");
}

// Maps names to dispatch ids and member pointers for late-bound callers. The ids are a contract: a
// client that has stored an id keeps using it, so give new members new ids and leave existing ones
// alone. The get and put of one property share an id. Returns(VT_BOOL) marks members whose LONG in
// C++ is really a truth value, which the signature alone cannot tell.
const com::DispatchTable& CAutoSpec::Dispatch() {
  using D = com::DispatchBuilder<IDualAutoSpec>;
  using I = IDualAutoSpec;
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid; C++ makes this first initialization thread safe.
  static const com::DispatchTable table{
      D::PropGet("DestinationTrace", 1, &I::get_DestinationTrace),
      D::PropPut("DestinationTrace", 1, &I::put_DestinationTrace),
      D::PropGet("ActiveTrace", 2, &I::get_ActiveTrace),
      D::PropPut("ActiveTrace", 2, &I::put_ActiveTrace),
      D::PropGet("RawDataSize", 3, &I::get_RawDataSize),
      D::PropGet("ActiveSpectrum", 4, &I::get_ActiveSpectrum),
      D::PropPut("ActiveSpectrum", 4, &I::put_ActiveSpectrum),
      D::PropGet("TotalSpectrum", 5, &I::get_TotalSpectrum),
      D::PropGet("DisplayMinX", 6, &I::get_DisplayMinX),
      D::PropPut("DisplayMinX", 6, &I::put_DisplayMinX),
      D::PropGet("DisplayMaxX", 7, &I::get_DisplayMaxX),
      D::PropPut("DisplayMaxX", 7, &I::put_DisplayMaxX),
      D::PropGet("Application", 8, &I::get_Application),
      D::PropGet("Parent", 9, &I::get_Parent),
      D::PropGet("LinkTraces", 10, &I::get_LinkTraces).Returns(VT_BOOL),
      D::PropPut("LinkTraces", 10, &I::put_LinkTraces),
      D::PropGet("OverlayTraces", 11, &I::get_OverlayTraces).Returns(VT_BOOL),
      D::PropPut("OverlayTraces", 11, &I::put_OverlayTraces),
      D::PropGet("AutoCalibrationOn", 12, &I::get_AutoCalibrationOn).Returns(VT_BOOL),
      D::PropPut("AutoCalibrationOn", 12, &I::put_AutoCalibrationOn),
      D::PropGet("AutoTDCSaturationCorrectionOn", 13, &I::get_AutoTDCSaturationCorrectionOn).Returns(VT_BOOL),
      D::PropPut("AutoTDCSaturationCorrectionOn", 13, &I::put_AutoTDCSaturationCorrectionOn),
      D::PropGet("ViewMaximized", 14, &I::get_ViewMaximized).Returns(VT_BOOL),
      D::PropPut("ViewMaximized", 14, &I::put_ViewMaximized),
      D::PropGet("ActiveTraceExpanded", 15, &I::get_ActiveTraceExpanded).Returns(VT_BOOL),
      D::PropPut("ActiveTraceExpanded", 15, &I::put_ActiveTraceExpanded),
      D::PropGet("SpecRecalibrated", 16, &I::get_SpecRecalibrated).Returns(VT_BOOL),
      D::PropGet("PeakSettings", 17, &I::get_PeakSettings),
      D::PropGet("Name", 18, &I::get_Name),
      D::Method("SmoothTrace", 19, &I::SmoothTrace).Retval().Returns(VT_BOOL),
      D::Method("GetRawData", 20, &I::GetRawData).Retval().Params({"xStart", "xStop", "pData"}),
      D::Method("GetPeakData", 21, &I::GetPeakData)
          .Retval()
          .Params({"nDataType", "nSortOrder", "xStart", "xStop", "pData"}),
      D::Method("SaveAs", 22, &I::SaveAs).Retval().Returns(VT_BOOL).Params({"FileName"}),
      D::Method("SetSpectrumNext", 23, &I::SetSpectrumNext).Retval().Returns(VT_BOOL),
      D::Method("SetSpectrumPrevious", 24, &I::SetSpectrumPrevious).Retval().Returns(VT_BOOL),
      D::Method("SetSpectrumAt", 25, &I::SetSpectrumAt).Retval().Returns(VT_BOOL).Params({"nSpecNumber"}),
      D::Method("AddTrace", 26, &I::AddTrace).Retval().Returns(VT_BOOL),
      D::Method("RemoveTrace", 27, &I::RemoveTrace),
      D::Method("PrintTrace", 28, &I::PrintTrace),
      D::Method("PrintView", 29, &I::PrintView),
      D::Method("CalcSignalToNoise", 30, &I::CalcSignalToNoise).Retval().Params({"dPeakValue", "dLBound", "dUBound"}),
      D::Method("CalcBaseline", 31, &I::CalcBaseline).Retval().Params({"dLBound", "dUBound"}),
      D::Method("CalcResolution", 32, &I::CalcResolution).Retval().Params({"dPeakMass"}),
      D::Method("CentroidSpectrum", 33, &I::CentroidSpectrum).Retval().Returns(VT_BOOL),
      D::Method("CopyDataToClipboard", 34, &I::CopyDataToClipboard),
      D::Method("CopyPeaksToClipboard", 35, &I::CopyPeaksToClipboard),
      D::Method("CopyTraceToClipboard", 36, &I::CopyTraceToClipboard),
      D::Method("GetTIC", 37, &I::GetTIC).Retval(),
      D::Method("GetBasePeak", 38, &I::GetBasePeak).Retval().Returns(VT_BOOL).Params({"dMass", "dIntensity"}),
      D::Method("DisplayAllX", 39, &I::DisplayAllX),
      D::Method("ImportCalibration", 40, &I::ImportCalibration).Retval().Returns(VT_BOOL).Params({"strFilename"}),
      D::Method("ApplyCalibration", 41, &I::ApplyCalibration).Retval().Returns(VT_BOOL),
      D::Method("MultiChargeDeconv", 42, &I::MultiChargeDeconv)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"inMassStart", "inMassEnd", "outMassStart", "outMassEnd", "outMassStep", "adductMass"}),
      D::Method("Calibrate", 43, &I::Calibrate)
          .Retval()
          .Optional(2)
          .Returns(VT_BOOL)
          .Params({"dObservedMasses", "dExpectedMasses", "dWeightFactors"}),
      D::Method("AutoCalibration", 44, &I::AutoCalibration).Retval().Returns(VT_BOOL),
      D::Method("LoadUserPeakLabels", 45, &I::LoadUserPeakLabels).Retval().Returns(VT_BOOL).Params({"strFilename"}),
      D::Method("RestoreResult", 46, &I::RestoreResult).Retval().Returns(VT_BOOL).Params({"FileName"}),
      D::Method("DeisotopeSpectrum", 47, &I::DeisotopeSpectrum).Retval().Returns(VT_BOOL),
      D::Method("CorrectBaseline", 48, &I::CorrectBaseline).Retval().Returns(VT_BOOL),
      D::Method("FilterNoise", 49, &I::FilterNoise).Retval().Returns(VT_BOOL).Params({"nFilterType"}),
      D::Method("SingleChargeSpecConversion", 50, &I::SingleChargeSpecConversion)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"strAdduct", "bPositive"}),
      D::Method("DuplicateTrace", 51, &I::DuplicateTrace).Retval().Returns(VT_BOOL),
      D::Method("SplitTrace", 52, &I::SplitTrace).Retval().Returns(VT_BOOL).Params({"nSegment"}),
      D::Method("RemoveAllTraces", 53, &I::RemoveAllTraces).Retval().Returns(VT_BOOL),
      D::Method("CalculateElementComposition", 54, &I::CalculateElementComposition)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"dMass", "nCharge"}),
      D::Method("ExportCalibration", 55, &I::ExportCalibration).Retval().Returns(VT_BOOL).Params({"strFilename"}),
      D::Method("CalculateIsotopeDistribution", 56, &I::CalculateIsotopeDistribution)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"strFormula", "strAdduct", "nChargeState"}),
      D::Method("TruncateSpectrum", 57, &I::TruncateSpectrum)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"dFirstMass", "dLastMass"}),
      D::Method("OffsetBaseline", 58, &I::OffsetBaseline).Retval().Returns(VT_BOOL),
      D::Method("RevertCalibration", 59, &I::RevertCalibration).Retval().Returns(VT_BOOL),
      D::Method("CalculateCentroid", 60, &I::CalculateCentroid).Retval().Params({"dStartMass", "dEndMass"}),
      D::Method("FilterPeaks", 61, &I::FilterPeaks),
      D::Method("GaussFitPeaks", 62, &I::GaussFitPeaks).Retval().Returns(VT_BOOL),
      D::Method("DoCalibration", 63, &I::DoCalibration)
          .Retval()
          .Optional(0)
          .Returns(VT_BOOL)
          .Params({"varMass", "varCharge", "varPeakType", "varName", "varElementalComp"}),
      D::Method("ImportASCIISpectrum", 64, &I::ImportASCIISpectrum).Retval().Returns(VT_BOOL).Params({"strFilename"}),
      D::Method("SetTraceData", 65, &I::SetTraceData).Retval().Returns(VT_BOOL).Params({"varX", "varY"}),
      D::Method("PrintView2", 66, &I::PrintView2),
      D::Method("CalculateElementComposition2", 67, &I::CalculateElementComposition2)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"varMass", "varCharge"}),
      D::Method("CopyAllMassesToClipboard", 68, &I::CopyAllMassesToClipboard),
      D::Method("CopyAllPeaksToClipboard", 69, &I::CopyAllPeaksToClipboard),
      D::Method("PasteTraceDataFromClipboard", 70, &I::PasteTraceDataFromClipboard),
      D::Method("ExportASCIISpectrum", 71, &I::ExportASCIISpectrum).Retval().Returns(VT_BOOL).Params({"strFilename"}),
      D::Method("CorrectBaseline2", 72, &I::CorrectBaseline2).Retval().Returns(VT_BOOL),
      D::PropGet("IsCentroidData", 73, &I::get_IsCentroidData).Returns(VT_BOOL),
      D::Method("CalculateIsotopeDistribution2", 74, &I::CalculateIsotopeDistribution2)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"strFormula", "strAdduct", "nChargeState", "eFormula"}),
      D::PropGet("SpectrumType", 75, &I::get_SpectrumType),
      D::Method("PeakDeconvolution", 76, &I::PeakDeconvolution)
          .Retval()
          .Returns(VT_BOOL)
          .Params({"dStartMass", "dEndMass"}),
      D::Method("GetPeakData2", 77, &I::GetPeakData2)
          .Retval()
          .Params({"eDataType", "eSortOrder", "dStartX", "dStopX", "vPeaks"}),
  };
  return table;
}

// Lists the interface's members in an order of its own, which does not follow the dispatch ids:
// put comes before get, get_IsCentroidData and get_SpectrumType stand before SetTraceData, and
// CopyAllPeaksToClipboard (id 69) precedes CopyAllMassesToClipboard (id 68). Do not sort this list
// or derive it from the table above.
std::span<const char* const> CAutoSpec::DualOrder() {
  // Static storage is needed because the returned span only points at the array.
  static constexpr const char* kOrder[] = {"put_DestinationTrace",
                                           "get_DestinationTrace",
                                           "put_ActiveTrace",
                                           "get_ActiveTrace",
                                           "get_RawDataSize",
                                           "put_ActiveSpectrum",
                                           "get_ActiveSpectrum",
                                           "get_TotalSpectrum",
                                           "put_DisplayMinX",
                                           "get_DisplayMinX",
                                           "put_DisplayMaxX",
                                           "get_DisplayMaxX",
                                           "get_Application",
                                           "get_Parent",
                                           "put_LinkTraces",
                                           "get_LinkTraces",
                                           "put_OverlayTraces",
                                           "get_OverlayTraces",
                                           "put_AutoCalibrationOn",
                                           "get_AutoCalibrationOn",
                                           "put_AutoTDCSaturationCorrectionOn",
                                           "get_AutoTDCSaturationCorrectionOn",
                                           "put_ViewMaximized",
                                           "get_ViewMaximized",
                                           "put_ActiveTraceExpanded",
                                           "get_ActiveTraceExpanded",
                                           "get_SpecRecalibrated",
                                           "get_PeakSettings",
                                           "get_Name",
                                           "SmoothTrace",
                                           "GetRawData",
                                           "GetPeakData",
                                           "SaveAs",
                                           "SetSpectrumNext",
                                           "SetSpectrumPrevious",
                                           "SetSpectrumAt",
                                           "AddTrace",
                                           "RemoveTrace",
                                           "PrintTrace",
                                           "PrintView",
                                           "CalcSignalToNoise",
                                           "CalcBaseline",
                                           "CalcResolution",
                                           "CentroidSpectrum",
                                           "CopyDataToClipboard",
                                           "CopyPeaksToClipboard",
                                           "CopyTraceToClipboard",
                                           "GetTIC",
                                           "GetBasePeak",
                                           "DisplayAllX",
                                           "ImportCalibration",
                                           "ApplyCalibration",
                                           "MultiChargeDeconv",
                                           "Calibrate",
                                           "AutoCalibration",
                                           "LoadUserPeakLabels",
                                           "RestoreResult",
                                           "DeisotopeSpectrum",
                                           "CorrectBaseline",
                                           "FilterNoise",
                                           "SingleChargeSpecConversion",
                                           "DuplicateTrace",
                                           "SplitTrace",
                                           "RemoveAllTraces",
                                           "CalculateElementComposition",
                                           "ExportCalibration",
                                           "CalculateIsotopeDistribution",
                                           "TruncateSpectrum",
                                           "OffsetBaseline",
                                           "RevertCalibration",
                                           "CalculateCentroid",
                                           "FilterPeaks",
                                           "GaussFitPeaks",
                                           "DoCalibration",
                                           "ImportASCIISpectrum",
                                           "get_IsCentroidData",
                                           "get_SpectrumType",
                                           "SetTraceData",
                                           "PrintView2",
                                           "CalculateElementComposition2",
                                           "CopyAllPeaksToClipboard",
                                           "CopyAllMassesToClipboard",
                                           "PasteTraceDataFromClipboard",
                                           "ExportASCIISpectrum",
                                           "CorrectBaseline2",
                                           "CalculateIsotopeDistribution2",
                                           "PeakDeconvolution",
                                           "GetPeakData2"};
  // The array converts to a span that takes its length from the initializer, so an added name
  // needs no separate count.
  return kOrder;
}

// ---- selection, spectra, arrangement and display ----

HRESULT CAutoSpec::put_ActiveSpectrum(SHORT value) {
  // Setting the property gives no sign of a number that cannot be shown, since the result of
  // ShowSpectrumAt is dropped. SetSpectrumAt does the same move and reports it.
  return Member([&] {
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    // Scripts count spectra from 1 and the document from 0, so 1 becomes index 0. The value is
    // widened first, so even the smallest short can be reduced by one without overflow.
    if (document) document->ShowSpectrumAt(static_cast<long>(value) - 1, FALSE);
  });
}

HRESULT CAutoSpec::get_ActiveSpectrum(SHORT* retval) {
  // Yields the one-based number of the current spectrum, or -1 when there is no spectrum view or
  // document.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    if (!document) {
      *retval = -1;
      return;
    }
    // The document is asked for the index of a kind, 1 when the active trace is MS and 0
    // otherwise. get_TotalSpectrum picks the kind in the same way, so the number and the total
    // refer to the same series.
    const int kind = document->IsActiveTraceMS(FALSE) ? 1 : 0;
    *retval = ClampedShort(static_cast<long long>(document->GetSpectrumIndex(kind)) + 1);
  });
}

HRESULT CAutoSpec::get_TotalSpectrum(SHORT* retval) {
  // Shares the -1 convention of get_ActiveSpectrum. A count that does not fit a short is held at
  // the limit, so 40000 spectra read as 32767 and not as a negative number.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    if (!document) {
      *retval = -1;
      return;
    }
    // Must stay the same choice as in get_ActiveSpectrum, or a script looping from 1 to the total
    // would step through the wrong series.
    const int kind = document->IsActiveTraceMS(FALSE) ? 1 : 0;
    *retval = ClampedShort(document->GetNumSpectra(kind));
  });
}

HRESULT CAutoSpec::SetSpectrumNext(LONG* retval) {
  // Success here means that a document was found, not that the spectrum changed. A script that
  // needs to know whether it moved can compare ActiveSpectrum before and after. No spectrum view
  // is required.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = Document();
    if (document) document->OnNextSpectrum();
    *retval = Bool(document != nullptr);
  });
}

HRESULT CAutoSpec::SetSpectrumPrevious(LONG* retval) {
  // Reports the same thing as SetSpectrumNext: the presence of a document, not a completed step.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = Document();
    if (document) document->OnPreviousSpectrum();
    *retval = Bool(document != nullptr);
  });
}

HRESULT CAutoSpec::SetSpectrumAt(SHORT nSpecNumber, LONG* retval) {
  // Takes a one-based number like ActiveSpectrum, but passes on whether the document could show
  // it. Unlike the property, it does not ask for a spectrum view first.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = Document();
    *retval = Bool(document && document->ShowSpectrumAt(static_cast<long>(nSpecNumber) - 1, FALSE));
  });
}

HRESULT CAutoSpec::CopyAllMassesToClipboard() { return Command(kCopyMassList, 0, nullptr); }

// ---- data access ----

HRESULT CAutoSpec::get_RawDataSize(LONG* retval) {
  // The value is the point count of the active trace. A result of -1 means that the view or the
  // document is missing, which keeps that case apart from an empty trace.
  if (!retval) return E_POINTER;
  return Member([&] {
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    *retval = view && document ? document->GetSpecTraceSize(ActiveSlot(*view)) : -1;
  });
}

// The pointer leads into the document's own trace, so the caller must not free it or keep it past
// the document's life. It is null when the active index is not a valid trace.
const CTrace* CAutoSpec::ActiveTraceData(CKorvaneDoc& document) {
  const int trace = document.GetActiveSpecTrace(FALSE);
  return CKorvaneDoc::IsTraceIndex(trace) ? &document.SpecTrace(trace) : nullptr;
}

// Common body of GetPeakData and GetPeakData2. It fetches the active trace's peak table, sorts it,
// keeps the peaks that lie in the range and pass the document's peak filter, and copies the wanted
// columns into a result array with one row per peak. The flag second picks the numbering of the
// types and the number of columns.
HRESULT CAutoSpec::PeakMember(bool second, SHORT type, SHORT order, double start, double stop, VARIANT* out,
                              LONG* retval) {
  if (!out || !retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    // On this path the count is 0 and the caller's VARIANT is left as it was, so scripts should
    // look at the count before reading the data.
    if (!view || !document) return;
    // The negated comparison catches equal, reversed and NaN bounds together and turns them into 0
    // and 0, which stands for no limits. A request for 500 to 400 therefore returns peaks from the
    // whole spectrum, not an empty set.
    if (!(start < stop)) start = stop = 0.0;
    const bool all = start == stop;
    const int slot = ActiveSlot(*view);
    VXPeakTable table;
    document->GetSpecPeakTable(slot, table);
    // An order of 1 is passed on and other values become 0, so an unknown order cannot reach the
    // sort. Sorting must come before the peaks are collected, because the rows keep the table's
    // order and the collected pointers refer to its elements.
    table.SortPeakTable(order == 1 ? 1 : 0);
    const SpecViewSettings& s = document->m_SpecSettings;
    tagVXPeakFilterStruct filter;
    // The threshold is a percentage of the trace's highest intensity: with a maximum of 2000 and a
    // setting of 5, peaks are judged against 100.
    filter.minIntensity = document->GetSpecMaxY(slot) * s.PeakFilterThresholdPercent * 0.01;
    filter.charge = s.PeakFilterChargeState;
    const auto flags = static_cast<uint32_t>(s.PeakFilterType);
    // These point into the local table, which must stay alive and unchanged until the columns have
    // been copied.
    std::vector<const VXPeakTableElement*> taken;
    // The count is signed, so a negative one is raised to 0 before it becomes a size_t; otherwise
    // it would turn into a huge reservation.
    taken.reserve(static_cast<size_t>(std::max(0, table.GetNumPeaks())));
    for (int32_t i = 0; i < table.GetNumPeaks(); ++i) {
      const VXPeakTableElement* peak = table.GetPeak(i);
      // The range is tested on the apex position and includes both ends, whichever column is asked
      // for, even when that column is the centroid.
      if (!peak || (!all && !(start <= peak->apexX && peak->apexX <= stop))) continue;
      if (peak->DoesPeakMatchCriteria(flags, &filter)) taken.push_back(peak);
    }
    // Every column (7 or 11), one chosen column, or the masses for any other request.
    const bool every = second ? type == -1 : type == 7;
    // The two members number their types differently. GetPeakData takes 1 to 6 for one column and
    // 7 for the full set; GetPeakData2 takes 0 to 10 and -1. Type 7 thus gives seven columns in
    // the first and signal-to-noise alone in the second, while type 8 gives apex positions in the
    // first and confidence in the second.
    const int single = (second ? type >= 0 && type <= 10 : type >= 1 && type <= 6) ? type : 0;
    const int columns = every ? (second ? 11 : 7) : 1;
    ResultArray result(taken.size(), static_cast<size_t>(columns), second ? "GetPeakData2" : "GetPeakData");
    for (int c = 0; c < columns; ++c) {
      // With the full set the loop counter is itself the column number, so the order of the cases
      // in PeakColumn is the column order that scripts see.
      const int column = every ? c : single;
      std::span<double> values = result.Column(static_cast<size_t>(c));
      for (size_t r = 0; r < taken.size(); ++r) values[r] = PeakColumn(*taken[r], column);
    }
    // Stored once the array is complete, and the count is set after it, so an exception while the
    // columns are being filled leaves the count at 0.
    result.StoreInto(out);
    *retval = static_cast<LONG>(taken.size());
  });
}

HRESULT CAutoSpec::GetPeakData(SHORT nDataType, SHORT nSortOrder, double xStart, double xStop, VARIANT* pData,
                               LONG* retval) {
  // This form can return the first seven columns, from apex position to right edge.
  return PeakMember(false, nDataType, nSortOrder, xStart, xStop, pData, retval);
}

HRESULT CAutoSpec::GetPeakData2(SHORT eDataType, SHORT eSortOrder, double dStartX, double dStopX, VARIANT* vPeaks,
                                LONG* retval) {
  // This form also reaches columns 7 to 10: signal-to-noise, confidence, resolution and isotope
  // cluster area.
  return PeakMember(true, eDataType, eSortOrder, dStartX, dStopX, vPeaks, retval);
}

HRESULT CAutoSpec::GetBasePeak(double* dMass, double* dIntensity, LONG* retval) {
  // All three pointers are required. The mass and intensity are written only when a valid trace is
  // active; otherwise they keep the caller's values and retval is 0.
  if (!dMass || !dIntensity || !retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    const int slot = ActiveSlot(*view);
    if (!CKorvaneDoc::IsTraceIndex(slot)) return;
    *dMass = document->GetSpecBaseX(slot);
    *dIntensity = document->GetSpecMaxY(slot);
    *retval = Bool(true);
  });
}

HRESULT CAutoSpec::GetTIC(double* retval) {
  if (!retval) return E_POINTER;
  return Member([&] { *retval = 0.0; });
}

HRESULT CAutoSpec::get_IsCentroidData(LONG* retval) {
  // False can mean profile data, but also that there is no view or document, so it does not prove
  // that a spectrum is loaded.
  if (!retval) return E_POINTER;
  return Member([&] {
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    *retval = Bool(view && document && document->IsSpecCentroid(ActiveSlot(*view)));
  });
}

HRESULT CAutoSpec::get_SpectrumType(SHORT* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    if (!document) return;
    // The answer depends on the storage type first. Types 1 to 4 give 2 directly, types 5, 6 and 8
    // depend on the instrument mode, and the rest, including 7, keep the 0 set above.
    switch (document->GetStorageType()) {
      case 1:
      case 2:
      case 3:
      case 4:
        *retval = 2;
        return;
      case 5:
      case 6:
      case 8: {
        // The table is indexed by the mode itself, so modes 1, 2 and 3 give 2, 3 and 4. Other
        // modes take the literal 1 and do not touch the table, which keeps the index in bounds.
        static constexpr SHORT kByMode[] = {1, 2, 3, 4};
        const int mode = document->GetInstrumentMode();
        *retval = mode >= 1 && mode <= 3 ? kByMode[mode] : 1;
        return;
      }
      default:
        return;
    }
  });
}

HRESULT CAutoSpec::SetTraceData(VARIANT* varX, VARIANT* varY, LONG* retval) {
  // Replaces the trace's points with the caller's two arrays, and refuses the whole call with 0 if
  // either array is unusable, leaving the document unchanged.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    if (!document) return;
    const InputArray<double> x(varX), y(varY);
    const std::optional<std::span<const double>> ys = y.Matching(x);
    // At least one point is needed, and the upper limit guards the cast below: the document takes
    // the count as a long, which is 32 bits wide on Windows.
    if (!x.ok() || !ys || x.count() < 1 || x.count() > 0x7FFFFFFF) return;
    *retval = Bool(document->SetSpecTraceData(x.values().data(), ys->data(), static_cast<long>(x.count())));
  });
}

HRESULT CAutoSpec::FileMember(BSTR fileName, LONG* retval,
                              const std::function<BOOL(CKorvaneDoc&, const std::string&)>& op) {
  // Shared by the members that take a file name. The operation runs only when both a spectrum view
  // and a document exist, and the name is converted only then. A failed file operation shows as 0
  // in retval, so scripts must check the value and not just the HRESULT.
  if (!retval) return E_POINTER;
  return Member([&] {
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    *retval = Bool(document && op(*document, Narrow(fileName)));
  });
}

HRESULT CAutoSpec::SaveAs(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval,
                    [](CKorvaneDoc& d, const std::string& name) { return d.SaveResultSpectrum(name); });
}

HRESULT CAutoSpec::RestoreResult(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval,
                    [](CKorvaneDoc& d, const std::string& name) { return d.RestoreResultSpectrum(name); });
}

HRESULT CAutoSpec::ImportASCIISpectrum(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval,
                    [](CKorvaneDoc& d, const std::string& path) { return d.ImportASCIITrace(0, 0, path); });
}

HRESULT CAutoSpec::ExportASCIISpectrum(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval,
                    [](CKorvaneDoc& d, const std::string& path) { return d.ExportASCIITrace(0, path); });
}

HRESULT CAutoSpec::LoadUserPeakLabels(BSTR fileName, LONG* retval) {
  // Loads the labels, matches them, switches their display on and then redraws, in that order, so
  // that the redraw sees the matched labels and the changed setting.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    VXUserPkLabels* labels = document ? document->GetSpecUserLabels() : nullptr;
    if (!labels) return;
    const std::string path = Narrow(fileName);
    // A file that fails to load ends the call here, before the matching, the display setting and
    // the views are touched.
    if (!labels->LoadLabelsFromFile(path.c_str(), 1, std::string())) return;
    document->MatchSpecUserLabels(-1);
    document->m_SpecSettings.GlobalPeaks.labelUser = 1;
    document->UpdateAllViews(nullptr, HINT_SPECTRUM + HINT_ALL_TRACES);
    *retval = Bool(true);
  });
}

// ---- processing and measurement ----

HRESULT CAutoSpec::Process(LONG* retval, const Operation& operation,
                           const std::function<bool(CKorvaneDoc&, int)>& admit) {
  // Common path of the processing members. The operation receives the source and destination
  // indexes chosen by the trace rule and returns whether it worked. The optional admit test can
  // turn the request down earlier, on the basis of the active trace alone.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    // Must stay ahead of ResolveTraces, which can open or activate a trace: a refused request then
    // leaves the view's traces as they were.
    if (admit && !admit(*document, ActiveSlot(*view))) return;
    int source = -1, destination = -1;
    // The script's DestinationTrace choice enters here, through m_nDestinationTrace. Both indexes
    // start at -1 and are used only if the rule succeeds.
    if (!ResolveTraces(*view, m_nDestinationTrace, source, destination)) return;
    // A failed operation does not return early: FinishTraces is told the outcome and runs in both
    // cases, and its answer is what the script receives.
    const BOOL done = operation(*document, *view, source, destination);
    *retval = Bool(FinishTraces(*view, source, destination, done != FALSE, true));
  });
}

// Filter type and width come from the document's settings. With a width of 5, a trace of 5 points
// is refused and one of 6 is smoothed.
HRESULT CAutoSpec::SmoothTrace(LONG* retval) {
  return Process(
      retval,
      [](CKorvaneDoc& d, SpecViewPort&, int s, int t) {
        return d.SmoothSpectrum(s, t, d.m_SpecSettings.SmoothFilterType, d.m_SpecSettings.SmoothFilterWidth);
      },
      // The trace must hold more points than the filter is wide; tested before the trace rule opens anything.
      [](CKorvaneDoc& d, int slot) { return d.GetSpecTraceSize(slot) > d.m_SpecSettings.SmoothFilterWidth; });
}

HRESULT CAutoSpec::FilterNoise(SHORT nFilterType, LONG* retval) {
  if (!retval) return E_POINTER;
  // A value with no operation is refused before the trace rule opens or activates a trace.
  if (nFilterType < 0 || nFilterType > 3) return Member([&] { *retval = 0; });
  return Process(retval, [nFilterType](CKorvaneDoc& d, SpecViewPort&, int s, int t) -> BOOL {
    const SpecViewSettings& settings = d.m_SpecSettings;
    // The check above leaves 0 to 3, so the default branch handles exactly 3. Widening the
    // accepted range without adding a case would send the new value to ReduceSpecNoise.
    switch (nFilterType) {
      case 0:
        return d.SmoothSpectrum(s, t, settings.SmoothFilterType, settings.SmoothFilterWidth);
      case 1:
        return d.NoiseFilterSpectrum(s, t, 1, settings.KPXCoeffFactor);
      case 2:
        return d.ResolutionSmoothSpectrum(s, t);
      default:
        return d.ReduceSpecNoise(s, t, settings.NoiseReductionStdev);
    }
  });
}

HRESULT CAutoSpec::CentroidSpectrum(LONG* retval) {
  return Process(retval, [](CKorvaneDoc& d, SpecViewPort&, int s, int t) { return d.CentroidSpectrum(s, t); });
}

HRESULT CAutoSpec::DeisotopeSpectrum(LONG* retval) {
  return Process(retval, [](CKorvaneDoc& d, SpecViewPort&, int s, int t) {
    // The repeat formula and adduct are read from the settings at the time of the call, so a
    // script has to set them beforehand.
    return d.DeisotopeSpectrum(s, t, d.m_SpecSettings.DeisoRepeatFormula, d.m_SpecSettings.DeisoAdduct);
  });
}

HRESULT CAutoSpec::CorrectBaseline(LONG* retval) {
  return Process(retval, [](CKorvaneDoc& d, SpecViewPort&, int s, int t) { return d.CorrectSpecBaseline(s, t); });
}

HRESULT CAutoSpec::CorrectBaseline2(LONG* retval) {
  // Differs from CorrectBaseline in the document routine it calls; the handling of traces and
  // results is the same.
  return Process(retval,
                 [](CKorvaneDoc& d, SpecViewPort&, int s, int t) { return d.AdvancedCorrectSpecBaseline(s, t); });
}

HRESULT CAutoSpec::OffsetBaseline(LONG* retval) {
  return Process(retval, [](CKorvaneDoc& d, SpecViewPort&, int s, int t) { return d.OffsetSpecBaseline(s, t); });
}

HRESULT CAutoSpec::GaussFitPeaks(LONG* retval) {
  return Process(retval, [](CKorvaneDoc& d, SpecViewPort&, int s, int t) { return d.GaussFitPeaks(s, t); });
}

HRESULT CAutoSpec::SingleChargeSpecConversion(BSTR strAdduct, LONG bPositive, LONG* retval) {
  const std::string adduct = Narrow(strAdduct);
  // Capturing by reference works because Process runs the operation before it returns, while the
  // adduct text and the arguments still exist. An operation that was stored or run later would
  // need copies.
  return Process(retval, [&](CKorvaneDoc& d, SpecViewPort&, int s, int t) {
    return d.SingleChargeConversion(s, t, adduct, bPositive ? TRUE : FALSE);
  });
}

HRESULT CAutoSpec::TruncateSpectrum(double dFirstMass, double dLastMass, LONG* retval) {
  // The two masses are handed on as given, without an order or range check here; the document's
  // answer decides the result.
  return Process(retval, [&](CKorvaneDoc& d, SpecViewPort&, int s, int t) {
    return d.TruncateSpectrum(s, t, dFirstMass, dLastMass);
  });
}

HRESULT CAutoSpec::MultiChargeDeconv(float inMassStart, float inMassEnd, float outMassStart, float outMassEnd,
                                     float outMassStep, float adductMass, LONG* retval) {
  // The one processing member that calls the view instead of the document, which is why operations
  // receive both.
  return Process(retval, [&](CKorvaneDoc&, SpecViewPort& view, int s, int t) {
    return view.MultiChargeDeconv(s, t, inMassStart, inMassEnd, outMassStart, outMassEnd, outMassStep, adductMass);
  });
}

HRESULT CAutoSpec::CalcSignalToNoise(double dPeakValue, double dLBound, double dUBound, double* retval) {
  // Three kinds of answer: -1 when there is no view or document, 0 when no trace is active or the
  // baseline cannot be computed, and otherwise the calculated ratio.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = -1.0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    *retval = 0.0;
    const int slot = ActiveSlot(*view);
    if (slot < 0) return;
    // Both bounds at exactly 0 mean that no baseline region was given: zeros and TRUE are passed
    // and no baseline is computed here. Bounds of 0 and 500 do not match this test and go through
    // ComputeBaseline below.
    if (dLBound == 0.0 && dUBound == 0.0) {
      *retval = document->CalcSignalToNoise(1, slot, dPeakValue, 0.0, 0.0, TRUE);
      return;
    }
    double baseline = 0.0, noise = 0.0;
    // Baseline and noise are measured between the caller's bounds and then passed with FALSE. If
    // the measurement fails, the 0.0 set above stands.
    if (!document->ComputeBaseline(1, slot, dLBound, dUBound, 2, baseline, noise)) return;
    *retval = document->CalcSignalToNoise(1, slot, dPeakValue, baseline, noise, FALSE);
  });
}

HRESULT CAutoSpec::CalcBaseline(double dLBound, double dUBound, double* retval) {
  // Uses the same measurement as the bounded form of CalcSignalToNoise but returns the baseline
  // and drops the noise. Here -1 means no view or document and 0 means no trace or a failed
  // measurement, so a true baseline of 0 looks the same as a failure.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = -1.0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    *retval = 0.0;
    const int slot = ActiveSlot(*view);
    double baseline = 0.0, noise = 0.0;
    if (slot >= 0 && document->ComputeBaseline(1, slot, dLBound, dUBound, 2, baseline, noise)) *retval = baseline;
  });
}

HRESULT CAutoSpec::CalcResolution(double dPeakMass, double* retval) {
  // The peak height at which the width is taken comes from ResCalcPctHeight in the settings, so
  // results from two calls compare only if that setting has not changed. As in CalcBaseline, -1
  // marks a missing view or document and 0 a missing trace.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = -1.0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    const int slot = ActiveSlot(*view);
    *retval = slot >= 0 ? document->CalcResolution(slot, dPeakMass, document->m_SpecSettings.ResCalcPctHeight) : 0.0;
  });
}

HRESULT CAutoSpec::CalculateCentroid(double dStartMass, double dEndMass, double* retval) {
  // Unlike the neighbouring measurements, an invalid trace gives -DBL_MAX and not 0; a missing
  // view or document still gives -1. Scripts have to test for both values.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = -1.0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    const int slot = ActiveSlot(*view);
    *retval =
        CKorvaneDoc::IsTraceIndex(slot) ? document->CalculateCentroid(1, slot, dStartMass, dEndMass, false) : -DBL_MAX;
  });
}

HRESULT CAutoSpec::FilterPeaks() {
  return Member([&] {
    // Refreshes the peak labels of every trace slot, not just the active one. GetPeakData does not
    // depend on this call, since PeakMember applies the current filter settings itself.
    if (SpecViewPort* view = FindSpecView())
      for (int slot = 0; slot < CKorvaneDoc::kTraceCount; ++slot) view->UpdatePeakLabels(slot);
  });
}

// ---- calibration ----

HRESULT CAutoSpec::put_AutoCalibrationOn(LONG value) {
  return Guard([&] {
    // COM's true is -1, so a nonzero value is stored as TRUE instead of being compared with 1.
    // Without a document the setting is silently dropped, and the getter then reads false.
    if (CKorvaneDoc* document = Document()) document->m_SpecSettings.AutoRecalOn = value ? TRUE : FALSE;
  });
}

HRESULT CAutoSpec::get_AutoCalibrationOn(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = Document();
    *retval = Bool(document && document->m_SpecSettings.AutoRecalOn);
  });
}

HRESULT CAutoSpec::put_AutoTDCSaturationCorrectionOn(LONG value) {
  return Guard([&] {
    // Goes through a document method where automatic recalibration writes its settings field
    // directly, so keep using the method if this member changes.
    if (CKorvaneDoc* document = Document()) document->SetTDCSaturationCorrection(value ? TRUE : FALSE);
  });
}

HRESULT CAutoSpec::get_AutoTDCSaturationCorrectionOn(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    CKorvaneDoc* document = Document();
    *retval = Bool(document && document->GetTDCSaturationCorrection());
  });
}

HRESULT CAutoSpec::get_SpecRecalibrated(LONG* retval) {
  if (!retval) return E_POINTER;
  return Guard([&] {
    // The same state gates RevertCalibration, so a script can read this property first to see
    // whether there is something to revert.
    CKorvaneDoc* document = Document();
    *retval = Bool(document && document->IsMassRecalibrated());
  });
}

HRESULT CAutoSpec::Calibrate(VARIANT* dObservedMasses, VARIANT* dExpectedMasses, VARIANT* dWeightFactors,
                             LONG* retval) {
  // Fits a calibration to pairs of observed and expected masses and applies it to the spectra.
  // Unusable arrays or a missing document raise an error, while a missing view, a failed fit or a
  // failed recalibration returns 0.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    if (!view) return;
    // An omitted weight argument gives equal weights. One that is present but unreadable is an
    // error and does not fall back to equal weights.
    const bool weighted = !Missing(dWeightFactors);
    const std::optional<NumberArray> observed = ReadNumbers(dObservedMasses, kReals);
    const std::optional<NumberArray> expected = ReadNumbers(dExpectedMasses, kReals);
    std::optional<NumberArray> weights;
    if (weighted) weights = ReadNumbers(dWeightFactors, kNumbers);
    // Dereferences observed, so it may be called only after observed has been checked; the order
    // of the tests in the condition below guarantees that. Equal length is not enough: an array
    // indexed 0 to 4 does not match one indexed 1 to 5.
    const auto sameBounds = [&](const std::optional<NumberArray>& a) {
      return a && a->lower == observed->lower && a->values.size() == observed->values.size();
    };
    if (!observed || observed->values.empty() || !sameBounds(expected) || (weighted && !sameBounds(weights)))
      ThrowUnexpected("Calibrate");
    CKorvaneDoc* document = Document();
    if (!document) ThrowUnexpected("Calibrate");
    const size_t n = observed->values.size();
    // The count is narrowed to int for ComputeCalibration, and this test keeps the cast exact.
    if (n > 0x7FFFFFFF) ThrowUnexpected("Calibrate");
    // The fit takes peaks, so each observed mass is dressed up as one: the mass goes into both
    // position fields, and the height carries the weight, or 1.0 when no weights were given.
    std::vector<VXPeakTableElement> peaks(n);
    for (size_t i = 0; i < n; ++i) {
      peaks[i].apexX = peaks[i].centroidX = observed->values[i];
      peaks[i].apexY = weighted ? weights->values[i] : 1.0;
    }
    // This method owns the engine it gets back and deletes it straight after handing it over. It
    // relies on SetPendingCalEngine being done with the pointer on return, and nothing below may
    // use it. The engine has to be set before ComputeCalibration runs.
    std::unique_ptr<VXAnalysisCalEngine> engine(document->GetSpecCalEngine(ActiveSlot(*view), -1));
    document->SetPendingCalEngine(engine.get());
    engine.reset();
    // The spectra are recalibrated only if the fit succeeded, so a failed fit does not reach
    // RecalibrateSpectra.
    const BOOL computed = document->ComputeCalibration(peaks, expected->values, static_cast<int>(n), 2, 0, nullptr);
    *retval = Bool(computed && document->RecalibrateSpectra(ActiveSlot(*view)));
  });
}

HRESULT CAutoSpec::DoCalibration(VARIANT* varMass, VARIANT* varCharge, VARIANT*, VARIANT*, VARIANT*, LONG* retval) {
  // Calibrates against reference masses supplied by the caller. The last three arguments are
  // unnamed and unused: references get type 'u' and an empty name and composition whatever is
  // passed there. Unreadable masses or charges give 0, where Calibrate would raise an error.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    if (!view) return;
    // Masses as Calibrate reads them; charges as integers covering the masses' indexes.
    const std::optional<NumberArray> masses = ReadNumbers(varMass, kReals);
    const std::optional<NumberArray> charges = ReadNumbers(varCharge, kIntegers);
    if (!masses || !charges) return;
    // Masses and charges are paired by array index, not by position. With masses indexed 1 to 3
    // and charges 0 to 4, skip is 1 and 1 + 3 fits within 5, so mass 1 takes charge 1. A negative
    // skip means that the first mass has no charge. The 64-bit type keeps the difference of two
    // bounds from overflowing.
    const int64_t skip = int64_t{masses->lower} - charges->lower;
    if (skip < 0 || skip + static_cast<int64_t>(masses->values.size()) > static_cast<int64_t>(charges->values.size()))
      return;
    std::vector<CRefMassInfo> references(masses->values.size());
    for (size_t i = 0; i < references.size(); ++i) {
      references[i].mass = masses->values[i];
      references[i].charge = static_cast<int>(charges->values[static_cast<size_t>(skip) + i]);
      references[i].type = 'u';
      references[i].name.clear();
      references[i].composition.clear();
    }
    CKorvaneDoc* document = Document();
    if (!document) ThrowUnexpected("AutoCalibration");
    const int slot = ActiveSlot(*view);
    if (!CKorvaneDoc::IsTraceIndex(slot)) return;
    // Passing a list makes the document work from these references; AutoCalibration passes null in
    // the same place. The vector is local, so it is valid only during this call.
    const BOOL done = document->AutoCalibrate(slot, &references);
    // The views of this trace are refreshed whether or not the calibration succeeded.
    document->UpdateAllViews(nullptr, HINT_SPECTRUM + slot);
    *retval = Bool(done);
  });
}

HRESULT CAutoSpec::AutoCalibration(LONG* retval) {
  // The same path as DoCalibration without a reference list from the caller. A missing view gives
  // 0, but a view without a document raises an error.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    if (!view) return;
    CKorvaneDoc* document = Document();
    if (!document) ThrowUnexpected("AutoCalibration");
    const int slot = ActiveSlot(*view);
    if (!CKorvaneDoc::IsTraceIndex(slot)) return;
    const BOOL done = document->AutoCalibrate(slot, nullptr);
    document->UpdateAllViews(nullptr, HINT_SPECTRUM + slot);
    *retval = Bool(done);
  });
}

HRESULT CAutoSpec::ImportCalibration(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval,
                    [](CKorvaneDoc& d, const std::string& path) { return d.ImportCalibration(path); });
}

HRESULT CAutoSpec::ExportCalibration(BSTR fileName, LONG* retval) {
  return FileMember(fileName, retval, [](CKorvaneDoc& d, const std::string& path) {
    // The engine comes from the active trace and belongs to this function, which frees it after
    // the export has finished.
    std::unique_ptr<VXAnalysisCalEngine> engine(d.GetSpecCalEngine(d.GetActiveSpecTrace(FALSE), -1));
    return d.ExportCalibration(path, engine.get());
  });
}

HRESULT CAutoSpec::ApplyCalibration(LONG* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    // Both a spectrum view and a document are required, although the view itself is not used.
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    *retval = Bool(document && document->ApplyCalibration());
  });
}

HRESULT CAutoSpec::RevertCalibration(LONG* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    CKorvaneDoc* document = Document();
    // Spectra that have not been recalibrated give 0 without looking for a view or a trace.
    if (!document || !document->IsMassRecalibrated()) return;
    SpecViewPort* view = FindSpecView();
    // A missing view becomes -1, which fails the index test below, so one check covers both a
    // missing view and an invalid trace.
    const int slot = view ? ActiveSlot(*view) : -1;
    *retval = Bool(CKorvaneDoc::IsTraceIndex(slot) && document->RevertCalibration(slot));
  });
}

// ---- composition, isotopes, deconvolution ----

bool CAutoSpec::RunElemComp(CKorvaneDoc& document, SpecViewPort& view) {
  // Runs a composition search for the targets already written to the settings, so callers must
  // fill targetMasses and targetCharges first. It succeeds only if the run ends in time and finds
  // at least one composition; an empty result counts as failure.
  if (!document.StartElementalComposition(ActiveSlot(view))) return false;
  // The run never needs this thread to finish, so the wait handles no messages.
  if (!document.WaitForRunEnd(false, g_elemCompLimit)) {
    // A run that outlasts the limit is stopped and not left to work in the background, and
    // whatever it had found by then is not reported.
    document.StopElementalComposition();
    return false;
  }
  return !document.GetElemCompResults().empty();
}

HRESULT CAutoSpec::CalculateElementComposition(double dMass, SHORT nCharge, LONG* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    // A search already under way is refused before the request below is changed, since both would
    // share the same settings. Infinite and NaN masses are refused as well.
    if (!view || !document || document->m_bElemCompRunning.load() || !std::isfinite(dMass)) return;
    // This is a reference into the document's settings, so the targets stay there after the call
    // and replace the previous ones.
    CElemCompSettings& request = document->m_SpecSettings.ElemComp;
    request.targetMasses.assign(1, dMass);
    request.targetCharges.assign(1, nCharge);
    *retval = Bool(RunElemComp(*document, *view));
  });
}

HRESULT CAutoSpec::CalculateElementComposition2(VARIANT* varMass, VARIANT* varCharge, LONG* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document || document->m_bElemCompRunning.load()) return;
    const InputArray<double> masses(varMass);
    const InputArray<int16_t> charges(varCharge);
    // Masses and charges are paired by position, so the counts must agree. Unlike in
    // DoCalibration, surplus charges are not accepted.
    if (!masses.ok() || !charges.ok() || masses.count() != charges.count()) return;
    const std::span<const double> m = masses.values();
    // A mass that is no number has no composition; refused before a run starts.
    if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) return;
    CElemCompSettings& request = document->m_SpecSettings.ElemComp;
    request.targetMasses.assign(m.begin(), m.end());
    request.targetCharges.assign(charges.values().begin(), charges.values().end());
    *retval = Bool(RunElemComp(*document, *view));
  });
}

HRESULT CAutoSpec::CalculateIsotopeDistribution(BSTR strFormula, BSTR strAdduct, SHORT nChargeState, LONG* retval) {
  // The older form is the newer one with formula type 0.
  return CalculateIsotopeDistribution2(strFormula, strAdduct, nChargeState, 0, retval);
}

HRESULT CAutoSpec::CalculateIsotopeDistribution2(BSTR strFormula, BSTR strAdduct, SHORT nChargeState, SHORT eFormula,
                                                 LONG* retval) {
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    CKorvaneDoc* document = FindSpecView() ? Document() : nullptr;
    if (!document) return;
    const SpecViewSettings& s = document->m_SpecSettings;
    // Formula types 1 to 4 are passed on, and other values, including negative ones, count as 0.
    const int type = eFormula >= 1 && eFormula <= 4 ? eFormula : 0;
    // The settings hold one resolution value per unit. The unit selects which is used and is also
    // passed on below, so the number and its unit must be chosen together: unit 1 takes the PPM
    // value, 2 the resolving power, and other units the Dalton value.
    const double resolution = s.IsotopeCalcResUnit == 1   ? s.IsotopeCalcResPPM
                              : s.IsotopeCalcResUnit == 2 ? s.IsotopeCalcResPower
                                                          : s.IsotopeCalcResDalton;
    // Kept in named strings because the call below receives bare pointers into them, which must
    // stay valid until it returns.
    const std::string formula = Narrow(strFormula), adduct = Narrow(strAdduct);
    *retval = Bool(document->CalculateIsotopeDistribution(type, formula.c_str(), adduct.c_str(), resolution,
                                                          s.IsotopeCalcResUnit, s.IsotopeCalcResType ? FALSE : TRUE,
                                                          nChargeState, s.IsotopeCalcThreshold, TRUE));
  });
}

HRESULT CAutoSpec::PeakDeconvolution(double dStartMass, double dEndMass, LONG* retval) {
  // Starts a deconvolution and stays here until it has ended, so the script sees a synchronous
  // call. The result is 1 only if the run reaches state 3 without having been cancelled by this
  // call.
  if (!retval) return E_POINTER;
  return Member([&] {
    *retval = 0;
    SpecViewPort* view = FindSpecView();
    CKorvaneDoc* document = Document();
    if (!view || !document) return;
    int mode = 0;
    // Two exact zeros mean that no range was given and select mode 3; finite, ascending bounds
    // select mode 2. Anything else is refused, so 500 to 500 returns 0 here, although the peak
    // members read such a range as no limits.
    if (dStartMass == 0.0 && dEndMass == 0.0)
      mode = 3;
    else if (std::isfinite(dStartMass) && std::isfinite(dEndMass) && dStartMass < dEndMass)
      mode = 2;
    else
      return;
    if (!document->StartPeakDeconvolution(ActiveSlot(*view), document->m_SpecSettings.PeakModel, TRUE, mode, 0.0,
                                          dStartMass, dEndMass, FALSE))
      return;
    // The results reach the document through the main window's messages: keep them flowing. The document may
    // close meanwhile (its close cancels and joins the run), so it is found again after every pump.
    const ui::TargetHandle handle = document->handle();
    // Both conditions matter: the object must still have a document, and it must be the one the
    // run was started on. Another document in its place counts as closed.
    const auto current = [&]() -> CKorvaneDoc* {
      CKorvaneDoc* open = Document();
      return open && ui::Resolve(handle) == open ? open : nullptr;
    };
    // A running macro's Stop cancels the run; the wait goes on until its worker has ended.
    bool cancelled = false;
    // Each pass pumps messages, finds the document again, checks whether the run has ended, passes
    // on a stop request and then waits briefly. The pump comes before the check so that messages
    // already queued are handled before the loop can end.
    for (;;) {
      // Fetched again on each pass, because handling messages may change it. Without a host the
      // plain message drain does the pumping.
      AutomationHost* host = Host();
      if (host)
        host->PumpMessages();
      else
        ui::drain();
      // Replaces the old pointer before anything uses it. If the document has gone, the call ends
      // with 0 and there is nothing left to cancel.
      document = current();
      if (!document) return;
      if (!document->m_bDeconvRunning.load()) break;
      // The cancelled flag ensures that the cancel is sent once, though the stop request may still
      // be set on later passes.
      if (!cancelled && host && host->MacroStopRequested()) {
        document->CancelPeakDeconvolution();
        cancelled = true;
      }
      // Waits at most 100 ms so that messages and a macro's stop request are looked at again soon.
      // The first argument is true here and false in RunElemComp, because this run needs its
      // messages handled during the wait.
      document->WaitForRunEnd(true, std::chrono::milliseconds(100));
    }
    // A cancelled run reports 0 even if its worker managed to finish before the cancel took
    // effect.
    if (cancelled) return;
    *retval = Bool(document->GetDeconvState() == 3);
  });
}

// Creates the automation object for a spectrum view and attaches it to its parent before anyone
// can use it; a failed creation gives null. The reference from CreateInstance is not released
// here, so it passes to the caller along with the returned pointer, which refers to a part of the
// same object.
AutoViewObject* MakeSpecViewObject(CAutoDoc& parent) {
  IDualAutoSpec* made = nullptr;
  if (FAILED(CAutoSpec::CreateInstance(&made))) return nullptr;
  // Valid because CreateInstance has just made a CAutoSpec; an interface pointer from elsewhere
  // could not be cast this way.
  auto* object = static_cast<CAutoSpec*>(made);
  object->SetParent(&parent);
  return &object->ViewObject();
}

// Installs the function that makes view objects for documents, choosing the chromatogram or the
// spectrum kind by its flag. It has to run before the first view object is requested through that
// maker.
void RegisterViewObjects() {
  SetViewObjectMaker([](CAutoDoc& parent, bool chromatogram) -> AutoViewObject* {
    return chromatogram ? MakeChroViewObject(parent) : MakeSpecViewObject(parent);
  });
}

}  // namespace korvane::automation
