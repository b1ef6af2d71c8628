#include "app/shell/logic/MainFrameRules.h"

#include "platform/core/Crt.h"
#include "platform/ui/core/StringTable.h"

namespace korvane::shell {

namespace {
constexpr UINT S = kSeparator;
const std::vector<UINT> kMacroButtons = {5180, S,    5181, 5182, 5183, 5184, 5185, 5186, 5187,
                                         5188, 5189, 5190, S,    5157, S,    5177, 5178, 5179};
const std::vector<UINT> kWindowButtons = {57651, 57652, 57650};
}  // namespace

std::vector<ToolbarSpec> DefaultToolbars(int systemType) {
  const std::vector<UINT> fileFull = {5249, S, 57608, 57664, 57669, S, 5087, 5090, 5091, 57635};
  const std::vector<UINT> fileShort = {5249, S, 57608, 57664, 57669};
  const std::vector<UINT> function = {5002, 5001, 5000, 5126, 5102, 5176, 5013, 5084};
  const std::vector<UINT> functionShort = {5000, 5126, 5102, 5176, 5013, 5084};
  const std::vector<UINT> graphHead = {28018, 28019, 28020, S, 28043, 5065, 28042, 28022, 5152, 5067};
  std::vector<UINT> graph = graphHead;
  std::vector<ToolbarSpec> bars;
  if (systemType == 1) {
    graph.insert(graph.end(), {S, 5029, 5024, 5079, 5064, 5103, 5258, 5267});
    bars = {{0xE800, "File", fileShort, true}, {0xE805, "Function", function, true}, {0xE806, "Graph", graph, true}};
  } else if (systemType == 2) {
    bars = {
        {0xE800, "File", fileShort, true}, {0xE805, "Function", functionShort, true}, {0xE806, "Graph", graph, true}};
  } else {
    graph.insert(graph.end(), {S, 5029, 5024, 5079, 5103, 5078});
    bars = {{0xE800, "File", fileFull, true}, {0xE805, "Function", function, true}, {0xE806, "Graph", graph, true}};
  }
  bars.push_back({0xE807, "Window", kWindowButtons, systemType != 2});
  bars.push_back({0xE808, "Macros", kMacroButtons, false});
  return bars;
}

std::vector<ToolbarSpec> CustomizeToolbars() {
  // The lists keep the default bars' separators (File 12 entries, Function 19, Graph 31, Window 3, Macros 18).
  std::vector<ToolbarSpec> bars = DefaultToolbars(0);
  bars[0].buttons.insert(bars[0].buttons.end(), {57634, 57637});
  bars[1].buttons.insert(bars[1].buttons.end(), {5061, 5060, 5142, 5096, 5082, 5080, 5205, 5143, 5250, 5064, 5267});
  bars[2].buttons.insert(bars[2].buttons.end(),
                         {5077, 5076, 5075, 5027, 5028, 5104, 5008, 5009, 5010, 5258, 5259, 5260, 5261, 5262, 5263});
  for (ToolbarSpec& b : bars) b.visible = true;
  return bars;
}

bool ToolTipText(UINT id, std::string& tip) {
  tip.clear();
  if (id >= 5181 && id <= 5190) return false;
  const std::string text = korvane::ui::LoadString(id);
  const size_t nl = text.find('\n');
  if (nl != std::string::npos) tip = text.substr(nl + 1);
  return true;
}

bool UsesSavedPlacement(const std::array<int, 4>& rect) {
  for (int v : rect)
    if (v <= 0) return false;
  return true;
}

std::string HelpTopic(UINT context) { return context == 0 ? std::string() : StringPrintf("%X", context); }

}  // namespace korvane::shell
