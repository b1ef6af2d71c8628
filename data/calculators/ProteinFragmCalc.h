// The protein calculator's logic: digest of a protein with an enzyme's rule, missed cleavages, peptide masses,
// and the matching of peptides to the peaks of a spectrum in four interpretation modes.
//
// Operations that can fail return 0 on success or the id of their failure text (CalculatorTexts.h); they show
// nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/calculators/CalculatorEnums.h"
#include "data/calculators/CalculatorServices.h"
#include "peakutil/VXPeakTable.h"

class CPFragmRowItem {
 public:
  CPFragmRowItem() = default;
  CPFragmRowItem(const CPFragmRowItem&) = default;
  CPFragmRowItem& operator=(const CPFragmRowItem&) = default;
  virtual ~CPFragmRowItem() = default;

  virtual void SetMass(double mass) { m_mass = mass; }
  virtual void Reset();
  virtual void SetNum(int number) { m_num = number; }
  virtual std::string GetSequence() const { return m_sequence; }
  virtual std::string GetNumStr() const;
  virtual int GetNum() const { return m_num; }
  virtual std::string GetFromToStr() const;
  virtual void GetFromTo(int& from, int& to) const;
  virtual int GetFrom() const { return m_from; }
  virtual int GetTo() const { return m_to; }
  virtual std::string GetMassStr() const;
  virtual double GetMass() const { return m_mass; }

  void Set(int number, int from, int to, const std::string& sequence, double mass);
  bool IsSameFragment(const CPFragmRowItem& other) const;
  const std::string& Sequence() const { return m_sequence; }

 protected:
  int m_num = 0;
  int m_from = 0;
  int m_to = 0;
  std::string m_sequence;
  double m_mass = 0;
};

class CPFragmListAllRowItem : public CPFragmRowItem {
 public:
  // Joins the row that follows this one: number 0, its to, its residues and its mass added. 0, or
  // IDS_ROWS_NOT_ADJACENT with this row unchanged.
  int Concat(const CPFragmListAllRowItem& next);
};

class CPFragmMatchListRowItem : public CPFragmRowItem {
 public:
  virtual std::string GetExpMassStr() const;
  virtual double GetExpMass() const { return m_expMass; }
  virtual std::string GetTheoMassStr() const { return GetMassStr(); }
  virtual double GetTheoMass() const { return GetMass(); }
  virtual std::string GetErrorStr() const;
  virtual double GetError() const;
  virtual void SetTolerType(int unit) { m_tolerType = unit; }
  virtual int GetTolerType() const { return m_tolerType; }

  void SetExpMass(double mass) { m_expMass = mass; }

 private:
  double m_expMass = 0;
  int m_tolerType = eTolerPpm;
};

// One experimental peak mass and the peptide that explains it, owned (none while unmatched). The peak index
// names the peak of the table the entry came from and stays with it through sorts and copies.
class CPFragmPeakMatchingStruct {
 public:
  CPFragmPeakMatchingStruct() = default;
  explicit CPFragmPeakMatchingStruct(double mass, int peakIndex = -1) : m_mass(mass), m_peakIndex(peakIndex) {}
  CPFragmPeakMatchingStruct(const CPFragmPeakMatchingStruct& other);
  CPFragmPeakMatchingStruct& operator=(const CPFragmPeakMatchingStruct& other);
  CPFragmPeakMatchingStruct(CPFragmPeakMatchingStruct&&) = default;
  CPFragmPeakMatchingStruct& operator=(CPFragmPeakMatchingStruct&&) = default;

  double GetMass() const { return m_mass; }
  int GetPeakIndex() const { return m_peakIndex; }
  const CPFragmListAllRowItem* GetMatch() const { return m_match.get(); }
  void SetMatch(const CPFragmRowItem& row);
  void ClearMatch() { m_match.reset(); }

 private:
  friend class CProteinFragmCalc;
  double m_mass = 0;
  int m_peakIndex = -1;
  size_t m_tag = 0;  // position in a list a stage works on
  std::unique_ptr<CPFragmListAllRowItem> m_match;
};

using CPFragmRows = std::vector<CPFragmListAllRowItem>;
using CPFragmMatchRows = std::vector<CPFragmMatchListRowItem>;
using CPFragmPeaks = std::vector<CPFragmPeakMatchingStruct>;

class CProteinFragmCalc : public CIonFragmCalcServices {
 public:
  // The most rows one listing or matching run gives.
  static constexpr size_t kMaxRows = 1000000;

  // Keeps the sequence without blanks, tabs and line breaks.
  void SetSequence(const std::string& text);
  const std::string& GetSequence() const { return m_sequence; }
  // A copy of the active trace's peaks and whether a peak's position is its centroid mass.
  void SetPeakTable(const VXPeakTable& table, int centroid);
  const VXPeakTable& PeakTable() const { return m_peakTable; }
  void SetTolerance(double tolerance) { m_tolerance = tolerance; }
  double GetTolerance() const { return m_tolerance; }

  // Fills the process-wide enzyme list the first time: the file's records, else those followed by the
  // built-in enzymes.
  static bool InitEnzymeInfoList();

  // Digest with the enzyme at that position of the list (its rule parsed and cached on first use).
  int CleaveSeqByEnzymeSpecificity(CPFragmRows& rows, int enzyme, int maxFragments = -1);
  // Appends the rows joined over minMissed to maxMissed (-1: all) cleavages, grouped by that number.
  static int GenerateMissedClvgFragments(const CPFragmRows& digest, int maxMissed, CPFragmRows& out, int minMissed);
  // Digest rows followed by the rows with 1 up to `missedCleavages` missed cleavages.
  int FindAllTheoreticalFragments(CPFragmRows& rows, int enzyme, int missedCleavages);
  // The mass of a residue string: residues, water and the MH term. False for a residue without a mass.
  bool CalcSeqMass(const std::string& sequence, EMass mass, EMHType mhType, double& result) const;
  int CalculateMasses(CPFragmRows& rows, EMass mass, EMHType mhType, ENTerm nTerm, ECTerm cTerm);
  // The whole sequence as one peptide, with the cysteine form set first.
  bool CalcTotalPeptideMass(EMass mass, ECystines cystines, ENTerm nTerm, ECTerm cTerm, EMHType mhType, double& result);

  // False when the peak table is empty.
  bool GetPeakMasses(CPFragmPeaks& peaks) const;
  static int IsPeakWithinFragmentTolerance(double peakMass, double theoMass, double tolerance, ETolerType unit);
  static double ToleranceInDa(double mass, double tolerance, ETolerType unit);
  static double MassError(double peakMass, double theoMass, ETolerType unit);
  int MatchExperimFragmentsToPeaks(CPFragmPeaks& peaks, const CPFragmRows& fragments, ETolerType unit);
  int ResolveMultPeakMatches(CPFragmPeaks& peaks, ETolerType unit);
  int MatchSemiSpecific(CPFragmPeaks& peaks, int enzyme, EMass mass, EMHType mhType, ETolerType unit, ENTerm nTerm,
                        ECTerm cTerm);
  int MatchNonSpecific(CPFragmPeaks& peaks, EMass mass, EMHType mhType, ETolerType unit, ENTerm nTerm, ECTerm cTerm);
  int DoNonSpecificMatch(CPFragmPeaks& peaks, const std::string& sequence, int offset, EMass mass, EMHType mhType,
                         ETolerType unit, ENTerm nTerm, ECTerm cTerm);
  int ResolveForMultiplyListedPeaks(CPFragmPeaks& peaks);
  // Ascending by mass, stable; peaks of non-finite mass last.
  static void SortByMass(CPFragmPeaks& peaks, int first, int last);
  static int TransferMatchedPeaks(CPFragmMatchRows& rows, CPFragmPeaks& peaks, ETolerType unit, int append);

  // List All: the cysteine form, the theoretical peptides and their masses.
  int ListAllFragments(CPFragmRows& rows, int enzyme, int missedCleavages, ECystines cystines, EMass mass,
                       EMHType mhType, ENTerm nTerm, ECTerm cTerm);
  // List Matched Masses: the cysteine form, the peak list and the stages of the mode, their rows in order.
  int MatchByMode(CPFragmMatchRows& rows, EProteinFragmInterpretMode mode, int enzyme, int missedCleavages,
                  ECystines cystines, EMass mass, EMHType mhType, ETolerType unit, ENTerm nTerm, ECTerm cTerm);

 private:
  struct MassKernel;
  int PrepareKernel(MassKernel& kernel, EMass mass, EMHType mhType, ENTerm nTerm, ECTerm cTerm) const;
  int EnsureRule(int enzyme, std::vector<bool>& cutAfter) const;
  int MatchJoinedWindows(CPFragmPeaks& peaks, const CPFragmRows& digest, const MassKernel& kernel, int minMissed,
                         int maxMissed, ETolerType unit);
  void WalkWindows(CPFragmPeaks& peaks, const std::string& sequence, int offset, const MassKernel& kernel,
                   ETolerType unit, const std::vector<bool>* fromSite, const std::vector<bool>* toSite);
  void AssignMatches(CPFragmPeaks& peaks, std::vector<std::pair<size_t, CPFragmListAllRowItem>>& ordered,
                     ETolerType unit);

  // Terminal-group masses held for the length of one List All or matching run, so that its stages load the
  // element table once.
  struct Terminals {
    int nTerm, cTerm;
    double n[2], c[2], h[2], oh[2];
  };
  mutable const Terminals* m_runTerminals = nullptr;
  friend class RunTerminals;

  std::string m_sequence;
  VXPeakTable m_peakTable;
  int m_centroid = 0;
  double m_tolerance = 1.0;
};
