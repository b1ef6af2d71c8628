// The windows of the result-name dialog, and the runner the document's result commands use.
#pragma once

#include "app/shell/logic/CResultNameDlg.h"
#include "platform/ui/DialogWindow.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::shell {

class ResultNameWindow : public korvane::ui::DialogWindow {
 public:
  ResultNameWindow(CResultNameDlg& dialog, QWidget* parent = nullptr);
};

struct ResultNameRequest {
  int mode = CResultNameDlg::kSave;  // 1 save, 2 open, 3 delete
  std::string caption;
  std::vector<std::string> names;  // the stored results
  std::string proposed;            // mode 1
};

// Runs the dialog modally: the chosen name (modes 1 and 2) or the picked names (mode 3), or none on Cancel.
std::optional<std::vector<std::string>> RunResultNameDialog(const ResultNameRequest& request,
                                                            QWidget* parent = nullptr);

}  // namespace korvane::shell
