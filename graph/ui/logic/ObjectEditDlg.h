// The small editors a graph opens for its kit objects: a text (string, colour, font) and a plot (colour, line
// style, plot type, line width). Colours are palette indices.
#pragma once

#include "platform/ui/core/Dialog.h"

#include <string>

class VXTextObjectDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 28090,
    IDC_TEXT = 28091,
    IDC_COLOR = 28092,
    IDC_FACE = 28093,
    IDC_SIZE = 28094,
    IDC_BOLD = 28095,
    IDC_ITALIC = 28096,
    IDC_UNDERLINE = 28097,
  };
  static constexpr int kMaxSize = 144;

  VXTextObjectDlg() : DialogBase(IDD) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  std::string m_strText;
  int m_nColor = 0;
  std::string m_strFace;
  int m_nSize = 10;
  int m_bBold = 0, m_bItalic = 0, m_bUnderline = 0;
};

class VXPlotObjectDlg : public korvane::ui::DialogBase {
 public:
  enum {
    IDD = 28100,
    IDC_COLOR = 28101,
    IDC_STYLE = 28102,
    IDC_TYPE = 28103,
    IDC_WIDTH = 28104,
  };
  static constexpr int kMaxWidth = 10;
  // The plot types in list order: their kit numbers start at 3.
  static constexpr int kFirstType = 3;

  VXPlotObjectDlg() : DialogBase(IDD) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

  int m_nColor = 0;
  int m_nStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot
  int m_nType = 3;   // 3 lines, 4 steps, 5 points, 6 bars
  int m_nWidth = 1;
};
