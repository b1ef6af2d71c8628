// A document over the recording fakes, in a private registry, with the data layer's test files at hand.
#pragma once

#include "app/document/CKorvaneDoc.h"
#include "app/document/testing/FakeDocHost.h"
#include "data/analysis/tests/WrapperFixture.h"
#include "platform/ui/testing/ScriptedBoxes.h"
#include "platform/ui/testing/TempRegistry.h"

#include <memory>
#include <string>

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
