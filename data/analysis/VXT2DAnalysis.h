// Back-end of tandem time-of-flight (.t2d) data files. Spectra, their acquisition parameters and their
// calibration come from the spectrum-reader component; the program's own data live in side files next to the
// data file (settings, peak labels, one recalibration file per spectrum). The data file is never written.
#pragma once

#include "data/analysis/VXAnalysisWrapperTypes.h"
#include "data/analysis/VXT2DCalEngine.h"
#include "platform/core/CObject.h"
#include "spectrum_reader/INQSpectrumFileReader.h"

#include <memory>
#include <string>

class VXT2DAnalysis : public fw::CObject {
 public:
  static const char* GetRuntimeClass() { return "VXT2DAnalysis"; }

  VXT2DAnalysis();
  ~VXT2DAnalysis() override;
  VXT2DAnalysis(const VXT2DAnalysis&) = delete;
  VXT2DAnalysis& operator=(const VXT2DAnalysis&) = delete;

  // Opens the file through the reader; 0 when there is no reader or the reader refuses the file.
  int OpenAnalysis(const char* path);

  // Selects a spectrum (-1: the next one) and caches its parameters; the new index, -1 when loading failed.
  long SetCurSpectrum(long index);
  long GetSpectrumIndex() const { return m_current; }
  unsigned long GetSpectrumSize() const { return static_cast<unsigned long>(m_pointCount); }
  unsigned long GetNumSpectra() const { return m_count; }
  // The current spectrum on a mass axis into arrays of GetSpectrumSize() points; `engine` receives the
  // engine used (the caller owns it). 0 on any failure, also when the spectrum's size is not the cached one.
  int GetSpectrumData(double* x, double* y, unsigned long* n, VXAnalysisCalEngine*& engine);
  int GetSpectrumAcqRange(double& first, double& last);

  // New engines the caller owns: the acquisition calibration, and the current spectrum's calibration as the
  // reader delivers it (no recalibration file applied). Null on failure.
  VXAnalysisCalEngine* GetOrigCalib();
  VXAnalysisCalEngine* GetCurrentCalEngine();
  VXAnalysisCalEngine* GetAnalysisCalEngine() { return GetCurrentCalEngine(); }
  // Stores the engine's calibration context as the current spectrum's recalibration file.
  void SetNewCalibConst(VXAnalysisCalEngine* engine);
  int MassRecalibrated();

  // Values of the current spectrum; the spectrum-number argument is not used.
  int GetParamStateFromInstConfig(InstParamEnum param, unsigned long spectrum, long& state);
  int GetParamValueFromInstConfig(InstParamEnum param, unsigned long spectrum, double& value);
  int GetParamStringFromInstConfig(StringParams param, unsigned long spectrum, std::string* text);
  int GetInstrumentMode();

  int GetSettingsData(std::string& text);
  int SaveSettingsData(const std::string& text);
  int GetSpecPeakLabel(std::string& text);
  int SaveSpecPeakLabel(const std::string& text);
  int GetChroPeakLabel(std::string& text);
  int SaveChroPeakLabel(const std::string& text);

  // Widens n intensities of a one-dimensional array (by value or by reference) of 16/32-bit integers, floats
  // or doubles; E_INVALIDARG for another element type or fewer than n elements.
  static HRESULT ReadIntensities(const VARIANT& data, double* y, unsigned long n);

 protected:
  int LoadSpectrumCache(long index);
  // The recalibration file of the current spectrum: the data file name up to its extension, "-<index + 1>",
  // ".CAL". 0 when the file name has no extension.
  int CreateCalFilename(std::string& name) const;
  // Applies the current spectrum's recalibration file, when there is one, to the engine.
  int SetupRecalEngine(VXT2DCalEngine* engine);

 private:
  // An engine loaded with a spectrum's parameter set; throws ComError.
  std::unique_ptr<VXT2DCalEngine> BuildEngine(INQParameterSet* params) const;
  std::unique_ptr<VXT2DCalEngine> CurrentEngine() const;

  long m_current = 0;
  unsigned long m_count = 0;
  std::string m_path;
  double m_startTime = 0.0;
  double m_increment = 0.0;
  long m_pointCount = 0;
  double m_firstMass = 0.0;
  double m_lastMass = 0.0;
  korvane::com::ComPtr<INQSpectrumFileReader> m_reader;
  // The engine the last successful load built (recalibration file applied), handed to the first read of the
  // same spectrum so that a walk over the file builds one engine per spectrum, not two.
  std::unique_ptr<VXT2DCalEngine> m_loadedEngine;
};
