/*
 * Empties a combo box, then appends the palette names in table order, keeping indices aligned.
 */
#include "graph/ui/logic/GraphColors.h"

#include "platform/ui/core/Controls.h"

namespace vxgraphdlg {

void FillColorCombo(korvane::ui::Controls& controls, int id) {
  controls.clearItems(id);
  for (const char* name : kColorNames) controls.insertItem(id, -1, name);
}

}  // namespace vxgraphdlg
