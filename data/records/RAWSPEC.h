// A raw spectrum buffer for the counts of the time-to-digital converter: a header block and one buffer of two
// equal halves of `capacity` 32-bit counts each.
#pragma once

#include <cstdint>
#include <memory>

struct RAWSPEC {
  static constexpr uint32_t kDefaultCapacity = 0x40000;
  static constexpr size_t kHeaderSize = 528;

  explicit RAWSPEC(uint32_t capacity = kDefaultCapacity);
  RAWSPEC(const RAWSPEC& other);
  // Copies the header, the capacity and the counts; each object keeps owning its own buffer.
  RAWSPEC& operator=(const RAWSPEC& other);
  ~RAWSPEC() = default;

  uint32_t getMaxSize() const { return capacity; }
  uint32_t* getTdcBuffer() { return buffer.get(); }
  uint64_t getTdcBuffSize() const { return static_cast<uint64_t>(capacity) * 8; }

  uint8_t header[kHeaderSize] = {};
  uint32_t* halves[2] = {};  // the start of the buffer and its middle
  uint32_t capacity = 0;

 private:
  void allocate(uint32_t n);
  std::unique_ptr<uint32_t[]> buffer;
};
