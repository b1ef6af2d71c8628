#include "app/views/logic/ViewCommandRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace korvane::views;
using Lines = std::vector<std::string>;

TEST(ViewCommandRules, SlotCommandMacroLines) {
  struct Case {
    UINT id;
    bool spectrum;
    int value;
    Lines lines;
  };
  const Case cases[] = {
      {ID_ADD_TRACE, false, 0, {"\t' Add a new trace to chromatogram view", "\tActiveDocument.ChroView.AddTrace"}},
      {ID_ADD_TRACE, true, 0, {"\t' Add a new spectrum trace", "\tActiveDocument.SpecView.AddTrace"}},
      {ID_REMOVE_TRACE, true, 0, {"\t' Remove active spectrum trace", "\tActiveDocument.SpecView.RemoveTrace"}},
      {ID_DUPLICATE_TRACE,
       false,
       0,
       {"\t' Duplicate active chromatogram trace", "\tActiveDocument.ChroView.DuplicateTrace"}},
      {ID_REMOVE_INACTIVE,
       true,
       0,
       {"\t' Remove all spectrum traces but the active one", "\tActiveDocument.SpecView.RemoveAllTraces"}},
      {ID_SPLIT_FOUR,
       false,
       4,
       {"\t' Split active trace to multiple traces", "\tActiveDocument.ChroView.SplitTrace 4"}},
      {ID_SPLIT_TWO, true, 2, {"\t' Split active trace to multiple regions", "\tActiveDocument.SpecView.SplitTrace 2"}},
      {ID_OVERLAY, true, 1, {"\t' Set overlaid traces display mode", "\tActiveDocument.SpecView.OverlayTraces = True"}},
      {ID_OVERLAY,
       false,
       0,
       {"\t' Set overlaid traces display mode", "\tActiveDocument.ChroView.OverlayTraces = False"}},
      {ID_LINK_TRACES,
       false,
       1,
       {"\t' Link/unlink all traces in chromatogram view", "\tActiveDocument.ChroView.LinkTraces = true"}},
      {ID_LINK_TRACES,
       true,
       0,
       {"\t' Link/unlink all spectrum traces", "\tActiveDocument.SpecView.LinkTraces = false"}},
      {ID_REPLACE_MODE,
       false,
       0,
       {"\t' Set trace replace mode", "\tActiveDocument.ChroSetup.TraceReplaceMode = kvTraceReplaceActive"}},
      {ID_REPLACE_MODE,
       true,
       1,
       {"\t' Set spectrum trace replace mode", "\tActiveDocument.SpecSetup.TraceReplaceMode = kvTraceAddNew"}},
      {ID_LINK_VIEW, false, 1, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SlotCommandMacroLines(c.id, c.spectrum, c.value), c.lines) << c.id;
}

TEST(ViewCommandRules, ZeroChargeRangeAndAdduct) {
  const auto range = ZeroChargeOutputRange(100.0f, 150.0f);
  ASSERT_TRUE(range);
  EXPECT_EQ(range->first, 0.0f);
  EXPECT_EQ(range->second, 250.0f);
  EXPECT_FALSE(ZeroChargeOutputRange(100.0f, 0.0f));
  EXPECT_FALSE(ZeroChargeOutputRange(100.0f, -5.0f));
  const auto plain = ZeroChargeOutputRange(1000.0f, 200.0f);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->first, 800.0f);

  EXPECT_EQ(AdductMass(" 1.007"), 1.007f);
  EXPECT_EQ(AdductMass("-1.5"), -1.5f);
  EXPECT_FALSE(AdductMass("0"));
  EXPECT_FALSE(AdductMass("H"));
  EXPECT_FALSE(AdductMass(""));
}

TEST(ViewCommandRules, DualOperationCodes) {
  const std::pair<const char*, int> cases[] = {{"Add", 0}, {"Subtract", 1}, {"Compare", 2},  {"And", 3},
                                               {"Or", 4},  {"Not", 5},      {"subtract", 0}, {"", 0}};
  for (const auto& [text, code] : cases) EXPECT_EQ(DualOperationCode(text), code) << text;
}

TEST(ViewCommandRules, ChannelLoadsNeedADestinationInTheirMode) {
  struct Case {
    int mode, lastVisible;
    bool allowed;
  } cases[] = {{0, 7, true}, {1, 6, true}, {1, 7, false}, {2, 0, false}, {-1, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(ModeAllowsDestination(c.mode, c.lastVisible, 8), c.allowed) << c.mode;
}

TEST(ViewCommandRules, ChannelCommandsNameTheirChannelAndStatement) {
  const ChannelCommand* uv = FindChannelCommand(ID_CHANNEL_UV);
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->channel, 3);
  EXPECT_EQ(uv->failure, ChannelFailure::removeSlot);
  const ChannelCommand* dadE = FindChannelCommand(5263);
  ASSERT_NE(dadE, nullptr);
  EXPECT_EQ(dadE->kind, 0);
  EXPECT_EQ(dadE->channel, 25);
  EXPECT_STREQ(dadE->comment, "\t' Display DAD TAC chromatogram trace");
  EXPECT_STREQ(dadE->statement, "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_E");
  EXPECT_STREQ(FindChannelCommand(5076)->statement,
               "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceSprayTipPotential)");
  EXPECT_EQ(FindChannelCommand(5080), nullptr);
}

}  // namespace
