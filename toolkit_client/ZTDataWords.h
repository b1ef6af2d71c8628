// ZTDataWords: the process's table between the client's attached-data pointers and the 32-bit words the toolkit
// carries per point. A pointer never travels as a truncated number: it gets a small word, the same one every time,
// and the word leads back to it. Null is word 0 both ways.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class ZTDataWords {
public:
  static ZTDataWords& Instance();

  // The word for `data`; 0 for null, and 0 when the table is full (the point then carries no data).
  int32_t WordOf(void* data);
  // The pointer behind `word`; null for 0 or a word this table never gave out.
  void* DataOf(int32_t word) const;

private:
  mutable std::mutex m_mutex;
  std::unordered_map<void*, int32_t> m_words;
  std::vector<void*> m_data;  // word w names m_data[w - 1]
};
