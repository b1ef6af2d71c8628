// The static Huffman code of the spectrum codec: a table of scaled byte counts followed by the codes. The tree
// depends only on the count table, and every tie-break of its construction is part of the stored format.
#pragma once

#include <cstdint>

#include "data/records/VXBitBuffer.h"
#include "platform/core/WinTypes.h"

class VXHuffman {
 public:
  void Compress(const unsigned char* data, VXBitBuffer& out, DWORD size);
  // Decodes up to the end-of-stream code. False for a damaged stream (bad count table, input ending before the
  // end code) or when the output would exceed maxOutput bytes.
  BOOL Expand(VXBitBuffer& in, VXBitBuffer& out, size_t maxOutput = SIZE_MAX);

 private:
  static constexpr int kEndOfStream = 256;
  static constexpr int kSentinel = 513;
  struct Node {
    uint32_t count = 0;
    uint32_t savedCount = 0;
    uint32_t child0 = 0;
    uint32_t child1 = 0;
  };
  struct Code {
    uint32_t code = 0;
    uint32_t bits = 0;
  };

  void Reset();
  void CountBytes(const unsigned char* data, DWORD size, uint32_t* counts);
  void ScaleCounts(const uint32_t* counts);
  void OutputCounts(VXBitBuffer& out);
  bool InputCounts(VXBitBuffer& in);
  int BuildTree();
  void ConvertTreeToCode(uint32_t code, uint32_t bits, int node);
  void CompressData(const unsigned char* data, DWORD size, VXBitBuffer& out);
  bool ExpandData(VXBitBuffer& in, VXBitBuffer& out, int root, size_t maxOutput);

  Node nodes_[514];
  Code codes_[257];
};
