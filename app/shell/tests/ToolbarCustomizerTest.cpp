/*
 * Pins down the toolbar customizer's rules without opening a window: saved button lists are parsed
 * strictly and written back in the same form, and edits work on bars addressed by index.
 */
#include "app/shell/logic/ToolbarCustomizer.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

TEST(ToolbarCustomizerTest, SavedButtonListsAreCheckedWhenRead) {
  const struct {
    const char* text;
    // Null means the text was refused as a whole; an empty list is a valid result, as the empty
    // text shows.
    std::optional<std::vector<UINT>> buttons;
  } cases[] = {
      {"5249,0,57608", std::vector<UINT>{5249, 0, 57608}},
      {"", std::vector<UINT>{}},
      {"5249,", std::nullopt},
      {"5249;57608", std::nullopt},
      {"-1", std::nullopt},
      {"99999", std::nullopt},  // no group offers it
      {"5249,,0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseButtons(c.text), c.buttons) << c.text;
  EXPECT_EQ(FormatButtons({5249, 0, 57608}), "5249,0,57608");
}

TEST(ToolbarCustomizerTest, GroupsOfferTheFullLists) {
  EXPECT_EQ(ToolbarCustomizer::GroupNames(),
            (std::vector<std::string>{"File", "Function", "Graph", "Window", "Macros"}));
  const size_t counts[] = {10, 19, 29, 3, 15};  // the full lists without their separators
  for (int g = 0; g < 5; ++g) EXPECT_EQ(ToolbarCustomizer::GroupCommands(g).size(), counts[g]) << g;
  // Groups run from 0 to 4, so 5 is the first index past the end.
  EXPECT_TRUE(ToolbarCustomizer::GroupCommands(5).empty());
}

TEST(ToolbarCustomizerTest, AddRemoveResetAndVisibility) {
  ToolbarCustomizer c(DefaultToolbars(2), DefaultToolbars(2));
  // Any group's command may go on any bar, once.
  EXPECT_TRUE(c.AddButton(0, 5267));
  EXPECT_FALSE(c.AddButton(0, 5267));
  EXPECT_FALSE(c.AddButton(0, 12345));
  EXPECT_FALSE(c.AddButton(9, 5267));
  // The accepted button goes to the end, and the three refused calls leave no trace.
  EXPECT_EQ(c.bars()[0].buttons, (std::vector<UINT>{5249, 0, 57608, 57664, 57669, 5267}));
  // Taking the first button off leaves no separator in front.
  c.RemoveButton(0, 0);
  // Removing 5249 puts the separator 0 first, so it goes too and six entries become four.
  EXPECT_EQ(c.bars()[0].buttons, (std::vector<UINT>{57608, 57664, 57669, 5267}));
  c.RemoveButton(0, 99);
  c.SetVisible(4, true);
  EXPECT_TRUE(c.bars()[4].visible);
  c.Reset(0);
  EXPECT_EQ(c.bars()[0].buttons, DefaultToolbars(2)[0].buttons);
}

}  // namespace
}  // namespace korvane::shell
