#include "toolkit_client/ZTDataWords.h"

#include <limits>

ZTDataWords& ZTDataWords::Instance() {
  static ZTDataWords table;
  return table;
}

int32_t ZTDataWords::WordOf(void* data) {
  if (!data) return 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_words.find(data);
  if (it != m_words.end()) return it->second;
  if (m_data.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
  m_data.push_back(data);
  const auto word = static_cast<int32_t>(m_data.size());
  m_words.emplace(data, word);
  return word;
}

void* ZTDataWords::DataOf(int32_t word) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (word <= 0 || static_cast<size_t>(word) > m_data.size()) return nullptr;
  return m_data[static_cast<size_t>(word) - 1];
}
