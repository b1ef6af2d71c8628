#include "platform/spl/Fft.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/spl/FftBuffer.h"
#include "platform/spl/FftPlanCache.h"
#include "platform/spl/FftWisdom.h"
#include "platform/spl/tests/FftSpectra.h"

namespace {

using Complex = std::complex<double>;

std::vector<Complex> naiveDft(const std::vector<Complex>& in, int sign) {
  const std::size_t n = in.size();
  std::vector<Complex> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    Complex sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((j * k) % n) / n;
      sum += in[j] * Complex(std::cos(angle), std::sin(angle));
    }
    out[k] = sum;
  }
  return out;
}

std::vector<Complex> randomComplex(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> dist;
  std::vector<Complex> v(n);
  for (auto& c : v) c = Complex(dist(rng), dist(rng));
  return v;
}

class FftLengths : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FftLengths, ComplexTransformsMatchTheDefinitionAndInvert) {
  const std::size_t n = GetParam();
  const auto in = randomComplex(n, static_cast<unsigned>(n));
  std::vector<Complex> out(n), back(n);
  spl::Fft::forward(in, out);
  const auto expected = naiveDft(in, -1);
  for (std::size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(out[k] - expected[k]), 1e-9 * n) << "k=" << k;
  spl::Fft::inverse(out, back);
  for (std::size_t j = 0; j < n; ++j) EXPECT_LT(std::abs(back[j] / static_cast<double>(n) - in[j]), 1e-12 * n);
}

TEST_P(FftLengths, RealTransformsMatchTheComplexOneAndKeepTheirInput) {
  const std::size_t n = GetParam();
  const auto c = randomComplex(n, 7);
  std::vector<double> in(n);
  std::vector<Complex> asComplex(n);
  for (std::size_t j = 0; j < n; ++j) {
    in[j] = c[j].real();
    asComplex[j] = in[j];
  }
  std::vector<Complex> half(n / 2 + 1);
  spl::Fft::forwardReal(in, half);
  const auto expected = naiveDft(asComplex, -1);
  for (std::size_t k = 0; k < half.size(); ++k) EXPECT_LT(std::abs(half[k] - expected[k]), 1e-9 * n);

  const auto halfCopy = half;
  std::vector<double> back(n);
  spl::Fft::inverseReal(half, back);
  EXPECT_EQ(half, halfCopy);
  for (std::size_t j = 0; j < n; ++j) EXPECT_NEAR(back[j] / static_cast<double>(n), in[j], 1e-12 * n);
}

// Powers of two, primes and mixed radices: FFTW handles any length.
INSTANTIATE_TEST_SUITE_P(AnyLength, FftLengths, ::testing::Values(1, 2, 5, 8, 12, 97, 128, 1000, 1021));

TEST(Fft, InPlaceAndUnalignedArraysGiveTheSameResult) {
  const std::size_t n = 64;
  const auto in = randomComplex(n, 3);
  std::vector<Complex> out(n);
  spl::Fft::forward(in, out);

  // Each layout has its own measured plan, which may round differently in the last bits.
  auto inPlace = in;
  spl::Fft::forward(inPlace, inPlace);
  for (std::size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(inPlace[k] - out[k]), 1e-12);

  // One double off the allocation's alignment forces the unaligned plan.
  std::vector<double> raw(2 * n + 1);
  auto* shifted = reinterpret_cast<Complex*>(raw.data() + 1);
  std::copy(in.begin(), in.end(), shifted);
  std::vector<Complex> out2(n);
  spl::Fft::forward(std::span<const Complex>(shifted, n), out2);
  for (std::size_t k = 0; k < n; ++k) EXPECT_LT(std::abs(out2[k] - out[k]), 1e-12);
}

TEST(Fft, RejectsMismatchedLengths) {
  std::vector<Complex> a(8), b(7);
  EXPECT_THROW(spl::Fft::forward(a, b), std::invalid_argument);
  std::vector<double> r(8);
  EXPECT_THROW(spl::Fft::forwardReal(r, b), std::invalid_argument);
  EXPECT_THROW(spl::Fft::inverseReal(b, r), std::invalid_argument);
}

TEST(Fft, ConcurrentFirstUsePlansEachLayoutOnceAndComputesCorrectly) {
  // Many threads ask for the same new sizes at once: each size and layout gets one plan, made once, and every
  // result is right.
  constexpr int kThreads = 8;
  constexpr std::size_t kFirst = 300, kLast = 320;
  auto& cache = spl::FftPlanCache::instance();
  cache.clear();
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      for (std::size_t n = kFirst; n < kLast; ++n) {
        const auto in = randomComplex(n, static_cast<unsigned>(n));
        std::vector<Complex> out(n), back(n);
        spl::Fft::forward(in, out);
        spl::Fft::inverse(out, back);
        for (std::size_t j = 0; j < n; ++j)
          if (std::abs(back[j] / static_cast<double>(n) - in[j]) > 1e-10) ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0);
  // Forward and inverse of each size, out of place.
  EXPECT_EQ(cache.size(), 2 * (kLast - kFirst));
  // A plan is final: asking again gives the very same plan.
  spl::FftBuffer<Complex> a(kFirst), b(kFirst);
  EXPECT_EQ(cache.plan(spl::FftKind::Forward, kFirst, a.data(), b.data()).get(),
            cache.plan(spl::FftKind::Forward, kFirst, a.data(), b.data()).get());
}

TEST(Fft, TheCacheStaysBoundedAndAPlanInUseOutlivesItsEviction) {
  auto& cache = spl::FftPlanCache::instance();
  const std::size_t n = 96;
  spl::FftBuffer<Complex> a(n), b(n);
  const auto held = cache.plan(spl::FftKind::Forward, n, a.data(), b.data());
  // Far more lengths than the cache keeps; the held plan is evicted on the way.
  for (std::size_t len = 1000; len < 1000 + 3 * spl::FftPlanCache::kCapacity; ++len) {
    std::vector<Complex> in(len, Complex(1.0, 0.0)), out(len);
    spl::Fft::forward(in, out);
    ASSERT_NEAR(out[0].real(), static_cast<double>(len), 1e-9);
    ASSERT_LE(cache.size(), spl::FftPlanCache::kCapacity);
  }
  EXPECT_NE(cache.plan(spl::FftKind::Forward, n, a.data(), b.data()).get(), held.get());
  // The evicted plan still transforms: the sum of a constant lands in bin 0.
  std::fill(a.begin(), a.end(), Complex(2.0, 0.0));
  fftw_execute_dft(held.get(), reinterpret_cast<fftw_complex*>(a.data()), reinterpret_cast<fftw_complex*>(b.data()));
  EXPECT_NEAR(b[0].real(), 2.0 * static_cast<double>(n), 1e-9);
  EXPECT_NEAR(std::abs(b[1]), 0.0, 1e-9);
}

// A long prime length takes a good part of a second to plan; meanwhile a layout the cache holds is handed out at
// once, since planning happens outside the lookup lock.
TEST(Fft, ACachedLayoutIsServedWhileAnotherIsBeingPlanned) {
  auto& cache = spl::FftPlanCache::instance();
  cache.clear();
  spl::FftBuffer<Complex> a(256), b(256);
  const fftw_plan cached = cache.plan(spl::FftKind::Forward, 256, a.data(), b.data()).get();
  constexpr std::size_t kPrime = 1000003;
  spl::FftBuffer<Complex> pa(kPrime, spl::Uninitialized{}), pb(kPrime, spl::Uninitialized{});
  std::atomic<bool> started{false}, planned{false};
  std::thread planner([&] {
    started = true;
    cache.plan(spl::FftKind::Forward, kPrime, pa.data(), pb.data());
    planned = true;
  });
  // The other layout's entry is reserved once its planning is under way.
  while (!started || cache.size() < 2) std::this_thread::yield();
  const bool same = cache.plan(spl::FftKind::Forward, 256, a.data(), b.data()).get() == cached;
  const bool servedFirst = !planned;
  planner.join();
  EXPECT_TRUE(same);
  EXPECT_TRUE(servedFirst) << "the cached layout waited for the other one's planning";
  cache.clear();
}

// The build measured the power-of-two plans once, beside the library, for every process to read.
TEST(Fft, TheBuildsWisdomLiesBesideTheLibrary) {
  const std::string path = spl::FftWisdomPath();
  ASSERT_FALSE(path.empty());
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr) << path;
  std::string text(64, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  std::fclose(file);
  EXPECT_EQ(text.rfind("(fftw-3", 0), 0u) << path;
  EXPECT_NE(text.find("fftw_wisdom"), std::string::npos) << path;
}

// Power-of-two layouts the build measured are planned from its wisdom, whatever was planned before: estimates
// (which start from an empty planner) and clearing the cache in between must not lose it.
TEST(Fft, MeasuredLayoutsComeFromTheBuildsWisdomAfterEstimatesAndClears) {
  auto& cache = spl::FftPlanCache::instance();
  cache.clear();
  spl::FftBuffer<double> real(8192);
  spl::FftBuffer<Complex> half(8192 / 2 + 1), complex(4096);
  std::vector<double> raw(8192 + 1);
  const struct {
    const char* what;
    spl::FftKind kind;
    std::size_t n;
    void* in;
    void* out;
    bool measured;
    bool clearFirst;
  } steps[] = {
      {"real forward 4096", spl::FftKind::ForwardReal, 4096, real.data(), half.data(), true, false},
      {"a composite length", spl::FftKind::ForwardReal, 6000, real.data(), half.data(), false, false},
      {"real inverse 8192 after an estimate", spl::FftKind::InverseReal, 8192, half.data(), real.data(), true, false},
      {"an unaligned power of two", spl::FftKind::ForwardReal, 4096, raw.data() + 1, half.data(), false, false},
      {"complex in place after an unaligned estimate", spl::FftKind::Forward, 4096, complex.data(), complex.data(),
       true, false},
      {"a prime length", spl::FftKind::Inverse, 4093, complex.data(), complex.data(), false, false},
      {"real forward 8192 after a clear", spl::FftKind::ForwardReal, 8192, real.data(), half.data(), true, true},
  };
  for (const auto& step : steps) {
    if (step.clearFirst) cache.clear();
    EXPECT_EQ(cache.plan(step.kind, step.n, step.in, step.out).measured(), step.measured) << step.what;
  }
}

// Two processes transform the same signals: the bits are the same in both and in this process, whatever plans
// it made before. (Measured plans choose their algorithm by timing, so their last bits could differ.)
TEST(Fft, TwoProcessesGiveBitIdenticalSpectra) {
  const std::string command = std::string("'") + KORVANE_FFT_SPECTRA + "'";
  const auto run = [&] {
    std::string bytes;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return bytes;
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0);
    return bytes;
  };
  const std::string first = run(), second = run();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(first == second) << "the two processes' spectra differ";
  const std::vector<Complex> here = spl::testing::SpectraOfTheFixedSignals();
  ASSERT_EQ(first.size(), here.size() * sizeof(Complex));
  EXPECT_EQ(std::memcmp(first.data(), here.data(), first.size()), 0) << "this process's spectra differ";
}

// A plan depends on its length and layout alone: whatever lengths the process planned before (FFTW would reuse
// their remembered sub-plans, even when estimating), the same input gives the same bits.
TEST(Fft, APlanDoesNotDependOnWhatWasPlannedBefore) {
  auto& cache = spl::FftPlanCache::instance();
  const auto spectraAfter = [&](std::initializer_list<std::size_t> before) {
    cache.clear();
    for (const std::size_t n : before) {
      std::vector<double> real(n, 1.0);
      std::vector<Complex> half(n / 2 + 1), complex(n, Complex(1.0, 0.5));
      spl::Fft::forwardReal(real, half);
      spl::Fft::inverse(complex, complex);
    }
    return spl::testing::SpectraOfTheFixedSignals();
  };
  const std::vector<Complex> alone = spectraAfter({});
  const struct {
    const char* what;
    std::initializer_list<std::size_t> before;
  } cases[] = {
      {"smaller powers of two", {1024, 8192, 32768}},
      {"a larger power of two", {131072}},
      {"composite and prime lengths", {1500, 2000, 4097, 65535}},
  };
  for (const auto& c : cases) {
    const std::vector<Complex> after = spectraAfter(c.before);
    ASSERT_EQ(after.size(), alone.size());
    EXPECT_EQ(std::memcmp(after.data(), alone.data(), alone.size() * sizeof(Complex)), 0) << c.what;
  }
}

// Planning is done on the cache's own arrays: the data given is never touched, and repeating a transform gives
// the same bits.
TEST(Fft, PlansLeaveTheDataAloneAndRepeatExactly) {
  const std::size_t n = 4099;
  std::vector<double> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i] = std::sin(0.01 * static_cast<double>(i * i));
  const std::vector<double> original = in;
  spl::FftBuffer<Complex> first(n / 2 + 1), second(n / 2 + 1);
  spl::Fft::forwardReal(in, first);
  EXPECT_EQ(in, original);
  spl::Fft::forwardReal(in, second);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), second.begin()));
  // The spectrum is right: bin 0 is the sum.
  double sum = 0;
  for (double v : original) sum += v;
  EXPECT_NEAR(first[0].real(), sum, 1e-9);
}

}  // namespace
