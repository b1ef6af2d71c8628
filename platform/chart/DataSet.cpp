/*
 * Classifies the x values of a set as ascending, descending or unsorted in one pass and remembers
 * the answer until the revision changes. Equal neighbours break neither direction, so an empty,
 * one-point or constant set counts as ascending.
 */
#include "platform/chart/DataSet.h"

#include <cmath>

namespace chart {

DataSet::Order DataSet::order() const {
  if (orderRevision_ == revision_) return order_;
  bool ascending = true;
  bool descending = true;
  bool havePrevious = false;
  double previous = 0.0;
  const size_t n = size();
  for (size_t i = 0; i < n && (ascending || descending); ++i) {
    const double x = x_[i];
    if (std::isnan(x)) {  // gaps in x defeat a bisection: treat the set as unsorted
      ascending = descending = false;
      break;
    }
    if (havePrevious) {
      if (x < previous) ascending = false;
      if (x > previous) descending = false;
    }
    previous = x;
    havePrevious = true;
  }
  order_ = ascending ? Order::Ascending : descending ? Order::Descending : Order::Unsorted;
  orderRevision_ = revision_;
  return order_;
}

}  // namespace chart
