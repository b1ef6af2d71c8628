/*
 * Carries the main frame's settings between an AppProfile and the fields of AppSettings, and reads
 * machine-wide print and help settings directly from the registry. Load fills the fields and sets
 * the flags SaveEntries checks, so saving without loading first writes nothing. SaveEntries turns
 * the fields into an ordered list of typed entries, which Save writes out one by one. The registry
 * getters share two readers that check the stored type and return false on failure; what a missing
 * value means is settled by their callers.
 */
#include "app/shell/logic/AppSettings.h"

#include "platform/core/Crt.h"

#include <cstdlib>

namespace korvane::shell {

namespace {
constexpr char kSection[] = "MainFrame";
constexpr char kHistorySection[] = "MainFrame\\ProcHistory";
}  // namespace

// Only 1 and 2 pass unchanged; -1 or 7 becomes 0.
int NormalizeSettingsSource(int source) { return source == 1 || source == 2 ? source : 0; }

// "10,20,800,600" fills all four numbers. "10,20,x,5" gives 10,20,0,0, because parsing ends at the
// first piece that doesn't start with a number. Pieces after the fourth are ignored.
std::array<int, 4> ParseWindowSize(const std::string& text) {
  std::array<int, 4> r{0, 0, 0, 0};
  size_t start = 0;
  // `start` may equal the length after a trailing comma: "10," leaves start at 3, where substr
  // still gives an empty piece and strtol then ends the loop.
  for (int i = 0; i < 4 && start <= text.size(); ++i) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = text.substr(start, comma - start);
    char* end = nullptr;
    const long v = std::strtol(piece.c_str(), &end, 10);
    if (end == piece.c_str()) break;  // not a number: this and the rest stay 0
    r[static_cast<size_t>(i)] = static_cast<int>(v);
    start = comma + 1;
    if (comma == text.size()) break;
  }
  return r;
}

void AppSettings::Load(const AppProfile& p) {
  m_rcMainWindow = ParseWindowSize(p.GetProfileString(kSection, "WindowSize", "0,0,0,0"));
  m_bMaximized = static_cast<int>(p.GetProfileInt(kSection, "Maximized", 0));
  m_nChildTileState = static_cast<int>(p.GetProfileInt(kSection, "ChildTileState", 1));
  m_bChildMaximized = static_cast<int>(p.GetProfileInt(kSection, "ChildMaximized", 0));
  m_strDefaultDataPath = p.GetProfileString(kSection, "DefaultDataPath", "");
  m_strFileOpenSETFile = p.GetProfileString(kSection, "FileOpenSETFile", "");
  m_nSettingsSource = NormalizeSettingsSource(static_cast<int>(p.GetProfileInt(kSection, "SETFilePreference", 0)));
  m_strDefaultSETPath = p.GetProfileString(kSection, "DefaultSETPath", "");
  m_bNewFeaturesEnabled = static_cast<int>(p.GetProfileInt(kSection, "NewFeaturesEnabled", 0));
  m_nDefaultSystemType = static_cast<int>(p.GetProfileInt(kSection, "DefaultSystemType", 0));
  m_nTDCDeadTime = static_cast<int>(p.GetProfileInt(kSection, "TDCDeadTime", 10));
  m_bApplyRegistryDeadTime = static_cast<int>(p.GetProfileInt(kSection, "ApplyRegistryDeadTime", 0));
  m_nPeakDetectType = static_cast<int>(p.GetProfileInt(kSection, "PeakDetectType", 1));
  m_strVBAFileName = p.GetProfileString(kSection, "VBAFileName", "Korvane.vba");
  // Key names count from 1, so element 0 is Macro1. SaveEntries must use the same numbering.
  for (size_t i = 0; i < m_strMacroButton.size(); ++i)
    m_strMacroButton[i] = p.GetProfileString(kSection, StringPrintf("Macro%d", static_cast<int>(i) + 1).c_str(), "");
  historyEnableState = static_cast<int>(p.GetProfileInt(kHistorySection, "EnableState", 1));
  historyActionOnClose = static_cast<int>(p.GetProfileInt(kHistorySection, "ActionOnClose", 0));
  historyDontShowAgain = static_cast<int>(p.GetProfileInt(kHistorySection, "DontShowAgain", 1));
  m_bProcHistoryLoaded = TRUE;
  loaded_ = true;
}

// Some values that Load reads, such as TDCDeadTime and VBAFileName, are not in this list, so
// changing their fields does not change the profile.
std::vector<AppSettings::Entry> AppSettings::SaveEntries() const {
  std::vector<Entry> out;
  if (!loaded_) return out;
  auto text = [&out](const char* section, std::string key, std::string value) {
    out.push_back(Entry{section, std::move(key), std::move(value), 0, true});
  };
  auto number = [&out](const char* section, std::string key, int value) {
    out.push_back(Entry{section, std::move(key), {}, value, false});
  };
  const auto& r = m_rcMainWindow;
  // The same comma-separated form that ParseWindowSize reads.
  text(kSection, "WindowSize", StringPrintf("%d,%d,%d,%d", r[0], r[1], r[2], r[3]));
  number(kSection, "Maximized", m_bMaximized);
  number(kSection, "ChildTileState", m_nChildTileState);
  number(kSection, "ChildMaximized", m_bChildMaximized);
  text(kSection, "DefaultDataPath", m_strDefaultDataPath);
  text(kSection, "DefaultSETPath", m_strDefaultSETPath);
  number(kSection, "SETFilePreference", m_nSettingsSource);
  text(kSection, "FileOpenSETFile", m_strFileOpenSETFile);
  for (size_t i = 0; i < m_strMacroButton.size(); ++i)
    text(kSection, StringPrintf("Macro%d", static_cast<int>(i) + 1), m_strMacroButton[i]);
  if (m_bProcHistoryLoaded) {
    number(kHistorySection, "EnableState", historyEnableState);
    number(kHistorySection, "ActionOnClose", historyActionOnClose);
    number(kHistorySection, "DontShowAgain", historyDontShowAgain);
  }
  return out;
}

void AppSettings::Save(AppProfile& profile) const {
  for (const Entry& e : SaveEntries()) {
    if (e.isText)
      profile.WriteProfileString(e.section.c_str(), e.key.c_str(), e.text.c_str());
    else
      profile.WriteProfileInt(e.section.c_str(), e.key.c_str(), e.number);
  }
}

// `out` is cleared first, so it is empty after a failure. A value over 1024 bytes doesn't fit the
// buffer and counts as a failure. REG_EXPAND_SZ text is returned with its %variables% unexpanded.
bool ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName, std::string& out) {
  out.clear();
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[1024] = {};
  DWORD size = sizeof(buffer);
  DWORD type = REG_NONE;
  const LONG rc = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  // The size includes any stored terminator, and registry text may lack one, so trailing zeros are
  // stripped: "abc" stored in 4 bytes gives length 3.
  size_t n = size;
  while (n > 0 && buffer[n - 1] == 0) --n;
  out.assign(reinterpret_cast<const char*>(buffer), n);
  return true;
}

bool ReadRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD& out) {
  out = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[1024] = {};
  DWORD size = sizeof(buffer);
  DWORD type = REG_NONE;
  const LONG rc = RegQueryValueExA(key, valueName.c_str(), nullptr, &type, buffer, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != 4) return false;
  // Lowest byte first: 10, 1, 0, 0 gives 266. The top byte is widened to DWORD before the shift so
  // that 128 or more doesn't run into the sign bit of an int.
  out = static_cast<DWORD>(buffer[0] | (buffer[1] << 8) | (buffer[2] << 16) | (static_cast<DWORD>(buffer[3]) << 24));
  return true;
}

// Only 1 to 4 are accepted; a stored 5 gives 0, just like a missing value.
int GetPrintViewTitleType() {
  DWORD v = 0;
  if (!ReadRegistryDword(HKEY_LOCAL_MACHINE, kMachineKey, "PrintViewTitleType", v)) return 0;
  return v >= 1 && v <= 4 ? static_cast<int>(v) : 0;
}

bool GetPrintViewTitle(std::string& title) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, "PrintViewTitle", title);
}

// Settings are printed unless the registry holds an explicit 0; a missing or wrongly typed value
// gives TRUE.
BOOL GetPrintViewWithInstSettings() {
  DWORD v = 0;
  if (!ReadRegistryDword(HKEY_LOCAL_MACHINE, kMachineKey, "PrintViewWithInstSettings", v)) return TRUE;
  return v != 0 ? TRUE : FALSE;
}

bool GetPrintViewBitmapFilename(std::string& path) {
  return ReadRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, "PrintViewBitmapFilename", path);
}

// The fallback joins the names without a separator, so `programFolder` must end with one.
std::string LocateHelpFile(const std::string& programFolder) {
  std::string path;
  if (ReadRegistryString(HKEY_LOCAL_MACHINE, kMachineKey, "HelpFileLocation", path)) return path;
  return programFolder + "Korvane.html";
}

}  // namespace korvane::shell
