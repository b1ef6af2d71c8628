/*
 * Turns short calls into the rows of a dialog window: each call creates its widgets, registers
 * those with an id at the window, and places them at the current row, which then moves on. Columns
 * 0 to 2 hold label, edit and spin arrows, and column 3 holds the range buttons. Opening a group
 * swaps the current grid and row for those of a frame, and EndGroup swaps them back, so the other
 * methods work the same inside and outside a frame.
 */
#include "peakutil/ui/VXDlgForm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>

#include <utility>

namespace vxdlgui {

namespace {
// Draws one 16 x 16 button image. Any character other than + and x gives the full range sign, two
// upright bars joined by a line.
QPixmap Glyph(char glyph, QColor colour, bool sunken) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QPen(colour, 2));
  // The pressed image is shifted one pixel right and down: the upright of the plus goes from (8,
  // 3)-(8, 13) to (9, 4)-(9, 14).
  const int o = sunken ? 1 : 0;
  if (glyph == '+') {
    g.drawLine(8 + o, 3 + o, 8 + o, 13 + o);
    g.drawLine(3 + o, 8 + o, 13 + o, 8 + o);
  } else if (glyph == 'x') {
    g.drawLine(4 + o, 4 + o, 12 + o, 12 + o);
    g.drawLine(12 + o, 4 + o, 4 + o, 12 + o);
  } else {
    g.drawLine(3 + o, 3 + o, 3 + o, 13 + o);
    g.drawLine(13 + o, 3 + o, 13 + o, 13 + o);
    g.drawLine(3 + o, 8 + o, 13 + o, 8 + o);
  }
  return p;
}
}  // namespace

// Passing the window to the grid installs it as the window's layout. Qt allows one layout per
// widget, so a window takes one Form.
Form::Form(korvane::ui::DialogWindow& window) : m_window(window), m_grid(new QGridLayout(&window)) {}

QLineEdit* Form::Edit(const char* label, int editId, int spinId, int labelId) {
  auto* l = new QLabel(QString::fromLatin1(label), &m_window);
  // An id of 0 means the dialog has no need to reach the label, so it is placed but not
  // registered.
  if (labelId) m_window.add(labelId, l);
  m_grid->addWidget(l, m_row, 0);
  auto* edit = m_window.add(editId, new QLineEdit(&m_window));
  m_grid->addWidget(edit, m_row, 1);
  if (spinId) m_grid->addWidget(m_window.add(spinId, new korvane::ui::SpinArrows(&m_window)), m_row, 2);
  ++m_row;
  return edit;
}

void Form::Check(int id, const char* text) {
  m_grid->addWidget(m_window.add(id, new QCheckBox(QString::fromLatin1(text), &m_window)), m_row++, 0, 1, 3);
}

void Form::Radio(int id, const char* text) {
  m_grid->addWidget(m_window.add(id, new QRadioButton(QString::fromLatin1(text), &m_window)), m_row++, 0, 1, 3);
}

void Form::Static(int id, const char* text) {
  auto* l = new QLabel(QString::fromLatin1(text), &m_window);
  if (id) m_window.add(id, l);
  m_grid->addWidget(l, m_row++, 0, 1, 3);
}

korvane::ui::ReportList* Form::List(int id, bool multiple, int rowSpan) {
  auto* list = m_window.add(id, new korvane::ui::ReportList(&m_window));
  list->setMultipleSelection(multiple);
  m_grid->addWidget(list, m_row, 0, rowSpan, 3);
  // Skips all rows the list covers, so the next control starts below it.
  m_row += rowSpan;
  return list;
}

korvane::ui::ReportList* Form::RangeList(int id, bool multiple, int rowSpan, int titleExtra) {
  korvane::ui::ReportList* list = List(id, multiple, rowSpan);
  list->setColumnTitleWidth(0, titleExtra);
  list->setColumnStretch(1, 1);
  list->setColumnStretch(2, 1);
  return list;
}

void Form::RangeButton(int id, char glyph, const char* tip) {
  auto* b = m_window.add(id, new korvane::ui::BitmapButton(&m_window));
  // One glyph gives three images: black, black shifted for the pressed state, and gray.
  b->setImages(Glyph(glyph, Qt::black, false), Glyph(glyph, Qt::black, true), Glyph(glyph, Qt::gray, false));
  m_window.setToolTip(id, tip);
  m_grid->addWidget(b, m_row++, 3);
}

void Form::Button(int id, const char* text) {
  m_grid->addWidget(m_window.add(id, new QPushButton(QString::fromLatin1(text), &m_window)), m_row++, 0, 1, 3);
}

QGroupBox* Form::Group(const char* title) {
  // Closes an open group first, so frames are never nested and the new one goes into the window's
  // grid.
  EndGroup();
  auto* box = new QGroupBox(QString::fromLatin1(title), &m_window);
  m_lastGroup = box;
  m_lastGroupRow = m_row;
  m_grid->addWidget(box, m_row++, 0, 1, 4);
  m_outerGrid = m_grid;
  // Saved after the row was advanced, so EndGroup continues below the frame.
  m_outerRow = m_row;
  // Widgets laid out in the frame's grid become the frame's children.
  m_grid = new QGridLayout(box);
  m_row = 0;
  return box;
}

QGroupBox* Form::GroupBeside(const char* title) {
  EndGroup();
  // With no frame to share a row with, this falls back to an ordinary group.
  if (!m_lastGroup) return Group(title);
  auto* box = new QGroupBox(QString::fromLatin1(title), &m_window);
  // The earlier frame covers all four columns. It is taken out and put back over columns 0 and 1,
  // which leaves 2 and 3 for the new one. Its remembered row is used, so the current row does not
  // change.
  m_grid->removeWidget(m_lastGroup);
  m_grid->addWidget(m_lastGroup, m_lastGroupRow, 0, 1, 2);
  m_grid->addWidget(box, m_lastGroupRow, 2, 1, 2);
  // The row is now full, so a further GroupBeside starts a new row instead of squeezing in a third
  // frame.
  m_lastGroup = nullptr;
  m_outerGrid = m_grid;
  m_outerRow = m_row;
  m_grid = new QGridLayout(box);
  m_row = 0;
  return box;
}

void Form::EndGroup() {
  if (!m_outerGrid) return;
  // The outer grid pointer also marks whether a group is open. Resetting it makes a second
  // EndGroup do nothing.
  m_grid = std::exchange(m_outerGrid, nullptr);
  m_row = m_outerRow;
}

void Form::Buttons(bool apply, const char* okText) {
  // Without this, the buttons would land inside a group that is still open.
  EndGroup();
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(m_window.add(korvane::ui::IDOK, new QPushButton(QString::fromLatin1(okText), &m_window)));
  row->addWidget(m_window.add(korvane::ui::IDCANCEL, new QPushButton("Cancel", &m_window)));
  if (apply) row->addWidget(m_window.add(12321, new QPushButton("&Apply", &m_window)));
  m_grid->addLayout(row, m_row++, 0, 1, 4);
}

}  // namespace vxdlgui
