// Result spectra and chromatograms through the facade. A facade told a flat storage type but holding no file
// still writes flat result files, through a flat back-end made for the one call.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/analysis/VXAnalysisWrapper.h"
#include "data/analysis/VXAnalysisWrapperRoutes.h"
#include "data/analysis/VXVantorAnalysis.h"

using wrapper_routes::kResults;

namespace {

constexpr char kSettingsVersionLine[] = "Version\\Version=3.1\r\n";

// The generic back-end for a flat save, or a temporary flat back-end when the facade holds none.
template <class Save>
int SaveFlat(VXAnalysisBase* analysis, unsigned type, Save save) {
  if (!wrapper_routes::Has(wrapper_routes::kFlat, type)) return 0;
  if (analysis) return save(*analysis);
  VXAnalysisData temporary;
  return save(temporary);
}

}  // namespace

int VXAnalysisWrapper::SaveSpecDataFile(const char* path, const double* x, const double* y, int count,
                                        const char* comment, double first, double last, const double* constants,
                                        int option, int centroid) {
  return SaveFlat(m_analysis.get(), RouteType(), [&](VXAnalysisBase& a) {
    return a.SaveSpecDataFile(path, x, y, count, comment, first, last, constants, option, centroid);
  });
}

int VXAnalysisWrapper::SaveSpecDataFile(const char* path, const double* x, const double* y, int count,
                                        const char* comment, double first, double last, VXAnalysisCalEngine* engine,
                                        int centroid, const VXStringList& settings, const std::string& log) {
  const auto save = [&](VXAnalysisBase& a) {
    return a.SaveSpecDataFile(path, x, y, count, comment, first, last, engine, centroid);
  };
  const unsigned type = RouteType();
  if (wrapper_routes::Has(wrapper_routes::kSaveSpecEngineFlat, type)) return SaveFlat(m_analysis.get(), type, save);
  if (VXAnalysisBase* a = Generic(wrapper_routes::kSaveSpecEngine)) return save(*a);
  VXVantorAnalysis* m = Maldi();
  if (!m) return 0;
  std::string calibration;
  if (engine) engine->WriteCalContext(calibration);
  std::string settingsText = kSettingsVersionLine;
  for (const std::string& line : settings) settingsText += line;
  return m->SaveResultSpectra(path, x, y, static_cast<unsigned long>(count < 0 ? 0 : count), comment, first, last,
                              calibration.c_str(), centroid, settingsText.c_str(), log.c_str());
}

int VXAnalysisWrapper::SaveChroDataFile(const char* path, const double* x, const double* y, int count,
                                        const char* comment) {
  const auto save = [&](VXAnalysisBase& a) { return a.SaveChroDataFile(path, x, y, count, comment); };
  const unsigned type = RouteType();
  if (wrapper_routes::Has(wrapper_routes::kSaveChroFlat, type)) return SaveFlat(m_analysis.get(), type, save);
  VXAnalysisBase* a = Generic(wrapper_routes::kSaveChro);
  return a ? save(*a) : 0;
}

int VXAnalysisWrapper::GetNumResultSpcs(unsigned long* count) {
  if (VXAnalysisBase* a = Generic(kResults)) return a->GetNumResultSpcs(count);
  if (VXVantorAnalysis* m = Maldi()) return m->GetNumResultSpcs(count);
  return 0;
}

int VXAnalysisWrapper::GetResultSpcList(std::string*& names, unsigned count) {
  if (VXAnalysisBase* a = Generic(kResults)) return a->GetResultSpcList(names, count);
  if (VXVantorAnalysis* m = Maldi()) return m->GetResultSpcList(names, count);
  return 0;
}

int VXAnalysisWrapper::GetNumResultChros(unsigned long* count) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetNumResultChros(count) : 0;
}

int VXAnalysisWrapper::GetResultChroList(std::string*& names, unsigned count) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetResultChroList(names, count) : 0;
}

int VXAnalysisWrapper::ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                                          VXAnalysisCalEngine*& engine, std::string& description, std::string& settings,
                                          std::string& log) {
  log.clear();
  if (VXAnalysisBase* a = Generic(kResults)) return a->ReadResultSpectrum(x, y, count, name, engine, description);
  VXVantorAnalysis* m = Maldi();
  if (!m) return 0;
  std::string calibration;
  const int result = m->ReadResultSpectrum(x, y, count, name, calibration, description, settings, log);
  // Without a calibration, or in a mode no engine serves, the caller's engine stays as it was.
  if (result && !calibration.empty())
    if (VXAnalysisCalEngine* made = NewMaldiEngine(calibration)) engine = made;
  return result;
}

int VXAnalysisWrapper::ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                                          VXAnalysisCalEngine*& engine, std::string& description, VXStringMap* settings,
                                          std::string& log) {
  log.clear();
  if (settings) settings->clear();
  if (VXAnalysisBase* a = Generic(kResults)) return a->ReadResultSpectrum(x, y, count, name, engine, description);
  if (!Maldi()) return 0;
  std::string text;
  if (!ReadResultSpectrum(x, y, count, name, engine, description, text, log)) return 0;
  if (settings) ParseSettingsText(text, *settings);
  return 1;
}

int VXAnalysisWrapper::ReadResultSpectrumXRange(double* low, double* high) {
  if (VXAnalysisBase* a = Generic(kResults)) return a->ReadResultSpectrumXRange(low, high);
  if (VXVantorAnalysis* m = Maldi()) return m->ReadResultSpectrumXRange(low, high);
  return 0;
}

int VXAnalysisWrapper::GetResultSpectrumBasePeak(double* x, double* y) {
  if (VXAnalysisBase* a = Generic(kResults)) {
    a->GetResultSpectrumBasePeak(x, y);
    return 1;
  }
  if (x) *x = 0.0;
  if (y) *y = 0.0;
  return 0;
}

int VXAnalysisWrapper::IsResultSpectrumCentroid() {
  if (VXAnalysisBase* a = Generic(kResults)) return a->IsResultSpectrumCentroid();
  if (VXVantorAnalysis* m = Maldi()) return m->IsResultSpectrumCentroid() ? 1 : 0;
  return 0;
}

int VXAnalysisWrapper::GetResultChroSize(const std::string& name, unsigned long& size, int flag) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetResultChroSize(name, size, flag) : 0;
}

unsigned VXAnalysisWrapper::ReadResultChromatogram(double* x, double* scans, double* y, unsigned long* events,
                                                   const std::string& name, std::string& title) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->ReadResultChromatogram(x, scans, y, events, name, title) : 0;
}

int VXAnalysisWrapper::GetResultChroName(std::string& name) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetResultChroName(name) : 0;
}

int VXAnalysisWrapper::GetResultChroMax(double& value) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetResultChroMax(value) : 0;
}

int VXAnalysisWrapper::GetResultChroMin(double& value) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->GetResultChroMin(value) : 0;
}

int VXAnalysisWrapper::DeleteResultSpec(const std::string& name) {
  if (VXAnalysisBase* a = Generic(kResults)) return a->DeleteResultSpec(name);
  if (VXVantorAnalysis* m = Maldi()) return m->DeleteResultSpec(name);
  return 0;
}

int VXAnalysisWrapper::DeleteResultChro(const std::string& name) {
  VXAnalysisBase* a = Generic(kResults);
  return a ? a->DeleteResultChro(name) : 0;
}
