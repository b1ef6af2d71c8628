// The back-end of analyses kept in one compound file ".dat": electrospray acquisitions with their chromatogram,
// calibration entries, segment section and per-segment configurations, and MALDI data with one shared x axis.
// It opens and reads such files and records them while an acquisition runs.
#pragma once

#include "data/analysis/VXAnalysisBase.h"

#include <array>

#include <map>
#include <memory>
#include <string>
#include <vector>

class AcqSampleTable;
class VXStorage;
class VXStorageBase;
class VXStream;
class VXSubStorage;

class VXAnalysisStorage : public VXAnalysisBase {
 public:
  // The stream mask of CreateSub and OpenOpt.
  enum : unsigned {
    kMaskChro = 0x01,
    kMaskBic = 0x02,
    kMaskMsm = 0x04,
    kMaskSpecLabel = 0x10,
    kMaskChroLabel = 0x20,
    kMaskSettings = 0x40,
    kMaskSection = 0x80,
  };
  // Where writeToFile writes: at the current position, at the end, or (any other value) at the start.
  enum Positioning { kCurrent = 0, kEnd = 1, kStart = 2 };

  static constexpr uint32_t kTextStreamSize = 0x40000;
  static constexpr uint32_t kMaxPoints = 0x40000;

  VXAnalysisStorage();
  ~VXAnalysisStorage() override;

  float GetPercentCentroid() override { return 0.0f; }
  float GetStartTime() override { return 0.0f; }
  // The creation time in asctime's layout without the weekday ("Nov  5 09:41:00 2022"). The two-argument form
  // is the base's, which the facade shows.
  void GetFileDateTime(std::string& text);
  using VXAnalysisBase::GetFileDateTime;
  VXMsMethod* GetMsMethodConfig(unsigned spectrum) override;
  LcMethod* GetLcMethodConfig(unsigned spectrum) override;
  void CloseAnalysis() override;
  int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                     std::string& fileName, std::string& logText) override;
  int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                     std::string& fileName, VXMsMethod* method) override;
  int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                     std::string& fileName, CInstrumentConfig* config) override;
  int OpenSpecFile(const char* path, int flag, const std::string& version, unsigned long segments) override;
  int SaveSpecAnalysisHeader(int count, double first, double last, const char* comment) override;
  int SaveSpecData(const double* x, const double* y, int n, int number, int centroid, unsigned byte29, unsigned byte30,
                   std::string* segmentId, int corrected) override;
  int SaveLogData(double a, double b) override;
  int SaveSpecSectionHeader() override;
  int SaveRawChroData(unsigned char* data, unsigned size) override;
  int SaveRawCalibData(unsigned char* data, unsigned size) override;
  int SaveRawLogData(unsigned char* data, unsigned size) override;
  int SaveRawConfiguration(std::string segment, unsigned char* data, unsigned size) override;
  int SaveRawSegmentData(unsigned char* data, unsigned size) override;
  int SaveRawSegmentData(const SEGMENTRECORD_V40*& records, const unsigned& count) override;
  int WriteSpec(SPECHEADER* header, DATAPOINT* points) override;
  int TerminateAnalysis(int flag) override;
  int GetNumCalibConst(unsigned& count) override;
  int GetAllCalibConst(tagCALIBHDR*& entries, const unsigned& capacity) override;
  int ReadTimeSpectrum(double* time, double* y, unsigned long* count) override;
  int SaveChroData() override;
  unsigned long GetChroChData(int channel, double* times, double* scans, double* values,
                              unsigned long* events) override;
  int GetSettingsData(std::string& text) override;
  int GetSpecPeakLabel(std::string& text) override;
  int GetChroPeakLabel(std::string& text) override;
  void SetNewCalibConst(VXAnalysisCalEngine* engine) override;
  int ReadNewCalibConst(const char* path, std::string& text, int index, int mode) override;
  int ReadNewCalibConst(const char* path, double* constants, int index, int mode) override;
  int ReadResultSpectrumXRange(double* low, double* high) override;
  int ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                         VXAnalysisCalEngine*& engine, std::string& title) override;
  unsigned ReadResultChromatogram(double* times, double* scans, double* values, unsigned long* events,
                                  const std::string& name, std::string& title) override;
  void GetResultSpectrumBasePeak(double* x, double* y) override;
  int IsResultSpectrumCentroid() override { return m_resultCentroid; }
  int GetResultChroName(std::string& name) override;
  int GetResultChroMax(double& value) override;
  int GetResultChroMin(double& value) override;
  int GetResultSpcList(std::string*& names, unsigned capacity) override;
  int GetNumResultSpcs(unsigned long* count) override;
  int DeleteResultSpec(const std::string& name) override;
  int DeleteResultChro(const std::string& name) override;
  int GetResultChroList(std::string*& names, unsigned capacity) override;
  int GetNumResultChros(unsigned long* count) override;
  int GetResultChroSize(const std::string& name, unsigned long& size, int mode) override;
  int SaveSpecDataFile(const char* name, const double* x, const double* y, int n, const char* title, double first,
                       double last, VXAnalysisCalEngine* engine, int centroid) override;
  int SaveSpecDataFile(const char* name, const double* x, const double* y, int n, const char* title, double first,
                       double last, const double* constants, int unused, int centroid) override;
  int SaveChroDataFile(const char* name, const double* x, const double* y, int n, const char* title) override;
  int SaveNewCalibConst(const double* constants) override;
  int SaveNewCalibConst(const char* text) override;
  int SaveSettingsData(const std::string& text) override;
  int SaveSpecPeakLabel(const std::string& text) override;
  int SaveChroPeakLabel(const std::string& text) override;
  int SaveConfiguration(const CInstrumentConfig* config) override;
  int SaveConfiguration(std::string segment, const LcMethod* method) override;
  int SaveConfiguration(std::string segment, const VXMsMethod* method) override;
  int SaveConfiguration(const VXMsMethod* method) override;
  void SetStorageTitle(const std::string& text) override;
  void SetSampleName(const std::string& text) override;
  void SetAuthor(const std::string& text) override;
  void SetSampleType(const std::string& text) override;
  void SetComments(const std::string& text) override;
  void SetLastSavedBy(const std::string& text) override;
  void IncrRevNumber() override;
  void RecordPrintDate() override;
  void RecordSaveDate() override;
  void NumberOfSpectrums(const unsigned long& count) override;
  void SetCreateAppName(const std::string& text) override;
  int ReadRawChroData(unsigned char*& data, unsigned& size) override;
  int GetRawInstrumentConfig(unsigned spectrum, unsigned char*& data, unsigned& size) override;
  int ReadRawCalibData(unsigned char*& data, unsigned& size) override;
  int ReadRawLogData(unsigned char*& data, unsigned& size) override;
  int GetRawSegmentData(unsigned char*& data, unsigned& size) override;
  int CreateCalEngine(const char* path) override;
  int OpenChroData(const char* path, int readOnly) override;
  int OpenSpecData(const char* path, int readOnly) override;
  int ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) override;
  int ReadSubHdr(void* stream, _tagSUBHDR& out) override;
  int ReadSubHdr(void* stream, tagSUBHDR& out) override;
  int LoadConfig(long segment) override;
  bool ReadChannelValues(int channel, size_t from, size_t n, double* out) const override;
  bool ReadChannelName(int channel, std::string& name) const override;
  bool ReadChroAxis(std::vector<double>& times, std::vector<uint32_t>& events) const override;
  bool ReadChroAxisPoints(size_t n, double* times, unsigned long* events) const override;

  // Diode-array data: recorded beside an acquisition driven by a sample table, read back after opening.
  int CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                     std::string& fileName, AcqSampleTable* samples, LogFile* log) override;
  int WriteSpec(_tagDADChromatogram* chromatogram, _tagDADSpectrum* spectrum) override;
  unsigned long GetDADChroChSize(int channel) override;
  unsigned long GetDADChroChData(int channel, double* times, double* indices, double* values,
                                 unsigned long* events) override;
  double GetDADChroChMax(int channel) override;
  double GetDADChroChMin(int channel) override;
  int GetDADNumChroCh() override { return kDadChannels; }
  int GetDADChroChName(int channel, std::string& name) override;
  unsigned long GetDADNumSpectra() override {
    OpenPendingDAD();
    return static_cast<unsigned long>(m_dadDeferred ? m_dadCount : m_dadIndex.size());
  }
  long GetDADSpectrumIndex() override;
  long SetDADCurSpectrum(long index) override;
  unsigned long GetDADSpectrumSize() override;
  double GetDADSpectrumTime() override;
  void GetDADSpectrumAcqRange(double& start, double& end) override;
  unsigned long GetDADSpectrumStartWaveLength() override;
  unsigned long GetDADSpectrumWaveLengthStep() override;
  int GetDADSpectrumData(double* x, double* y, unsigned long* count) override;
  void GetDADSpectrumBasePeak(double* x, double* y) override;
  long GetDADSpecIndexAtTime(double minutes) override;
  double GetDADSpecTimeAtIndex(long index) override;
  long GetXAC(const double* low, const double* high, int ranges, double* const* out, double* max,
              int separate) override;
  // The point index of a wavelength in the current DAD spectrum; -1 without a step or below the start.
  long DADSpcWL2Index(double wavelength);
  // The companion file that exists while a DAD acquisition runs ("" when none).
  const std::string& DADCompanionPath() const { return m_dadPath; }

  // Reads n bytes at an offset when the stream holds them all.
  static bool ReadAt(VXStream* stream, uint64_t offset, void* buffer, uint64_t n);
  // n bytes of the chromatogram stream: in the piece GetChroChData took in whole when it holds them, else read
  // into `scratch`; nullptr when the stream does not hold them.
  const void* CgmBytes(uint64_t offset, uint64_t n, std::unique_ptr<uint8_t[]>& scratch) const;

  // Result elements in the root sub-storage `parent` (created when missing). With a mask CreateTemp makes a
  // result sub-storage with "anheader", "index", "spc", then "cgm" (0x01), "bic" (0x02) or "msm" (0x04), then
  // "cal" and "log"; without one a result stream. It is made under a scratch name: CommitTemp puts it in the
  // place of `name`, removing the old result only then, and CloseTemp discards it, so a save that fails
  // part-way leaves what was there. OpenTemp opens an existing result's set without creating anything.
  // TempStream gives a handle of the element open (a result stream under its own name), null when none.
  BOOL CreateTemp(const std::string& parent, const std::string& name, unsigned mask);
  BOOL OpenTemp(const std::string& parent, const std::string& name, unsigned mask);
  BOOL CreateTemp(const std::string& parent, const std::string& name);
  BOOL OpenTemp(const std::string& parent, const std::string& name);
  VXStream* TempStream(const std::string& stream) const;
  BOOL CommitTemp();
  void CloseTemp();

  VXStorage* GetStorage() { return m_storage.get(); }
  // Opens on a storage already open on the file (in the mode asked for), instead of opening the file again.
  void TakeStorage(std::unique_ptr<VXStorage> storage);
  unsigned OpenKind(const std::string& path) override;
  void MarkForDelete();
  BOOL CreateMain(const std::string& path, const std::string& name);
  BOOL CreateSub(unsigned mask);
  BOOL GetStreamHandle(VXStream*& stream, const std::string& name);
  // Conversion writers: spectra appended in order (a MALDI file's shared x axis comes with its first spectrum),
  // the spectra header with its log, and one chromatogram whose x is in minutes.
  BOOL SaveOspreySpecData(const float* x, const unsigned long* y, _tagSUBHDR& record);
  BOOL SaveVantorSpecData(const float* x, const unsigned long* y, _tagSUBHDR& record);
  BOOL SaveLog(_tagSPCHDR& header, const tagLOGSTC& logHeader, const char* text, size_t textBytes);
  BOOL SaveChroData(const double* x, const double* y, int n, const char* title);
  // A chromatogram trace header: index, 32-byte name (at most 31 characters), 28 zero bytes.
  static void AppendTraceHeader(std::vector<uint8_t>& out, uint32_t index, const std::string& name);
  // A one-trace chromatogram stream (the analysis chromatogram or a result): `header` takes the comment, one
  // trace of n points, float values and the date; then n zero events, the times (x minutes as seconds), the
  // trace header and the values.
  static std::vector<uint8_t> SingleTraceChroImage(_tagSPCHDR& header, const double* x, const double* y, int n,
                                                   const std::string& comment, const std::string& traceName);
  // The configuration loaded for the current segment (null when none).
  const CInstrumentConfig* LoadedInstrumentConfig() const { return m_haveConfig ? &m_instrumentConfig : nullptr; }
  VXMsMethod* LoadedMsMethod() const { return m_msMethod.get(); }
  LcMethod* LoadedLcMethod() const { return m_lcMethod.get(); }
  // The mode the file was opened in (1 read-only): every element opened only to be read takes it, since a
  // read-write open inside a read-only file is refused.
  int OpenMode() const { return m_openMode; }

 protected:
  int CheckDiskSpace(unsigned kind, unsigned bytes) override;
  // Every write of a result's bytes passes here: the seam where tests make a save fail part-way.
  virtual bool WriteResultBytes(VXStream* stream, const std::vector<uint8_t>& bytes);

 private:
  BOOL OpenMain(const std::string& path, int readOnly);
  BOOL OpenOpt(unsigned mask, int readOnly);
  BOOL ReadSegmentSection();
  void ReadLogStream();
  void ReadAcquInfo();
  void BuildSpcSectionFromSampleInfo();
  BOOL CopySampleInfoToSpecRecord(uint32_t count);
  void FillSegmentFromSample(SEGMENTRECORD_V40& record, uint32_t flags) const;
  BOOL BuildIndex();
  const _tagSUBHDR* IndexEntry(unsigned long spectrum) override;
  // Reads one piece of the index into m_indexPieces; false when it cannot be read.
  bool ReadIndexPiece(size_t piece);
  static constexpr uint32_t kIndexPiece = 64;
  // The index of an opened file, in pieces of kIndexPiece entries each read when first needed (empty when the
  // index is m_index, as while recording).
  std::vector<std::vector<_tagSUBHDR>> m_indexPieces;
  uint32_t m_indexCount = 0;
  uint32_t m_indexRecordSize = 0;
  // The stored points of the current spectrum, x (type 4, or the shared axis) and the y words, read in one
  // pass; false when they are not all there. With `borrowed` they may lie in the read-ahead piece, valid until
  // the next read and not to be changed.
  BOOL LoadStored(const float*& x, void*& y, bool borrowed = false);
  BOOL LoadInstrumentConfig(VXStorageBase& sub);
  BOOL LoadMsMethod(VXStorageBase& sub);
  BOOL LoadLcMethod(VXStorageBase& sub);
  // The sub-storage of a segment's configuration (the data storage itself for older files), or null.
  VXStorageBase* SegmentStorage(unsigned segment);
  std::unique_ptr<VXMsMethod> ReadMsMethod(VXStorageBase& sub, bool& failed);
  int ReadTextStream(VXStream* stream, std::string& text);
  int ReadWholeStream(VXStream* stream, unsigned char*& data, unsigned& size);
  // The entry count at the head of a "cal" stream; a stream still empty (a file just created) holds none. False
  // without a stream or with a count that cannot be read.
  static bool CalEntryCount(VXStream* cal, uint32_t& count);
  BOOL ReadCalEntries(VXStream* cal, unsigned type, int index, tagCALIBHDR* constants, std::string* text, bool& found);
  // Where ReadNewCalibConst reads: an analysis file other than this one is held open while `other` lives.
  struct CalSource {
    std::unique_ptr<VXStorage> other;
    VXStream* cal = nullptr;
    unsigned type = 0;
    bool Find(VXAnalysisStorage& analysis, const char* path, int mode);
  };

  // Saving.
  static bool ValidResultName(const std::string& name);
  VXSubStorage* ResultParent(const char* parent);
  VXSubStorage* SegmentSubStorage(const std::string& segment);
  // Writes the bytes as a new stream and then puts it in the place of `name`; `handle` is reopened on it.
  BOOL ReplaceStream(VXStorageBase& parent, const std::string& name, const std::vector<uint8_t>& bytes,
                     VXStream** handle);
  int SaveResultSpectrum(const char* name, const double* x, const double* y, int n, const char* title, double first,
                         double last, double constA, double constB, int centroid);
  BOOL AppendCalEntry(const std::vector<uint8_t>& entry);
  // The result element open through CreateTemp or OpenTemp.
  struct TempElement {
    std::string parentName, name;
    VXSubStorage* parent = nullptr;
    VXSubStorage* storage = nullptr;  // the sub-storage form's result
    bool created = false;             // made under the scratch name, not yet in place
    std::map<std::string, VXStream*> streams;
  };
  TempElement m_temp;
  // Opens (or, with `create`, makes) the result element; `mask` < 0 selects the stream form.
  BOOL OpenTempElement(const std::string& parent, const std::string& name, int mask, bool create);
  int SaveText(const char* name, VXStream*& handle, const std::string& text);
  BOOL ReplaceConfigStream(const std::vector<uint8_t>& image);
  int SaveRawStream(VXStream* stream, const unsigned char* data, unsigned size);

  // Diode-array data.
  static constexpr int kDadChannels = 26;
  // One DAD index record as 36 little-endian words: 144, data offset, the spectrum's words 2-25, numbers from 0
  // and from 1, zeros.
  using DADIndexRecord = std::array<uint32_t, 36>;
  struct DADSegmentRecord {
    uint32_t zero = 0, count = 0, first = 0, last = 0;
  };
  BOOL PrepareDAD();
  BOOL OpenDADSpec();
  // Reads the DAD index and chromatogram the open left in the file; false (with the DAD data cleared) when they
  // cannot be read.
  bool LoadDAD();
  // The DAD block is looked for when it is first asked about: an open shows none of it.
  void OpenPendingDAD() {
    if (m_dadPending) {
      m_dadPending = false;
      OpenDADSpec();
    }
  }
  void ClearDAD();
  BOOL SaveSegmentStorages();
  BOOL SaveDADData();
  void ReleaseDADCompanion(bool remove);
  const DADIndexRecord* CurrentDAD();
  // Conversion writers' stream writes; a failure leaves last-error code 4.
  BOOL AppendToStream(VXStream* stream, const std::vector<uint8_t>& bytes);
  BOOL WriteAtStart(VXStream* stream, const std::vector<uint8_t>& bytes);

  // Recording.
  int BeginAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                    std::string& fileName, uint64_t extraBytes, unsigned type);
  BOOL BuildStorageName(std::string folder, const std::string& name, std::string& fileName, bool numbered);
  BOOL InitStorage(uint32_t segments, unsigned type);
  void FillSegment(SEGMENTRECORD_V40& record, const SPECHEADER& h) const;
  BOOL WriteChromatogramFile(int reserve);
  BOOL WriteLogStream();
  BOOL writeToFile(const char* label, const char* path, Positioning where, VXStream* stream, const void* data,
                   unsigned size);
  void DiagnosticMessage(const std::string& text);
  void CloseAcquisition();

  std::unique_ptr<VXStorage> m_storage;
  VXSubStorage* m_raw = nullptr;
  VXStream* m_header = nullptr;
  VXStream* m_anHeader = nullptr;
  VXStream* m_indexStream = nullptr;
  VXStream* m_spc = nullptr;
  VXStream* m_cgm = nullptr;
  VXStream* m_config = nullptr;
  VXStream* m_section = nullptr;
  VXStream* m_cal = nullptr;
  VXStream* m_logStream = nullptr;
  VXStream* m_settings = nullptr;
  VXStream* m_specLabel = nullptr;
  VXStream* m_chroLabel = nullptr;
  // The chromatogram's bytes that one copy of a channel reads, while it runs.
  mutable std::unique_ptr<uint8_t[]> m_cgmPiece;
  mutable uint64_t m_cgmPieceAt = 0, m_cgmPieceSize = 0;
  std::string m_path;
  int m_openMode = 0;
  std::string m_dataDrive;
  std::string* m_fileName = nullptr;
  int m_initialised = FALSE;
  uint32_t m_spectraWritten = 0;
  float m_lowestFirstX = 0.0f;
  float m_highestLastX = 0.0f;
  double m_spaceToWrite = 0.0;
  std::vector<float> m_sharedX;
  // The stored points of the spectrum read last: x then the intensity words, or the words alone on the shared
  // axis. Kept between calls, so reading a run allocates once.
  std::vector<float> m_readBuffer;
  // Spectra read one after another (a walk over the run) are read ahead in large pieces: the bytes of the spectra
  // stream from aheadOffset, and how many reads in a row began where the one before ended.
  struct ReadAhead {
    std::vector<uint8_t> bytes;
    uint64_t offset = 0;
    uint64_t nextOffset = UINT64_MAX;
    int inRow = 0;
  } m_ahead;
  BOOL ReadSpectraBytes(uint64_t offset, void* out, uint64_t n);
  // The n bytes at offset: in the read-ahead piece when they lie there, else read into `out`; null on failure.
  const uint8_t* SpectraBytes(uint64_t offset, void* out, uint64_t n);
  // Where each chromatogram channel's values begin in the cgm stream.
  std::array<uint64_t, kMaxChannels> m_channelAt{};
  int m_haveConfig = FALSE;
  std::string m_maldiLog;
  std::string m_acqCommentText;
  double m_resultBasePeakX = 0.0;
  double m_resultBasePeakY = 0.0;
  int m_resultCentroid = FALSE;
  std::string m_resultChroName;
  double m_resultChroMin = 0.0;
  double m_resultChroMax = 0.0;
  // What an acquisition of one configuration or one MS method stores beside its data.
  std::unique_ptr<CInstrumentConfig> m_acqConfig;
  std::vector<uint8_t> m_acqMethodImage;
  // Methods handed out per segment; they stay valid until the analysis closes.
  // One method per segment, parsed on the first request (null when the segment has none) and kept until close;
  // saving a segment's method drops the parsed ones.
  std::map<unsigned, std::unique_ptr<VXMsMethod>> m_segmentMsMethods;
  std::map<unsigned, std::unique_ptr<LcMethod>> m_segmentLcMethods;

  // Sample table of the acquisition and the DAD data (times in seconds while recording, minutes once read).
  std::unique_ptr<AcqSampleTable> m_sampleTable;
  std::unique_ptr<VXStorage> m_dadStorage;
  std::string m_dadPath;
  VXStream* m_dadSpectrum = nullptr;
  int m_dadPrepared = FALSE;
  // After an open the DAD index and chromatogram stay in these streams until first asked for.
  bool m_dadDeferred = false;
  bool m_dadPending = false;  // OpenDADSpec not yet run for the file opened
  uint32_t m_dadCount = 0;
  VXStream* m_dadIndexStream = nullptr;
  VXStream* m_dadChro = nullptr;
  std::vector<DADIndexRecord> m_dadIndex;
  std::vector<DADSegmentRecord> m_dadSegments;
  uint32_t m_dadSegment = 0;
  std::vector<double> m_dadTimes;
  std::array<std::vector<double>, kDadChannels> m_dadChannels;
  std::array<double, kDadChannels> m_dadMin{};
  std::array<double, kDadChannels> m_dadMax{};
  long m_dadCurrent = 0;
  double m_dadBaseX = 0.0, m_dadBaseY = 0.0, m_dadLowY = 0.0, m_dadFirstX = 0.0, m_dadLastX = 0.0;
};
