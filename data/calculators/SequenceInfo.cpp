/*
 * Computes the fragment ion masses of a peptide and hands them out per residue, as a table or per
 * internal fragment. CalculateFragmentation checks the sequence and the storage needed, then fills
 * a table of position, series and charge state in one pass over the prefixes and one over the
 * suffixes; CalculateInternFragmIons adds the inner pieces from the state this leaves behind.
 * Residue data come from the shared g_AATableInfoList and the group masses, which have to be
 * loaded before. The value -1.0 marks an ion that does not exist.
 */
#include "data/calculators/SequenceInfo.h"

#include <algorithm>

#include "data/calculators/AATableInfo.h"
#include "data/calculators/CalculatorServices.h"
#include "platform/core/Crt.h"

namespace {

// One column group of the result table: a header per series and, for the satellites, a second series whose
// columns alternate with the first per charge state.
struct ColumnSpec {
  // Option bit that switches the column on. Several rows may share one: ION_LOSS_NH3 brings in the
  // a, b and y variants together.
  long bit;
  int header;  // index into kHeaderTexts
  int series;  // EIonSeries; -1 immonium, -2 composition
  int second;  // alternating series or -1
};

// The order here is the order of the result columns. Header indexes skip 13 and 23, because a row
// with a second series also uses the header after its own.
const ColumnSpec kColumns[] = {
    {ION_IMMONIUM, 0, -1, -1},
    {ION_COMPOSITION, 1, -2, -1},
    {ION_A, 2, eIonA, -1},
    {ION_LOSS_NH3, 3, eIonANoNH3, -1},
    {ION_LOSS_H3PO4, 4, eIonANoH3PO4, -1},
    {ION_B, 5, eIonB, -1},
    {ION_LOSS_H2O, 6, eIonBNoH2O, -1},
    {ION_LOSS_NH3, 7, eIonBNoNH3, -1},
    {ION_LOSS_H3PO4, 8, eIonBNoH3PO4, -1},
    {ION_LOSS_SOCH4, 9, eIonBNoSOCH4, -1},
    {ION_B_PLUS_H2O, 10, eIonPeelBH2O, -1},
    {ION_C, 11, eIonC, -1},
    {ION_SAT_D, 12, eIonDA, eIonDB},
    {ION_X, 14, eIonX, -1},
    {ION_Y, 15, eIonY, -1},
    {ION_YCAP, 16, eIonYcap, -1},
    {ION_LOSS_NH3, 17, eIonYNoNH3, -1},
    {ION_LOSS_H3PO4, 18, eIonYNoH3PO4, -1},
    {ION_LOSS_SOCH4, 19, eIonYNoSOCH4, -1},
    {ION_Z, 20, eIonZ, -1},
    {ION_SAT_V, 21, eIonV, -1},
    {ION_SAT_W, 22, eIonWA, eIonWB},
    {ION_LADDER_C, 24, eIonLadderC, -1},
    {ION_LADDER_N, 25, eIonLadderN, -1},
};

// Counts how many of the listed bits are set, which is the number of series the options select
// from one group.
int PopCount(long options, std::initializer_list<long> bits) {
  int count = 0;
  for (long bit : bits) count += (options & bit) ? 1 : 0;
  return count;
}

// The highest charge state after one more residue: a charge site raises it while it is below the limit.
inline int RaiseCharge(int charge, bool chargeSite, int maxCharge) {
  // A limit of 0 means no limit. Starting from 1 with limit 2, three charge sites give 2, 2 and 2;
  // with limit 0 they give 2, 3 and 4.
  return chargeSite && (maxCharge == 0 || charge < maxCharge) ? charge + 1 : charge;
}

// What the engine needs of a table row, in both mass types.
struct Residue {
  // In these pairs index 0 is the average mass and index 1 the monoisotopic one, matching the
  // index t used in the calculation.
  double mass[2];
  double side[2];
  double a[2];
  double b[2];
  long flag;
};

// Tells whether a table row has the masses the series need; a mass of 0 counts as not given. Side
// chain B may be missing when its formula is empty or a plain "H". A set GetABSidechainsExistFlag
// ends the test before A and B are looked at.
bool Weighed(const CAATableInfoItem& item) {
  if (item.GetAverMass() == 0 || item.GetMonoisotopicMass() == 0) return false;
  if (item.GetSidechainMassAver() == 0 || item.GetSidechainMassMono() == 0) return false;
  if (item.GetABSidechainsExistFlag()) return true;
  if (item.GetSidechainAAver() == 0 || item.GetSidechainAMono() == 0) return false;
  const std::string b = item.GetSidechainBFormula();
  if (!b.empty() && b != "H" && (item.GetSidechainBAver() == 0 || item.GetSidechainBMono() == 0)) return false;
  return true;
}

}  // namespace

// Addressed by the header index in kColumns, so an insertion shifts the indexes there. The d-b and
// w-b texts have to stay directly behind d-a and w-a, since GetSymbolInfo reaches them with header
// + 1.
const char* const CSequenceInfo::kHeaderTexts[] = {
    "immonium ions",
    "m-ions",
    "a ions",
    "a - NH3 ions",
    "a - H3PO4 ions",
    "b ions",
    "b - H2O ions",
    "b - NH3 ions",
    "b - H3PO4 ions",
    "b - SOCH4 ions",
    "b + H2O ions",
    "c ions",
    "d-a ions",
    "d-b ions",
    "x ions",
    "y ions",
    "Y ions",
    "y - NH3 ions",
    "y - H3PO4 ions",
    "y - SOCH4 ions",
    "z ions",
    "v ions",
    "w-a ions",
    "w-b ions",
    "C-term ladder ions",
    "N-term ladder ions",
};

// Charge states count from 1 and are stored from index 0. A charge beyond the stored ones gives
// -1.0, like an unknown series.
double CSymbolItemInfo::GetIons(EIonSeries series, int z) const {
  if (series < 0 || series >= eIonSeriesCount || z < 1) return -1.0;
  const std::vector<double>& values = m_series[series];
  return static_cast<size_t>(z) <= values.size() ? values[static_cast<size_t>(z) - 1] : -1.0;
}

// Grows the series up to the charge given; charges skipped on the way hold 0.0, not -1.0. Setting
// them in ascending order from 1, as GetSymbolItem does, leaves no such gap.
void CSymbolItemInfo::SetIons(EIonSeries series, double value, int z) {
  if (series < 0 || series >= eIonSeriesCount || z < 1) return;
  std::vector<double>& values = m_series[series];
  if (values.size() < static_cast<size_t>(z)) values.resize(static_cast<size_t>(z), 0.0);
  values[static_cast<size_t>(z) - 1] = value;
}

int CSymbolItemInfo::GetIonCount(EIonSeries series) const {
  return series >= 0 && series < eIonSeriesCount ? static_cast<int>(m_series[series].size()) : 0;
}

// Drops the sequence and its results but leaves the failure fields, options and totals alone.
// Refuse depends on this: the position and character recorded before it survive the clearing.
void CSequenceInfo::Clear() {
  m_sequence.clear();
  m_rows.clear();
  m_n = 0;
  m_stride = 0;
  m_values.clear();
  m_immonium.clear();
  m_composition.clear();
  m_fragments.clear();
  m_fragmentValues.clear();
}

// Leaves no partial result behind and returns false, so a failing check can end the calculation in
// one statement.
bool CSequenceInfo::Refuse(ECalcFailure failure) {
  Clear();
  m_failure = failure;
  return false;
}

// Converts the singly charged mass m1 into the values for charges 1 up to the given one, adding
// one h per extra charge: m1 1000 and h 1.008 give 500.504 at charge 2. It writes through one
// pointer, so it needs the charge cells side by side and a charge no higher than m_stride.
void CSequenceInfo::Store(int position, EIonSeries series, double m1, int charge, double h) {
  double* cell = &Cell(position, series, 1);
  for (int z = 1; z <= charge; ++z) cell[z - 1] = (m1 + (z - 1) * h) / z;
}

// Returns false with a failure code and an empty result when the input is refused. The order
// matters: checks come before allocation, the totals before the composition ions that subtract
// from them, and the highest charge before the table that is sized by it.
bool CSequenceInfo::CalculateFragmentation(const std::string& sequence, long const& options, double nTermAver,
                                           double nTermMono, double cTermAver, double cTermMono, EMass massType,
                                           int pyroGlu, int maxCharge) {
  Clear();
  m_failure = eCalcOk;
  m_failurePosition = -1;
  m_failureChar = 0;

  // Symbol lookup: the first row carrying a character wins; symbol 0 marks rows no letter addresses.
  int rowOf[256];
  std::fill(std::begin(rowOf), std::end(rowOf), -1);
  // Runs backwards so that an earlier row overwrites a later one with the same symbol. The cast to
  // unsigned char keeps characters above 127 from becoming negative indexes.
  for (int r = g_AATableInfoList.GetListSize() - 1; r >= 0; --r) {
    const char symbol = g_AATableInfoList.GetItem(r)->GetSymbol();
    if (symbol != 0) rowOf[static_cast<unsigned char>(symbol)] = r;
  }

  // First pass, allocating nothing: every character known, every residue weighed, and the size bounded.
  signed char checked[256] = {};
  uint64_t chargeSites = 0;
  const size_t length = sequence.size();
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(sequence[i]);
    const int row = rowOf[c];
    if (row < 0) {
      // The length is not bounded yet at this point, so the position is capped at what a 32-bit
      // integer holds.
      m_failurePosition = i > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(i);
      m_failureChar = static_cast<char>(c);
      return Refuse(eCalcUnknownSymbol);
    }
    const CAATableInfoItem& item = *g_AATableInfoList.GetItem(row);
    // Remembers the verdict per character, 0 meaning not yet tested, so a long sequence weighs
    // each distinct letter once.
    if (checked[c] == 0) checked[c] = Weighed(item) ? 1 : -1;
    // The failure position stays -1 here; it is set for unknown symbols alone.
    if (checked[c] < 0) return Refuse(eCalcNoMassData);
    if (item.GetComponentFlag() & AA_CHARGE_SITE) ++chargeSites;
  }
  // Tested after the residues, so an unknown symbol is reported first when both problems exist.
  if (!CUserDefAAsServices::GroupMassesSet()) return Refuse(eCalcNoMassData);
  {
    // The same figure RaiseCharge reaches over the whole sequence: five charge sites give 6
    // without a limit and 3 with a limit of 3. Doubles are used because the products below could
    // overflow an integer.
    const double charges =
        maxCharge == 0
            ? 1.0 + static_cast<double>(chargeSites)
            : std::max(1.0, std::min(1.0 + static_cast<double>(chargeSites), static_cast<double>(maxCharge)));
    const double n = static_cast<double>(length);
    // Residues that internal fragments may cover, as in CalculateInternFragmIons. Ten residues
    // without pyroGlu leave 8, hence 8 * 7 / 2 = 28 fragments with four values per charge state.
    const double core = pyroGlu ? n - 1 : n - 2;
    double cells = n * static_cast<double>(eIonSeriesCount) * charges;
    if ((options & ION_INTERNAL) && length > 3) cells += core * (core - 1) / 2 * 4 * charges;
    if (cells > static_cast<double>(kMaxStoredValues)) return Refuse(eCalcTooLarge);
  }

  const int n = static_cast<int>(length);
  m_sequence = sequence;
  m_n = n;
  m_rows.resize(static_cast<size_t>(n));
  std::vector<Residue> residues(static_cast<size_t>(n));
  // Selects the mass type in the Residue pairs. A value other than eMassAverage is treated as
  // monoisotopic, and m_massType is set to match.
  const int t = massType == eMassAverage ? 0 : 1;
  for (int i = 0; i < n; ++i) {
    const int row = rowOf[static_cast<unsigned char>(sequence[static_cast<size_t>(i)])];
    m_rows[static_cast<size_t>(i)] = row;
    const CAATableInfoItem& item = *g_AATableInfoList.GetItem(row);
    Residue& r = residues[static_cast<size_t>(i)];
    r.mass[0] = item.GetAverMass();
    r.mass[1] = item.GetMonoisotopicMass();
    r.side[0] = item.GetSidechainMassAver();
    r.side[1] = item.GetSidechainMassMono();
    r.a[0] = item.GetSidechainAAver();
    r.a[1] = item.GetSidechainAMono();
    r.b[0] = item.GetSidechainBAver();
    r.b[1] = item.GetSidechainBMono();
    r.flag = item.GetComponentFlag();
  }

  m_options = options;
  m_massType = t == 0 ? eMassAverage : eMassMonoisotopic;
  // Counts result columns: one each for immonium and composition ions, and one per charge state
  // for the other series. It equals the number of columns GetSymbolInfo builds when asked for the
  // calculated charge.
  m_ionTypeCount = 0;

  // MH+ of both mass types, residues summed from the C-terminal end.
  double sumAver = 0, sumMono = 0;
  // Floating-point sums depend on the order of addition. This is the order of the suffix pass
  // below, so both arrive at the same sum for the full sequence.
  for (int i = n - 1; i >= 0; --i) {
    sumAver += residues[static_cast<size_t>(i)].mass[0];
    sumMono += residues[static_cast<size_t>(i)].mass[1];
  }
  m_totalAver = sumAver + kHydrogenAver + nTermAver + cTermAver;
  m_totalMono = sumMono + kHydrogenMono + nTermMono + cTermMono;

  const double H = t == 0 ? kHydrogenAver : kHydrogenMono;
  const double H2O = t == 0 ? kWaterAver : kWaterMono;
  auto group = [t](EGroupMass g) {
    return t == 0 ? CUserDefAAsServices::GetGroupMassAver(g) : CUserDefAAsServices::GetGroupMassMono(g);
  };
  const double CO = group(eGroupCO), NH3 = group(eGroupNH3), N = group(eGroupN), H3PO4 = group(eGroupH3PO4),
               SOCH4 = group(eGroupSOCH4);
  const double Nt = t == 0 ? nTermAver : nTermMono;
  const double Ct = t == 0 ? cTermAver : cTermMono;
  const double total = t == 0 ? m_totalAver : m_totalMono;

  // The highest charge of the whole peptide bounds every fragment's.
  int k = 1;
  // A prefix or suffix holds a subset of the charge sites, so its own charge cannot exceed this
  // one and Store stays within the stride.
  for (int i = 0; i < n; ++i) k = RaiseCharge(k, residues[static_cast<size_t>(i)].flag & AA_CHARGE_SITE, maxCharge);
  m_stride = k;
  // Filled with -1.0 beforehand, so that a series, charge or loss that is not stored below reads
  // as absent.
  m_values.assign(static_cast<size_t>(n) * eIonSeriesCount * static_cast<size_t>(k), -1.0);

  if (options & ION_IMMONIUM) {
    m_immonium.resize(static_cast<size_t>(n));
    // Residue mass less CO plus one hydrogen: 57.021 - 27.995 + 1.008 gives 30.034.
    for (int i = 0; i < n; ++i) m_immonium[static_cast<size_t>(i)] = residues[static_cast<size_t>(i)].mass[t] - CO + H;
    m_ionTypeCount += 1;
  }
  if (options & ION_COMPOSITION) {
    m_composition.resize(static_cast<size_t>(n));
    // The whole peptide less the side chain of this one residue, at charge 1.
    for (int i = 0; i < n; ++i)
      m_composition[static_cast<size_t>(i)] = total - residues[static_cast<size_t>(i)].side[t];
    m_ionTypeCount += 1;
  }

  // The loss options for NH3, H3PO4 and SOCH4 belong to both the b and the y group, so one such
  // bit makes both passes compute their base series as well.
  const bool bGroup =
      options & (ION_B | ION_LOSS_H2O | ION_LOSS_NH3 | ION_LOSS_H3PO4 | ION_LOSS_SOCH4 | ION_B_PLUS_H2O);
  const bool yGroup = options & (ION_Y | ION_YCAP | ION_LOSS_NH3 | ION_LOSS_H3PO4 | ION_LOSS_SOCH4);

  // N-terminal series over the prefixes.
  double sum = 0;
  // Charge and flags build up with the prefix: once a residue allows a loss, the longer prefixes
  // allow it too.
  int charge = 1;
  long flags = 0;
  for (int i = 0; i < n; ++i) {
    const Residue& r = residues[static_cast<size_t>(i)];
    sum += r.mass[t];
    charge = RaiseCharge(charge, r.flag & AA_CHARGE_SITE, maxCharge);
    flags |= r.flag;
    // The a series is stored whatever the options are; they decide later which columns
    // GetSymbolInfo shows.
    const double a = sum + Nt - CO;
    Store(i, eIonA, a, charge, H);
    // A loss that would leave no positive mass is not stored, and the cell keeps its -1.0. The
    // other losses follow the same rule.
    if ((flags & AA_LOSES_NH3) && a - NH3 > 0) Store(i, eIonANoNH3, a - NH3, charge, H);
    if ((flags & AA_LOSES_H3PO4) && a - H3PO4 > 0) Store(i, eIonANoH3PO4, a - H3PO4, charge, H);
    if (bGroup) {
      const double b = sum + Nt;
      Store(i, eIonB, b, charge, H);
      if ((flags & AA_LOSES_H2O) && b - H2O > 0) Store(i, eIonBNoH2O, b - H2O, charge, H);
      if ((flags & AA_LOSES_NH3) && b - NH3 > 0) Store(i, eIonBNoNH3, b - NH3, charge, H);
      if ((flags & AA_LOSES_H3PO4) && b - H3PO4 > 0) Store(i, eIonBNoH3PO4, b - H3PO4, charge, H);
      if ((flags & AA_LOSES_SOCH4) && b - SOCH4 > 0) Store(i, eIonBNoSOCH4, b - SOCH4, charge, H);
      // b + H2O only at the second and third position from the end (none below the first).
      if ((i == n - 2 || i == n - 3) && (flags & AA_B_PLUS_H2O) && b + H2O > 0)
        Store(i, eIonPeelBH2O, b + H2O, charge, H);
    }
    // Stops one residue before the end, since a c ion needs a following residue to break away
    // from.
    if ((options & ION_C) && i <= n - 2) Store(i, eIonC, sum + Nt + NH3, charge, H);
    if (options & ION_SAT_D) {
      // The a ion plus one hydrogen, from which side chain A or B of the last residue in the
      // prefix is taken. A side mass of -1.0 means there is none to lose.
      const double base = sum + Nt - CO + H;
      if (r.a[t] != -1.0 && base - r.a[t] > 0) Store(i, eIonDA, base - r.a[t], charge, H);
      if (r.b[t] != -1.0 && base - r.b[t] > 0) Store(i, eIonDB, base - r.b[t], charge, H);
    }
    // Ladder ions exist at charge 1, so the cell is written directly and higher charges stay -1.0.
    if (options & ION_LADDER_C) Cell(i, eIonLadderC, 1) = sum + Nt + Ct + H;
  }
  const int aColumns = PopCount(options, {ION_A, ION_LOSS_NH3, ION_LOSS_H3PO4});
  m_ionTypeCount += k * aColumns;
  if (bGroup)
    m_ionTypeCount +=
        k * PopCount(options, {ION_B, ION_LOSS_H2O, ION_LOSS_NH3, ION_LOSS_H3PO4, ION_LOSS_SOCH4, ION_B_PLUS_H2O});
  if (options & ION_C) m_ionTypeCount += k;
  if (options & ION_SAT_D) m_ionTypeCount += 2 * k;

  // C-terminal series over the suffixes.
  sum = 0;
  // Starts afresh for the suffixes. Position i now means the piece from i to the end, so the b ion
  // at i complements the y ion at i + 1; at charge 1 their masses add up to the peptide's total
  // plus one hydrogen.
  charge = 1;
  flags = 0;
  for (int i = n - 1; i >= 0; --i) {
    const Residue& r = residues[static_cast<size_t>(i)];
    sum += r.mass[t];
    charge = RaiseCharge(charge, r.flag & AA_CHARGE_SITE, maxCharge);
    flags |= r.flag;
    // Position 0 is left out, because no residue lies before it to break away from; this mirrors
    // the c series.
    if ((options & ION_X) && i >= 1) Store(i, eIonX, sum + Ct + CO, charge, H);
    if (yGroup) {
      const double y = sum + Ct + 2 * H;
      Store(i, eIonY, y, charge, H);
      // Lower than y by two hydrogens at charge 1.
      Store(i, eIonYcap, sum + Ct, charge, H);
      if ((flags & AA_LOSES_NH3) && y - NH3 > 0) Store(i, eIonYNoNH3, y - NH3, charge, H);
      if ((flags & AA_LOSES_H3PO4) && y - H3PO4 > 0) Store(i, eIonYNoH3PO4, y - H3PO4, charge, H);
      if ((flags & AA_LOSES_SOCH4) && y - SOCH4 > 0) Store(i, eIonYNoSOCH4, y - SOCH4, charge, H);
    }
    if (options & ION_Z) Store(i, eIonZ, sum + Ct - H - N, charge, H);
    // Takes off the side chain of the suffix's first residue, the one at position i.
    if (options & ION_SAT_V) Store(i, eIonV, sum + Ct + H - r.side[t], charge, H);
    if (options & ION_SAT_W) {
      const double base = sum + Ct - N;
      if (r.a[t] != -1.0 && base - r.a[t] > 0) Store(i, eIonWA, base - r.a[t], charge, H);
      if (r.b[t] != -1.0 && base - r.b[t] > 0) Store(i, eIonWB, base - r.b[t], charge, H);
    }
    // At position 0 the suffix is the whole sequence, and this is the same sum as the peptide's
    // total.
    if (options & ION_LADDER_N) Cell(i, eIonLadderN, 1) = sum + Nt + Ct + H;
  }
  if (options & ION_X) m_ionTypeCount += k;
  if (yGroup) m_ionTypeCount += k * PopCount(options, {ION_Y, ION_YCAP, ION_LOSS_NH3, ION_LOSS_H3PO4, ION_LOSS_SOCH4});
  if (options & ION_Z) m_ionTypeCount += k;
  if (options & ION_SAT_V) m_ionTypeCount += k;
  if (options & ION_SAT_W) m_ionTypeCount += 2 * k;
  if (options & ION_LADDER_C) m_ionTypeCount += k;
  if (options & ION_LADDER_N) m_ionTypeCount += k;

  m_calculatedCharge = k;
  // Comes last because it reads m_n, m_rows and m_massType as set above.
  if (options & ION_INTERNAL) CalculateInternFragmIons(pyroGlu, maxCharge);
  return true;
}

// Computes the pieces of two or more residues that lie inside the peptide. The last residue is
// left out, and the first one too unless pyroGlu is set. Six residues without pyroGlu leave
// positions 1 to 4 and so 3 + 2 + 1 = 6 fragments. Sequences of up to three residues get none, and
// the result is 1 in either case.
int CSequenceInfo::CalculateInternFragmIons(int pyroGlu, int maxCharge) {
  m_fragments.clear();
  m_fragmentValues.clear();
  const int n = m_n;
  if (n <= 3) return 1;
  const int first = pyroGlu ? 0 : 1;
  const int m = n - 1 - first;
  const int t = m_massType == eMassAverage ? 0 : 1;
  const double H = t == 0 ? kHydrogenAver : kHydrogenMono;
  const double H2O = t == 0 ? kWaterAver : kWaterMono;
  const double CO =
      t == 0 ? CUserDefAAsServices::GetGroupMassAver(eGroupCO) : CUserDefAAsServices::GetGroupMassMono(eGroupCO);
  const double NH3 =
      t == 0 ? CUserDefAAsServices::GetGroupMassAver(eGroupNH3) : CUserDefAAsServices::GetGroupMassMono(eGroupNH3);

  std::vector<double> mass(static_cast<size_t>(m));
  std::vector<long> flag(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j) {
    const CAATableInfoItem& item = *g_AATableInfoList.GetItem(m_rows[static_cast<size_t>(first + j)]);
    mass[static_cast<size_t>(j)] = t == 0 ? item.GetAverMass() : item.GetMonoisotopicMass();
    flag[static_cast<size_t>(j)] = item.GetComponentFlag();
  }
  // The fragment starting at s grows by one letter per length, so its sum keeps the first-letter-first order.
  std::vector<double> sum(mass);
  // Charge and flags run along with the sum, one entry per start position, and begin with the
  // state of the first residue alone.
  std::vector<int> charge(static_cast<size_t>(m));
  std::vector<long> flags(flag);
  for (int s = 0; s < m; ++s)
    charge[static_cast<size_t>(s)] = RaiseCharge(1, flag[static_cast<size_t>(s)] & AA_CHARGE_SITE, maxCharge);

  const size_t count = static_cast<size_t>(m) * static_cast<size_t>(m - 1) / 2;
  m_fragments.reserve(count);
  // Lengths have to rise one at a time: the entry for a start holds the piece of length L - 1 and
  // is extended by just one residue. Starts whose piece would pass the end drop out.
  for (int L = 2; L <= m; ++L) {
    for (int s = 0; s + L <= m; ++s) {
      const size_t e = static_cast<size_t>(s + L - 1);
      double& sigma = sum[static_cast<size_t>(s)];
      sigma += mass[e];
      int& z = charge[static_cast<size_t>(s)];
      z = RaiseCharge(z, flag[e] & AA_CHARGE_SITE, maxCharge);
      long& f = flags[static_cast<size_t>(s)];
      f |= flag[e];

      // No terminal group enters here, since both ends of the piece are inside the chain; the a
      // value is the b value less CO.
      const double b = sigma + H;
      const double a = sigma - CO + H;
      const double bNoNH3 = (f & AA_LOSES_NH3) ? b - NH3 : -1.0;
      const double bNoH2O = (f & AA_LOSES_H2O) ? b - H2O : -1.0;
      // Fragments differ in charge, so their blocks differ in size and each one records where it
      // starts. At charge 2 a block has eight values: a in 0 and 1, b in 2 and 3, b - NH3 in 4 and
      // 5, b - H2O in 6 and 7.
      const size_t offset = m_fragmentValues.size();
      m_fragmentValues.resize(offset + 4 * static_cast<size_t>(z));
      // Taken after the resize, which may move the storage and would invalidate an earlier
      // pointer.
      double* out = m_fragmentValues.data() + offset;
      for (int c = 1; c <= z; ++c) {
        out[c - 1] = (a + (c - 1) * H) / c;
        out[z + c - 1] = (b + (c - 1) * H) / c;
        // The test above 0 covers both cases without a value: no residue that allows the loss, and
        // a loss larger than the piece.
        out[2 * z + c - 1] = bNoNH3 > 0 ? (bNoNH3 + (c - 1) * H) / c : -1.0;
        out[3 * z + c - 1] = bNoH2O > 0 ? (bNoH2O + (c - 1) * H) / c : -1.0;
      }
      // The start is turned back into a position in the full sequence, as the getters cut the
      // letters from m_sequence.
      m_fragments.push_back(Fragment{first + s, L, z, offset});
    }
  }
  return 1;
}

// Values lie charge by charge within a series and series by series within a position. The bounds
// test comes first because a charge above m_stride would otherwise read the next series.
double CSequenceInfo::GetIon(int position, EIonSeries series, int z) const {
  if (position < 0 || position >= m_n || series < 0 || series >= eIonSeriesCount || z < 1 || z > m_stride) return -1.0;
  return m_values[(static_cast<size_t>(position) * eIonSeriesCount + series) * m_stride + (z - 1)];
}

char CSequenceInfo::GetSymbol(int position) const {
  return position >= 0 && position < m_n ? m_sequence[static_cast<size_t>(position)] : 0;
}

double CSequenceInfo::GetImmoniumIon(int position) const {
  return position >= 0 && static_cast<size_t>(position) < m_immonium.size() ? m_immonium[static_cast<size_t>(position)]
                                                                            : -1.0;
}

double CSequenceInfo::GetCompositionIon(int position) const {
  return position >= 0 && static_cast<size_t>(position) < m_composition.size()
             ? m_composition[static_cast<size_t>(position)]
             : -1.0;
}

// Gathers one residue's values in a separate item. For a position outside the sequence it returns
// false and leaves the item untouched.
bool CSequenceInfo::GetSymbolItem(int position, CSymbolItemInfo& out) const {
  if (position < 0 || position >= m_n) return false;
  out = CSymbolItemInfo(GetSymbol(position), m_rows[static_cast<size_t>(position)]);
  out.SetIIons(GetImmoniumIon(position));
  out.SetMIons(GetCompositionIon(position));
  for (int s = 0; s < eIonSeriesCount; ++s) {
    // Finds the highest charge that has a value, so the item holds no trailing -1.0: cells 500.5,
    // -1.0, -1.0 give one entry.
    int last = 0;
    for (int z = 1; z <= m_stride; ++z)
      if (GetIon(position, static_cast<EIonSeries>(s), z) != -1.0) last = z;
    for (int z = 1; z <= last; ++z)
      out.SetIons(static_cast<EIonSeries>(s), GetIon(position, static_cast<EIonSeries>(s), z), z);
  }
  return true;
}

// Builds the result column by column, values[column][row], with row 0 reserved for the label line
// and residue i in row i + 1. A maxCharge above the calculated one adds columns of -1.0, and one
// of 0 or less leaves just the immonium and composition columns.
bool CSequenceInfo::GetSymbolInfo(std::vector<std::vector<double>>& values, std::vector<std::string>& headers,
                                  std::vector<std::string>& rowLabels, int maxCharge) const {
  const int rows = m_n + 1;
  const int charges = std::max(0, maxCharge);
  headers.clear();
  std::vector<std::pair<int, int>> sources;  // series and charge state of each column
  for (const ColumnSpec& spec : kColumns) {
    if (!(m_options & spec.bit)) continue;
    if (spec.series < 0) {
      headers.emplace_back(kHeaderTexts[spec.header]);
      sources.emplace_back(spec.series, 1);
      continue;
    }
    // Satellite pairs alternate within a charge state: d-a(+1), d-b(+1), d-a(+2), d-b(+2).
    for (int z = 1; z <= charges; ++z) {
      headers.push_back(kHeaderTexts[spec.header] + StringPrintf("(+%d)", z));
      sources.emplace_back(spec.series, z);
      if (spec.second >= 0) {
        headers.push_back(kHeaderTexts[spec.header + 1] + StringPrintf("(+%d)", z));
        sources.emplace_back(spec.second, z);
      }
    }
  }
  values.assign(sources.size(), std::vector<double>(static_cast<size_t>(rows), 0.0));
  rowLabels.assign(static_cast<size_t>(rows), std::string());
  // Without a sequence the selected columns still exist, each with a single 0.0 and an empty row
  // label.
  if (m_n == 0) return true;
  rowLabels[0] = "Ions(charge)";
  for (int i = 0; i < m_n; ++i) rowLabels[static_cast<size_t>(i) + 1] = std::string(1, GetSymbol(i));
  for (size_t c = 0; c < sources.size(); ++c) {
    const auto [series, z] = sources[c];
    std::vector<double>& column = values[c];
    for (int i = 0; i < m_n; ++i) {
      double v;
      if (series == -1)
        v = GetImmoniumIon(i);
      else if (series == -2)
        v = GetCompositionIon(i);
      else
        v = GetIon(i, static_cast<EIonSeries>(series), z);
      column[static_cast<size_t>(i) + 1] = v;
    }
  }
  return true;
}

// Each fragment takes one row per charge state: charges 1, 2 and 2 make 5 rows.
int CSequenceInfo::GetNumberOfIntFragRows() const {
  int rows = 0;
  for (const Fragment& f : m_fragments) rows += f.charge;
  return rows;
}

// The output pointer may be null, in which case the call just tells whether the index exists.
// Otherwise the four equal slices of the fragment's block are copied in stored order: a, b, b -
// NH3, b - H2O.
bool CSequenceInfo::GetIntrnlFragmInfoItem(int index, CIntFragmMultChargeItemInfo* out) const {
  if (index < 0 || index >= GetNumberOfIntFrags()) return false;
  if (out) {
    const Fragment& f = m_fragments[static_cast<size_t>(index)];
    const double* v = m_fragmentValues.data() + f.offset;
    const size_t z = static_cast<size_t>(f.charge);
    *out = CIntFragmMultChargeItemInfo(m_sequence.substr(static_cast<size_t>(f.start), static_cast<size_t>(f.length)),
                                       std::vector<double>(v, v + z), std::vector<double>(v + z, v + 2 * z),
                                       std::vector<double>(v + 2 * z, v + 3 * z),
                                       std::vector<double>(v + 3 * z, v + 4 * z));
  }
  return true;
}

bool CSequenceInfo::GetIntrnlFragmSeq(int index, std::string& out) const {
  if (index < 0 || index >= GetNumberOfIntFrags()) return false;
  const Fragment& f = m_fragments[static_cast<size_t>(index)];
  out = m_sequence.substr(static_cast<size_t>(f.start), static_cast<size_t>(f.length));
  return true;
}

bool CSequenceInfo::GetIntrnlFragmMaxCharge(int index, int& out) const {
  if (index < 0 || index >= GetNumberOfIntFrags()) return false;
  out = m_fragments[static_cast<size_t>(index)].charge;
  return true;
}

// False means a wrong index; a charge the fragment does not reach still returns true, with -1.0 as
// the value. The series number is not checked and has to be 0 to 3, as the callers below pass it.
bool CSequenceInfo::GetIntrnlFragmValue(int index, int series, double& out, int charge) const {
  if (index < 0 || index >= GetNumberOfIntFrags()) return false;
  const Fragment& f = m_fragments[static_cast<size_t>(index)];
  out = charge >= 1 && charge <= f.charge
            ? m_fragmentValues[f.offset + static_cast<size_t>(series * f.charge + charge - 1)]
            : -1.0;
  return true;
}

// The number passed on is the slice within the fragment's block, so these four getters have to
// follow the order in which CalculateInternFragmIons writes it.
bool CSequenceInfo::GetIntrnlFragmAIons(int index, double& out, int charge) const {
  return GetIntrnlFragmValue(index, 0, out, charge);
}
bool CSequenceInfo::GetIntrnlFragmBIons(int index, double& out, int charge) const {
  return GetIntrnlFragmValue(index, 1, out, charge);
}
bool CSequenceInfo::GetIntrnlFragmBNoNH3Ions(int index, double& out, int charge) const {
  return GetIntrnlFragmValue(index, 2, out, charge);
}
bool CSequenceInfo::GetIntrnlFragmBNoH2OIons(int index, double& out, int charge) const {
  return GetIntrnlFragmValue(index, 3, out, charge);
}
