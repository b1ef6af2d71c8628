// The application's own settings: the "MainFrame" section of the user's profile, read at start-up and written back
// at exit (only once read), and the machine-wide values under HKEY_LOCAL_MACHINE\SOFTWARE\Dunmere\Korvane.
#pragma once

#include "platform/core/Profile.h"
#include "platform/core/Registry.h"

#include <array>
#include <string>
#include <vector>

namespace korvane::shell {

inline constexpr char kMachineKey[] = "SOFTWARE\\Dunmere\\Korvane";

struct AppSettings {
  std::array<int, 4> m_rcMainWindow{0, 0, 0, 0};  // left, top, right, bottom
  BOOL m_bMaximized = FALSE;
  int m_nChildTileState = 1;
  BOOL m_bChildMaximized = FALSE;
  std::string m_strDefaultDataPath;
  std::string m_strFileOpenSETFile;
  int m_nSettingsSource = 2;  // before the profile is read
  std::string m_strDefaultSETPath;
  BOOL m_bNewFeaturesEnabled = FALSE;
  int m_nDefaultSystemType = 0;
  int m_nTDCDeadTime = 10;
  BOOL m_bApplyRegistryDeadTime = FALSE;
  int m_nPeakDetectType = 1;
  std::string m_strVBAFileName = "Korvane.vba";
  std::array<std::string, 10> m_strMacroButton;
  // Processing history: keep it, the action on close, show the prompt.
  int historyEnableState = 1;
  int historyActionOnClose = 0;
  int historyDontShowAgain = 1;
  BOOL m_bProcHistoryLoaded = FALSE;

  // Reads every value; a settings source other than 1 or 2 loads as 0, a short WindowSize leaves the rest 0.
  void Load(const AppProfile& profile);
  struct Entry {
    std::string section;
    std::string key;
    std::string text;  // for string values
    int number = 0;
    bool isText = false;
  };
  // What `Save` writes, in order: nothing before `Load` ran (start-up stopped early), the history keys only once
  // loaded.
  std::vector<Entry> SaveEntries() const;
  void Save(AppProfile& profile) const;
  bool loaded() const { return loaded_; }
  void markLoaded() { loaded_ = true; }

 private:
  bool loaded_ = false;
};

// 1 and 2 are kept, any other source is 0.
int NormalizeSettingsSource(int source);
// "%d,%d,%d,%d" read leniently: missing or malformed numbers stay 0.
std::array<int, 4> ParseWindowSize(const std::string& text);

// A string (REG_SZ or REG_EXPAND_SZ, at most 1024 bytes) or DWORD value; another type empties the result and gives
// false, as does a missing key or value.
bool ReadRegistryString(HKEY root, const std::string& keyPath, const std::string& valueName, std::string& out);
bool ReadRegistryDword(HKEY root, const std::string& keyPath, const std::string& valueName, DWORD& out);

// The machine-wide values of the printed header.
int GetPrintViewTitleType();                         // 1..4 as stored, else 0
bool GetPrintViewTitle(std::string& title);          // false when missing
BOOL GetPrintViewWithInstSettings();                 // TRUE when missing
bool GetPrintViewBitmapFilename(std::string& path);  // false when missing
// HelpFileLocation, else `programFolder` + "Korvane.html" (the HTML help shipped beside the program).
std::string LocateHelpFile(const std::string& programFolder);

}  // namespace korvane::shell
