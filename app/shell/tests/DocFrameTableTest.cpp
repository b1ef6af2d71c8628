/*
 * Exercises the frame table against fake frames and a fake host, so no real window is needed. A
 * shared fixture registers three frames for two documents; the tests then set the host's active
 * frame or the table's flags, call the table, and compare the host's log, the frames' show states
 * or the dialog's state. The host's active frame is both input and result, because the table's
 * activations change it. Linked zooms are checked through views that record their own calls.
 */
#include "app/shell/logic/DocFrameTable.h"

#include "platform/ui/testing/ScriptedBoxes.h"

#include <gtest/gtest.h>

#include <map>

namespace korvane::shell {
namespace {

using korvane::ui::testing::ScriptedBoxes;

struct FakeFrame : FrameWindow {
  explicit FakeFrame(std::string n, bool spec) : name(std::move(n)), spectrum(spec) {}
  void activateFrame() override {}
  void destroyFrame() override {}
  std::string name;
  bool spectrum;
  int show = kShowNormal;
};

// Records what the table asks of the MDI client.
class RecordingHost : public MdiHost {
 public:
  std::vector<std::string> log;
  // Set by a test before a call and overwritten by each Activate, so a later ActiveFrame query
  // sees the frame activated last, not the one the test chose.
  FakeFrame* active = nullptr;
  bool placementFails = false;
  void RecalcLayout() override { log.push_back("layout"); }
  FrameWindow* ActiveFrame() const override { return active; }
  bool IsSpectrumFrame(FrameWindow* f) const override { return static_cast<FakeFrame*>(f)->spectrum; }
  // The unchecked downcast means that a frame given to this host must be a non-null FakeFrame,
  // whose name goes into the log.
  void Activate(FrameWindow* f) override {
    active = static_cast<FakeFrame*>(f);
    log.push_back(active->name);
  }
  void Tile(bool horizontal) override { log.push_back(horizontal ? "tile H" : "tile V"); }
  void Cascade() override { log.push_back("cascade"); }
  bool GetPlacement(FrameWindow* f, int& show) const override {
    show = static_cast<FakeFrame*>(f)->show;
    return !placementFails;
  }
  void SetPlacement(FrameWindow* f, int show) override {
    static_cast<FakeFrame*>(f)->show = show;
    log.push_back(static_cast<FakeFrame*>(f)->name + " show " + std::to_string(show));
  }
};

class FrameTableTest : public ::testing::Test {
 protected:
  FrameTableTest() : table(host) {
    table.AddDocFrame(&doc1, &spec1, true);
    table.AddDocFrame(&doc1, &chro1, false);
    table.AddDocFrame(&doc2, &spec2, true);
    table.fileName = [this](Document* d) { return d == &doc1 ? std::string("one.spc") : std::string("two.spc"); };
  }
  Document doc1, doc2;
  FakeFrame spec1{"spec1", true}, chro1{"chro1", false}, spec2{"spec2", true};
  // Must be declared before the table: members are constructed in declaration order, and the table
  // takes the host in its constructor.
  RecordingHost host;
  DocFrameTable table{host};
};

TEST_F(FrameTableTest, EntriesFollowTheFramesOfEachFile) {
  ASSERT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].m_pSpecFrame, &spec1);
  EXPECT_EQ(table.entries()[0].m_pChroFrame, &chro1);
  FakeFrame again{"spec1b", true};
  EXPECT_TRUE(table.AddDocFrame(&doc1, &again, true));  // replaces, no second entry
  EXPECT_EQ(table.entries().size(), 2u);
  EXPECT_EQ(table.entries()[0].m_pSpecFrame, &again);
  EXPECT_TRUE(table.RemoveDocFrame(&doc1, &again));
  ASSERT_NE(table.EntryOf(&doc1), nullptr);  // the chromatogram frame keeps the file
  EXPECT_TRUE(table.RemoveDocFrame(&doc1, &chro1));
  EXPECT_EQ(table.EntryOf(&doc1), nullptr);
  EXPECT_EQ(table.entries().size(), 1u);
  Document stranger;
  EXPECT_FALSE(table.RemoveDocFrame(&stranger, &spec2));
  EXPECT_FALSE(table.AddDocFrame(nullptr, &spec2, true));
}

// The state picks the layout: 1 tiles horizontally, 3 cascades, and 2 tiles vertically, as do 0
// and 7. Force turns state 0 into a horizontal tiling and overrides the maximised flag, but
// automated processing blocks even a forced call.
TEST_F(FrameTableTest, ArrangementFollowsTheTileStateAndTheFlags) {
  struct Case {
    int state;
    bool force;
    bool maximised;
    bool automated;
    std::string arrange;  // empty: nothing arranged
  } cases[] = {
      {1, false, false, false, "tile H"}, {2, false, false, false, "tile V"}, {3, false, false, false, "cascade"},
      {0, true, false, false, "tile H"},  {0, false, false, false, "tile V"}, {7, false, false, false, "tile V"},
      {1, false, true, false, ""},        {1, true, true, false, "tile H"},   {1, true, false, true, ""},
  };
  for (const Case& c : cases) {
    table.m_nTileState = c.state;
    table.m_bChildrenMaximized = c.maximised;
    table.automatedProcessing = c.automated;
    host.log.clear();
    host.active = &spec1;
    table.TileChildWindows(c.force);
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ(host.log.front(), "layout");
    const bool arranged = host.log.size() > 1;
    EXPECT_EQ(arranged, !c.arrange.empty()) << c.state << c.force << c.maximised << c.automated;
    if (arranged) {
      // Entry 0 is the layout and entries 1 to 3 are the activations of the three frames, none of
      // them minimized here, so the arrangement is entry 4.
      EXPECT_EQ(host.log[4], c.arrange) << c.state << c.force;
    }
    if (c.force && !c.automated) {
      EXPECT_FALSE(table.m_bChildrenMaximized);
    }
  }
}

// Frames are activated before the tiling and again after it. The minimized chro1 is skipped in the
// first round but not in the second, where the active file's other kind comes first and the active
// kind last: chro1, spec1 while spec1 is active, spec1, chro1 while chro1 is.
TEST_F(FrameTableTest, TheActiveFilesFramesEndOnTopInTheActiveKindsOrder) {
  chro1.show = kShowMinimized;
  host.active = &spec1;
  table.TileChildWindows(false);
  EXPECT_EQ(host.log, (std::vector<std::string>{"layout", "spec1", "spec2", "tile H", "chro1", "spec1"}));
  host.log.clear();
  host.active = &chro1;
  table.TileChildWindows(false);
  EXPECT_EQ(host.log, (std::vector<std::string>{"layout", "spec1", "spec2", "tile H", "spec1", "chro1"}));
  // Without the active frame in the table the last file is the active one.
  host.log.clear();
  FakeFrame other{"other", true};
  host.active = &other;
  table.TileChildWindows(false);
  EXPECT_EQ(host.log.back(), "spec2");
}

TEST_F(FrameTableTest, TheActivateFileDialogIsOneAndItsMessagesActOnIt) {
  ScriptedBoxes boxes;
  host.active = &spec2;
  table.m_nTileState = 3;
  ASSERT_TRUE(table.OpenActivateFileDialog());
  ActivateFileState* dialog = table.activateFileDialog();
  EXPECT_EQ(dialog->names, (std::vector<std::string>{"one.spc", "two.spc"}));
  // spec2 is active and belongs to doc2, the second entry, so index 1 is preselected.
  EXPECT_EQ(dialog->current, 1);
  EXPECT_EQ(dialog->choice, 1);
  EXPECT_FALSE(table.OpenActivateFileDialog());  // a second command raises the open one
  EXPECT_EQ(table.activateFileDialog(), dialog);
  const int first = table.activateFileDialogId();

  std::vector<Document*> activated;
  table.documentActivated = [&](Document* d) { activated.push_back(d); };
  dialog->current = 0;
  host.log.clear();
  table.OnActivateFileMessage(first, 0x999);  // unknown code: nothing
  EXPECT_TRUE(host.log.empty());
  table.OnActivateFileMessage(first, kActivateCode);
  EXPECT_EQ(table.m_nTileState, 1);  // "Activate" on a cascade tiles
  EXPECT_NE(std::find(host.log.begin(), host.log.end(), "tile H"), host.log.end());
  EXPECT_EQ(activated, std::vector<Document*>{&doc1});
  EXPECT_TRUE(table.ActivateFileDialogOpen());

  dialog->current = 1;
  // Choice 0 maximises instead of tiling: the minimized spec2 gets the maximised show state and
  // the table's flag follows.
  dialog->choice = 0;
  spec2.show = kShowMinimized;
  host.log.clear();
  table.OnActivateFileMessage(first, kListDoubleClickCode);
  EXPECT_EQ(spec2.show, kShowMaximized);
  EXPECT_TRUE(table.m_bChildrenMaximized);
  EXPECT_EQ(activated.back(), &doc2);

  table.OnActivateFileMessage(first, kCloseCode);
  EXPECT_FALSE(table.ActivateFileDialogOpen());
  ASSERT_TRUE(table.OpenActivateFileDialog());
  table.OnActivateFileMessage(first, kCloseCode);  // the closed dialog's late message is dropped
  EXPECT_TRUE(table.ActivateFileDialogOpen());

  // A failed placement brings up the expected message box and also closes the dialog, which the
  // successful activation above left open.
  host.placementFails = true;
  boxes.expect("Failed to activate current file");
  table.OnActivateFileMessage(table.activateFileDialogId(), kActivateCode);
  EXPECT_FALSE(table.ActivateFileDialogOpen());
}

struct RecordingZoomView : View, LinkedZoomView {
  void ZoomView(double a, double b) override { zooms.push_back({a, b}); }
  void UnzoomView(int mode) override { unzooms.push_back(mode); }
  std::vector<std::pair<double, double>> zooms;
  std::vector<int> unzooms;
};
// These two add nothing but a distinct type, by which views of one kind can be told from the
// other.
struct SpecZoomView : RecordingZoomView {};
struct ChroZoomView : RecordingZoomView {};

TEST_F(FrameTableTest, ALinkedZoomReachesOtherFilesViewsOfTheSameKind) {
  SpecZoomView spec1View, spec2View;
  ChroZoomView chro1View, chro2View;
  doc1.AddView(&spec1View);
  doc1.AddView(&chro1View);
  // doc2 gets its views in the reverse order to doc1, so a match by position in the list would
  // reach chro2View and fail the test.
  doc2.AddView(&chro2View);
  doc2.AddView(&spec2View);
  table.ZoomLinkedViews(&spec1View, 2.0, 5.0);
  table.UnzoomLinkedViews(&spec1View, 1);
  EXPECT_TRUE(spec1View.zooms.empty());
  EXPECT_EQ(spec2View.zooms, (std::vector<std::pair<double, double>>{{2.0, 5.0}}));
  EXPECT_EQ(spec2View.unzooms, std::vector<int>{1});
  EXPECT_TRUE(chro1View.zooms.empty());
  EXPECT_TRUE(chro2View.zooms.empty());
  // The views are locals and are destroyed before the fixture's documents, so they are detached
  // while both still exist. The casts give the braced list a single element type.
  for (View* v : {static_cast<View*>(&spec1View), static_cast<View*>(&chro1View)}) doc1.RemoveView(v);
  for (View* v : {static_cast<View*>(&spec2View), static_cast<View*>(&chro2View)}) doc2.RemoveView(v);
}

}  // namespace
}  // namespace korvane::shell
