#include "platform/ui/core/StringTable.h"

#include <gtest/gtest.h>

using namespace korvane::ui;

namespace {

TEST(StringTableTest, AnIdRegisteredWithTwoTextsFails) {
  EXPECT_TRUE(RegisterString(65001, "Please enter a number larger or equal to %g."));
  EXPECT_TRUE(RegisterString(65001, "Please enter a number larger or equal to %g."));  // same text again is fine
  EXPECT_FALSE(RegisterString(65001, "Label not storable"));
  EXPECT_EQ(LoadString(65001), "Please enter a number larger or equal to %g.");
  EXPECT_FALSE(RegisterStrings({{65002, "a"}, {65001, "b"}, {65003, "c"}}));
  EXPECT_EQ(LoadString(65003), "c");
  EXPECT_FALSE(HasString(65004));
  EXPECT_EQ(LoadString(65004), "");
}

TEST(StringTableTest, DocumentStringsSplitIntoSevenFields) {
  auto f = SplitDocString("\nSpectrum\nSpectrum\nLabel files (*.lbs)\n.lbs\nKorvane.Labels\nKorvane labels");
  EXPECT_EQ(f[windowTitle], "");
  EXPECT_EQ(f[docName], "Spectrum");
  EXPECT_EQ(f[filterName], "Label files (*.lbs)");
  EXPECT_EQ(f[filterExt], ".lbs");
  EXPECT_EQ(f[regFileTypeName], "Korvane labels");
  auto shortOne = SplitDocString("Title\nDoc");
  EXPECT_EQ(shortOne[docName], "Doc");
  EXPECT_EQ(shortOne[fileNewName], "");
}

TEST(StringTableTest, CommandStringsGivePromptAndTooltip) {
  auto s = SplitCommandString("Open an existing document\nOpen");
  EXPECT_EQ(s.prompt, "Open an existing document");
  EXPECT_EQ(s.tooltip, "Open");
  EXPECT_EQ(SplitCommandString("Only a prompt").tooltip, "");
  EXPECT_EQ(SplitCommandString("a\nb\nc").tooltip, "b\nc");
}

}  // namespace
