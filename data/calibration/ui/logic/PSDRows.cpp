/*
 * Fills and reads the PSD settings record and the two row lists, one of matches and one of
 * segments. Rows are stored by value: adding or setting copies the arguments in, and the getters
 * copy a field or a whole row out. Access by index goes through one range test, whose failure is
 * reported as FALSE rather than by an exception.
 */
#include "data/calibration/ui/logic/PSDRows.h"

void CPSDCalibDlgSettings::SetDefaults() {
  m_strRefFile = GetDefaultRefFileName();
  m_dMassTolerance = GetDefaultMassTolerance();
  m_dMinIntensity = GetDefaultMinIntensity();
  m_eToleranceUnits = GetDefaultToleranceUnits();
  m_eIntensityUnits = GetDefaultIntensityUnits();
  m_eWeightFactor = GetDefaultWeightFactor();
}

// Stores the values as given, with no range check, and replaces the whole record at once.
void CPSDCalibDlgSettings::SetCalibDlgData(const std::string& file, double tolerance, double minIntensity,
                                           EPSDTolerType tolUnits, EIntensityUnits intUnits, EWeightFactor weight) {
  m_strRefFile = file;
  m_dMassTolerance = tolerance;
  m_dMinIntensity = minIntensity;
  m_eToleranceUnits = tolUnits;
  m_eIntensityUnits = intUnits;
  m_eWeightFactor = weight;
}

// Doubles are compared exactly, so two matches whose mirror ratios differ in the last bit count as
// different. The same reference and peak in another segment is a different match too.
bool CPSDCalibListRow::operator==(const CPSDCalibListRow& o) const {
  return m_ref == o.m_ref && m_peak == o.m_peak && m_dMirrorRatio == o.m_dMirrorRatio && m_nSegment == o.m_nSegment;
}

void CPSDCalibListRow::SetRowData(const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio,
                                  long segment, double error) {
  m_ref = ref;
  m_peak = peak;
  m_dMirrorRatio = mirrorRatio;
  m_nSegment = segment;
  m_dError = error;
}

// The new row goes to the end. Growth may move the rows in memory, so a reference into Rows() must
// not be kept across this call.
BOOL CPSDCalibListInfo::AddRow(const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio,
                               long segment, double error) {
  CPSDCalibListRow row;
  row.SetRowData(ref, peak, mirrorRatio, segment, error);
  m_rows.push_back(row);
  return TRUE;
}

// Overwrites an existing row and never extends the list: with three rows, index 3 returns FALSE
// and changes nothing.
BOOL CPSDCalibListInfo::SetRow(int i, const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio,
                               long segment, double error) {
  if (!In(i)) return FALSE;
  m_rows[static_cast<size_t>(i)].SetRowData(ref, peak, mirrorRatio, segment, error);
  return TRUE;
}

// Generates an indexed getter. The range test comes before the cast because a negative index would
// turn into a huge size_t. On FALSE, out keeps its old value, so callers must test the result. The
// expression sees the row under the name r.
#define ROW_GETTER(Class, Name, Type, expr)         \
  BOOL Class::Name(int i, Type& out) const {        \
    if (!In(i)) return FALSE;                       \
    const auto& r = m_rows[static_cast<size_t>(i)]; \
    out = expr;                                     \
    return TRUE;                                    \
  }

ROW_GETTER(CPSDCalibListInfo, GetRefMass, CRefMassInfo, r.GetRefMassObj())
ROW_GETTER(CPSDCalibListInfo, GetPeakMass, VXPeakTableElement, r.GetPeakMassObj())
ROW_GETTER(CPSDCalibListInfo, GetRefMassVal, double, r.GetRefMassVal())
ROW_GETTER(CPSDCalibListInfo, GetPeakMassVal, double, r.GetPeakMassVal())
ROW_GETTER(CPSDCalibListInfo, GetMirrorRatio, double, r.GetMirrorRatio())
ROW_GETTER(CPSDCalibListInfo, GetSegmentNum, long, r.GetSegementNum())
ROW_GETTER(CPSDCalibListInfo, GetError, double, r.GetError())
ROW_GETTER(CPSDCalibListInfo, GetRowInfo, CPSDCalibListRow, r)
ROW_GETTER(CPSDSegListInfo, GetEntryIdx, int, r.GetEntryIdx())
ROW_GETTER(CPSDSegListInfo, GetMirrorRatio, double, r.GetMirrorRatio())
ROW_GETTER(CPSDSegListInfo, GetMaxStitchMass, double, r.GetMaxStitchMass())
ROW_GETTER(CPSDSegListInfo, GetRowInfo, CPSDSegListRow, r)

#undef ROW_GETTER

BOOL CPSDSegListInfo::AddRow(int entry, double mirrorRatio, double maxStitchMass) {
  CPSDSegListRow row;
  row.SetRowData(entry, mirrorRatio, maxStitchMass);
  m_rows.push_back(row);
  return TRUE;
}

// As in the match list, the row must already exist, through AddRow, Append or ResetRowNum.
BOOL CPSDSegListInfo::SetRow(int i, int entry, double mirrorRatio, double maxStitchMass) {
  if (!In(i)) return FALSE;
  m_rows[static_cast<size_t>(i)].SetRowData(entry, mirrorRatio, maxStitchMass);
  return TRUE;
}
