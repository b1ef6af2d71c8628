#include "peaklist/PeakIndexSort.h"

#include <utility>

namespace {

struct Item {
  LONG index;
  double key;
};

// Merges lo..mid and mid+1..hi: the lower half is copied as it is, the upper half reversed, and each position
// takes from the upper end unless the lower end's key comes strictly first.
void Sort(std::vector<Item>& a, std::vector<Item>& scratch, long lo, long hi, bool ascending) {
  if (lo >= hi) return;
  const long mid = (lo + hi) / 2;
  Sort(a, scratch, lo, mid, ascending);
  Sort(a, scratch, mid + 1, hi, ascending);
  for (long k = lo; k <= mid; ++k) scratch[k] = a[k];
  for (long k = mid + 1; k <= hi; ++k) scratch[hi - (k - mid - 1)] = a[k];
  long i = lo, j = hi;
  for (long k = lo; k <= hi; ++k) {
    const bool takeUpper = ascending ? !(scratch[j].key > scratch[i].key) : !(scratch[j].key < scratch[i].key);
    a[k] = takeUpper ? scratch[j--] : scratch[i++];
  }
}

}  // namespace

void MergeSortPeakIndices(std::vector<LONG>& indices, std::vector<double>& keys, bool ascending) {
  std::vector<Item> items(indices.size()), scratch(indices.size());
  for (size_t k = 0; k < indices.size(); ++k) items[k] = {indices[k], keys[k]};
  if (!items.empty()) Sort(items, scratch, 0, static_cast<long>(items.size()) - 1, ascending);
  for (size_t k = 0; k < items.size(); ++k) {
    indices[k] = items[k].index;
    keys[k] = items[k].key;
  }
}
