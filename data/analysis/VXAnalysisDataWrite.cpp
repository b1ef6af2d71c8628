// Writing flat analysis files: live acquisitions, result files and the step-by-step spectrum file writer.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/CAcquParameter.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"

#include "data/records/VXMsMethod.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

constexpr uint32_t kMaxAcquisitionPoints = 100000;

std::vector<uint8_t> Image(const tagSPCHDR& header) {
  std::vector<uint8_t> out;
  serial::ByteWriter w(out);
  WriteLayout(w, header);
  return out;
}

template <class T>
void Append(std::vector<uint8_t>& out, const T& layout) {
  serial::ByteWriter w(out);
  WriteLayout(w, layout);
}

void AppendFloats(std::vector<uint8_t>& out, const double* values, size_t n, double scale = 1.0) {
  serial::ByteWriter w(out);
  for (size_t i = 0; i < n; ++i) w.f32(static_cast<float>(values[i] * scale));
}

// An intensity as a stored count: clamped to the word's range, NaN as 0.
uint32_t CountOf(double v) {
  if (!(v > 0.0)) return 0;
  if (v >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(v);
}

// "%s=%.*g\r\n" lines of the two calibration constants.
std::string CalibrationLines(double a, double b) {
  return StringPrintf("CalAcqConstA=%.*g\r\n", 10, a) + StringPrintf("CalAcqConstB=%.*g\r\n", 6, b);
}

// The log block: its header, the text and the terminating zero.
void AppendLog(std::vector<uint8_t>& out, const std::string& text) {
  Append(out, tagLOGSTC::ForText(static_cast<uint32_t>(text.size() + 1)));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

void SetAcquisitionComment(tagSPCHDR& header, const std::string& comment) {
  header.fcmnt.fill('\0');
  const std::string text = comment.substr(0, 127) + "\r\n";
  std::copy(text.begin(), text.end(), header.fcmnt.begin());
}

bool Exists(const std::string& path) {
  return GetFileAttributesA(ResolvePathNoCase(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The nearest existing folder of a path, for the free-space query of a folder still to be made.
std::string ExistingFolder(std::string folder) {
  while (!folder.empty() && GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const size_t sep = folder.find_last_of("\\/");
    if (sep == std::string::npos) return ".";
    folder.erase(sep == 0 ? 1 : sep);
    if (sep == 0) break;
  }
  return folder.empty() ? "." : folder;
}

}  // namespace

int VXAnalysisData::CheckDiskSpace(unsigned kind, unsigned bytes) {
  double need = 0.0;
  if (kind == 0)
    need = bytes + 262860.0;
  else if (kind == 1)
    need = bytes + 172.0;
  else
    return FALSE;
  double freeMB = 0.0;
  const bool known = GetDiskFreeSpaceMB(ExistingFolder(m_storagePath).c_str(), freeMB);
  need /= 1048576.0;
  if (known && freeMB >= need) return TRUE;
  m_lastError = ANERR_DISK_SPACE;
  return FALSE;
}

BOOL VXAnalysisData::writeToFile(const char* what, const char* path, Positioning where, Handle& handle,
                                 const void* buffer, unsigned long size, unsigned long* written) {
  if (written) *written = 0;
  bool ok = handle.open();
  if (ok && where != kCurrent) {
    LARGE_INTEGER zero{};
    ok = SetFilePointerEx(handle.h, zero, nullptr, where == kEnd ? FILE_END : FILE_BEGIN);
  }
  DWORD done = 0;
  if (ok) ok = WriteFile(handle.h, buffer, static_cast<DWORD>(size), &done, nullptr) && done == size;
  if (written) *written = done;
  if (ok) return TRUE;
  const int error = errno;
  if (handle.open()) {
    FlushFileBuffers(handle.h);
    LARGE_INTEGER zero{};
    SetFilePointerEx(handle.h, zero, nullptr, FILE_END);
  }
  handle.close();
  ReportWriteFailure(what, path, error);
  return FALSE;
}

void VXAnalysisData::ReportWriteFailure(const char* what, const char* path, int error) {
  std::string system;
  GetSystemError(static_cast<unsigned long>(error), system);
  std::fprintf(stderr, "Error writing %s file.\nFile has been closed.\nFile path: %s\nSystem error message --\n%s\n",
               what, path, system.c_str());
  m_lastError = ANERR_WRITE;
}

// ---- live acquisition ----

int VXAnalysisData::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                   std::string& fileName, VXMsMethod* method) {
  uint32_t sideSize = 0;
  if (method) {
    const BYTE* buffer = nullptr;
    UINT size = 0;
    method->GetXferBuffer(buffer, size);
    sideSize = size;
  }
  return CreateAnalysisFiles(version, folder, name, acq, fileName, true, sideSize, [method](const std::string& path) {
    if (method) {
      try {
        method->WriteMethod(path);
      } catch (int) {}
    }
  });
}

int VXAnalysisData::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                   std::string& fileName, CInstrumentConfig* config) {
  return CreateAnalysisFiles(version, folder, name, acq, fileName, false, config ? config->getSize() : 0,
                             [config](const std::string& path) {
                               if (config) config->SaveConfiguration(path.c_str(), 1);
                             });
}

int VXAnalysisData::CreateAnalysisFiles(std::string& version, std::string& folder, std::string& name,
                                        CAcquParameter* acq, std::string& fileName, bool msMethod, uint32_t sideSize,
                                        const std::function<void(const std::string&)>& saveSide) {
  if (m_openForWriting || acq == nullptr) return FALSE;
  const bool numbering = (acq->qryFlag() & 0x38) == 0;
  m_acqComment = &acq->qryComment();
  m_fileName = &fileName;
  m_storagePath = folder;
  if (!CheckDiskSpace(0, acq->getSize() + sideSize)) return FALSE;
  if (!CreateFolderPath(folder)) {
    m_lastError = ANERR_FOLDER;
    return FALSE;
  }
  // Native separators, so the method and configuration writers (plain file calls) see the same path.
  const std::string base = NativePath((folder + "\\" + name).c_str());
  std::string suffix;
  if (numbering) {
    int highest = 0;
    std::string lowerName = name;
    for (char& c : lowerName) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    for (const char* ext : {".spc", ".cgm"}) {
      WIN32_FIND_DATAA found;
      HANDLE find = FindFirstFileA((base + "*" + ext).c_str(), &found);
      if (find == INVALID_HANDLE_VALUE) continue;
      do {
        std::string lower = found.cFileName;
        for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        const size_t at = lower.find(lowerName);
        if (at == std::string::npos || lower.find(ext) == std::string::npos) continue;
        highest = std::max(highest, static_cast<int>(CrtAtoi(lower.c_str() + at + lowerName.size())));
      } while (FindNextFileA(find, &found));
      FindClose(find);
    }
    suffix = StringPrintf("%03d", highest + 1);
  }
  m_specPath = base + suffix + ".spc";
  m_chroPath = base + suffix + ".cgm";
  m_configPath = base + suffix + (msMethod ? ".msm" : ".bic");
  m_sectionPath.clear();
  const bool segmented = !msMethod && acq->qryAcquisitionType() == 2;
  if (segmented) m_sectionPath = base + suffix + ".sec";
  // Without numbering the names are fixed: an earlier acquisition of the same name is never replaced.
  for (const std::string* p : {&m_specPath, &m_chroPath, &m_configPath, &m_sectionPath}) {
    if (!p->empty() && Exists(*p)) {
      m_lastError = ANERR_CREATE;
      return FALSE;
    }
  }
  fileName = name + suffix + ".spc";
  m_segments.clear();
  m_segmentHeader = SegmentSectionHeader{};
  m_recordingSegment = 0;
  if (segmented) {
    m_segmentHeader.count = std::min<uint32_t>(acq->qryAcquisitionPerFile(), kMaxSpectra);
    m_segmentHeader.version = 4.0f;
    m_segments.resize(m_segmentHeader.count);
  }
  saveSide(m_configPath);

  auto create = [](const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  m_sectionFile.close();
  if (segmented) {
    m_sectionFile.h = create(m_sectionPath);
    if (!m_sectionFile.open()) {
      m_lastError = ANERR_CREATE;
      return FALSE;
    }
  }
  m_specFile.close();
  m_specFile.h = create(m_specPath);
  if (!m_specFile.open()) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  m_chroFile.close();
  m_chroFile.h = create(m_chroPath);
  if (!m_chroFile.open()) {
    m_specFile.close();
    m_lastError = ANERR_CREATE;
    return FALSE;
  }

  m_writeSpecHeader = tagSPCHDR{};
  m_writeSubHeader = tagSUBHDR{};
  m_chroFileHeader = tagSPCHDR{};
  m_chroSubHeader = tagSUBCHROHDR{};
  tagSPCHDR& h = m_writeSpecHeader;
  h.ftflgs = 0xD4;
  h.fversn = 'K';
  h.fexp = 0x20;
  h.fxtype = 9;
  h.fytype = 4;
  h.fztype = 4;
  h.fdate = SpcDateNow();
  if (m_acqComment->empty())
    h.SetComment("Osprey Mass Spectrum");
  else
    SetAcquisitionComment(h, *m_acqComment);
  if (msMethod) h.freserv[SPC_RES_METHOD_FLAGS] |= 0x81;
  m_writeSubHeader.subexp = 0x20;

  CreateChroArrays(kMaxAcquisitionPoints);
  for (int c = 0; c < 9; ++c) m_channelNames[c] = AcqTraceName(c);
  InitAcqChroHeader(m_chroFileHeader, static_cast<uint32_t>(m_channelCount), h.fdate);

  m_spectraWritten = 0;
  m_chroPointsSaved = 0;
  m_lowestFirstX = m_highestLastX = 0.0f;
  SetStorageType(ANALYSIS_SPC);
  m_mainHeader.version = 1;
  const std::vector<uint8_t> image = Image(h);
  if (!writeToFile("Spectrum", m_specPath.c_str(), kStart, m_specFile, image.data(), image.size(), nullptr)) {
    m_chroFile.close();
    m_specFile.close();
    return FALSE;
  }
  m_softwareVersion = version;
  m_openForWriting = TRUE;
  return TRUE;
}

void VXAnalysisData::EndWritingAfterFailure() {
  m_specFile.close();
  if (m_chroFile.open()) WriteChromatogramFile(0);
  m_chroFile.close();
  m_openForWriting = FALSE;
}

BOOL VXAnalysisData::WriteChromatogramFile(int reserve) {
  uint32_t points = std::min(m_spectraWritten + 1, kMaxAcquisitionPoints);
  if (reserve > 0) {
    points = std::min<uint32_t>(static_cast<uint32_t>(reserve), kMaxAcquisitionPoints);
    for (auto& channel : m_channels)
      if (!channel.empty()) std::fill(channel.begin(), channel.begin() + points, 0.0);
    std::fill(m_times.begin(), m_times.begin() + points, 0.0);
    std::fill(m_events.begin(), m_events.begin() + points, 0u);
  }
  return SaveChromatogram(points);
}

BOOL VXAnalysisData::SaveChromatogram(uint32_t points) {
  if (points == 0 || m_times.size() < points || m_events.size() < points) return FALSE;
  tagSPCHDR header = m_chroFileHeader;
  header.fnpts = points;
  header.ffirst = m_times[0];
  header.flast = m_times[points - 1];
  std::vector<uint8_t> image = Image(header);
  image.reserve(image.size() + (size_t{points} * 4 + 32) * (m_channelCount + 2));
  AppendFloats(image, m_times.data(), points);
  tagSUBHDR sub;
  sub.subexp = static_cast<int8_t>(0x80);
  sub.subnpts = points;
  for (int c = 0; c < m_channelCount; ++c) {
    sub.subindx = static_cast<uint16_t>(c);
    sub.subtime = static_cast<float>(2 * c + 1);
    sub.subnext = static_cast<float>(2 * c + 2);
    Append(image, sub);
    AppendFloats(image, m_channels[c].data(), std::min<size_t>(points, m_channels[c].size()));
  }
  sub.subindx = 16;
  sub.subtime = 33.0f;
  sub.subnext = 34.0f;
  Append(image, sub);
  serial::ByteWriter w(image);
  for (uint32_t i = 0; i < points; ++i) w.u32(m_events[i]);
  // Its channels lie one after another, so every new point moves them all: the file is replaced whole, and a
  // crash leaves the previous one.
  const FileResult saved =
      WriteFileAtomically(m_chroPath, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  if (!saved.Ok()) {
    m_chroFile.close();
    ReportWriteFailure("Chromatogram", m_chroPath.c_str(), saved.error);
    return FALSE;
  }
  m_chroPointsSaved = points;
  m_chroSavedAt = std::chrono::steady_clock::now();
  return TRUE;
}

bool VXAnalysisData::ChromatogramDue() const {
  const uint32_t points = std::min(m_spectraWritten + 1, kMaxAcquisitionPoints);
  if (points <= m_chroPointsSaved) return false;
  // Saved again once it has grown by an eighth (so a run's saves add up to a few times its final size), or
  // after a second, so that readers follow a slow run.
  return points - m_chroPointsSaved >= std::max<uint32_t>(1, m_chroPointsSaved / 8) ||
         std::chrono::steady_clock::now() - m_chroSavedAt >= std::chrono::seconds(1);
}

int VXAnalysisData::WriteSpec(SPECHEADER* header, DATAPOINT* points) {
  if (!m_openForWriting || header == nullptr || points == nullptr) return FALSE;
  const uint32_t n = header->numPoints;
  if (n > 0 && (points->x == nullptr || points->y == nullptr)) return FALSE;
  if (!CheckDiskSpace(1, m_spectraWritten == 0 ? 0 : n * 8)) return FALSE;
  // No reader can index a spectrum beyond the limit.
  if (m_spectraWritten >= kMaxSpectra) {
    m_lastError = ANERR_SPECTRUM_LIMIT;
    return FALSE;
  }
  tagSUBHDR& sub = m_writeSubHeader;
  sub.subnpts = n;
  sub.subindx = static_cast<uint16_t>(m_spectraWritten & 0xFFFF);
  sub.subtime = static_cast<float>(header->acqTimeMs * 0.001);
  if (header->flags & SPECHEADER_CENTROID)
    sub.subflag |= SUB_CENTROID;
  else
    sub.subflag &= static_cast<uint8_t>(~SUB_CENTROID);
  if (header->subBytes[0] != 0) {
    sub.subsegment = header->subBytes[0];
    sub.subevent = header->subBytes[1];
  }
  if (m_spectraWritten == 0) {
    if (!m_acqEngine) {
      const unsigned kind = GetStorageType();
      if (kind == ANALYSIS_UNKNOWN || kind == ANALYSIS_MALDI_COMPOUND || kind == ANALYSIS_MALDI_FLAT) return FALSE;
      auto engine = std::make_unique<VXOspreyCalEngine>();
      std::vector<double> constants(std::max<int32_t>(engine->GetNumCalConsts(), 2), 0.0);
      constants[0] = header->calConsts[0];
      constants[1] = header->calConsts[1];
      engine->SetCalConsts(constants.data());
      m_acqEngine = std::move(engine);
    }
    m_lowestFirstX = header->firstX;
    m_highestLastX = header->lastX;
  } else {
    m_lowestFirstX = std::min(m_lowestFirstX, header->firstX);
    m_highestLastX = std::max(m_highestLastX, header->lastX);
  }
  if (m_spectraWritten < kMaxAcquisitionPoints) {
    const size_t p = m_spectraWritten;
    m_times[p] = sub.subtime;
    m_events[p] = header->eventWord;
    m_channels[0][p] = header->totalIonCount;
    m_channels[1][p] = header->basePeakMass;
    m_channels[2][p] = header->basePeakIntensity;
    for (int r = 0; r < 5; ++r) m_channels[3 + r][p] = header->readings[r] < 0.0f ? 0.0 : header->readings[r];
    m_channels[8][p] = 101.0;
  }
  if (!m_segments.empty()) {
    const std::string name = FieldText(header->segmentName).substr(0, 11);
    SEGMENTRECORD_V40* record = &m_segments[m_recordingSegment];
    if (m_spectraWritten > 0 && FieldText(record->name) == name.substr(0, 10)) {
      record->lastSpectrum = m_spectraWritten + 1;
    } else {
      if (m_spectraWritten > 0) {
        // More segment names than records grow the table.
        if (++m_recordingSegment >= m_segments.size()) {
          m_segments.resize(m_recordingSegment + 1);
          m_segmentHeader.count = static_cast<uint32_t>(m_segments.size());
        }
        record = &m_segments[m_recordingSegment];
      }
      SetFieldText(record->name, name, 10);
      record->firstSpectrum = record->lastSpectrum = m_spectraWritten + 1;
      record->sampleType = header->sampleType;
      record->injectVolume = header->injectVolume;
      record->calibLevel = static_cast<int32_t>(header->calibLevel);
      record->diluteFactor = header->diluteFactor;
      record->sampleAmount = header->sampleAmount;
      record->istdAmount = header->istdAmount;
      SetFieldText(record->sampleId, FieldText(header->sampleId));
      SetFieldText(record->expMethod, FieldText(header->expMethod));
      SetFieldText(record->procMethod, FieldText(header->procMethod));
      SetFieldText(record->vialPos, FieldText(header->vialNumber));
      SetFieldText(record->rackPos, FieldText(header->rackNumber));
      record->acquisition = header->acquisition;
    }
  }

  std::vector<uint8_t> block;
  block.reserve(tagSUBHDR::kSize + size_t{n} * 8);
  Append(block, sub);
  serial::ByteWriter w(block);
  for (uint32_t i = 0; i < n; ++i) w.f32(points->x[i]);
  for (uint32_t i = 0; i < n; ++i) w.u32(points->y[i]);
  tagSPCHDR& h = m_writeSpecHeader;
  h.ffirst = m_lowestFirstX;
  h.flast = m_highestLastX;
  h.fnsub = m_spectraWritten + 1;
  const std::vector<uint8_t> image = Image(h);
  // The new spectrum is appended and on disk before the header counts it, so a crash at any point leaves a
  // file whose header names only whole spectra; the header is on disk too before the call returns, so a spectrum
  // reported written is one the file counts. The chromatogram follows on its own schedule.
  if (!writeToFile("Spectrum", m_specPath.c_str(), kEnd, m_specFile, block.data(), block.size(), nullptr) ||
      !FlushFileBuffers(m_specFile.h) ||
      !writeToFile("Spectrum", m_specPath.c_str(), kStart, m_specFile, image.data(), image.size(), nullptr) ||
      !FlushFileBuffers(m_specFile.h) ||
      (ChromatogramDue() && !WriteChromatogramFile(0))) {
    EndWritingAfterFailure();
    return FALSE;
  }
  ++m_spectraWritten;
  return TRUE;
}

int VXAnalysisData::TerminateAnalysis(int quiet) {
  if (!m_openForWriting) return FALSE;
  if (m_acqEngine) {
    std::vector<double> constants(std::max<int32_t>(m_acqEngine->GetNumCalConsts(), 2), 0.0);
    m_acqEngine->GetCalConsts(constants.data());
    AddLogEntry("CalAcqConstA", constants[0], 10);
    AddLogEntry("CalAcqConstB", constants[1], 6);
  }
  AddLogEntry("Version", m_softwareVersion.c_str());
  bool changed = false;
  if (!quiet) {
    if (m_acqComment && !m_acqComment->empty()) {
      SetAcquisitionComment(m_writeSpecHeader, *m_acqComment);
      changed = true;
    }
    if (m_fileName) *m_fileName += "  (Done)";
  }
  // The chromatogram holds every spectrum's point at the end.
  const uint32_t points = std::min(m_spectraWritten, kMaxAcquisitionPoints);
  if (m_chroFile.open() && points > m_chroPointsSaved && !SaveChromatogram(points)) {
    EndWritingAfterFailure();
    return FALSE;
  }
  const bool hasLog = !m_newLogEntries.empty();
  if (hasLog) m_writeSpecHeader.flogoff = static_cast<uint32_t>(SizeOf(m_specFile.h));
  if (changed || hasLog) {
    const std::vector<uint8_t> image = Image(m_writeSpecHeader);
    if (!writeToFile("Spectrum", m_specPath.c_str(), kStart, m_specFile, image.data(), image.size(), nullptr)) {
      EndWritingAfterFailure();
      return FALSE;
    }
  }
  if (!m_segments.empty() && m_sectionFile.open()) {
    std::vector<uint8_t> section;
    Append(section, m_segmentHeader);
    for (const SEGMENTRECORD_V40& s : m_segments) Append(section, s);
    if (!writeToFile("Spectrum Section", m_sectionPath.c_str(), kStart, m_sectionFile, section.data(), section.size(),
                     nullptr)) {
      EndWritingAfterFailure();
      return FALSE;
    }
  }
  if (hasLog) {
    std::string text;
    for (const std::string& line : m_newLogEntries) text += line;
    std::vector<uint8_t> log;
    AppendLog(log, text);
    if (!writeToFile("Spectrum", m_specPath.c_str(), kEnd, m_specFile, log.data(), log.size(), nullptr)) {
      m_chroFile.close();
      m_specFile.close();
      m_openForWriting = FALSE;
      return FALSE;
    }
  }
  FlushFileBuffers(m_specFile.h);
  m_specFile.close();
  SetEndOfFile(m_chroFile.h);
  m_chroFile.close();
  m_openForWriting = FALSE;
  if (m_spectraWritten == 0) {
    m_sectionFile.close();
    for (const std::string* p : {&m_specPath, &m_chroPath, &m_configPath, &m_sectionPath})
      if (!p->empty()) DeleteFileA(p->c_str());
  }
  return TRUE;
}

// ---- result files ----

int VXAnalysisData::SaveResultSpectrum(const char* path, const double* x, const double* y, int n, const char* comment,
                                       double first, double last, const double* constants, int constantCount,
                                       int centroid) {
  return WriteResultSpectrum(path, x, y, n, comment, first, last, constants, constantCount, centroid,
                             static_cast<uint8_t>(m_mainHeader.version & 0xFF),
                             GetStorageType() == ANALYSIS_MALDI_FLAT);
}

int VXAnalysisData::WriteResultSpectrum(const char* path, const double* x, const double* y, int n, const char* comment,
                                        double first, double last, const double* constants, int constantCount,
                                        int centroid, uint8_t storageVersion, bool common) {
  if (path == nullptr || *path == '\0' || n < 0 || (n > 0 && (x == nullptr || y == nullptr))) return FALSE;
  tagSPCHDR h;
  h.SetComment(comment ? comment : "");
  h.ffirst = first;
  h.flast = last;
  h.fnsub = 1;
  if (common) h.fnpts = static_cast<uint32_t>(n);
  h.fdate = SpcDateNow();
  h.freserv[SPC_RES_RESULT_VALID] = 1;
  h.freserv[SPC_RES_RESULT_TYPE] = common ? 6 : 2;
  h.freserv[SPC_RES_STORAGE_VERSION] = storageVersion;
  if (common) h.freserv[SPC_RES_COMMON_X] = 1;
  tagSUBHDR sub;
  sub.subexp = static_cast<int8_t>(0x80);
  sub.subnpts = static_cast<uint32_t>(n);
  if (centroid) sub.subflag = SUB_CENTROID;

  std::vector<uint8_t> image = Image(h);
  if (common) {
    AppendFloats(image, x, static_cast<size_t>(n));
    Append(image, sub);
  } else {
    Append(image, sub);
    AppendFloats(image, x, static_cast<size_t>(n));
  }
  AppendFloats(image, y, static_cast<size_t>(n));
  h.flogoff = static_cast<uint32_t>(image.size());
  AppendLog(image, constantCount >= 2 ? CalibrationLines(constants[0], constants[1]) : std::string());
  const std::vector<uint8_t> header = Image(h);
  std::copy(header.begin(), header.end(), image.begin());
  return WriteFileAtomically(ResolvePathNoCase(path),
                             std::string_view(reinterpret_cast<const char*>(image.data()), image.size()))
                 .Ok()
             ? TRUE
             : FALSE;
}

int VXAnalysisData::SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* comment,
                                     double first, double last, const double* constants, int, int centroid) {
  const double none[2] = {0.0, 0.0};
  return SaveResultSpectrum(path, x, y, n, comment, first, last, constants ? constants : none, 2, centroid);
}

int VXAnalysisData::SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* comment,
                                     double first, double last, VXAnalysisCalEngine* engine, int centroid) {
  int32_t count = 0;
  const std::vector<double> constants = ConstantsOf(engine, count);
  return SaveResultSpectrum(path, x, y, n, comment, first, last, constants.data(), count, centroid);
}

std::vector<double> VXAnalysisData::ConstantsOf(VXAnalysisCalEngine* engine, int32_t& count) {
  count = engine ? engine->GetNumCalConsts() : 0;
  std::vector<double> constants(static_cast<size_t>(std::max<int32_t>(count, 2)), 0.0);
  if (engine) engine->GetCalConsts(constants.data());
  return constants;
}

int VXAnalysisData::SaveChroDataFile(const char* path, const double* times, const double* values, int n,
                                     const char* comment) {
  if (path == nullptr || *path == '\0' || n < 0 || (n > 0 && (times == nullptr || values == nullptr))) return FALSE;
  tagSPCHDR h = m_chroFileHeader;
  h.SetComment(comment ? comment : "");
  h.fnpts = static_cast<uint32_t>(n);
  h.fnsub = 1;
  h.fexp = static_cast<int8_t>(0x80);
  h.fdate = SpcDateNow();
  tagSUBHDR sub;
  sub.subexp = static_cast<int8_t>(0x80);
  sub.subtime = 1.0f;
  sub.subnext = 2.0f;
  sub.subnpts = static_cast<uint32_t>(n);
  std::vector<uint8_t> image = Image(h);
  AppendFloats(image, times, static_cast<size_t>(n), 60.0);
  Append(image, sub);
  AppendFloats(image, values, static_cast<size_t>(n));
  return WriteFileAtomically(ResolvePathNoCase(path),
                             std::string_view(reinterpret_cast<const char*>(image.data()), image.size()))
                 .Ok()
             ? TRUE
             : FALSE;
}

// ---- step-by-step writer ----

int VXAnalysisData::OpenSpecFile(const char* path, int msMethod, const std::string&, unsigned long) {
  if (path == nullptr || *path == '\0') return FALSE;
  auto file = std::make_unique<AtomicFile>();
  if (!file->Create(ResolvePathNoCase(path)).Ok()) return FALSE;
  m_stepFile = std::move(file);
  m_msMethodFlag = msMethod;
  return TRUE;
}

namespace {

bool Append(AtomicFile& file, const std::vector<uint8_t>& bytes) {
  return ::lseek(file.Fd(), 0, SEEK_END) >= 0 &&
         file.Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).Ok();
}

bool WriteAtStart(AtomicFile& file, const std::vector<uint8_t>& bytes) {
  return ::pwrite(file.Fd(), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
}

}  // namespace

int VXAnalysisData::SaveSpecAnalysisHeader(int subfiles, double first, double last, const char* comment) {
  tagSPCHDR& h = m_writeSpecHeader;
  h.SetComment(comment ? comment : "");
  h.ffirst = first;
  h.flast = last;
  h.fnsub = static_cast<uint32_t>(subfiles);
  if (m_msMethodFlag) h.freserv[SPC_RES_METHOD_FLAGS] |= 0x81;
  h.fdate = SpcDateNow();
  if (!m_stepFile || !Append(*m_stepFile, Image(h))) return FALSE;
  return TRUE;
}

int VXAnalysisData::SaveSpecData(const double* x, const double* y, int n, int index, int centroid, unsigned byte25,
                                 unsigned byte26, std::string*, int saturationCorrected) {
  if (!m_stepFile || n < 0 || (n > 0 && (x == nullptr || y == nullptr))) return FALSE;
  tagSUBHDR& sub = m_writeSubHeader;
  sub.subnpts = static_cast<uint32_t>(n);
  sub.subindx = static_cast<uint16_t>(index);
  if (byte25 != 0) {
    sub.subsegment = static_cast<uint8_t>(byte25);
    sub.subevent = static_cast<uint8_t>(byte26);
  }
  if (centroid) sub.subflag |= SUB_CENTROID;
  if (saturationCorrected)
    sub.subflag |= SUB_NO_SATURATION;
  else
    sub.subflag &= static_cast<uint8_t>(~SUB_NO_SATURATION);
  std::vector<uint8_t> block;
  Append(block, sub);
  AppendFloats(block, x, static_cast<size_t>(n));
  serial::ByteWriter w(block);
  for (int i = 0; i < n; ++i) w.u32(CountOf(y[i]));
  return Append(*m_stepFile, block) ? TRUE : FALSE;
}

int VXAnalysisData::SaveLogData(double a, double b) {
  if (!m_stepFile) return FALSE;
  const off_t end = ::lseek(m_stepFile->Fd(), 0, SEEK_END);
  if (end < 0) return FALSE;
  m_writeSpecHeader.flogoff = static_cast<uint32_t>(end);
  std::vector<uint8_t> log;
  AppendLog(log, CalibrationLines(a, b));
  const bool ok =
      Append(*m_stepFile, log) && WriteAtStart(*m_stepFile, Image(m_writeSpecHeader)) && m_stepFile->Commit().Ok();
  m_stepFile.reset();
  return ok ? TRUE : FALSE;
}
