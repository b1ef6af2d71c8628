/*
 * Builds isotope peak lists in which peaks closer than a resolution are merged as they are added.
 * The two vectors masses and intensities run in parallel, so each step here changes both together.
 * Convolve and Square form all pair sums through PairSums, which feeds an IndexedBuilder; that
 * follows the same merge rule as CCluster::Add but looks up candidates by mass. Normalise, the
 * sorts and the prunes then shape the list, and PruneAbsolute relies on an order that an earlier
 * call must have set up.
 */
#include "toolkit/core/CCluster.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// A merge whose summed intensity is not above this is skipped: the listed peak stays as it was and
// the new one is dropped, which avoids dividing by a sum near zero.
constexpr double kMergeFloor = 1e-8;

// The interval is centred on the incoming mass and value is its full width, hence the halves; in
// ppm, 1e-6 / 2 is 5e-7. At mass 1000 both 0.01 Da and 10 ppm give 999.995 to 1000.005.
void Window(double mass, const CCluster::Resolution& res, double& lo, double& hi) {
  if (res.inDa) {
    lo = mass - res.value / 2;
    hi = mass + res.value / 2;
  } else {
    lo = mass * (1 - res.value * 5e-7);
    hi = mass * (1 + res.value * 5e-7);
  }
}

// order[k] is the old index of the peak that moves to place k, so {2, 0, 1} puts the old third
// peak first. Sorting indices rather than values keeps the two vectors in step.
void Permute(CCluster& c, const std::vector<size_t>& order) {
  std::vector<double> m(order.size()), in(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    m[k] = c.masses[order[k]];
    in[k] = c.intensities[order[k]];
  }
  c.masses.swap(m);
  c.intensities.swap(in);
}

// Builds a cluster by Add while keeping, for every bucket of a mass grid, the list of peaks whose current mass
// falls in it. A peak inside a window lies in a bucket between the buckets of the window's ends, because the
// bucket of a mass never decreases with the mass; so only those buckets are scanned, and the smallest list index
// among their peaks inside the window is the peak the linear scan would find.
class IndexedBuilder {
  // The index arrays of the last build on this thread, kept so that their memory is not fetched anew each time.
  struct Scratch {
    // head[b] is the first peak of bucket b, and next and prev chain the others by list index; -1
    // ends a chain.
    std::vector<int32_t> head, next, prev;
    std::vector<int64_t> bucket;
  };
  // The builder holds references into this object, so only one builder may be in use per thread at
  // a time.
  static Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
  }

 public:
  IndexedBuilder(CCluster& out, const CCluster::Resolution& res, double lowMass, double highMass, size_t expected)
      : m_out(out),
        m_res(res),
        m_head(ThreadScratch().head),
        m_next(ThreadScratch().next),
        m_prev(ThreadScratch().prev),
        m_bucket(ThreadScratch().bucket) {
    m_next.clear();
    m_prev.clear();
    m_bucket.clear();
    m_out.Clear();
    // The product of two list sizes can be far larger than the merged result, so the reservation
    // is bounded.
    expected = std::min<size_t>(expected, 4096);
    m_out.masses.reserve(expected);
    m_out.intensities.reserve(expected);
    double lo, hi;
    // In ppm the window is narrowest at the lowest mass, so that end sets the bucket width; the
    // tiny floor keeps the width above zero for a mass of 0.
    Window(std::max(std::fabs(lowMass), 1e-300), res, lo, hi);
    double width = hi - lo;
    double range = highMass - lowMass;
    size_t cap = std::clamp<size_t>(expected * 2, 64, size_t(1) << 18);
    // A zero resolution or a NaN fails the negated test and falls back to the linear scan, as no
    // usable grid exists.
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(range) || range < 0) {
      m_linear = true;
      return;
    }
    m_base = lowMass;
    // Buckets are widened when the range would need too many: a range of 100 with cap 8192 gives
    // 0.0122 even for a window of 0.001.
    m_width = std::max(width, range / static_cast<double>(cap));
    m_inverseWidth = 1.0 / m_width;
    m_buckets = static_cast<int64_t>(std::min<double>(range / m_width + 2, static_cast<double>(cap) + 2));
    m_head.assign(static_cast<size_t>(m_buckets), -1);
  }

  void Add(double mass, double intensity) {
    if (m_linear) {
      m_out.Add(mass, intensity, m_res);
      return;
    }
    double lo, hi;
    Window(mass, m_res, lo, hi);
    int64_t b0 = Key(lo), b1 = Key(hi);
    int32_t found = -1;
    for (int64_t b = b0; b <= b1; ++b) {
      for (int32_t p = m_head[b]; p >= 0; p = m_next[p]) {
        double pm = m_out.masses[p];
        if (pm >= lo && pm <= hi && (found < 0 || p < found)) found = p;
      }
    }
    if (found >= 0) {
      double& pm = m_out.masses[found];
      double& pi = m_out.intensities[found];
      double sum = pi + intensity;
      // The merged mass is the intensity-weighted mean: 100.0 with intensity 3 and 100.4 with
      // intensity 1 give 100.1 with intensity 4.
      if (sum > kMergeFloor) {
        pm = (pm * pi + mass * intensity) / sum;
        pi = sum;
        // Merging shifts the peak's mass, so it may have to change buckets, or later scans would
        // miss it.
        int64_t nb = Key(pm);
        if (nb != m_bucket[found]) {
          Unlink(found);
          Link(found, nb);
        }
      }
      return;
    }
    int32_t idx = m_out.Count();
    m_out.masses.push_back(mass);
    m_out.intensities.push_back(intensity);
    m_next.push_back(-1);
    m_prev.push_back(-1);
    m_bucket.push_back(0);
    Link(idx, Key(mass));
  }

 private:
  int64_t Key(double m) const {
    // Truncation of a non-negative value is its floor; both steps are monotonic, which is all the index needs.
    double k = (m - m_base) * m_inverseWidth;
    if (!(k >= 0)) return 0;  // NaN included
    if (k >= static_cast<double>(m_buckets - 1)) return m_buckets - 1;
    return static_cast<int64_t>(k);
  }
  void Link(int32_t p, int64_t b) {
    m_bucket[p] = b;
    m_prev[p] = -1;
    m_next[p] = m_head[b];
    if (m_head[b] >= 0) m_prev[m_head[b]] = p;
    m_head[b] = p;
  }
  // Reads the bucket stored for p, so it must run before Link overwrites that and the chain
  // entries.
  void Unlink(int32_t p) {
    int64_t b = m_bucket[p];
    if (m_prev[p] >= 0)
      m_next[m_prev[p]] = m_next[p];
    else
      m_head[b] = m_next[p];
    if (m_next[p] >= 0) m_prev[m_next[p]] = m_prev[p];
  }

  CCluster& m_out;
  CCluster::Resolution m_res;
  bool m_linear = false;
  double m_base = 0.0, m_width = 1.0, m_inverseWidth = 1.0;
  int64_t m_buckets = 1;
  std::vector<int32_t>& m_head;
  std::vector<int32_t>& m_next;
  std::vector<int32_t>& m_prev;
  std::vector<int64_t>& m_bucket;
};

// Dereferences both iterators, so the cluster must not be empty; PairSums checks this first.
std::pair<double, double> MassRange(const CCluster& c) {
  auto [lo, hi] = std::minmax_element(c.masses.begin(), c.masses.end());
  return {*lo, *hi};
}

}  // namespace

void CCluster::Normalise(double top) {
  if (intensities.empty()) return;
  double largest = *std::max_element(intensities.begin(), intensities.end());
  if (!(largest > 0)) return;
  double f = top / largest;
  for (double& v : intensities) v *= f;
}

void CCluster::SortByIntensityDescending() {
  std::vector<size_t> order(masses.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return intensities[a] > intensities[b]; });
  Permute(*this, order);
}

void CCluster::SortByMassAscending() {
  std::vector<size_t> order(masses.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return masses[a] < masses[b]; });
  Permute(*this, order);
}

// Leaves the list sorted by falling intensity, which lets the scan stop at the first peak below t.
// If the largest intensity is 0, the ratio is NaN and the list ends up empty.
void CCluster::PruneRelative(double t) {
  SortByIntensityDescending();
  if (masses.empty()) return;
  double first = intensities[0];
  size_t keep = 0;
  while (keep < masses.size() && intensities[keep] / first >= t) ++keep;
  masses.resize(keep);
  intensities.resize(keep);
}

// Does not sort: the list must already be in falling intensity. The first peak stays even when it
// is below t.
void CCluster::PruneAbsolute(double t) {
  if (masses.empty()) return;
  size_t keep = 1;
  while (keep < masses.size() && intensities[keep] >= t) ++keep;
  masses.resize(keep);
  intensities.resize(keep);
}

void CCluster::Add(double mass, double intensity, const Resolution& res) {
  double lo, hi;
  Window(mass, res, lo, hi);
  for (size_t p = 0; p < masses.size(); ++p) {
    if (masses[p] >= lo && masses[p] <= hi) {
      double sum = intensities[p] + intensity;
      if (sum > kMergeFloor) {
        masses[p] = (masses[p] * intensities[p] + mass * intensity) / sum;
        intensities[p] = sum;
      }
      return;
    }
  }
  masses.push_back(mass);
  intensities.push_back(intensity);
}

// Every pair sum of A and B, merged as it is added.
static void PairSums(const CCluster& a, const CCluster& b, const CCluster::Resolution& res, CCluster& c) {
  // Collecting into a local list lets c be the same object as a or b.
  CCluster out;
  if (!a.masses.empty() && !b.masses.empty()) {
    auto [alo, ahi] = MassRange(a);
    auto [blo, bhi] = MassRange(b);
    IndexedBuilder builder(out, res, alo + blo, ahi + bhi, a.masses.size() * b.masses.size());
    for (size_t i = 0; i < a.masses.size(); ++i)
      for (size_t j = 0; j < b.masses.size(); ++j)
        builder.Add(a.masses[i] + b.masses[j], a.intensities[i] * b.intensities[j]);
  }
  c.masses.swap(out.masses);
  c.intensities.swap(out.intensities);
}

void CCluster::Convolve(const CCluster& a, const CCluster& b, const Resolution& res, CCluster& c) {
  // An empty cluster acts as the neutral element, so a caller can start a running product from an
  // empty list.
  if (a.masses.empty() || b.masses.empty()) {
    const CCluster& other = a.masses.empty() ? b : a;
    c.masses = other.masses;
    c.intensities = other.intensities;
    return;
  }
  PairSums(a, b, res, c);
}

void CCluster::Square(const CCluster& a, const Resolution& res, CCluster& c) { PairSums(a, a, res, c); }
