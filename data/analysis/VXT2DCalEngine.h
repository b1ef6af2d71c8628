// Calibration engine of tandem time-of-flight (.t2d) spectra. All arithmetic goes through a calibration
// component; the engine's state is that component's parameter set, of which seven "IRC" parameters make up the
// calibration context text.
#pragma once

#include "calibration_mgmt/INQCalibration.h"
#include "data/analysis/AnalysisComponents.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "NQParamLib/INQParameterSet.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <string>

// A parameter's value; throws ComError for a missing or empty one.
korvane::com::Variant ReadT2DParam(INQParameterSet* set, const char* name);

class VXT2DCalEngine : public VXAnalysisCalEngine {
 public:
  // Instrument modes.
  enum { MODE_LINEAR = 0, MODE_REFLECTOR = 1, MODE_PSD = 2, MODE_TOFTOF = 3 };

  VXT2DCalEngine();
  // Its own calibration component, loaded with the other's parameter set.
  VXT2DCalEngine(const VXT2DCalEngine& other);
  VXT2DCalEngine& operator=(const VXT2DCalEngine& other);
  ~VXT2DCalEngine() override;

  // Loads the calibration component with a parameter set; throws ComError when the component refuses it.
  HRESULT SetParams(INQParameterSet* params);
  // Replaces the calibration component.
  void AttachCal(INQCalibration* cal);
  // A copy of the calibration component; null on failure.
  korvane::com::ComPtr<INQCalibration> CopyCalibration();

  double GetPreCursorMass() const { return m_precursorMass; }
  const char* GetInstSerialNum() const { return m_serialNumber.c_str(); }
  int Recalibrated() const { return m_recalibrated; }

  int ComputeDefaultCal() override;
  unsigned long QueryParameter(const std::string& name, std::string& value) override;
  unsigned long SetParameter(const std::string& name, const std::string& value) override;
  int GetInstrumentMode() override { return m_instrumentMode; }
  int ImportExternalCalib(const std::string& context) override;
  int WriteCalContext(std::string& context) override;
  int ReadCalContext(const std::string& context) override;
  void CopyCalConsts(double* out) override { GetCalConsts(out); }
  int32_t GetNumCalConsts() override;
  int InspectCompatability(VXAnalysisCalEngine* other) override;
  VXAnalysisCalEngine* Copy() override;
  int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                       int count, int weighting, int centroid) override;
  int SetCalConsts(double* in) override;
  int GetCalConsts(double* out) override;
  double MassToTime(double mass) override;
  double TimeToMass(double time) override;

  // Convert n values in place through the calibration component.
  HRESULT TimeToMassArray(double* values, long n);
  HRESULT MassToTimeArray(double* values, long n);

  // The coefficient text: elements "%.15g" joined by ','. E_FAIL for anything but a one-dimensional array of
  // doubles (by value or by reference).
  static HRESULT SafeArrayToCSV(const VARIANT* v, std::string& text);
  // The inverse: a zero-based VT_R8 array, one element per non-empty field. A field that is not a whole finite
  // number gives E_INVALIDARG and leaves v empty.
  static HRESULT CSVToSafeArray(const std::string& text, VARIANT* v);

 protected:
  void CacheInstrumentParameters();

 private:
  // The component's current parameter set; throws ComError.
  korvane::com::ComPtr<INQParameterSet> CurrentParams() const;
  // The current coefficients; false when they are not an array of doubles or cannot be read.
  bool CurrentConsts(std::vector<double>& values) const;
  HRESULT ConvertArray(double* values, long n, bool toMass);

  int m_instrumentMode = MODE_LINEAR;
  std::string m_serialNumber;
  double m_precursorMass = 0.0;
  int m_recalibrated = 0;
  korvane::com::ComPtr<INQCalibration> m_cal;
};
