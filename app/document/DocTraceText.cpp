// One trace as text: copied to the clipboard, exported to a text file, imported from either into a trace.
#include "app/document/CKorvaneDoc.h"
#include "app/document/CTraceTextExchange.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "VXUtil/src/CFileDirectory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

// Arrays the traces hand out as new copies.
using Owned = std::unique_ptr<double[]>;

Owned Take(double* p) { return Owned(p); }

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::string CKorvaneDoc::DataFileBaseName() const {
  if (!m_pAnalysis) return std::string();
  return CFileDirectory::GetFileNameFromPath(m_pAnalysis->GetCurDocFileName());
}

bool CKorvaneDoc::IsDataFileOrSideFile(const std::string& target) const {
  if (!m_pAnalysis) return false;
  namespace fs = std::filesystem;
  const fs::path data(m_pAnalysis->GetCurDocFileName());
  const fs::path path(target);
  std::error_code ec;
  if (fs::equivalent(data, path, ec)) return true;
  // Side files share the data file's folder and name up to its first '.'.
  const std::string dataName = data.filename().string();
  const std::string name = path.filename().string();
  const std::string stem = Lower(dataName.substr(0, dataName.find('.')));
  if (Lower(name.substr(0, name.find('.'))) != stem) return false;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path dataFolder = data.has_parent_path() ? data.parent_path() : fs::path(".");
  if (!fs::equivalent(folder, dataFolder, ec)) return false;
  static const char* const kSideExtensions[] = {".bic", ".msm", ".sec", ".set", ".lbs", ".lbc", ".cal", ".sts", ".cts"};
  const std::string extension = Lower(path.extension().string());
  return std::any_of(std::begin(kSideExtensions), std::end(kSideExtensions),
                     [&](const char* e) { return extension == e; });
}

// The points of a trace to write: the x written, the x tested against the range (the unit the view shows), y.
struct CKorvaneDoc::TraceTextPoints {
  Owned x, rangeX, y;
  int n = 0;
  uint32_t type = 0;
  std::string title;
  BOOL centroid = FALSE;
};

bool CKorvaneDoc::GetTraceTextPoints(int kind, int index, TraceTextPoints& out) {
  double* raw = nullptr;
  if (kind == 0) {
    CSpecTrace& trace = m_SpecTraces[index];
    out.n = trace.GetXdataPointsArr(&raw);
    out.x = Take(raw);
    out.centroid = trace.IsCentroid() ? TRUE : FALSE;
    out.type = trace.GetTraceType();
    out.title = trace.GetTraceTitle();
    raw = nullptr;
    trace.GetYdataPointsArr(&raw);
  } else {
    CChroTrace& trace = m_ChroTraces[index];
    out.n = trace.GetXTimeArr(&raw);
    out.x = Take(raw);
    // Spectrum numbers when the view shows them: the range is in the view's unit, the time is written.
    ChroViewPort* view = FindChroView();
    if (view && !view->IsXAxisTime()) {
      raw = nullptr;
      trace.GetXScanArr(&raw);
      out.rangeX = Take(raw);
      if (!out.rangeX) return false;
    }
    out.type = trace.GetTraceType();
    out.title = trace.GetTraceTitle();
    raw = nullptr;
    trace.GetYdataPointsArr(&raw);
  }
  out.y = Take(raw);
  return out.x && out.y && out.n > 0;
}

void CKorvaneDoc::CopyTraceDataToClipboard(int kind, int index, double low, double high) {
  if (!IsTraceIndex(index)) return;
  TraceTextPoints points;
  if (!GetTraceTextPoints(kind == 0 ? 0 : 1, index, points)) return;
  CTraceTextExchange exchange;
  exchange.m_nType = points.type;
  exchange.m_strTitle = points.title;
  exchange.m_strSourceName = DataFileBaseName();
  exchange.m_bCentroid = points.centroid;
  exchange.CopyToClipboard(
      points.x.get(), points.y.get(), points.n, low, high,
      [this](const std::string& text) { return host_.SetClipboardText(text); }, points.rangeX.get());
}

BOOL CKorvaneDoc::ExportASCIITrace(int kind, const std::string& path) {
  if (kind != 0 && kind != 1) return FALSE;
  // The active view when it is of the kind, else the document's first view of the kind, activated.
  korvane::ui::View* active = host_.ActiveView();
  SpecViewPort* spec = nullptr;
  ChroViewPort* chro = nullptr;
  if (kind == 0) {
    spec = dynamic_cast<SpecViewPort*>(active);
    if (!spec || dynamic_cast<korvane::ui::View*>(spec)->GetDocument() != this) {
      spec = FindSpecView();
      if (!spec) return FALSE;
      spec->Activate();
    }
  } else {
    chro = dynamic_cast<ChroViewPort*>(active);
    if (!chro || dynamic_cast<korvane::ui::View*>(chro)->GetDocument() != this) {
      chro = FindChroView();
      if (!chro) return FALSE;
      chro->Activate();
    }
  }
  const int index = kind == 0 ? GetActiveSpecTrace(FALSE) : GetActiveChroTrace(FALSE);
  if (index < 0) return FALSE;
  if (IsDataFileOrSideFile(path)) return FALSE;
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  if (kind == 0)
    spec->GetCurXRange(index, low, high);
  else
    chro->GetCurXRange(index, low, high);
  TraceTextPoints points;
  if (!GetTraceTextPoints(kind, index, points)) return FALSE;
  CTraceTextExchange exchange;
  exchange.m_nType = points.type;
  exchange.m_strTitle = points.title;
  exchange.m_strSourceName = DataFileBaseName();
  exchange.m_bCentroid = points.centroid;
  return exchange.WriteFile(path, points.x.get(), points.y.get(), points.n, low, high, points.rangeX.get()) ? TRUE
                                                                                                            : FALSE;
}

BOOL CKorvaneDoc::ImportASCIITrace(int source, int kind, const std::string& path) {
  DocWaitCursor wait(host_);
  CTraceTextExchange exchange;
  int result = 0;
  if (source == 1) {
    const std::optional<std::string> text = host_.GetClipboardText();
    result = exchange.ReadClipboard(text ? &*text : nullptr, kind);
  } else {
    result = exchange.ReadFile(path, kind);
  }
  if (result != CTraceTextExchange::kRead) return FALSE;
  if (kind == 0) {
    if (!FindSpecView()) return FALSE;
    const int index = GetActiveSpecTrace(m_SpecSettings.TraceReplaceMode != 0);
    if (index < 0) return FALSE;
    m_SpecTraces[index].UpdateTraceData(exchange.m_pX.data(), exchange.m_pY.data(), exchange.m_nPoints, nullptr,
                                        m_pSpecUserLabels, 1.0, exchange.GetTitle(), exchange.m_nType,
                                        exchange.m_bCentroid, 0, nullptr);
    DetectSpecPeaks(index);
    UpdateAllViews(nullptr, HINT_SPECTRUM + HINT_IMPORTED + index);
    AddSpecTraceToHistory(index);
    return TRUE;
  }
  ChroViewPort* view = FindChroView();
  if (!view) return FALSE;
  const std::vector<DWORD> events(static_cast<size_t>(exchange.m_nPoints), 0);
  const int baselineToZero = (exchange.m_nType & TRACE_ABSORBANCE) ? 0 : 1;
  const int index = GetActiveChroTrace(m_ChroSettings.TraceReplaceMode != 0);
  if (index < 0) return FALSE;
  m_ChroTraces[index].UpdateTraceData(exchange.m_pX.data(), exchange.m_pSpecNum.data(), exchange.m_pY.data(),
                                      events.data(), exchange.m_nPoints, exchange.m_dMinY, exchange.m_dMaxY,
                                      m_pChroUserLabels, exchange.GetTitle(), exchange.m_nType, baselineToZero,
                                      view->IsXAxisTime() ? 0 : 1, 0.0, 0);
  DetectChroPeaks(index);
  UpdateAllViews(nullptr, HINT_CHROMATOGRAM + HINT_IMPORTED + index);
  AddChroTraceToHistory(index);
  return TRUE;
}

BOOL CKorvaneDoc::IsClipboardTextAvailable() const { return host_.ClipboardHasText() ? TRUE : FALSE; }
