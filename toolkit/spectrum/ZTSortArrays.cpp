/*
 * Sorts by first working out a permutation of positions and only then moving data. The three entry
 * points check their arguments, let ChooseCompare pick the comparison and its key size, and pass
 * SortOrder a function that finds the key of a position. Gather then rearranges whole elements or
 * records, while the index sort rewrites just the index list. Keys must stay where they are until
 * the order is complete.
 */
#include "toolkit/spectrum/ZTSortArrays.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace zt {
namespace {

// Copies the keys out before comparing them, since a key at an arbitrary byte offset in a record
// may not be aligned for its type.
template <class T>
int CompareScalar(const void* a, const void* b) {
  T x, y;
  std::memcpy(&x, a, sizeof(T));
  std::memcpy(&y, b, sizeof(T));
  return x < y ? -1 : (y < x ? 1 : 0);
}

// The element holds a pointer to the text, not the text itself. A null pointer sorts before any
// text in ascending order, and two nulls are equal.
int CompareText(const void* a, const void* b) {
  const char* x;
  const char* y;
  std::memcpy(&x, a, sizeof(x));
  std::memcpy(&y, b, sizeof(y));
  if (!x || !y) return (x != nullptr) - (y != nullptr);
  return std::strcmp(x, y);  // strcmp compares as unsigned char
}

using CompareFn = int (*)(const void*, const void*);

// The comparison for a key type, and the key size it needs (0: any size).
bool ChooseCompare(int keyType, CompareFn& fn, size_t& keySize) {
  switch (keyType) {
    case SortInt8:
      fn = CompareScalar<int8_t>;
      keySize = 1;
      return true;
    case SortUInt8:
      fn = CompareScalar<uint8_t>;
      keySize = 1;
      return true;
    case SortInt16:
      fn = CompareScalar<int16_t>;
      keySize = 2;
      return true;
    case SortUInt16:
      fn = CompareScalar<uint16_t>;
      keySize = 2;
      return true;
    case SortInt32:
      fn = CompareScalar<int32_t>;
      keySize = 4;
      return true;
    case SortUInt32:
      fn = CompareScalar<uint32_t>;
      keySize = 4;
      return true;
    case SortFloat:
      fn = CompareScalar<float>;
      keySize = 4;
      return true;
    case SortDouble:
      fn = CompareScalar<double>;
      keySize = 8;
      return true;
    case SortText:
      fn = CompareText;
      keySize = sizeof(const char*);
      return true;
    case SortBytes:
      // The null function makes SortOrder fall back to memcmp, and key size 0 tells the callers to
      // work out the block length themselves.
      fn = nullptr;
      keySize = 0;
      return true;
    default:
      return false;
  }
}

// Orders `order` (positions 0..count-1) by the keys at key(position); stable so equal keys keep their order.
template <class KeyAt>
bool SortOrder(int keyType, bool ascending, size_t blockSize, std::vector<int32_t>& order, KeyAt key) {
  CompareFn fn;
  size_t keySize;
  if (!ChooseCompare(keyType, fn, keySize)) return false;
  auto cmp = [&](int32_t a, int32_t b) {
    int c = fn ? fn(key(a), key(b)) : std::memcmp(key(a), key(b), blockSize);
    // Descending order flips the test instead of reversing the sorted result, so equal keys keep
    // their order both ways: keys 5, 7, 5 descending give positions 1, 0, 2.
    return ascending ? c < 0 : c > 0;
  };
  std::stable_sort(order.begin(), order.end(), cmp);
  return true;
}

// Puts the elements of one array into the order given: linear, through a scratch copy.
void Gather(unsigned char* p, size_t size, const std::vector<int32_t>& order) {
  // Reading from a copy is needed because a slot may be overwritten before its old value is used.
  // Order 2, 0, 1 turns A, B, C into C, A, B.
  std::vector<unsigned char> scratch(p, p + order.size() * size);
  for (size_t i = 0; i < order.size(); ++i)
    std::memcpy(p + i * size, scratch.data() + static_cast<size_t>(order[i]) * size, size);
}

}  // namespace

int ztSortArrays(int keyType, bool ascending, int32_t count, std::initializer_list<SortArray> arrays) {
  if (arrays.size() == 0 || !arrays.begin()->data) return -1;
  CompareFn fn;
  size_t keySize;
  if (!ChooseCompare(keyType, fn, keySize)) return -1;
  const SortArray key = *arrays.begin();
  // A scalar or text key must have exactly the size its comparison reads; byte blocks take any
  // size.
  if (keySize && key.elementSize != keySize) return -1;
  if (count <= 1) return 0;
  std::vector<int32_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  const auto* base = static_cast<const unsigned char*>(key.data);
  SortOrder(keyType, ascending, key.elementSize, order,
            [&](int32_t i) { return base + static_cast<size_t>(i) * key.elementSize; });
  // The key array is rearranged here too, which is possible only because the comparisons that read
  // it have finished.
  for (const SortArray& a : arrays)
    if (a.data && a.elementSize) Gather(static_cast<unsigned char*>(a.data), a.elementSize, order);
  return 0;
}

int ztSortRecords(int keyType, bool ascending, size_t keyOffset, size_t recordSize, int32_t count, void* records) {
  CompareFn fn;
  size_t keySize;
  if (!records || recordSize == 0 || !ChooseCompare(keyType, fn, keySize)) return -1;
  if (keyOffset + keySize > recordSize) return -1;
  if (count <= 1) return 0;
  auto* p = static_cast<unsigned char*>(records);
  std::vector<int32_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  // A byte key runs from its offset to the end of the record: offset 4 in a 12-byte record
  // compares 8 bytes.
  size_t block = keySize ? keySize : recordSize - keyOffset;
  SortOrder(keyType, ascending, block, order,
            [&](int32_t i) { return p + static_cast<size_t>(i) * recordSize + keyOffset; });
  Gather(p, recordSize, order);
  return 0;
}

int ztSortIndices(int keyType, bool ascending, size_t keyOffset, size_t elementSize, int32_t count, const void* data,
                  int32_t* indices) {
  if (!data || !indices) return -1;
  CompareFn fn;
  size_t keySize;
  if (!ChooseCompare(keyType, fn, keySize)) return -1;
  if (count <= 1) return 0;
  const auto* base = static_cast<const unsigned char*>(data);
  std::vector<int32_t> order(indices, indices + count);
  // The min keeps the unsigned subtraction from wrapping round when the offset exceeds the element
  // size.
  size_t block = keySize ? keySize : elementSize - std::min(keyOffset, elementSize);
  // Sorts positions in the index list rather than the indices, so the list may select part of the
  // data or repeat an index. With keys 30, 10, 20 and indices 0, 2, the positions become 1, 0 and
  // the list 2, 0.
  std::vector<int32_t> pos(static_cast<size_t>(count));
  std::iota(pos.begin(), pos.end(), 0);
  SortOrder(keyType, ascending, block, pos, [&](int32_t i) {
    return base + static_cast<size_t>(order[static_cast<size_t>(i)]) * elementSize + keyOffset;
  });
  for (int32_t i = 0; i < count; ++i) indices[i] = order[static_cast<size_t>(pos[static_cast<size_t>(i)])];
  return 0;
}

}  // namespace zt
