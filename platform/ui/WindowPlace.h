// Where a dialog goes when it is shown at a remembered place. A place is the screen position of the window
// frame's top-left corner, as the dialogs read it back when they close.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace korvane::ui {

// The corner at which a frame of `frame` size lies on `area`: moved back in as far as it sticks out; a frame larger
// than the area keeps its top-left corner on it.
QPoint OnScreenCorner(QPoint corner, QSize frame, const QRect& area);

// Puts a window that is about to be shown with its frame's top-left corner at `corner`, kept on the screen. Its size
// is settled first: a window whose size still changes as it is shown is placed by its inside instead of its frame
// on X11, and would come up a title bar lower than asked (and creep upwards, one title bar a visit).
void PlaceBeforeShow(QWidget& window, QPoint corner);
// Once shown, a window whose frame the window system has made known and that sticks out of its screen moves back in.
void KeepFrameOnScreen(QWidget& window);

// The width a window needs for its title bar to show its whole title: the title at the title bar's font (the
// desktop's font in bold, as window managers draw titles), kept centred on the bar as many of them do, so with the
// room of the three buttons on one side on both sides of it, and the bar's ends (six lines of that font and 32
// pixels).
int TitleBarWidth(const QWidget& window);
// A window about to be shown at a size it was given (not its size hint) widens to its title bar's width.
void WidenToTitle(QWidget& window);

}  // namespace korvane::ui
