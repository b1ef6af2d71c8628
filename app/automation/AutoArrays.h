// The arrays the view objects exchange with clients. Input arrays are one-dimensional SAFEARRAYs of one element type
// with any lower bound, given directly or by reference; result arrays are two-dimensional doubles with lower bounds
// 0, indexed (row, column). A SAFEARRAY keeps its first index fastest, so each column is one contiguous run.
#pragma once

#include "platform/com/OleAuto.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::automation {

// The elements of a client's input array, read in place for the reader's lifetime.
template <class T>
class InputArray {
 public:
  // Reads `v` when it holds a one-dimensional array of T's element type (VT_R8 for double, VT_I4 for int32_t);
  // otherwise the reader is empty and !ok().
  explicit InputArray(const VARIANT* v);
  ~InputArray();
  InputArray(const InputArray&) = delete;
  InputArray& operator=(const InputArray&) = delete;

  bool ok() const { return psa_ != nullptr; }
  // Elements in index order from the lower bound; empty when !ok().
  std::span<const T> values() const { return {data_, count_}; }
  size_t count() const { return count_; }
  LONG lower() const { return lower_; }
  // The elements at `first`'s indexes, when this array has every one of them (a second array of a pair is read with
  // the first one's bounds); none otherwise.
  template <class U>
  std::optional<std::span<const T>> Matching(const InputArray<U>& first) const {
    const int64_t skip = int64_t{first.lower()} - lower_;
    if (!ok() || !first.ok() || skip < 0 || skip + static_cast<int64_t>(first.count()) > static_cast<int64_t>(count_))
      return std::nullopt;
    return values().subspan(static_cast<size_t>(skip), first.count());
  }

 private:
  SAFEARRAY* psa_ = nullptr;
  LONG lower_ = 0;
  const T* data_ = nullptr;
  size_t count_ = 0;
};

extern template class InputArray<double>;
extern template class InputArray<int32_t>;
extern template class InputArray<int16_t>;

// A client's numbers read by their element type, widened to double.
struct NumberArray {
  LONG lower = 0;
  std::vector<double> values;
};
// The elements of a one-dimensional array (directly or by reference) whose element type is one of `types`, or
// VT_VARIANT with every element a VARIANT of one of `types` (VT_R8, VT_R4, VT_I2, VT_I4); none otherwise.
std::optional<NumberArray> ReadNumbers(const VARIANT* v, std::span<const VARTYPE> types);

// A rows x columns result of doubles being filled; destroyed unless stored.
class ResultArray {
 public:
  // Raises 1004 "Out of Memory" when the array cannot be made; `member` names the 1003 text of a failed store.
  ResultArray(size_t rows, size_t columns, std::string member);
  ~ResultArray();
  ResultArray(const ResultArray&) = delete;
  ResultArray& operator=(const ResultArray&) = delete;

  size_t rows() const { return rows_; }
  // Column j's rows, contiguous.
  std::span<double> Column(size_t j) { return {data_ + j * rows_, rows_}; }
  // Hands the array to `out` (cleared first) as VT_ARRAY | VT_R8.
  void StoreInto(VARIANT* out);

 private:
  SAFEARRAY* psa_ = nullptr;
  double* data_ = nullptr;
  size_t rows_ = 0;
};

// Makes the next result arrays fail as if memory ran out while it returns true (tests).
void SetResultArrayFailure(bool (*fails)());

}  // namespace korvane::automation
