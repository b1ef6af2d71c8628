// The output panes printed through a VXPrintSurface: the peak lists ("List"), the elemental panes ("Korvane
// Elemental Analysis", "Korvane Elemental Targeting") and the text panes ("Korvane Output"), in 10-point
// "Courier New". Each returns false when nothing could be started.
#pragma once

#include "app/shell/logic/OutputPanes.h"

class VXPrintSurface;

namespace korvane::shell {

// Headings on the first page; two line heights per row; a page ends before a row that would not fit whole.
bool PrintPeakList(VXPrintSurface& printer, const PeakListPane& pane);
bool PrintElemAnalysis(VXPrintSurface& printer, const ElemAnalysisPane& pane);
bool PrintElemTarget(VXPrintSurface& printer, const ElemTargetPane& pane);
// Every line of the text, empty ones too, tabs expanded; "File Name: " and `title` first when it is not empty.
bool PrintTextPane(VXPrintSurface& printer, const std::string& text, const std::string& title);

}  // namespace korvane::shell
