// Helpers of the processing window tests: controls by id, event pumping and scripts for the next modal window.
#pragma once

#include "platform/ui/DialogWindow.h"

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace proctest {

template <class W>
W* Control(korvane::ui::DialogWindow& w, int id) {
  return qobject_cast<W*>(w.control(id));
}

inline void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs `script` on the modal window that opens next.
template <class W>
void OnModal(std::function<void(W&)> script) {
  QTimer::singleShot(0, [script] {
    auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    script(*w);
  });
}

}  // namespace proctest
