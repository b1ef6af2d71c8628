// The abstract mass-calibration engine: conversions between flight time and mass, fits to matched reference
// peaks, and the calibration context, a text of "key=value\n" lines that carries an engine's whole state.
#pragma once

#include "peakutil/VXPeakTableElement.h"
#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

// Last-error codes of the engines.
enum : int32_t {
  CALERR_NONE = 0,
  CALERR_NO_OTHER_ENGINE = 1,
  CALERR_CONTEXT = 3,
  CALERR_SERIAL_NUMBER = 4,
  CALERR_INSTRUMENT_MODE = 5,
  CALERR_EQUATION = 6,
  CALERR_PSD = 7,
};

// Results of QueryParameter and SetParameter (the PSD engine also answers CALERR_EQUATION).
enum : unsigned long { CALPARAM_DONE = 0, CALPARAM_UNKNOWN = 1, CALPARAM_REFUSED = 2 };

class VXAnalysisCalEngine {
 public:
  // Keys and values longer than this are cut.
  static constexpr size_t kMaxEntryLength = 127;

  VXAnalysisCalEngine() = default;
  VXAnalysisCalEngine(const VXAnalysisCalEngine&) = default;
  VXAnalysisCalEngine& operator=(const VXAnalysisCalEngine&) = default;
  virtual ~VXAnalysisCalEngine() = 0;

  virtual int ComputeDefaultCal();
  virtual unsigned long QueryParameter(const std::string& name, std::string& value) = 0;
  virtual unsigned long SetParameter(const std::string& name, const std::string& value) = 0;
  virtual int GetInstrumentMode() = 0;
  virtual int ImportExternalCalib(const std::string& context) = 0;
  virtual int WriteCalContext(std::string& context) = 0;
  virtual int ReadCalContext(const std::string& context) = 0;
  virtual void CopyCalConsts(double* out) = 0;
  virtual int32_t GetNumCalConsts() = 0;
  virtual int InspectCompatability(VXAnalysisCalEngine* other) = 0;
  virtual VXAnalysisCalEngine* Copy() = 0;
  // Fits the constants so that the first `count` peaks map to the reference masses of the same index.
  virtual int ComputeCalConsts(const std::vector<VXPeakTableElement>& peaks, const std::vector<double>& referenceMasses,
                               int count, int weighting, int centroid) = 0;
  virtual int SetCalConsts(double* in) = 0;
  virtual int GetCalConsts(double* out) = 0;
  virtual double MassToTime(double mass) = 0;
  virtual double TimeToMass(double time) = 0;
  // MassToTime of each of `n` masses.
  virtual void MassesToTimes(const double* masses, size_t n, double* times);

  int GetLastErrorCode() const { return m_errorCode; }

  // Appends "key=value\n". Text values have CR and LF written as blanks, so a value never adds a line.
  static void AddCalEntry(std::string& context, const char* key, const char* value);
  static void AddCalEntry(std::string& context, const char* key, double value);   // "%.15g"
  static void AddCalEntry(std::string& context, const char* key, int32_t value);  // "%ld"
  // The value after the first '=' following the key's last occurrence (its first with `first` set), up to the
  // line end. The search is a plain substring search: a key also matches inside a longer key or a value.
  // `value` holds at least 128 bytes.
  static BOOL GetCalEntry(const std::string& context, const char* key, char* value, int first);
  static BOOL GetCalEntry(const std::string& context, const char* key, std::string& value, int first);
  // Numeric forms: untouched output and FALSE when the key is missing; a value that is not a number reads as 0,
  // one that overflows a double counts as missing.
  static BOOL GetCalEntry(const std::string& context, const char* key, double* value, int first);
  static BOOL GetCalEntry(const std::string& context, const char* key, int32_t* value, int first);
  // Appends the non-empty runs between separators.
  static void Split(char separator, const std::string& text, std::vector<std::string>& pieces);

 protected:
  int32_t m_errorCode = CALERR_NONE;
};
