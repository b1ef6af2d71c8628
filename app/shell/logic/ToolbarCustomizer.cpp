#include "app/shell/logic/ToolbarCustomizer.h"

#include <algorithm>
#include <charconv>

namespace korvane::shell {

namespace {
bool Offered(UINT id) {
  for (const ToolbarSpec& group : CustomizeToolbars())
    if (std::find(group.buttons.begin(), group.buttons.end(), id) != group.buttons.end()) return true;
  return false;
}

// No separator at either end and none doubled.
void TidySeparators(std::vector<UINT>& b) {
  std::vector<UINT> out;
  for (UINT id : b) {
    if (id == kSeparator && (out.empty() || out.back() == kSeparator)) continue;
    out.push_back(id);
  }
  while (!out.empty() && out.back() == kSeparator) out.pop_back();
  b = std::move(out);
}
}  // namespace

std::string FormatButtons(const std::vector<UINT>& buttons) {
  std::string out;
  for (UINT id : buttons) {
    if (!out.empty()) out += ',';
    out += std::to_string(id);
  }
  return out;
}

std::optional<std::vector<UINT>> ParseButtons(const std::string& text) {
  std::vector<UINT> out;
  if (text.empty()) return out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    UINT id = 0;
    const auto r = std::from_chars(p, end, id);
    if (r.ec != std::errc() || (id != kSeparator && !Offered(id))) return std::nullopt;
    p = r.ptr;
    if (p < end) {
      if (*p != ',' || p + 1 == end) return std::nullopt;
      ++p;
    }
    out.push_back(id);
  }
  return out;
}

ToolbarCustomizer::ToolbarCustomizer(std::vector<ToolbarSpec> bars, std::vector<ToolbarSpec> defaults)
    : bars_(std::move(bars)), defaults_(std::move(defaults)) {}

void ToolbarCustomizer::SetVisible(int bar, bool visible) {
  if (ValidBar(bar)) bars_[static_cast<size_t>(bar)].visible = visible;
}

void ToolbarCustomizer::Reset(int bar) {
  if (!ValidBar(bar) || bar >= static_cast<int>(defaults_.size())) return;
  bars_[static_cast<size_t>(bar)].buttons = defaults_[static_cast<size_t>(bar)].buttons;
}

std::vector<std::string> ToolbarCustomizer::GroupNames() {
  std::vector<std::string> names;
  for (const ToolbarSpec& g : CustomizeToolbars()) names.push_back(g.title);
  return names;
}

std::vector<UINT> ToolbarCustomizer::GroupCommands(int group) {
  const std::vector<ToolbarSpec> groups = CustomizeToolbars();
  std::vector<UINT> out;
  if (group < 0 || group >= static_cast<int>(groups.size())) return out;
  for (UINT id : groups[static_cast<size_t>(group)].buttons)
    if (id != kSeparator) out.push_back(id);
  return out;
}

bool ToolbarCustomizer::AddButton(int bar, UINT id) {
  if (!ValidBar(bar) || id == kSeparator || !Offered(id)) return false;
  std::vector<UINT>& b = bars_[static_cast<size_t>(bar)].buttons;
  if (std::find(b.begin(), b.end(), id) != b.end()) return false;
  b.push_back(id);
  return true;
}

void ToolbarCustomizer::RemoveButton(int bar, int index) {
  if (!ValidBar(bar)) return;
  std::vector<UINT>& b = bars_[static_cast<size_t>(bar)].buttons;
  if (index < 0 || index >= static_cast<int>(b.size())) return;
  b.erase(b.begin() + index);
  TidySeparators(b);
}

}  // namespace korvane::shell
