#include "data/analysis/VXAnalysisData.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/VXRDataMessages.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"

#include "data/records/VXMsMethod.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

constexpr size_t kMaxSideFile = 64u << 20;
// Flat spectrum files address their data with 32-bit offsets.
constexpr size_t kMaxSpectrumFile = size_t{1} << 32;

}  // namespace

void VXAnalysisData::Handle::close() {
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  h = INVALID_HANDLE_VALUE;
}

VXAnalysisData::~VXAnalysisData() {
  m_chroFile.close();
  m_specFile.close();
  m_sectionFile.close();
}

size_t VXAnalysisData::ReadAt(HANDLE h, uint64_t offset, void* buffer, size_t n) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (h == INVALID_HANDLE_VALUE || !SetFilePointerEx(h, to, nullptr, FILE_BEGIN)) return 0;
  size_t done = 0;
  while (done < n) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n - done, 1u << 30));
    if (!ReadFile(h, static_cast<uint8_t*>(buffer) + done, want, &got, nullptr) || got == 0) break;
    done += got;
  }
  return done;
}

uint64_t VXAnalysisData::SizeOf(HANDLE h) {
  LARGE_INTEGER size{};
  return h != INVALID_HANDLE_VALUE && GetFileSizeEx(h, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// ---- opening ----

int VXAnalysisData::ReadSubHdr(void* file, tagSUBHDR& out) {
  uint8_t bytes[tagSUBHDR::kSize];
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(file), bytes, sizeof bytes, &got, nullptr) || got != sizeof bytes) return FALSE;
  serial::ByteReader r(bytes, sizeof bytes);
  ReadLayout(r, out);
  m_spectrumRead = 0;
  return TRUE;
}

int VXAnalysisData::BuildInMemoryIndex() {
  const bool common = GetStorageType() == ANALYSIS_MALDI_FLAT;
  const uint64_t size = SizeOf(m_specFile.h);
  const uint32_t count = m_specHeader.fnsub;
  // Every sub-file needs at least its header: a count the file cannot hold is refused before anything grows.
  uint64_t position = tagSPCHDR::kSize + (common ? uint64_t{m_specHeader.fnpts} * 4 : 0);
  if (position + uint64_t{count} * tagSUBHDR::kSize > size) return FALSE;
  m_index.clear();
  m_index.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(m_specFile.h, to, nullptr, FILE_BEGIN)) return FALSE;
    _tagSUBHDR entry;
    if (!ReadSubHdr(m_specFile.h, entry.sub)) return FALSE;
    position += tagSUBHDR::kSize;
    entry.dataOffset = static_cast<uint32_t>(position);
    if (common) entry.sub.subnpts = m_specHeader.fnpts;
    const uint64_t data = uint64_t{entry.sub.subnpts} * (common ? 4 : 8);
    if (position > 0xFFFFFFFFu || (i + 1 < count && position + data > size)) return FALSE;
    position += data;
    m_index.push_back(entry);
  }
  return TRUE;
}

bool VXAnalysisData::StoredIndexOffset(uint64_t& offset) {
  const uint32_t at = m_specHeader.flogoff;
  uint8_t bytes[tagLOGSTC::kSize];
  if (!m_specFile.open() || at == 0 || ReadAt(m_specFile.h, at, bytes, sizeof bytes) != sizeof bytes) return false;
  serial::ByteReader r(bytes, sizeof bytes);
  tagLOGSTC log;
  ReadLayout(r, log);
  offset = uint64_t{at} + log.logsizd;
  return r.ok();
}

BOOL VXAnalysisData::SaveIndexToFile() {
  uint64_t at = 0;
  if (!StoredIndexOffset(at)) return FALSE;
  const std::string path = ResolvePathNoCase(DataPath());
  std::string bytes;
  if (!ReadRegularFile(path, kMaxSpectrumFile, bytes).Ok() || at > bytes.size()) return FALSE;
  const size_t count = std::min<size_t>(m_specHeader.fnsub, m_index.size());
  std::vector<uint8_t> entries;
  serial::ByteWriter w(entries);
  for (size_t i = 0; i < count; ++i) WriteLayout(w, m_index[i]);
  const size_t end = static_cast<size_t>(at) + entries.size();
  if (bytes.size() < end) bytes.resize(end);
  std::copy(entries.begin(), entries.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  // The file is replaced whole; the open handle is moved to the new one.
  const bool saved = WriteFileAtomically(path, bytes).Ok();
  if (saved) {
    m_specFile.close();
    m_specFile.h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  LARGE_INTEGER start{};
  start.QuadPart = tagSPCHDR::kSize;
  if (m_specFile.open()) SetFilePointerEx(m_specFile.h, start, nullptr, FILE_BEGIN);
  return saved && count == m_specHeader.fnsub && m_specFile.open() ? TRUE : FALSE;
}

BOOL VXAnalysisData::LoadIndexFromFile() {
  uint64_t at = 0;
  if (!StoredIndexOffset(at)) return FALSE;
  LARGE_INTEGER none{}, was{};
  if (!SetFilePointerEx(m_specFile.h, none, &was, FILE_CURRENT)) return FALSE;
  const uint32_t count = m_specHeader.fnsub;
  const uint64_t size = SizeOf(m_specFile.h);
  // Only as many entries as the file holds whole are read.
  const uint64_t whole = at < size ? (size - at) / _tagSUBHDR::kSize : 0;
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(count, whole)) * _tagSUBHDR::kSize);
  const size_t got = bytes.empty() ? 0 : ReadAt(m_specFile.h, at, bytes.data(), bytes.size());
  serial::ByteReader r(bytes.data(), got);
  m_index.resize(std::max<size_t>(m_index.size(), got / _tagSUBHDR::kSize));
  for (size_t i = 0; i < got / _tagSUBHDR::kSize; ++i) ReadLayout(r, m_index[i]);
  SetFilePointerEx(m_specFile.h, was, nullptr, FILE_BEGIN);
  return got / _tagSUBHDR::kSize == count ? TRUE : FALSE;
}

void VXAnalysisData::ReadLogBlock() {
  m_log.clear();
  const uint64_t size = SizeOf(m_specFile.h);
  const uint32_t at = m_specHeader.flogoff;
  if (at == 0 || at >= size) return;
  uint8_t bytes[tagLOGSTC::kSize];
  const size_t got = ReadAt(m_specFile.h, at, bytes, sizeof bytes);
  if (got == 0) return;
  tagLOGSTC log;
  serial::ByteReader r(bytes, got);
  ReadLayout(r, log);
  // The text is what the file holds of logsizd bytes after the header, always closed by a zero byte.
  const uint64_t start = uint64_t{at} + tagLOGSTC::kSize;
  const uint64_t available = start < size ? size - start : 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(log.logsizd, available));
  if (n == 0) return;
  m_log.resize(n + 1, '\0');
  const size_t read = ReadAt(m_specFile.h, start, m_log.data(), n);
  if (read == 0) {
    m_log.clear();
    return;
  }
  m_log.resize(read + 1);
  m_log[read] = '\0';
}

void VXAnalysisData::ReadAcquInfo() { ReadSampleInfoFromLog(false, false); }

int VXAnalysisData::OpenSpecData(const char* path, int) {
  m_specFile.close();
  m_specFile.h = CreateFileA(ResolvePathNoCase(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!m_specFile.open()) return FALSE;
  uint8_t bytes[tagSPCHDR::kSize];
  if (ReadAt(m_specFile.h, 0, bytes, sizeof bytes) != sizeof bytes) return FALSE;
  serial::ByteReader r(bytes, sizeof bytes);
  tagSPCHDR header;
  ReadLayout(r, header);
  CopyHeader(header, m_specHeader);
  if (m_specHeader.fnsub > kMaxSpectra) return FALSE;
  const bool common = GetStorageType() == ANALYSIS_MALDI_FLAT;
  if (m_specHeader.fnsub > 0 && !BuildInMemoryIndex()) return FALSE;
  if (common) {
    const uint64_t bytesNeeded = uint64_t{m_specHeader.fnpts} * 4;
    if (tagSPCHDR::kSize + bytesNeeded > SizeOf(m_specFile.h)) return FALSE;
    std::vector<uint8_t> raw(static_cast<size_t>(bytesNeeded));
    if (ReadAt(m_specFile.h, tagSPCHDR::kSize, raw.data(), raw.size()) != raw.size()) return FALSE;
    m_commonX.resize(m_specHeader.fnpts);
    serial::ByteReader xr(raw.data(), raw.size());
    for (float& v : m_commonX) v = xr.f32();
  }
  ReadLogBlock();
  ReadAcquInfo();
  if (!m_acqEngine) CreateCalEngine(path);
  m_mainHeader.version = 1;
  if (!common) {
    if (m_specHeader.freserv[SPC_RES_METHOD_FLAGS] & 0x81)
      LoadMsMethod(ReplaceExtension(path, ".msm"));
    else
      LoadInstrumentConfig(ReplaceExtension(path, ".bic"));
    LoadSegmentFile(ReplaceExtension(path, ".sec"));
  }
  return TRUE;
}

int VXAnalysisData::LoadInstrumentConfig(const std::string& path) {
  std::string bytes;
  const FileResult read = ReadRegularFile(ResolvePathNoCase(path), kMaxSideFile, bytes);
  if (read.status == FileStatus::OpenFailed) return FALSE;
  if (!read.Ok()) {
    VXRDataMessages::Show(26095, "Error reading Instrument Setting file");
    return FALSE;
  }
  if (bytes.empty()) return FALSE;
  serial::ByteReader r(bytes.data(), bytes.size());
  const uint32_t w1 = r.u32(), w2 = r.u32();
  if (!r.ok() || w1 != CInstrumentConfig::kPrefixWord1 || w2 != CInstrumentConfig::kPrefixWord2) {
    VXRDataMessages::Show(26094, "BIC file version not found or incompatible, unable to load instrument settings.");
    return FALSE;
  }
  if (!m_instrumentConfig.unflatten(reinterpret_cast<const BYTE*>(bytes.data()) + 8, bytes.size() - 8)) {
    VXRDataMessages::Show(26093, "Error unpacking Instrument Setting file");
    return FALSE;
  }
  m_instrConfigType |= 0x02;
  return TRUE;
}

int VXAnalysisData::LoadMsMethod(const std::string& path) {
  auto method = std::make_shared<VXMsMethod>("GenericMsMethod", 0);
  try {
    method->ReadMethod(ResolvePathNoCase(path));
  } catch (int code) {
    if (code == 8) {
      VXRDataMessages::Show(26107, "MS Method is older version, unable to load MS Method settings");
      m_instrConfigType = 0;
    } else if (code == 9) {
      VXRDataMessages::Show(0, "MS Method is older or unsupported version,\nunable to load MS Method settings");
      m_instrConfigType = 0;
    }
    m_msMethod.reset();
    return FALSE;
  }
  m_msMethod = method;
  return TRUE;
}

int VXAnalysisData::LoadSegmentFile(const std::string& path) {
  const std::string resolved = ResolvePathNoCase(path);
  std::string bytes;
  const FileResult read = ReadRegularFile(resolved, kMaxSideFile, bytes);
  if (read.status == FileStatus::OpenFailed) return FALSE;
  auto failed = [&] {
    VXRDataMessages::Show(0, StringPrintf("Unable to Open %s File.", resolved.c_str()));
    return FALSE;
  };
  if (!read.Ok()) return failed();
  if (bytes.empty()) return TRUE;
  serial::ByteReader r(bytes.data(), bytes.size());
  SegmentSectionHeader header;
  ReadLayout(r, header);
  if (!r.ok()) return failed();
  m_segmentHeader = header;
  m_segments.clear();
  if (header.count == 0 || header.version > 4.0f) return TRUE;
  const size_t recordSize = header.version == 4.0f ? SEGMENTRECORD_V40::kSize : OldSegmentRecord::kSize;
  if (uint64_t{header.count} * recordSize > r.remaining()) return failed();
  m_segments.resize(header.count);
  if (header.version == 4.0f) {
    for (SEGMENTRECORD_V40& s : m_segments) ReadLayout(r, s);
    m_vialPos = FieldText(m_segments[0].name);
  } else {
    std::string firstName;
    for (size_t i = 0; i < m_segments.size(); ++i) {
      OldSegmentRecord old;
      ReadLayout(r, old);
      SEGMENTRECORD_V40& s = m_segments[i];
      std::copy(old.name.begin(), old.name.begin() + 10, s.name.begin());
      s.firstSpectrum = old.firstSpectrum;
      s.lastSpectrum = old.lastSpectrum;
      s.sampleType = m_sampleType;
      s.injectVolume = m_injectVolume;
      s.injectNumber = m_injectNumber;
      s.calibLevel = m_calibLevel;
      s.diluteFactor = m_diluteFactor;
      s.sampleAmount = m_sampleAmount;
      SetFieldText(s.expMethod, m_expMethod, 50);
      SetFieldText(s.procMethod, m_procMethod, 50);
      SetFieldText(s.vialPos, m_vialPos, 10);
      SetFieldText(s.rackPos, m_rackPos, 10);
      if (i == 0) firstName = FieldText(old.name);
    }
    // Every record takes its vial from the sample texts; only then does the vial text become the first name.
    m_vialPos = firstName;
  }
  return TRUE;
}

int VXAnalysisData::OpenChroData(const char* path, int) {
  ClearChroData();
  m_chroFile.close();
  m_chroFile.h = CreateFileA(ResolvePathNoCase(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!m_chroFile.open()) return FALSE;
  uint8_t bytes[tagSPCHDR::kSize];
  if (ReadAt(m_chroFile.h, 0, bytes, sizeof bytes) != sizeof bytes) return FALSE;
  serial::ByteReader r(bytes, sizeof bytes);
  ReadLayout(r, m_chroFileHeader);
  CopyHeader(m_chroFileHeader, m_chroHeader);
  const uint64_t size = SizeOf(m_chroFile.h);
  switch (static_cast<uint8_t>(m_chroFileHeader.fexp)) {
    case 0x80:
      return ReadNewFmtChroData(size);
    case 0x20:
      return ReadOldFmtChroData(size);
    default:
      return FALSE;
  }
}

namespace {

// Reads n 32-bit words at a reader's position, as floats or unsigned integers widened to double.
bool ReadValues(HANDLE h, uint64_t& position, size_t n, std::vector<uint8_t>& buffer, double* out, bool isFloat,
                size_t (*readAt)(HANDLE, uint64_t, void*, size_t)) {
  buffer.resize(n * 4);
  if (readAt(h, position, buffer.data(), buffer.size()) != buffer.size()) return false;
  position += buffer.size();
  for (size_t i = 0; i < n; ++i) {
    uint32_t raw;
    std::memcpy(&raw, buffer.data() + i * 4, 4);
    out[i] = isFloat ? static_cast<double>(std::bit_cast<float>(raw)) : static_cast<double>(raw);
  }
  return true;
}

}  // namespace

BOOL VXAnalysisData::ReadNewFmtChroData(uint64_t fileSize) {
  for (int c = 0; c < 9; ++c) m_channelNames[c] = AcqTraceName(c);
  const uint32_t points = m_chroFileHeader.fnpts;
  if (points == 0) {
    m_scanCount = 0;
    return FALSE;
  }
  // The times must be in the file before anything is sized by the point count.
  if (tagSPCHDR::kSize + uint64_t{points} * 4 > fileSize) return FALSE;
  m_scanCount = points;
  m_channelCount = static_cast<int>(std::min<uint32_t>(m_chroFileHeader.fnsub, kMaxChannels));
  m_times.assign(points, 0.0);
  m_events.assign(points, 0);
  uint64_t position = tagSPCHDR::kSize;
  std::vector<uint8_t> buffer;
  if (!ReadValues(m_chroFile.h, position, points, buffer, m_times.data(), true, &ReadAt)) return FALSE;
  for (double& t : m_times) t *= 0.016666666666666666;
  if (points >= 2 && !(m_times[0] < m_times[1])) m_times[0] = 0.0;
  for (int c = 0; c < m_channelCount; ++c) {
    if (position + tagSUBHDR::kSize + uint64_t{points} * 4 > fileSize) return FALSE;
    position += tagSUBHDR::kSize;
    std::vector<double>& values = m_channels[c];
    values.assign(points, 0.0);
    m_channelPoints[c] = points;
    if (!ReadValues(m_chroFile.h, position, points, buffer, values.data(), true, &ReadAt)) return FALSE;
    double hi = -DBL_MAX, lo = DBL_MAX;
    for (double v : values) {
      if (v > hi) hi = v;
      if (v < lo) lo = v;
    }
    m_channelMax[c] = hi;
    m_channelMin[c] = lo;
  }
  uint8_t sub[tagSUBHDR::kSize];
  if (ReadAt(m_chroFile.h, position, sub, sizeof sub) == sizeof sub) {
    position += sizeof sub;
    buffer.resize(uint64_t{points} * 4);
    const size_t got = ReadAt(m_chroFile.h, position, buffer.data(), buffer.size()) / 4;
    for (size_t i = 0; i < got; ++i) std::memcpy(&m_events[i], buffer.data() + i * 4, 4);
  }
  return TRUE;
}

BOOL VXAnalysisData::ReadOldFmtChroData(uint64_t fileSize) {
  m_channelNames[0] = "TIC";
  if (m_chroFileHeader.fnsub == 0) return FALSE;
  m_channelCount = static_cast<int>(std::min<uint32_t>(m_chroFileHeader.fnsub, kMaxChannels));
  LARGE_INTEGER to{};
  to.QuadPart = tagSPCHDR::kSize;
  tagSUBHDR sub;
  if (!SetFilePointerEx(m_chroFile.h, to, nullptr, FILE_BEGIN) || !ReadSubHdr(m_chroFile.h, sub)) return FALSE;
  const uint32_t points = sub.subnpts;
  uint64_t position = tagSPCHDR::kSize + tagSUBHDR::kSize;
  if (position + uint64_t{points} * 8 > fileSize) return FALSE;
  m_scanCount = points;
  m_times.assign(points, 0.0);
  m_events.assign(points, 0);
  m_channels[0].assign(points, 0.0);
  m_channelPoints[0] = points;
  std::vector<uint8_t> buffer;
  if (!ReadValues(m_chroFile.h, position, points, buffer, m_times.data(), true, &ReadAt)) return FALSE;
  for (double& t : m_times) t /= 60.0;
  if (!ReadValues(m_chroFile.h, position, points, buffer, m_channels[0].data(), false, &ReadAt)) return FALSE;
  double hi = -DBL_MAX, lo = DBL_MAX;
  for (double v : m_channels[0]) {
    if (v > hi) hi = v;
    if (v < lo) lo = v;
  }
  m_channelMax[0] = hi;
  m_channelMin[0] = lo;
  return TRUE;
}

// ---- reading spectra ----

int VXAnalysisData::ReadStoredArrays(std::vector<uint32_t>* x, std::vector<uint32_t>& y) {
  const size_t n = m_curSpec.sub.subnpts;
  const bool common = GetStorageType() == ANALYSIS_MALDI_FLAT;
  const uint64_t offset = m_curSpec.dataOffset;
  const uint64_t bytes = uint64_t{n} * 4 * (common ? 1 : 2);
  if (offset + bytes > SizeOf(m_specFile.h) || (common && m_commonX.size() < n)) return FALSE;
  uint64_t yOffset = offset;
  if (!common) {
    if (x) {
      x->resize(n);
      if (ReadAt(m_specFile.h, offset, x->data(), n * 4) != n * 4) return FALSE;
    }
    yOffset += uint64_t{n} * 4;
  }
  y.resize(n);
  return ReadAt(m_specFile.h, yOffset, y.data(), n * 4) == n * 4 ? TRUE : FALSE;
}

int VXAnalysisData::LoadStored(const float*& x, void*& y) {
  const size_t n = m_curSpec.sub.subnpts;
  const bool common = GetStorageType() == ANALYSIS_MALDI_FLAT;
  const uint64_t bytes = uint64_t{n} * 4 * (common ? 1 : 2);
  if (n == 0 || m_curSpec.dataOffset + bytes > SizeOf(m_specFile.h) || (common && m_commonX.size() < n)) return FALSE;
  m_readBuffer.resize(common ? n : n * 2);
  if (ReadAt(m_specFile.h, m_curSpec.dataOffset, m_readBuffer.data(), bytes) != bytes) return FALSE;
  x = common ? m_commonX.data() : m_readBuffer.data();
  y = common ? m_readBuffer.data() : m_readBuffer.data() + n;
  m_spectrumRead = 1;
  m_basePeakY = -DBL_MAX;
  m_minY = DBL_MAX;
  m_firstStoredX = x[0];
  m_lastStoredX = x[n - 1];
  return TRUE;
}

int VXAnalysisData::ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) {
  if (count) *count = 0;
  const float* xs = nullptr;
  void* rawY = nullptr;
  if (m_curSpec.sub.subnpts == 0 || x == nullptr || y == nullptr || !LoadStored(xs, rawY)) return FALSE;
  return DeliverSpectrum(xs, rawY, GetStorageType() == ANALYSIS_MALDI_FLAT, x, y, count, engine);
}

int VXAnalysisData::ReadTimeSpectrum(double* time, double* y, unsigned long* count) {
  if (count) *count = 0;
  const float* xs = nullptr;
  void* rawY = nullptr;
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || n > kCombineCapacity || time == nullptr || y == nullptr || !LoadStored(xs, rawY)) return FALSE;
  return DeliverTimeSpectrum(xs, rawY, GetStorageType() == ANALYSIS_MALDI_FLAT, time, y, count);
}

int VXAnalysisData::GetRawSpectrumData(float*& x, unsigned long*& y, unsigned long& count) {
  x = nullptr;
  y = nullptr;
  count = 0;
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || n > kCombineCapacity || GetStorageType() == ANALYSIS_MALDI_FLAT) return FALSE;
  std::vector<uint32_t> rawX, rawY;
  if (!ReadStoredArrays(&rawX, rawY)) return FALSE;
  x = new float[n];
  y = new unsigned long[n];
  for (size_t i = 0; i < n; ++i) x[i] = std::bit_cast<float>(rawX[i]), y[i] = rawY[i];
  count = static_cast<unsigned long>(n);
  m_spectrumRead = 1;
  return TRUE;
}

int VXAnalysisData::GetRawSpectrumData(unsigned long*& y, unsigned long& count) {
  y = nullptr;
  count = 0;
  const size_t n = m_curSpec.sub.subnpts;
  if (n == 0 || n > kCombineCapacity) return FALSE;
  std::vector<uint32_t> rawY;
  if (!ReadStoredArrays(nullptr, rawY)) return FALSE;
  y = new unsigned long[n];
  std::copy(rawY.begin(), rawY.end(), y);
  count = static_cast<unsigned long>(n);
  m_spectrumRead = 1;
  return TRUE;
}

unsigned long VXAnalysisData::GetChroChData(int channel, double* times, double* scans, double* values,
                                            unsigned long* events) {
  return CopyChroChannel(channel, times, scans, values, events);
}

// ---- calibration ----

int VXAnalysisData::CreateCalEngine(const char* path) {
  const unsigned kind = GetStorageType();
  if (kind == ANALYSIS_MALDI_COMPOUND || kind == ANALYSIS_MALDI_FLAT) {
    m_acqEngine = std::make_unique<MALDITofCalEngine>();
    m_acqEngine->SetParameter("Acq_Or_Anal", StringPrintf("%lf", static_cast<double>(GetCalibrationFlag())));
    m_calEngine = std::make_unique<MALDITofCalEngine>();
  } else {
    m_acqEngine = std::make_unique<VXOspreyCalEngine>();
    m_calEngine = std::make_unique<VXOspreyCalEngine>();
  }
  if (!ReadAcquisitionCalibrationFromLog()) return FALSE;
  std::string text;
  if (path && ReadNewCalibConst(CalibrationFilePath(path).c_str(), text, 0, 0)) {
    ImportRecalibration(text);
  }
  return TRUE;
}

void VXAnalysisData::SetNewCalibConst(VXAnalysisCalEngine* engine) { ReplaceRecalibration(engine); }

int VXAnalysisData::SaveNewCalibConst(const char* path) { return WriteCalibrationFile(path, m_calEngine.get()); }

int VXAnalysisData::WriteCalibrationFile(const char* path, VXAnalysisCalEngine* engine) {
  const std::string text = CalContextOf(engine);
  if (!engine || !WriteTextFile(path, text.c_str())) {
    VXRDataMessages::Show(0, "Failed to create new calibration file");
    return FALSE;
  }
  return TRUE;
}

int VXAnalysisData::ReadNewCalibConst(const char* path, std::string& text, int, int) {
  return ReadTextFile(path, text);
}

int VXAnalysisData::ReadNewCalibConst(const char* path, double* constants, int, int) {
  return ReadCalibrationConstants(path, constants);
}

// ---- side files ----

int VXAnalysisData::GetSettingsData(std::string& text) {
  return ReadTextFileWithExt(DataPath().c_str(), ".set", "\n\r", text);
}
int VXAnalysisData::SaveSettingsData(const std::string& text) {
  return WriteTextFileWithExt(DataPath().c_str(), ".set", text);
}
int VXAnalysisData::GetSpecPeakLabel(std::string& text) {
  return ReadTextFileWithExt(DataPath().c_str(), ".lbs", "\n;", text);
}
int VXAnalysisData::SaveSpecPeakLabel(const std::string& text) {
  return WriteTextFileWithExt(DataPath().c_str(), ".lbs", text);
}
int VXAnalysisData::GetChroPeakLabel(std::string& text) {
  if (GetStorageType() == ANALYSIS_MALDI_FLAT) return FALSE;
  return ReadTextFileWithExt(DataPath().c_str(), ".lbc", "\n;", text);
}
int VXAnalysisData::SaveChroPeakLabel(const std::string& text) {
  if (GetStorageType() == ANALYSIS_MALDI_FLAT) return FALSE;
  return WriteTextFileWithExt(DataPath().c_str(), ".lbc", text);
}
