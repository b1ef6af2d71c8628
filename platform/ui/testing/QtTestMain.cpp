// The main of GUI test programs: a QApplication (offscreen in ctest), C-locale numbers, posted messages pumped by
// the Qt event loop, a registry store and XDG folders of their own, then GoogleTest.
#include "platform/ui/QtBoxes.h"
#include "platform/ui/core/Messages.h"
#include "platform/core/testing/TestHome.h"

#include <QApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Before Qt starts: it reads the XDG folders once.
  korvane::testing::TestHome home;
  // Test discovery runs the program outside ctest's environment: without a platform named, draw offscreen.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  korvane::ui::InstallQtMessagePump();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  korvane::ui::setPostWakeup(nullptr);
  return result;
}
