#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/vba/MacroRuntime.h"
#include "platform/vba/ui/StopWindow.h"

namespace {

using korvane::vba::MacroRuntime;
using korvane::vba::StopWindowMonitor;

struct Window {
  int disabled = 0, enabled = 0;
};

class StopWindowTest : public ::testing::Test {
 protected:
  StopWindowTest() : monitor([this] { ++window.disabled; }, [this] { ++window.enabled; }) {
    rt.SetMainWindow(&window);
    rt.SetRunMonitor(&monitor);
    rt.AddModule("Macros");
  }
  Window window;
  StopWindowMonitor monitor;
  MacroRuntime rt;
};

TEST_F(StopWindowTest, AnEndlessLoopEndsAtStopWithoutABox) {
  rt.SetModuleText(0, "Sub Forever()\nDo\nLoop\nEnd Sub\n");
  bool clicked = false;
  // Clicks Stop once the window is there; the run keeps the event loop turning, so the timer fires inside it.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (monitor.window() && monitor.window()->isVisible() && !clicked) {
      EXPECT_TRUE(monitor.window()->findChildren<QWidget*>().size() >= 2);
      clicked = true;
      monitor.stopButton()->click();
    }
  });
  poll.start(20);
  korvane::ui::testing::ScriptedBoxes boxes;  // no box
  EXPECT_EQ(rt.Run("Macros", "Forever"), korvane::vba::kRunStopped);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(monitor.windowsShown(), 1);
  EXPECT_EQ(monitor.window(), nullptr);
  EXPECT_EQ(window.disabled, 1);
  EXPECT_EQ(window.enabled, 1);
}

TEST_F(StopWindowTest, AShortRunShowsNoWindowAndAFailingOneEnablesTheWindowAgain) {
  rt.SetModuleText(0, "Sub Short()\nDim i\nFor i = 1 To 20000\nNext\nEnd Sub\nSub Bad()\nDim a\na = 1 / 0\nEnd Sub\n");
  EXPECT_EQ(rt.Run("Macros", "Short"), S_OK);
  EXPECT_EQ(monitor.windowsShown(), 0);
  EXPECT_EQ(rt.Run("Macros", "Bad"), DISP_E_EXCEPTION);
  EXPECT_EQ(window.disabled, 2);
  EXPECT_EQ(window.enabled, 2);
}

}  // namespace
