// The stored layouts of the analysis files: the SPC main header in its packed file form (512 bytes) and its
// aligned record form (520 bytes), the sub-file header and its index entry, the log-block header, the segment
// section and its records, the analysis main header and the calibration entry. Each is read and written field
// by field, little-endian; a reader fails (and the caller sees it in the reader's ok()) when the bytes run out.
#pragma once

#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

// Published SPC main header, packed (flat files). Offsets 316-321 of the reserved area carry the system's own
// bytes (see the SPC_RES_* indices into freserv, which starts at offset 316).
struct tagSPCHDR {
  static constexpr size_t kSize = 512;
  uint8_t ftflgs = 0;
  uint8_t fversn = 0;
  uint8_t fexper = 0;
  int8_t fexp = 0;
  uint32_t fnpts = 0;
  double ffirst = 0.0;
  double flast = 0.0;
  uint32_t fnsub = 0;
  uint8_t fxtype = 0;
  uint8_t fytype = 0;
  uint8_t fztype = 0;
  uint8_t fpost = 0;
  uint32_t fdate = 0;
  std::array<char, 9> fres{};
  std::array<char, 9> fsource{};
  uint16_t fpeakpt = 0;
  std::array<float, 8> fspare{};
  std::array<char, 130> fcmnt{};
  std::array<char, 30> fcatxt{};
  uint32_t flogoff = 0;
  uint32_t fmods = 0;
  uint8_t fprocs = 0;
  uint8_t flevel = 0;
  uint16_t fsampin = 0;
  float ffactor = 0.0f;
  std::array<char, 48> fmethod{};
  float fzinc = 0.0f;
  std::array<uint8_t, 196> freserv{};  // bytes 316-511

  // The comment up to its first NUL (at most 130 characters).
  std::string Comment() const;
  // Replaces the comment: the text cut to 129 characters, the rest of the field zero.
  void SetComment(const std::string& text);
};

// Indices into tagSPCHDR::freserv of the system's reserved bytes (file offsets 317-321).
enum : size_t {
  SPC_RES_RESULT_VALID = 1,     // 317: 1 in result spectrum files
  SPC_RES_RESULT_TYPE = 2,      // 318: analysis type of a result spectrum file
  SPC_RES_STORAGE_VERSION = 3,  // 319
  SPC_RES_COMMON_X = 4,         // 320: 1 when a common x axis was written by this system
  SPC_RES_METHOD_FLAGS = 5,     // 321: 0x80 or 0x01 = acquired with an MS method
};

// The aligned record form: a leading u32 (36 for spectra, 64 for trace headers), then the same fields with
// four padding bytes after fnpts.
struct _tagSPCHDR : tagSPCHDR {
  static constexpr size_t kSize = 520;
  uint32_t recordSize = 36;
};

// Field-by-field copy of a read file header into the record form; the padding is implied zero.
void CopyHeader(const tagSPCHDR& in, _tagSPCHDR& out, uint32_t recordSize = 36);

struct tagSUBHDR {
  static constexpr size_t kSize = 32;
  uint8_t subflgs = 0;
  int8_t subexp = 0;
  uint16_t subindx = 0;
  float subtime = 0.0f;
  float subnext = 0.0f;
  float subnois = 0.0f;
  uint32_t subnpts = 0;
  uint32_t subscan = 0;
  uint8_t subflag = 0;     // 0x80 centroid, 0x10 saturation already corrected
  uint8_t subsegment = 0;  // MS-method segment number
  uint8_t subevent = 0;    // MS-method event number
  std::array<uint8_t, 5> subresv{};
};

// Sub-file flag bits.
enum : uint8_t { SUB_CENTROID = 0x80, SUB_NO_SATURATION = 0x10 };

// Index entry: the file position of the sub-file's data, then its header.
struct _tagSUBHDR {
  static constexpr size_t kSize = 36;
  uint32_t dataOffset = 0;
  tagSUBHDR sub;
};

struct tagLOGSTC {
  static constexpr size_t kSize = 64;
  uint32_t logsizd = 0;
  uint32_t logsizm = 0;
  uint32_t logtxto = 0;
  uint32_t logbins = 0;
  std::array<uint8_t, 48> logspar{};

  // A header for `textBytes` bytes of text (terminating zero included).
  static tagLOGSTC ForText(uint32_t textBytes);
};

struct SegmentSectionHeader {
  static constexpr size_t kSize = 132;
  uint32_t count = 0;
  float version = 4.0f;
  std::array<uint8_t, 124> reserved{};
};

struct SEGMENTRECORD_V40 {
  static constexpr size_t kSize = 416;
  std::array<char, 12> name{};
  uint32_t firstSpectrum = 0;  // 1-based
  uint32_t lastSpectrum = 0;   // 1-based, included
  uint32_t zero = 0;
  double sampleType = 0.0;
  double injectVolume = 0.0;
  int32_t injectNumber = 0;
  int32_t calibLevel = 0;
  double diluteFactor = 0.0;
  double sampleAmount = 0.0;
  double istdAmount = 0.0;
  std::array<char, 20> sampleId{};
  std::array<char, 50> expMethod{};
  std::array<char, 50> procMethod{};
  std::array<char, 10> vialPos{};
  std::array<char, 10> rackPos{};
  uint32_t methodFlags = 0;
  uint32_t dataFlags = 0;
  std::array<uint8_t, 192> acquisition{};
  std::array<uint8_t, 4> tail{};
};

struct OldSegmentRecord {
  static constexpr size_t kSize = 52;
  std::array<char, 12> name{};
  uint32_t firstSpectrum = 0;
  uint32_t lastSpectrum = 0;
  std::array<uint8_t, 32> rest{};
};

struct _MainHeaderStruct {
  static constexpr size_t kSize = 136;
  uint32_t dataType = 0;  // AnalysisDataType
  uint32_t version = 0;
  std::array<uint8_t, 128> rest{};  // software version text (NUL-terminated) and zeros
};

struct tagCALIBHDR {
  static constexpr size_t kSize = 528;
  double constA = 0.0;
  double constB = 0.0;
  std::array<char, 512> name{};
};

// Readers fill `out` and fail the reader when the bytes run out; writers append or fill the writer's area.
void ReadLayout(serial::ByteReader& in, tagSPCHDR& out);
void WriteLayout(serial::ByteWriter& out, const tagSPCHDR& in);
void ReadLayout(serial::ByteReader& in, _tagSPCHDR& out);
void WriteLayout(serial::ByteWriter& out, const _tagSPCHDR& in);
void ReadLayout(serial::ByteReader& in, tagSUBHDR& out);
void WriteLayout(serial::ByteWriter& out, const tagSUBHDR& in);
void ReadLayout(serial::ByteReader& in, _tagSUBHDR& out);
void WriteLayout(serial::ByteWriter& out, const _tagSUBHDR& in);
void ReadLayout(serial::ByteReader& in, tagLOGSTC& out);
void WriteLayout(serial::ByteWriter& out, const tagLOGSTC& in);
void ReadLayout(serial::ByteReader& in, SegmentSectionHeader& out);
void WriteLayout(serial::ByteWriter& out, const SegmentSectionHeader& in);
void ReadLayout(serial::ByteReader& in, SEGMENTRECORD_V40& out);
void WriteLayout(serial::ByteWriter& out, const SEGMENTRECORD_V40& in);
void ReadLayout(serial::ByteReader& in, OldSegmentRecord& out);
void WriteLayout(serial::ByteWriter& out, const OldSegmentRecord& in);
void ReadLayout(serial::ByteReader& in, _MainHeaderStruct& out);
void WriteLayout(serial::ByteWriter& out, const _MainHeaderStruct& in);
void ReadLayout(serial::ByteReader& in, tagCALIBHDR& out);
void WriteLayout(serial::ByteWriter& out, const tagCALIBHDR& in);

// A fixed char field as text (up to its first NUL) and back (cut to leave one NUL, rest zero).
template <size_t N>
std::string FieldText(const std::array<char, N>& field) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field.data(), n);
}
template <size_t N>
void SetFieldText(std::array<char, N>& field, const std::string& text, size_t maxChars = N - 1) {
  field.fill('\0');
  const size_t n = std::min({text.size(), maxChars, N});
  for (size_t i = 0; i < n; ++i) field[i] = text[i];
}

// The packed date word of the SPC header as this system writes it (month 0-11, years since 1900) from a local
// broken-down time, and the clock behind it, which tests may replace.
uint32_t PackSpcDate(int yearsSince1900, int month0, int day, int hour, int minute);
uint32_t SpcDateNow();
// The same word from the clock's UTC time (the MALDI files store UTC).
uint32_t SpcDateNowUtc();
using SpcClock = int64_t (*)();    // seconds since the epoch
void SetSpcClock(SpcClock clock);  // null restores the system clock
