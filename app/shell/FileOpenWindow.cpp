/*
 * Builds the panel that sits under a multi-file dialog: the chosen paths, the buttons that edit
 * them and the choice of a settings source. Clicks go to the presenter, which holds the list, and
 * Refresh then rebuilds the list widget and the enabled states from it. The surrounding
 * QFileDialog is looked up through window() each time it is needed, because the panel is
 * constructed before it is placed in one. Finish and Cancel both end in End, which records the
 * outcome that RunFileOpenDialog returns.
 */
#include "app/shell/FileOpenWindow.h"

#include "app/shell/logic/CommandLine.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"

#include <QDialog>
#include <QFrame>
#include <QFileDialog>
#include <QGridLayout>
#include <QSpacerItem>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace korvane::shell {

using korvane::ui::FromQt;
using korvane::ui::ToQt;

namespace {
// A widget without a parent is its own window(), so null comes back while the controls stand
// alone. The cast also gives null when the surrounding window is not a file dialog.
QFileDialog* OwningFileDialog(QWidget* controls) {
  QWidget* top = controls->window();
  return top != controls ? qobject_cast<QFileDialog*>(top) : nullptr;
}
}  // namespace

// `list` and `choice` are kept as references and must outlive the controls. extensions_ is indexed
// by the position of a filter in the dialog.
FileOpenControls::FileOpenControls(const std::string& filter, FileListPresenter& list, SettingsChoice& choice,
                                   QWidget* parent)
    : QWidget(parent), extensions_(ParseFilterExtensions(filter)), presenter_(list), choice_(choice) {
  // The list's band is placed by hand (LayoutFileOpenBand); the settings group sits below it.
  frame_ = new QFrame(this);
  frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette black = frame_->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  frame_->setPalette(black);
  list_ = new QTreeWidget(this);
  list_->setColumnCount(1);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Row numbers are handed to the presenter as list positions in RemoveSelected, so the widget
  // must not reorder its rows.
  list_->setSortingEnabled(false);
  list_->header()->setSectionsClickable(false);
  // A stretched last section would tie the only column to the viewport width; WidenColumn sets the
  // width itself so that long paths can scroll.
  list_->header()->setStretchLastSection(false);
  list_->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The selection stays visible while the file dialog has the focus.
  QPalette keep = list_->palette();
  for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    keep.setColor(QPalette::Inactive, role, keep.color(QPalette::Active, role));
  list_->setPalette(keep);
  const auto button = [this](const char* text, auto handler) {
    auto* b = new QPushButton(text, this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and would take over Enter
    // when focused.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  addAll_ = button("A&dd All", [this] { AddAll(); });
  remove_ = button("&Remove", [this] { RemoveSelected(); });
  removeAll_ = button("R&emove All", [this] { RemoveAll(); });
  cancel_ = button("&Cancel", [this] { Cancel(); });
  finish_ = button("&Finish", [this] { Finish(); });
  // The toolkit's file dialog knows no help key; these controls are part of its window, so F1 anywhere in it
  // lands here.
  auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
  helpKey->setContext(Qt::WindowShortcut);
  connect(helpKey, &QShortcut::activated, this, [this] {
    // Looked up when the key is pressed, so `help` can be assigned after construction, as
    // RunFileOpenDialog does.
    if (help) help();
  });
  // Enter stays with the file dialog's own button (Add): the dialog keeps that one its default.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // An empty spacer that keeps room in the layout for the hand-placed widgets; PlaceBand gives it
  // the real height.
  band_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  column->addItem(band_);

  auto* group = new QGroupBox("Restoring Graphic and Processing Settings*", this);
  auto* g = new QGridLayout(group);
  const char* labels[] = {"Use Settings from Data File", "Use Default Settings", "Use Selected Set File"};
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(labels[i], group);
    g->addWidget(radios_[i], i, 0, 1, 2);
    // clicked comes from the user's clicks, not from setChecked, so the starting state of the
    // browse button is set separately below.
    connect(radios_[i], &QRadioButton::clicked, this, [this, i] { browse_->setEnabled(i == 2); });
  }
  setFile_ = new QLineEdit(ToQt(choice_.setFile), group);
  browse_ = new QPushButton("...", group);
  browse_->setAutoDefault(false);
  g->addWidget(setFile_, 3, 0);
  g->addWidget(browse_, 3, 1);
  g->addWidget(new QLabel("* Only applied when files are opened", group), 4, 0, 1, 2);
  column->addWidget(group);
  connect(browse_, &QPushButton::clicked, this, [this] {
    korvane::ui::FileDialogRequest request;
    request.title = "Restore Graphic & Processing Settings from";
    request.filter = "Preference Setting Files (*.set)|*.set||";
    request.defaultExtension = "set";
    request.mustExist = true;
    const std::vector<std::string> chosen = korvane::ui::RunFileDialog(request, this);
    // An empty result leaves the path already in the field.
    if (!chosen.empty()) setFile_->setText(ToQt(chosen.front()));
  });
  // A stored choice other than 1 or 2 falls back to 0: a value of 7 checks the first radio button.
  const int initial = choice_.choice == 1 || choice_.choice == 2 ? choice_.choice : 0;
  radios_[initial]->setChecked(true);
  browse_->setEnabled(initial == 2);

  currentFolder = [this] {
    QFileDialog* dialog = OwningFileDialog(this);
    return dialog ? FromQt(dialog->directory().absolutePath()) : std::string();
  };
  currentFilter = [this] {
    QFileDialog* dialog = OwningFileDialog(this);
    // indexOf gives -1 when the selected filter is not among the names; AddAll turns that into the
    // first group.
    return dialog ? static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) : 0;
  };
  // With no dialog around the controls yet, this uses the stand-alone place; showEvent and
  // resizeEvent place the band again.
  PlaceBand();
  Refresh();
}

FileOpenRect FileOpenControls::CancelPlace() const {
  // Inside the file dialog its Cancel is hidden; the Add button above it gives the column and the size, and the
  // band starts right below the dialog's own controls. Alone, a button's natural size at the right edge.
  if (QPushButton* add = DialogAddButton()) {
    // Both positions are mapped to the shared window and subtracted, which gives the button's
    // place in these controls' coordinates. Only x and the size are used. A button 25 high gets y
    // = -35, so its bottom edge lies 10 pixels above the controls' top.
    const QRect r(add->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0)), add->size());
    return {r.x(), -(r.height() + 10), r.width(), r.height()};
  }
  // The largest hint of the three buttons gives one size for all. At width 400 and a button width
  // of 90, x is 302; a very narrow panel stops at 0.
  const QSize size = cancel_->sizeHint().expandedTo(finish_->sizeHint()).expandedTo(removeAll_->sizeHint());
  return {std::max(0, width() - size.width() - 8), -(size.height() + 10), size.width(), size.height()};
}

void FileOpenControls::PlaceBand() {
  const FileOpenBand band = LayoutFileOpenBand(CancelPlace());
  const auto rect = [](const FileOpenRect& r) { return QRect(r.x, r.y, r.w, r.h); };
  frame_->setGeometry(rect(band.frame));
  list_->setGeometry(rect(band.list));
  QPushButton* buttons[5] = {addAll_, remove_, removeAll_, cancel_, finish_};
  for (int i = 0; i < 5; ++i) buttons[i]->setGeometry(rect(band.buttons[i]));
  // The spacer is changed only when the height differs, since invalidating the layout on every
  // resize would keep asking for new layouts. A changed spacer takes effect only once the layout
  // is invalidated.
  if (band_->sizeHint().height() != band.height) {
    band_->changeSize(0, band.height, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (layout()) layout()->invalidate();
  }
  WidenColumn();
}

void FileOpenControls::WidenColumn() {
  // As wide as the longest path, never narrower than the list.
  list_->resizeColumnToContents(0);
  if (list_->columnWidth(0) < list_->viewport()->width()) list_->setColumnWidth(0, list_->viewport()->width());
}

void FileOpenControls::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceBand();
}

// By the time of showing, the controls may sit inside the dialog, so the band can now line up with
// its Add button.
void FileOpenControls::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceBand();
}

QPushButton* FileOpenControls::DialogAddButton() const {
  if (QFileDialog* dialog = OwningFileDialog(const_cast<FileOpenControls*>(this))) {
    // Found by its exact text, ampersand included; it must match the acceptLabel given in
    // RunFileOpenDialog.
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "&Add") return b;
  }
  return nullptr;
}

// Rebuilds all rows, which also drops the selection. Call it after each change to the presenter,
// or the rows no longer match its positions.
void FileOpenControls::Refresh() {
  list_->clear();
  for (const std::string& path : presenter_.files()) list_->addTopLevelItem(new QTreeWidgetItem({ToQt(path)}));
  list_->setHeaderLabel(ToQt(presenter_.HeaderText()));
  WidenColumn();
  addAll_->setEnabled(presenter_.CanAdd());
  if (QPushButton* add = DialogAddButton()) add->setEnabled(presenter_.CanAdd());
  remove_->setEnabled(presenter_.CanRemove());
  removeAll_->setEnabled(presenter_.CanRemove());
}

void FileOpenControls::Add(const std::vector<std::string>& paths) {
  std::vector<std::string> canonical;
  // Paths take their canonical form before reaching the presenter, as the folder does in AddAll.
  for (const std::string& p : paths) canonical.push_back(CanonicalPath(p));
  presenter_.Add(canonical);
  Refresh();
}

void FileOpenControls::AddAll() {
  int index = currentFilter ? currentFilter() : 0;
  // An index outside the parsed groups, -1 included, selects the first one.
  if (index < 0 || index >= static_cast<int>(extensions_.size())) index = 0;
  presenter_.AddAll(CanonicalPath(currentFolder ? currentFolder() : std::string()),
                    extensions_[static_cast<size_t>(index)]);
  Refresh();
  finish_->setFocus();
}

void FileOpenControls::RemoveSelected() {
  std::vector<int> rows;
  // Row numbers are gathered before Refresh, which deletes the items.
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  presenter_.Remove(rows);
  Refresh();
}

void FileOpenControls::RemoveAll() {
  presenter_.RemoveAll();
  Refresh();
  // Add is disabled only at the maximum, so after emptying the list it takes the focus.
  if (QPushButton* add = DialogAddButton()) add->setFocus();
}

void FileOpenControls::Cancel() { End(false); }

bool FileOpenControls::Finish() {
  // When neither of the last two buttons is checked, the choice counts as 0.
  const int radio = radios_[2]->isChecked() ? 2 : radios_[1]->isChecked() ? 1 : 0;
  const bool ok = FinishResultDialog(presenter_, radio, FromQt(setFile_->text()), choice_);
  // Refreshed on success and failure alike, so the list shows what the presenter holds after the
  // check. On failure the dialog stays open.
  Refresh();
  if (ok) End(true);
  return ok;
}

void FileOpenControls::End(bool ok) {
  // Set before done(), and all that happens when no file dialog surrounds the controls.
  finished_ = ok;
  if (QDialog* dialog = OwningFileDialog(this)) dialog->done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool RunFileOpenDialog(const std::string& filter, const std::string& folder, FileListPresenter& list,
                       SettingsChoice& choice, QWidget* parent, std::function<void()> help) {
  FileOpenControls controls(filter, list, choice);
  controls.help = std::move(help);
  korvane::ui::FileDialogRequest request;
  request.title = "Select File(s)";
  request.filter = filter;
  request.folder = folder;
  request.multiple = true;
  request.mustExist = true;
  request.extra = &controls;
  request.acceptLabel = "&Add";
  request.onAccept = [&controls](const std::vector<std::string>& paths) { controls.Add(paths); };
  // The result of the call is not used: accepted files have already gone through onAccept, and
  // only Finish sets finished(). Closing the dialog any other way returns false.
  korvane::ui::RunFileDialog(request, parent);
  return controls.finished();
}

}  // namespace korvane::shell
