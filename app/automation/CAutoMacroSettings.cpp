#include "app/automation/CAutoMacroSettings.h"

#include <algorithm>

namespace korvane::automation {
namespace {
const char kSection[] = "MainFrame";
}  // namespace

void CAutoMacroSettings::Read(const AppProfile& profile) {
  list_.clear();
  list_.push_back(profile.GetProfileString(kSection, "AutoMacroOpen", ""));
  openOn_ = static_cast<int>(profile.GetProfileInt(kSection, "AutoMacroOpenOn", 0));
  list_.push_back(profile.GetProfileString(kSection, "AutoMacroClose", ""));
  closeOn_ = static_cast<int>(profile.GetProfileInt(kSection, "AutoMacroCloseOn", 0));
  read_ = true;
}

void CAutoMacroSettings::Write(AppProfile& profile) const {
  if (!read_) return;
  const char* open = GetOpenMacro();
  const char* close = GetCloseMacro();
  profile.WriteProfileString(kSection, "AutoMacroOpen", open ? open : "");
  profile.WriteProfileInt(kSection, "AutoMacroOpenOn", openOn_);
  profile.WriteProfileString(kSection, "AutoMacroClose", close ? close : "");
  profile.WriteProfileInt(kSection, "AutoMacroCloseOn", closeOn_);
}

void CAutoMacroSettings::Set(size_t index, const char* name) {
  const std::string text = name ? name : "";
  if (index < list_.size())
    list_[index] = text;
  else
    list_.push_back(text);
}

bool CAutoMacroSettings::Validate(const std::vector<std::string>& macroNames) {
  bool answer = true;
  const auto check = [&](size_t index, int& on) {
    const char* name = index == 0 ? GetOpenMacro() : GetCloseMacro();
    if (!name || !*name) {
      on = 0;
      return;
    }
    if (std::find(macroNames.begin(), macroNames.end(), std::string(name)) != macroNames.end()) return;
    on = 0;
    list_[index].clear();
    answer = false;
  };
  check(0, openOn_);
  check(1, closeOn_);
  return answer;
}

}  // namespace korvane::automation
