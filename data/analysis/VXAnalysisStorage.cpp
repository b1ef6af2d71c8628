// Opening and reading compound analysis files.
#include "data/analysis/VXAnalysisStorage.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/AnalysisKernels.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXRDataMessages.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// Reads an analysis kept as streams inside one compound file, and puts off as much reading as it
// can. Opening takes the required streams first, then the main and data headers, the segment table
// and the size of the spectrum index, then the calibration and the first segment's configuration.
// Index pieces, spectra, chromatogram channels and per-segment methods are read later, when asked
// for. Nearly all reads go through one bounds-checked function, and counts taken from the file are
// compared with stream sizes or fixed limits before they size memory. The streams and sub-storages
// are plain pointers obtained from the storage object, so they are dropped together when it
// closes.
constexpr uint32_t kMinRecordSize = 36;
// Bounds the record size a header may announce, and so the buffer that ReadSubHdr allocates and
// the product that BuildIndex forms.
constexpr uint32_t kMaxRecordSize = 4096;

// Whether an index record in memory is laid out as in the file, so that a whole index of 36-byte records can be
// read straight into place.
constexpr bool kIndexLaidOutAsStored =
    std::endian::native == std::endian::little && std::is_trivially_copyable_v<_tagSUBHDR> &&
    std::is_standard_layout_v<_tagSUBHDR> && sizeof(_tagSUBHDR) == _tagSUBHDR::kSize &&
    offsetof(_tagSUBHDR, sub) == 4 && sizeof(tagSUBHDR) == tagSUBHDR::kSize && offsetof(tagSUBHDR, subexp) == 1 &&
    offsetof(tagSUBHDR, subindx) == 2 && offsetof(tagSUBHDR, subtime) == 4 && offsetof(tagSUBHDR, subnext) == 8 &&
    offsetof(tagSUBHDR, subnois) == 12 && offsetof(tagSUBHDR, subnpts) == 16 && offsetof(tagSUBHDR, subscan) == 20 &&
    offsetof(tagSUBHDR, subflag) == 24 && offsetof(tagSUBHDR, subsegment) == 25 &&
    offsetof(tagSUBHDR, subevent) == 26 && offsetof(tagSUBHDR, subresv) == 27;

// Reads the T::kSize bytes of one stored record and parses them field by field, so the layout of T
// in memory does not matter. If the bytes cannot be read, `out` keeps its old contents.
template <class T>
bool ReadRecord(VXStream* stream, uint64_t offset, T& out) {
  uint8_t bytes[T::kSize];
  if (!VXAnalysisStorage::ReadAt(stream, offset, bytes, sizeof bytes)) return false;
  serial::ByteReader r(bytes, sizeof bytes);
  ReadLayout(r, out);
  return r.ok();
}

}  // namespace

// The common read of the class: exactly `n` bytes from `offset`, or false. A null or closed stream
// is refused here, so callers may pass on the result of an OpenStream untested.
bool VXAnalysisStorage::ReadAt(VXStream* stream, uint64_t offset, void* buffer, uint64_t n) {
  if (!stream || !stream->IsOpen()) return false;
  const uint64_t size = stream->GetSize64();
  // Testing the offset first keeps the subtraction from wrapping. With 100 bytes, offset 90 and n
  // 20, 20 exceeds the 10 left and the read is refused, where a sum of huge values could wrap and
  // pass.
  if (offset > size || n > size - offset) return false;
  if (n == 0) return true;
  // The stream reads a DWORD count, and a longer request would be cut by the cast below.
  if (n > UINT32_MAX || !stream->Seek64(offset)) return false;
  return stream->Read(buffer, static_cast<DWORD>(n));
}

VXAnalysisStorage::VXAnalysisStorage() : m_storage(std::make_unique<VXStorage>()) {}

VXAnalysisStorage::~VXAnalysisStorage() {
  if (m_storage && m_storage->IsOpen()) {
    // The mark is asked for before Close, while the storage is still open.
    if (m_storage->IsFileMarkdForDelete()) DiagnosticMessage("Acquisition File is being deleted.");
    m_storage->Close();
  }
  ReleaseDADCompanion(true);
}

void VXAnalysisStorage::MarkForDelete() { m_storage->MarkForDelete(); }

// Takes over a storage only while none is open here. Otherwise the argument is destroyed on return
// and the present file stays. OpenMain later finds a taken storage open and skips its own opening.
void VXAnalysisStorage::TakeStorage(std::unique_ptr<VXStorage> storage) {
  if (storage && !m_storage->IsOpen()) m_storage = std::move(storage);
}

// A taken storage is the file open as a compound file.
unsigned VXAnalysisStorage::OpenKind(const std::string& path) {
  return m_storage->IsOpen() ? ANALYSIS_COMPOUND : VXAnalysisBase::OpenKind(path);
}

void VXAnalysisStorage::CloseAnalysis() {
  VXAnalysisBase::CloseAnalysis();
  m_storage->Close();
  // These pointers are not deleted, only forgotten. OpenMain and OpenOpt open a stream only where
  // its pointer is null, so one left set would carry a stream of the closed file into the next.
  m_raw = nullptr;
  m_header = m_anHeader = m_indexStream = m_spc = m_cgm = m_config = m_section = m_cal = m_logStream = m_settings =
      m_specLabel = m_chroLabel = nullptr;
  m_segmentMsMethods.clear();
  m_segmentLcMethods.clear();
  // The read-ahead is matched by offset alone, so bytes left from this file would be served as
  // spectra of the next one.
  m_ahead = ReadAhead{};
  m_indexPieces.clear();
  ClearDAD();
  m_specDataOpen = m_chroDataOpen = FALSE;
  m_openMode = 0;
}

// TRUE means that the name is known, not that the stream is open: an optional stream that was
// absent or not requested gives TRUE with a null pointer.
BOOL VXAnalysisStorage::GetStreamHandle(VXStream*& stream, const std::string& name) {
  stream = nullptr;
  if (name == "header")
    stream = m_header;
  else if (name == "bic" || name == "msm")
    stream = m_config;
  else if (name == "spc")
    stream = m_spc;
  else if (name == "anheader")
    stream = m_anHeader;
  else if (name == "index")
    stream = m_indexStream;
  else if (name == "cgm")
    stream = m_cgm;
  else if (name == "cal")
    stream = m_cal;
  else if (name == "spcsection")
    stream = m_section;
  else if (name == "settings")
    stream = m_settings;
  else if (name == "specpeaklabel")
    stream = m_specLabel;
  else if (name == "chropeaklabel")
    stream = m_chroLabel;
  else
    return FALSE;
  return TRUE;
}

// ---- summary information ----

void VXAnalysisStorage::SetStorageTitle(const std::string& text) { m_storage->SetTitle(text); }
// Summary information has no field for a sample name, so the subject carries it, and the keywords
// carry the sample type in SetSampleType below.
void VXAnalysisStorage::SetSampleName(const std::string& text) { m_storage->SetSubject(text); }
void VXAnalysisStorage::SetAuthor(const std::string& text) { m_storage->SetAuthor(text); }
void VXAnalysisStorage::SetSampleType(const std::string& text) { m_storage->SetKeywords(text); }
void VXAnalysisStorage::SetComments(const std::string& text) { m_storage->SetComments(text); }
void VXAnalysisStorage::SetLastSavedBy(const std::string& text) { m_storage->SetLastSavedBy(text); }
void VXAnalysisStorage::IncrRevNumber() { m_storage->IncrRevNumber(); }
void VXAnalysisStorage::RecordPrintDate() { m_storage->RecordPrintDate(); }
void VXAnalysisStorage::RecordSaveDate() { m_storage->RecordSaveDate(); }
// The page-count property carries the number of spectra.
void VXAnalysisStorage::NumberOfSpectrums(const unsigned long& count) {
  m_storage->SetNumberOfPages(static_cast<DWORD>(count));
}
void VXAnalysisStorage::SetCreateAppName(const std::string& text) { m_storage->SetCreateAppName(text); }

// ---- opening ----

BOOL VXAnalysisStorage::OpenMain(const std::string& path, int readOnly) {
  if (!m_storage->IsOpen()) {
    try {
      m_storage->Open(path, readOnly);
    } catch (int code) {
      // Code 1 raises no message here. The caller still learns of the failure from the IsOpen test
      // below.
      if (code != 1) VXRDataMessages::Show(0, "Could not open the file due to unknown error.");
    } catch (...) {
      VXRDataMessages::Show(0, "Could not open the file due to unknown error.");
    }
  }
  if (!m_storage->IsOpen()) return FALSE;
  m_path = path;
  m_openMode = readOnly ? 1 : 0;
  // Pointers already set are kept, so a second call opens only what is absent. After a failure the
  // streams opened so far also stay until CloseAnalysis.
  if (!m_header && !(m_header = m_storage->OpenStream("header", readOnly))) return FALSE;
  if (!m_raw) m_raw = m_storage->OpenSubStorage("RawData", readOnly);
  // The raw data may lie under either of two names, and the second is tried only if the first is
  // not found.
  if (!m_raw) m_raw = m_storage->OpenSubStorage("RawSpectrum", readOnly);
  if (!m_raw) return FALSE;
  // All five streams are required, and the first that is absent fails the open. This lets later
  // code use m_spc, m_indexStream and m_cal without asking which kind of file it has.
  for (auto [stream, name] : {std::pair{&m_anHeader, "anheader"}, std::pair{&m_indexStream, "index"},
                              std::pair{&m_spc, "spc"}, std::pair{&m_cal, "cal"}, std::pair{&m_logStream, "log"}}) {
    if (!*stream && !(*stream = m_raw->OpenStream(name, readOnly))) return FALSE;
  }
  return TRUE;
}

// Opens the streams that a file may lack. Of those the mask asks for, only "cgm" fails the call
// when absent; the others stay null and their readers return FALSE.
BOOL VXAnalysisStorage::OpenOpt(unsigned mask, int readOnly) {
  if ((mask & kMaskSettings) && !m_settings) m_settings = m_storage->OpenStream("settings", readOnly);
  if ((mask & kMaskSpecLabel) && !m_specLabel) m_specLabel = m_storage->OpenStream("specpeaklabel", readOnly);
  if ((mask & kMaskChro) && !m_cgm && !(m_cgm = m_raw->OpenStream("cgm", readOnly))) return FALSE;
  // Tried whatever the mask says, under two names. If both are absent, ReadSegmentSection makes up
  // one segment for the whole run.
  if (!m_section) m_section = m_raw->OpenStream("spcsection", readOnly);
  if (!m_section) m_section = m_raw->OpenStream("SpecSegment", readOnly);
  if ((mask & kMaskChroLabel) && !m_chroLabel) m_chroLabel = m_storage->OpenStream("chropeaklabel", readOnly);
  return TRUE;
}

int VXAnalysisStorage::OpenSpecData(const char* path, int readOnly) {
  if (!path || !OpenMain(path, readOnly)) return FALSE;
  // The order from here on matters: headers, then optional streams, then segments, then index,
  // then calibration and configuration, since each step uses fields the earlier ones filled.
  if (!ReadRecord(m_header, 0, m_mainHeader)) return FALSE;
  {
    std::array<char, 12> text{};
    // The version text is the first 12 bytes of the header's remaining part.
    std::memcpy(text.data(), m_mainHeader.rest.data(), text.size());
    m_softwareVersion = FieldText(text);
  }
  const unsigned type = GetStorageType();
  if (type != ANALYSIS_ESI_COMPOUND && type != ANALYSIS_MALDI_COMPOUND && type != ANALYSIS_MALDI_FLAT) return FALSE;
  if (!ReadRecord(m_anHeader, 0, m_specHeader)) return FALSE;
  // Checked before BuildIndex multiplies the two and ReadSubHdr sizes a buffer by the record size.
  if (m_specHeader.recordSize < kMinRecordSize || m_specHeader.recordSize > kMaxRecordSize ||
      m_specHeader.fnsub > kMaxSpectra)
    return FALSE;
  // A file opened read-only takes its optional streams read-only too; asking to write would refuse them all.
  if (!OpenOpt(type == ANALYSIS_ESI_COMPOUND ? 0x71 : 0x52, readOnly)) return FALSE;
  // Must come before LoadConfig(0), which looks up the method flags in m_segments.
  if (!ReadSegmentSection()) return FALSE;
  const BOOL indexed = BuildIndex();
  if (!indexed) return FALSE;
  if (type != ANALYSIS_ESI_COMPOUND) {
    // The bound comes before the allocation: a damaged header may announce billions of points.
    if (m_specHeader.fnpts > kMaxPoints) return FALSE;
    // In these types one x axis at the start of "spc" serves all spectra, and each spectrum adds
    // only its y values.
    m_sharedX.assign(m_specHeader.fnpts, 0.0f);
    if (!ReadAt(m_spc, 0, m_sharedX.data(), uint64_t{m_specHeader.fnpts} * 4)) return FALSE;
  }
  if (!m_acqEngine) CreateCalEngine(path);
  if (type != ANALYSIS_MALDI_FLAT) {
    // The result is ignored on purpose of the flow: spectra can be read without an instrument
    // configuration, so its absence does not fail the open.
    LoadConfig(0);
    ClearDAD();
    // Only marks the work as outstanding; nothing is loaded at this point.
    m_dadPending = true;
  }
  // Comes last, when the index, the shared axis and the calibration engine are in place.
  SetCurSpectrum(0);
  return indexed;
}

// Reads no index record. It checks once that the whole index fits its stream and prepares one
// empty vector per piece, which IndexEntry fills on demand. With no spectra the piece table stays
// empty and IndexEntry turns to the base class.
BOOL VXAnalysisStorage::BuildIndex() {
  m_index.clear();
  m_indexPieces.clear();
  const uint32_t count = m_specHeader.fnsub;
  if (count == 0) return TRUE;
  const uint64_t recordSize = m_specHeader.recordSize;
  // Formed in 64 bits: a record size up to 4096 times a 32-bit count cannot overflow.
  const uint64_t bytes = recordSize * count;
  if (bytes > m_indexStream->GetSize()) return FALSE;
  // A long run's index is read in pieces as its spectra are asked for: an open shows the first one.
  m_indexCount = count;
  m_indexRecordSize = static_cast<uint32_t>(recordSize);
  // Rounds up so that a partial last piece gets its place. If a piece held 1000 records, 2500
  // spectra would give 3499 / 1000 = 3 pieces.
  m_indexPieces.resize((count + kIndexPiece - 1) / kIndexPiece);
  return TRUE;
}

// Finds the piece by division and the record by remainder, loading the piece on first use. The
// pointer stays good while other pieces load, since each has its own vector and the outer one is
// not resized. BuildIndex and CloseAnalysis end its life.
const _tagSUBHDR* VXAnalysisStorage::IndexEntry(unsigned long spectrum) {
  if (m_indexPieces.empty()) return VXAnalysisBase::IndexEntry(spectrum);
  if (spectrum >= GetNumSpectra() || spectrum >= m_indexCount) return nullptr;
  std::vector<_tagSUBHDR>& piece = m_indexPieces[spectrum / kIndexPiece];
  // Empty means not yet read. A failed read leaves it empty, so the next request tries again.
  if (piece.empty() && !ReadIndexPiece(spectrum / kIndexPiece)) return nullptr;
  return &piece[spectrum % kIndexPiece];
}

bool VXAnalysisStorage::ReadIndexPiece(size_t piece) {
  const uint64_t first = uint64_t{piece} * kIndexPiece;
  // The last piece may be shorter. Asking for a full one could run past the end of the stream and
  // be refused.
  const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kIndexPiece, m_indexCount - first));
  const uint64_t recordSize = m_indexRecordSize;
  std::vector<_tagSUBHDR> entries(n);
  // The direct read needs both conditions: matching memory layout and no extra bytes between the
  // records in the file.
  if (kIndexLaidOutAsStored && recordSize == _tagSUBHDR::kSize) {
    if (!ReadAt(m_indexStream, first * recordSize, entries.data(), n * recordSize)) return false;
  } else {
    std::vector<uint8_t> image(n * recordSize);
    if (!ReadAt(m_indexStream, first * recordSize, image.data(), image.size())) return false;
    for (uint32_t i = 0; i < n; ++i) {
      // Records are stepped over at their stored size, but only the known front part is parsed.
      // With 64-byte records, entry 3 starts at byte 192 of the image and the rest of its record
      // is ignored.
      serial::ByteReader r(image.data() + i * recordSize, _tagSUBHDR::kSize);
      ReadLayout(r, entries[i]);
      if (!r.ok()) return false;
    }
  }
  // Stored only when the whole piece is good, so a half-parsed piece never looks like a loaded
  // one.
  m_indexPieces[piece] = std::move(entries);
  return true;
}

// Reads from the stream's present position, unlike ReadAt. It takes the full stored record, even
// where that is longer than the fields parsed, so that the next call starts at the next record.
// `stream` must really be a VXStream, as the cast is unchecked.
int VXAnalysisStorage::ReadSubHdr(void* stream, _tagSUBHDR& out) {
  const uint32_t size = std::clamp<uint32_t>(m_specHeader.recordSize, kMinRecordSize, kMaxRecordSize);
  std::vector<uint8_t> bytes(size);
  auto* s = static_cast<VXStream*>(stream);
  if (!s || !s->Read(bytes.data(), size)) return FALSE;
  serial::ByteReader r(bytes.data(), bytes.size());
  ReadLayout(r, out);
  return r.ok() ? TRUE : FALSE;
}

// Keeps only the inner header. The data offset that the outer record holds is lost to the caller.
int VXAnalysisStorage::ReadSubHdr(void* stream, tagSUBHDR& out) {
  _tagSUBHDR record;
  if (!ReadSubHdr(stream, record)) return FALSE;
  out = record.sub;
  return TRUE;
}

// ---- segments ----

void VXAnalysisStorage::ReadLogStream() {
  // Cleared first, so a log that cannot be read leaves an empty text rather than that of an
  // earlier file.
  m_log.clear();
  tagLOGSTC header;
  if (!ReadRecord(m_logStream, 0, header)) return;
  const uint64_t size = m_logStream->GetSize();
  // The header was just read, so the stream holds at least kSize bytes and the subtraction cannot
  // wrap. A log cut short is read as far as it goes.
  const uint64_t n = std::min<uint64_t>(header.logsizd, size - tagLOGSTC::kSize);
  // One byte more than the text, to end it with a zero.
  m_log.assign(n + 1, '\0');
  if (n == 0 || !ReadAt(m_logStream, tagLOGSTC::kSize, m_log.data(), n)) m_log.clear();
}

// From version 4.0 on, the segment records carry the sample details themselves. For older sections
// they come from the log, so the callers run ReadLogStream first.
void VXAnalysisStorage::ReadAcquInfo() {
  if (m_segmentHeader.version >= 4.0f) return;
  ReadSampleInfoFromLog(true, true);
}

// Copies the sample details of the run into one segment record. The name and the spectrum range
// are left to the caller, and the text fields are limited to 20, 50 or 10 characters.
void VXAnalysisStorage::FillSegmentFromSample(SEGMENTRECORD_V40& record, uint32_t flags) const {
  record.sampleType = m_sampleType;
  record.injectVolume = m_injectVolume;
  record.injectNumber = m_injectNumber;
  record.calibLevel = m_calibLevel;
  record.diluteFactor = m_diluteFactor;
  record.sampleAmount = m_sampleAmount;
  record.istdAmount = m_istdAmount;
  SetFieldText(record.sampleId, m_sampleId, 20);
  SetFieldText(record.expMethod, m_expMethod, 50);
  SetFieldText(record.procMethod, m_procMethod, 50);
  SetFieldText(record.vialPos, m_vialPos, 10);
  SetFieldText(record.rackPos, m_rackPos, 10);
  record.methodFlags = flags;
  record.dataFlags = 0;
}

void VXAnalysisStorage::BuildSpcSectionFromSampleInfo() {
  ReadLogStream();
  m_segmentHeader = SegmentSectionHeader{};
  // Version 0 makes ReadAcquInfo take the details from the log. It also steers later calls:
  // SegmentStorage then answers with the raw storage itself and GetMsMethodConfig with the method
  // of the whole run.
  m_segmentHeader.version = 0.0f;
  ReadAcquInfo();
  m_segmentHeader.count = 1;
  m_segments.assign(1, SEGMENTRECORD_V40{});
  SEGMENTRECORD_V40& s = m_segments[0];
  SetFieldText(s.name, "Seg-1");
  // Spectrum numbers in segment records count from 1, so this single segment covers 1 to fnsub.
  s.firstSpectrum = 1;
  s.lastSpectrum = m_specHeader.fnsub;
  const uint8_t byte329 = m_specHeader.freserv[SPC_RES_METHOD_FLAGS];
  // Both bits of 0x81 must be set: 0x81 or 0xC1 gives 0x81, which makes LoadConfig read "msm",
  // while 0x80 alone gives 0x04 and "bic".
  FillSegmentFromSample(s, (byte329 & 0x81) == 0x81 ? 0x81 : 0x04);
}

// Turns the shorter records of older sections into the current form, adding the same sample
// details to each. ReadSegmentSection has already limited `count` and read the section header.
BOOL VXAnalysisStorage::CopySampleInfoToSpecRecord(uint32_t count) {
  ReadLogStream();
  ReadAcquInfo();
  // The table must fit behind the header before a record per segment is allocated.
  if (uint64_t{count} * OldSegmentRecord::kSize > m_section->GetSize() - SegmentSectionHeader::kSize) return FALSE;
  m_segments.assign(count, SEGMENTRECORD_V40{});
  const uint8_t byte329 = m_specHeader.freserv[SPC_RES_METHOD_FLAGS];
  for (uint32_t i = 0; i < count; ++i) {
    OldSegmentRecord old;
    if (!ReadRecord(m_section, SegmentSectionHeader::kSize + uint64_t{i} * OldSegmentRecord::kSize, old)) return FALSE;
    SEGMENTRECORD_V40& s = m_segments[i];
    std::memcpy(s.name.data(), old.name.data(), 10);
    s.firstSpectrum = old.firstSpectrum;
    s.lastSpectrum = old.lastSpectrum;
    FillSegmentFromSample(s, (byte329 & 0x81) == 0x01 ? 0x81 : 0x04);
  }
  return TRUE;
}

BOOL VXAnalysisStorage::ReadSegmentSection() {
  m_segments.clear();
  if (!m_section) {
    BuildSpcSectionFromSampleInfo();
    return TRUE;
  }
  if (!ReadRecord(m_section, 0, m_segmentHeader)) return FALSE;
  const uint32_t count = m_segmentHeader.count;
  if (count > kMaxSpectra) return FALSE;
  if (m_segmentHeader.version < 4.0f) return CopySampleInfoToSpecRecord(count);
  ReadLogStream();
  // The segments stay empty, so LoadConfig finds no configuration, yet the open goes on and
  // spectra remain readable.
  if (m_segmentHeader.version > 4.0f) return TRUE;
  // ReadRecord above proved that the section is at least as long as its header, so the subtraction
  // does not wrap.
  if (uint64_t{count} * SEGMENTRECORD_V40::kSize > m_section->GetSize() - SegmentSectionHeader::kSize) return FALSE;
  // One read for the whole table: a long run has a record per segment.
  std::vector<uint8_t> bytes(size_t{count} * SEGMENTRECORD_V40::kSize);
  if (!ReadAt(m_section, SegmentSectionHeader::kSize, bytes.data(), bytes.size())) return FALSE;
  m_segments.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    serial::ByteReader r(bytes.data() + size_t{i} * SEGMENTRECORD_V40::kSize, SEGMENTRECORD_V40::kSize);
    ReadLayout(r, m_segments[i]);
    if (!r.ok()) return FALSE;
  }
  return TRUE;
}

// ---- spectra ----

BOOL VXAnalysisStorage::LoadStored(const float*& x, void*& y, bool borrowed) {
  // Loads the points of the spectrum in m_curSpec and sets `x` and `y` to point at them. With
  // `borrowed` they may lie in the read-ahead, which the next spectrum read can overwrite;
  // otherwise they lie in m_readBuffer or, for a shared axis, m_sharedX.
  const uint32_t n = m_curSpec.sub.subnpts;
  // Zero is refused as well, because x[0] and x[n - 1] are read below.
  if (n == 0 || n > kMaxPoints) return FALSE;
  const uint64_t offset = m_curSpec.dataOffset;
  if (GetStorageType() == ANALYSIS_ESI_COMPOUND) {
    // x and y lie back to back: one read for both.
    m_readBuffer.resize(size_t{n} * 2);
    auto* own = reinterpret_cast<uint8_t*>(m_readBuffer.data());
    const uint8_t* bytes = borrowed ? SpectraBytes(offset, own, uint64_t{n} * 8)
                                    : (ReadSpectraBytes(offset, own, uint64_t{n} * 8) ? own : nullptr);
    if (!bytes) return FALSE;
    // The read-ahead starts at some spectrum's offset, and another may lie at a distance that is
    // no multiple of four. Such bytes are copied before they are used as floats.
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(float) != 0) {
      std::memcpy(own, bytes, size_t{n} * 8);
      bytes = own;
    }
    x = reinterpret_cast<const float*>(bytes);
    // With 1000 points the block is 8000 bytes, and y begins at byte 4000.
    y = const_cast<uint8_t*>(bytes) + size_t{n} * 4;
  } else {
    // A spectrum may have fewer points than the shared axis, never more.
    if (m_sharedX.size() < n) return FALSE;
    m_readBuffer.resize(n);
    if (!ReadAt(m_spc, offset, m_readBuffer.data(), uint64_t{n} * 4)) return FALSE;
    x = m_sharedX.data();
    y = m_readBuffer.data();
  }
  m_firstStoredX = x[0];
  m_lastStoredX = x[n - 1];
  // The extremes start at the opposite ends, so that the first ordinary value compared replaces
  // both.
  m_basePeakY = -DBL_MAX;
  m_minY = DBL_MAX;
  m_spectrumRead = 1;
  return TRUE;
}

// For callers who need the bytes in their own buffer. A direct read has already put them there, so
// only bytes from the read-ahead are copied.
BOOL VXAnalysisStorage::ReadSpectraBytes(uint64_t offset, void* out, uint64_t n) {
  const uint8_t* bytes = SpectraBytes(offset, out, n);
  if (!bytes) return FALSE;
  if (bytes != out) std::memcpy(out, bytes, n);
  return TRUE;
}

// Returns the bytes either in `out` or inside the read-ahead, so the caller must use the pointer
// returned and not `out`. It is good until the next call.
const uint8_t* VXAnalysisStorage::SpectraBytes(uint64_t offset, void* out, uint64_t n) {
  constexpr uint64_t kPiece = uint64_t{1} << 20;
  constexpr int kInRow = 4;  // stepping by hand reads spectrum by spectrum
  ReadAhead& a = m_ahead;
  // Counts requests that start where the last one ended. After a jump the count is 0; the fourth
  // adjoining request after it brings it to 4 and fills the read-ahead.
  a.inRow = offset == a.nextOffset ? a.inRow + 1 : 0;
  a.nextOffset = offset + n;
  // Served from memory when the whole range is held. With 1048576 bytes held from offset 32000, a
  // request for 8000 at 40000 lies at byte 8000 of them. Testing `n` against the size first keeps
  // the last subtraction from wrapping.
  if (offset >= a.offset && n <= a.bytes.size() && offset - a.offset <= a.bytes.size() - n)
    return a.bytes.data() + (offset - a.offset);
  // Scattered requests and those of a full piece or more gain nothing from reading further, so
  // they go straight to `out` and the held bytes are freed.
  if (a.inRow < kInRow || n >= kPiece || !m_spc || !m_spc->IsOpen()) {
    a.bytes.clear();
    return ReadAt(m_spc, offset, out, n) ? static_cast<const uint8_t*>(out) : nullptr;
  }
  const uint64_t size = m_spc->GetSize64();
  if (offset > size || n > size - offset) return nullptr;
  // Near the end of the stream the piece is shortened to what is left, which is at least `n` after
  // the test above.
  a.bytes.resize(static_cast<size_t>(std::min(kPiece, size - offset)));
  a.offset = offset;
  if (!ReadAt(m_spc, offset, a.bytes.data(), a.bytes.size())) {
    // The offset has already been changed, so bytes kept now would be taken for another part of
    // the stream.
    a.bytes.clear();
    return nullptr;
  }
  return a.bytes.data();
}

int VXAnalysisStorage::ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) {
  // Set before any test, so a failed call reports no points.
  if (count) *count = 0;
  const float* xs = nullptr;
  void* ys = nullptr;
  // Not borrowed: the stored values are in m_readBuffer, and DeliverSpectrum does not work on
  // bytes of the read-ahead.
  if (!x || !y || !LoadStored(xs, ys)) return FALSE;
  const int delivered = DeliverSpectrum(xs, ys, GetStorageType() != ANALYSIS_ESI_COMPOUND, x, y, count, engine);
  // The caller has the spectrum now: its stored bytes are not kept beside it.
  std::vector<float>().swap(m_readBuffer);
  return delivered;
}

int VXAnalysisStorage::ReadTimeSpectrum(double* time, double* y, unsigned long* count) {
  if (count) *count = 0;
  const float* xs = nullptr;
  void* ys = nullptr;
  // The conversion only reads the stored points: they may stay where the read-ahead put them.
  if (!time || !y || !LoadStored(xs, ys, true)) return FALSE;
  return DeliverTimeSpectrum(xs, ys, GetStorageType() != ANALYSIS_ESI_COMPOUND, time, y, count);
}

// ---- chromatogram ----

int VXAnalysisStorage::OpenChroData(const char*, int) {
  // This type has no chromatogram here, which counts as success. GetChroChData then returns 0
  // points.
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return TRUE;
  ClearChroData();
  if (!ReadRecord(m_cgm, 0, m_chroHeader)) return FALSE;
  const uint64_t n = m_chroHeader.fnpts;
  if (n == 0) return TRUE;
  // Traces beyond kMaxChannels are left unread, since the channel arrays have no place for them.
  const int traces = static_cast<int>(std::min<uint32_t>(m_chroHeader.fnsub, kMaxChannels));
  // Every trace stored must be there whole before anything grows.
  const uint64_t need = _tagSPCHDR::kSize + n * 8 + uint64_t(traces) * (64 + n * 4);
  if (n > kMaxSpectra || need > m_cgm->GetSize()) return FALSE;
  // The events and times stay in the stream as well: the view copies them, and lookups read them when first needed.
  m_chroAxisInFile = true;
  m_chroAxisPoints = static_cast<unsigned long>(n);
  // The layout is header, n events, n times, then for each trace a 64-byte name block and n
  // values. With 1000 points and 2 traces, 8000 + 2 * 4064 = 16128 bytes follow the header.
  uint64_t at = _tagSPCHDR::kSize + n * 8;
  m_channelCount = traces;
  for (int c = 0; c < traces; ++c) {
    // The name and values stay in the stream until a caller asks for them: a view shows one channel of the nine.
    m_channelAt[c] = at + 64;
    m_channelNameInFile[c] = true;
    m_channelInFile[c] = true;
    m_channelRangeLeft[c] = true;
    m_channelPoints[c] = static_cast<unsigned long>(n);
    // Advances to the next name block, while m_channelAt keeps the place of the values 64 bytes
    // into the present one.
    at += 64 + n * 4;
  }
  m_scanCount = static_cast<unsigned long>(n);
  return TRUE;
}

// Reads all the axis through ReadChroAxisPoints. The codes pass through unsigned long, which may
// be wider, but they began as 32-bit words and lose nothing on the way back.
bool VXAnalysisStorage::ReadChroAxis(std::vector<double>& times, std::vector<uint32_t>& events) const {
  const size_t n = static_cast<size_t>(m_chroAxisPoints);
  std::vector<unsigned long> codes(n);
  times.resize(n);
  if (!ReadChroAxisPoints(n, times.data(), codes.data())) return false;
  events.assign(codes.begin(), codes.end());
  return true;
}

// Delivers the first `n` points of the axis, with times in minutes. Either output may be null and
// is then not read; more points than the axis has are refused.
bool VXAnalysisStorage::ReadChroAxisPoints(size_t n, double* times, unsigned long* events) const {
  const uint64_t axis = m_chroAxisPoints;
  if (n > axis) return false;
  // The first time is read with the second, which decides whether it stands (as in ReadChroAxis).
  const size_t timesRead = static_cast<size_t>(std::min<uint64_t>(std::max<size_t>(n, 2), axis));
  // Zero only when nothing is asked for on an empty axis.
  const size_t most = std::max(n, timesRead);
  if (most == 0) return true;
  if (events && n > 0) {
    std::unique_ptr<uint8_t[]> scratch;
    const auto* words = static_cast<const uint32_t*>(CgmBytes(_tagSPCHDR::kSize, n * 4, scratch));
    if (!words) return false;
    for (size_t i = 0; i < n; ++i) events[i] = words[i];
  }
  if (times) {
    std::unique_ptr<uint8_t[]> scratch;
    // The times begin after all the events, so the offset uses the full axis length and not `n`.
    const auto* seconds = static_cast<const float*>(CgmBytes(_tagSPCHDR::kSize + axis * 4, timesRead * 4, scratch));
    if (!seconds) return false;
    SecondsToMinutes(seconds, n, times);
    // A first time that is not below the second is replaced by 0. Stored as 30 and 12 seconds, 0.5
    // is not below 0.2 minutes, so the first point moves to 0. The second time was read even when
    // n is 1, so that a short copy agrees with a full one.
    if (n > 0 && timesRead >= 2 && seconds[0] / 60.0 >= seconds[1] / 60.0) times[0] = 0.0;
  }
  return true;
}

// Reads a part of one channel's values and widens them to double. The start is tested before the
// count, so that the remaining length cannot wrap.
bool VXAnalysisStorage::ReadChannelValues(int channel, size_t from, size_t n, double* out) const {
  if (channel < 0 || channel >= kMaxChannels || !m_channelInFile[channel] || from > m_channelPoints[channel] ||
      n > m_channelPoints[channel] - from)
    return false;
  if (n == 0) return true;
  // A whole channel comes with its name, 60 bytes before its values, which a view asks for next.
  const size_t lead = from == 0 && m_channelNameInFile[channel] ? 15 : 0;
  std::unique_ptr<uint8_t[]> scratch;
  // For a whole channel the read begins 15 words, or 60 bytes, early: at the name, one word into
  // the 64-byte block.
  const auto* words = static_cast<const float*>(
      CgmBytes(m_channelAt[channel] - lead * 4 + uint64_t{from} * 4, uint64_t{lead + n} * 4, scratch));
  if (!words) return false;
  if (lead) {
    // One byte more than the 32 stored, so a name that fills its field still ends with a zero.
    char text[33] = {};
    std::memcpy(text, words, 32);
    m_channelNames[channel] = text;
    // From now on the name is in m_channelNames, and ReadChannelName returns false for this
    // channel.
    m_channelNameInFile[channel] = false;
  }
  std::copy(words + lead, words + lead + n, out);
  return true;
}

// Reads the name alone, for a channel whose values have not been loaded from their start. It
// leaves the flag set, so keeping the name is up to the caller.
bool VXAnalysisStorage::ReadChannelName(int channel, std::string& name) const {
  if (channel < 0 || channel >= kMaxChannels || !m_channelNameInFile[channel]) return false;
  char text[33] = {};
  // The name is the 32 bytes after the block's first word; the values follow the block's 64 bytes.
  if (!ReadAt(m_cgm, m_channelAt[channel] - 60, text, 32)) return false;
  name = text;
  return true;
}

// Reads the neighbouring blocks once into m_cgmPiece, then lets CopyChroChannel work. The smaller
// reads that it causes end in CgmBytes, which finds them in the piece.
unsigned long VXAnalysisStorage::GetChroChData(int channel, double* times, double* scans, double* values,
                                               unsigned long* events) {
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return 0;
  // The events and times lie together, and the first channel's values right after them: a copy that wants them
  // all reads them in one piece.
  const bool axis = m_chroAxisInFile && times && events;
  if (axis && channel >= 0 && channel < m_channelCount) {
    const uint64_t from = _tagSPCHDR::kSize;
    uint64_t to = from + uint64_t{m_chroAxisPoints} * 8;
    // The values join the piece only if they really follow the axis and one name block. With 1000
    // points the piece is then 8000 + 64 + 4000 = 12064 bytes.
    if (channel == 0 && values && m_channelInFile[0] && m_channelAt[0] == to + 64)
      to = m_channelAt[0] + uint64_t{m_channelPoints[0]} * 4;
    m_cgmPieceSize = to - from;
    m_cgmPieceAt = from;
    // Running out of memory here is no failure: without the piece, CgmBytes reads each part by
    // itself.
    m_cgmPiece.reset(new (std::nothrow) uint8_t[static_cast<size_t>(m_cgmPieceSize)]);
    if (!m_cgmPiece || !ReadAt(m_cgm, from, m_cgmPiece.get(), m_cgmPieceSize)) m_cgmPiece.reset();
  }
  const unsigned long copied = CopyChroChannel(channel, times, scans, values, events);
  // The piece serves this one copy and is not held between calls.
  m_cgmPiece.reset();
  return copied;
}

// Gives a pointer to `n` bytes of "cgm", from the piece if it covers them, else freshly read into
// `scratch`. The caller must keep `scratch` as long as it uses the pointer. Callers read it as
// 32-bit words, which works because the offsets they ask for lie whole words from the start of the
// piece.
const void* VXAnalysisStorage::CgmBytes(uint64_t offset, uint64_t n, std::unique_ptr<uint8_t[]>& scratch) const {
  const uint64_t held = m_cgmPiece ? m_cgmPieceSize : 0;
  // The last term rejects the case without a piece, where a request for zero bytes could otherwise
  // pass and return a null address.
  if (offset >= m_cgmPieceAt && offset - m_cgmPieceAt <= held && n <= held - (offset - m_cgmPieceAt) && held)
    return m_cgmPiece.get() + (offset - m_cgmPieceAt);
  if (n > SIZE_MAX) return nullptr;
  scratch.reset(new (std::nothrow) uint8_t[static_cast<size_t>(std::max<uint64_t>(n, 1))]);
  return scratch && ReadAt(m_cgm, offset, scratch.get(), n) ? scratch.get() : nullptr;
}

// ---- calibration ----

bool VXAnalysisStorage::CalEntryCount(VXStream* cal, uint32_t& count) {
  // An empty stream is a valid calibration list with no entries. False is left for an absent
  // stream or one too short for its count.
  count = 0;
  if (!cal) return false;
  return cal->GetSize64() == 0 || ReadAt(cal, 0, &count, 4);
}

int VXAnalysisStorage::GetNumCalibConst(unsigned& count) {
  count = 0;
  uint32_t n = 0;
  if (!CalEntryCount(m_cal, n)) return FALSE;
  count = n;
  return TRUE;
}

// Fills the caller's array with at most `capacity` entries. Other data types, and an empty list,
// give TRUE with nothing written, so the caller needs GetNumCalibConst to know how many to expect.
int VXAnalysisStorage::GetAllCalibConst(tagCALIBHDR*& entries, const unsigned& capacity) {
  uint32_t n = 0;
  if (!CalEntryCount(m_cal, n)) return FALSE;
  if (GetStorageType() != ANALYSIS_ESI_COMPOUND || n == 0) return TRUE;
  if (!entries) return FALSE;
  const uint32_t take = std::min<uint32_t>(n, capacity);
  for (uint32_t i = 0; i < take; ++i)
    if (!ReadRecord(m_cal, 4 + uint64_t{i} * tagCALIBHDR::kSize, entries[i])) return FALSE;
  return TRUE;
}

// Reads entry `index` (-1: the newest, which must not be the acquisition entry) of the "cal" stream of an analysis
// of data type `type`.
BOOL VXAnalysisStorage::ReadCalEntries(VXStream* cal, unsigned type, int index, tagCALIBHDR* constants,
                                       std::string* text, bool& found) {
  found = false;
  uint32_t count = 0;
  if (!CalEntryCount(cal, count)) return FALSE;
  if (index == -1) {
    // With a single entry there is only the acquisition's, so no newer one exists. With 3 entries
    // the index becomes 2.
    if (count <= 1) return FALSE;
    index = static_cast<int>(count - 1);
  }
  if (index < 0 || static_cast<uint32_t>(index) >= count) return FALSE;
  if (type == ANALYSIS_ESI_COMPOUND) {
    tagCALIBHDR entry;
    // These entries have a fixed size, so entry `index` is reached directly behind the 4-byte
    // count.
    if (!ReadRecord(cal, 4 + uint64_t(index) * tagCALIBHDR::kSize, entry)) return FALSE;
    if (constants) *constants = entry;
    if (text) *text = PrintfG(entry.constA, 20) + " " + PrintfG(entry.constB, 20);
    found = true;
    return TRUE;
  }
  if (type == ANALYSIS_MALDI_COMPOUND || type == ANALYSIS_MALDI_FLAT) {
    uint64_t at = 4;
    const uint64_t size = cal->GetSize();
    // Here each entry is a 4-byte length and its text, so the earlier ones must be walked. With
    // lengths 10 and 20, entry 2 starts at 4 + 14 + 24 = 42.
    for (int i = 0; i < index; ++i) {
      uint32_t length = 0;
      // The length was read first, so `at` + 4 lies within the stream and the subtraction cannot
      // wrap.
      if (!ReadAt(cal, at, &length, 4) || length > size - at - 4) return FALSE;
      at += 4 + uint64_t{length};
    }
    // The last entry's length is checked as the others are, before it sizes anything.
    uint32_t length = 0;
    if (!ReadAt(cal, at, &length, 4) || length > size - at - 4) return FALSE;
    std::string entry(length, '\0');
    if (!ReadAt(cal, at + 4, entry.data(), length)) return FALSE;
    // Cuts the entry at its first zero byte, as the stored length may include padding.
    entry.resize(std::strlen(entry.c_str()));
    if (text) *text = entry;
    found = true;
  }
  // Types without a known entry form also end here with TRUE, and `found` tells the two cases
  // apart.
  return TRUE;
}

// The "cal" stream to read calibration entries from, with the data type of its analysis: this analysis's while it
// is open, else those of the analysis file at `path`, opened with `mode` for the reading and closed after it.
bool VXAnalysisStorage::CalSource::Find(VXAnalysisStorage& analysis, const char* path, int mode) {
  // While this analysis is open, `path` is ignored, which is why CreateCalEngine can pass null.
  if (analysis.m_storage->IsOpen()) {
    cal = analysis.m_cal;
    type = analysis.GetStorageType();
    return true;
  }
  if (!path) return false;
  // The member keeps the other file open as long as the source lives, and `cal` points into it.
  // The stream must not be used after the source is gone.
  other = std::make_unique<VXStorage>();
  try {
    if (!other->Open(path, mode)) return false;
  } catch (int) {
    return false;
  }
  _MainHeaderStruct header;
  // A file without a "header" stream ends here too, since ReadRecord refuses a null stream.
  if (!ReadRecord(other->OpenStream("header", mode), 0, header)) return false;
  type = header.dataType;
  VXSubStorage* raw = other->OpenSubStorage("RawData", mode);
  if (!raw) raw = other->OpenSubStorage("RawSpectrum", mode);
  cal = raw ? raw->OpenStream("cal", mode) : nullptr;
  return cal != nullptr;
}

// Fetches one calibration entry as text: 0 for the acquisition's, -1 for the newest later one.
// `text` changes only when an entry was found and accepted.
int VXAnalysisStorage::ReadNewCalibConst(const char* path, std::string& text, int index, int mode) {
  CalSource source;
  if (!source.Find(*this, path, mode)) return FALSE;
  bool found = false;
  std::string entry;
  if (!ReadCalEntries(source.cal, source.type, index, nullptr, &entry, found)) return FALSE;
  if (!found) return TRUE;
  if (source.type != ANALYSIS_ESI_COMPOUND && mode != 0) return FALSE;
  text = entry;
  return TRUE;
}

int VXAnalysisStorage::ReadNewCalibConst(const char* path, double* constants, int index, int mode) {
  CalSource source;
  if (!source.Find(*this, path, mode)) return FALSE;
  // Only this type stores its calibration as two constants. For the others the call succeeds and
  // leaves `constants` unchanged, so the caller must set them beforehand.
  if (source.type != ANALYSIS_ESI_COMPOUND) return TRUE;
  bool found = false;
  tagCALIBHDR entry;
  if (!ReadCalEntries(source.cal, source.type, index, &entry, nullptr, found)) return FALSE;
  if (constants) constants[0] = entry.constA, constants[1] = entry.constB;
  return TRUE;
}

// Builds two engines: m_acqEngine with the calibration of the acquisition, and m_calEngine, which
// starts as its copy and takes a later recalibration if there is one. The path is not used, as the
// entries come from the open file.
int VXAnalysisStorage::CreateCalEngine(const char*) {
  const unsigned type = GetStorageType();
  if (type == ANALYSIS_MALDI_COMPOUND || type == ANALYSIS_MALDI_FLAT)
    m_acqEngine = std::make_unique<MALDITofCalEngine>();
  else
    m_acqEngine = std::make_unique<VXOspreyCalEngine>();
  // A first copy, so that m_calEngine is set and of the right kind while the stored entry is being
  // read.
  m_calEngine.reset(m_acqEngine->Copy());
  std::string text;
  if (ReadNewCalibConst(nullptr, text, 0, 0) && !text.empty() && m_acqEngine->ReadCalContext(text)) {
    m_origCalExists = TRUE;
  } else {
    m_origCalExists = FALSE;
    VXRDataMessages::Show(0, "Failed to get original calibration.");
  }
  // Copied again, because the context just read went into m_acqEngine only.
  m_calEngine.reset(m_acqEngine->Copy());
  m_recalibrated = FALSE;
  text.clear();
  // Fails when the file holds no entry after the first, and m_recalibrated then stays FALSE.
  if (ReadNewCalibConst(nullptr, text, -1, 0)) {
    ImportRecalibration(text);
  }
  return TRUE;
}

void VXAnalysisStorage::SetNewCalibConst(VXAnalysisCalEngine* engine) { ReplaceRecalibration(engine); }

// ---- text and raw streams ----

int VXAnalysisStorage::ReadTextStream(VXStream* stream, std::string& text) {
  // Tells the caller whether the stream holds text. An absent or empty stream leaves `text` as it
  // was, while one that starts with a zero byte clears it; both return FALSE.
  if (!m_storage->IsOpen() || !stream) return FALSE;
  const DWORD size = stream->GetSize();
  if (size == 0) return FALSE;
  // Most of these streams are created zero-filled and never written: the first byte decides before the rest is
  // read.
  char first = '\0';
  if (!ReadAt(stream, 0, &first, 1)) return FALSE;
  if (first == '\0') {
    text.clear();
    return FALSE;
  }
  // The string gets the full stream length, so zeros after the text remain part of it.
  std::string bytes(size, '\0');
  if (!ReadAt(stream, 0, bytes.data(), size)) return FALSE;
  text = std::move(bytes);
  return TRUE;
}

int VXAnalysisStorage::GetSettingsData(std::string& text) { return ReadTextStream(m_settings, text); }
int VXAnalysisStorage::GetSpecPeakLabel(std::string& text) { return ReadTextStream(m_specLabel, text); }
int VXAnalysisStorage::GetChroPeakLabel(std::string& text) {
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return FALSE;
  return ReadTextStream(m_chroLabel, text);
}

// Gives the caller a copy of the whole stream, allocated with new[] and to be freed with delete[].
// On failure `data` is null and `size` is 0.
int VXAnalysisStorage::ReadWholeStream(VXStream* stream, unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  if (!m_storage->IsOpen() || !stream || stream->GetSize() == 0) return FALSE;
  const DWORD n = stream->GetSize();
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[n]);
  if (!ReadAt(stream, 0, buffer.get(), n)) return FALSE;
  // Ownership passes only after a complete read; until then a failure frees the buffer.
  data = buffer.release();
  size = n;
  return TRUE;
}

int VXAnalysisStorage::ReadRawChroData(unsigned char*& data, unsigned& size) {
  return ReadWholeStream(m_cgm, data, size);
}
int VXAnalysisStorage::ReadRawCalibData(unsigned char*& data, unsigned& size) {
  return ReadWholeStream(m_cal, data, size);
}
int VXAnalysisStorage::ReadRawLogData(unsigned char*& data, unsigned& size) {
  return ReadWholeStream(m_logStream, data, size);
}
int VXAnalysisStorage::GetRawSegmentData(unsigned char*& data, unsigned& size) {
  return ReadWholeStream(m_section, data, size);
}

// ---- segment configuration ----

VXStorageBase* VXAnalysisStorage::SegmentStorage(unsigned segment) {
  // Finds where a segment's configuration lies. Sections older than 4.0 keep one for the run in
  // the raw storage, later ones a sub-storage named after the segment.
  if (!m_raw) return nullptr;
  if (m_segmentHeader.version < 4.0f) return m_raw;
  if (segment >= m_segments.size()) return nullptr;
  const std::string name = FieldText(m_segments[segment].name);
  if (VXSubStorage* sub = m_raw->OpenSubStorage(name, OpenMode())) return sub;
  // A run recorded with one configuration keeps it beside the data rather than per segment.
  if (m_raw->FindStream("bic") || m_raw->FindStream("msm")) return m_raw;
  return nullptr;
}

int VXAnalysisStorage::LoadConfig(long segment) {
  if (segment < 0) return FALSE;
  VXStorageBase* sub = SegmentStorage(static_cast<unsigned>(segment));
  if (!sub || static_cast<size_t>(segment) >= m_segments.size()) return FALSE;
  // Set once the segment is found, before its configuration loads. The TRUE at the end likewise
  // means that the segment exists, not that each part was read.
  m_currentSegment = static_cast<unsigned>(segment);
  const uint32_t flags = m_segments[segment].methodFlags;
  // Both bits are needed for "msm". Flags 0x83 load "msm" and, by bit 0x02, "lcm"; 0x04 loads only
  // "bic".
  if ((flags & 0x81) == 0x81)
    LoadMsMethod(*sub);
  else
    LoadInstrumentConfig(*sub);
  if (flags & 0x02) LoadLcMethod(*sub);
  return TRUE;
}

BOOL VXAnalysisStorage::LoadInstrumentConfig(VXStorageBase& sub) {
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return FALSE;
  VXStream* stream = sub.OpenStream("bic", OpenMode());
  if (!stream) return FALSE;
  m_haveConfig = TRUE;
  const DWORD size = stream->GetSize();
  std::vector<uint8_t> bytes(size);
  BOOL loaded = FALSE;
  // Eight bytes are the two version words. A shorter stream counts as a failed load, without a
  // message.
  if (size >= 8 && ReadAt(stream, 0, bytes.data(), size)) {
    serial::ByteReader r(bytes.data(), bytes.size());
    const uint32_t w1 = r.u32(), w2 = r.u32();
    if (w1 == 1 && w2 == 256) {
      // Parsed into a local object, so a broken stream leaves the present m_instrumentConfig as it
      // was.
      CInstrumentConfig config;
      if (config.read(r)) {
        m_instrumentConfig.CopyConfiguration(config);
        loaded = TRUE;
      } else {
        VXRDataMessages::Show(26093, "Error unpacking Instrument Setting file");
      }
    } else {
      VXRDataMessages::Show(26094, "BIC file version not found or incompatible, unable to load instrument settings.");
    }
  }
  // The kinds the file carries (GetInstrConfigType): 0x02 once a configuration is loaded; a failed load clears them.
  if (loaded)
    m_instrConfigType |= 0x02;
  else
    m_haveConfig = FALSE, m_instrConfigType = 0;
  // The bytes were copied out above, and the stream pointer must not be used from here on.
  sub.FreeStream("bic");
  return loaded;
}

// A null result has two meanings: with `failed` unset nothing was stored, with `failed` set the
// stored method could not be read. LoadMsMethod treats them differently.
std::unique_ptr<VXMsMethod> VXAnalysisStorage::ReadMsMethod(VXStorageBase& sub, bool& failed) {
  failed = false;
  VXStream* stream = sub.OpenStream("msm", OpenMode());
  if (!stream) return nullptr;
  if (stream->GetSize() == 0) {
    sub.FreeStream("msm");
    return nullptr;
  }
  auto method = std::make_unique<VXMsMethod>("GenericMsMethod", 0);
  try {
    method->ReadMethod(*stream);
  } catch (int code) {
    // Codes other than 8 and 9 discard the method without a message. Exceptions that are not an
    // int pass on to the caller.
    if (code == 8)
      VXRDataMessages::Show(26107, "MS Method is older version, unable to load MS Method settings");
    else if (code == 9)
      VXRDataMessages::Show(0, "MS Method is older or unsupported version,\nunable to load MS Method settings");
    method.reset();
    failed = true;
  }
  sub.FreeStream("msm");
  return method;
}

BOOL VXAnalysisStorage::LoadMsMethod(VXStorageBase& sub) {
  bool failed = false;
  std::unique_ptr<VXMsMethod> method = ReadMsMethod(sub, failed);
  // The old method goes in any case, so one from an earlier segment is not shown for this one.
  m_msMethod.reset(method.release());
  // Having no method leaves the recorded kinds alone; only an unreadable one clears them.
  if (m_msMethod)
    m_instrConfigType |= 0x01;
  else if (failed)
    m_instrConfigType = 0;
  return m_msMethod ? TRUE : FALSE;
}

BOOL VXAnalysisStorage::LoadLcMethod(VXStorageBase& sub) {
  VXSubStorage* lcm = sub.OpenSubStorage("lcm", OpenMode());
  if (!lcm) return FALSE;
  auto method = std::make_unique<LcMethod>();
  if (method->Restore(*lcm)) {
    // Replaced only after a successful restore, since the work was done on a local object.
    m_lcMethod = std::move(method);
    m_instrConfigType |= 0x04;
  }
  sub.FreeSubStorage("lcm");
  return TRUE;
}

// Gives the method of the segment that holds the spectrum, reading it once. The map owns it, so
// the pointer is good until CloseAnalysis.
VXMsMethod* VXAnalysisStorage::GetMsMethodConfig(unsigned spectrum) {
  if (m_segmentHeader.version < 4.0f) return m_msMethod.get();
  unsigned segment = 0;
  if (!SpectrumToSegmentIndex(spectrum, segment)) return nullptr;
  if (const auto found = m_segmentMsMethods.find(segment); found != m_segmentMsMethods.end())
    return found->second.get();
  VXStorageBase* sub = SegmentStorage(segment);
  if (!sub) return nullptr;
  bool failed = false;
  // A null result is kept too, so a segment without a readable method is not read again, nor its
  // message repeated, for each of its spectra.
  return (m_segmentMsMethods[segment] = ReadMsMethod(*sub, failed)).get();
}

LcMethod* VXAnalysisStorage::GetLcMethodConfig(unsigned spectrum) {
  if (m_segmentHeader.version < 4.0f) return nullptr;
  unsigned segment = 0;
  if (!SpectrumToSegmentIndex(spectrum, segment)) return nullptr;
  if (const auto found = m_segmentLcMethods.find(segment); found != m_segmentLcMethods.end())
    return found->second.get();
  VXStorageBase* sub = SegmentStorage(segment);
  if (!sub) return nullptr;
  // The entry is made before anything is read, so an absent or unreadable "lcm" is remembered as
  // null.
  std::unique_ptr<LcMethod>& kept = m_segmentLcMethods[segment];
  VXSubStorage* lcm = sub->OpenSubStorage("lcm", OpenMode());
  if (!lcm) return nullptr;
  auto method = std::make_unique<LcMethod>();
  const BOOL ok = method->Restore(*lcm);
  sub->FreeSubStorage("lcm");
  if (ok) kept = std::move(method);
  return kept.get();
}

// Hands out the stored bytes unparsed, for the caller to free with delete[]. Older sections have
// one configuration for the run, so the spectrum number is not looked up and segment 0 is used.
int VXAnalysisStorage::GetRawInstrumentConfig(unsigned spectrum, unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  unsigned segment = 0;
  if (m_segmentHeader.version >= 4.0f && !SpectrumToSegmentIndex(spectrum, segment)) return FALSE;
  VXStorageBase* sub = SegmentStorage(segment);
  if (!sub) return FALSE;
  VXStream* stream = sub->OpenStream("bic", OpenMode());
  // The stream may be null here; ReadWholeStream then returns FALSE with the outputs emptied.
  const int ok = ReadWholeStream(stream, data, size);
  if (stream) sub->FreeStream("bic");
  return ok;
}

// ---- date ----

void VXAnalysisStorage::GetFileDateTime(std::string& text) {
  // The date is packed from the low end: 6 bits minute, 5 hour, 5 day, 4 month, 12 year. The value
  // 2100595269 gives minute 5, hour 9, day 17, month index 4 and year 2003. Seconds are not stored
  // and print as 00.
  const uint32_t packed = GetStorageType() == ANALYSIS_RESULT_CHRO ? m_chroHeader.fdate : m_specHeader.fdate;
  std::tm t{};
  t.tm_min = static_cast<int>(packed & 0x3F);
  t.tm_hour = static_cast<int>((packed >> 6) & 0x1F);
  t.tm_mday = static_cast<int>((packed >> 11) & 0x1F);
  t.tm_mon = static_cast<int>((packed >> 16) & 0x0F);
  int year = static_cast<int>(packed >> 20);
  // The year may be stored in full or counted from 1900. Both 2003 and 103 end as 103, and 1900 is
  // added again for the text.
  if (year > 1899) year -= 1900;
  t.tm_year = year;
  // asctime's layout without the weekday, in the C locale.
  text = StringPrintf("%.3s%3d %.2d:%.2d:%.2d %d", t.tm_mon < 12 ? kMonthNames[t.tm_mon] : "???", t.tm_mday, t.tm_hour,
                      t.tm_min, t.tm_sec, 1900 + t.tm_year);
}
