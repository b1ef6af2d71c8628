/*
 * Codes bytes with a Huffman tree that both directions build from the same table of 8-bit counts.
 * Compress counts and scales the bytes, stores the table, builds the tree, derives the codes and
 * writes them with an end code; Expand reads the table, builds the same tree and walks it. The
 * steps share nodes_, and BuildTree clears the counts it merges, so the table must be written
 * before it runs.
 */
#include "data/records/VXHuffman.h"

void VXHuffman::Reset() {
  for (auto& n : nodes_) n = Node{};
  for (auto& c : codes_) c = Code{};
}

void VXHuffman::Compress(const unsigned char* data, VXBitBuffer& out, DWORD size) {
  Reset();
  uint32_t counts[256] = {};
  CountBytes(data, size, counts);
  ScaleCounts(counts);
  OutputCounts(out);
  int root = BuildTree();
  ConvertTreeToCode(0, 0, root);
  CompressData(data, size, out);
}

BOOL VXHuffman::Expand(VXBitBuffer& in, VXBitBuffer& out, size_t maxOutput) {
  Reset();
  if (!InputCounts(in)) return FALSE;
  int root = BuildTree();
  if (root <= kEndOfStream) return FALSE;  // fewer than two symbols: no code at all
  return ExpandData(in, out, root, maxOutput) ? TRUE : FALSE;
}

void VXHuffman::CountBytes(const unsigned char* data, DWORD size, uint32_t* counts) {
  for (DWORD i = 0; i < size; ++i) ++counts[data[i]];
}

void VXHuffman::ScaleCounts(const uint32_t* countsIn) {
  uint32_t counts[256];
  uint32_t max = 0;
  for (int i = 0; i < 256; ++i) {
    counts[i] = countsIn[i];
    if (counts[i] > max) max = counts[i];
  }
  // Empty input gets a count for byte 0, since a tree needs a second leaf beside the end code.
  if (max == 0) {
    counts[0] = 1;
    max = 1;
  }
  // Brings the counts below 255 so that they fit 8 bits: a maximum of 1000 gives divisor 4 and
  // count 250. Bytes that occur keep at least 1, or they would get no code.
  uint32_t divisor = max / 255 + 1;
  for (int i = 0; i < 256; ++i) {
    nodes_[i].count = counts[i] / divisor;
    if (nodes_[i].count == 0 && counts[i] != 0) nodes_[i].count = 1;
  }
  nodes_[kEndOfStream].count = 1;
}

void VXHuffman::OutputCounts(VXBitBuffer& out) {
  int first = 0;
  while (first < 255 && nodes_[first].count == 0) ++first;
  int next = 0;
  for (; first < 256; first = next) {
    int last = first + 1;
    for (;;) {
      for (; last < 256; ++last)
        if (nodes_[last].count == 0) break;
      --last;
      for (next = last + 1; next < 256; ++next)
        if (nodes_[next].count != 0) break;
      // Up to two zero counts are stored inside a run, as a new run costs two bytes for its
      // bounds: 65 and 68 share a run, 65 and 69 do not.
      if (next > 255 || next - last > 3) break;
      last = next;
    }
    out.OutputBits(static_cast<DWORD>(first), 8);
    out.OutputBits(static_cast<DWORD>(last), 8);
    for (int i = first; i <= last; ++i) out.OutputBits(nodes_[i].count, 8);
  }
  // Only the first run can start at 0, so a 0 in this place ends the table.
  out.OutputBits(0, 8);
}

bool VXHuffman::InputCounts(VXBitBuffer& in) {
  int first = static_cast<int>(in.InputBits(8));
  int last = static_cast<int>(in.InputBits(8));
  for (;;) {
    if (last < first || in.Overrun()) return false;
    for (int i = first; i <= last; ++i) nodes_[i].count = in.InputBits(8);
    first = static_cast<int>(in.InputBits(8));
    if (in.Overrun()) return false;
    if (first == 0) break;
    last = static_cast<int>(in.InputBits(8));
  }
  nodes_[kEndOfStream].count = 1;
  return true;
}

// Merges the two smallest counts until one node is left. Three bytes of value 65 give counts 3 and
// 1: the end code is smallest, becomes child0 and gets code 0, and byte 65 gets code 1.
int VXHuffman::BuildTree() {
  nodes_[kSentinel].count = 0xFFFF;
  int nextFree = kEndOfStream + 1;
  for (; nextFree < kSentinel; ++nextFree) {
    // The strict comparisons below give ties to the lower index. Sums stay under the sentinel's
    // 65535, since 256 counts of 255 and the end code's 1 make 65281.
    int min1 = kSentinel, min2 = kSentinel;
    for (int i = 0; i < nextFree; ++i) {
      if (nodes_[i].count == 0) continue;
      if (nodes_[i].count < nodes_[min1].count) {
        min2 = min1;
        min1 = i;
      } else if (nodes_[i].count < nodes_[min2].count) {
        min2 = i;
      }
    }
    if (min2 == kSentinel) break;
    nodes_[nextFree].count = nodes_[min1].count + nodes_[min2].count;
    nodes_[min1].savedCount = nodes_[min1].count;
    nodes_[min1].count = 0;
    nodes_[min2].savedCount = nodes_[min2].count;
    nodes_[min2].count = 0;
    nodes_[nextFree].child0 = static_cast<uint32_t>(min1);
    nodes_[nextFree].child1 = static_cast<uint32_t>(min2);
  }
  // nextFree is the first unused node here, so the root is the one before it.
  --nextFree;
  nodes_[nextFree].savedCount = nodes_[nextFree].count;
  return nextFree;
}

void VXHuffman::ConvertTreeToCode(uint32_t code, uint32_t bits, int node) {
  if (node <= kEndOfStream) {
    codes_[node].code = code;
    codes_[node].bits = bits;
    return;
  }
  ConvertTreeToCode(code << 1, bits + 1, static_cast<int>(nodes_[node].child0));
  ConvertTreeToCode((code << 1) | 1u, bits + 1, static_cast<int>(nodes_[node].child1));
}

void VXHuffman::CompressData(const unsigned char* data, DWORD size, VXBitBuffer& out) {
  for (DWORD i = 0; i < size; ++i) out.OutputBits(codes_[data[i]].code, codes_[data[i]].bits);
  out.OutputBits(codes_[kEndOfStream].code, codes_[kEndOfStream].bits);
}

bool VXHuffman::ExpandData(VXBitBuffer& in, VXBitBuffer& out, int root, size_t maxOutput) {
  // The first 8 bits of every code are resolved by a table: the node they lead to and how many they use.
  struct Step {
    uint16_t node;
    uint8_t bits;
  };
  Step table[256];
  for (unsigned int pattern = 0; pattern < 256; ++pattern) {
    int node = root;
    uint8_t bits = 0;
    while (bits < 8 && node > kEndOfStream) {
      node = static_cast<int>((pattern >> (7 - bits)) & 1u ? nodes_[node].child1 : nodes_[node].child0);
      ++bits;
    }
    table[pattern] = {static_cast<uint16_t>(node), bits};
  }
  size_t written = 0;
  for (;;) {
    // The peek consumes nothing; only the bits this code used are skipped, as the rest belong to
    // the next one.
    const Step& step = table[in.PeekByte()];
    in.SkipBits(step.bits);
    int node = step.node;
    while (node > kEndOfStream && !in.Overrun())
      node = static_cast<int>(in.InputBit() ? nodes_[node].child1 : nodes_[node].child0);
    // Tested before the end code, so that bits beyond the input cannot pass for one.
    if (in.Overrun()) return false;
    if (node == kEndOfStream) return true;
    if (++written > maxOutput) return false;
    out.OutputBits(static_cast<DWORD>(node), 8);
  }
}
