/*
 * Runs FFTs over the caller's VARIANT arrays of floats or doubles. Both transforms take the same
 * path: the two arrays must be one-dimensional and share one real element type, are opened,
 * converted into double work buffers, transformed there and converted back. DiscreteTransform
 * overwrites its two inputs with the answer, while ConvolveFFT makes a new array in result.
 * ConvolveFFT keeps its scratch buffers per thread between calls, so threads never share them, and
 * takes its FFT plans from a common cache.
 */
#include "NQSpl/CNQFourierTransform.h"

#include "NQSpl/SplArrays.h"
#include "platform/spl/FftPlanCache.h"
#include "platform/spl/Fft.h"
#include "platform/spl/FftBuffer.h"

#include <algorithm>
#include <complex>
#include <new>

using nqspl::ElementType;
using nqspl::HasOneDimension;
using nqspl::IsRealType;
using nqspl::OpenVector;

namespace {

template <class T>
void Interleave(const void* re, const void* im, std::complex<double>* out, size_t n) {
  const T* a = static_cast<const T*>(re);
  const T* b = static_cast<const T*>(im);
  for (size_t i = 0; i < n; ++i) out[i] = {static_cast<double>(a[i]), static_cast<double>(b[i])};
}

template <class T>
void Split(const std::complex<double>* in, double scale, void* re, void* im, size_t n) {
  T* a = static_cast<T*>(re);
  T* b = static_cast<T*>(im);
  for (size_t i = 0; i < n; ++i) {
    a[i] = static_cast<T>(in[i].real() * scale);
    b[i] = static_cast<T>(in[i].imag() * scale);
  }
}

template <class T>
void Widen(const void* in, size_t count, double* out, size_t size) {
  const T* p = static_cast<const T*>(in);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<double>(p[i]);
  // The tail has to be zeroed on each call, since reused scratch still holds values of the last
  // convolution. count must not exceed size.
  std::fill(out + count, out + size, 0.0);
}

template <class T>
void Narrow(const double* in, size_t size, void* out) {
  T* p = static_cast<T*>(out);
  for (size_t i = 0; i < size; ++i) p[i] = static_cast<T>(in[i]);
}

// The two padded inputs and their spectra. Kept per thread for the next call up to a size worth keeping, so
// repeated convolutions neither allocate nor touch fresh pages.
struct ConvolveScratch {
  // Length of the two real arrays; 0 means that no usable set of buffers is held.
  size_t size = 0;
  spl::FftBuffer<double> first, second;
  spl::FftBuffer<std::complex<double>> firstSpectrum, secondSpectrum;

  void Resize(size_t n) {
    if (size == n) return;
    // Stays 0 until all four buffers are in place: if one allocation throws, the next call with
    // the old length must not take the mixed set for a fitting one.
    size = 0;
    first = spl::FftBuffer<double>(n);
    second = spl::FftBuffer<double>(n);
    // The spectrum of n real values is conjugate symmetric, so n / 2 + 1 bins hold all of it: 5
    // bins for n = 8.
    firstSpectrum = spl::FftBuffer<std::complex<double>>(n / 2 + 1);
    secondSpectrum = spl::FftBuffer<std::complex<double>>(n / 2 + 1);
    size = n;
  }
};
constexpr size_t kKeptScratch = size_t{1} << 18;  // 8 MB for the four arrays

fftw_complex* AsFftw(std::complex<double>* p) { return reinterpret_cast<fftw_complex*>(p); }

}  // namespace

const korvane::com::DispatchTable& CNQFourierTransform::Dispatch() {
  using D = korvane::com::DispatchBuilder<INQFourierTransform>;
  static const korvane::com::DispatchTable table{
      D::Method("DiscreteTransform", 1, &INQFourierTransform::DiscreteTransform),
      D::Method("ConvolveFFT", 2, &INQFourierTransform::ConvolveFFT),
  };
  return table;
}

HRESULT CNQFourierTransform::DiscreteTransform(VARIANT* real, VARIANT* imaginary, LONG direction) {
  if (!real || !imaginary) return E_POINTER;
  CVariantArray re(real), im(imaginary);
  const VARTYPE vt = ElementType(re);
  if (!IsRealType(vt) || ElementType(im) != vt || !HasOneDimension(re) || !HasOneDimension(im)) return E_INVALIDARG;
  LONG n = 0, ni = 0;
  void *pr = nullptr, *pi = nullptr;
  HRESULT hr = OpenVector(re, &n, &pr);
  if (SUCCEEDED(hr)) hr = OpenVector(im, &ni, &pi);
  if (FAILED(hr)) return hr;
  if (ni != n) return E_INVALIDARG;
  // Leaves before an empty buffer is made and before the inverse scale would divide by zero.
  if (n == 0) return S_OK;
  const size_t count = static_cast<size_t>(n);
  spl::FftBuffer<std::complex<double>> buffer;
  try {
    buffer = spl::FftBuffer<std::complex<double>>(count);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  if (vt == VT_R8)
    Interleave<double>(pr, pi, buffer.data(), count);
  else
    Interleave<float>(pr, pi, buffer.data(), count);
  const std::span<std::complex<double>> data(buffer.data(), count);
  const bool forward = direction == splForwardTransform;
  // The transform runs in place; pr and pi are written only by Split afterwards, so every return
  // above leaves the caller's numbers unchanged.
  if (forward)
    spl::Fft::forward(data, data);
  else
    spl::Fft::inverse(data, data);
  const double scale = forward ? 1.0 : 1.0 / static_cast<double>(count);
  if (vt == VT_R8)
    Split<double>(buffer.data(), scale, pr, pi, count);
  else
    Split<float>(buffer.data(), scale, pr, pi, count);
  return S_OK;
}

HRESULT CNQFourierTransform::ConvolveFFT(VARIANT* firstVector, VARIANT* secondVector, VARIANT* result) {
  if (!firstVector || !secondVector || !result) return E_POINTER;
  // result is emptied before the inputs are read, so it must not be the same VARIANT as one of
  // them.
  HRESULT hr = VariantClear(result);
  if (FAILED(hr)) return hr;
  CVariantArray first(firstVector), second(secondVector), out(result);
  const VARTYPE vt = ElementType(first);
  if (!IsRealType(vt) || ElementType(second) != vt || !HasOneDimension(first) || !HasOneDimension(second))
    return E_INVALIDARG;
  LONG n1 = 0, n2 = 0;
  void *p1 = nullptr, *p2 = nullptr;
  if (FAILED(hr = OpenVector(first, &n1, &p1)) || FAILED(hr = OpenVector(second, &n2, &p2))) return hr;
  const size_t m = static_cast<size_t>(std::max(n1, n2));
  // Fails only when both inputs are empty; a single empty one passes here and is widened to all
  // zeros.
  if (m < 1) return E_INVALIDARG;
  // Lengths 3 and 5 give size 8, which holds all 7 values of the linear convolution. Lengths 4 and
  // 4 give size 4, so the last 3 of the 7 values wrap around onto the first 3.
  size_t size = 1;
  while (size < m) size <<= 1;

  // Two forward real transforms, the product of the spectra and one inverse: the circular convolution of length
  // size. (spl::CircularConvolution serves one kernel over many inputs; here both inputs are new each call.)
  thread_local ConvolveScratch kept;
  ConvolveScratch local;
  ConvolveScratch& scratch = size <= kKeptScratch ? kept : local;
  try {
    scratch.Resize(size);
    void* data = nullptr;
    if (FAILED(hr = out.CreateVector(vt, 0, static_cast<ULONG>(size))) || FAILED(hr = out.AccessData(&data))) {
      out.SetAutoClear(true);
      return hr;
    }
    // Plans are fetched before the inputs are copied in, because FFTW may overwrite the arrays it
    // plans on.
    auto& plans = spl::FftPlanCache::instance();
    const auto forward =
        plans.plan(spl::FftKind::ForwardReal, size, scratch.first.data(), scratch.firstSpectrum.data());
    const auto inverse =
        plans.plan(spl::FftKind::InverseReal, size, scratch.secondSpectrum.data(), scratch.first.data());
    if (vt == VT_R8) {
      Widen<double>(p1, static_cast<size_t>(n1), scratch.first.data(), size);
      Widen<double>(p2, static_cast<size_t>(n2), scratch.second.data(), size);
    } else {
      Widen<float>(p1, static_cast<size_t>(n1), scratch.first.data(), size);
      Widen<float>(p2, static_cast<size_t>(n2), scratch.second.data(), size);
    }
    fftw_execute_dft_r2c(forward.get(), scratch.first.data(), AsFftw(scratch.firstSpectrum.data()));
    // The plan made for first also runs on second. FFTW allows this only for arrays of the same
    // size and alignment, so both must remain the same kind of buffer.
    fftw_execute_dft_r2c(forward.get(), scratch.second.data(), AsFftw(scratch.secondSpectrum.data()));
    // FFTW leaves the inverse unscaled, so the result would come out size times too large; the
    // factor goes into the product to save a separate pass.
    const double scale = 1.0 / static_cast<double>(size);
    for (size_t k = 0; k < scratch.secondSpectrum.size(); ++k)
      scratch.secondSpectrum[k] *= scratch.firstSpectrum[k] * scale;
    // This inverse may destroy its input spectrum, and it writes over the first input, neither of
    // which is needed any more.
    fftw_execute_dft_c2r(inverse.get(), AsFftw(scratch.secondSpectrum.data()), scratch.first.data());
    if (vt == VT_R8)
      Narrow<double>(scratch.first.data(), size, data);
    else
      Narrow<float>(scratch.first.data(), size, data);
  } catch (const std::bad_alloc&) {
    out.SetAutoClear(true);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
