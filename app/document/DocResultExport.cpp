// The active trace of the active view exported as a result data file of its own.
#include "app/document/CKorvaneDoc.h"
#include "app/document/CResultFileWriter.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "platform/ui/core/MessageBox.h"

#include <cstdlib>
#include <memory>

namespace {

// A trace's point array, freed on leaving.
struct Points {
  double* data = nullptr;
  int count = 0;
  ~Points() { delete[] data; }
};

}  // namespace

BOOL CKorvaneDoc::ExportResultSpectrum(const std::string& path) {
  DocWaitCursor wait(host_);
  if (!m_pAnalysis || m_pAnalysis->GetStorageType() == ANALYSIS_T2D || RefusesOutputTarget(path)) return FALSE;
  const int active = GetActiveSpecTrace(FALSE);
  if (!IsTraceIndex(active)) return FALSE;
  CSpecTrace& trace = m_SpecTraces[active];
  Points x, y;
  x.count = trace.GetXdataPointsArr(&x.data);
  y.count = trace.GetYdataPointsArr(&y.data);
  if (!x.data || !y.data) return FALSE;

  const unsigned type = m_pAnalysis->GetStorageType();
  CResultFileWriter writer(m_pAnalysis, path, false);
  if (!writer.IsOpen()) return FALSE;
  writer.m_nDataType = IsActiveTraceMS(FALSE) ? 1 : 0;
  if (type == ANALYSIS_ESI_COMPOUND) {
    VXStringList list;
    if (FindSpecView()) CollectViewSettings(false, list);
    const double one = 1.0;
    if (!writer.SaveAcquisitionData() || !writer.WriteChromatogram(&one, &one, 1, std::string()) ||
        !writer.SaveSettings(list))
      return FALSE;
  } else if (type != ANALYSIS_MALDI_COMPOUND) {
    // The settings go beside the result, never over the source's own settings file.
    if (!writer.CopySideFiles(AcquiredWithMsMethod()) ||
        !writer.WriteSettingsFile([this](const std::string& file) { return WritePreferencesFile(file) != FALSE; }))
      return FALSE;
  }
  double low = 0.0, high = 0.0;
  trace.GetTraceXRange(low, high);
  if (!writer.WriteSpectrum(x.data, y.data, y.count, low, high, trace.GetTraceTitle(), trace.IsCentroid()))
    return FALSE;
  return writer.Finish();
}

BOOL CKorvaneDoc::ExportResultChromatogram(const std::string& path) {
  DocWaitCursor wait(host_);
  if (!m_pAnalysis || RefusesOutputTarget(path)) return FALSE;
  const unsigned type = m_pAnalysis->GetStorageType();
  // MALDI compound files keep no result chromatograms of their own.
  if (type == ANALYSIS_T2D || type == ANALYSIS_MALDI_COMPOUND) return FALSE;
  const int active = GetActiveChroTrace(FALSE);
  if (!IsTraceIndex(active)) return FALSE;
  CChroTrace& trace = m_ChroTraces[active];
  Points times, y;
  times.count = trace.GetXTimeArr(&times.data);
  y.count = trace.GetYdataPointsArr(&y.data);
  if (!times.data || !y.data) return FALSE;

  CResultFileWriter writer(m_pAnalysis, path, true);
  if (!writer.IsOpen()) return FALSE;
  writer.m_nDataType = IsActiveTraceMS(TRUE) ? 1 : 0;
  if (type == ANALYSIS_ESI_COMPOUND) {
    VXStringList list;
    if (FindChroView()) CollectViewSettings(true, list);
    const double one = 1.0;
    if (!writer.SaveAcquisitionData() || !writer.WriteSpectrum(&one, &one, 1, 1.0, 1.0, std::string(), 0) ||
        !writer.WriteChromatogram(times.data, y.data, y.count, trace.GetTraceTitle()) || !writer.SaveSettings(list))
      return FALSE;
  } else {
    if (!writer.CopySideFiles(AcquiredWithMsMethod()) ||
        !writer.WriteSettingsFile([this](const std::string& file) { return WritePreferencesFile(file) != FALSE; }) ||
        !writer.WriteChromatogram(times.data, y.data, y.count, trace.GetTraceTitle()))
      return FALSE;
  }
  return writer.Finish();
}

void CKorvaneDoc::OnExportResult() {
  korvane::ui::View* view = host_.ActiveView();
  const bool spectrum = dynamic_cast<SpecViewPort*>(view) != nullptr;
  if (!spectrum && dynamic_cast<ChroViewPort*>(view) == nullptr) return;
  const std::string source = GetPathName();
  DocFileDialogRequest request;
  request.open = false;
  request.mustExist = false;
  request.title = spectrum ? "Export Result Spectrum As" : "Export Result Chromatogram As";
  request.defaultExtension = spectrum ? "rsd" : "rcd";
  request.filter = spectrum ? "Rsd files (*.rsd)|*.rsd||" : "Rcd files (*.rcd)|*.rcd||";
  const std::string name = FileNamePart(source);
  request.fileName = name.substr(0, name.rfind('.'));
  request.folder = FolderPart(source);
  const std::vector<std::string> chosen = host_.RunFileDialog(request);
  if (chosen.empty() || chosen.front().empty()) return;
  const std::string& path = chosen.front();
  if (!(spectrum ? ExportResultSpectrum(path) : ExportResultChromatogram(path))) {
    korvane::ui::ask(spectrum ? "Failed to save result spectrum file." : "Failed to save result chromatogram file.",
                     korvane::ui::MB_OK | korvane::ui::MB_ICONEXCLAMATION);
    return;
  }
  host_.AddToRecentFileList(path);
}

void CKorvaneDoc::OnUpdateExportResult(korvane::ui::CmdUI& ui) {
  korvane::ui::View* view = host_.ActiveView();
  if (!view) return;
  const unsigned type = GetStorageType();
  bool enabled = m_pAnalysis && type != ANALYSIS_MALDI_COMPOUND && type != ANALYSIS_MALDI_FLAT &&
                 type != ANALYSIS_T2D && !m_ResultFileKind.bOtherResultChro && !m_ResultFileKind.bOtherResultSpec;
  if (enabled && dynamic_cast<SpecViewPort*>(view)) enabled = IsActiveTraceMS(FALSE) != FALSE;
  if (enabled && dynamic_cast<ChroViewPort*>(view)) enabled = IsActiveTraceMS(TRUE) != FALSE;
  ui.Enable(enabled);
}
