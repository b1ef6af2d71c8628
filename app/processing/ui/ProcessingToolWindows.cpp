/*
 * Builds the windows of the processing tools: each constructor creates Qt widgets, registers them
 * under the presenter's control ids with add() and places them in a grid. Most of the placing goes
 * through Layout, which holds a current grid and its next free row, so the order of calls is the
 * order on screen. A heading opens a frame that takes the rows after it until the next heading or
 * the bottom buttons. The add and subtract window also has behaviour of its own: model signals, an
 * item delegate and an event filter work together to keep its lists editable and their text
 * restricted.
 */
#include "app/processing/ui/ProcessingToolWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <initializer_list>
#include <tuple>
#include <utility>

using namespace korvane::ui;

namespace {

QString Latin(const char* text) { return QString::fromLatin1(text); }

// Rows of a dialog window: a label (or heading) on the left, controls to its right, buttons at the bottom.
class Layout {
 public:
  // Constructing the grid on the window installs it as the window's layout, so a window gets one
  // Layout. Qt owns the grid and widgets; the Layout object itself can go when the constructor
  // ends.
  explicit Layout(DialogWindow& w) : w_(w), grid_(new QGridLayout(&w)) {}
  QLabel* Label(const char* text, int id = 0) {
    auto* label = new QLabel(Latin(text), &w_);
    // A nonzero id registers the label so that control() can find it; with 0 it is plain text.
    if (id) w_.add(id, label);
    return label;
  }
  // A group's title: the rows that follow, up to the next group or the buttons, go into a frame of that title, so
  // that each set of choices reads as one (radio buttons of two groups never share an unmarked column).
  void Heading(const char* text) {
    // Closing the open frame first puts grid_ back to the window's grid. Without this the new
    // frame would be nested inside the previous one.
    EndGroup();
    auto* box = new QGroupBox(Latin(text), &w_);
    grid_->addWidget(box, row_++, 0, 1, 4);
    // row_ has already moved past the box, so the saved row is where the window's grid goes on
    // later. For the first heading of an empty window the box takes row 0, 1 is saved, and the
    // frame's own rows start again at 0.
    outer_ = {grid_, row_};
    // Widgets laid out in the frame's grid become the frame's children.
    grid_ = new QGridLayout(box);
    row_ = 0;
  }
  void EndGroup() {
    // With no frame open this does nothing, so Heading and Buttons can call it without checking.
    if (!outer_.first) return;
    // The saved grid and row are restored and outer_ is cleared in one step, so that a second call
    // finds no open frame.
    std::tie(grid_, row_) = std::exchange(outer_, {nullptr, 0});
  }
  // A label and a control in the next row; `second` (a spin or a title) after it.
  template <class W>
  W* Row(const char* label, int id, W* widget, QWidget* second = nullptr, int labelId = 0) {
    // A null label leaves column 0 empty, and the control still starts in column 1, in line with
    // the labelled rows.
    if (label) grid_->addWidget(Label(label, labelId), row_, 0);
    // Id 0: the widget was added already (a numeric edit).
    grid_->addWidget(id ? w_.add(id, widget) : widget, row_, 1, 1, second ? 1 : 2);
    // The control spans columns 1 and 2 when it stands alone and gives up column 2 to `second`.
    // Column 3 stays free for Unit.
    if (second) grid_->addWidget(second, row_, 2);
    ++row_;
    return widget;
  }
  QLineEdit* Edit(const char* label, int id, int spinId = 0, int labelId = 0) {
    // Arrows are made only for a nonzero spinId; otherwise the field takes their column as well.
    return Row(label, id, new QLineEdit(&w_), spinId ? w_.add(spinId, new SpinArrows(&w_)) : nullptr, labelId);
  }
  QComboBox* Combo(const char* label, int id, bool editable = false) {
    auto* combo = new QComboBox(&w_);
    combo->setEditable(editable);
    return Row(label, id, combo);
  }
  // A unit after the controls of the last row.
  void Unit(const char* text, int id = 0) { grid_->addWidget(Label(text, id), row_ - 1, 3); }
  void Check(int id, const char* text) {
    grid_->addWidget(w_.add(id, new QCheckBox(Latin(text), &w_)), row_++, 0, 1, 4);
  }
  void Radio(int id, const char* text) {
    grid_->addWidget(w_.add(id, new QRadioButton(Latin(text), &w_)), row_++, 0, 1, 4);
  }
  template <class W>
  W* Whole(int id, W* widget) {
    grid_->addWidget(w_.add(id, widget), row_++, 0, 1, 4);
    return widget;
  }
  // Buttons at the window's bottom, after any frame.
  void Buttons(std::initializer_list<std::pair<int, const char*>> buttons) {
    EndGroup();
    ButtonRow(buttons);
  }
  // Buttons in the next row of the frame being filled, to its right.
  void ButtonRow(std::initializer_list<std::pair<int, const char*>> buttons) {
    // The row has no parent until addLayout hands it to the current grid. The stretch in front
    // pushes the buttons to the right.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (const auto& [id, text] : buttons) row->addWidget(w_.add(id, new QPushButton(Latin(text), &w_)));
    grid_->addLayout(row, row_++, 0, 1, 4);
  }
  void OkCancel() { Buttons({{IDOK, "OK"}, {IDCANCEL, "Cancel"}}); }

 private:
  DialogWindow& w_;
  // The grid being filled, the window's or the open frame's. row_ counts in this same grid, so the
  // two must change together.
  QGridLayout* grid_;
  int row_ = 0;
  std::pair<QGridLayout*, int> outer_{nullptr, 0};  // the window's grid while a frame is filled
};

// The in-place editor of the range lists: what is typed or pasted keeps only digits and ':'.
class RangeItemDelegate : public QStyledItemDelegate {
 public:
  // `parent` must be the list the delegate serves: eventFilter sends Tab on to it.
  RangeItemDelegate(QObject* keyFilter, QObject* parent) : QStyledItemDelegate(parent), keyFilter_(keyFilter) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    // The view installs the delegate as a filter on the editor after this returns, and Qt runs the
    // latest filter first. Tab is therefore handled by the delegate before keyFilter sees it.
    edit->installEventFilter(keyFilter_);
    // textEdited covers pasting, which the key filter cannot judge by character. It is not emitted
    // by setText, so the correction below does not call this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
      const QString kept = QString::fromLatin1(FilterRangeText(text.toLatin1().toStdString()));
      if (kept == text) return;
      // setText would leave the cursor at the end, so its place is worked out first, moved left by
      // the number of characters dropped. Pasting "1a2" before ":9" gives "1a2:9" with the cursor
      // at 3; "12:9" is kept, one shorter, and the cursor goes to 2.
      const int cursor = edit->cursorPosition() - static_cast<int>(text.size() - kept.size());
      edit->setText(kept);
      edit->setCursorPosition(std::max(0, cursor));
    });
    return edit;
  }
  // Tab keeps the row typed and moves on to the next control, as it does from any field; the view's own Tab would
  // open the list's next row instead.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* editor = qobject_cast<QWidget*>(object);
    auto* view = qobject_cast<QWidget*>(parent());
    if (editor && view && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        // The text must be committed before the editor is closed, or the typed row would be lost.
        // The commit changes the model, which also lets the list grow its next empty row.
        emit commitData(editor);
        emit closeEditor(editor, NoHint);
        // The key is sent afresh to the list, because the editor that received it is closing.
        // sendEvent delivers at once, so an event on the stack is enough, and returning true keeps
        // the original press from being handled as well.
        QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(view, &leave);
        return true;
      }
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  QObject* keyFilter_;
};

}  // namespace


CExtractedRangesWnd::CExtractedRangesWnd(CExtractedRangesDlg& dialog, QWidget* parent)
    : ProcessingDialog(dialog, parent) {
  using D = CExtractedRangesDlg;
  // One window serves both variants of the presenter: the template id picks the wording, and the
  // variant supplies the id of the type list.
  const bool ion = dialog.variant().templateId == CExtractedIonDlg::IDD;
  setWindowTitle(ion ? "Extracted Ion Chromatogram" : "Extracted Absorbance Chromatogram");
  Layout l(*this);
  l.Heading(ion ? "Mass Range/Difference Type" : "Wavelength Range/Difference Type");
  l.Row(nullptr, dialog.variant().typeListId, new QComboBox(this));
  l.Heading(ion ? "Mass Range/Difference" : "Wavelength Range/Difference");
  auto* grid = static_cast<QGridLayout*>(layout());
  // rowCount() is the first row below what Layout has placed in the window's grid. The two frames
  // take rows 0 and 1, so the titles go to row 2, the fields start at row 3 and the buttons follow
  // at 3 + kRows.
  const int titleRow = grid->rowCount();
  grid->addWidget(add(D::IDC_FIRST_TITLE, new QLabel(this)), titleRow, 1);
  grid->addWidget(add(D::IDC_SECOND_TITLE, new QLabel(this)), titleRow, 2);
  for (int row = 0; row < CExMassSettings::kRows; ++row) {
    // Rows are numbered from 1 for the user, while the id arrays are indexed from 0.
    grid->addWidget(new QLabel(QString::number(row + 1), this), titleRow + 1 + row, 0);
    grid->addWidget(add(D::kFirstColumn[row], new QLineEdit(this)), titleRow + 1 + row, 1);
    grid->addWidget(add(D::kSecondColumn[row], new QLineEdit(this)), titleRow + 1 + row, 2);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QLabel("Extraction Mode", this));
  buttons->addWidget(add(D::IDC_ACCUMULATIVE, new QRadioButton("Accumulative", this)));
  buttons->addWidget(add(D::IDC_INDIVIDUAL, new QRadioButton("Individual", this)));
  buttons->addStretch();
  buttons->addWidget(add(IDOK, new QPushButton("OK", this)));
  buttons->addWidget(add(IDCANCEL, new QPushButton("Cancel", this)));
  grid->addLayout(buttons, titleRow + 1 + CExMassSettings::kRows, 0, 1, 4);
}

CChroEventFilterWnd::CChroEventFilterWnd(CChroEventFilterDlg& dialog, QWidget* parent)
    : ProcessingDialog(dialog, parent) {
  using D = CChroEventFilterDlg;
  setWindowTitle("Chro Event Filter Selection");
  Layout l(*this);
  l.Heading("System Defined Event Tags");
  l.Check(D::IDC_NEGATIVE, "Negative Polarity");
  l.Check(D::IDC_IN_SOURCE_CID, "In-Source CID");
  l.Heading("Generic Event Tags");
  // kTagIds[0] is shown as "Event Tag 1". The temporary Latin-1 bytes live until the call ends,
  // and Check copies them into a QString before that.
  for (int tag = 0; tag < 8; ++tag)
    l.Check(D::kTagIds[tag], QString("Event Tag %1").arg(tag + 1).toLatin1().constData());
  l.Heading("Multiple-Injection Selection");
  l.Edit("Injection Number", D::IDC_INJECTION, D::IDC_INJECTION_SPIN);
  l.OkCancel();
}

CUVTraceOffsetWnd::CUVTraceOffsetWnd(CUVTraceOffsetDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CUVTraceOffsetDlg;
  setWindowTitle("UV Trace Offset");
  Layout l(*this);
  l.Edit("Original UV Peak Value (min):", D::IDC_PEAK_TIME);
  l.Edit("Aligned UV Peak To (min):", D::IDC_ALIGN_TIME);
  // Reset stands between the usual pair, so the buttons are listed here instead of through
  // OkCancel.
  l.Buttons({{IDOK, "OK"}, {D::IDC_RESET, "Reset"}, {IDCANCEL, "Cancel"}});
}

CBaselineOffsetWnd::CBaselineOffsetWnd(CBaselineOffsetDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CBaselineOffsetDlg;
  setWindowTitle("Baseline Offset");
  Layout l(*this);
  l.Row("Left Baseline", 0, addNumericEdit(D::IDC_LEFT_Y));
  l.Row("Right Baseline", 0, addNumericEdit(D::IDC_RIGHT_Y));
  l.Check(D::IDC_RANGE_ONLY, "Only apply from L to R Baseline midpoint");
  l.Radio(D::IDC_AUTOMATIC, "Automatic");
  l.Radio(D::IDC_MANUAL, "Manual");
  // The two radio buttons are hidden but still made and registered, so their ids lead to real
  // controls. control() can find them only after the Radio calls above.
  control(D::IDC_AUTOMATIC)->hide();
  control(D::IDC_MANUAL)->hide();
  l.OkCancel();
}

CSmoothingWnd::CSmoothingWnd(CSmoothingDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CSmoothingDlg;
  setWindowTitle("Smoothing");
  Layout l(*this);
  l.Heading("Filter Data using:");
  l.Radio(D::IDC_GAUSSIAN, "&Gaussian");
  l.Radio(D::IDC_SAVITZKY_GOLAY, "&Savitzky-Golay");
  l.Row("Width", D::IDC_WIDTH, new QLineEdit(this), add(D::IDC_SPIN, new SpinArrows(this)));
  // Unit writes into the row before row_, so it must directly follow the Width row; a row added in
  // between would get the text instead.
  l.Unit("Points");
  l.OkCancel();
}

CNoiseFilterWnd::CNoiseFilterWnd(CNoiseFilterDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CNoiseFilterDlg;
  setWindowTitle("Noise Filter/Smooth");
  Layout l(*this);
  l.Row(nullptr, D::IDC_METHOD, new QComboBox(this));
  // Captions that are given title ids are registered like the fields, so a caption can be reached
  // together with its field.
  l.Edit("Filter Width", D::IDC_WIDTH, D::IDC_SPIN, D::IDC_WIDTH_TITLE);
  l.Unit("Points", D::IDC_POINTS_TITLE);
  l.Edit("Correlation Factor", D::IDC_CORRELATION, 0, D::IDC_CORRELATION_TITLE);
  l.Edit("Mass Peak Resolution", D::IDC_RESOLUTION, 0, D::IDC_RESOLUTION_TITLE);
  l.Edit("Std Dev to Remove", D::IDC_STDEV, 0, D::IDC_STDEV_TITLE);
  // This field and its arrows are registered and then hidden: the ids work although the controls
  // take no part in the visible form.
  l.Edit(nullptr, D::IDC_HIDDEN, D::IDC_HIDDEN_SPIN);
  control(D::IDC_HIDDEN)->hide();
  control(D::IDC_HIDDEN_SPIN)->hide();
  l.OkCancel();
}

CAdvBaselineWnd::CAdvBaselineWnd(CAdvBaselineDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CAdvBaselineDlg;
  setWindowTitle("Advanced Baseline Correction");
  Layout l(*this);
  l.Heading("Baseline Correction Parameters ");
  l.Edit("&Peak Width", D::IDC_WIDTH);
  l.Edit("&Degree", D::IDC_DEGREE);
  l.Edit("&Flexibility", D::IDC_FLEXIBILITY);
  l.OkCancel();
}

CTruncateSpectrumWnd::CTruncateSpectrumWnd(CTruncateSpectrumDlg& dialog, QWidget* parent)
    : ProcessingDialog(dialog, parent) {
  using D = CTruncateSpectrumDlg;
  setWindowTitle("Truncate Spectrum");
  Layout l(*this);
  l.Heading("Mass Range to Keep");
  l.Edit("Range Start", D::IDC_START);
  // Both ends are plain text fields, and this window does not compare them.
  l.Edit("Range End", D::IDC_END);
  l.OkCancel();
}

CAddSubtractSpectraWnd::CAddSubtractSpectraWnd(CAddSubtractSpectraDlg& dialog, QWidget* parent)
    : ProcessingDialog(dialog, parent) {
  using D = CAddSubtractSpectraDlg;
  setWindowTitle("Add and Subtract Spectra");
  Layout l(*this);
  for (const auto& [id, title] : {std::pair{int(D::IDC_ADD_LIST), "List Spectra To Be Added"},
                                  std::pair{int(D::IDC_SUBTRACT_LIST), "List Spectra To Be Subtracted"}}) {
    l.Heading(title);
    auto* list = l.Whole(id, new QListWidget(this));
    // AnyKeyPressed opens the editor with the key that was typed on the row. The list's own key
    // presses must therefore be screened too, not only those of the editor.
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    // The window is the editor's key filter; the list is the delegate's parent, which owns it and
    // receives the forwarded Tab.
    list->setItemDelegate(new RangeItemDelegate(this, list));
    // Keys and focus changes arrive at the list itself but mouse events at its viewport, so both
    // are watched.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    QAbstractItemModel* model = list->model();
    // Whatever changes the rows, the presenter filling them or the user editing, ends in the same
    // call. `this` is the receiver of each connection, which lets the destructor cut them
    // together.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
      connect(model, signal, this, [this, list] { KeepTrailingEmptyRow(list); });
    connect(model, &QAbstractItemModel::modelReset, this, [this, list] { KeepTrailingEmptyRow(list); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this, list] { KeepTrailingEmptyRow(list); });
    // A new list has sent no signal yet, so its first empty row is made by a direct call.
    KeepTrailingEmptyRow(list);
  }
  l.Heading("Add/Sub Mode");
  l.Radio(D::IDC_AVERAGE, "Average");
  l.Radio(D::IDC_ACCUMULATE, "Accumulate");
  // Watching these controls and the two buttons below drops unaccepted characters while they have
  // the focus as well.
  for (int id : {int(D::IDC_AVERAGE), int(D::IDC_ACCUMULATE)}) control(id)->installEventFilter(this);
  l.OkCancel();
  for (int id : {IDOK, IDCANCEL}) control(id)->installEventFilter(this);
}

// The lists' models report their clearing while the lists are taken down: nothing may refill them then.
CAddSubtractSpectraWnd::~CAddSubtractSpectraWnd() {
  // The lists are child widgets, destroyed by the QWidget base after this class's own part is
  // gone. The connections are cut here, while the object is still whole.
  for (int id : {int(CAddSubtractSpectraDlg::IDC_ADD_LIST), int(CAddSubtractSpectraDlg::IDC_SUBTRACT_LIST)})
    if (auto* list = qobject_cast<QListWidget*>(control(id))) list->model()->disconnect(this);
}

// Changing a flag or adding a row signals the model, which calls this again from inside. That ends
// because each change is made only when it is missing: with the single row "3:7" an empty row is
// added, and the nested call finds an empty last row and does nothing.
void CAddSubtractSpectraWnd::KeepTrailingEmptyRow(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    // List items are not editable by default, so rows added by other code get the flag here.
    if (!(item->flags() & Qt::ItemIsEditable)) item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  // Only the last row counts: a row emptied in the middle of the list stays where it is.
  if (list->count() == 0 || !list->item(list->count() - 1)->text().isEmpty()) {
    auto* empty = new QListWidgetItem(QString());
    empty->setFlags(empty->flags() | Qt::ItemIsEditable);
    list->addItem(empty);
  }
}

// Receives the events of the lists, their viewports, the row editors and the buttons. Returning
// true swallows a key; whatever is not swallowed goes on to the base class.
bool CAddSubtractSpectraWnd::eventFilter(QObject* watched, QEvent* event) {
  // A click on a list's empty row, or below its rows, starts typing the next entry there.
  if (event->type() == QEvent::MouseButtonRelease && watched->parent()) {
    auto* list = qobject_cast<QListWidget*>(watched->parent());
    if (list && list->viewport() == watched && list->count() > 0) {
      // The event came to the viewport, so its position is already in the coordinates itemAt
      // expects. A null item means the click was below the last row.
      QListWidgetItem* item = list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      QListWidgetItem* last = list->item(list->count() - 1);
      if ((!item || item == last) && last->text().isEmpty()) {
        list->setCurrentItem(last);
        list->editItem(last);
      }
    }
    return ProcessingDialog::eventFilter(watched, event);
  }
  // Tabbed into, a list types its next entry: the entries already there are not typed over.
  if (event->type() == QEvent::FocusIn) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Only focus gained by Tab or Shift+Tab moves the current row; after a mouse click the clicked
    // row must stay current.
    auto* list = qobject_cast<QListWidget*>(watched);
    if (list && list->count() > 0 && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
      list->setCurrentRow(list->count() - 1);
    return ProcessingDialog::eventFilter(watched, event);
  }
  if (event->type() != QEvent::KeyPress) return ProcessingDialog::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  auto* list = qobject_cast<QListWidget*>(watched);
  // While a row is edited its editor has the keys, so a Delete here removes the row.
  if (list && key->key() == Qt::Key_Delete) {
    const int row = list->currentRow();
    // The last row is kept because it takes new entries: with "1:4", "9" and the empty row, Delete
    // works on rows 0 and 1 but not on 2. takeItem hands over ownership, so the item has to be
    // deleted here.
    if (row >= 0 && row < list->count() - 1) delete list->takeItem(row);
    return true;
  }
  const QString text = key->text();
  // Arrows, function keys and other presses without text pass through untouched.
  if (text.size() == 1) {
    const QChar c = text.at(0);
    // Control characters are let through, so that Backspace (0x08), Enter and Escape keep working.
    const bool printable = c.unicode() >= 0x20 && c.unicode() != 0x7f;
    // The range test must come before the cast, which would keep only the low byte: U+0135 would
    // become 0x35, the digit '5', and be accepted.
    if (printable && (c.unicode() > 0xff || !AcceptsRangeChar(static_cast<char>(c.unicode())))) return true;
  }
  return ProcessingDialog::eventFilter(watched, event);
}

CPeakListFilterWnd::CPeakListFilterWnd(CPeakListFilterDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CPeakListFilterDlg;
  setWindowTitle("Mass Peak List Filter");
  Layout l(*this);
  l.Heading("Filter Selections");
  l.Check(D::IDC_ENABLE, "Enable Peak List Filter");
  l.Check(D::IDC_MONOISOTOPIC, "Monoisotopic");
  l.Check(D::IDC_CHARGE_CHECK, "Charge State");
  l.Edit(nullptr, D::IDC_CHARGE, D::IDC_CHARGE_SPIN);
  l.Check(D::IDC_INTENSITY_CHECK, "% Intensity");
  l.Edit(nullptr, D::IDC_PERCENT, D::IDC_PERCENT_SPIN);
  // The intensity controls are hidden only once they are registered, since control() looks them up
  // by id.
  for (int id : {D::IDC_INTENSITY_CHECK, D::IDC_PERCENT, D::IDC_PERCENT_SPIN}) control(id)->hide();
  l.Buttons({{IDOK, "OK"}, {IDCANCEL, "Cancel"}, {D::IDC_APPLY, "Apply"}});
}

namespace {

// Adds the rows both peak label windows share. It leaves the attributes frame open; the caller's
// next Heading closes it.
void PeakLabelCommon(Layout& l, DialogWindow& w, bool spectrum) {
  using D = CPeakLabelDlgBase;
  l.Heading("Peak Label Options");
  l.Check(D::IDC_ENABLE, "Enable Labeling");
  l.Edit("Decimal Points", D::IDC_DECIMALS, D::IDC_DECIMALS_SPIN);
  // These ids belong to the spectrum presenter alone, so the chromatogram window must pass false.
  if (spectrum) {
    using S = CSpecPeakLabelDlg;
    l.Heading("Mass Type");
    l.Radio(S::IDC_APEX, "Apex");
    l.Radio(S::IDC_CENTROID, "Centroid");
    l.Heading("Peak Mass Label Type");
    l.Radio(S::IDC_MASS, "Mass");
    l.Radio(S::IDC_SELECTED_DIFFERENCE, "Mass difference from the selected peak");
    l.Radio(S::IDC_ADJACENT_DIFFERENCE, "Mass difference between adjacent peaks");
    l.Edit(nullptr, S::IDC_REFERENCE_MASS);
  }
  l.Heading("Label Attributes");
  l.Check(D::IDC_OVERLAPPING, "Overlapping labels");
  l.Check(D::IDC_PEAK_BOUNDS, "Peak Bounds");
  l.Combo("Orientation", D::IDC_ORIENTATION);
  (void)w;
}

}  // namespace

CChroPeakLabelWnd::CChroPeakLabelWnd(CChroPeakLabelDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CChroPeakLabelDlg;
  setWindowTitle("Chromatogram Peak Label");
  Layout l(*this);
  PeakLabelCommon(l, *this, false);
  l.Heading("Label Content");
  l.Check(D::IDC_SPECTRUM_NUMBER, "Spectrum (#)");
  l.Check(D::IDC_TIME, "Time (T)");
  l.Check(D::IDC_HEIGHT, "Height (H)");
  l.Check(D::IDC_VIAL_NUMBER, "Vial Number");
  l.Check(D::IDC_AREA, "Area (A)");
  l.Check(D::IDC_BASE_PEAK, "Base Peak Mass");
  l.Check(D::IDC_USER_LABELS, "User Labels");
  // ButtonRow keeps the setup button inside the content frame, below the choice it belongs to.
  // Buttons then closes the frame and puts its row at the bottom of the window.
  l.ButtonRow({{D::IDC_USER_LABEL_SETUP, "User Label Setup ..."}});
  l.Buttons({{IDOK, "OK"}, {D::IDC_APPLY, "Apply"}, {IDCANCEL, "Cancel"}});
}

CSpecPeakLabelWnd::CSpecPeakLabelWnd(CSpecPeakLabelDlg& dialog, QWidget* parent) : ProcessingDialog(dialog, parent) {
  using D = CSpecPeakLabelDlg;
  setWindowTitle("Spectrum Peak Label");
  Layout l(*this);
  // Passing true puts the mass type and mass label frames between the general options and the
  // attributes.
  PeakLabelCommon(l, *this, true);
  l.Heading("Label Content");
  l.Check(D::IDC_AREA, "Area (A)");
  l.Check(D::IDC_CHARGE, "Charge State (z)");
  l.Check(D::IDC_USER_LABELS, "User Labels");
  l.ButtonRow({{D::IDC_USER_LABEL_SETUP, "User Label Setup ..."}});
  l.Buttons({{IDOK, "OK"}, {D::IDC_APPLY, "Apply"}, {IDCANCEL, "Cancel"}});
}

CDisplayTraceWnd::CDisplayTraceWnd(CDisplayTraceDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  using D = CDisplayTraceDlg;
  setWindowTitle("Display Trace");
  Layout l(*this);
  l.Heading("Select Traces to Display");
  // The eight boxes run from "Trace 1" for kTraceIds[0] to "Trace 8" for kTraceIds[7].
  for (int i = 0; i < 8; ++i) l.Check(D::kTraceIds[i], QString("Trace %1").arg(i + 1).toLatin1().constData());
  l.Heading("Replace Mode");
  l.Radio(D::IDC_REPLACE, "Replace the Active Trace");
  l.Radio(D::IDC_ADD, "Add a New Trace");
  l.OkCancel();
}

CDualTraceArithmeticWnd::CDualTraceArithmeticWnd(CDualTraceArithmeticDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = CDualTraceArithmeticDlg;
  setWindowTitle("Dual Spectral Trace Arithmetic");
  Layout l(*this);
  l.Heading("Mass Tolerance");
  l.Radio(D::IDC_DALTON, "Dalton");
  // Without a label the tolerance field lands in column 1 of the row below its radio button.
  l.Edit(nullptr, D::IDC_DALTON_EDIT);
  l.Radio(D::IDC_PPM, "PPM");
  l.Edit(nullptr, D::IDC_PPM_EDIT);
  l.Heading("Operation Selection");
  l.Row(nullptr, D::IDC_OPERATION, new QComboBox(this));
  // Qt makes radio buttons of the same parent exclude each other, and a frame is the parent of its
  // rows. Without a separate frame here, choosing a placement would clear the chosen tolerance
  // unit.
  l.Heading("Result Trace Placement");
  l.Radio(D::IDC_ADD_NEW, "Add New Trace");
  l.Radio(D::IDC_REPLACE_ACTIVE, "Replace Active Trace");
  l.Check(1312, "Mass Weight");
  l.Check(1313, "Ignore MS2 Intensities");
  l.Check(1314, "Normalize");
  // The three boxes stay registered under the literal ids used above, so both lists of numbers
  // must be changed together.
  for (int id : {1312, 1313, 1314}) control(id)->hide();
  l.OkCancel();
}
