#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "data/records/VXBitBuffer.h"
#include "data/records/VXCodec.h"

namespace {
using Bytes = std::vector<unsigned char>;

Bytes run(bool compress, const Bytes& in, DWORD steps, bool* ok = nullptr) {
  unsigned char* out = nullptr;
  VXCodec codec;
  DWORD n = compress ? codec.Compress(&out, in.data(), static_cast<DWORD>(in.size()), steps)
                     : codec.DeCompress(&out, in.data(), static_cast<DWORD>(in.size()), steps);
  if (ok) *ok = out != nullptr;
  Bytes result(out, out + (out ? n : 0));
  delete[] out;
  return result;
}
Bytes pack(const std::vector<float>& v) {
  Bytes b(v.size() * 4);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}
Bytes pack(const std::vector<double>& v) {
  Bytes b(v.size() * 8);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}
std::vector<float> floats(const Bytes& b) {
  std::vector<float> v(b.size() / 4);
  std::memcpy(v.data(), b.data(), v.size() * 4);
  return v;
}
std::vector<double> doubles(const Bytes& b) {
  std::vector<double> v(b.size() / 8);
  std::memcpy(v.data(), b.data(), v.size() * 8);
  return v;
}
// A spectrum-like trace: a baseline with noise and a few peaks.
std::vector<double> spectrum(size_t n, bool signedBaseline) {
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 3);
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) {
    double x = static_cast<double>(i);
    v[i] = (signedBaseline ? 0 : 50) + noise(rng) + 5000 * std::exp(-std::pow((x - n / 3.0) / 4, 2)) +
           1200 * std::exp(-std::pow((x - n / 2.0) / 2, 2));
  }
  return v;
}
}  // namespace

TEST(VXCodec, GoldenVectors) {
  struct Case {
    const char* what;
    DWORD steps;
    Bytes in, out;
  };
  const std::vector<Case> cases = {
      {"empty block, Huffman", 3, {}, {0x00, 0x00, 0x01, 0x00, 0x80}},
      {"run length", 7, {5, 5, 5, 7}, {5, 2, 7, 0}},
      {"Huffman of AAB", 3, {0x41, 0x41, 0x42}, {0x41, 0x42, 0x02, 0x01, 0x00, 0x2C}},
      {"scaled 16-bit", 2, pack(std::vector<float>{1.0f, -0.5f}), {0x00, 0xFE, 0xFF, 0x46, 0xFF, 0x7F, 0x01, 0xC0}},
      {"delta 16-bit",
       4,
       pack(std::vector<float>{1.0f, 2.0f, 2.0f}),
       {0x00, 0xFE, 0x7F, 0x46, 0x00, 0x40, 0xFF, 0x3F, 0x00, 0x00}},
      {"all zero, scaled", 2, pack(std::vector<float>{0, 0}), {0x00, 0xFE, 0xFF, 0x46, 0, 0, 0, 0}},
      {"no step", 0x0800, {1, 2, 3}, {1, 2, 3}},
      {"only step 1", 0x0108, pack(std::vector<double>{1.5}), pack(std::vector<float>{1.5f})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(true, c.in, c.steps), c.out) << c.what;
    if (c.steps != 0x0800 && c.steps != 0x0108) {
      bool ok = false;
      Bytes back = run(false, c.out, c.steps, &ok);
      EXPECT_TRUE(ok) << c.what;
      if (c.steps == 3 || c.steps == 7) {
        EXPECT_EQ(back, c.in) << c.what;
      }
    }
  }
  Bytes same(300, 9);
  EXPECT_EQ(run(true, same, 7), (Bytes{9, 255, 9, 43}));
  EXPECT_EQ(run(false, Bytes{9, 255, 9, 43}, 7), same);
  auto f2 = floats(run(false, run(true, pack(std::vector<float>{1.0f, -0.5f}), 2), 2));
  EXPECT_FLOAT_EQ(f2[0], 1.0f);
  EXPECT_FLOAT_EQ(f2[1], -0.49998474f);
  auto f4 = floats(run(false, run(true, pack(std::vector<float>{1.0f, 2.0f, 2.0f}), 4), 4));
  EXPECT_FLOAT_EQ(f4[0], 1.0000305f);
  EXPECT_FLOAT_EQ(f4[1], 2.0f);
  EXPECT_FLOAT_EQ(f4[2], 2.0f);
}

// The chains the data files use: doubles back within one quantisation step.
TEST(VXCodec, StoredChainsRoundTripWithinOneStep) {
  for (DWORD steps : {0x00030401u, 0x00030501u, 0x00000401u, 0x00000601u, 0x00000201u}) {
    for (bool signedData : {false, true}) {
      auto data = spectrum(20000, signedData);
      Bytes packed = run(true, pack(data), steps);
      ASSERT_FALSE(packed.empty()) << std::hex << steps;
      if ((steps >> 16) == 3) {
        EXPECT_LT(packed.size(), data.size() * 4) << std::hex << steps;  // under half the doubles
      }
      bool ok = false;
      auto back = doubles(run(false, packed, steps, &ok));
      ASSERT_TRUE(ok);
      ASSERT_EQ(back.size(), data.size());
      double m = 0, dm = 0;
      for (size_t i = 0; i < data.size(); ++i) {
        m = std::max(m, std::fabs(data[i]));
        if (i) dm = std::max(dm, std::fabs(data[i] - data[i - 1]));
      }
      bool wide = ((steps >> 8) & 0xFF) == 5 || ((steps >> 8) & 0xFF) == 6;
      double step = std::max(m, ((steps >> 8) & 0xFF) == 4 ? dm : 0.0) / (wide ? 4194303.0 : 32760.0);
      // Rounding half up by truncation costs up to 1.5 steps below zero; floats add a few units in the last place.
      double tolerance = 1.5 * step + 4 * m / (1 << 23);
      double worst = 0;
      for (size_t i = 0; i < data.size(); ++i) worst = std::max(worst, std::fabs(back[i] - data[i]));
      EXPECT_LE(worst, tolerance) << std::hex << steps << " signed " << signedData;
    }
  }
  // 0x0301 (result spectra): floats exactly.
  auto data = spectrum(5000, false);
  auto back = doubles(run(false, run(true, pack(data), 0x0301), 0x0301));
  ASSERT_EQ(back.size(), data.size());
  for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(back[i], static_cast<double>(static_cast<float>(data[i])));
  // Step word 7 (noise reduction) on bytes.
  Bytes bytes(10000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i / 37);
  EXPECT_EQ(run(false, run(true, bytes, 7), 7), bytes);
}

// Differences of signed data are up to twice the largest value; with the scale taken from the values they
// wrapped around in 16 bits and came back as garbage.
TEST(VXCodec, SignedDataSurvivesTheDelta16Step) {
  std::vector<float> alternating;
  for (int i = 0; i < 1000; ++i) alternating.push_back(i % 2 ? -1.0f : 1.0f);
  auto back = floats(run(false, run(true, pack(alternating), 4), 4));
  ASSERT_EQ(back.size(), alternating.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_NEAR(back[i], alternating[i], 2.0 / 32760) << i;
  // NaN cannot be stored by this step: refused rather than written as garbage.
  bool ok = true;
  run(true, pack(std::vector<float>{1.0f, NAN, 2.0f}), 4, &ok);
  EXPECT_FALSE(ok);
}

// The quantising steps store integers: a value that is not finite is refused wherever it stands, also as the last
// value, which once passed the 16-bit fit check and came back as its neighbour.
TEST(VXCodec, ValuesThatAreNotFiniteAreRefusedByTheQuantisingSteps) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<float>> blocks = {
      {1.0f, 2.0f, NAN}, {NAN, 1.0f, 2.0f}, {1.0f, inf, 2.0f}, {1.0f, 2.0f, -inf}};
  for (const auto& block : blocks) {
    for (DWORD steps : {2u, 4u, 5u, 6u, 0x0304u, 0x0305u}) {
      bool ok = true;
      run(true, pack(block), steps, &ok);
      EXPECT_FALSE(ok) << std::hex << steps << " " << block[0] << " " << block[1] << " " << block[2];
    }
    const std::vector<double> wide(block.begin(), block.end());
    for (DWORD steps : {0x00030401u, 0x00030501u, 0x0401u}) {
      bool ok = true;
      run(true, pack(wide), steps, &ok);
      EXPECT_FALSE(ok) << std::hex << steps;
    }
  }
  // Steps that keep values as they are still take them.
  bool ok = false;
  const Bytes withNan = pack(std::vector<double>{1.0, NAN});
  EXPECT_EQ(doubles(run(false, run(true, withNan, 0x0301), 0x0301, &ok)).size(), 2u);
  EXPECT_TRUE(ok);
}

// Whatever step word a writer passes, a block Compress hands out is one DeCompress reads back with that word; a
// chain it could not read back (a value step after Huffman, as in 1,4,3,2; a step after a 0 code; part of a value
// left over) is refused. Chains of byte steps give back the very bytes.
TEST(VXCodec, EveryBlockWrittenReadsBack) {
  const std::vector<Bytes> inputs = {pack(spectrum(64, true)), Bytes(13, 5), Bytes{}};
  int written = 0;
  for (DWORD word = 0; word < 9 * 9 * 9 * 9; ++word) {
    DWORD steps = 0;
    bool bytesOnly = true;
    for (DWORD k = 0, w = word; k < 4; ++k, w /= 9) {
      steps |= (w % 9) << (8 * k);
      if (w % 9 != 0 && w % 9 != 3 && w % 9 != 7 && w % 9 != 8) bytesOnly = false;
    }
    for (const Bytes& in : inputs) {
      bool wrote = false, read = false;
      const Bytes packed = run(true, in, steps, &wrote);
      if (!wrote) continue;
      ++written;
      const Bytes back = run(false, packed, steps, &read);
      ASSERT_TRUE(read) << std::hex << steps << std::dec << " input of " << in.size();
      if (bytesOnly) {
        EXPECT_EQ(back, in) << std::hex << steps;
      }
    }
  }
  EXPECT_GT(written, 1000);
  bool ok = true;
  run(true, pack(spectrum(64, true)), 0x02030401, &ok);
  EXPECT_FALSE(ok);
  run(true, pack(spectrum(64, true)), 0x03000401, &ok);
  EXPECT_FALSE(ok);
  run(true, Bytes(13, 5), 0x0401, &ok);
  EXPECT_FALSE(ok);
}

TEST(VXCodec, DamagedBlocksAreRefused) {
  struct Case {
    const char* what;
    DWORD steps;
    Bytes block;
  };
  const std::vector<Case> cases = {
      {"scaled block shorter than its scale", 2, {1, 2, 3}},
      {"delta block shorter than its scale", 4, {1}},
      {"22-bit block shorter than its scale", 5, {}},
      {"run length of odd size", 7, {5, 2, 7}},
      {"count table range backwards", 3, {0x10, 0x05, 1, 1, 0}},
      {"count table cut short", 3, {0x00, 0x40, 1, 2, 3}},
      {"codes end before the end code", 3, {0x41, 0x42, 0x02, 0x01, 0x00}},
      {"a single symbol", 3, {0x01, 0x01, 0x00, 0x00, 0xFF}},
      {"empty Huffman block", 3, {}},
  };
  for (const auto& c : cases) {
    bool ok = true;
    EXPECT_TRUE(run(false, c.block, c.steps, &ok).empty()) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
  // Expansion beyond the size limit is refused, not attempted.
  Bytes runs;
  for (int i = 0; i < 8; ++i) runs.insert(runs.end(), {255, 255});
  bool ok = true;
  run(false, runs, 0x07070707, &ok);
  EXPECT_FALSE(ok);
}

// Bounded fuzzing of the expansion: random and mutated blocks under the stored step words.
TEST(VXCodec, RandomBlocksNeverCrash) {
  std::mt19937 rng(2024);
  const DWORD words[] = {0x00030401, 0x00030501, 0x0301, 0x0401, 3, 7, 2, 4, 5, 6, 1, 0x0703};
  Bytes valid = run(true, pack(spectrum(300, true)), 0x00030401);
  for (int runs = 0; runs < 10000; ++runs) {
    Bytes block;
    if (rng() % 2) {
      block = valid;
      for (int e = 0, n = 1 + static_cast<int>(rng() % 4); e < n; ++e)
        block[rng() % block.size()] = static_cast<unsigned char>(rng());
      if (rng() % 4 == 0) block.resize(rng() % block.size());
    } else {
      block.resize(rng() % 64);
      for (auto& b : block) b = static_cast<unsigned char>(rng() % 3 ? rng() : 0);
    }
    bool ok = false;
    Bytes out = run(false, block, words[rng() % std::size(words)], &ok);
    EXPECT_LE(out.size(), VXCodec::kMaxBlockSize);
  }
}

TEST(VXBitBuffer, BitOrderAndFlush) {
  VXBitBuffer b(1);
  b.OutputBit(1);
  b.OutputBits(0x5, 3);  // 101
  b.FlushOutput();
  b.OutputBits(0xABC, 12);
  b.FlushOutput();
  EXPECT_EQ(b.Position(), 3u);
  EXPECT_EQ(b.Data()[0], 0xD0);
  EXPECT_EQ(b.Data()[1], 0xAB);
  EXPECT_EQ(b.Data()[2], 0xC0);
  b.Rewind();
  EXPECT_EQ(b.InputBits(4), 0xDu);
  EXPECT_EQ(b.InputBits(4), 0u);
  EXPECT_EQ(b.InputBits(12), 0xABCu);
  EXPECT_FALSE(b.Overrun());
  VXBitBuffer two(2);
  two.InputBits(16);
  EXPECT_FALSE(two.Overrun());
  two.InputBit();
  EXPECT_TRUE(two.Overrun());
}
