// Parallel-array sorting: the key array decides the order and every other array follows the same permutation.
// All state lives on the caller's stack, so two threads may sort at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace zt {

// Key types: 1 int8, 2 uint8, 3 int16, 4 uint16, 5 int32, 6 uint32, 7 float, 8 double,
// 9 zero-terminated text (elements are const char*), 10 byte blocks of the element size.
enum SortKeyType : int {
  SortInt8 = 1,
  SortUInt8,
  SortInt16,
  SortUInt16,
  SortInt32,
  SortUInt32,
  SortFloat,
  SortDouble,
  SortText,
  SortBytes
};

struct SortArray {
  size_t elementSize;  // bytes per element
  void* data;          // null arrays are skipped
};

// Sorts `count` elements of the first array (the key) and applies the permutation to every array of the list
// (the key included). Returns 0 when done, -1 for an unknown key type or a bad element size.
int ztSortArrays(int keyType, bool ascending, int32_t count, std::initializer_list<SortArray> arrays);

// Sorts `count` records of `recordSize` bytes in place by the key at `keyOffset` in each record.
int ztSortRecords(int keyType, bool ascending, size_t keyOffset, size_t recordSize, int32_t count, void* records);

// Sorts `count` 32-bit indices by the key at data + index * elementSize + keyOffset.
int ztSortIndices(int keyType, bool ascending, size_t keyOffset, size_t elementSize, int32_t count, const void* data,
                  int32_t* indices);

}  // namespace zt
