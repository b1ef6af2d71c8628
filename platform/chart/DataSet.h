#pragma once

#include <cstddef>
#include <cstdint>

namespace chart {

// A data set over arrays its owner keeps: nothing is copied. The owner bumps the revision after changing the
// values, which is what tells the plot caches to rebuild.
class DataSet {
 public:
  enum class Order { Ascending, Descending, Unsorted };

  DataSet(const double* x, const double* y, size_t count) : x_(x), y_(y), count_(count) {}

  const double* x() const { return x_; }
  const double* y() const { return y_; }
  size_t size() const { return (x_ && y_) ? count_ : 0; }
  uint64_t revision() const { return revision_; }

  void setPointers(const double* x, const double* y, size_t count) {
    x_ = x;
    y_ = y;
    count_ = count;
    bump();
  }
  void bump() { ++revision_; }

  // The order of the x values, found once per revision; a NaN x makes the set unsorted.
  Order order() const;

 private:
  const double* x_;
  const double* y_;
  size_t count_;
  uint64_t revision_ = 1;
  mutable uint64_t orderRevision_ = 0;
  mutable Order order_ = Order::Unsorted;
};

}  // namespace chart
