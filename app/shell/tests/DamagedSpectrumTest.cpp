// Stepping through a MALDI file with a damaged spectrum, as a person does it from the Display menu.
#include "app/document/CKorvaneDoc.h"
#include "app/shell/CMainFrame.h"
#include "app/shell/tests/AppFixture.h"
#include "app/shell/tests/MenuPath.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/analysis/tests/VantorFixture.h"
#include "platform/ui/testing/ScriptedBoxes.h"

#include <QMenuBar>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane::shell;

namespace {

// A MALDI file of three spectra whose second one holds a spectrum type no calibration knows (a damaged header):
// it is listed, but its data cannot be read.
std::string WriteMaldiWithDamagedSecond(const std::string& folder) {
  VXVantorAnalysis a;
  std::string name;
  EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", folder, "damaged", 0, &name, "app", "title", "", "notes"),
            1);
  for (int i = 0; i < 3; ++i) {
    vantortest::Spec s = vantortest::SpectrumOver(1000.0 + 100 * i, 2000.0 + 100 * i, 50, vantortest::MaldiContext());
    _RawSpectrumHeaderStruct h;
    h.SetDouble(h.kStartTime, s.startNs / 1000.0);
    h.SetDouble(h.kBinSize, s.binNs);
    h.SetUInt(h.kType, i == 1 ? 77 : 0);
    EXPECT_GT(a.WriteRawSpectrum(s.y.data(), s.y.size(), &h,
                                 "ControlPanel\\OperationMode=0\r\nControlPanel\\AcqMassMin=900\r\n"
                                 "ControlPanel\\AcqMassMax=2300\r\nControlPanel\\DigitizerLinearBinSize=2\r\n",
                                 s.sp, s.cal, s.log, ""),
              0u);
  }
  a.TerminateAnalysis();
  return name;
}

// Next Spectrum onto the damaged spectrum says that it cannot be read and keeps #1 in the window; the next Next
// goes on to #3.
class DamagedSpectrumTest : public AppTest {};

TEST_F(DamagedSpectrumTest, NextSpectrumSaysWhenASpectrumOfTheFileCannotBeRead) {
  Start(true);
  korvane::ui::testing::ScriptedBoxes boxes;
  const std::string folder = registry.path() + "/maldi";
  std::filesystem::create_directories(folder);
  std::string file = WriteMaldiWithDamagedSecond(folder);
  char* args[] = {name, file.data(), nullptr};
  ASSERT_TRUE(app->InitInstance(2, args).run);
  ASSERT_EQ(app->docManager().documents().size(), 1u);
  auto* doc = dynamic_cast<CKorvaneDoc*>(app->docManager().documents().front());
  ASSERT_NE(doc, nullptr);
  QMenuBar* bar = app->mainFrame()->menuBar();
  const int trace = doc->GetActiveSpecTrace(FALSE);
  ASSERT_GE(trace, 0);
  const auto title = [&] { return doc->GetSpecTraceTitle(trace); };
  EXPECT_EQ(title().rfind("Vantor Spec #1", 0), 0u) << title();

  boxes.expect("Spectrum #2 cannot be read: its data in the file are damaged.");
  ASSERT_TRUE(ChooseMenu(bar, {"&Display", "&Spectrum", "&Next Spectrum"}));
  EXPECT_EQ(title().rfind("Vantor Spec #1", 0), 0u) << title();

  ASSERT_TRUE(ChooseMenu(bar, {"&Display", "&Spectrum", "&Next Spectrum"}));
  EXPECT_EQ(title().rfind("Vantor Spec #3", 0), 0u) << title();
}

}  // namespace
