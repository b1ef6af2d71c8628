// A document over the recording fakes, in a private registry, with the data layer's test files at hand.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/analysis/tests/WrapperFixture.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace doctesting {

class DocTest : public wrapperfixture::WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    host.outputBar = &bar;
  }
  void TearDown() override {
    doc.reset();
    WrapperTest::TearDown();
  }

  // A fresh document with the spectrum and chromatogram views attached (as the window side does).
  CKorvaneDoc& NewDoc(bool withViews = true) {
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    if (withViews) {
      doc->AddView(&chroView);
      doc->AddView(&specView);
    }
    host.activeDocument = doc.get();
    return *doc;
  }
  // Opens `path` in a fresh document; the open's result.
  BOOL Open(const std::string& path, bool withViews = true) { return NewDoc(withViews).OnOpenDocument(path); }

  // A post-source-decay acquisition: one spectrum per calibration context, each with a peak in the middle. The
  // flight times end just before the parent ion's, so every segment's masses fall inside its own stitching window.
  std::string WritePsd(const std::vector<std::string>& cals) {
    VXVantorAnalysis a;
    std::string name;
    EXPECT_EQ(a.CreateAnalysis(VANTOR_MALDI_COMPOUND, "2.1", dir.Path(), "psd", 0, &name, "app", "title", "", "notes"),
              1);
    for (const std::string& cal : cals) {
      std::vector<double> y(200, 10.0);
      for (int k = 90; k < 110; ++k) y[k] = 10.0 + 1000.0 * std::exp(-std::pow((k - 100) / 4.0, 2));
      EXPECT_GT(a.WriteRawSpectrum(y.data(), y.size(), 49.0, 2.0, RAW_PSD, wrapperfixture::MaldiSettings(2), "sp",
                                   cal, "log", ""),
                0u);
    }
    a.TerminateAnalysis();
    return name;
  }

  korvane::ui::testing::TempRegistry registry;
  FakeDocHost host;
  FakeDocDialogs dialogs;
  FakeOutputBar bar;
  // Declared before the document, so the document goes first and never sees its views leave.
  FakeChroView chroView;
  FakeSpecView specView;
  std::unique_ptr<CKorvaneDoc> doc;
};

}  // namespace doctesting
