// Control behaviour that only a window shows: radio groups and digits-only edits. The dialog logic asks for them
// through these calls; the window layer carries them out, and headless controls need neither.
#pragma once

#include "platform/ui/core/Controls.h"

#include <vector>

namespace korvane::ui {

// What a digits-only edit tells the person when it refuses a key.
inline constexpr const char* kDigitsOnlyText = "Only digits can be typed here.";

// The radio buttons among `ids` form one group: a click on one clears the others and no other button. The data
// exchange and CheckRadioButton name each dialog's groups this way.
void GroupRadios(Controls& controls, const std::vector<int>& ids);
// An edit that takes digits only: any other key is refused where it is typed, and the person is told so.
void SetDigitsOnly(Controls& controls, int id, bool on);

// The window layer's side of both; calls on controls of no window are ignored.
struct WindowBehaviour {
  void (*groupRadios)(Controls& controls, const std::vector<int>& ids) = nullptr;
  void (*setDigitsOnly)(Controls& controls, int id, bool on) = nullptr;
};
void SetWindowBehaviour(const WindowBehaviour& behaviour);

}  // namespace korvane::ui
