// Segments, sample information and the configuration of a spectrum.
#include "data/analysis/VXAnalysisBase.h"
#include "data/records/LcMethod.h"
#include "data/records/CEsiExprParam.h"
#include "platform/core/Crt.h"

#include "data/records/VXMsMethod.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// A segment name into a caller's buffer of the field's size: a name that fills the field (a damaged file's, with
// no terminator) is cut by one character to leave room for the terminator.
void CopySegmentName(const SEGMENTRECORD_V40& segment, char* out) {
  const std::string text = FieldText(segment.name);
  const size_t n = std::min(text.size(), segment.name.size() - 1);
  std::memcpy(out, text.data(), n);
  // Only the name and its terminator are written; the rest of the caller's buffer keeps what it
  // held.
  out[n] = '\0';
}

}  // namespace

// The pointer leads into m_segments and holds only as long as that vector is unchanged. Negative
// numbers are refused first, since the conversion to unsigned would turn them into large ones.
const SEGMENTRECORD_V40* VXAnalysisBase::SegmentOf(long spectrum) const {
  unsigned segment = 0;
  if (spectrum < 0 || !SpectrumToSegmentIndex(static_cast<unsigned long>(spectrum), segment)) return nullptr;
  return &m_segments[segment];
}

int VXAnalysisBase::SpectrumToSegmentIndex(unsigned long spectrum, unsigned& segment) const {
  segment = 0;
  // The argument counts from zero and the records from one: with segments 1 to 100 and 101 to 200,
  // spectrum 99 is in the first and 100 in the second. Widening before the addition keeps the
  // largest 32-bit number from wrapping to 0.
  const uint64_t number = static_cast<uint64_t>(spectrum) + 1;
  for (size_t i = 0; i < m_segments.size(); ++i) {
    if (m_segments[i].firstSpectrum <= number && m_segments[i].lastSpectrum >= number) {
      segment = static_cast<unsigned>(i);
      return 1;
    }
  }
  // segment is 0 here as well, so only the return value tells no match from the first segment.
  return 0;
}

// Compares the number directly with the records, without the added one of SpectrumToSegmentIndex,
// so it expects numbers as the records hold them. A null name just asks whether a segment covers
// the spectrum.
int VXAnalysisBase::SpectrumToSegment(char* name, unsigned long spectrum) const {
  for (const SEGMENTRECORD_V40& s : m_segments) {
    if (s.firstSpectrum <= spectrum && s.lastSpectrum >= spectrum) {
      if (name) CopySegmentName(s, name);
      return 1;
    }
  }
  return 0;
}

// Writes two elements to range on success and leaves it untouched when the name is unknown; a null
// range only tests the name.
int VXAnalysisBase::SegmentToSpectrum(const char* name, unsigned long* range) const {
  unsigned first = 0, last = 0;
  if (!GetSpectrumRange(name, first, last)) return 0;
  if (range) {
    range[0] = first;
    range[1] = last;
  }
  return 1;
}

int VXAnalysisBase::GetSpectrumRange(const char* name, unsigned& first, unsigned& last) const {
  first = last = 0;
  if (name == nullptr) return 0;
  for (const SEGMENTRECORD_V40& s : m_segments) {
    // The whole name must match, including case. Where two segments share a name, the first one is
    // returned.
    if (FieldText(s.name) == name) {
      first = s.firstSpectrum;
      last = s.lastSpectrum;
      return 1;
    }
  }
  return 0;
}

// This overload takes the zero-based position in m_segments, as SpectrumToSegmentIndex returns it.
int VXAnalysisBase::GetSpectrumRange(unsigned segment, unsigned& first, unsigned& last) const {
  first = last = 0;
  if (segment >= m_segments.size()) return 0;
  first = m_segments[segment].firstSpectrum;
  last = m_segments[segment].lastSpectrum;
  return 1;
}

// count tells how many buffers names has and is not changed. Segments beyond it are left out
// without a sign in the result, and null buffers are passed over. Each buffer must have the size
// of the record's name field.
int VXAnalysisBase::GetSegments(char** names, unsigned long& count) const {
  if (m_segments.empty() || count == 0 || names == nullptr) return 0;
  for (size_t i = 0; i < m_segments.size() && i < count; ++i)
    if (names[i]) CopySegmentName(m_segments[i], names[i]);
  return 1;
}

// No size is passed, so the caller must provide room for all the records of m_segments.
int VXAnalysisBase::GetRawSegments(SEGMENTRECORD_V40* records) const {
  if (records == nullptr) return 0;
  std::copy(m_segments.begin(), m_segments.end(), records);
  return 1;
}

int VXAnalysisBase::HasDADSpectrum(unsigned long segment) {
  return segment < m_segments.size() && (m_segments[segment].dataFlags & 0x10) ? TRUE : FALSE;
}

// T is deduced from both the field and the fallback, so the literal has to match the field's type:
// -1.0 for the double fields and -1 for the integer ones below.
template <class T>
T VXAnalysisBase::SegmentValue(long spectrum, T SEGMENTRECORD_V40::*field, T none) const {
  const SEGMENTRECORD_V40* s = SegmentOf(spectrum);
  return s ? s->*field : none;
}

int VXAnalysisBase::GetSampleType(long spectrum) const {
  const SEGMENTRECORD_V40* s = SegmentOf(spectrum);
  if (!s) return -1;
  const double v = s->sampleType;
  // A value outside the int range, or NaN, which fails both comparisons, gives 0; -1 is returned
  // when no segment covers the spectrum.
  return v > -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : 0;
}
float VXAnalysisBase::GetInjectVol(long spectrum) const {
  return static_cast<float>(SegmentValue(spectrum, &SEGMENTRECORD_V40::injectVolume, -1.0));
}
int VXAnalysisBase::GetInjectNum(long spectrum) const {
  return SegmentValue(spectrum, &SEGMENTRECORD_V40::injectNumber, -1);
}
int VXAnalysisBase::GetCalibLevel(long spectrum) const {
  return SegmentValue(spectrum, &SEGMENTRECORD_V40::calibLevel, -1);
}
float VXAnalysisBase::GetDiluteFactor(long spectrum) const {
  return static_cast<float>(SegmentValue(spectrum, &SEGMENTRECORD_V40::diluteFactor, -1.0));
}
float VXAnalysisBase::GetSampleAmount(long spectrum) const {
  return static_cast<float>(SegmentValue(spectrum, &SEGMENTRECORD_V40::sampleAmount, -1.0));
}
float VXAnalysisBase::GetISTDAmount(long spectrum) const {
  return static_cast<float>(SegmentValue(spectrum, &SEGMENTRECORD_V40::istdAmount, -1.0));
}

// Defines two getters for each text field. The one returning a reference fills a member string, so
// its result changes with the next call of the same getter and is empty when no segment covers the
// spectrum; the other reports that case by returning 0.
#define VX_SEGMENT_TEXT(Getter, Member, Buffer)                        \
  std::string& VXAnalysisBase::Getter(long spectrum) {                 \
    Getter(Buffer, spectrum);                                          \
    return Buffer;                                                     \
  }                                                                    \
  int VXAnalysisBase::Getter(std::string& text, long spectrum) const { \
    text.clear();                                                      \
    const SEGMENTRECORD_V40* s = SegmentOf(spectrum);                  \
    if (!s) return 0;                                                  \
    text = FieldText(s->Member);                                       \
    return 1;                                                          \
  }
VX_SEGMENT_TEXT(GetSampleID, sampleId, m_sampleId)
VX_SEGMENT_TEXT(GetExpMethod, expMethod, m_expMethod)
VX_SEGMENT_TEXT(GetProcMethod, procMethod, m_procMethod)
VX_SEGMENT_TEXT(GetVialPos, vialPos, m_vialPos)
VX_SEGMENT_TEXT(GetRackPos, rackPos, m_rackPos)
#undef VX_SEGMENT_TEXT

int VXAnalysisBase::IsMsMethodConfigured(long spectrum) const {
  const SEGMENTRECORD_V40* s = SegmentOf(spectrum);
  // Either of the bits 0x01 and 0x80 is enough.
  return s && (s->methodFlags & 0x81) ? TRUE : FALSE;
}

int VXAnalysisBase::IsLcMethodConfigured(long spectrum) const {
  const SEGMENTRECORD_V40* s = SegmentOf(spectrum);
  return s && (s->methodFlags & 0x02) ? TRUE : FALSE;
}

// Builds a comma-separated list in which bits 24 to 31 become T1 to T8: 0x05000002 gives
// CID,T1,T3. Other bits add nothing, so a value holding only those gives an empty string rather
// than NONE.
std::string VXAnalysisBase::EventTagList(uint32_t eventType) {
  if (eventType == 0) return "NONE";
  std::string tags;
  auto add = [&](const char* tag) {
    if (!tags.empty()) tags += ",";
    tags += tag;
  };
  if (eventType & 0x1) add("NEG");
  if (eventType & 0x2) add("CID");
  for (int bit = 24; bit < 32; ++bit)
    if (eventType & (1u << bit)) add(("T" + std::to_string(bit - 23)).c_str());
  return tags;
}

// Without a method there is a single configuration, returned whatever segment and event are asked
// for. With one, both numbers must be nonzero, and the call leaves the method switched to that
// segment and event. The segment is switched first because the event is then looked up under it.
CInstrumentConfig* VXAnalysisBase::GetInstrumentConfig(const unsigned& segment, const unsigned& event) {
  if (!m_msMethod) return &m_instrumentConfig;
  if (segment == 0 || event == 0) return nullptr;
  m_msMethod->SwitchSegment(segment);
  if (!m_msMethod->IsInstrumentSettingsEnabled(event)) return nullptr;
  m_msMethod->SwitchEvent(event);
  CInstrumentConfig* config = nullptr;
  m_msMethod->GetInstConfig(config);
  return config;
}

CEsiExprParam* VXAnalysisBase::ParamOf(uint32_t id, unsigned long spectrum) {
  const _tagSUBHDR* entry = IndexEntry(spectrum);
  if (!entry) return nullptr;
  const tagSUBHDR& sub = entry->sub;
  // The stored byte is sign-extended before it becomes unsigned, so 0xFF turns into 4294967295 and
  // not 255.
  const unsigned segment = static_cast<unsigned>(static_cast<int8_t>(sub.subsegment));
  const unsigned event = static_cast<unsigned>(static_cast<int8_t>(sub.subevent));
  CInstrumentConfig* config = GetInstrumentConfig(segment, event);
  CEsiExprParam* param = nullptr;
  return config && config->AccessParameter(id, param) ? param : nullptr;
}

int VXAnalysisBase::GetParamValueFromInstConfig(uint32_t id, unsigned long spectrum, double& value) {
  // Preset so that a failed lookup does not leave the caller's old number in place. Callers with a
  // default, such as GetBinSize and ShotCount, go by the return value.
  value = -DBL_MAX;
  CEsiExprParam* param = ParamOf(id, spectrum);
  return param && param->GetParamValue(value) ? TRUE : FALSE;
}

int VXAnalysisBase::GetParamStateFromInstConfig(uint32_t id, unsigned long spectrum, long& state) {
  state = -1;
  CEsiExprParam* param = ParamOf(id, spectrum);
  int32_t s = -1;
  if (param == nullptr) return 0;
  const BOOL ok = param->GetParamState(s);
  state = s;
  return ok ? TRUE : FALSE;
}

// Returns two values in a new array that the caller frees with delete[], or null. Parameter 8019
// is required and fills the second element; 8018 is optional and its element stays 0 when it is
// absent. The array is allocated after the last check that can fail, so the early returns have
// nothing to release.
double* VXAnalysisBase::GetCalConsts(const unsigned& spectrum) {
  const _tagSUBHDR* entry = m_msMethod ? IndexEntry(spectrum) : nullptr;
  if (!entry) return nullptr;
  const tagSUBHDR& sub = entry->sub;
  const unsigned segment = static_cast<unsigned>(static_cast<int8_t>(sub.subsegment));
  const unsigned event = static_cast<unsigned>(static_cast<int8_t>(sub.subevent));
  CInstrumentConfig* config = GetInstrumentConfig(segment, event);
  if (config == nullptr) return nullptr;
  CEsiExprParam* a = nullptr;
  CEsiExprParam* b = nullptr;
  if (!config->AccessParameter(8019, b) || b == nullptr) return nullptr;
  auto* constants = new double[2]{0.0, 0.0};
  if (config->AccessParameter(8018, a) && a) a->GetParamValue(constants[0]);
  b->GetParamValue(constants[1]);
  return constants;
}

bool VXAnalysisBase::MakeSegmentCurrent(unsigned long spectrum) {
  unsigned segment = 0;
  // The result is ignored on purpose of the fallback: a spectrum outside all segments uses segment
  // 0.
  SpectrumToSegmentIndex(spectrum, segment);
  // The configuration is loaded only on a change of segment, which keeps repeated calls cheap.
  // m_currentSegment is also part of the key of the time-axis cache in StoredTimes.
  if (segment == m_currentSegment) return true;
  m_currentSegment = segment;
  return LoadConfig(segment) != 0;
}

unsigned long VXAnalysisBase::GetConfigString(unsigned spectrum, std::string& text) {
  text.clear();
  // This must come first, since it may load another configuration and the lookups below read what
  // is loaded.
  if (!MakeSegmentCurrent(spectrum)) return 0;
  unsigned segmentNo = 0, eventNo = 0;
  if (const _tagSUBHDR* entry = IndexEntry(spectrum)) {
    segmentNo = static_cast<unsigned>(static_cast<int8_t>(entry->sub.subsegment));
    eventNo = static_cast<unsigned>(static_cast<int8_t>(entry->sub.subevent));
  }
  // With no index entry both numbers are still 0; a method then yields no configuration and the
  // text consists of the LC part alone.
  if (CInstrumentConfig* config = GetInstrumentConfig(segmentNo, eventNo)) {
    std::string methodBlock;
    if (m_msMethod) {
      methodBlock = "--> MS Method <--\n";
      methodBlock += StringPrintf("Segment Number\t\t\t %d\n", segmentNo);
      methodBlock += StringPrintf("Event Number\t\t\t %d\n", eventNo);
      methodBlock += "Event Tags\t\t\t\t" + EventTagList(m_msMethod->GetEventType(0)) + "\n";
    }
    std::string params;
    config->BuildConfigParmsIntoString(params, 0);
    text = methodBlock + params;
  }
  std::string lc;
  if (GetLcConfigString(spectrum, lc) != 0) text += lc;
  return static_cast<unsigned long>(text.size());
}

unsigned long VXAnalysisBase::GetLcConfigString(unsigned spectrum, std::string& text) {
  text.clear();
  if (!MakeSegmentCurrent(spectrum)) return 0;
  // The index is checked because MakeSegmentCurrent settles on segment 0 even when there are no
  // segments.
  if (!m_lcMethod || m_currentSegment >= m_segments.size()) return 0;
  const SEGMENTRECORD_V40& segment = m_segments[m_currentSegment];
  // A segment without an LC method shows none, not the one an earlier segment loaded.
  if (!(segment.methodFlags & 0x02)) return 0;
  m_lcMethod->BuildDisplayString(text, segment.dataFlags);
  return static_cast<unsigned long>(text.size());
}
