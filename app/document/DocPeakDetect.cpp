// Peak detection of the document's traces: the trace's own detection, the signal-processing detector with peak
// flagging, and the toolkit detector, each turned into the trace's current peak table.
#include "app/document/CKorvaneDoc.h"
#include "NQSpl/INQPeakDetect.h"
#include "peaklist/INQPeakList.h"
#include "peakutil/VXKorvaneUtils.h"
#include "peakutil/VXPeakTable.h"
#include "peakutil/VXPeakTableElement.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"
#include "toolkit/core/KernelLimits.h"
#include "toolkit_client/CZTMSPeakDetect.h"
#include "toolkit_client/CZTMSPeakInformation.h"
#include "toolkit_client/CZTMSPeakInformationItem.h"
#include "toolkit_client/CZTMassSpectrum.h"

#include <cstring>
#include <vector>

using korvane::com::Bstr;
using korvane::com::ComCheck;
using korvane::com::ComError;
using korvane::com::ComPtr;
using korvane::com::SafeArray;
using korvane::com::SafeArrayData;
using korvane::com::Variant;

namespace {

// The creation contexts of the peak list and the flagging object.
constexpr CLSCTX kCreateContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER;

// The index nearest to v in ascending x (ties to the lower index); 0 for fewer than two points.
uint32_t NearestIndex(const std::vector<double>& x, double v) {
  if (x.size() < 2) return 0;
  const int32_t i = VXKorvaneUtils::HuntNearestIndex(x.data(), static_cast<uint32_t>(x.size()), v);
  return i < 0 ? 0 : static_cast<uint32_t>(i);
}

std::vector<double> CopyX(const CTrace& trace) {
  std::vector<double> x(trace.GetArraySize());
  for (size_t i = 0; i < x.size(); ++i) x[i] = trace.GetXVal(static_cast<int>(i));
  return x;
}

std::vector<double> CopyY(const CTrace& trace) {
  std::vector<double> y(trace.GetArraySize());
  for (size_t i = 0; i < y.size(); ++i) y[i] = trace.GetYVal(static_cast<int>(i));
  return y;
}

// One element per point of centroided data.
VXPeakTableElement PointElement(const std::vector<double>& x, const std::vector<double>& y, uint32_t k) {
  VXPeakTableElement e;
  e.apexX = e.centroidX = e.leftX = e.rightX = x[k];
  e.apexY = e.area = e.leftY = e.rightY = y[k];
  e.apexIndex = k;
  return e;
}

VXPeakTableElement ElementFromRecord(const NQPeakListPeakStr& r, const std::vector<double>& x) {
  VXPeakTableElement e;
  const double c = r.centroidCoordinate;
  const double resolution = r.resolution;
  e.apexX = r.apexCoordinate;
  e.apexY = static_cast<double>(r.height) + static_cast<double>(r.baseline);
  e.apexIndex = NearestIndex(x, e.apexX);
  e.centroidX = c;
  e.area = r.area;
  if (resolution > 1.0) {
    e.centroidLeftX = c - c / resolution;
    e.centroidRightX = c + c / resolution;
    e.resolution = resolution;
  } else {
    e.centroidLeftX = e.centroidRightX = c;
  }
  e.leftX = r.leftEdgeX;
  e.leftY = r.leftEdgeY;
  e.leftIndex = NearestIndex(x, e.leftX);
  e.rightX = r.rightEdgeX;
  e.rightY = r.rightEdgeY;
  e.rightIndex = NearestIndex(x, e.rightX);
  e.charge = r.chargeState;
  e.flags = VX_PEAK_NEW | (r.isotopicFlag ? VX_PEAK_MONOISOTOPIC : 0);
  e.signalToNoise = r.signalToNoise;
  e.isotopeClusterArea = r.clusterArea;
  return e;
}

void Insert(INQParameterSet* set, const char* name, Variant& value) {
  if (!set) throw ComError(E_POINTER);
  Bstr bname(name);
  ComCheck(set->InsertParameter(&bname, &value));
}

// The peak-list record information, registered once the first list exists.
ComPtr<IRecordInfo> PeakRecordInfo() {
  ComPtr<IRecordInfo> info;
  GetRecordInfoFromGuids(LIBID_NQPEAKLISTLIBLib, 1, 0, 0, GUID_NQPeakListPeakStr, &info);
  return info;
}

}  // namespace

void CKorvaneDoc::ShowComError(HRESULT hr) {
  const unsigned code = static_cast<unsigned>(hr);
  std::string text = korvane::com::MessageText(hr);
  if (text == StringPrintf("Unknown error 0x%08X", code)) {
    if (code >= 0x80040200u && code <= 0x8004FFFFu && (code & 0xFFFFu) != 0x200u)
      text = StringPrintf("IDispatch error #%d", static_cast<int>((code - 0x200u) & 0xFFFFu));
    else
      text = StringPrintf("Unknown error 0x%0lX", static_cast<unsigned long>(code));
  }
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.erase(text.size() - 2);
  korvane::ui::ask(StringPrintf("Error:0x%8x %s\n", code, text.c_str()), korvane::ui::MB_OK);
}

void CKorvaneDoc::InsertShortParameter(INQParameterSet* set, const char* name, unsigned short value) {
  Variant v(static_cast<uint16_t>(value));
  Insert(set, name, v);
}

void CKorvaneDoc::InsertDoubleParameter(INQParameterSet* set, const char* name, double value) {
  Variant v(value);
  Insert(set, name, v);
}

void CKorvaneDoc::InsertStringParameter(INQParameterSet* set, const char* name, const std::string& value) {
  Variant v(value);
  Insert(set, name, v);
}

void CKorvaneDoc::InsertBoolParameter(INQParameterSet* set, const char* name, BOOL value) {
  Variant v(value != 0);
  Insert(set, name, v);
}

BOOL CKorvaneDoc::InsertDoubleArrayParameter(INQParameterSet* set, const char* name, const double* values, int n) {
  Variant v;
  if (!MakeDoubleArrayVariant(values, n, &v)) return FALSE;
  Insert(set, name, v);
  return TRUE;
}

BOOL CKorvaneDoc::MakeDoubleArrayVariant(const double* values, int n, VARIANT* out) {
  if (!out || n < 0 || (n > 0 && !values)) return FALSE;
  SafeArray array = SafeArray::Vector(VT_R8, static_cast<ULONG>(n));
  if (!array) return FALSE;
  if (n > 0) {
    SafeArrayData<double> data(array);
    if (!data.data()) return FALSE;
    std::memcpy(data.data(), values, sizeof(double) * static_cast<size_t>(n));
  }
  VariantClear(out);
  out->vt = VT_ARRAY | VT_R8;
  out->parray = array.Detach();
  return TRUE;
}

int CKorvaneDoc::ReadDoubleArrayVariant(const VARIANT& in, double* out, int capacity) {
  if (in.vt != (VT_ARRAY | VT_R8) || !in.parray || !out || capacity <= 0) return 0;
  SafeArrayData<double> data(in.parray);
  if (!data.data()) return 0;
  const int n = static_cast<int>(std::min<size_t>(data.size(), static_cast<size_t>(capacity)));
  std::memcpy(out, data.data(), sizeof(double) * static_cast<size_t>(n));
  return n;
}

int CKorvaneDoc::DetectSpecPeaks(int trace) {
  if (!IsTraceIndex(trace)) return 0;
  DocWaitCursor wait(host_);
  CSpecTrace& t = m_SpecTraces[trace];
  if (t.GetArraySize() == 0) return 0;
  switch (host_.PeakDetectType()) {
    case 1:
      return DetectPeaksWithSPL(trace, trace);
    case 2:
      return DetectPeaksWithToolkit(trace, trace);
    default:
      return t.DoPeakDetection(m_pSpecUserLabels, GetBinSize());
  }
}

int CKorvaneDoc::DetectChroPeaks(int trace) {
  if (!IsTraceIndex(trace)) return 0;
  DocWaitCursor wait(host_);
  return m_ChroTraces[trace].DoPeakDetection(m_pChroUserLabels, 1.0);
}

int CKorvaneDoc::DetectPeaksWithSPL(int source, int target) {
  if (!IsTraceIndex(source) || !IsTraceIndex(target)) return -1;
  if (source != target) m_SpecTraces[target] = m_SpecTraces[source];
  INQParameterSet* set = host_.PeakParameterSet();
  try {
    if (!set) throw ComError(E_POINTER);
    ComCheck(set->Clear());
  } catch (const ComError& e) {
    ShowComError(e.Error());
    return -1;
  }
  ComPtr<INQPeakList> list;
  if (m_SpecTraces[source].IsCentroid()) {
    if (FAILED(::CoCreateInstance(CLSID_NQPeakList, nullptr, kCreateContext, IID_INQPeakList,
                                  reinterpret_cast<void**>(&list))) ||
        !list)
      return -1;
    BuildPeakListFromCentroids(source, list.Get());
  } else {
    INQPeakList* detected = nullptr;
    if (!SetSPLPeakParameters(source, target, &detected) || !detected) return -1;
    list = detected;
    detected->Release();
  }
  FlagSPLPeaks(list.Get(), source);
  return ConvertPeakListToPeakTable(source, target, list.Get());
}

BOOL CKorvaneDoc::SetSPLPeakParameters(int source, int target, INQPeakList** list) {
  if (!list || !IsTraceIndex(source) || !IsTraceIndex(target)) return FALSE;
  *list = nullptr;
  INQParameterSet* set = host_.PeakParameterSet();
  const CSPLPeakSettings& s = m_SpecSettings.SPLPeaks;
  try {
    InsertShortParameter(set, "SPLPeakDetectAlgorithm", splFirstDerivative);
    InsertShortParameter(set, "SPLPeakCentroidMethod", 0);
    InsertDoubleParameter(set, "SPLPeakCentroidPercent", s.centroidPercent);
    InsertShortParameter(set, "SPLPeakAreaIntegration", static_cast<unsigned short>(s.integrateMethod));
    InsertShortParameter(set, "SPLPeakWidthModel", splLinearResolution);
    const int points = s.resolutionPoints.GetCount();
    std::vector<double> masses(points), resolutions(points);
    for (int i = 0; i < points; ++i) s.resolutionPoints.GetAt(i, masses[i], resolutions[i]);
    if (!InsertDoubleArrayParameter(set, "SPLPeakWidthModelBoundaries", masses.data(), points)) return FALSE;
    if (!InsertDoubleArrayParameter(set, "SPLPeakWidthModelBoundaryParams", resolutions.data(), points)) return FALSE;
    InsertShortParameter(set, "SPLPeakSNThresholdType", splSlidingWindow);
    InsertDoubleParameter(set, "SPLPeakNoiseRangeStart", 0.0);
    InsertDoubleParameter(set, "SPLPeakNoiseRangeEnd", 0.0);
    InsertDoubleParameter(set, "SPLPeakSNThreshold", s.snThreshold);
    InsertDoubleParameter(set, "SPLPeakNoiseWindowWidth", s.noiseWindowWidth);
    InsertBoolParameter(set, "SPLFlagPeaksCalcSNFromClusterArea", s.calcSNFromClusterArea);
    InsertDoubleParameter(set, "SPLFlagPeaksSNFromClusterAreaThreshold", s.snAfterRecalcThreshold);

    const std::vector<double> x = CopyX(m_SpecTraces[source]);
    const std::vector<double> y = CopyY(m_SpecTraces[source]);
    Variant vx, vy;
    if (!MakeDoubleArrayVariant(x.data(), static_cast<int>(x.size()), &vx) ||
        !MakeDoubleArrayVariant(y.data(), static_cast<int>(y.size()), &vy))
      return FALSE;
    INQPeakDetect* detector = host_.PeakDetector();
    if (!detector) throw ComError(E_POINTER);
    ComCheck(detector->DetectPeaksSA(set, &vx, &vy, list));
  } catch (const ComError& e) {
    if (*list) {
      (*list)->Release();
      *list = nullptr;
    }
    ShowComError(e.Error());
    return FALSE;
  }
  return *list != nullptr;
}

BOOL CKorvaneDoc::BuildPeakListFromCentroids(int source, INQPeakList* list) {
  if (!IsTraceIndex(source)) return FALSE;
  const std::vector<double> x = CopyX(m_SpecTraces[source]);
  const std::vector<double> y = CopyY(m_SpecTraces[source]);
  try {
    if (!list) throw ComError(E_POINTER);
    ComPtr<IRecordInfo> info = PeakRecordInfo();
    for (size_t k = 0; k < x.size(); ++k) {
      NQPeakListPeakStr record{};
      record.centroidCoordinate = record.apexCoordinate = record.leftEdgeX = record.rightEdgeX =
          static_cast<FLOAT>(x[k]);
      record.height = record.area = record.leftEdgeY = record.rightEdgeY = static_cast<FLOAT>(y[k]);
      VARIANT v;
      VariantInit(&v);
      v.vt = VT_RECORD;
      v.pvRecord = &record;
      v.pRecInfo = info.Get();
      ComCheck(list->AddPeak(&v));
    }
  } catch (const ComError& e) {
    ShowComError(e.Error());
    return FALSE;
  }
  return TRUE;
}

BOOL CKorvaneDoc::FlagSPLPeaks(INQPeakList* list, int source) {
  INQParameterSet* set = host_.PeakParameterSet();
  const CSPLPeakSettings& s = m_SpecSettings.SPLPeaks;
  try {
    InsertShortParameter(set, "SPLFlagPeaksChargeStateAlgorithm", splChargeFromIsotopeSpacing);
    InsertShortParameter(set, "SPLFlagPeaksMaxChargeState", static_cast<unsigned short>(s.maxChargeState));
    InsertDoubleParameter(set, "SPLFlagPeaksIsotopeSpacingTolerance", s.isotopeTolerance);
    InsertShortParameter(set, "SPLFlagPeaksMonoIsotopicAlgorithm", splMonoFromElementalComposition);
    InsertStringParameter(set, "SPLFlagPeaksAverageMolecularFormula", s.deisoFormula);
    InsertStringParameter(set, "SPLFlagPeaksAverageMolecularAdduct", s.deisoAdduct);
    ComPtr<INQFlagPeaks> flagger;
    ComCheck(::CoCreateInstance(CLSID_NQFlagPeaks, nullptr, kCreateContext, IID_INQFlagPeaks,
                                reinterpret_cast<void**>(&flagger)));
    if (!flagger || !list) throw ComError(E_POINTER);
    const HRESULT hr = flagger->CharacterizePeaks(set, list);
    ComCheck(hr);
    if (hr == S_FALSE) {
      // Told once per spectrum: an open detects the same spectrum more than once.
      std::string spectrum;
      if (IsTraceIndex(source)) {
        const CSpecTrace& t = m_SpecTraces[source];
        const int n = t.GetArraySize();
        spectrum = StringPrintf("%d %d %.17g %.17g", source, n, t.GetXVal(0), t.GetXVal(n - 1));
      }
      if (spectrum.empty() || spectrum != passedOverShown_)
        ShowResultLine(
            StringPrintf("Peak characterisation passed over the peaks above %.0f Da (no isotope model "
                         "beyond that mass)",
                         ztlimits::kMaxModelMass));
      passedOverShown_ = spectrum;
    } else {
      passedOverShown_.clear();
    }
  } catch (const ComError& e) {
    ShowComError(e.Error());
    return FALSE;
  }
  return TRUE;
}

int CKorvaneDoc::ConvertPeakListToPeakTable(int source, int target, INQPeakList* list) {
  if (!IsTraceIndex(source) || !IsTraceIndex(target)) return -1;
  LONG count = 0;
  try {
    if (!list) throw ComError(E_POINTER);
    ComCheck(list->GetPeakCount(&count));
  } catch (const ComError& e) {
    ShowComError(e.Error());
    return -1;
  }
  VXPeakTable* table = m_SpecTraces[target].GetPeakTable(-1);
  if (!table) return -1;
  table->DeleteAllPeaks();
  const std::vector<double> x = CopyX(m_SpecTraces[source]);
  for (LONG i = 0; i < count; ++i) {
    Variant v;
    if (FAILED(list->GetPeak(i, &v)) || v.vt != VT_RECORD || !v.pvRecord) return -1;
    table->AddPeak(ElementFromRecord(*static_cast<const NQPeakListPeakStr*>(v.pvRecord), x));
  }
  return static_cast<int>(count);
}

BOOL CKorvaneDoc::DetectPeaksWithToolkit(int source, int target) {
  if (!IsTraceIndex(source) || !IsTraceIndex(target)) return FALSE;
  const std::vector<double> x = CopyX(m_SpecTraces[source]);
  const std::vector<double> y = CopyY(m_SpecTraces[source]);
  VXPeakTable* table = m_SpecTraces[target].GetPeakTable(-1);
  if (!table) return FALSE;
  if (m_SpecTraces[source].IsCentroid()) {
    table->DeleteAllPeaks();
    for (uint32_t k = 0; k < x.size(); ++k) table->AddPeak(PointElement(x, y, k));
    return TRUE;
  }
  DocWaitCursor wait(host_);
  std::vector<float> intensities(y.begin(), y.end());
  CZTMassSpectrum spectrum;
  spectrum.SetCount(static_cast<LONG>(x.size()));
  spectrum.SetMassArray(x.data());
  spectrum.SetIntensityArray(intensities.data());
  spectrum.SetIsCentroid(false);

  const CToolkitPeakSettings& s = m_SpecSettings.ToolkitPeaks;
  CZTMSPeakDetect detector;
  detector.SetPeakCentroidFraction(s.ZTPeakCentroidPct * 0.01);
  detector.SetMinimumSignalToNoise(s.ZTPeakSNThreshold);
  for (int i = 0; i < s.resolutions.GetCount(); ++i) {
    double mass = 0.0, resolution = 0.0;
    s.resolutions.GetAt(i, mass, resolution);
    detector.SetTOFPeakWidth(mass / (0.5 * resolution), mass);
  }
  detector.SetBaselineWidth(s.baselineWidth);
  detector.SetAttenuation(s.attenuation);
  detector.SetCentroidAreaIntensity();
  if (!detector.Detect(spectrum)) return FALSE;
  CZTMSPeakInformation info;
  if (!detector.GetPeakInformation(info) || info.GetCount() == 0) return FALSE;

  table->DeleteAllPeaks();
  CZTMSPeakInformationItem item;
  for (LONG i = 0; info.GetItem(i, item); ++i) {
    VXPeakTableElement e;
    e.apexX = e.centroidX = item.GetPeakMass();
    e.apexY = item.GetPeakHeight();
    e.apexIndex = NearestIndex(x, e.apexX);
    e.area = item.GetPeakArea();
    e.leftX = item.GetBaselineStartMass();
    e.leftY = item.GetBaselineStartIntensity();
    e.leftIndex = NearestIndex(x, e.leftX);
    e.rightX = item.GetBaselineEndMass();
    e.rightY = item.GetBaselineEndIntensity();
    e.rightIndex = NearestIndex(x, e.rightX);
    e.signalToNoise = item.GetSignalToNoiseRatio();
    e.confidence = item.GetConfidence();
    table->AddPeak(e);
  }
  return TRUE;
}
