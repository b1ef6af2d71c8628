// The codec of stored spectra: a chain of up to four steps named by the bytes of a 32-bit step word (least
// significant first): 1 doubles to floats, 2 scaled 16-bit, 3 Huffman, 4 delta 16-bit, 5 delta 22-bit,
// 6 scaled 22-bit, 7 run length; 0 ends the chain, other codes are no step. Writers store the step word beside
// the block and pass the same word to DeCompress.
//
// Both operations return the size of a new block, handed out through the first argument and freed by the
// caller with delete[]. They return 0 with a null block when they fail: DeCompress for a damaged block (a size
// or count table that does not fit, a code stream without its end) or a result beyond kMaxBlockSize; Compress
// for a block it could not read back: a value that is not finite for the quantising steps (2, 4, 5, 6), data
// step 4 cannot represent, a step that does not fit what the one before it gave (a value step after a step that
// gave integers or codes, part of a value left over), a step after a 0 code, or more than kMaxBlockSize bytes in
// or between the steps (see VXCodec.cpp).
#pragma once

#include <cstdint>

#include "platform/core/WinTypes.h"

class VXCodec {
 public:
  static constexpr DWORD kMaxBlockSize = 0x10000000;  // 256 MB: far above any stored spectrum

  DWORD Compress(unsigned char** out, const unsigned char* const in, DWORD size, DWORD steps);
  DWORD DeCompress(unsigned char** out, const unsigned char* const in, DWORD size, DWORD steps);
};
