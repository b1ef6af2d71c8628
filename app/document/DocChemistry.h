// The toolkit's chemistry as the document's composition, isotope and target commands use it: a thin seam over the
// toolkit client classes, in plain values, so tests can record the arguments. A session is one element table and
// the calls made against it; it is used on one thread at a time.
#pragma once

#include "app/processing/settings/CElemCompSettings.h"

#include <memory>
#include <string>
#include <vector>

class CZTElementIO;

// One elemental-composition search.
struct ElemCompSearch {
  ElemLimitList limits;  // element symbols, or super-atom names when `superatoms`
  bool superatoms = false;
  float dbeMinimum = 0.0f;
  float dbeMaximum = 0.0f;
  int massMode = 0;  // 0 monoisotopic, 1 average
  long maxResults = 0;
  double mass = 0.0;
  double toleranceDa = 0.0;
  int electronMode = 0;  // 0 odd or even, 1 odd, 2 even
};

struct ElemCompHit {
  double calculatedMass = 0.0;
  float dbe = 0.0f;
  double mDaError = 0.0;
  double ppmError = 0.0;
  std::string formula;
};

class ChemistrySession {
 public:
  // Called about every 100,000 tries; false stops the search.
  using Progress = bool (*)(void* user, long tries, long found);

  virtual ~ChemistrySession() = default;
  // False when the search could not run; a stopped search keeps the hits found so far.
  virtual bool Search(const ElemCompSearch& search, std::vector<ElemCompHit>& hits, Progress progress, void* user) = 0;
  // The Hill-order formula of `text`, super-atom names between `delimiter`s (0: none); false when it does not parse.
  virtual bool StandardFormula(const std::string& text, char delimiter, std::string& standard) = 0;
  // The peaks the cluster matches compare against (masses ascending).
  virtual void SetPeaks(const std::vector<double>& masses, const std::vector<float>& intensities) = 0;
  // How well the ion's isotope cluster matches the peaks; false (score and intensity 0) on failure.
  virtual bool ClusterTarget(const std::string& formula, long charge, double resolutionPpm, bool toleranceInDa,
                             double tolerance, float& score, float& intensity) = 0;
  // The centroid isotope cluster (the neutral molecule for charge 0), intensities scaled to a largest of 100.
  virtual bool IsotopeCluster(const std::string& formula, const std::string& adduct, long charge, double threshold,
                              bool resolutionInDa, double resolution, std::vector<double>& masses,
                              std::vector<double>& intensities) = 0;
  // A profile of Gaussian peaks at the resolution from a centroid cluster; false on failure.
  virtual bool Profile(bool resolutionInDa, double resolution, bool fullWidthHalfHeight,
                       const std::vector<double>& masses, const std::vector<double>& intensities,
                       std::vector<double>& profileX, std::vector<double>& profileY) = 0;
};

class DocChemistry {
 public:
  virtual ~DocChemistry() = default;
  // A private table read from the element file: its "Element Table" section and, for kinds 1 to 4, that
  // super-atom set. Null with the reason in `failure` when it cannot be read.
  virtual std::unique_ptr<ChemistrySession> OpenElementFile(const std::string& file, int superatomKind,
                                                            std::string& failure) = 0;
  // A session over a table the caller owns and keeps alive; null without a table.
  virtual std::unique_ptr<ChemistrySession> OpenTable(CZTElementIO* table) = 0;

  // The toolkit client library's own.
  static DocChemistry& Toolkit();
};

// The reasons a composition or isotope run gives when its table or super-atom set cannot be had.
inline constexpr const char* kNoElementDatabase = "Element database not available!";
// The message of a super-atom kind 1..4 that cannot be loaded; empty for another kind.
const char* SuperatomLoadFailure(int kind);
