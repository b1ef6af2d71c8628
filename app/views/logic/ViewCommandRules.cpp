/*
 * Turns view commands and dialog input into macro text, ranges and codes, without keeping
 * changeable state. Slot commands are looked up in a table of comments and statement endings, and
 * a switch adds the object prefix and any value. Channel commands come from a second table that
 * FindChannelCommand searches by id. The remaining functions are independent checks and
 * conversions whose empty or zero results tell the caller that the input gave no range, no mass or
 * no listed operation.
 */
#include "app/views/logic/ViewCommandRules.h"

#include "platform/core/Crt.h"

#include <algorithm>
#include <cmath>

namespace korvane::views {

namespace {

// One entry serves both views: only the comment differs, while the statement ending is shared and
// SlotCommandMacroLines puts the view's name in front.
struct SlotLines {
  UINT id;
  const char* chroComment;
  const char* specComment;
  const char* statement;  // after "\tActiveDocument.ChroView." or ".SpecView."
};

constexpr SlotLines kSlotLines[] = {
    {ID_ADD_TRACE, "\t' Add a new trace to chromatogram view", "\t' Add a new spectrum trace", "AddTrace"},
    {ID_REMOVE_TRACE, "\t' Remove active chromatogram trace", "\t' Remove active spectrum trace", "RemoveTrace"},
    {ID_DUPLICATE_TRACE, "\t' Duplicate active chromatogram trace", "\t' Duplicate active spectrum trace",
     "DuplicateTrace"},
    {ID_REMOVE_INACTIVE, "\t' Remove all chromatogram trace but active trace",
     "\t' Remove all spectrum traces but the active one", "RemoveAllTraces"},
    {ID_SPLIT_TWO, "\t' Split active trace to multiple traces", "\t' Split active trace to multiple regions",
     "SplitTrace %d"},
    {ID_OVERLAY, "\t' Set overlaid traces display mode", "\t' Set overlaid traces display mode", "OverlayTraces = "},
    {ID_LINK_TRACES, "\t' Link/unlink all traces in chromatogram view", "\t' Link/unlink all spectrum traces",
     "LinkTraces = "},
    {ID_REPLACE_MODE, "\t' Set trace replace mode", "\t' Set spectrum trace replace mode", "TraceReplaceMode = "},
};

}  // namespace

std::vector<std::string> SlotCommandMacroLines(UINT id, bool spectrum, int value) {
  // The three split commands share one entry, since the number of parts is taken from `value` and
  // not from the id.
  const UINT key = id == ID_SPLIT_THREE || id == ID_SPLIT_FOUR ? ID_SPLIT_TWO : id;
  const auto it =
      std::find_if(std::begin(kSlotLines), std::end(kSlotLines), [&](const SlotLines& l) { return l.id == key; });
  // A command without an entry, such as ID_LINK_VIEW, records nothing.
  if (it == std::end(kSlotLines)) return {};
  const std::string kind = spectrum ? "Spec" : "Chro";
  std::string statement;
  switch (key) {
    case ID_SPLIT_TWO:
      // This is the entry whose statement is a format string; a chromatogram split with value 3
      // ends in "ChroView.SplitTrace 3".
      statement = "\tActiveDocument." + kind + "View." + StringPrintf(it->statement, value);
      break;
    case ID_OVERLAY:
      statement = "\tActiveDocument." + kind + "View." + it->statement + (value ? "True" : "False");
      break;
    case ID_LINK_TRACES:
      // Link states are written in lower case, unlike the overlay's "True" and "False"; the
      // chromatogram command tests compare the link line exactly.
      statement = "\tActiveDocument." + kind + "View." + it->statement + (value ? "true" : "false");
      break;
    case ID_REPLACE_MODE:
      // The replace mode belongs to the Setup object, not the View object. Any value other than 0
      // is recorded as kvTraceAddNew.
      statement = "\tActiveDocument." + kind + "Setup." + it->statement +
                  (value == 0 ? "kvTraceReplaceActive" : "kvTraceAddNew");
      break;
    default:
      statement = "\tActiveDocument." + kind + "View." + it->statement;
  }
  return {spectrum ? it->specComment : it->chroComment, statement};
}

const std::vector<ChannelCommand>& ChannelCommands() {
  using F = ChannelFailure;
  using E = ChannelEnabling;
  // Built on the first call and constant afterwards, so the pointers FindChannelCommand hands out
  // into it stay valid between calls.
  static const std::vector<ChannelCommand> kCommands = {
      {5029, 1, 0, F::unchecked, E::tic, true, "\t' Display TIC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvChroTraceTIC"},
      {5024, 1, 2, F::removeSlot, E::channel, true, "\t' Display BPI chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceBPI)"},
      {ID_CHANNEL_UV, 1, 3, F::removeSlot, E::channel, true, "\t' Display UV trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceUV)"},
      {5078, 1, 4, F::updateIfLoaded, E::channel, false, "\t' Display temperature trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceAirTemp)"},
      {5077, 1, 5, F::updateIfLoaded, E::channel, false, "\t' Display temperature trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceAnalyzerTemp)"},
      {5076, 1, 6, F::updateIfLoaded, E::channel, false, "\t' Display spray-tip potential trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceSprayTipPotential)"},
      {5075, 1, 7, F::updateIfLoaded, E::channel, false, "\t' Display nozzle temperature trace",
       "\tActiveDocument.ChroView.SetChromatogram(kvChroTraceNozzleTemp)"},
      {5258, 0, 0, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceTAC"},
      {5259, 0, 5, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_A"},
      {5260, 0, 10, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_B"},
      {5261, 0, 15, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_C"},
      {5262, 0, 20, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_D"},
      {5263, 0, 25, F::unchecked, E::diodeArray, false, "\t' Display DAD TAC chromatogram trace",
       "\tActiveDocument.ChroView.SetChromatogram kvDADChroTraceABS_E"},
  };
  return kCommands;
}

const ChannelCommand* FindChannelCommand(UINT id) {
  for (const ChannelCommand& c : ChannelCommands())
    if (c.id == id) return &c;
  return nullptr;
}

bool ModeAllowsDestination(int replaceMode, int lastVisible, int count) {
  // With 8 slots, add mode accepts a last visible slot of 6 and refuses 7. Modes other than 0 and
  // 1 are refused whatever is free.
  return replaceMode == 0 || (replaceMode == 1 && lastVisible < count - 1);
}

std::optional<std::pair<float, float>> ZeroChargeOutputRange(float centre, float width) {
  float low = centre - width;
  const float high = centre + width;
  // The negated comparison also catches NaN, along with a zero or negative width.
  if (!(low < high)) return std::nullopt;
  // The clamp follows the width test, so centre 100 with width 150 gives -50 to 250 and returns 0
  // to 250.
  if (low < 0.0f) low = 0.0f;
  return std::pair{low, high};
}

std::optional<float> AdductMass(const std::string& text) {
  const float adduct = static_cast<float>(CrtAtof(text.c_str()));
  // The test runs on the narrowed float, so a number too small for single precision counts as 0
  // too.
  if (adduct == 0.0f || std::isnan(adduct)) return std::nullopt;
  return adduct;
}

int DualOperationCode(const std::string& text) {
  // The order is part of the result, because the code is the position plus one: "Or" at index 3
  // gives 4. Matching is exact, so "or" gives 0. A new name also needs the loop bound raised.
  static const char* const kNames[] = {"Subtract", "Compare", "And", "Or", "Not"};
  for (int i = 0; i < 5; ++i)
    if (text == kNames[i]) return i + 1;
  return 0;
}

}  // namespace korvane::views
