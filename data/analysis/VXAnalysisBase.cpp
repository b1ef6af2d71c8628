/*
 * Holds the state and default behaviour shared by the analysis back-ends: the current spectrum,
 * the chromatogram channels, the log and the calibration engines. OpenAnalysis decides from the
 * file kind which halves to open, and SetCurSpectrum then picks the record that the spectrum calls
 * work on. Channels and the time axis may stay in the file until they are needed, with flags
 * telling where each one is, so even const getters can read from the file and fill in cached
 * values. Two engines are kept, one from acquisition and one that may be recalibrated, and callers
 * get copies of them.
 */
#include "data/analysis/VXAnalysisBase.h"

#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/AnalysisKernels.h"
#include "data/calibration/CRefMassFile.h"
#include "data/calibration/MALDITofCalEngine.h"
#include "data/records/VXRDataMessages.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/core/File.h"

#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <system_error>

// The range starts inside out, so the first ordinary point compared with it replaces both ends.
VXAnalysisBase::VXAnalysisBase() : m_basePeakY(-DBL_MAX), m_minY(DBL_MAX) { m_channelNames.fill("Unknown"); }

// Virtual calls no longer reach a derived class here, so this closes only the base part. A
// back-end has to release its own resources in its own destructor.
VXAnalysisBase::~VXAnalysisBase() {
  VXAnalysisBase::CloseAnalysis();
  ClearChroData();
}

// ---- virtual operations with a base behaviour ----

float VXAnalysisBase::GetCalibrationFlag() { return m_specHeader.fspare[1]; }

// The calibration engine has precedence over the acquisition engine, and 1 is the answer when
// there is neither.
int VXAnalysisBase::GetInstrumentMode() {
  if (m_calEngine) return m_calEngine->GetInstrumentMode();
  if (m_acqEngine) return m_acqEngine->GetInstrumentMode();
  return 1;
}

// The date word packs, from the top, 12 bits of year, 4 of zero-based month, 5 of day, 5 of hour
// and 6 of minute. Both outputs stay untouched when the date is refused.
void VXAnalysisBase::GetFileDateTime(std::string& text, time_t* time) {
  const uint32_t word = GetStorageType() == ANALYSIS_RESULT_CHRO ? m_chroHeader.fdate : m_specHeader.fdate;
  int year = static_cast<int>(word >> 20);
  // Years may be stored in full or counted from 1900: 124 becomes 2024, while 2024 stays as it is.
  if (year < 1900) year += 1900;
  const int month = static_cast<int>((word >> 16) & 0xF) + 1;
  const int day = static_cast<int>((word >> 11) & 0x1F);
  const int hour = static_cast<int>((word >> 6) & 0x1F);
  const int minute = static_cast<int>(word & 0x3F);
  // A word of zero gives the year 1900 and day 0, so an unset date ends here.
  if (year < 1901 || year > 4095 || month > 12 || day == 0) return;
  text = StringPrintf("%02d:%02d, %s %02d, %d", hour, minute, kMonthNames[month - 1], day, year);
  if (time) {
    struct tm local {};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving time applied on that date.
    local.tm_isdst = -1;
    *time = mktime(&local);
  }
}

VXMsMethod* VXAnalysisBase::GetMsMethodConfig(unsigned) { return m_msMethod.get(); }

// An analysis that is already open returns 1 at once, without looking at the path. The kinds named
// in both tests open spectra first and chromatograms second, and a failure in either returns 0
// before the path is recorded.
long VXAnalysisBase::OpenAnalysis(const char* path, int readOnly) {
  if (m_specDataOpen || m_chroDataOpen) return 1;
  if (path == nullptr) return 0;
  const unsigned kind = OpenKind(path);
  if (kind == ANALYSIS_RESULT_SPEC || kind == ANALYSIS_SPC || kind == ANALYSIS_MALDI_FLAT || kind == ANALYSIS_DRAL ||
      kind == ANALYSIS_COMPOUND) {
    if (!OpenSpecData(path, readOnly)) return 0;
    m_specDataOpen = TRUE;
  }
  if (kind == ANALYSIS_RESULT_CHRO || kind == ANALYSIS_SPC || kind == ANALYSIS_DRAL || kind == ANALYSIS_COMPOUND) {
    // This kind keeps its chromatograms in a sibling file, so "run.spc" leads to "run.cgm". The
    // other kinds read both halves from the same path.
    const std::string chroPath = kind == ANALYSIS_SPC ? ReplaceExtension(path, ".cgm") : std::string(path);
    if (!OpenChroData(chroPath.c_str(), readOnly)) return 0;
    m_chroDataOpen = TRUE;
  }
  m_fileInfo.m_path = path;
  return kind == ANALYSIS_UNKNOWN ? 0 : 1;
}

void VXAnalysisBase::CloseAnalysis() { m_log.clear(); }

int VXAnalysisBase::GetStorageHeader(_MainHeaderStruct* header) {
  if (header) *header = m_mainHeader;
  return 1;
}

// This and the defaults that follow answer for back-ends without such data. They clear their
// outputs as well as returning 0, so a caller that skips the result sees an empty answer and not
// stale values.
int VXAnalysisBase::GetNumResultSpcs(unsigned long* count) {
  if (count) *count = 0;
  return 0;
}
int VXAnalysisBase::GetNumResultChros(unsigned long* count) {
  if (count) *count = 0;
  return 0;
}
int VXAnalysisBase::GetNumCalibConst(unsigned& count) {
  count = 0;
  return 0;
}
// Without separate result spectra, the answer comes from the current spectrum.
void VXAnalysisBase::GetResultSpectrumBasePeak(double* x, double* y) { GetSpectrumBasePeak(x, y); }
int VXAnalysisBase::IsResultSpectrumCentroid() { return IsSpectrumCentroid(); }
int VXAnalysisBase::GetResultChroName(std::string& name) {
  name.clear();
  return 0;
}
int VXAnalysisBase::GetResultChroMax(double& value) {
  value = 0.0;
  return 0;
}
int VXAnalysisBase::GetResultChroMin(double& value) {
  value = 0.0;
  return 0;
}
int VXAnalysisBase::ReadRawChroData(unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  return 0;
}
int VXAnalysisBase::GetRawInstrumentConfig(unsigned, unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  return 0;
}
int VXAnalysisBase::ReadRawCalibData(unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  return 0;
}
int VXAnalysisBase::ReadRawLogData(unsigned char*& data, unsigned& size) {
  data = nullptr;
  size = 0;
  return 0;
}
int VXAnalysisBase::GetDADSpectrumData(double*, double*, unsigned long* count) {
  if (count) *count = 0;
  return 0;
}
void VXAnalysisBase::GetDADSpectrumBasePeak(double* x, double* y) {
  if (x) *x = 0.0;
  if (y) *y = 0.0;
}

// ---- current spectrum ----

const _tagSUBHDR* VXAnalysisBase::IndexEntry(unsigned long spectrum) {
  // Both limits are needed, since the number of spectra and the length of the index in memory are
  // separate values. Null means there is no such record.
  return spectrum < GetNumSpectra() && spectrum < m_index.size() ? &m_index[spectrum] : nullptr;
}

// With -1 it moves to the next spectrum: from position 4 it tries 5. If there is no such record it
// returns -1 and leaves the current record and position alone.
long VXAnalysisBase::SetCurSpectrum(long index) {
  // The index field of a record holds 16 bits, so the position is kept apart for moves to the next spectrum.
  const long target = index == -1 ? m_curPosition + 1 : index;
  const _tagSUBHDR* entry = target < 0 ? nullptr : IndexEntry(static_cast<unsigned long>(target));
  if (!entry) return -1;
  // This is a copy, so flags changed later through m_curSpec do not reach the index and are gone
  // after the next move.
  m_curSpec = *entry;
  m_curPosition = target;
  unsigned segment = 0;
  SpectrumToSegmentIndex(static_cast<unsigned long>(target), segment);
  // The configuration is loaded only when the segment changes, so stepping through one segment
  // does not load it again.
  if (segment != m_currentSegment) {
    LoadConfig(segment);
    m_currentSegment = segment;
  }
  return m_curPosition;
}

// Gives the wider of the stored and the header range: 100 to 900 stored and 150 to 1000 in the
// header make 100 to 1000.
void VXAnalysisBase::GetSpectrumAcqRange(double& low, double& high) const {
  low = m_firstStoredX < m_specHeader.ffirst ? m_firstStoredX : m_specHeader.ffirst;
  high = m_lastStoredX > m_specHeader.flast ? m_lastStoredX : m_specHeader.flast;
}

void VXAnalysisBase::GetSpectrumBasePeak(double* x, double* y) const {
  if (x) *x = m_basePeakX;
  if (y) *y = m_basePeakY;
}

// Changes the flag in the working copy of the record only, so it lasts until the next
// SetCurSpectrum that succeeds.
void VXAnalysisBase::SetNoTDCSaturation(int on) {
  if (on)
    m_curSpec.sub.subflag |= SUB_NO_SATURATION;
  else
    m_curSpec.sub.subflag &= static_cast<uint8_t>(~SUB_NO_SATURATION);
}

int VXAnalysisBase::GetSpectrumData(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*& engine) {
  return ReadSpectrum(x, y, count, engine);
}

int VXAnalysisBase::GetSpectrumData(double* x, double* y, unsigned long* count, const std::string& name,
                                    VXAnalysisCalEngine*& engine, std::string& title) {
  return ReadResultSpectrum(x, y, count, name, engine, title);
}

// ---- time and index ----

double VXAnalysisBase::GetSpecTimeAtIndex(long index) const {
  // May read the axis from the file in spite of const. If that fails, m_times keeps its old
  // content and the size test below decides.
  ChroAxisLoaded();
  if (GetNumSpectra() == 0 || index < 0 || static_cast<unsigned long>(index) >= GetNumSpectra() ||
      static_cast<size_t>(index) >= m_times.size())
    return 0.0;
  return m_times[static_cast<size_t>(index)];
}

// Times outside the axis are clamped to its ends, and -1 means there is no axis. With three
// spectra at 0.1, 0.2 and 0.3, a time of 0.05 gives 0 and 0.5 gives 2. In between, the nearest
// stored time is taken.
long VXAnalysisBase::GetSpecIndexAtTime(double time) const {
  ChroAxisLoaded();
  const unsigned long spectra = GetNumSpectra();
  // When no spectra are counted, the scans set the limit, so a file with only chromatograms can be
  // searched too.
  const size_t n = std::min<size_t>(spectra ? spectra : m_scanCount, std::min<size_t>(m_scanCount, m_times.size()));
  if (n == 0) return -1;
  if (time <= m_times[0]) return 0;
  if (time >= m_times[n - 1]) return spectra ? static_cast<long>(spectra) - 1 : static_cast<long>(n) - 1;
  return NearestIndex(m_times.data(), n, time);
}

// Walks both lists once, so the requested times must be exact copies of stored ones and in the
// same order. Scan numbers start at 1: with 0.5, 1.0 and 1.5 stored, asking for 0.5 and 1.5 gives
// 1 and 3.
int VXAnalysisBase::ConvertTimeToScan(const double* times, double* scans, unsigned long count) const {
  ChroAxisLoaded();
  const size_t n = std::min<size_t>(m_scanCount, m_times.size());
  unsigned long k = 0;
  for (size_t s = 0; s < n && k < count; ++s) {
    if (times[k] == m_times[s]) {
      scans[k] = static_cast<double>(s + 1);
      ++k;
    }
  }
  return 1;
}

// Only the two MALDI kinds have this conversion, and only while the engine really is a
// MALDITofCalEngine. Everything else gives 0.0.
double VXAnalysisBase::IndexToTime(unsigned long index) {
  const unsigned kind = GetStorageType();
  if (kind != ANALYSIS_MALDI_COMPOUND && kind != ANALYSIS_MALDI_FLAT) return 0.0;
  auto* maldi = dynamic_cast<MALDITofCalEngine*>(m_calEngine.get());
  return maldi ? maldi->IndexToTime(index) : 0.0;
}

// ---- chromatogram arrays ----

void VXAnalysisBase::ClearChroData() {
  // Swapping with an empty temporary gives the memory back, whereas clear would keep the capacity.
  for (auto& channel : m_channels) std::vector<double>().swap(channel);
  m_channelInFile.fill(false);
  m_channelNameInFile.fill(false);
  m_channelRangeLeft.fill(false);
  std::vector<double>().swap(m_times);
  std::vector<uint32_t>().swap(m_events);
  m_chroAxisInFile = false;
  m_scanCount = 0;
  m_channelCount = 0;
}

int VXAnalysisBase::CreateChroArrays(unsigned long scans) {
  ClearChroData();
  // Must come after ClearChroData, which sets the count to 0. Nine is also the number of names in
  // AcqTraceName.
  m_channelCount = 9;
  for (int c = 0; c < m_channelCount; ++c) m_channels[c].assign(scans, 0.0);
  m_times.assign(scans, 0.0);
  m_events.assign(scans, 0);
  return 1;
}

int VXAnalysisBase::SetChroChData(int channel, const double* values, const double* times, const unsigned long* events) {
  // A channel still in the file is loaded before it is overwritten. Otherwise its flag would stay
  // set and a later LoadChannel would replace the new values with the stored ones.
  if (channel >= 0 && channel < m_channelCount && m_channelInFile[channel] && !LoadChannel(channel)) return 0;
  if (!ChroAxisLoaded()) return 0;
  if (channel < 0 || channel >= m_channelCount || m_channelPoints[channel] == 0 || m_channels[channel].empty() ||
      values == nullptr)
    return 0;
  // The caller's arrays must hold at least this many entries, because their length is not passed
  // in.
  const size_t n = std::min<size_t>(m_channelPoints[channel], m_channels[channel].size());
  std::copy(values, values + n, m_channels[channel].begin());
  if (times) std::copy(times, times + std::min(n, m_times.size()), m_times.begin());
  // Copied one by one because unsigned long can be wider than the 32 bits kept for each event.
  if (events)
    for (size_t i = 0; i < std::min(n, m_events.size()); ++i) m_events[i] = static_cast<uint32_t>(events[i]);
  return 1;
}

unsigned long VXAnalysisBase::GetChroChSize(int channel) const {
  return channel >= 0 && channel < kMaxChannels ? m_channelPoints[channel] : 0;
}

// An unreadable or unknown channel gives -DBL_MAX, the same value as a channel without points. The
// first call may read the whole channel.
double VXAnalysisBase::GetChroChMax(int channel) const {
  return channel >= 0 && channel < m_channelCount && ChannelRangeKnown(channel) ? m_channelMax[channel] : -DBL_MAX;
}

double VXAnalysisBase::GetChroChMin(int channel) const {
  return channel >= 0 && channel < m_channelCount && ChannelRangeKnown(channel) ? m_channelMin[channel] : DBL_MAX;
}

// The values must cover the whole channel, since clearing m_channelRangeLeft stops the range from
// being worked out again.
void VXAnalysisBase::NoteChannelRange(int channel, const double* values, size_t n) const {
  // As a walk from DBL_MAX and -DBL_MAX would find them: points beyond those (infinities) and NaNs leave them.
  const size_t highest = HighestIndex(values, n);
  m_channelMin[channel] = std::min(LowestValue(values, n), DBL_MAX);
  // An index of n or more means that no point qualified, so the starting value stands.
  m_channelMax[channel] = highest < n ? values[highest] : -DBL_MAX;
  m_channelRangeLeft[channel] = false;
}

// Reads the channel only to find its range and then drops the values, leaving the channel in the
// file. LoadChannel is the one that keeps them.
bool VXAnalysisBase::ChannelRangeKnown(int channel) const {
  if (!m_channelRangeLeft[channel]) return true;
  std::vector<double> values(m_channelPoints[channel]);
  if (!ReadChannelValues(channel, 0, values.size(), values.data())) return false;
  NoteChannelRange(channel, values.data(), values.size());
  return true;
}

// A number out of range, or a channel already in memory, counts as success, which lets
// LoadChannels run over every slot. The flag is cleared only after the values have arrived, so a
// failed read can be tried again.
bool VXAnalysisBase::LoadChannel(int channel) {
  if (channel < 0 || channel >= kMaxChannels || !m_channelInFile[channel]) return true;
  std::vector<double> values(m_channelPoints[channel]);
  if (!ReadChannelValues(channel, 0, values.size(), values.data())) return false;
  if (m_channelRangeLeft[channel]) NoteChannelRange(channel, values.data(), values.size());
  m_channels[channel] = std::move(values);
  m_channelInFile[channel] = false;
  return true;
}

unsigned long VXAnalysisBase::GetChroEventAt(unsigned long scan) const {
  ChroAxisLoaded();
  // All bits set marks a scan without an event entry.
  return scan < m_scanCount && scan < m_events.size() ? m_events[scan] : 0xFFFFFFFFul;
}

// Channel 1 holds the masses, matching "BPM" in AcqTraceName. Scan 0 has no answer here and gives
// -1.0, as does any scan past the end.
double VXAnalysisBase::GetBaseMassAt(unsigned long scan) const {
  if (scan == 0 || scan >= m_scanCount || m_channelCount < 2) return -1.0;
  if (m_channelInFile[1]) {
    double mass = 0.0;
    // Reads the one value wanted and leaves the rest of the channel in the file.
    return scan < m_channelPoints[1] && ReadChannelValues(1, scan, 1, &mass) ? mass : -1.0;
  }
  if (scan >= m_channels[1].size()) return -1.0;
  return m_channels[1][scan];
}

int VXAnalysisBase::GetChroChName(int channel, std::string& name) const {
  if (channel < 0 || channel >= m_channelCount) return 0;
  if (m_channelNameInFile[channel]) {
    if (ReadChannelName(channel, name)) return 1;
    // A failed read still hands out the name held in memory, but returns 0 to tell the two apart.
    name = m_channelNames[channel];
    return 0;
  }
  name = m_channelNames[channel];
  return 1;
}

// Brings everything still in the file into memory and stops at the first failure. Channels loaded
// before that stay loaded.
bool VXAnalysisBase::LoadChannels() {
  for (int c = 0; c < kMaxChannels; ++c)
    if (!LoadChannel(c)) return false;
  return ChroAxisLoaded();
}

// True means that m_times and m_events can be used. The read goes into local vectors, so a failure
// leaves the members and the flag as they were.
bool VXAnalysisBase::ChroAxisLoaded() const {
  if (!m_chroAxisInFile) return true;
  std::vector<double> times;
  std::vector<uint32_t> events;
  if (!ReadChroAxis(times, events)) return false;
  m_times = std::move(times);
  m_events = std::move(events);
  m_chroAxisInFile = false;
  return true;
}

// ---- headers and texts ----

int VXAnalysisBase::GetCommentString(std::string& text) const {
  text = (GetStorageType() == ANALYSIS_RESULT_CHRO ? m_chroHeader : m_specHeader).Comment();
  return text.empty() ? FALSE : TRUE;
}

int VXAnalysisBase::GetSoftwareVersion(std::string& text) const {
  text = m_softwareVersion;
  return 1;
}

// ---- log ----

void VXAnalysisBase::GetLog(std::string& text) const { text = m_log.empty() ? std::string() : m_log.data(); }

// The value buffer must hold 288 bytes: up to 287 characters and the terminator. The key is
// searched as plain text, and the value runs from the next equals sign to the end of the line, so
// "SampleID=A12" gives "A12" for "SampleID". A key found with no equals sign after it returns 1
// with an empty value.
int VXAnalysisBase::GetLogEntry(char* value, const char* key) const {
  constexpr size_t kMaxValue = 287;
  if (value) value[0] = '\0';
  if (value == nullptr || key == nullptr || m_log.empty()) return 0;
  // At most 127 characters of the key take part in the search.
  const std::string wanted(key, strnlen(key, 127));
  const char* log = m_log.data();
  const char* found = wanted.empty() ? log : strstr(log, wanted.c_str());
  if (found == nullptr) return 0;
  const char* equals = strchr(found, '=');
  if (equals) {
    const char* p = equals + 1;
    size_t n = 0;
    while (p[n] != '\0' && p[n] != '\r' && p[n] != '\n' && n < kMaxValue) ++n;
    std::memcpy(value, p, n);
    value[n] = '\0';
  }
  return 1;
}

int VXAnalysisBase::GetLogEntry(const char* key, double* value) const {
  char text[288];
  if (!GetLogEntry(text, key)) return 0;
  if (value) *value = CrtAtof(text);
  return 1;
}

// New entries are collected apart from m_log, so GetLogEntry does not find them there.
void VXAnalysisBase::AddLogEntry(const char* key, const char* value) {
  m_newLogEntries.push_back(StringPrintf("%s=%s\r\n", key, value));
}

void VXAnalysisBase::AddLogEntry(const char* key, double value, int precision) {
  // The precision counts significant digits, not decimals: 1234.5 becomes "1234.5" with 5 and
  // "1.23e+03" with 3. A negative precision takes the default format.
  const std::string number = precision >= 0 ? StringPrintf("%.*g", precision, value) : StringPrintf("%g", value);
  AddLogEntry(key, number.c_str());
}

// ---- calibration ----

VXAnalysisCalEngine* VXAnalysisBase::GetCurrentCalEngine() {
  // Without an original calibration there is no current one either, even if an engine object
  // exists. The copy returned belongs to the caller.
  if (!m_origCalExists) return nullptr;
  VXAnalysisCalEngine* engine = m_recalibrated ? m_calEngine.get() : m_acqEngine.get();
  return engine ? engine->Copy() : nullptr;
}

VXAnalysisCalEngine* VXAnalysisBase::GetOrigCalib() { return m_acqEngine ? m_acqEngine->Copy() : nullptr; }

int VXAnalysisBase::GetOrigCalibConst(double* constants) {
  if (!m_acqEngine || constants == nullptr) return 0;
  m_acqEngine->GetCalConsts(constants);
  return 1;
}

int VXAnalysisBase::GetTDCSaturationCorrectionOn() const {
  const unsigned kind = GetStorageType();
  // The correction is off for both MALDI kinds and for a current spectrum flagged as free of
  // saturation. Otherwise the general setting decides.
  if (kind == ANALYSIS_MALDI_COMPOUND || kind == ANALYSIS_MALDI_FLAT || GetNoTDCSaturation()) return FALSE;
  return m_tdcCorrectionOn;
}

// Looks for one peak near each reference mass and appends the pair to both lists, so equal
// positions belong together. The lists are not cleared first, and the result tells only whether
// this call added something.
int VXAnalysisBase::MatchCalStandards(const std::vector<CRefMassInfo>& refs, double tolerance, long units,
                                      unsigned long flags, const tagVXPeakFilterStruct* filter, VXPeakTable* peaks,
                                      std::vector<VXPeakTableElement>& matchedPeaks,
                                      std::vector<CRefMassInfo>& matchedRefs, int last) {
  if (peaks == nullptr) return FALSE;
  bool any = false;
  for (const CRefMassInfo& ref : refs) {
    // Units of 1 mean parts per million: a mass of 1000 with a tolerance of 50 gives 0.05, so the
    // search runs from 999.95 to 1000.05. Otherwise the tolerance is used directly as a mass.
    const double window = units == 1 ? ref.mass * tolerance * 1e-6 : tolerance;
    VXPeakTableElement* peak =
        peaks->GetPeakInRange(ref.mass - window, ref.mass + window, static_cast<uint32_t>(flags), filter, last);
    if (peak == nullptr) continue;
    // A centroid range narrower than 1.0 makes the peak 'r', a wider one 'a'. A reference of type
    // 'u' accepts both.
    const char kind = peak->centroidRightX - peak->centroidLeftX < 1.0 ? 'r' : 'a';
    if (ref.type == 'u' || ref.type == kind) {
      matchedPeaks.push_back(*peak);
      matchedRefs.push_back(ref);
      any = true;
    }
  }
  return any ? TRUE : FALSE;
}

// ---- helpers for the back-ends ----

unsigned VXAnalysisBase::GetType(const std::string& path) {
  const unsigned kind = GetAnalysisFileType(path.c_str());
  // For a compound file the kind is returned, but the storage type keeps its earlier value.
  if (kind != ANALYSIS_COMPOUND) SetStorageType(kind);
  return kind;
}

int VXAnalysisBase::MakeFileName(const std::string& path, std::string& out, const std::string& extension) const {
  return MakeConvertedFileName(path, extension, out) ? 1 : 0;
}

int VXAnalysisBase::GetDiskFreeSpaceMB(const char* path, double& megabytes) const {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!GetDiskFreeSpaceExA(path, &available, &total, &free)) return FALSE;
  // The 64-bit byte count is converted in halves: one unit of the high part is about 4096 MB, and
  // the low part is divided by 1048576. The figure is the space available to the caller, not the
  // total free space.
  megabytes = static_cast<double>(free.u.HighPart) * 4095.9999990463257 +
              static_cast<double>(free.u.LowPart) * 9.5367431640625e-7;
  return TRUE;
}

void VXAnalysisBase::GetSystemError(unsigned long code, std::string& text) {
  text = std::generic_category().message(static_cast<int>(code));
}

// A missing engine gives an empty text, so two missing engines compare as equal.
std::string VXAnalysisBase::CalContextOf(VXAnalysisCalEngine* engine) {
  std::string text;
  if (engine) engine->WriteCalContext(text);
  return text;
}

// Keeps a copy, so the engine passed in stays with the caller. Whether this counts as a
// recalibration is decided by comparing the written contexts, so an engine equal to the
// acquisition one clears the flag.
void VXAnalysisBase::ReplaceRecalibration(VXAnalysisCalEngine* engine) {
  if (engine == nullptr) return;
  m_calEngine.reset(engine->Copy());
  m_recalibrated = CalContextOf(m_calEngine.get()) != CalContextOf(m_acqEngine.get()) ? TRUE : FALSE;
}

// Reads the whole axis but copies only the first n points, and fails if either column is shorter.
// The members are not filled, so the axis still counts as being in the file.
bool VXAnalysisBase::ReadChroAxisPoints(size_t n, double* times, unsigned long* events) const {
  std::vector<double> axisTimes;
  std::vector<uint32_t> axisEvents;
  if (!ReadChroAxis(axisTimes, axisEvents) || axisTimes.size() < n || axisEvents.size() < n) return false;
  if (times) std::copy_n(axisTimes.begin(), n, times);
  if (events) std::copy_n(axisEvents.begin(), n, events);
  return true;
}

// Any output may be null and is then skipped; the others must have room for the returned number of
// points. Data still in the file is read for this copy without being loaded for good, and 0 means
// no data or a failed read.
unsigned long VXAnalysisBase::CopyChroChannel(int channel, double* times, double* scans, double* values,
                                              unsigned long* events) const {
  if (channel < 0 || channel >= m_channelCount) return 0;
  const bool inFile = m_channelInFile[channel];
  if (!inFile && m_channels[channel].empty()) return 0;
  const size_t stored = inFile ? m_channelPoints[channel] : m_channels[channel].size();
  const size_t axis = m_chroAxisInFile ? m_chroAxisPoints : std::min(m_times.size(), m_events.size());
  // The shortest column decides: 100 points in a channel with an axis of 98 give 98, so the
  // columns stay aligned.
  const size_t n = std::min({static_cast<size_t>(m_channelPoints[channel]), stored, axis});
  // Times and events still in the file are read straight into the copy.
  if (m_chroAxisInFile && (times || events) && !ReadChroAxisPoints(n, times, events)) return 0;
  if (inFile && values) {
    if (!ReadChannelValues(channel, 0, n, values)) return 0;
    // The range is noted only when the whole channel was read, because a shortened copy could miss
    // its highest or lowest point.
    if (m_channelRangeLeft[channel] && n == m_channelPoints[channel]) NoteChannelRange(channel, values, n);
  }
  // A column at a time: each copy is a plain loop.
  if (!m_chroAxisInFile) {
    if (times) std::copy_n(m_times.begin(), n, times);
    if (events) std::copy_n(m_events.begin(), n, events);
  }
  if (scans)
    for (size_t i = 0; i < n; ++i) scans[i] = static_cast<double>(i + 1);
  if (values && !inFile) std::copy_n(m_channels[channel].begin(), n, values);
  return static_cast<unsigned long>(n);
}

// Entries missing from the log leave their members as they were, so values set earlier survive.
void VXAnalysisBase::ReadSampleInfoFromLog(bool rounded, bool keepVial) {
  auto whole = [rounded](double v) -> int32_t {
    // Converting a value outside the 32-bit range would be undefined, so infinities, NaN and
    // oversized numbers become 0. For the rest, 2.7 gives 3 when rounded and 2 when not.
    if (!std::isfinite(v) || std::fabs(v) >= 2147483647.0) return 0;
    return static_cast<int32_t>(rounded ? std::lround(v) : static_cast<long>(v));
  };
  double number = 0.0;
  if (GetLogEntry("SampleType", &number)) m_sampleType = whole(number);
  if (GetLogEntry("InjectVol", &number)) m_injectVolume = static_cast<float>(number);
  if (GetLogEntry("InjectNum", &number)) m_injectNumber = whole(number);
  if (GetLogEntry("CalibLevel", &number)) m_calibLevel = whole(number);
  if (GetLogEntry("DiluteFactor", &number)) m_diluteFactor = static_cast<float>(number);
  if (GetLogEntry("SampleAmount", &number)) m_sampleAmount = static_cast<float>(number);
  if (GetLogEntry("ISTDAmount", &number)) m_istdAmount = static_cast<float>(number);
  char text[288];
  if (GetLogEntry(text, "SampleID")) m_sampleId = text;
  if (GetLogEntry(text, "ExpMethod")) m_expMethod = text;
  if (GetLogEntry(text, "ProcMethod")) m_procMethod = text;
  // With keepVial, a position that is already known wins over the log, while an empty one is still
  // filled from it.
  if (!(keepVial && !m_vialPos.empty()) && GetLogEntry(text, "VialNumber")) m_vialPos = text;
  if (GetLogEntry(text, "RackNumber")) m_rackPos = text;
  if (GetLogEntry(text, "Version")) m_softwareVersion = text;
}

const char* VXAnalysisBase::AcqTraceName(int index) {
  static const char* const kNames[] = {
      "TIC", "BPM", "BPI", "UV", "Air Temp", "Analyzer Temp", "Spray Tip Potential", "Nozzle Temp", "Spray Current"};
  // Indexes out of range are clamped to the ends: -1 gives "TIC" and 20 gives "Spray Current".
  return kNames[std::clamp(index, 0, 8)];
}

// Sets only the fields listed, so the caller must have initialised the rest of the header.
void VXAnalysisBase::InitAcqChroHeader(tagSPCHDR& ch, uint32_t traces, uint32_t date) {
  ch.ftflgs = 0x84;
  ch.fversn = 'K';
  ch.fexp = static_cast<int8_t>(0x80);
  ch.fnsub = traces;
  ch.fxtype = 4;
  ch.fytype = 4;
  ch.fdate = date;
  ch.SetComment("Osprey Chromatogram");
}

int VXAnalysisBase::DeliverSpectrum(const float* x, void* y, bool sharedAxis, double* xOut, double* yOut,
                                    unsigned long* count, VXAnalysisCalEngine*& engine) {
  // The same choice as in GetCurrentCalEngine, made without asking whether the original
  // calibration exists. The caller receives its own copy, or null.
  VXAnalysisCalEngine* inForce = m_recalibrated ? m_calEngine.get() : m_acqEngine.get();
  engine = inForce ? inForce->Copy() : nullptr;
  // Clears the first four bytes of the raw intensities unless the spectrum is centroided, so y
  // must be writable and at least that long.
  if (!(m_curSpec.sub.subflag & SUB_CENTROID)) std::memset(y, 0, 4);
  if (sharedAxis)
    ConvertVantorData(x, y, xOut, yOut);
  else
    ConvertOspreyData(x, y, xOut, yOut);
  if (count) *count = m_curSpec.sub.subnpts;
  return TRUE;
}

// Unlike DeliverSpectrum, it hands out no engine and leaves the raw intensities unchanged.
int VXAnalysisBase::DeliverTimeSpectrum(const float* x, const void* y, bool sharedAxis, double* xOut, double* yOut,
                                        unsigned long* count) {
  if (sharedAxis)
    ConvertTimeVantorData(x, y, xOut, yOut);
  else
    ConvertTimeOspreyData(x, y, xOut, yOut);
  if (count) *count = m_curSpec.sub.subnpts;
  return TRUE;
}

// Needs m_acqEngine to exist. On success the second engine starts as a copy of it, so both agree
// until a recalibration is applied.
bool VXAnalysisBase::ReadAcquisitionCalibrationFromLog() {
  std::string log;
  GetLog(log);
  if (!m_acqEngine->ReadCalContext(log)) {
    VXRDataMessages::Show(0, "!Failed to get original calibration.");
    m_origCalExists = FALSE;
    return false;
  }
  m_origCalExists = TRUE;
  m_calEngine.reset(m_acqEngine->Copy());
  return true;
}

// The import works on a fresh copy of the acquisition engine, so an earlier recalibration does not
// mix with the new one.
void VXAnalysisBase::ImportRecalibration(const std::string& text) {
  m_calEngine.reset(m_acqEngine->Copy());
  if (m_calEngine->ImportExternalCalib(text)) {
    m_recalibrated = CalContextOf(m_calEngine.get()) != CalContextOf(m_acqEngine.get()) ? TRUE : FALSE;
  } else {
    VXRDataMessages::Show(0, "Failed to get recalibration.");
    // The import may have changed part of the engine before it failed, so a new copy takes its
    // place.
    m_calEngine.reset(m_acqEngine->Copy());
  }
}
