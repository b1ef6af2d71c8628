/*
 * Checks application settings kept in the registry under the current user: strings, integers and
 * binary data are written through one AppProfile and read back through a second one with the same
 * names. It also covers defaults, deletion by null arguments, and the process-wide current profile
 * pointer.
 */
#include "platform/core/Profile.h"

#include "platform/core/tests/RegistryTestSupport.h"

using ProfileTest = RegistryTest;

TEST_F(ProfileTest, StringsIntegersAndBinaryUnderTheApplicationKey) {
  AppProfile profile("Dunmere", "Korvane");
  EXPECT_EQ(profile.GetProfileString("Settings", "Missing", "fallback"), "fallback");
  // The default passes through an unsigned return type, so -3 comes back as its UINT equivalent.
  EXPECT_EQ(profile.GetProfileInt("Settings", "Missing", -3), static_cast<UINT>(-3));
  EXPECT_TRUE(profile.WriteProfileString("Settings", "LastFile", "C:\\runs\\a.t2d"));
  EXPECT_TRUE(profile.WriteProfileInt("Settings", "Mode", -7));
  const BYTE blob[] = {1, 0, 255};
  EXPECT_TRUE(profile.WriteProfileBinary("Window", "Placement", blob, sizeof blob));

  AppProfile reader("Dunmere", "Korvane");
  // Section and entry names are found whatever their letter case.
  EXPECT_EQ(reader.GetProfileString("settings", "LASTFILE"), "C:\\runs\\a.t2d");
  EXPECT_EQ(static_cast<int>(reader.GetProfileInt("Settings", "Mode", 0)), -7);
  std::vector<BYTE> data;
  ASSERT_TRUE(reader.GetProfileBinary("Window", "Placement", &data));
  EXPECT_EQ(data, std::vector<BYTE>(blob, blob + 3));
  // A value of another type reads as the default.
  EXPECT_EQ(reader.GetProfileInt("Settings", "LastFile", 5), 5u);
  EXPECT_EQ(reader.GetProfileString("Settings", "Mode", "d"), "d");
  EXPECT_FALSE(reader.GetProfileBinary("Settings", "Mode", &data));

  HKEY key;
  // Both constructor arguments become key levels below Software, and the section is a key below
  // them.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dunmere\\Korvane\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "LastFile"), "C:\\runs\\a.t2d");
  RegCloseKey(key);

  // A null value deletes the entry, and a null entry name, further down, deletes the whole section
  // key.
  EXPECT_TRUE(profile.WriteProfileString("Settings", "LastFile", nullptr));
  EXPECT_EQ(profile.GetProfileString("Settings", "LastFile", "gone"), "gone");
  EXPECT_FALSE(profile.WriteProfileString("Settings", "LastFile", nullptr));  // nothing left to delete
  EXPECT_TRUE(profile.WriteProfileString("Settings", nullptr, nullptr));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Dunmere\\Korvane\\Settings", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);

  profile.SetRegistryKey("Other");
  EXPECT_EQ(profile.GetProfileInt("Settings", "Mode", 1), 1u);
}

TEST_F(ProfileTest, CurrentProfileIsNullUntilSet) {
  EXPECT_EQ(CurrentAppProfile(), nullptr);
  AppProfile profile("Dunmere", "Korvane");
  SetCurrentAppProfile(&profile);
  EXPECT_EQ(CurrentAppProfile(), &profile);
  // The pointer is cleared while the local profile still exists, so no later test finds it
  // dangling.
  SetCurrentAppProfile(nullptr);
}
