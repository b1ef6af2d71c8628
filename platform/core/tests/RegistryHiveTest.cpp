/*
 * Checks how the text form of a registry hive is parsed, written back and protected against
 * damage. Most tests hand text to RegistryHive::Parse, which returns whatever could be loaded and
 * reports the lines it refused, and then look values up with Find. Several serialize the result
 * and parse it again, to show that what loads can also be saved. The last three go through the
 * registry calls on hive files on disk: a damaged file is copied before a save replaces it, and
 * one that cannot be read is left as it is.
 */
#include "platform/core/RegistryHive.h"

#include "platform/core/Registry.h"
#include "platform/core/tests/RegistryTestSupport.h"

#include <unistd.h>

#include <random>
#include <sstream>

namespace {

// Walks down one path part at a time, folding each name as the lookups expect. An empty path
// yields no parts, so the root's own values are searched. A missing key ends the walk and gives
// null, the same as a missing value.
const RegistryValue* Find(const RegistryHive& hive, const std::string& path, const std::string& name) {
  const RegistryKey* k = &hive.Root();
  std::stringstream parts(path);
  std::string part;
  while (k && std::getline(parts, part, '\\')) k = k->FindChild(RegistryFold(part));
  return k ? k->FindValue(RegistryFold(name)) : nullptr;
}

const char kSound[] =
    "; Korvane registry hive HKEY_CURRENT_USER\n"
    "[Software\\A]\n"
    "\"Text\"=\"hello \\\"world\\\"\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Blob\"=hex:01,02,03,04\n"
    "[Software\\B]\n"
    "@=\"default\"\n"
    "\"Path\"=expand:\"%HOME%\"\n"
    "; end\n";

}  // namespace

TEST(RegistryHive, DamagedLinesAreSkippedAndReported) {
  struct Case {
    const char* line;
    const char* problem;
  } cases[] = {
      {"\"Bad\"=dword:xyz", "bad dword value"},
      {"\"Bad\"=dword:123456789", "bad dword value"},
      {"\"Bad\"=hex:0,1", "bad hex bytes"},
      {"\"Bad\"=hex:01,zz", "bad hex bytes"},
      {"\"Bad\"=hex(zz):01", "bad hex value"},
      {"\"Bad\"=\"unterminated", "unterminated quoted text"},
      {"\"Bad\"=\"bad \\q escape\"", "unknown escape"},
      {"\"Bad\"=\"trailing\" junk", "bad value data"},
      {"\"Bad\"", "expected '='"},
      {"Bad=\"x\"", "expected a quoted text"},
      {"\"Bad\"=\"\\x4\"", "bad \\x escape"},
      {"\"Bad\"=unknown:1", "expected a quoted text"},
  };
  for (const Case& c : cases) {
    const std::string text = std::string("[K]\n\"Before\"=\"1\"\n") + c.line + "\n\"After\"=\"2\"\n; end\n";
    std::vector<std::string> problems;
    const RegistryHive hive = RegistryHive::Parse(text, &problems);
    ASSERT_EQ(problems.size(), 1u) << c.line;
    EXPECT_NE(problems[0].find("line 3: "), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    EXPECT_NE(Find(hive, "K", "Before"), nullptr) << c.line;
    EXPECT_NE(Find(hive, "K", "After"), nullptr) << c.line;
    EXPECT_EQ(Find(hive, "K", "Bad"), nullptr) << c.line;
  }
}

TEST(RegistryHive, BadKeyLinesDropTheirValuesOnly) {
  // A value below a refused key line has no key to go to and is refused with it. Attaching it to
  // the last good key instead would put b into Good. The escape %5C decodes to a backslash, the
  // path separator, which a single key name must not contain.
  const std::string text =
      "\"Orphan\"=\"x\"\n"
      "[Good]\n\"a\"=\"1\"\n"
      "[Broken\n\"b\"=\"2\"\n"
      "[Bad\\\\Path]\n\"c\"=\"3\"\n"
      "[Bad%zzEscape]\n\"d\"=\"4\"\n"
      "[Bad%5CEscapedSeparator]\n\"f\"=\"6\"\n"
      "[Good\\Child]\n\"e\"=\"5\"\n"
      "[With\0Nul]\n"
      "; end\n";
  std::vector<std::string> problems;
  const RegistryHive hive = RegistryHive::Parse(std::string_view(text.data(), text.size()), &problems);
  EXPECT_EQ(problems.size(), 9u);                // 4 bad keys and their values (b, c, d, f); the NUL line
  EXPECT_NE(Find(hive, "", "Orphan"), nullptr);  // above the first key line: a value of the root
  EXPECT_NE(Find(hive, "Good", "a"), nullptr);
  EXPECT_NE(Find(hive, "Good\\Child", "e"), nullptr);
  // Good is the only key under the root, because Child hangs below Good and the refused lines
  // create nothing.
  EXPECT_EQ(hive.Root().children.size(), 1u);
}

TEST(RegistryHive, RootValuesRoundTripThroughTheEmptyKeyLine) {
  RegistryHive hive;
  const std::string text = hive.Serialize("X", 1);
  EXPECT_EQ(text.find("[]"), std::string::npos);  // no root values, no root line
  // The explicit length keeps the zero bytes, which a plain literal would lose: a DWORD is four
  // bytes, lowest first, so this is 5. The text value below likewise includes its terminating
  // zero.
  hive.Root().SetValue("OnRoot", REG_DWORD, std::string("\x05\0\0\0", 4));
  hive.Root().AddChild("Sub")->SetValue("Deeper", REG_SZ, std::string("x\0", 2));
  std::vector<std::string> problems;
  const RegistryHive again = RegistryHive::Parse(hive.Serialize("X", 1), &problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  ASSERT_NE(Find(again, "", "OnRoot"), nullptr);
  EXPECT_EQ(Find(again, "", "OnRoot")->data, std::string("\x05\0\0\0", 4));
  EXPECT_NE(Find(again, "Sub", "Deeper"), nullptr);
  // Deeper must not slip into the root, so exactly one value is expected here.
  EXPECT_EQ(again.Root().values.size(), 1u);

  // A root line after other keys switches back to the root.
  const RegistryHive later = RegistryHive::Parse("[K]\n\"a\"=\"1\"\n[]\n\"b\"=\"2\"\n; end\n", &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_NE(Find(later, "K", "a"), nullptr);
  EXPECT_NE(Find(later, "", "b"), nullptr);
  EXPECT_EQ(Find(later, "K", "b"), nullptr);
}

TEST(RegistryHive, KeyPathsBeyondThePlatformLimitsAreDamagedLines) {
  // Each limit is tried at its exact value, which loads, and one above it, which is refused. In
  // the last case every %25 decodes to one percent sign, so the name has (limit - 2) + 3
  // characters, one too many.
  struct Case {
    std::string path;
    const char* problem;  // null when the key loads
  } cases[] = {
      {NestedKeyPath(kRegistryMaxKeyDepth), nullptr},
      {NestedKeyPath(kRegistryMaxKeyDepth + 1), "key path too deep"},
      {NestedKeyPath(200000), "key path too deep"},
      {"K\\" + std::string(kRegistryMaxKeyNameLength, 'n'), nullptr},
      {"K\\" + std::string(kRegistryMaxKeyNameLength + 1, 'n'), "key name too long"},
      {std::string(kRegistryMaxKeyNameLength - 2, 'n') + "%25%25%25", "key name too long"},  // counted decoded
  };
  for (const Case& c : cases) {
    const std::string text = "[" + c.path + "]\n\"v\"=\"1\"\n[Next]\n\"w\"=\"2\"\n; end\n";
    std::vector<std::string> problems;
    const RegistryHive hive = RegistryHive::Parse(text, &problems);
    EXPECT_NE(Find(hive, "Next", "w"), nullptr) << c.path.size();
    // A path within the limits must load without complaint and also survive being written and
    // parsed again.
    if (!c.problem) {
      EXPECT_TRUE(problems.empty()) << problems.front();
      std::vector<std::string> again;
      RegistryHive::Parse(hive.Serialize("X", 1), &again);  // and it saves back soundly
      EXPECT_TRUE(again.empty());
      continue;
    }
    ASSERT_EQ(problems.size(), 2u) << c.path.size();  // the key line and its value
    EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    // The one child is Next. A parser that created keys while walking the path would leave the
    // upper levels of the refused one behind.
    EXPECT_EQ(hive.Root().children.size(), 1u) << "nothing of the refused path is created";
  }
}

TEST(RegistryHive, GenerationIsReadFromTheHeadingOnly) {
  // Anything but a complete, valid number in the heading reads as 0. The line break is required
  // because a 7 at the end of a cut file might be the start of a longer number. The run of nines
  // does not fit 64 bits and must give 0, not a wrapped value.
  struct Case {
    std::string text;
    uint64_t generation;
  } cases[] = {
      {RegistryHive().Serialize("HKEY_LOCAL_MACHINE", 42), 42},
      {RegistryHive().Serialize("HKEY_LOCAL_MACHINE", UINT64_MAX / 10), UINT64_MAX / 10},
      {"; Korvane registry hive X\n; generation 7\n", 7},
      {kSound, 0},                                       // written before saves were counted
      {"; Korvane registry hive X\n; generation 7", 0},  // the line is cut off
      {"; Korvane registry hive X\n; generation 7x\n", 0},
      {"; Korvane registry hive X\n; generation 99999999999999999999999\n", 0},
      {"[K]\n; generation 7\n", 0},                       // a comment among the keys is no heading
      {std::string(300, ';') + "\n; generation 7\n", 0},  // beyond the head a reader looks at
  };
  for (const Case& c : cases) EXPECT_EQ(RegistryHive::Generation(c.text), c.generation) << c.text;
  std::vector<std::string> problems;
  // To the parser the generation line is an ordinary comment, so a counted hive loads without
  // problems.
  RegistryHive::Parse(cases[0].text, &problems);
  EXPECT_TRUE(problems.empty());
}

TEST(RegistryHive, TruncatedFilesLoadTheirIntactPrefixOnly) {
  std::vector<std::string> problems;
  const RegistryHive full = RegistryHive::Parse(kSound, &problems);
  ASSERT_TRUE(problems.empty());
  const std::string text = kSound;
  // Tries every proper prefix, up to the text that lacks just its last line break.
  for (size_t cut = 0; cut < text.size(); ++cut) {
    problems.clear();
    const RegistryHive part = RegistryHive::Parse(text.substr(0, cut), &problems);
    if (cut > 0) {
      // Even a cut that falls exactly between two lines must be noticed, since the end line is
      // then missing. The empty prefix is exempt from this check.
      EXPECT_FALSE(problems.empty()) << "cut at " << cut;
    }
    // Whatever loaded is exactly what the whole file holds.
    for (const char* path : {"Software\\A", "Software\\B"}) {
      for (const char* name : {"Text", "Count", "Blob", "", "Path"}) {
        const RegistryValue* v = Find(part, path, name);
        if (!v) continue;
        const RegistryValue* w = Find(full, path, name);
        ASSERT_NE(w, nullptr);
        // A value cut in the middle must be dropped, not loaded in part: dword:0000 must not turn
        // up as a smaller number in place of 0000002a.
        EXPECT_EQ(v->data, w->data) << "cut at " << cut;
        EXPECT_EQ(v->type, w->type) << "cut at " << cut;
      }
    }
  }
}

TEST(RegistryHive, RandomCorruptionNeverCrashes) {
  // The fixed seed gives the same damage on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string text = kSound;
  for (int round = 0; round < 3000; ++round) {
    std::string bad = text;
    const int edits = 1 + static_cast<int>(rng() % 6);
    // Between one and six bytes are overwritten. An edit may hit a comment or write the byte
    // already there, so the first parse is not required to report anything; only the second one,
    // of the saved text, must be free of problems.
    for (int e = 0; e < edits; ++e) bad[rng() % bad.size()] = static_cast<char>(rng() % 256);
    std::vector<std::string> problems;
    const RegistryHive hive = RegistryHive::Parse(bad, &problems);
    std::vector<std::string> again;
    RegistryHive::Parse(hive.Serialize("X", 1), &again);  // what loads saves back soundly
    EXPECT_TRUE(again.empty()) << bad;
  }
}

TEST_F(RegistryTest, DamagedHiveLoadsWhatIsValidAndKeepsTheOriginal) {
  const std::string damaged =
      std::string(kSound).replace(std::string(kSound).find("0000002a"), 8, "zz") + "[Software\\C]\n\"Cut\"=\"no line e";
  // The file is written before any registry call of this test, so the store meets the damage when
  // it first loads the hive.
  WriteBytes(Dir() / "HKEY_CURRENT_USER.txt", damaged);
  HKEY key;
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\A", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryString(key, "Text"), "hello \"world\"");
  // QueryDword gives this number for a value that does not exist, so the damaged Count was
  // dropped.
  EXPECT_EQ(QueryDword(key, "Count"), 0xDEADBEEFu);
  const std::vector<std::string> problems = RegistryLoadProblems(HKEY_CURRENT_USER);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_NE(problems[0].find("line 4: bad dword value"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("cut short"), std::string::npos) << problems[1];
  EXPECT_EQ(ReadBytes(Dir() / "HKEY_CURRENT_USER.txt"), damaged);  // reading changes nothing

  // The first change saves the hive and would lose the refused lines for good, so the damaged
  // bytes must be found in a copy beside it afterwards.
  ASSERT_EQ(SetDword(key, "Count", 7), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ReadBytes(Dir() / "HKEY_CURRENT_USER.txt.damaged"), damaged);
  // Dropping the cache forces a fresh load, which proves that the saved file itself is sound and
  // not just the copy in memory.
  RegistryResetCache();
  EXPECT_TRUE(RegistryLoadProblems(HKEY_CURRENT_USER).empty());
  ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\A", &key), ERROR_SUCCESS);
  EXPECT_EQ(QueryDword(key, "Count"), 7u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, OversizedHiveFileIsRefusedAndKeptAsItIs) {
  const std::string path = Dir() / "HKEY_CURRENT_USER.txt";
  WriteBytes(path, kSound);
  constexpr off_t kSize = off_t(257) << 20;
  // Growing the file leaves the valid text at its start, so the size alone makes the load fail.
  ASSERT_EQ(::truncate(path.c_str(), kSize), 0);  // sparse: costs no disk
  HKEY key;
  // Creating a key has to fail here: starting from an empty hive would let the next save replace
  // everything in the file.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key), ERROR_CANTREAD);
  // Software\A stands in the file's first bytes, yet it is not found, because nothing of a refused
  // file is loaded.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\A", &key), ERROR_FILE_NOT_FOUND);
  const std::vector<std::string> problems = RegistryLoadProblems(HKEY_CURRENT_USER);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("cannot read"), std::string::npos) << problems[0];
  EXPECT_EQ(std::filesystem::file_size(path), static_cast<uintmax_t>(kSize));
  // No copy is made either, as nothing is about to replace the file.
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged"));
}

TEST_F(RegistryTest, UnreadableHiveIsNeverOverwritten) {
  // A folder where the hive file should be cannot be read, even by root.
  const std::string path = Dir() / "HKEY_LOCAL_MACHINE.txt";
  std::filesystem::create_directory(path);
  // The file inside lets the end of the test show that the folder and its content were left alone.
  WriteBytes(path + "/keep", kSound);
  HKEY key;
  EXPECT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\New", &key), ERROR_CANTREAD);
  // Opening reports a missing key, while creating one reports the read error, so a caller that
  // only reads must ask RegistryLoadProblems for the cause.
  EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software", &key), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegistryLoadProblems(HKEY_LOCAL_MACHINE).size(), 1u);
  EXPECT_NE(RegistryLoadProblems(HKEY_LOCAL_MACHINE)[0].find("cannot read"), std::string::npos);
  EXPECT_EQ(ReadBytes(path + "/keep"), kSound);
}
