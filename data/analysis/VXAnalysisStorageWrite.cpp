// Recording an acquisition into a compound analysis file: only the points are written per spectrum; the index,
// chromatogram, calibration, segments and log are written once when the run ends.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/CAcquParameter.h"
#include "data/records/VXMsMethod.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"
#include "VXUtil/src/LogFile.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Serves twice: it is the trace array size requested at the start of an ESI run, and the most
// points the chromatogram stream receives when it is saved.
constexpr uint32_t kMaxChroPoints = 100000;

// Adds the serialised layout to the end of out, so a stream image is built by successive calls.
// Callers that reuse a buffer must clear it first.
template <class T>
void Append(std::vector<uint8_t>& out, const T& layout) {
  serial::ByteWriter w(out);
  WriteLayout(w, layout);
}

std::string Lower(std::string text) {
  // tolower takes an int in the unsigned char range, so a negative char has to be converted before
  // the call.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Copies text between fixed fields of different sizes. The target is zeroed first and at most N -
// 1 characters are taken, so it always ends in a zero: a 4-byte field keeps 3 characters of a
// longer name. The source needs no terminator, because M bounds the loop.
template <size_t N, size_t M>
void CopyText(std::array<char, N>& to, const std::array<char, M>& from) {
  to.fill('\0');
  const size_t n = std::min(N - 1, M);
  for (size_t i = 0; i < n && from[i] != '\0'; ++i) to[i] = from[i];
}

}  // namespace

// ---- helpers ----

// Progress and failure notes of a recording go to its log only: the library never writes to standard output, and
// a recorder without a log keeps them to itself.
void VXAnalysisStorage::DiagnosticMessage(const std::string& text) {
  if (!m_recordingLog) return;
  char date[16], clock[16];
  const time_t now = time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%m/%d/%y", &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
  // Log reports failure by throwing an int. It is caught here so that a log that cannot be written
  // does not end the recording.
  try {
    m_recordingLog->Log("%s %s - %s\n", date, clock, text.c_str());
  } catch (int code) {
    std::fprintf(stderr, "Unable to write to log file due to Error %d\n", code);
  }
}

// Common path for the end-of-run streams. The two name arguments are ignored; position, stream and
// data decide what happens. A null or closed stream, a failed seek and a failed write all end the
// same way, with ANERR_WRITE set and FALSE returned.
BOOL VXAnalysisStorage::writeToFile(const char*, const char*, Positioning where, VXStream* stream, const void* data,
                                    unsigned size) {
  DiagnosticMessage(StringPrintf("VXAnalysisStorage::writeToFile -> Writting %d BYTES to IStorage\n", size));
  bool ok = stream && stream->IsOpen();
  // kCurrent skips the seek and writes where the stream stands. 0xFFFFFFFF is the failure value of
  // SetFilePointer.
  if (ok && where != kCurrent) ok = stream->SetFilePointer(0, where == kEnd ? FILE_END : FILE_BEGIN) != 0xFFFFFFFFu;
  if (ok) ok = stream->Write(data, size);
  if (!ok) {
    DiagnosticMessage("VXAnalysisStorage::writeToFile -> IStorage Write Failed\n");
    m_lastError = ANERR_WRITE;
    return FALSE;
  }
  DiagnosticMessage(StringPrintf("VXAnalysisStorage::writeToFile -> %d BYTES written to IStorage\n", size));
  return TRUE;
}

// Checks free space against m_spaceToWrite, a running reserve in megabytes for data still to be
// written. The reserve changes only when the check passes, so a refused request leaves it as it
// was. An unknown kind returns FALSE without setting m_lastError.
int VXAnalysisStorage::CheckDiskSpace(unsigned kind, unsigned bytes) {
  constexpr double M = 1048576.0;
  double freeMB = 0.0;
  // If free space cannot be read it counts as zero, which makes the request fail rather than pass
  // unchecked.
  if (!GetDiskFreeSpaceMB(m_dataDrive.empty() ? "." : m_dataDrive.c_str(), freeMB)) freeMB = 0.0;
  double required = 0.0;
  bool fits = false;
  switch (kind) {
    case 0:
      // Start of a run: the whole requirement becomes the new reserve. With 5 MB already reserved
      // and bytes of 0, about 5.25 MB must be free.
      required = m_spaceToWrite + (bytes + 263572.0) / M;
      fits = freeMB > required;
      if (fits) m_spaceToWrite = required;
      break;
    case 1:
      // One spectrum: its points need room now, but only 176 bytes join the reserve, because
      // points already written show up as reduced free space. For 1000 points, 8176 bytes are
      // required and the reserve grows by 176.
      required = bytes / M + 176.0 / M;
      fits = required + m_spaceToWrite < freeMB;
      if (fits) m_spaceToWrite += 176.0 / M;
      break;
    case 2:
      required = (bytes + 272.0) / M;
      fits = required + m_spaceToWrite < freeMB;
      // Here half of the bytes stay reserved after the check: 4000 bytes require 4272 and add 2272
      // to the reserve.
      if (fits) m_spaceToWrite += (bytes / 2.0 + 272.0) / M;
      break;
    default:
      return FALSE;
  }
  if (fits) return TRUE;
  m_lastError = ANERR_DISK_SPACE;
  return FALSE;
}

// ---- creation ----

BOOL VXAnalysisStorage::CreateMain(const std::string& path, const std::string& name) {
  // A storage that is already open is used as it is; path is then only remembered in m_path.
  if (!m_storage->IsOpen() && !m_storage->Create(path)) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  m_path = path;
  m_raw = m_storage->CreateSubStorage(name, 0);
  // Creation fails if the substorage cannot be made anew, so opening one of that name is tried
  // before giving up.
  if (!m_raw) m_raw = m_storage->OpenSubStorage(name, 0);
  if (!m_raw) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  // The point stream is the one stream needed while spectra arrive, so it is created here;
  // CreateSub makes the others at the end of the run.
  m_spc = m_raw->CreateStream("spc");
  if (!m_spc) {
    m_lastError = ANERR_CREATE;
    m_storage->MarkForDelete();
    return FALSE;
  }
  return TRUE;
}

// Creates the end-of-run streams selected by mask. The main header, settings and label streams sit
// in the root storage, the rest beside the points in m_raw. CreateMain must have succeeded first,
// since m_raw comes from there.
BOOL VXAnalysisStorage::CreateSub(unsigned mask) {
  if (!(m_header = m_storage->CreateStream("header"))) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  // Shared exit for failures inside m_raw: it marks the file for deletion and, when asked, frees
  // the point stream and clears m_spc so that the pointer is not used afterwards.
  auto failRaw = [this](bool closeSpc) {
    m_lastError = ANERR_CREATE;
    m_storage->MarkForDelete();
    if (closeSpc && m_raw) {
      m_raw->FreeStream("spc");
      m_spc = nullptr;
    }
    return FALSE;
  };
  if (!m_raw || !(m_anHeader = m_raw->CreateStream("anheader"))) return failRaw(false);
  if ((mask & kMaskSection) && !(m_section = m_raw->CreateStream("spcsection"))) return failRaw(false);
  if (!(m_indexStream = m_raw->CreateStream("index"))) return failRaw(true);
  if (!(m_cal = m_raw->CreateStream("cal"))) return failRaw(true);
  if (!(m_logStream = m_raw->CreateStream("log"))) return failRaw(true);
  if ((mask & kMaskChro) && !(m_cgm = m_raw->CreateStream("cgm"))) return failRaw(true);
  if ((mask & kMaskBic) && !(m_config = m_raw->CreateStream("bic"))) return failRaw(true);
  // bic and msm share m_config, so only one of them can exist; if both bits are set, bic wins.
  if (!(mask & kMaskBic) && (mask & kMaskMsm) && !(m_config = m_raw->CreateStream("msm"))) return failRaw(true);
  if (mask & kMaskSettings) {
    if (!(m_settings = m_storage->CreateStream("settings"))) {
      m_lastError = ANERR_CREATE;
      return FALSE;
    }
  }
  // The label streams are optional: a failed creation leaves a null pointer, which
  // TerminateAnalysis skips.
  if (mask & kMaskSpecLabel) m_specLabel = m_storage->CreateStream("specpeaklabel");
  if (mask & kMaskChroLabel) m_chroLabel = m_storage->CreateStream("chropeaklabel");
  return TRUE;
}

// Chooses the file name, sets m_path and m_dataDrive, and creates the folder. It has to run before
// CheckDiskSpace, which measures the drive found here.
BOOL VXAnalysisStorage::BuildStorageName(std::string folder, const std::string& name, std::string& fileName,
                                         bool numbered) {
  if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  const size_t sep = folder.find_first_of("\\/");
  // The drive is the text before the first separator: "D:\Data\Run" gives "D:", while "/data/run"
  // gives an empty string that becomes "/".
  m_dataDrive = sep == std::string::npos ? folder : folder.substr(0, sep);
  if (m_dataDrive.empty()) m_dataDrive = "/";
  if (!CreateFolderPath(folder)) {
    m_lastError = ANERR_FOLDER;
    GetSystemError(static_cast<unsigned long>(errno), m_systemIoError);
    return FALSE;
  }
  const std::string base = NativePath((folder + "\\" + name).c_str());
  if (!numbered) {
    fileName = name + ".dat";
  } else {
    // The new number is one above the highest in use, so gaps are not refilled: with run001.dat
    // and run007.dat present the next file is run008.dat. Names are compared in lower case, and
    // with no match numbering starts at 001.
    long highest = 0;
    const std::string lowerName = Lower(name);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((base + "*.dat").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::string lower = Lower(found.cFileName);
        const size_t at = lower.find(lowerName);
        // In a do-while loop, continue jumps to the condition, so FindNextFileA still advances
        // past a skipped file.
        if (at == std::string::npos || lower.find(".dat") == std::string::npos) continue;
        highest = std::max(highest, static_cast<long>(CrtAtoi(lower.c_str() + at + lowerName.size())));
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    fileName = StringPrintf("%s%03d%s", name.c_str(), static_cast<int>(highest + 1), ".dat");
  }
  m_path = NativePath((folder + "\\" + fileName).c_str());
  // Creating replaces a file of that name: an earlier run is never overwritten.
  if (GetFileAttributesA(ResolvePathNoCase(m_path).c_str()) != INVALID_FILE_ATTRIBUTES) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  return TRUE;
}

// Resets the state of a run and fills the header templates. Everything set on m_specHeader before
// this call is lost, and m_curSpec becomes the starting point for the first spectrum record.
BOOL VXAnalysisStorage::InitStorage(uint32_t segments, unsigned type) {
  m_specHeader = _tagSPCHDR{};
  m_curSpec = _tagSUBHDR{};
  m_chroHeader = _tagSPCHDR{};
  m_chroSubHeader = tagSUBCHROHDR{};
  _tagSPCHDR& h = m_specHeader;
  h.recordSize = 36;
  h.ftflgs = 0xD4;
  h.fversn = 'K';
  h.fexp = 0x20;
  h.fxtype = 9;
  h.fytype = 4;
  h.fztype = 4;
  h.fdate = SpcDateNow();
  const std::string comment = m_acqCommentText;
  if (comment.empty()) {
    h.SetComment(type == ANALYSIS_MALDI_COMPOUND ? "Vantor Mass Spectrum" : "Osprey Mass Spectrum");
  } else {
    h.fcmnt.fill('\0');
    // The comment is cut to 127 characters, so with the line ending it takes at most 129.
    const std::string text = comment.substr(0, 127) + "\r\n";
    std::copy(text.begin(), text.end(), h.fcmnt.begin());
  }
  m_storage->SetComments(h.Comment());
  m_curSpec.sub.subexp = 0x20;
  if (type != ANALYSIS_ESI_COMPOUND && type != ANALYSIS_MALDI_COMPOUND) {
    m_lastError = ANERR_DATA_TYPE;
    return FALSE;
  }
  m_mainHeader = _MainHeaderStruct{};
  m_mainHeader.dataType = type;
  m_mainHeader.version = 1;
  if (type == ANALYSIS_ESI_COMPOUND) {
    // Only ESI runs keep traces in memory; a MALDI run has no chromatogram to save.
    if (!CreateChroArrays(kMaxChroPoints)) return FALSE;
    for (int c = 0; c < m_channelCount && c < 9; ++c) m_channelNames[c] = AcqTraceName(c);
    m_chroHeader.recordSize = 36;
    InitAcqChroHeader(m_chroHeader, static_cast<uint32_t>(m_channelCount), h.fdate);
  }
  m_segmentHeader = SegmentSectionHeader{};
  m_segmentHeader.version = 4.0f;
  // A count of 0, as when no acquisition parameters were given, leaves the table empty, and
  // WriteSpec then tracks no segments at all.
  m_segmentHeader.count = std::min<uint32_t>(segments, kMaxSpectra);
  m_segments.assign(m_segmentHeader.count, SEGMENTRECORD_V40{});
  m_recordingSegment = 0;
  const size_t n = std::min<size_t>(m_softwareVersion.size(), 11);
  std::memcpy(m_mainHeader.rest.data(), m_softwareVersion.data(), n);
  m_spectraWritten = 0;
  m_lowestFirstX = m_highestLastX = 0.0f;
  m_index.clear();
  h.flogoff = 0;
  // Set last, after every step that can fail, because WriteSpec and TerminateAnalysis take this
  // flag as proof that a run is set up.
  m_initialised = TRUE;
  return TRUE;
}

// Common start of all CreateAnalysis variants: name, file, space check, then headers. Once the
// file exists, a failure in the later steps marks it for deletion so that no empty run remains. A
// run in progress or an open storage is refused.
int VXAnalysisStorage::BeginAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                     std::string& fileName, uint64_t extraBytes, unsigned type) {
  if (m_initialised || m_storage->IsOpen()) return FALSE;
  m_spaceToWrite = 5.0;
  m_acqCommentText = acq ? acq->qryComment() : std::string();
  // If any of the 0x38 bits is set, the name is used without a number, and an existing file of
  // that name then makes the start fail.
  const bool numbered = acq ? (acq->qryFlag() & 0x38) == 0 : true;
  std::string chosen;
  if (!BuildStorageName(folder, name, chosen, numbered)) return FALSE;
  fileName = chosen;
  // Keeps a pointer to the caller's string, not a copy. The string must outlive the run, because
  // TerminateAnalysis may append to it.
  m_fileName = &fileName;
  if (!CreateMain(m_path, "RawData")) return FALSE;
  const uint64_t bytes = (acq ? acq->getSize() : 0) + extraBytes;
  // For ESI the size enters the reserve here and is added again by the check below: 1 MB of
  // settings needs 5 + 1 + 1 + 0.25, about 7.25 MB free. For MALDI it counts once.
  if (type != ANALYSIS_MALDI_COMPOUND) m_spaceToWrite += static_cast<double>(bytes) / 1048576.0;
  // CheckDiskSpace takes a 32-bit size, so a larger total is clamped instead of wrapping to a
  // small one.
  if (!CheckDiskSpace(0, static_cast<unsigned>(std::min<uint64_t>(bytes, 0xFFFFFFFFu)))) {
    m_storage->MarkForDelete();
    return FALSE;
  }
  m_softwareVersion = version;
  if (!InitStorage(acq ? acq->qryAcquisitionPerFile() : 0, type)) {
    m_storage->MarkForDelete();
    return FALSE;
  }
  return TRUE;
}

int VXAnalysisStorage::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                      std::string& fileName, CInstrumentConfig* config) {
  if (m_initialised) return FALSE;
  if (!BeginAnalysis(version, folder, name, acq, fileName, config ? config->getSize() : 0, ANALYSIS_ESI_COMPOUND))
    return FALSE;
  if (config) {
    // The run fills its own configuration object, which TerminateAnalysis saves into the bic
    // stream; its presence is also what selects that stream.
    m_acqConfig = std::make_unique<CInstrumentConfig>();
    m_acqConfig->CopyConfiguration(*config);
  }
  return TRUE;
}

int VXAnalysisStorage::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                      std::string& fileName, VXMsMethod* method) {
  if (m_initialised) return FALSE;
  // Reserves 786432 bytes, 0.75 MB, on top of the size of the method's transfer buffer. Only the
  // size of that buffer is used here.
  uint64_t extra = 0xC0000;
  if (method) {
    const BYTE* buffer = nullptr;
    UINT size = 0;
    method->GetXferBuffer(buffer, size);
    extra += size;
  }
  if (!BeginAnalysis(version, folder, name, acq, fileName, extra, ANALYSIS_ESI_COMPOUND)) return FALSE;
  if (method) {
    try {
      m_acqMethodImage = method->FileImage();
    } catch (int) {
      // A method that cannot deliver its file image does not stop the run; the empty image just
      // means that no msm stream is created.
      m_acqMethodImage.clear();
    }
  }
  // Must follow BeginAnalysis, since InitStorage clears m_specHeader.
  m_specHeader.freserv[SPC_RES_METHOD_FLAGS] |= 0x81;
  return TRUE;
}

int VXAnalysisStorage::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                      std::string& fileName, std::string& logText) {
  if (m_initialised) return FALSE;
  if (!BeginAnalysis(version, folder, name, acq, fileName, 0, ANALYSIS_MALDI_COMPOUND)) return FALSE;
  // Held until the end of the run, when WriteLogStream writes it in place of the log entries an
  // ESI run uses.
  m_maldiLog = logText;
  return TRUE;
}

// ---- per spectrum ----

void VXAnalysisStorage::FillSegment(SEGMENTRECORD_V40& record, const SPECHEADER& h) const {
  record = SEGMENTRECORD_V40{};
  CopyText(record.name, h.segmentName);
  // Spectrum numbers in segments start at 1. This runs before m_spectraWritten is raised, so the
  // current spectrum is the count plus one; WriteSpec later moves lastSpectrum forward.
  record.firstSpectrum = record.lastSpectrum = m_spectraWritten + 1;
  record.sampleType = h.sampleType;
  record.injectVolume = h.injectVolume;
  record.calibLevel = static_cast<int32_t>(h.calibLevel);
  record.diluteFactor = h.diluteFactor;
  record.sampleAmount = h.sampleAmount;
  record.istdAmount = h.istdAmount;
  CopyText(record.sampleId, h.sampleId);
  CopyText(record.expMethod, h.expMethod);
  CopyText(record.procMethod, h.procMethod);
  CopyText(record.vialPos, h.vialNumber);
  CopyText(record.rackPos, h.rackNumber);
  record.methodFlags = h.segmentFlags;
  record.dataFlags = h.segmentDadFlags;
  record.acquisition = h.acquisition;
}

// Appends one spectrum's points to the point stream and keeps its index record, traces and segment
// in memory until TerminateAnalysis saves them. A spectrum with no points is accepted and still
// gets an index record.
int VXAnalysisStorage::WriteSpec(SPECHEADER* h, DATAPOINT* p) {
  if (!m_initialised || !h || !p) return FALSE;
  if (m_spectraWritten >= kMaxSpectra) {
    m_lastError = ANERR_SPECTRUM_LIMIT;
    return FALSE;
  }
  const uint32_t n = h->numPoints;
  if (n > kMaxPoints || (n > 0 && (!p->x || !p->y))) return FALSE;
  // Each point takes 8 bytes, a 4-byte mass and a 4-byte intensity. The first spectrum is checked
  // with a size of 0.
  if (!CheckDiskSpace(1, m_spectraWritten == 0 ? 0 : n * 8)) return FALSE;
  // The index keeps 32-bit offsets: a spectrum that would start beyond them is refused, never stored unreachable.
  const uint64_t at = m_spc->GetCurPosition64();
  if (at > UINT32_MAX) {
    m_lastError = ANERR_SPECTRUM_LIMIT;
    return FALSE;
  }
  // Starts from the previous record, so values not set below carry over. Segment and event, for
  // instance, stay as they were while subBytes[0] is 0.
  _tagSUBHDR record = m_curSpec;
  record.dataOffset = static_cast<uint32_t>(at);
  record.sub.subindx = static_cast<uint16_t>(m_spectraWritten);
  record.sub.subnpts = n;
  // Milliseconds become seconds: 1500 is stored as 1.5.
  record.sub.subtime = static_cast<float>(h->acqTimeMs * 0.001);
  record.sub.subflag = static_cast<uint8_t>((record.sub.subflag & ~SUB_CENTROID) |
                                            ((h->flags & SPECHEADER_CENTROID) ? SUB_CENTROID : 0));
  if (h->subBytes[0] != 0) {
    record.sub.subsegment = h->subBytes[0];
    record.sub.subevent = h->subBytes[1];
  }
  if (m_spectraWritten == 0 || h->firstX < m_lowestFirstX) m_lowestFirstX = h->firstX;
  if (m_spectraWritten == 0 || h->lastX > m_highestLastX) m_highestLastX = h->lastX;
  const uint32_t k = m_spectraWritten;
  // Once the arrays are full, further spectra are still recorded but add no trace point.
  if (GetStorageType() == ANALYSIS_ESI_COMPOUND && k < m_times.size()) {
    m_times[k] = h->acqTimeMs * 0.001;
    m_events[k] = h->eventWord;
    // The order must match the channel numbers, because column c is saved under AcqTraceName(c).
    // Negative values are stored as 0.
    const double values[9] = {static_cast<double>(h->totalIonCount),
                              h->basePeakMass,
                              static_cast<double>(h->basePeakIntensity),
                              h->readings[0],
                              h->readings[1],
                              h->readings[2],
                              h->readings[3],
                              h->readings[4],
                              100.0};
    for (int c = 0; c < 9 && c < m_channelCount; ++c) m_channels[c][k] = values[c] < 0.0 ? 0.0 : values[c];
  }
  if (!m_segments.empty() || m_segmentHeader.count > 0) {
    SEGMENTRECORD_V40 probe;
    // The name goes through a field of the record's own size before comparing. Otherwise a name
    // too long for the record would differ from its stored, shortened form and open a new segment
    // at every spectrum.
    CopyText(probe.name, h->segmentName);
    const std::string id = FieldText(probe.name);
    if (k == 0) {
      if (m_segments.empty()) m_segments.resize(1);
      m_recordingSegment = 0;
      FillSegment(m_segments[0], *h);
    } else if (id != FieldText(m_segments[m_recordingSegment].name)) {
      // More segments than announced: the table grows rather than writing past it.
      if (++m_recordingSegment >= m_segments.size()) m_segments.resize(m_recordingSegment + 1);
      FillSegment(m_segments[m_recordingSegment], *h);
    } else {
      m_segments[m_recordingSegment].lastSpectrum = k + 1;
    }
  }
  if (n > 0) {
    // All masses come first, then all intensities, as two blocks starting at the record's
    // dataOffset.
    if (!m_spc->Write(p->x, n * 4)) {
      DiagnosticMessage("VXAnalysisStorage::WriteSpec -> Failed to Write Spectrum Mass.\n");
      return FALSE;
    }
    if (!m_spc->Write(p->y, n * 4)) {
      DiagnosticMessage("VXAnalysisStorage::WriteSpec -> Failed to Write Spectrum Intensity.\n");
      return FALSE;
    }
  }
  // The record joins the index only after both blocks are written, so the index lists no spectrum
  // whose points failed.
  m_index.push_back(record);
  m_curSpec = record;
  m_specHeader.ffirst = m_lowestFirstX;
  m_specHeader.flast = m_highestLastX;
  m_specHeader.fnsub = k + 1;
  // The calibration engine is created once, from the constants of the first spectrum, unless one
  // is already set; TerminateAnalysis reads them back for the cal stream.
  if (k == 0 && !m_acqEngine) {
    const unsigned type = GetStorageType();
    if (type != 0 && type != ANALYSIS_MALDI_COMPOUND && type != ANALYSIS_MALDI_FLAT) {
      auto engine = std::make_unique<VXOspreyCalEngine>();
      double constants[2] = {h->calConsts[0], h->calConsts[1]};
      engine->SetCalConsts(constants);
      m_acqEngine = std::move(engine);
    }
  }
  m_spectraWritten = k + 1;
  return TRUE;
}

// ---- end of the run ----

BOOL VXAnalysisStorage::WriteChromatogramFile(int) {
  // MALDI has no traces, and returning TRUE lets the chain of writes in TerminateAnalysis go on.
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND) return TRUE;
  if (!m_cgm || !LoadChannels()) return FALSE;
  // The smallest of the three limits applies, so the loops below never read past the recorded
  // times.
  const uint32_t n =
      std::min<uint32_t>(std::min<uint32_t>(m_spectraWritten, kMaxChroPoints), static_cast<uint32_t>(m_times.size()));
  _tagSPCHDR header = m_chroHeader;
  header.fnpts = n;
  header.ffirst = n ? m_times[0] : 0.0;
  header.flast = n ? m_times[n - 1] : 0.0;
  std::vector<uint8_t> image;
  // Each point has a 4-byte event and a 4-byte time; each channel has a 64-byte head and 4 bytes
  // per point. With 1000 points and 9 channels that is 8000 + 9 * 4064 = 44576 bytes after the
  // header.
  image.reserve(_tagSPCHDR::kSize + size_t{n} * 8 + size_t(m_channelCount) * (64 + size_t{n} * 4));
  Append(image, header);
  {
    serial::ByteWriter w(image);
    for (uint32_t i = 0; i < n; ++i) w.u32(m_events[i]);
    for (uint32_t i = 0; i < n; ++i) w.f32(static_cast<float>(m_times[i]));
    for (int c = 0; c < m_channelCount; ++c) {
      const char* name = AcqTraceName(c);
      w.u32(static_cast<uint32_t>(c));
      std::array<char, 32> field{};
      SetFieldText(field, name);
      w.bytes(field.data(), field.size());
      // Pads the channel head to 64 bytes: 4 for the number, 32 for the name and 28 zeros.
      for (int i = 0; i < 28; ++i) w.u8(0);
      for (uint32_t i = 0; i < n; ++i) w.f32(static_cast<float>(m_channels[c][i]));
    }
  }
  if (!writeToFile("Chromatogram", m_path.c_str(), kStart, m_cgm, image.data(), static_cast<unsigned>(image.size()))) {
    // After a failed write the stream is released and the pointer cleared, so a later SaveChroData
    // is refused instead of using it.
    m_raw->FreeStream("cgm");
    m_cgm = nullptr;
    return FALSE;
  }
  return TRUE;
}

// Saves the traces outside the end of a run. WriteChromatogramFile takes its length from
// m_spectraWritten, so the scan count is put there for the call and the old value restored
// whatever the result.
int VXAnalysisStorage::SaveChroData() {
  if (!m_storage->IsOpen() || !m_cgm) return FALSE;
  const uint32_t saved = m_spectraWritten;
  m_spectraWritten = static_cast<uint32_t>(m_scanCount);
  const BOOL ok = WriteChromatogramFile(0);
  m_spectraWritten = saved;
  return ok;
}

BOOL VXAnalysisStorage::WriteLogStream() {
  std::vector<uint8_t> image;
  if (GetStorageType() == ANALYSIS_ESI_COMPOUND) {
    const auto& lines = GetNewLogEntries();
    if (!lines.empty()) {
      uint32_t total = 0;
      for (const std::string& line : lines) total += static_cast<uint32_t>(line.size());
      tagLOGSTC header;
      header.logsizd = total;
      // Rounds up to whole 4096-byte blocks with always some room left: 5000 gives 8192, and
      // exactly 4096 also gives 8192.
      header.logsizm = ((total >> 12) + 1) * 4096;
      header.logtxto = 64;
      Append(image, header);
      for (const std::string& line : lines) image.insert(image.end(), line.begin(), line.end());
    }
  } else {
    // The MALDI length includes the terminating zero, unlike the ESI total; an empty text counts
    // as 0.
    const uint32_t length = m_maldiLog.empty() ? 0 : static_cast<uint32_t>(m_maldiLog.size() + 1);
    tagLOGSTC header;
    header.logsizd = length;
    header.logsizm = ((length >> 12) + 1) * 4096;
    header.logtxto = 64;
    Append(image, header);
    if (length) image.insert(image.end(), m_maldiLog.c_str(), m_maldiLog.c_str() + length);
  }
  // The closing zero also keeps the image from being empty when an ESI run has no new log entries.
  image.push_back(0);
  return writeToFile("Log", m_path.c_str(), kStart, m_logStream, image.data(), static_cast<unsigned>(image.size()));
}

// Ends the run on success and failure alike. The stream pointers are cleared once the storage is
// closed, so later calls find null instead of a stream of the closed file.
void VXAnalysisStorage::CloseAcquisition() {
  m_initialised = FALSE;
  // The companion only lives while the run does.
  ReleaseDADCompanion(true);
  m_dadPrepared = FALSE;
  m_dadSpectrum = nullptr;
  m_storage->Close();
  m_raw = nullptr;
  m_header = m_anHeader = m_indexStream = m_spc = m_cgm = m_config = m_section = m_cal = m_logStream = m_settings =
      m_specLabel = m_chroLabel = nullptr;
}

// Writes everything held in memory since the run began, then closes the file. The writes are
// chained through ok: the first failure skips the rest, and the function returns FALSE after
// closing.
int VXAnalysisStorage::TerminateAnalysis(int flag) {
  if (!m_initialised) return FALSE;
  // A run without spectra is still kept if DAD data was indexed; with neither, the file is marked
  // for deletion and FALSE is returned.
  if (m_spectraWritten == 0 && m_dadIndex.empty()) {
    DiagnosticMessage("No Spectrum Data written, File will be deleted.\n");
    m_storage->MarkForDelete();
    ReleaseDADCompanion(true);
    m_initialised = FALSE;
    return FALSE;
  }
  const unsigned type = GetStorageType();
  if (type == ANALYSIS_ESI_COMPOUND) {
    const SEGMENTRECORD_V40* first = m_segments.empty() ? nullptr : &m_segments[0];
    SetSampleName(first ? FieldText(first->sampleId) : std::string());
    SetSampleType(StringPrintf("%d", first ? static_cast<int>(first->sampleType) : 0));
    SetStorageTitle("Osprey Data");
    SetLastSavedBy("Osprey Instrument Server");
    SetCreateAppName("Osprey Instrument Server");
  } else {
    SetStorageTitle("Vantor Data");
    SetLastSavedBy("Vantor Control Panel");
    SetCreateAppName("Vantor Control Panel");
  }
  IncrRevNumber();
  RecordSaveDate();
  NumberOfSpectrums(m_spectraWritten);

  unsigned mask = type == ANALYSIS_ESI_COMPOUND ? 0xF1 : type == ANALYSIS_MALDI_COMPOUND ? 0x52 : 0;
  // A run of one configuration or one MS method keeps it beside the data.
  if (m_acqConfig)
    mask |= kMaskBic;
  else if (!m_acqMethodImage.empty())
    mask |= kMaskMsm;
  if (!CreateSub(mask)) {
    CloseAcquisition();
    return FALSE;
  }
  const std::vector<uint8_t> zeros(kTextStreamSize, 0);
  // Fills the text streams with zeros to their fixed size. Those not requested by the mask, or not
  // created, are null and skipped.
  for (VXStream* text : {m_settings, m_specLabel, m_chroLabel})
    if (text) text->Write(zeros.data(), kTextStreamSize);

  std::vector<uint8_t> image;
  Append(image, m_mainHeader);
  bool ok = writeToFile("Header", m_path.c_str(), kStart, m_header, image.data(), static_cast<unsigned>(image.size()));
  if (ok) DiagnosticMessage("Storage Header Saved...");
  image.clear();
  Append(image, m_specHeader);
  ok = ok &&
       writeToFile("Header", m_path.c_str(), kStart, m_anHeader, image.data(), static_cast<unsigned>(image.size()));
  if (ok) DiagnosticMessage("Analysis Header Saved...........");
  image.clear();
  image.reserve(m_index.size() * _tagSUBHDR::kSize);
  for (const _tagSUBHDR& record : m_index) Append(image, record);
  DiagnosticMessage("Saving Spectrum Indices............");
  ok = ok &&
       writeToFile("Index", m_path.c_str(), kStart, m_indexStream, image.data(), static_cast<unsigned>(image.size()));
  if (ok) DiagnosticMessage("Spectrum Indices Saved............");
  ok = ok && WriteChromatogramFile(0);
  if (ok) DiagnosticMessage("Chromatogram Saved............");
  if (ok && type == ANALYSIS_ESI_COMPOUND && m_acqEngine) {
    DiagnosticMessage("Saving Osprey Calibration............");
    tagCALIBHDR entry;
    double constants[2] = {0.0, 0.0};
    m_acqEngine->GetCalConsts(constants);
    entry.constA = constants[0];
    entry.constB = constants[1];
    SetFieldText(entry.name, "Acquisition Calibration");
    image.assign({1, 0, 0, 0});
    Append(image, entry);
    ok = writeToFile("Calibration", m_path.c_str(), kStart, m_cal, image.data(), static_cast<unsigned>(image.size()));
    if (ok) DiagnosticMessage("Osprey Calibration Saved............");
  }
  if (ok && type == ANALYSIS_ESI_COMPOUND && !m_segments.empty()) {
    // The table may be longer than the run needed: with 10 segments announced and 3 seen,
    // m_recordingSegment is 2 and 3 records are written.
    m_segmentHeader.count = std::min<uint32_t>(m_recordingSegment + 1, static_cast<uint32_t>(m_segments.size()));
    if (m_section) {
      image.clear();
      Append(image, m_segmentHeader);
      for (uint32_t i = 0; i < m_segmentHeader.count; ++i) Append(image, m_segments[i]);
      ok = writeToFile("Section", m_path.c_str(), kStart, m_section, image.data(), static_cast<unsigned>(image.size()));
    }
  }
  if (ok && m_config) {
    if (m_acqConfig) {
      // SaveConfiguration reports success as 0, so its result is turned into the TRUE-on-success
      // form used here.
      ok = m_acqConfig->SaveConfiguration(m_config) == 0;
    } else if (!m_acqMethodImage.empty()) {
      ok = writeToFile("Method", m_path.c_str(), kStart, m_config, m_acqMethodImage.data(),
                       static_cast<unsigned>(m_acqMethodImage.size()));
    }
  }
  // Has to come before CloseAcquisition, which releases the DAD companion and closes the storage.
  if (ok && type == ANALYSIS_ESI_COMPOUND) ok = SaveSegmentStorages() && SaveDADData();
  // Changes the caller's string given to CreateAnalysis. It depends on flag alone, so the mark is
  // added even when a write above has failed.
  if (flag == 0 && m_fileName) *m_fileName += "  (Done)";
  if (ok) {
    if (type == ANALYSIS_ESI_COMPOUND) DiagnosticMessage("Saving Osprey Instrument Log............");
    ok = WriteLogStream();
    if (ok && type == ANALYSIS_ESI_COMPOUND) DiagnosticMessage("Osprey Instrument Log Saved............");
  }
  // A failed write still closes the storage, but does not mark the file for deletion here.
  if (!ok) {
    CloseAcquisition();
    return FALSE;
  }
  DiagnosticMessage(StringPrintf("Stectrum Storage closed with %d scans acquired", static_cast<int>(m_spectraWritten)));
  CloseAcquisition();
  return TRUE;
}
