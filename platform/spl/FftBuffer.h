/*
 * A move-only owner of one fftw_malloc block, which the destructor gives back through fftw_free.
 * The pointer is null whenever the size is zero, so default-built, empty and moved-from buffers
 * can be iterated and destroyed like any other. Indexing does no bounds check.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include <fftw3.h>

namespace spl {

// A fixed-size array allocated with FFTW's SIMD alignment, so transforms on it run the vectorised code paths.
// Scratch that the caller fills completely before reading it: no clearing.
struct Uninitialized {};

template <class T>
class FftBuffer {
 public:
  FftBuffer() = default;
  explicit FftBuffer(std::size_t size) : FftBuffer(size, Uninitialized{}) {
    for (std::size_t i = 0; i < size; ++i) data_[i] = T();
  }
  FftBuffer(std::size_t size, Uninitialized) : size_(size) {
    // Elements are never constructed or destroyed one by one; a trivially copyable type has a
    // trivial destructor, so freeing the raw block is enough.
    static_assert(std::is_trivially_copyable_v<T>);
    if (size == 0) return;
    data_ = static_cast<T*>(fftw_malloc(sizeof(T) * size));
    if (!data_) throw std::bad_alloc();
  }
  FftBuffer(const FftBuffer&) = delete;
  FftBuffer& operator=(const FftBuffer&) = delete;
  FftBuffer(FftBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  FftBuffer& operator=(FftBuffer&& other) noexcept {
    // Without this test a self-move would free the block and then store the dangling pointer
    // again.
    if (this != &other) {
      fftw_free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~FftBuffer() { fftw_free(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace spl
