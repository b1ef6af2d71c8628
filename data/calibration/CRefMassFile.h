// Reference masses, peak-to-reference matches and the reference-mass file (".ref": one tab-separated line per
// reference: mass, charge, type letter, name, composition).
#pragma once

#include "peakutil/VXPeakTableElement.h"
#include "platform/core/WinTypes.h"

#include <string>
#include <vector>

class VXPeakTable;

class CRefMassInfo {
 public:
  CRefMassInfo() = default;
  // Type 'a' (average mass) when `average` is nonzero, else 'r' (resolved, monoisotopic).
  CRefMassInfo(double mass, int charge, int average, const std::string& name, const std::string& composition);
  // From the fields of a file line: mass, charge, type, name, composition; any other number of fields gives the
  // defaults.
  explicit CRefMassInfo(const std::vector<std::string>& fields);
  CRefMassInfo(const CRefMassInfo&) = default;
  CRefMassInfo& operator=(const CRefMassInfo&) = default;
  virtual ~CRefMassInfo() = default;

  int operator==(const CRefMassInfo& other) const;

  double mass = 0.0;
  int charge = 0;
  char type = 'u';  // 'a' average, 'r' resolved, 'u' unset
  std::string name = "Unknown";
  std::string composition;
};

class CMatchHit {
 public:
  CMatchHit() = default;
  CMatchHit(const VXPeakTableElement& peak, const CRefMassInfo& reference, int centroid)
      : centroid(centroid), peak(peak), reference(reference) {}
  CMatchHit(const CMatchHit&) = default;
  CMatchHit& operator=(const CMatchHit&) = default;
  virtual ~CMatchHit() = default;

  int operator==(const CMatchHit& other) const {
    return centroid == other.centroid && peak == other.peak && reference == other.reference;
  }

  int centroid = 0;  // nonzero: the peak's mass is its centroid mass, else its apex x
  VXPeakTableElement peak;
  CRefMassInfo reference;
};

class CRefMassFile {
 public:
  // Appends the named file's references and sorts all by mass. FALSE when the file cannot be opened.
  BOOL Import();
  // Writes every entry in the present order, replacing the file only once all is written.
  BOOL Export();
  void Sort();
  // The nearest reference of the peak's kind (average for a peak at least 1 wide, else resolved) within the
  // tolerance (ppm of the centroid mass when ppm is 1).
  BOOL FindNearestRef(const VXPeakTableElement& peak, double tolerance, int ppm, CRefMassInfo& found) const;
  void Clear() { m_entries.clear(); }
  void Match(VXPeakTable*, double, int, double, int, std::vector<CMatchHit*>&) {}

  std::string m_fileName;
  std::vector<CRefMassInfo> m_entries;

 protected:
  static void Split(char separator, const std::string& text, std::vector<std::string>& pieces);
};
