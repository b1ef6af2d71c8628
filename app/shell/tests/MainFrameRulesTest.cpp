#include "app/shell/logic/MainFrameRules.h"

#include "platform/ui/core/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::shell {
namespace {

TEST(MainFrameRulesTest, ToolbarSetsFollowTheSystemType) {
  struct Case {
    int type;
    size_t fileButtons, functionButtons, graphButtons;
    bool windowShown;
  } cases[] = {{0, 10, 8, 16, true}, {1, 5, 8, 18, true}, {2, 5, 6, 10, false}, {7, 10, 8, 16, true}};
  for (const Case& c : cases) {
    const std::vector<ToolbarSpec> bars = DefaultToolbars(c.type);
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0].id, 0xE800u);
    EXPECT_EQ(bars[0].buttons.size(), c.fileButtons) << c.type;
    EXPECT_EQ(bars[1].buttons.size(), c.functionButtons) << c.type;
    EXPECT_EQ(bars[2].buttons.size(), c.graphButtons) << c.type;
    EXPECT_EQ(bars[3].visible, c.windowShown) << c.type;
    EXPECT_FALSE(bars[4].visible) << c.type;
    EXPECT_TRUE(bars[0].visible && bars[1].visible && bars[2].visible);
  }
  EXPECT_EQ(DefaultToolbars(1)[2].buttons.back(), 5267u);
  EXPECT_EQ(DefaultToolbars(0)[2].buttons.back(), 5078u);
  const std::vector<ToolbarSpec> full = CustomizeToolbars();
  std::vector<size_t> sizes;
  for (const ToolbarSpec& b : full) sizes.push_back(b.buttons.size());
  EXPECT_EQ(sizes, (std::vector<size_t>{12, 19, 31, 3, 18}));
}

TEST(MainFrameRulesTest, TipsAreTheTextAfterTheLineBreak) {
  korvane::ui::RegisterString(5065, "Open a new trace\nAdd Trace");
  korvane::ui::RegisterString(5066, "No tip here");
  std::string tip;
  EXPECT_TRUE(ToolTipText(5065, tip));
  EXPECT_EQ(tip, "Add Trace");
  EXPECT_TRUE(ToolTipText(5066, tip));
  EXPECT_EQ(tip, "");
  EXPECT_TRUE(ToolTipText(4999, tip));  // no string: handled, no tip
  EXPECT_EQ(tip, "");
  EXPECT_FALSE(ToolTipText(5181, tip));  // macro buttons name their macros elsewhere
  EXPECT_FALSE(ToolTipText(5190, tip));
}

TEST(MainFrameRulesTest, PlacementAndHelpTargets) {
  EXPECT_TRUE(UsesSavedPlacement({10, 20, 800, 600}));
  for (const std::array<int, 4>& r : {std::array<int, 4>{0, 0, 0, 0}, std::array<int, 4>{0, 20, 800, 600},
                                      std::array<int, 4>{10, 0, 800, 600}, std::array<int, 4>{-5, 20, 800, 600}})
    EXPECT_FALSE(UsesSavedPlacement(r));
  EXPECT_EQ(HelpTopic(0x20C1E), "20C1E");
  EXPECT_EQ(HelpTopic(0x200FB), "200FB");
  EXPECT_EQ(HelpTopic(0), "");
}

}  // namespace
}  // namespace korvane::shell
