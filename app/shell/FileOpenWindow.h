// File > Open's multi-file dialog: the system's file dialog (its own OK labelled "&Add", keeping the dialog open)
// with the selected-files list, its buttons and the settings-file choice below it. The rules are the presenter's
// (FileListPresenter, FinishResultDialog); these controls only move values.
#pragma once

#include "app/shell/logic/FileOpenPresenter.h"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QTreeWidget;

namespace korvane::shell {

class FileOpenControls : public QWidget {
 public:
  // `filter` is the dialog's filter string; `list` and `choice` are read and written in place.
  FileOpenControls(const std::string& filter, FileListPresenter& list, SettingsChoice& choice,
                   QWidget* parent = nullptr);

  // The file dialog's "&Add": its selected files, appended under the list's rules.
  void Add(const std::vector<std::string>& paths);
  // Every file of the dialog's folder with an extension of its current filter.
  void AddAll();
  void RemoveSelected();
  void RemoveAll();
  void Cancel();
  // Ends the dialog with the list when every file exists and the settings choice is complete.
  bool Finish();
  bool finished() const { return finished_; }

  // Where Add All looks: the file dialog's folder and filter index unless set (tests).
  std::function<std::string()> currentFolder;
  std::function<int()> currentFilter;
  // F1 anywhere in the dialog.
  std::function<void()> help;

  QTreeWidget* list() const { return list_; }
  QPushButton* addAllButton() const { return addAll_; }
  QPushButton* removeButton() const { return remove_; }
  QPushButton* removeAllButton() const { return removeAll_; }
  QPushButton* finishButton() const { return finish_; }
  QPushButton* cancelButton() const { return cancel_; }
  QFrame* frame() const { return frame_; }
  // The file dialog's own OK ("&Add"), or null outside the dialog.
  QPushButton* DialogAddButton() const;
  // Where the file dialog's hidden Cancel sits, in these controls' pixels: it places the list's band.
  FileOpenRect CancelPlace() const;
  QPushButton* browseButton() const { return browse_; }
  QRadioButton* radio(int choice) const { return radios_[choice]; }
  QLineEdit* setFileEdit() const { return setFile_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Refresh();
  void PlaceBand();
  void WidenColumn();
  void End(bool ok);
  std::vector<std::vector<std::string>> extensions_;
  FileListPresenter& presenter_;
  SettingsChoice& choice_;
  bool finished_ = false;
  QFrame* frame_ = nullptr;
  QSpacerItem* band_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPushButton *addAll_ = nullptr, *remove_ = nullptr, *removeAll_ = nullptr, *cancel_ = nullptr, *finish_ = nullptr,
              *browse_ = nullptr;
  QRadioButton* radios_[3] = {};
  QLineEdit* setFile_ = nullptr;
};

// Shows the dialog: title "Select File(s)", starting in `folder` when given; F1 in it runs `help`. True when it
// ended with Finish (the list and the choice then hold the result).
bool RunFileOpenDialog(const std::string& filter, const std::string& folder, FileListPresenter& list,
                       SettingsChoice& choice, QWidget* parent, std::function<void()> help = nullptr);

}  // namespace korvane::shell
