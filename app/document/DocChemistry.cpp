/*
 * Carries out the chemistry interface by turning plain vectors and strings into toolkit objects,
 * calling the toolkit, and copying the results back. A session is opened either on a table read
 * from a file, which it then owns, or on a caller's table, which it only refers to. Searches,
 * formula parsing, cluster matching and isotope clusters all work against that one table, while
 * profiles need only the centroids passed in. Peaks must be set before a cluster can be matched,
 * because they are kept in the session between calls.
 */
#include "app/document/DocChemistry.h"

#include "app/document/DocHost.h"

#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"
#include "toolkit_client/CZTElementalComposition.h"
#include "toolkit_client/CZTFormulaData.h"
#include "toolkit_client/CZTFormulaParser.h"
#include "toolkit_client/CZTIsoCluster.h"
#include "toolkit_client/CZTMSClusterTarget.h"
#include "toolkit_client/CZTMSCreateContinuum.h"
#include "toolkit_client/CZTMSNormalize.h"
#include "toolkit_client/CZTMassSpectrum.h"
#include "toolkit_client/CZTSuperatomIniFile.h"

namespace {

// Kinds count from 1 and the array from 0, so kind 3 reads entry 2, "RNA". Any other kind gives
// null, which OpenElementFile takes to mean that no super atoms are wanted.
const char* SuperatomSection(int kind) {
  static const char* const kSections[] = {"Amino Acids", "DNA", "RNA", "Carbohydrate"};
  return kind >= 1 && kind <= 4 ? kSections[kind - 1] : nullptr;
}

void ReadSpectrum(const CZTMassSpectrum& ms, std::vector<double>& masses, std::vector<double>& intensities) {
  const LONG n = ms.GetCount();
  // Earlier contents are replaced; a count of zero or less leaves both vectors empty.
  masses.resize(n > 0 ? n : 0);
  intensities.resize(masses.size());
  for (LONG i = 0; i < n; ++i) {
    masses[i] = ms.GetMass(i);
    intensities[i] = ms.GetIntensity(i);
  }
}

// The masses set the count, so `intensities` must be at least as long. The count is set first
// because the loop writes by index.
bool FillSpectrum(CZTMassSpectrum& ms, const std::vector<double>& masses, const std::vector<float>& intensities) {
  const LONG n = static_cast<LONG>(masses.size());
  if (!ms.SetCount(n)) return false;
  for (LONG i = 0; i < n; ++i) {
    ms.SetMass(i, masses[i]);
    ms.SetIntensity(i, intensities[i]);
  }
  return true;
}

// Holds one table for its lifetime and the peaks last given to SetPeaks.
class ToolkitSession : public ChemistrySession {
 public:
  // `table` must not be null, since it is dereferenced here. When `owned` is set, both must refer
  // to the same object.
  ToolkitSession(std::unique_ptr<CZTElementIO> owned, CZTElementIO* table) : owned_(std::move(owned)), table_(*table) {}

  bool Search(const ElemCompSearch& search, std::vector<ElemCompHit>& hits, Progress progress, void* user) override {
    CZTElementalComposition::CParameters parameters;
    for (const ElemLimitItem& item : search.limits) {
      if (search.superatoms)
        parameters.SetSuperatom(item.name.c_str(), item.minimum, item.maximum);
      else
        parameters.SetElement(item.name.c_str(), item.minimum, item.maximum);
    }
    parameters.SetDBERange(search.dbeMinimum, search.dbeMaximum);
    // Only 1 selects the average mass; any other value is treated as monoisotopic.
    parameters.SetMassMode(search.massMode == 1 ? CZTElementalComposition::ChemicalMass
                                                : CZTElementalComposition::MonoisotopicMass);
    parameters.SetMaxResults(static_cast<LONG>(search.maxResults));
    parameters.SetMass(search.mass);
    parameters.SetTolerance(true, search.toleranceDa);
    // The number is passed through by a cast, so the values of electronMode must stay equal to the
    // toolkit's enumerators.
    parameters.SetElectronMode(static_cast<CZTElementalComposition::ZTElectronMode>(search.electronMode));
    std::vector<CZTElementalComposition::CResult> results;
    LONG count = 0, total = 0, tries = 0;
    // The toolkit's callback takes one pointer, so the caller's function and its argument travel
    // together in this struct.
    struct Relay {
      Progress progress;
      void* user;
    } relay{progress, user};
    auto forward = [](void* r, LONG t, LONG found) -> bool {
      auto* relay = static_cast<Relay*>(r);
      // Without a progress function the answer is true, and the search goes on.
      return !relay->progress || relay->progress(relay->user, t, found);
    };
    hits.clear();
    if (!CZTElementalComposition::Compute(table_, parameters, results, count, total, tries, forward, &relay))
      return false;
    // Bounded by both the reported count and the vector: a count of 50 with 20 results reads 20.
    for (LONG i = 0; i < count && i < static_cast<LONG>(results.size()); ++i) {
      const auto& r = results[i];
      hits.push_back({r.CalculatedMass(), r.DoubleBondEquivalent(), r.mDaError(), r.ppmError(), r.Formula()});
    }
    return true;
  }

  bool StandardFormula(const std::string& text, char delimiter, std::string& standard) override {
    CZTFormulaData data;
    // The same character opens and closes a super-atom name. `standard` is left unchanged when
    // parsing fails.
    if (!CZTFormulaParser::Parse(table_, text.c_str(), delimiter, delimiter, data)) return false;
    standard = data.GetStandardFormula();
    return true;
  }

  void SetPeaks(const std::vector<double>& masses, const std::vector<float>& intensities) override {
    peakCount_ = masses.size();
    FillSpectrum(peaks_, masses, intensities);
  }

  bool ClusterTarget(const std::string& formula, long charge, double resolutionPpm, bool toleranceInDa,
                     double tolerance, float& score, float& intensity) override {
    // Cleared before the first return, so a caller without peaks reads zeros and not old values.
    score = intensity = 0.0f;
    if (peakCount_ == 0) return false;
    return CZTMSClusterTarget::Target(table_, formula.c_str(), "", charge, peaks_, false, resolutionPpm, toleranceInDa,
                                      tolerance, score, intensity, true);
  }

  bool IsotopeCluster(const std::string& formula, const std::string& adduct, long charge, double threshold,
                      bool resolutionInDa, double resolution, std::vector<double>& masses,
                      std::vector<double>& intensities) override {
    CZTIsoCluster cluster(table_);
    CZTMassSpectrum ms;
    LONG n = 0;
    // Charge 0 takes the overload without adduct or charge, so `adduct` has no effect for a
    // neutral molecule.
    const bool ok = charge == 0 ? cluster.Compute(formula.c_str(), n, ms, threshold, resolutionInDa, resolution)
                                : cluster.Compute(formula.c_str(), adduct.c_str(), charge, n, ms, threshold,
                                                  resolutionInDa, resolution, true);
    if (!ok) return false;
    // Scaling comes before the copy, so the caller receives intensities relative to a largest of
    // 100.
    CZTMSNormalize::Normalize(100.0f, ms);
    ReadSpectrum(ms, masses, intensities);
    return true;
  }

  bool Profile(bool resolutionInDa, double resolution, bool fullWidthHalfHeight, const std::vector<double>& masses,
               const std::vector<double>& intensities, std::vector<double>& profileX,
               std::vector<double>& profileY) override {
    CZTMassSpectrum centroids, profile;
    // Narrowed to float because FillSpectrum takes its intensities in that type.
    std::vector<float> values(intensities.begin(), intensities.end());
    if (!FillSpectrum(centroids, masses, values)) return false;
    centroids.SetIsCentroid(true);
    CZTMSCreateContinuum continuum;
    if (!continuum.Create(resolutionInDa, resolution, fullWidthHalfHeight, true, centroids, profile)) return false;
    ReadSpectrum(profile, profileX, profileY);
    return true;
  }

 private:
  // Null when the table belongs to the caller; otherwise it keeps alive the table that table_
  // refers to.
  std::unique_ptr<CZTElementIO> owned_;
  CZTElementIO& table_;
  CZTMassSpectrum peaks_;
  size_t peakCount_ = 0;
};

class ToolkitChemistry : public DocChemistry {
 public:
  std::unique_ptr<ChemistrySession> OpenElementFile(const std::string& file, int superatomKind,
                                                    std::string& failure) override {
    auto table = std::make_unique<CZTElementIO>();
    // An empty name is rejected before any read, and a file that reads well but yields no elements
    // also counts as a failure.
    if (file.empty() || !CZTElementIniFile::Read(file.c_str(), "Element Table", *table) ||
        table->GetElementCount() <= 0) {
      failure = kNoElementDatabase;
      return nullptr;
    }
    if (const char* section = SuperatomSection(superatomKind)) {
      if (!CZTSuperatomIniFile::Read(file.c_str(), section, *table)) {
        failure = SuperatomLoadFailure(superatomKind);
        return nullptr;
      }
    }
    // Taken before ownership moves into the session; the table itself stays at the same address.
    CZTElementIO* raw = table.get();
    return std::make_unique<ToolkitSession>(std::move(table), raw);
  }

  // The session keeps only a reference, so the caller's table must outlive it.
  std::unique_ptr<ChemistrySession> OpenTable(CZTElementIO* table) override {
    if (!table) return nullptr;
    return std::make_unique<ToolkitSession>(nullptr, table);
  }
};

}  // namespace

DocChemistry& DocChemistry::Toolkit() {
  // Built on the first call and shared by all later ones; it has no data members, so the callers
  // share no state through it.
  static ToolkitChemistry toolkit;
  return toolkit;
}

// The kinds must match those of SuperatomSection, so that a failed load names the set that was
// asked for.
const char* SuperatomLoadFailure(int kind) {
  switch (kind) {
    case 1:
      return "Failed to retrieve amino acid super atoms";
    case 2:
      return "Failed to retrieve DNA super atoms";
    case 3:
      return "Failed to retrieve RNA super atoms";
    case 4:
      return "Failed to retrieve carbohydrate super atoms";
    default:
      return "";
  }
}

DocChemistry& DocHost::Chemistry() { return DocChemistry::Toolkit(); }
