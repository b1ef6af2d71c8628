/*
 * Checks the file tree's logic without a window: one test compares a built tree with its copied
 * text and picture numbers, one renders the context menu for given states, and one adds, removes
 * and finds paths in the file list. The tree and list tests share one sample file, so a change to
 * its fields changes the expected text.
 */
#include "app/shell/logic/FileTree.h"

#include <gtest/gtest.h>

namespace korvane::shell {
namespace {

CFileInfo TwoItemFile() {
  CFileInfo file;
  file.m_path = "/data/Run1.spc";
  file.m_userName = "lab";
  file.m_dateTime = "12/01/26 10:00";
  file.m_channels = 2;
  CDataInfo channel;
  channel.m_name = "UV";
  channel.m_kind = 0;
  channel.m_word = 3;
  channel.m_points = 120;
  channel.m_max = 2.5;
  channel.m_min = 0.5;
  channel.m_samplePeriod = 0.25f;
  channel.m_xLabel = "Time";
  // Its unset fields and equal limits must leave no lines, so only the Y-axis line is expected
  // under this item.
  CDataInfo spectra;  // no name, max equal to min
  spectra.m_kind = 1;
  spectra.m_max = spectra.m_min = 1.0;
  spectra.m_yLabel = "Counts";
  file.m_items = {channel, spectra};
  return file;
}

TEST(FileTreeTest, NodesAndPicturesOfATwoItemFile) {
  const FileTreeNode root = BuildFileTree(TwoItemFile());
  EXPECT_EQ(TreeCopyText(root),
            "/data/Run1.spc\n"
            "\tInformation\n"
            "\t\tUsername: lab\n"
            "\t\tDate/Time: 12/01/26 10:00\n"
            "\t\tChannels: 2\n"
            "\tData\n"
            "\t\tUV\n"
            "\t\t\t# Points: 120\n"
            "\t\t\tMaximum: 2.500000\n"
            "\t\t\tMinimum: 0.500000\n"
            "\t\t\tSample Period: 0.250000\n"
            "\t\t\tX-Axis: Time\n"
            "\t\tUnknown-data\n"
            "\t\t\tY-Axis: Counts\n");
  EXPECT_EQ(root.image, 1);
  EXPECT_EQ(root.children[0].image, 9);
  EXPECT_EQ(root.children[0].children[0].image, 5);
  EXPECT_EQ(root.children[1].children[0].image, 10);
  EXPECT_EQ(root.children[1].children[1].image, 11);
  // The node carries its item's index in m_items, so the second item gives 1.
  EXPECT_EQ(root.children[1].children[1].dataItem, 1);
  // A data item's own tree starts at no tab.
  EXPECT_EQ(TreeCopyText(root.children[1].children[1]), "Unknown-data\n\tY-Axis: Counts\n");
  CFileInfo unnamed;
  unnamed.m_open = 0;
  EXPECT_EQ(BuildFileTree(unnamed).text, "Unknown-file");
  EXPECT_EQ(BuildFileTree(unnamed).image, 2);
}

TEST(FileTreeTest, ContextMenusByWhatWasHit) {
  auto render = [](const FileTreeMenuState& s) {
    std::string out;
    // An id of 0 prints as "-" and a disabled item gains an "x", so a disabled 5110 reads "5110x".
    for (const OutputMenuItem& item : FileTreeMenu(s))
      out += (out.empty() ? "" : " ") + (item.id ? std::to_string(item.id) : "-") + (item.enabled ? "" : "x");
    return out;
  };
  // The first two rows differ only in the first flag, which adds 5108 and 5109 and enables 5111
  // and 5095; the last two differ only in the last flag, which disables 5114.
  struct Case {
    FileTreeMenuState state;
    std::string items;
  } cases[] = {
      {{TreeHit::None, false, false, false, false}, "- 5110x 5111x - 57601 5095x 5106"},
      {{TreeHit::None, true, false, false, false}, "- 5108 5109 - 5110x 5111 - 57601 5095 5106"},
      {{TreeHit::File, true, true, false, false}, "- 5108 5109x - 5110 5111 - 5112x 5113"},
      {{TreeHit::Data, true, true, true, true}, "- 5108 5109 - 5110 5111 - 5114x"},
      {{TreeHit::Data, true, true, true, false}, "- 5108 5109 - 5110 5111 - 5114"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(c.state), c.items);
  // Separators count as entries, so index 5 is command 5111, whose text depends on the hit.
  EXPECT_EQ(FileTreeMenu({TreeHit::Data, true, true, false, false})[5].text, "Copy Data Tree As Text");
}

TEST(FileTreeTest, OnePathOnceWhateverItsCase) {
  FileList files;
  CFileInfo file = TwoItemFile();
  // Starts at 0 so that the 1 read back below can only come from Add.
  file.m_open = 0;
  EXPECT_TRUE(files.Add(file));
  EXPECT_EQ(files.Files()[0].m_open, 1);
  file.m_path = "/DATA/run1.SPC";
  EXPECT_FALSE(files.Add(file));
  EXPECT_FALSE(files.Add(CFileInfo()));
  file.m_path = "/data/other.spc";
  EXPECT_TRUE(files.Add(file));
  // Remove ignores case too and returns the positions taken out; the remaining file then moves
  // from index 1 to 0.
  EXPECT_EQ(files.Remove("/data/RUN1.spc"), std::vector<int>{0});
  ASSERT_EQ(files.Files().size(), 1u);
  EXPECT_EQ(files.Find("/data/other.spc"), 0);
}

}  // namespace
}  // namespace korvane::shell
