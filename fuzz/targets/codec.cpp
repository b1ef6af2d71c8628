// The spectrum codec both ways: the input's first four bytes are the step word, the rest the block. The block
// is decoded as stored data, and encoded; whatever the encoder writes must decode again with the same word.
#include "data/records/VXCodec.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  DWORD steps = 0;
  std::memcpy(&steps, data, 4);
  const unsigned char* block = data + 4;
  const DWORD n = static_cast<DWORD>(size - 4);
  VXCodec codec;
  unsigned char* out = nullptr;
  codec.DeCompress(&out, block, n, steps);
  delete[] out;
  out = nullptr;
  const DWORD packed = codec.Compress(&out, block, n, steps);
  if (out) {
    unsigned char* back = nullptr;
    codec.DeCompress(&back, out, packed, steps);
    if (!back) std::abort();  // an encoded block the decoder refuses
    delete[] back;
  }
  delete[] out;
  return 0;
}
