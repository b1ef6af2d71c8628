#include "platform/ui/core/StringTable.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace korvane::ui {

namespace {
struct Table {
  std::mutex mutex;
  std::unordered_map<UINT, std::string> strings;
};
Table& table() {
  static Table* t = new Table;  // modules register from static initialisers of their own
  return *t;
}
}  // namespace

bool RegisterString(UINT id, std::string_view text) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto [it, added] = t.strings.emplace(id, std::string(text));
  if (added || it->second == text) return true;
  std::fprintf(stderr, "string %u registered with two texts: \"%s\" and \"%.*s\"\n", id, it->second.c_str(),
               static_cast<int>(text.size()), text.data());
  return false;
}

bool RegisterStrings(std::initializer_list<std::pair<UINT, const char*>> entries) {
  bool ok = true;
  for (const auto& [id, text] : entries) ok = RegisterString(id, text) && ok;
  return ok;
}

std::string LoadString(UINT id) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.strings.find(id);
  return it == t.strings.end() ? std::string() : it->second;
}

bool HasString(UINT id) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  return t.strings.count(id) != 0;
}

std::array<std::string, 7> SplitDocString(std::string_view text) {
  std::array<std::string, 7> fields;
  size_t start = 0;
  for (size_t i = 0; i < fields.size() && start <= text.size(); ++i) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    fields[i] = std::string(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

CommandString SplitCommandString(std::string_view text) {
  const size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return {std::string(text), {}};
  return {std::string(text.substr(0, nl)), std::string(text.substr(nl + 1))};
}

}  // namespace korvane::ui
