/*
 * Keeps mass spectra in one storage file: raw spectra as pieces spread over parallel append-only
 * streams, recalibration texts that can be replaced, and named result spectra in sub-storages of
 * their own. Creating or opening the analysis fills the shared stream pointers, which the later
 * methods test before use. A spectrum's number is its one-based position in the index stream,
 * whose record holds the offset of its piece in the other streams and the unpacked length of its
 * data. Reading goes from index record to extent, then to unpacked values, then through a
 * calibration engine that turns times into masses. Replacements are built under temporary names
 * and renamed into place.
 */
#include "data/analysis/VXVantorAnalysis.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/StorageElements.h"
#include "data/calibration/CPSDCalEngine.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/records/VXCodec.h"
#include "data/records/VXRDataMessages.h"
#include "platform/core/Text.h"
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>

namespace {

// Position k is the stream kept in m_raw[k], which other methods index with tagSTREAM_ID, so this
// order must match that enumeration. WriteRawSpectrum also counts on "bic", "sp", "cal" and "log"
// standing next to each other.
constexpr const char* kStreamNames[7] = {"index", "hdr", "spc", "bic", "sp", "cal", "log"};
// SaveResultSpectra and ReadResultSpectrum address these by position: 0 header, 1 log, 2
// calibration, 3 x values, 4 y values, 5 settings. Reordering the names means changing both
// methods.
constexpr const char* kResultStreams[6] = {"hdr", "log", "cal", "mass", "spc", "settings"};
constexpr char kRawStorage[] = "RawSpectra";
constexpr char kResultStorageName[] = "ResultSpectra";
constexpr char kReCal[] = "ReCal";
constexpr char kReCalIndex[] = "ReCalIndex";
// The "~new" and "~old" names exist during the swap in WriteReCalEntries. Leftovers are deleted at
// the start of the next one.
constexpr char kReCalNew[] = "ReCal~new";
constexpr char kReCalIndexNew[] = "ReCalIndex~new";
constexpr char kReCalOld[] = "ReCal~old";
constexpr char kReCalIndexOld[] = "ReCalIndex~old";
// Reserved name under which a result is built. The listing and counting methods leave it out, so a
// half-written result is not reported.
constexpr char kResultTemp[] = "~result~new";
constexpr char kCalMessage[] = "!Failed to get original calibration.";

// Frees with delete[] the block the codec hands back through its pointer argument, whichever way
// the using function returns.
struct CodecBuffer {
  unsigned char* p = nullptr;
  ~CodecBuffer() { delete[] p; }
};

// A zero-length read succeeds without moving the stream, which makes empty entries valid. Offsets
// above 0x7FFFFFFF are refused because the seek takes a signed LONG and they would turn negative.
bool ReadAt(VXStream* s, uint32_t offset, void* buffer, uint32_t n) {
  if (!s) return false;
  if (n == 0) return true;
  if (offset > 0x7FFFFFFFu) return false;
  return s->SetFilePointer(static_cast<LONG>(offset), 0) == offset && s->Read(buffer, n);
}

// Returns through offset the old end of the stream, which is where the new piece starts. The new
// end must also stay within 0x7FFFFFFF, so that ReadAt can reach every byte later. A failed write
// may leave part of the data behind; WriteRawSpectrum cuts it off again.
bool AppendTo(VXStream* s, const void* data, uint32_t n, uint32_t& offset) {
  if (!s) return false;
  offset = s->GetSize();
  if (uint64_t{offset} + n > 0x7FFFFFFFu) return false;
  if (s->SetFilePointer(0, 2) != offset) return false;
  return n == 0 || s->Write(data, n);
}

// Truncates before writing, so shorter content leaves no tail of the old. The old content is lost
// as soon as the truncation succeeds, which is why live data is replaced through temporary
// elements and not by calling this on it.
bool WriteWhole(VXStream* s, const void* data, size_t n) {
  if (!s || n > 0x7FFFFFFFu) return false;
  if (s->SetFilePointer(0, 0) != 0 || !s->SetSize(0)) return false;
  return n == 0 || s->Write(data, static_cast<DWORD>(n));
}

// The text is assigned after the read has succeeded, so a failure leaves the caller's string as it
// was.
bool ReadWhole(VXStream* s, std::string& text) {
  if (!s) return false;
  const DWORD size = s->GetSize();
  std::string bytes(size, '\0');
  if (!ReadAt(s, 0, bytes.data(), size)) return false;
  text = std::move(bytes);
  return true;
}

bool HasNul(const std::string& s) { return s.find('\0') != std::string::npos; }

// Takes the fields in the order SerializeIndex puts them; the two must change together. The
// reserved bytes are carried along, so an entry survives a read and write unchanged.
_RawSpectrumIndexStruct ParseIndex(const unsigned char* b) {
  serial::ByteReader in(b, _RawSpectrumIndexStruct::kSize);
  _RawSpectrumIndexStruct e;
  e.hdrOffset = in.u32();
  e.spcOffset = in.u32();
  e.codecMode = in.u32();
  e.spcBytes = in.u32();
  e.bicOffset = in.u32();
  e.spOffset = in.u32();
  e.calOffset = in.u32();
  e.logOffset = in.u32();
  in.bytes(e.reserved.data(), e.reserved.size());
  return e;
}

void SerializeIndex(const _RawSpectrumIndexStruct& e, unsigned char* b) {
  serial::ByteWriter out(b, _RawSpectrumIndexStruct::kSize);
  out.u32(e.hdrOffset);
  out.u32(e.spcOffset);
  out.u32(e.codecMode);
  out.u32(e.spcBytes);
  out.u32(e.bicOffset);
  out.u32(e.spOffset);
  out.u32(e.calOffset);
  out.u32(e.logOffset);
  out.bytes(e.reserved.data(), e.reserved.size());
}

// The index stream has no offset in its own records, so it falls to the default and gives 0.
uint32_t OffsetOf(const _RawSpectrumIndexStruct& e, tagSTREAM_ID id) {
  switch (id) {
    case STREAM_HDR:
      return e.hdrOffset;
    case STREAM_SPC:
      return e.spcOffset;
    case STREAM_BIC:
      return e.bicOffset;
    case STREAM_SP:
      return e.spOffset;
    case STREAM_CAL:
      return e.calOffset;
    case STREAM_LOG:
      return e.logOffset;
    default:
      return 0;
  }
}

// The result must come to kSize bytes, because ReadResultSpectrum reads that many. The fixed parts
// are 24 bytes of integers, 1 of flag, 7 of gap, 16 of range and 1280 of tail, together 1328, and
// the description field comes on top.
std::vector<uint8_t> SerializeResultHeader(const _ResultSpectrumHeaderStruct& h) {
  std::vector<uint8_t> bytes;
  serial::ByteWriter out(bytes);
  out.u32(h.zero);
  out.u32(h.dateTime);
  out.u32(h.yMode);
  out.u32(h.yBytes);
  out.u32(h.xMode);
  out.u32(h.xBytes);
  out.u8(h.centroid);
  out.bytes(h.description.data(), h.description.size());
  out.zeros(7);
  out.f64(h.xLow);
  out.f64(h.xHigh);
  out.zeros(1280);
  return bytes;
}

// Mirrors SerializeResultHeader up to the x range, including the 7-byte gap; the zero tail is not
// looked at.
bool ParseResultHeader(const unsigned char* b, _ResultSpectrumHeaderStruct& h) {
  serial::ByteReader in(b, _ResultSpectrumHeaderStruct::kSize);
  h.zero = in.u32();
  h.dateTime = in.u32();
  h.yMode = in.u32();
  h.yBytes = in.u32();
  h.xMode = in.u32();
  h.xBytes = in.u32();
  h.centroid = in.u8();
  in.bytes(h.description.data(), h.description.size());
  in.skip(7);
  h.xLow = in.f64();
  h.xHigh = in.f64();
  return in.ok();
}

// Decompresses a block that must expand to exactly `expected` bytes into `out` (expected / 8 doubles).
bool Decompress(const unsigned char* in, uint32_t size, uint32_t mode, uint32_t expected, std::vector<double>& out) {
  // The expected size comes from the file, so it is bounded before anything is unpacked or
  // allocated from it.
  if (expected % 8 != 0 || expected > VXCodec::kMaxBlockSize) return false;
  VXCodec codec;
  CodecBuffer buffer;
  // An expected size of 0 bypasses the codec and gives an empty vector. Otherwise the codec must
  // produce the recorded length to the byte, or the block is rejected.
  const DWORD n = expected == 0 ? 0 : codec.DeCompress(&buffer.p, in, size, mode);
  if (n != expected || (expected > 0 && !buffer.p)) return false;
  out.resize(expected / 8);
  if (expected) std::memcpy(out.data(), buffer.p, expected);
  return true;
}

// With append, the block goes to the end of the stream and offset tells where it starts. Without
// it, the block replaces the whole stream and offset is 0.
bool CompressTo(VXStream* s, const double* data, unsigned long count, DWORD mode, bool append, uint32_t& offset) {
  // The product is formed in 64 bits so that a huge count cannot slip under the limit: 0x20000000
  // values are 0x100000000 bytes, which would wrap to 0 in 32 bits.
  const uint64_t bytes = uint64_t{count} * 8;
  if (bytes > VXCodec::kMaxBlockSize || (count > 0 && !data)) return false;
  CodecBuffer buffer;
  DWORD n = 0;
  // An empty array skips the codec and is stored as a block of no bytes; its offset is still
  // recorded. For a non-empty one, a packed size of 0 means failure.
  if (count > 0) {
    VXCodec codec;
    n = codec.Compress(&buffer.p, reinterpret_cast<const unsigned char*>(data), static_cast<DWORD>(bytes), mode);
    if (n == 0 || !buffer.p) return false;
  }
  if (append) return AppendTo(s, buffer.p, n, offset);
  offset = 0;
  return WriteWhole(s, buffer.p, n);
}

}  // namespace

// ---- header record ----

double _RawSpectrumHeaderStruct::GetDouble(size_t offset) const {
  // A field that would reach past the record reads as 0.0. The setters likewise ignore such a
  // field and do not report it.
  return offset + 8 <= kSize ? serial::ByteReader(bytes.data() + offset, 8).f64() : 0.0;
}
void _RawSpectrumHeaderStruct::SetDouble(size_t offset, double v) {
  if (offset + 8 <= kSize) serial::ByteWriter(bytes.data() + offset, 8).f64(v);
}
uint32_t _RawSpectrumHeaderStruct::GetUInt(size_t offset) const {
  return offset + 4 <= kSize ? serial::ByteReader(bytes.data() + offset, 4).u32() : 0;
}
void _RawSpectrumHeaderStruct::SetUInt(size_t offset, uint32_t v) {
  if (offset + 4 <= kSize) serial::ByteWriter(bytes.data() + offset, 4).u32(v);
}
std::string _RawSpectrumHeaderStruct::GetText(size_t offset, size_t width) const {
  if (offset >= kSize) return {};
  // A field that runs over the end of the record is clipped to what remains, here and in SetText.
  width = std::min(width, kSize - offset);
  return serial::ByteReader(bytes.data() + offset, width).fixedText(width);
}
void _RawSpectrumHeaderStruct::SetText(size_t offset, size_t width, const std::string& text) {
  if (offset >= kSize || width == 0) return;
  width = std::min(width, kSize - offset);
  // At most width - 1 characters are stored, so a text never fills its field: a field of 32 bytes
  // takes 31 characters and drops the rest.
  serial::ByteWriter(bytes.data() + offset, width).fixedText(std::string_view(text).substr(0, width - 1), width);
}

// ---- life cycle ----

VXVantorAnalysis::VXVantorAnalysis() = default;

// Has the full effect of an explicit close, including marking for deletion a file that is still
// flagged as created empty.
VXVantorAnalysis::~VXVantorAnalysis() { TerminateAnalysis(); }

// Forgets the pointers without releasing anything. It has to run before the base class closes the
// file, so that no method can reach a stream that has gone.
void VXVantorAnalysis::ResetRaw() {
  m_rawStorage = nullptr;
  m_raw.fill(nullptr);
  m_reCalIndex = nullptr;
  m_reCal = nullptr;
  m_resultStorage = nullptr;
}

// Clearing alone would keep the memory, so shrinking is requested too. The zero length is what
// makes GetChroChData report no data.
void VXVantorAnalysis::FreeChro() {
  m_chro.clear();
  m_chro.shrink_to_fit();
  m_chroLength = 0;
}

int VXVantorAnalysis::CreateAnalysis(tagVANTOR_ANALYSIS kind, const std::string& softwareVersion,
                                     const std::string& folder, const std::string& baseName, int autoNumber,
                                     std::string* createdName, const std::string& createApp, const std::string& title,
                                     const std::string& unused, const std::string& comments) {
  // The compound kind has its own storage type number; other kinds are passed on with their
  // numeric value.
  const unsigned type = kind == VANTOR_MALDI_COMPOUND ? ANALYSIS_MALDI_COMPOUND : static_cast<unsigned>(kind);
  const int result =
      VXAnalysisStorageBase::CreateAnalysis(type, 1, softwareVersion, folder, baseName, autoNumber, createdName,
                                            createApp, title, "", GetUserNameA(), unused, comments);
  if (!result) return result;
  ResetRaw();
  m_rawStorage = CreateSubStorage(kRawStorage, 0);
  bool ok = m_rawStorage != nullptr;
  // Stops at the first stream that cannot be created. All seven are needed, so one failure
  // discards the pointers to the rest below.
  for (size_t k = 0; ok && k < m_raw.size(); ++k) ok = (m_raw[k] = m_rawStorage->CreateStream(kStreamNames[k]));
  if (ok) ok = (m_resultStorage = CreateSubStorage(kResultStorageName, 0)) != nullptr;
  if (!ok) ResetRaw();
  // Set even when a stream could not be created, so closing marks the file for deletion in that
  // case as well. The first successful WriteRawSpectrum clears it.
  m_createdEmpty = 1;
  return ok ? result : 0;
}

int VXVantorAnalysis::OpenAnalysis(const std::string& path, int readOnly) {
  if (!VXAnalysisStorageBase::OpenAnalysis(path, readOnly)) {
    m_createdEmpty = 0;
    return 0;
  }
  if (GetAnalysisStorageType() != ANALYSIS_MALDI_COMPOUND) {
    m_createdEmpty = 0;
    return 0;
  }
  ResetRaw();
  FreeChro();
  // The header kept from a result of the previously opened file must not answer for this one.
  m_haveResult = false;
  // A missing raw storage is not an error by itself: the file may still hold results, and the raw
  // methods then see no spectra.
  m_rawStorage = OpenSubStorage(kRawStorage, readOnly);
  if (!m_rawStorage && (FindSubStorage("RawData") || FindSubStorage("RawSpectrum"))) {
    // A converted file in the generic layout: leave it to the generic back-end.
    m_createdEmpty = 0;
    // The flag is cleared before this call, because TerminateAnalysis would otherwise mark the
    // existing file for deletion.
    TerminateAnalysis();
    return 0;
  }
  int result = 1;
  if (m_rawStorage) {
    bool all = true;
    for (size_t k = 0; all && k < m_raw.size(); ++k)
      all = (m_raw[k] = m_rawStorage->OpenStream(kStreamNames[k], readOnly));
    if (!all) {
      m_raw.fill(nullptr);  // treated as holding no raw spectra
    } else {
      // The presence of the index decides whether the file has been recalibrated. An index without
      // its text stream makes the open report 0. A read-only file with no index is left with both
      // pointers null, which ReadReCalEntry handles.
      m_reCalIndex = m_rawStorage->OpenStream(kReCalIndex, readOnly);
      if (m_reCalIndex) {
        m_reCal = m_rawStorage->OpenStream(kReCal, readOnly);
        if (!m_reCal) result = 0;
      } else if (!readOnly) {
        // The initial recalibration of every spectrum is its acquisition calibration, at the same offsets.
        m_reCal = m_rawStorage->CreateStream(kReCal);
        m_reCalIndex = m_rawStorage->CreateStream(kReCalIndex);
        bool seeded = m_reCal && m_reCalIndex;
        std::string cal;
        // The acquisition texts are copied as one block, so each calOffset in the raw index is
        // valid unchanged in the copy.
        if (seeded) seeded = ReadWhole(m_raw[STREAM_CAL], cal) && WriteWhole(m_reCal, cal.data(), cal.size());
        const unsigned long count = GetRawSpectraCount();
        std::vector<uint8_t> offsets;
        serial::ByteWriter out(offsets);
        // Four bytes per spectrum, in spectrum order: three spectra with offsets 0, 120 and 250
        // give a 12-byte index.
        for (unsigned long i = 1; seeded && i <= count; ++i) out.u32(GetRawSpectrumIndexStruct(i).calOffset);
        if (seeded) seeded = WriteWhole(m_reCalIndex, offsets.data(), offsets.size());
        if (!seeded) result = 0;
      }
    }
  }
  m_resultStorage = OpenSubStorage(kResultStorageName, readOnly);
  // A chromatogram that cannot be built does not fail the open; GetChroChData then returns 0.
  if (!OpenChroData()) FreeChro();
  m_maxSpectrumSize = 0;
  m_createdEmpty = 0;
  return result;
}

// A second call, such as the destructor's after an explicit close, finds the file not open and
// returns 0. The deletion mark has to be set before the base class closes the file.
int VXVantorAnalysis::TerminateAnalysis() {
  if (!IsOpen()) return 0;
  if (m_createdEmpty) SetMarkForDelete(1);
  ResetRaw();
  return VXAnalysisStorageBase::TerminateAnalysis();
}

// ---- raw spectra ----

unsigned long VXVantorAnalysis::GetRawSpectraCount() {
  // The count is not stored but follows from the index size; the division ignores an incomplete
  // record at the end. Appending an index record is therefore what makes a spectrum exist.
  return m_raw[STREAM_INDEX] ? m_raw[STREAM_INDEX]->GetSize() / _RawSpectrumIndexStruct::kSize : 0;
}

// Numbers start at 1. An existing number gives its stored record. A number past the last gives the
// current stream ends, which is where the next spectrum would begin. Number 0, no index stream or
// a failed read gives a default entry, so callers that need to tell these apart check the range
// first.
_RawSpectrumIndexStruct VXVantorAnalysis::GetRawSpectrumIndexStruct(unsigned long i) {
  _RawSpectrumIndexStruct e;
  if (i == 0 || !m_raw[STREAM_INDEX]) return e;
  const unsigned long count = GetRawSpectraCount();
  if (i <= count) {
    unsigned char b[_RawSpectrumIndexStruct::kSize];
    if (ReadAt(m_raw[STREAM_INDEX], static_cast<uint32_t>((i - 1) * _RawSpectrumIndexStruct::kSize), b, sizeof b))
      e = ParseIndex(b);
    return e;
  }
  e.hdrOffset = m_raw[STREAM_HDR]->GetSize();
  e.spcOffset = m_raw[STREAM_SPC]->GetSize();
  e.bicOffset = m_raw[STREAM_BIC]->GetSize();
  e.spOffset = m_raw[STREAM_SP]->GetSize();
  e.calOffset = m_raw[STREAM_CAL]->GetSize();
  e.logOffset = m_raw[STREAM_LOG]->GetSize();
  return e;
}

// The index holds the unpacked length in bytes, so no data needs reading: 80000 bytes are 10000
// points. A length above the codec's limit gives 0, since ReadRawBlock could not unpack it.
unsigned long VXVantorAnalysis::GetRawSpectrumArrayLength(unsigned long i) {
  if (i == 0 || i > GetRawSpectraCount()) return 0;
  const uint32_t bytes = GetRawSpectrumIndexStruct(i).spcBytes;
  return bytes <= VXCodec::kMaxBlockSize ? bytes / 8 : 0;
}

// Piece sizes are not stored but follow from neighbouring offsets. With calibration offsets 0, 40
// and 40 in a stream of 100 bytes, entry 1 has 40 bytes, entry 2 is empty and entry 3 has 60.
// Offsets that decrease or pass the stream's end are rejected, and both outputs then stay as they
// were.
bool VXVantorAnalysis::EntryExtent(unsigned long i, tagSTREAM_ID id, uint32_t& offset, uint32_t& size) {
  if (i == 0 || i > GetRawSpectraCount() || !m_raw[id]) return false;
  const uint32_t from = OffsetOf(GetRawSpectrumIndexStruct(i), id);
  const uint32_t end = m_raw[id]->GetSize();
  // Extents never wrap: an entry ends at the next one's start (the stream's end for the last).
  const uint32_t to = i == GetRawSpectraCount() ? end : OffsetOf(GetRawSpectrumIndexStruct(i + 1), id);
  if (from > to || to > end) return false;
  offset = from;
  size = to - from;
  return true;
}

unsigned long VXVantorAnalysis::WriteRawSpectrum(const double* data, unsigned long count,
                                                 const _RawSpectrumHeaderStruct* header, const std::string& bic,
                                                 const std::string& sp, const std::string& cal, const std::string& log,
                                                 const std::string& unused) {
  // A missing header, a file without raw streams and a read-only file all give 0, which is never a
  // spectrum number.
  if (!header || !m_raw[STREAM_INDEX] || m_raw[STREAM_INDEX]->IsReadOnly()) return 0;
  (void)unused;
  const unsigned long number = GetRawSpectraCount() + 1;
  // The sizes before the first append are the restore points for undoing a partial write.
  std::array<DWORD, 7> sizes{};
  for (size_t k = 0; k < sizes.size(); ++k) sizes[k] = m_raw[k]->GetSize();
  _RawSpectrumIndexStruct e;
  bool ok = AppendTo(m_raw[STREAM_HDR], header->bytes.data(), _RawSpectrumHeaderStruct::kSize, e.hdrOffset);
  // The override is non-zero while the overload that builds its own header is calling. The mode
  // goes into the index record because unpacking needs the same one.
  const DWORD mode = m_rawModeOverride ? m_rawModeOverride : kRawModeWithHeader;
  ok = ok && CompressTo(m_raw[STREAM_SPC], data, count, mode, true, e.spcOffset);
  e.codecMode = mode;
  e.spcBytes = static_cast<uint32_t>(count * 8);
  const std::string* texts[4] = {&bic, &sp, &cal, &log};
  // The order of the texts and offsets must be that of the streams from STREAM_BIC onwards, since
  // the loop selects the stream by adding k.
  uint32_t* offsets[4] = {&e.bicOffset, &e.spOffset, &e.calOffset, &e.logOffset};
  for (int k = 0; ok && k < 4; ++k)
    ok = texts[k]->size() < 0x7FFFFFFFu &&
         AppendTo(m_raw[STREAM_BIC + k], texts[k]->data(), static_cast<uint32_t>(texts[k]->size()), *offsets[k]);
  unsigned char b[_RawSpectrumIndexStruct::kSize];
  SerializeIndex(e, b);
  uint32_t at = 0;
  // Appended last on purpose: the spectrum is not counted until its index record is there, and by
  // then every offset in it points at finished data.
  ok = ok && AppendTo(m_raw[STREAM_INDEX], b, sizeof b, at);
  if (!ok) {
    // Nothing half-written may extend the last spectrum's entries.
    for (size_t k = 0; k < sizes.size(); ++k) m_raw[k]->SetSize(sizes[k]);
    return 0;
  }
  SetLastSavedBy(GetUserNameA());
  // The file now has content, so closing it no longer marks it for deletion.
  m_createdEmpty = 0;
  m_maxSpectrumSize = 0;
  return number;
}

// Builds a minimal header from the arguments and the current UTC time, then shares the other
// overload's write path.
unsigned long VXVantorAnalysis::WriteRawSpectrum(const double* data, unsigned long count, double startTime,
                                                 double binSize, tagRAW_SPECTRUM_TYPE type, const std::string& bic,
                                                 const std::string& sp, const std::string& cal, const std::string& log,
                                                 const std::string& unused) {
  _RawSpectrumHeaderStruct header;
  header.SetDouble(_RawSpectrumHeaderStruct::kStartTime, startTime);
  header.SetDouble(_RawSpectrumHeaderStruct::kBinSize, binSize);
  header.SetUInt(_RawSpectrumHeaderStruct::kType, type);
  header.SetUInt(_RawSpectrumHeaderStruct::kDateTime, SpcDateNowUtc());
  // Passes the codec mode through a member, as the other overload has no parameter for it. It must
  // go back to 0 afterwards, or later writes with a caller's header would be packed in this mode.
  m_rawModeOverride = kRawModeBuiltHeader;
  const unsigned long n = WriteRawSpectrum(data, count, &header, bic, sp, cal, log, unused);
  m_rawModeOverride = 0;
  return n;
}

// Called with null data, it returns the point count and reads nothing, so a caller can size its
// array and call again. On the second call count is the capacity on entry and the number of points
// copied on return. Null outputs are skipped. A piece that cannot be read gives 0, though outputs
// read before it are already filled.
unsigned long VXVantorAnalysis::ReadRawSpectrum(unsigned long i, double* data, unsigned long* count,
                                                _RawSpectrumHeaderStruct* header, std::string* bic, std::string* sp,
                                                std::string* cal, std::string* log, std::string* /*unused*/) {
  if (i == 0 || i > GetRawSpectraCount() || !count) return 0;
  if (!data) return *count = GetRawSpectrumArrayLength(i);
  if (header && !ReadRawSpectrumHdrEntry(i, header)) return 0;
  if (!ReadRawSpectrumSpcEntry(i, data, count)) return 0;
  if (bic && !ReadRawSpectrumBicEntry(i, bic)) return 0;
  if (sp && !ReadRawSpectrumSpEntry(i, sp)) return 0;
  if (cal && !ReadRawSpectrumCalEntry(i, cal)) return 0;
  if (log && !ReadRawSpectrumLogEntry(i, log)) return 0;
  return *count;
}

int VXVantorAnalysis::ReadRawSpectrumHdrEntry(unsigned long i, _RawSpectrumHeaderStruct* header) {
  if (!header || i == 0 || i > GetRawSpectraCount()) return 0;
  // Read into a local record first, so that a failed read leaves the caller's header untouched.
  _RawSpectrumHeaderStruct h;
  if (!ReadAt(m_raw[STREAM_HDR], GetRawSpectrumIndexStruct(i).hdrOffset, h.bytes.data(), h.kSize)) return 0;
  *header = h;
  return 1;
}

// Two lengths are in play: the extent between offsets is the packed size, and spcBytes is what it
// must unpack to. A spectrum with no points counts as unreadable here.
bool VXVantorAnalysis::ReadRawBlock(unsigned long i, std::vector<double>& out) {
  uint32_t offset = 0, size = 0;
  if (!EntryExtent(i, STREAM_SPC, offset, size)) return false;
  const _RawSpectrumIndexStruct e = GetRawSpectrumIndexStruct(i);
  if (e.spcBytes == 0) return false;
  // The size comes from the file and may be too large to allocate; the non-throwing form turns
  // that into an ordinary false.
  std::unique_ptr<unsigned char[]> packed(new (std::nothrow) unsigned char[std::max<uint32_t>(size, 1)]);
  if (!packed || !ReadAt(m_raw[STREAM_SPC], offset, packed.get(), size)) return false;
  return Decompress(packed.get(), size, e.codecMode, e.spcBytes, out);
}

int VXVantorAnalysis::ReadRawSpectrumSpcEntry(unsigned long i, double* data, unsigned long* count) {
  if (!data || !count) return 0;
  if (!ReadRawBlock(i, m_block)) return 0;
  // A smaller capacity truncates the spectrum without an error; count then tells how many values
  // were copied. The unpacked block stays in m_block, a scratch buffer that OpenChroData uses too,
  // so its contents do not outlast the next read.
  const unsigned long n = std::min<unsigned long>(*count, m_block.size());
  std::copy(m_block.begin(), m_block.begin() + static_cast<std::ptrdiff_t>(n), data);
  *count = n;
  return 1;
}

bool VXVantorAnalysis::ReadTextEntry(unsigned long i, tagSTREAM_ID id, std::string* text, bool allowNul) {
  uint32_t offset = 0, size = 0;
  if (!text || !EntryExtent(i, id, offset, size)) return false;
  std::string bytes(size, '\0');
  if (!ReadAt(m_raw[id], offset, bytes.data(), size)) return false;
  // A NUL inside a text entry is treated as damage. The sp entry is exempt, because its bytes need
  // not be text.
  if (!allowNul && HasNul(bytes)) return false;
  *text = std::move(bytes);
  return true;
}

int VXVantorAnalysis::ReadRawSpectrumBicEntry(unsigned long i, std::string* text) {
  return ReadTextEntry(i, STREAM_BIC, text, false);
}
int VXVantorAnalysis::ReadRawSpectrumSpEntry(unsigned long i, std::string* text) {
  return ReadTextEntry(i, STREAM_SP, text, true);  // opaque bytes
}
int VXVantorAnalysis::ReadRawSpectrumCalEntry(unsigned long i, std::string* text) {
  return ReadTextEntry(i, STREAM_CAL, text, false);
}
int VXVantorAnalysis::ReadRawSpectrumLogEntry(unsigned long i, std::string* text) {
  return ReadTextEntry(i, STREAM_LOG, text, false);
}

// Returns the length of the text, so 0 stands for an empty entry as well as for a failed read; the
// text is empty in both cases.
unsigned long VXVantorAnalysis::GetConfigString(std::string& text, unsigned long i) {
  text.clear();
  return ReadRawSpectrumBicEntry(i, &text) ? text.size() : 0;
}

std::string VXVantorAnalysis::GetFileDateTime(unsigned long i) {
  _RawSpectrumHeaderStruct h;
  if (!ReadRawSpectrumHdrEntry(i, &h)) return {};
  const uint32_t w = h.DateTime();
  struct tm utc {};
  // The time is packed into one word: minutes in bits 0 to 5, hours in 6 to 10, day in 11 to 15,
  // month in 16 to 19 and year above. Low bits of 0x39E, for example, give minute 30 and hour 14.
  // Seconds are not stored and start as 0.
  utc.tm_min = static_cast<int>(w & 0x3F);
  utc.tm_hour = static_cast<int>((w >> 6) & 0x1F);
  utc.tm_mday = static_cast<int>((w >> 11) & 0x1F);
  // Month and year go in unchanged, so the word counts months from 0 and years from 1900, as
  // struct tm does.
  utc.tm_mon = static_cast<int>((w >> 16) & 0xF);
  utc.tm_year = static_cast<int>(w >> 20);
  // The local rules of that date, not of today, turn the stored UTC into local time.
  const time_t t = timegm(&utc);
  struct tm local {};
  // Covers a failed conversion and keeps the month within the name table. An empty string is the
  // error result.
  if (t == static_cast<time_t>(-1) || !localtime_r(&t, &local) || local.tm_mon < 0 || local.tm_mon > 11) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d, %s %02d, %d", local.tm_hour, local.tm_min, local.tm_sec,
                kMonthNames[local.tm_mon], local.tm_mday, local.tm_year + 1900);
  return text;
}

// Gives null for an id outside the table and for a stream that is not open; the two file transfer
// methods below turn that into 0.
VXStream* VXVantorAnalysis::GetStreamPtrFromStreamID(tagSTREAM_ID id) {
  return id < m_raw.size() ? m_raw[id] : nullptr;
}

int VXVantorAnalysis::AppendFileToStream(std::FILE* file, tagSTREAM_ID id) {
  VXStream* s = GetStreamPtrFromStreamID(id);
  return s ? VXAnalysisStorageBase::AppendFileToStream(file, s) : 0;
}

int VXVantorAnalysis::AppendStreamToFile(tagSTREAM_ID id, std::FILE* file) {
  VXStream* s = GetStreamPtrFromStreamID(id);
  return s ? VXAnalysisStorageBase::AppendStreamToFile(s, file) : 0;
}

// ---- recalibration ----

bool VXVantorAnalysis::ReadReCalEntries(std::vector<std::string>& entries) {
  const unsigned long count = GetRawSpectraCount();
  // The index needs at least one 4-byte offset per spectrum. Further offsets are ignored.
  if (!m_reCal || !m_reCalIndex || m_reCalIndex->GetSize() / 4 < count) return false;
  std::vector<uint8_t> raw(count * 4);
  if (!ReadAt(m_reCalIndex, 0, raw.data(), static_cast<uint32_t>(raw.size()))) return false;
  std::string all;
  if (!ReadWhole(m_reCal, all)) return false;
  serial::ByteReader in(raw.data(), raw.size());
  std::vector<uint32_t> offsets(count);
  for (auto& o : offsets) o = in.u32();
  entries.assign(count, std::string());
  for (unsigned long k = 0; k < count; ++k) {
    // An entry runs to the next one's offset and the last to the end of the text. One inconsistent
    // pair rejects the whole set, since a rewrite based on it would spread the damage.
    const uint32_t to = k + 1 < count ? offsets[k + 1] : static_cast<uint32_t>(all.size());
    if (offsets[k] > to || to > all.size()) return false;
    entries[k] = all.substr(offsets[k], to - offsets[k]);
  }
  return true;
}

int VXVantorAnalysis::ReadReCalEntry(unsigned long i, std::string* text) {
  // A file never opened writable has no recalibration yet, and a read-only open cannot seed it; the seed would
  // be the acquisition calibration at the same offsets, so that is what is read.
  if (OpenMode() && !m_reCal && !m_reCalIndex && m_raw[STREAM_CAL]) return ReadRawSpectrumCalEntry(i, text);
  const unsigned long count = GetRawSpectraCount();
  if (!text || i == 0 || i > count || !m_reCal || !m_reCalIndex) return 0;
  // An index shorter than the spectrum count is not used, not even for the numbers it covers.
  // DescribeSpectrum and GetSpectrumData then fall back on the acquisition calibration.
  if (m_reCalIndex->GetSize() / 4 < count) return 0;
  unsigned char b[8] = {};
  // Reads the entry's own offset together with the next one, which is its end. Of three spectra,
  // number 2 takes 8 bytes at position 4, while number 3 takes 4 bytes at position 8 and ends
  // where the text stream ends.
  const uint32_t width = i < count ? 8 : 4;
  if (!ReadAt(m_reCalIndex, static_cast<uint32_t>((i - 1) * 4), b, width)) return 0;
  serial::ByteReader in(b, width);
  const uint32_t from = in.u32();
  const uint32_t end = m_reCal->GetSize();
  const uint32_t to = i < count ? in.u32() : end;
  if (from > to || to > end) return 0;
  std::string bytes(to - from, '\0');
  if (!ReadAt(m_reCal, from, bytes.data(), to - from) || HasNul(bytes)) return 0;
  *text = std::move(bytes);
  return 1;
}

// Even one change rewrites the whole pair of streams, so several changes are better passed to
// WriteReCalEntries together.
int VXVantorAnalysis::WriteReCalEntry(unsigned long i, std::string* text) {
  return text ? WriteReCalEntries({{i, *text}}) : 0;
}

// The texts vary in length, so changing one moves those after it; text and index are therefore
// rebuilt whole. With texts of 10, 20 and 30 bytes the offsets are 0, 10 and 30; when the second
// grows to 25 bytes they become 0, 10 and 35.
int VXVantorAnalysis::WriteReCalEntries(const std::vector<std::pair<unsigned long, std::string>>& changes) {
  const unsigned long count = GetRawSpectraCount();
  if (changes.empty() || !m_rawStorage || !m_reCal || m_reCal->IsReadOnly()) return 0;
  // All numbers are checked before anything is written, so one wrong number rejects the batch and
  // leaves the file alone.
  for (const auto& change : changes)
    if (change.first == 0 || change.first > count) return 0;
  std::vector<std::string> entries;
  if (!ReadReCalEntries(entries)) return 0;
  // When a number occurs twice in the batch, the later text wins.
  for (const auto& [i, text] : changes) entries[i - 1] = text;
  std::string all;
  std::vector<uint8_t> offsets;
  serial::ByteWriter out(offsets);
  for (const std::string& e : entries) {
    out.u32(static_cast<uint32_t>(all.size()));
    all += e;
    // Checked after every text, so the offset taken in the next round still fits its 32-bit field
    // and stays within reach of ReadAt.
    if (all.size() > 0x7FFFFFFFu) return 0;
  }
  // The new pair is written beside the old one, which is replaced only once both are complete.
  Storage* parent = m_rawStorage->GetStorage();
  // Clears elements left by an interrupted swap, which would get in the way of the creates and
  // renames. The results are ignored because normally there are none.
  for (const char* name : {kReCalNew, kReCalIndexNew, kReCalOld, kReCalIndexOld}) m_rawStorage->DeleteObject("", name);
  VXStream* newCal = m_rawStorage->CreateStream(kReCalNew);
  VXStream* newIndex = m_rawStorage->CreateStream(kReCalIndexNew);
  const bool written = newCal && newIndex && !m_failReCalWriteForTesting &&
                       WriteWhole(newCal, all.data(), all.size()) &&
                       WriteWhole(newIndex, offsets.data(), offsets.size());
  // Both new streams are released whether or not the write succeeded, since they are next either
  // deleted or renamed.
  m_rawStorage->FreeStream(kReCalNew);
  m_rawStorage->FreeStream(kReCalIndexNew);
  if (!written) {
    m_rawStorage->DeleteObject("", kReCalNew);
    m_rawStorage->DeleteObject("", kReCalIndexNew);
    return 0;
  }
  // The old streams are released before their elements are renamed. The members are cleared
  // because they would point at released streams until the reopening at the end.
  m_rawStorage->FreeStream(kReCal);
  m_rawStorage->FreeStream(kReCalIndex);
  m_reCal = m_reCalIndex = nullptr;
  auto renameElement = [parent](const char* from, const char* to) {
    return SUCCEEDED(parent->RenameElement(Cp1252ToUtf16(from), Cp1252ToUtf16(to)));
  };
  bool ok = renameElement(kReCal, kReCalOld) && renameElement(kReCalIndex, kReCalIndexOld);
  if (ok && !(renameElement(kReCalNew, kReCal) && renameElement(kReCalIndexNew, kReCalIndex))) {
    // At this point both old streams carry their "~old" names, and the new text may already be
    // called "ReCal". It is moved back first to free that name for the old text. If it never got
    // the name, this rename simply fails and the next one still works.
    renameElement(kReCal, kReCalNew);
    renameElement(kReCalOld, kReCal);
    renameElement(kReCalIndexOld, kReCalIndex);
    ok = false;
  }
  // Drops the losing pair: the old one after a successful swap, the new one otherwise.
  m_rawStorage->DeleteObject("", ok ? kReCalOld : kReCalNew);
  m_rawStorage->DeleteObject("", ok ? kReCalIndexOld : kReCalIndexNew);
  // The swap is made durable now: left to the file's close, a crash would leave the pair before it on disk.
  if (FAILED(parent->Commit(STGC_DEFAULT))) ok = false;
  // Reopened on success and on failure alike, because later reads expect valid pointers. A failed
  // commit still gives 0.
  m_reCal = m_rawStorage->OpenStream(kReCal, OpenMode());
  m_reCalIndex = m_rawStorage->OpenStream(kReCalIndex, OpenMode());
  return ok && m_reCal && m_reCalIndex ? 1 : 0;
}

// ---- result spectra ----

int VXVantorAnalysis::SaveResultSpectra(const char* name, const double* x, const double* y, unsigned long count,
                                        const char* description, double xLow, double xHigh, const char* cal,
                                        int centroid, const char* settings, const char* log) {
  // Null x and y are accepted when count is 0, and the result is then stored with empty data
  // streams.
  if (!name || !*name || !IsOpen() || (count > 0 && (!x || !y))) return 0;
  // A file opened without a result storage gets one at its first saved result.
  if (!m_resultStorage) m_resultStorage = CreateSubStorage(kResultStorageName, 0);
  if (!m_resultStorage) return 0;
  // Written under a temporary name first: an old result of that name goes only once the new one is whole.
  m_resultStorage->DeleteObject("", kResultTemp);
  VXSubStorage* result = m_resultStorage->CreateSubStorage(kResultTemp, 0);
  std::array<VXStream*, 6> s{};
  bool ok = result != nullptr;
  for (size_t k = 0; ok && k < s.size(); ++k) ok = (s[k] = result->CreateStream(kResultStreams[k])) != nullptr;
  _ResultSpectrumHeaderStruct h;
  h.centroid = centroid ? 1 : 0;
  if (description) {
    // The description may fill its field completely, without a terminator; anything longer is cut.
    const size_t n = strnlen(description, h.description.size());
    std::copy(description, description + n, h.description.begin());
  }
  h.xLow = xLow;
  h.xHigh = xHigh;
  h.dateTime = SpcDateNowUtc();
  // Both axes get the same unpacked length, which ReadResultSpectrum insists on. The cast relies
  // on CompressTo below, which rejects a count too large for the codec before the header is
  // written.
  h.yBytes = h.xBytes = static_cast<uint32_t>(count * 8);
  uint32_t at = 0;
  ok = ok && CompressTo(s[3], x, count, kResultXMode, false, at) && CompressTo(s[4], y, count, kResultYMode, false, at);
  // A null text is stored as an empty stream, because reading requires all six streams to exist.
  for (auto [stream, text] : {std::pair{s[5], settings}, std::pair{s[2], cal}, std::pair{s[1], log}})
    ok = ok && WriteWhole(stream, text ? text : "", text ? std::strlen(text) : 0);
  const std::vector<uint8_t> header = SerializeResultHeader(h);
  ok = ok && WriteWhole(s[0], header.data(), header.size());
  // Released before the move, as the element is about to be given its final name.
  m_resultStorage->FreeSubStorage(kResultTemp);
  // The old result of that name goes only once the new one has taken its place.
  ok = ok && PutElementInPlace(*m_resultStorage, kResultTemp, name);
  // On failure the temporary element is removed.
  if (!ok) m_resultStorage->DeleteObject("", kResultTemp);
  return ok ? 1 : 0;
}

int VXVantorAnalysis::ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                                         std::string& cal, std::string& description, std::string& settings,
                                         std::string& log) {
  if (!count || !m_resultStorage || name.empty()) return 0;
  VXSubStorage* result = m_resultStorage->OpenSubStorage(name, 1);
  if (!result) return 0;
  // Closes the result's sub-storage on each of the many returns below. It is declared after the
  // open succeeded, so there is always something to release.
  struct Release {
    VXSubStorage* parent;
    std::string name;
    ~Release() { parent->FreeSubStorage(name); }
  } release{m_resultStorage, name};
  std::array<VXStream*, 6> s{};
  for (size_t k = 0; k < s.size(); ++k)
    if (!(s[k] = result->OpenStream(kResultStreams[k], 1))) return 0;
  unsigned char hb[_ResultSpectrumHeaderStruct::kSize];
  _ResultSpectrumHeaderStruct h;
  if (!ReadAt(s[0], 0, hb, sizeof hb) || !ParseResultHeader(hb, h)) return 0;
  // Both axes must have the same whole number of doubles. Checking this on the header comes before
  // any data is read or unpacked.
  if (h.xBytes != h.yBytes || h.xBytes % 8 != 0 || h.xBytes > VXCodec::kMaxBlockSize) return 0;
  const unsigned long points = h.xBytes / 8;
  // Null arrays or too small a capacity return 0 with the needed point count in count, so a caller
  // can allocate and call again. Unlike a raw read, a result is not truncated to fit.
  if (!x || !y || points > *count) {
    *count = points;  // the capacity the caller needs
    return 0;
  }
  // Everything is read and unpacked into locals first. The caller's arrays and texts are filled
  // once nothing can be rejected any more, so a damaged result leaves them unchanged.
  std::string packedX, packedY, calText, settingsText, logText;
  std::vector<double> vx, vy;
  if (!ReadWhole(s[3], packedX) || !ReadWhole(s[4], packedY) || !ReadWhole(s[2], calText) ||
      !ReadWhole(s[5], settingsText) || !ReadWhole(s[1], logText))
    return 0;
  if (HasNul(calText) || HasNul(settingsText) || HasNul(logText)) return 0;
  if (!Decompress(reinterpret_cast<const unsigned char*>(packedX.data()), static_cast<uint32_t>(packedX.size()),
                  h.xMode, h.xBytes, vx) ||
      !Decompress(reinterpret_cast<const unsigned char*>(packedY.data()), static_cast<uint32_t>(packedY.size()),
                  h.yMode, h.yBytes, vy))
    return 0;
  std::copy(vx.begin(), vx.end(), x);
  std::copy(vy.begin(), vy.end(), y);
  *count = points;
  // Kept for IsResultSpectrumCentroid and ReadResultSpectrumXRange, which therefore describe the
  // result last read successfully.
  m_resultHeader = h;
  m_haveResult = true;
  description = FieldText(h.description);
  cal = std::move(calText);
  settings = std::move(settingsText);
  log = std::move(logText);
  return 1;
}

// Fills an array the caller has allocated with at least capacity strings. Names beyond the
// capacity are dropped while the call still returns 1, so GetNumResultSpcs should be asked for the
// size first.
int VXVantorAnalysis::GetResultSpcList(std::string*& names, unsigned int capacity) {
  std::vector<std::string> found;
  if (!names || !IsOpen() || !m_resultStorage || capacity == 0 ||
      !ElementNamesBut(*m_resultStorage, false, "", kResultTemp, found))
    return 0;
  for (size_t i = 0; i < found.size() && i < capacity; ++i) names[i] = found[i];
  return 1;
}

int VXVantorAnalysis::GetNumResultSpcs(unsigned long* n) {
  if (!n || !IsOpen()) return 0;
  // No result storage simply means no results: the count is 0 and the call succeeds.
  if (!m_resultStorage) {
    *n = 0;
    return 1;
  }
  std::vector<std::string> found;
  if (!ElementNamesBut(*m_resultStorage, false, "", kResultTemp, found)) return 0;
  *n = found.size();
  return 1;
}

int VXVantorAnalysis::DeleteResultSpec(const std::string& name) {
  if (!IsOpen() || !m_resultStorage || name.empty()) return 0;
  return m_resultStorage->DeleteObject("", name);
}

// False also when no result has been read since the file was opened.
bool VXVantorAnalysis::IsResultSpectrumCentroid() const { return m_haveResult && m_resultHeader.centroid != 0; }

// Returns 0 until a result has been read. Either pointer may be null when just one limit is
// wanted.
int VXVantorAnalysis::ReadResultSpectrumXRange(double* low, double* high) const {
  if (!m_haveResult) return 0;
  if (low) *low = m_resultHeader.xLow;
  if (high) *high = m_resultHeader.xHigh;
  return 1;
}

// ---- chromatogram and spectra ----

bool VXVantorAnalysis::OpenChroData() {
  FreeChro();
  const unsigned long n = GetRawSpectraCount();
  if (n == 0) return false;
  std::vector<double> chro;
  try {
    chro.resize(n);
  } catch (const std::bad_alloc&) {
    return false;
  }
  _RawSpectrumHeaderStruct h;
  if (!ReadRawSpectrumHdrEntry(1, &h) || !ReadRawBlock(1, m_block)) return false;
  // Spectrum 1 is always unpacked and summed, to test the recorded totals. Its header may differ
  // by less than two units per point: with 10000 points, by less than 20000. If it passes, the
  // other spectra need only their headers read, which spares unpacking every block.
  double sum = 0;
  for (double v : m_block) sum += v;
  chro[0] = sum;
  // The recorded totals are trusted once spectrum 1 agrees with its own.
  const bool trusted = std::fabs(sum - h.TotalIntensity()) < 2.0 * static_cast<double>(m_block.size());
  for (unsigned long i = 2; i <= n; ++i) {
    // One unreadable header gives up the whole chromatogram, whereas an unreadable data block
    // below merely counts as a total of 0.
    if (!ReadRawSpectrumHdrEntry(i, &h)) return false;
    if (trusted) {
      chro[i - 1] = h.TotalIntensity();
      continue;
    }
    double total = 0;
    if (ReadRawBlock(i, m_block))
      for (double v : m_block) total += v;
    chro[i - 1] = total;
  }
  // Both limits start from the first value, so a later value can move at most one of them and the
  // else branch loses nothing.
  m_chroMax = m_chroMin = chro[0];
  for (double v : chro) {
    if (v > m_chroMax)
      m_chroMax = v;
    else if (v < m_chroMin)
      m_chroMin = v;
  }
  // The members take over the data after every spectrum has been handled, so a failure on the way
  // leaves an empty chromatogram and not a partial one.
  m_chro = std::move(chro);
  m_chroLength = n;
  return true;
}

// Each array that is not null must have room for m_chroLength values. Times and words are filled
// with 0, and the numbers count from 1 like the spectrum numbers.
unsigned long VXVantorAnalysis::GetChroChData(double* time, double* number, double* intensity, unsigned long* word) {
  if (m_chroLength == 0) return 0;
  for (unsigned long k = 0; k < m_chroLength; ++k) {
    if (time) time[k] = 0.0;
    if (number) number[k] = static_cast<double>(k + 1);
    if (intensity) intensity[k] = m_chro[k];
    if (word) word[k] = 0;
  }
  return m_chroLength;
}

bool VXVantorAnalysis::DescribeSpectrum(unsigned long i, SpectrumInfo& info) {
  info.points = GetRawSpectrumArrayLength(i);
  // An empty spectrum, or a number out of range, is reported as success with 0 points; type and
  // cal keep whatever the caller had in them.
  if (info.points == 0) {
    info.binSize = info.startTime = 0.0;
    return true;
  }
  _RawSpectrumHeaderStruct h;
  if (!ReadRawSpectrumHdrEntry(i, &h)) return false;
  info.type = h.SpectrumType();
  info.binSize = h.BinSize();
  // The start time is scaled by 1000 but the bin size is not, the same convention GetSpectrumData
  // uses to build its time axis.
  info.startTime = 1000.0 * h.StartTime();
  // The recalibration takes precedence and the acquisition calibration is the fallback; the call
  // fails when neither can be read.
  if (!ReadReCalEntry(i, &info.cal) && !ReadRawSpectrumCalEntry(i, &info.cal)) return false;
  return true;
}

// The engine class follows from the spectrum type, and the engine is then loaded with the
// calibration text. The returned pointer owns the engine, so the receiver must delete it. Null
// means an unsupported type or a text the engine did not accept.
VXAnalysisCalEngine* VXVantorAnalysis::MakeEngine(const std::string& calContext, unsigned long type) {
  std::unique_ptr<VXAnalysisCalEngine> engine;
  if (type == RAW_LINEAR || type == RAW_REFLECTOR || type == RAW_TOFTOF)
    engine = std::make_unique<MALDITofCalEngine>();
  else if (type == RAW_PSD)
    engine = std::make_unique<CPSDCalEngine>();
  else
    return nullptr;  // no engine is defined for other modes
  if (!engine->ReadCalContext(calContext)) {
    // Masses from an engine in its initial state would be wrong: the read fails, with one message per call.
    if (!m_calWarned) VXRDataMessages::Show(0, kCalMessage);
    m_calWarned = true;
    return nullptr;
  }
  return engine.release();
}

// Converts the values in place, from time to mass or back. The engine passes to the caller on
// success; on failure the values and the engine argument stay unchanged.
bool VXVantorAnalysis::CalibrateSpectrumData(const std::string& calContext, double* values, unsigned long n,
                                             unsigned long type, VXAnalysisCalEngine*& engine, bool timeToMass) {
  VXAnalysisCalEngine* e = MakeEngine(calContext, type);
  if (!e) return false;
  for (unsigned long k = 0; k < n; ++k) values[k] = timeToMass ? e->TimeToMass(values[k]) : e->MassToTime(values[k]);
  engine = e;
  return true;
}

bool VXVantorAnalysis::GetSpectrumData(unsigned long i, double* x, double* y, unsigned long& count, double& first,
                                       double& last, VXAnalysisCalEngine*& engine, std::string* log) {
  // Lets MakeEngine show its message once more for this call.
  m_calWarned = false;
  const unsigned long n = GetRawSpectrumArrayLength(i);
  if (n == 0 || !x || !y) return false;
  _RawSpectrumHeaderStruct h;
  std::string bic, sp, cal, logText;
  unsigned long got = n;
  // The array lengths are not passed in, so x and y must each have room for
  // GetRawSpectrumArrayLength(i) values. A short read is an error, because the time axis below is
  // built for all n points.
  if (!ReadRawSpectrum(i, y, &got, &h, &bic, &sp, &cal, &logText, nullptr) || got != n) return false;
  const double step = h.BinSize();
  // The x array first holds times: a start time of 2.0 and a bin size of 0.5 give 2000, 2000.5,
  // 2001 and so on. The calibration step then overwrites them with masses.
  x[0] = 1000.0 * h.StartTime();
  for (unsigned long k = 1; k < n; ++k) x[k] = x[k - 1] + step;
  std::string recal;
  // A readable recalibration replaces the acquisition calibration; otherwise the one read with the
  // spectrum stays in use.
  if (ReadReCalEntry(i, &recal)) cal = std::move(recal);
  VXAnalysisCalEngine* e = nullptr;
  if (!CalibrateSpectrumData(cal, x, n, h.SpectrumType(), e, true)) return false;
  // From here on the caller owns the engine. The scalar outputs and the log are set from this
  // point, so after a failure they are unchanged, although x and y may already have been
  // overwritten.
  engine = e;
  count = n;
  first = x[0];
  last = x[n - 1];
  if (log) *log = std::move(logText);
  return true;
}
