/*
 * Checks how the elemental-composition settings fall back to defaults, take their super-atom lists
 * from loaded sets, survive a write and a read as text, and treat malformed or oversized input.
 * Settings travel as lines: Write fills a string list, Indexed turns it into the key map, and Read
 * takes that map with a null profile. Before the tests run, a global environment points the
 * registry at a temporary directory and registers the toolkit server there. The fake super-atom
 * sets read the shipped elements into a table of their own and record each load, so a test can see
 * both the order of loads and the effect of a failed one.
 */
#include "app/processing/settings/CElemCompSettings.h"
#include "app/processing/settings/ISuperatomSets.h"
#include "app/processing/settings/tests/HolderTestUtil.h"
#include "platform/core/Registry.h"
#include "platform/core/testing/Growth.h"
#include "toolkit_client/CZTElementIO.h"
#include "toolkit_client/CZTElementIniFile.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

using holdertest::Indexed;
using holdertest::Joined;
using holdertest::kNoEntries;

namespace {

// A registry of its own with the toolkit server registered, as the installer does.
class ToolkitRegistry : public ::testing::Environment {
 public:
  // The directory is created and named in the environment, and the registry cache dropped, before
  // the server registers itself. In another order the registration could go to a registry
  // directory chosen earlier. Each ASSERT leaves the function on failure, so later steps can rely
  // on the earlier ones.
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "processing-settings-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer; dir_ takes the name only once the directory exists.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    dir_ = pattern;
    setenv("KORVANE_REGISTRY_DIR", dir_.c_str(), 1);
    RegistryResetCache();
    // RTLD_NOW resolves the library's undefined functions at load, so an unresolved one fails here
    // with dlerror's text and not at a later call.
    void* lib = dlopen(ZT_SERVER_LIBRARY, RTLD_NOW);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto reg = reinterpret_cast<HRESULT (*)()>(dlsym(lib, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  // Runs once, after the last test, since the tests share the one registry directory.
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  std::string dir_;
};
::testing::Environment* const registry = ::testing::AddGlobalTestEnvironment(new ToolkitRegistry);

// Super-atom sets of our own over the shipped elements; sets listed in `failing` cannot be loaded.
class FakeSets : public ISuperatomSets {
 public:
  // EXPECT and not ASSERT, because ASSERT returns from the function and a constructor cannot do
  // that with a value.
  FakeSets() { EXPECT_TRUE(CZTElementIniFile::Read(ZT_ELEMENTS_INI, "Element Table", table_)); }
  // The attempt is recorded before the failure check, so `loads` lists failed kinds too. A failing
  // kind returns before the table is cleared, which leaves the super atoms of the set loaded
  // before it; a caller that ignored the false would take those for the wrong kind.
  bool LoadSuperatomSet(int kind) override {
    loads.push_back(kind);
    if (failing.count(kind)) return false;
    table_.ClearSuperatoms();
    // An unknown kind gets an empty entry from operator[], so it loads as a set without super
    // atoms and still returns true.
    for (const auto& [name, formula] : sets[kind]) EXPECT_TRUE(table_.SetSuperatom(name, "", formula, 2)) << name;
    return true;
  }
  CZTElementIO* ElementTable() override { return &table_; }

  // Keyed by the kind numbers of ISuperatomSets. The names are expected back in the order given
  // here: A, U, G is not alphabetical, so a list that came back sorted would fail.
  std::map<int, std::vector<std::pair<const char*, const char*>>> sets = {
      {1, {{"Gly", "C2H3NO"}, {"Ala", "C3H5NO"}}},
      {2, {{"dA", "C10H12N5O5P"}}},
      {3, {{"A", "C10H12N5O6P"}, {"U", "C9H11N2O8P"}, {"G", "C10H12N5O7P"}}},
      {4, {{"Hex", "C6H10O5"}}},
  };
  std::set<int> failing;
  std::vector<int> loads;

 private:
  // Owned here and lent out by pointer, so that pointer is good only as long as this object lives.
  CZTElementIO table_;
};

// Builds the list an update is expected to give: every name with minimum 0 and the same maximum.
ElemLimitList Names(std::initializer_list<const char*> names, int32_t maximum) {
  ElemLimitList items;
  for (const char* n : names) items.push_back({n, 0, maximum});
  return items;
}

// One object is only constructed, the other reads an empty source. Their scalars agree, but
// resolution is -1 against 5000 and the element list is empty against twelve defaults.
TEST(ElemCompSettingsTest, EmptySourceGivesDefaultsAndTheSetsFillTheSuperAtomLists) {
  CElemCompSettings constructed;
  EXPECT_EQ(constructed.resolution, -1.0);
  EXPECT_TRUE(constructed.elementLimit.empty());

  CElemCompSettings s;
  // A stale entry, which Read must clear even though the source says nothing about this list.
  s.superAtomLimit.push_back({"old", 1, 2});
  ASSERT_EQ(s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, kNoEntries), 0);
  for (const CElemCompSettings* c : {&s, &constructed}) {  // the constructor gives Read's scalars too
    EXPECT_EQ(c->dbeMax, 50.0f);
    EXPECT_EQ(c->dbeMin, -0.5f);
    EXPECT_EQ(c->elecState, 2);
    EXPECT_EQ(c->maxResult, 100);
    EXPECT_EQ(c->resDalton, 0.01);
    EXPECT_EQ(c->resPPM, 10.0);
    EXPECT_EQ(c->resUnit, 0);
    EXPECT_EQ(c->massType, 0);
    EXPECT_EQ(c->resultType, 0);
  }
  EXPECT_EQ(s.resolution, 5000.0);
  EXPECT_EQ(s.elementLimit, CElemCompSettings::DefaultElementLimits());
  // ASSERT, because the lines below index up to element 11.
  ASSERT_EQ(s.elementLimit.size(), 12u);
  EXPECT_EQ(s.elementLimit[1], (ElemLimitItem{"H", 0, 1000}));
  EXPECT_EQ(s.elementLimit[11], (ElemLimitItem{"I", 0, 0}));
  EXPECT_TRUE(s.superAtomLimit.empty());

  FakeSets sets;
  // With kind 2 failing, the DNA list must keep its entry while kinds 3 and 4 are still loaded.
  sets.failing = {2};
  s.dnaSuperAtomLimit.push_back({"kept", 1, 3});
  s.UpdateSuperAtomLists(sets);
  EXPECT_EQ(sets.loads, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(s.superAtomLimit, Names({"Gly", "Ala"}, 5));
  EXPECT_EQ(s.dnaSuperAtomLimit, (ElemLimitList{{"kept", 1, 3}}));  // its set failed to load
  EXPECT_EQ(s.rnaSuperAtomLimit, Names({"A", "U", "G"}, 10));
  EXPECT_EQ(s.sugarSuperAtomLimit, Names({"Hex"}, 6));
  // With the failure lifted, a second update replaces the kept entry, so the entry survived only
  // because of the failed load.
  sets.failing.clear();
  s.UpdateSuperAtomLists(sets);
  EXPECT_EQ(s.dnaSuperAtomLimit, Names({"dA"}, 10));
}

TEST(ElemCompSettingsTest, WrittenSettingsReadBackWithTheirListsAndResult) {
  CElemCompSettings s;
  s.dbeMax = 20.5f;
  s.dbeMin = -0.5f;
  s.elecState = 0;
  s.maxResult = 25;
  s.resDalton = 0.003;
  s.resPPM = 2.5;
  s.resUnit = 1;
  s.massType = 1;
  s.resultType = 4;
  s.resolution = 12000;
  // Targets are set so that their absence from the expected text and from the object read back
  // means something.
  s.targetMasses = {100.5};
  s.targetCharges = {1};
  s.elementLimit = {{"C", 1, 30}, {"Cl", 0, 2}, {"H", 0, 60}};
  // A name may hold a space, so the reader cannot simply split an item into three words.
  s.superAtomLimit = {{"Gly", 0, 5}, {"Aspartic Acid", 0, 5}};
  s.rnaSuperAtomLimit = {{"A", 2, 4}, {"averyveryverylongsuperatomname", 0, 10}};
  s.sugarSuperAtomLimit = {{"Hex", 0, 6}, {"N-Acetylneuraminic Acid", 1, 2}};
  VXStringList lines;
  s.Write(nullptr, "SpecView", 0, &lines);
  // The whole text is compared, so key order counts as well as values. Real numbers keep a decimal
  // point (12000 becomes "12000."), integers have none, and an empty list still writes its count
  // of 0.
  EXPECT_EQ(Joined(lines),
            "SpecView\\ElemCompDBEMax=20.5\r\nSpecView\\ElemCompDBEMin=-0.5\r\n"
            "SpecView\\ElemCompResDalton=0.003\r\nSpecView\\ElemCompResPPM=2.5\r\n"
            "SpecView\\ElemCompElecState=0\r\nSpecView\\ElemCompResUnit=1\r\nSpecView\\ElemCompMaxResult=25\r\n"
            "SpecView\\ElemCompMassType=1\r\nSpecView\\ElemCompResultType=4\r\nSpecView\\ElemCompResolution=12000.\r\n"
            "SpecView\\ElementLimit\\NumberOfElements=3\r\nSpecView\\ElementLimit\\Element-0=C 1 30\r\n"
            "SpecView\\ElementLimit\\Element-1=Cl 0 2\r\nSpecView\\ElementLimit\\Element-2=H 0 60\r\n"
            "SpecView\\SuperAtomLimit\\NumberOfSuperAtoms=2\r\nSpecView\\SuperAtomLimit\\SuperAtom-0=Gly 0 5\r\n"
            "SpecView\\SuperAtomLimit\\SuperAtom-1=Aspartic Acid 0 5\r\n"
            "SpecView\\DNASuperAtomLimit\\NumberOfDNASuperAtoms=0\r\n"
            "SpecView\\RNASuperAtomLimit\\NumberOfRNASuperAtoms=2\r\n"
            "SpecView\\RNASuperAtomLimit\\RNASuperAtom-0=A 2 4\r\n"
            "SpecView\\RNASuperAtomLimit\\RNASuperAtom-1=averyveryverylongsuperatomname 0 10\r\n"
            "SpecView\\SugarSuperAtomLimit\\NumberOfSugarSuperAtoms=2\r\n"
            "SpecView\\SugarSuperAtomLimit\\SugarSuperAtom-0=Hex 0 6\r\n"
            "SpecView\\SugarSuperAtomLimit\\SugarSuperAtom-1=N-Acetylneuraminic Acid 1 2\r\n");
  CElemCompSettings back;
  // The 2 matches the two carbohydrate entries; the write below, without carbohydrates, reads 0.
  EXPECT_EQ(back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines)), 2);
  EXPECT_EQ(back.dbeMax, 20.5f);
  EXPECT_EQ(back.dbeMin, -0.5f);
  EXPECT_EQ(back.elecState, 0);
  EXPECT_EQ(back.maxResult, 25);
  EXPECT_EQ(back.resDalton, 0.003);
  EXPECT_EQ(back.resPPM, 2.5);
  EXPECT_EQ(back.resUnit, 1);
  EXPECT_EQ(back.massType, 1);
  EXPECT_EQ(back.resultType, 4);
  EXPECT_EQ(back.resolution, 12000);
  EXPECT_TRUE(back.targetMasses.empty());  // targets are not stored
  for (int kind = 0; kind < CElemCompSettings::kListCount; ++kind)
    EXPECT_EQ(*back.LimitList(kind), *s.LimitList(kind)) << kind;
  // The valid kinds run from 0 to 4, and a kind on either side gives null.
  EXPECT_EQ(back.LimitList(5), nullptr);
  EXPECT_EQ(back.LimitList(-1), nullptr);

  // An empty carbohydrate list reads 0, so the caller rebuilds the super-atom lists.
  s.sugarSuperAtomLimit.clear();
  // Emptied so that the text indexed next holds only the second write.
  lines.clear();
  s.Write(nullptr, "SpecView", 0, &lines);
  EXPECT_EQ(back.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(lines)), 0);
}

// The count is text and independent of the items, so it can be negative, huge or wrong. A null
// item leaves its index without a line: {"C 0 1", nullptr, "O 0 2"} gives Element-0 and Element-2.
std::string Elements(const char* count, const std::vector<const char*>& items) {
  std::string text = std::string("SpecView\\ElementLimit\\NumberOfElements=") + count + "\r\n";
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i]) text += "SpecView\\ElementLimit\\Element-" + std::to_string(i) + "=" + items[i] + "\r\n";
  return text;
}

TEST(ElemCompSettingsTest, BadItemsAreSkippedAndCountsAreBounded) {
  // Each call reads into a new object, so no result depends on an earlier text.
  const auto read = [](const std::string& text) {
    CElemCompSettings s;
    s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT, Indexed(text));
    return s.elementLimit;
  };
  // The last two fields are the range and the words before them the name. The name may have
  // several words ("Glutamic Acid 0 5") but no number among them ("C 1 H 2 3"). A bound must be a
  // whole 32-bit integer: 4294967296 drops the item and is not clamped.
  const struct {
    const char* item;
    bool kept;
    ElemLimitItem expected;
  } items[] = {
      {"C 1 2", true, {"C", 1, 2}},
      {"  Na\t-3   +7 ", true, {"Na", -3, 7}},
      {"X, 0, 0", false, {}},
      {"C", false, {}},
      {"C 1", false, {}},
      {"C 1 2 3", false, {}},
      {"Glutamic Acid 0 5", true, {"Glutamic Acid", 0, 5}},
      {"C 1 H 2 3", false, {}},
      {"C 1.5 2", false, {}},
      {"C 1 2x", false, {}},
      {"C 0 4294967296", false, {}},
      {"", false, {}},
  };
  for (const auto& i : items) {
    // A good item follows each tested one, so a bad item that stopped the reading would show.
    const ElemLimitList list = read(Elements("2", {i.item, "H 0 4"}));
    ElemLimitList expected;
    if (i.kept) expected.push_back(i.expected);
    expected.push_back({"H", 0, 4});
    EXPECT_EQ(list, expected) << i.item;
  }
  // A missing item is skipped; three items stay three (no defaults added).
  EXPECT_EQ(read(Elements("3", {"C 0 1", nullptr, "O 0 2"})), (ElemLimitList{{"C", 0, 1}, {"O", 0, 2}}));
  EXPECT_EQ(read(Elements("3", {"C 0 1", "N 0 3", "O 0 2"})).size(), 3u);
  // A negative count reads nothing and gets no defaults; 0 and a missing count get the defaults.
  EXPECT_TRUE(read(Elements("-1", {"C 0 1"})).empty());
  EXPECT_EQ(read(Elements("0", {"C 0 1"})), CElemCompSettings::DefaultElementLimits());
  EXPECT_EQ(read(""), CElemCompSettings::DefaultElementLimits());
  // A huge count costs the source's size, not the count: a million costs what two do (work per counted item would
  // make it half a million times as much).
  const std::string two = Elements("2", {"C 0 1", "H 0 2"}), million = Elements("1000000", {"C 0 1", "H 0 2"});
  // The returned lambda copies the pointer, since `text` is a parameter that ends with this call;
  // the strings it points to live until the end of the test.
  const auto reads = [&](const std::string* text) {
    return [&read, text] {
      for (int i = 0; i < 20; ++i) read(*text);
    };
  };
  // Work by source size gives a ratio near 1 and work by count one near 500000, so a limit of 20
  // tells them apart despite timing noise.
  ASSERT_LT(korvane::testing::GrowthRatio(reads(&two), reads(&million)), 20.0);
  EXPECT_EQ(read(Elements("2000000000", {"C 0 1", "H 0 2"})), (ElemLimitList{{"C", 0, 1}, {"H", 0, 2}}));

  CElemCompSettings s;
  // Four kinds of bad scalar with different outcomes: a value too big for its float or double
  // keeps the default, nan reads as 0, and a 32-bit integer overflow is clamped to the maximum,
  // unlike the item bounds above.
  s.Read(nullptr, "SpecView", PERSIST_FROM_TEXT,
         Indexed("SpecView\\ElemCompDBEMax=1e39\r\nSpecView\\ElemCompResDalton=nan\r\n"
                 "SpecView\\ElemCompResPPM=1e400\r\nSpecView\\ElemCompMaxResult=4294967296\r\n"));
  EXPECT_EQ(s.dbeMax, 50.0f);  // beyond a 32-bit float
  EXPECT_EQ(s.resDalton, 0.0);
  EXPECT_EQ(s.resPPM, 10.0);
  EXPECT_EQ(s.maxResult, 2147483647);
}

}  // namespace
