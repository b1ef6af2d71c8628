#include "platform/com/MessageTable.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace korvane::com {
namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::vector<const MessageTable*>& Registry() {
  static std::vector<const MessageTable*> tables;
  return tables;
}

std::string FillInserts(const std::string& text, std::initializer_list<std::string_view> inserts) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == '%') {
        out.push_back('%');
        ++i;
        continue;
      }
      if (next >= '1' && next <= '9') {
        const size_t index = static_cast<size_t>(next - '1');
        if (index < inserts.size()) {
          out.append(*(inserts.begin() + index));
          ++i;
          continue;
        }
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

MessageTable::MessageTable(std::string module, std::initializer_list<std::pair<HRESULT, const char*>> entries,
                           WORD language)
    : module_(std::move(module)), language_(language) {
  for (const auto& [hr, text] : entries) texts_[hr] = text;
}

const std::string* MessageTable::Find(HRESULT hr) const {
  auto it = texts_.find(hr);
  return it == texts_.end() ? nullptr : &it->second;
}

std::optional<std::string> MessageTable::Format(HRESULT hr, std::initializer_list<std::string_view> inserts) const {
  const std::string* text = Find(hr);
  if (!text) return std::nullopt;
  return FillInserts(*text, inserts);
}

void MessageTable::Register(const MessageTable* table) {
  std::lock_guard lock(RegistryMutex());
  auto& tables = Registry();
  if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
}

void MessageTable::Unregister(const MessageTable* table) {
  std::lock_guard lock(RegistryMutex());
  auto& tables = Registry();
  tables.erase(std::remove(tables.begin(), tables.end(), table), tables.end());
}

std::optional<std::string> MessageTable::Lookup(HRESULT hr, std::initializer_list<std::string_view> inserts) {
  std::lock_guard lock(RegistryMutex());
  for (const MessageTable* table : Registry())
    if (auto text = table->Format(hr, inserts)) return text;
  return std::nullopt;
}

}  // namespace korvane::com
