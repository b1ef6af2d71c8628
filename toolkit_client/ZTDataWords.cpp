/*
 * Keeps two maps in step under one mutex: pointer to word, and word to pointer with its use count.
 * WordOf adds a use, Release takes one back, and DataOf only looks.
 */
#include "toolkit_client/ZTDataWords.h"

#include <limits>

ZTDataWords& ZTDataWords::Instance() {
  static ZTDataWords table;
  return table;
}

int32_t ZTDataWords::WordOf(void* data) {
  if (!data) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  if (auto it = m_words.find(data); it != m_words.end()) {
    Entry& entry = m_entries.at(it->second);
    // Refusing at the maximum keeps the count from wrapping to 0 while uses remain.
    if (entry.uses == std::numeric_limits<uint32_t>::max()) return 0;
    ++entry.uses;
    return it->second;
  }
  constexpr auto kLastWord = std::numeric_limits<int32_t>::max();
  // With every word taken, the search below would never end.
  if (m_entries.size() >= static_cast<size_t>(kLastWord)) return 0;
  // After the last word the count starts over, skipping the words still in use.
  int32_t word = m_last;
  // 2147483647 is followed by 1, so 0 stays reserved for null.
  do word = word == kLastWord ? 1 : word + 1;
  while (m_entries.count(word) != 0);
  m_last = word;
  m_entries.emplace(word, Entry{data, 1});
  m_words.emplace(data, word);
  return word;
}

void* ZTDataWords::DataOf(int32_t word) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_entries.find(word);
  return it == m_entries.end() ? nullptr : it->second.data;
}

void* ZTDataWords::Release(int32_t word) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_entries.find(word);
  if (it == m_entries.end()) return nullptr;
  void* data = it->second.data;
  if (--it->second.uses == 0) {
    // Both maps drop the pair together, so the same pointer later gets a fresh entry.
    m_words.erase(data);
    m_entries.erase(it);
  }
  return data;
}

size_t ZTDataWords::Size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_entries.size();
}
