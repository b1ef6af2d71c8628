// The tandem-TOF spectrum file (".t2d"): file header, records with their sample data, offset index and trailer,
// every block guarded by CRC-16/UMTS. This is the reader's file layer; the COM reader hands out what it reads.
// Every stored size and count is checked against the file's size in 64-bit arithmetic before anything is
// allocated for it.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace t2d {

inline constexpr HRESULT kWrongMagicOrSize = static_cast<HRESULT>(0xE0041000u);
inline constexpr HRESULT kHeaderCrc = static_cast<HRESULT>(0xE0041001u);
inline constexpr HRESULT kVersion = static_cast<HRESULT>(0xE0041002u);
inline constexpr HRESULT kBlockSize = static_cast<HRESULT>(0xE0041003u);
inline constexpr HRESULT kTrailerCrc = static_cast<HRESULT>(0xE0041005u);
inline constexpr HRESULT kIndexCrc = static_cast<HRESULT>(0xE0041007u);
inline constexpr HRESULT kNoSamples = static_cast<HRESULT>(0xE0041008u);
inline constexpr HRESULT kRecordCrc = static_cast<HRESULT>(0xE004100Au);
inline constexpr HRESULT kDataCrc = static_cast<HRESULT>(0xE004100Bu);
inline constexpr HRESULT kNotOpen = static_cast<HRESULT>(0xE004100Du);
inline constexpr HRESULT kAlreadyOpen = static_cast<HRESULT>(0xE004100Eu);
inline constexpr HRESULT kCalibrationFields = static_cast<HRESULT>(0xE004100Fu);
inline constexpr HRESULT kCannotOpen = static_cast<HRESULT>(0xE0041011u);

inline constexpr uint32_t kFileHeaderSize = 164;
inline constexpr uint32_t kRecordHeaderSize = 320;
inline constexpr uint32_t kTrailerSize = 20;
inline constexpr uint32_t kFileMagic = 0xA55A1234u;
inline constexpr uint32_t kTrailerMagic = 0x5AA54321u;
inline constexpr uint32_t kRecordMagic = 0x5A5A1243u;
inline constexpr int kMaxCoefficients = 10;

struct FileHeader {
  uint16_t versionMajor = 0, versionMinor = 0;
  uint16_t recordHeaderSize = 0, trailerSize = 0;
  std::string provider;  // cp1252
  uint64_t fileId = 0;
};

struct Trailer {
  uint16_t indexCrc = 0;
  uint32_t recordCount = 0;
  uint64_t indexOffset = 0;
};

struct RecordHeader {
  uint64_t spectrumId = 0;
  uint32_t serialNumber = 0;
  uint16_t modeCode = 0, sampleType = 0, compression = 0, dataCrc = 0;
  uint32_t sampleCount = 0, storedSize = 0;
  double startTime = 0, incrementTime = 0, totalIonCount = 0, basePeakTimeS = 0, basePeakIntensity = 0;
  int32_t totalShots = 0, totalAccumulations = 0;
  uint16_t defaultEquationCode = 0, defaultCount = 0;
  double defaultCoefficients[kMaxCoefficients] = {};
  uint16_t currentEquationCode = 0, currentCount = 0;
  double currentCoefficients[kMaxCoefficients] = {};
  double locationXMin = 0, locationYMin = 0, locationXMax = 0, locationYMax = 0;
  double laserIntensityMin = 0, laserIntensityMax = 0;
  int32_t flags = 0;
};

// Bytes per sample of a sample type (1 u16, 2 i32, 3 f32, 4 f64); 0 for an unknown type.
int SampleSize(uint16_t sampleType);
// Ion analysis mode of a mode code (1, 2, 4, 8 for 1 to 4); 0 for an unknown code.
int32_t IonAnalysisMode(uint16_t modeCode);

HRESULT ParseFileHeader(const uint8_t* bytes, FileHeader* out);           // 164 bytes
HRESULT ParseTrailer(const uint8_t* bytes, uint32_t size, Trailer* out);  // the trailer's bytes
HRESULT ParseRecordHeader(const uint8_t* bytes, RecordHeader* out);       // 320 bytes
// Checks the calibration fields (mode code, equal equation codes and counts, at most 10 coefficients).
HRESULT CheckCalibrationFields(const RecordHeader& header);
// Decodes a record's stored bytes (raw or one zlib stream) into sampleCount x sample size bytes and checks
// their CRC.
HRESULT DecodeSamples(const RecordHeader& header, const uint8_t* stored, size_t storedSize, uint8_t* out);
// Inflates a record's zlib stream into out, which grows only as far as the stream gives bytes; the stream must
// give the sampleCount x sample size bytes the record claims, with their CRC (kDataCrc otherwise).
HRESULT InflateSamples(const RecordHeader& header, const uint8_t* stored, size_t storedSize, std::vector<uint8_t>& out);

// An open .t2d file: header, trailer and offset index read and checked at Open.
class T2dFile {
 public:
  T2dFile() = default;
  ~T2dFile();
  T2dFile(const T2dFile&) = delete;
  T2dFile& operator=(const T2dFile&) = delete;

  HRESULT Open(const std::string& path);
  HRESULT Close();
  bool IsOpen() const { return m_fd >= 0; }

  uint32_t RecordCount() const { return static_cast<uint32_t>(m_index.size()); }
  const FileHeader& Header() const { return m_header; }
  // True once the last Open got past the header and trailer checks, even when the index checks then failed:
  // Header() then holds that file's provider text and id.
  bool IdentityRead() const { return m_identityRead; }

  HRESULT ReadRecordHeader(uint32_t index, RecordHeader* out) const;
  // Checks a record's sample layout against the file before anything is allocated for it and gives the decoded
  // size (sampleCount x sample size bytes).
  HRESULT SampleBytes(uint32_t index, const RecordHeader& header, uint64_t* bytes) const;
  // Reads and decodes a record's samples into out (SampleBytes bytes).
  HRESULT ReadSamples(uint32_t index, const RecordHeader& header, uint8_t* out) const;
  // Reads and inflates a compressed record's samples, checked, before the caller allocates anything of the
  // claimed size: a record may claim up to about a thousand times its stored bytes.
  HRESULT InflateSamples(uint32_t index, const RecordHeader& header, std::vector<uint8_t>* out) const;

 private:
  HRESULT ReadAt(uint64_t offset, void* buffer, size_t size) const;
  HRESULT CheckedOpen();

  int m_fd = -1;
  uint64_t m_fileSize = 0;
  FileHeader m_header;
  Trailer m_trailer;
  std::vector<uint64_t> m_index;
  bool m_identityRead = false;
};

}  // namespace t2d
