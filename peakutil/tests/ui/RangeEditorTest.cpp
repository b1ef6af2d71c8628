/*
 * Checks how SetRangeBounds moves one range and adjusts its neighbours, and how the dialog text
 * helpers write and read numbers. The same function runs over a plain vector through SettingRanges
 * and over a peak table list through ListRanges. It changes ranges and index in place, asks
 * through a callback before it swallows a whole neighbour, and returns false when nothing was
 * changed. The rule sets differ in details such as rounding and gaps, so several tests loop over
 * them and take the expected result from the rule's own flag.
 */
#include "peakutil/VXPeakTableList.h"
#include "peakutil/ui/logic/VXDlgText.h"
#include "peakutil/ui/logic/VXRangeEditor.h"
#include "platform/core/testing/CommaLocale.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace vxdlg;

namespace {

using Bounds = std::vector<std::pair<double, double>>;

// Stands in for the message box: it records each text and type and gives a fixed answer, 6 for Yes
// unless a test sets 7 for No.
struct Asked {
  std::vector<std::string> texts;
  std::vector<unsigned> types;
  int answer = 6;
  // The callback captures `this`, so the Asked object has to outlive the call it is passed to.
  AskBox Box() {
    return [this](const std::string& text, unsigned type) {
      texts.push_back(text);
      types.push_back(type);
      return answer;
    };
  }
};

std::vector<VXPeakDetectSetting> Make(const Bounds& b) {
  std::vector<VXPeakDetectSetting> v;
  for (auto [s, e] : b) v.emplace_back(s, e);
  return v;
}

Bounds Of(const std::vector<VXPeakDetectSetting>& v) {
  Bounds b;
  for (const auto& s : v) b.emplace_back(s.GetRangeX1(), s.GetRangeX2());
  return b;
}

}  // namespace

TEST(RangeEditor, MergesAfterYesAndNamesTheRangesInTheQuestion) {
  struct Case {
    const char* what;
    int32_t index;
    double a, b;
    RangeRules rules;
    Bounds expected;
    int32_t expectedIndex;
    std::string question;
  };
  const Bounds start{{100, 200}, {200, 300}, {300, 400}, {400, 500}, {500, 600}};
  // Indexes count from zero, the questions from one. In the second case range 3 grows left to 150:
  // range 2 is swallowed, range 1 is cut to end at 150, and the index drops from 2 to 1 because a
  // range before it is gone. In the last case nothing is merged, so the gap from 180 to 200 stays.
  const std::vector<Case> cases{
      {"swallow two to the right, trim the next", 1, 550, 200, kAdvancedRules,
       Bounds{{100, 200}, {200, 550}, {550, 600}}, 1,
       "A new right bound of 550.0 overlaps the right bound of Range 4.\n\nDo you want to combine Ranges 2 -> 4?"},
      {"swallow one to the left", 2, 150, 400, kSegmentedRules, Bounds{{100, 150}, {150, 400}, {400, 500}, {500, 600}},
       1, "A new left bound of 150.0 overlaps the left bound of Range 2.\n\nDo you want to combine Ranges 3 -> 2?"},
      {"both sides", 2, 150, 500, kChromatogramRules, Bounds{{100, 150}, {150, 500}, {500, 600}}, 1,
       "New range bounds of 150.0 and  500.0 overlap multiple ranges to the right and left of Range 3.\n\nDo you "
       "want to combine ranges?"},
      {"partial overlap to the left trims without asking", 2, 250, 400, kAdvancedRules,
       Bounds{{100, 200}, {200, 250}, {250, 400}, {400, 500}, {500, 600}}, 2, ""},
      {"reversed bounds are swapped", 0, 180, 120, kSegmentedRules,
       Bounds{{120, 180}, {200, 300}, {300, 400}, {400, 500}, {500, 600}}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto v = Make(start);
    SettingRanges r(v);
    Asked asked;
    // The call rewrites the index, so it gets a copy and the case stays constant.
    int32_t index = c.index;
    EXPECT_TRUE(SetRangeBounds(r, index, c.a, c.b, 2, c.rules, asked.Box()));
    EXPECT_EQ(Of(v), c.expected);
    EXPECT_EQ(index, c.expectedIndex);
    if (c.question.empty()) {
      EXPECT_TRUE(asked.texts.empty());
    } else {
      ASSERT_EQ(asked.texts.size(), 1u);
      EXPECT_EQ(asked.texts[0], c.question);
      EXPECT_EQ(asked.types[0], 0x24u);  // Yes/No, question icon
    }
  }
}

TEST(RangeEditor, NoAnswerAndEqualBoundsChangeNothing) {
  const Bounds start{{100, 200}, {200, 300}, {300, 400}};
  for (const RangeRules& rules : {kSegmentedRules, kChromatogramRules, kAdvancedRules}) {
    auto v = Make(start);
    SettingRanges r(v);
    Asked asked;
    asked.answer = 7;
    int32_t index = 0;
    // 100 to 400 would swallow ranges 2 and 3, so this call asks and gets No. The next one has
    // equal bounds and is refused before any merge question.
    EXPECT_FALSE(SetRangeBounds(r, index, 100, 400, 2, rules, asked.Box()));
    EXPECT_FALSE(SetRangeBounds(r, index, 150, 150, 2, rules, asked.Box()));
    EXPECT_EQ(Of(v), start);
    EXPECT_EQ(index, 0);
    // Only the chromatogram rules report equal bounds.
    EXPECT_EQ(asked.texts.size(), rules.reportEqualBounds ? 2u : 1u);
    if (rules.reportEqualBounds) {
      EXPECT_EQ(asked.texts[1], "150.000000 to 150.000000 is not a valid range.");
      EXPECT_EQ(asked.types[1], 0u);
    }
  }
}

TEST(RangeEditor, ShownPrecisionDecidesWhatCountsAsCovered) {
  // The next range ends at 300.0008: with two decimals shown, a new end of 300.00 covers it; raw bounds do not.
  const Bounds start{{100, 200}, {200, 300.0008}, {300.0008, 400}};
  for (const RangeRules& rules : {kSegmentedRules, kAdvancedRules}) {
    auto v = Make(start);
    SettingRanges r(v);
    Asked asked;
    int32_t index = 0;
    EXPECT_TRUE(SetRangeBounds(r, index, 100, 300.0, 2, rules, asked.Box()));
    // Where the rules widen by the shown precision, range 2 is swallowed after a question and two
    // ranges remain. Otherwise it is only trimmed to the sliver 300 to 300.0008, without a
    // question, and all three stay.
    EXPECT_EQ(asked.texts.size(), rules.widenByShownPrecision ? 1u : 0u);
    EXPECT_EQ(v.size(), rules.widenByShownPrecision ? 2u : 3u);
  }
}

TEST(RangeEditor, GapAfterAMergeClosesOnlyWhereTheRulesSaySo) {
  // Range 2 is swallowed; range 3 starts after the new end, leaving a gap.
  const Bounds start{{100, 200}, {200, 300}, {350, 400}};
  for (const RangeRules& rules : {kSegmentedRules, kChromatogramRules}) {
    auto v = Make(start);
    SettingRanges r(v);
    Asked asked;
    int32_t index = 0;
    ASSERT_TRUE(SetRangeBounds(r, index, 100, 320, 2, rules, asked.Box()));
    // With the closing rule, range 3 is pulled back from 350 to the new end of 320; without it,
    // the gap from 320 to 350 stays.
    EXPECT_EQ(Of(v), (Bounds{{100, 320}, {rules.closeGapAfterMerge ? 320.0 : 350.0, 400}}));
  }
}

TEST(RangeEditor, WorksOnAPeakTableListAndKeepsTheOtherValues) {
  VXPeakTableList list;
  for (int i = 0; i < 3; ++i) {
    list.AddDetectionSetting(-1);
    list.SetDetectionRange(i, 100.0 * (i + 1), 100.0 * (i + 2));
  }
  // The threshold marks the third setting, so the test can tell that a trim changes only the
  // bounds. Growing range 1 to 50..350 swallows range 2, and the marked setting moves from index 2
  // to 1 with 350..400 and its 42 intact.
  VXPeakDetectSetting third;
  list.GetDetectionSetting(2, third);
  third.SetRelThreshold(42);
  list.SetDetectionSetting(2, third);
  ListRanges r(list);
  Asked asked;
  int32_t index = 0;
  ASSERT_TRUE(SetRangeBounds(r, index, 50, 350, 2, kAdvancedRules, asked.Box()));
  ASSERT_EQ(list.GetNumDetectionSettings(), 2);
  double s = 0, e = 0;
  list.GetDetectionRange(1, s, e);
  EXPECT_EQ(s, 350);
  EXPECT_EQ(e, 400);
  VXPeakDetectSetting kept;
  list.GetDetectionSetting(1, kept);
  EXPECT_EQ(kept.GetRelThreshold(), 42);
}

TEST(DlgText, NumbersKeepTheDotUnderADecimalCommaLocale) {
  const locale_t comma = korvane::testing::CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no decimal-comma locale";
  // uselocale changes the locale of this thread only. The checks below are EXPECTs, so a failure
  // cannot leave the test before the old locale is back.
  const locale_t previous = uselocale(comma);
  EXPECT_EQ(Fixed(1234.5678, 2), "1234.57");
  // Negative decimals count as 0, and the tie at 2.5 goes to the even 2.
  EXPECT_EQ(Fixed(2.5, -3), "2");
  EXPECT_EQ(RoundShown(1.23456, 3), 1.235);
  EXPECT_EQ(StringPrintf("%g", 0.5), "0.5");
  EXPECT_EQ(ReadDouble("abc"), 0.0);
  EXPECT_EQ(ReadInt("12x"), 12);
  // The old locale has to be back before the comma one is freed, since a locale in use must not be
  // freed.
  uselocale(previous);
  freelocale(comma);
}
