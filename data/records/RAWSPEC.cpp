/*
 * Allocates and copies the counts, with both half pointers set in allocate so that they follow
 * each new buffer.
 */
#include "data/records/RAWSPEC.h"

#include <cstring>

RAWSPEC::RAWSPEC(uint32_t n) { allocate(n); }

RAWSPEC::RAWSPEC(const RAWSPEC& other) { *this = other; }

void RAWSPEC::allocate(uint32_t n) {
  buffer = std::make_unique<uint32_t[]>(static_cast<size_t>(n) * 2);
  capacity = n;
  halves[0] = buffer.get();
  halves[1] = buffer.get() + n;
}

RAWSPEC& RAWSPEC::operator=(const RAWSPEC& other) {
  if (this == &other) return *this;
  // With equal capacities the buffer is reused, so pointers into it stay valid.
  if (!buffer || capacity != other.capacity) allocate(other.capacity);
  std::memcpy(header, other.header, sizeof header);
  if (capacity) std::memcpy(buffer.get(), other.buffer.get(), static_cast<size_t>(capacity) * 8);
  return *this;
}
