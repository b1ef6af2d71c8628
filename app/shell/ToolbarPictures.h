// The pictures of the main window's toolbar buttons and of its data windows, drawn in code on a 16 x 16 grid so
// that they are sharp at any size and need no image files beside the program.
#pragma once

#include "platform/core/WinTypes.h"

#include <QIcon>

class QToolBar;

namespace korvane::shell {

// The picture of toolbar command `id`; a plain button face for a command without a picture of its own.
QIcon ToolbarPicture(UINT id);

// The icon of a spectrum window or of a chromatogram window (title bar, tab, window list).
QIcon FramePicture(bool spectrum);

// Gives every button of `bar` the picture of its command.
void SetButtonPictures(QToolBar* bar);

}  // namespace korvane::shell
