// The plot views' command rules without windows: the macro lines each command records, the zero-charge output range, and the dual-arithmetic operation code.
#pragma once

#include "platform/core/WinTypes.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::views {

// Slot commands of both views.
inline constexpr UINT ID_ADD_TRACE = 5065;
inline constexpr UINT ID_REMOVE_TRACE = 28042;
inline constexpr UINT ID_DUPLICATE_TRACE = 5192;
inline constexpr UINT ID_REMOVE_INACTIVE = 5193;
inline constexpr UINT ID_SPLIT_TWO = 5194;
inline constexpr UINT ID_SPLIT_THREE = 5195;
inline constexpr UINT ID_SPLIT_FOUR = 5196;
inline constexpr UINT ID_OVERLAY = 28022;
inline constexpr UINT ID_LINK_TRACES = 5067;
inline constexpr UINT ID_LINK_VIEW = 5145;
inline constexpr UINT ID_REPLACE_MODE = 5152;

// The macro lines a slot command records; `value` is the split count, the new overlay or link state (0/1) or the
// new replace mode. Empty for commands that record nothing.
std::vector<std::string> SlotCommandMacroLines(UINT id, bool spectrum, int value = 0);

// The chromatogram view's channel commands: which channel each loads and how it treats a failed load.
enum class ChannelFailure {
  unchecked,      // the view is updated whatever the load returned
  removeSlot,     // "Failed to retrieve chromatogram trace data." and the active slot is removed
  updateIfLoaded  // the view is updated only after a load that worked; no message
};
enum class ChannelEnabling {
  tic,        // the channel, no flat result chromatogram, a destination in this mode
  channel,    // the channel and a destination in this mode
  diodeArray  // the file has diode-array spectra
};
struct ChannelCommand {
  UINT id;
  int kind;  // 0 diode array, 1 mass spectrometry
  int channel;
  ChannelFailure failure;
  ChannelEnabling enabling;
  bool baselineToZero;  // TIC, BPI and UV are drawn from a zero baseline
  const char* comment;
  const char* statement;
};
// The channel command `id`, or null.
const ChannelCommand* FindChannelCommand(UINT id);
const std::vector<ChannelCommand>& ChannelCommands();
inline constexpr UINT ID_CHANNEL_UV = 5079;
// A channel load has somewhere to go: replace mode, or add mode while a slot after the last visible graph is free.
bool ModeAllowsDestination(int replaceMode, int lastVisible, int count);

// The zero-charge conversion's output range from its centre and half width (single precision): low = centre -
// width (0 when below), high = centre + width; none when low >= high.
std::optional<std::pair<float, float>> ZeroChargeOutputRange(float centre, float width);
// The adduct mass typed in a conversion tool; none when it is 0 or no number.
std::optional<float> AdductMass(const std::string& text);

// The dual-arithmetic operation code of the dialog's operation text: "Subtract" 1, "Compare" 2, "And" 3, "Or" 4,
// "Not" 5, anything else 0 ("Add").
int DualOperationCode(const std::string& text);

}  // namespace korvane::views
