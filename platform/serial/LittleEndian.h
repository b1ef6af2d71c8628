// Unchecked little-endian loads and stores at a pointer, for code that has already checked its bounds (kernels
// over whole arrays, patches of a size word already written). Everything else goes through ByteReader and
// ByteWriter, which check every step.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace serial {

namespace detail {
template <class T>
inline T fromLittle(T v) {
  if constexpr (std::endian::native == std::endian::little) {
    return v;
  } else {
    T r = 0;
    for (unsigned i = 0; i < sizeof(T); ++i) r = static_cast<T>((r << 8) | ((v >> (8 * i)) & 0xFF));
    return r;
  }
}
template <class T>
inline T loadRaw(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return fromLittle(v);
}
template <class T>
inline void storeRaw(void* p, T v) {
  v = fromLittle(v);  // the swap is its own inverse
  std::memcpy(p, &v, sizeof v);
}
}  // namespace detail

inline uint8_t load8(const void* p) { return *static_cast<const uint8_t*>(p); }
inline uint16_t load16(const void* p) { return detail::loadRaw<uint16_t>(p); }
inline uint32_t load32(const void* p) { return detail::loadRaw<uint32_t>(p); }
inline uint64_t load64(const void* p) { return detail::loadRaw<uint64_t>(p); }
inline int16_t loadI16(const void* p) { return static_cast<int16_t>(load16(p)); }
inline int32_t loadI32(const void* p) { return static_cast<int32_t>(load32(p)); }
inline int64_t loadI64(const void* p) { return static_cast<int64_t>(load64(p)); }
inline float loadF32(const void* p) { return std::bit_cast<float>(load32(p)); }
inline double loadF64(const void* p) { return std::bit_cast<double>(load64(p)); }

inline void store8(void* p, uint8_t v) { *static_cast<uint8_t*>(p) = v; }
inline void store16(void* p, uint16_t v) { detail::storeRaw(p, v); }
inline void store32(void* p, uint32_t v) { detail::storeRaw(p, v); }
inline void store64(void* p, uint64_t v) { detail::storeRaw(p, v); }
inline void storeI16(void* p, int16_t v) { store16(p, static_cast<uint16_t>(v)); }
inline void storeI32(void* p, int32_t v) { store32(p, static_cast<uint32_t>(v)); }
inline void storeI64(void* p, int64_t v) { store64(p, static_cast<uint64_t>(v)); }
inline void storeF32(void* p, float v) { store32(p, std::bit_cast<uint32_t>(v)); }
inline void storeF64(void* p, double v) { store64(p, std::bit_cast<uint64_t>(v)); }

}  // namespace serial
