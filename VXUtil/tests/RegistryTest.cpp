/*
 * Exercises the registry layer, from the key and value objects up to the settings that
 * LumentaInitInfo and DiagGuard read through them. Tests write values with SetRegDB below a key
 * named after the test, then read them back through a RegistryKey and its typed value objects or
 * through qryRegDB. The defaults in RegistryEntry are static, so the fixture resets them before
 * and after each test. The InstallationSettings tests add more static state, namely the assigned
 * registry objects, the folder texts and the diagnostics switch, which their TearDown has to
 * release and restore.
 */
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "VXUtil/src/DiagDumpContext.h"
#include "VXUtil/src/DiagGuard.h"
#include "VXUtil/src/LumentaInitInfo.h"
#include "VXUtil/src/RegDB.h"
#include "VXUtil/src/RegistryInt.h"
#include "VXUtil/src/RegistryKey.h"
#include "VXUtil/src/RegistryReal.h"
#include "VXUtil/src/RegistryString.h"
#include "VXUtil/src/RegistryUint.h"

namespace {

// GoogleTest owns and deletes the environment. Registering it during static initialization puts
// its SetUp before the first test.
const ::testing::Environment* const kRegistry = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// Each test works below a key of its own.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name makes the key unique, so one test cannot be satisfied by values that another
    // has written.
    base_ = std::string("SOFTWARE\\VXTest\\") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    RegistryEntry::SetRegistryDefaults("", HKEY_LOCAL_MACHINE, 255, 255);
  }
  void TearDown() override { RegistryEntry::SetRegistryDefaults("", HKEY_LOCAL_MACHINE, 255, 255); }
  // The ASSERT returns from this helper alone: a failed write is recorded as a failure, but the
  // calling test goes on.
  void SetText(const std::string& key, const std::string& name, const std::string& text, ULONG type = REG_SZ) {
    std::string k = key, n = name, v = text;
    ASSERT_EQ(SetRegDB(k, n, type, v, HKEY_LOCAL_MACHINE), TRUE);
  }
  void SetWord(const std::string& key, const std::string& name, ULONG value) {
    std::string k = key, n = name;
    ASSERT_EQ(SetRegDB(k, n, REG_DWORD, value, HKEY_LOCAL_MACHINE), TRUE);
  }
  std::string base_;
};

TEST_F(RegistryTest, FullPathsAndHiveNames) {
  RegistryKey parent(HKEY_LOCAL_MACHINE, "SOFTWARE\\A", KEY_READ, FALSE);
  // sub takes its hive and parent path from the parent object. None of these keys is created
  // first, so paths can be built and dumped without a registry entry behind them.
  RegistryKey sub("Sub", parent, KEY_READ);
  TempFolder tmp;
  DiagDumpContext dc(TRUE, (tmp / "dump.txt").c_str());
  dc << &sub;
  // A null entry is dumped as NULL, and it follows the path directly because the dump adds no
  // separator between entries.
  RegistryEntry* none = nullptr;
  dc << none;
  EXPECT_EQ(ReadFile(tmp / "dump.txt"), "HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\SubNULL");
  EXPECT_EQ(sub.GetParentKeyPath(), "SOFTWARE\\A");
  EXPECT_EQ(sub.GetBaseHiveHandle(), HKEY_LOCAL_MACHINE);

  EXPECT_EQ(RegistryEntry::EquivalentBaseHiveHandle("hkey_users"), HKEY_USERS);
  EXPECT_EQ(RegistryEntry::EquivalentBaseHiveHandle("HKEY_DYN_DATA"), HKEY_DYN_DATA);
  // HKEY_PERFORMANCE_DATA has no equivalent in either direction, although the handle itself
  // exists.
  EXPECT_EQ(RegistryEntry::EquivalentBaseHiveHandle("HKEY_PERFORMANCE_DATA"), nullptr);
  EXPECT_EQ(RegistryEntry::EquivalentBaseHiveHandle("nonsense"), nullptr);
  EXPECT_STREQ(RegistryEntry::EquivalentBaseHiveString(HKEY_CURRENT_CONFIG), "HKEY_CURRENT_CONFIG");
  EXPECT_EQ(RegistryEntry::EquivalentBaseHiveString(HKEY_PERFORMANCE_DATA), nullptr);
}

TEST_F(RegistryTest, DefaultsApplyToEntriesMadeAfterwards) {
  // The hive and the default parent path are taken when an entry is made, so Early keeps
  // HKEY_LOCAL_MACHINE even though it is dumped after the change. The last argument decides about
  // the parent path alone: Plain, with FALSE, goes without SOFTWARE\Family but still gets the new
  // default hive.
  RegistryKey before("Early", KEY_READ, TRUE);
  ASSERT_EQ(RegistryEntry::SetRegistryDefaults("SOFTWARE\\Family", HKEY_CURRENT_USER, 0, 0), TRUE);
  RegistryKey after("Late", KEY_READ, TRUE);
  RegistryKey self("", KEY_READ, TRUE);
  RegistryKey noDefault("Plain", KEY_READ, FALSE);
  TempFolder tmp;
  DiagDumpContext dc(TRUE, (tmp / "d.txt").c_str());
  dc << &before << "|" << &after << "|" << &self << "|" << &noDefault;
  EXPECT_EQ(ReadFile(tmp / "d.txt"),
            "HKEY_LOCAL_MACHINE\\Early|HKEY_CURRENT_USER\\SOFTWARE\\Family\\Late|"
            "HKEY_CURRENT_USER\\SOFTWARE\\Family|HKEY_CURRENT_USER\\Plain");
  // A path of 255 characters is too long, and the refused call leaves the earlier path in place.
  // The zero lengths passed above changed nothing either: the limit is still the 255 from SetUp.
  EXPECT_EQ(RegistryEntry::SetRegistryDefaults(std::string(255, 'x').c_str(), nullptr, 0, 0), FALSE);
  EXPECT_EQ(RegistryEntry::defaultParentKeyPath, "SOFTWARE\\Family");
  EXPECT_EQ(RegistryEntry::regStringMaxLength, 255);
}

TEST_F(RegistryTest, KeysOpenWithoutCreatingAndEnumerateToNoMoreItems) {
  SetText(base_ + "\\One", "v1", "x");
  SetText(base_ + "\\Two", "v2", "y");
  SetText(base_, "a", "1");
  RegistryKey missing(HKEY_LOCAL_MACHINE, (base_ + "\\Missing").c_str(), KEY_READ, FALSE);
  EXPECT_EQ(missing.Open(), FALSE);
  EXPECT_EQ(missing.GetHandle(), nullptr);

  RegistryKey key(HKEY_LOCAL_MACHINE, base_.c_str(), KEY_READ, FALSE);
  // GetStartSubkey ignores the index that comes in. It returns the first subkey and leaves 1, the
  // position GetNextSubkey reads from; running past the end sets the index back to 0.
  unsigned int index = 7;
  char name[256];
  ASSERT_EQ(key.GetStartSubkey(&index, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "One");
  EXPECT_EQ(index, 1u);
  ASSERT_EQ(key.GetNextSubkey(&index, name, sizeof name), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Two");
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(key.GetNextSubkey(&index, name, sizeof name), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(index, 0u);

  // Old text must not survive as a result: at the end of the list the name is emptied.
  std::string valueName = "stale";
  ASSERT_EQ(key.GetStartValue(&index, &valueName), ERROR_SUCCESS);
  EXPECT_EQ(valueName, "a");
  EXPECT_EQ(key.GetNextValue(&index, &valueName), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(valueName, "");

  RegistryKey child("Two", key, KEY_READ);
  RegistryString v2("v2", child);
  std::string text;
  EXPECT_EQ(v2.Get(&text), TRUE);
  EXPECT_EQ(text, "y");
  EXPECT_EQ(key.Close(), TRUE);
}

TEST_F(RegistryTest, TypedValuesReadAndWriteThroughTheirKey) {
  // The seed value creates the key. Opening a missing key fails, as the Missing case in the test
  // above shows, and the value objects depend on their key.
  SetText(base_, "seed", "");
  RegistryKey key(HKEY_LOCAL_MACHINE, base_.c_str(), KEY_ALL_ACCESS, FALSE);
  RegistryInt whole("whole", key);
  RegistryReal real("real", key);
  RegistryUint word("word", key);
  RegistryString text("text", key);
  ASSERT_EQ(whole.Set(-42), TRUE);
  // The float 0.7f is really 0.69999998807..., so with 10 significant digits the text 0.6999999881
  // is stored, and that text is what Get turns back into a double.
  ASSERT_EQ(real.Set(0.7f, 10), TRUE);
  ASSERT_EQ(word.Set(0xDEADBEEFu), TRUE);
  ASSERT_EQ(text.Set(std::string(300, 'z').c_str()), TRUE);

  int i = 0;
  EXPECT_EQ(whole.Get(&i), TRUE);
  EXPECT_EQ(i, -42);
  double d = 0;
  EXPECT_EQ(real.Get(&d), TRUE);
  EXPECT_DOUBLE_EQ(d, 0.6999999881);
  std::string stored;
  EXPECT_EQ(RegistryString("real", key).Get(&stored), TRUE);
  EXPECT_EQ(stored, "0.6999999881");
  unsigned int u = 0;
  EXPECT_EQ(word.Get(&u), TRUE);
  EXPECT_EQ(u, 0xDEADBEEFu);
  EXPECT_EQ(text.Get(&stored), TRUE);
  EXPECT_EQ(stored, std::string(255, 'z'));  // cut to the longest text value

  // The value objects do not check the stored type.
  SetText(base_, "abc", "abc");
  unsigned int fromText = 0;
  EXPECT_EQ(RegistryUint("abc", key).Get(&fromText), TRUE);
  // The text abc with its terminator is the bytes 61 62 63 00, which read as a little-endian word
  // give 0x00636261. The other way round, the word 0xDEADBEEF comes back as the text bytes EF BE
  // AD DE.
  EXPECT_EQ(fromText, 0x00636261u);
  EXPECT_EQ(RegistryString("word", key).Get(&stored), TRUE);
  EXPECT_EQ(stored, "\xEF\xBE\xAD\xDE");

  const char* missingText = "x";
  RegistryString missing("missing", key);
  // A failed text read clears its output: the pointer form gives null, the string form an empty
  // string.
  EXPECT_EQ(missing.GetByPtr(&missingText), FALSE);
  EXPECT_EQ(missingText, nullptr);
  stored = "old";
  EXPECT_EQ(missing.Get(&stored), FALSE);
  EXPECT_EQ(stored, "");
}

TEST_F(RegistryTest, NumberTextsAreCheckedCharacterByCharacter) {
  // The check is about which characters occur, not where: 5- passes and gives 5, while 12a and a
  // leading blank fail. A lower-case e is accepted for reals alone and a capital E for neither
  // kind. An empty text passes and counts as 0.
  struct Case {
    const char* text;
    BOOLTYPE intOk;
    int intValue;
    BOOLTYPE realOk;
    double realValue;
  } cases[] = {
      {"-42", TRUE, -42, TRUE, -42},
      {"12a", FALSE, 0, FALSE, 0},
      {"", TRUE, 0, TRUE, 0},
      {"5-", TRUE, 5, TRUE, 5},
      {"1.5e3", FALSE, 0, TRUE, 1500},
      {"1.5E3", FALSE, 0, FALSE, 0},
      {"+7", TRUE, 7, TRUE, 7},
      {" 7", FALSE, 0, FALSE, 0},
      // Beyond 32 bits the whole number stops at the end of its range instead of wrapping.
      {"2147483647", TRUE, INT_MAX, TRUE, 2147483647.0},
      {"2147483648", TRUE, INT_MAX, TRUE, 2147483648.0},
      {"-2147483649", TRUE, INT_MIN, TRUE, -2147483649.0},
      {"4294967297", TRUE, INT_MAX, TRUE, 4294967297.0},
  };
  RegistryKey key(HKEY_LOCAL_MACHINE, base_.c_str(), KEY_ALL_ACCESS, FALSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetText(base_, "n", c.text);
    // The start value 99 is none of the expected results, so a Get that returns TRUE without
    // writing anything is noticed.
    int i = 99;
    double d = 99;
    EXPECT_EQ(RegistryInt("n", key).Get(&i), c.intOk);
    // A refused text promises nothing about the output, so the number is compared on success
    // alone.
    if (c.intOk) {
      EXPECT_EQ(i, c.intValue);
    }
    EXPECT_EQ(RegistryReal("n", key).Get(&d), c.realOk);
    if (c.realOk) {
      EXPECT_DOUBLE_EQ(d, c.realValue);
    }
  }
}

TEST_F(RegistryTest, ValuesWithoutAParentKeyDoNothing) {
  RegistryString text("orphan");
  EXPECT_EQ(text.Set("x"), FALSE);
  const char* value = "x";
  EXPECT_EQ(text.GetByPtr(&value), FALSE);
  // Unlike the text forms, a failed read of a number leaves the caller's variable as it was.
  unsigned int u = 5;
  EXPECT_EQ(RegistryUint("orphan").Get(&u), FALSE);
  EXPECT_EQ(u, 5u);
}

TEST_F(RegistryTest, ValueDumpsShowTheValueOrAFallback) {
  SetText(base_, "s", "hello");
  SetWord(base_, "u", 255);
  SetText(base_, "i", "12");
  SetText(base_, "r", "2.5");
  RegistryKey key(HKEY_LOCAL_MACHINE, base_.c_str(), KEY_READ, FALSE);
  RegistryString s("s", key), missing("none", key);
  RegistryUint u("u", key);
  RegistryInt i("i", key);
  RegistryReal r("r", key);
  TempFolder tmp;
  DiagDumpContext dc(TRUE, (tmp / "d.txt").c_str());
  dc << &s << "|" << &missing << "|" << &u << "|" << &i << "|" << &r;
  // A value dump is the full path, an equals sign, a line break and two blanks before the value. A
  // word is shown in hexadecimal, 255 as 0xFF, and a value that cannot be read as (NULL).
  const std::string path = "HKEY_LOCAL_MACHINE\\" + base_;
  EXPECT_EQ(ReadFile(tmp / "d.txt"), path + "\\s = \r\n  hello|" + path + "\\none = \r\n  (NULL)|" + path +
                                         "\\u = \r\n  0xFF|" + path + "\\i = \r\n  12|" + path + "\\r = \r\n  2.5");
}

TEST_F(RegistryTest, OneCallFunctionsCheckTypes) {
  std::string key = base_, name = "t", text = "c:\\data";
  ULONG word = 17;
  // The text form refuses REG_BINARY and the word form refuses REG_SZ. Both must do so before they
  // create the key, which the failing Open below confirms.
  EXPECT_EQ(SetRegDB(key, name, REG_BINARY, text, HKEY_LOCAL_MACHINE), FALSE);
  EXPECT_EQ(SetRegDB(key, name, REG_SZ, word, HKEY_LOCAL_MACHINE), FALSE);
  RegistryKey notMade(HKEY_LOCAL_MACHINE, base_.c_str(), KEY_READ, FALSE);
  EXPECT_EQ(notMade.Open(), FALSE);  // nothing was written

  ASSERT_EQ(SetRegDB(key, name, REG_EXPAND_SZ, text, HKEY_LOCAL_MACHINE), TRUE);
  std::string wname = "w";
  ASSERT_EQ(SetRegDB(key, wname, REG_DWORD, word, HKEY_LOCAL_MACHINE), TRUE);
  // With its terminator ab takes 3 bytes, so it fits into a 4-byte word and gets as far as the
  // type check. The 8 bytes of the other text already fail for lack of room.
  std::string shortName = "short", shortText = "ab";
  ASSERT_EQ(SetRegDB(key, shortName, REG_SZ, shortText, HKEY_LOCAL_MACHINE), TRUE);

  std::string read = "old";
  ULONG type = 0, size = 0;
  EXPECT_EQ(qryRegDB(key, name, read, &type, &size, HKEY_LOCAL_MACHINE), TRUE);
  EXPECT_EQ(read, "c:\\data");
  EXPECT_EQ(type, REG_EXPAND_SZ);
  // The size counts bytes with the terminator: 7 characters and the closing zero.
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(qryRegDB(key, wname, read, &type, &size, HKEY_LOCAL_MACHINE), FALSE);  // a word, not a text
  EXPECT_EQ(read, "");
  EXPECT_EQ(size, 0u);

  ULONG value = 0;
  EXPECT_EQ(qryRegDB(key, wname, &value, &type, &size, HKEY_LOCAL_MACHINE), TRUE);
  EXPECT_EQ(value, 17u);
  EXPECT_EQ(qryRegDB(key, shortName, &value, &type, &size, HKEY_LOCAL_MACHINE), FALSE);  // a text, not a word
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(size, 0u);
  value = 5;
  EXPECT_EQ(qryRegDB(key, name, &value, &type, &size, HKEY_LOCAL_MACHINE), FALSE);  // 8 bytes do not fit in 4
  // When the registry call itself fails, size carries its error code instead of a byte count. A
  // value of the wrong type gives 0 instead, as above.
  EXPECT_EQ(size, static_cast<ULONG>(ERROR_MORE_DATA));
  EXPECT_EQ(value, 5u);

  std::string missingName = "missing";
  EXPECT_EQ(qryRegDB(key, missingName, &value, &type, &size, HKEY_LOCAL_MACHINE), FALSE);
  EXPECT_EQ(size, static_cast<ULONG>(ERROR_FILE_NOT_FOUND));
  std::string missingKey = base_ + "\\nope";
  EXPECT_EQ(qryRegDB(missingKey, name, read, &type, &size, HKEY_LOCAL_MACHINE), FALSE);

  unsigned char bytes[16];
  std::memset(bytes, 0xAA, sizeof bytes);
  // The byte form takes the buffer size through room. A size of 0 is refused; with 16 the text
  // value is read but still refused, so the bytes that arrived are wiped and room becomes 0.
  ULONG room = 0;
  EXPECT_EQ(qryRegDB(key, name, bytes, &type, &room, HKEY_LOCAL_MACHINE), FALSE);
  room = sizeof bytes;
  EXPECT_EQ(qryRegDB(key, name, bytes, &type, &room, HKEY_LOCAL_MACHINE), FALSE);
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[7], 0);     // the 8 bytes read are zeroed
  EXPECT_EQ(bytes[8], 0xAA);  // the rest is untouched
}

// Makes the test's own key the default parent, so LumentaInitInfo looks for its Database and
// Diagnostics subkeys there and not in a real installation.
class InstallationSettings : public RegistryTest {
 protected:
  void SetUp() override {
    // The base class has to run first: it builds base_ and resets the defaults, which would undo
    // the setting made below.
    RegistryTest::SetUp();
    RegistryEntry::SetRegistryDefaults(base_.c_str(), HKEY_LOCAL_MACHINE, 0, 0);
  }
  void TearDown() override {
    // The folder texts and the switch are static and keep the last value read, so without these
    // lines a later test would start with folders such as /srv/data instead of the defaults.
    LumentaInitInfo::UnassignRegistryObjects();
    std::strcpy(LumentaInitInfo::dataDirPath, "c:\\VXFiles");
    std::strcpy(LumentaInitInfo::diagnosticDirPath, "c:\\VXDiag");
    DiagGuard::initDiagEnable = FALSE;
    RegistryTest::TearDown();
  }
};

TEST_F(InstallationSettings, MissingKeysFallBackToTheDefaultFolders) {
  // The marker creates the base key and nothing below it. The assignment therefore finds neither
  // subkey, and the folder getters answer with the defaults and still return TRUE.
  SetText(base_, "marker", "");
  EXPECT_EQ(LumentaInitInfo::AssignRegistryObjects(), FALSE);
  const char* diag = nullptr;
  EXPECT_EQ(LumentaInitInfo::GetDiagnosticOutputDir(&diag), TRUE);
  EXPECT_STREQ(diag, "c:\\VXDiag");
  std::string data;
  EXPECT_EQ(LumentaInitInfo::GetDataDirectory(&data), TRUE);
  EXPECT_EQ(data, "c:\\VXFiles");
}

TEST_F(InstallationSettings, MissingBaseKeyFindsNothing) {
  EXPECT_EQ(LumentaInitInfo::AssignRegistryObjects(), FALSE);
  EXPECT_EQ(LumentaInitInfo::regBaseKeyPtr, nullptr);
}

TEST_F(InstallationSettings, ReadsFoldersAndSwitches) {
  SetText(base_ + "\\Database", "DataDirectory", "/srv/data");
  // At 300 characters this exceeds the 255 allowed for a text value, so it is expected back cut to
  // 255.
  SetText(base_ + "\\Diagnostics", "DiagnosticOutputDirectory", std::string(300, 'd'));
  SetWord(base_ + "\\Diagnostics", "AllowDiagnostics", 1);
  ASSERT_EQ(LumentaInitInfo::AssignRegistryObjects(), TRUE);
  EXPECT_EQ(DiagGuard::initDiagEnable, TRUE);
  // Remembered to show that a repeated call keeps the existing objects: new ones would leave
  // pointers to the old key dangling.
  RegistryKey* first = LumentaInitInfo::regBaseKeyPtr;
  EXPECT_EQ(LumentaInitInfo::AssignRegistryObjects(), TRUE);
  EXPECT_EQ(LumentaInitInfo::regBaseKeyPtr, first);
  std::string folder;
  EXPECT_EQ(LumentaInitInfo::GetDataDirectory(&folder), TRUE);
  EXPECT_EQ(folder, "/srv/data");
  EXPECT_EQ(LumentaInitInfo::GetDiagnosticOutputDir(&folder), TRUE);
  EXPECT_EQ(folder, std::string(255, 'd'));
  EXPECT_EQ(LumentaInitInfo::UnassignRegistryObjects(), TRUE);
  EXPECT_EQ(DiagGuard::initDiagRegKeyPtr, nullptr);
  EXPECT_EQ(LumentaInitInfo::GetDataDirectory(&folder), TRUE);
  EXPECT_EQ(folder, "/srv/data");  // the last value read stays
}

TEST_F(InstallationSettings, DiagnosticsKeyWithoutItsFolderValue) {
  SetWord(base_ + "\\Diagnostics", "AllowDiagnostics", 0);
  // The Diagnostics key alone is enough for the assignment to succeed. Its missing folder value is
  // then a failure that leaves dir alone, whereas a missing Diagnostics key gives the default
  // folder.
  ASSERT_EQ(LumentaInitInfo::AssignRegistryObjects(), TRUE);
  const char* dir = "unchanged";
  EXPECT_EQ(LumentaInitInfo::GetDiagnosticOutputDir(&dir), FALSE);
  EXPECT_STREQ(dir, "unchanged");
  EXPECT_EQ(LumentaInitInfo::WasFoundLumentaInit(), FALSE);
}

TEST_F(InstallationSettings, GuardsLetGoOfTheDiagnosticsKeyWhenItIsDeleted) {
  SetWord(base_ + "\\Diagnostics", "AllowDiagnostics", 1);
  ASSERT_EQ(LumentaInitInfo::AssignRegistryObjects(), TRUE);
  // early outlives the registry key it was made with. After UnassignRegistryObjects it must not
  // touch the deleted object, and so it does not notice the 0 written next.
  DiagGuard early;
  EXPECT_EQ(early.GetDiagEnable(), TRUE);
  EXPECT_EQ(LumentaInitInfo::UnassignRegistryObjects(), TRUE);
  SetWord(base_ + "\\Diagnostics", "AllowDiagnostics", 0);
  EXPECT_EQ(early.GetDiagEnable(), TRUE);  // no key any more: the last value read stays

  // Settings opened and closed again while other threads make guards and read their switches.
  std::atomic<bool> done{false};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done) {
        // Each pass makes, reads and destroys a guard, so all three steps can overlap with the key
        // being assigned or deleted by the loop below.
        DiagGuard guard;
        for (int i = 0; i < 5; ++i) guard.GetDiagEnable(), guard.GetDiagMsg();
      }
    });
  // The results in this loop are not compared. What counts is that no reader uses a deleted key,
  // which would show as a crash or a sanitizer report.
  for (int round = 0; round < 200; ++round) {
    LumentaInitInfo::AssignRegistryObjects();
    LumentaInitInfo::UnassignRegistryObjects();
  }
  done = true;
  // The readers hold a reference to done, so they must be joined before it goes out of scope.
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(DiagGuard::initDiagRegKeyPtr, nullptr);
}

}  // namespace
