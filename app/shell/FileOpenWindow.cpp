#include "app/shell/FileOpenWindow.h"

#include "app/shell/logic/CommandLine.h"
#include "platform/ui/QtText.h"
#include "platform/ui/Services.h"

#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace korvane::shell {

using korvane::ui::FromQt;
using korvane::ui::ToQt;

namespace {
QFileDialog* OwningFileDialog(QWidget* controls) {
  QWidget* top = controls->window();
  return top != controls ? qobject_cast<QFileDialog*>(top) : nullptr;
}
}  // namespace

FileOpenControls::FileOpenControls(const std::string& filter, FileListPresenter& list, SettingsChoice& choice,
                                   QWidget* parent)
    : QWidget(parent), extensions_(ParseFilterExtensions(filter)), presenter_(list), choice_(choice) {
  auto* grid = new QGridLayout(this);
  list_ = new QTreeWidget(this);
  list_->setColumnCount(1);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->header()->setSectionsClickable(false);
  grid->addWidget(list_, 0, 0, 5, 1);
  const auto button = [this, grid](const char* text, int row, auto handler) {
    auto* b = new QPushButton(text, this);
    b->setAutoDefault(false);
    grid->addWidget(b, row, 1);
    connect(b, &QPushButton::clicked, this, handler);
    return b;
  };
  addAll_ = button("A&dd All", 0, [this] { AddAll(); });
  remove_ = button("&Remove", 1, [this] { RemoveSelected(); });
  removeAll_ = button("R&emove All", 2, [this] { RemoveAll(); });
  button("&Cancel", 3, [this] { Cancel(); });
  finish_ = button("&Finish", 4, [this] { Finish(); });

  auto* group = new QGroupBox("Restoring Graphic and Processing Settings*", this);
  auto* g = new QGridLayout(group);
  const char* labels[] = {"Use Settings from Data File", "Use Default Settings", "Use Selected Set File"};
  for (int i = 0; i < 3; ++i) {
    radios_[i] = new QRadioButton(labels[i], group);
    g->addWidget(radios_[i], i, 0, 1, 2);
    connect(radios_[i], &QRadioButton::clicked, this, [this, i] { browse_->setEnabled(i == 2); });
  }
  setFile_ = new QLineEdit(ToQt(choice_.setFile), group);
  browse_ = new QPushButton("...", group);
  browse_->setAutoDefault(false);
  g->addWidget(setFile_, 3, 0);
  g->addWidget(browse_, 3, 1);
  g->addWidget(new QLabel("* Only applied when files are opened", group), 4, 0, 1, 2);
  grid->addWidget(group, 5, 0, 1, 2);
  connect(browse_, &QPushButton::clicked, this, [this] {
    korvane::ui::FileDialogRequest request;
    request.title = "Restore Graphic & Processing Settings from";
    request.filter = "Preference Setting Files (*.set)|*.set||";
    request.defaultExtension = "set";
    request.mustExist = true;
    const std::vector<std::string> chosen = korvane::ui::RunFileDialog(request, this);
    if (!chosen.empty()) setFile_->setText(ToQt(chosen.front()));
  });
  const int initial = choice_.choice == 1 || choice_.choice == 2 ? choice_.choice : 0;
  radios_[initial]->setChecked(true);
  browse_->setEnabled(initial == 2);

  currentFolder = [this] {
    QFileDialog* dialog = OwningFileDialog(this);
    return dialog ? FromQt(dialog->directory().absolutePath()) : std::string();
  };
  currentFilter = [this] {
    QFileDialog* dialog = OwningFileDialog(this);
    return dialog ? static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())) : 0;
  };
  Refresh();
}

void FileOpenControls::Refresh() {
  list_->clear();
  for (const std::string& path : presenter_.files()) list_->addTopLevelItem(new QTreeWidgetItem({ToQt(path)}));
  list_->setHeaderLabel(ToQt(presenter_.HeaderText()));
  list_->resizeColumnToContents(0);
  addAll_->setEnabled(presenter_.CanAdd());
  if (QFileDialog* dialog = OwningFileDialog(this)) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "&Add") b->setEnabled(presenter_.CanAdd());
  }
  remove_->setEnabled(presenter_.CanRemove());
  removeAll_->setEnabled(presenter_.CanRemove());
}

void FileOpenControls::Add(const std::vector<std::string>& paths) {
  std::vector<std::string> canonical;
  for (const std::string& p : paths) canonical.push_back(CanonicalPath(p));
  presenter_.Add(canonical);
  Refresh();
}

void FileOpenControls::AddAll() {
  int index = currentFilter ? currentFilter() : 0;
  if (index < 0 || index >= static_cast<int>(extensions_.size())) index = 0;
  presenter_.AddAll(CanonicalPath(currentFolder ? currentFolder() : std::string()),
                    extensions_[static_cast<size_t>(index)]);
  Refresh();
  finish_->setFocus();
}

void FileOpenControls::RemoveSelected() {
  std::vector<int> rows;
  for (QTreeWidgetItem* item : list_->selectedItems()) rows.push_back(list_->indexOfTopLevelItem(item));
  presenter_.Remove(rows);
  Refresh();
}

void FileOpenControls::RemoveAll() {
  presenter_.RemoveAll();
  Refresh();
}

void FileOpenControls::Cancel() { End(false); }

bool FileOpenControls::Finish() {
  const int radio = radios_[2]->isChecked() ? 2 : radios_[1]->isChecked() ? 1 : 0;
  const bool ok = FinishResultDialog(presenter_, radio, FromQt(setFile_->text()), choice_);
  Refresh();
  if (ok) End(true);
  return ok;
}

void FileOpenControls::End(bool ok) {
  finished_ = ok;
  if (QDialog* dialog = OwningFileDialog(this)) dialog->done(ok ? QDialog::Accepted : QDialog::Rejected);
}

bool RunFileOpenDialog(const std::string& filter, const std::string& folder, FileListPresenter& list,
                       SettingsChoice& choice, QWidget* parent) {
  FileOpenControls controls(filter, list, choice);
  korvane::ui::FileDialogRequest request;
  request.title = "Select File(s)";
  request.filter = filter;
  request.folder = folder;
  request.multiple = true;
  request.mustExist = true;
  request.extra = &controls;
  request.acceptLabel = "&Add";
  request.onAccept = [&controls](const std::vector<std::string>& paths) { controls.Add(paths); };
  korvane::ui::RunFileDialog(request, parent);
  return controls.finished();
}

}  // namespace korvane::shell
