/*
 * Folds peaks that lie close in mass and fraction into one stored peak, and supplies the ratio and
 * the sort orders used on the results. A peak enters through Add, which searches the bins its mass
 * window touches and files a merged peak again until no partner is left. The searches rely on two
 * rules that Add keeps: a peak lies in the bin BinOf gives for its mass, and a bin is sorted by
 * ascending mass.
 */
#include "NQSpl/LCMSPeakStore.h"

#include <algorithm>
#include <cmath>

namespace nqspl {

size_t LCMSPeakStore::BinOf(double mass) {
  // The limit is tested on the double, because casting a value beyond size_t's range is undefined.
  // Mass 1234.5 gives 246.9 and so bin 246, while 5000 and everything above it share bin 999.
  const double q = std::trunc(mass / kBinWidth);
  if (!(q > 0)) return 0;  // negative masses and NaN
  return q >= static_cast<double>(kBinCount - 1) ? kBinCount - 1 : static_cast<size_t>(q);
}

std::vector<LCMSPeak>::const_iterator LCMSPeakStore::LowerBound(const std::vector<LCMSPeak>& bin, double mass) {
  return std::partition_point(bin.begin(), bin.end(), [&](const LCMSPeak& x) { return x.m_dMass < mass; });
}

long LCMSPeakStore::FindMatch(size_t b, const LCMSPeak& p, double tol, LONG gap) const {
  const double lo = p.m_dMass - tol, hi = p.m_dMass + tol;
  const auto& bin = bins_[b];
  // Fraction arithmetic in 64 bits, so that extreme fraction numbers cannot wrap.
  const long long start = static_cast<long long>(p.m_lStartFraction) - gap;
  // A peak in fraction 5 with a gap of 1 spans 4 to 6 here, so a stored peak over 6 to 8 still
  // meets it.
  const long long end = static_cast<long long>(p.m_lEndFraction) + gap;
  for (auto it = LowerBound(bin, lo); it != bin.end() && it->m_dMass <= hi; ++it)
    if (start <= it->m_lEndFraction && end >= it->m_lStartFraction) return static_cast<long>(it - bin.begin());
  return -1;
}

void LCMSPeakStore::Add(LCMSPeak p, double tol, LONG gap) {
  // Each merge takes one peak out of the store before the next search, so the loop must end.
  for (;;) {
    size_t matchBin = 0;
    long match = -1;
    for (size_t b = BinOf(p.m_dMass - tol), last = BinOf(p.m_dMass + tol); b <= last && match < 0; ++b)
      if ((match = FindMatch(b, p, tol, gap)) >= 0) matchBin = b;
    if (match < 0) {
      auto& bin = bins_[BinOf(p.m_dMass)];
      bin.insert(bin.begin() + (LowerBound(bin, p.m_dMass) - bin.begin()), std::move(p));
      return;
    }
    auto& bin = bins_[matchBin];
    LCMSPeak& c = bin[static_cast<size_t>(match)];
    // The mean needs the old area, so it comes before the sum: 1000.0 with area 300 and 1000.4
    // with area 100 give 1000.1.
    c.m_dMass = (c.m_dArea * c.m_dMass + p.m_dMass * p.m_dArea) / (c.m_dArea + p.m_dArea);
    c.m_dArea = c.m_dArea + p.m_dArea;
    // On equal heights the stored peak stays the apex.
    if (c.m_dHeight < p.m_dHeight) {
      c.m_dApexMass = p.m_dApexMass;
      c.m_dHeight = p.m_dHeight;
      c.m_dSignalToNoise = p.m_dSignalToNoise;
      c.m_lApexFraction = p.m_lApexFraction;
      c.m_lSpotIdx = p.m_lSpotIdx;
      c.m_lPeakIdx = p.m_lPeakIdx;
      c.m_varPkListId = std::move(p.m_varPkListId);
    }
    c.m_lStartFraction = std::min(c.m_lStartFraction, p.m_lStartFraction);
    c.m_lEndFraction = std::max(c.m_lEndFraction, p.m_lEndFraction);
    c.m_contributions.insert(c.m_contributions.end(), p.m_contributions.begin(), p.m_contributions.end());
    // The merged peak leaves its place and is filed again under its new mass.
    p = std::move(c);
    // c refers into this bin, so the erase has to wait until its contents have been moved out.
    bin.erase(bin.begin() + match);
  }
}

void LCMSPeakStore::Clear() {
  for (auto& bin : bins_) bin.clear();
}

size_t LCMSPeakStore::Size() const {
  size_t n = 0;
  for (const auto& bin : bins_) n += bin.size();
  return n;
}

double ComputeICATRatio(const LCMSPeak& heavy, const LCMSPeak& light) {
  const long long first = std::max(heavy.m_lStartFraction, light.m_lStartFraction);
  const long long last = std::min(heavy.m_lEndFraction, light.m_lEndFraction);
  const long long n = last - first + 1;
  if (n <= 0) return -1.0;
  // Fractions without a contribution stay 0; of several contributions to one fraction the last one
  // counts.
  std::vector<double> x(static_cast<size_t>(n), 0.0), y(static_cast<size_t>(n), 0.0);
  for (const auto& c : heavy.m_contributions)
    if (c.m_lFractionNum >= first && c.m_lFractionNum <= last)
      y[static_cast<size_t>(c.m_lFractionNum - first)] = c.m_dArea;
  for (const auto& c : light.m_contributions)
    if (c.m_lFractionNum >= first && c.m_lFractionNum <= last)
      x[static_cast<size_t>(c.m_lFractionNum - first)] = c.m_dArea;
  double xx = 0, xy = 0;
  for (long long k = 0; k < n; ++k) {
    xx += x[static_cast<size_t>(k)] * x[static_cast<size_t>(k)];
    xy += x[static_cast<size_t>(k)] * y[static_cast<size_t>(k)];
  }
  // Light areas 100 and 200 against heavy areas 210 and 390 give 99000 / 50000 = 1.98.
  return xx == 0 ? -1.0 : xy / xx;
}

namespace {

// Ping-pong merge sort: target and scratch hold the same references; before(a, b) is true when a must precede b.
template <class T, class Before>
void MergeSort(T* target, size_t n, T* scratch, Before before) {
  auto exchange = [&](size_t i, size_t j) {
    if (before(target[j], target[i])) std::swap(target[i], target[j]);
  };
  if (n < 2) return;
  if (n == 2) {
    exchange(0, 1);
    return;
  }
  if (n == 3) {
    exchange(0, 1);
    if (before(target[2], target[1])) {
      std::swap(target[1], target[2]);
      exchange(0, 1);
    }
    return;
  }
  if (n == 4) {
    exchange(0, 1);
    exchange(2, 3);
    exchange(0, 2);
    exchange(1, 3);
    exchange(1, 2);
    return;
  }
  const size_t h = n / 2;
  // The halves are sorted inside scratch with target as workspace, which works only while both
  // arrays start with the same contents.
  MergeSort(scratch, h, target, before);
  MergeSort(scratch + h, n - h, target + h, before);
  // The left half goes first only when strictly before the right, so five equal refs a b c d e,
  // split into two and three, come out as c d e a b.
  size_t l = 0, r = h, out = 0;
  while (l < h && r < n) target[out++] = before(scratch[l], scratch[r]) ? scratch[l++] : scratch[r++];
  while (l < h) target[out++] = scratch[l++];
  while (r < n) target[out++] = scratch[r++];
}

template <class T, class Before>
void SortRefs(std::vector<T>& refs, Before before) {
  if (refs.size() < 2) return;
  std::vector<T> scratch(refs);
  MergeSort(refs.data(), refs.size(), scratch.data(), before);
}

}  // namespace

void SortByHeight(std::vector<const LCMSPeak*>& refs) {
  SortRefs(refs, [](const LCMSPeak* a, const LCMSPeak* b) { return a->m_dHeight > b->m_dHeight; });
}
void SortByHeight(std::vector<LCMSPeak*>& refs) {
  SortRefs(refs, [](const LCMSPeak* a, const LCMSPeak* b) { return a->m_dHeight > b->m_dHeight; });
}
void SortByApexMass(std::vector<LCMSPeak*>& refs) {
  SortRefs(refs, [](const LCMSPeak* a, const LCMSPeak* b) { return a->m_dApexMass < b->m_dApexMass; });
}

}  // namespace nqspl
