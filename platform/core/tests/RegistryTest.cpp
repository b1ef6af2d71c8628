/*
 * Exercises the registry calls from end to end: the codes they return, the text files the hives
 * are kept in, and what another process or a later load sees. A typical test creates or opens a
 * key, changes it through the handle and reads it back with the fixture's helpers. Where the file
 * itself matters, RegistryResetCache drops what is held in memory, so the reads after it have to
 * parse the file again. Handles opened before a reset are still used after it, and an empty
 * RegistryLoadProblems shows that the text was parsed without complaint.
 */
#include "platform/core/Registry.h"

#include "platform/core/tests/RegistryTestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

TEST_F(RegistryTest, CreatesSetsAndQueriesCaseInsensitivelyKeepingCase) {
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Dunmere\\Korvane", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_EQ(SetString(key, "LastFile", "C:\\data\\run.t2d"), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, "Count", 42), ERROR_SUCCESS);
  // A null name and an empty name mean the same unnamed value: it is set with null here and read
  // back with "" below. It also takes index 0 in the enumeration.
  EXPECT_EQ(SetString(key, nullptr, "default"), ERROR_SUCCESS);
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\dunmere\\KORVANE", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "lastfile"), "C:\\data\\run.t2d");
  EXPECT_EQ(QueryDword(key, "COUNT"), 42u);
  EXPECT_EQ(QueryString(key, ""), "default");
  char name[32];
  DWORD nameSize = sizeof name;
  ASSERT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Count");  // sorted: "", Count, LastFile
  RegCloseKey(key);

  // Nobody created this key by itself. It came into being as a step on the way to Korvane, which
  // is enough for it to count as existing.
  ASSERT_EQ(
      RegCreateKeyExA(HKEY_CURRENT_USER, "software\\DUNMERE", 0, nullptr, 0, KEY_READ, nullptr, &key, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // The size is both input and output: capacity going in, length coming out. It has to be reset
  // before each call, or the next one would see the last name's length as its capacity.
  nameSize = sizeof name;
  ASSERT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "Korvane");
  // The length returned for a name leaves out the terminator, unlike the data sizes of string
  // values.
  EXPECT_EQ(nameSize, 7u);
  nameSize = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  // Seven bytes hold the letters of "Korvane" but not its terminator, so 8 is the smallest buffer
  // that works.
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 7), ERROR_MORE_DATA);
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryResultsForMissingValuesAndBufferSizes) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Test", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "Name", "twelve chars"), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Without a data buffer the call only reports type and size. The 12 characters and their
  // terminator give 13.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 13u);
  char small[4] = "xyz";
  size = sizeof small;
  // A buffer that is too small still gets the full size reported, so a caller can allocate 13
  // bytes and ask again.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 13u);
  // A data buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExA(key, "Name", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegDeleteValueA(key, "NAME"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "Name"), ERROR_FILE_NOT_FOUND);
  DWORD index = 0;
  char name[8];
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  RegCloseKey(key);

  HKEY none = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Absent", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
  // Numbers that no open call handed out must be turned down by lookup, not followed as pointers.
  // An odd and an even one are tried, on two different calls.
  EXPECT_EQ(RegQueryValueExA(reinterpret_cast<HKEY>(uintptr_t(0x12345)), "x", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(uintptr_t(0x12344))), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, OnlyThreeHivesAreStored) {
  HKEY key;
  // For a hive that is not stored, reading behaves as if it were empty, while creating is denied,
  // so no caller is led to believe that a change was kept.
  EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, ".DEFAULT", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_CONFIG, "Anything", &key), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(HKEY_DYN_DATA, "x", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  for (HKEY hive : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    ASSERT_EQ(RegCreateKeyA(hive, "Probe", &key), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // The files are there as soon as the keys are created: nothing has to be flushed, and closing
  // the handle is not what this test waits for.
  EXPECT_TRUE(std::filesystem::exists(Dir() / "HKEY_CLASSES_ROOT.txt"));
  EXPECT_TRUE(std::filesystem::exists(Dir() / "HKEY_CURRENT_USER.txt"));
  EXPECT_TRUE(std::filesystem::exists(Dir() / "HKEY_LOCAL_MACHINE.txt"));
}

TEST_F(RegistryTest, AccessRightsOfTheHandleAreHonoured) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Rights", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Rights are fixed when the handle is opened. The same key refuses a write through this handle
  // and accepts it through the KEY_WRITE one below.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(RegCreateKeyA(key, "Sub", &sub), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_WRITE, &key), ERROR_SUCCESS);
  EXPECT_EQ(SetDword(key, "x", 1), ERROR_SUCCESS);
  // QueryDword answers with this marker for any failure, so the 1 just stored is there but cannot
  // be read through a write-only handle.
  EXPECT_EQ(QueryDword(key, "x"), 0xDEADBEEFu);  // no query right
  RegCloseKey(key);
}

TEST_F(RegistryTest, DeletesKeysAndTrees) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, nullptr, "lib.so"), ERROR_SUCCESS);
  HKEY clsid;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID", &clsid), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(clsid, "{x}"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyA(clsid, "{x}\\inprocserver32"), ERROR_SUCCESS);
  // The handle outlives its key. It stays open, but changes through it report the deletion instead
  // of bringing the key back, and it still has to be closed.
  EXPECT_EQ(SetString(key, "y", "z"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyA(clsid, "{x}\\inprocserver32"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(clsid, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "CLSID\\{Y}\\A\\B", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // Unlike RegDeleteKeyA, which refused {x} while it had a subkey, the tree call removes {Y}
  // together with A and B.
  EXPECT_EQ(RegDeleteTreeA(clsid, "{y}"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "CLSID\\{Y}", &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeA(clsid, "{y}"), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(SetString(clsid, "v", "w"), ERROR_SUCCESS);
  // With no subkey named, the key is emptied but kept. At this point it holds the value v and the
  // subkey {X}, whose own child was deleted above, and the handle must still work for the query
  // that follows.
  EXPECT_EQ(RegDeleteTreeA(clsid, nullptr), ERROR_SUCCESS);
  // Starting at 9 makes sure that the zeros below were written by the call.
  DWORD subKeys = 9, values = 9;
  ASSERT_EQ(RegQueryInfoKeyA(clsid, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  RegCloseKey(clsid);
}

TEST_F(RegistryTest, DefaultValueCallsAndKeyInfo) {
  // The missing keys on the path are created by this call. The length argument is 0, yet the whole
  // text is stored: reading it back gives 6, five characters and the terminator.
  ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "Korvane.Document\\CLSID", REG_SZ, "{ABC}", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "x", REG_DWORD, "1", 0), ERROR_INVALID_PARAMETER);
  char buf[16];
  LONG size = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "korvane.document\\clsid", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "{ABC}");
  EXPECT_EQ(size, 6);
  size = sizeof buf;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Korvane.Document", buf, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "");  // no default value: empty text
  // Three bytes cannot hold "{ABC}", so the call fails and replaces the 3 with the 6 bytes needed.
  size = 3;
  EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Korvane.Document\\CLSID", buf, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6);

  HKEY key;
  ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "Korvane.Document", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "LongerValueName", "0123456789"), ERROR_SUCCESS);
  DWORD subKeys, maxSubKeyLen, values, maxValueNameLen, maxValueLen;
  ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKeyLen, nullptr, &values,
                             &maxValueNameLen, &maxValueLen, nullptr, nullptr),
            ERROR_SUCCESS);
  // Only direct children count: the one subkey is CLSID, with 5 letters, and its default value is
  // not among this key's values. Name lengths leave out the terminator (15 for LongerValueName),
  // while data sizes include it, so ten digits give 11.
  EXPECT_EQ(subKeys, 1u);
  EXPECT_EQ(maxSubKeyLen, 5u);
  EXPECT_EQ(values, 1u);
  EXPECT_EQ(maxValueNameLen, 15u);
  EXPECT_EQ(maxValueLen, 11u);
  RegCloseKey(key);
}

namespace {

// A literal's bytes, embedded NULs included (the literal's own terminator left out).
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  // The length is passed explicitly because building a string from a plain pointer would stop at
  // the first NUL. "a\0b\0" is an array of 5 with the compiler's terminator, so 4 bytes are kept.
  return std::string(literal, N - 1);
}

}  // namespace

// The cases cover what a line-based text format could lose: quotes, backslashes, line breaks,
// control bytes, bytes above 0x7F, missing or embedded terminators, and data whose length does not
// suit its type, such as a one-byte REG_DWORD.
TEST_F(RegistryTest, EveryValueSurvivesTheFileExactly) {
  struct Case {
    std::string name;
    DWORD type;
    std::string data;
  } cases[] = {
      {"Quotes \"and\" \\backslash\\", REG_SZ, Bytes("a\"b\\c\0")},
      {"Lines", REG_SZ, Bytes("one\ntwo\r\n\tthree\x01\x7F\0")},
      {"Accents \xE9\x80", REG_EXPAND_SZ, Bytes("%HOME%\\\xE9t\xE9\x81\0")},
      {"NoTerminator", REG_SZ, "abc"},
      {"Embedded", REG_SZ, Bytes("a\0b\0")},
      {"Empty", REG_SZ, Bytes("\0")},
      {"Blob", REG_BINARY, Bytes("\x00\xFF\x10")},
      {"NoBytes", REG_BINARY, ""},
      {"Dword", REG_DWORD, Bytes("\x78\x56\x34\x12")},
      {"ShortDword", REG_DWORD, "\x01"},
      {"Multi", 7, Bytes("a\0b\0\0")},
      {"", REG_SZ, Bytes("default\0")},
  };
  HKEY key;
  // The name carries the brackets that enclose a key line in the file and the percent sign used
  // for escapes there, so both must survive being written and parsed.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Odd [Name] 100%\\\xC4nderung", &key), ERROR_SUCCESS);
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExA(key, c.name.c_str(), 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(key);
  // From here on the values can only come from the file; without the reset the loop below would
  // merely compare memory with itself.
  RegistryResetCache();
  EXPECT_TRUE(RegistryLoadProblems(HKEY_CURRENT_USER).empty());
  // 0xE4 is the lower-case form of 0xC4 in the single-byte Western code page, so ignoring case has
  // to work beyond ASCII too.
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "odd [name] 100%\\\xE4nderung", &key), ERROR_SUCCESS);
  for (const Case& c : cases) {
    BYTE buf[64];
    DWORD size = sizeof buf, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, c.name.c_str(), nullptr, &type, buf, &size), ERROR_SUCCESS) << c.name;
    EXPECT_EQ(type, c.type) << c.name;
    // The comparison uses the returned size, not a terminator, so "abc" without a NUL and "a\0b\0"
    // stay distinct from their terminated or shortened forms.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), size), c.data) << c.name;
  }
  char name[64];
  DWORD nameSize = sizeof name;
  HKEY parent;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "ODD [NAME] 100%", &parent), ERROR_SUCCESS);
  ASSERT_EQ(RegEnumKeyExA(parent, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "\xC4nderung");
  RegCloseKey(parent);
  RegCloseKey(key);

  const std::string text = ReadBytes(Dir() / "HKEY_CURRENT_USER.txt");
  // In the file the percent sign becomes %25 and the byte C4 becomes the UTF-8 pair C3 84, while
  // brackets inside the name are left alone.
  EXPECT_NE(text.find("[Odd [Name] 100%25\\\xC3\x84nderung]\n"), std::string::npos) << text;
  // The bytes 78 56 34 12 are read as a little-endian number, giving 12345678. The one-byte
  // REG_DWORD has no such number, yet it came back unchanged above.
  EXPECT_NE(text.find("\"Dword\"=dword:12345678\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Blob\"=hex:00,ff,10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("@=\"default\"\n"), std::string::npos) << text;
}

TEST_F(RegistryTest, ChangesOfAnotherProcessAreSeenOnOpen) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Shared", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(key, "Value", 1), ERROR_SUCCESS);
  const pid_t child = fork();
  // The child starts with a copy of this process's memory, cache included, but its changes reach
  // the parent only through the file. It leaves with _exit so that the copied test program runs no
  // exit handlers or destructors.
  if (child == 0) {
    HKEY k;
    const bool ok = RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &k) == ERROR_SUCCESS && SetDword(k, "Value", 2) == 0 &&
                    SetDword(k, "ChildOnly", 3) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  HKEY again;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Shared", &again), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(again, "Value"), 2u);
  // The older handle, opened before the fork, sees the child's value as well: the open above
  // refreshed the hive for the whole process, not just for the new handle.
  EXPECT_EQ(QueryDword(key, "ChildOnly"), 3u);
  RegCloseKey(again);
  RegCloseKey(key);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kWrites = 60;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    // Both forks come before the threads are started. A child gets only the thread that called
    // fork, so a lock held by another thread at that moment would stay locked in it.
    children[c] = fork();
    if (children[c] == 0) {
      bool ok = true;
      for (int i = 0; i < kWrites && ok; ++i) {
        HKEY k;
        // Sixty writes spread over five keys put 12 values in each, so creating keys, reopening
        // them and adding values all overlap with the other writers.
        const std::string path = "Software\\Race\\Child" + std::to_string(c) + "\\" + std::to_string(i % 5);
        ok = RegCreateKeyA(HKEY_CURRENT_USER, path.c_str(), &k) == ERROR_SUCCESS &&
             SetDword(k, ("v" + std::to_string(i)).c_str(), static_cast<DWORD>(c * 1000 + i)) == ERROR_SUCCESS;
        RegCloseKey(k);
      }
      _exit(ok ? 0 : 1);
    }
  }
  // This process writes too, from two threads.
  auto writer = [](int t) {
    for (int i = 0; i < kWrites; ++i) {
      HKEY k;
      // A failure here is not reported from the thread. It leaves a value missing, which the count
      // at the end reveals.
      if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Race\\Parent", &k) != ERROR_SUCCESS) continue;
      SetDword(k, ("t" + std::to_string(t) + "_" + std::to_string(i)).c_str(), static_cast<DWORD>(i));
      RegCloseKey(k);
    }
  };
  std::thread t0(writer, 0), t1(writer, 1);
  t0.join();
  t1.join();
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Memory may hold this process's view from its last write, so the check starts from what ended
  // up in the file.
  RegistryResetCache();
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kWrites; ++i) {
      HKEY k;
      const std::string path = "Software\\Race\\Child" + std::to_string(c) + "\\" + std::to_string(i % 5);
      ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, path.c_str(), &k), ERROR_SUCCESS);
      // Each number names its writer and step: child 1 at step 7 stored 1007 as v7 under Child1\2.
      // A lost update or a mix-up between the children would show.
      EXPECT_EQ(QueryDword(k, ("v" + std::to_string(i)).c_str()), static_cast<DWORD>(c * 1000 + i));
      RegCloseKey(k);
    }
  HKEY parent;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Race\\Parent", &parent), ERROR_SUCCESS);
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(parent, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  // The threads use different names, t0_0 to t0_59 and t1_0 to t1_59, so 120 values must remain.
  // Fewer means that one save overwrote another.
  EXPECT_EQ(values, 2u * kWrites);
  RegCloseKey(parent);
  EXPECT_TRUE(RegistryLoadProblems(HKEY_CURRENT_USER).empty());
}

TEST_F(RegistryTest, ValuesOnTheHiveRootSurviveAReload) {
  ASSERT_EQ(SetDword(HKEY_CURRENT_USER, "OnRoot", 5), ERROR_SUCCESS);
  HKEY root, sub;
  // An empty path yields a handle to the hive itself, so OnRoot and ByHandle end up side by side.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(SetString(root, "ByHandle", "text"), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Sub", &sub), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(sub, "Below", 6), ERROR_SUCCESS);

  RegistryResetCache();  // as a new process would start
  EXPECT_EQ(QueryDword(HKEY_CURRENT_USER, "OnRoot"), 5u);
  EXPECT_EQ(QueryString(root, "ByHandle"), "text");
  EXPECT_EQ(QueryDword(sub, "Below"), 6u);
  EXPECT_TRUE(RegistryLoadProblems(HKEY_CURRENT_USER).empty());
  // Values of the root must not be attached to a key written near them in the file.
  EXPECT_EQ(QueryString(sub, "OnRoot"), "<missing>");
  RegCloseKey(sub);
  RegCloseKey(root);

  // A file saved before the root had its own line keeps its root values above the first key.
  WriteBytes(Dir() / "HKEY_LOCAL_MACHINE.txt", "; old\n\"Old\"=dword:00000007\n[K]\n\"v\"=\"1\"\n; end\n");
  // The first read of this hive in the test comes after the file was put in place. The value above
  // [K] lands on the root, and the lines starting with a semicolon are skipped without being
  // reported as problems.
  EXPECT_EQ(QueryDword(HKEY_LOCAL_MACHINE, "Old"), 7u);
  EXPECT_TRUE(RegistryLoadProblems(HKEY_LOCAL_MACHINE).empty());
}

TEST_F(RegistryTest, KeysBeyondThePlatformLimitsAreNotCreated) {
  HKEY key;
  // The limits are 512 levels and 255 characters per name, so 513 and 256 are the first to fail.
  // The whole path is checked before any level is created.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, NestedKeyPath(513).c_str(), &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, std::string(256, 'n').c_str(), &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "a", &key), ERROR_FILE_NOT_FOUND);  // nothing of them was made
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, NestedKeyPath(512).c_str(), &key), ERROR_SUCCESS);
  HKEY deeper;
  EXPECT_EQ(RegCreateKeyA(key, "b", &deeper), ERROR_INVALID_PARAMETER);  // counted from the hive, not the handle
  ASSERT_EQ(SetDword(key, "AtTheBottom", 1), ERROR_SUCCESS);
  RegCloseKey(key);
  RegistryResetCache();
  // Loading must accept the deepest path that saving allows, or a key could be created and then
  // lost at the next start.
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, NestedKeyPath(512).c_str(), &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "AtTheBottom"), 1u);
  EXPECT_TRUE(RegistryLoadProblems(HKEY_CURRENT_USER).empty());
  RegCloseKey(key);
}

TEST_F(RegistryTest, AChangeKeepingSizeTimeAndInodeIsStillSeen) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Tick", &key), ERROR_SUCCESS);
  ASSERT_EQ(SetString(key, "V", "1"), ERROR_SUCCESS);
  const std::string path = Dir() / "HKEY_CURRENT_USER.txt";
  // Creating the key was the first save and setting V the second, so this text carries generation
  // 2; the two changes of W make 3 and 4.
  const std::string before = ReadBytes(path);
  ASSERT_EQ(SetString(key, "W", "x"), ERROR_SUCCESS);
  const std::string saved = ReadBytes(path);
  ASSERT_EQ(SetString(key, "W", "y"), ERROR_SUCCESS);
  const std::string savedAgain = ReadBytes(path);
  ASSERT_NE(saved.find("; generation 3\n"), std::string::npos) << saved;  // every save counts
  ASSERT_NE(savedAgain.find("; generation 4\n"), std::string::npos) << savedAgain;
  EXPECT_EQ(QueryString(key, "V"), "1");

  // Another writer's save of the same size, in place and within the same clock tick.
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  std::string next = savedAgain;
  // Both replacements keep the length, 14 and 7 characters, so the file size cannot give the
  // change away.
  next.replace(next.find("; generation 4"), 14, "; generation 5");
  next.replace(next.find("\"V\"=\"1\""), 7, "\"V\"=\"2\"");
  WriteBytes(path, next);
  // Putting the old times back leaves the generation line and the value itself to tell the two
  // saves apart.
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  struct stat after;
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // These checks guard the setup: with a new inode or size the change would be noticed for an
  // easier reason, and the test would prove nothing about the generation.
  ASSERT_EQ(after.st_ino, st.st_ino);
  ASSERT_EQ(after.st_size, st.st_size);

  HKEY again;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Tick", &again), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(again, "V"), "2");
  ASSERT_EQ(SetString(again, "W", "z"), ERROR_SUCCESS);  // and the count goes on from there
  EXPECT_NE(ReadBytes(path).find("; generation 6\n"), std::string::npos);
  EXPECT_NE(before.find("; generation 2\n"), std::string::npos);
  RegCloseKey(again);
  RegCloseKey(key);
}
