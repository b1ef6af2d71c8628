#pragma once

#include <cstddef>
#include <vector>

namespace spl {

// A vector addressed v[i] for lo <= i <= hi (the numeric routines count from 1). Elements start at zero.
// Construction throws std::bad_alloc when the block cannot be had; an empty range (hi < lo) holds nothing.
template <class T>
class IndexVector {
 public:
  IndexVector(long lo, long hi) : lo_(lo), data_(hi >= lo ? static_cast<std::size_t>(hi - lo + 1) : 0, T()) {}

  T& operator[](long i) { return data_[static_cast<std::size_t>(i - lo_)]; }
  const T& operator[](long i) const { return data_[static_cast<std::size_t>(i - lo_)]; }
  long lo() const { return lo_; }
  long hi() const { return lo_ + static_cast<long>(data_.size()) - 1; }
  std::size_t size() const { return data_.size(); }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }

 private:
  long lo_;
  std::vector<T> data_;
};

// A dense matrix addressed m(i, j) for rlo <= i <= rhi and clo <= j <= chi, stored row after row.
template <class T>
class IndexMatrix {
 public:
  IndexMatrix(long rlo, long rhi, long clo, long chi)
      : rlo_(rlo),
        clo_(clo),
        rows_(rhi >= rlo ? static_cast<std::size_t>(rhi - rlo + 1) : 0),
        cols_(chi >= clo ? static_cast<std::size_t>(chi - clo + 1) : 0),
        data_(rows_ * cols_, T()) {}

  T& operator()(long i, long j) { return data_[static_cast<std::size_t>(i - rlo_) * cols_ + (j - clo_)]; }
  const T& operator()(long i, long j) const { return data_[static_cast<std::size_t>(i - rlo_) * cols_ + (j - clo_)]; }
  long rowLo() const { return rlo_; }
  long rowHi() const { return rlo_ + static_cast<long>(rows_) - 1; }
  long colLo() const { return clo_; }
  long colHi() const { return clo_ + static_cast<long>(cols_) - 1; }
  // Row i as a pointer to its first element (column clo).
  T* row(long i) { return data_.data() + static_cast<std::size_t>(i - rlo_) * cols_; }
  const T* row(long i) const { return data_.data() + static_cast<std::size_t>(i - rlo_) * cols_; }

 private:
  long rlo_, clo_;
  std::size_t rows_, cols_;
  std::vector<T> data_;
};

}  // namespace spl
