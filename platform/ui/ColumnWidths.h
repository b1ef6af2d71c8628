// List columns as wide as the program asks, and never narrower than their titles.
#pragma once

class QHeaderView;

namespace korvane::ui {

void SetColumnWidthFittingTitle(QHeaderView* header, int column, int width);

}  // namespace korvane::ui
