// Window tests: pumping events and scripting the modal window that opens next.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace korvane::ui::testing {

inline void Pump() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Runs `script` on the modal window of type W that opens next.
template <class W>
void OnModal(std::function<void(W&)> script) {
  QTimer::singleShot(0, [script] {
    auto* w = dynamic_cast<W*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    script(*w);
  });
}

}  // namespace korvane::ui::testing
