// Elemental-composition search: enumerates the counts of every symbol but carbon and hydrogen depth first, pruned
// on the upper mass bound, and solves carbon and hydrogen directly for each combination.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/core/CCompositionParameters.h"
#include "toolkit/core/CCompositionResult.h"

class CElementIO;

class CCompositionSearch {
 public:
  // Called every 100000 tries with (user value, tries, total results); false stops the search.
  using Progress = bool (*)(void* user, int32_t tries, int32_t totalResults);
  static constexpr int64_t kProgressStep = 100000;

  // False when the table lacks carbon or hydrogen or the mass (times the charge) lies beyond
  // ztlimits::kMaxModelMass; a search stopped through `progress` succeeds with what it found.
  bool Compute(CElementIO& table, const CCompositionParameters& parameters, std::vector<CCompositionResult>& results,
               Progress progress, void* user);

  int32_t SavedCount() const { return static_cast<int32_t>(m_results ? m_results->size() : 0); }
  int32_t TotalResults() const { return Clamp32(m_total); }
  int32_t Tries() const { return Clamp32(m_tries); }

 private:
  struct SearchElement {
    std::string symbol;
    bool isSuperatom = false;
    int32_t orderKey = 0;
    int32_t minimum = 0, maximum = 0;
    double mass = 0.0;
    float dbe = 0.0f;
    int32_t current = 0;
  };

  void Enumerate(int after, double mass, double dbe);
  void SolveCarbonHydrogen(double mass, double dbe);
  bool CountTry();
  bool Accept(double mass, double dbe) const;
  void Store(int64_t c, int64_t h, double mass, double dbe);

  const CCompositionParameters* m_params = nullptr;
  std::vector<CCompositionResult>* m_results = nullptr;
  Progress m_progress = nullptr;
  void* m_user = nullptr;
  bool m_continue = true;
  std::vector<SearchElement> m_elements;
  int m_cIndex = -1, m_hIndex = -1;
  int64_t m_cMin = 0, m_cMax = 0, m_hMin = 0, m_hMax = 0;
  double m_mC = 0.0, m_mH = 0.0;
  double m_target = 0.0, m_lower = 0.0, m_upper = 0.0;
  int64_t m_total = 0, m_tries = 0;
  static int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v); }
};
