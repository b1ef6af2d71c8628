// The pictures of the main window's toolbar buttons, drawn in code on a 16 x 16 grid so that they are sharp at
// any button size and need no image files beside the program.
#pragma once

#include "platform/core/WinTypes.h"

#include <QIcon>

class QToolBar;

namespace korvane::shell {

// The picture of toolbar command `id`; a plain button face for a command without a picture of its own.
QIcon ToolbarPicture(UINT id);

// Gives every button of `bar` the picture of its command.
void SetButtonPictures(QToolBar* bar);

}  // namespace korvane::shell
