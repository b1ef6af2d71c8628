// The instrument calibration models 1 to 3: from the positions and potentials of a time-of-flight instrument's
// flight path they compute the calibration coefficients, the instrument's delay times and 200 intermediate
// values. Model 2 differs from model 1 in the precursor mode (equation 12, another retarding-lens treatment) and
// in its failure code; model 3 is model 2 with half the initial-velocity weight.
//
// Distances are in mm, potentials in kV, times in ns, masses in Da. The parameter intake (by parameter set) sits
// on top of this class; here are the values, their checks and the computation.
#pragma once

#include "calibration_mgmt/CNQCalBase.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class CNQCalModel : public CNQCalBase {
 public:
  static constexpr int kInterimCount = 200;
  static constexpr double K = 4.55286;  // ns for 1 Da through 1 kV over 1 mm
  static constexpr double C = 4.0 / (4.55286 * 4.55286);

  explicit CNQCalModel(int32_t modelId);

  // Equation id (and, from model 2 on, its coefficient count) from the ion analysis mode; the hint is unused.
  void SelectEquation(int32_t hint);
  // Registers the parameter names of the mode (set before) and sets the start values. Called once per object.
  void Init();

  // Names of the optional parameters read into generalValues[2 ... 19], in entry order.
  static const std::vector<std::string>& OptionalNames();
  static constexpr int kFirstOptional = 2;
  static constexpr int kFirstOffset = 9;  // entries 9 ... 19 are offsets and factors, 2 ... 8 delays

  // Manual delays as read: source 1 is taken in whole 10 ns steps, source 2 in whole ns (toward zero).
  void SetSource1ManualDelay(double ns);
  void SetSource2ManualDelay(double ns);
  bool source1AutoDelay = true;
  bool source2AutoDelay = true;
  double source1ManualDelay = 0.0;
  double source2ManualDelay = 0.0;

  // Copies the values into the model fields and checks them; gives the parameter of every failed check in check
  // order (a name can appear twice).
  std::vector<std::string> ValidateValues();
  // The second intake's copies; false when the b-factor is not positive.
  bool ValidateValues2();

  // Applies offsets and voltage dividers in place and builds the eleven flight-path regions.
  HRESULT CreateRegions();
  // The computation steps up to the coefficients and timings (first intake) or coefficients only (second); the
  // first failing step's code (E_FAIL for model 1, the computation-failed code for models 2 and 3).
  HRESULT Compute();
  HRESULT Compute2();
  // The delivered delay times, in the order they are handed out.
  std::vector<std::pair<std::string, double>> DelayTimes();

  HRESULT FailCode() const;
  const std::array<double, kInterimCount>& Interim() const { return m_interim; }
  double FocusMass() const { return m_focusMass; }
  double PrecursorMass() const { return m_precursorMass; }

  HRESULT CalcPhysicalLength();
  HRESULT CalcVoltageRatios();
  HRESULT CalcFirstSourceDelay();
  HRESULT CalcEnergyVelocityRatios();
  HRESULT CalcEffectiveLengths();
  HRESULT CalcCoeffsForTimeDelays();
  HRESULT CalcLiteCoeffs2();

 private:
  void StartValues();
  // trunc toward zero to a 32-bit integer; false where that has no value (not finite, out of range).
  static bool Trunc32(double x, double* out);
  double Mass() const { return m_ionAnalysisMode == 4 ? m_precursorMass : m_focusMass; }
  HRESULT CoefficientsCommon(bool lite);
  HRESULT RunSteps(HRESULT (CNQCalModel::*coefficients)());

  int32_t m_modelId;
  std::array<double, kInterimCount> m_interim{};
  double m_precursorMass = 0.0, m_lowMassCutoff = 0.0, m_highMassCutoff = 0.0, m_focusMass = 0.0;
  double m_analysisMassMin = 0.0, m_analysisMassMax = 0.0;
  double m_pulseSwitch1Delay = 0.0, m_pulseSwitch2Delay = 0.0;
  double m_detectorPositionOffset = 0.0, m_tofOffset = 0.0;
  double m_source1PositionOffset = 0.0, m_source2PositionOffset = 0.0;
  double m_source1TriggerDelay = 0.0, m_source2DelayOffset = 0.0;
  double m_bFactor = 1.0, m_calAFactor = 1.0, m_lowMassCorrection = 5.0;
  double m_source1VoltageDivider = 1.0, m_source2VoltageDivider = 1.0;
};
