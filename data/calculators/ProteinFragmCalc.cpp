/*
 * Cuts a protein sequence by an enzyme's rule, computes peptide masses and assigns peptides to
 * measured peaks within a tolerance in daltons or ppm. SetSequence must come first, and
 * SetPeakTable before MatchByMode. ListAllFragments digests, joins neighbouring pieces for missed
 * cleavages and then fills in masses. MatchByMode sends a list of peak entries through one or more
 * stages, from strict enzyme cuts to arbitrary windows; after each stage the matched entries
 * become result rows and leave the list. Both share the sequence and terminal-group masses cached
 * for the run. Row positions are 1-based and inclusive.
 */
#include "data/calculators/ProteinFragmCalc.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>
#include <tuple>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/SequenceInfo.h"
#include "platform/core/Crt.h"

namespace {

// Every mass involved carries at most six decimals, so sums in micro-daltons are exact and one division gives
// the nearest double of the exact sum, whatever the order of the residues.
constexpr double kMicro = 1e6;
// Rounding to the nearest integer removes the binary error of the product: 57.021464 * 1e6 may
// land a hair beside 57021464, and llround restores it.
int64_t Micro(double mass) { return std::llround(mass * kMicro); }
double FromMicro(int64_t micro) { return static_cast<double>(micro) / kMicro; }

// Residue masses by symbol, the first table row of a symbol winning; false for a symbol without a mass.
struct ResidueMap {
  // Indexed by unsigned char, so any byte of a sequence is a valid index and needs no range check.
  bool known[256] = {};
  int64_t micro[256] = {};

  explicit ResidueMap(EMass mass) {
    // Walking backwards lets an earlier row overwrite a later one with the same symbol. If that
    // earlier row has no positive mass, the symbol ends up unknown even when a later row had one.
    for (int r = g_AATableInfoList.GetListSize() - 1; r >= 0; --r) {
      const CAATableInfoItem& item = *g_AATableInfoList.GetItem(r);
      const unsigned char symbol = static_cast<unsigned char>(item.GetSymbol());
      if (symbol == 0) continue;
      const double m = mass == eMassAverage ? item.GetAverMass() : item.GetMonoisotopicMass();
      known[symbol] = m > 0;
      micro[symbol] = Micro(m);
    }
  }
  // An empty range succeeds with 0. On an unknown symbol `out` keeps its old value, so callers
  // must test the result before using it.
  bool Sum(const char* begin, const char* end, int64_t& out) const {
    int64_t sum = 0;
    for (const char* p = end; p != begin;) {
      const unsigned char c = static_cast<unsigned char>(*--p);
      if (!known[c]) return false;
      sum += micro[c];
    }
    out = sum;
    return true;
  }
};

// The part of a peptide's mass that does not depend on its residues. A type other than plus or
// minus leaves the bare water, which gives the neutral mass.
int64_t WaterAndMH(EMass mass, EMHType mhType) {
  const bool aver = mass == eMassAverage;
  int64_t micro = Micro(aver ? kWaterAver : kWaterMono);
  const int64_t h = Micro(aver ? kHydrogenAver : kHydrogenMono);
  if (mhType == eMHPlus) micro += h;
  if (mhType == eMHMinus) micro -= h;
  return micro;
}

bool ValidTolerance(double tolerance) { return tolerance >= 0; }  // false for NaN too

// Theoretical masses that may lie within tolerance of a peak, slightly widened; the exact test decides.
void TheoreticalRange(double p, double tolerance, ETolerType unit, double& lo, double& hi) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  if (unit == eTolerDa) {
    lo = p - tolerance;
    hi = p + tolerance;
  } else {
    // The ppm error is relative to the theoretical mass t, so |p - t| <= r * t has to be solved
    // for t, giving p / (1 + r) to p / (1 - r). For p = 1000 and 100 ppm, r is 0.0001 and the
    // range is about 999.90001 to 1000.10001. From r = 1 upwards there is no upper limit.
    const double r = tolerance * 1e-6;
    if (p >= 0) {
      lo = p / (1 + r);
      hi = r < 1 ? p / (1 - r) : inf;
    } else if (r > 1) {
      // For a negative peak, t - p <= r * t gives t >= p / (1 - r): p = -10 with r = 3 starts at t
      // = 5, where the error is 15 / 5 = 3.
      lo = p / (1 - r);
      hi = inf;
    } else {
      // No positive theoretical mass can fit. The widening below turns these infinities into NaN,
      // which compares false in the caller's scan, so the range stays empty.
      lo = inf;
      hi = -inf;
    }
  }
  // The margin covers rounding in the divisions above, about 1e-6 Da at mass 1000. Too wide costs
  // a few extra exact tests, while too narrow would lose matches at the limit.
  lo -= 1e-9 * (1 + std::fabs(lo));
  hi += 1e-9 * (1 + std::fabs(hi));
}

// Peak masses that may lie within tolerance of a theoretical mass, slightly widened.
void PeakRange(double t, double tolerance, ETolerType unit, double& lo, double& hi) {
  // Here the theoretical mass is known, so the ppm width follows directly: 2000 Da at 50 ppm gives
  // 0.1 Da either way.
  const double d = unit == eTolerDa ? tolerance : std::fabs(t) * tolerance * 1e-6;
  lo = t - d;
  hi = t + d;
  lo -= 1e-9 * (1 + std::fabs(lo));
  hi += 1e-9 * (1 + std::fabs(hi));
}

// Puts finite masses in ascending order and all NaN or infinite ones behind them as equals. A
// plain < on NaN is not a valid ordering for the standard sort and binary search.
bool PeakMassLess(double a, double b) {
  const bool fa = std::isfinite(a), fb = std::isfinite(b);
  if (fa != fb) return fa;
  return fa && a < b;
}

}  // namespace

// ---- rows ----

void CPFragmRowItem::Reset() {
  m_num = m_from = m_to = 0;
  m_sequence.clear();
  m_mass = 0;
}

std::string CPFragmRowItem::GetNumStr() const { return StringPrintf("%d", m_num); }

std::string CPFragmRowItem::GetFromToStr() const {
  return StringPrintf(CalculatorText(IDS_FROM_TO_FORMAT), m_from, m_to);
}

void CPFragmRowItem::GetFromTo(int& from, int& to) const {
  from = m_from;
  to = m_to;
}

std::string CPFragmRowItem::GetMassStr() const { return StringPrintf("%.4f", m_mass); }

void CPFragmRowItem::Set(int number, int from, int to, const std::string& sequence, double mass) {
  m_num = number;
  m_from = from;
  m_to = to;
  m_sequence = sequence;
  m_mass = mass;
}

// The row number is left out, since the same peptide can carry different numbers depending on the
// stage that found it. Exact comparison of the masses works because equal micro-dalton sums give
// the same double.
bool CPFragmRowItem::IsSameFragment(const CPFragmRowItem& other) const {
  return m_from == other.m_from && m_to == other.m_to && m_mass == other.m_mass && m_sequence == other.m_sequence;
}

// Appends the piece that directly follows, so 1-5 and 6-9 become 1-9. If the pieces do not touch,
// the row stays unchanged and a nonzero code is returned. The number becomes 0 because a joined
// row is no single piece of the digest. In ListAllFragments the masses are still 0 at this point,
// and CalculateMasses sets them afterwards.
int CPFragmListAllRowItem::Concat(const CPFragmListAllRowItem& next) {
  if (m_to != next.GetFrom() - 1) return IDS_ROWS_NOT_ADJACENT;
  m_num = 0;
  m_to = next.GetTo();
  m_sequence += next.Sequence();
  m_mass += next.GetMass();
  return 0;
}

std::string CPFragmMatchListRowItem::GetExpMassStr() const { return StringPrintf("%.4f", m_expMass); }

std::string CPFragmMatchListRowItem::GetErrorStr() const { return StringPrintf("%.4f", GetError()); }

// The theoretical mass is the reference, as in the matching itself. A stored unit other than
// eTolerDa is read as ppm.
double CPFragmMatchListRowItem::GetError() const {
  return CProteinFragmCalc::MassError(m_expMass, m_mass, m_tolerType == eTolerDa ? eTolerDa : eTolerPpm);
}

// The match is owned through a unique_ptr, so a copy gets its own row. MatchSemiSpecific relies on
// this when it works on a copy of the peak list.
CPFragmPeakMatchingStruct::CPFragmPeakMatchingStruct(const CPFragmPeakMatchingStruct& other)
    : m_mass(other.m_mass), m_peakIndex(other.m_peakIndex), m_tag(other.m_tag) {
  if (other.m_match) m_match = std::make_unique<CPFragmListAllRowItem>(*other.m_match);
}

CPFragmPeakMatchingStruct& CPFragmPeakMatchingStruct::operator=(const CPFragmPeakMatchingStruct& other) {
  if (this != &other) {
    m_mass = other.m_mass;
    m_peakIndex = other.m_peakIndex;
    m_tag = other.m_tag;
    m_match = other.m_match ? std::make_unique<CPFragmListAllRowItem>(*other.m_match) : nullptr;
  }
  return *this;
}

// Copies the row by value, so the caller's row may go away afterwards. An existing match is
// overwritten in place.
void CPFragmPeakMatchingStruct::SetMatch(const CPFragmRowItem& row) {
  if (!m_match) m_match = std::make_unique<CPFragmListAllRowItem>();
  static_cast<CPFragmRowItem&>(*m_match) = row;
}

// ---- the calculator ----

struct CProteinFragmCalc::MassKernel {
  ResidueMap residues;
  int64_t base = 0;             // water and the MH term
  int64_t nAdjust = 0;          // on a peptide holding the protein's first residue
  int64_t cAdjust = 0;          // on one holding its last
  std::vector<int64_t> prefix;  // residue sums of the sequence the kernel was prepared for
  explicit MassKernel(EMass mass) : residues(mass) {}
  // False when a residue has no mass.
  bool SetSequence(const std::string& sequence) {
    // prefix[i] is the sum of the first i residues, hence one element more than the sequence has
    // and a leading 0. After a failure the later elements are still 0 and must not be used.
    prefix.assign(sequence.size() + 1, 0);
    for (size_t i = 0; i < sequence.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(sequence[i]);
      if (!residues.known[c]) return false;
      prefix[i + 1] = prefix[i] + residues.micro[c];
    }
    return true;
  }
  // Gives a window's mass in constant time: for first = 2 and last = 4, prefix[5] - prefix[2]
  // leaves residues 2, 3 and 4. `length` is that of the protein, and a window spanning all of it
  // gets both terminal corrections.
  int64_t Window(size_t first, size_t last, size_t length) const {  // 0-based, inclusive
    int64_t m = prefix[last + 1] - prefix[first] + base;
    if (first == 0) m += nAdjust;
    if (last + 1 == length) m += cAdjust;
    return m;
  }
};

// Drops blanks, tabs and line breaks so that pasted text keeps correct residue positions. Other
// characters stay as they are; one without a mass makes the mass calculation fail later.
void CProteinFragmCalc::SetSequence(const std::string& text) {
  m_sequence.clear();
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') m_sequence += c;
}

void CProteinFragmCalc::SetPeakTable(const VXPeakTable& table, int centroid) {
  m_peakTable = table;
  m_centroid = centroid;
}

// Loads the shared enzyme list once. If the file cannot be read, the built-in enzymes are added
// instead, so the result is true either way.
bool CProteinFragmCalc::InitEnzymeInfoList() {
  if (g_EnzymeInfoList.GetSize() > 0) return true;
  if (!g_EnzymeInfoList.ReadEnzymesFromFile(CEnzymeInfoList::kFileName)) g_EnzymeInfoList.AddBuiltInEnzymes();
  return true;
}

// Takes the parsed rule from the shared enzyme list, or parses the enzyme's text and stores the
// result there for later calls. cutAfter[i] then says whether the chain is cut behind residue i,
// 0-based.
int CProteinFragmCalc::EnsureRule(int enzyme, std::vector<bool>& cutAfter) const {
  CEnzymeSpecificity rule;
  if (!g_EnzymeInfoList.GetSpecificityRule(enzyme, rule)) {
    std::string text;
    if (!g_EnzymeInfoList.GetSpecificity(enzyme, text)) return IDS_ENZYME_NOT_FOUND;
    if (const int failure = CEnzymeSpecificity::ParseRule(text, rule)) return failure;
    g_EnzymeInfoList.SetSpecificityRule(enzyme, rule);
  }
  cutAfter = rule.CutSites(m_sequence);
  return 0;
}

// Turns the cut flags into consecutive rows numbered from 1, with masses still 0. With 10 residues
// and cuts after residues 3 and 7, the rows are 1-3, 4-7 and 8-10. If the rule cannot be obtained,
// `rows` is left untouched.
int CProteinFragmCalc::CleaveSeqByEnzymeSpecificity(CPFragmRows& rows, int enzyme, int maxFragments) {
  std::vector<bool> cutAfter;
  if (const int failure = EnsureRule(enzyme, cutAfter)) return failure;
  rows.clear();
  const size_t length = m_sequence.size();
  size_t start = 0;
  int count = 1;
  for (size_t i = 0; i < length; ++i) {
    // -1 means no limit. Once the limit is reached, the rest of the chain goes into one further
    // row: in the example above, a limit of 1 gives 1-3 and 4-10.
    if (maxFragments != -1 && count > maxFragments) break;
    if (!cutAfter[i]) continue;
    CPFragmListAllRowItem row;
    row.Set(count, static_cast<int>(start + 1), static_cast<int>(i + 1), m_sequence.substr(start, i + 1 - start), 0);
    rows.push_back(std::move(row));
    start = i + 1;
    ++count;
  }
  // When the last residue is itself a cut site, start equals length here and no empty row is
  // added.
  if (start < length) {
    CPFragmListAllRowItem row;
    row.Set(count, static_cast<int>(start + 1), static_cast<int>(length), m_sequence.substr(start), 0);
    rows.push_back(std::move(row));
  }
  return 0;
}

// Appends the rows with k missed cleavages, each made of k + 1 neighbouring pieces, first by k and
// then by position. Four pieces give three rows for k = 1 and two for k = 2. A negative maxMissed
// means up to the whole chain.
int CProteinFragmCalc::GenerateMissedClvgFragments(const CPFragmRows& digest, int maxMissed, CPFragmRows& out,
                                                   int minMissed) {
  const int n = static_cast<int>(digest.size());
  if (maxMissed < 0) maxMissed = n - 1;
  for (int k = std::max(minMissed, 0); k <= maxMissed && k < n; ++k) {
    for (int j = 0; j + k < n; ++j) {
      CPFragmListAllRowItem row = digest[static_cast<size_t>(j)];
      for (int x = 1; x <= k; ++x) row.Concat(digest[static_cast<size_t>(j + x)]);
      out.push_back(std::move(row));
    }
  }
  return 0;
}

int CProteinFragmCalc::FindAllTheoreticalFragments(CPFragmRows& rows, int enzyme, int missedCleavages) {
  if (const int failure = CleaveSeqByEnzymeSpecificity(rows, enzyme, -1)) return failure;
  const size_t n = rows.size();
  // At most n - 1 cleavages can be missed. The test for n = 0 keeps the unsigned subtraction from
  // wrapping round.
  const size_t missed = std::min(static_cast<size_t>(std::max(missedCleavages, 0)), n > 0 ? n - 1 : 0);
  // Refused before anything is built when the rows or their residues would not fit in memory.
  size_t count = n;
  uint64_t residues = m_sequence.size();
  // Adds up the rows and the text length for each k: 4 pieces with 2 missed cleavages make 4 + 3 +
  // 2 = 9 rows. Checking inside the loop also ends the estimate itself early when the numbers grow
  // too large.
  for (size_t k = 1; k <= missed; ++k) {
    count += n - k;
    for (size_t j = 0; j + k < n; ++j) residues += static_cast<uint64_t>(rows[j + k].GetTo() - rows[j].GetFrom() + 1);
    if (count > kMaxRows || residues > 64u * kMaxRows) {
      rows.clear();
      return IDS_TOO_MANY_ROWS;
    }
  }
  CPFragmRows joined;
  // Starts at one missed cleavage because `rows` already holds the uncombined pieces.
  GenerateMissedClvgFragments(rows, static_cast<int>(missed), joined, 1);
  rows.insert(rows.end(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
  return 0;
}

// Mass of a free-standing sequence: residues, water and the MH term, without terminal-group
// corrections. `result` is written only on success.
bool CProteinFragmCalc::CalcSeqMass(const std::string& sequence, EMass mass, EMHType mhType, double& result) const {
  const ResidueMap residues(mass);
  int64_t sum = 0;
  if (!residues.Sum(sequence.data(), sequence.data() + sequence.size(), sum)) return false;
  result = FromMicro(sum + WaterAndMH(mass, mhType));
  return true;
}

int CProteinFragmCalc::PrepareKernel(MassKernel& kernel, EMass mass, EMHType mhType, ENTerm nTerm, ECTerm cTerm) const {
  Terminals loaded{nTerm, cTerm, {}, {}, {}, {}};
  const Terminals* t = m_runTerminals;
  // Inside a run the cached group masses are used if they belong to the same pair of groups.
  // Otherwise they are loaded into `loaded`, which t then points to.
  if (!t || t->nTerm != nTerm || t->cTerm != cTerm) {
    if (!GetTerminalGroupMasses(nTerm, cTerm, loaded.n, loaded.c, loaded.h, loaded.oh)) return IDS_MASSES_NOT_COMPUTED;
    t = &loaded;
  }
  const int k = mass == eMassAverage ? 0 : 1;
  kernel.base = WaterAndMH(mass, mhType);
  // The water in `base` already accounts for the plain chain ends, so the chosen group's mass
  // replaces the h share at the start and the oh share at the end. Index 0 holds average masses,
  // index 1 monoisotopic ones.
  kernel.nAdjust = Micro(t->n[k]) - Micro(t->h[k]);
  kernel.cAdjust = Micro(t->c[k]) - Micro(t->oh[k]);
  return 0;
}

// Holds the terminal-group masses for the stages of one run.
class RunTerminals {
 public:
  // Lends the calculator a pointer to a member of this object, so the object must stay in scope
  // for the whole run and cannot be copied. If loading fails, the pointer is not set, and
  // PrepareKernel tries again and reports the error.
  RunTerminals(const CProteinFragmCalc& calc, ENTerm nTerm, ECTerm cTerm) : m_calc(calc) {
    m_terminals.nTerm = nTerm;
    m_terminals.cTerm = cTerm;
    if (CIonFragmCalcServices::GetTerminalGroupMasses(nTerm, cTerm, m_terminals.n, m_terminals.c, m_terminals.h,
                                                      m_terminals.oh))
      m_calc.m_runTerminals = &m_terminals;
  }
  ~RunTerminals() { m_calc.m_runTerminals = nullptr; }
  RunTerminals(const RunTerminals&) = delete;
  RunTerminals& operator=(const RunTerminals&) = delete;

 private:
  const CProteinFragmCalc& m_calc;
  CProteinFragmCalc::Terminals m_terminals{};
};

// Positions are compared with the current sequence, so the rows must come from it. On a residue
// without a mass the function stops, and the rows before it already have their new masses.
int CProteinFragmCalc::CalculateMasses(CPFragmRows& rows, EMass mass, EMHType mhType, ENTerm nTerm, ECTerm cTerm) {
  MassKernel kernel(mass);
  if (const int failure = PrepareKernel(kernel, mass, mhType, nTerm, cTerm)) return failure;
  const int length = static_cast<int>(m_sequence.size());
  for (CPFragmListAllRowItem& row : rows) {
    const std::string& s = row.Sequence();
    int64_t sum = 0;
    if (!kernel.residues.Sum(s.data(), s.data() + s.size(), sum)) return IDS_MASSES_NOT_COMPUTED;
    sum += kernel.base;
    if (row.GetFrom() == 1) sum += kernel.nAdjust;
    if (row.GetTo() == length) sum += kernel.cAdjust;
    row.SetMass(FromMicro(sum));
  }
  return 0;
}

bool CProteinFragmCalc::CalcTotalPeptideMass(EMass mass, ECystines cystines, ENTerm nTerm, ECTerm cTerm, EMHType mhType,
                                             double& result) {
  // Applied before the kernel is built, because the kernel copies the residue masses on
  // construction and would not see a later change to the table.
  UpdateCystineModFormulaAtIdx(cystines);
  MassKernel kernel(mass);
  if (PrepareKernel(kernel, mass, mhType, nTerm, cTerm)) return false;
  int64_t sum = 0;
  if (!kernel.residues.Sum(m_sequence.data(), m_sequence.data() + m_sequence.size(), sum)) return false;
  result = FromMicro(sum + kernel.base + kernel.nAdjust + kernel.cAdjust);
  return true;
}

// ---- matching ----

bool CProteinFragmCalc::GetPeakMasses(CPFragmPeaks& peaks) const {
  peaks.clear();
  const int count = m_peakTable.GetNumPeaks();
  // The table index is kept with the mass, so that several entries for one peak can be traced back
  // to it after sorting and matching.
  for (int i = 0; i < count; ++i) peaks.emplace_back(m_peakTable.GetPeak(i)->GetXVal(m_centroid), i);
  return count > 0;
}

// In ppm the difference is taken relative to the theoretical mass: a peak at 1000.05 against 1000
// is off by 50 ppm. Swapping the arguments therefore changes the result.
double CProteinFragmCalc::MassError(double peakMass, double theoMass, ETolerType unit) {
  const double d = std::fabs(peakMass - theoMass);
  return unit == eTolerDa ? d : d * 1000000.0 / theoMass;
}

// The reverse of the ppm conversion: 50 ppm at 2000 Da is 0.1 Da.
double CProteinFragmCalc::ToleranceInDa(double mass, double tolerance, ETolerType unit) {
  return unit == eTolerDa ? tolerance : mass * tolerance * 0.000001;
}

int CProteinFragmCalc::IsPeakWithinFragmentTolerance(double peakMass, double theoMass, double tolerance,
                                                     ETolerType unit) {
  return MassError(peakMass, theoMass, unit) <= tolerance ? 1 : 0;
}

void CProteinFragmCalc::AssignMatches(CPFragmPeaks& peaks,
                                      std::vector<std::pair<size_t, CPFragmListAllRowItem>>& ordered, ETolerType unit) {
  // `ordered` holds the matches by entry, each entry's in row order: the first is the entry's, the others
  // become entries of their own behind the list.
  CPFragmPeaks side;
  for (size_t i = 0; i < ordered.size(); ++i) {
    CPFragmPeakMatchingStruct& entry = peaks[ordered[i].first];
    // If entry 0 hits rows 2 and 5 and entry 1 hits row 3, entry 0 takes row 2, entry 1 takes row
    // 3, and a copy of entry 0 with row 5 goes to the end. The test for a new entry works only
    // because `ordered` is grouped by entry.
    if (i == 0 || ordered[i - 1].first != ordered[i].first) {
      entry.SetMatch(ordered[i].second);
    } else {
      CPFragmPeakMatchingStruct extra(entry.GetMass(), entry.GetPeakIndex());
      extra.m_tag = entry.m_tag;
      extra.SetMatch(ordered[i].second);
      side.push_back(std::move(extra));
    }
  }
  for (CPFragmPeakMatchingStruct& s : side) peaks.push_back(std::move(s));
  ResolveMultPeakMatches(peaks, unit);
}

// Sorts row indices by mass, finds the candidates for each peak by binary search and then applies
// the exact test. With an invalid tolerance nothing new is matched, but existing matches are still
// resolved.
int CProteinFragmCalc::MatchExperimFragmentsToPeaks(CPFragmPeaks& peaks, const CPFragmRows& fragments,
                                                    ETolerType unit) {
  std::vector<std::pair<size_t, CPFragmListAllRowItem>> ordered;
  if (ValidTolerance(m_tolerance)) {
    std::vector<size_t> byMass(fragments.size());
    for (size_t r = 0; r < byMass.size(); ++r) byMass[r] = r;
    std::stable_sort(byMass.begin(), byMass.end(),
                     [&](size_t a, size_t b) { return PeakMassLess(fragments[a].GetMass(), fragments[b].GetMass()); });
    std::vector<size_t> hits;
    for (size_t i = 0; i < peaks.size(); ++i) {
      const double p = peaks[i].GetMass();
      if (!std::isfinite(p)) continue;
      double lo, hi;
      TheoreticalRange(p, m_tolerance, unit, lo, hi);
      auto first = std::lower_bound(byMass.begin(), byMass.end(), lo,
                                    [&](size_t r, double v) { return PeakMassLess(fragments[r].GetMass(), v); });
      hits.clear();
      for (auto it = first; it != byMass.end() && fragments[*it].GetMass() <= hi; ++it)
        if (IsPeakWithinFragmentTolerance(p, fragments[*it].GetMass(), m_tolerance, unit)) hits.push_back(*it);
      // Hits were found in mass order; going back to row order decides which one stays with the
      // entry itself.
      std::sort(hits.begin(), hits.end());
      if (ordered.size() + hits.size() > kMaxRows) return IDS_TOO_MANY_ROWS;
      for (size_t r : hits) ordered.emplace_back(i, fragments[r]);
    }
  }
  AssignMatches(peaks, ordered, unit);
  return 0;
}

// Matches runs of neighbouring digest pieces without building their text, which is made just for
// the hits. Here the windows are walked and the sorted peaks searched, with masses taken from the
// kernel, so the kernel must have been prepared with the same sequence as the digest.
int CProteinFragmCalc::MatchJoinedWindows(CPFragmPeaks& peaks, const CPFragmRows& digest, const MassKernel& kernel,
                                          int minMissed, int maxMissed, ETolerType unit) {
  const size_t n = digest.size();
  const size_t length = m_sequence.size();
  std::vector<std::pair<size_t, CPFragmListAllRowItem>> ordered;
  std::vector<size_t> byMass;
  for (size_t i = 0; i < peaks.size(); ++i)
    if (std::isfinite(peaks[i].GetMass())) byMass.push_back(i);
  std::stable_sort(byMass.begin(), byMass.end(),
                   [&](size_t a, size_t b) { return peaks[a].GetMass() < peaks[b].GetMass(); });
  if (n > 0 && !byMass.empty() && ValidTolerance(m_tolerance)) {
    const double heaviest = peaks[byMass.back()].GetMass();
    const size_t kMin = static_cast<size_t>(std::max(minMissed, 0));
    // A negative maxMissed means no limit. n is at least 1 here, so n - 1 cannot wrap.
    const size_t kMax = maxMissed < 0 ? n - 1 : std::min(static_cast<size_t>(maxMissed), n - 1);
    // (row order, entry, window): the rows the text would list, ordered by missed cleavages, then position.
    std::vector<std::tuple<uint64_t, size_t, size_t, size_t>> hits;
    for (size_t j = 0; j < n; ++j) {
      const size_t first = static_cast<size_t>(digest[j].GetFrom() - 1);
      for (size_t k = kMin; k <= kMax && j + k < n; ++k) {
        const size_t last = static_cast<size_t>(digest[j + k].GetTo() - 1);
        const int64_t micro = kernel.Window(first, last, length);
        const double t = FromMicro(micro);
        double lo, hi;
        PeakRange(t, m_tolerance, unit, lo, hi);
        auto it = std::lower_bound(byMass.begin(), byMass.end(), lo,
                                   [&](size_t e, double v) { return peaks[e].GetMass() < v; });
        for (; it != byMass.end() && peaks[*it].GetMass() <= hi; ++it)
          if (IsPeakWithinFragmentTolerance(peaks[*it].GetMass(), t, m_tolerance, unit))
            hits.emplace_back(static_cast<uint64_t>(k) * n + j, *it, first, last);
        // Checked after each window, so the hit list can exceed the limit by no more than one
        // window's hits.
        if (hits.size() > kMaxRows) return IDS_TOO_MANY_ROWS;
        // Longer windows only get heavier: stop once even the lightest of them is beyond the heaviest peak.
        const double bound =
            FromMicro(micro - (last + 1 == length ? kernel.cAdjust : 0) + std::min<int64_t>(0, kernel.cAdjust));
        // The bound drops this window's C-terminal correction and counts a negative one in
        // advance, since a later window reaching the chain end could lose that mass. The tolerance
        // test keeps going near the limit: with the heaviest peak at 1500 and 0.5 Da, a bound of
        // 1500.3 continues and 1500.7 stops.
        if (bound > heaviest && !IsPeakWithinFragmentTolerance(heaviest, bound, m_tolerance, unit)) break;
      }
    }
    // Groups the hits by entry and puts each entry's hits in row order, as AssignMatches requires.
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
      return std::get<1>(a) != std::get<1>(b) ? std::get<1>(a) < std::get<1>(b) : std::get<0>(a) < std::get<0>(b);
    });
    ordered.reserve(hits.size());
    for (const auto& [order, entry, first, last] : hits) {
      // Undoes the packing k * n + j: with n = 5, order 11 gives j = 1 and k = 2. This works
      // because j is below n.
      const size_t j = static_cast<size_t>(order % n), k = static_cast<size_t>(order / n);
      CPFragmListAllRowItem row;
      // A single piece keeps its digest number and a joined one gets 0, the same as after Concat.
      row.Set(k == 0 ? digest[j].GetNum() : 0, static_cast<int>(first + 1), static_cast<int>(last + 1),
              m_sequence.substr(first, last + 1 - first), FromMicro(kernel.Window(first, last, length)));
      ordered.emplace_back(entry, std::move(row));
    }
  }
  AssignMatches(peaks, ordered, unit);
  return 0;
}

// When several entries hold the same peptide, those with the smallest error keep it and the others
// lose their match. The losing entries stay in the list, so a later stage can still use them.
int CProteinFragmCalc::ResolveMultPeakMatches(CPFragmPeaks& peaks, ETolerType unit) {
  // Entries compete only with entries holding the same peptide, so each group runs on its own, in list order.
  std::vector<size_t> matched;
  for (size_t i = 0; i < peaks.size(); ++i)
    if (peaks[i].GetMatch()) matched.push_back(i);
  // Orders by the same four fields that IsSameFragment compares, which brings equal peptides next
  // to each other for the grouping below.
  std::stable_sort(matched.begin(), matched.end(), [&](size_t a, size_t b) {
    const CPFragmListAllRowItem &x = *peaks[a].GetMatch(), &y = *peaks[b].GetMatch();
    if (x.GetFrom() != y.GetFrom()) return x.GetFrom() < y.GetFrom();
    if (x.GetTo() != y.GetTo()) return x.GetTo() < y.GetTo();
    if (x.GetMass() != y.GetMass()) return x.GetMass() < y.GetMass();
    return x.Sequence() < y.Sequence();
  });
  for (size_t g = 0; g < matched.size();) {
    size_t end = g + 1;
    while (end < matched.size() && peaks[matched[end]].GetMatch()->IsSameFragment(*peaks[matched[g]].GetMatch())) ++end;
    if (end - g > 1) {
      std::vector<size_t> group(matched.begin() + static_cast<std::ptrdiff_t>(g),
                                matched.begin() + static_cast<std::ptrdiff_t>(end));
      std::sort(group.begin(), group.end());
      std::vector<double> error(group.size());
      std::vector<char> holds(group.size(), 1);
      for (size_t x = 0; x < group.size(); ++x)
        error[x] = MassError(peaks[group[x]].GetMass(), peaks[group[x]].GetMatch()->GetMass(), unit);
      // Equal errors do not beat each other. With errors 3, 1 and 1, the first entry loses to the
      // second, and the last two both keep the peptide.
      for (size_t a = 0; a < group.size(); ++a) {
        for (size_t b = a + 1; holds[a] && b < group.size(); ++b) {
          if (!holds[b]) continue;
          if (error[a] > error[b])
            holds[a] = 0;
          else if (error[b] > error[a])
            holds[b] = 0;
        }
      }
      for (size_t x = 0; x < group.size(); ++x)
        if (!holds[x]) peaks[group[x]].ClearMatch();
    }
    g = end;
  }
  return 1;
}

// Among matched entries with exactly the same peak mass, keeps the first in list order and removes
// the rest. Entries without a match are not touched.
int CProteinFragmCalc::ResolveForMultiplyListedPeaks(CPFragmPeaks& peaks) {
  std::vector<size_t> matched;
  for (size_t i = 0; i < peaks.size(); ++i)
    if (peaks[i].GetMatch()) matched.push_back(i);
  std::stable_sort(matched.begin(), matched.end(),
                   [&](size_t a, size_t b) { return peaks[a].GetMass() < peaks[b].GetMass(); });
  std::vector<char> drop(peaks.size(), 0);
  // The sort is stable, so within a run of equal masses the earliest entry comes first and is the
  // one not marked.
  for (size_t x = 1; x < matched.size(); ++x)
    if (peaks[matched[x]].GetMass() == peaks[matched[x - 1]].GetMass()) drop[matched[x]] = 1;
  size_t out = 0;
  for (size_t i = 0; i < peaks.size(); ++i)
    if (!drop[i]) peaks[out++] = std::move(peaks[i]);
  peaks.resize(out);
  return 1;
}

// Both ends are inclusive. A range that is out of bounds or has fewer than two entries is ignored,
// which also covers an empty list with last = -1.
void CProteinFragmCalc::SortByMass(CPFragmPeaks& peaks, int first, int last) {
  if (first < 0 || last >= static_cast<int>(peaks.size()) || first >= last) return;
  std::stable_sort(peaks.begin() + first, peaks.begin() + last + 1,
                   [](const CPFragmPeakMatchingStruct& a, const CPFragmPeakMatchingStruct& b) {
                     return PeakMassLess(a.GetMass(), b.GetMass());
                   });
}

// For each unmatched peak, slides a window over the sequence: too light extends its end, too heavy
// advances its start. With residues 100, 200, 300, a base of 18 and a peak at 518, the windows
// weigh 118, 318, 618 and then 518, which fits as residues 2-3. The first window accepted is
// taken. The site tables must be passed both or neither; with them, one end of the window must lie
// at a site.
void CProteinFragmCalc::WalkWindows(CPFragmPeaks& peaks, const std::string& sequence, int offset,
                                    const MassKernel& kernel, ETolerType unit, const std::vector<bool>* fromSite,
                                    const std::vector<bool>* toSite) {
  // Ascending order is what allows the early return below to skip all later peaks. It also
  // reorders the caller's list, even when nothing is matched.
  SortByMass(peaks, 0, static_cast<int>(peaks.size()) - 1);
  const size_t length = sequence.size();
  if (length == 0 || !ValidTolerance(m_tolerance)) return;
  // The given sequence is treated as the tail of the protein starting at `offset`, so the
  // N-terminal correction applies only with offset 0 and the C-terminal one at the last residue.
  const size_t protein = length + static_cast<size_t>(offset);
  const double tol = m_tolerance;
  for (CPFragmPeakMatchingStruct& entry : peaks) {
    const double p = entry.GetMass();
    if (entry.GetMatch() || !std::isfinite(p)) continue;
    const double peakMargin = 1e-9 * (1 + std::fabs(p));
    size_t s = 0, e = 0;
    for (;;) {
      const size_t from = s + static_cast<size_t>(offset), to = e + static_cast<size_t>(offset);
      int64_t micro = kernel.prefix[e + 1] - kernel.prefix[s] + kernel.base;
      if (from == 0) micro += kernel.nAdjust;
      if (to + 1 == protein) micro += kernel.cAdjust;
      // Most windows lie far from the peak: an estimate within an ulp of the mass decides them; only windows
      // near a bound take the exact mass and test.
      const double estimate = static_cast<double>(micro) * 1e-6;
      const double estimateTol = ToleranceInDa(estimate, tol, unit);  // masses are positive
      const double margin = peakMargin + 1e-9 * estimate;
      if (estimate < p - estimateTol - margin) {  // lighter than the peak's window
        // The end cannot move any further, and later starts would only make the window lighter, so
        // this peak is given up.
        if (e + 1 == length) {
          if (s == 0) return;  // every remaining peak is heavier than the whole protein
          break;
        }
        ++e;
        continue;
      }
      if (estimate > p + estimateTol + margin) {  // heavier
        ++s;
        if (s >= length) break;
        // Keeps at least one residue in the window when the start passes the end.
        if (s > e) e = s;
        continue;
      }
      const double m = FromMicro(micro);
      const double tolDa = ToleranceInDa(m, tol, unit);
      // The second test accepts a mass exactly on the upper limit in daltons, where rounding in
      // the ppm division might put the error just above the tolerance.
      const bool within = IsPeakWithinFragmentTolerance(p, m, tol, unit) || m == p + tolDa;
      if (within && (!fromSite || (*fromSite)[from] || (*toSite)[to])) {
        CPFragmListAllRowItem row;
        row.Set(-1, static_cast<int>(from + 1), static_cast<int>(to + 1), sequence.substr(s, e + 1 - s), m);
        entry.SetMatch(row);
        break;
      }
      // Reached by windows near a limit that do not fit, and by fitting ones without an end at a
      // site. The search then moves on instead of ending for this peak.
      if (m < p + tolDa) {
        if (e + 1 == length) {
          if (s == 0) return;  // every remaining peak is heavier than the whole protein
          break;
        }
        ++e;
      } else {
        ++s;
        if (s >= length) break;
        if (s > e) e = s;
      }
    }
  }
}

// A negative offset counts as 0. If the masses cannot be prepared, the peak list is returned
// unchanged and in its old order.
int CProteinFragmCalc::DoNonSpecificMatch(CPFragmPeaks& peaks, const std::string& sequence, int offset, EMass mass,
                                          EMHType mhType, ETolerType unit, ENTerm nTerm, ECTerm cTerm) {
  MassKernel kernel(mass);
  if (const int failure = PrepareKernel(kernel, mass, mhType, nTerm, cTerm)) return failure;
  if (!kernel.SetSequence(sequence)) return IDS_MASSES_NOT_COMPUTED;
  WalkWindows(peaks, sequence, std::max(offset, 0), kernel, unit, nullptr, nullptr);
  return 0;
}

int CProteinFragmCalc::MatchNonSpecific(CPFragmPeaks& peaks, EMass mass, EMHType mhType, ETolerType unit, ENTerm nTerm,
                                        ECTerm cTerm) {
  const int failure = DoNonSpecificMatch(peaks, m_sequence, 0, mass, mhType, unit, nTerm, cTerm);
  // Runs even after a failure, on whatever matches the entries already hold; the failure code is
  // still returned.
  ResolveMultPeakMatches(peaks, unit);
  return failure;
}

int CProteinFragmCalc::MatchSemiSpecific(CPFragmPeaks& peaks, int enzyme, EMass mass, EMHType mhType, ETolerType unit,
                                         ENTerm nTerm, ECTerm cTerm) {
  CPFragmRows digest;
  if (const int failure = CleaveSeqByEnzymeSpecificity(digest, enzyme, -1)) return failure;
  if (digest.empty()) return 0;
  const size_t length = m_sequence.size();
  // Marks where digest pieces begin and end. Pieces 1-3, 4-7 and 8-10 set fromSite at 0, 3, 7 and
  // toSite at 2, 6, 9, so both chain ends count as sites.
  std::vector<bool> fromSite(length, false), toSite(length, false);
  for (const CPFragmListAllRowItem& row : digest) {
    fromSite[static_cast<size_t>(row.GetFrom() - 1)] = true;
    toSite[static_cast<size_t>(row.GetTo() - 1)] = true;
  }
  MassKernel kernel(mass);
  if (const int failure = PrepareKernel(kernel, mass, mhType, nTerm, cTerm)) return failure;
  if (!kernel.SetSequence(m_sequence)) return IDS_MASSES_NOT_COMPUTED;
  // The walk sorts its list, so it gets a copy whose tags remember the original positions. Only
  // peptides that survive the resolving step are then copied back, and only to entries without a
  // match.
  CPFragmPeaks copy = peaks;
  for (size_t i = 0; i < copy.size(); ++i) copy[i].m_tag = i;
  // Each peak takes the first window of the scan that fits and has an end at a site.
  WalkWindows(copy, m_sequence, 0, kernel, unit, &fromSite, &toSite);
  ResolveMultPeakMatches(copy, unit);
  for (const CPFragmPeakMatchingStruct& c : copy)
    if (c.GetMatch() && !peaks[c.m_tag].GetMatch()) peaks[c.m_tag].SetMatch(*c.GetMatch());
  ResolveForMultiplyListedPeaks(peaks);
  return 0;
}

// Moves each matched entry out of `peaks` into a result row and closes the gaps, keeping the order
// of the rest. The unit is stored in the row so that its error is later shown in the unit used for
// matching. With append = 0 the old rows are dropped first.
int CProteinFragmCalc::TransferMatchedPeaks(CPFragmMatchRows& rows, CPFragmPeaks& peaks, ETolerType unit, int append) {
  if (!append) rows.clear();
  size_t out = 0;
  for (size_t i = 0; i < peaks.size(); ++i) {
    if (const CPFragmListAllRowItem* match = peaks[i].GetMatch()) {
      CPFragmMatchListRowItem row;
      row.Set(0, match->GetFrom(), match->GetTo(), match->Sequence(), match->GetMass());
      row.SetExpMass(peaks[i].GetMass());
      row.SetTolerType(unit);
      rows.push_back(std::move(row));
    } else {
      peaks[out++] = std::move(peaks[i]);
    }
  }
  peaks.resize(out);
  return 1;
}

// If there would be too many rows, the list comes back empty. If a residue has no mass, the rows
// remain but their masses are not all set, so the code must be checked.
int CProteinFragmCalc::ListAllFragments(CPFragmRows& rows, int enzyme, int missedCleavages, ECystines cystines,
                                        EMass mass, EMHType mhType, ENTerm nTerm, ECTerm cTerm) {
  UpdateCystineModFormulaAtIdx(cystines);
  const RunTerminals terminals(*this, nTerm, cTerm);
  if (const int failure = FindAllTheoreticalFragments(rows, enzyme, missedCleavages)) return failure;
  return CalculateMasses(rows, mass, mhType, nTerm, cTerm);
}

// Semi-specific and non-specific modes run a single stage. Full interpretation begins with the
// enzyme-specific stage and then tries more missed cleavages, semi-specific and finally arbitrary
// windows, so a looser stage sees just the peaks the stricter ones left over.
int CProteinFragmCalc::MatchByMode(CPFragmMatchRows& rows, EProteinFragmInterpretMode mode, int enzyme,
                                   int missedCleavages, ECystines cystines, EMass mass, EMHType mhType, ETolerType unit,
                                   ENTerm nTerm, ECTerm cTerm) {
  rows.clear();
  UpdateCystineModFormulaAtIdx(cystines);
  const RunTerminals terminals(*this, nTerm, cTerm);
  CPFragmPeaks peaks;
  if (!GetPeakMasses(peaks)) return IDS_NO_PEAKS;
  const int missed = std::max(missedCleavages, 0);
  // Ends each path after the peaks are loaded: on a failure or too many rows the result is
  // emptied, so the caller gets no partial list.
  auto finish = [&](int failure) {
    if (failure || rows.size() > kMaxRows) rows.clear();
    return failure ? failure : rows.size() > kMaxRows ? static_cast<int>(IDS_TOO_MANY_ROWS) : 0;
  };
  // A later stage sees only the peaks no stage explained: a peak whose side-list entry lost its peptide while
  // another of its entries kept one goes no further, nor does it go on twice.
  std::vector<char> explained(peaks.size(), 0);
  auto transfer = [&] {
    // Must run before the transfer, which moves the matched entries out of the list.
    for (const CPFragmPeakMatchingStruct& e : peaks)
      if (e.GetMatch() && e.GetPeakIndex() >= 0) explained[static_cast<size_t>(e.GetPeakIndex())] = 1;
    TransferMatchedPeaks(rows, peaks, unit, 1);
    std::vector<char> passed(explained.size(), 0);
    // Drops the leftover entries of explained peaks and, for the others, all but the first entry.
    // If peak 7 had two entries and one kept its peptide, the other is removed; if both lost
    // theirs, one goes on to the next stage.
    std::erase_if(peaks, [&](const CPFragmPeakMatchingStruct& e) {
      const int i = e.GetPeakIndex();
      return i >= 0 && (explained[static_cast<size_t>(i)] || std::exchange(passed[static_cast<size_t>(i)], 1));
    });
    return rows.size() <= kMaxRows;
  };

  if (mode == eSemiSpecific) {
    const int failure = MatchSemiSpecific(peaks, enzyme, mass, mhType, unit, nTerm, cTerm);
    transfer();
    return finish(failure);
  }
  if (mode == eNonSpecific) {
    const int failure = MatchNonSpecific(peaks, mass, mhType, unit, nTerm, cTerm);
    transfer();
    return finish(failure);
  }
  // Enzyme-specific (also for a mode out of range) and full interpretation.
  CPFragmRows digest;
  if (const int failure = CleaveSeqByEnzymeSpecificity(digest, enzyme, -1)) return finish(failure);
  MassKernel kernel(mass);
  if (const int failure = PrepareKernel(kernel, mass, mhType, nTerm, cTerm)) return finish(failure);
  if (!kernel.SetSequence(m_sequence)) return finish(IDS_MASSES_NOT_COMPUTED);
  // Limiting to the digest size does not lose any window and keeps allowed + 1 from overflowing
  // for a very large setting.
  const int allowed = std::min(missed, static_cast<int>(digest.size()));
  if (const int failure = MatchJoinedWindows(peaks, digest, kernel, 0, allowed, unit)) return finish(failure);
  // A false result means the row limit was exceeded; finish(0) turns that into the matching error
  // code.
  if (!transfer()) return finish(0);
  if (mode != eFullInterpretation) return finish(0);
  // Covers just the windows the first pass left out: with 4 pieces and 1 allowed, those with 2 and
  // 3 missed cleavages. The same kernel serves both passes because the sequence does not change.
  if (allowed + 1 < static_cast<int>(digest.size())) {
    if (const int failure = MatchJoinedWindows(peaks, digest, kernel, allowed + 1, -1, unit)) return finish(failure);
    if (!transfer()) return finish(0);
  }
  if (const int failure = MatchSemiSpecific(peaks, enzyme, mass, mhType, unit, nTerm, cTerm)) return finish(failure);
  if (!transfer()) return finish(0);
  const int failure = MatchNonSpecific(peaks, mass, mhType, unit, nTerm, cTerm);
  transfer();
  return finish(failure);
}
