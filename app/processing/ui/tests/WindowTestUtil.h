// Helpers of the processing window tests: controls by id, event pumping and scripts for the next modal window.
#pragma once

#include "platform/ui/DialogWindow.h"
#include "platform/ui/testing/ModalScript.h"

namespace proctest {

template <class W>
W* Control(korvane::ui::DialogWindow& w, int id) {
  return qobject_cast<W*>(w.control(id));
}

using korvane::ui::testing::OnModal;
using korvane::ui::testing::Pump;

}  // namespace proctest
