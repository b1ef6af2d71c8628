// The "Customize" dialog over a ToolbarCustomizer: page "Toolbars" shows, hides and resets the toolbars; page
// "Commands" puts the buttons of the command groups on a toolbar or takes them off.
#pragma once

#include "app/shell/logic/ToolbarCustomizer.h"

#include <QDialog>

class QComboBox;
class QListWidget;

namespace korvane::shell {

// A command's name in the lists: its tip, else its menu text without "&", else its number.
std::string CommandName(UINT id);

class CustomizeWindow : public QDialog {
 public:
  CustomizeWindow(ToolbarCustomizer& customizer, QWidget* parent = nullptr);

 private:
  void FillBarButtons();
  ToolbarCustomizer& c_;
  QListWidget* bars_;
  QListWidget* groups_;
  QListWidget* commands_;
  QComboBox* target_;
  QListWidget* buttons_;
};

}  // namespace korvane::shell
