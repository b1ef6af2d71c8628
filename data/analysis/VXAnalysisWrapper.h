// The one object through which the analysis document opens and reads a data file. It chooses the back-end for the
// file (a generic VXAnalysisBase back-end, the MALDI compound-file back-end or the TOF/TOF back-end), tests whether
// changes may be saved, and routes every later call by the storage type of its copy of the main header. For MALDI
// data it keeps the current spectrum, the auto-zero shift and the product sub-storage of settings and labels itself.
// Nothing is thrown out; failures are reported by results (1 or a count for success, 0 or a neutral value).
#pragma once

#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/AnalysisRecords.h"
#include "data/analysis/CFileInfo.h"
#include "data/analysis/VXAnalysisWrapperTypes.h"
#include "peakutil/VXPersistUtils.h"
#include "platform/core/CObject.h"
#include "platform/core/File.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CInstrumentConfig;
class CRefMassInfo;
class LcMethod;
class VXAnalysisBase;
class VXAnalysisCalEngine;
class VXCalibReport;
class VXMsMethod;
class VXPeakTable;
class VXPeakTableElement;
class VXStream;
class VXSubStorage;
class VXT2DAnalysis;
class VXVantorAnalysis;
struct CalibReportStr;
struct tagVXPeakFilterStruct;

// Which data of an analysis a call addresses; only storage type 4 carries diode-array data.
enum WrapperDataType : int { WRAPPER_DAD_DATA = 0, WRAPPER_MS_DATA = 1 };

// Why OpenAnalysis failed, beside its result and message.
enum class WrapperOpenFailure { kNone, kUnknownKind, kBackEndUnavailable, kOpenFailed, kDeclined };

class VXAnalysisWrapper : public fw::CObject {
 public:
  static const char* GetRuntimeClass() { return "VXAnalysisWrapper"; }

  // Generic result spectra read at most this many points.
  static constexpr unsigned long kResultCapacity = 262144;

  VXAnalysisWrapper();
  ~VXAnalysisWrapper() override;
  VXAnalysisWrapper(const VXAnalysisWrapper&) = delete;
  VXAnalysisWrapper& operator=(const VXAnalysisWrapper&) = delete;

  // ---- opening, read-only test, file-level operations ----
  // Nonzero on success. A facade opens one file: a second call returns 0 and changes nothing.
  long OpenAnalysis(const char* path, int readOnly);
  // The attributes the caller has just read of the file it is about to open, as GetFileAttributesA gave them:
  // the read-only test of that file takes them instead of looking again.
  void SetKnownFileAttributes(const std::string& path, DWORD attributes) {
    m_knownPath = path;
    m_knownAttributes = attributes;
  }
  WrapperOpenFailure GetOpenFailure() const { return m_openFailure; }
  unsigned GetStorageType() const { return m_header.dataType; }
  void SetStorageType(unsigned type) { m_header.dataType = type; }
  // 1 when changes cannot be saved; computed on the first call and cached.
  int IsFileReadOnly(const char* path);
  CFileInfo* GetFileInfo();
  std::string GetCurDocFileName() const { return m_fileInfo.m_path; }
  int SaveAs(const char* newPath);
  int Convert(const std::string& fileName, const int& options, int flag);
  void SetStorageTitle(const std::string& text);
  void SetSampleName(const std::string& text);
  void SetAuthor(const std::string& text);
  void SetSampleType(const std::string& text);
  void SetComments(const std::string& text);
  void SetLastSavedBy(const std::string& text);
  void SetCreateAppName(const std::string& text);
  void SetCompanyName(const std::string& text);
  void SetManagerName(const std::string& text);
  unsigned GetInstrConfigType();
  unsigned long GetNumSegments();
  int GetSpectrumRange(unsigned segment, unsigned& first, unsigned& last);

  // ---- spectra, chromatograms, combining, auto-zero ----
  unsigned long GetNumSpectra(WrapperDataType data);
  long GetSpectrumIndex(WrapperDataType data);
  long SetCurSpectrum(WrapperDataType data, long index);
  double GetSpectrumTime(WrapperDataType data);
  double GetSpecTimeAtIndex(WrapperDataType data, long index);
  long GetSpecIndexAtTime(WrapperDataType data, double time);
  unsigned long GetSpectrumSize(WrapperDataType data);
  // x and y hold GetSpectrumSize points; engine receives a new engine (the caller deletes it); text (may be null)
  // receives the MALDI spectrum's log text.
  int GetSpectrumData(WrapperDataType data, double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine,
                      std::string* text);
  void GetSpectrumBasePeak(WrapperDataType data, double* x, double* y);
  int IsSpectrumCentroid();
  int GetSpectrumAcqRange(WrapperDataType data, double& low, double& high);
  int GetNumChroCh(WrapperDataType data);
  unsigned long GetChroChSize(WrapperDataType data, int channel);
  unsigned long GetChroChData(WrapperDataType data, int channel, double* x, double* scans, double* y,
                              unsigned long* events);
  double GetChroChMax(WrapperDataType data, int channel);
  double GetChroChMin(WrapperDataType data, int channel);
  int GetChroChName(WrapperDataType data, int channel, std::string& name);
  unsigned long GetChroEventAt(unsigned long point);
  double GetBaseMassAt(unsigned long point);
  unsigned long GetDADSpectrumStartWaveLength();
  unsigned long GetDADSpectrumWaveLengthStep();
  int HasDADSpectrum(unsigned long segment);
  // x and y receive new arrays (delete[]); the first range may be adjusted for MALDI data.
  int CombineSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine, std::string* text,
                     RangeInt* ranges, int rangeCount, const RangeInt* background, int backgroundCount, int option,
                     unsigned long eventFilter, double value);
  int GetCombineSpectraSize(double* low, double* high);
  unsigned char* GetCombineSpectraBitmap(int first, int count, double low, double high, int width, int levels,
                                         int lowPerMille, int highPerMille, double& maxY);
  long GetXIC(const double* low, const double* high, int ranges, double* const* out, double* maxima, int separate);
  // The step of a progress indicator for the walks of GetXIC and CombineSpectra (generic back-ends); a false
  // answer ends the walk, which then gives no result.
  void SetWalkProgress(std::function<bool()> step);
  long GetXAC(const double* low, const double* high, int ranges, double* const* out, double* maxima, int separate);
  double GetBinSize();
  double GetSpecLinearFactor();
  // Shifts the intensities down by their first percentile and returns it; 0.0 for no points.
  double AutoZero(double* y, unsigned long count);
  void SetAutoZero(int on) { m_autoZero = on; }
  int GetAutoZero() const { return m_autoZero; }

  // ---- result spectra and chromatograms ----
  int SaveSpecDataFile(const char* path, const double* x, const double* y, int count, const char* comment, double first,
                       double last, const double* constants, int option, int centroid);
  int SaveSpecDataFile(const char* path, const double* x, const double* y, int count, const char* comment, double first,
                       double last, VXAnalysisCalEngine* engine, int centroid, const VXStringList& settings,
                       const std::string& log);
  int SaveChroDataFile(const char* path, const double* x, const double* y, int count, const char* comment);
  int GetNumResultSpcs(unsigned long* count);
  int GetResultSpcList(std::string*& names, unsigned count);
  int GetNumResultChros(unsigned long* count);
  int GetResultChroList(std::string*& names, unsigned count);
  // *count is the capacity of x and y on entry for MALDI data.
  int ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                         VXAnalysisCalEngine*& engine, std::string& description, std::string& settings,
                         std::string& log);
  int ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                         VXAnalysisCalEngine*& engine, std::string& description, VXStringMap* settings,
                         std::string& log);
  int ReadResultSpectrumXRange(double* low, double* high);
  int GetResultSpectrumBasePeak(double* x, double* y);
  int IsResultSpectrumCentroid();
  int GetResultChroSize(const std::string& name, unsigned long& size, int flag);
  unsigned ReadResultChromatogram(double* x, double* scans, double* y, unsigned long* events, const std::string& name,
                                  std::string& title);
  int GetResultChroName(std::string& name);
  int GetResultChroMax(double& value);
  int GetResultChroMin(double& value);
  int DeleteResultSpec(const std::string& name);
  int DeleteResultChro(const std::string& name);
  // The lines of a settings text into `map`: any run of CR and LF ends a line, empty lines are skipped, the key
  // ends at the first "=" and the value is the rest (empty without "="); a later key wins.
  static void ParseSettingsText(const std::string& text, VXStringMap& map);

  // ---- calibration services ----
  int MatchCalStandards(const std::vector<CRefMassInfo>& refs, double tolerance, long unit, unsigned long flags,
                        const tagVXPeakFilterStruct* filter, VXPeakTable* table,
                        std::vector<VXPeakTableElement>& matchedPeaks, std::vector<CRefMassInfo>& matchedRefs,
                        int useCentroid);
  bool MatchAllPossible(const std::vector<CRefMassInfo>& refs, double tolerance, long unit, unsigned long flags,
                        const tagVXPeakFilterStruct* filter, VXPeakTable* table,
                        std::vector<VXPeakTableElement>& matchedPeaks, std::vector<CRefMassInfo>& matchedRefs,
                        int useCentroid);
  int AutoCalibrate(const std::vector<CRefMassInfo>& refs, double tolerance, long unit, unsigned long flags,
                    const tagVXPeakFilterStruct* filter, VXPeakTable* table, int useCentroid, long minMatches,
                    double errorLimit, int unused, long weighting, VXAnalysisCalEngine* engine,
                    VXAnalysisCalEngine*& newEngine, VXCalibReport& report);
  bool EliminateOutlier(long unit, int useCentroid, long weighting, VXAnalysisCalEngine* engine,
                        VXAnalysisCalEngine*& newEngine, VXCalibReport& report,
                        std::vector<VXPeakTableElement>& matchedPeaks, std::vector<CRefMassInfo>& matchedRefs,
                        int& worst, double& error, long minMatches);
  double GetCalibReport(VXAnalysisCalEngine* engine, VXAnalysisCalEngine* newEngine,
                        const std::vector<VXPeakTableElement>& matchedPeaks, const std::vector<double>& masses,
                        int useCentroid, long unit, int& worst, CalibReportStr* record);
  VXAnalysisCalEngine* GetOrigCalib();
  int GetOrigCalibConst(double* constants);
  VXAnalysisCalEngine* GetCurrentCalEngine();
  // Lent: the caller does not delete it.
  VXAnalysisCalEngine* GetAnalysisCalEngine();
  int DoesOrigCalExist();
  int MassRecalibrated();
  void SetNewCalibConst(VXAnalysisCalEngine* engine);
  int SaveNewCalibConst(const char* path);
  int SaveNewCalibConst(const double* constants);
  int ReadNewCalibConst(const char* path, std::string& text, int a, int b);
  int ReadNewCalibConst(const char* path, double* constants, int a, int b);
  // The whole of an outside calibration file as text (each line followed by CR LF), whatever the storage type;
  // 0 when it cannot be read.
  int ReadExternalCalibConst(const char* path, std::string& text);
  void SetTDCDeadtime(int deadTime);
  int GetTDCDeadTime();
  void SetTDCSaturationCorrectionOn(int on);
  int GetTDCSaturationCorrectionOn();

  // ---- settings and labels ----
  int SaveSettingsData(VXStringList& lines, const std::string& file);
  int RestoreSettingsData(VXStringMap* map, const std::string& file, int mode);
  int RestoreSettingsData(std::string& text, const std::string& file, int mode);
  static void TranslateLegacySettings(std::string& result, const std::string& legacy);
  int SaveSpecPeakLabel(const std::string& text, const std::string& file);
  int SaveChroPeakLabel(const std::string& text, const std::string& file);
  int GetSpecPeakLabel(std::string& text, const std::string& file, int mode);
  int GetChroPeakLabel(std::string& text, const std::string& file);

  // ---- instrument information ----
  void GetInstrumentSettingsText(unsigned segment, std::string& text);
  int GetInstrumentMode();
  int IsTOFTOFData();
  int GetParamValueFromInstConfig(InstParamEnum param, unsigned long index, double& value);
  int GetParamStateFromInstConfig(InstParamEnum param, unsigned long segment, long& state);
  int GetParamStringFromInstConfig(StringParams param, unsigned long index, std::string* text);
  int GetCommentString(std::string& text);
  std::string GetSpecHeaderComments();
  int GetSoftwareVersion(std::string& text);
  int GetFileDateTime(std::string& text, time_t* time);
  int GetSampleID(std::string& text, long sample);
  int GetExpMethod(std::string& text, long sample);
  int GetProcMethod(std::string& text, long sample);
  int GetVialPos(std::string& text, long sample);
  int GetRackPos(std::string& text, long sample);
  int GetSampleType(long sample);
  float GetDiluteFactor(long sample);
  float GetInjectionVolume(long sample);
  float GetSampleAmount(long sample);
  float GetISTDAmount(long sample);
  int IsMsMethodConfigured(long segment);
  int IsLcMethodConfigured(long segment);
  VXMsMethod* GetMsMethodConfig(unsigned segment);
  LcMethod* GetLcMethodConfig(unsigned segment);
  CInstrumentConfig* GetInstrumentConfig(const unsigned& segment, const unsigned& event);
  int GetRawInstrumentConfig(unsigned segment, unsigned char*& bytes, unsigned& size);
  unsigned long GetConfigString(unsigned segment, std::string& text);
  int SaveConfiguration(const std::string& path);
  int GetRawSegments(SEGMENTRECORD_V40*& records);
  int SaveRawSegmentData(const SEGMENTRECORD_V40*& records, const unsigned& count);
  int GetRawSegmentData(unsigned char*& bytes, unsigned& size);
  int SaveRawSegmentData(unsigned char* bytes, unsigned size);
  int ReadRawChroData(unsigned char*& bytes, unsigned& size);
  int ReadRawLogData(unsigned char*& bytes, unsigned& size);
  unsigned GetCurrentSpecSegment();
  unsigned GetMsMethodSegmentNo();
  unsigned GetMsMethodEventNo();

 protected:
  // The type calls are routed by: a type-5 file held by the generic back-end (converted MALDI data in the
  // generic layout) is served as type 4.
  unsigned RouteType() const;
  // The diode-array operations serve only type 4 with WrapperDataType 0.
  bool IsDad(WrapperDataType data) const;
  // The generic back-end when `set` holds the routing type, else null.
  VXAnalysisBase* Generic(uint32_t set) const;
  // The MALDI back-end while it serves the routing type 5, else null.
  VXVantorAnalysis* Maldi() const;
  // The TOF/TOF back-end while it serves the routing type 8, else null.
  VXT2DAnalysis* T2D() const;
  // Auto-zero applies to MALDI intensities: types 5 and 6, and type-5 data held by the generic back-end.
  bool AutoZeroApplies() const;
  // The settings text of the current MALDI spectrum; false without a MALDI back-end or when it cannot be read.
  bool CurrentMaldiSettings(std::string& text) const;
  // "OperationMode" of section "ControlPanel" of the current MALDI spectrum (0 when absent).
  int MaldiInstrumentMode() const;
  // A new MALDI engine for the instrument mode (modes 0, 1, 3: time-of-flight; 2: PSD) reading `context`; null
  // for another mode or when the engine refuses the text.
  VXAnalysisCalEngine* NewMaldiEngine(const std::string& context) const;
  // Installs an opened generic back-end and copies its main header (for tests of the routing).
  void AttachGeneric(std::unique_ptr<VXAnalysisBase> analysis);

 private:
  // IsFileReadOnly for a file whose kind is known.
  int ReadOnlyOfKind(const std::string& file, unsigned type);

  int m_readOnlyTested = 0;
  int m_readOnly = 0;
  std::string m_knownPath;
  DWORD m_knownAttributes = INVALID_FILE_ATTRIBUTES;
  std::unique_ptr<VXAnalysisBase> m_analysis;
  std::unique_ptr<VXVantorAnalysis> m_vantor;
  _MainHeaderStruct m_header;
  CFileInfo m_fileInfo;
  uint32_t m_curMaldiSpectrum = 1;
  VXStream* m_settingsStream = nullptr;  // owned by the MALDI back-end's file
  VXStream* m_specLabelStream = nullptr;
  VXSubStorage* m_productStorage = nullptr;
  double m_curXLow = -1.0;
  double m_curXHigh = -1.0;
  double m_linearFactor = 0.0;
  std::unique_ptr<VXT2DAnalysis> m_t2d;
  int m_autoZero = 0;

  WrapperOpenFailure m_openFailure = WrapperOpenFailure::kNone;
  // The TOF/TOF engine GetAnalysisCalEngine lent last; replaced at the next call.
  std::unique_ptr<VXAnalysisCalEngine> m_lentT2DEngine;
};
