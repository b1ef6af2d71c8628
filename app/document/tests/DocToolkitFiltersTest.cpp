// The KPX_TOOLS noise filter and advanced baseline with the built library, with a stand-in that lacks KPX_Base and
// whose KPX_Clean answers 400, and with no library.
#include "app/document/DocWorkers.h"
#include "app/document/tests/DocFixture.h"
#include "deconvolution/KPXToolsLoader.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

using doctesting::DocTest;

// Runs the document's noise filter and advanced baseline commands against interchangeable toolkit
// loaders and checks the traces, titles, macro lines and view hints they leave. The fixture points
// the host at the real library and fills trace 0 of both kinds with the same synthetic peak. Tests
// that expect success read the results back through Y. The refusal test swaps the loader, the data
// or the settings for one case at a time and checks that nothing moved. The loaders are
// function-local statics, so each library is loaded on first use and the pointers kept in the host
// stay valid between tests.
const kpx::KPXToolsLoader& RealTools() {
  static kpx::KPXToolsLoader loader(KORVANE_KPX_TOOLS);
  return loader;
}
// Gives the refusal cases a library that does load but cannot do the work, which is a different
// path from having no loader or an unloaded one.
const kpx::KPXToolsLoader& ScriptedTools() {
  static kpx::KPXToolsLoader loader(KORVANE_KPX_SCRIPTED);
  return loader;
}

class ToolkitFilters : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    // Without the real library the other checks would fail for the wrong reason, so setup stops
    // here and prints the loader's own error.
    ASSERT_TRUE(RealTools().isLoaded()) << RealTools().error();
    host.kpxTools = &RealTools();
    NewDoc();
    SetSpectrum(0, 300);
    SetChromatogram(0, 300);
  }
  // A peak on a sloping baseline with noise.
  static std::vector<double> Signal(int n) {
    // For n = 300 the baseline climbs from 200 to 349.5, the sine adds a ripple of at most 5, and
    // the peak of height 1000 is centred on index 150. The signal is deterministic, so two calls
    // with the same n give equal data.
    std::vector<double> y(n);
    for (int i = 0; i < n; ++i)
      y[i] = 200.0 + 0.5 * i + 5.0 * std::sin(i * 1.3) + 1000.0 * std::exp(-std::pow((i - n / 2) / 4.0, 2));
    return y;
  }
  // The optional value overwrites one point a third of the way in, index 100 for n = 300, which
  // lets a case plant an infinity or a NaN in otherwise ordinary data.
  void SetSpectrum(int i, int n, std::optional<double> value = std::nullopt) {
    std::vector<double> x(n), y = Signal(n);
    for (int k = 0; k < n; ++k) x[k] = 500.0 + 0.1 * k;
    if (value) y[n / 3] = *value;
    doc->SpecTrace(i).UpdateTraceData(x.data(), y.data(), n, nullptr, nullptr, 1.0, "Spec[BP = %.1f, %.0f]", 9, 0, 0,
                                      nullptr);
  }
  void SetChromatogram(int i, int n) {
    std::vector<double> x(n), y = Signal(n), scans(n);
    std::vector<DWORD> events(n, 0);
    // Times advance by 0.01 from zero while scan numbers start at 1, so index 0 is scan 1 at time
    // 0.
    for (int k = 0; k < n; ++k) x[k] = 0.01 * k, scans[k] = k + 1.0;
    doc->ChroTrace(i).UpdateTraceData(x.data(), scans.data(), y.data(), events.data(), n, 0.0, 0.0, nullptr, "TIC", 10,
                                      1, 0, 0.0, 0);
  }
  static std::vector<double> Y(const CTrace& t) {
    std::vector<double> y(t.GetArraySize());
    for (size_t k = 0; k < y.size(); ++k) y[k] = t.GetYVal(static_cast<int>(k));
    return y;
  }
};

TEST_F(ToolkitFilters, NoiseFilterTitlesMacroLinesAndViews) {
  ASSERT_TRUE(doc->NoiseFilterSpectrum(0, 1, 1, 0.7f));
  EXPECT_EQ(doc->SpecTrace(1).GetTraceTitle().substr(0, 4), "Spec");
  EXPECT_NE(doc->SpecTrace(1).GetTraceTitle().find("=>NF0.7"), std::string::npos) << doc->SpecTrace(1).GetTraceTitle();
  EXPECT_NE(Y(doc->SpecTrace(1)), Y(doc->SpecTrace(0)));
  // The source and destination indices reach the view as a pair, so that the destination can take
  // over the range of the source.
  EXPECT_EQ(specView.copiedRanges, (std::vector<std::pair<int, int>>{{0, 1}}));
  EXPECT_NE(std::find(specView.hints.begin(), specView.hints.end(), HINT_SPECTRUM + 1u), specView.hints.end());
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Filter spectrum noise with noise filter",
                                                       "\tActiveDocument.SpecSetup.NoiseFilterCoefficient = 0.700000",
                                                       "\tActiveDocument.SpecView.FilterNoise kvKPXFilter"}));
  // Emptied so that the next comparison sees the chromatogram's lines alone.
  host.macroLines.clear();
  // Source and destination are the same trace here, so the filter has to work in place. The title
  // shows it ran once over the original, with a single suffix.
  ASSERT_TRUE(doc->NoiseFilterChromatogram(0, 0, 2, 0.7f));
  EXPECT_EQ(doc->ChroTrace(0).GetTraceTitle(), "TIC =>NF0.7");
  EXPECT_NE(std::find(chroView.hints.begin(), chroView.hints.end(), HINT_CHROMATOGRAM + 0u), chroView.hints.end());
  EXPECT_EQ(host.macroLines, (std::vector<std::string>{"\t' Filter chromatogram noise with noise filter",
                                                       "\tActiveDocument.ChroSetup.NoiseFilterCoefficient = 0.700000",
                                                       "\tActiveDocument.ChroView.FilterNoise  kvKPXFilter"}));
}

// A baseline correction after any worker was cancelled still corrects.
TEST_F(ToolkitFilters, AdvancedBaselineSubtractsWithoutNegativeValues) {
  CKorvaneDoc::RequestCancelProcessing();
  // The spectrum result goes to a separate trace and the chromatogram result back into its own
  // source, so one loop below covers both ways of writing.
  ASSERT_TRUE(doc->AdvancedCorrectSpecBaseline(0, 2));
  ASSERT_TRUE(doc->AdvancedCorrectChroBaseline(0, 0));
  for (const CTrace* t :
       {static_cast<const CTrace*>(&doc->SpecTrace(2)), static_cast<const CTrace*>(&doc->ChroTrace(0))}) {
    const std::vector<double> y = Y(*t);
    ASSERT_EQ(y.size(), 300u);
    // Exact equality is meant: the lowest point has to be zero itself, neither slightly below nor
    // slightly above.
    EXPECT_EQ(*std::min_element(y.begin(), y.end()), 0.0);
    // Before the correction index 10 is about 207, nearly all of it baseline.
    EXPECT_LT(y[10], 50.0);  // the sloping background went
    // The peak top starts near 1276, of which about 275 is baseline, so more than 500 left shows
    // that the peak was not subtracted along with the slope.
    EXPECT_GT(y[150], 500.0);
    EXPECT_NE(t->GetTraceTitle().find("=>AdvBC(32,0.5,0.1)"), std::string::npos) << t->GetTraceTitle();
  }
  EXPECT_EQ(
      host.macroLines,
      (std::vector<std::string>{
          "\t' Correct the spec baseline", "\tActiveDocument.SpecSetup.BaselineFitPeakWidth = 32",
          "\tActiveDocument.SpecSetup.BaselineFitFlexibility = 0.500000",
          "\tActiveDocument.SpecSetup.BaselineFitDegree = 0.100000", "\tActiveDocument.SpecView.CorrectBaseline2",
          "\t' Correct the chro baseline", "\tActiveDocument.ChroSetup.BaselineFitPeakWidth = 32",
          "\tActiveDocument.ChroSetup.BaselineFitFlexibility = 0.500000",
          "\tActiveDocument.ChroSetup.BaselineFitDegree = 0.100000", "\tActiveDocument.ChroView.CorrectBaseline2"}));
}

// Every refusal answers FALSE and leaves the destination, the macro and the views as they were.
TEST_F(ToolkitFilters, RefusalsChangeNothing) {
  // A loader object with no library behind it, as opposed to the null pointer of the first case.
  static const kpx::KPXToolsLoader missing("/nonexistent/libKPX_TOOLS.so");
  // One refusal: arrange spoils a single thing in an otherwise working setup, then command runs
  // and must answer FALSE. Both are lambdas, so they act on the document that exists when they are
  // called, not when the table is built.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<BOOL()> command;
  };
  // Trace 5 is never filled by the loop below, which makes it the empty source. The last two
  // groups spoil the data and then the settings, while the real library stays in place.
  const Case cases[] = {
      {"no library, filter", [&] { host.kpxTools = nullptr; }, [&] { return doc->NoiseFilterSpectrum(0, 1, 1, 0.7f); }},
      {"no library, baseline", [&] { host.kpxTools = &missing; },
       [&] { return doc->AdvancedCorrectSpecBaseline(0, 1); }},
      {"KPX_Clean answers 400", [&] { host.kpxTools = &ScriptedTools(); },
       [&] { return doc->NoiseFilterSpectrum(0, 1, 1, 0.7f); }},
      {"no KPX_Base", [&] { host.kpxTools = &ScriptedTools(); },
       [&] { return doc->AdvancedCorrectSpecBaseline(0, 1); }},
      {"no KPX_Base, chromatogram", [&] { host.kpxTools = &ScriptedTools(); },
       [&] { return doc->AdvancedCorrectChroBaseline(0, 1); }},
      {"empty source", [] {}, [&] { return doc->AdvancedCorrectSpecBaseline(5, 1); }},
      {"empty source, filter", [] {}, [&] { return doc->NoiseFilterChromatogram(5, 1, 1, 0.7f); }},
      {"bad index", [] {}, [&] { return doc->NoiseFilterSpectrum(0, 8, 1, 0.7f); }},
      {"no passes", [] {}, [&] { return doc->NoiseFilterSpectrum(0, 1, 0, 0.7f); }},
      {"negative passes", [] {}, [&] { return doc->NoiseFilterChromatogram(0, 1, -1, 0.7f); }},
      {"infinity in the data, filter", [&] { SetSpectrum(0, 300, std::numeric_limits<double>::infinity()); },
       [&] { return doc->NoiseFilterSpectrum(0, 1, 1, 0.7f); }},
      {"NaN in the data, baseline", [&] { SetSpectrum(0, 300, std::numeric_limits<double>::quiet_NaN()); },
       [&] { return doc->AdvancedCorrectSpecBaseline(0, 1); }},
      {"peak width 0", [&] { doc->m_SpecSettings.KPXBaselinePeakWidth = 0; },
       [&] { return doc->AdvancedCorrectSpecBaseline(0, 1); }},
      {"negative flexibility", [&] { doc->m_ChroSettings.KPXBaselineFlex = -0.5f; },
       [&] { return doc->AdvancedCorrectChroBaseline(0, 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases change the document's settings and the host's loader, so both are renewed each time to
    // keep one case from causing the refusal of the next.
    NewDoc();
    host.kpxTools = &RealTools();
    SetSpectrum(0, 300);
    SetChromatogram(0, 300);
    // The destination gets 40 points against the 300 of the source, so a result written by mistake
    // would show up as a changed size.
    SetSpectrum(1, 40);
    SetChromatogram(1, 40);
    // Cleared after the traces are filled and before the command, so that anything found
    // afterwards comes from the case itself.
    host.macroLines.clear();
    specView.hints.clear();
    chroView.hints.clear();
    c.arrange();
    EXPECT_FALSE(c.command());
    EXPECT_EQ(doc->SpecTrace(1).GetArraySize(), 40);
    EXPECT_EQ(doc->ChroTrace(1).GetArraySize(), 40);
    EXPECT_EQ(doc->SpecTrace(1).GetTraceTitle().find("=>"), std::string::npos);
    EXPECT_TRUE(host.macroLines.empty());
    EXPECT_TRUE(specView.hints.empty());
    EXPECT_TRUE(chroView.hints.empty());
  }
}

}  // namespace
