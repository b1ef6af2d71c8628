// One opened data file seen from the rest of the system: its spectra, chromatogram channels, current spectrum,
// headers, calibration engines, segments, methods, configuration and log. Back-ends derive it and implement the
// table of virtual operations, whose order is part of the interface between the program and the back-ends; the
// base implements the services they share (opening by kind, spectrum moves, time lookup, log entries,
// extracted-ion chromatograms, combination, conversion with the saturation correction, segment lookups).
#pragma once

#include "data/analysis/AnalysisLayouts.h"
#include "data/analysis/AnalysisRecords.h"
#include "data/analysis/CFileInfo.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/LcMethod.h"
#include "platform/core/CObject.h"
#include "platform/core/WinTypes.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <list>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AcqSampleTable;
class CEsiExprParam;
class CAcquParameter;
class CRefMassInfo;
class LogFile;
class VXMsMethod;
class VXPeakTable;
class VXPeakTableElement;
struct _tagDADChromatogram;
struct _tagDADSpectrum;
struct tagVXPeakFilterStruct;

// The chromatogram sub-header kept with the chromatogram header (its bytes are the back-ends' own).
struct tagSUBCHROHDR {
  std::array<uint8_t, 64> bytes{};
};

// Last-error codes of the back-ends.
enum : uint32_t {
  ANERR_INITIAL = 1,
  ANERR_CREATE = 2,
  ANERR_FOLDER = 3,
  ANERR_WRITE = 4,
  ANERR_DISK_SPACE = 5,
  ANERR_SPECTRUM_LIMIT = 6,
  ANERR_DATA_TYPE = 7,
};

class VXAnalysisBase : public fw::CObject {
 public:
  static constexpr uint32_t kMaxSpectra = 100000;
  static constexpr int kMaxChannels = 16;
  static constexpr size_t kCombineCapacity = 262144;

  VXAnalysisBase();
  ~VXAnalysisBase() override;
  VXAnalysisBase(const VXAnalysisBase&) = delete;
  VXAnalysisBase& operator=(const VXAnalysisBase&) = delete;

  // ---- the virtual operations, in their fixed order ----
  virtual void Serialize() {}
  virtual void AssertValid() const {}
  virtual float GetCalibrationFlag();
  virtual float GetPercentCentroid() = 0;
  virtual float GetStartTime() = 0;
  virtual int GetInstrumentMode();
  virtual void GetFileDateTime(std::string& text, time_t* time);
  virtual CInstrumentConfig* GetInstrumentConfig(const unsigned& segment, const unsigned& event);
  virtual VXMsMethod* GetMsMethodConfig(unsigned segment);
  virtual LcMethod* GetLcMethodConfig(unsigned segment) { return nullptr; }
  virtual int SaveConfiguration(const CInstrumentConfig* config) { return 0; }
  virtual int SaveConfiguration(std::string path, const LcMethod* method) { return 0; }
  virtual int SaveConfiguration(std::string path, const VXMsMethod* method) { return 0; }
  virtual int SaveConfiguration(const VXMsMethod* method) { return 0; }
  virtual long OpenAnalysis(const char* path, int readOnly);
  virtual void CloseAnalysis();
  virtual int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                             std::string& fileName, std::string& extra) {
    return 0;
  }
  virtual int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                             std::string& fileName, AcqSampleTable* samples, LogFile* log) {
    return 0;
  }
  virtual int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                             std::string& fileName, VXMsMethod* method) {
    return 0;
  }
  virtual int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                             std::string& fileName, CInstrumentConfig* config) {
    return 0;
  }
  virtual int Create(const std::string& path) { return 0; }
  virtual int Convert(const std::string& path, const int& deleteOriginals, int alreadyOpen) { return 0; }
  virtual int OpenSpecFile(const char* path, int msMethod, const std::string& version, unsigned long segments) = 0;
  virtual int SaveSpecAnalysisHeader(int subfiles, double first, double last, const char* comment) = 0;
  virtual int SaveSpecData(const double* x, const double* y, int n, int index, int centroid, unsigned byte25,
                           unsigned byte26, std::string* unused, int saturationCorrected) = 0;
  virtual int SaveSpecSectionHeader() { return 0; }
  virtual int SaveLogData(double a, double b) = 0;
  virtual int GetStorageHeader(_MainHeaderStruct* header);
  virtual int WriteSpec(_tagDADChromatogram* chromatogram, _tagDADSpectrum* spectrum) { return 0; }
  virtual int WriteSpec(SPECHEADER* header, DATAPOINT* points) { return 0; }
  virtual int TerminateAnalysis(int quiet) { return 0; }
  virtual int GetResultSpcList(std::string*& names, unsigned count) { return 0; }
  virtual int GetNumResultSpcs(unsigned long* count);
  virtual int DeleteResultSpec(const std::string& name) { return 0; }
  virtual int DeleteResultChro(const std::string& name) { return 0; }
  virtual int GetResultChroList(std::string*& names, unsigned count) { return 0; }
  virtual int GetNumResultChros(unsigned long* count);
  virtual int GetResultChroSize(const std::string& name, unsigned long& size, int flag) { return 0; }
  virtual int GetNumCalibConst(unsigned& count);
  virtual int GetAllCalibConst(tagCALIBHDR*& entries, const unsigned& count) { return 0; }
  virtual int ReadTimeSpectrum(double* time, double* y, unsigned long* count) = 0;
  virtual void GetResultSpectrumBasePeak(double* x, double* y);
  virtual int IsResultSpectrumCentroid();
  virtual int SaveChroData() { return 0; }
  virtual unsigned long GetChroChData(int channel, double* x, double* y, double* z, unsigned long* count) { return 0; }
  virtual long GetXAC(const double* low, const double* high, int n, double* const* out, double* max, int separate) {
    return 0;
  }
  virtual int GetSettingsData(std::string& text) { return 0; }
  virtual int SaveSettingsData(const std::string& text) { return 0; }
  virtual int GetSpecPeakLabel(std::string& text) { return 0; }
  virtual int SaveSpecPeakLabel(const std::string& text) { return 0; }
  virtual int GetChroPeakLabel(std::string& text) { return 0; }
  virtual int SaveChroPeakLabel(const std::string& text) { return 0; }
  virtual unsigned long GetConfigString(unsigned spectrum, std::string& text);
  virtual unsigned long GetLcConfigString(unsigned spectrum, std::string& text);
  virtual void SetNewCalibConst(VXAnalysisCalEngine* engine) = 0;
  virtual int SaveNewCalibConst(const double* constants) { return 0; }
  virtual int SaveNewCalibConst(const char* path) { return 0; }
  virtual int ReadNewCalibConst(const char* path, std::string& text, int a, int b) { return 0; }
  virtual int ReadNewCalibConst(const char* path, double* constants, int a, int b) { return 0; }
  virtual int SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title,
                               double first, double last, VXAnalysisCalEngine* engine, int centroid) {
    return 0;
  }
  virtual int SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title,
                               double first, double last, const double* constants, int unused, int centroid) {
    return 0;
  }
  virtual int SaveChroDataFile(const char* path, const double* x, const double* y, int n, const char* title) {
    return 0;
  }
  virtual int ReadResultSpectrumXRange(double* low, double* high) = 0;
  virtual int ReadResultSpectrum(double* x, double* y, unsigned long* n, const std::string& name,
                                 VXAnalysisCalEngine*& engine, std::string& title) = 0;
  virtual unsigned ReadResultChromatogram(double* x, double* y, double* z, unsigned long* n, const std::string& name,
                                          std::string& title) = 0;
  virtual int GetResultChroName(std::string& name);
  virtual int GetResultChroMax(double& value);
  virtual int GetResultChroMin(double& value);
  virtual CFileInfo* GetFileInfo() { return &m_fileInfo; }
  virtual void SetStorageTitle(const std::string&) {}
  virtual void SetSampleName(const std::string&) {}
  virtual void SetAuthor(const std::string&) {}
  virtual void SetSampleType(const std::string&) {}
  virtual void SetComments(const std::string&) {}
  virtual void SetLastSavedBy(const std::string&) {}
  virtual void IncrRevNumber() {}
  virtual void RecordPrintDate() {}
  virtual void RecordSaveDate() {}
  virtual void NumberOfSpectrums(const unsigned long&) {}
  virtual void SetCreateAppName(const std::string&) {}
  virtual void SetCompanyName(const std::string&) {}
  virtual void SetManagerName(const std::string&) {}
  virtual int GetRawSpectrumData(float* x, unsigned long* y, unsigned long* count) { return 0; }
  virtual int ReadRawChroData(unsigned char*& data, unsigned& size);
  virtual int SaveRawChroData(unsigned char* data, unsigned size) { return 0; }
  virtual int GetRawInstrumentConfig(unsigned segment, unsigned char*& data, unsigned& size);
  virtual int SaveRawConfiguration(std::string name, unsigned char* data, unsigned size) { return 0; }
  virtual int ReadRawCalibData(unsigned char*& data, unsigned& size);
  virtual int SaveRawCalibData(unsigned char* data, unsigned size) { return 0; }
  virtual int ReadRawLogData(unsigned char*& data, unsigned& size);
  virtual int SaveRawLogData(unsigned char* data, unsigned size) { return 0; }
  virtual int GetRawSegmentData(unsigned char*& data, unsigned& size) { return 0; }
  virtual int SaveRawSegmentData(const SEGMENTRECORD_V40*& records, const unsigned& count) { return 0; }
  virtual int SaveRawSegmentData(unsigned char* data, unsigned size) { return 0; }
  virtual int HasDADSpectrum(unsigned long segment);
  virtual unsigned long GetDADChroChSize(int channel) { return 0; }
  virtual unsigned long GetDADChroChData(int channel, double*, double*, double*, unsigned long*) { return 0; }
  virtual double GetDADChroChMax(int channel) { return 0.0; }
  virtual double GetDADChroChMin(int channel) { return 0.0; }
  virtual int GetDADNumChroCh() { return -1; }
  virtual int GetDADChroChName(int channel, std::string& name) { return 0; }
  virtual unsigned long GetDADNumSpectra() { return 0; }
  virtual long GetDADSpectrumIndex() { return -1; }
  virtual long SetDADCurSpectrum(long index) { return -1; }
  virtual unsigned long GetDADSpectrumSize() { return 0; }
  virtual double GetDADSpectrumTime() { return 0.0; }
  virtual void GetDADSpectrumAcqRange(double& low, double& high) { low = high = 0.0; }
  virtual unsigned long GetDADSpectrumStartWaveLength() { return 0xFFFFFFFFu; }
  virtual unsigned long GetDADSpectrumWaveLengthStep() { return 1; }
  virtual int GetDADSpectrumData(double*, double*, unsigned long* count);
  virtual void GetDADSpectrumBasePeak(double* x, double* y);
  virtual long GetDADSpecIndexAtTime(double time) { return -1; }
  virtual double GetDADSpecTimeAtIndex(long index) { return 0.0; }
  virtual int CreateCalEngine(const char* path) = 0;
  virtual int OpenChroData(const char* path, int readOnly) = 0;
  virtual int OpenSpecData(const char* path, int readOnly) = 0;
  virtual int ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) = 0;
  virtual int ReadSubHdr(void* source, _tagSUBHDR& out) { return 0; }
  virtual int ReadSubHdr(void* source, tagSUBHDR& out) = 0;
  virtual void ConvertOspreyData(const float* x, const void* y, double* xOut, double* yOut);
  virtual void ConvertTimeOspreyData(const float* x, const void* y, double* xOut, double* yOut);
  virtual int LoadConfig(long segment) { return 0; }

  // ---- current spectrum ----
  long SetCurSpectrum(long index);
  long GetSpectrumIndex() const { return m_curPosition; }
  unsigned long GetNumSpectra() const { return m_specHeader.fnsub; }
  unsigned long GetSpectrumSize() const { return m_curSpec.sub.subnpts; }
  double GetSpectrumTime() const { return m_curSpec.sub.subtime; }
  void GetSpectrumAcqRange(double& low, double& high) const;
  void GetSpectrumBasePeak(double* x, double* y) const;
  int IsSpectrumCentroid() const { return (m_curSpec.sub.subflag & SUB_CENTROID) ? 1 : 0; }
  unsigned GetMsMethodSegmentNo() const { return static_cast<int8_t>(m_curSpec.sub.subsegment); }
  unsigned GetMsMethodEventNo() const { return static_cast<int8_t>(m_curSpec.sub.subevent); }
  int GetNoTDCSaturation() const { return (m_curSpec.sub.subflag & SUB_NO_SATURATION) ? 1 : 0; }
  void SetNoTDCSaturation(int on);
  int GetSpectrumData(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine);
  int GetSpectrumData(double* x, double* y, unsigned long* count, const std::string& name, VXAnalysisCalEngine*& engine,
                      std::string& title);

  // ---- time and index ----
  double GetSpecTimeAtIndex(long index) const;
  long GetSpecIndexAtTime(double time) const;
  double IndexToTime(unsigned long index);

  // ---- chromatogram arrays ----
  int CreateChroArrays(unsigned long scans);
  int SetChroChData(int channel, const double* values, const double* times, const unsigned long* events);
  void SetChroChSize(unsigned long scans, int channel) { m_scanCount = scans; }
  unsigned long GetChroChSize(int channel) const;
  double GetChroChMax(int channel) const;
  double GetChroChMin(int channel) const;
  int GetNumChroCh() const { return m_channelCount; }
  unsigned long GetChroEventAt(unsigned long scan) const;
  double GetBaseMassAt(unsigned long scan) const;
  int GetChroChName(int channel, std::string& name) const;

  // ---- headers and texts ----
  _tagSPCHDR GetChroHeader() const { return m_chroHeader; }
  void SetChroHeader(const _tagSPCHDR& header) { m_chroHeader = header; }
  tagSUBCHROHDR GetChroSubHeader() const { return m_chroSubHeader; }
  void SetChroSubHeader(const tagSUBCHROHDR& header) { m_chroSubHeader = header; }
  const _tagSPCHDR& GetSpecHeader() const { return m_specHeader; }
  std::string GetSpecHeaderComments() const { return m_specHeader.Comment(); }
  int GetCommentString(std::string& text) const;
  unsigned GetStorageType() const { return m_mainHeader.dataType; }
  void SetStorageType(unsigned type) { m_mainHeader.dataType = type; }
  unsigned GetStorageVersion() const { return m_mainHeader.version; }
  std::string& GetSoftwareVersion() { return m_softwareVersion; }
  int GetSoftwareVersion(std::string& text) const;
  uint32_t GetLastError() const { return m_lastError; }
  void GetSystemIoError(std::string& text) const { text = m_systemIoError; }
  uint32_t GetInstrConfigType() const { return m_instrConfigType; }
  unsigned long GetNumSegments() const { return m_segmentHeader.count; }
  unsigned GetCurrentSpecSegment() const { return m_currentSegment; }

  // ---- log ----
  void GetLog(std::string& text) const;
  int GetLogEntry(char* value, const char* key) const;  // value holds at least 288 bytes
  int GetLogEntry(const char* key, double* value) const;
  const std::list<std::string>& GetNewLogEntries() const { return m_newLogEntries; }

  // ---- calibration ----
  VXAnalysisCalEngine* GetAnalysisCalEngine() { return m_calEngine.get(); }
  VXAnalysisCalEngine* GetCurrentCalEngine();
  VXAnalysisCalEngine* GetOrigCalib();
  int GetOrigCalibConst(double* constants);
  int MassCalibrated() const { return m_acqEngine ? TRUE : FALSE; }
  int MassRecalibrated() const { return m_recalibrated; }
  int DoesOrigCalExist() const { return m_origCalExists; }
  int MatchCalStandards(const std::vector<CRefMassInfo>& refs, double tolerance, long units, unsigned long flags,
                        const tagVXPeakFilterStruct* filter, VXPeakTable* peaks,
                        std::vector<VXPeakTableElement>& matchedPeaks, std::vector<CRefMassInfo>& matchedRefs,
                        int last);
  int MatchCalStandards() { return 0; }

  // ---- dead-time settings ----
  void SetTDCDeadtime(int deadTime) { m_tdcDeadTime = deadTime; }
  int GetTDCDeadTime() const { return m_tdcDeadTime; }
  void SetTDCSaturationCorrectionOn(int on) { m_tdcCorrectionOn = on; }
  int GetTDCSaturationCorrectionOn() const;
  int GetBinSize(double& size);

  // ---- extracted-ion chromatogram, combination ----
  // Called once every tenth of the spectra while an extraction or a combination walks them (none: no calls); a false
  // answer ends the walk, which then gives no result.
  void SetWalkProgress(std::function<bool()> step) { m_walkProgress = std::move(step); }
  long GetXIC(const double* low, const double* high, int ranges, double* const* out, double* max, int separate);
  // x and y receive new arrays (delete[]) sized to the result.
  int CombineSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine, const RangeInt* add,
                     int addRanges, const RangeInt* subtract, int subtractRanges, int sumOnly,
                     unsigned long eventFilter, double tolerance);
  int CombineMassSpectra(double** x, double** y, unsigned long* count, VXAnalysisCalEngine*& engine,
                         const RangeInt* add, int addRanges, const RangeInt* subtract, int subtractRanges, int sumOnly,
                         unsigned long eventFilter, double tolerance);
  int GetCombineSpectraSize(double* low, double* high);
  // A new array of count x width levels (delete[]), or null. first is a 1-based spectrum number.
  unsigned char* GetCombineSpectraBitmap(int first, int count, double xLow, double xHigh, int width, int levels,
                                         int lowPerMille, int highPerMille, double& maxY);

  // ---- segments, sample information, configuration ----
  int SpectrumToSegmentIndex(unsigned long spectrum, unsigned& segment) const;
  // name, like each of GetSegments' names, is a buffer of 12 bytes, the size of the stored name field.
  int SpectrumToSegment(char* name, unsigned long spectrum) const;
  int SegmentToSpectrum(const char* name, unsigned long* range) const;
  int GetSpectrumRange(const char* name, unsigned& first, unsigned& last) const;
  int GetSpectrumRange(unsigned segment, unsigned& first, unsigned& last) const;
  int GetSegments(char** names, unsigned long& count) const;
  int GetRawSegments(SEGMENTRECORD_V40* records) const;
  const std::vector<SEGMENTRECORD_V40>& Segments() const { return m_segments; }
  int GetSampleType(long spectrum) const;
  float GetInjectVol(long spectrum) const;
  int GetInjectNum(long spectrum) const;
  int GetCalibLevel(long spectrum) const;
  float GetDiluteFactor(long spectrum) const;
  float GetSampleAmount(long spectrum) const;
  float GetISTDAmount(long spectrum) const;
  std::string& GetSampleID(long spectrum);
  int GetSampleID(std::string& text, long spectrum) const;
  std::string& GetExpMethod(long spectrum);
  int GetExpMethod(std::string& text, long spectrum) const;
  std::string& GetProcMethod(long spectrum);
  int GetProcMethod(std::string& text, long spectrum) const;
  std::string& GetVialPos(long spectrum);
  int GetVialPos(std::string& text, long spectrum) const;
  std::string& GetRackPos(long spectrum);
  int GetRackPos(std::string& text, long spectrum) const;
  int IsMsMethodConfigured(long spectrum) const;
  int IsLcMethodConfigured(long spectrum) const;
  int GetParamValueFromInstConfig(uint32_t id, unsigned long spectrum, double& value);
  int GetParamStateFromInstConfig(uint32_t id, unsigned long spectrum, long& state);
  // A new array of two doubles (delete[]), or null.
  double* GetCalConsts(const unsigned& spectrum);

  // The event-tag list of an event type word ("NONE", or "NEG,CID,T1"...).
  static std::string EventTagList(uint32_t eventType);
  // An event word passes the filter when it equals it in every bit outside 16-23 (a filter of 0 passes all).
  static bool EventPasses(unsigned long event, unsigned long filter) {
    return filter == 0 || ((event ^ filter) & 0xFF00FFFFu) == 0;
  }

 protected:
  unsigned GetType(const std::string& path);
  // The kind of file an open is on; a back-end that already holds the file open knows it without a look.
  virtual unsigned OpenKind(const std::string& path) { return GetType(path); }
  int MakeFileName(const std::string& path, std::string& out, const std::string& extension) const;
  int GetDiskFreeSpaceMB(const char* path, double& megabytes) const;
  static void GetSystemError(unsigned long code, std::string& text);
  virtual int CheckDiskSpace(unsigned kind, unsigned bytes) { return 0; }
  void ClearChroData();
  int ConvertTimeToScan(const double* times, double* scans, unsigned long count) const;
  void AddLogEntry(const char* key, const char* value);
  void AddLogEntry(const char* key, double value, int precision);
  // The calibration-context text of an engine ("" for none).
  static std::string CalContextOf(VXAnalysisCalEngine* engine);
  // Replaces the recalibration by a copy of `engine`; it is in use when its context differs from the acquisition's.
  void ReplaceRecalibration(VXAnalysisCalEngine* engine);
  // Hands a recalibration text to a fresh copy of the acquisition engine; on failure the message is shown and
  // the copy stays unchanged.
  void ImportRecalibration(const std::string& text);
  // The acquisition engine reads its calibration from the log, and the recalibration starts as its copy; false
  // (with the message shown) when the log holds none.
  bool ReadAcquisitionCalibrationFromLog();
  // Copies one chromatogram trace with its times (minutes), 1-based scan numbers and events; the count (0 when a
  // channel kept in its file cannot be read).
  unsigned long CopyChroChannel(int channel, double* times, double* scans, double* values, unsigned long* events) const;
  // Points [from, from + n) of a channel kept in its file, as doubles; false when they cannot be read.
  virtual bool ReadChannelValues(int channel, size_t from, size_t n, double* out) const { return false; }
  // The name of a channel kept in its file; false when it cannot be read.
  virtual bool ReadChannelName(int channel, std::string& name) const { return false; }
  // Brings a channel kept in its file into m_channels, its range worked out first; false when it cannot be read.
  bool LoadChannel(int channel);
  // Brings every channel kept in its file into m_channels, with the times and events, as before the file's
  // chromatogram is written over.
  bool LoadChannels();
  // The m_chroAxisPoints times (minutes) and events of a chromatogram kept in its file; false when they cannot be
  // read.
  virtual bool ReadChroAxis(std::vector<double>& times, std::vector<uint32_t>& events) const { return false; }
  // The first n of those times and events, each into its own column (either may be null); false when they cannot
  // be read.
  virtual bool ReadChroAxisPoints(size_t n, double* times, unsigned long* events) const;
  // Brings times and events kept in the file into m_times and m_events; false when they cannot be read.
  bool ChroAxisLoaded() const;
  // The sample information from the log entries; `rounded` rounds the whole numbers (else they are cut), and
  // `keepVial` keeps a vial text already known.
  void ReadSampleInfoFromLog(bool rounded, bool keepVial);
  // Converts the current spectrum's stored points (x per spectrum, or the shared axis when `sharedAxis`, and
  // the 32-bit intensity words y) into the caller's arrays as masses with a copy of the engine in force, or as
  // flight times; the count. A profile spectrum's first stored word is cleared in place.
  int DeliverSpectrum(const float* x, void* y, bool sharedAxis, double* xOut, double* yOut, unsigned long* count,
                      VXAnalysisCalEngine*& engine);
  int DeliverTimeSpectrum(const float* x, const void* y, bool sharedAxis, double* xOut, double* yOut,
                          unsigned long* count);
  // The name of an acquisition chromatogram trace by index (0-8).
  static const char* AcqTraceName(int index);
  // The header of an acquisition chromatogram: multifile with x values, float y, the given traces and date.
  static void InitAcqChroHeader(tagSPCHDR& header, uint32_t traces, uint32_t date);
  double GetMaxY(int first, int last);

  // Conversions of a stored spectrum (n = the current record's count) into doubles.
  void ConvertVantorData(const float* x, const void* y, double* xOut, double* yOut);
  void ConvertTimeVantorData(const float* x, const void* y, double* xOut, double* yOut);
  int CorrectTDCSaturation(const double* masses, double* y);
  int CorrectTimeTDCSaturation(const double* times, double* y);
  // The bin size and shot count of the dead-time correction of the current spectrum; false when it cannot be made.
  bool SaturationTerms(int& bin, double& shots);

  // Whether the spectrum's index entry may be read; the index holds GetNumSpectra() entries.
  std::vector<_tagSUBHDR>& Index() { return m_index; }
  // The index entry of a 0-based spectrum, or null beyond the index or GetNumSpectra(). A back-end may read its
  // index from the file as entries are asked for.
  virtual const _tagSUBHDR* IndexEntry(unsigned long spectrum);

  // The MS method, owned; null when the data carries none.
  std::shared_ptr<VXMsMethod> m_msMethod;
  std::shared_ptr<VXMsMethod> m_segmentMsMethod;

  int m_tdcDeadTime = 9;
  int m_tdcCorrectionOn = TRUE;
  int m_recalibrated = FALSE;
  int m_origCalExists = FALSE;
  unsigned m_currentSegment = 0;
  std::vector<char> m_log;  // log text of the current spectrum, zero-terminated when not empty
  std::list<std::string> m_newLogEntries;
  tagSPCHDR m_writeSpecHeader;
  tagSUBHDR m_writeSubHeader;
  _tagSPCHDR m_specHeader;
  _tagSUBHDR m_curSpec;
  long m_curPosition = 0;  // index of the current spectrum
  _tagSPCHDR m_resultSpecHeader;
  double m_firstStoredX = 0.0;
  double m_lastStoredX = 0.0;
  double m_basePeakY;
  double m_basePeakX = 0.0;
  double m_minY;
  _tagSPCHDR m_chroHeader;
  tagSUBCHROHDR m_chroSubHeader;
  tagSPCHDR m_chroFileHeader;
  unsigned long m_scanCount = 0;
  // The chromatogram's times and events; an opened file may keep them in the file until a lookup needs them
  // (m_chroAxisInFile, the vectors then empty).
  mutable std::vector<double> m_times;
  mutable std::vector<uint32_t> m_events;
  mutable bool m_chroAxisInFile = false;
  unsigned long m_chroAxisPoints = 0;  // the times and events the file holds
  std::array<std::vector<double>, kMaxChannels> m_channels;
  std::array<unsigned long, kMaxChannels> m_channelPoints{};
  mutable std::array<double, kMaxChannels> m_channelMax{};
  mutable std::array<double, kMaxChannels> m_channelMin{};
  // A channel of an opened file may stay in its file until it is asked for (its m_channels entry then empty): its
  // values come through ReadChannelValues, and its range is worked out when first needed.
  std::array<bool, kMaxChannels> m_channelInFile{};
  mutable std::array<bool, kMaxChannels> m_channelRangeLeft{};
  int m_channelCount = 0;
  mutable std::array<std::string, kMaxChannels> m_channelNames;
  // A channel's name may stay in its file as well (ReadChannelName): a view names one channel of the nine. A name
  // read with its channel's values is kept.
  mutable std::array<bool, kMaxChannels> m_channelNameInFile{};
  uint32_t m_spectrumRead = 0;
  int32_t m_sampleType = 0;
  float m_injectVolume = 0.0f;
  int32_t m_injectNumber = 0;
  int32_t m_calibLevel = 0;
  float m_diluteFactor = 0.0f;
  float m_sampleAmount = 0.0f;
  float m_istdAmount = 0.0f;
  std::string m_sampleId, m_expMethod, m_procMethod, m_vialPos, m_rackPos;
  CFileInfo m_fileInfo;
  _MainHeaderStruct m_mainHeader;
  std::unique_ptr<VXAnalysisCalEngine> m_acqEngine;
  std::unique_ptr<VXAnalysisCalEngine> m_calEngine;
  std::vector<_tagSUBHDR> m_index;
  std::string m_storagePath;
  uint32_t m_lastError = ANERR_INITIAL;
  std::string m_systemIoError;
  uint32_t m_instrConfigType = 0;
  CInstrumentConfig m_instrumentConfig;
  std::unique_ptr<LcMethod> m_lcMethod;
  std::unique_ptr<LcMethod> m_segmentLcMethod;
  std::string m_softwareVersion;
  SegmentSectionHeader m_segmentHeader;
  std::vector<SEGMENTRECORD_V40> m_segments;
  uint32_t m_recordingSegment = 0;
  LogFile* m_recordingLog = nullptr;
  int m_specDataOpen = FALSE;
  int m_chroDataOpen = FALSE;

 private:
  // Records the range of a channel from all its values.
  void NoteChannelRange(int channel, const double* values, size_t n) const;
  // Works out the range of a channel still in its file; false when it cannot be read.
  bool ChannelRangeKnown(int channel) const;
  // The segment record enclosing a 0-based spectrum index, or null.
  const SEGMENTRECORD_V40* SegmentOf(long spectrum) const;
  template <class T>
  T SegmentValue(long spectrum, T SEGMENTRECORD_V40::*field, T none) const;
  // Walks the spectra of the ranges that pass the filter; `use` gets each spectrum read as mass and intensity.
  // The count of spectra used, or -1 when the walk progress ended the walk.
  template <class Use>
  int WalkSpectra(const RangeInt* ranges, int count, unsigned long eventFilter, std::vector<double>& x,
                  std::vector<double>& y, Use use);
  // Reads the current spectrum as mass and intensity into arrays grown to fit; false when it has no points or
  // the read fails.
  bool ReadCurrentSpectrum(std::vector<double>& x, std::vector<double>& y, unsigned long& count);
  // Makes the segment of a spectrum current, loading its configuration when it changes; false when that fails.
  bool MakeSegmentCurrent(unsigned long spectrum);
  // The parameter of the configuration in force for a spectrum, or null.
  CEsiExprParam* ParamOf(uint32_t id, unsigned long spectrum);
  double ShotCount();
  void RecordBasePeak(const double* x, const double* y, size_t n);
  // The stored x values (acquisition masses) as flight times under the acquisition engine, reusing the last axis
  // converted while the cache is on.
  void StoredTimes(const float* x, size_t n, double* out);
  // On only while GetXIC walks a run: profile spectra of a segment share their stored axis, so its flight times
  // are converted once. Keyed by engine and segment, as a segment change loads other engines.
  struct TimeAxisCache {
    bool on = false;
    const VXAnalysisCalEngine* engine = nullptr;
    unsigned segment = 0;
    std::vector<float> stored;
    std::vector<double> times;
    // Counts the axes cached: what a caller derived from `times` holds while it stays.
    unsigned generation = 0;
    // Whether the cached times rise strictly: such an axis has no repeats to repair and the dead-time window of
    // a point reaches back only over the points just before it.
    bool rising = false;
    // With sumsOnly a profile spectrum's flight times come without the dead-time correction and the base peak;
    // saturationLeft then says the correction is the caller's. A spectrum on the cached axis, when it rises,
    // comes as that axis (times) and its intensities still stored (storedY): the caller converts only the
    // points its ranges need (StoredIntensityWindow).
    bool sumsOnly = false;
    bool saturationLeft = false;
    const void* storedY = nullptr;
  } m_timeAxisCache;
  // The current spectrum's stored intensities of points [from, to) into out[from, to), as a full conversion
  // gives them; while a sums-only read leaves them stored.
  void StoredIntensityWindow(size_t from, size_t to, double* out) const;
  std::function<bool()> m_walkProgress;
};
