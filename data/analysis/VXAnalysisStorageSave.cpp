// Saving into an existing compound analysis: result spectra and chromatograms, calibration entries, texts and
// configurations. Every replacement is written whole under a scratch name first and only then put in place of
// the old element, so a failed save leaves what was there.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/StorageElements.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "platform/core/Text.h"

#include <cfloat>
#include <cstring>

namespace {

// A replacement is written under this name first. Result names may not hold control characters, so it never
// meets one of them, nor any of the file's own element names.
const char* const kScratch = "\x1Fsaving";

// Serialises one layout struct at the tail of the buffer and leaves what is already there, so a
// stream image can be built piece by piece: a count first, then its entries.
template <class T>
void Append(std::vector<uint8_t>& out, const T& layout) {
  serial::ByteWriter w(out);
  WriteLayout(w, layout);
}

// Binds the scratch name, so callers name just the element to be replaced. The scratch handle must
// be freed before this is called, as the callers here do.
bool PutInPlace(VXStorageBase& parent, const std::string& name) { return PutElementInPlace(parent, kScratch, name); }

// Used both to clear what an earlier save left and to drop a failed one. A parent without an
// underlying storage is passed over.
void DestroyScratch(VXStorageBase& parent) {
  if (Storage* storage = parent.GetStorage()) storage->DestroyElement(Cp1252ToUtf16(kScratch));
}

}  // namespace

// Accepts 1 to 31 characters; 31 is the longest element name a compound file takes, and the four
// characters refused here are the ones it forbids in names.
bool VXAnalysisStorage::ValidResultName(const std::string& name) {
  if (name.empty() || name.size() > 31 || name.find_first_of("/\\:!") != std::string::npos) return false;
  // The cast matters where char is signed: an accented Cp1252 letter such as 0xE9 would be
  // negative there, fall below 0x20 and be refused.
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// Opens the parent read-write and creates it if that fails, so the first result saved into an
// analysis makes its own parent. Null means that the file is not open or that neither way worked.
VXSubStorage* VXAnalysisStorage::ResultParent(const char* parent) {
  if (!m_storage->IsOpen()) return nullptr;
  VXSubStorage* sub = m_storage->OpenSubStorage(parent, 0);
  if (!sub) sub = m_storage->CreateSubStorage(parent, 0);
  return sub;
}

// ---- result elements ----

BOOL VXAnalysisStorage::OpenTempElement(const std::string& parentName, const std::string& name, int mask, bool create) {
  // One temporary element is open at a time, held in m_temp, so opening another closes the one
  // before and drops it if it was not committed. A negative mask stands for a single stream,
  // anything else for a substorage with a fixed set of streams. The public CreateTemp and OpenTemp
  // overloads all come through here.
  CloseTemp();
  if (!m_storage->IsOpen() || !ValidResultName(name)) return FALSE;
  // Creating may make the parent, while opening must find it there and uses the file's own open
  // mode, so that a file opened read-only can still be read.
  VXSubStorage* parent = create ? ResultParent(parentName.c_str()) : m_storage->OpenSubStorage(parentName, OpenMode());
  if (!parent) return FALSE;
  // The parent is recorded before anything below can fail, because CloseTemp needs it to release
  // what was opened up to that point.
  TempElement& t = m_temp;
  t.parentName = parentName;
  t.name = name;
  t.parent = parent;
  if (create) {
    // What an interrupted save left goes first.
    parent->FreeSubStorage(kScratch);
    // The leftover may be a substorage or a stream, as both kinds of result use the same scratch
    // name, so handles of both kinds are released before the element is destroyed.
    parent->FreeStream(kScratch);
    DestroyScratch(*parent);
    // From here on CloseTemp takes the element for an unfinished one: it frees the scratch name,
    // not the result's name, and destroys it.
    t.created = true;
  }
  const std::string element = create ? kScratch : name;
  bool ok = true;
  if (mask < 0) {
    VXStream* stream = create ? parent->CreateStream(element) : parent->OpenStream(element, OpenMode());
    ok = stream != nullptr;
    // Filed under the result's name even while the element itself bears the scratch name, so
    // TempStream(name) finds it in both cases.
    if (ok) t.streams[name] = stream;
  } else {
    t.storage = create ? parent->CreateSubStorage(element, 0) : parent->OpenSubStorage(element, OpenMode());
    // The streams follow from the mask bits. Mask 0 gives anheader, index, spc, cal and log; mask
    // 5 adds cgm and msm. With bits 0x02 and 0x04 both set, bic is taken and msm left out.
    std::vector<const char*> names = {"anheader", "index", "spc"};
    if (mask & 0x01) names.push_back("cgm");
    if (mask & 0x02)
      names.push_back("bic");
    else if (mask & 0x04)
      names.push_back("msm");
    names.insert(names.end(), {"cal", "log"});
    ok = t.storage != nullptr;
    // Stops at the first stream that cannot be opened or created. The element then counts as
    // failed as a whole, so after a success TempStream returns non-null for the full set the mask
    // asked for.
    for (size_t i = 0; ok && i < names.size(); ++i) {
      VXStream* stream = create ? t.storage->CreateStream(names[i]) : t.storage->OpenStream(names[i], OpenMode());
      ok = stream != nullptr;
      if (ok) t.streams[names[i]] = stream;
    }
  }
  if (!ok) CloseTemp();
  return ok ? TRUE : FALSE;
}

// Keeps the low three bits, so the value stays between 0 and 7 and cannot turn into the negative
// mask that stands for a single stream.
BOOL VXAnalysisStorage::CreateTemp(const std::string& parent, const std::string& name, unsigned mask) {
  return OpenTempElement(parent, name, static_cast<int>(mask & 0x07), true);
}

BOOL VXAnalysisStorage::OpenTemp(const std::string& parent, const std::string& name, unsigned mask) {
  return OpenTempElement(parent, name, static_cast<int>(mask & 0x07), false);
}

// The overloads without a mask pass -1: the result is one stream directly under the parent, as
// result chromatograms are.
BOOL VXAnalysisStorage::CreateTemp(const std::string& parent, const std::string& name) {
  return OpenTempElement(parent, name, -1, true);
}

BOOL VXAnalysisStorage::OpenTemp(const std::string& parent, const std::string& name) {
  return OpenTempElement(parent, name, -1, false);
}

// The pointer belongs to the open temporary element and must not be used after CommitTemp or
// CloseTemp. A name outside the opened set gives null.
VXStream* VXAnalysisStorage::TempStream(const std::string& stream) const {
  const auto found = m_temp.streams.find(stream);
  return found == m_temp.streams.end() ? nullptr : found->second;
}

// Puts the created element in place of the result of that name. An element opened with OpenTemp
// has nothing to commit and counts as a write error. Whatever the outcome, the temporary element
// is closed afterwards.
BOOL VXAnalysisStorage::CommitTemp() {
  TempElement& t = m_temp;
  bool ok = t.parent && t.created;
  // The handles on the scratch element go before it is put in place. Clearing storage and streams
  // keeps CloseTemp from freeing them a second time.
  if (ok) {
    if (t.storage)
      t.parent->FreeSubStorage(kScratch);
    else
      t.parent->FreeStream(kScratch);
    t.storage = nullptr;
    t.streams.clear();
    ok = PutInPlace(*t.parent, t.name);
    // Once in place the element is no longer scratch. If putting it there failed, created stays
    // set and CloseTemp destroys the scratch element, leaving the old result as it was.
    if (ok) t.created = false;
  }
  if (!ok) m_lastError = ANERR_WRITE;
  CloseTemp();
  return ok ? TRUE : FALSE;
}

// Releases from the inside out: the element, then the scratch element if it was not committed,
// then the parent. With nothing open it merely resets m_temp, so error paths may call it without
// checking.
void VXAnalysisStorage::CloseTemp() {
  TempElement& t = m_temp;
  if (t.parent) {
    // The handle must be freed under the name it was opened with, which for an uncommitted element
    // is the scratch name.
    const std::string element = t.created ? kScratch : t.name;
    if (t.storage)
      t.parent->FreeSubStorage(element);
    else if (!t.streams.empty())
      t.parent->FreeStream(element);
    if (t.created) DestroyScratch(*t.parent);
    m_storage->FreeSubStorage(t.parentName);
  }
  t = TempElement{};
}

// An empty image counts as written, without a call to Write; a missing stream is a failure even
// then.
bool VXAnalysisStorage::WriteResultBytes(VXStream* stream, const std::vector<uint8_t>& bytes) {
  return stream && (bytes.empty() || stream->Write(bytes.data(), static_cast<DWORD>(bytes.size())));
}

BOOL VXAnalysisStorage::ReplaceStream(VXStorageBase& parent, const std::string& name, const std::vector<uint8_t>& bytes,
                                      VXStream** handle) {
  // The caller's handle on the old stream is given up first, as the element it refers to is about
  // to be replaced.
  if (handle && *handle) {
    parent.FreeStream(name);
    *handle = nullptr;
  }
  parent.FreeStream(kScratch);
  VXStream* scratch = parent.CreateStream(kScratch);
  bool ok = WriteResultBytes(scratch, bytes);
  // Freed whether or not the write succeeded: neither putting the element in place nor destroying
  // it may meet an open handle.
  parent.FreeStream(kScratch);
  if (ok) ok = PutInPlace(parent, name);
  if (!ok) DestroyScratch(parent);
  // Reopened after a failure too, and the caller then gets the old stream back. A caller that
  // passed a handle must therefore use the new value, which is null if the stream cannot be
  // opened.
  if (handle) *handle = parent.OpenStream(name, OpenMode());
  if (!ok) m_lastError = ANERR_WRITE;
  return ok ? TRUE : FALSE;
}

// ---- results ----

int VXAnalysisStorage::SaveResultSpectrum(const char* name, const double* x, const double* y, int n, const char* title,
                                          double first, double last, double constA, double constB, int centroid) {
  // CreateTemp stands last in the condition, so bad arguments are refused before anything is
  // created in the file. n must lie between 1 and kMaxPoints.
  if (!name || n <= 0 || static_cast<uint32_t>(n) > kMaxPoints || !x || !y || !CreateTemp("ResSpectrum", name, 0))
    return FALSE;

  const unsigned type = GetStorageType();
  _tagSPCHDR h;
  h.recordSize = 36;
  // Except in the flat MALDI type the header leaves the point count at 0; the index record's
  // subnpts holds it, and ReadResultSpectrum takes it from there.
  h.fnpts = type == ANALYSIS_MALDI_FLAT ? static_cast<uint32_t>(n) : 0;
  h.ffirst = first;
  h.flast = last;
  h.fnsub = 1;
  h.fdate = SpcDateNow();
  h.SetComment(title ? title : "");
  h.freserv[SPC_RES_RESULT_VALID] = 1;
  h.freserv[SPC_RES_RESULT_TYPE] = static_cast<uint8_t>(type);
  h.freserv[SPC_RES_STORAGE_VERSION] = static_cast<uint8_t>(m_mainHeader.version);
  h.freserv[SPC_RES_COMMON_X] = type == ANALYSIS_MALDI_FLAT ? 1 : 0;
  _tagSUBHDR record;
  // The exponent 0x80 marks the y values as 32-bit floats. ReadResultSpectrum tests for the same
  // value and would otherwise take their bits for integers.
  record.sub.subexp = static_cast<int8_t>(0x80);
  record.sub.subnpts = static_cast<uint32_t>(n);
  record.sub.subflag = centroid ? SUB_CENTROID : 0;
  tagCALIBHDR cal;
  cal.constA = constA;
  cal.constB = constB;
  SetFieldText(cal.name, "Acquisition Calibration");
  tagLOGSTC log;
  log.logsizd = 65;
  log.logsizm = 4096;
  log.logtxto = 64;

  // The images are built in memory before the first write, one for each stream that CreateTemp
  // makes for mask 0.
  std::vector<uint8_t> header, index, spc, calBytes, logBytes;
  Append(header, h);
  Append(index, record);
  {
    // First the x values as a block, then the y values, both narrowed to 32-bit floats. With 1000
    // points, y begins at byte 4000.
    serial::ByteWriter w(spc);
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(x[i]));
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(y[i]));
  }
  // A little-endian count of 1 stands in front of the single calibration entry. ReadResultSpectrum
  // skips these four bytes.
  calBytes = {1, 0, 0, 0};
  Append(calBytes, cal);
  Append(logBytes, log);
  // The first failed write closes the temporary element, which destroys the scratch copy; a result
  // already stored under this name is not touched until CommitTemp.
  for (auto [stream, bytes] : {std::pair{"anheader", &header}, std::pair{"index", &index}, std::pair{"spc", &spc},
                               std::pair{"cal", &calBytes}, std::pair{"log", &logBytes}}) {
    if (!WriteResultBytes(TempStream(stream), *bytes)) {
      m_lastError = ANERR_WRITE;
      CloseTemp();
      return FALSE;
    }
  }
  return CommitTemp();
}

// Without an engine, or with one that has fewer than two constants, 1.0 and 0.0 are stored, the
// same pair ReadResultSpectrum falls back on when the calibration cannot be read.
int VXAnalysisStorage::SaveSpecDataFile(const char* name, const double* x, const double* y, int n, const char* title,
                                        double first, double last, VXAnalysisCalEngine* engine, int centroid) {
  double constants[2] = {1.0, 0.0};
  if (engine && engine->GetNumCalConsts() >= 2) engine->GetCalConsts(constants);
  return SaveResultSpectrum(name, x, y, n, title, first, last, constants[0], constants[1], centroid);
}

// The array must hold at least two constants, since its length goes unread; a null array stores
// 1.0 and 0.0.
int VXAnalysisStorage::SaveSpecDataFile(const char* name, const double* x, const double* y, int n, const char* title,
                                        double first, double last, const double* constants, int, int centroid) {
  return SaveResultSpectrum(name, x, y, n, title, first, last, constants ? constants[0] : 1.0,
                            constants ? constants[1] : 0.0, centroid);
}

int VXAnalysisStorage::SaveChroDataFile(const char* name, const double* x, const double* y, int n, const char* title) {
  if (!name || !ValidResultName(name) || n <= 0 || static_cast<uint32_t>(n) > kMaxSpectra || !x || !y) return FALSE;
  // Works on a copy of the analysis's chromatogram header, so the fields changed for this result
  // do not reach m_chroHeader.
  _tagSPCHDR h = m_chroHeader;
  h.recordSize = 36;
  h.SetComment(title ? title : "");
  h.fnsub = 1;
  h.fnpts = static_cast<uint32_t>(n);
  h.fexp = 0;
  h.fdate = SpcDateNow();
  std::vector<uint8_t> bytes;
  // Twelve bytes a point for event, time and value, and 64 bytes for the block between times and
  // values.
  bytes.reserve(_tagSPCHDR::kSize + 64 + size_t(n) * 12);
  Append(bytes, h);
  {
    // After the header come n event words, n times, a 64-byte block (a zero word, the 32-byte
    // name, 28 zero bytes) and n values. For 100 points, counted from the end of the header, times
    // start at 400, the name at 804 and values at 864. ReadResultChromatogram uses the same
    // offsets, so both must change together.
    serial::ByteWriter w(bytes);
    for (int i = 0; i < n; ++i) w.u32(0);
    // Callers give minutes and the stream holds seconds: 2.5 is stored as 150. Reading divides by
    // 60 again.
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(x[i] * 60.0));
    w.u32(0);
    std::array<char, 32> field{};
    SetFieldText(field, name, 31);
    w.bytes(field.data(), field.size());
    for (int i = 0; i < 28; ++i) w.u8(0);
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(y[i]));
  }
  if (!CreateTemp("ResChro", name)) return FALSE;
  if (!WriteResultBytes(TempStream(name), bytes)) {
    m_lastError = ANERR_WRITE;
    CloseTemp();
    return FALSE;
  }
  return CommitTemp();
}

int VXAnalysisStorage::DeleteResultSpec(const std::string& name) {
  if (!m_storage->IsOpen() || name.empty()) return FALSE;
  return m_storage->DeleteObject("ResSpectrum", name);
}

int VXAnalysisStorage::DeleteResultChro(const std::string& name) {
  // The parent is opened read-write first, so an analysis without result chromatograms is refused
  // here.
  if (!m_storage->IsOpen() || name.empty() || !m_storage->OpenSubStorage("ResChro", 0)) return FALSE;
  return m_storage->DeleteObject("ResChro", name);
}

// A listing opens the result parent read-write unless it is open already, which a file opened read-only
// refuses (its results would list as none); there the parent is held open read-only for the listing. A save
// killed before it put its element in place leaves the element under the scratch name (the next save removes
// it); listings pass over it.
namespace {

BOOL ResultNames(VXStorage& storage, bool streams, const char* parent, std::vector<std::string>& out) {
  return ElementNamesBut(storage, streams, parent, kScratch, out) ? TRUE : FALSE;
}

// On failure the count is set to 0, so a caller that ignores the return value does not go on with
// an old number.
BOOL CountResults(VXStorage& storage, bool streams, const char* parent, unsigned long* count) {
  std::vector<std::string> names;
  const BOOL ok = storage.IsOpen() && ResultNames(storage, streams, parent, names);
  if (count) *count = ok ? names.size() : 0;
  return ok;
}

// A list longer than capacity is cut without a sign of it, and names beyond the found ones keep
// their old text. Callers size the array from the matching count method.
BOOL ListResults(VXStorage& storage, bool streams, const char* parent, std::string* names, unsigned capacity) {
  std::vector<std::string> found;
  if (!storage.IsOpen() || capacity == 0 || !ResultNames(storage, streams, parent, found)) return FALSE;
  for (size_t i = 0; i < found.size() && i < capacity; ++i) names[i] = found[i];
  return TRUE;
}

}  // namespace

// Result spectra are substorages and result chromatograms are streams, which is what the flag
// tells the listing helpers.
int VXAnalysisStorage::GetNumResultSpcs(unsigned long* count) {
  return CountResults(*m_storage, false, "ResSpectrum", count);
}

int VXAnalysisStorage::GetResultSpcList(std::string*& names, unsigned capacity) {
  return names ? ListResults(*m_storage, false, "ResSpectrum", names, capacity) : FALSE;
}

int VXAnalysisStorage::GetNumResultChros(unsigned long* count) {
  return CountResults(*m_storage, true, "ResChro", count);
}

int VXAnalysisStorage::GetResultChroList(std::string*& names, unsigned capacity) {
  return names ? ListResults(*m_storage, true, "ResChro", names, capacity) : FALSE;
}

// Reads nothing but the header, whose fnpts holds the point count SaveChroDataFile put there. size
// stays 0 on failure.
int VXAnalysisStorage::GetResultChroSize(const std::string& name, unsigned long& size, int) {
  size = 0;
  _tagSPCHDR h;
  uint8_t bytes[_tagSPCHDR::kSize];
  const bool ok = OpenTemp("ResChro", name) && ReadAt(TempStream(name), 0, bytes, sizeof bytes);
  if (ok) {
    serial::ByteReader r(bytes, sizeof bytes);
    ReadLayout(r, h);
    size = h.fnpts;
  }
  CloseTemp();
  return ok ? TRUE : FALSE;
}

// x and y must have room for the stored number of points, as no capacity is passed in. On success
// the caller gets a calibration engine carrying the result's own constants, and the header, base
// peak and centroid mark are kept for the getters. The engine argument is left alone when reading
// fails.
int VXAnalysisStorage::ReadResultSpectrum(double* x, double* y, unsigned long* count, const std::string& name,
                                          VXAnalysisCalEngine*& engine, std::string& title) {
  if (count) *count = 0;
  if (!m_storage->IsOpen() || !x || !y) return FALSE;
  if (!OpenTemp("ResSpectrum", name, 0)) return FALSE;
  auto close = [this]() { CloseTemp(); };
  VXStream *header = TempStream("anheader"), *index = TempStream("index"), *spc = TempStream("spc"),
           *cal = TempStream("cal");
  uint8_t bytes[_tagSPCHDR::kSize];
  _tagSPCHDR h;
  if (!ReadAt(header, 0, bytes, sizeof bytes)) {
    close();
    return FALSE;
  }
  {
    serial::ByteReader r(bytes, sizeof bytes);
    ReadLayout(r, h);
  }
  title = h.Comment();
  _tagSUBHDR record;
  index->SetFilePointer(0, FILE_BEGIN);
  const uint32_t recordSize = h.recordSize;
  // The size read from the file decides how many index bytes are read, so it is held between 36,
  // the size written on saving, and 4096. Types other than the ESI compound are refused.
  if (recordSize < 36 || recordSize > 4096 || GetStorageType() != ANALYSIS_ESI_COMPOUND) {
    close();
    return FALSE;
  }
  std::vector<uint8_t> rec(recordSize);
  if (!ReadAt(index, 0, rec.data(), recordSize)) {
    close();
    return FALSE;
  }
  {
    serial::ByteReader r(rec.data(), rec.size());
    ReadLayout(r, record);
  }
  m_resultSpecHeader = h;
  const uint32_t n = record.sub.subnpts;
  std::vector<float> xs(n);
  std::vector<uint32_t> ys(n);
  // The y block begins where the n x values end: for 1000 points at offset 0, at byte 4000. The
  // sums are made in 64 bits, so a large offset cannot wrap round.
  if (n == 0 || n > kMaxPoints || !ReadAt(spc, record.dataOffset, xs.data(), uint64_t{n} * 4) ||
      !ReadAt(spc, uint64_t{record.dataOffset} + uint64_t{n} * 4, ys.data(), uint64_t{n} * 4)) {
    close();
    return FALSE;
  }
  tagCALIBHDR entry;
  uint8_t calBytes[4 + tagCALIBHDR::kSize];
  // A calibration stream too short to read is no failure; the spectrum is then returned with the
  // constants 1.0 and 0.0.
  double constants[2] = {1.0, 0.0};
  if (ReadAt(cal, 0, calBytes, sizeof calBytes)) {
    serial::ByteReader r(calBytes + 4, tagCALIBHDR::kSize);
    ReadLayout(r, entry);
    constants[0] = entry.constA;
    constants[1] = entry.constB;
  }
  // With an acquisition engine at hand its copy takes the result's constants, so m_acqEngine keeps
  // its own. Otherwise a new engine is made and released to the caller.
  if (m_acqEngine) {
    engine = m_acqEngine->Copy();
    engine->SetCalConsts(constants);
  } else {
    auto fresh = std::make_unique<VXOspreyCalEngine>();
    fresh->SetCalConsts(constants);
    engine = fresh.release();
  }
  const bool centroid = (record.sub.subflag & SUB_CENTROID) != 0;
  // The first intensity of a profile spectrum is cleared before the base peak is sought, so it
  // cannot win over a positive one. Zero bits mean 0 as a float and as an integer alike.
  if (!centroid) ys[0] = 0;
  // Starts below ordinary values, so a spectrum of nothing but negative intensities still gets a
  // base peak. Of equal maxima the first one counts, as the comparison is strict.
  double hi = -DBL_MAX;
  m_resultBasePeakX = 0.0;
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = xs[i];
    y[i] = record.sub.subexp == static_cast<int8_t>(0x80) ? static_cast<double>(std::bit_cast<float>(ys[i]))
                                                          : static_cast<double>(ys[i]);
    if (y[i] > hi) hi = y[i], m_resultBasePeakX = x[i];
  }
  m_resultBasePeakY = hi;
  m_resultCentroid = centroid ? TRUE : FALSE;
  if (count) *count = n;
  close();
  return TRUE;
}

// Answers from the header kept by the last ReadResultSpectrum; nothing is read from the file, and
// TRUE comes back even before a spectrum was read.
int VXAnalysisStorage::ReadResultSpectrumXRange(double* low, double* high) {
  if (low) *low = m_resultSpecHeader.ffirst;
  if (high) *high = m_resultSpecHeader.flast;
  return TRUE;
}

void VXAnalysisStorage::GetResultSpectrumBasePeak(double* x, double* y) {
  if (x) *x = m_resultBasePeakX;
  if (y) *y = m_resultBasePeakY;
}

// Returns the number of points, or 0 on failure. The output arrays are optional and a null one is
// skipped; those given must hold the stored number of points, which GetResultChroSize tells
// beforehand.
unsigned VXAnalysisStorage::ReadResultChromatogram(double* times, double* scans, double* values, unsigned long* events,
                                                   const std::string& name, std::string& title) {
  if (!m_storage->IsOpen() || GetStorageType() == ANALYSIS_MALDI_COMPOUND) return 0;
  OpenTemp("ResChro", name);
  VXStream* stream = TempStream(name);
  auto done = [this](unsigned n) {
    CloseTemp();
    return n;
  };
  uint8_t bytes[_tagSPCHDR::kSize];
  if (!ReadAt(stream, 0, bytes, sizeof bytes)) return done(0);
  _tagSPCHDR h;
  serial::ByteReader r(bytes, sizeof bytes);
  ReadLayout(r, h);
  title = h.Comment();
  const uint64_t n = h.fnpts;
  // The count comes from the file, so it is checked before the buffers are sized by it.
  if (n == 0 || n > kMaxSpectra) return done(0);
  std::vector<uint32_t> ev(n);
  std::vector<float> t(n), v(n);
  // One byte more than is read, so a name filling its 32 bytes still ends in a zero.
  char traceName[33] = {};
  const uint64_t at = _tagSPCHDR::kSize;
  // Events, times, name and values at the offsets SaveChroDataFile writes. The 4 skips the zero
  // word before the name, the 64 the whole block before the values.
  if (!ReadAt(stream, at, ev.data(), n * 4) || !ReadAt(stream, at + n * 4, t.data(), n * 4) ||
      !ReadAt(stream, at + n * 8 + 4, traceName, 32) || !ReadAt(stream, at + n * 8 + 64, v.data(), n * 4))
    return done(0);
  m_resultChroName = traceName;
  m_resultChroMin = DBL_MAX;
  m_resultChroMax = -DBL_MAX;
  for (uint64_t i = 0; i < n; ++i) {
    // A first time not below the second is replaced by 0: stored seconds 30, 12, 24 come out as
    // 0.0, 0.2, 0.4 minutes. A single point has no neighbour to compare with and keeps its time.
    if (times) times[i] = (i == 0 && n >= 2 && t[0] >= t[1]) ? 0.0 : t[i] / 60.0;
    if (scans) scans[i] = static_cast<double>(i + 1);
    if (events) events[i] = ev[i];
    if (values) values[i] = v[i];
    if (v[i] < m_resultChroMin) m_resultChroMin = v[i];
    if (v[i] > m_resultChroMax) m_resultChroMax = v[i];
  }
  return done(static_cast<unsigned>(n));
}

// This and the two getters below answer from the last chromatogram that ReadResultChromatogram
// read to the end; a failed read leaves the earlier values standing.
int VXAnalysisStorage::GetResultChroName(std::string& name) {
  name = m_resultChroName;
  return TRUE;
}
int VXAnalysisStorage::GetResultChroMax(double& value) {
  value = m_resultChroMax;
  return TRUE;
}
int VXAnalysisStorage::GetResultChroMin(double& value) {
  value = m_resultChroMin;
  return TRUE;
}

// ---- calibration entries ----

BOOL VXAnalysisStorage::AppendCalEntry(const std::vector<uint8_t>& entry) {
  // A file just created has an empty stream: its first entry is entry 0. A count that cannot be read is never
  // taken for none, so a damaged stream is left as it is.
  uint32_t count = 0;
  if (!CalEntryCount(m_cal, count)) return FALSE;
  // The entry goes in behind the last one first; only then does the count take it in. An empty stream first
  // gets a count of none to stand in front of it.
  const DWORD end = m_cal->GetSize();
  // An empty stream gets four zero bytes and the entry in one write, after which the count becomes
  // 1. In a stream that has entries, the new one alone is added.
  std::vector<uint8_t> bytes(end == 0 ? 4 : 0, 0);
  bytes.insert(bytes.end(), entry.begin(), entry.end());
  if (m_cal->SetFilePointer(static_cast<LONG>(end), FILE_BEGIN) != end ||
      !m_cal->Write(bytes.data(), static_cast<DWORD>(bytes.size()))) {
    // Cuts off whatever part of the entry was written, so the stream ends where it did before.
    m_cal->SetSize(end);
    m_lastError = ANERR_WRITE;
    return FALSE;
  }
  const uint32_t next = count + 1;
  // Overwrites the four count bytes at the front; the entries behind them are not moved.
  if (m_cal->SetFilePointer(0, FILE_BEGIN) != 0 || !m_cal->Write(&next, 4)) {
    m_lastError = ANERR_WRITE;
    return FALSE;
  }
  m_cal->FlushFileBuffers();
  return TRUE;
}

// Stores the constants of the current calibration engine; the text argument is not used. Types
// other than the two compound ones are refused.
int VXAnalysisStorage::SaveNewCalibConst(const char*) {
  if (!m_storage->IsOpen() || !m_calEngine) return FALSE;
  // A recalibration stands behind the acquisition calibration, entry 0. Written into a file without one it would
  // become entry 0 itself, and the file would reopen as never recalibrated: such a file is left as it is.
  uint32_t count = 0;
  if (!CalEntryCount(m_cal, count) || count == 0) return FALSE;
  std::vector<uint8_t> entry;
  const unsigned type = GetStorageType();
  if (type == ANALYSIS_ESI_COMPOUND) {
    // The ESI entry has a fixed size and holds two constants, which stay 0 if the engine has fewer
    // than two.
    tagCALIBHDR h;
    double constants[2] = {0.0, 0.0};
    if (m_calEngine->GetNumCalConsts() >= 2) m_calEngine->GetCalConsts(constants);
    h.constA = constants[0];
    h.constB = constants[1];
    SetFieldText(h.name, "Analysis");
    Append(entry, h);
  } else if (type == ANALYSIS_MALDI_COMPOUND) {
    // The MALDI entry varies in length: a four-byte text length, then the engine's context text
    // without a terminating zero.
    const std::string text = CalContextOf(m_calEngine.get());
    serial::ByteWriter w(entry);
    w.u32(static_cast<uint32_t>(text.size()));
    w.bytes(text.data(), text.size());
  } else {
    return FALSE;
  }
  return AppendCalEntry(entry);
}

// Takes the constants from the caller, at least two of them. Unlike the overload above it also
// writes into a stream without entries, where the entry becomes entry 0. For types other than the
// two compound ones it reports success and writes nothing.
int VXAnalysisStorage::SaveNewCalibConst(const double* constants) {
  if (!m_storage->IsOpen() || !constants) return FALSE;
  const unsigned type = GetStorageType();
  if (type == ANALYSIS_MALDI_COMPOUND) return FALSE;
  if (type != ANALYSIS_ESI_COMPOUND) return TRUE;
  tagCALIBHDR h;
  h.constA = constants[0];
  h.constB = constants[1];
  SetFieldText(h.name, "Analysis");
  std::vector<uint8_t> entry;
  Append(entry, h);
  return AppendCalEntry(entry);
}

// ---- texts ----

int VXAnalysisStorage::SaveText(const char* name, VXStream*& handle, const std::string& text) {
  if (!m_storage->IsOpen()) return FALSE;
  // Settings and labels are stored on every close: a text the stream holds already leaves the file's bytes as
  // they are.
  if (handle && !handle->IsReadOnly() && handle->GetSize() == text.size()) {
    std::string stored(text.size(), '\0');
    if (text.empty() || (ReadAt(handle, 0, stored.data(), stored.size()) && stored == text)) return TRUE;
  }
  // Replaced as a whole element, so a shorter text leaves no tail of the longer one behind it.
  return ReplaceStream(*m_storage, name, std::vector<uint8_t>(text.begin(), text.end()), &handle);
}

int VXAnalysisStorage::SaveSettingsData(const std::string& text) { return SaveText("settings", m_settings, text); }
int VXAnalysisStorage::SaveSpecPeakLabel(const std::string& text) {
  return SaveText("specpeaklabel", m_specLabel, text);
}
// Chromatogram labels are refused for the MALDI compound type, the other two texts are not.
int VXAnalysisStorage::SaveChroPeakLabel(const std::string& text) {
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return FALSE;
  return SaveText("chropeaklabel", m_chroLabel, text);
}

// ---- configurations ----

BOOL VXAnalysisStorage::ReplaceConfigStream(const std::vector<uint8_t>& image) {
  // The name is asked of the open handle, because ReplaceStream gives that handle up before it
  // needs the name. Callers must have checked that m_config is not null.
  std::string name;
  m_config->GetName(&name);
  return ReplaceStream(*m_raw, name, image, &m_config);
}

// Finds the segment's substorage under the raw data or creates it. The caller hands it back with
// FreeSubStorage on m_raw and must not use the pointer after that.
VXSubStorage* VXAnalysisStorage::SegmentSubStorage(const std::string& segment) {
  if (!m_storage->IsOpen() || !m_raw || segment.empty()) return nullptr;
  VXSubStorage* sub = m_raw->OpenSubStorage(segment, 0);
  if (!sub) sub = m_raw->CreateSubStorage(segment, 0);
  return sub;
}

int VXAnalysisStorage::SaveConfiguration(std::string segment, const VXMsMethod* method) {
  VXSubStorage* sub = method ? SegmentSubStorage(segment) : nullptr;
  if (!sub) return FALSE;
  std::vector<uint8_t> image;
  // FileImage reports failure by throwing an int. It runs before the stored stream is touched, so
  // a method that cannot be turned into an image leaves the old one in place.
  try {
    image = method->FileImage();
  } catch (int) {
    return FALSE;
  }
  const BOOL ok = !image.empty() && ReplaceStream(*sub, "msm", image, nullptr);
  m_raw->FreeSubStorage(segment);
  // Segment methods held in memory are dropped even when the save failed, so a method from before
  // the call is not taken for what the segment now holds.
  m_segmentMsMethods.clear();
  return ok;
}

int VXAnalysisStorage::SaveConfiguration(std::string segment, const LcMethod* method) {
  VXSubStorage* sub = method ? SegmentSubStorage(segment) : nullptr;
  if (!sub) return FALSE;
  // An LC method fills a substorage, not a stream, so the steps of ReplaceStream are repeated here
  // at that level: clear the leftovers, save under the scratch name, free the handle, put in
  // place.
  sub->FreeSubStorage(kScratch);
  DestroyScratch(*sub);
  VXSubStorage* scratch = sub->CreateSubStorage(kScratch, 0);
  // Save is not declared const, hence the cast.
  bool ok = scratch && const_cast<LcMethod*>(method)->Save(*scratch);
  sub->FreeSubStorage(kScratch);
  if (ok) ok = PutInPlace(*sub, "lcm");
  if (!ok) DestroyScratch(*sub);
  m_raw->FreeSubStorage(segment);
  m_segmentLcMethods.clear();
  return ok ? TRUE : FALSE;
}

int VXAnalysisStorage::SaveConfiguration(const VXMsMethod* method) {
  if (!m_storage->IsOpen() || !m_config || !method) return FALSE;
  std::vector<uint8_t> image;
  try {
    image = method->FileImage();
  } catch (int) {
    return FALSE;
  }
  // An empty image counts as a failure and does not replace the stored configuration.
  return !image.empty() && ReplaceConfigStream(image) ? TRUE : FALSE;
}

int VXAnalysisStorage::SaveConfiguration(const CInstrumentConfig* config) {
  if (!m_storage->IsOpen() || !m_config || !config) return FALSE;
  const std::vector<uint8_t> image = const_cast<CInstrumentConfig*>(config)->FileImage();
  return !image.empty() && ReplaceConfigStream(image) ? TRUE : FALSE;
}

// ---- writing a new analysis from another source ----

int VXAnalysisStorage::OpenSpecFile(const char* path, int, const std::string& version, unsigned long segments) {
  // Needs an object that has opened no analysis yet; an open or initialised one is refused and
  // left unchanged.
  if (!path || m_initialised || m_storage->IsOpen()) return FALSE;
  // After a failure part way through, the file just begun is marked for deletion, so no half-made
  // analysis stays behind.
  auto fail = [this]() {
    if (m_storage->IsOpen()) m_storage->MarkForDelete();
    return FALSE;
  };
  if (!CreateMain(path, "RawData") || !CreateSub(0xF1)) return fail();
  m_softwareVersion = version;
  // The announced number of segments is capped at kMaxSpectra before it is narrowed to 32 bits.
  if (!InitStorage(static_cast<uint32_t>(std::min<unsigned long>(segments, kMaxSpectra)), ANALYSIS_ESI_COMPOUND))
    return fail();
  // The three text streams start out at a fixed size filled with zeros.
  const std::vector<uint8_t> zeros(kTextStreamSize, 0);
  for (VXStream* text : {m_settings, m_specLabel, m_chroLabel})
    if (!text || !text->Write(zeros.data(), kTextStreamSize)) return fail();
  std::vector<uint8_t> header, spectra;
  Append(header, m_mainHeader);
  Append(spectra, m_specHeader);
  if (!writeToFile("Header", m_path.c_str(), kStart, m_header, header.data(), static_cast<unsigned>(header.size())) ||
      !writeToFile("Header", m_path.c_str(), kStart, m_anHeader, spectra.data(), static_cast<unsigned>(spectra.size())))
    return fail();
  return TRUE;
}

// Updates the header in memory and writes it over the one at the start of its stream. The comment
// is cut to 129 characters and a negative count becomes 0. Fields not set here, such as the log
// offset from SaveLogData, are written as they stand.
int VXAnalysisStorage::SaveSpecAnalysisHeader(int count, double first, double last, const char* comment) {
  if (!m_anHeader) return FALSE;
  m_specHeader.SetComment(std::string(comment ? comment : "").substr(0, 129));
  m_specHeader.ffirst = first;
  m_specHeader.flast = last;
  m_specHeader.fnsub = static_cast<uint32_t>(std::max(count, 0));
  m_specHeader.fdate = SpcDateNow();
  std::vector<uint8_t> image;
  Append(image, m_specHeader);
  return writeToFile("Header", m_path.c_str(), kStart, m_anHeader, image.data(), static_cast<unsigned>(image.size()));
}

int VXAnalysisStorage::SaveSpecData(const double* x, const double* y, int n, int number, int centroid, unsigned byte29,
                                    unsigned byte30, std::string* segmentId, int corrected) {
  // A spectrum without points is allowed: it gets an index record but adds nothing to the spectrum
  // stream.
  if (!m_spc || !m_indexStream || n < 0 || static_cast<uint32_t>(n) > kMaxPoints || (n > 0 && (!x || !y))) return FALSE;
  _tagSUBHDR& record = m_curSpec;
  // Taken before the values are appended, so it is where they will begin. A first spectrum of 500
  // points takes 4000 bytes, which puts the second at offset 4000.
  record.dataOffset = m_spc->GetSize();
  record.sub.subnpts = static_cast<uint32_t>(n);
  record.sub.subindx = static_cast<uint16_t>(number);
  record.sub.subexp = static_cast<int8_t>(0x80);
  // The record is a member that is reused from call to call, so with byte29 at 0 the segment and
  // event of the spectrum before stay in it.
  if (byte29 != 0) {
    record.sub.subsegment = static_cast<uint8_t>(byte29);
    record.sub.subevent = static_cast<uint8_t>(byte30);
  }
  // Each spectrum carries its own centroid mark: a profile spectrum after a centroided one is no centroid.
  record.sub.subflag = static_cast<uint8_t>((centroid ? SUB_CENTROID : 0) | (corrected ? SUB_NO_SATURATION : 0));
  std::vector<uint8_t> index, values;
  Append(index, record);
  {
    serial::ByteWriter w(values);
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(x[i]));
    for (int i = 0; i < n; ++i) w.f32(static_cast<float>(y[i]));
  }
  const BOOL ok =
      writeToFile("Index", m_path.c_str(), kEnd, m_indexStream, index.data(), static_cast<unsigned>(index.size())) &&
      (values.empty() ||
       writeToFile("Spectrum", m_path.c_str(), kEnd, m_spc, values.data(), static_cast<unsigned>(values.size())));
  if (segmentId && (!m_segments.empty() || m_segmentHeader.count > 0)) {
    // Cut before it is stored and compared, so a long id is measured against the same shortened
    // form on the next call.
    const std::string id = segmentId->substr(0, 11);
    auto open = [&](uint32_t segment) {
      // More segments than announced: the table grows rather than writing past it.
      if (segment >= m_segments.size()) m_segments.resize(segment + 1);
      SEGMENTRECORD_V40& s = m_segments[segment];
      SetFieldText(s.name, id);
      // Segments count spectra from 1 while number counts from 0. The last spectrum is set too, so
      // a segment of one spectrum is complete at once.
      s.firstSpectrum = s.lastSpectrum = static_cast<uint32_t>(number) + 1;
      std::fill(s.acquisition.begin(), s.acquisition.begin() + 32, 0);
      m_recordingSegment = segment;
    };
    // A segment is a run of neighbouring spectra with the same id. Ids A, A, B for numbers 0 to 2
    // give segment 0 with spectra 1 to 2 and segment 1 with spectrum 3; an A after that opens
    // segment 2. Recording has to start at number 0, and the table stays in memory until
    // SaveSpecSectionHeader writes it.
    if (number == 0)
      open(0);
    else if (id == FieldText(m_segments[m_recordingSegment].name))
      m_segments[m_recordingSegment].lastSpectrum = static_cast<uint32_t>(number) + 1;
    else
      open(m_recordingSegment + 1);
  }
  return ok;
}

int VXAnalysisStorage::SaveLogData(double a, double b) {
  if (!m_anHeader) return FALSE;
  // Up to ten significant digits for the first constant and six for the second: 1.23456789 is kept
  // whole in the first and becomes 1.23457 in the second.
  const std::string lineA = StringPrintf("CalAcqConstA=%.*g\r\n", 10, a);
  const std::string lineB = StringPrintf("CalAcqConstB=%.*g\r\n", 6, b);
  // The log goes behind what the stream holds now, so its size before the append is the log's
  // offset.
  m_specHeader.flogoff = m_anHeader->GetSize();
  std::vector<uint8_t> block;
  // The length covers both lines and the closing zero. For constants 1.5 and 0 that is 18 + 16 + 1
  // = 35 bytes.
  Append(block, tagLOGSTC::ForText(static_cast<uint32_t>(lineA.size() + lineB.size() + 1)));
  block.insert(block.end(), lineA.begin(), lineA.end());
  block.insert(block.end(), lineB.begin(), lineB.end());
  block.push_back(0);
  std::vector<uint8_t> header;
  Append(header, m_specHeader);
  // The header with the new offset is written once the block is there, so the stored offset does
  // not point at a log whose write failed.
  return writeToFile("Log", m_path.c_str(), kEnd, m_anHeader, block.data(), static_cast<unsigned>(block.size())) &&
         writeToFile("Header", m_path.c_str(), kStart, m_anHeader, header.data(), static_cast<unsigned>(header.size()));
}

// Writes the segment table that SaveSpecData filled, so it belongs after the last spectrum. The
// count is the table's size, which includes announced segments that received no spectrum.
int VXAnalysisStorage::SaveSpecSectionHeader() {
  if (!m_raw) return FALSE;
  if (!m_section) m_section = m_raw->CreateStream("SpecSegment");
  if (!m_section) return FALSE;
  m_segmentHeader.count = static_cast<uint32_t>(m_segments.size());
  std::vector<uint8_t> image;
  Append(image, m_segmentHeader);
  for (const SEGMENTRECORD_V40& record : m_segments) Append(image, record);
  return writeToFile("Section", m_path.c_str(), kStart, m_section, image.data(), static_cast<unsigned>(image.size()));
}

// ---- raw streams written back as bytes ----

int VXAnalysisStorage::SaveRawStream(VXStream* stream, const unsigned char* data, unsigned size) {
  // Null data is accepted with a size of 0. The bytes go in as they are, from the start of the
  // stream, without a check of their layout.
  if (!m_storage->IsOpen() || !stream || (size > 0 && !data)) return FALSE;
  return writeToFile("Raw", m_path.c_str(), kStart, stream, data, size);
}

int VXAnalysisStorage::SaveRawChroData(unsigned char* data, unsigned size) {
  // Channels still read from the stream keep the values they had.
  if (!LoadChannels()) return FALSE;
  return SaveRawStream(m_cgm, data, size);
}
int VXAnalysisStorage::SaveRawCalibData(unsigned char* data, unsigned size) { return SaveRawStream(m_cal, data, size); }
int VXAnalysisStorage::SaveRawLogData(unsigned char* data, unsigned size) {
  return SaveRawStream(m_logStream, data, size);
}

int VXAnalysisStorage::SaveRawConfiguration(std::string segment, unsigned char* data, unsigned size) {
  VXSubStorage* sub = SegmentSubStorage(segment);
  if (!sub) return FALSE;
  // The old stream's handle is released before the stream is created anew under the same name.
  sub->FreeStream("bic");
  VXStream* bic = sub->CreateStream("bic");
  const int ok = bic ? SaveRawStream(bic, data, size) : FALSE;
  // The segment is released whether or not the write succeeded; sub and bic must not be used from
  // here on.
  m_raw->FreeSubStorage(segment);
  return ok;
}

int VXAnalysisStorage::SaveRawSegmentData(unsigned char* data, unsigned size) {
  if (!m_storage->IsOpen() || !m_raw) return FALSE;
  if (!m_section) m_section = m_raw->CreateStream("spcsection");
  return SaveRawStream(m_section, data, size);
}

// Builds the section from the caller's records, a header with the count and then the records in
// order, and passes it on as raw bytes. A count of 0 writes the header alone. The table in
// m_segments is neither used nor changed.
int VXAnalysisStorage::SaveRawSegmentData(const SEGMENTRECORD_V40*& records, const unsigned& count) {
  if (count > 0 && !records) return FALSE;
  SegmentSectionHeader header;
  header.count = count;
  std::vector<uint8_t> image;
  Append(image, header);
  for (unsigned i = 0; i < count; ++i) Append(image, records[i]);
  return SaveRawSegmentData(image.data(), static_cast<unsigned>(image.size()));
}
