// The chart kit's 20 palette colours as the dialogs list them: the item index is the kit colour index.
#pragma once

#include <array>

namespace korvane::ui {
class Controls;
}

namespace vxgraphdlg {

inline constexpr std::array<const char*, 20> kColorNames = {
    "Black",      "Blue",  "Green",      "Cyan",        "Red",         "Magenta",   "Brown",
    "Light Gray", "Gray",  "Light Blue", "Light Green", "Light Cyan",  "Light Red", "Light Magenta",
    "Yellow",     "White", "Pale Blue",  "Pale Green",  "Medium Gray", "Off White"};

// Replaces the items of a combo box with the colour names.
void FillColorCombo(korvane::ui::Controls& controls, int id);

}  // namespace vxgraphdlg
