// ZTDataWords: the process's table between the client's attached-data pointers and the 32-bit words the toolkit
// carries per point. A pointer never travels as a truncated number: it gets a small word, the same one while it
// is in use, and the word leads back to it. Null is word 0 both ways.
//
// Every word handed to the toolkit counts as one use; the toolkit gives uses back when it destroys a point's
// data or merges two points' data into one. A word without uses leaves the table, so the table holds only what
// spectra still carry. Words are not reissued while the counter can still move on, and a reissued word is never
// one in use, so a stale word leads to null rather than to somebody else's data.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

class ZTDataWords {
 public:
  static ZTDataWords& Instance();

  // The word for `data`, counting one more use of it; 0 for null, and 0 when no word is free (the point then
  // carries no data).
  int32_t WordOf(void* data);
  // The pointer behind `word`; null for 0 or a word not in use.
  void* DataOf(int32_t word) const;
  // Gives back one use of `word` and returns its pointer (null for 0 or a word not in use).
  void* Release(int32_t word);
  // Words in use.
  size_t Size() const;

 private:
  struct Entry {
    void* data;
    uint32_t uses;
  };
  mutable std::mutex m_mutex;
  std::unordered_map<void*, int32_t> m_words;
  std::unordered_map<int32_t, Entry> m_entries;
  int32_t m_last = 0;  // the last word issued
};
