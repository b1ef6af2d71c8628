#include "data/records/VXCodec.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "data/records/VXBitBuffer.h"
#include "data/records/VXHuffman.h"
#include "platform/serial/LittleEndian.h"

namespace {
using Block = std::vector<unsigned char>;

// The block walks below stay within sizes checked up front, so they use the unchecked loads and stores.
using serial::loadF32;
using serial::loadF64;
using serial::loadI16;
using serial::loadI32;
using serial::storeF32;
using serial::storeF64;
using serial::storeI32;
void storeLow16(unsigned char* p, int32_t v) { serial::store16(p, static_cast<uint16_t>(v)); }

// Truncation toward zero as the processor does it: values out of range (and NaN) give the integer indefinite.
int32_t trunc32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

Block toFloat(const Block& in) {
  size_t n = in.size() / 8;
  Block out(in.size() / 2, 0);
  for (size_t i = 0; i < n; ++i) storeF32(&out[4 * i], static_cast<float>(loadF64(&in[8 * i])));
  return out;
}

Block fromFloat(const Block& in) {
  size_t n = in.size() / 4;
  Block out(in.size() * 2, 0);
  for (size_t i = 0; i < n; ++i) storeF64(&out[8 * i], static_cast<double>(loadF32(&in[4 * i])));
  return out;
}

float scaleFor(double m, double full) {
  if (m == 0 || std::isnan(m)) m = 1;
  return static_cast<float>(full / m);
}

// The quantising steps store integers: a NaN or an infinity has none.
bool allFinite(const Block& in) {
  for (size_t i = 0, n = in.size() / 4; i < n; ++i)
    if (!std::isfinite(loadF32(&in[4 * i]))) return false;
  return true;
}

// Steps 2 and 6.
Block scaled(const Block& in, bool wide) {
  size_t n = in.size() / 4;
  Block out(wide ? in.size() + 4 : in.size() / 2 + 4, 0);
  double m = 0;
  if (n > 0) {
    float largest = loadF32(&in[0]), smallest = largest;
    for (size_t i = 0; i < n; ++i) {
      float x = loadF32(&in[4 * i]);
      if (x > largest)
        largest = x;
      else if (x < smallest)
        smallest = x;
    }
    m = largest;
    if (-static_cast<double>(smallest) > m) m = -static_cast<double>(smallest);
  }
  float s = scaleFor(m, wide ? 4194303.0 : 32767.0);
  storeF32(&out[0], s);
  for (size_t i = 0; i < n; ++i) {
    int32_t v = trunc32(static_cast<double>(s) * loadF32(&in[4 * i]) + 0.5);
    if (wide)
      storeI32(&out[4 + 4 * i], v);
    else
      storeLow16(&out[4 + 2 * i], v);
  }
  return out;
}

// Steps 4 and 5 with a given scale; false when a stored 16-bit difference would not fit.
bool deltaWith(const Block& in, bool wide, float s, Block& out) {
  size_t n = in.size() / 4;
  out.assign(wide ? in.size() + 4 : in.size() / 2 + 4, 0);
  storeF32(&out[0], s);
  double sum = 0;
  float prev = 0;
  for (size_t i = 0; i < n; ++i) {
    float x = loadF32(&in[4 * i]);
    float d = i == 0 ? x : static_cast<float>(x - prev);
    prev = x;
    int32_t q = trunc32(static_cast<double>(s) * d + 0.5);
    int32_t qq = wide ? q : static_cast<int16_t>(q);
    int32_t r = trunc32(static_cast<double>(s) * x - (static_cast<double>(qq) + sum));
    if (r != 0) q = static_cast<int32_t>(static_cast<uint32_t>(q) + static_cast<uint32_t>(r));
    int32_t stored = wide ? q : static_cast<int16_t>(q);
    if (!wide && stored != q) return false;
    if (wide)
      storeI32(&out[4 + 4 * i], stored);
    else
      storeLow16(&out[4 + 2 * i], stored);
    sum += stored;
  }
  return true;
}

// The scale of the stored format comes from the largest value. Signed data can have differences up to twice
// that, which do not fit 16 bits; such data gets a scale from its largest difference instead, which any reader
// of the format decodes the same way.
bool delta(const Block& in, bool wide, Block& out) {
  size_t n = in.size() / 4;
  double m = 0, dmax = 0;
  float prev = 0;
  for (size_t i = 0; i < n; ++i) {
    float x = loadF32(&in[4 * i]);
    double ax = std::fabs(static_cast<double>(x));
    if (i == 0 || ax > m) m = ax;
    double ad = std::fabs(static_cast<double>(i == 0 ? x : static_cast<float>(x - prev)));
    if (ad > dmax) dmax = ad;
    prev = x;
  }
  if (deltaWith(in, wide, scaleFor(m, wide ? 4194303.0 : 32767.0), out)) return true;
  if (std::isnan(m)) return false;
  double widened = std::max(m, dmax);
  return std::isfinite(widened) && deltaWith(in, wide, scaleFor(widened, 32760.0), out);
}

bool huffman(const Block& in, Block& out) {
  VXBitBuffer buffer;
  VXHuffman().Compress(in.data(), buffer, static_cast<DWORD>(in.size()));
  buffer.FlushOutput();
  out.assign(buffer.Data().begin(), buffer.Data().begin() + buffer.Position());
  return true;
}

Block runLength(const Block& in) {
  Block out;
  for (size_t i = 0; i < in.size();) {
    unsigned char v = in[i];
    size_t run = 1;
    while (run < 256 && i + run < in.size() && in[i + run] == v) ++run;
    out.push_back(v);
    out.push_back(static_cast<unsigned char>(run - 1));
    i += run;
  }
  return out;
}

double factorOf(const Block& in) {
  float s = loadF32(&in[0]);
  return (s == 0 || std::isnan(s)) ? 1.0 : 1.0 / static_cast<double>(s);
}

// Inverse of steps 2, 4, 5 and 6.
bool unscale(const Block& in, bool wide, bool isDelta, Block& out) {
  if (in.size() < 4) return false;
  size_t n = (in.size() - 4) / (wide ? 4 : 2);
  double f = factorOf(in);
  out.assign(4 * n, 0);
  float prev = 0;
  for (size_t i = 0; i < n; ++i) {
    double v = wide ? loadI32(&in[4 + 4 * i]) : loadI16(&in[4 + 2 * i]);
    float x = isDelta && i > 0 ? static_cast<float>(v * f + prev) : static_cast<float>(v * f);
    storeF32(&out[4 * i], x);
    prev = x;
  }
  return true;
}

bool unHuffman(const Block& in, Block& out, size_t maxOutput) {
  VXBitBuffer input(0);
  input.Data() = in;
  VXBitBuffer output(std::min<size_t>(3 * in.size() + 16, maxOutput));
  if (!VXHuffman().Expand(input, output, maxOutput)) return false;
  out.assign(output.Data().begin(), output.Data().begin() + output.Position());
  return true;
}

bool unRunLength(const Block& in, Block& out, size_t maxOutput) {
  if (in.size() % 2) return false;
  size_t total = 0;
  for (size_t i = 0; i < in.size(); i += 2) total += static_cast<size_t>(in[i + 1]) + 1;
  if (total > maxOutput) return false;
  out.clear();
  out.reserve(total);
  for (size_t i = 0; i < in.size(); i += 2) out.insert(out.end(), static_cast<size_t>(in[i + 1]) + 1, in[i]);
  return true;
}

DWORD handOut(unsigned char** out, const Block& block) {
  *out = new unsigned char[block.size() ? block.size() : 1];
  if (!block.empty()) std::memcpy(*out, block.data(), block.size());
  return static_cast<DWORD>(block.size());
}

// What a block holds between the steps of a chain: at the start whatever the first step takes.
enum class Holds { Input, Floats, Bytes };

// Whether a step can take what the chain holds at that point so that its inverse gets back all of it: step 1
// reads whole doubles and the value steps whole floats, dropping any remainder, and no value step may follow a
// step that gave integers or codes, since its inverse would hand the earlier inverse values it cannot read.
bool Fits(DWORD code, Holds holds, size_t size) {
  switch (code) {
    case 1:
      return holds == Holds::Input && size % 8 == 0;
    case 2:
    case 4:
    case 5:
    case 6:
      return holds != Holds::Bytes && size % 4 == 0;
    default:
      return true;
  }
}

}  // namespace

DWORD VXCodec::Compress(unsigned char** out, const unsigned char* const in, DWORD size, DWORD steps) {
  if (!out) return 0;
  *out = nullptr;
  if (!in && size) return 0;
  // A written block must read back: DeCompress hands out no block beyond the limit, and it passes over a 0 code
  // where this ends the chain, so a step after one would be undone without having been applied.
  if (size > kMaxBlockSize) return 0;
  for (int k = 0, ended = 0; k < 4; ++k) {
    const DWORD code = (steps >> (8 * k)) & 0xFF;
    if (ended && code >= 1 && code <= 7) return 0;
    ended = ended || code == 0;
  }
  Block work(in, in + size);
  Holds holds = Holds::Input;
  for (int k = 0; k < 4; ++k) {
    DWORD code = (steps >> (8 * k)) & 0xFF;
    if (code == 0) break;
    if (!Fits(code, holds, work.size())) return 0;
    Block next;
    switch (code) {
      case 1:
        next = toFloat(work);
        holds = Holds::Floats;
        break;
      case 2:
        if (!allFinite(work)) return 0;
        next = scaled(work, false);
        holds = Holds::Bytes;
        break;
      case 3:
        huffman(work, next);
        holds = Holds::Bytes;
        break;
      case 4:
        if (!allFinite(work) || !delta(work, false, next)) return 0;
        holds = Holds::Bytes;
        break;
      case 5:
        if (!allFinite(work) || !delta(work, true, next)) return 0;
        holds = Holds::Bytes;
        break;
      case 6:
        if (!allFinite(work)) return 0;
        next = scaled(work, true);
        holds = Holds::Bytes;
        break;
      case 7:
        next = runLength(work);
        holds = Holds::Bytes;
        break;
      default:
        continue;
    }
    if (next.size() > kMaxBlockSize) return 0;
    work.swap(next);
  }
  return handOut(out, work);
}

DWORD VXCodec::DeCompress(unsigned char** out, const unsigned char* const in, DWORD size, DWORD steps) {
  if (!out) return 0;
  *out = nullptr;
  if (!in && size) return 0;
  Block work(in, in + size);
  for (int k = 3; k >= 0; --k) {
    DWORD code = (steps >> (8 * k)) & 0xFF;
    if (code < 1 || code > 7) continue;
    Block next;
    bool ok = true;
    switch (code) {
      case 1:
        ok = work.size() <= kMaxBlockSize / 2;
        if (ok) next = fromFloat(work);
        break;
      case 2:
        ok = unscale(work, false, false, next);
        break;
      case 3:
        ok = unHuffman(work, next, kMaxBlockSize);
        break;
      case 4:
        ok = unscale(work, false, true, next);
        break;
      case 5:
        ok = unscale(work, true, true, next);
        break;
      case 6:
        ok = unscale(work, true, false, next);
        break;
      case 7:
        ok = unRunLength(work, next, kMaxBlockSize);
        break;
    }
    if (!ok || next.size() > kMaxBlockSize) return 0;
    work.swap(next);
  }
  return handOut(out, work);
}
