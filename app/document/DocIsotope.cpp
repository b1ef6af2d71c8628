// Isotope distribution of a formula or sequence into a spectrum trace, and the elemental targets matched against a
// trace's peaks. Both run on the UI thread against the application's element table.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocChemistry.h"
#include "app/document/DocRules.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "peakutil/VXPeakTable.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace {

// One text serves all the parse failures below, whether they come from splitting the sequence or
// from either pass through StandardFormula.
constexpr const char* kParseFailure = "Failed to parse given formula!";

// The cast matters in these three tests: plain char may be signed, and passing a negative value
// other than EOF to the cctype functions is undefined.
bool IsLower(char c) { return std::islower(static_cast<unsigned char>(c)) != 0; }
bool IsUpper(char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The element counts of a standard formula, less one phosphate group (H1 P1 O3), written again symbol by symbol in
// ascending symbol order.
std::string WithoutPhosphate(const std::string& formula) {
  std::map<std::string, long> counts;
  for (size_t i = 0; i < formula.size();) {
    if (!IsUpper(formula[i])) {
      ++i;
      continue;
    }
    std::string symbol(1, formula[i++]);
    // A symbol is one capital plus at most one lower-case letter; further lower-case letters are
    // skipped so that they cannot start a symbol of their own.
    if (i < formula.size() && IsLower(formula[i])) symbol += formula[i++];
    while (i < formula.size() && IsLower(formula[i])) ++i;
    long count = 0;
    // Tells a missing count from a written zero: "H" counts as 1, "H0" as 0.
    bool digits = false;
    while (i < formula.size() && IsDigit(formula[i])) {
      digits = true;
      count = std::min(count * 10 + (formula[i++] - '0'), 1000000000L);
    }
    // Repeated symbols add up, so CH3CH2OH gives C2, H6 and O1.
    counts[symbol] += digits ? count : 1;
  }
  // Only elements already present are reduced, so the subtraction adds no new symbol. C10H14N5O7P
  // becomes H 13, P 0 and O 4, and since zero counts are not written the result is C10H13N5O4.
  for (const char* symbol : {"H", "P"})
    if (auto it = counts.find(symbol); it != counts.end()) it->second -= 1;
  if (auto it = counts.find("O"); it != counts.end()) it->second -= 3;
  std::string out;
  for (const auto& [symbol, count] : counts)
    if (count != 0) out += symbol + StringPrintf("%ld", count);
  return out;
}

// The peaks a cluster match compares against: the trace's current table sorted by mass, centroid and area.
void PeakSpectrum(const CSpecTrace& trace, std::vector<double>& masses, std::vector<float>& intensities) {
  masses.clear();
  intensities.clear();
  const VXPeakTable* current = trace.GetPeakTable(-1);
  if (!current || current->GetNumPeaks() == 0) return;
  // Sorting is done on a copy, because sorting the trace's own table would reorder peaks that
  // other code may address by index.
  VXPeakTable table(*current);
  table.SortPeakTable(0);
  for (int32_t i = 0; i < table.GetNumPeaks(); ++i) {
    masses.push_back(table.GetPeak(i)->centroidX);
    intensities.push_back(static_cast<float>(table.GetPeak(i)->area));
  }
}

}  // namespace

// Puts blanks between the residues of a sequence, deciding at each character from the last one
// written. "ACG" becomes "A C G" and "AlaGly" becomes "Ala Gly", since a lower-case letter stays
// with the letter before it. Blanks already present are kept without adding more. Empty text
// returns FALSE and is left alone.
BOOL CKorvaneDoc::SeparateSequenceSymbols(std::string& text) {
  if (text.empty()) return FALSE;
  std::string out(1, text[0]);
  for (size_t i = 1; i < text.size(); ++i) {
    const char p = out.back(), c = text[i];
    if (p == ' ' || p == '|' || c == ' ' || (IsLower(p) && IsDigit(c)) || (IsDigit(p) && IsDigit(c)) ||
        (IsLower(p) && IsLower(c)) || (IsUpper(p) && IsLower(c))) {
      out += c;
    } else if (c == '|' && i != 1) {
      // From this delimiter on, the rest is copied unchanged and the scan ends: "AC|GT" becomes "A
      // C|GT". A delimiter at index 1 is treated as an ordinary symbol instead.
      out.append(text, i, std::string::npos);
      break;
    } else {
      out += ' ';
      out += c;
    }
  }
  text = std::move(out);
  return TRUE;
}

// Inputs are checked and the whole profile is computed before the active trace is touched, so each
// failure return leaves the trace as it was. A null formula or adduct counts as empty text. Steps
// run from standard formula to isotope cluster to profile, all in one chemistry session.
BOOL CKorvaneDoc::CalculateIsotopeDistribution(int nFormulaType, const char* pszFormula, const char* pszAdduct,
                                               double dResolution, int nResolutionUnit, BOOL bFWHH, int nCharge,
                                               double dThreshold, BOOL bReport) {
  using korvane::ui::ask;
  DocWaitCursor wait(host_);
  // An unknown formula type falls back to 0, the one type for which a failed superatom load is
  // tolerated below.
  const int type = nFormulaType >= 0 && nFormulaType <= 4 ? nFormulaType : 0;
  const std::string formula = pszFormula ? pszFormula : "";
  const std::string adduct = pszAdduct ? pszAdduct : "";
  ISuperatomSets* sets = host_.SuperatomSets();
  if (sets && !sets->LoadSuperatomSet(type) && type != 0) {
    ask(SuperatomLoadFailure(type), korvane::ui::MB_OK);
    return FALSE;
  }
  std::unique_ptr<ChemistrySession> session = host_.Chemistry().OpenTable(sets ? sets->ElementTable() : nullptr);
  if (!session) {
    ask(kNoElementDatabase, korvane::ui::MB_OK);
    return FALSE;
  }
  // NaN passes no check.
  if (nResolutionUnit != 2 && !(dResolution >= 0.0)) {
    ask("Resolution cannot be less than zero!", korvane::ui::MB_OK);
    return FALSE;
  }
  // The power is a divisor further down, so zero must be refused here although it is accepted for
  // the other units.
  if (nResolutionUnit == 2 && !(dResolution > 0.0)) {
    ask("Resolving power must be greater than zero!", korvane::ui::MB_OK);
    return FALSE;
  }
  if (!(dThreshold >= 0.0)) {
    ask("Threshold setting cannot be less than zero!", korvane::ui::MB_OK);
    return FALSE;
  }
  // Unit 1 is ppm and unit 2 resolving power, which is turned into ppm: a power of 20000 gives 1e6
  // / 20000 = 50 ppm. Other unit values mean Dalton.
  const bool inDa = nResolutionUnit != 1 && nResolutionUnit != 2;
  const double resolution = nResolutionUnit == 2 ? std::fabs(1e6 / dResolution) : std::fabs(dResolution);
  const char delimiter = formula.find('|') != std::string::npos ? '|' : '\0';

  std::string working = formula;
  // Only types 1 to 3 are split into residues. An empty sequence fails here, because the split
  // refuses empty text.
  if (type >= 1 && type <= 3 && !SeparateSequenceSymbols(working)) {
    ask(kParseFailure, korvane::ui::MB_OK);
    return FALSE;
  }
  std::string standard;
  if (!session->StandardFormula(working, delimiter, standard)) {
    ask(kParseFailure, korvane::ui::MB_OK);
    return FALSE;
  }
  // Types 2 and 3 lose one phosphate group. The reduced text goes through StandardFormula again,
  // so the cluster step receives the same form of formula as for the other types.
  if (type == 2 || type == 3) {
    const std::string reduced = WithoutPhosphate(standard);
    if (!session->StandardFormula(reduced, delimiter, standard)) {
      ask(kParseFailure, korvane::ui::MB_OK);
      return FALSE;
    }
  }

  std::vector<double> masses, intensities;
  if (!session->IsotopeCluster(standard, adduct, nCharge, dThreshold, inDa, resolution, masses, intensities) ||
      masses.empty()) {
    ask("Failed to perform isotope calculation; check to make sure inputs are valid!", korvane::ui::MB_OK);
    return FALSE;
  }
  std::vector<double> x, y;
  // Equal lengths are required because the trace update below gets a single count for both arrays,
  // and x must not be empty for the range and the front and back reads.
  if (!session->Profile(inDa, resolution, bFWHH != FALSE, masses, intensities, x, y) || x.empty() ||
      x.size() != y.size()) {
    ask("Failed to generate isotope profile!", korvane::ui::MB_OK);
    return FALSE;
  }
  const auto [lowIt, highIt] = std::minmax_element(x.begin(), x.end());
  const double low = *lowIt, high = *highIt;

  std::string title = "ISO:" + formula;
  // The title shows the formula as entered, not the reduced one. With adduct H, charge 2 adds " +
  // (H)2", 0 adds " + H", -1 adds " - (H)" and -2 adds " - (H)2". The charge is widened before it
  // is negated so that the smallest int does not overflow.
  if (!adduct.empty()) {
    if (nCharge >= 1)
      title += StringPrintf(" + (%s)%d", adduct.c_str(), nCharge);
    else if (nCharge == 0)
      title += " + " + adduct;
    else if (nCharge == -1)
      title += " - (" + adduct + ")";
    else
      title += StringPrintf(" - (%s)%lld", adduct.c_str(), -static_cast<long long>(nCharge));
  }

  SpecViewPort* view = FindSpecView();
  const int dst = view ? view->GetActiveTraceIndex(TRUE) : -1;
  if (!IsTraceIndex(dst)) {
    ask("Must have an active trace to perform calculation", korvane::ui::MB_OK);
    return FALSE;
  }
  CSpecTrace& trace = m_SpecTraces[dst];
  // Converting a double outside the int range is undefined, so both ends are held within 2e9,
  // which a 32-bit int can store.
  trace.UpdatePkDetectMinMaxRange(static_cast<int>(std::clamp(x.front(), -2e9, 2e9)),
                                  static_cast<int>(std::clamp(x.back(), -2e9, 2e9)));
  trace.UpdateTraceData(x.data(), y.data(), static_cast<int>(x.size()), nullptr, m_pSpecUserLabels, GetBinSize(),
                        EscapePercent(title), 9, 0, 0, nullptr);
  // The update above was given the title with its percent signs escaped; this puts the plain text
  // in place.
  trace.SetTraceTitle(title);
  DetectSpecPeaks(dst);
  UpdateAllViews(nullptr, HINT_SPECTRUM + dst);
  // The zoom is widened to whole units: a profile from 180.06 to 183.07 shows 180 to 184.
  view->ZoomTraceX(dst, std::floor(low), std::ceil(high));

  DocOutputBar* bar = host_.OutputBar();
  if (bReport && bar) {
    bar->ActivateTab(0);
    bar->WriteToActivePane("<<<Isotope Calculation Result >>>");
    bar->WriteToActivePane("Formula: " + title);
    // The report gives the resolution in the unit the caller chose, not the ppm value derived from
    // a resolving power.
    if (nResolutionUnit == 1)
      bar->WriteToActivePane(StringPrintf("Resolution: %.1f ppm", dResolution));
    else if (nResolutionUnit == 2)
      bar->WriteToActivePane(StringPrintf("Resolution: %.0f resolving power", dResolution));
    else
      bar->WriteToActivePane(StringPrintf("Resolution: %.5f Dalton", dResolution));
    bar->WriteToActivePane(StringPrintf("Threshold (%%): %.4f", dThreshold));
    bar->WriteToActivePane(StringPrintf("Isotope List - %d Mass(es)", static_cast<int>(masses.size())));
    bar->WriteToActivePane(" ");
    bar->WriteToActivePane("Isotope Mass   Relative Intensity");
    for (size_t i = 0; i < masses.size(); ++i)
      bar->WriteToActivePane(StringPrintf("%12.5f      %10.4f", masses[i], intensities[i]));
    bar->ShowOutputBar(TRUE, FALSE);
  }
  return TRUE;
}

// Loads the trace's peaks into one session, then scores each formula against them and writes a
// line per successful match. Both arrays must hold nTargets entries; a null formula is skipped.
void CKorvaneDoc::CalculateElementalTargets(int nSpecTrace, double dResolvingPower, const char** ppszFormulas,
                                            const long* pCharges, int nTargets, BOOL bToleranceInDa, float fTolerance,
                                            BOOL bResolutionInDa, float fResolution) {
  ISuperatomSets* sets = host_.SuperatomSets();
  std::unique_ptr<ChemistrySession> session = host_.Chemistry().OpenTable(sets ? sets->ElementTable() : nullptr);
  if (!session) {
    korvane::ui::ask(kNoElementDatabase, korvane::ui::MB_OK);
    return;
  }
  DocWaitCursor wait(host_);
  std::vector<double> masses;
  std::vector<float> intensities;
  if (IsTraceIndex(nSpecTrace)) PeakSpectrum(m_SpecTraces[nSpecTrace], masses, intensities);
  session->SetPeaks(masses, intensities);
  DocOutputBar* bar = host_.OutputBar();
  if (bar) {
    // The pane is cleared before the inputs are tested, so results of an earlier run disappear
    // even when nothing can be matched.
    bar->ActivateTab(6);
    bar->ClearActivePane();
    bar->ShowOutputBar(TRUE, FALSE);
    bar->UpdateActivePaneTitles();
  }
  // A resolving power that is not positive gives no cluster width: nothing can be matched.
  if (masses.empty() || !(dResolvingPower > 0.0) || !std::isfinite(dResolvingPower) || !ppszFormulas || !pCharges)
    return;
  const double resolutionPpm = 1e6 / dResolvingPower;
  for (int i = 0; i < nTargets; ++i) {
    if (!ppszFormulas[i]) continue;
    const std::string formula = ppszFormulas[i];
    float score = 0.0f, matched = 0.0f;
    // The tolerance is passed doubled, 0.01 as 0.02, and only a flag of exactly 1 counts as
    // Dalton.
    if (!session->ClusterTarget(formula, pCharges[i], resolutionPpm, bToleranceInDa == 1, 2.0 * fTolerance, score,
                                matched))
      continue;
    if (!bar) continue;
    std::vector<double> cluster, clusterIntensities;
    double lowest = 0.0;
    // The reported mass is the lowest of a separately computed cluster with threshold 0 and 0.1 Da
    // resolution. If that calculation fails the line is still written, with mass 0.
    if (session->IsotopeCluster(formula, "", pCharges[i], 0.0, true, 0.1, cluster, clusterIntensities) &&
        !cluster.empty())
      lowest = *std::min_element(cluster.begin(), cluster.end());
    bar->WriteToActivePane(StringPrintf("%lf %f %f %d %s", lowest, static_cast<double>(score),
                                        static_cast<double>(matched), static_cast<int>(pCharges[i]), formula.c_str()));
  }
}

BOOL CKorvaneDoc::CalculateIsotopeDistributionFromSettings(int nFormulaType, const std::string& formula,
                                                           const std::string& adduct, BOOL bReport) {
  const SpecViewSettings& s = m_SpecSettings;
  const int unit = s.IsotopeCalcResUnit;
  // The same unit code selects the stored value here and its meaning in the callee, so the two
  // selections must stay in step.
  const double resolution = unit == 1   ? s.IsotopeCalcResPPM
                            : unit == 2 ? s.IsotopeCalcResPower
                                        : s.IsotopeCalcResDalton;
  // The setting holds the charge and its polarity apart; polarity 1 turns a charge of 2 into -2.
  const int charge = s.IsotopeCalcPolarity == 1 ? -s.IsotopeCalcCharge : s.IsotopeCalcCharge;
  return CalculateIsotopeDistribution(nFormulaType, formula.c_str(), adduct.c_str(), resolution, unit,
                                      s.IsotopeCalcResType == 0 ? TRUE : FALSE, charge, s.IsotopeCalcThreshold,
                                      bReport);
}
