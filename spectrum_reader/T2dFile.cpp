/*
 * Reads .t2d spectrum files from the outside in: file header, then the trailer at the very end,
 * then the offset index the trailer points to, and single records on demand. The parse functions
 * work on bytes already in memory, while T2dFile owns the descriptor and does the reading. Sizes
 * are compared with the file's length before buffers are allocated for them, and each block's CRC
 * is checked before its fields are handed out. For samples, a caller reads the record header first
 * and passes it back with the same index, because the layout checks rely on both.
 */
#include "spectrum_reader/T2dFile.h"

#include "platform/com/HResult.h"
#include "platform/core/File.h"
#include "platform/serial/ByteReader.h"
#include "spectrum_reader/NQCrc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace t2d {

namespace {

// An empty range has CRC 0 with preset 0, so a file without records must store 0 as its index CRC.
bool CrcMatches(uint16_t stored, const uint8_t* bytes, size_t length) {
  return (SpectrumFileCrc().Compute(bytes, length) & 0xFFFFu) == stored;
}

// A failed system call as a failing HRESULT, never a positive code that would read as success.
HRESULT SystemError(int err, LONG fallback) {
  switch (err) {
    case ENOENT:
      return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    case EACCES:
    case EPERM:
      return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case ENOMEM:
      return HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY);
    default:
      return HRESULT_FROM_WIN32(fallback);
  }
}

// zlib cannot expand data by more than about 1032:1; a larger claim is a damaged or hostile record.
constexpr uint64_t kMaxInflateRatio = 1032;

}  // namespace

int SampleSize(uint16_t sampleType) {
  switch (sampleType) {
    case 1:
      return 2;
    case 2:
      return 4;
    case 3:
      return 4;
    case 4:
      return 8;
    default:
      return 0;
  }
}

int32_t IonAnalysisMode(uint16_t modeCode) {
  switch (modeCode) {
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 4;
    case 4:
      return 8;
    default:
      return 0;
  }
}

// Expects kFileHeaderSize readable bytes. Magic and size are tested before the CRC, so a file of
// another kind reports kWrongMagicOrSize and only a damaged header reports kHeaderCrc. Nothing is
// written to out until the checks on magic, CRC, version and block sizes have passed, which keeps
// the previous file's header after a failed Open.
HRESULT ParseFileHeader(const uint8_t* b, FileHeader* out) {
  serial::ByteReader r(b, kFileHeaderSize);
  const uint16_t crc = r.u16(), size = r.u16();
  if (r.u32() != kFileMagic || size != kFileHeaderSize) return kWrongMagicOrSize;
  // The CRC sits in the first two bytes and covers the rest of the header, itself excluded.
  if (!CrcMatches(crc, b + 2, kFileHeaderSize - 2)) return kHeaderCrc;
  r.seek(12);
  const uint16_t major = r.u16(), minor = r.u16();
  // Versions 0.0 and 0.1 pass; anything later is refused.
  if (major > 0 || minor > 1) return kVersion;
  const uint16_t recordSize = r.u16(), trailerSize = r.u16();
  if (recordSize > kRecordHeaderSize || trailerSize > kTrailerSize) return kBlockSize;
  // The trailer's fields fill 20 bytes; a shorter trailer cannot hold them.
  if (trailerSize < kTrailerSize) return kBlockSize;
  out->versionMajor = major;
  out->versionMinor = minor;
  out->recordHeaderSize = recordSize;
  out->trailerSize = trailerSize;
  out->provider = r.fixedText(127);  // an unterminated text is cut at 127 characters
  // The text starts at byte 20 and 127 characters end at 147, so the seek steps over the last byte
  // of its field.
  r.seek(148);
  out->fileId = r.u64();
  return r.ok() ? S_OK : kWrongMagicOrSize;
}

// The fields lie without gaps: CRC 2 bytes, magic 4, index CRC 2, record count 4, index offset 8,
// together the 20 bytes of kTrailerSize.
HRESULT ParseTrailer(const uint8_t* b, uint32_t size, Trailer* out) {
  serial::ByteReader r(b, size);
  const uint16_t crc = r.u16();
  if (size < kTrailerSize || r.u32() != kTrailerMagic) return kWrongMagicOrSize;
  if (!CrcMatches(crc, b + 2, size - 2)) return kTrailerCrc;
  out->indexCrc = r.u16();
  out->recordCount = r.u32();
  out->indexOffset = r.u64();
  return r.ok() ? S_OK : kWrongMagicOrSize;
}

// Expects kRecordHeaderSize readable bytes. It checks only that the block is intact; the sample
// layout is judged by SampleBytes and the calibration fields by CheckCalibrationFields, so a
// record with odd calibration still gives its id.
HRESULT ParseRecordHeader(const uint8_t* b, RecordHeader* h) {
  serial::ByteReader r(b, kRecordHeaderSize);
  const uint16_t crc = r.u16();
  r.seek(4);
  if (r.u32() != kRecordMagic) return kWrongMagicOrSize;
  if (!CrcMatches(crc, b + 2, kRecordHeaderSize - 2)) return kRecordCrc;
  h->spectrumId = r.u64();
  r.seek(24);
  h->serialNumber = r.u32();
  h->modeCode = r.u16();
  h->sampleType = r.u16();
  h->compression = r.u16();
  h->dataCrc = r.u16();
  h->sampleCount = r.u32();
  h->storedSize = r.u32();
  h->startTime = r.f64();
  h->incrementTime = r.f64();
  r.seek(68);
  h->totalIonCount = r.f64();
  h->basePeakTimeS = r.f64();
  h->basePeakIntensity = r.f64();
  h->totalShots = r.i32();
  h->totalAccumulations = r.i32();
  h->defaultEquationCode = r.u16();
  h->defaultCount = r.u16();
  for (double& c : h->defaultCoefficients) c = r.f64();
  h->currentEquationCode = r.u16();
  h->currentCount = r.u16();
  for (double& c : h->currentCoefficients) c = r.f64();
  h->locationXMin = r.f64();
  h->locationYMin = r.f64();
  h->locationXMax = r.f64();
  h->locationYMax = r.f64();
  h->laserIntensityMin = r.f64();
  h->laserIntensityMax = r.f64();
  h->flags = r.i32();
  // The last field ends at 316 + 4 = 320. The position test catches a field added or dropped above
  // without its bytes being accounted for.
  return r.ok() && r.position() == kRecordHeaderSize ? S_OK : kWrongMagicOrSize;
}

// Must pass before the counts are used as loop bounds: a stored count can be as large as 65535,
// while the coefficient arrays hold 10.
HRESULT CheckCalibrationFields(const RecordHeader& h) {
  if (IonAnalysisMode(h.modeCode) == 0) return kCalibrationFields;
  if (h.defaultEquationCode != h.currentEquationCode) return kCalibrationFields;
  // Because the two counts must be equal, testing one against the limit covers both.
  if (h.defaultCount != h.currentCount || h.defaultCount > kMaxCoefficients) return kCalibrationFields;
  return S_OK;
}

// Success means exactly the claimed number of bytes with the right CRC. On failure out may hold a
// partial result and must not be used.
HRESULT InflateSamples(const RecordHeader& h, const uint8_t* stored, size_t storedSize, std::vector<uint8_t>& out) {
  const size_t bytes = static_cast<size_t>(h.sampleCount) * static_cast<size_t>(SampleSize(h.sampleType));
  out.clear();
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return E_OUTOFMEMORY;
  zs.next_in = const_cast<Bytef*>(stored);
  zs.avail_in = static_cast<uInt>(storedSize);
  // The output grows with what the stream gives, a piece at a time (doubling), never to the claimed size up front:
  // a record's sample count is checked by its CRC only once it has been inflated.
  constexpr size_t kFirstPiece = size_t{1} << 16;
  int rc = Z_OK;
  while (rc == Z_OK && out.size() < bytes) {
    const size_t have = out.size();
    // The first piece is at most 64 KiB and later ones double the total, capped by what is still
    // missing: 200,000 bytes arrive as 65,536, 65,536 and 68,928.
    const size_t piece = std::min(bytes - have, std::max(kFirstPiece, have));
    try {
      out.resize(have + piece);
    } catch (const std::bad_alloc&) {
      inflateEnd(&zs);
      return E_OUTOFMEMORY;
    }
    // Set again in each round, since the resize may have moved the buffer. The input pointers stay
    // with zlib, which continues where it stopped.
    zs.next_out = out.data() + have;
    zs.avail_out = static_cast<uInt>(piece);
    rc = inflate(&zs, Z_NO_FLUSH);
    // Cuts off what inflate left unused, so out.size() is the number of bytes really produced. The
    // loop ends when the claim is met or when inflate returns anything but Z_OK, such as end of
    // stream or no further progress.
    out.resize(have + piece - zs.avail_out);
  }
  inflateEnd(&zs);
  // A stream that gives fewer bytes than the record claims is damaged, as one whose bytes fail the CRC.
  if (out.size() != bytes || !CrcMatches(h.dataCrc, out.data(), bytes)) return kDataCrc;
  return S_OK;
}

// Raw samples may be decoded in place, with out equal to stored, as ReadSamples does. They are
// copied before the CRC is tested, so after a failure out can hold bad data.
HRESULT DecodeSamples(const RecordHeader& h, const uint8_t* stored, size_t storedSize, uint8_t* out) {
  const size_t bytes = static_cast<size_t>(h.sampleCount) * static_cast<size_t>(SampleSize(h.sampleType));
  if (h.compression != 1) {
    std::vector<uint8_t> inflated;
    const HRESULT hr = InflateSamples(h, stored, storedSize, inflated);
    if (FAILED(hr)) return hr;
    if (bytes) std::memcpy(out, inflated.data(), bytes);
    return S_OK;
  }
  if (storedSize != bytes) return kWrongMagicOrSize;
  if (out != stored) std::memcpy(out, stored, bytes);
  if (!CrcMatches(h.dataCrc, out, bytes)) return kDataCrc;
  return S_OK;
}

T2dFile::~T2dFile() { Close(); }

// pread takes its own offset and leaves the descriptor's position alone, so no read depends on the
// one before. It may return fewer bytes than asked, hence the loop; success means the whole range
// was filled.
HRESULT T2dFile::ReadAt(uint64_t offset, void* buffer, size_t size) const {
  auto* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      // A signal interrupted the call before it read anything, so the same range is tried again.
      if (errno == EINTR) continue;
      return SystemError(errno, ERROR_READ_FAULT);
    }
    // The range ends past the end of the file, for instance because the file was cut after its
    // size was taken.
    if (n == 0) return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    done += static_cast<size_t>(n);
  }
  return S_OK;
}

// On a second Open the first file stays usable, since the refusal comes before any state is
// touched. A failure after the descriptor exists closes it again, so a failed Open leaves the
// object ready for the next one.
HRESULT T2dFile::Open(const std::string& path) {
  if (IsOpen()) return kAlreadyOpen;
  m_index.clear();
  m_identityRead = false;
  // A path may separate folders with backslashes, as elsewhere in the workstation. Opened without blocking so that
  // a FIFO or device cannot hold Open; only a regular file passes the check below, and its reads ignore the flag.
  const std::string native = NativePath(path.c_str());
  m_fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (m_fd < 0) return kCannotOpen;
  const HRESULT hr = CheckedOpen();
  if (FAILED(hr)) Close();
  return hr;
}

HRESULT T2dFile::CheckedOpen() {
  struct stat st {};
  if (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    m_fileSize = 0;
    return kCannotOpen;
  }
  m_fileSize = static_cast<uint64_t>(st.st_size);
  (void)posix_fadvise(m_fd, 0, 0, POSIX_FADV_RANDOM);  // a hint only

  // A file shorter than the header is read as far as it goes; the zeroed rest then meets the header's checks.
  uint8_t header[kFileHeaderSize] = {};
  if (m_fileSize > 0) {
    const HRESULT hr = ReadAt(0, header, static_cast<size_t>(std::min<uint64_t>(m_fileSize, kFileHeaderSize)));
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = ParseFileHeader(header, &m_header);
  if (FAILED(hr)) return hr;

  const uint32_t trailerSize = m_header.trailerSize;
  // Keeps the subtraction in the next read from wrapping below zero.
  if (m_fileSize < trailerSize) return kWrongMagicOrSize;
  uint8_t trailer[kTrailerSize] = {};
  hr = ReadAt(m_fileSize - trailerSize, trailer, trailerSize);
  if (FAILED(hr)) return hr;
  hr = ParseTrailer(trailer, trailerSize, &m_trailer);
  if (FAILED(hr)) return hr;
  // Header and trailer passed: the file's provider text and id are known, whatever the index checks then say.
  m_identityRead = true;

  const uint64_t indexBytes = 8ull * m_trailer.recordCount;
  // Written as a subtraction so that a huge stored offset cannot overflow a sum. The index must
  // end where the trailer starts or earlier: with 1000 bytes, a 20-byte trailer and 3 records (24
  // bytes), offset 956 passes and 957 fails.
  if (m_trailer.indexOffset > m_fileSize || indexBytes + trailerSize > m_fileSize - m_trailer.indexOffset)
    return kWrongMagicOrSize;
  // Bounded by the file size through the check above, whatever record count the trailer states.
  std::vector<uint8_t> raw(static_cast<size_t>(indexBytes));
  if (indexBytes) {
    hr = ReadAt(m_trailer.indexOffset, raw.data(), raw.size());
    if (FAILED(hr)) return hr;
  }
  if (!CrcMatches(m_trailer.indexCrc, raw.data(), raw.size())) return kIndexCrc;
  // Filled only after the CRC matched, so RecordCount stays 0 for a file whose index is damaged.
  // The offsets are not compared with the file size here; ReadRecordHeader does that for each
  // record.
  m_index.resize(m_trailer.recordCount);
  serial::ByteReader index(raw.data(), raw.size());
  for (uint64_t& offset : m_index) offset = index.u64();
  return S_OK;
}

// The descriptor and index are given up even when close reports an error, so a repeated call
// returns kNotOpen. The header and the identity flag stay readable until a later Open replaces
// them.
HRESULT T2dFile::Close() {
  if (!IsOpen()) return kNotOpen;
  const int rc = ::close(m_fd);
  m_fd = -1;
  m_index.clear();
  return rc == 0 ? S_OK : SystemError(errno, ERROR_INVALID_HANDLE);
}

HRESULT T2dFile::ReadRecordHeader(uint32_t index, RecordHeader* out) const {
  if (!out) return E_POINTER;
  if (!IsOpen()) return kNotOpen;
  if (index >= m_index.size()) return E_INVALIDARG;
  const uint64_t offset = m_index[index];
  // The first test keeps the subtraction from wrapping; the second makes sure a full header fits
  // behind the offset.
  if (offset > m_fileSize || m_fileSize - offset < kRecordHeaderSize) return kWrongMagicOrSize;
  uint8_t bytes[kRecordHeaderSize];
  const HRESULT hr = ReadAt(offset, bytes, kRecordHeaderSize);
  if (FAILED(hr)) return hr;
  return ParseRecordHeader(bytes, out);
}

// The header must come from ReadRecordHeader for the same index, which has already shown that the
// offset plus 320 lies within the file.
HRESULT T2dFile::SampleBytes(uint32_t index, const RecordHeader& h, uint64_t* bytes) const {
  if (!IsOpen()) return kNotOpen;
  if (index >= m_index.size()) return E_INVALIDARG;
  if (h.sampleCount == 0) return kNoSamples;
  const int size = SampleSize(h.sampleType);
  if (size == 0) return kWrongMagicOrSize;
  const uint64_t dataOffset = m_index[index] + kRecordHeaderSize;
  if (dataOffset > m_fileSize || h.storedSize > m_fileSize - dataOffset) return kWrongMagicOrSize;
  const uint64_t decoded = static_cast<uint64_t>(h.sampleCount) * static_cast<uint64_t>(size);
  // Raw samples must match the stored size exactly. Compressed ones may claim up to the ratio plus
  // a fixed 1024 bytes: 1000 stored bytes allow 1,033,024.
  const bool fits = h.compression == 1 ? decoded == h.storedSize
                                       : decoded <= static_cast<uint64_t>(h.storedSize) * kMaxInflateRatio + 1024;
  if (!fits) return kWrongMagicOrSize;
  *bytes = decoded;
  return S_OK;
}

// Out must have room for the size SampleBytes reports. Compressed samples reach it only after
// inflation and CRC have succeeded, whereas raw samples are read into it first and checked there.
HRESULT T2dFile::ReadSamples(uint32_t index, const RecordHeader& h, uint8_t* out) const {
  uint64_t bytes = 0;
  HRESULT hr = SampleBytes(index, h, &bytes);
  if (FAILED(hr)) return hr;
  if (h.compression == 1) {  // straight into the caller's array
    hr = ReadAt(m_index[index] + kRecordHeaderSize, out, static_cast<size_t>(bytes));
    if (FAILED(hr)) return hr;
    return DecodeSamples(h, out, static_cast<size_t>(bytes), out);
  }
  std::vector<uint8_t> inflated;
  hr = InflateSamples(index, h, &inflated);
  if (FAILED(hr)) return hr;
  if (bytes) std::memcpy(out, inflated.data(), static_cast<size_t>(bytes));
  return S_OK;
}

// Meant for compressed records; a raw one is refused with E_INVALIDARG. The stored bytes are held
// in a second buffer, whose size SampleBytes has already compared with the file.
HRESULT T2dFile::InflateSamples(uint32_t index, const RecordHeader& h, std::vector<uint8_t>* out) const {
  if (!out) return E_POINTER;
  out->clear();
  uint64_t bytes = 0;
  HRESULT hr = SampleBytes(index, h, &bytes);
  if (FAILED(hr)) return hr;
  if (h.compression == 1) return E_INVALIDARG;
  std::vector<uint8_t> stored;
  try {
    stored.resize(h.storedSize);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  hr = ReadAt(m_index[index] + kRecordHeaderSize, stored.data(), stored.size());
  if (FAILED(hr)) return hr;
  // The qualifier is needed because the member function of the same name hides the free one.
  return t2d::InflateSamples(h, stored.data(), stored.size(), *out);
}

}  // namespace t2d
