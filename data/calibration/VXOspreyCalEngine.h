// Calibration engine of electrospray time-of-flight data: m = A * (t - t0)^2.
#pragma once

#include "data/calibration/VXAnalysisCalEngine.h"

// Holds the whole calibration in two numbers, so the implicit copies are complete and Copy can use
// the copy constructor. A new engine has no calibration until constants are set, read or fitted.
class VXOspreyCalEngine : public VXAnalysisCalEngine {
 public:
  VXOspreyCalEngine() = default;
  VXOspreyCalEngine(const VXOspreyCalEngine&) = default;
  VXOspreyCalEngine& operator=(const VXOspreyCalEngine&) = default;
  ~VXOspreyCalEngine() override = default;

  unsigned long QueryParameter(const std::string& name, std::string& value) override;
  unsigned long SetParameter(const std::string& name, const std::string& value) override;
  int GetInstrumentMode() override { return 1; }
  int ImportExternalCalib(const std::string& context) override { return ReadCalContext(context); }
  int WriteCalContext(std::string& context) override;
  int ReadCalContext(const std::string& context) override;
  void CopyCalConsts(double* out) override;
  int32_t GetNumCalConsts() override { return 2; }
  int InspectCompatability(VXAnalysisCalEngine* other) override;
  // The caller owns the new engine and must delete it.
  VXAnalysisCalEngine* Copy() override { return new VXOspreyCalEngine(*this); }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                       int count, int weighting, int centroid) override;
  int SetCalConsts(double* in) override;
  int GetCalConsts(double* out) override;
  double MassToTime(double mass) override;
  void MassesToTimes(const double* masses, size_t n, double* times) override;
  double TimeToMass(double time) override;

 private:
  // While this is 0, MassToTime returns its argument and finite times convert to mass 0; a fit
  // then needs at least two different peaks.
  double m_a = 0.0;   // Cal_Slope
  // Flight time at which the mass is 0, in the unit of the times.
  double m_t0 = 0.0;  // Cal_Intercept
};
