/*
 * Supplies the status bar prompts and tooltips of toolbar buttons from one constant table.
 * RegisterButtonTexts walks the table once, joins each pair into a single string and registers it
 * under the command's id. Strings already registered take precedence, so the moment of the first
 * call matters: a module that wants its own text for one of these commands has to register it
 * earlier.
 */
#include "app/shell/logic/CommandTexts.h"

#include "platform/ui/core/StringTable.h"

#include <string>

namespace korvane::shell {

namespace {
// The pointers refer to string literals, which live as long as the program, so the table owns
// nothing and can be constexpr.
struct ButtonText {
  UINT id;
  // Required in each row: it forms the second half of the string and replaces a null prompt.
  const char* tip;
  const char* prompt;  // null: the tip stands in the status bar too
};

// Buttons whose strings other parts of the program register (Open, About, the window and macro buttons) are not
// listed.
constexpr ButtonText kButtons[] = {
    {57608, "Print Current File with Settings", "Print Current File with Instrument Settings"},
    {57669, "Help", nullptr},
    {5087, "Copy Trace Image", nullptr},
    {5090, "Copy Trace Data", nullptr},
    {5091, "Copy Displayed Peaks", nullptr},
    {57635, "Cut", nullptr},
    {57634, "Copy", nullptr},
    {57637, "Paste", nullptr},
    {5002, "Previous Spectrum", nullptr},
    {5001, "Next Spectrum", nullptr},
    {5000, "Spectrum #", nullptr},
    {5126, "Peak Detection", nullptr},
    {5102, "Baseline offset", nullptr},
    {5176, "Noise Filter", nullptr},
    {5153, "Noise Filter", "Perform noise filter or reduction"},
    {5013, "Add/Subtract spectra", nullptr},
    {5084, "Spectrum Centroid", nullptr},
    {5061, "S/N Calculator", nullptr},
    {5060, "Resolution Calculator", nullptr},
    {5142, "Manual Calibration", nullptr},
    {5096, "Composition/Mass Calculator", nullptr},
    {5082, "Deconvolute", nullptr},
    {5080, "Convert spectrum", nullptr},
    {5205, "Peak Deconvolution", nullptr},
    {5143, "Auto Calibration Setup", nullptr},
    {5250, "Automatic calibration state", nullptr},
    {5064, "Extracted Ion", nullptr},
    {5267, "Extracted UV", nullptr},
    {28018, "Zoom In", nullptr},
    {28019, "Zoom Out", nullptr},
    {28020, "Full Unzoom", nullptr},
    {28043, "Expand/Collapse Trace", nullptr},
    {5065, "Add Trace", nullptr},
    {28042, "Remove Trace", nullptr},
    {28022, "Overlay/Undo Overlay", nullptr},
    {5152, "Replace/Add Trace", nullptr},
    {5067, "Link Traces", nullptr},
    {5029, "Display TIC", nullptr},
    {5024, "Display BPI", nullptr},
    {5079, "Display UV", nullptr},
    {5103, "Toggle X axis", nullptr},
    {5078, "Display Air Temp", nullptr},
    {5077, "Display Analyzer Temp", nullptr},
    {5076, "Spray Tip Potential", nullptr},
    {5075, "Nozzle Temperature", nullptr},
    {5027, "X Range", nullptr},
    {5028, "Y Range", nullptr},
    {5104, "Peak Label Options", nullptr},
    {5008, "Normalize Y", nullptr},
    {5009, "Scale Y Up", nullptr},
    {5010, "Scale Y Down", nullptr},
    {5258, "Display DAD TAC", nullptr},
    {5259, "Display DAD Channel A", nullptr},
    {5260, "Display DAD Channel B", nullptr},
    {5261, "Display DAD Channel C", nullptr},
    {5262, "Display DAD Channel D", nullptr},
    {5263, "Display DAD Channel E", nullptr},
};
}  // namespace

void RegisterButtonTexts() {
  // The initialiser of a local static runs on the first call only, so later calls return without
  // walking the table again. They also do not pick up anything that changed in the string table
  // since.
  static const bool registered = [] {
    for (const ButtonText& b : kButtons) {
      // A command whose string another module registered keeps it.
      if (korvane::ui::HasString(b.id)) continue;
      // The prompt comes first and the tip follows the line break. 57608 becomes "Print Current
      // File with Instrument Settings", a line break, then "Print Current File with Settings";
      // 57634 has no prompt and becomes "Copy" on both sides.
      korvane::ui::RegisterString(b.id, std::string(b.prompt ? b.prompt : b.tip) + "\n" + b.tip);
    }
    // The value carries no information; it only gives the static something to hold.
    return true;
  }();
  (void)registered;
}

}  // namespace korvane::shell
