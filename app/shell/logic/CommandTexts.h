// The status-bar prompts and tool tips of the toolbar buttons, in the string table as "prompt\ntip".
#pragma once

namespace korvane::shell {

// Registers the texts once; later calls do nothing.
void RegisterButtonTexts();

}  // namespace korvane::shell
