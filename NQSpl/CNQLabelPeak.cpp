/*
 * Finds the labels whose open window, mass minus tolerance to mass plus tolerance, holds a peak
 * mass or the difference of two peak masses. Both public methods lead to Match, which checks and
 * reads the three arrays, sorts the peaks and puts every value to one LabelWindows index built for
 * that call. The matches become records whose indices count in the caller's own array bounds,
 * returned as a SAFEARRAY in the result VARIANT.
 */
#include "NQSpl/CNQLabelPeak.h"

#include "NQSpl/SplAlloc.h"
#include "NQSpl/SplArrays.h"
#include "NQSpl/SplRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

// Orders values ascending with NaN last, so that sorting stays well defined.
bool Before(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// The labels sorted by upper bound, with a tree of the smallest lower bound over each range of them, so that
// the labels whose window holds a value come out without visiting the others.
class LabelWindows {
 public:
  // Masses {100, 200, 150} with tolerances {1, 60, 1} give upper bounds 101, 260, 151, so order_
  // is {0, 2, 1}, lower_ is {99, 149, 140} and the root of the tree is 99. Both vectors must have
  // the same length.
  LabelWindows(const std::vector<double>& masses, const std::vector<double>& tols) {
    const size_t n = masses.size();
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), size_t{0});
    lower_.resize(n);
    upper_.resize(n);
    std::vector<double> up(n);
    for (size_t i = 0; i < n; ++i) up[i] = masses[i] + tols[i];
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return Before(up[a], up[b]); });
    for (size_t i = 0; i < n; ++i) {
      upper_[i] = up[order_[i]];
      const double lo = masses[order_[i]] - tols[order_[i]];
      // A NaN bound would make std::min depend on argument order; infinity keeps the tree well
      // defined and makes the label match nothing.
      lower_[i] = std::isnan(lo) ? std::numeric_limits<double>::infinity() : lo;
    }
    size_ = 1;
    while (size_ < n) size_ *= 2;
    // The root is node 1, the children of i are 2i and 2i + 1, and the leaves start at size_.
    // Leaves past the last label stay infinite, so Visit prunes them.
    minLower_.assign(2 * size_, std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < n; ++i) minLower_[size_ + i] = lower_[i];
    // Going down towards the root means both children are final before their parent is computed.
    for (size_t i = size_ - 1; i >= 1; --i) minLower_[i] = std::min(minLower_[2 * i], minLower_[2 * i + 1]);
  }

  // Every label with lower < v < upper, by upper bound from the greatest down (equal bounds in reverse input
  // order): f(input index of the label).
  template <class F>
  void ForEachHolding(double v, F&& f) const {
    if (order_.empty()) return;
    // The scan from the greatest upper bound stops at the first below v: the candidates are a suffix.
    const auto first = std::partition_point(upper_.begin(), upper_.end(), [&](double u) { return u < v; });
    const size_t from = static_cast<size_t>(first - upper_.begin());
    if (from < order_.size()) Visit(1, 0, size_ - 1, from, v, f);
  }

 private:
  template <class F>
  void Visit(size_t node, size_t lo, size_t hi, size_t from, double v, F& f) const {
    // Prunes ranges that lie before the candidates or whose smallest lower bound is not below v. A
    // NaN v fails the comparison at the root, so it matches nothing.
    if (hi < from || !(minLower_[node] < v)) return;
    if (lo == hi) {
      // The suffix can still hold upper bounds equal to v or NaN; the strict test here drops them
      // and keeps the window open at both ends.
      if (lo < order_.size() && lower_[lo] < v && v < upper_[lo]) f(order_[lo]);
      return;
    }
    const size_t mid = (lo + hi) / 2;
    // The right half goes first, which produces the descending order that ForEachHolding promises.
    Visit(2 * node + 1, mid + 1, hi, from, v, f);
    Visit(2 * node, lo, mid, from, v, f);
  }

  // order_[k] is the input index of the label with the k-th smallest upper bound; lower_ and
  // upper_ use the same k.
  std::vector<size_t> order_;
  std::vector<double> lower_, upper_;
  std::vector<double> minLower_;
  size_t size_ = 1;
};

}  // namespace

const korvane::com::DispatchTable& CNQLabelPeak::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQLabelPeak>;
  static const korvane::com::DispatchTable table{
      D::Method("MatchAbsoluteMasses", 1, &INQLabelPeak::MatchAbsoluteMasses)
          .Retval()
          .Params({"peakMasses", "labelMasses", "labelMatchTols"}),
      D::Method("MatchRelativeMasses", 2, &INQLabelPeak::MatchRelativeMasses)
          .Retval()
          .Params({"peakMasses", "labelMasses", "labelMatchTols"}),
  };
  return table;
}

HRESULT CNQLabelPeak::MatchAbsoluteMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                                          VARIANT* matches) {
  return Match(peakMasses, labelMasses, labelMatchTols, matches, false);
}

HRESULT CNQLabelPeak::MatchRelativeMasses(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols,
                                          VARIANT* matches) {
  return Match(peakMasses, labelMasses, labelMatchTols, matches, true);
}

HRESULT CNQLabelPeak::Match(VARIANT* peakMasses, VARIANT* labelMasses, VARIANT* labelMatchTols, VARIANT* matches,
                            bool relative) {
  if (!peakMasses || !labelMasses || !labelMatchTols || !matches) return E_POINTER;
  // The result is emptied before the inputs are read, so it must not be the same VARIANT as one of
  // them.
  HRESULT hr = VariantClear(matches);
  if (FAILED(hr)) return hr;
  CVariantArray peaks(peakMasses), labels(labelMasses), tols(labelMatchTols);
  for (CVariantArray* a : {&peaks, &labels, &tols})
    if (!(a->GetVarType() & VT_ARRAY) || !a->GetSafeArray() || !nqspl::HasOneDimension(*a)) return E_INVALIDARG;
  LONG peakLow = 0, labelLow = 0, tolLow = 0, labelCount = 0, tolCount = 0, peakCount = 0;
  if (FAILED(hr = peaks.GetLBound(1, &peakLow)) || FAILED(hr = labels.GetLBound(1, &labelLow)) ||
      FAILED(hr = tols.GetLBound(1, &tolLow)))
    return hr;
  // Labels and tolerances pair up by index, so their bounds must agree; the peaks may start
  // elsewhere.
  if (labelLow != tolLow) return E_INVALIDARG;
  if (FAILED(hr = peaks.GetCount(1, &peakCount)) || FAILED(hr = labels.GetCount(1, &labelCount)) ||
      FAILED(hr = tols.GetCount(1, &tolCount)))
    return hr;
  if (labelCount != tolCount) return E_INVALIDARG;
  std::vector<double> peakMass, labelMass, labelTol;
  if (FAILED(hr = nqspl::ReadRealVector(peaks, peakMass)) || FAILED(hr = nqspl::ReadRealVector(labels, labelMass)) ||
      FAILED(hr = nqspl::ReadRealVector(tols, labelTol)))
    return hr;
  if (labelMass.size() != labelTol.size()) return E_INVALIDARG;

  SAFEARRAY* result = nullptr;
  hr = nqspl::Guarded([&]() -> HRESULT {
    std::vector<size_t> order(peakMass.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return Before(peakMass[a], peakMass[b]); });
    const LabelWindows windows(labelMass, labelTol);
    if (!relative) {
      std::vector<NQPeakLabelMassAbsStr> found;
      for (auto h = order.rbegin(); h != order.rend(); ++h)
        windows.ForEachHolding(peakMass[*h], [&](size_t label) {
          found.push_back({static_cast<LONG>(*h + peakLow), static_cast<LONG>(label + labelLow)});
        });
      return nqspl::BuildRecordArray(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakLabelMassAbsStr, found, &result);
    }
    std::vector<NQPeakLabelMassDiffStr> found;
    // Takes each pair once with the heavier peak as hi, so differences are not negative. Peaks
    // 100, 104, 110 are tried as 10, 6, then 4.
    for (size_t hi = order.size(); hi-- > 0;)
      for (size_t lo = 0; lo < hi; ++lo)
        windows.ForEachHolding(peakMass[order[hi]] - peakMass[order[lo]], [&](size_t label) {
          found.push_back({static_cast<LONG>(order[lo] + peakLow), static_cast<LONG>(order[hi] + peakLow),
                           static_cast<LONG>(label + labelLow)});
        });
    return nqspl::BuildRecordArray(LIBID_NQPEAKLISTLIBLib, GUID_NQPeakLabelMassDiffStr, found, &result);
  });
  if (FAILED(hr)) return hr;
  // The type is set after the array exists, so a failed build leaves the result empty.
  matches->vt = VT_ARRAY | VT_RECORD;
  matches->parray = result;
  return S_OK;
}
