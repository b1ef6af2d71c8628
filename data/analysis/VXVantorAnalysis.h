// The MALDI compound-file back-end (".dat", ".rsd", ".rcd"; storage type 5). "RawSpectra" holds every acquired
// spectrum as parallel streams addressed through a 64-byte index; "ResultSpectra" holds processed spectra saved
// under a name. Each raw spectrum carries its own time axis and calibration context, so every conversion to mass
// uses an engine made for that spectrum. Raw spectra are numbered from 1; all fields are little-endian.
#pragma once

#include "data/analysis/VXAnalysisStorageBase.h"
#include "data/records/VXSubStorage.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class VXAnalysisCalEngine;

enum tagSTREAM_ID : unsigned {
  STREAM_INDEX = 0,
  STREAM_HDR,
  STREAM_SPC,
  STREAM_BIC,
  STREAM_SP,
  STREAM_CAL,
  STREAM_LOG
};

// The operation mode of a raw spectrum, numbered as the acquisition's "OperationMode".
enum tagRAW_SPECTRUM_TYPE : unsigned { RAW_LINEAR = 0, RAW_REFLECTOR = 1, RAW_PSD = 2, RAW_TOFTOF = 3 };

// The storage type CreateAnalysis writes; 0 stands for 5.
enum tagVANTOR_ANALYSIS : unsigned { VANTOR_MALDI_COMPOUND = 0 };

struct _RawSpectrumIndexStruct {
  static constexpr size_t kSize = 64;
  uint32_t hdrOffset = 0;
  uint32_t spcOffset = 0;
  uint32_t codecMode = 0;
  uint32_t spcBytes = 0;  // uncompressed: 8 x points; 0 = empty spectrum
  uint32_t bicOffset = 0;
  uint32_t spOffset = 0;
  uint32_t calOffset = 0;
  uint32_t logOffset = 0;
  std::array<uint8_t, 32> reserved{};
};

// The 1,056-byte record the acquisition writes per spectrum. Only the listed fields mean anything here; the
// record is kept as stored so that every other byte passes through unchanged.
struct _RawSpectrumHeaderStruct {
  static constexpr size_t kSize = 1056;
  enum Offset : size_t {
    kStartTime = 0,  // f64, microseconds
    kBinSize = 8,    // f64, ns per point
    kType = 16,      // u32, tagRAW_SPECTRUM_TYPE
    kDateTime = 20,  // u32, UTC packed like the SPC date word
    kInstrumentName = 28,
    kSerialNumber = 60,
    kLabName = 92,
    kTisGateWidth = 352,
    kTisFlightLength = 360,
    kPlateId = 368,
    kPlateTypeFile = 400,
    kSampleWell = 656,
    kXAbsolute = 688,
    kYAbsolute = 696,
    kXRelative = 704,
    kYRelative = 712,
    kShots = 724,  // u32
    kSourcePressure = 728,
    kMirrorPressure = 736,
    kTc2Pressure = 744,
    kTotalIntensity = 752,
    kLaserRate = 760,
  };
  std::array<uint8_t, kSize> bytes{};

  double GetDouble(size_t offset) const;
  void SetDouble(size_t offset, double v);
  uint32_t GetUInt(size_t offset) const;
  void SetUInt(size_t offset, uint32_t v);
  // A NUL-terminated text field of `width` bytes (the room up to the next field).
  std::string GetText(size_t offset, size_t width) const;
  void SetText(size_t offset, size_t width, const std::string& text);

  double StartTime() const { return GetDouble(kStartTime); }
  double BinSize() const { return GetDouble(kBinSize); }
  uint32_t SpectrumType() const { return GetUInt(kType); }
  uint32_t DateTime() const { return GetUInt(kDateTime); }
  double TotalIntensity() const { return GetDouble(kTotalIntensity); }
};

struct _ResultSpectrumHeaderStruct {
  static constexpr size_t kSize = 1584;
  uint32_t zero = 0;
  uint32_t dateTime = 0;  // UTC packed
  uint32_t yMode = 0x30501;
  uint32_t yBytes = 0;
  uint32_t xMode = 0x301;
  uint32_t xBytes = 0;
  uint8_t centroid = 0;
  std::array<char, 256> description{};
  double xLow = 0.0;
  double xHigh = 0.0;
};

class VXVantorAnalysis : public VXAnalysisStorageBase {
 public:
  // The sub-storage the facade keeps its view settings and peak labels in.
  static constexpr char kProductStorage[] = "Korvane";
  static constexpr DWORD kRawModeWithHeader = 0x30401;
  static constexpr DWORD kRawModeBuiltHeader = 0x401;
  static constexpr DWORD kResultXMode = 0x301;
  static constexpr DWORD kResultYMode = 0x30501;

  VXVantorAnalysis();
  ~VXVantorAnalysis() override;

  // ---- life cycle ----
  // Creates folder/base.dat (numbered when autoNumber is set) with "RawSpectra" and its seven streams, then
  // "ResultSpectra". A file created and terminated without spectra is removed.
  int CreateAnalysis(tagVANTOR_ANALYSIS kind, const std::string& softwareVersion, const std::string& folder,
                     const std::string& baseName, int autoNumber, std::string* createdName,
                     const std::string& createApp, const std::string& title, const std::string& unused,
                     const std::string& comments);
  // 1 only for a MALDI compound file. A type-5 file in the generic layout ("RawData" or "RawSpectrum" without
  // "RawSpectra") is refused, so the caller can try the generic back-end.
  int OpenAnalysis(const std::string& path, int readOnly);
  int TerminateAnalysis();

  // ---- raw spectra ----
  unsigned long GetRawSpectraCount();
  // 0: all zero; 1..count: the stored entry; beyond: the current stream sizes as offsets (the end of the last).
  _RawSpectrumIndexStruct GetRawSpectrumIndexStruct(unsigned long i);
  unsigned long GetRawSpectrumArrayLength(unsigned long i);
  // Append one spectrum; the result is its number (0 on failure). The last text is not stored.
  unsigned long WriteRawSpectrum(const double* data, unsigned long count, const _RawSpectrumHeaderStruct* header,
                                 const std::string& bic, const std::string& sp, const std::string& cal,
                                 const std::string& log, const std::string& unused);
  unsigned long WriteRawSpectrum(const double* data, unsigned long count, double startTime, double binSize,
                                 tagRAW_SPECTRUM_TYPE type, const std::string& bic, const std::string& sp,
                                 const std::string& cal, const std::string& log, const std::string& unused);
  // With data null only the point count is stored in *count. Otherwise *count is the capacity on entry.
  unsigned long ReadRawSpectrum(unsigned long i, double* data, unsigned long* count, _RawSpectrumHeaderStruct* header,
                                std::string* bic, std::string* sp, std::string* cal, std::string* log,
                                std::string* unused);
  int ReadRawSpectrumHdrEntry(unsigned long i, _RawSpectrumHeaderStruct* header);
  // *count: capacity in points on entry, points delivered on return.
  int ReadRawSpectrumSpcEntry(unsigned long i, double* data, unsigned long* count);
  int ReadRawSpectrumBicEntry(unsigned long i, std::string* text);
  int ReadRawSpectrumSpEntry(unsigned long i, std::string* text);
  int ReadRawSpectrumCalEntry(unsigned long i, std::string* text);
  int ReadRawSpectrumLogEntry(unsigned long i, std::string* text);
  unsigned long GetConfigString(std::string& text, unsigned long i);
  // The acquisition time in local time, "%H:%M:%S, %B %d, %Y"; empty when the header cannot be read.
  std::string GetFileDateTime(unsigned long i);
  int AppendFileToStream(std::FILE* file, tagSTREAM_ID id);
  int AppendStreamToFile(tagSTREAM_ID id, std::FILE* file);
  VXStream* GetStreamPtrFromStreamID(tagSTREAM_ID id);

  // ---- recalibration ----
  int ReadReCalEntry(unsigned long i, std::string* text);
  // Writes the new "ReCal" and "ReCalIndex" beside the old pair and then replaces it: a failure keeps the old.
  int WriteReCalEntry(unsigned long i, std::string* text);
  // The same for several entries (number, text) at once, in one replacement.
  int WriteReCalEntries(const std::vector<std::pair<unsigned long, std::string>>& changes);

  // ---- result spectra ----
  int SaveResultSpectra(const char* name, const double* x, const double* y, unsigned long count,
                        const char* description, double xLow, double xHigh, const char* cal, int centroid,
                        const char* settings, const char* log);
  // *count is the capacity of x and y on entry and the point count on return. A result larger than the capacity
  // gives 0 with the needed count; x and y of different lengths are refused.
  int ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name, std::string& cal,
                         std::string& description, std::string& settings, std::string& log);
  int GetResultSpcList(std::string*& names, unsigned int capacity);
  int GetNumResultSpcs(unsigned long* n);
  int DeleteResultSpec(const std::string& name);
  bool IsResultSpectrumCentroid() const;
  int ReadResultSpectrumXRange(double* low, double* high) const;

  // ---- chromatogram and spectra ----
  bool OpenChroData();
  unsigned long GetChroChData(double* time, double* number, double* intensity, unsigned long* word);
  double GetChroChMax() const { return m_chroMax; }
  double GetChroChMin() const { return m_chroMin; }
  // x and y hold GetRawSpectrumArrayLength(i) points; engine receives a new engine (the caller deletes it).
  bool GetSpectrumData(unsigned long i, double* x, double* y, unsigned long& count, double& first, double& last,
                       VXAnalysisCalEngine*& engine, std::string* log);

  // ---- combined spectra, image, extracted-ion chromatograms ----
  // Resamples one spectrum onto a uniform mass grid (see WalkOntoGrid).
  bool GetCombineSpecValues(int points, const double* intensities, double startTime, double binSize, int firstColumn,
                            int lastColumn, double gridStart, double gridStep, VXAnalysisCalEngine* engine, double* out,
                            unsigned char* row, double maxY);
  bool FillInCombineSpectraArrays(int first, int& count, std::vector<unsigned long>& sizes,
                                  std::vector<double>& binSizes, std::vector<double>& startTimes,
                                  std::vector<unsigned long>& types, std::vector<std::string>& calContexts);
  int GetCombineSpectraSize(double* low, double* high);
  // x and y receive new arrays (delete[]); engine a new engine when x is a calibrated time axis, else null.
  bool CombineSpectra(double** x, double** y, unsigned long* n, VXAnalysisCalEngine*& engine, std::string* unused,
                      int& first, int& last);
  // A new array of count x width levels (delete[]), or null.
  unsigned char* GetCombineSpectraBitmap(int first, int count, double low, double high, int width, int maxLevel,
                                         int lowPermille, int highPermille, double& maxY);
  double GetMaxY(int first, int last);
  void GetMaxSpectrumSize();
  // With multiple 0 every window is summed into out[0]; otherwise out[w] per window. The result is the
  // chromatogram length, or 0.
  long GetXIC(const double* lowMass, const double* highMass, int windows, double* const* out, double* maxOut,
              int multiple);

 protected:
  // Makes the next WriteReCalEntry fail after the old pair has been read, as a full disk would.
  bool m_failReCalWriteForTesting = false;

 private:
  struct SpectrumInfo {
    unsigned long points = 0;
    double binSize = 0.0;
    double startTime = 0.0;  // ns
    unsigned long type = 0;
    std::string cal;  // the recalibration when there is one, else the acquisition's
  };
  bool ReadReCalEntries(std::vector<std::string>& entries);
  // One spectrum resampled onto the uniform mass grid gridStart + c * gridStep, columns firstColumn..lastColumn:
  // added into out, or stored as levels into row when out is null.
  bool WalkOntoGrid(unsigned long points, const double* intensities, double startTime, double binSize, int firstColumn,
                    int lastColumn, double gridStart, double gridStep, VXAnalysisCalEngine* engine, double* out,
                    bool add, unsigned char* row, double maxY, bool finishOne);
  bool DescribeSpectrum(unsigned long i, SpectrumInfo& info);
  bool ReadTextEntry(unsigned long i, tagSTREAM_ID id, std::string* text, bool allowNul);
  bool EntryExtent(unsigned long i, tagSTREAM_ID id, uint32_t& offset, uint32_t& size);
  bool ReadRawBlock(unsigned long i, std::vector<double>& out);
  bool CalibrateSpectrumData(const std::string& calContext, double* values, unsigned long n, unsigned long type,
                             VXAnalysisCalEngine*& engine, bool timeToMass);
  VXAnalysisCalEngine* MakeEngine(const std::string& calContext, unsigned long type);
  void ResetRaw();
  void FreeChro();

  int m_createdEmpty = 1;
  VXSubStorage* m_rawStorage = nullptr;
  std::array<VXStream*, 7> m_raw{};
  VXStream* m_reCalIndex = nullptr;
  VXStream* m_reCal = nullptr;
  VXSubStorage* m_resultStorage = nullptr;
  bool m_haveResult = false;
  _ResultSpectrumHeaderStruct m_resultHeader;
  unsigned long m_chroLength = 0;
  std::vector<double> m_chro;
  double m_chroMax = 0.0;
  double m_chroMin = 0.0;
  unsigned long m_maxSpectrumSize = 0;
  DWORD m_rawModeOverride = 0;
  std::vector<double> m_block;  // the last decompressed intensity block, reused
  // The calibration message is shown at most once per public call.
  bool m_calWarned = false;
};
