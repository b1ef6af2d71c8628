// An opened document with the real chromatogram and spectrum views attached; tools run without windows and modal
// dialogs run from a script.
#pragma once

#include "app/document/tests/DocFixture.h"
#include "app/views/CChroView.h"
#include "app/views/CSpecView.h"
#include "app/views/DocTraceSource.h"
#include "app/views/ViewEnvironment.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/core/Dialog.h"

#include <cmath>
#include <deque>
#include <functional>

namespace viewtesting {

class ViewCommandsTest : public doctesting::DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    korvane::views::ViewEnvironment& env = korvane::views::Environment();
    env.toolWindows = false;
    env.newFeaturesEnabled = 0;
    env.runModal = [this](korvane::ui::DialogBase& dialog, const auto&) {
      ++modalRuns;
      if (modalScripts.empty()) return korvane::ui::IDCANCEL;
      auto script = modalScripts.front();
      modalScripts.pop_front();
      return script(dialog);
    };
    const std::string path = FixtureFile();
    NewDoc(false);
    chro = MakeView<CChroView>(false);
    spec = MakeView<CSpecView>(true);
    ASSERT_TRUE(OpenInViews(path, *spec, *chro, true));
    host.macroLines.clear();
  }
  void TearDown() override {
    korvane::views::Environment() = korvane::views::ViewEnvironment{};
    DocTest::TearDown();
    chroView_.reset();
    specView_.reset();
  }

  // The data file the document opens.
  virtual std::string FixtureFile() { return WriteSpc("acq"); }

  // A view over the document, not yet its own: the opening attaches it.
  template <class T>
  T* MakeView(bool spectrum) {
    auto source = std::make_unique<DocTraceSource>(*doc, spectrum);
    auto view = std::make_unique<T>(*source, false);
    view->OwnSource(std::move(source));
    T* raw = view.get();
    if constexpr (std::is_same_v<T, CSpecView>)
      specView_ = std::move(view);
    else
      chroView_ = std::move(view);
    return raw;
  }

  struct Data {
    std::vector<double> x, y;
  };
  static Data Peak(int n, double start, double step) {
    Data d;
    for (int i = 0; i < n; ++i) {
      d.x.push_back(start + i * step);
      d.y.push_back(10.0 + 1000.0 * std::exp(-std::pow((i - n / 2) / 3.0, 2)));
    }
    return d;
  }
  void SetChromatogram(int i, const Data& d) {
    std::vector<double> scans(d.x.size());
    std::vector<DWORD> events(d.x.size(), 0);
    for (size_t k = 0; k < scans.size(); ++k) scans[k] = static_cast<double>(k + 1);
    doc->ChroTrace(i).UpdateTraceData(d.x.data(), scans.data(), d.y.data(), events.data(), static_cast<int>(d.x.size()),
                                      0.0, 0.0, doc->GetChroUserLabels(), "TIC", 10, 1, 0, 0.0, 0);
  }
  void SetSpectrum(int i, const Data& d) {
    doc->SpecTrace(i).UpdateTraceData(d.x.data(), d.y.data(), static_cast<int>(d.x.size()), nullptr,
                                      doc->GetSpecUserLabels(), 1.0, "Spec", 9, 0, 0, nullptr);
  }
  // Runs a command of a view as the menu does.
  static void Command(korvane::ui::CmdTarget& view, UINT id) { view.OnCmdMsg(id, nullptr); }
  // A tool's message, posted and delivered.
  static void Post(korvane::ui::MessageTarget& view, UINT id, WPARAM code) {
    korvane::ui::post(view.handle(), id, code);
    korvane::ui::drain();
  }

  CChroView* chro = nullptr;
  CSpecView* spec = nullptr;
  std::deque<std::function<int(korvane::ui::DialogBase&)>> modalScripts;
  int modalRuns = 0;

 private:
  std::unique_ptr<CChroView> chroView_;
  std::unique_ptr<CSpecView> specView_;
};

}  // namespace viewtesting
