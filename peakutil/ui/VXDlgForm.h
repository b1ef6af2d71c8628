// Building the peak dialogs' windows: labelled edits with spins, radios, checks, report lists and the three-image
// range buttons, each under its control id, laid out in a grid.
#pragma once

#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/MessageBox.h"

#include <QGridLayout>
#include <string>

class QGroupBox;
class QLineEdit;

namespace vxdlgui {

class Form {
 public:
  explicit Form(korvane::ui::DialogWindow& window);
  QGridLayout* grid() { return m_grid; }
  // The next row, for widgets the form has no method for.
  int TakeRow() { return m_row++; }
  // A label (id 0 for none) and an edit in the next row; `spinId` adds spin arrows beside it.
  QLineEdit* Edit(const char* label, int editId, int spinId = 0, int labelId = 0);
  void Check(int id, const char* text);
  void Radio(int id, const char* text);
  void Static(int id, const char* text);
  korvane::ui::ReportList* List(int id, bool multiple = false, int rowSpan = 1);
  // A list of detection ranges: its first column as wide as its title plus `titleExtra` pixels, the lower and upper
  // bounds sharing the rest of the client width.
  korvane::ui::ReportList* RangeList(int id, bool multiple, int rowSpan, int titleExtra);
  // A bitmap button with images drawn for `glyph` ('+' new, 'x' delete, '|' full range) and its tool tip.
  void RangeButton(int id, char glyph, const char* tip);
  void Button(int id, const char* text);
  // A titled frame in the next row: what the form adds until `EndGroup` goes inside it. Radio buttons in a frame
  // are one choice, apart from those of any other frame.
  QGroupBox* Group(const char* title);
  // A titled frame beside the one filled last: the two share that frame's row, half of it each.
  QGroupBox* GroupBeside(const char* title);
  void EndGroup();
  // OK, Cancel and optionally Apply in the last row.
  void Buttons(bool apply = false, const char* okText = "OK");

 private:
  korvane::ui::DialogWindow& m_window;
  QGridLayout* m_grid;
  int m_row = 0;
  QGridLayout* m_outerGrid = nullptr;  // while a group is open: the grid around it
  int m_outerRow = 0;
  QGroupBox* m_lastGroup = nullptr;  // the frame added last, and its row in the window's grid
  int m_lastGroupRow = 0;
};

}  // namespace vxdlgui
