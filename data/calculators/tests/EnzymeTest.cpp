/*
 * Exercises the enzyme rule parser and the text file behind the enzyme list. ParseRule is checked
 * against a table of notations and then against random strings. The EnzymeFile tests write bytes
 * to EnzymesInfo.ini in the temporary program folder, read them through CEnzymeInfoList and
 * compare sizes, names and texts; their fixture empties the global list before and after, while
 * the reader and writer tests use lists of their own. The random tests have fixed seeds, so a
 * failure repeats.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "data/calculators/CalculatorTexts.h"
#include "data/calculators/EnzymeInfo.h"
#include "data/calculators/ProteinFragmCalc.h"
#include "data/calculators/tests/CalculatorTestEnv.h"

using calctest::Folder;
using calctest::ReadBytes;
using calctest::WriteBytes;

namespace {

// A slash marks a residue the cut needs, a backslash one that forbids it, and the dash is the cut
// itself: /K/R- \P cuts after K or R unless P follows. When the dash comes first, the first group
// of marks stands after the cut and a second group of the other kind before it, so -/D\P means the
// same as \P-/D. Cutting marks on both sides, both kinds on one side, or a return to the first
// kind count as intermixed.
TEST(EnzymeRule, NotationAndFailures) {
  struct Case {
    const char* rule;
    int result;
    // The defaults let the failing cases give just a rule and its code.
    const char* before = "";     // cleave before
    const char* notBefore = "";  // not before (after the dash)
    const char* after = "";      // cleave after
    const char* notAfter = "";
  } cases[] = {
      {"/K/R- \\P", 0, "", "P", "KR", ""},
      {"-/D", 0, "D", "", "", ""},
      {"/M", 0, "", "", "M", ""},
      {"\\P-/D", 0, "D", "", "", "P"},
      {" /K- ", 0, "", "", "K", ""},
      {"\t/K-\t\\P\t", 0, "", "P", "K", ""},
      {"-/D\\P-", 0, "D", "", "", "P"},
      {"-/D\\P", 0, "D", "", "", "P"},
      {"-/D/E", 0, "DE", "", "", ""},
      {"-\\P/K", 0, "", "P", "K", ""},
      {"-\\P\\G/K", 0, "", "PG", "K", ""},
      {"/k", 0, "", "", "k", ""},
      {"/K-/P", IDS_ENZYME_RULE_INTERMIXED},
      {"/K\\P-", IDS_ENZYME_RULE_INTERMIXED},
      {"-/D\\P/E", IDS_ENZYME_RULE_INTERMIXED},
      {"-\\P/K\\G", IDS_ENZYME_RULE_INTERMIXED},
      {"K-", IDS_ENZYME_RULE_SYNTAX},
      {"/K1", IDS_ENZYME_RULE_SYNTAX},
      {"/KR", IDS_ENZYME_RULE_SYNTAX},
      {"/", IDS_ENZYME_RULE_SYNTAX},
      {"", IDS_ENZYME_RULE_SYNTAX},
      {"-", IDS_ENZYME_RULE_SYNTAX},
      {"--", IDS_ENZYME_RULE_SYNTAX},
      {"/K--", IDS_ENZYME_RULE_SYNTAX},
      {"-/D-", IDS_ENZYME_RULE_SYNTAX},
      {"//", IDS_ENZYME_RULE_SYNTAX},
      {"/\xE9", IDS_ENZYME_RULE_SYNTAX},
      {"/1", IDS_ENZYME_RULE_SYNTAX},
  };
  for (const Case& c : cases) {
    CEnzymeSpecificity rule;
    EXPECT_EQ(CEnzymeSpecificity::ParseRule(c.rule, rule), c.result) << c.rule;
    if (c.result != 0) continue;
    EXPECT_EQ(rule.GetSet(CEnzymeSpecificity::eCleaveBefore), c.before) << c.rule;
    EXPECT_EQ(rule.GetSet(CEnzymeSpecificity::eNotBefore), c.notBefore) << c.rule;
    EXPECT_EQ(rule.GetSet(CEnzymeSpecificity::eCleaveAfter), c.after) << c.rule;
    EXPECT_EQ(rule.GetSet(CEnzymeSpecificity::eNotAfter), c.notAfter) << c.rule;
  }
  std::string longRule;
  for (int i = 0; i < 5000; ++i) longRule += "/K";
  CEnzymeSpecificity rule;
  // Repeated letters are kept, one per mark, so the set grows to 5000, and length alone is no
  // error.
  EXPECT_EQ(CEnzymeSpecificity::ParseRule(longRule, rule), 0);
  EXPECT_EQ(rule.GetSet(CEnzymeSpecificity::eCleaveAfter).size(), 5000u);
  EXPECT_EQ(CEnzymeSpecificity::ParseRule(std::string(10000, 'x'), rule), IDS_ENZYME_RULE_SYNTAX);

  // A letter in both cut sets counts as cleave-before only.
  CEnzymeSpecificity both;
  both.AddResidue('K', CEnzymeSpecificity::eCleaveAfter);
  both.AddResidue('K', CEnzymeSpecificity::eCleaveBefore);
  // Starts at a value neither lookup gives, so both writes show: 0 for K, and 4 for a letter in no
  // cut set.
  int kind = -1;
  EXPECT_TRUE(both.IsCleavageResidue('K', kind));
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(both.IsCleavageResidue('R', kind));
  EXPECT_EQ(kind, 4);
}

TEST(EnzymeRule, SeededMutationsNeverCrash) {
  std::mt19937 rng(112);
  const std::string alphabet = "/\\- \tKRPDkr1\xE9\0-/";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int length = static_cast<int>(rng() % 14);
    for (int i = 0; i < length; ++i) text += alphabet[rng() % alphabet.size()];
    CEnzymeSpecificity rule;
    const int result = CEnzymeSpecificity::ParseRule(text, rule);
    // Whether a random text parses is left open; the result just has to be one of the three known
    // codes.
    EXPECT_TRUE(result == 0 || result == IDS_ENZYME_RULE_SYNTAX || result == IDS_ENZYME_RULE_INTERMIXED) << text;
  }
}

class EnzymeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    calctest::ResetFolder();
    g_EnzymeInfoList.DeleteAll();
  }
  void TearDown() override { g_EnzymeInfoList.DeleteAll(); }
  static std::string Path() { return Folder() + "EnzymesInfo.ini"; }
  // Builds valid records named E0, E1 and so on, to bring the file to a chosen length.
  static std::string Records(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "\"E" + std::to_string(i) + "\" \"/K\" \"d\"\r\n";
    return text;
  }
};

TEST_F(EnzymeFile, BuiltInsFillAShortList) {
  EXPECT_TRUE(CProteinFragmCalc::InitEnzymeInfoList());
  ASSERT_EQ(g_EnzymeInfoList.GetSize(), 8);
  std::string text;
  g_EnzymeInfoList.GetSpecificity(0, text);
  EXPECT_EQ(text, "/K/R- \\P");
  g_EnzymeInfoList.GetEnzymeName(7, text);
  EXPECT_EQ(text, "CNBr");
  EXPECT_EQ(g_EnzymeInfoList.FindEnzyme("trypsin"), 0);
  EXPECT_EQ(g_EnzymeInfoList.FindEnzyme("ASP-N"), 5);
  EXPECT_EQ(g_EnzymeInfoList.FindEnzyme("Pepsin"), -1);
  CEnzymeSpecificity rule;
  // The rule text is parsed when a cleavage first needs it, so nothing is cached yet.
  EXPECT_FALSE(g_EnzymeInfoList.GetSpecificityRule(0, rule));
  EXPECT_TRUE(CProteinFragmCalc::InitEnzymeInfoList());  // a filled list stays
  EXPECT_EQ(g_EnzymeInfoList.GetSize(), 8);

  struct Case {
    int records;
    int size;
  } cases[] = {{5, 13}, {6, 6}, {0, 8}};
  // Built-ins follow the file's records when the file is short: 5 + 8 = 13 and 0 + 8 = 8, but 6
  // records stay 6. The list is emptied on each pass because a filled one would not be read again.
  for (const Case& c : cases) {
    g_EnzymeInfoList.DeleteAll();
    WriteBytes(Path(), Records(c.records));
    CProteinFragmCalc::InitEnzymeInfoList();
    EXPECT_EQ(g_EnzymeInfoList.GetSize(), c.size) << c.records;
    g_EnzymeInfoList.GetEnzymeName(0, text);
    EXPECT_EQ(text, c.records ? "E0" : "Trypsin");
  }
}

// A record is three quoted fields. Text between records is skipped, and a record cut off by the
// end of the file is dropped. An empty name or rule drops the record as well, while an empty
// description is accepted.
TEST_F(EnzymeFile, ReaderTakesWholeQuotedRecords) {
  const std::string longField(100000, 'x');
  struct Case {
    std::string text;
    int size;
    const char* lastName;
  } cases[] = {
      {"\"A\" \"/K\" \"\"\n\"B\" \"\" \"dropped\"\n\"\" \"/R\" \"dropped\"\n\"C\" \"/R\" \"c\"", 2, "C"},
      {"no quotes at all", 0, ""},
      {"\"A\" \"/K\" \"a\" \"B\" \"/R", 1, "A"},
      {"\"A\" \"/K\" \"a\"\r\njunk between\r\n\"B\"\t\"/R\"\t\"b\"\r\n", 2, "B"},
      {"\"" + longField + "\" \"/K\" \"" + longField + "\"", 1, nullptr},
      {std::string("\"A\0\" \"/K\" \"a\"\n", 14), 1, nullptr},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    CEnzymeInfoList list;
    WriteBytes(Path(), c.text);
    // The result is false for these short lists even when records were taken, so the size has to
    // be checked separately. The tests below get true with six and nine records.
    EXPECT_FALSE(list.ReadEnzymesFromFile("EnzymesInfo.ini"));
    ASSERT_EQ(list.GetSize(), c.size) << c.text.substr(0, 40);
    std::string name;
    if (c.size && c.lastName) {
      list.GetEnzymeName(c.size - 1, name);
      EXPECT_EQ(name, c.lastName);
    }
  }
  CEnzymeInfoList list;
  WriteBytes(Path(), "\"" + longField + "\" \"/K\" \"" + longField + "\"");
  list.ReadEnzymesFromFile("EnzymesInfo.ini");
  std::string text;
  list.GetDescription(0, text);
  EXPECT_EQ(text, longField);

  // Over the size cap, and a folder of that name: nothing read.
  std::string huge;
  while (huge.size() < (5u << 20)) huge += Records(1000);
  // At least 5 * 2^20 bytes of well-formed records, so the size alone causes the refusal.
  WriteBytes(Path(), huge);
  CEnzymeInfoList big;
  EXPECT_FALSE(big.ReadEnzymesFromFile("EnzymesInfo.ini"));
  EXPECT_EQ(big.GetSize(), 0);
  // The file has to go before a folder can take its name; the failed write must then leave that
  // folder in place.
  std::filesystem::remove(Path());
  std::filesystem::create_directory(Path());
  EXPECT_FALSE(big.ReadEnzymesFromFile("EnzymesInfo.ini"));
  EXPECT_FALSE(big.WriteEnzymesToFile("EnzymesInfo.ini"));
  EXPECT_TRUE(std::filesystem::is_directory(Path()));
}

TEST_F(EnzymeFile, LineBreaksInsideFieldsAreReadAsBlanksSoTheListSavesAgain) {
  // A hand-wrapped description and name: each line break (CR LF, CR or LF) stands for one blank.
  WriteBytes(Path(), Records(5) + "\"Lys\r\nC\" \"/K\" \"After K,\r\nnot\rbefore\nP\"\r\n");
  CEnzymeInfoList list;
  // Five plain records bring the total to six, enough for the read to return true.
  ASSERT_TRUE(list.ReadEnzymesFromFile("EnzymesInfo.ini"));
  ASSERT_EQ(list.GetSize(), 6);
  std::string name, description;
  list.GetEnzymeName(5, name);
  list.GetDescription(5, description);
  EXPECT_EQ(name, "Lys C");
  EXPECT_EQ(description, "After K, not before P");
  // The writer refuses CR and LF inside a field, so without the blanks this list could be read but
  // not saved.
  EXPECT_TRUE(list.IsStorable());
  ASSERT_TRUE(list.WriteEnzymesToFile("EnzymesInfo.ini"));
  CEnzymeInfoList back;
  ASSERT_TRUE(back.ReadEnzymesFromFile("EnzymesInfo.ini"));
  back.GetDescription(5, description);
  EXPECT_EQ(description, "After K, not before P");
}

TEST_F(EnzymeFile, WriteReadRoundTripAndRefusals) {
  CEnzymeInfoList list;
  list.AddBuiltInEnzymes();
  list.AddEnzyme("Mine", "-/D", std::string(1000, 'd'), nullptr);
  ASSERT_TRUE(list.WriteEnzymesToFile("EnzymesInfo.ini"));
  const std::string written = ReadBytes(Path());
  const std::string first = "\"Trypsin\" \"/K/R- \\P\" \"After K and R but not between R or K and P\"\r\n";
  EXPECT_EQ(written.substr(0, first.size()), first);
  CEnzymeInfoList back;
  EXPECT_TRUE(back.ReadEnzymesFromFile("EnzymesInfo.ini"));
  ASSERT_EQ(back.GetSize(), 9);
  for (int i = 0; i < 9; ++i) {
    std::string a, b;
    list.GetEnzymeName(i, a);
    back.GetEnzymeName(i, b);
    EXPECT_EQ(a, b);
    list.GetSpecificity(i, a);
    back.GetSpecificity(i, b);
    EXPECT_EQ(a, b);
    list.GetDescription(i, a);
    back.GetDescription(i, b);
    EXPECT_EQ(a, b);
  }
  // A field the file cannot carry is refused and the old file kept.
  for (const std::string& bad :
       {std::string("a\"b"), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)}) {
    // One bad item among nine blocks the whole write. The bad text goes into a fresh copy, so list
    // itself stays writable for the steps below.
    CEnzymeInfoList refused = list;
    refused.SetEnzyme(2, "Arg-C", "/R", bad, nullptr);
    EXPECT_FALSE(CEnzymeInfoList::IsStorableItem(CEnzymeInfoItem("Arg-C", "/R", bad)));
    EXPECT_FALSE(refused.WriteEnzymesToFile("EnzymesInfo.ini"));
    EXPECT_EQ(ReadBytes(Path()), written);
  }
  // A file the user made read-only stays as it is, under any user (root, who may write anyway, included).
  chmod(Path().c_str(), 0444);
  EXPECT_FALSE(list.WriteEnzymesToFile("EnzymesInfo.ini"));
  EXPECT_EQ(ReadBytes(Path()), written);
  chmod(Path().c_str(), 0644);

  // Items own their parsed rules: copies are deep, replacing the texts without a rule drops it.
  CEnzymeSpecificity rule;
  ASSERT_EQ(CEnzymeSpecificity::ParseRule("/K", rule), 0);
  // The stored rule differs from the text of item 0, /K/R- \P, so getting it back from the copy
  // shows that the cached rule was copied and not parsed anew.
  list.SetSpecificityRule(0, rule);
  CEnzymeInfoList copy = list;
  CEnzymeSpecificity out;
  EXPECT_TRUE(copy.GetSpecificityRule(0, out));
  EXPECT_TRUE(out == rule);
  list.SetEnzyme(0, "Trypsin", "/K/R", "", nullptr);
  EXPECT_FALSE(list.GetSpecificityRule(0, out));
  EXPECT_TRUE(copy.GetSpecificityRule(0, out));
  // Valid indices run from 0 to 8, so 9 is refused and deleting 8 removes the last entry.
  EXPECT_FALSE(list.DeleteEnzyme(9));
  EXPECT_TRUE(list.DeleteEnzyme(8));
  EXPECT_EQ(list.GetSize(), 8);
}

TEST_F(EnzymeFile, SeededMutationsOfTheFile) {
  CEnzymeInfoList list;
  list.AddBuiltInEnzymes();
  ASSERT_TRUE(list.WriteEnzymesToFile("EnzymesInfo.ini"));
  const std::string golden = ReadBytes(Path());
  std::mt19937 rng(1122);
  for (int round = 0; round < 300; ++round) {
    std::string text = golden;
    // The limit is drawn again on each pass, giving one to six edits in a round.
    for (int e = 0; e < 1 + static_cast<int>(rng() % 6); ++e) {
      const size_t at = rng() % text.size();
      switch (rng() % 4) {
        case 0:
          text[at] = static_cast<char>(rng() & 0xFF);
          break;
        case 1:
          text.insert(at, 1, "\"\r\n\0 "[rng() % 5]);
          break;
        case 2:
          text.erase(at, 1 + rng() % 30);
          break;
        default:
          text.resize(at);
          break;
      }
      // The next edit takes its position modulo the size, so the text must not be empty; cutting
      // at position 0 would leave it so.
      if (text.empty()) text = "\"";
    }
    WriteBytes(Path(), text);
    CEnzymeInfoList read;
    read.ReadEnzymesFromFile("EnzymesInfo.ini");
    // The file starts with 8 records of six quotes each, 48 in all. Six edits add at most one
    // quote each, and 54 quotes make 9 records, so 12 leaves some room.
    EXPECT_LE(read.GetSize(), 12);
    EXPECT_TRUE(read.IsStorable()) << round;  // whatever is read can be written back
    for (int i = 0; i < read.GetSize(); ++i) {
      std::string name, spec;
      read.GetEnzymeName(i, name);
      read.GetSpecificity(i, spec);
      EXPECT_FALSE(name.empty());
      EXPECT_FALSE(spec.empty());
      CEnzymeSpecificity rule;
      // The result is ignored because a damaged rule may well fail; the call just has to return.
      CEnzymeSpecificity::ParseRule(spec, rule);
    }
  }
}

}  // namespace
