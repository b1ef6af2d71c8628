/*
 * Checks the text forms of the analysis settings: joining lines behind a version line, parsing
 * current text into a string map, translating the older tab-separated form, and splitting
 * chromatogram labels. The table-driven tests pin single rules with one small input each, and the
 * last test feeds seeded random mutations to both the translator and the parser. The tests share
 * no state; each parse fills a new map.
 */
#include "data/analysis/AnalysisSettingsText.h"
#include "data/analysis/VXAnalysisWrapper.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

VXStringMap Parse(const std::string& text) {
  VXStringMap map;
  VXAnalysisWrapper::ParseSettingsText(text, map);
  return map;
}

TEST(WrapperSettingsText, JoinPutsTheVersionLineFirstAndKeepsItInTheList) {
  VXStringList lines = {"a\\b=1\r\n", "c\\d=2\r\n"};
  EXPECT_EQ(JoinSettingsLines(lines), "Version\\Version=3.1\r\na\\b=1\r\nc\\d=2\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Version\\Version=3.1\r\n");
}

TEST(WrapperSettingsText, LinesSplitAtTheFirstEquals) {
  struct Case {
    std::string text;
    VXStringMap map;
  };
  // The key ends at the first '=', so "x=1=2" gives x with 1=2, and a line without '=' becomes a
  // key with an empty value. CR and LF both end a line, blank lines add nothing, and the later of
  // two equal keys wins. The s suffix keeps the NUL inside the literal, which would otherwise end
  // the string there.
  const std::vector<Case> cases = {
      {"Version\\Version=3.1\r\r\na\\b=1\r\r\n", {{"Version\\Version", "3.1"}, {"a\\b", "1"}}},
      {"x=1=2", {{"x", "1=2"}}},
      {"x=", {{"x", ""}}},
      {"x", {{"x", ""}}},
      {"=x=1", {{"", "x=1"}}},
      {"k=1\nk=2\n", {{"k", "2"}}},
      {"\r\r\r", {}},
      {"a=1\rb=2\n\nc=3\r\n", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"a=1\0b\nc=2"s, {{"a", "1\0b"s}, {"c", "2"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.map) << c.text;
}

TEST(WrapperSettingsText, LegacyFormTranslates) {
  struct Case {
    std::string legacy, result;
  };
  // Only the first tab after the key splits, a line without a tab serves as both key and value,
  // and entries before a section header get an empty section name.
  const std::vector<Case> cases = {
      {"[View]\r\nColor\t5\r\n", "View\\Color=5\r\n"},
      {"[View]\nColor\t5\t6\n[Peak]\nWidth\t\n", "View\\Color=5\t6\r\nPeak\\Width=\r\n"},
      {"Early\t1\n[A]\nB\t2", "\\Early=1\r\nA\\B=2\r\n"},
      {"[A]\nPlain\n", "A\\Plain=Plain\r\n"},
      {"[Open\nk\tv\n", "Open\\k=v\r\n"},
      {"[]\nk\tv\n", "\\k=v\r\n"},
      {"[A]\n\t\tk\tv\n", "A\\k=v\r\n"},
      {"\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    // The prefix shows that the translation appends to the result instead of replacing it.
    std::string result = "kept;";
    TranslateLegacySettingsText(result, c.legacy);
    EXPECT_EQ(result, "kept;" + c.result) << c.legacy;
  }
}

TEST(WrapperSettingsText, UpgradeKeepsCurrentTextAndRefusesAnEmptyTranslation) {
  // A version line that is not the first still marks the text as current, so even the tab line
  // after it stays as it is.
  std::string current = "x\r\nVersion\\Version=3.1\r\nk\tv";
  EXPECT_TRUE(UpgradeSettingsText(current));
  EXPECT_EQ(current, "x\r\nVersion\\Version=3.1\r\nk\tv");

  std::string legacy = "[View]\nColor\t5";
  EXPECT_TRUE(UpgradeSettingsText(legacy));
  EXPECT_EQ(Parse(legacy), (VXStringMap{{"View\\Color", "5"}}));

  std::string blank = "\r\n\n";
  EXPECT_FALSE(UpgradeSettingsText(blank));
  EXPECT_TRUE(blank.empty());
}

TEST(WrapperSettingsText, HugeLinesStayWhole) {
  const std::string big(10u << 20, 'v');
  EXPECT_EQ(Parse("k=" + big + "\r\nj=1").at("k").size(), big.size());
  std::string result;
  TranslateLegacySettingsText(result, "[S]\n" + big + "\t1\n");
  // The six extra characters are "S\", "=", "1" and the CRLF: 2 + 1 + 1 + 2.
  EXPECT_EQ(result.size(), big.size() + 6);
}

TEST(WrapperSettingsText, ChromatogramLabelsBecomeLines) {
  EXPECT_EQ(NormaliseLabelLines("A;B;;C"), "A\r\nB\r\nC\r\n");
  EXPECT_EQ(NormaliseLabelLines("A\r\n;B\r\r"), "A\r\nB\r\n");
  EXPECT_EQ(NormaliseLabelLines(";;\r\n"), "");
}

// Mutated settings texts, current and legacy: the translation always yields whole "section\\key=value" lines, and
// the parse of any text finishes with keys free of line ends.
TEST(WrapperSettingsText, SeededMutationsStayWellFormed) {
  const std::string seeds[] = {
      "Version\\Version=3.1\r\nView\\Color=5\r\nPeak\\Width=1=2\r\n",
      "[View]\r\nColor\t5\r\n[Peak]\nWidth\t2\t3\nPlain\n",
  };
  const char specials[] = {'\r', '\n', '[', ']', '=', '\t', '\0', '\\', ';'};
  std::mt19937 random(20261214);
  // A fixed count of seeded rounds: the same mutations on every machine, however busy.
  for (int round = 0; round < 20000; ++round) {
    std::string text = seeds[round % 2];
    // One to six edits per text; the loop stops once the text is empty, because random() % 0 is
    // undefined.
    for (int m = 0, n = 1 + static_cast<int>(random() % 6); m < n && !text.empty(); ++m) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text[at] = specials[random() % sizeof specials];
          break;
        case 1:
          text.insert(at, 1, specials[random() % sizeof specials]);
          break;
        case 2:
          text.erase(at, 1 + random() % 4);
          break;
        default:
          text.resize(at);
          break;
      }
    }
    std::string result;
    TranslateLegacySettingsText(result, text);
    ForEachPiece(result, "\n", [&](std::string_view line) {
      // ASSERT returns from the lambda only, so after a failure the remaining rounds still run.
      ASSERT_EQ(line.back(), '\r') << text;
      ASSERT_NE(line.find('\\'), std::string_view::npos) << text;
      ASSERT_NE(line.find('='), std::string_view::npos) << text;
    });
    VXStringMap map;
    VXAnalysisWrapper::ParseSettingsText(text, map);
    for (const auto& [key, value] : map) {
      ASSERT_EQ(key.find_first_of("\r\n"), std::string::npos) << text;
      ASSERT_EQ(value.find_first_of("\r\n"), std::string::npos) << text;
    }
  }
}

}  // namespace
