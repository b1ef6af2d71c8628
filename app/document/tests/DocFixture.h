// A document over the recording fakes, in a private registry, with the data layer's test files at hand.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/testing/FakeDocHost.h"
#include "app/shell/logic/CKorvaneTemplate.h"
#include "data/analysis/VXVantorAnalysis.h"
#include "data/analysis/tests/WrapperFixture.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace doctesting {

// Whether the program opens `path` in the chromatogram template's frame: its document manager picks among the
// program's templates, in their order.
inline bool OpensInChromatogramFrame(const std::string& path) {
  korvane::shell::RegisterTemplateStrings();
  korvane::ui::DocManager manager;
  UINT chosen = 0;
  for (const UINT id : korvane::shell::kTemplateOrder)
    manager.AddDocTemplate(std::make_unique<korvane::shell::CKorvaneTemplate>(id, [&chosen, id] {
      chosen = id;
      return std::unique_ptr<korvane::ui::Document>();  // the choice is all that is asked
    }));
  manager.OpenDocumentFile(path);
  return chosen == korvane::shell::IDR_CHRO_TEMPLATE;
}

// Opens `path` in `doc` as the program does: the view of the file's template (`chro` for a file the chromatogram
// template takes, else `spec`) is the document's before it opens and takes its first update once it is open; then
// the chromatogram view of data that carries chromatograms follows, or with `both` the other view in any case (a
// view reopened later). A failed document is left as the open left it (the program drops it with its frame).
inline BOOL OpenAsTheProgramDoes(CKorvaneDoc& doc, const std::string& path, korvane::ui::View& spec,
                                 korvane::ui::View& chro, bool both) {
  const bool chroFirst = OpensInChromatogramFrame(path);
  korvane::ui::View& first = chroFirst ? chro : spec;
  korvane::ui::View& second = chroFirst ? spec : chro;
  doc.AddView(&first);
  if (!doc.OnOpenDocument(path)) return FALSE;
  first.OnInitialUpdate();
  if (both || (!chroFirst && CarriesChromatograms(doc.GetStorageType(), doc.GetResultFileKind().IsResultFile()))) {
    doc.AddView(&second);
    second.OnInitialUpdate();
  }
  return TRUE;
}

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

  // A fresh document with the spectrum and chromatogram views attached, for the operations tried without a file.
  CKorvaneDoc& NewDoc(bool withViews = true) {
    doc = std::make_unique<CKorvaneDoc>(host, dialogs);
    if (withViews) {
      doc->AddView(&chroView);
      doc->AddView(&specView);
    }
    host.activeDocument = doc.get();
    return *doc;
  }
  // Opens `path` in a fresh document as the program opens a file, over the fake views. Without views, only the
  // document's own opening runs.
  BOOL Open(const std::string& path, bool withViews = true) {
    NewDoc(false);
    if (!withViews) return doc->OnOpenDocument(path);
    return OpenInViews(path, specView, chroView, false);
  }
  // Opens `path` in the current document as the program does (OpenAsTheProgramDoes).
  BOOL OpenInViews(const std::string& path, korvane::ui::View& spec, korvane::ui::View& chro, bool both) {
    return OpenAsTheProgramDoes(*doc, path, spec, chro, both);
  }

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
      EXPECT_GT(a.WriteRawSpectrum(y.data(), y.size(), 49.0, 2.0, RAW_PSD, wrapperfixture::MaldiSettings(2), "sp", cal,
                                   "log", ""),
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
