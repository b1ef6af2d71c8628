// The PSD calibration family's data: the settings record the document keeps, and the row sets that carry matches
// and segments between the spectrum view, the sheet and its pages.
#pragma once

#include "data/calibration/CRefMassFile.h"
#include "peakutil/VXPeakTableElement.h"

#include <string>
#include <vector>

// Tolerance unit: 0 m/z, 1 ppm.
enum EPSDTolerType { eMZ = 0, ePPM = 1 };
// PSD intensity unit: 0 "% Relative area", 1 "% Relative intensity".
enum EIntensityUnits { eRelArea = 0, eRelIntensity = 1 };
// Fit weighting: 0 none, 1 inverse width, 2 height.
enum EWeightFactor { eNoWeight = 0, eInverseWidth = 1, eHeight = 2 };

// Holds the settings of the PSD calibration and the row lists that carry its matches and segments.
// A settings record starts from the static defaults and is then overwritten as a whole or field by
// field, since its fields are public. The list classes wrap a vector of rows and offer two ways of
// filling it: append rows one at a time, or size the list with ResetRowNum and fill it by index
// with SetRow. Indices start at 0, and the error unit belongs to the match list, not to its rows.
class CPSDCalibDlgSettings {
 public:
  // The numeric and enum fields have no initializers of their own, so this call is what gives them
  // defined values.
  CPSDCalibDlgSettings() { SetDefaults(); }
  void SetDefaults();
  void SetCalibDlgData(const std::string& file, double tolerance, double minIntensity, EPSDTolerType tolUnits,
                       EIntensityUnits intUnits, EWeightFactor weight);
  std::string GetRefFileName() const { return m_strRefFile; }
  double GetMassTolerance() const { return m_dMassTolerance; }
  double GetMinIntensity() const { return m_dMinIntensity; }
  EPSDTolerType GetToleranceUnits() const { return m_eToleranceUnits; }
  EIntensityUnits GetIntensityUnits() const { return m_eIntensityUnits; }
  EWeightFactor GetWeightFactor() const { return m_eWeightFactor; }

  static std::string GetDefaultRefFileName() { return {}; }
  static double GetDefaultMassTolerance() { return 0.2; }
  static double GetDefaultMinIntensity() { return 5.0; }
  // The text forms repeat the numeric defaults 0.2 and 5.0 by hand. A change to one has to be made
  // in the other.
  static std::string GetDefaultMassToleranceStr() { return "0.2"; }
  static std::string GetDefaultMinIntensityStr() { return "5"; }
  static EPSDTolerType GetDefaultToleranceUnits() { return eMZ; }
  static EIntensityUnits GetDefaultIntensityUnits() { return eRelIntensity; }
  static EWeightFactor GetDefaultWeightFactor() { return eNoWeight; }

  std::string m_strRefFile;
  double m_dMassTolerance;
  double m_dMinIntensity;
  EPSDTolerType m_eToleranceUnits;
  EIntensityUnits m_eIntensityUnits;
  EWeightFactor m_eWeightFactor;
};

// One match of the Calibration page: a reference, a peak of a segment spectrum and the segment's mirror ratio.
class CPSDCalibListRow {
 public:
  CPSDCalibListRow() = default;
  // Declaring a destructor or copy operations stops the compiler from generating moves, which is
  // why the moves are spelled out below.
  virtual ~CPSDCalibListRow() = default;
  CPSDCalibListRow(const CPSDCalibListRow&) = default;
  CPSDCalibListRow& operator=(const CPSDCalibListRow&) = default;
  // Growing a row list moves its rows instead of copying their texts.
  CPSDCalibListRow(CPSDCalibListRow&&) noexcept = default;
  // std::vector moves its elements while growing only if the move constructor is noexcept or
  // copying is impossible. Without that word a growing list would copy the rows again.
  CPSDCalibListRow& operator=(CPSDCalibListRow&&) noexcept = default;
  // The error is not compared.
  bool operator==(const CPSDCalibListRow& o) const;

  void SetRowData(const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio, long segment,
                  double error);
  // Changes the error alone, which leaves the row equal to its former self under operator==.
  void SetErrorVal(double error) { m_dError = error; }
  CRefMassInfo GetRefMassObj() const { return m_ref; }
  VXPeakTableElement GetPeakMassObj() const { return m_peak; }
  double GetRefMassVal() const { return m_ref.mass; }
  // The centroid mass; the apex x only for a reference whose type letter is empty.
  double GetPeakMassVal() const { return m_ref.type == '\0' ? m_peak.apexX : m_peak.centroidX; }
  double GetMirrorRatio() const { return m_dMirrorRatio; }
  long GetSegementNum() const { return m_nSegment; }
  double GetError() const { return m_dError; }

 private:
  VXPeakTableElement m_peak;
  CRefMassInfo m_ref;
  double m_dMirrorRatio = 0.0;
  long m_nSegment = 0;
  // A bare number: its unit, m/z or ppm, is kept once for the list in m_eErrUnits.
  double m_dError = 0.0;
};

// The matches in display or transfer order, with the unit in which their errors are expressed.
class CPSDCalibListInfo {
 public:
  BOOL AddRow(const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio, long segment, double error);
  BOOL AddRow(const CPSDCalibListRow& row) {
    m_rows.push_back(row);
    return TRUE;
  }
  BOOL SetRow(int i, const CRefMassInfo& ref, const VXPeakTableElement& peak, double mirrorRatio, long segment,
              double error);
  // Sets aside memory without adding rows, so GetNumRows() stays the same and SetRow still fails
  // for the new places.
  void Reserve(size_t n) { m_rows.reserve(n); }
  // Discards the present rows, even when n equals the current count, and leaves n default rows for
  // SetRow to fill. Zero or a negative n empties the list.
  void ResetRowNum(int n) { m_rows.assign(n > 0 ? static_cast<size_t>(n) : 0, CPSDCalibListRow()); }
  int GetNumRows() const { return static_cast<int>(m_rows.size()); }
  BOOL GetRefMass(int i, CRefMassInfo& out) const;
  BOOL GetPeakMass(int i, VXPeakTableElement& out) const;
  BOOL GetRefMassVal(int i, double& out) const;
  BOOL GetPeakMassVal(int i, double& out) const;
  BOOL GetMirrorRatio(int i, double& out) const;
  BOOL GetSegmentNum(int i, long& out) const;
  BOOL GetError(int i, double& out) const;
  BOOL GetRowInfo(int i, CPSDCalibListRow& out) const;
  // Records the unit and converts nothing: errors already stored keep their numbers, so whoever
  // changes the unit must set the errors again.
  void SetErrUnits(EPSDTolerType units) { m_eErrUnits = units; }
  EPSDTolerType GetErrUnits() const { return m_eErrUnits; }
  // Gives access without copying. The reference follows later changes to the list, but pointers to
  // single rows may dangle once rows are added or reset.
  const std::vector<CPSDCalibListRow>& Rows() const { return m_rows; }

 private:
  // Guards the indexed access of SetRow and the getters; an empty list rejects every index.
  bool In(int i) const { return i >= 0 && i < GetNumRows(); }
  std::vector<CPSDCalibListRow> m_rows;
  EPSDTolerType m_eErrUnits = eMZ;
};

// One PSD segment: its entry number (from 1), mirror ratio and maximum stitch mass.
class CPSDSegListRow {
 public:
  // No move operations are declared, so a growing list copies these rows. They hold three numbers,
  // which makes that cheap.
  CPSDSegListRow() = default;
  virtual ~CPSDSegListRow() = default;
  CPSDSegListRow(const CPSDSegListRow&) = default;
  CPSDSegListRow& operator=(const CPSDSegListRow&) = default;
  void SetRowData(int entry, double mirrorRatio, double maxStitchMass) {
    m_nEntry = entry;
    m_dMirrorRatio = mirrorRatio;
    m_dMaxStitchMass = maxStitchMass;
  }
  void SetEntryIdx(int entry) { m_nEntry = entry; }
  int GetEntryIdx() const { return m_nEntry; }
  double GetMirrorRatio() const { return m_dMirrorRatio; }
  double GetMaxStitchMass() const { return m_dMaxStitchMass; }
  void SetMaxStitchMass(double mass) { m_dMaxStitchMass = mass; }

 private:
  // Entries count from 1, so -1 marks a row that has not been filled, such as one made by
  // ResetRowNum.
  int m_nEntry = -1;
  double m_dMirrorRatio = 0.0;
  double m_dMaxStitchMass = 0.0;
};

// The segments in list order. The position in the list starts at 0 and is separate from the entry
// number in the row, so the two must not be mixed up.
class CPSDSegListInfo {
 public:
  BOOL AddRow(int entry, double mirrorRatio, double maxStitchMass);
  BOOL SetRow(int i, int entry, double mirrorRatio, double maxStitchMass);
  void Reserve(size_t n) { m_rows.reserve(n); }
  // Drops the old rows as well; the new ones carry entry -1 and zero masses and ratios until
  // SetRow fills them.
  void ResetRowNum(int n) { m_rows.assign(n > 0 ? static_cast<size_t>(n) : 0, CPSDSegListRow()); }
  int GetNumRows() const { return static_cast<int>(m_rows.size()); }
  BOOL GetEntryIdx(int i, int& out) const;
  BOOL GetMirrorRatio(int i, double& out) const;
  BOOL GetMaxStitchMass(int i, double& out) const;
  BOOL GetRowInfo(int i, CPSDSegListRow& out) const;
  const std::vector<CPSDSegListRow>& Rows() const { return m_rows; }
  // Adds a finished row, where AddRow builds one from its values.
  void Append(const CPSDSegListRow& row) { m_rows.push_back(row); }

 private:
  bool In(int i) const { return i >= 0 && i < GetNumRows(); }
  std::vector<CPSDSegListRow> m_rows;
};
