// Diode-array data of a compound analysis: the acquisition driven by a sample table writes one absorbance
// spectrum and one chromatogram point per scan, gathered into "RawData"/"DADRawData" when the run ends; after
// opening, the channels, spectra, time lookups and extracted absorbance chromatograms are served from there.
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/AnalysisKernels.h"
#include "data/records/DADChromatogram.h"
#include "data/records/DADSpectrum.h"
#include "data/analysis/VXAnalysisStorage.h"
#include "data/records/AcqSampleTable.h"
#include "data/records/CInstrumentConfig.h"
#include "data/records/LcMethod.h"
#include "data/records/VXStorage.h"
#include "data/records/VXStream.h"
#include "data/records/VXSubStorage.h"
#include "platform/core/Crt.h"
#include "platform/serial/ByteReader.h"
#include "platform/serial/ByteWriter.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kDadRecordSize = 144;
constexpr uint32_t kMaxDadSpectra = 100000;
constexpr uint32_t kMaxDadPoints = 1024;
constexpr double kAbsorbanceUnit = 0.000477;
constexpr uint32_t kDadFlag = 0x10;

// Word positions inside a DAD index record (offset / 4).
enum : size_t {
  kWordOffset = 1,
  kWordRangeStart = 2,
  kWordRangeEnd = 3,
  kWordTime = 7,
  kWordStart = 9,
  kWordStep = 10,
  kWordCount = 25,
  kWordNumber = 26,
  kWordNumberFrom1 = 27,
};

const char* const kDadChannelNames[] = {
    "TAC",
    "Sig A Wavelength",
    "Sig A Bandwidth",
    "Sig A Ref. Wavelength",
    "Sig A Ref. Bandwidth",
    "Sig A Absorbance",
    "Sig B Wavelength",
    "Sig B Bandwidth",
    "Sig B Ref. Wavelength",
    "Sig B Ref. Bandwidth",
    "Sig B Absorbance",
    "Sig C Wavelength",
    "Sig C Bandwidth",
    "Sig C Ref. Wavelength",
    "Sig C Ref. Bandwidth",
    "Sig C Absorbance",
    "Sig D Wavelength",
    "Sig D Bandwidth",
    "Sig D Ref. Wavelength",
    "Sig D Ref. Bandwidth",
    "Sig D Absorbance",
    "Sig E Wavelength",
    "Sig E Bandwidth",
    "Sig E Ref. Wavelength",
    "Sig E Ref. Bandwidth",
    "Sig E Absorbance",
};

bool ValidChannel(int channel) { return channel >= 0 && channel < 26; }

}  // namespace

// ---- recording ----

int VXAnalysisStorage::CreateAnalysis(std::string& version, std::string& folder, std::string& name, CAcquParameter* acq,
                                      std::string& fileName, AcqSampleTable* samples, LogFile* log) {
  if (m_initialised) return FALSE;
  m_sampleTable = samples ? std::make_unique<AcqSampleTable>(*samples) : nullptr;
  m_recordingLog = log;
  const uint64_t extra = (samples ? samples->getSize() : 0) + 0xC0000;
  if (!BeginAnalysis(version, folder, name, acq, fileName, extra, ANALYSIS_ESI_COMPOUND)) return FALSE;
  AcqSampleInfo* first = m_sampleTable ? m_sampleTable->Get(1) : nullptr;
  if (first && (first->qryLcModulesInUse() & kDadFlag) && !PrepareDAD()) {
    m_storage->MarkForDelete();
    ReleaseDADCompanion(true);
    m_initialised = FALSE;
    return FALSE;
  }
  return TRUE;
}

BOOL VXAnalysisStorage::PrepareDAD() {
  ClearDAD();
  m_dadSegments.assign(m_segmentHeader.count, DADSegmentRecord{});
  // Only the extension changes: a folder named like "x.dat" stays as it is.
  m_dadPath = m_path.substr(0, m_path.size() - 4) + ".DAD";
  m_dadStorage = std::make_unique<VXStorage>();
  if (!m_dadStorage->Create(m_dadPath)) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  m_dadSpectrum = m_storage->CreateStream("Spectrum");
  if (!m_dadSpectrum) {
    m_lastError = ANERR_CREATE;
    return FALSE;
  }
  m_dadPrepared = TRUE;
  return TRUE;
}

void VXAnalysisStorage::ClearDAD() {
  m_dadIndex.clear();
  m_dadSegments.clear();
  m_dadSegment = 0;
  m_dadTimes.clear();
  for (auto& channel : m_dadChannels) channel.clear();
  m_dadMin.fill(DBL_MAX);
  m_dadMax.fill(-DBL_MAX);
  m_dadCurrent = 0;
  m_dadSpectrum = nullptr;
  m_dadPrepared = FALSE;
  m_dadDeferred = false;
  m_dadPending = false;
  m_dadCount = 0;
  m_dadIndexStream = m_dadChro = nullptr;
  m_dadBaseX = m_dadBaseY = m_dadLowY = m_dadFirstX = m_dadLastX = 0.0;
}

void VXAnalysisStorage::ReleaseDADCompanion(bool remove) {
  if (!m_dadStorage) return;
  if (remove && m_dadStorage->IsOpen()) m_dadStorage->MarkForDelete();
  m_dadStorage->Close();
  m_dadStorage.reset();
}

int VXAnalysisStorage::WriteSpec(_tagDADChromatogram* c, _tagDADSpectrum* s) {
  if (!m_initialised || !m_dadPrepared || !c || !s || !m_dadSpectrum) return FALSE;
  const uint32_t n = s->count;
  if (s->values.size() < n || n > 0x3FFFFFFFu) return FALSE;
  if (!CheckDiskSpace(2, m_spectraWritten == 0 ? 0 : n * 8)) return FALSE;
  const uint32_t k = static_cast<uint32_t>(m_dadIndex.size());
  if (k >= kMaxDadSpectra) {
    m_lastError = ANERR_SPECTRUM_LIMIT;
    return FALSE;
  }
  DADIndexRecord record{};
  record[0] = kDadRecordSize;
  record[kWordOffset] = m_dadSpectrum->GetCurPosition();
  for (size_t w = 2; w < 25; ++w) record[w] = s->leading[w];
  record[kWordCount] = n;
  record[kWordNumber] = k;
  record[kWordNumberFrom1] = k + 1;
  if (n > 0 && !writeToFile("DAD", m_path.c_str(), kCurrent, m_dadSpectrum, s->values.data(), n * 4)) return FALSE;

  m_dadTimes.push_back(c->time * 0.001);
  m_dadChannels[0].push_back(c->tac);
  for (int g = 0; g < 5; ++g) {
    const DADSignalGroup& group = c->groups[g];
    m_dadChannels[1 + g * 5].push_back(group.wavelength);
    m_dadChannels[2 + g * 5].push_back(group.bandwidth);
    m_dadChannels[3 + g * 5].push_back(group.refWavelength);
    m_dadChannels[4 + g * 5].push_back(group.refBandwidth);
    m_dadChannels[5 + g * 5].push_back(group.absorbance);
  }
  if (k == 0) {
    if (m_dadSegments.empty()) m_dadSegments.resize(1);
    m_dadSegment = 0;
    m_dadSegments[0] = DADSegmentRecord{0, 1, 1, 1};
  } else if (m_recordingSegment != m_dadSegment) {
    if (++m_dadSegment >= m_dadSegments.size()) m_dadSegments.resize(m_dadSegment + 1);
    m_dadSegments[m_dadSegment] = DADSegmentRecord{0, 1, k + 1, k + 1};
  } else {
    DADSegmentRecord& seg = m_dadSegments[m_dadSegment];
    seg.last = k + 1;
    seg.count = seg.last - seg.first + 1;
  }
  m_dadIndex.push_back(record);
  return TRUE;
}

// The per-segment sub-storages of a sample-table run: the segment's MS method or instrument configuration,
// LC method and DAD segment record. A segment without a sample-table entry gets none.
BOOL VXAnalysisStorage::SaveSegmentStorages() {
  if (!m_sampleTable || !m_raw) return TRUE;
  for (uint32_t i = 0; i < m_segmentHeader.count && i < m_segments.size(); ++i) {
    AcqSampleInfo* entry = m_sampleTable->Get(i + 1);
    if (!entry) continue;
    const SEGMENTRECORD_V40& segment = m_segments[i];
    const std::string id = FieldText(segment.name);
    DiagnosticMessage(StringPrintf("************ Saving Segment ID %s *************", id.c_str()));
    VXSubStorage* sub = m_raw->CreateSubStorage(id, 0);
    if (!sub) continue;
    if ((segment.methodFlags & 0x81) == 0x81) {
      VXStream* msm = sub->CreateStream("msm");
      BYTE* bytes = nullptr;
      DWORD length = 0;
      entry->GetMSMethodStream(bytes, length);
      if (msm && bytes && length) {
        std::vector<uint8_t> image;
        serial::ByteWriter w(image);
        w.u32(3);
        w.u32(1);
        w.bytes("msm", 4);
        w.bytes(bytes, length);
        if (writeToFile("Method", m_path.c_str(), kStart, msm, image.data(), static_cast<unsigned>(image.size())))
          DiagnosticMessage(StringPrintf("MS MEthod Configuration for Segment (%s) Saved...........", id.c_str()));
      }
    } else {
      VXStream* bic = sub->CreateStream("bic");
      BYTE* bytes = nullptr;
      DWORD length = 0;
      entry->GetInstrBICStream(bytes, length);
      if (bic && bytes && length) {
        CInstrumentConfig config;
        serial::ByteReader r(bytes, length);
        if (config.read(r) && config.SaveConfiguration(bic) == 0)
          DiagnosticMessage(StringPrintf("BIC Configuration for Segment (%s) Saved...........", id.c_str()));
      }
    }
    if (segment.methodFlags & 0x02) {
      VXSubStorage* lcm = sub->CreateSubStorage("lcm", 0);
      if (lcm && entry->qryLcMethod().Save(*lcm))
        DiagnosticMessage(StringPrintf("LC Method for Segment (%s) Saved...........", id.c_str()));
      else
        DiagnosticMessage(StringPrintf("Failed to Save LC Method for Segment (%s)", id.c_str()));
      sub->FreeSubStorage("lcm");
    }
    if (segment.dataFlags & kDadFlag) {
      const DADSegmentRecord record = i < m_dadSegments.size() ? m_dadSegments[i] : DADSegmentRecord{};
      std::vector<uint8_t> image;
      serial::ByteWriter w(image);
      for (uint32_t word : {record.zero, record.count, record.first, record.last}) w.u32(word);
      VXStream* header = sub->CreateStream("Header");
      if (header && writeToFile("DAD", m_path.c_str(), kStart, header, image.data(), 16))
        DiagnosticMessage(StringPrintf("DAD Data Segment Record saved for Segment (%s)", id.c_str()));
      else
        DiagnosticMessage(StringPrintf("Failed to Save DAD Data Segment Record for Segment (%s)", id.c_str()));
    }
    m_raw->FreeSubStorage(id);
  }
  return TRUE;
}

// Gathers the DAD data into "RawData"/"DADRawData"; the root "Spectrum" stream stays as written.
BOOL VXAnalysisStorage::SaveDADData() {
  if (!m_dadPrepared || !m_dadSpectrum || m_segments.empty() || !(m_segments[0].dataFlags & kDadFlag)) return TRUE;
  VXSubStorage* dad = m_raw->CreateSubStorage("DADRawData", 0);
  if (!dad) return TRUE;
  VXStream* spectrum = dad->CreateStream("Spectrum");
  if (spectrum) {
    DiagnosticMessage("Moving DAD Spectrum Data to the Main Storage.");
    bool ok = true;
    const DWORD size = m_dadSpectrum->GetSize();
    std::vector<uint8_t> chunk(std::min<DWORD>(size, 1u << 20));
    for (DWORD at = 0; ok && at < size;) {
      const DWORD n = std::min<DWORD>(size - at, static_cast<DWORD>(chunk.size()));
      ok = ReadAt(m_dadSpectrum, at, chunk.data(), n) && spectrum->Write(chunk.data(), n);
      at += n;
    }
    DiagnosticMessage(ok ? "DAD Spectrum Data Moved to the Main Storage."
                         : "Failed to move DAD Spectrum Data to the Main Storage due to internal Error.");
  }
  ReleaseDADCompanion(true);
  const uint32_t count = static_cast<uint32_t>(m_dadIndex.size());
  std::vector<uint8_t> image;
  image.reserve(size_t{count} * kDadRecordSize);
  {
    serial::ByteWriter w(image);
    for (const DADIndexRecord& record : m_dadIndex)
      for (uint32_t word : record) w.u32(word);
  }
  VXStream* index = dad->CreateStream("Index");
  if (index && writeToFile("DAD", m_path.c_str(), kStart, index, image.data(), static_cast<unsigned>(image.size())))
    DiagnosticMessage("DAD Spectrum Indices Saved...");
  else
    DiagnosticMessage("Failed to Save DAD Spectrum Indices...");
  VXStream* chro = dad->CreateStream("Chro");
  if (chro) {
    DiagnosticMessage("Saving DAD Chromatogram Data to the Main Storage.");
    image.clear();
    image.reserve(size_t{count} * 8 * (kDadChannels + 1));
    serial::ByteWriter w(image);
    for (uint32_t i = 0; i < count; ++i) w.f64(m_dadTimes[i]);
    for (const auto& channel : m_dadChannels)
      for (uint32_t i = 0; i < count; ++i) w.f64(channel[i]);
    if (writeToFile("DAD", m_path.c_str(), kStart, chro, image.data(), static_cast<unsigned>(image.size())))
      DiagnosticMessage("DAD Chromatogram Data Saved to the Main Storage.");
  }
  m_raw->FreeSubStorage("DADRawData");
  return TRUE;
}

// ---- reading ----

BOOL VXAnalysisStorage::OpenDADSpec() {
  ClearDAD();
  if (m_segments.empty() || !(m_segments[0].dataFlags & kDadFlag) || !m_raw) return FALSE;
  uint64_t total = 0;
  for (const SEGMENTRECORD_V40& segment : m_segments) {
    const std::string id = FieldText(segment.name);
    VXSubStorage* sub = m_raw->OpenSubStorage(id, OpenMode());
    VXStream* header = sub ? sub->OpenStream("Header", OpenMode()) : nullptr;
    uint8_t bytes[16];
    const bool ok = ReadAt(header, 0, bytes, sizeof bytes);
    if (sub) m_raw->FreeSubStorage(id);
    if (!ok) return FALSE;
    serial::ByteReader r(bytes, sizeof bytes);
    DADSegmentRecord record;
    record.zero = r.u32();
    record.count = r.u32();
    record.first = r.u32();
    record.last = r.u32();
    total += record.count;
    m_dadSegments.push_back(record);
  }
  if (total > kMaxDadSpectra) {
    ClearDAD();
    return FALSE;
  }
  const uint32_t n = static_cast<uint32_t>(total);
  VXSubStorage* dad = m_raw->OpenSubStorage("DADRawData", OpenMode());
  VXStream* index = dad ? dad->OpenStream("Index", OpenMode()) : nullptr;
  VXStream* chro = index ? dad->OpenStream("Chro", OpenMode()) : nullptr;
  // An open shows no DAD data: the index and the chromatogram are read on first use, once the streams are seen
  // to hold them.
  auto holds = [](VXStream* s, uint64_t bytes) { return s && s->IsOpen() && s->GetSize64() >= bytes; };
  if (!holds(index, uint64_t{n} * kDadRecordSize) || !holds(chro, uint64_t{n} * 8)) {
    ClearDAD();
    return FALSE;
  }
  m_dadIndexStream = index;
  m_dadChro = chro;
  m_dadCount = n;
  m_dadDeferred = true;
  m_dadSpectrum = dad->OpenStream("Spectrum", OpenMode());
  return m_dadSpectrum ? TRUE : FALSE;
}

bool VXAnalysisStorage::LoadDAD() {
  OpenPendingDAD();
  if (!m_dadDeferred) return true;
  m_dadDeferred = false;
  const uint32_t n = m_dadCount;
  VXStream* chro = m_dadChro;
  std::vector<uint8_t> bytes(size_t{n} * kDadRecordSize);
  if (!ReadAt(m_dadIndexStream, 0, bytes.data(), bytes.size())) {
    ClearDAD();
    return false;
  }
  {
    serial::ByteReader r(bytes.data(), bytes.size());
    m_dadIndex.resize(n);
    for (DADIndexRecord& record : m_dadIndex)
      for (uint32_t& word : record) word = r.u32();
  }
  std::vector<double> values(n);
  if (!ReadAt(chro, 0, values.data(), uint64_t{n} * 8)) {
    ClearDAD();
    return false;
  }
  m_dadTimes.resize(n);
  for (uint32_t i = 0; i < n; ++i) m_dadTimes[i] = values[i] / 60.0;
  for (int c = 0; c < kDadChannels; ++c) {
    std::vector<double>& channel = m_dadChannels[c];
    channel.assign(n, 0.0);
    if (!ReadAt(chro, uint64_t{n} * 8 * (c + 1), channel.data(), uint64_t{n} * 8)) continue;
    for (double& v : channel) {
      if (c == 0) v *= kAbsorbanceUnit;
      if (v < m_dadMin[c]) m_dadMin[c] = v;
      if (v > m_dadMax[c]) m_dadMax[c] = v;
    }
  }
  return true;
}

unsigned long VXAnalysisStorage::GetDADChroChSize(int) {
  LoadDAD();
  return static_cast<unsigned long>(m_dadTimes.size());
}

unsigned long VXAnalysisStorage::GetDADChroChData(int channel, double* times, double* indices, double* values,
                                                  unsigned long* events) {
  LoadDAD();
  const size_t n = m_dadTimes.size();
  if (GetStorageType() == ANALYSIS_MALDI_COMPOUND || !ValidChannel(channel) || n == 0 ||
      m_dadChannels[channel].size() != n)
    return 0;
  for (size_t i = 0; i < n; ++i) {
    if (times) times[i] = m_dadTimes[i];
    if (indices) indices[i] = static_cast<double>(i + 1);
    if (values) values[i] = m_dadChannels[channel][i];
    if (events) events[i] = 0;
  }
  return static_cast<unsigned long>(n);
}

double VXAnalysisStorage::GetDADChroChMax(int channel) {
  LoadDAD();
  return ValidChannel(channel) ? m_dadMax[channel] : -DBL_MAX;
}
double VXAnalysisStorage::GetDADChroChMin(int channel) {
  LoadDAD();
  return ValidChannel(channel) ? m_dadMin[channel] : DBL_MAX;
}

int VXAnalysisStorage::GetDADChroChName(int channel, std::string& name) {
  if (!ValidChannel(channel)) return FALSE;
  name = kDadChannelNames[channel];
  return TRUE;
}

const VXAnalysisStorage::DADIndexRecord* VXAnalysisStorage::CurrentDAD() {
  LoadDAD();
  return m_dadCurrent >= 0 && static_cast<size_t>(m_dadCurrent) < m_dadIndex.size() ? &m_dadIndex[m_dadCurrent]
                                                                                    : nullptr;
}

long VXAnalysisStorage::GetDADSpectrumIndex() {
  const DADIndexRecord* r = CurrentDAD();
  return r ? static_cast<long>((*r)[kWordNumber]) : m_dadCurrent;
}

long VXAnalysisStorage::SetDADCurSpectrum(long index) {
  if (m_dadCurrent < 0 || m_dadCurrent >= static_cast<long>(kMaxDadSpectra)) return -1;
  if (index == -1) index = m_dadCurrent + 1;
  LoadDAD();
  if (index < 0 || index >= static_cast<long>(m_dadIndex.size())) return -1;
  m_dadCurrent = index;
  return static_cast<long>(m_dadIndex[index][kWordNumber]);
}

unsigned long VXAnalysisStorage::GetDADSpectrumSize() {
  const DADIndexRecord* r = CurrentDAD();
  return r ? (*r)[kWordCount] : 0;
}

double VXAnalysisStorage::GetDADSpectrumTime() {
  const DADIndexRecord* r = CurrentDAD();
  return r ? static_cast<double>((*r)[kWordTime]) : 0.0;
}

void VXAnalysisStorage::GetDADSpectrumAcqRange(double& start, double& end) {
  const DADIndexRecord* r = CurrentDAD();
  start = r ? static_cast<int32_t>((*r)[kWordRangeStart]) : 0.0;
  end = r ? static_cast<int32_t>((*r)[kWordRangeEnd]) : 0.0;
}

unsigned long VXAnalysisStorage::GetDADSpectrumStartWaveLength() {
  const DADIndexRecord* r = CurrentDAD();
  return r ? (*r)[kWordStart] : 0;
}

unsigned long VXAnalysisStorage::GetDADSpectrumWaveLengthStep() {
  const DADIndexRecord* r = CurrentDAD();
  return r ? (*r)[kWordStep] : 0;
}

int VXAnalysisStorage::GetDADSpectrumData(double* x, double* y, unsigned long* count) {
  if (count) *count = 0;
  const DADIndexRecord* r = CurrentDAD();
  if (!r || !m_dadSpectrum || !x || !y) return FALSE;
  const uint32_t n = (*r)[kWordCount];
  if (n == 0 || n > kMaxDadPoints) return FALSE;
  int32_t raw[kMaxDadPoints];
  if (!ReadAt(m_dadSpectrum, (*r)[kWordOffset], raw, uint64_t{n} * 4)) return FALSE;
  const double start = (*r)[kWordStart], step = (*r)[kWordStep];
  double high = -DBL_MAX, low = DBL_MAX;
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = (start + i * step) * 0.001;
    y[i] = raw[i] * kAbsorbanceUnit;
    if (y[i] > high) high = y[i], m_dadBaseX = x[i];
    if (y[i] < low) low = y[i];
  }
  m_dadBaseY = high;
  m_dadLowY = low;
  m_dadFirstX = x[0];
  m_dadLastX = x[n - 1];
  if (count) *count = n;
  return TRUE;
}

void VXAnalysisStorage::GetDADSpectrumBasePeak(double* x, double* y) {
  if (x) *x = m_dadBaseX;
  if (y) *y = m_dadBaseY;
}

double VXAnalysisStorage::GetDADSpecTimeAtIndex(long index) {
  LoadDAD();
  if (index < 0 || static_cast<size_t>(index) >= m_dadTimes.size()) return 0.0;
  return m_dadTimes[index];
}

long VXAnalysisStorage::GetDADSpecIndexAtTime(double t) {
  LoadDAD();
  const long n = static_cast<long>(m_dadTimes.size());
  if (n == 0) return -1;
  const std::vector<double>& times = m_dadTimes;
  if (n == 1) return 0;
  const bool rising = times[n - 1] >= times[0];
  if (rising ? t <= times[0] : t >= times[0]) return 0;
  if (rising ? t >= times[n - 1] : t <= times[n - 1]) return n - 1;
  long lo = -1, hi = n;
  while (hi - lo > 1) {
    const long mid = lo + (hi - lo) / 2;
    if (rising ? times[mid] <= t : times[mid] >= t)
      lo = mid;
    else
      hi = mid;
  }
  lo = std::clamp(lo, 0L, n - 2);
  return std::fabs(t - times[lo + 1]) < std::fabs(t - times[lo]) ? lo + 1 : lo;
}

long VXAnalysisStorage::GetXAC(const double* low, const double* high, int ranges, double* const* out, double* max,
                               int separate) {
  const long n = static_cast<long>(GetDADChroChSize(0));
  if (n < 1 || !out || !max || ranges < 0 || (ranges > 0 && (!low || !high))) return 0;
  const long kept = m_dadCurrent;
  double x[kMaxDadPoints], y[kMaxDadPoints];
  if (!separate)
    max[0] = -DBL_MAX;
  else
    for (int r = 0; r < ranges; ++r) max[r] = -DBL_MAX;
  long processed = 0;
  for (long selected = SetDADCurSpectrum(0); selected >= 0 && processed < n; selected = SetDADCurSpectrum(-1)) {
    const long i = processed;
    unsigned long size = GetDADSpectrumSize();
    if (size > 0 && !GetDADSpectrumData(x, y, &size)) {
      processed = 0;
      break;
    }
    if (!separate) {
      double sum = 0.0;
      for (int r = 0; r < ranges && size > 0; ++r) sum += SumIntensityInRange(low[r], high[r], x, y, size);
      out[0][i] = sum;
      if (sum > max[0]) max[0] = sum;
    } else {
      for (int r = 0; r < ranges; ++r) {
        const double sum = size > 0 ? SumIntensityInRange(low[r], high[r], x, y, size) : 0.0;
        out[r][i] = sum;
        if (sum > max[r]) max[r] = sum;
      }
    }
    ++processed;
  }
  m_dadCurrent = kept;
  return processed;
}

long VXAnalysisStorage::DADSpcWL2Index(double wavelength) {
  const DADIndexRecord* r = CurrentDAD();
  const uint32_t step = r ? (*r)[kWordStep] : 0;
  if (step == 0) return -1;
  const double scaled = wavelength * 1000.0;
  // Below the start the unsigned difference would wrap to a huge index.
  if (!(scaled >= (*r)[kWordStart]) || scaled >= 4294967296.0) return -1;
  return static_cast<long>((static_cast<uint32_t>(scaled) - (*r)[kWordStart]) / step);
}
