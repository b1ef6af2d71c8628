// The two annotation text dialogs: "Add Text Annotation" (128 characters at most) and "Edit Text Annotation".
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>

class VXAddTextDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 28006, IDC_TEXT = 1012 };
  static constexpr int kMaxChars = 128;

  VXAddTextDlg() : DialogBase(IDD) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_strText;
};

class VXEditTextDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 28008, IDC_TEXT = 1012 };

  VXEditTextDlg() : DialogBase(IDD) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_strText;
};
