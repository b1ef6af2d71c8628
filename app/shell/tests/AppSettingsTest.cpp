/*
 * Checks how AppSettings loads and saves the user's profile, and how the print and help getters
 * read the machine-wide key. Each test creates a TempRegistry before it touches any value, writes
 * raw values through AppProfile or SetMachineValue, and then reads them through the code under
 * test. The stored values include short, malformed, out-of-range and wrongly typed ones, which
 * must end in defaults or partial results.
 */
#include "app/shell/logic/AppSettings.h"

#include "platform/ui/testing/TempRegistry.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

using korvane::ui::testing::TempRegistry;

// Stores the bytes exactly as given, under any type, so a test can pair a name with a type its
// reader does not expect. No terminator is added: callers append '\0' to strings themselves. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void SetMachineValue(const char* name, DWORD type, const std::string& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kMachineKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

// The four bytes of a REG_DWORD, lowest first: 0x01020304 becomes 04 03 02 01. The braces build
// the string from single characters, so zero bytes are kept.
std::string Dword(DWORD v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

TEST(AppSettingsTest, LoadsDefaultsAndMendsStoredValues) {
  TempRegistry registry;
  AppProfile profile("Dunmere", "Korvane");
  AppSettings defaults;
  defaults.Load(profile);
  EXPECT_EQ(defaults.m_rcMainWindow, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(defaults.m_nChildTileState, 1);
  EXPECT_EQ(defaults.m_nSettingsSource, 0);
  EXPECT_EQ(defaults.m_nTDCDeadTime, 10);
  EXPECT_EQ(defaults.m_nPeakDetectType, 1);
  EXPECT_EQ(defaults.m_strVBAFileName, "Korvane.vba");
  EXPECT_EQ(defaults.historyEnableState, 1);
  EXPECT_EQ(defaults.historyDontShowAgain, 1);

  struct Case {
    const char* windowSize;
    int source;
    std::array<int, 4> wantRect;
    int wantSource;
  } cases[] = {
      {"1,2,3", 3, {1, 2, 3, 0}, 0},
      {"10,20,30,40", 2, {10, 20, 30, 40}, 2},
      {"5,x,7,8", 1, {5, 0, 0, 0}, 1},
      {"", -1, {0, 0, 0, 0}, 0},
  };
  for (const Case& c : cases) {
    profile.WriteProfileString("MainFrame", "WindowSize", c.windowSize);
    profile.WriteProfileInt("MainFrame", "SETFilePreference", c.source);
    // A fresh object each time, so no number from the previous case can fill a gap in this one.
    AppSettings s;
    s.Load(profile);
    EXPECT_EQ(s.m_rcMainWindow, c.wantRect) << c.windowSize;
    EXPECT_EQ(s.m_nSettingsSource, c.wantSource) << c.source;
  }
}

TEST(AppSettingsTest, WritesInOrderAndOnlyOnceRead) {
  TempRegistry registry;
  AppProfile profile("Dunmere", "Korvane");
  profile.WriteProfileString("MainFrame", "WindowSize", "7,7,7,7");
  profile.WriteProfileInt("MainFrame\\ProcHistory", "ActionOnClose", 1);
  AppSettings early;  // start-up stopped before the profile was read
  EXPECT_TRUE(early.SaveEntries().empty());
  // Saving settings that were never loaded must write nothing; otherwise the defaults would
  // replace the user's stored window size.
  early.Save(profile);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "WindowSize"), "7,7,7,7");
  // "unset" is the fallback handed in, so getting it back shows that the value does not exist, not
  // that it is empty.
  EXPECT_EQ(profile.GetProfileString("MainFrame", "Maximized", "unset"), "unset");

  AppSettings s;
  s.Load(profile);
  s.m_rcMainWindow = {1, 2, 3, 4};
  s.m_nSettingsSource = 2;
  // The array counts from 0 and the value names from 1, so index 9 is stored as "Macro10".
  s.m_strMacroButton[9] = "Last";
  std::vector<std::string> keys;
  // Only the key names are compared, without their sections. Comparing whole vectors fixes the
  // order and the count: 8 window and file values, 10 macros and 3 history values.
  for (const auto& e : s.SaveEntries()) keys.push_back(e.key);
  const std::vector<std::string> want = {"WindowSize",
                                         "Maximized",
                                         "ChildTileState",
                                         "ChildMaximized",
                                         "DefaultDataPath",
                                         "DefaultSETPath",
                                         "SETFilePreference",
                                         "FileOpenSETFile",
                                         "Macro1",
                                         "Macro2",
                                         "Macro3",
                                         "Macro4",
                                         "Macro5",
                                         "Macro6",
                                         "Macro7",
                                         "Macro8",
                                         "Macro9",
                                         "Macro10",
                                         "EnableState",
                                         "ActionOnClose",
                                         "DontShowAgain"};
  EXPECT_EQ(keys, want);
  s.Save(profile);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "WindowSize"), "1,2,3,4");
  EXPECT_EQ(profile.GetProfileInt("MainFrame", "SETFilePreference", 0), 2u);
  EXPECT_EQ(profile.GetProfileString("MainFrame", "Macro10"), "Last");
  // This 1 was stored before Load and not touched since, so it has to survive being read and
  // written back.
  EXPECT_EQ(profile.GetProfileInt("MainFrame\\ProcHistory", "ActionOnClose", 0), 1u);
  // Values that come only from outside are never written.
  EXPECT_EQ(profile.GetProfileString("MainFrame", "TDCDeadTime", "unset"), "unset");
  EXPECT_EQ(profile.GetProfileString("MainFrame", "PeakDetectType", "unset"), "unset");
}

TEST(AppSettingsTest, MachineValuesOfTheWrongTypeCountAsMissing) {
  TempRegistry registry;
  std::string text;
  // With nothing stored, each getter gives its default; the last part of the test must come back
  // to these same answers.
  EXPECT_EQ(GetPrintViewTitleType(), 0);
  EXPECT_FALSE(GetPrintViewTitle(text));
  EXPECT_EQ(GetPrintViewWithInstSettings(), TRUE);
  EXPECT_EQ(LocateHelpFile("/opt/korvane/"), "/opt/korvane/Korvane.html");

  SetMachineValue("PrintViewTitleType", REG_DWORD, Dword(3));
  SetMachineValue("PrintViewTitle", REG_SZ, std::string("Lab 4") + '\0');
  SetMachineValue("PrintViewWithInstSettings", REG_DWORD, Dword(0));
  SetMachineValue("HelpFileLocation", REG_EXPAND_SZ, std::string("/srv/help.html") + '\0');
  EXPECT_EQ(GetPrintViewTitleType(), 3);
  EXPECT_TRUE(GetPrintViewTitle(text));
  EXPECT_EQ(text, "Lab 4");
  EXPECT_EQ(GetPrintViewWithInstSettings(), FALSE);
  EXPECT_EQ(LocateHelpFile("/opt/korvane/"), "/srv/help.html");

  // 7 has the right type but is out of range, so the title type falls back to 0. The other three
  // have a wrong type: the string "0" must not switch the settings block off.
  SetMachineValue("PrintViewTitleType", REG_DWORD, Dword(7));
  SetMachineValue("PrintViewTitle", REG_DWORD, Dword(1));
  SetMachineValue("PrintViewWithInstSettings", REG_SZ, std::string("0") + '\0');
  SetMachineValue("HelpFileLocation", REG_BINARY, "abc");
  EXPECT_EQ(GetPrintViewTitleType(), 0);
  EXPECT_FALSE(GetPrintViewTitle(text));
  // text still held "Lab 4" from the read above, so a failed read has to clear it.
  EXPECT_EQ(text, "");
  EXPECT_EQ(GetPrintViewWithInstSettings(), TRUE);
  EXPECT_EQ(LocateHelpFile("/opt/korvane/"), "/opt/korvane/Korvane.html");
}

}  // namespace
}  // namespace korvane::shell
