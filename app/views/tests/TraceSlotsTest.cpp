/*
 * Checks the slot logic behind a view's traces: rounding an axis end, decoding update hints,
 * opening and activating slots, and remembering plot types. The slot tests set up a Fakes object,
 * which stands in for both the graphs and the traces, hand it to TraceSlots twice, then read back
 * its public fields and its log. Because TraceSlots keeps a remembered active slot of its own, the
 * tests compare that with the active graph held in Fakes.
 */
#include "app/views/logic/TraceSlots.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane::views {
namespace {

TEST(TraceSlotsTest, RoundUpAxisEnd) {
  // Positive values go up to the next step of their size: 29.3 to 30 in whole units, 2.34 to 2.4
  // in tenths. Zero gives 0.1, so the axis keeps some length, while negative values and one beyond
  // the float range come back as they are.
  struct Case {
    double x, want;
  } cases[] = {{29.3, 30.0}, {9.95, 10.0}, {0.0, 0.1},       {-1.0, -1.0},    {2.34, 2.4},
               {0.05, 0.1},  {10.0, 10.0}, {3.5e38, 3.5e38}, {-2e-38, -2e-38}};
  for (const Case& c : cases) EXPECT_NEAR(RoundUpAxisEnd(c.x), c.want, 1e-12) << c.x;
}

TEST(TraceSlotsTest, SlotCountsAndHints) {
  // The first flag makes a difference only when the second is set: 4 slots against 2.
  EXPECT_EQ(SlotCount(true, false), 8);
  EXPECT_EQ(SlotCount(false, false), 8);
  EXPECT_EQ(SlotCount(true, true), 4);
  EXPECT_EQ(SlotCount(false, true), 2);
  constexpr uint32_t kSpec = 0x10000000, kChro = 0x20000000, kShow = 0x00100000;
  // The low part of a hint is a slot number, and a number equal to the slot count means every
  // slot. With 8 slots, 8 selects 0 to 7, 3 selects just slot 3, and 9 selects none. A hint
  // carrying the other view's bit selects nothing, and the extra kShow bit does not disturb the
  // number.
  EXPECT_EQ(SlotsOfHint(kChro | 8, kChro, 8), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(SlotsOfHint(kChro | 9, kChro, 8).empty());
  EXPECT_EQ(SlotsOfHint(kChro | kShow | 3, kChro, 8), std::vector<int>{3});
  EXPECT_TRUE(SlotsOfHint(kSpec | 3, kChro, 8).empty());
  EXPECT_EQ(SlotsOfHint(kSpec | 2, kSpec, 2), (std::vector<int>{0, 1}));
  EXPECT_TRUE(SlotsOfHint(kSpec | 3, kSpec, 2).empty());
}

// Eight graphs and traces; every call is logged. A trace is its name; the graph keeps the setup it was given.
class Fakes : public SlotGraphs, public SlotTraces {
 public:
  // There are eight traces whatever the count, while graphs start hidden and number only as many
  // as asked for.
  explicit Fakes(int count) : visible(static_cast<size_t>(count)), setup(static_cast<size_t>(count)) {
    for (int i = 0; i < 8; ++i) traces.push_back("t" + std::to_string(i));
    for (int i = 0; i < count; ++i) setup[static_cast<size_t>(i)] = "s" + std::to_string(i);
  }
  std::vector<bool> visible;
  std::vector<std::string> setup;
  std::vector<std::string> traces;
  // Filled only by SetVisible, CopyZoomLevels, UpdatePage and CopyTrace, so positions in it ignore
  // setup copies, activation and emptying.
  std::vector<std::string> log;
  int active = 0;
  int mode = 1;
  bool linked2 = false;

  int ActiveGraphSlot() const override { return active; }
  bool IsVisible(int s) const override { return visible[static_cast<size_t>(s)]; }
  void SetVisible(int s, bool v, bool reset) override {
    visible.at(static_cast<size_t>(s)) = v;
    log.push_back(std::string(v ? "show " : "hide ") + std::to_string(s) + (reset ? " reset" : ""));
  }
  void ActivateGraph(int s) override { active = s; }
  bool IsLinked(int s) const override { return s == 2 && linked2; }
  // Returns 0 when nothing is visible, the same answer as when only slot 0 is.
  int LastVisibleGraph() const override {
    int last = 0;
    for (size_t i = 0; i < visible.size(); ++i)
      if (visible[i]) last = static_cast<int>(i);
    return last;
  }
  bool AreGraphsOverlaid() const override { return false; }
  void UndoOverlay() override {}
  bool InBlowUpMode() const override { return false; }
  void EndBlowUp() override {}
  void CopySetup(int from, int to) override { setup.at(static_cast<size_t>(to)) = setup.at(static_cast<size_t>(from)); }
  // The target comes first here, the reverse of CopySetup and CopyTrace; the log still reads
  // source>target.
  void CopyZoomLevels(int to, int from) override {
    log.push_back("zoom " + std::to_string(from) + ">" + std::to_string(to));
  }
  void NewSlotOpened(int, int) override {}
  void UpdatePage() override { log.push_back("page"); }

  void CopyTrace(int from, int to) override {
    traces.at(static_cast<size_t>(to)) = traces.at(static_cast<size_t>(from));
    log.push_back("copy " + std::to_string(from) + ">" + std::to_string(to));
  }
  int PointCount(int t) const override { return traces.at(static_cast<size_t>(t)).empty() ? 0 : 10; }
  void EmptyTrace(int t) override { traces.at(static_cast<size_t>(t)).clear(); }
  int ReplaceMode() const override { return mode; }
};

void NoReload(void*, int) {}

TEST(TraceSlotsTest, AddModeOpensTheSlotAfterTheActiveOne) {
  Fakes f(8);
  for (int i = 0; i <= 4; ++i) f.visible[static_cast<size_t>(i)] = true;
  f.active = 2;
  f.linked2 = true;
  TraceSlots slots(false, 8, false, f, f, NoReload, nullptr);
  ASSERT_TRUE(slots.AddTrace());
  EXPECT_TRUE(f.visible[5]);
  EXPECT_EQ(f.traces[5], "t4");
  EXPECT_EQ(f.traces[4], "t3");
  EXPECT_EQ(f.traces[3], "");
  EXPECT_EQ(f.setup[3], "s2");
  EXPECT_EQ(f.setup[5], "s4");
  EXPECT_EQ(slots.rememberedActive(), 3);
  EXPECT_EQ(f.active, 3);
  const std::vector<std::string> moves(f.log.begin(), f.log.begin() + 5);
  // Slots move from the top down, 4 to 5 before 3 to 4, because the other order would overwrite
  // trace 4 before it was copied.
  EXPECT_EQ(moves, (std::vector<std::string>{"show 5", "copy 4>5", "zoom 4>5", "copy 3>4", "zoom 3>4"}));
  EXPECT_EQ(f.log.back(), "page");
  EXPECT_NE(std::find(f.log.begin(), f.log.end(), "zoom 2>3"), f.log.end());  // the linked graph's zoom
}

TEST(TraceSlotsTest, NothingOpensWithoutAFreeSlotOrAValidActiveSlotInAnyMode) {
  for (int mode : {0, 1, 2}) {
    Fakes f(8);
    f.visible.assign(8, true);
    f.mode = mode;
    f.active = 7;
    TraceSlots slots(false, 8, false, f, f, NoReload, nullptr);
    EXPECT_FALSE(slots.AddTrace()) << mode;
    // An empty log shows that the refusal comes before any slot is shown, copied or redrawn.
    EXPECT_TRUE(f.log.empty()) << mode;
    // A processing command asking for a destination writes into the active slot.
    EXPECT_EQ(slots.GetActiveTraceIndex(TRUE), 7) << mode;
  }
  Fakes f(8);
  f.visible[0] = true;
  f.active = -1;
  TraceSlots slots(true, 8, false, f, f, NoReload, nullptr);
  EXPECT_EQ(slots.GetActiveTraceIndex(FALSE), 0);  // the remembered slot when no graph is active
  EXPECT_FALSE(slots.SetActiveTrace(8));
  EXPECT_FALSE(slots.SetActiveTrace(-1));
}

TEST(TraceSlotsTest, ReplaceModeOpensAFreeSlotOnlyWhenAsked) {
  Fakes f(8);
  f.visible[0] = true;
  f.mode = 0;
  TraceSlots slots(false, 8, false, f, f, NoReload, nullptr);
  EXPECT_EQ(slots.GetActiveTraceIndex(TRUE), 0);  // replace mode: the destination is the source
  EXPECT_FALSE(f.visible[1]);
  EXPECT_TRUE(slots.AddTrace());  // the command itself still opens a slot
  EXPECT_TRUE(f.visible[1]);
  EXPECT_EQ(slots.rememberedActive(), 1);
}

TEST(TraceSlotsTest, AutomatedProcessingOnlyRemembersTheActiveSlot) {
  Fakes f(2);
  f.visible = {true, true};
  f.active = 0;
  TraceSlots slots(true, 2, true, f, f, NoReload, nullptr);
  EXPECT_TRUE(slots.SetActiveTrace(1));
  // The graph stays on slot 0 although the call succeeds; only the remembered index moves to 1.
  EXPECT_EQ(f.active, 0);
  EXPECT_EQ(slots.rememberedActive(), 1);
  EXPECT_FALSE(slots.SetActiveTrace(2));
}

TEST(TraceSlotsTest, CentroidDataDrawsSticksAndProfileDataGetsItsTypeBack) {
  PlotTypeMemory types(8);
  EXPECT_EQ(types.TypeFor(1, false, 1), 1);
  EXPECT_EQ(types.TypeFor(1, true, 3), PlotTypeMemory::kSticks);
  // Passing sticks again must not replace the remembered type 3, or the next call could not
  // restore it. The calls on slot 1 therefore depend on their order.
  EXPECT_EQ(types.TypeFor(1, true, PlotTypeMemory::kSticks), PlotTypeMemory::kSticks);
  EXPECT_EQ(types.TypeFor(1, false, PlotTypeMemory::kSticks), 3);
  EXPECT_EQ(types.TypeFor(1, false, 3), 3);
  EXPECT_EQ(types.TypeFor(9, true, 3), 3);  // no such slot
}

}  // namespace
}  // namespace korvane::views
