// Builds ".t2d" files for the tests straight from the published layout, with its own bitwise CRC, independent
// of the reader's code.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace t2dfixture {

// Takes the top bit first, with start value 0 and no final XOR, so the CRC of no bytes is 0.
inline uint16_t Crc16Umts(const uint8_t* p, size_t n) {
  uint16_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= static_cast<uint16_t>(p[i] << 8);
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x8005) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Writes the low byte first on any host: 0xA55A1234 over 4 bytes becomes 34 12 5A A5. The vector
// must already reach at + bytes, as nothing grows here.
inline void Put(std::vector<uint8_t>& v, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) v[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
inline void PutF64(std::vector<uint8_t>& v, size_t at, double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Put(v, at, bits, 8);
}
// Stores the CRC of bytes 2 to the end in bytes 0 and 1. It has to be the last write to a block,
// which must hold at least 2 bytes, or the length wraps.
inline void Seal(std::vector<uint8_t>& block) { Put(block, 0, Crc16Umts(block.data() + 2, block.size() - 2), 2); }

struct Record {
  uint64_t spectrumId = 77;
  uint32_t serial = 4021;
  uint16_t mode = 2, sampleType = 3, compression = 1;
  std::vector<uint8_t> samples;  // decoded bytes
  uint32_t sampleCount = 0;      // 0: derived from samples
  uint16_t eqDefault = 1, eqCurrent = 1, nDefault = 3, nCurrent = 3;
  double defaults[10] = {45.0, 1.1e-6, 2e-5};
  double current[10] = {46.0, 1.2e-6, 2e-5};
  double startTime = 1000.0, increment = 0.5;
  int32_t shots = 500, accumulations = 2, flags = 3;
};

// Sizes and version can be set wrong on purpose. recordHeaderSize changes only the declared
// number, as Build still lays out 320-byte record headers, while a trailerSize above 20 also
// lengthens the trailer itself.
struct File {
  uint16_t major = 0, minor = 1, recordHeaderSize = 320, trailerSize = 20;
  std::string provider = "Kestrel acquisition";
  uint64_t fileId = 0x1122334455667788ull;
  std::vector<Record> records;
};

// Copies the values in the host's own byte order, so T must be trivially copyable.
template <typename T>
std::vector<uint8_t> Bytes(const std::vector<T>& values) {
  std::vector<uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), values.data(), out.size());
  return out;
}

inline int SampleSizeOf(uint16_t type) { return type == 1 ? 2 : type == 4 ? 8 : 4; }

// Lays out the header, then each record header with its stored data, then the index of 8-byte
// record offsets, then the trailer. Each block but the index is sealed once its fields are in; the
// index has its CRC in the trailer.
inline std::vector<uint8_t> Build(const File& f) {
  std::vector<uint8_t> out(164, 0);
  Put(out, 2, 164, 2);
  Put(out, 4, 0xA55A1234u, 4);
  Put(out, 12, f.major, 2);
  Put(out, 14, f.minor, 2);
  Put(out, 16, f.recordHeaderSize, 2);
  Put(out, 18, f.trailerSize, 2);
  // The text field ends at byte 147, so a longer name is cut at 128 bytes and then has no
  // terminating zero.
  std::memcpy(out.data() + 20, f.provider.data(), std::min<size_t>(f.provider.size(), 128));
  Put(out, 148, f.fileId, 8);
  Seal(out);

  std::vector<uint64_t> offsets;
  for (const Record& r : f.records) {
    offsets.push_back(out.size());
    std::vector<uint8_t> stored = r.samples;
    if (r.compression != 1) {
      // compress needs room for the worst case and puts the real length into len, to which the
      // buffer is then cut.
      uLongf len = compressBound(r.samples.size());
      stored.resize(len);
      compress(stored.data(), &len, r.samples.data(), r.samples.size());
      stored.resize(len);
    }
    std::vector<uint8_t> h(320, 0);
    Put(h, 4, 0x5A5A1243u, 4);
    Put(h, 8, r.spectrumId, 8);
    Put(h, 24, r.serial, 4);
    Put(h, 28, r.mode, 2);
    Put(h, 30, r.sampleType, 2);
    Put(h, 32, r.compression, 2);
    // Taken over the decoded samples, so a raw and a compressed record of the same data carry the
    // same CRC.
    Put(h, 34, Crc16Umts(r.samples.data(), r.samples.size()), 2);
    // A nonzero sampleCount is written as given, which lets a test contradict the data. Otherwise
    // 4000 bytes of type 3 give 4000 / 4 = 1000.
    Put(h, 36, r.sampleCount ? r.sampleCount : r.samples.size() / SampleSizeOf(r.sampleType), 4);
    Put(h, 40, stored.size(), 4);
    PutF64(h, 44, r.startTime);
    PutF64(h, 52, r.increment);
    PutF64(h, 68, 12345.0);
    PutF64(h, 76, 0.25);
    PutF64(h, 84, 999.0);
    Put(h, 92, static_cast<uint32_t>(r.shots), 4);
    Put(h, 96, static_cast<uint32_t>(r.accumulations), 4);
    Put(h, 100, r.eqDefault, 2);
    Put(h, 102, r.nDefault, 2);
    for (int i = 0; i < 10; ++i) PutF64(h, 104 + 8 * i, r.defaults[i]);
    Put(h, 184, r.eqCurrent, 2);
    Put(h, 186, r.nCurrent, 2);
    for (int i = 0; i < 10; ++i) PutF64(h, 188 + 8 * i, r.current[i]);
    for (int i = 0; i < 6; ++i) PutF64(h, 268 + 8 * i, 10.0 + i);
    Put(h, 316, static_cast<uint32_t>(r.flags), 4);
    Seal(h);
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), stored.begin(), stored.end());
  }
  const uint64_t indexOffset = out.size();
  std::vector<uint8_t> index(8 * offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) Put(index, 8 * i, offsets[i], 8);
  out.insert(out.end(), index.begin(), index.end());
  // The fields fill 20 bytes, so a smaller declared size still gets a 20-byte block to write into.
  std::vector<uint8_t> trailer(f.trailerSize < 20 ? 20 : f.trailerSize, 0);
  Put(trailer, 2, 0x5AA54321u, 4);
  Put(trailer, 6, Crc16Umts(index.data(), index.size()), 2);
  Put(trailer, 8, offsets.size(), 4);
  Put(trailer, 12, indexOffset, 8);
  Seal(trailer);
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

}  // namespace t2dfixture
