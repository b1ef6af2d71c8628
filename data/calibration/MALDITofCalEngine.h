// Calibration engine of MALDI time-of-flight spectra (linear, reflector, PSD and tandem-TOF instruments): the
// instrument settings as acquired, an equation type with its constants, default equations from the settings,
// and fits to matched reference peaks.
#pragma once

#include "data/calibration/VXAnalysisCalEngine.h"
#include "peakutil/VXNonLinFitParam.h"

#include <cstdint>
#include <string>
#include <vector>

// The instrument settings an acquisition records.
struct tEXPCOND {
  char SerialNumber[20] = {};
  int32_t InstrumentType = 0;
  int32_t InstrumentMode = 0;  // 0 Linear, 1 Reflector, 2 PSD, 3 TofTof
  int32_t NegativeIons = 0;
  int32_t PulseEnable = 0;
  double TimeDelta = 0;
  int32_t MaxDataChannels = 0;
  double FlightLength = 0;
  double AcceleratingVoltage = 0;
  double Cal_A2 = 0;
  double InitialVelocity = 0;
  double ExtractDistance = 0;
  double StageTwoDistance = 0;
  double GridVoltage = 0;
  double DEPercent = 0;
  double PulseDelay = 0;
  double PulseSwitchDelay = 0;
  double FieldFreeDistance = 0;
  double GuideWireVoltage = 0;
  double GuideWireCorrection = 0;
  double MirrorLength = 0;
  double MirrorVoltageRatio = 0;
  double MultiplierAccelDistance = 0;
  double MultiplierAccelVoltage = 0;
  double DEDecayConstants = 0;
  double GridRatioCorrection = 0;
  double GridAbsoluteCorrection = 0;
  double ExtractCorrection = 0;
};

// The coefficient block: the equation's constants, then what the type-5 default equation derives.
struct tVJCOEF {
  double A[5] = {};  // A0..A4; To, B, A for the tandem equations
  double minRootMass = 0;
  double effectiveLength = 0;
  double totalDelay = 0;
  double b1 = 0;
  double b2 = 0;
  double gridRatio = 0;
};

struct T2InstrumentSettings {
  double PrecursorMass = 0;
  double SecondLensVoltage = 0;
  double LensLength = 0;
  double InitialPosition = 0;
  double Mirror2Length = 0;
  double Mirror2VoltageRatio = 0;
};

// One calibration point.
struct tPEAKTIME {
  double mass;
  double time;
  double weight;
};

class MALDITofCalEngine : public VXAnalysisCalEngine {
 public:
  MALDITofCalEngine() = default;
  MALDITofCalEngine(const MALDITofCalEngine&) = default;
  MALDITofCalEngine& operator=(const MALDITofCalEngine&) = default;
  ~MALDITofCalEngine() override = default;

  int ComputeDefaultCal() override;
  unsigned long QueryParameter(const std::string& name, std::string& value) override;
  unsigned long SetParameter(const std::string& name, const std::string& value) override;
  int GetInstrumentMode() override { return m_settings.InstrumentMode; }
  int ImportExternalCalib(const std::string& context) override;
  int WriteCalContext(std::string& context) override;
  int ReadCalContext(const std::string& context) override;
  void CopyCalConsts(double* out) override;
  int32_t GetNumCalConsts() override { return m_numConsts; }
  int InspectCompatability(VXAnalysisCalEngine* other) override;
  VXAnalysisCalEngine* Copy() override { return new MALDITofCalEngine(*this); }
  int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                       int count, int weighting, int centroid) override;
  int SetCalConsts(double* in) override;
  int GetCalConsts(double* out) override;
  double MassToTime(double mass) override;
  double TimeToMass(double time) override;
  virtual double IndexToTime(unsigned long) { return 0.0; }

  // Turns a tandem calibration into the quadratic one (type 7); the peaks hold calibrated masses as apex x.
  // FALSE leaves the engine unchanged.
  int ComputeTOFTOFCalConsts(const std::vector<VXPeakTableElement*>& peaks, int count);
  // Flight time and mass over a linear path of the given field-free length, from the default equation.
  double DeflectorMassToTime(double mass, double distance);
  double DelfectorTimeToMass(double time, double distance);

 protected:
  virtual int ComputeInternalCalibration(int count, tPEAKTIME* points);

  static BOOL ReadInstrumentSettings(const std::string& context, tEXPCOND& settings);
  static void WriteInstrumentSettings(std::string& context, const tEXPCOND& settings);
  // The settings of a context whose calibration is to be imported: FALSE with error 3, 4 or 5 when they are
  // unreadable or belong to another instrument (serial number) or mode.
  BOOL ReadImportSource(const std::string& context, tEXPCOND& theirs);
  static BOOL ReadT2Settings(const std::string& context, T2InstrumentSettings& tandem);
  static void WriteT2InstrumentSettings(std::string& context, const T2InstrumentSettings& tandem);

  static double EvaluateVJ(double time, const tVJCOEF& c);
  static double InvertVJ(double mass, const tVJCOEF& c);
  static void EvaluateMinUValue(tVJCOEF& c);

  static BOOL ComputeDefaultEqn(tVJCOEF* out, const tEXPCOND* settings);
  static BOOL ComputeFragmentDefault(double* out, const tEXPCOND* settings, const T2InstrumentSettings* tandem);
  static BOOL Compute2MirrorsDefault(double* out, const tEXPCOND* settings, const T2InstrumentSettings* tandem);

  // parameters: To, B, A, precursor mass, Cal_A2; the first four are written back on success.
  static BOOL FitT0BetaA(int count, const tPEAKTIME* points, double* parameters);
  static unsigned long T2MrqMin(const double* x, double* y, double* sigma, unsigned long count,
                                std::vector<VXNonLinFitParam>& parameters, double tolerance, unsigned long maximum);
  // Sets the equation type as the parameter Cal_Type does; FALSE for a type this engine does not convert.
  BOOL SetEquationType(int32_t type);

  int ConvertContextIsValid() const { return m_contextValid; }
  void RefreshCalInfo() {}
  void SetDefaultEquation() {}

  int32_t m_contextValid = 1;
  float m_analysisFlag = 0.0f;
  tEXPCOND m_settings;
  int32_t m_equationType = 5;
  tVJCOEF m_coef;
  int32_t m_numConsts = 5;
  T2InstrumentSettings m_tandem;

 private:
  BOOL FitType5(int count, const tPEAKTIME* points);
  BOOL FitType7(int count, const tPEAKTIME* points);
  // The five type-5 constants of a context, from the analysis or the acquisition keys as the context says.
  BOOL ReadType5Constants(const std::string& context, double* out) const;
};
